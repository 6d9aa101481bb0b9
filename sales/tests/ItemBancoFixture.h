#pragma once
// A call taking a new order on the stand-in, with the item flow checking
// every item through the price rules read from the database: the fixture of
// the validation and band tests.
#include "PedidoNovoFixture.h"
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

using pedidoteste::Cabecalho;
using pedidoteste::dec;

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
        pedidoteste::criaLista(lista);
    }
    void TearDown() override
    {
        fluxo.reset();
        efeitos.reset();
        dm.reset();
        DMTest::TearDown();
    }

    // A new order of the call in company 1, condition 1, dated today: the
    // header row inserted in the data module, not yet written.
    qint64 novoPedido(const Cabecalho& h = {}) { return pedidoteste::novoPedido(*dm, h); }

    // The agent chooses a product in the price list and saves the dialog.
    qint64 inclui(int produto, const char* quantidade, const char* valorUnitario, const char* unidade = "UN")
    {
        return pedidoteste::inclui(*fluxo, lista, produto, quantidade, valorUnitario, unidade);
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
