/*
 * Two dialogs over a customer's registration data. The details window holds three data chains (the
 * customer row, its entity address and its delivery places). On show it reopens them for one
 * customer and leaves the customer row in edit. The charge and main address edits are bound to
 * that customer row; choosing a CEP from a search, or leaving a changed CEP field, fills the
 * address from the CEP table. The delivery places grid opens the place dialog, which is built once
 * and reused. That dialog edits the places chain's current row and saves through the details
 * window's gravaLocal. Each save validates, normalizes the CNPJ and writes; a registration
 * conflict is shown as a warning and the save reports false.
 */
#include "attendance/TF_TelemarketingDetalhesCliente.h"

#include "sales/AtendimentoRegras.h"
#include "sales/CadastroCliente.h"
#include "sales/DMChain.h"

#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "framework/Abort.h"
#include "framework/ControlHelpers.h"
#include "framework/DataGrid.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "framework/ModalRunner.h"
#include "framework/vnDBEdit.h"
#include "framework/vnPesquisa.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace cad = sales::cadastro;

namespace {

// The parameter name used to reopen both the customer and the delivery places chains.
const QString kCliente = QStringLiteral("CODIGO_CLIENTE");

// A small fixed-size (24x22) tool button with a hint. It is used for the "+", "-" and "..."
// buttons beside the delivery places grid.
QToolButton* botao(QWidget* pai, const QString& nome, const QString& texto, const QString& dica)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setFixedSize(24, 22);
    fw::setHint(b, dica);
    return b;
}

// Shows the refusal and puts the focus on its field (found by the edit's
// object name "edt" + field).
void recusa(QWidget* janela, const QString& mensagem, const QString& campo)
{
    fw::Dialogs::warning(QString(), mensagem, QMessageBox::Ok);
    // The lookup works only because every bound edit is named "edt" plus its field. A refusal
    // naming a field with no such edit just shows the warning.
    if (auto* e = janela->findChild<QWidget*>(QStringLiteral("edt") + campo))
        e->setFocus(Qt::OtherFocusReason);
}

// Every search here runs on the same connection as the window. Result and ResultDesc are set to 1
// and 2 for both the CEP and the UF queries.
void configuraPesquisa(TvnPesquisa* p, db::Connection& conn, const QString& sql, const QString& naoEncontrado)
{
    TValdorin* o = p->ValdorinOptions();
    o->Connection = &conn;
    o->setSQL(sql);
    o->Result = 1;
    o->ResultDesc = 2;
    o->Operator = Iniciado;
    o->MsgNotFound = naoEncontrado;
}

// Shared by both CEP searches. The join to the city table lets each result show its city and state
// beside the street.
const QString kSqlCep = QStringLiteral("SELECT CEP.CEP \"CEP\", CEP.LOGRADOURO \"Logradouro\", C.DESCRICAO \"Cidade\","
                                       " C.UF \"Estado\"\n"
                                       "  FROM VELNO_FIN.CEP CEP\n"
                                       "  JOIN VELNO_FIN.CIDADE C ON C.ID_CIDADE = CEP.CODIGO_CIDADE");

} // namespace

// ---------------------------------------------------------------- delivery place

