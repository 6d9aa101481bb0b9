/*
 * Opens, from the call window, a modal list of the customer's last sales of the product the price
 * list is on. The window shares the call window's data module. atualiza runs when the window is
 * shown and after each combo choice: it closes the chain, then reopens it with the customer, the
 * chosen row count and ConsultaPrecos' current product. mostraMedias then averages the unit value
 * and the weight over the rows read, skipping null cells.
 */
#include "attendance/TF_TelemarketingUltimasComprasProduto.h"

#include "attendance/TF_TelemarketingAtendimento.h"
#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/DisplayMask.h"
#include "framework/GridStyles.h"
#include "sales/DMChain.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValorDecimal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace attendance {

void abreUltimasComprasProduto(TF_TelemarketingAtendimento& janela)
{
    // The window lives on the stack: showModal returns when it closes, and the window is destroyed
    // when the function returns.
    TF_TelemarketingUltimasComprasProduto w(janela.dm(), janela.contexto().codigoCliente, &janela);
    w.showModal();
}

} // namespace attendance

namespace {

// Row counts in the combo's item order; 0 is passed as NUMERO_LINHAS for "Todas".
const int kLinhas[] = {10, 20, 50, 0};

// The average of a column over the rows, or nothing without rows.
std::optional<db::Decimal> media(const db::ClientDataSet& ds, QStringView campo, int casas)
{
    // No column of that name, or no rows: no average, and the label is left blank.
    const int c = ds.fieldIndex(campo);
    if (c < 0 || ds.recordCount() == 0)
        return std::nullopt;
    db::Decimal soma;
    int n = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const QVariant v = ds.rowValue(ds.rowIdAt(r), c);
        // Null cells count neither in the sum nor in n. For example, 10.00, null and 20.00 give 30
        // / 2 = 15.00; all null gives no average.
        if (v.isNull())
            continue;
        soma += sales::decimalDeValor(v);
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    // The quotient is kept to casas decimal places: 2 for the unit value, 3 for the weight.
    return db::Decimal::divide(soma, db::Decimal::fromInt(n), casas);
}

} // namespace

