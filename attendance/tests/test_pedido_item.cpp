// "Detalhes Itens" driven as an agent drives it (through the modal seam and
// the scripted boxes) over a price list held in memory, with the product
// data from a table and prices from the fixture price source; the product
// search on the stand-in.
#include "attendance/TF_TelemarketingPedidoItem.h"

#include "attendance/DBText.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "framework/vnDBEdit.h"
#include "framework/vnPesquisa.h"
#include "sales/ValorItem.h"
#include "sales/tests/ListaItemDialogo.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestProcess.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using db::Decimal;
using namespace sales::pedido_item;
using testsupport::click;

namespace {

Decimal d(const char* texto)
{
    return Decimal::fromUtf8(texto);
}

// 10 QUEIJO PRATO PEÇA weighed in KG, 3,500 kg a piece; 20 IOGURTE NATURAL
// a unit, boxes of 12, 0,170 kg each.
class DadosFixos : public DadosItem {
public:
    std::optional<ProdutoItem> produto(qint64 seq) override
    {
        if (seq == 10)
            return ProdutoItem{QStringLiteral("KG"), QStringLiteral("KG"), QStringLiteral("KG"), d("1"), d("3.500"), d("3.500"), 7};
        if (seq == 20)
            return ProdutoItem{QStringLiteral("UN"), QString(), QStringLiteral("UN"), d("12"), d("0.170"), d("0.170"), 8};
        return std::nullopt;
    }
    EstoqueVendas estoqueVendas(qint64 seq, qint64) override
    {
        return seq == 10 ? EstoqueVendas{d("1234"), d("4321.5")} : EstoqueVendas{d("48"), d("8.16")};
    }
    void gravaPrecoMinimo(const Decimal& preco, qint64 seq) override { minimos << qMakePair(seq, preco); }
    QList<QPair<qint64, Decimal>> minimos;
};

sales::PrecosItem minimo(const char* m)
{
    sales::PrecosItem p;
    p.vendaLiberada = 1;
    p.precoMinimo = d(m);
    p.precoMinimoTabela = d(m); // one band: the quantity's minimum is band 1's
    p.precoTabela = d(m);
    return p;
}

class ItemDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        using db::FieldDef;
        using db::FieldType;
        auto decimal = [](const char* n, int escala, const char* formato) {
            return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 15, .scale = escala,
                            .displayFormat = QString::fromLatin1(formato)};
        };
        lista.createDataSet({FieldDef{.name = QStringLiteral("SEQUENCIAL_PRODUTO"), .type = FieldType::Decimal, .precision = 10},
                             FieldDef{.name = QStringLiteral("CODIGO_PRODUTO"), .type = FieldType::Decimal, .scale = -1},
                             FieldDef{.name = QStringLiteral("DESCRICAO"), .type = FieldType::Text, .size = 100},
                             FieldDef{.name = QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), .type = FieldType::Text, .size = 2},
                             decimal("QUANTIDADE", 3, ""), decimal("VALOR_UNITARIO", 4, "#,##0.0000"),
                             decimal("VALOR_TOTAL", 2, "#,##0.00"),
                             FieldDef{.name = QStringLiteral("OBSERVACAO_ITEM"), .type = FieldType::Text, .size = 400},
                             FieldDef{.name = QStringLiteral("ID_CAMPANHA_FIFO"), .type = FieldType::Decimal, .precision = 10}});
        lista.appendRecord({QVariant::fromValue(d("10")), QVariant::fromValue(d("1010")), QStringLiteral("QUEIJO PRATO PEÇA"),
                            QStringLiteral("UN"), QVariant::fromValue(d("0")), QVariant::fromValue(d("0")),
                            QVariant::fromValue(d("0"))});
        lista.appendRecord({QVariant::fromValue(d("20")), QVariant::fromValue(d("1020")), QStringLiteral("IOGURTE NATURAL 170G"),
                            QStringLiteral("UN"), QVariant::fromValue(d("0")), QVariant::fromValue(d("0")),
                            QVariant::fromValue(d("0"))});
        dep.dados = &dados;
        dep.precos = &precos;
        dep.contexto.cabecalho.seqTabelaPreco = 1;
        dep.contexto.estado.codigoEmpresa = 1;
        dep.efeitos.aoFechar = [this] { ++fechamentos; };
        precos.define(1, 10, minimo("31.9000"));
        precos.define(1, 20, minimo("2.1000"));
    }

    // The caller's part (item entry): the product's row current and in
    // edit, the dialog prepared and shown modally; `driver` acts as the agent.
    int abre(qint64 codigo, const std::function<void(TF_TelemarketingPedidoItem*)>& driver)
    {
        EXPECT_TRUE(lista.locate(QStringLiteral("CODIGO_PRODUTO"), QVariant::fromValue(Decimal::fromInt(codigo))));
        dlg = std::make_unique<TF_TelemarketingPedidoItem>();
        dlg->prepara(&lista, CamposItem{}, dep);
        lista.edit();
        testsupport::ModalSeam seam;
        seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"),
                                                [&](TF_TelemarketingPedidoItem* w) {
                                                    QApplication::setActiveWindow(w);
                                                    QApplication::processEvents();
                                                    driver(w);
                                                });
        return dlg->showModal();
    }

    static void digita(QWidget* caixa, const QString& texto) { testsupport::digita(caixa, texto); }
    Decimal valor(const char* campo) const { return lista.fieldByName(QString::fromLatin1(campo)).asDecimal(); }

    db::ClientDataSet lista;
    DadosFixos dados;
    sales::FontePrecosFixa precos;
    attendance::DependenciasItem dep;
    std::unique_ptr<TF_TelemarketingPedidoItem> dlg;
    int fechamentos = 0;
    testsupport::ScriptedDialogs caixas; // any box not expected fails the test
};

