/*
 * Builds the "Contatos" window over two data chains: one for the customer's entity, edited through
 * data-aware edits and a free contact memo, and one for the entity's phone rows, edited in a grid.
 * FormShow reopens the entity and, only when the UTILIZA_TELEMARKETING setting is 1, shows and
 * loads the phones. A phone row is saved by posting it. The new-record handler fills its key and
 * entity id, beforePost checks it and turns the type's description into its code, and afterPost
 * writes it through gravaLinha. The entity is written only on "&Gravar". done posts any phone row
 * still being typed before the window may close.
 */
#include "attendance/TF_TelemarketingTelefoneEntidade.h"

#include "sales/CadastroCliente.h"
#include "sales/DMChain.h"

#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "framework/Abort.h"
#include "framework/DataGrid.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace cad = sales::cadastro;

namespace {

// Table and key column handed to gravaLinha and excluiLinha for every phone row; the entity uses
// its own names in gravaEntidade.
const QString kTabela = QStringLiteral("VELNO_VEN.TELEFONE_ENTIDADE");
const QString kChave = QStringLiteral("ID_TELEFONE_ENTIDADE");

// "Tipo": a drop-down with the seven labels in table order; a text typed by
// hand reaches the row and is refused when the row is posted.
class TipoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The combo is editable, so any text can be typed besides the seven labels;
    // antesDeGravarTelefone catches unknown text when the row is posted.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->addItems(cad::descricoesTipoTelefone());
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Uses setCurrentText rather than an index, so a stored or hand-typed description that is
        // not in the list still shows as it is.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// Typed text kept in one letter case.
void caixa(QLineEdit* e, bool maiusculas)
{
    // textEdited fires only on user typing, not on the setText below, so the rewrite does not
    // loop. The cursor is put back because setText moves it to the end; typing "x" in the middle
    // of "AB" leaves it after the new "X".
    QObject::connect(e, &QLineEdit::textEdited, e, [e, maiusculas](const QString& t) {
        const QString c = maiusculas ? t.toUpper() : t.toLower();
        if (c != t) {
            const int pos = e->cursorPosition();
            e->setText(c);
            e->setCursorPosition(pos);
        }
    });
}

} // namespace

