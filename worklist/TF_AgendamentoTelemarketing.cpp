/*
 * Provides phone-matching helpers, two data-aware editors (an hour:minute time box and an editable
 * upper-case combo) and the schedule dialog built on them. incluirAgendamento stores the customer
 * and agent context, opens CDS_Agenda for one AGENDA_CALLCENTER id (or appends a new row), fills
 * the contact and phone lists through carregaListas and shows the form modally. onNewRecord fills
 * defaults for a new row, beforePost checks type and date through checaAgendamento, and
 * StateObserver keeps the buttons in step with editando. Gravar, Cancelar and done decide whether
 * the record is saved or discarded, with m_fechando telling done that a button already decided.
 */
#include "worklist/TF_AgendamentoTelemarketing.h"

#include "framework/Abort.h"
#include "db/ClientDataSet.h"
#include "db/Dialect.h"
#include "framework/Dialogs.h"
#include "db/Provider.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/vnPesquisa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace worklist {

// Compares phone texts by their digits whenever either side has any. For example, "(11) 5555-1234"
// and "11 5555 1234" both reduce to "1155551234" and match. A text with digits never matches one
// without.
bool mesmoTelefone(const QString& a, const QString& b)
{
    auto digitos = [](const QString& t) {
        QString d;
        for (QChar c : t)
            if (c.isDigit())
                d += c;
        return d;
    };
    const QString da = digitos(a), db = digitos(b);
    if (!da.isEmpty() || !db.isEmpty())
        return da == db;
    // Reached only when neither text has a digit; these are compared trimmed and
    // case-insensitively.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Builds the list for the phone box. The current phone comes first, as typed, with the type of the
// first offered entry that matches it (empty if none), followed by the offered entries that don't
// match it. Example: atual "5555-1234" with offered [("1199990000","CEL"), ("5555 1234","PR")]
// gives [("5555-1234","PR"), ("1199990000","CEL")]. A blank atual returns the offered list
// unchanged.
QList<TelefoneOferecido> listaTelefones(const QString& atual, const QList<TelefoneOferecido>& oferecidos)
{
    QList<TelefoneOferecido> lista;
    const bool temAtual = !atual.trimmed().isEmpty();
    if (temAtual) {
        TelefoneOferecido primeiro{atual, QString()};
        for (const TelefoneOferecido& o : oferecidos)
            if (mesmoTelefone(o.telefone, atual)) {
                primeiro.tipo = o.tipo;
                break;
            }
        lista.append(primeiro);
    }
    for (const TelefoneOferecido& o : oferecidos)
        if (!temAtual || !mesmoTelefone(o.telefone, atual))
            lista.append(o);
    return lista;
}

// The id is printed without decimals, so 42.0 shows as "42".
QString mensagemAgendamentoInexistente(double idAgenda)
{
    return QStringLiteral("Agendamento %1 não foi encontrado! Ele pode ter sido excluído por outro usuário.")
        .arg(QString::number(idAgenda, 'f', 0));
}

// ---------------------------------------------------------------------------

DBTimeEdit::DBTimeEdit(QWidget* parent)
    : QTimeEdit(parent), m_link([this](fw::FieldLink::Change) { refresh(); })
{
    // Only hours and minutes are shown and written; seconds are always dropped.
    setDisplayFormat(QStringLiteral("HH:mm"));
    // timeChanged also fires for setTime calls made by refresh; userChanged ignores those through
    // m_loading. guardEvent catches any exception the write throws.
    connect(this, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        fw::guardEvent([&] { userChanged(t); });
    });
}

// baseDate supplies the day when the field holds no valid date-time; with an invalid baseDate, no
// time can be written into an empty field.
void DBTimeEdit::setDataField(db::ClientDataSet* dataSet, const QString& fieldName, const QDate& baseDate)
{
    m_baseDate = baseDate;
    m_link.bind(dataSet, fieldName);
    refresh();
}

void DBTimeEdit::refresh()
{
    // m_loading stays set while setTime runs so the resulting timeChanged does not write back into
    // the field.
    m_loading = true;
    const QVariant v = m_link.value();
    const QDateTime dt = v.toDateTime();
    // A null or invalid field value shows as 00:00. The editor is disabled while the link has no
    // field.
    setTime(dt.isValid() ? QTime(dt.time().hour(), dt.time().minute()) : QTime(0, 0));
    setEnabled(m_link.field() != nullptr);
    m_loading = false;
}

