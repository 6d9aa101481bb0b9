// The item price rules read from the stand-in, run by the item flow on every
// store: a refused item is told and nothing is written; an accepted one is
// stored with what the rules set; the order's other items count for the
// credit, in a new order and in an edited one.
#include "ItemBancoFixture.h"

using namespace itembanco;
using sales::CampoFoco;
using sales::PrecoRecusado;
using sales::RegraValidacao;

namespace {

class ValidacaoItemBancoTest : public ItemBancoTest {};

// Table 1 prices product 1 (1001) at 42,90 with a minimum of 39,50 and a
// maximum of 49,90.
TEST_F(ValidacaoItemBancoTest, APriceBelowTheFloorIsRefusedAndOneAtTheFloorIsStoredWithItsMinimum)
{
    const qint64 pedido = novoPedido();
    try {
        inclui(1, "2", "39.4999", "KG");
        ADD_FAILURE() << "a price below the minimum was accepted";
    } catch (const PrecoRecusado& e) {
        EXPECT_EQ(e.resultado().regra, RegraValidacao::PisoMinimo);
        EXPECT_EQ(e.foco(), CampoFoco::ValorUnitarioGrade);
    }
    EXPECT_EQ(efeitos->mensagens,
              QStringList{"aviso|Valor unitário do produto (1001 - PICANHA BOVINA RESFRIADA PECA) não pode ser menor que 39,5000 !"});
    EXPECT_EQ(itensDoPedido(pedido), 0);
    EXPECT_EQ(temporario(1), "");
    EXPECT_EQ(dm->CDS_TempItemPedido().recordCount(), 0);

    efeitos->mensagens.clear();
    const qint64 id = inclui(1, "2", "39.5", "KG");
    EXPECT_GT(id, 0);
    EXPECT_TRUE(efeitos->mensagens.isEmpty()) << efeitos->mensagens.join(u'\n').toStdString();
    EXPECT_EQ(itemPedido(pedido, 1), "2|39.5|39.5");
    EXPECT_EQ(temporario(1), "39.5|39.5|79");
    // What the window shows beside the item: the floor, the ceiling and the
    // credit left, from the same answer the rules checked.
    const auto& r = efeitos->validacao().ultimo();
    ASSERT_TRUE(r && r->limites && r->limites->teto);
    EXPECT_EQ(*r->limites->teto, D("49.9"));
    ASSERT_TRUE(r->limites->pisoPara(D("39.5")));
    EXPECT_EQ(r->limites->pisoPara(D("39.5"))->valor, D("39.5"));
    EXPECT_EQ(r->valorPedido, D("79"));
}

// Customer 1001 may order at most 15.000,00 per order; category 3 checks
// the credit.
TEST_F(ValidacaoItemBancoTest, TheOrderLimitCountsTheOrdersOtherItems)
{
    const qint64 pedido = novoPedido({.categoria = 3});
    inclui(1, "300", "42.9", "KG"); // 12.870,00

    // 2.775,00 alone would pass; with the other item it does not.
    EXPECT_THROW(inclui(3, "300", "9.25"), PrecoRecusado);
    EXPECT_EQ(efeitos->mensagens, QStringList{".:Aviso:.|Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"});
    EXPECT_EQ(itemPedido(pedido, 3), "");
    EXPECT_EQ(temporario(3), "");

    inclui(3, "200", "9.25"); // 14.720,00 in all
    EXPECT_EQ(itemPedido(pedido, 3), "200|9.25|8.5");
    EXPECT_EQ(efeitos->validacao().ultimo()->folgaLimitePedido, D("280"));
}

// An edited order: its stored items are the order's value, even though none
// of them is a temporary row of this call.
TEST_F(ValidacaoItemBancoTest, AnEditedOrderIsValuedWithItsStoredItems)
{
    pedido(900, QStringLiteral("NULL"), 'E', QStringLiteral("1"), 3);
    item(9001, 900, {1, 'P', "300", "42.9"});
    dm->Query_State = QStringLiteral("Edit");
    dm->usarItensPedidoNovo(false);
    abrePedido(*dm, 900);
    dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), 900}});

    EXPECT_THROW(inclui(3, "300", "9.25"), PrecoRecusado);
    EXPECT_EQ(efeitos->mensagens, QStringList{".:Aviso:.|Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"});
    EXPECT_EQ(itemPedido(900, 3), "");
    EXPECT_EQ(efeitos->validacao().ultimo()->valorPedido, D("15645"));
}

} // namespace