TF_TelemarketingTelefoneEntidade::TF_TelemarketingTelefoneEntidade(db::Connection& conn, double idEntidade,
                                                                   QWidget* parent)
    : TCF_Single_Form7(parent),
      m_conn(conn),
      m_idEntidade(idEntidade),
      m_entidade(std::make_unique<sales::DMChain>(conn, cad::qEntidade())),
      m_telefones(std::make_unique<sales::DMChain>(conn, cad::qTelefones()))
{
    setObjectName(QStringLiteral("F_TelemarketingTelefoneEntidade"));
    setWindowTitle(QStringLiteral("Contatos"));
    cad::preparaEntidade(*m_entidade);
    cad::preparaTelefones(*m_telefones);

    // "&Gravar" at the left of the tool bar, "&Sair" right after it.
    B_Gravar = toolBar()->addButton(QStringLiteral("B_Gravar"), QStringLiteral("&Gravar"),
                                    QStringLiteral("Gravar e Fechar"));
    // Gravar is taken out and reinserted just before Sair. If the tool bar's layout is not a box
    // layout, the button stays where addButton put it.
    if (auto* barra = qobject_cast<QBoxLayout*>(toolBar()->layout())) {
        barra->removeWidget(B_Gravar);
        barra->insertWidget(barra->indexOf(B_Sair), B_Gravar);
    }
    connect(B_Gravar, &QToolButton::clicked, this, fw::guarded([this] { B_GravarClick(); }));

    auto* raiz = new QVBoxLayout(clientArea());
    auto* painel = new QGroupBox(clientArea());
    painel->setObjectName(QStringLiteral("pnlEntidade"));
    auto* g = new QGridLayout(painel);
    // Binds one DBEdit to an entity field, with its label in the given column and the edit in the
    // next. The "edt" plus field name is what gravaEntidade searches for to focus the field a
    // failed check names.
    auto campo = [&](const QString& nome, const QString& rotulo, int linha, int coluna) {
        auto* e = new fw::DBEdit(painel);
        e->setObjectName(QStringLiteral("edt") + nome);
        e->setDataField(&m_entidade->cds(), nome);
        auto* l = new QLabel(rotulo, painel);
        l->setBuddy(e);
        g->addWidget(l, linha, coluna);
        g->addWidget(e, linha, coluna + 1);
        return e;
    };
    // The e-mail is forced to lower case, phone and fax to upper case; the mobile field keeps
    // whatever case is typed.
    caixa(campo(QStringLiteral("E_MAIL"), QStringLiteral("E-mail"), 0, 0), false);
    caixa(campo(QStringLiteral("FONE"), QStringLiteral("Telefone"), 1, 0), true);
    caixa(campo(QStringLiteral("FAX"), QStringLiteral("FAX"), 1, 2), true);
    campo(QStringLiteral("CELULAR"), QStringLiteral("Celular"), 2, 0);
    mmoContato = new QPlainTextEdit(painel);
    mmoContato->setObjectName(QStringLiteral("mmoContato"));
    mmoContato->setFixedHeight(60);
    // The memo is not bound to the data set. Its text is copied in by FormShow and back by
    // gravaEntidade.
    connect(mmoContato, &QPlainTextEdit::textChanged, this, [this] {
        // At most 150 characters, as the column holds.
        const QString t = mmoContato->toPlainText();
        if (t.size() > 150) {
            // Setting the cut text fires textChanged again, but it is now 150 long, so it stops.
            // For example, pasting 160 characters keeps the first 150, with the cursor at the end.
            mmoContato->setPlainText(t.left(150));
            mmoContato->moveCursor(QTextCursor::End);
        }
    });
    auto* lc = new QLabel(QStringLiteral("Contato"), painel);
    lc->setBuddy(mmoContato);
    g->addWidget(lc, 3, 0, Qt::AlignTop);
    g->addWidget(mmoContato, 3, 1, 1, 3);
    raiz->addWidget(painel);

    auto* linhaGrade = new QHBoxLayout;
    grdTelefones = new fw::DataGrid(clientArea());
    grdTelefones->setObjectName(QStringLiteral("grdTelefones"));
    grdTelefones->setDataSet(&m_telefones->cds());
    // DESCRICAO_TIPO is column 0, the one given TipoDelegate below.
    grdTelefones->dataModel()->setColumns(
        {QStringLiteral("DESCRICAO_TIPO"), QStringLiteral("DDI"), QStringLiteral("DDD"), QStringLiteral("NUMERO_TELEFONE")},
        {QStringLiteral("Tipo"), QStringLiteral("DDI"), QStringLiteral("DDD"), QStringLiteral("Número")});
    grdTelefones->dataModel()->setEditable(true);
    grdTelefones->dataModel()->linkSelection(grdTelefones->selectionModel());
    grdTelefones->setItemDelegateForColumn(0, new TipoDelegate(grdTelefones));
    // AnyKeyPressed lets typing on a cell start editing it without a double click.
    grdTelefones->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    auto* botoes = new QVBoxLayout;
    btnIncluir = new QToolButton(clientArea());
    btnIncluir->setObjectName(QStringLiteral("btnIncluir"));
    btnIncluir->setText(QStringLiteral("+"));
    fw::setHint(btnIncluir, QStringLiteral("Incluir Novo Registro"));
    btnExcluir = new QToolButton(clientArea());
    btnExcluir->setObjectName(QStringLiteral("btnExcluir"));
    btnExcluir->setText(QStringLiteral("-"));
    fw::setHint(btnExcluir, QStringLiteral("Excluir Registro"));
    botoes->addWidget(btnIncluir);
    botoes->addWidget(btnExcluir);
    botoes->addStretch();
    auto* colunaGrade = new QVBoxLayout;
    btnNovaLinha = new QPushButton(QStringLiteral("Clique aqui para inserir um novo registro"), clientArea());
    btnNovaLinha->setObjectName(QStringLiteral("btnNovaLinha"));
    btnNovaLinha->setFlat(true);
    colunaGrade->addWidget(btnNovaLinha);
    colunaGrade->addWidget(grdTelefones, 1);
    linhaGrade->addLayout(colunaGrade, 1);
    linhaGrade->addLayout(botoes);
    raiz->addLayout(linhaGrade, 1);
    connect(btnIncluir, &QToolButton::clicked, this, fw::guarded([this] { incluirTelefone(); }));
    // The flat "Clique aqui" button and "+" do the same thing; both are disabled by
    // habilitaCadastro(false).
    connect(btnNovaLinha, &QPushButton::clicked, this, fw::guarded([this] { incluirTelefone(); }));
    connect(btnExcluir, &QToolButton::clicked, this, fw::guarded([this] { excluirTelefone(); }));

    db::ClientDataSet& t = m_telefones->cds();
    // Each appended row gets its key from the SQ_TELEFONE_ENTIDADE sequence and the window's
    // entity id at creation time, so gravaLinha finds both already set.
    t.events.onNewRecord = [this](db::ClientDataSet& ds) {
        ds.fieldByName(kChave).setValue(db::ProximoSequencial(m_conn, QStringLiteral("VELNO_VEN.SQ_TELEFONE_ENTIDADE")));
        ds.fieldByName(QStringLiteral("ID_ENTIDADE")).setValue(m_idEntidade);
    };
    // Posting is the point where a phone row is saved. beforePost can refuse it, and afterPost
    // writes it to the table right away.
    t.events.beforePost = [this](db::ClientDataSet& ds) { antesDeGravarTelefone(ds); };
    t.events.afterPost = [this](db::ClientDataSet&) { gravaTelefone(); };

    // 468 is the height FormShow keeps when phones are shown.
    resize(520, 468);
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingTelefoneEntidade::~TF_TelemarketingTelefoneEntidade()
{
    // The handlers capture this. Clearing them before the members and base are torn down keeps the
    // data set from calling back into a half-destroyed window.
    m_telefones->cds().events = {};
}

void TF_TelemarketingTelefoneEntidade::FormShow()
{
    m_entidade->reopen({{QStringLiteral("ID_ENTIDADE"), m_idEntidade}});
    // With no entity row, the memo is emptied instead of reading CONTATO.
    mmoContato->setPlainText(m_entidade->cds().recordCount() > 0
                                 ? m_entidade->cds().fieldByName(QStringLiteral("CONTATO")).asString()
                                 : QString());
    // With the setting off, the grid and its three buttons are hidden, the height is fixed at 275,
    // and the phone chain is never opened.
    const bool telefones = db::BuscaConfig(m_conn, QStringLiteral("UTILIZA_TELEMARKETING")).toInt() == 1;
    for (QWidget* w : {static_cast<QWidget*>(grdTelefones), static_cast<QWidget*>(btnNovaLinha),
                       static_cast<QWidget*>(btnIncluir), static_cast<QWidget*>(btnExcluir)})
        w->setVisible(telefones);
    setFixedHeight(telefones ? 468 : 275);
    if (telefones)
        m_telefones->reopen({{QStringLiteral("ID_ENTIDADE"), m_idEntidade}});
}

void TF_TelemarketingTelefoneEntidade::habilitaCadastro(bool permite)
{
    // Kept so that incluirTelefone and excluirTelefone also refuse when called directly, not only
    // through the disabled buttons.
    m_permite = permite;
    btnIncluir->setEnabled(permite);
    btnExcluir->setEnabled(permite);
    btnNovaLinha->setEnabled(permite);
    grdTelefones->dataModel()->setEditable(permite);
}

void TF_TelemarketingTelefoneEntidade::antesDeGravarTelefone(db::ClientDataSet& ds)
{
    // A failed check shows an error for an invalid type and a warning for anything else.
    // abortSilently then stops the post, so the row stays in Insert or Edit with what was typed.
    if (const auto r = cad::validaTelefone(ds)) {
        if (r->mensagem == cad::mensagemTipoTelefoneInvalido())
            fw::Dialogs::error(QString(), r->mensagem, QMessageBox::Ok);
        else
            fw::Dialogs::warning(QString(), r->mensagem, QMessageBox::Ok);
        fw::abortSilently();
    }
    // Stores the code of the chosen description; the tests expect "Recado" to be stored as RC.
    ds.fieldByName(QStringLiteral("TIPO_TELEFONE"))
        .setAsString(*cad::codigoTipoTelefone(ds.fieldByName(QStringLiteral("DESCRICAO_TIPO")).asString()));
}

void TF_TelemarketingTelefoneEntidade::gravaTelefone()
{
    try {
        // Runs inside afterPost. On a ConflitoCadastro the message names the conflict and the post
        // is aborted silently.
        cad::gravaLinha(m_conn, m_telefones->cds(), kTabela, kChave, QStringLiteral("O telefone"));
    } catch (const cad::ConflitoCadastro& e) {
        fw::Dialogs::warning(QString(), e.message(), QMessageBox::Ok);
        fw::abortSilently();
    }
}

void TF_TelemarketingTelefoneEntidade::incluirTelefone()
{
    if (!m_permite)
        return;
    db::ClientDataSet& t = m_telefones->cds();
    // A row still being typed is posted first, so its checks and write run before another row is
    // appended.
    if (t.state() == db::DataSetState::Edit || t.state() == db::DataSetState::Insert)
        t.post();
    t.append();
    grdTelefones->setFocus(Qt::OtherFocusReason);
}

void TF_TelemarketingTelefoneEntidade::excluirTelefone()
{
    db::ClientDataSet& t = m_telefones->cds();
    if (!m_permite || t.recordCount() == 0)
        return;
    // A row in Insert was never written, so it is simply dropped, with no question and no delete.
    if (t.state() == db::DataSetState::Insert) {
        t.cancel();
        return;
    }
    if (fw::Dialogs::question(QString(), QStringLiteral("Deseja excluir registro?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Discards unposted edits so that excluiLinha acts on the stored row.
    if (t.state() == db::DataSetState::Edit)
        t.cancel();
    try {
        cad::excluiLinha(m_conn, t, kTabela, kChave, QStringLiteral("O telefone"));
    } catch (const cad::ConflitoCadastro& e) {
        fw::Dialogs::warning(QString(), e.message(), QMessageBox::Ok);
    }
}

bool TF_TelemarketingTelefoneEntidade::gravaEntidade()
{
    db::ClientDataSet& e = m_entidade->cds();
    // With no entity row there is nothing to write; true lets "&Gravar" close the window.
    if (e.recordCount() == 0)
        return true;
    fw::commitDataControls(this);
    const QString contato = mmoContato->toPlainText();
    // CONTATO is touched only when the memo differs. An empty memo is stored as null, and the data
    // set is put in Edit only if it was browsing.
    if (contato != e.fieldByName(QStringLiteral("CONTATO")).asString()) {
        if (e.state() == db::DataSetState::Browse)
            e.edit();
        e.fieldByName(QStringLiteral("CONTATO")).setValue(contato.isEmpty() ? QVariant() : QVariant(contato));
    }
    // Nothing changed on the entity: nothing is written and the window may close.
    if (e.state() != db::DataSetState::Edit)
        return true;
    if (const auto r = cad::validaEntidade(e)) {
        fw::Dialogs::warning(QString(), r->mensagem, QMessageBox::Ok);
        // Focus goes to the edit of the field the check names, if one exists, and false keeps the
        // window open.
        if (auto* w = findChild<QWidget*>(QStringLiteral("edt") + r->campo))
            w->setFocus(Qt::OtherFocusReason);
        return false;
    }
    try {
        cad::gravaLinha(m_conn, e, QStringLiteral("VELNO_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"),
                        QStringLiteral("O contato do cliente"));
    } catch (const cad::ConflitoCadastro& x) {
        fw::Dialogs::warning(QString(), x.message(), QMessageBox::Ok);
        return false;
    }
    return true;
}

void TF_TelemarketingTelefoneEntidade::B_GravarClick()
{
    if (gravaEntidade())
        close();
}

void TF_TelemarketingTelefoneEntidade::done(int r)
{
    // However the window closes, a phone row still being typed is posted
    // (and so written); a refused one keeps the window open.
    db::ClientDataSet& t = m_telefones->cds();
    if (t.state() == db::DataSetState::Edit || t.state() == db::DataSetState::Insert) {
        fw::commitDataControls(this);
        // guardEvent returns false when the post was refused. Returning without calling the base
        // done keeps the window open on the bad row.
        if (!fw::guardEvent([&] { t.post(); }))
            return;
    }
    TCF_Single_Form7::done(r);
}