// Keeps the field's day and replaces only its time. Example: field holds day D at 09:30 and the
// user picks 14:15, so D 14:15 is written. An empty field takes m_baseDate's day instead; if that
// is invalid, nothing is written.
void DBTimeEdit::userChanged(const QTime& time)
{
    if (m_loading || !m_link.canModify())
        return;
    const QDateTime atual = m_link.value().toDateTime();
    QDate dia = atual.isValid() ? atual.date() : m_baseDate;
    if (!dia.isValid())
        return;
    const QDateTime novo(dia, QTime(time.hour(), time.minute()));
    // An unchanged value is not written, so re-picking the same time does not put the dataset into
    // edit.
    if (atual.isValid() && atual == novo)
        return;
    try {
        m_link.write(novo);
    } catch (...) {
        // A refused write puts the field's real value back on screen before the exception reaches
        // guardEvent.
        refresh();
        throw;
    }
}

DBComboEdit::DBComboEdit(QWidget* parent) : QComboBox(parent), m_link([this](fw::FieldLink::Change) { refresh(); })
{
    // NoInsert keeps typed text out of the item list. textEdited fires only for typing and
    // activated only for picking an item, so both user paths reach userEdited while programmatic
    // changes do not.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        fw::guardEvent([&] { userEdited(t); });
    });
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        fw::guardEvent([&] { userEdited(itemText(i)); });
    });
}

void DBComboEdit::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    m_link.bind(dataSet, fieldName);
    refresh();
}

// Selects the item matching the field's text (MatchFixedString compares case-insensitively), or no
// item for an empty value. refresh then restores the field's exact text, which setCurrentIndex
// replaced.
void DBComboEdit::showFieldValue()
{
    const QString t = m_link.value().toString();
    m_loading = true;
    setCurrentIndex(t.isEmpty() ? -1 : findText(t, Qt::MatchFixedString));
    m_loading = false;
    refresh();
}

void DBComboEdit::refresh()
{
    m_loading = true;
    const int pos = lineEdit()->cursorPosition();
    const QString t = m_link.value().toString();
    // Text is reset only when it differs, and the cursor is clamped to the new length so typing in
    // the middle is not disturbed.
    if (lineEdit()->text() != t) {
        lineEdit()->setText(t);
        lineEdit()->setCursorPosition(std::min(pos, int(t.size())));
    }
    // The field's size, when positive, caps how many characters can be typed.
    if (db::Field* f = m_link.field(); f && f->size() > 0)
        lineEdit()->setMaxLength(f->size());
    m_loading = false;
}

// Typed or picked text is shown upper-cased even when the field cannot be modified. An empty text
// is written as null rather than an empty string.
void DBComboEdit::userEdited(const QString& text)
{
    if (m_loading)
        return;
    const QString upper = text.toUpper();
    if (upper != text) {
        const int pos = lineEdit()->cursorPosition();
        lineEdit()->setText(upper);
        lineEdit()->setCursorPosition(pos);
    }
    if (!m_link.canModify())
        return;
    m_link.write(upper.isEmpty() ? QVariant() : QVariant(upper));
}

} // namespace worklist

// ---------------------------------------------------------------------------

class TF_AgendamentoTelemarketing::StateObserver : public db::DataSetObserver {
public:
    // Any state change, row reset or row change recomputes the buttons, so they follow edits made
    // through any bound control.
    explicit StateObserver(TF_AgendamentoTelemarketing* w) : m_w(w) {}
    void stateChanged(db::ClientDataSet&) override { m_w->atualizaBotoes(); }
    void rowsReset(db::ClientDataSet&) override { m_w->atualizaBotoes(); }
    void rowChanged(db::ClientDataSet&, int) override { m_w->atualizaBotoes(); }

private:
    TF_AgendamentoTelemarketing* m_w;
};

namespace {

// The buddy lets the label's mnemonic move focus to its editor.
QLabel* rotulo(const QString& texto, QWidget* buddy, const QString& nome)
{
    auto* l = new QLabel(texto);
    l->setObjectName(nome);
    l->setBuddy(buddy);
    return l;
}

// Read-only description box that never takes focus; it is filled by the lookup or by FormShow.
QLineEdit* descricao(const QString& nome)
{
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(260);
    return e;
}

// Column 1 of the lookup query is returned into retorno and column 2 is shown in desc.
void configuraPesquisa(TvnPesquisa* p, db::Connection& c, const QString& sql, const QString& naoEncontrado,
                       QLineEdit* retorno, QLineEdit* desc)
{
    TValdorin* o = p->ValdorinOptions();
    o->Connection = &c;
    o->setSQL(sql);
    o->MsgNotFound = naoEncontrado;
    o->Result = 1;
    o->ResultDesc = 2;
    o->Default = 2;
    o->Operator = Iniciado;
    o->Description = desc;
    o->setReturn(retorno);
}

} // namespace

