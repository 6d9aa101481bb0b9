// The product price list of a call (Q_ConsultaPrecos), the customer's
// purchased products (Q_ItensComprados) and the key-12 refill, on a copied
// test database. Every row the list reads is written here: agent mariana (1),
// customer 1001, company 1, tables, products and lines of their own (501...).
#include "sales/ProductListStatements.h"
#include "test_dm_fixture.h"

#include "db/DbError.h"
#include "db/Query.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace lista = sales::lista;

namespace {

// Lines: 91 and 93 are mariana's, 92 is not.
// Products (code, line, material, unit, net weight):
//   501 'A-501' line 91, KG, 1 kg       502 '502' line 91, CX, 10 kg
//   503 '503'   line 91, UN, 2 kg       504 '504' line 91, UN, 1,5 kg
//   505 '505'   line 91, blocked material (its latest row 'B')
//   506 '506'   line 92 (not the agent's)
//   507 '507'   line 91, KG, no weights at all
//   508 '508'   line 91, material blocked and released again
//   509 '509'   line 93, UN             510 '510' line 91, UN
// Tables (company 1, linked to mariana):
//   501 = 501 'UN' by volume: 501 10,00 (no band); 502 20,00 (FAIXA1 10
//     alone); 503 30,00 (10 / 20, band 2 -1,00); 504 40,00 (10 / 20 / 30,
//     0 / -1 / -2); 505 11,00; 506 12,00; 507 13,00; 508 14,00 less 10 %
//     granted (2,5 / 7, band 2 -0,50); 510 50,00 (10 / 20 / 30, then a
//     fourth band without limit: 0 / -1 / -2 / -3).
//   502 = 502 'CA': 501 10,00; 503 33,33 (10 / 20, band 2 -1,00); 509
//     12,3456. Condition 2: line 91 +5 % to 2 decimals, lines without a rule
//     +1 % (no precision); condition 3: line 91 +0,50; condition 1 no rule.
//   503 = 503 'CO': 501 10,00 (no condition), 11,00 (condition 2).
// Campaigns of company 1 (linked to table numbers): 501 in force, table 501,
//   products 501 (9,00) and 502 (18,00); 502 in force, table 502, product
//   501 (9,50); 503 expired, table 501, product 501.
// Promotion of mariana: table 501 product 501, 9,50 until 31/12/2099.
// Stock of company 1: 501 10 un / 10 kg now, 3 un / 3 kg in 30 days, 5 un in
//   100 days; company 2: 501 99 un.
// Orders of 1001 in company 1 (mariana unless said):
//   601 'F' invoiced 20 days ago: 504 (older than 602)
//   602 'F' not yet dated as invoiced, issued 15 days ago: the last purchase
//       501 weight 12,5 kg; 503 unit 3 x 2,1 kg; 507 weight 4 kg (no
//       weights); 502 shipped, 21,5 kg in 2 units; 508 weight 7,5 kg of
//       2,5 kg units
//   603 'A' issued 5 days ago: 509 (not invoiced)
//   604 'F' 60 days ago, cuts: 501 weight 5 kg of 2 kg units ("falta");
//       503 unit 2 of 1,5 kg ("avaria"); 504 unit 2 made up for; 507 weight
//       3 kg without weights
//   605 'F' 61 days ago, cut: 503 unit 1 without weight ("sem peso")
//   606 joao's order of 1001, cut of 502
//   607 mariana's order of 1002, cut of 502
class ProductList : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        if (IsSkipped())
            return;
        tdb->adminExec(QStringLiteral(R"SQL(
INSERT INTO velno_ven.linha (sequencial_linha, codigo_linha, descricao_linha) VALUES
  (91, '91', 'LINHA DO AGENTE'), (92, '92', 'LINHA DE OUTRO AGENTE'), (93, '93', 'LINHA SEM REGRA');
INSERT INTO velno_ven.linha_representante (codigo_representante, sequencial_linha) VALUES (1, 91), (1, 93);

INSERT INTO velno_mat.produto (sequencial_produto, codigo_produto, descricao, codigo_unidade_medida,
       codigo_unidade_peso, peso_liquido, sequencial_linha, codigo_material) VALUES
  (501, 'A-501', 'PRODUTO SEM FAIXA', 'KG', 'KG', 1.000, 91, 501),
  (502, '502', 'PRODUTO UMA FAIXA', 'CX', 'KG', 10.000, 91, 502),
  (503, '503', 'PRODUTO DUAS FAIXAS', 'UN', NULL, 2.000, 91, 503),
  (504, '504', 'PRODUTO TRES FAIXAS', 'UN', NULL, 1.500, 91, 504),
  (505, '505', 'PRODUTO BLOQUEADO', 'UN', NULL, 1.000, 91, 505),
  (506, '506', 'PRODUTO DE OUTRA LINHA', 'UN', NULL, 1.000, 92, 506),
  (507, '507', 'PRODUTO SEM PESOS', 'KG', 'KG', NULL, 91, 507),
  (508, '508', 'PRODUTO LIBERADO', 'KG', 'KG', 2.500, 91, 508),
  (509, '509', 'PRODUTO LINHA SEM REGRA', 'UN', NULL, 1.000, 93, 509),
  (510, '510', 'PRODUTO QUATRO FAIXAS', 'UN', NULL, 1.000, 91, 510);
INSERT INTO velno_mat.historico_bloqueio_material (codigo_material, data, tipo, motivo) VALUES
  (505, TIMESTAMP '2025-01-10 10:00', 'D', 'Cadastro'),
  (505, TIMESTAMP '2025-02-10 10:00', 'B', 'Recall'),
  (508, TIMESTAMP '2025-01-10 10:00', 'B', 'Recall'),
  (508, TIMESTAMP '2025-02-10 10:00', 'D', 'Liberado');

INSERT INTO velno_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa, numero_tabela, descricao, tipo_preco,
       variacao_unidade_vendida, tipo_qtde_negociada, cancelado) VALUES
  (501, 1, 501, 'TABELA POR VOLUME', 'UN', 1, 'P', 0),
  (502, 1, 502, 'TABELA POR CONDIÇÃO DE PAGAMENTO', 'CA', 1, 'I', 0),
  (503, 1, 503, 'TABELA PREÇO POR CONDIÇÃO', 'CO', 0, 'I', 0);
INSERT INTO velno_ven.tabela_preco_representante (codigo_representante, sequencial_tabela_preco) VALUES
  (1, 501), (1, 502), (1, 503);
INSERT INTO velno_ven.item_preco (sequencial_tabela_preco, sequencial_produto, sequencial_condicao_pagamento,
       preco, desconto_concedido, faixa1, faixa2, faixa3, vlr_desconto_faixa, vlr_desconto_faixa2,
       vlr_desconto_faixa3) VALUES
  (501, 501, NULL, 10.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (501, 502, NULL, 20.0000, 0, 10, NULL, NULL, NULL, NULL, NULL),
  (501, 503, NULL, 30.0000, 0, 10, 20, NULL, NULL, -1.0000, NULL),
  (501, 504, NULL, 40.0000, 0, 10, 20, 30, 0, -1.0000, -2.0000),
  (501, 505, NULL, 11.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (501, 506, NULL, 12.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (501, 507, NULL, 13.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (501, 508, NULL, 14.0000, 10, 2.5, 7, NULL, NULL, -0.5000, NULL),
  (501, 510, NULL, 50.0000, 0, 10, 20, 30, 0, -1.0000, -2.0000),
  (502, 501, NULL, 10.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (502, 503, NULL, 33.3300, 0, 10, 20, NULL, NULL, -1.0000, NULL),
  (502, 509, NULL, 12.3456, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (503, 501, NULL, 10.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (503, 501, 2, 11.0000, 0, NULL, NULL, NULL, NULL, NULL, NULL);
UPDATE velno_ven.item_preco SET vlr_desconto_faixa4 = -3.0000 WHERE sequencial_tabela_preco = 501 AND sequencial_produto = 510;
INSERT INTO velno_ven.tabela_preco_condicao (sequencial_tabela_preco, sequencial_condicao_pagamento,
       sequencial_linha, tipo_regra, acrescimo, precisao) VALUES
  (502, 2, 91, 'P', 5.0000, 2),
  (502, 2, NULL, NULL, 1.0000, NULL),
  (502, 3, 91, 'V', 0.5000, NULL);

INSERT INTO velno_ven.campanha_fifo (id_campanha_fifo, codigo_empresa, descricao, id_faixa_fifo,
       data_vigencia_inicial, data_vigencia_final) VALUES
  (501, 1, 'FIFO DA TABELA 501', 1, CURRENT_DATE - 10, CURRENT_DATE + 10 + interval '23:59:59'),
  (502, 1, 'FIFO DA TABELA 502', 1, CURRENT_DATE, CURRENT_DATE + interval '23:59:59'),
  (503, 1, 'FIFO ENCERRADA', 1, CURRENT_DATE - 30, CURRENT_DATE - 1 + interval '23:59:59');
INSERT INTO velno_ven.campanha_fifo_tabela_preco (id_campanha_fifo, sequencial_tabela_preco) VALUES
  (501, 501), (502, 502), (503, 501);
INSERT INTO velno_ven.campanha_fifo_representante (id_campanha_fifo, codigo_representante) VALUES
  (501, 1), (502, 1), (503, 1);
INSERT INTO velno_ven.campanha_fifo_produto (id_campanha_fifo, sequencial_produto, preco_fifo) VALUES
  (501, 501, 9.0000), (501, 502, 18.0000), (502, 501, 9.5000), (503, 501, 8.0000);

INSERT INTO velno_ven.promocao (sequencial_tabela_preco, sequencial_produto, descricao, preco_promocional,
       data_inicial, data_final) VALUES
  (501, 501, 'OFERTA', 9.5000, TIMESTAMP '2020-01-01 00:00', TIMESTAMP '2099-12-31 00:00');

INSERT INTO velno_mat.saldo_disponivel (codigo_empresa, sequencial_produto, qtde_disponivel_producao,
       peso_disponivel_producao, codigo_almoxarifado, data_disponivel) VALUES
  (1, 501, 10, 10.000, 1, NULL),
  (1, 501, 3, 3.000, 2, CURRENT_DATE + 30),
  (1, 501, 5, 5.000, 1, CURRENT_DATE + 100),
  (2, 501, 99, 99.000, 1, NULL);

INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
       codigo_representante, situacao, data_emissao, data_faturamento) VALUES
  (601, '601', 1, 1001, 1, 'F', CURRENT_DATE - 22, CURRENT_DATE - 20),
  (602, '602', 1, 1001, 1, 'F', CURRENT_DATE - 15, NULL),
  (603, '603', 1, 1001, 1, 'A', CURRENT_DATE - 5, NULL),
  (604, '604', 1, 1001, 1, 'F', CURRENT_DATE - 60, CURRENT_DATE - 60),
  (605, '605', 1, 1001, 1, 'F', CURRENT_DATE - 61, CURRENT_DATE - 61),
  (606, '606', 1, 1001, 2, 'F', CURRENT_DATE - 62, CURRENT_DATE - 62),
  (607, '607', 1, 1002, 1, 'F', CURRENT_DATE - 63, CURRENT_DATE - 63);
INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,
       tipo_unidade_medida, quantidade, quantidade_peso, quantidade_expedido, expedido, peso_medio_estoque,
       quantidade_corte, quantidade_resgatada, observacao_item) VALUES
  (6011, 601, 504, 'U', 5, NULL, NULL, 0, NULL, NULL, NULL, NULL),
  (6021, 602, 501, 'P', 12.5, NULL, NULL, 0, NULL, NULL, NULL, NULL),
  (6022, 602, 503, 'U', 3, NULL, NULL, 0, 2.1, NULL, NULL, NULL),
  (6023, 602, 507, 'P', 4, NULL, NULL, 0, NULL, NULL, NULL, NULL),
  (6024, 602, 502, 'U', 3, 21.5, 2, 1, 10.0, NULL, NULL, NULL),
  (6025, 602, 508, 'P', 7.5, NULL, NULL, 0, 2.5, NULL, NULL, NULL),
  (6031, 603, 509, 'U', 9, NULL, NULL, 0, NULL, NULL, NULL, NULL),
  (6041, 604, 501, 'P', 20, NULL, NULL, 0, 2.0, 5, NULL, 'falta'),
  (6042, 604, 503, 'U', 10, NULL, NULL, 0, 1.5, 2, 0, 'avaria'),
  (6043, 604, 504, 'U', 10, NULL, NULL, 0, 1.5, 2, 2, 'compensado'),
  (6044, 604, 507, 'P', 10, NULL, NULL, 0, NULL, 3, NULL, NULL),
  (6051, 605, 503, 'U', 4, NULL, NULL, 0, NULL, 1, NULL, 'sem peso'),
  (6061, 606, 502, 'U', 4, NULL, NULL, 0, 10.0, 1, NULL, 'de outro agente'),
  (6071, 607, 502, 'U', 4, NULL, NULL, 0, 10.0, 1, NULL, 'de outro cliente');
)SQL"));
    }

    static QVariantMap parametros(int tabela, int condicao, int campanha = 0, const char* valor = "0", int acrescer = 0,
                                  int acrescerFifo = 0)
    {
        return {{"SEQUENCIAL_TABELA_PRECO", tabela},
                {"SEQUENCIAL_CONDICAO_PAGAMENTO", condicao},
                {"CODIGO_EMPRESA", 1},
                {"CODIGO_REPRESENTANTE", 1},
                {"CODIGO_CLIENTE", 1001},
                {"ID_CAMPANHA_FIFO", campanha},
                {"CONDICAO_DESCONTO_VALOR", QVariant::fromValue(db::Decimal::fromString(QString::fromLatin1(valor)))},
                {"CONDICAO_DESCONTO_ACRESCER", acrescer},
                {"COND_DESCONTO_ACRESCER_FIFO", acrescerFifo}};
    }

    // A value as the checks write it: decimals with their scale ("10.5000"),
    // dates as days, null as "null".
    static QString texto(const QVariant& v)
    {
        if (v.isNull())
            return QStringLiteral("null");
        if (v.metaType() == QMetaType::fromType<db::Decimal>())
            return v.value<db::Decimal>().toString();
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().date().toString(Qt::ISODate);
        return v.toString();
    }

    struct Linhas {
        QList<int> produtos;                  // SEQUENCIAL_PRODUTO in list order
        QMap<int, QMap<QString, QString>> valores;
    };
    Linhas abre(const QVariantMap& params)
    {
        db::Query q(conn(), lista::qConsultaPrecos().sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        Linhas l;
        for (int r = 0; r < q.rowCount(); ++r) {
            const int produto = q.value(r, QStringLiteral("sequencial_produto")).value<db::Decimal>().toInt64Truncated();
            l.produtos << produto;
            QMap<QString, QString>& v = l.valores[produto];
            for (int c = 0; c < q.result()->columnCount(); ++c)
                v.insert(q.result()->column(c).name.toUpper(), texto(q.value(r, c)));
        }
        return l;
    }
};

// ---------------------------------------------------------------- the list

TEST_F(ProductList, PricesBandsPurchasesCutsAndStockFollowTheirRules)
{
    struct Caso {
        const char* nome;
        QVariantMap params;
        QList<int> produtos;
        // product -> "COLUMN=value" checks
        QList<QPair<int, QStringList>> valores;
    };
    const QList<Caso> casos{
        {"UN table: bands, captions, promotion, stock, last purchase, cuts",
         parametros(501, 1),
         {501, 502, 503, 504, 507, 508, 510},
         {{501, {"CODIGO_PRODUTO=501", "DESCRICAO=PRODUTO SEM FAIXA", "NOME_TABELA=TABELA POR VOLUME",
                 "LINHA=LINHA DO AGENTE", "TIPO_PRECO=UN", "SEQUENCIAL_CONDICAO=0", "CODICAO_PAGAMENTO=TODAS",
                 "UNIDADE_MEDIDA_PEDIDO=KG", "PRECO=10.0000", "PRECO_PROMOCIONAL=9.5000",
                 "VALIDADE_PROMOCAO=2099-12-31", "PROMOCOES=1", "ID_CAMPANHA_FIFO=null",
                 "TITULO_FAIXA1=null", "PRECO_FAIXA1=0.0000", "QTDE_DISPONIVEL_PRODUCAO=13.000",
                 "PESO_DISPONIVEL_PRODUCAO=13.000", "PESO_ITEM_ULTIMA=12.500", "QUANTIDADE_ITEM_ULTIMA=12.500",
                 "QTDE_CORTE_CAIXA=3.000", "QTDE_CORTE_PESO=5.000", "CORTES=1", "OBSERVACAO_ITEM=falta",
                 "QUANTIDADE=0.000", "VALOR_UNITARIO=0.0000", "VALOR_TOTAL=0.00", "DESCRICAO_QTDE_PEDIDO=          ",
                 "ALMOXARIFADO_PADRAO=1"}},
          {502, {"UNIDADE_MEDIDA_PEDIDO=UN", "TITULO_FAIXA1=10 Un. ou mais", "TITULO_FAIXA2=null",
                 "PRECO_FAIXA1=20.0000", "PRECO_FAIXA2=0.0000", "PRECO_PROMOCIONAL=null", "PROMOCOES=0",
                 "QTDE_DISPONIVEL_PRODUCAO=0.000", "PESO_ITEM_ULTIMA=21.500", "QUANTIDADE_ITEM_ULTIMA=2.000",
                 "CORTES=0", "QTDE_CORTE_CAIXA=null"}},
          {503, {"TITULO_FAIXA1=Até 10 Un.", "TITULO_FAIXA2=11 Un. ou mais", "TITULO_FAIXA3=null",
                 "PRECO_FAIXA1=30.0000", "PRECO_FAIXA2=29.0000", "PESO_ITEM_ULTIMA=6.300",
                 "QUANTIDADE_ITEM_ULTIMA=3.000", "QTDE_CORTE_CAIXA=3.000", "QTDE_CORTE_PESO=3.000",
                 "OBSERVACAO_ITEM=avaria,sem peso"}},
          {504, {"TITULO_FAIXA1=Até 10 Un.", "TITULO_FAIXA2=Até 20 Un.", "TITULO_FAIXA3=21 Un. ou mais",
                 "TITULO_FAIXA4=null", "PRECO_FAIXA2=39.0000", "PRECO_FAIXA3=38.0000", "PRECO_FAIXA4=0.0000",
                 "QUANTIDADE_ITEM_ULTIMA=null", "CORTES=0"}},
          {507, {"PESO_ITEM_ULTIMA=4.000", "QUANTIDADE_ITEM_ULTIMA=1.000", "QTDE_CORTE_PESO=3.000",
                 "QTDE_CORTE_CAIXA=null", "CORTES=1"}},
          {508, {"PRECO=12.6000", "TITULO_FAIXA1=Até 2,5 Un.", "TITULO_FAIXA2=3,5 Un. ou mais",
                 "PRECO_FAIXA1=12.6000", "PRECO_FAIXA2=12.1500", "QUANTIDADE_ITEM_ULTIMA=3.000"}},
          // The fourth band has no limit: it opens above the third's.
          {510, {"TITULO_FAIXA3=Até 30 Un.", "TITULO_FAIXA4=31 Un. ou mais", "TITULO_FAIXA5=null",
                 "PRECO_FAIXA4=47.0000", "FAIXA4=30.000"}}}},
        {"agreement adds 5 %: the promotional price goes",
         parametros(501, 1, 0, "5", 1),
         {501, 502, 503, 504, 507, 508, 510},
         {{501, {"PRECO=10.5000", "PRECO_PROMOCIONAL=0.0000", "PRECO_FAIXA1=0.0000"}},
          {507, {"PRECO=13.6500"}},
          {503, {"PRECO_FAIXA2=29.0000"}}}},
        {"agreement surcharge truncated to 4 decimals",
         parametros(501, 1, 0, "2.2222", 1),
         {501, 502, 503, 504, 507, 508, 510},
         {{507, {"PRECO=13.2888"}}}},
        {"agreement that does not add",
         parametros(501, 1, 0, "5", 0, 1),
         {501, 502, 503, 504, 507, 508, 510},
         {{501, {"PRECO=10.0000", "PRECO_PROMOCIONAL=9.5000"}}}},
        {"CA table: the line's rule, else the rule without line (null precision as 4)",
         parametros(502, 2),
         {501, 503, 509},
         {{501, {"PRECO=10.5000", "SEQUENCIAL_CONDICAO=2", "CODICAO_PAGAMENTO=30 DIAS", "TIPO_PRECO=CA"}},
          {503, {"PRECO=35.0000", "TITULO_FAIXA2=11 Un. ou mais", "PRECO_FAIXA2=33.9500"}},
          {509, {"PRECO=12.4691"}}}},
        {"CA table: an amount rule; a line without any rule is left out",
         parametros(502, 3),
         {501, 503},
         {{501, {"PRECO=10.5000", "CODICAO_PAGAMENTO=30/60/90 DIAS"}}, {503, {"PRECO=33.8300"}}}},
        {"CA table without a rule for the condition", parametros(502, 1), {}, {}},
        {"CO table: the condition's own price, else the price without one",
         parametros(503, 2),
         {501},
         {{501, {"PRECO=11.0000", "SEQUENCIAL_CONDICAO=2"}}}},
        {"CO table, condition without its own price", parametros(503, 1), {501}, {{501, {"PRECO=10.0000"}}}},
        {"campaign: its products, its price, its flag adds",
         parametros(501, 1, 501, "5", 0, 1),
         {501, 502},
         {{501, {"ID_CAMPANHA_FIFO=501", "PRECO_PROMOCIONAL=9.0000", "PRECO=10.5000",
                 "QTDE_DISPONIVEL_PRODUCAO=13.000"}},
          {502, {"PRECO_PROMOCIONAL=18.0000", "PRECO=21.0000"}}}},
        {"campaign: the other flag does not add, the campaign price stays",
         parametros(501, 1, 501, "5", 1, 0),
         {501, 502},
         {{501, {"PRECO=10.0000", "PRECO_PROMOCIONAL=9.0000"}}}},
        {"campaign on a CA table: the rule's surcharge is ignored",
         parametros(502, 2, 502),
         {501},
         {{501, {"PRECO=10.0000", "PRECO_PROMOCIONAL=9.5000", "ID_CAMPANHA_FIFO=502"}}}},
        {"campaign of another table number", parametros(502, 2, 501), {}, {}},
        {"expired campaign", parametros(501, 1, 503), {}, {}},
    };

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Linhas l = abre(c.params);
        EXPECT_EQ(l.produtos, c.produtos);
        for (const auto& [produto, checks] : c.valores) {
            for (const QString& check : checks) {
                const QString coluna = check.section(u'=', 0, 0);
                const QString esperado = check.section(u'=', 1);
                ASSERT_TRUE(l.valores.value(produto).contains(coluna)) << coluna.toStdString();
                EXPECT_EQ(l.valores.value(produto).value(coluna).toStdString(), esperado.toStdString())
                    << "product " << produto << " " << coluna.toStdString();
            }
        }
    }
}

TEST_F(ProductList, ACompanyWithoutCallCentreParametersGetsAnEmptyList)
{
    ASSERT_FALSE(abre(parametros(501, 1)).produtos.isEmpty());
    tdb->adminExec(QStringLiteral("DELETE FROM velno_crm.parametro_callcenter WHERE codigo_empresa = 1"));
    EXPECT_TRUE(abre(parametros(501, 1)).produtos.isEmpty());
}

// Through the data module, as the call window opens it: the columns carry
// the list's display formats.
TEST_F(ProductList, TheDataModuleOpensTheListWithItsFormats)
{
    auto dm = novoModulo();
    sales::DMChain& c = dm->chain(u"Q_ConsultaPrecos");
    c.reopen(parametros(501, 1));
    db::ClientDataSet& ds = c.cds();
    EXPECT_EQ(ds.recordCount(), 7);
    EXPECT_EQ(ds.fieldByName(u"PRECO").displayFormat(), QStringLiteral("#,##0.0000"));
    EXPECT_EQ(ds.fieldByName(u"PRECO_FAIXA3").displayFormat(), QStringLiteral(",0.0000"));
    EXPECT_EQ(ds.fieldByName(u"QUANTIDADE_ITEM_ULTIMA").displayFormat(), QStringLiteral("#,###,###,##0"));
    EXPECT_EQ(ds.fieldByName(u"PESO_ITEM_ULTIMA").displayFormat(), QStringLiteral("#,###,###,##0.000"));
    EXPECT_EQ(ds.fieldByName(u"VALOR_TOTAL").displayFormat(), QStringLiteral("#,##0.00"));
    // The same text through the module and by hand: no parameter is left out.
    EXPECT_EQ(lista::produtosDaLista(ds), (QList<double>{501, 502, 503, 504, 507, 508, 510}));
}

// What a band's caption and price promise is what the price function charges
// an order of that quantity: the band the list's highlight rule picks for a
// quantity (the first n with Q <= FAIXAn or no band n + 1; band 6 above
// FAIXA5) has the price PPL_TABELA_PRECO gives for that quantity.
TEST_F(ProductList, ABandsPriceIsWhatThePriceFunctionChargesForAQuantityInIt)
{
    struct Caso {
        int tabela, condicao, produto;
        const char* quantidade;
        int faixa;
    };
    const QList<Caso> casos{
        {501, 1, 504, "5", 1},   {501, 1, 504, "10", 1}, {501, 1, 504, "15", 2}, {501, 1, 504, "25", 3},
        {501, 1, 504, "100", 3}, {501, 1, 510, "25", 3}, {501, 1, 510, "100", 4}, {501, 1, 508, "2", 1},
        {501, 1, 508, "5", 2},   {501, 1, 503, "40", 2}, {502, 2, 503, "5", 1},  {502, 2, 503, "15", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("table %1 product %2 quantity %3").arg(c.tabela).arg(c.produto).arg(QLatin1String(c.quantidade)).toStdString());
        const QMap<QString, QString> linha = abre(parametros(c.tabela, c.condicao)).valores.value(c.produto);
        ASSERT_FALSE(linha.isEmpty());
        const db::Decimal q = db::Decimal::fromString(QString::fromLatin1(c.quantidade));
        int n = 1;
        while (n < 6) {
            const QString limite = linha.value(QStringLiteral("FAIXA%1").arg(n));
            if ((limite != u"null" && q <= db::Decimal::fromString(limite)) ||
                linha.value(QStringLiteral("TITULO_FAIXA%1").arg(n + 1)) == u"null")
                break;
            ++n;
        }
        EXPECT_EQ(n, c.faixa);

        db::Query f(conn(), QStringLiteral("SELECT F.PRECO_TABELA FROM PKG_TABELA_PRECO.PPL_TABELA_PRECO(:T, :P, 1, 1001, :C,"
                                           " NULL, 0, 0, 1, 0, 0, 0, :Q, 0, 0) F"));
        f.setParam(QStringLiteral("T"), c.tabela);
        f.setParam(QStringLiteral("P"), c.produto);
        f.setParam(QStringLiteral("C"), c.condicao);
        f.setParam(QStringLiteral("Q"), QVariant::fromValue(q));
        f.open();
        EXPECT_EQ(linha.value(QStringLiteral("PRECO_FAIXA%1").arg(n)).toStdString(),
                  f.value(0, 0).value<db::Decimal>().toString().toStdString());
    }
}

// The list's stock reads the rows the stock function sums: stock now plus
// what is due by the date, per warehouse; kind 1 only what is in stock now.
TEST_F(ProductList, IntegratedStockAgreesWithTheAvailableStock)
{
    auto valor = [&](const QString& sql) {
        db::Query q(conn(), sql);
        q.open();
        return q.value(0, 0).isNull() ? QStringLiteral("null") : q.value(0, 0).value<db::Decimal>().normalized().toString();
    };
    const QString integrado = QStringLiteral(
        "SELECT SUM(E.QUANTIDADE) FROM PKG_ESTOQUE_INTEGRADO.PPL_ESTOQUE_INTEGRADO(1, CAST(CURRENT_DATE + 90 AS timestamp),"
        " %1, 501, %2, %3) E");
    EXPECT_EQ(valor(integrado.arg(2).arg(0).arg(0)), QStringLiteral("13"));
    EXPECT_EQ(valor(integrado.arg(2).arg(0).arg(0)),
              valor(QStringLiteral("SELECT S.QTDE_DISPONIVEL_PRODUCAO FROM PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(1, 0, 501,"
                                   " CAST(CURRENT_DATE + 90 AS timestamp)) S")));
    EXPECT_EQ(valor(integrado.arg(1).arg(0).arg(0)), QStringLiteral("10"));
    EXPECT_EQ(valor(integrado.arg(2).arg(2).arg(0)), QStringLiteral("3"));
    EXPECT_EQ(valor(integrado.arg(2).arg(0).arg(502)), QStringLiteral("13")); // 501 is in campaign 502
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(E.QUANTIDADE) FROM PKG_ESTOQUE_INTEGRADO.PPL_ESTOQUE_INTEGRADO(1, NULL,"
                                   " 2, 4, 0, 502) E")),
              QStringLiteral("null")); // 4 is not
}

// ---------------------------------------------------------------- purchased products

TEST_F(ProductList, PurchasedProductsAreThoseOfInvoicedOrdersOnce)
{
    auto comprados = [&](int cliente) {
        db::Query q(conn(), lista::qItensComprados().sql);
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), cliente);
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), 1);
        q.open();
        QList<int> r;
        for (int i = 0; i < q.rowCount(); ++i)
            r << int(q.value(i, 0).value<db::Decimal>().toInt64Truncated());
        return r;
    };
    // 509 is only in an approved order; 501 and 503 in two invoiced ones.
    EXPECT_EQ(comprados(1001), (QList<int>{501, 502, 503, 504, 507, 508}));
    EXPECT_TRUE(comprados(1019).isEmpty()); // never bought
}

// ---------------------------------------------------------------- key 12

TEST_F(ProductList, TheListsProductsReplaceKey12InOneStatement)
{
    db::Query antigos(conn(), QStringLiteral("INSERT INTO velno.clausula_in (chave, numero) VALUES (12, 7), (12, 8), (13, 9)"));
    antigos.exec();

    const quint64 antes = conn().statementCount();
    lista::preencheProdutosDaLista(conn(), {503, 501, 503, 1234567890});
    EXPECT_EQ(conn().statementCount() - antes, 1u);
    EXPECT_EQ(rascunho(12), (QList<int>{501, 503, 1234567890}));
    EXPECT_EQ(rascunho(13), QList<int>{9});

    lista::preencheProdutosDaLista(conn(), {});
    EXPECT_TRUE(rascunho(12).isEmpty());

    // A value that is not a product code is refused before any statement.
    const quint64 depois = conn().statementCount();
    EXPECT_THROW(lista::preencheProdutosDaLista(conn(), {501, 2.5}), db::DbError);
    EXPECT_THROW(lista::preencheProdutosDaLista(conn(), {1e11}), db::DbError);
    EXPECT_EQ(conn().statementCount(), depois);
}

} // namespace