// The dialog as it opens on a product of the list.
TEST_F(ItemDialog, OpensOnTheRowWithTheQuantityFocused)
{
    abre(1010, [&](TF_TelemarketingPedidoItem* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Detalhes Itens"));
        EXPECT_FALSE(w->B_Novo->isVisible());
        EXPECT_TRUE(w->B_Grava->isVisible());
        EXPECT_EQ(w->B_Grava->text(), QStringLiteral("&Grava"));
        EXPECT_EQ(w->B_Sair->text(), QStringLiteral("&Sair"));
        EXPECT_EQ(w->edtCodigoProduto->text(), QStringLiteral("1010"));
        EXPECT_FALSE(w->edtCodigoProduto->isEnabled()); // editing a line: the code is not typed
        EXPECT_FALSE(w->btnProduto->isEnabled());
        EXPECT_EQ(w->lblDescricao->text(), QStringLiteral("QUEIJO PRATO PEÇA"));
        EXPECT_TRUE(w->rbUnidade->isChecked());
        EXPECT_EQ(w->focusWidget(), w->edtQuantidade);
        EXPECT_EQ(w->lblValorQtdeUnidade->text(), QStringLiteral("1.234"));
        EXPECT_EQ(w->lblValorQtdePeso->text(), QStringLiteral("4.321,500"));
        EXPECT_FALSE(w->gravar);
        click(w, QStringLiteral("B_Sair"));
    });
}