TF_AgendamentoTelemarketing::TF_AgendamentoTelemarketing(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn)
{
    setObjectName(QStringLiteral("F_AgendamentoTelemarketing"));
    setWindowTitle(QStringLiteral("Agendamento"));

    B_Gravar = toolBar()->addButton(QStringLiteral("B_Gravar"), QStringLiteral("&Gravar"), QStringLiteral("Gravar o Agendamento"));
    B_Cancelar = toolBar()->addButton(QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"),
                                      QStringLiteral("Cancelar o Agendamento"));
    connect(B_Gravar, &QToolButton::clicked, this, fw::guarded([this] { B_GravarClick(); }));
    connect(B_Cancelar, &QToolButton::clicked, this, fw::guarded([this] { B_CancelarClick(); }));

    // ALTERAR is 1 when the schedule's date is not earlier than the database's current time, via
    // the dialect's sysdate expression.
    m_qAgenda = std::make_unique<db::Query>(m_conn, QStringLiteral(
        "SELECT A.*, C.RAZAO_SOCIAL AS RAZAO_SOCIAL_CLIENTE, R.RAZAO_SOCIAL AS RAZAO_SOCIAL_AGENTE,\n"
        "       T.DESCRICAO AS TIPO_OCORRENCIA,\n"
        "       CASE WHEN A.DATA_AGENDA >= %1 THEN 1 ELSE 0 END AS ALTERAR\n"
        "  FROM VELNO_CRM.AGENDA_CALLCENTER A\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = A.CODIGO_CLIENTE\n"
        "  LEFT JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = A.ID_AGENTE_VENDAS\n"
        "  LEFT JOIN VELNO_CRM.TIPO_OCORRENCIA T ON T.ID_TIPO_OCORRENCIA = A.ID_TIPO_OCORRENCIA\n"
        " WHERE A.ID_AGENDA_CALLCENTER = :ID_AGENDA_CALLCENTER").arg(db::Dialect::sysdate()));
    // The provider writes changes to AGENDA_CALLCENTER only; the joined names and ALTERAR are not
    // columns of that table.
    m_provider = std::make_unique<db::Provider>(*m_qAgenda);
    m_provider->setUpdateTable(QStringLiteral("VELNO_CRM.AGENDA_CALLCENTER"));
    m_cdsAgenda = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Agenda"));
    m_cdsAgenda->setProvider(m_provider.get());
    // Runs on every open, so the freshly created fields get their key flag and the four joined or
    // computed columns their field flags again.
    m_cdsAgenda->events.afterOpen = [](db::ClientDataSet& ds) {
        SetFlagKey(ds, QStringLiteral("ID_AGENDA_CALLCENTER"));
        SetFlagField(ds, {QStringLiteral("RAZAO_SOCIAL_CLIENTE"), QStringLiteral("RAZAO_SOCIAL_AGENTE"),
                          QStringLiteral("TIPO_OCORRENCIA"), QStringLiteral("ALTERAR")},
                     {});
    };
    m_cdsAgenda->events.onNewRecord = [this](db::ClientDataSet&) { onNewRecord(); };
    m_cdsAgenda->events.beforePost = [this](db::ClientDataSet&) { beforePost(); };
    // The observer is owned here and detached in the destructor.
    m_observer = std::make_unique<StateObserver>(this);
    m_cdsAgenda->addObserver(m_observer.get());

    QWidget* ca = clientArea();
    auto* g = new QGridLayout(ca);
    g->setContentsMargins(10, 8, 10, 10);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    edtCodigo = new fw::DBEdit(ca);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    edtCodigo->setFixedWidth(90);
    g->addWidget(rotulo(QStringLiteral("Código"), edtCodigo, QStringLiteral("lblCodigo")), 0, 0);
    g->addWidget(edtCodigo, 0, 1);

    // edit, pesq and desc are references to members, so each call stores the created widgets in
    // the form. Each row holds a fixed-width code box, its lookup button and a stretching
    // description.
    auto linhaPesquisa = [&](int row, const QString& texto, const QString& nomeLbl, fw::DBEdit*& edit, const QString& nomeEdit,
                             TvnPesquisa*& pesq, const QString& nomePesq, QLineEdit*& desc, const QString& nomeDesc) {
        edit = new fw::DBEdit(ca);
        edit->setObjectName(nomeEdit);
        edit->setFixedWidth(90);
        pesq = new TvnPesquisa(ca);
        pesq->setObjectName(nomePesq);
        desc = descricao(nomeDesc);
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(edit);
        h->addWidget(pesq);
        h->addWidget(desc, 1);
        g->addWidget(rotulo(texto, edit, nomeLbl), row, 0);
        g->addLayout(h, row, 1, 1, 3);
    };
    linhaPesquisa(1, QStringLiteral("Cliente"), QStringLiteral("lblCliente"), edtCliente, QStringLiteral("edtCliente"), vnpCliente,
                  QStringLiteral("vnpCliente"), edtNomeCliente, QStringLiteral("edtNomeCliente"));
    linhaPesquisa(2, QStringLiteral("Agente"), QStringLiteral("lblAgente"), edtAgente, QStringLiteral("edtAgente"), vnpAgente,
                  QStringLiteral("vnpAgente"), edtNomeAgente, QStringLiteral("edtNomeAgente"));
    linhaPesquisa(3, QStringLiteral("Tipo Ocorrencia"), QStringLiteral("lblTipoOcorrencia"), edtTipoOcorrencia,
                  QStringLiteral("edtTipoOcorrencia"), vnpTipoOcorrencia, QStringLiteral("vnpTipoOcorrencia"),
                  edtDescTipoOcorrencia, QStringLiteral("edtDescTipoOcorrencia"));
    // The customer is fixed by the caller of incluirAgendamento and cannot be changed here.
    edtCliente->setEnabled(false);
    vnpCliente->setEnabled(false);

    dtpDataAgenda = new fw::DBDateEdit(ca);
    dtpDataAgenda->setObjectName(QStringLiteral("dtpDataAgenda"));
    dtpDataAgenda->setFixedWidth(110);
    // Bound to the same DATA_AGENDA as the date box. Its base date is invalid, so a time cannot be
    // set while the date is empty.
    dtpHoraAgenda = new worklist::DBTimeEdit(ca);
    dtpHoraAgenda->setObjectName(QStringLiteral("dtpHoraAgenda"));
    dtpHoraAgenda->setFixedWidth(70);
    auto* hData = new QHBoxLayout;
    hData->setSpacing(4);
    hData->addWidget(dtpDataAgenda);
    hData->addWidget(dtpHoraAgenda);
    hData->addStretch();
    g->addWidget(rotulo(QStringLiteral("Data Agenda"), dtpDataAgenda, QStringLiteral("lblDataAgenda")), 4, 0);
    g->addLayout(hData, 4, 1, 1, 3);

    cbContato = new worklist::DBComboEdit(ca);
    cbContato->setObjectName(QStringLiteral("cbContato"));
    g->addWidget(rotulo(QStringLiteral("Contato"), cbContato, QStringLiteral("lblContato")), 5, 0);
    g->addWidget(cbContato, 5, 1, 1, 3);

    cbTelefone = new worklist::DBComboEdit(ca);
    cbTelefone->setObjectName(QStringLiteral("cbTelefone"));
    {
        // Two columns, phone and type, shown as a table in the popup. Column 0 is what the box
        // takes as its text.
        auto* model = new QStandardItemModel(0, 2, cbTelefone);
        auto* view = new QTableView(cbTelefone);
        view->horizontalHeader()->setVisible(false);
        view->verticalHeader()->setVisible(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        view->horizontalHeader()->setStretchLastSection(true);
        cbTelefone->setModel(model);
        cbTelefone->setView(view);
        cbTelefone->setModelColumn(0);
    }
    g->addWidget(rotulo(QStringLiteral("Telefone"), cbTelefone, QStringLiteral("lblTelefone")), 6, 0);
    g->addWidget(cbTelefone, 6, 1, 1, 3);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);

    edtCodigo->setDataField(m_cdsAgenda.get(), QStringLiteral("ID_AGENDA_CALLCENTER"));
    edtCliente->setDataField(m_cdsAgenda.get(), QStringLiteral("CODIGO_CLIENTE"));
    edtAgente->setDataField(m_cdsAgenda.get(), QStringLiteral("ID_AGENTE_VENDAS"));
    edtTipoOcorrencia->setDataField(m_cdsAgenda.get(), QStringLiteral("ID_TIPO_OCORRENCIA"));
    dtpDataAgenda->setDataField(m_cdsAgenda.get(), QStringLiteral("DATA_AGENDA"));
    dtpHoraAgenda->setDataField(m_cdsAgenda.get(), QStringLiteral("DATA_AGENDA"), QDate());
    cbContato->setDataField(m_cdsAgenda.get(), QStringLiteral("NOME_CONTATO"));
    cbTelefone->setDataField(m_cdsAgenda.get(), QStringLiteral("TELEFONE"));

    configuraPesquisa(vnpCliente, m_conn,
                      QStringLiteral("SELECT CODIGO_CLIENTE \"Código\", RAZAO_SOCIAL \"Razão Social\" FROM VELNO_FIN.CLIENTE"),
                      QStringLiteral("Cliente Não Encontrado"), edtCliente, edtNomeCliente);
    // Only agents linked to the record's customer and not excluded are offered; parametrosAgente
    // sets :CODIGO_CLIENTE.
    configuraPesquisa(vnpAgente, m_conn,
                      QStringLiteral("SELECT R.CODIGO_REPRESENTANTE \"Código\", R.RAZAO_SOCIAL \"Razão Social\"\n"
                                     "  FROM VELNO_FIN.REPRESENTANTE R\n"
                                     "  JOIN VELNO_FIN.CLIENTE_REPRESENTANTE CR ON CR.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE\n"
                                     " WHERE CR.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                                     "   AND CR.DATA_EXCLUSAO IS NULL"),
                      QStringLiteral("Agente Não Encontrado"), edtAgente, edtNomeAgente);
    configuraPesquisa(vnpTipoOcorrencia, m_conn,
                      QStringLiteral("SELECT ID_TIPO_OCORRENCIA \"Código\", DESCRICAO \"Descrição\"\n"
                                     "  FROM VELNO_CRM.TIPO_OCORRENCIA\n"
                                     " WHERE EXIGE_AGENDAMENTO = 1"),
                      QStringLiteral("Tipo Ocorrencia Não Encontrada"), edtTipoOcorrencia, edtDescTipoOcorrencia);
    // The agent parameter is refreshed before each search and whenever the customer box finishes
    // editing.
    vnpAgente->OnParam = [this](TvnPesquisa*) { parametrosAgente(); };
    vnpTipoOcorrencia->OnReturnExit = [this] { tipoOcorrenciaExit(); };
    connect(edtCliente, &QLineEdit::editingFinished, this, fw::guarded([this] { parametrosAgente(); }));

    setFormShow([this] { FormShow(); });
    // The dataset is still closed here, so editando is false: Gravar and Cancelar start disabled
    // and Sair enabled.
    atualizaBotoes();
}

TF_AgendamentoTelemarketing::~TF_AgendamentoTelemarketing()
{
    // Detaches the observer so the dataset does not call into a form being destroyed.
    if (m_cdsAgenda && m_observer)
        m_cdsAgenda->removeObserver(m_observer.get());
}

// Opens the dialog for one schedule. An id above zero loads that schedule, while zero or less
// opens an empty result and appends a new row. The company argument is ignored. The call blocks
// until the window closes and then closes the dataset.
void TF_AgendamentoTelemarketing::incluirAgendamento(double vidAgendaCallcenter, double vcodigoCliente, double /*vcodigoEmpresa*/,
                                                     const QString& vnomeCliente, double vcodigoRepresentante,
                                                     const QString& vnomeRepresentante)
{
    m_codigoCliente = vcodigoCliente;
    m_codigoRepresentante = vcodigoRepresentante;
    m_nomeCliente = vnomeCliente;
    m_nomeRepresentante = vnomeRepresentante;
    m_fechando = false;

    m_cdsAgenda->close();
    // Non-positive ids are sent as 0.
    m_cdsAgenda->setParam(QStringLiteral("ID_AGENDA_CALLCENTER"), vidAgendaCallcenter > 0 ? vidAgendaCallcenter : 0.0);
    m_cdsAgenda->open();
    if (vidAgendaCallcenter > 0 && m_cdsAgenda->isEmpty()) {
        // Deleted since the list was loaded: say so rather than create
        // another schedule in its place.
        m_cdsAgenda->close();
        fw::Dialogs::warning(QStringLiteral("Atenção"), worklist::mensagemAgendamentoInexistente(vidAgendaCallcenter));
        return;
    }
    // Runs before append, so the current phone comes from an existing record; a new record has no
    // rows yet and gets an empty current phone.
    carregaListas();
    m_novoRegistro = vidAgendaCallcenter <= 0;
    if (m_novoRegistro)
        m_cdsAgenda->append(); // the phone stays empty until the agent chooses one
    // Baseline for beforePost's "date changed" test: null for a new row, otherwise the stored
    // date-time.
    m_dataAgendaGravada = m_cdsAgenda->state() == db::DataSetState::Insert
                              ? QVariant()
                              : m_cdsAgenda->fieldByName(QStringLiteral("DATA_AGENDA")).value();
    // tipoOcorrenciaExit proposes a new date only when the type differs from this one.
    m_tipoProposto = m_cdsAgenda->fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).value();
    showModal();
    // Anything not saved or cancelled by then is dropped with the dataset.
    m_cdsAgenda->close();
}

