#pragma once
#include "sales/StatementDef.h"

#include <QList>
#include <QString>
#include <QStringList>

// Statements of the call-session data module's own datasets: the order, its
// items (new order / existing order) and the texts the module builds at run
// time (order categories, the agent's price tables).
namespace sales::dm {

StatementDef qPedido();            // :CODIGO_CLIENTE, :CODIGO_EMPRESA, :SEQUENCIAL_PEDIDO (0 = all)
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

// The agent's price tables plus the given one, in the upper-case form with
// :CODIGO_REPRESENTANTE, :SEQUENCIAL_TABELA_PRECO and, when
// `filtraEmpresa`, :CODIGO_EMPRESA.
QString tabelaPrecoRepresentanteSql(bool filtraEmpresa);

// Update rules of the order datasets: table, key and the columns never written.
struct RegraGravacao {
    QString tabela;
    QString chave;
    QStringList nuncaGravados;
};
RegraGravacao regraPedido();
RegraGravacao regraTempItemPedido();
RegraGravacao regraItemPedidoEdicao();

} // namespace sales::dm