// Typing a quantity: leaving it brings the minimum price, and the total
// shown is the one the item will be stored with (cents rounded halves to
// even); "&Grava" keeps exactly that total.
TEST_F(ItemDialog, TypedQuantityShowsTheTotalThatWillBeStored)
{
    const int r = abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("24"));
        EXPECT_EQ(w->focusWidget(), w->edtValorUnitario);
        EXPECT_EQ(valor("VALOR_UNITARIO"), d("2.1"));
        EXPECT_EQ(w->edtValorTotal->text(), QStringLiteral("50,40"));
        EXPECT_EQ(w->lblValorPesoMedio->text(), QStringLiteral("0,340")); // two boxes of 12 at 0,170 kg
        // A line that falls on half a cent: 1 × 0,1250 is stored as 0,12.
        digita(w->edtQuantidade, QStringLiteral("1"));
        digita(w->edtValorUnitario, QStringLiteral("0,125"));
        const sales::valor_item::LinhaValor linha{QStringLiteral("U"), false, d("1"), d("0.125"), d("0.170")};
        EXPECT_EQ(valor("VALOR_TOTAL"), sales::valor_item::valorTotal(linha));
        EXPECT_EQ(w->edtValorTotal->text(), QStringLiteral("0,12"));
        click(w, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_TRUE(dlg->gravar);
    EXPECT_EQ(valor("VALOR_TOTAL"), d("0.12"));
    EXPECT_EQ(valor("QUANTIDADE"), d("1"));
    EXPECT_EQ(lista.state(), db::DataSetState::Edit); // posted and in edit again, for the caller
    const int total = lista.fieldIndex(QStringLiteral("VALOR_TOTAL"));
    EXPECT_EQ(lista.rowValue(lista.bookmark(), total).value<Decimal>(), d("0.12"));
    EXPECT_EQ(fechamentos, 1);
}

// The minimum computed on leaving the quantity is shown as the price and
// stored with the call's temporary item of the product.
TEST_F(ItemDialog, MinimumPriceShownAfterLeavingTheQuantity)
{
    abre(1010, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("2"));
        EXPECT_EQ(w->edtValorUnitario->text(), QStringLiteral("31,9000"));
        EXPECT_EQ(w->regras()->FValorUnitarioMinimo, d("31.9"));
        ASSERT_FALSE(dados.minimos.isEmpty());
        EXPECT_EQ(dados.minimos.last(), qMakePair(qint64(10), d("31.9")));
        // Only the price typed, the quantity left unchanged: the typed price stays.
        digita(w->edtValorUnitario, QStringLiteral("33,5"));
        digita(w->edtQuantidade, QStringLiteral("2"));
        EXPECT_EQ(w->edtValorUnitario->text(), QStringLiteral("33,5000"));
        EXPECT_EQ(w->edtValorTotal->text(), QStringLiteral("234,50")); // 2 pieces × 3,5 kg × 33,50
        click(w, QStringLiteral("B_Sair"));
    });
}

// Unidade / Quilos: the unit goes to the row, the quantity is cleared and
// shown in the unit's format, the average weight only for units.
TEST_F(ItemDialog, UnitSwitch)
{
    abre(1010, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("2"));
        EXPECT_TRUE(w->lblPesoMedio->isVisible());
        EXPECT_EQ(w->lblValorPesoMedio->text(), QStringLiteral("7,000"));
        w->rbQuilos->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->rbQuilos, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(lista.fieldByName(QStringLiteral("UNIDADE_MEDIDA_PEDIDO")).asString(), QStringLiteral("KG"));
        EXPECT_EQ(valor("QUANTIDADE"), d("0"));
        EXPECT_EQ(w->edtQuantidade->text(), QStringLiteral("0,000"));
        EXPECT_FALSE(w->lblPesoMedio->isVisible());
        EXPECT_FALSE(w->lblValorPesoMedio->isVisible());
        digita(w->edtQuantidade, QStringLiteral("2,5"));
        EXPECT_EQ(w->edtQuantidade->text(), QStringLiteral("2,500"));
        EXPECT_EQ(w->edtValorTotal->text(), QStringLiteral("79,75")); // 2,5 kg × 31,90
        // Back to units, by the keyboard.
        w->rbUnidade->setChecked(true);
        QApplication::processEvents();
        EXPECT_EQ(lista.fieldByName(QStringLiteral("UNIDADE_MEDIDA_PEDIDO")).asString(), QStringLiteral("UN"));
        EXPECT_EQ(w->edtQuantidade->text(), QStringLiteral("0"));
        EXPECT_TRUE(w->lblPesoMedio->isVisible());
        click(w, QStringLiteral("B_Sair"));
    });
    // The list's own display format is back.
    EXPECT_EQ(lista.fieldByName(QStringLiteral("QUANTIDADE")).displayFormat(), QString());
}