TF_TelemarketingLocalEntrega::TF_TelemarketingLocalEntrega(sales::DMChain& locais, std::function<bool()> gravar,
                                                           QWidget* parent)
    : TCF_DetailGrid7(parent), m_locais(locais), m_gravar(std::move(gravar))
{
    setObjectName(QStringLiteral("F_TelemarketingLocalEntrega"));
    setWindowTitle(QStringLiteral("Local de Entrega"));
    // The dialog never creates rows itself: a new place is appended by the details window before
    // the dialog opens.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);

    auto* g = new QGridLayout(clientArea());
    // A row with `documento` set gets a CNPJ-typed edit. The "edt" + field name lets gravaLocal
    // focus the refused field inside this dialog.
    const struct {
        const char* rotulo;
        const char* campo;
        bool documento;
    } campos[] = {
        {"Endereço", "ENDERECO", false},           {"Bairro", "BAIRRO", false},
        {"Cidade", "CIDADE", false},               {"UF", "UF", false},
        {"Telefone", "TELEFONE", false},           {"CEP", "CEP", false},
        {"CNPJ", "CNPJ_COBRANCA", true},           {"Inscrição Estadual", "INSCRICAO_ESTADUAL", false},
        {"Itinerário", "ITINERARIO", false},       {"Número Matrícula", "NUMERO_MATRICULA", false},
    };
    int linha = 0;
    for (const auto& c : campos) {
        fw::DBEdit* e;
        if (c.documento) {
            auto* d = new TvnDBEdit(clientArea());
            d->ValdorinOptions()->Types = TTipo::Cnpj;
            e = d;
        } else {
            e = new fw::DBEdit(clientArea());
        }
        e->setObjectName(QStringLiteral("edt") + QLatin1String(c.campo));
        e->setDataField(&m_locais.cds(), QString::fromLatin1(c.campo));
        auto* l = new QLabel(QString::fromUtf8(c.rotulo), clientArea());
        l->setBuddy(e);
        g->addWidget(l, linha, 0);
        g->addWidget(e, linha, 1);
        ++linha;
    }
    resize(460, 360);
}

void TF_TelemarketingLocalEntrega::B_GravaClick()
{
    // Committing first makes the dataset hold what was just typed before the callback validates
    // it. On false the dialog stays open with the row still pending.
    fw::commitDataControls(this);
    if (m_gravar())
        accept();
}