void TF_AgendamentoTelemarketing::carregaListas()
{
    // Contacts: of the customer's schedules and attendances and its entity.
    db::Query qContato(m_conn, QStringLiteral(
        "SELECT DISTINCT NOME_CONTATO FROM (\n"
        "  SELECT NOME_CONTATO FROM VELNO_CRM.AGENDA_CALLCENTER WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        "  UNION SELECT NOME_CONTATO FROM VELNO_CRM.ATENDIMENTO_CALLCENTER WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        "  UNION SELECT CONTATO FROM VELNO_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = :CODIGO_CLIENTE) X\n"
        " WHERE NOME_CONTATO IS NOT NULL\n"
        " ORDER BY NOME_CONTATO"));
    // The same parameter feeds all three unions.
    qContato.setParam(QStringLiteral("CODIGO_CLIENTE"), m_codigoCliente);
    qContato.open();
    // Signals are blocked so filling the list emits nothing to the box's handlers.
    cbContato->blockSignals(true);
    cbContato->clear();
    for (int r = 0; r < qContato.rowCount(); ++r)
        cbContato->addItem(qContato.value(r, 0).toString());
    cbContato->blockSignals(false);

    // Phones: the entity's phone list, then the single phone columns.
    db::Query qTelefones(m_conn, QStringLiteral(
        "SELECT T.DDD, T.DDI, T.NUMERO_TELEFONE, T.TIPO_TELEFONE, 1 AS ORDEM, T.ID_TELEFONE_ENTIDADE AS SEQ\n"
        "  FROM VELNO_VEN.TELEFONE_ENTIDADE T\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.ID_ENTIDADE = T.ID_ENTIDADE\n"
        " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        "UNION ALL SELECT NULL, NULL, E.FONE, 'PR', 2, 0 FROM VELNO_VEN.ENTIDADE E WHERE E.CODIGO_ENTIDADE = :CODIGO_CLIENTE\n"
        "UNION ALL SELECT NULL, NULL, C.FONE, 'PR', 3, 0 FROM VELNO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        "UNION ALL SELECT NULL, NULL, C.FONE_COBRANCA, 'PR', 4, 0 FROM VELNO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
        " ORDER BY 5, 6"));
    qTelefones.setParam(QStringLiteral("CODIGO_CLIENTE"), m_codigoCliente);
    qTelefones.open();
    QList<worklist::TelefoneOferecido> oferecidos; // distinct phone/type pairs
    QSet<QString> vistos;
    for (int r = 0; r < qTelefones.rowCount(); ++r) {
        const QString numero = qTelefones.value(r, 2).toString();
        // Blank numbers are skipped.
        if (numero.trimmed().isEmpty())
            continue;
        // Only phone-list rows (ORDEM 1) carry DDD and DDI and go through textoTelefone; the
        // single columns are offered trimmed as they are.
        const bool lista = qTelefones.value(r, 4).toInt() == 1;
        const worklist::TelefoneOferecido t{
            lista ? worklist::textoTelefone(qTelefones.value(r, 0).toString(), qTelefones.value(r, 1).toString(), numero)
                  : numero.trimmed(),
            worklist::tipoTelefone(qTelefones.value(r, 3).toString())};
        // Character 1 separates phone and type so that, for example, ("1","23") and ("12","3")
        // give different keys. The same number with two types is offered twice.
        const QString chave = t.telefone + QChar(1) + t.tipo;
        if (!vistos.contains(chave)) {
            vistos.insert(chave);
            oferecidos.append(t);
        }
    }
    const QString atual =
        m_cdsAgenda->recordCount() > 0 ? m_cdsAgenda->fieldByName(QStringLiteral("TELEFONE")).asString() : QString();
    // The cast relies on the QStandardItemModel installed in the constructor.
    auto* model = static_cast<QStandardItemModel*>(cbTelefone->model());
    cbTelefone->blockSignals(true);
    model->removeRows(0, model->rowCount());
    for (const worklist::TelefoneOferecido& t : worklist::listaTelefones(atual, oferecidos))
        model->appendRow({new QStandardItem(t.telefone), new QStandardItem(t.tipo)});
    cbTelefone->blockSignals(false);
    // Filling a list makes its first item current and its text the box's:
    // the boxes show the record's values again.
    cbContato->showFieldValue();
    cbTelefone->showFieldValue();
    if (auto* view = qobject_cast<QTableView*>(cbTelefone->view()))
        view->resizeColumnToContents(0);
}

