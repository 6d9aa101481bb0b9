#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

// The product price list of a call (Q_ConsultaPrecos), the customer's
// purchased products (Q_ItensComprados) and the scratch list of the products
// the list offers (key 12 of VELNO.CLAUSULA_IN, which the item dialog's
// product search reads).
namespace sales::lista {

// One row per product the agent may sell from the table, with the customer's
// prices. Parameters (all required):
//   :SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_CONDICAO_PAGAMENTO, :CODIGO_EMPRESA,
//   :CODIGO_REPRESENTANTE, :CODIGO_CLIENTE,
//   :ID_CAMPANHA_FIFO (0 or null = no campaign),
//   :CONDICAO_DESCONTO_VALOR (percent), :CONDICAO_DESCONTO_ACRESCER and
//   :COND_DESCONTO_ACRESCER_FIFO (1 = add the percentage to the price).
// One set-based statement: the customer's last invoiced order, the pending
// cuts, the stock and the agent's promotions are joined once for the whole
// list, never read per product. Prices follow the price function's own rule
// (pkg_tabela_preco.ajusta): the net price is ajusta(PRECO, condition rule,
// granted discount) and a band price ajusta(PRECO + band amount, ...), as the
// price function prices an order in that band. Columns as the list shows
// them; QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL (0) and DESCRICAO_QTDE_PEDIDO
// (ten blanks) are slots the order entry writes into the dataset.
StatementDef qConsultaPrecos();

// :CODIGO_CLIENTE, :CODIGO_EMPRESA. SEQUENCIAL_PRODUTO of every product in
// the customer's invoiced orders of the company, once each.
StatementDef qItensComprados();

// Both statements above.
QList<StatementDef> productListStatements();

// Scratch key of VELNO.CLAUSULA_IN holding the products of the loaded list.
constexpr int kChaveProdutosLista = 12;

// Replaces the session's key-12 list with exactly `ids` (each once) in one
// statement: the old rows go in the same statement that inserts the new ones.
// Throws DbError before any statement for an id that is not a whole number
// the list can hold (11 digits).
void preencheProdutosDaLista(db::Connection& conn, const QList<double>& ids);

// SEQUENCIAL_PRODUTO of every row of a price list dataset, in the order the
// rows came in, whatever filter the grid shows the list through.
QList<double> produtosDaLista(const db::ClientDataSet& lista);

} // namespace sales::lista
