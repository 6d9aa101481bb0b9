/*
 * A panel for spreading an order's items across chain stores. The Destinos button opens the store
 * dialog, and a banded grid shows fixed item columns plus one quantity column per store slot.
 * While the panel lives, it installs the row check as the data module's before-post handler and
 * restores the previous handler when destroyed. Quantity edits go through a delegate into
 * gravaCelula, which checks and posts them, and a refused value reopens the editor with the typed
 * text. Closing the store dialog rebuilds the grid for m_pedido.
 */
#include "PainelDistribuicaoRede.h"

#include "TF_RedeLojas.h"

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BaseForms.h"
#include "framework/Dialogs.h"
#include "sales/DMChain.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kQuantidade = QStringLiteral("QUANTIDADE_");

// The store slot of a grid column (QUANTIDADE_n), 0 for the fixed columns.
int slotDaColuna(const fw::BandedGrid* grid, int coluna)
{
    const db::Field* f = grid->dataModel()->fieldAt(coluna);
    if (!f || !f->name().startsWith(kQuantidade, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = f->name().mid(kQuantidade.size()).toInt(&ok);
    // QUANTIDADE_3 gives 3. A slot outside 1..kMaxLojas, such as QUANTIDADE_0, or a non-numeric
    // suffix, also gives 0.
    return ok && n >= 1 && n <= sales::DistribuicaoRede::kMaxLojas ? n : 0;
}

// Quantity cells: centred; edited as text with a decimal comma and at most
// three decimals; taken through the panel's check, never written directly.
class DelegateQuantidade : public QStyledItemDelegate {
public:
    DelegateQuantidade(PainelDistribuicaoRede* painel, fw::BandedGrid* grid)
        : QStyledItemDelegate(grid), m_painel(painel), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Fixed columns get no editor, so they cannot be edited even though the model is editable.
        if (slotDaColuna(m_grid, index.column()) == 0)
            return nullptr;
        auto* e = new QLineEdit(parent);
        e->setAlignment(Qt::AlignCenter);
        // Accepts an optional minus sign, up to 15 digits or dots, then optionally a comma with up
        // to three decimals. For example, 1.250,5 passes, and partial text is accepted while
        // typing.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^-?[0-9.]{0,15}(,[0-9]{0,3})?$")), e));
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e)
            return;
        // After a refusal, the reopened editor shows the typed text once. The marker is then
        // cleared, so later edits show the cell's value.
        if (m_recusado.isValid() && m_recusado == index) {
            e->setText(m_textoRecusado); // the refused value, to be corrected
            m_recusado = QPersistentModelIndex();
            return;
        }
        e->setText(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        const int slot = slotDaColuna(m_grid, index.column());
        if (!e || slot == 0)
            return;
        bool aceito = false;
        // The row is made current first, because gravaCelula writes to the dataset's current
        // record. Both steps run through guardEvent.
        fw::guardEvent([&] {
            db::ClientDataSet* ds = m_grid->dataSet();
            if (ds && ds->currentRow() != index.row())
                ds->moveTo(index.row());
            aceito = m_painel->gravaCelula(slot, e->text());
        });
        if (!aceito) {
            // A refused value keeps the cell in edit with what was typed.
            m_recusado = QPersistentModelIndex(index);
            m_textoRecusado = e->text();
            // The grid is held through a QPointer, and the reopen is queued on a zero timer so it
            // runs after the current edit ends. The lambda does nothing if the grid or the index
            // has gone.
            QPointer<fw::BandedGrid> grid(m_grid);
            const QPersistentModelIndex alvo(index);
            QTimer::singleShot(0, m_grid, [grid, alvo] {
                if (grid && alvo.isValid()) {
                    grid->setCurrentIndex(alvo);
                    grid->edit(alvo);
                }
            });
        }
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (slotDaColuna(m_grid, index.column()) != 0)
            option->displayAlignment = Qt::AlignCenter;
    }

private:
    PainelDistribuicaoRede* m_painel;
    fw::BandedGrid* m_grid;
    // mutable because the delegate's overrides are const yet must remember a refusal between
    // setModelData and setEditorData.
    mutable QPersistentModelIndex m_recusado;
    mutable QString m_textoRecusado;
};

} // namespace

