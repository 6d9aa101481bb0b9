#pragma once
// A call taking a new order on the stand-in, with the item flow checking
// every item through the price rules read from the database: the fixture of
// the validation and band tests.
#include "test_dm_fixture.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/ValidacaoItemBanco.h"

#include <QStringList>

#include <memory>

namespace itembanco {

inline QVariant dec(const char* texto)
{
    return QVariant::fromValue(db::Decimal::fromUtf8(texto));
}
inline db::Decimal D(const char* texto)
{
    return db::Decimal::fromUtf8(texto);
}

// The call window's side: boxes recorded as "title|text" (a warning as
// "aviso|text"), no deletes, the header posted when the first item needs it.
class Efeitos : public sales::EfeitosItemPedidoBanco {
public:
    Efeitos(sales::TDMTelemarketing& dm, sales::FontePrecos& precos) : EfeitosItemPedidoBanco(dm, precos), m_dm(dm) {}
    QStringList mensagens;

    bool confirmaExclusao(const QString&, const QString& texto) override
    {
        ADD_FAILURE() << "unexpected question: " << texto.toStdString();
        return false;
    }
    void mostraErro(const QString& titulo, const QString& texto) override { mensagens << titulo + u'|' + texto; }
    void mostraAviso(const QString& texto) override { mensagens << QStringLiteral("aviso|") + texto; }
    void gravaCabecalhoPedido() override
    {
        db::ClientDataSet& p = m_dm.CDS_Pedido();
        p.post();
        p.edit();
    }

private:
    sales::TDMTelemarketing& m_dm;
};

// The header of a new order the tests set up.
struct Cabecalho {
    int cliente = 1001;
    int tabela = 1;
    int categoria = 1;
    int especie = 1;
    const char* prevista = nullptr; // QUANTIDADE_PREVISTA
    const char* fechado = nullptr;  // FECHADO (0: negotiated per order)
};

class ItemBancoTest : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        dm = novoModulo();
        dm->usarItensPedidoNovo(true);
        fonte = std::make_unique<sales::FontePrecosBanco>(conn());
        efeitos = std::make_unique<Efeitos>(*dm, *fonte);
        efeitos->validacao().estadoChamada = [this] { return chamada; };
        fluxo = std::make_unique<sales::ItemPedidoFluxo>(*dm, *efeitos);
        criaLista();
    }
    void TearDown() override
    {
        fluxo.reset();
        efeitos.reset();
        dm.reset();
        DMTest::TearDown();
    }

    // The call's price list in memory: the columns the item flow reads and
    // writes, one row per product of the test set.
    void criaLista()
    {
        using db::FieldDef;
        using db::FieldType;
        auto inteiro = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 10}; };
        auto texto = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Text, .size = 100}; };
        auto decimal = [](const char* n, int escala) {
            return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 15, .scale = escala};
        };
        lista.createDataSet({inteiro("SEQUENCIAL_PRODUTO"), texto("CODIGO_PRODUTO"), texto("DESCRICAO"),
                             inteiro("SEQUENCIAL_LINHA"), decimal("QUANTIDADE", 3), texto("UNIDADE_MEDIDA_PEDIDO"),
                             decimal("VALOR_UNITARIO", 4), decimal("VALOR_TOTAL", 2), texto("FORMA_EXPEDICAO_PADRAO"),
                             inteiro("ID_CAMPANHA_FIFO"), texto("OBSERVACAO_ITEM")});
        const char* produtos[][3] = {{"1", "1001", "PICANHA BOVINA RESFRIADA PECA"},
                                     {"2", "1002", "FILE DE TILAPIA CONGELADO"},
                                     {"3", "1003", "REFRIGERANTE COLA 2L"},
                                     {"4", "1004", "QUEIJO MUSSARELA FATIADO"}};
        for (const auto& p : produtos)
            lista.appendRecord({dec(p[0]), QString::fromLatin1(p[1]), QString::fromUtf8(p[2]), QVariant(), QVariant(),
                                QVariant(), QVariant(), QVariant(), QStringLiteral("R"), dec("0")});
    }

    // A new order of the call in company 1, agent 1, condition 1, dated
    // today: the header row inserted in the data module, not yet written.
    qint64 novoPedido(const Cabecalho& h = {})
    {
        dm->Query_State = QStringLiteral("Insert");
        sales::DMChain& c = dm->chain(u"Q_Pedido");
        c.reopen({{QStringLiteral("CODIGO_CLIENTE"), double(h.cliente)},
                  {QStringLiteral("CODIGO_EMPRESA"), 1.0},
                  {QStringLiteral("SEQUENCIAL_PEDIDO"), 0.0}});
        db::ClientDataSet& p = c.cds();
        const qint64 seq = qint64(db::ProximoSequencial(conn(), QStringLiteral("VELNO_VEN.SQ_PEDIDO")));
        p.append();
        const QVariantList valores{seq, QString::number(seq), 1, h.cliente, 1, h.tabela, 1, h.categoria, h.especie,
                                   QStringLiteral("E"), QStringLiteral("T"), QStringLiteral("I"),
                                   db::DataHoraServidor(conn()).date()};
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

    // The agent chooses a product in the price list and saves the dialog.
    qint64 inclui(int produto, const char* quantidade, const char* valorUnitario, const char* unidade = "UN")
    {
        EXPECT_TRUE(lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto));
        lista.edit();
        lista.fieldByName(u"QUANTIDADE").setValue(dec(quantidade));
        lista.fieldByName(u"VALOR_UNITARIO").setValue(dec(valorUnitario));
        lista.fieldByName(u"UNIDADE_MEDIDA_PEDIDO").setValue(QString::fromLatin1(unidade));
        const qint64 id = fluxo->incluiProduto(lista);
        if (lista.state() == db::DataSetState::Edit)
            lista.post();
        return id;
    }

    // "quantity|unit price|minimum" of the order's item of a product, or "".
    QString itemPedido(qint64 pedido, int produto) const
    {
        return scalar(QStringLiteral("SELECT concat_ws('|', trim_scale(quantidade), trim_scale(valor_unitario),"
                                     " trim_scale(valor_unitario_minimo)) FROM velno_ven.item_pedido"
                                     " WHERE sequencial_pedido = %1 AND sequencial_produto = %2")
                          .arg(pedido)
                          .arg(produto));
    }
    // "unit price|minimum|value" of the session's temporary row of a
    // product, or "" (read on the module's connection: the rows are the
    // session's own).
    QString temporario(int produto)
    {
        db::Query q(conn(), QStringLiteral("SELECT concat_ws('|', trim_scale(valor_unitario),"
                                           " trim_scale(valor_unitario_minimo), trim_scale(valor_total))"
                                           " FROM velno_crm.temp_item_pedido WHERE sequencial_produto = :P"));
        q.setParam(QStringLiteral("P"), produto);
        q.open();
        return q.scalar().toString();
    }
    int itensDoPedido(qint64 pedido) const
    {
        return scalar(QStringLiteral("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = %1").arg(pedido))
            .toInt();
    }

    sales::EstadoChamadaItem chamada;
    std::unique_ptr<sales::TDMTelemarketing> dm;
    std::unique_ptr<sales::FontePrecosBanco> fonte;
    std::unique_ptr<Efeitos> efeitos;
    std::unique_ptr<sales::ItemPedidoFluxo> fluxo;
    db::ClientDataSet lista{QStringLiteral("CDS_ConsultaPrecos")};
};

} // namespace itembanco