void TF_AgendamentoTelemarketing::onNewRecord()
{
    // Fills a newly appended row: a new id from the sequence, the current company, the agent and
    // customer given to incluirAgendamento, their names for display, and the server's current time
    // as both creation and schedule time.
    db::ClientDataSet& ds = *m_cdsAgenda;
    const QDateTime agora = db::DataHoraServidor(m_conn);
    ds.fieldByName(QStringLiteral("ID_AGENDA_CALLCENTER"))
        .setValue(db::ProximoSequencial(m_conn, QStringLiteral("VELNO_CRM.SQ_AGENDA_CALLCENTER")));
    ds.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setValue(db::EmpresaAtual(m_conn));
    ds.fieldByName(QStringLiteral("ID_AGENTE_VENDAS")).setValue(m_codigoRepresentante);
    ds.fieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(m_codigoCliente);
    ds.fieldByName(QStringLiteral("RAZAO_SOCIAL_CLIENTE")).setValue(m_nomeCliente);
    ds.fieldByName(QStringLiteral("RAZAO_SOCIAL_AGENTE")).setValue(m_nomeRepresentante);
    ds.fieldByName(QStringLiteral("DATA_CRIACAO")).setValue(agora);
    ds.fieldByName(QStringLiteral("DATA_AGENDA")).setValue(agora);
    // USUARIO is set only when the query returns that column.
    if (db::Field* u = ds.findField(QStringLiteral("USUARIO")))
        u->setValue(db::UsuarioBanco(m_conn));
}

