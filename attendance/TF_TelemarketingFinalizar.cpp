/*
 * Builds and runs the dialog that records the occurrence of a call, either on its own or while
 * finishing a sale with its order. Three entry points lead into prepara: registrarOcorrencia and
 * finalizarAtendimento show the dialog modally, and mostrarRegistro shows it without waiting.
 * prepara opens a fresh sales::RegistroOcorrencia for the context, binds the occurrence selector
 * to its list, resets the fields and applies the chosen type. Choosing a type that asks for a
 * return call shows the "Agendamento" group and resizes the window. OK either confirms through the
 * registro or builds a sales::OcorrenciaFinal for the sequence; done() clears `finalizar` unless
 * the occurrence was recorded, so the entry points' result tells whether it was.
 */
#include "attendance/TF_TelemarketingFinalizar.h"

#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "framework/Abort.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "db/SharedRoutines.h"
#include "sales/FinalizacaoPedido.h"
#include "sales/SchedulingRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>

namespace {

// Height of the group "Agendamento": what the window loses when it hides.
constexpr int AlturaGrupo = TF_TelemarketingFinalizar::AlturaComAgendamento
                            - TF_TelemarketingFinalizar::AlturaSemAgendamento;
// The fixed width; with AlturaComAgendamento or AlturaSemAgendamento it gives the window's whole
// fixed size.
constexpr int Largura = 470;

// The buddy ties the caption to its field, so the caption's shortcut moves the focus to that
// field.
QLabel* rotulo(const QString& texto, QWidget* buddy, const QString& nome)
{
    auto* l = new QLabel(texto);
    l->setObjectName(nome);
    l->setBuddy(buddy);
    return l;
}

// A box enabled and white (it waits for input) or with the window's colour
// (nothing is asked of it now).
void pinta(QWidget* w, bool branco)
{
    QPalette p = w->palette();
    // QPalette::Base is the background of input boxes; the grey comes from the widget's own Window
    // colour, so a disabled-looking box matches its surroundings.
    const QColor fundo = branco ? QColor(Qt::white) : w->palette().color(QPalette::Window);
    p.setColor(QPalette::Base, fundo);
    w->setPalette(p);
}

} // namespace

