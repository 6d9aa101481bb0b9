#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>
#include <QStringList>

// Statements of the call-session data module's own datasets: the order, its
// items (new order / existing order) and the texts the module builds at run
// time (order categories, the agent's price tables).
namespace sales::dm {

// :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO (0 = every order of
// the customer, none in Insert mode); :QUERY_STATE optional (the module's mode).
StatementDef qPedido();
StatementDef qTempItemPedido();    // :SEQUENCIAL_TABELA_PRECO; :PESO_MEDIO optional
StatementDef qItemPedidoEdicao();  // :SEQUENCIAL_PEDIDO

// Every statement above, in the order listed.
QList<StatementDef> orderStatements();

// Filter modes of VELNO_VEN.PARAMETROS.FILTRO_CATEGORIA_PEDIDO.
constexpr int kFiltroCategoriaMinimo = 0;
constexpr int kFiltroCategoriaMaximo = 3;
// The category list for a filter mode 0..3 (parameters :CODIGO_EMPRESA and
// :CODIGO_REPRESENTANTE and/or :CODIGO_CLIENTE); empty text for any other mode.
QString categoriaSql(int modo);

// The agent's price tables plus the given one, with :CODIGO_REPRESENTANTE,
// :SEQUENCIAL_TABELA_PRECO and, when `filtraEmpresa`, :CODIGO_EMPRESA.
QString tabelaPrecoRepresentanteSql(bool filtraEmpresa);

// Update rules of the order datasets: table, key and the columns never
// written. A column the statement computes, or reads from another table, is
// never written: writing it back would store a value the table does not own.
struct RegraGravacao {
    QString tabela;
    QString chave;
    QStringList nuncaGravados;
};
RegraGravacao regraPedido();
RegraGravacao regraTempItemPedido();
RegraGravacao regraItemPedidoEdicao();
// The chain distribution's rows (VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE by
// ID_PEDIDO_DISTRIBUICAO_REDE): everything but the store slots is computed
// or belongs to the item, the product or the store.
constexpr int kSlotsDistribuicao = 50;   // store slots of a distribution row
constexpr int kSlotsComRazaoSocial = 15; // slots whose store's company name is read
RegraGravacao regraItemDistribuicaoRede();

} // namespace sales::dm
