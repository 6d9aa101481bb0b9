#pragma once
// A new order of a call on the stand-in, as the item tests set it up: the
// header row inserted in the data module (not yet written), the call's price
// list in memory, and the agent's choice of a product in it.
#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/TDMTelemarketing.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace pedidoteste {

inline QVariant dec(const char* texto)
{
    return QVariant::fromValue(db::Decimal::fromUtf8(texto));
}

// The header of a new order in company 1, dated today.
struct Cabecalho {
    int cliente = 1001;
    int agente = 1;
    int tabela = 1;
    int categoria = 1;
    int especie = 1;
    const char* prevista = nullptr; // QUANTIDADE_PREVISTA
    const char* fechado = nullptr;  // FECHADO (0: negotiated per order)
};

// The header row inserted in the data module with condition 1, not yet
// written (the header's own defaults and checks are the header's; this is
// the minimum the table needs). Returns the order's sequence number.
inline qint64 novoPedido(sales::TDMTelemarketing& m, const Cabecalho& h = {})
{
    m.Query_State = QStringLiteral("Insert");
    sales::DMChain& c = m.chain(u"Q_Pedido");
    c.reopen({{QStringLiteral("CODIGO_CLIENTE"), double(h.cliente)},
              {QStringLiteral("CODIGO_EMPRESA"), 1.0},
              {QStringLiteral("SEQUENCIAL_PEDIDO"), 0.0}});
    db::ClientDataSet& p = c.cds();
    const qint64 seq = qint64(db::ProximoSequencial(m.connection(), QStringLiteral("VELNO_VEN.SQ_PEDIDO")));
    p.append();
    const QVariantList valores{seq, QString::number(seq), 1, h.cliente, h.agente, h.tabela, 1, h.categoria, h.especie,
                               QStringLiteral("E"), QStringLiteral("T"), QStringLiteral("I"),
                               db::DataHoraServidor(m.connection()).date()};
    const char* campos[] = {"SEQUENCIAL_PEDIDO", "NUMERO_PEDIDO", "CODIGO_EMPRESA", "CODIGO_CLIENTE",
                            "CODIGO_REPRESENTANTE", "SEQUENCIAL_TABELA_PRECO", "SEQUENCIAL_CONDICAO_PAGAMENTO",
                            "SEQUENCIAL_CATEGORIA_PEDIDO", "ID_ESPECIE_COBRANCA", "SITUACAO", "ORIGEM", "MERCADO",
                            "DATA_EMISSAO"};
    for (int i = 0; i < valores.size(); ++i)
        p.fieldByName(QString::fromLatin1(campos[i])).setValue(valores[i]);
    if (h.prevista)
        p.fieldByName(u"QUANTIDADE_PREVISTA").setValue(dec(h.prevista));
    if (h.fechado)
        p.fieldByName(u"FECHADO").setValue(dec(h.fechado));
    return seq;
}

// The call's product price list, in memory (made again from nothing): the
// columns the item flow reads and writes, one row per product of the test
// set; with `comDisponivel`, the production availability column as well
// (empty).
inline void criaLista(db::ClientDataSet& lista, bool comDisponivel = false)
{
    using db::FieldDef;
    using db::FieldType;
    auto inteiro = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 10}; };
    auto texto = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Text, .size = 100}; };
    auto decimal = [](const char* n, int escala) {
        return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 15, .scale = escala};
    };
    lista.close();
    lista.clearFields();
    QList<FieldDef> campos{inteiro("SEQUENCIAL_PRODUTO"), texto("CODIGO_PRODUTO"), texto("DESCRICAO"),
                           inteiro("SEQUENCIAL_LINHA"), decimal("QUANTIDADE", 3), texto("UNIDADE_MEDIDA_PEDIDO"),
                           decimal("VALOR_UNITARIO", 4), decimal("VALOR_TOTAL", 2), texto("FORMA_EXPEDICAO_PADRAO"),
                           inteiro("ID_CAMPANHA_FIFO"), texto("OBSERVACAO_ITEM")};
    if (comDisponivel)
        campos << decimal("QTDE_DISPONIVEL_PRODUCAO", 0);
    lista.createDataSet(campos);
    const char* produtos[][3] = {{"1", "1001", "PICANHA BOVINA RESFRIADA PECA"},
                                 {"2", "1002", "FILE DE TILAPIA CONGELADO"},
                                 {"3", "1003", "REFRIGERANTE COLA 2L"},
                                 {"4", "1004", "QUEIJO MUSSARELA FATIADO"}};
    for (const auto& p : produtos)
        lista.appendRecord({dec(p[0]), QString::fromLatin1(p[1]), QString::fromUtf8(p[2]), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant(), QStringLiteral("R"), dec("0")});
}

// The agent chooses a product in the price list and fills the item dialog
// (the list row left in edit, as the dialog leaves it).
inline void escolhe(db::ClientDataSet& l, int produto, const char* quantidade, const char* valorUnitario,
                    const char* unidade = "UN", const char* observacao = nullptr)
{
    ASSERT_TRUE(l.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto));
    l.edit();
    l.fieldByName(u"QUANTIDADE").setValue(dec(quantidade));
    l.fieldByName(u"VALOR_UNITARIO").setValue(dec(valorUnitario));
    l.fieldByName(u"UNIDADE_MEDIDA_PEDIDO").setValue(QString::fromLatin1(unidade));
    l.fieldByName(u"OBSERVACAO_ITEM").setValue(observacao ? QString::fromLatin1(observacao) : QVariant());
}

// The agent chooses a product in the price list and saves the dialog: the
// item flow adds it. Returns what the flow returns.
inline qint64 inclui(sales::ItemPedidoFluxo& fluxo, db::ClientDataSet& lista, int produto, const char* quantidade,
                     const char* valorUnitario, const char* unidade = "UN", const char* observacao = nullptr)
{
    escolhe(lista, produto, quantidade, valorUnitario, unidade, observacao);
    const qint64 id = fluxo.incluiProduto(lista);
    if (lista.state() == db::DataSetState::Edit)
        lista.post();
    return id;
}

} // namespace pedidoteste