// Adding a product: an unknown code aborts silently, the focus stays in the
// code box and the line shown does not change; a code of the list then
// brings its product.
TEST_F(ItemDialog, UnknownCodeAbortsSilentlyWithTheFocusKept)
{
    dep.contexto.codigoEditavel = true;
    abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        EXPECT_TRUE(w->edtCodigoProduto->isEnabled());
        EXPECT_TRUE(w->btnProduto->isEnabled());
        w->edtCodigoProduto->setFocus(Qt::TabFocusReason); // leaving the quantity computes its minimum
        QApplication::processEvents();
        dados.minimos.clear();
        w->edtCodigoProduto->selectAll();
        QTest::keyClicks(w->edtCodigoProduto, QStringLiteral("9999"));
        QTest::keyClick(w->edtCodigoProduto, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(w->focusWidget(), w->edtCodigoProduto);
        EXPECT_EQ(w->edtCodigoProduto->text(), QStringLiteral("9999"));
        EXPECT_EQ(w->lblDescricao->text(), QStringLiteral("IOGURTE NATURAL 170G"));
        EXPECT_TRUE(dados.minimos.isEmpty());
        // "&Grava" with the unknown code in the box: nothing saved, no box.
        click(w, QStringLiteral("B_Grava"));
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->gravar);
        EXPECT_EQ(w->focusWidget(), w->edtCodigoProduto);

        w->edtCodigoProduto->selectAll();
        QTest::keyClicks(w->edtCodigoProduto, QStringLiteral("1010"));
        QTest::keyClick(w->edtCodigoProduto, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(w->lblDescricao->text(), QStringLiteral("QUEIJO PRATO PEÇA"));
        EXPECT_EQ(w->edtValorUnitario->text(), QStringLiteral("31,9000")); // no price yet: the minimum
        EXPECT_NE(w->focusWidget(), w->edtCodigoProduto);
        click(w, QStringLiteral("B_Sair"));
    });
    EXPECT_EQ(caixas.shown().size(), 0u);
}

// "&Sair" and Esc leave gravar false and the row as it was.
TEST_F(ItemDialog, SairAndEscLeaveWithoutSaving)
{
    int r = abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("24"));
        click(w, QStringLiteral("B_Sair"));
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_FALSE(dlg->gravar);
    EXPECT_EQ(valor("QUANTIDADE"), d("0"));
    EXPECT_EQ(valor("VALOR_UNITARIO"), d("0"));
    EXPECT_EQ(fechamentos, 1);

    r = abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("12"));
        QTest::keyClick(w->edtValorUnitario, Qt::Key_Escape);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_FALSE(dlg->gravar);
    EXPECT_EQ(valor("QUANTIDADE"), d("0"));
}

// The checks of "&Grava": the box, the focus, the dialog still open.
TEST_F(ItemDialog, GravaRefusesAZeroQuantityAndAZeroPrice)
{
    precos.define(1, 20, minimo("0"));
    abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        caixas.expect(fw::DialogKind::Warning, QString(),
                      QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: [0]"));
        click(w, QStringLiteral("B_Grava"));
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->gravar);
        EXPECT_EQ(w->focusWidget(), w->edtQuantidade);

        digita(w->edtQuantidade, QStringLiteral("6"));
        caixas.expect(fw::DialogKind::Error, QString(),
                      QStringLiteral("O item está com o valor unitário [0,0000] zerado. Verifique!"));
        click(w, QStringLiteral("B_Grava"));
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), w->edtValorUnitario);

        // A price typed, then the note left with Enter: confirmed.
        digita(w->edtValorUnitario, QStringLiteral("2,75"));
        w->dbmObservacoes->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w->dbmObservacoes, QStringLiteral("entregar gelado"));
        QTest::keyClick(w->dbmObservacoes, Qt::Key_Return);
    });
    EXPECT_TRUE(dlg->gravar);
    EXPECT_EQ(valor("VALOR_TOTAL"), d("16.5"));
    EXPECT_EQ(lista.fieldByName(QStringLiteral("OBSERVACAO_ITEM")).asString(), QStringLiteral("entregar gelado"));
}

