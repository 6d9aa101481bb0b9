#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>

// Statements of the call session that read the customer: registration,
// history of calls, blocks and returns, purchases, financial and credit
// position, and the sales graphs. Each returns the statement with its :NAME
// parameters; the data module opens it by name.
namespace sales::session {

// Parameters naming the scratch keys of VELNO.CLAUSULA_IN that these
// statements fill and read. Each data-module instance binds its own keys
// (TDMTelemarketing::chavesRascunho), so two windows open at once never
// share a list.
inline constexpr char kChaveCliente[] = "CHAVE_CLIENTE";           // the customer whose credit is shown
inline constexpr char kChaveClientesRede[] = "CHAVE_CLIENTES_REDE"; // the customer or its chain's stores
inline constexpr char kChaveDiasGrafico[] = "CHAVE_DIAS_GRAFICO";   // one date per day of the graph period

StatementDef qCliente();                 // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qOcorrencias();             // :codigo_cliente
StatementDef qBloqueio();                // :CODIGO_CLIENTE
StatementDef qBO();                      // :codigo_cliente
StatementDef qUltimasCompras();          // :CODIGO_CLIENTE, :SEQUENCIAL_PEDIDO (0 = all), :QTD (0 = no limit)
StatementDef qUltimasComprasProduto();   // :CODIGO_CLIENTE, :CODIGO_PRODUTO, :NUMERO_LINHAS (0 = all)
StatementDef qFinanceiro();              // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qFinanceiroRede();          // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qTitulosReceber();          // :CODIGO_CLIENTE, :CODIGO_EMPRESA (0 = all), :LIQUIDADOS, :ABERTOS
StatementDef qDadosCredito();            // the customer under :CHAVE_CLIENTE
StatementDef qMatrizFilial();            // :CGC, :CGC_MATRIZ
// Fills both credit lists in one statement: :CODIGO_CLIENTE under
// :CHAVE_CLIENTE; under :CHAVE_CLIENTES_REDE the stores of Q_MatrizFilial's
// rule when :CGC_MATRIZ is not blank, else the customer alone.
StatementDef qClausulaInCredito();
StatementDef qCreditoCliente();          // :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO
StatementDef qCreditoRede();             // :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO
StatementDef qLogoTipoAnaliseCredito();  // :codigo_cliente
StatementDef qClausulaInGraficos();      // fills :CHAVE_DIAS_GRAFICO with the graph period's days
StatementDef qGraficoFaturamento();      // :CODIGO_EMPRESA; customers under :CHAVE_CLIENTES_REDE
StatementDef qGraficoProdutoMes();       // :CODIGO_EMPRESA; customers under :CHAVE_CLIENTES_REDE
StatementDef qGraficoProdutos();         // :CODIGO_EMPRESA; customers under :CHAVE_CLIENTES_REDE

// Every statement above, in the order listed.
QList<StatementDef> customerStatements();
// The statement of that name ("Q_Cliente"); an empty definition when unknown.
StatementDef customerStatement(const QString& name);

using sales::FieldFormat;
// Formats of a client dataset ("CDS_UltimasCompras"), those of its statement;
// empty when it has none.
QList<FieldFormat> customerDisplayFormats(const QString& clientDataSet);

} // namespace sales::session
