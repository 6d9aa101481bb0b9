#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>

// Statements of the call session that read the customer: registration,
// history of calls, blocks and returns, purchases, financial and credit
// position, and the sales graphs. Each returns the statement with its :NAME
// parameters; the data module opens it by name.
namespace sales::session {

StatementDef qCliente();                 // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qOcorrencias();             // :codigo_cliente
StatementDef qBloqueio();                // :CODIGO_CLIENTE
StatementDef qBO();                      // :codigo_cliente
StatementDef qUltimasCompras();          // :CODIGO_CLIENTE, :SEQUENCIAL_PEDIDO (0 = all), :QTD (0 = no limit)
StatementDef qUltimasComprasProduto();   // :CODIGO_CLIENTE, :CODIGO_PRODUTO, :NUMERO_LINHAS (0 = all)
StatementDef qFinanceiro();              // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qFinanceiroRede();          // :CODIGO_EMPRESA, :CODIGO_CLIENTE
StatementDef qTitulosReceber();          // :CODIGO_CLIENTE, :CODIGO_EMPRESA (0 = all), :LIQUIDADOS, :ABERTOS
StatementDef qDadosCredito();            // customer under scratch key 1
StatementDef qMatrizFilial();            // :CGC, :CGC_MATRIZ
StatementDef qCreditoCliente();          // :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO
StatementDef qCreditoRede();             // :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO
StatementDef qLogoTipoAnaliseCredito();  // :codigo_cliente
StatementDef qClausulaInGraficos();      // fills scratch key 20 with the graph period's days
StatementDef qGraficoFaturamento();      // :CODIGO_EMPRESA; customers under scratch key 19
StatementDef qGraficoProdutoMes();       // :CODIGO_EMPRESA; customers under scratch key 19
StatementDef qGraficoProdutos();         // :CODIGO_EMPRESA; customers under scratch key 19

// Every statement above, in the order listed.
QList<StatementDef> customerStatements();
// The statement of that name ("Q_Cliente"); an empty definition when unknown.
StatementDef customerStatement(const QString& name);

using sales::FieldFormat;
// Formats of a client dataset ("CDS_UltimasCompras"), those of its statement;
// empty when it has none.
QList<FieldFormat> customerDisplayFormats(const QString& clientDataSet);

} // namespace sales::session