// Under an agreement that adds the condition the price cannot be typed.
TEST_F(ItemDialog, AgreementLocksThePrice)
{
    dep.contexto.condicaoDescontoAcrescer = true;
    abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        EXPECT_TRUE(w->edtValorUnitario->isReadOnly());
        EXPECT_EQ(w->edtValorUnitario->focusPolicy(), Qt::NoFocus);
        digita(w->edtQuantidade, QStringLiteral("12"));
        EXPECT_EQ(w->focusWidget(), w->dbmObservacoes); // the price is skipped
        EXPECT_EQ(w->edtValorUnitario->text(), QStringLiteral("2,1000"));
        click(w, QStringLiteral("B_Sair"));
    });
}

// The "why this price" panel follows the line: the floor and what set it
// (here the quantity's band once the quantity reaches it), the ceiling, and
// the credit the call says is left less the line's total, in red once the
// item would exceed it.
TEST_F(ItemDialog, PricePanelFollowsTheQuantityAndThePrice)
{
    dep.contexto.regras = sales::RegrasVenda{false, true};
    dep.efeitos.creditoAntesDoItem = [] { return std::optional<Decimal>(d("100")); };
    sales::PrecosItem p = minimo("2.1000");
    p.precoMaximo = d("3");
    precos.define(1, 20, p);
    abre(1020, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("24"));
        EXPECT_EQ(w->lblPrecoMinimo->text(), QStringLiteral("Preço mínimo: 2,1000 (tabela)"));
        EXPECT_EQ(w->lblPrecoMaximo->text(), QStringLiteral("Preço máximo: 3,0000 (tabela)"));
        EXPECT_EQ(w->lblCreditoAposItem->text(), QStringLiteral("Crédito disponível após o item: R$ 49,60"));
        EXPECT_TRUE(w->lblCreditoAposItem->styleSheet().isEmpty());

        // 120 units reach a band with a lower minimum.
        p.precoMinimo = d("1.95");
        precos.define(1, 20, p);
        digita(w->edtQuantidade, QStringLiteral("120"));
        EXPECT_EQ(w->lblPrecoMinimo->text(), QStringLiteral("Preço mínimo: 1,9500 (faixa de quantidade)"));
        EXPECT_EQ(w->lblCreditoAposItem->text(), QStringLiteral("Crédito disponível após o item: -R$ 134,00"));
        EXPECT_FALSE(w->lblCreditoAposItem->styleSheet().isEmpty());

        digita(w->edtValorUnitario, QStringLiteral("0,5"));
        EXPECT_EQ(w->lblCreditoAposItem->text(), QStringLiteral("Crédito disponível após o item: R$ 40,00"));
        EXPECT_TRUE(w->lblCreditoAposItem->styleSheet().isEmpty());
        click(w, QStringLiteral("B_Sair"));
    });
}

// Without the call's credit figure the panel says nothing about credit.
TEST_F(ItemDialog, PricePanelWithoutCreditShowsADash)
{
    abre(1010, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("2"));
        EXPECT_EQ(w->lblCreditoAposItem->text(), QStringLiteral("Crédito disponível após o item: \u2014"));
        EXPECT_EQ(w->lblPrecoMaximo->text(), QStringLiteral("Preço máximo: \u2014 (sem regras de tabela)"));
        click(w, QStringLiteral("B_Sair"));
    });
}