TF_TelemarketingUltimasComprasProduto::TF_TelemarketingUltimasComprasProduto(sales::TDMTelemarketing& dm,
                                                                             double codigoCliente, QWidget* parent)
    : TCF_Single_Form7(parent), m_dm(dm), m_cliente(codigoCliente)
{
    setObjectName(QStringLiteral("F_TelemarketingUltimasComprasProduto"));
    setWindowTitle(QStringLiteral("Últimas Comras Produto"));
    resize(760, 380);

    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    auto* topo = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("Vendas"), clientArea());
    cbVendas = new QComboBox(clientArea());
    cbVendas->setObjectName(QStringLiteral("cbVendas"));
    cbVendas->addItems({QStringLiteral("Últimas 10 vendas"), QStringLiteral("Últimas 20 vendas"),
                        QStringLiteral("Últimas 50 vendas"), QStringLiteral("Todas")});
    cbVendas->setCurrentIndex(0);
    rotulo->setBuddy(cbVendas);
    topo->addWidget(rotulo);
    topo->addWidget(cbVendas);
    topo->addStretch();
    lay->addLayout(topo);
    // A choice closes the combo: the list follows it.
    connect(cbVendas, &QComboBox::activated, this, fw::guarded([this](int) { atualiza(); }));

    grdUltimasCompras = new fw::BandedGrid(clientArea());
    grdUltimasCompras->setObjectName(QStringLiteral("grdUltimasCompras"));
    grdUltimasCompras->setGridStyle(fw::GridStyle::Default2());
    grdUltimasCompras->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUltimasCompras->verticalHeader()->setDefaultSectionSize(20);
    using fw::GridColumn;
    grdUltimasCompras->setColumns(
        {}, {
                {.fieldName = QStringLiteral("Data"), .caption = QStringLiteral("Data"), .width = 80},
                {.fieldName = QStringLiteral("Pedido"), .caption = QStringLiteral("Pedido"), .width = 70},
                {.fieldName = QStringLiteral("Condição de Pagamento"), .caption = QStringLiteral("Condição de Pagamento"),
                 .width = 170},
                {.fieldName = QStringLiteral("QUANTIDADE_EXIBICAO"), .caption = QStringLiteral("Quantidade"), .width = 80},
                {.fieldName = QStringLiteral("PESO_EXIBICAO"), .caption = QStringLiteral("Peso"), .width = 80},
                {.fieldName = QStringLiteral("Valor Unitário"), .caption = QStringLiteral("Valor Unitário"), .width = 100},
                {.fieldName = QStringLiteral("Total"), .caption = QStringLiteral("Total"), .width = 100},
                {.fieldName = QStringLiteral("Cod. Produto"), .caption = QStringLiteral("CODIGO_PRODUTO"), .visible = false},
            });
    // A first data set so the grid has its columns before showing; atualiza hands it the chain's
    // data set each time.
    grdUltimasCompras->setDataSet(&m_dm.cds(u"UltimasComprasProduto"));
    grdUltimasCompras->setFooterVisible(false);
    grdUltimasCompras->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(grdUltimasCompras, 1);

    // The footer's averages, under the unit value and the weight.
    auto* rodape = new QHBoxLayout;
    lblMediaPeso = new QLabel(clientArea());
    lblMediaPeso->setObjectName(QStringLiteral("lblMediaPeso"));
    lblMediaValorUnitario = new QLabel(clientArea());
    lblMediaValorUnitario->setObjectName(QStringLiteral("lblMediaValorUnitario"));
    rodape->addStretch();
    rodape->addWidget(new QLabel(QStringLiteral("Média Peso:"), clientArea()));
    rodape->addWidget(lblMediaPeso);
    rodape->addSpacing(24);
    rodape->addWidget(new QLabel(QStringLiteral("Média Valor Unitário:"), clientArea()));
    rodape->addWidget(lblMediaValorUnitario);
    lay->addLayout(rodape);

    setResizable(true);
    setFormShow([this] { atualiza(); });
}

int TF_TelemarketingUltimasComprasProduto::numeroLinhas() const
{
    const int i = cbVendas->currentIndex();
    // Any index outside the four items, such as -1 on an empty combo, falls back to 10.
    return i >= 0 && i < 4 ? kLinhas[i] : 10;
}

void TF_TelemarketingUltimasComprasProduto::atualiza()
{
    sales::DMChain& chain = m_dm.chain(u"Q_UltimasComprasProduto");
    // Closed first, so without an active price list or a current row the list stays closed and
    // shows nothing.
    chain.cds().close();
    const db::ClientDataSet& precos = m_dm.cds(u"ConsultaPrecos");
    if (precos.isActive() && precos.currentRow() >= 0) {
        const db::Field& codigo = precos.fieldByName(u"CODIGO_PRODUTO");
        chain.reopen({{QStringLiteral("CODIGO_CLIENTE"), m_cliente},
                      {QStringLiteral("NUMERO_LINHAS"), numeroLinhas()},
                      {QStringLiteral("CODIGO_PRODUTO"), codigo.isNull() ? QString() : codigo.asDecimal().toString()}});
    }
    grdUltimasCompras->setDataSet(&chain.cds());
    mostraMedias();
}

void TF_TelemarketingUltimasComprasProduto::mostraMedias()
{
    const db::ClientDataSet& ds = m_dm.cds(u"UltimasComprasProduto");
    const auto valor = ds.isActive() ? media(ds, u"Valor Unitário", 2) : std::nullopt;
    const auto peso = ds.isActive() ? media(ds, u"PESO_EXIBICAO", 3) : std::nullopt;
    // Two decimals for the unit value, three for the weight; a blank label when there is no
    // average.
    lblMediaValorUnitario->setText(valor ? fw::DisplayMask(QStringLiteral("#,###0.00")).format(QVariant::fromValue(*valor))
                                         : QString());
    lblMediaPeso->setText(peso ? fw::DisplayMask(QStringLiteral("#,###0.000")).format(QVariant::fromValue(*peso))
                               : QString());
}
