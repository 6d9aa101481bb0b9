/*
 * Shows the stores of an order's chain in a table with check boxes and writes the ticked ones
 * back. ModeloRedesLojas wraps one sales::SelecaoLojas: setLojas replaces it inside a model reset,
 * data reads each row's LojaRede, and setData passes each tick through SelecaoLojas::marca, which
 * can refuse it. The dialog builds the grid on that model and reads the stores in FormShow when it
 * is shown. On "&Confirmar" it passes the model's whole store list to
 * DistribuicaoRede::gravaLojasSelecionadas and closes.
 */
#include "TF_RedeLojas.h"

#include "framework/Abort.h"
#include "framework/Dialogs.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

namespace {

// Column order of the grid. NColunas (6) also sizes the header titles and the width table, so both
// must keep this order.
enum Coluna { Selecionado, Codigo, Cnpj, Fantasia, RazaoSocial, Situacao, NColunas };

} // namespace

// ---------------------------------------------------------------- the store list

void ModeloRedesLojas::setLojas(const QList<sales::LojaRede>& lojas)
{
    // The reset brackets the replacement so attached views drop their rows and read the counts
    // again; without it a view could still index the old list.
    beginResetModel();
    m_selecao = sales::SelecaoLojas(lojas);
    endResetModel();
}

int ModeloRedesLojas::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_selecao.lojas().size());
}

int ModeloRedesLojas::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NColunas;
}

QVariant ModeloRedesLojas::data(const QModelIndex& index, int role) const
{
    // A row past the list, such as one from a view working on an old count, gets an empty value
    // instead of an out-of-range read.
    if (!index.isValid() || index.row() >= m_selecao.lojas().size())
        return {};
    const sales::LojaRede& l = m_selecao.lojas()[index.row()];
    // Only column 0 carries the check state. The red foreground below applies to every column of a
    // blocked store.
    if (role == Qt::CheckStateRole && index.column() == Selecionado)
        return l.selecionada ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole)
        return l.bloqueada ? QColor(Qt::red) : QColor(Qt::black);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Codigo: return QString::number(l.codigoCliente);
    case Cnpj: return l.cgc;
    case Fantasia: return l.nomeFantasia;
    case RazaoSocial: return l.razaoSocial;
    case Situacao: return l.descricaoSituacao();
    default: return {};
    }
}

QVariant ModeloRedesLojas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titulos[] = {"", "Código", "CNPJ", "Fantasia", "Razão Social", "Situação"};
    // Sections outside 0..5 get an empty title instead of reading past the array.
    return section >= 0 && section < NColunas ? QString::fromUtf8(titulos[section]) : QString();
}

Qt::ItemFlags ModeloRedesLojas::flags(const QModelIndex& index) const
{
    // Every cell can be selected but not edited; only column 0 adds the check flag, so the view
    // toggles nothing else.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Selecionado)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ModeloRedesLojas::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Selecionado)
        return false;
    // Qt::Checked is 2, so a partly checked value counts as unticking.
    const bool marcar = value.toInt() == Qt::Checked;
    const std::optional<QString> recusa = m_selecao.marca(index.row(), marcar);
    // The box shows the state the selection holds, refused or not.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // A refusal shows its message and returns false; the row keeps whatever SelecaoLojas holds,
    // which the dataChanged above already redrew.
    if (recusa) {
        fw::Dialogs::error(QString(), *recusa);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the dialog

TF_TelemarketingAtendimentoRede::TF_TelemarketingAtendimentoRede(db::Connection& conn, qint64 sequencialPedido,
                                                                 QWidget* parent)
    : TCF_Single_Form7(parent), m_distribuicao(conn), m_pedido(sequencialPedido)
{
    setObjectName(QStringLiteral("F_TelemarketingAtendimentoRede"));
    setWindowTitle(QStringLiteral("Rede Lojas"));

    // "&Confirmar" at the left of the tool bar, "&Sair" right after it.
    B_Adicionar = toolBar()->addButton(QStringLiteral("B_Adicionar"), QStringLiteral("&Confirmar"),
                                       QStringLiteral("Adicionar Lojas Selecionadas"));
    // The tool bar adds a button at its end. When its layout is a box layout the button is moved
    // to just before "&Sair"; with any other layout it stays where it was added.
    if (auto* barra = qobject_cast<QBoxLayout*>(toolBar()->layout())) {
        barra->removeWidget(B_Adicionar);
        barra->insertWidget(barra->indexOf(B_Sair), B_Adicionar);
    }
    connect(B_Adicionar, &QToolButton::clicked, this, fw::guarded([this] { B_AdicionarClick(); }));

    m_modelo = new ModeloRedesLojas(this);
    grdRedesLojas = new QTableView(clientArea());
    grdRedesLojas->setObjectName(QStringLiteral("grdRedesLojas"));
    grdRedesLojas->setModel(m_modelo);
    grdRedesLojas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRedesLojas->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editors open: the check box toggles through the model's check flag alone.
    grdRedesLojas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRedesLojas->verticalHeader()->hide();
    grdRedesLojas->verticalHeader()->setDefaultSectionSize(20);
    grdRedesLojas->setAlternatingRowColors(false);
    // The selected row: white on dark blue.
    QPalette p = grdRedesLojas->palette();
    // Active and inactive highlights are set alike, so the selected row keeps its colours when the
    // dialog loses focus.
    p.setColor(QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    grdRedesLojas->setPalette(p);
    const int larguras[] = {24, 60, 130, 200, 260, 100};
    for (int c = 0; c < NColunas; ++c)
        grdRedesLojas->setColumnWidth(c, larguras[c]);
    grdRedesLojas->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdRedesLojas);
    resize(820, 420);

    setFormShow([this] { FormShow(); });
}

void TF_TelemarketingAtendimentoRede::FormShow()
{
    // The stores are read each time the form shows. Selecting row 0 gives keyboard navigation a
    // starting point; an empty chain leaves no selection.
    m_modelo->setLojas(m_distribuicao.lojasDaRede(m_pedido));
    if (m_modelo->rowCount() > 0)
        grdRedesLojas->selectRow(0);
}

void TF_TelemarketingAtendimentoRede::B_AdicionarClick()
{
    // When the write is refused, gravaLojasSelecionadas ends in fw::abortSilently, which does not
    // return, so close() is not reached and the dialog stays open.
    gravaLojasSelecionadas();
    close();
}

void TF_TelemarketingAtendimentoRede::gravaLojasSelecionadas()
{
    try {
        // The whole store list goes to the write, ticked and unticked rows alike; each LojaRede
        // carries its own selecionada flag.
        m_distribuicao.gravaLojasSelecionadas(m_pedido, m_modelo->selecao().lojas());
    } catch (const sales::RecusaDistribuicao& e) {
        fw::Dialogs::error(QString(), e.mensagem());
        // The refusal has already been shown, so the action ends without a second message.
        fw::abortSilently();
    }
}