// The dialog as the agent sees it, for anyone to look at: written to
// $VELNO_SHOTS_DIR (docs/ keeps the last one), otherwise to a temporary folder.
TEST_F(ItemDialog, Picture)
{
    testsupport::ScopedConfigFolder tmp;
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    dep.contexto.codigoEditavel = true;
    dep.contexto.regras = sales::RegrasVenda{false, true};
    dep.efeitos.creditoAntesDoItem = [] { return std::optional<Decimal>(d("1500")); };
    abre(1010, [&](TF_TelemarketingPedidoItem* w) {
        digita(w->edtQuantidade, QStringLiteral("4"));
        w->dbmObservacoes->setPlainText(QStringLiteral("Peças de até 3,5 kg."));
        w->edtQuantidade->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_LE(img.width(), 640);
        EXPECT_LE(img.height(), 340);
        EXPECT_TRUE(img.save(QDir(dir).filePath(QStringLiteral("item-dialog.png"))));
        click(w, QStringLiteral("B_Sair"));
    });
}

// ---------------------------------------------------------------- the product search, on the stand-in

class ItemDialogBanco : public testsupport::ModuleDatabaseTest {};

// The search offers the call's price list (scratch key 12); the product
// chosen becomes the line, its description shown and the quantity focused.
TEST_F(ItemDialogBanco, ProductSearchOffersThePriceListAndBringsTheChosenProduct)
{
    db::Query ins(conn(), QStringLiteral("INSERT INTO VELNO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (12, :N)"));
    for (int n : {1, 4}) {
        ins.setParam(QStringLiteral("N"), n);
        ins.exec();
    }
    db::ClientDataSet lista;
    listaitem::criaLista(lista);
    lista.appendRecord({1, 1001, QStringLiteral("PICANHA BOVINA RESFRIADA PECA"), QStringLiteral("KG")});
    lista.appendRecord({4, 1004, QStringLiteral("QUEIJO MUSSARELA FATIADO"), QStringLiteral("KG")});
    lista.first();
    lista.edit();
    DadosItemBanco dados(conn(), 1, false);
    sales::FontePrecosFixa precos;
    attendance::DependenciasItem dep;
    dep.conexao = &conn();
    dep.dados = &dados;
    dep.precos = &precos;
    dep.contexto.codigoEditavel = true;
    dep.contexto.estado.codigoEmpresa = 1;
    TF_TelemarketingPedidoItem dlg;
    dlg.prepara(&lista, CamposItem{}, dep);
    testsupport::ScriptedDialogs caixas;
    testsupport::ModalSeam seam;
    QStringList oferecidos;
    seam.expect<TF_TelemarketingPedidoItem>(QStringLiteral("F_TelemarketingPedidoItem"), [&](TF_TelemarketingPedidoItem* w) {
        QApplication::setActiveWindow(w);
        w->edtCodigoProduto->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->edtCodigoProduto, Qt::Key_F3);
        QApplication::processEvents();
        EXPECT_EQ(w->lblDescricao->text(), QStringLiteral("QUEIJO MUSSARELA FATIADO"));
        EXPECT_EQ(w->edtCodigoProduto->text(), QStringLiteral("1004"));
        EXPECT_EQ(w->focusWidget(), w->edtQuantidade);
        click(w, QStringLiteral("B_Sair"));
    });
    seam.expect(QStringLiteral("F_PesquisaGlobal_vn"), [&](QDialog* d) {
        auto* p = static_cast<TF_PesquisaGlobal_vn*>(d);
        EXPECT_EQ(p->cbCampo->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(p->cbOperador->currentText(), QStringLiteral("Iniciado"));
        for (int i = 0; i < p->cdsPesquisa.recordCount(); ++i)
            oferecidos << p->cdsPesquisa.text(i, 0);
        ASSERT_TRUE(p->cdsPesquisa.locate(p->cdsPesquisa.field(0).name(), QStringLiteral("1004")));
        click(p, QStringLiteral("B_OK"));
    });
    dlg.showModal();
    oferecidos.sort();
    EXPECT_EQ(oferecidos, (QStringList{QStringLiteral("1001"), QStringLiteral("1004")}));
}

} // namespace