TF_TelemarketingFinalizar::TF_TelemarketingFinalizar(QWidget* parent) : TCF_Dialog_Form7(parent)
{
    setObjectName(QStringLiteral("F_TelemarketingFinalizar"));
    setWindowTitle(QStringLiteral("Registrar Ocorrência"));
    // No title-bar buttons: the dialog ends through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    QWidget* ca = clientArea();
    auto* g = new QGridLayout(ca);
    g->setContentsMargins(10, 8, 10, 8);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    g->setColumnMinimumWidth(0, 80);

    // Chamada: Ativa / Passiva
    rbAtiva = new QRadioButton(QStringLiteral("Ativa"), ca);
    rbAtiva->setObjectName(QStringLiteral("rbAtiva"));
    rbPassiva = new QRadioButton(QStringLiteral("Passiva"), ca);
    rbPassiva->setObjectName(QStringLiteral("rbPassiva"));
    // Passiva is only the default at construction: prepara never resets the radio buttons, so the
    // direction chosen in one use carries into the next.
    rbPassiva->setChecked(true);
    auto* hChamada = new QHBoxLayout;
    hChamada->setSpacing(16);
    hChamada->addWidget(rbAtiva);
    hChamada->addWidget(rbPassiva);
    hChamada->addStretch();
    auto* lblChamada = new QLabel(QStringLiteral("Chamada"), ca);
    lblChamada->setObjectName(QStringLiteral("lblChamada"));
    g->addWidget(lblChamada, 0, 0);
    g->addLayout(hChamada, 0, 1);

    // Ocorrência
    DBLookupComboBox1 = new fw::DBLookupComboBox(ca);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMaxVisibleItems(15);
    Label1 = rotulo(QStringLiteral("Ocorrência"), DBLookupComboBox1, QStringLiteral("Label1"));
    g->addWidget(Label1, 1, 0);
    g->addWidget(DBLookupComboBox1, 1, 1);

    // Observações: Enter moves on (the base window's key handling), so the
    // notes take no line break from it.
    Memo1 = new QPlainTextEdit(ca);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    lblObservacoes = rotulo(QStringLiteral("Observações"), Memo1, QStringLiteral("lblObservacoes"));
    g->addWidget(lblObservacoes, 2, 0, Qt::AlignTop | Qt::AlignLeft);
    g->addWidget(Memo1, 2, 1);
    // Only the notes row grows, so any spare height goes to the notes.
    g->setRowStretch(2, 1);

    // Finalizar Venda sem Fechar Pedido (closing an order only)
    pnlFinalizarVendaSemFecharPedido = new QFrame(ca);
    pnlFinalizarVendaSemFecharPedido->setObjectName(QStringLiteral("pnlFinalizarVendaSemFecharPedido"));
    auto* hPainel = new QHBoxLayout(pnlFinalizarVendaSemFecharPedido);
    hPainel->setContentsMargins(0, 0, 0, 0);
    ckbFinalizarVendaSemFecharPedido =
        new QCheckBox(QStringLiteral("Finalizar Venda sem Fechar Pedido"), pnlFinalizarVendaSemFecharPedido);
    ckbFinalizarVendaSemFecharPedido->setObjectName(QStringLiteral("ckbFinalizarVendaSemFecharPedido"));
    hPainel->addWidget(ckbFinalizarVendaSemFecharPedido);
    hPainel->addStretch();
    g->addWidget(pnlFinalizarVendaSemFecharPedido, 3, 1);
    // Shown by prepara only when an order is being finished and the caller allows ending without
    // closing it.
    pnlFinalizarVendaSemFecharPedido->hide();

    // Agendamento: the return call's date and time, contact and phone
    GroupBox1 = new QGroupBox(QStringLiteral("Agendamento"), ca);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // The group's fixed height equals the difference of the two window heights, so hiding it and
    // shrinking the window by that amount keeps the other rows in place.
    GroupBox1->setFixedHeight(AlturaGrupo);
    auto* ga = new QGridLayout(GroupBox1);
    ga->setContentsMargins(8, 4, 8, 6);
    ga->setHorizontalSpacing(8);
    ga->setVerticalSpacing(4);
    ga->setColumnMinimumWidth(0, 68); // the fields line up with the ones above

    edtdata = new QDateEdit(GroupBox1);
    edtdata->setObjectName(QStringLiteral("edtdata"));
    edtdata->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtdata->setCalendarPopup(true);
    edtdata->setFixedWidth(110);
    edthora = new QTimeEdit(GroupBox1);
    edthora->setObjectName(QStringLiteral("edthora"));
    edthora->setDisplayFormat(QStringLiteral("HH:mm"));
    edthora->setFixedWidth(70);
    auto* hData = new QHBoxLayout;
    hData->setSpacing(6);
    hData->addWidget(edtdata);
    hData->addWidget(edthora);
    hData->addStretch();
    ga->addWidget(rotulo(QStringLiteral("Data"), edtdata, QStringLiteral("lblData")), 0, 0);
    ga->addLayout(hData, 0, 1);

    // Contact: any name, in upper case; the list offers the known ones.
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // NoInsert keeps typed names out of the list, which holds only the customer's known contacts.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->setMaxLength(60);
    // textEdited fires only for the user's typing, not for setText, so the rewrite below does not
    // loop. setText moves the cursor to the end, hence the saved position: typing "a" after "JO"
    // gives "JOA" with the cursor still at 3.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            const int pos = ComboBox1->lineEdit()->cursorPosition();
            ComboBox1->lineEdit()->setText(maiusculo);
            ComboBox1->lineEdit()->setCursorPosition(pos);
        }
    });
    ga->addWidget(rotulo(QStringLiteral("Contato"), ComboBox1, QStringLiteral("lblContato")), 1, 0);
    ga->addWidget(ComboBox1, 1, 1);

    // Phone: any number; the drop-down shows the customer's phones with their type.
    cxLookupComboBox1 = new QComboBox(GroupBox1);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    cxLookupComboBox1->setEditable(true);
    cxLookupComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cxLookupComboBox1->lineEdit()->setMaxLength(30);
    {
        // Column 0 holds the phone and column 1 its type; setModelColumn(0) below makes the edit
        // text show only the phone.
        auto* model = new QStandardItemModel(0, 2, cxLookupComboBox1);
        model->setHorizontalHeaderLabels({QStringLiteral("Telefone"), QStringLiteral("Tipo")});
        // A table view lets the drop-down show both columns side by side.
        auto* view = new QTableView(cxLookupComboBox1);
        view->verticalHeader()->setVisible(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        view->horizontalHeader()->setStretchLastSection(true);
        cxLookupComboBox1->setModel(model);
        cxLookupComboBox1->setView(view);
        cxLookupComboBox1->setModelColumn(0);
    }
    ga->addWidget(rotulo(QStringLiteral("Telefone"), cxLookupComboBox1, QStringLiteral("lblTelefone")), 2, 0);
    ga->addWidget(cxLookupComboBox1, 2, 1);
    g->addWidget(GroupBox1, 4, 0, 1, 2);

    // While prepara is filling the selector, key changes are ignored; prepara calls
    // escolheOcorrencia(true) itself once the list and key are in place.
    connect(DBLookupComboBox1, &fw::DBLookupComboBox::keyChanged, this, fw::guarded([this] {
        if (!m_preparando)
            escolheOcorrencia(false);
    }));

    setFormShow([this] { FormShow(); });
    // The window starts at full height; escolheOcorrencia shrinks it when the chosen type needs no
    // return call.
    setFixedSize(Largura, AlturaComAgendamento);
}