// Runs before every post. A failed check warns, moves focus to the offending box and aborts the
// post silently, leaving the record in edit.
void TF_AgendamentoTelemarketing::beforePost()
{
    db::ClientDataSet& ds = *m_cdsAgenda;
    const QVariant tipo = ds.fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).value();
    const QVariant data = ds.fieldByName(QStringLiteral("DATA_AGENDA")).value();
    const QDateTime dataAgenda = data.isNull() ? QDateTime() : data.toDateTime();
    const bool novo = m_novoRegistro;
    // Compares the whole value, time included, with the baseline kept at load or at the last save.
    const bool alterada = !novo && data != m_dataAgendaGravada;
    QDateTime agora;
    // The server time is fetched only when the check needs it: a type is set, the date has a
    // non-midnight time, and the row is new or its date changed. Otherwise agora stays invalid.
    if (!tipo.isNull() && dataAgenda.isValid() && dataAgenda.time() != QTime(0, 0) && (novo || alterada))
        agora = db::DataHoraServidor(m_conn);
    const auto falha = worklist::checaAgendamento(tipo, dataAgenda, novo, alterada, agora);
    if (falha == worklist::FalhaAgendamento::Nenhuma)
        return;
    fw::Dialogs::warning(QStringLiteral("Atenção"), worklist::mensagemAgendamento(falha));
    if (falha == worklist::FalhaAgendamento::TipoOcorrencia)
        edtTipoOcorrencia->setFocus(Qt::OtherFocusReason);
    else
        dtpDataAgenda->setFocus(Qt::OtherFocusReason);
    fw::abortSilently();
}

