#pragma once
#include "StatementDef.h"

#include <QString>
#include <QStringList>

// Statements of the call-session data module's own datasets: the order, its
// items (new order / existing order) and the texts the module builds at run
// time (order categories, the agent's price tables).
namespace sales::dm {

// "Endereço: " street " " number, " Bairro: ", " Cidade: ", " UF: ", each part
// only when present. `alias` is the customer's alias in the statement;
// cobranca = the billing columns (ENDERECO_COBRANCA, ...).
QString enderecoComposto(const QString& alias, bool cobranca);

StatementDef Q_Pedido();
StatementDef Q_TempItemPedido();
StatementDef Q_ItemPedidoEdicao();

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