TF_TelemarketingFinalizar::~TF_TelemarketingFinalizar()
{
    // The selector lets go of the list before the list goes.
    DBLookupComboBox1->setListSource(nullptr, QString(), QString());
}

db::Connection& TF_TelemarketingFinalizar::conn() const
{
    return db::sharedConnection();
}

// ---------------------------------------------------------------------------
// Entry points

bool TF_TelemarketingFinalizar::registrarOcorrencia(const sales::ContextoOcorrencia& contexto)
{
    if (isVisible())
        done(QDialog::Rejected); // an unconfirmed use shown without waiting ends here
    // `finalizar` is cleared by prepara and set again only by a recorded OK that done() keeps.
    prepara(contexto);
    showModal();
    return finalizar;
}

bool TF_TelemarketingFinalizar::finalizarAtendimento(sales::FinalizacaoPedido& finalizacao,
                                                     const sales::ContextoOcorrencia& contexto, bool permiteSemFechar)
{
    if (isVisible())
        done(QDialog::Rejected);
    // Clears m_finalizacao however this function leaves, including by an exception from showModal,
    // so later calls of done() never reach the caller's sequence.
    struct Solta {
        TF_TelemarketingFinalizar* d;
        ~Solta() { d->m_finalizacao = nullptr; } // the sequence does not outlive its use
    } solta{this};
    prepara(contexto, &finalizacao, permiteSemFechar);
    showModal();
    return finalizar;
}

void TF_TelemarketingFinalizar::mostrarRegistro(const sales::ContextoOcorrencia& contexto, QWidget* janelaChamada)
{
    // A visible dialog belongs to another call window, so it is closed before moving. Passing
    // windowFlags() keeps the dialog flags, which setParent would otherwise reset.
    if (janelaChamada && parentWidget() != janelaChamada) {
        if (isVisible())
            done(QDialog::Rejected);
        setParent(janelaChamada, windowFlags());
    }
    // A dialog already showing keeps what was typed; only a hidden one is prepared again.
    if (!isVisible())
        prepara(contexto);
    show();
    raise();
    activateWindow();
}