void TF_TelemarketingLocalEntrega::done(int r)
{
    // Every way out (accept, reject, close) comes here. Cancel, or Yes with a failing save, keeps
    // the dialog open. No cancels the row, which discards a row just appended by incluirLocal.
    // After a successful save accept passes through here again, and asks only if the row is still
    // in Edit or Insert.
    fw::commitDataControls(this);
    const db::DataSetState s = m_locais.cds().state();
    if (s == db::DataSetState::Edit || s == db::DataSetState::Insert) {
        const auto resposta = fw::Dialogs::question(QString(), QStringLiteral("Deseja gravar os dados alterados ?"),
                                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (resposta == QMessageBox::Cancel)
            return;
        if (resposta == QMessageBox::Yes) {
            if (!m_gravar())
                return;
        } else {
            m_locais.cds().cancel();
        }
    }
    TCF_DetailGrid7::done(r);
}

// ---------------------------------------------------------------- details

TF_TelemarketingDetalhesCliente::TF_TelemarketingDetalhesCliente(db::Connection& conn, double codigoCliente,
                                                                 QWidget* parent)
    : TCF_DetailGrid7(parent),
      m_conn(conn),
      m_codigoCliente(codigoCliente),
      m_cliente(std::make_unique<sales::DMChain>(conn, cad::qCliente())),
      m_entidade(std::make_unique<sales::DMChain>(conn, cad::qEntidadeEndereco())),
      m_locais(std::make_unique<sales::DMChain>(conn, cad::qLocalEntrega()))
{
    setObjectName(QStringLiteral("F_TelemarketingDetalhesCliente"));
    setWindowTitle(QStringLiteral("Detalhes Cliente"));
    // Each chain is built from its query and then prepared by the registration routines. Creating
    // new customers is disabled here through both the button and the menu.
    cad::preparaCliente(*m_cliente);
    cad::preparaEntidadeEndereco(*m_entidade);
    cad::preparaLocalEntrega(*m_locais);
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    mnuNovo->setEnabled(false);

    auto* raiz = new QVBoxLayout(clientArea());

    // Delivery places.
    gbLocalEntrega = new QGroupBox(QStringLiteral("Local de Entrega"), clientArea());
    gbLocalEntrega->setObjectName(QStringLiteral("gbLocalEntrega"));
    auto* le = new QHBoxLayout(gbLocalEntrega);
    grdLocalEntrega = new fw::DataGrid(gbLocalEntrega);
    grdLocalEntrega->setObjectName(QStringLiteral("grdLocalEntrega"));
    grdLocalEntrega->setDataSet(&m_locais->cds());
    // The first list holds the field names and the second their captions, in the same order. The
    // eight widths below follow those eight columns.
    grdLocalEntrega->dataModel()->setColumns(
        {QStringLiteral("CODIGO_LOCAL"), QStringLiteral("CEP"), QStringLiteral("ENDERECO"), QStringLiteral("BAIRRO"),
         QStringLiteral("CIDADE"), QStringLiteral("UF"), QStringLiteral("TELEFONE"), QStringLiteral("CNPJ_COBRANCA")},
        {QStringLiteral("Local"), QStringLiteral("CEP"), QStringLiteral("Endereço"), QStringLiteral("Bairro"),
         QStringLiteral("Cidade"), QStringLiteral("UF"), QStringLiteral("Telefone"), QStringLiteral("CNPJ Cobrança")});
    grdLocalEntrega->dataModel()->linkSelection(grdLocalEntrega->selectionModel());
    grdLocalEntrega->setMinimumHeight(110);
    const int larguras[] = {44, 72, 150, 96, 96, 30, 100, 130};
    for (int c = 0; c < int(std::size(larguras)); ++c)
        grdLocalEntrega->setColumnWidth(c, larguras[c]);
    auto* botoes = new QVBoxLayout;
    btnIncluir = botao(gbLocalEntrega, QStringLiteral("btnIncluir"), QStringLiteral("+"),
                       QStringLiteral("Incluir Novo Registro"));
    btnExcluir = botao(gbLocalEntrega, QStringLiteral("btnExcluir"), QStringLiteral("-"),
                       QStringLiteral("Excluir Registro"));
    btnAlterar = botao(gbLocalEntrega, QStringLiteral("btnAlterar"), QStringLiteral("..."),
                       QStringLiteral("Altera Itens Pedido"));
    botoes->addWidget(btnIncluir);
    botoes->addWidget(btnExcluir);
    botoes->addWidget(btnAlterar);
    botoes->addStretch();
    le->addWidget(grdLocalEntrega, 1);
    le->addLayout(botoes);
    raiz->addWidget(gbLocalEntrega, 1);
    // The buttons go through fw::guarded. The menu entries below only click a button while it is
    // enabled, so they follow the buttons' state.
    connect(btnIncluir, &QToolButton::clicked, this, fw::guarded([this] { incluirLocal(); }));
    connect(btnAlterar, &QToolButton::clicked, this, fw::guarded([this] { alterarLocal(); }));
    connect(btnExcluir, &QToolButton::clicked, this, fw::guarded([this] { excluirLocal(); }));
    connect(mnuAdiciona, &QAction::triggered, this, [this] { if (btnIncluir->isEnabled()) btnIncluir->click(); });
    connect(mnuModifica, &QAction::triggered, this, [this] { if (btnAlterar->isEnabled()) btnAlterar->click(); });
    connect(mnuExclui, &QAction::triggered, this, [this] { if (btnExcluir->isEnabled()) btnExcluir->click(); });

    // The two addresses, row by row.
    pesqCepCobranca = new TvnPesquisa(clientArea());
    // The searches are created before the address rows because the rows place them beside their
    // edits.
    pesqCepCobranca->setObjectName(QStringLiteral("pesqCepCobranca"));
    configuraPesquisa(pesqCepCobranca, conn, kSqlCep, QStringLiteral("Cep Não Encontrado"));
    pesqCep = new TvnPesquisa(clientArea());
    pesqCep->setObjectName(QStringLiteral("pesqCep"));
    configuraPesquisa(pesqCep, conn, kSqlCep, QStringLiteral("Cep Não Encontrado"));
    pesqUf = new TvnPesquisa(clientArea());
    pesqUf->setObjectName(QStringLiteral("pesqUf"));
    configuraPesquisa(pesqUf, conn, QStringLiteral("SELECT UF \"UF\", NOME \"Nome\" FROM VELNO_MAT.ESTADO"),
                      QStringLiteral("UF Não Encontrada"));
    // Rows are read positionally as label, field, width, second field, second width, second label,
    // search and document flag. A width of 0 lets the edit stretch. Only the charge CNPJ row is a
    // document.
    const LinhaEndereco cobranca[] = {
        {"CEP", "CEP_COBRANCA", 80, nullptr, 0, nullptr, pesqCepCobranca},
        {"Endereço / Número", "ENDERECO_COBRANCA", 0, "NUMERO_COBRANCA", 60},
        {"Bairro", "BAIRRO_COBRANCA"},
        {"Cidade", "CIDADE_COBRANCA", 0, "UF_COBRANCA", 40},
        {"Ponto de Referência", "PONTO_REFERENCIA_COBRANCA"},
        {"Fone", "FONE_COBRANCA", 0, "FAX_COBRANCA", 0},
        {"E-mail", "E_MAIL_COBRANCA"},
        {"Caixa Postal", "CAIXA_POSTAL_COBRANCA", 80},
        {"CNPJ", "CNPJ_COBRANCA", 160, nullptr, 0, nullptr, nullptr, true},
    };
    const LinhaEndereco principal[] = {
        {"Cep", "CEP", 80, nullptr, 0, nullptr, pesqCep},
        {"Endereço / Número", "ENDERECO", 0, "NUMERO", 60},
        {"Bairro", "BAIRRO"},
        {"Cidade", "CIDADE"},
        {"UF", "UF", 40, nullptr, 0, nullptr, pesqUf},
        {"Ponto de Referência", "PONTO_REFERENCIA"},
        {"Fone", "FONE", 0, "FAX", 0, "Fax"},
        {"E-Mail", "E_MAIL"},
        {"Caixa Postal", "CAIXA_POSTAL", 80},
    };
    // Both groups bind their edits to the same customer row, so one save covers both addresses.
    gbCobranca = grupoEndereco(QStringLiteral("gbCobranca"), QStringLiteral("Endereço de Cobrança"), cobranca);
    gbPrincipal = grupoEndereco(QStringLiteral("gbPrincipal"), QStringLiteral("Endereço Principal"), principal);
    auto* enderecos = new QHBoxLayout;
    enderecos->addWidget(gbCobranca, 1);
    enderecos->addWidget(gbPrincipal, 1);
    raiz->addLayout(enderecos);

    // A choice in a CEP search writes the field and then looks the CEP up. A choice in the UF
    // search only writes the value.
    pesqCep->OnClick = [this] { pesquisaEscolheu(pesqCep, QStringLiteral("CEP")); };
    pesqCepCobranca->OnClick = [this] { pesquisaEscolheu(pesqCepCobranca, QStringLiteral("CEP_COBRANCA")); };
    pesqUf->OnClick = [this] { pesquisaEscolheu(pesqUf, QStringLiteral("UF")); };
    // The edits are found by the names edit() gives them. editingFinished runs the CEP lookup when
    // the user leaves the field.
    if (auto* e = findChild<fw::DBEdit*>(QStringLiteral("edtCEP")))
        connect(e, &QLineEdit::editingFinished, this, fw::guarded([this] { cepSaiu(false); }));
    if (auto* e = findChild<fw::DBEdit*>(QStringLiteral("edtCEP_COBRANCA")))
        connect(e, &QLineEdit::editingFinished, this, fw::guarded([this] { cepSaiu(true); }));

    resize(793, 496);
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingDetalhesCliente::~TF_TelemarketingDetalhesCliente()
{
    delete m_janelaLocal; // bound to the delivery places, which go with this window
}

// Lays each row on a four-column grid: label, edit, second label, second edit. With a search, the
// edit and its button share columns 1 to 3. Without a second field, a width of 0 spans columns 1
// to 3. For example "Bairro" spans, while "Caixa Postal" at 80 keeps column 1.
QGroupBox* TF_TelemarketingDetalhesCliente::grupoEndereco(const QString& nome, const QString& titulo,
                                                           std::span<const LinhaEndereco> linhas)
{
    auto* g = new QGroupBox(titulo, clientArea());
    g->setObjectName(nome);
    auto* grade = new QGridLayout(g);
    int i = 0;
    for (const LinhaEndereco& l : linhas) {
        fw::DBEdit* e = edit(QString::fromLatin1(l.campo), l.largura, l.documento);
        auto* rotulo = new QLabel(QString::fromUtf8(l.rotulo), g);
        rotulo->setBuddy(e);
        grade->addWidget(rotulo, i, 0);
        if (l.pesquisa) {
            auto* h = new QHBoxLayout;
            h->addWidget(e);
            h->addWidget(l.pesquisa);
            h->addStretch();
            grade->addLayout(h, i, 1, 1, 3);
        } else if (l.segundo) {
            // With a second label, the first edit takes column 1 only and the label sits
            // right-aligned in column 2. Without one, as in the charge "Fone"/"FAX_COBRANCA" row,
            // the first edit spans columns 1 and 2 and the fax edit sits in column 3.
            grade->addWidget(e, i, 1, 1, l.rotuloSegundo ? 1 : 2);
            fw::DBEdit* s = edit(QString::fromLatin1(l.segundo), l.larguraSegundo);
            if (l.rotuloSegundo) {
                auto* r2 = new QLabel(QString::fromUtf8(l.rotuloSegundo), g);
                r2->setBuddy(s);
                grade->addWidget(r2, i, 2, Qt::AlignRight);
            }
            grade->addWidget(s, i, 3);
        } else {
            grade->addWidget(e, i, 1, 1, l.largura > 0 ? 1 : 3);
        }
        ++i;
    }
    return g;
}

// Every edit made here is bound to the customer row. Its "edt" + field name is what recusa, the
// constructor's CEP hookup and habilitaCadastro look it up by.
fw::DBEdit* TF_TelemarketingDetalhesCliente::edit(const QString& campo, int largura, bool documento)
{
    fw::DBEdit* e;
    if (documento) {
        auto* d = new TvnDBEdit(clientArea());
        d->ValdorinOptions()->Types = TTipo::Cnpj;
        e = d;
    } else {
        e = new fw::DBEdit(clientArea());
    }
    e->setObjectName(QStringLiteral("edt") + campo);
    e->setDataField(&m_cliente->cds(), campo);
    if (largura > 0)
        e->setFixedWidth(largura);
    return e;
}

void TF_TelemarketingDetalhesCliente::pesquisaEscolheu(TvnPesquisa* p, const QString& campo)
{
    // A null or invalid code means the search returned nothing chosen.
    const QVariant v = p->ValdorinOptions()->Codigo;
    if (v.isNull() || !v.isValid())
        return;
    db::ClientDataSet& c = m_cliente->cds();
    // Only a browsing row is put into edit. A row already in Edit or Insert keeps its state.
    if (c.state() == db::DataSetState::Browse)
        c.edit();
    c.fieldByName(campo).setValue(v);
    // The CEP lookup runs only for the two CEP fields. cepSaiu then checks for itself that the row
    // is in Edit.
    if (campo != QStringLiteral("UF"))
        cepSaiu(campo == QStringLiteral("CEP_COBRANCA"));
}

void TF_TelemarketingDetalhesCliente::FormShow()
{
    // The customer is read before the entity, because the entity's parameter is the customer's
    // ID_ENTIDADE. It is null when the customer has no row. The customer row is then left in edit,
    // so the address edits can change it straight away.
    const QVariantMap p{{kCliente, m_codigoCliente}};
    m_cliente->reopen(p);
    m_locais->reopen(p);
    m_entidade->reopen({{QStringLiteral("ID_ENTIDADE"), m_cliente->cds().recordCount() > 0
                                                            ? m_cliente->cds().fieldByName(QStringLiteral("ID_ENTIDADE")).value()
                                                            : QVariant()}});
    if (m_cliente->cds().recordCount() > 0)
        m_cliente->cds().edit();
    habilitaCadastro(sales::atendimento::permissaoCadastro(m_conn));
}

void TF_TelemarketingDetalhesCliente::habilitaCadastro(bool permite)
{
    // m_permite is kept for B_GravaClick. The three edits that have a search beside them are
    // enabled or disabled by name as well.
    m_permite = permite;
    for (QGroupBox* g : {gbLocalEntrega, gbCobranca, gbPrincipal})
        HabilitaControles(g, permite);
    B_Grava->setEnabled(permite);
    mnuGrava->setEnabled(permite);
    for (const char* n : {"edtCEP", "edtUF", "edtCEP_COBRANCA"})
        if (auto* e = findChild<QWidget*>(QLatin1String(n)))
            e->setEnabled(permite);
}

void TF_TelemarketingDetalhesCliente::cepSaiu(bool cobranca)
{
    db::ClientDataSet& c = m_cliente->cds();
    // Only an edited row is filled. cepAlterado compares the field's old and new values, so
    // leaving the field unchanged never overwrites the typed address.
    if (c.state() != db::DataSetState::Edit)
        return;
    const db::Field& cep = c.fieldByName(cobranca ? QStringLiteral("CEP_COBRANCA") : QStringLiteral("CEP"));
    if (!cad::cepAlterado(cep.oldValue(), cep.value()))
        return;
    // A CEP not found in the table changes nothing. A found one is applied to either the charge
    // fields or the main fields.
    if (const auto achado = cad::buscaCep(m_conn, cep.asString()))
        cad::aplicaCep(c, *achado, cobranca);
}

bool TF_TelemarketingDetalhesCliente::gravaCliente()
{
    db::ClientDataSet& c = m_cliente->cds();
    // With no customer row there is nothing to save, and this counts as success.
    if (c.recordCount() == 0)
        return true;
    if (const auto r = cad::validaCliente(c)) {
        recusa(this, r->mensagem, r->campo);
        return false;
    }
    // The charge CNPJ is normalized only while the row is in Edit. A conflict keeps the row
    // pending and returns false; other errors propagate to the caller.
    if (c.state() == db::DataSetState::Edit)
        cad::normalizaDocumento(c.fieldByName(QStringLiteral("CNPJ_COBRANCA")));
    try {
        cad::gravaCliente(m_conn, c, *m_entidade);
    } catch (const cad::ConflitoCadastro& e) {
        fw::Dialogs::warning(QString(), e.message(), QMessageBox::Ok);
        return false;
    }
    return true;
}

void TF_TelemarketingDetalhesCliente::B_GravaClick()
{
    // A user without registration permission cannot save, even if the button is triggered some
    // other way.
    if (!m_permite)
        return;
    fw::commitDataControls(this);
    if (gravaCliente())
        close();
}

bool TF_TelemarketingDetalhesCliente::gravaLocal()
{
    db::ClientDataSet& l = m_locais->cds();
    // The validation gets the customer's CGC (empty when there is no customer row) and the
    // APROVACAO_LIMITE_CREDITO setting.
    const QString cgc = m_cliente->cds().recordCount() > 0
                            ? m_cliente->cds().fieldByName(QStringLiteral("CGC")).asString()
                            : QString();
    if (const auto r = cad::validaLocalEntrega(l, cgc, db::BuscaConfig(m_conn, QStringLiteral("APROVACAO_LIMITE_CREDITO")))) {
        fw::Dialogs::warning(QString(), r->mensagem, QMessageBox::Ok);
        // The focus goes to the refused field inside the place dialog, when that dialog exists.
        if (m_janelaLocal)
            if (auto* e = m_janelaLocal->findChild<QWidget*>(QStringLiteral("edt") + r->campo))
                e->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (l.state() == db::DataSetState::Edit || l.state() == db::DataSetState::Insert)
        cad::normalizaDocumento(l.fieldByName(QStringLiteral("CNPJ_COBRANCA")));
    try {
        // The row is written to the table under its SEQUENCIAL_LOCAL_ENTREGA key. The last
        // argument names the row in the registration messages.
        cad::gravaLinha(m_conn, l, QStringLiteral("VELNO_FIN.LOCAL_ENTREGA"), QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"),
                        QStringLiteral("O local de entrega"));
    } catch (const cad::ConflitoCadastro& e) {
        fw::Dialogs::warning(QString(), e.message(), QMessageBox::Ok);
        return false;
    }
    return true;
}

void TF_TelemarketingDetalhesCliente::incluirLocal()
{
    db::ClientDataSet& c = m_cliente->cds();
    if (c.recordCount() == 0)
        return;
    // The customer's pending change is saved first: the new place copies
    // its address.
    fw::commitDataControls(this);
    // The customer is saved first, then put back into edit, so the window keeps the state FormShow
    // left. A failed save stops before any place row is appended.
    if (c.state() == db::DataSetState::Edit || c.state() == db::DataSetState::Insert) {
        if (!gravaCliente())
            return;
        c.edit();
    }
    // CODIGO_LOCAL is the sequence's integer as text, so a sequence of 57 gives "57". The phone
    // keeps only the first 15 characters of FONE. The place's CNPJ_COBRANCA comes from the
    // customer's CGC.
    const double seq = db::ProximoSequencial(m_conn, QStringLiteral("VELNO_FIN.SQ_LOCAL_ENTREGA"));
    db::ClientDataSet& l = m_locais->cds();
    l.append();
    auto copia = [&](const char* destino, const char* origem) {
        l.fieldByName(QString::fromLatin1(destino)).setValue(c.fieldByName(QString::fromLatin1(origem)).value());
    };
    l.fieldByName(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).setValue(seq);
    l.fieldByName(QStringLiteral("CODIGO_LOCAL")).setAsString(QString::number(qint64(seq)));
    copia("CODIGO_CLIENTE", "CODIGO_CLIENTE");
    copia("CEP", "CEP");
    copia("ENDERECO", "ENDERECO");
    copia("BAIRRO", "BAIRRO");
    copia("CIDADE", "CIDADE");
    copia("UF", "UF");
    l.fieldByName(QStringLiteral("TELEFONE")).setValue(c.fieldByName(QStringLiteral("FONE")).asString().left(15));
    copia("CNPJ_COBRANCA", "CGC");
    // Opens the dialog on the appended row, which is still in Insert. Answering No when the dialog
    // closes discards it.
    alterarLocal();
}

void TF_TelemarketingDetalhesCliente::alterarLocal()
{
    db::ClientDataSet& l = m_locais->cds();
    // An empty places dataset is allowed only while incluirLocal's appended row is in Insert.
    if (l.recordCount() == 0 && l.state() != db::DataSetState::Insert)
        return;
    // The dialog is created once and reused. It is bound to the places chain and saves through
    // gravaLocal.
    if (!m_janelaLocal) {
        m_janelaLocal = new TF_TelemarketingLocalEntrega(*m_locais, [this] { return gravaLocal(); }, this);
    }
    fw::ModalRunner::exec(m_janelaLocal);
}

void TF_TelemarketingDetalhesCliente::excluirLocal()
{
    db::ClientDataSet& l = m_locais->cds();
    if (l.recordCount() == 0)
        return;
    // Nothing is removed unless the user answers Yes. A conflict is reported as a warning and the
    // row stays.
    if (fw::Dialogs::question(QString(), QStringLiteral("Deseja excluir registro?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    try {
        cad::excluiLinha(m_conn, l, QStringLiteral("VELNO_FIN.LOCAL_ENTREGA"), QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"),
                         QStringLiteral("O local de entrega"));
    } catch (const cad::ConflitoCadastro& e) {
        fw::Dialogs::warning(QString(), e.message(), QMessageBox::Ok);
    }
}