PainelDistribuicaoRede::PainelDistribuicaoRede(sales::TDMTelemarketing& dm, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_regras(dm.connection())
{
    setObjectName(QStringLiteral("PainelDistribuicaoRede"));

    btnDestinos = new QToolButton(this);
    btnDestinos->setObjectName(QStringLiteral("btnDestinos"));
    btnDestinos->setText(QStringLiteral("Destinos"));
    fw::setHint(btnDestinos, QStringLiteral("Adicionar Clientes Distribuição"));
    btnDestinos->setFixedSize(90, 26);
    connect(btnDestinos, &QToolButton::clicked, this, fw::guarded([this] { btnDestinosClick(); }));

    cxGridDistribuicaoRede = new fw::BandedGrid(this);
    cxGridDistribuicaoRede->setObjectName(QStringLiteral("cxGridDistribuicaoRede"));
    // Band 0 is untitled and holds the fixed columns. Band 1, titled Distribuição, holds the store
    // columns.
    std::vector<fw::GridBand> bandas{{QString()}, {QStringLiteral("Distribuição"), false}};
    // The fixed band: 531 pixels.
    std::vector<fw::GridColumn> colunas{
        {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Produto"), 0, 55},
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 0, 200},
        {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("Qtde"), 0, 50},
        {QStringLiteral("PESO_ITEM"), QStringLiteral("Peso"), 0, 65},
        {QStringLiteral("TIPO_UNIDADE_MEDIDA"), QStringLiteral("Und."), 0, 36},
        {QStringLiteral("TOTAL_DISTRIBUIDO"), QStringLiteral("Total   Distribuido"), 0, 125}};
    m_bandaDistribuicao = 1;
    // Adds one 100-pixel quantity column per slot, up to kMaxLojas, all in the distribution band.
    // montarGridDistribuicaoRede decides which of them show.
    for (int n = 1; n <= sales::DistribuicaoRede::kMaxLojas; ++n)
        colunas.push_back({sales::DistribuicaoRede::colunaQuantidade(n), QString(), m_bandaDistribuicao, 100, false});
    cxGridDistribuicaoRede->setColumns(bandas, colunas);
    cxGridDistribuicaoRede->setFooterVisible(false);
    cxGridDistribuicaoRede->setDataSet(&m_dm.cds(u"ItemDistribuicaoRede"));
    cxGridDistribuicaoRede->dataModel()->setEditable(true);
    // The delegate is parented to the grid, so it is freed with the grid.
    cxGridDistribuicaoRede->setItemDelegate(new DelegateQuantidade(this, cxGridDistribuicaoRede));
    cxGridDistribuicaoRede->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed);
    if (QItemSelectionModel* sel = cxGridDistribuicaoRede->selectionModel())
        cxGridDistribuicaoRede->dataModel()->linkSelection(sel);

    auto* topo = new QHBoxLayout;
    topo->setContentsMargins(4, 4, 4, 4);
    topo->addWidget(btnDestinos);
    topo->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(topo);
    layout->addWidget(cxGridDistribuicaoRede, 1);

    // The row check of every post of the list, while the panel lives.
    m_antesGravarAnterior = m_dm.eventosJanela.CDS_ItemDistribuicaoRedeBeforePost;
    m_dm.eventosJanela.CDS_ItemDistribuicaoRedeBeforePost = [](db::ClientDataSet& ds) {
        sales::DistribuicaoRede::verificaLinha(ds);
    };
}

PainelDistribuicaoRede::~PainelDistribuicaoRede()
{
    m_dm.eventosJanela.CDS_ItemDistribuicaoRedeBeforePost = m_antesGravarAnterior;
}