// The registering preparation of the callers, and the lists of the show:
// everything of an earlier use is replaced before the window appears.
void TF_TelemarketingFinalizar::prepara(const sales::ContextoOcorrencia& contexto, sales::FinalizacaoPedido* finalizacao,
                                        bool permiteSemFechar)
{
    // Finishing mode with an order: the sale types first, the box offered
    // where a sale may end without closing its order.
    const bool comPedido = finalizacao && finalizacao->finalizando() && finalizacao->pedidoDialogo() > 0;
    m_finalizacao = finalizacao;
    finalizar = false;
    ConfirmaFechamentoPedido = false;
    // Zero when there is no order being finished.
    sequencial_pedido = comPedido ? double(finalizacao->pedidoDialogo()) : 0;

    sales::ContextoOcorrencia ctx = contexto;
    ctx.finalizando = comPedido;
    // The new registro is opened before anything is replaced, so an error while opening leaves the
    // previous use as it was.
    auto registro = std::make_unique<sales::RegistroOcorrencia>(conn(), ctx);
    registro->abre();

    m_preparando = true;
    // The selector is pointed at the new list while the old registro still lives in m_registro;
    // the old one is destroyed only by the move below, after nothing refers to it.
    DBLookupComboBox1->setListSource(&registro->CDS_Ocorrencia(), QStringLiteral("ID_TIPO_OCORRENCIA"),
                                     QStringLiteral("DESCRICAO"));
    m_registro = std::move(registro);

    setWindowTitle(comPedido ? QStringLiteral("Finalizar") : QStringLiteral("Registrar Ocorrência"));
    pnlFinalizarVendaSemFecharPedido->setVisible(comPedido && permiteSemFechar);
    Label1->setVisible(true);
    DBLookupComboBox1->setVisible(true);
    // An earlier use may have left these boxes disabled or grey, so each use starts them enabled
    // and white.
    DBLookupComboBox1->setEnabled(true);
    Memo1->setEnabled(true);
    pinta(DBLookupComboBox1, true);
    pinta(Memo1, true);

    // Runs after m_registro is replaced, so the contact and phone lists come from the new
    // customer.
    inicializa_formulario();
    if (const auto tipo = m_registro->tipoEscolhido())
        DBLookupComboBox1->setKeyValue(tipo->id);
    m_preparando = false;
    // `true` reuses the type the registro already chose instead of choosing it again.
    escolheOcorrencia(true);
}

void TF_TelemarketingFinalizar::FormShow()
{
    // The focus goes to the selector only when it can take it.
    if (DBLookupComboBox1->isEnabled() && DBLookupComboBox1->isVisible())
        DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
}

// The contact and phone lists of the customer, empty contact, phone, notes
// and check box. The lists were read when the use was prepared.
void TF_TelemarketingFinalizar::inicializa_formulario()
{
    ComboBox1->clear();
    ComboBox1->addItems(m_registro ? m_registro->contatos() : QStringList());
    // Index -1 with empty text leaves no contact preselected; the same is done for the phone
    // below.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());

    // The model is the two-column QStandardItemModel set in the constructor.
    auto* model = static_cast<QStandardItemModel*>(cxLookupComboBox1->model());
    model->removeRows(0, model->rowCount());
    if (m_registro)
        for (const sales::TelefoneCliente& t : m_registro->telefones())
            model->appendRow({new QStandardItem(t.telefone), new QStandardItem(t.tipo)});
    cxLookupComboBox1->setCurrentIndex(-1);
    cxLookupComboBox1->setEditText(QString());
    // Column 0 is widened to fit the longest phone number.
    if (auto* view = qobject_cast<QTableView*>(cxLookupComboBox1->view()))
        view->resizeColumnToContents(0);

    Memo1->clear();
    ckbFinalizarVendaSemFecharPedido->setChecked(false);
}