bool TF_AgendamentoTelemarketing::editando() const
{
    // A closed dataset is never editing.
    if (!m_cdsAgenda->isActive())
        return false;
    const auto s = m_cdsAgenda->state();
    // changeCount covers rows already posted but not yet applied, so the buttons stay on until
    // applyUpdates or cancelUpdates.
    return s == db::DataSetState::Edit || s == db::DataSetState::Insert || m_cdsAgenda->changeCount() > 0;
}

void TF_AgendamentoTelemarketing::atualizaBotoes()
{
    const bool e = editando();
    B_Gravar->setEnabled(e);
    B_Cancelar->setEnabled(e);
    // Sair is enabled only while nothing is pending, so leaving goes through Gravar or Cancelar.
    B_Sair->setEnabled(!e);
}

void TF_AgendamentoTelemarketing::grava()
{
    db::ClientDataSet& ds = *m_cdsAgenda;
    // Posting first runs beforePost; an abort there stops grava before anything is applied.
    if (ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert)
        ds.post();
    ds.applyUpdates(0); // a failure keeps the change pending and is shown
    // After a save the row counts as existing, so a later close saves edits instead of discarding
    // them, and the date baseline moves to the saved value.
    m_novoRegistro = false;
    m_dataAgendaGravada = ds.fieldByName(QStringLiteral("DATA_AGENDA")).value();
    atualizaBotoes();
}

void TF_AgendamentoTelemarketing::B_GravarClick()
{
    if (editando())
        grava();
    // Gravar closes even with nothing to save. m_fechando tells done the decision is already made.
    m_fechando = true;
    close();
}