void PainelDistribuicaoRede::montarGridDistribuicaoRede()
{
    // The order's distribution rows are inserted first. The item query is then reopened for the
    // same order, so the grid sees them.
    m_regras.inserePedidoDistribuicao(m_pedido);
    m_dm.chain(u"Q_ItemDistribuicaoRede").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), double(m_pedido)}});
    db::ClientDataSet& ds = m_dm.cds(u"ItemDistribuicaoRede");
    ds.first();
    // Every store column and the band are hidden first. Then only the stores colunasLojas reports
    // are shown with their titles, and the band reappears only when at least one store exists.
    for (int n = 1; n <= sales::DistribuicaoRede::kMaxLojas; ++n)
        cxGridDistribuicaoRede->setColumnVisible(sales::DistribuicaoRede::colunaQuantidade(n), false);
    cxGridDistribuicaoRede->setBandVisible(m_bandaDistribuicao, false);
    const QList<sales::ColunaLoja> lojas = sales::DistribuicaoRede::colunasLojas(ds);
    for (const sales::ColunaLoja& c : lojas) {
        const QString campo = sales::DistribuicaoRede::colunaQuantidade(c.slot);
        QString titulo = c.titulo;
        // Carriage returns in a store title become newlines in the column caption.
        cxGridDistribuicaoRede->setColumnCaption(campo, titulo.replace(u'\r', u'\n'));
        cxGridDistribuicaoRede->setColumnVisible(campo, true);
    }
    if (!lojas.isEmpty())
        cxGridDistribuicaoRede->setBandVisible(m_bandaDistribuicao, true);
}

void PainelDistribuicaoRede::btnDestinosClick()
{
    // The optional hook runs before the dialog opens.
    if (antesDosDestinos)
        antesDosDestinos();
    // The destructor of this local rebuilds the grid whenever the function leaves, including when
    // showing the dialog throws. The rebuild runs through guardEvent.
    struct Reconstroi {
        PainelDistribuicaoRede* p;
        ~Reconstroi() { fw::guardEvent([this] { p->montarGridDistribuicaoRede(); }); }
    } reconstroi{this};
    // The dialog is modal and parented to the panel's top-level window.
    TF_TelemarketingAtendimentoRede dialogo(m_dm.connection(), m_pedido, window());
    dialogo.showModal();
}

bool PainelDistribuicaoRede::gravaCelula(int slot, const QString& texto)
{
    db::ClientDataSet& ds = m_dm.cds(u"ItemDistribuicaoRede");
    // With no rows to write to, the value is refused without a message.
    if (!ds.isActive() || ds.isEmpty())
        return false;
    std::optional<db::Decimal> valor;
    QString t = texto.trimmed();
    // Empty text clears the cell to null. Otherwise the dots are dropped and the comma becomes the
    // decimal point, so 1.250,5 becomes 1250.5.
    if (!t.isEmpty()) {
        t.remove(u'.');
        t.replace(u',', u'.');
        valor = db::Decimal::tryParse(t);
        if (!valor)
            return false; // the editor lets nothing else through
    }
    // The distribution rules may refuse the quantity for this slot. Their reason is shown, and
    // nothing is written.
    if (const std::optional<QString> recusa = sales::DistribuicaoRede::recusaQuantidade(ds, valor, slot)) {
        fw::Dialogs::error(QString(), *recusa);
        return false;
    }
    // Edit starts only from browse, so an insert in progress stays an insert.
    if (ds.state() == db::DataSetState::Browse)
        ds.edit();
    ds.fieldByName(sales::DistribuicaoRede::colunaQuantidade(slot))
        .setValue(valor ? QVariant::fromValue(valor->roundedTo(3)) : QVariant());
    try {
        // The post runs the row check the constructor installed. A refusal cancels the row's
        // changes, shows its message and returns false, so the delegate reopens the editor.
        ds.post();
    } catch (const sales::RecusaDistribuicao& e) {
        ds.cancel();
        fw::Dialogs::error(QString(), e.mensagem());
        return false;
    }
    return true;
}