void TF_TelemarketingFinalizar::escolheOcorrencia(bool inicial)
{
    if (!m_registro)
        return;
    const QVariant chave = DBLookupComboBox1->keyValue();
    std::optional<sales::TipoOcorrencia> tipo;
    // A null or invalid key means no type is chosen, which hides the schedule.
    if (!chave.isNull() && chave.isValid())
        tipo = inicial ? m_registro->tipoEscolhido() : m_registro->escolheTipo(chave);
    if (!tipo || !DBLookupComboBox1->isEnabled()) {
        corContatoTelefone(false);
        mostraAgendamento(false);
        return;
    }
    // Picking a type without a return call also clears the contact, phone, notes and check box
    // through inicializa_formulario.
    if (!tipo->exigeAgendamento) {
        inicializa_formulario();
        corContatoTelefone(false);
        mostraAgendamento(false);
        return;
    }
    // The type's suggested date and time fill the schedule, with seconds dropped.
    edtdata->setDate(tipo->data.date());
    edthora->setTime(QTime(tipo->data.time().hour(), tipo->data.time().minute()));
    corContatoTelefone(true);
    mostraAgendamento(true);
}

void TF_TelemarketingFinalizar::mostraAgendamento(bool mostra)
{
    GroupBox1->setVisible(mostra);
    // The window height follows the group, so the two always switch together.
    setFixedHeight(mostra ? AlturaComAgendamento : AlturaSemAgendamento);
}

void TF_TelemarketingFinalizar::corContatoTelefone(bool branco)
{
    // Contact and phone stay enabled in every case; only their colour tells whether they are asked
    // for.
    for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(cxLookupComboBox1)}) {
        w->setEnabled(true);
        pinta(w, branco);
    }
}

sales::DadosOcorrencia TF_TelemarketingFinalizar::dadosDigitados() const
{
    sales::DadosOcorrencia d;
    d.chamada = rbAtiva->isChecked() ? sales::Chamada::Ativa : sales::Chamada::Passiva;
    d.idTipoOcorrencia = DBLookupComboBox1->keyValue();
    d.observacao = Memo1->toPlainText();
    // Seconds are dropped; the date and time are combined even when the schedule group is hidden.
    d.dataAgenda = QDateTime(edtdata->date(), QTime(edthora->time().hour(), edthora->time().minute()));
    d.nomeContato = ComboBox1->currentText().trimmed().toUpper();
    d.telefone = cxLookupComboBox1->currentText().trimmed();
    return d;
}

// ---------------------------------------------------------------------------
// OK and Cancel

void TF_TelemarketingFinalizar::B_OKClick()
{
    // Cleared on each OK, so only a confirmed finishing can set it again.
    ConfirmaFechamentoPedido = false;
    if (!m_registro)
        fw::abortSilently();
    // In finishing mode OK is handled by confirmaFinalizacao instead.
    if (m_finalizacao) {
        confirmaFinalizacao();
        return;
    }
    // The time being typed is taken as it stands.
    if (edthora->hasFocus())
        ComboBox1->setFocus(Qt::OtherFocusReason);

    // A database error propagates to the error box; the dialog stays open
    // with what was typed and nothing of this OK is kept.
    const sales::ResultadoOcorrencia r = m_registro->confirma(dadosDigitados());
    // A refused registration warns, puts the focus on the selector for a type fault or on the date
    // otherwise, and stops the OK without closing.
    if (!r.gravada) {
        fw::Dialogs::warning(QStringLiteral("Atenção"), r.mensagem);
        if (r.falha == sales::FalhaAgendamento::TipoOcorrencia)
            DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
        else
            edtdata->setFocus(Qt::OtherFocusReason);
        fw::abortSilently();
    }
    // Set before done(), which keeps it only when the registro reports the occurrence as recorded.
    finalizar = true;
    emit ocorrenciaRegistrada(r.idAtendimentoCallcenter);
    done(QDialog::Accepted);
}