void TF_AgendamentoTelemarketing::B_CancelarClick()
{
    // Discards both the row being edited and any posted but unapplied changes.
    if (m_cdsAgenda->state() == db::DataSetState::Edit || m_cdsAgenda->state() == db::DataSetState::Insert)
        m_cdsAgenda->cancel();
    m_cdsAgenda->cancelUpdates();
    atualizaBotoes();
    m_fechando = true;
    close();
}

// When the window is closed without Gravar or Cancelar, an existing schedule with edits is saved
// and a new one is discarded. If guardEvent reports an abort (uncommitted control or refused
// save), the window stays open. m_fechando is cleared for the next time the dialog is used.
void TF_AgendamentoTelemarketing::done(int result)
{
    if (!m_fechando && m_cdsAgenda->isActive()) {
        // Closing the window: an existing schedule being edited is saved, a
        // new one never saved is discarded. A refused save keeps it open.
        bool ok = fw::guardEvent([this] {
            // Pushes any value still in an editor into the dataset before deciding.
            if (!fw::commitDataControls(this))
                fw::abortSilently();
            if (m_novoRegistro) {
                if (m_cdsAgenda->state() == db::DataSetState::Insert || m_cdsAgenda->state() == db::DataSetState::Edit)
                    m_cdsAgenda->cancel();
                m_cdsAgenda->cancelUpdates();
            } else if (editando()) {
                grava();
            }
        });
        if (!ok)
            return;
    }
    m_fechando = false;
    TCF_Single_Form7::done(result);
}

void TF_AgendamentoTelemarketing::parametrosAgente()
{
    double cliente = m_codigoCliente;
    // A pending insert counts as a row, so a new record's CODIGO_CLIENTE is used; with no row or a
    // null field the customer given to incluirAgendamento is used.
    if (m_cdsAgenda->isActive() && m_cdsAgenda->recordCount() + (m_cdsAgenda->state() == db::DataSetState::Insert ? 1 : 0) > 0) {
        const db::Field& f = m_cdsAgenda->fieldByName(QStringLiteral("CODIGO_CLIENTE"));
        if (!f.isNull())
            cliente = f.asDouble();
    }
    // The code is passed as an integer, dropping any fraction.
    vnpAgente->ValdorinOptions()->Params.ParamByName(QStringLiteral("CODIGO_CLIENTE")).setValue(qint64(cliente));
}

// Runs when the type lookup's box is left. A new type asks the server package for a schedule date
// for that type and customer and writes it, even when the result is null, putting the row into
// edit first.
void TF_AgendamentoTelemarketing::tipoOcorrenciaExit()
{
    db::ClientDataSet& ds = *m_cdsAgenda;
    const QVariant tipo = ds.fieldByName(QStringLiteral("ID_TIPO_OCORRENCIA")).value();
    if (tipo.isNull() || (!m_tipoProposto.isNull() && tipo.toDouble() == m_tipoProposto.toDouble()))
        return; // the date is proposed again only for another type
    db::Query q(m_conn, QStringLiteral("select pkg_historico_ocorrencia.retorna_data_agendamento(:id_tipo_ocorrencia, "
                                       ":codigo_cliente ) data_agenda from dual"));
    q.setParam(QStringLiteral("id_tipo_ocorrencia"), tipo);
    q.setParam(QStringLiteral("codigo_cliente"), m_codigoCliente);
    q.open();
    const QVariant data = q.scalar();
    if (ds.state() == db::DataSetState::Browse)
        ds.edit();
    ds.fieldByName(QStringLiteral("DATA_AGENDA")).setValue(data);
    // Remembering the type keeps a later exit with the same type from overwriting a date the user
    // has since changed.
    m_tipoProposto = tipo;
}

void TF_AgendamentoTelemarketing::FormShow()
{
    // Sets the agent parameter, then shows the names from the joined columns (or those set by
    // onNewRecord), refreshes the buttons, and focuses the type box when it can take focus.
    parametrosAgente();
    db::ClientDataSet& ds = *m_cdsAgenda;
    edtNomeCliente->setText(ds.fieldByName(QStringLiteral("RAZAO_SOCIAL_CLIENTE")).asString());
    edtNomeAgente->setText(ds.fieldByName(QStringLiteral("RAZAO_SOCIAL_AGENTE")).asString());
    edtDescTipoOcorrencia->setText(ds.fieldByName(QStringLiteral("TIPO_OCORRENCIA")).asString());
    atualizaBotoes();
    if (edtTipoOcorrencia->isEnabled() && edtTipoOcorrencia->isVisible())
        edtTipoOcorrencia->setFocus(Qt::OtherFocusReason);
}