void TF_TelemarketingFinalizar::confirmaFinalizacao()
{
    // The time being typed is taken as it stands.
    if (edthora->hasFocus())
        ComboBox1->setFocus(Qt::OtherFocusReason);
    const sales::DadosOcorrencia d = dadosDigitados();

    // The checks of a registered occurrence come first: a chosen type and,
    // for one that asks for a return call, a date with a time, not past.
    std::optional<sales::TipoOcorrencia> tipo = m_registro->tipoEscolhido();
    // A missing key discards the type; a key other than the registro's current choice is chosen
    // again through escolheTipo.
    if (!d.idTipoOcorrencia.isValid() || d.idTipoOcorrencia.isNull())
        tipo.reset();
    else if (!tipo || tipo->id != d.idTipoOcorrencia)
        tipo = m_registro->escolheTipo(d.idTipoOcorrencia);
    // Starting from the type fault covers the case where no type is chosen.
    sales::FalhaAgendamento falha = sales::FalhaAgendamento::TipoOcorrencia;
    QDateTime dataAgenda;
    if (tipo) {
        // A type without a return call uses its own date, not what is typed.
        dataAgenda = tipo->exigeAgendamento ? d.dataAgenda : tipo->data;
        falha = sales::FalhaAgendamento::Nenhuma;
        if (tipo->exigeAgendamento) {
            QDateTime agora;
            // A 00:00 time counts as no time typed, so the server clock is read only for a date
            // with a time; otherwise an invalid `agora` is passed.
            if (dataAgenda.isValid() && dataAgenda.time() != QTime(0, 0))
                agora = db::DataHoraServidor(conn());
            falha = sales::checaAgendamento(tipo->id, dataAgenda, true, true, agora);
        }
    }
    if (falha != sales::FalhaAgendamento::Nenhuma) {
        fw::Dialogs::warning(QStringLiteral("Atenção"), sales::mensagemAgendamento(falha));
        if (falha == sales::FalhaAgendamento::TipoOcorrencia)
            DBLookupComboBox1->setFocus(Qt::OtherFocusReason);
        else
            edtdata->setFocus(Qt::OtherFocusReason);
        fw::abortSilently();
    }

    sales::OcorrenciaFinal o;
    o.chamada = d.chamada == sales::Chamada::Ativa ? 'A' : 'P';
    // Only reached with a type, since `falha` is Nenhuma only when `tipo` is set.
    o.idTipoOcorrencia = tipo->id;
    o.ocorrenciaVenda = tipo->ocorrenciaVenda;
    o.observacao = d.observacao;
    o.dataAgenda = dataAgenda;
    o.nomeContato = d.nomeContato;
    o.telefone = d.telefone;
    // isVisibleTo(this) asks whether the panel is shown within the dialog, regardless of whether
    // the dialog itself is on screen at this moment.
    o.finalizarSemFecharPedido =
        pnlFinalizarVendaSemFecharPedido->isVisibleTo(this) && ckbFinalizarVendaSemFecharPedido->isChecked();

    // A No to a question keeps the dialog open with nothing recorded; an
    // error reaches the error box the same way.
    if (!m_finalizacao->confirmaOcorrencia(o))
        fw::abortSilently();
    // True only when the sequence cancelled the order and its validation ended in Erro.
    ConfirmaFechamentoPedido =
        m_finalizacao->pedidoCancelado() && m_finalizacao->validacao() == sales::Validacao::Erro;
    finalizar = true;
    // The call-centre id comes from the context, not from the sequence's result.
    emit ocorrenciaRegistrada(m_registro->contexto().idAtendimentoCallcenter);
    done(QDialog::Accepted);
}

void TF_TelemarketingFinalizar::B_CancelaClick()
{
    finalizar = false;
    done(QDialog::Rejected);
}

void TF_TelemarketingFinalizar::done(int result)
{
    // Any way out but a recorded OK leaves the occurrence unconfirmed.
    const bool gravada = m_finalizacao ? m_finalizacao->ocorrenciaGravada()
                                       : (m_registro && m_registro->resultado().gravada);
    // A rejection, or an acceptance that the sequence or registro does not report as recorded,
    // clears `finalizar`, whichever path closed the dialog.
    if (result != QDialog::Accepted || !gravada)
        finalizar = false;
    TCF_Dialog_Form7::done(result);
}
