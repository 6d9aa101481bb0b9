/*
 * Prepares one new credit-limit request for a customer and shows the customer's credit situation
 * beside it. Two DMChain objects share the connection: m_solicitacao holds the request row that
 * the header texts and the amount edit are bound to, m_situacao the customer's and the chain's
 * credit figures. The caller runs dadosCliente before showing it, which fills the request and sets
 * the document labels. FormShow then reads the situation by the request's customer code and hides
 * the chain column when mostraRede rejects the head-office document. B_GravaClick commits the
 * bound edits, stores the reason and hands the row to sol::grava, accepting only when nothing is
 * refused.
 */
#include "attendance/TF_Solicita_Alteracao_Credito.h"

#include "attendance/DBText.h"
#include "sales/DMChain.h"
#include "sales/SolicitacaoCredito.h"

#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/DbControls.h"
#include "framework/Dialogs.h"
#include "framework/DisplayMask.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace sol = sales::solicitacao;
using attendance::DBText;

TF_Solicita_Alteracao_Credito::TF_Solicita_Alteracao_Credito(db::Connection& conn, QWidget* parent)
    : TCF_DetailGrid7(parent),
      m_conn(conn),
      m_solicitacao(std::make_unique<sales::DMChain>(conn, sol::qSolicitarCredito())),
      m_situacao(std::make_unique<sales::DMChain>(conn, sol::qSituacaoCliente()))
{
    setObjectName(QStringLiteral("F_Solicita_Alteracao_Credito"));
    setWindowTitle(QStringLiteral("Detalhes Solicitação Limite de Crédito"));
    // Both chains are prepared before any control below binds to their datasets.
    sol::preparaSolicitacao(*m_solicitacao);
    sol::preparaSituacao(*m_situacao);
    // No "new" action: the only request row is the one dadosCliente prepares.
    B_Novo->setVisible(false);
    mnuNovo->setEnabled(false);
    db::ClientDataSet* s = &m_solicitacao->cds();

    auto* raiz = new QVBoxLayout(clientArea());
    auto* cab = new QGridLayout;
    // Builds a framed read-only text bound to one field of ds; the object name keeps each text
    // findable by name.
    auto texto = [&](db::ClientDataSet* ds, const QString& campo, const QString& nome) {
        auto* t = new DBText(clientArea());
        t->setObjectName(nome);
        t->setDataField(ds, campo);
        t->setFrameShape(QFrame::StyledPanel);
        t->setMinimumWidth(110);
        return t;
    };
    cab->addWidget(new QLabel(QStringLiteral("Cliente")), 0, 0);
    cab->addWidget(texto(s, QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("dbCodigoCliente")), 0, 1);
    lblDocumento = new QLabel(QStringLiteral("CNPJ "), clientArea());
    lblDocumento->setObjectName(QStringLiteral("lblDocumento"));
    lblDocumentoValor = new QLabel(clientArea());
    lblDocumentoValor->setObjectName(QStringLiteral("lblDocumentoValor"));
    lblDocumentoValor->setFrameShape(QFrame::StyledPanel);
    lblDocumentoValor->setMinimumWidth(150);
    cab->addWidget(lblDocumento, 0, 2);
    cab->addWidget(lblDocumentoValor, 0, 3);
    lblNome = new QLabel(QStringLiteral("Razão Social "), clientArea());
    lblNome->setObjectName(QStringLiteral("lblNome"));
    cab->addWidget(lblNome, 1, 0);
    cab->addWidget(texto(s, QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("dbRazaoSocial")), 1, 1, 1, 3);
    cab->addWidget(new QLabel(QStringLiteral("Nome Fantasia")), 2, 0);
    cab->addWidget(texto(s, QStringLiteral("NOME_FANTAZIA"), QStringLiteral("dbNomeFantasia")), 2, 1, 1, 3);
    edtValorSolicitado = new fw::DBEdit(clientArea());
    edtValorSolicitado->setObjectName(QStringLiteral("edtVALOR_SOLICITADO"));
    edtValorSolicitado->setDataField(s, QStringLiteral("VALOR_SOLICITADO"));
    auto* lv = new QLabel(QStringLiteral("Limite Solicitado"));
    lv->setBuddy(edtValorSolicitado);
    cab->addWidget(lv, 3, 0);
    cab->addWidget(edtValorSolicitado, 3, 1);
    mmoMotivo = new QPlainTextEdit(clientArea());
    mmoMotivo->setObjectName(QStringLiteral("edtMOTIVO"));
    mmoMotivo->setFixedHeight(56);
    // Cuts the text to 128 characters after each change. setPlainText fires textChanged again, but
    // by then the text fits, so the second call changes nothing. Moving the cursor to the end
    // keeps typing where it was.
    connect(mmoMotivo, &QPlainTextEdit::textChanged, this, [this] {
        // The reason holds up to 128 characters.
        const QString t = mmoMotivo->toPlainText();
        if (t.size() > 128) {
            mmoMotivo->setPlainText(t.left(128));
            mmoMotivo->moveCursor(QTextCursor::End);
        }
    });
    auto* lm = new QLabel(QStringLiteral("Motivo"));
    lm->setBuddy(mmoMotivo);
    cab->addWidget(lm, 4, 0, Qt::AlignTop);
    cab->addWidget(mmoMotivo, 4, 1, 1, 3);
    raiz->addLayout(cab);

    auto* grupos = new QHBoxLayout;
    gbSituacao = new QGroupBox(QStringLiteral("Situação do Cliente"), clientArea());
    gbSituacao->setObjectName(QStringLiteral("gbSituacao"));
    auto* gs = new QGridLayout(gbSituacao);
    db::ClientDataSet* sit = &m_situacao->cds();
    gs->addWidget(new QLabel(QStringLiteral("Cliente")), 0, 1, Qt::AlignRight);
    lblRede = new QLabel(QStringLiteral("Rede"), gbSituacao);
    lblRede->setObjectName(QStringLiteral("lblRede"));
    gs->addWidget(lblRede, 0, 2, Qt::AlignRight);
    // Each row binds the same situation dataset twice, once per column; only "Limite p/ Pedido"
    // reads a separate chain field (VALOR_LIMITE_PEDIDO_REDE).
    const struct {
        const char* rotulo;
        const char* cliente;
        const char* rede;
    } linhas[] = {
        {"Limite Crédito", "VALOR_CREDITO_TOTAL", "VALOR_CREDITO_TOTAL"},
        {"Tolerância Categ.", "VALOR_TOLERANCIA_CTG", "VALOR_TOLERANCIA_CTG"},
        {"Débito", "VALOR_DEBITO_FINANCEIRO", "VALOR_DEBITO_FINANCEIRO"},
        {"Pedidos Pendentes", "VALOR_DEBITO_PED_EXIBICAO", "VALOR_DEBITO_PED_EXIBICAO"},
        {"Limite p/ Pedido", "VALOR_LIMITE_PEDIDO", "VALOR_LIMITE_PEDIDO_REDE"},
        {"Saldo", "VALOR_DISPONIVEL_EXIBICAO", "VALOR_DISPONIVEL_EXIBICAO"},
    };
    int l = 1;
    for (const auto& x : linhas) {
        gs->addWidget(new QLabel(QString::fromUtf8(x.rotulo)), l, 0);
        auto* c = texto(sit, QString::fromLatin1(x.cliente), QStringLiteral("dbCliente_") + QLatin1String(x.cliente));
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* r = texto(sit, QString::fromLatin1(x.rede), QStringLiteral("dbRede_") + QLatin1String(x.rede));
        r->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gs->addWidget(c, l, 1);
        gs->addWidget(r, l, 2);
        // The chain column's texts are kept so FormShow can hide them together with the "Rede"
        // caption.
        m_rede << r;
        ++l;
    }
    gs->addWidget(texto(sit, QStringLiteral("DESCRICAO_SITUACAO"), QStringLiteral("dbDescricaoSituacao")), l, 0, 1, 3);
    grupos->addWidget(gbSituacao, 3);

    gbEstaSolicitacao = new QGroupBox(QStringLiteral("Esta Solicitação"), clientArea());
    gbEstaSolicitacao->setObjectName(QStringLiteral("gbEstaSolicitacao"));
    auto* ge = new QGridLayout(gbEstaSolicitacao);
    ge->addWidget(new QLabel(QStringLiteral("Situação")), 0, 0);
    ge->addWidget(texto(s, QStringLiteral("INFO_SITUACAO"), QStringLiteral("dbInfoSituacao")), 0, 1);
    ge->addWidget(new QLabel(QStringLiteral("Solicitado Por")), 1, 0);
    ge->addWidget(texto(s, QStringLiteral("USUARIO"), QStringLiteral("dbUsuario")), 1, 1);
    ge->addWidget(texto(s, QStringLiteral("DATA_SITUACAO"), QStringLiteral("dbDataSituacao")), 2, 1);
    ge->addWidget(new QLabel(QStringLiteral("Aprovado Por")), 3, 0);
    ge->addWidget(texto(s, QStringLiteral("USUARIO_APROVACAO"), QStringLiteral("dbUsuarioAprovacao")), 3, 1);
    ge->setRowStretch(4, 1);
    grupos->addWidget(gbEstaSolicitacao, 2);
    raiz->addLayout(grupos);

    resize(640, 440);
    setFormShow([this] { FormShow(); });
}

TF_Solicita_Alteracao_Credito::~TF_Solicita_Alteracao_Credito() = default;

void TF_Solicita_Alteracao_Credito::dadosCliente(double ACodigoCliente)
{
    sol::preparaNovaSolicitacao(m_conn, *m_solicitacao, ACodigoCliente);
    // The person type comes from the row just prepared; it chooses the labels and the mask for the
    // document.
    aplicaRotulos(m_solicitacao->cds().fieldByName(QStringLiteral("TIPO_PESSOA")).asString());
}

void TF_Solicita_Alteracao_Credito::aplicaRotulos(const QString& tipoPessoa)
{
    // An unknown person type keeps the current labels and the previous mask.
    if (const auto r = sol::rotulosPorTipoPessoa(tipoPessoa)) {
        lblDocumento->setText(r->documento);
        lblNome->setText(r->nome);
        m_mascara = r->mascara;
    }
    // Without an active row with data the document shown is empty.
    const QString cgc = m_solicitacao->cds().isActive() && m_solicitacao->cds().recordCount() > 0
                            ? m_solicitacao->cds().fieldByName(QStringLiteral("CGC")).asString()
                            : QString();
    // Without a mask the raw document is shown.
    lblDocumentoValor->setText(m_mascara.isEmpty() ? cgc : fw::aplicaMascaraEdicao(m_mascara, cgc));
}

void TF_Solicita_Alteracao_Credito::FormShow()
{
    db::ClientDataSet& s = m_solicitacao->cds();
    // Nothing to show when no request was prepared, for example when dadosCliente was not run or
    // threw.
    if (!s.isActive() || s.recordCount() == 0)
        return;
    // The situation is read again for the request's customer every time the form shows.
    m_situacao->reopen({{QStringLiteral("CODIGO_CLIENTE"), s.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()}});
    // The chain column shows only when a situation row exists and mostraRede accepts its
    // CGC_MATRIZ.
    const bool rede = m_situacao->cds().recordCount() > 0
                      && sol::mostraRede(m_situacao->cds().fieldByName(QStringLiteral("CGC_MATRIZ")).value());
    lblRede->setVisible(rede);
    for (DBText* t : m_rede)
        t->setVisible(rede);
    attendance::refreshTexts(this);
    edtValorSolicitado->setFocus(Qt::OtherFocusReason);
}

void TF_Solicita_Alteracao_Credito::B_GravaClick()
{
    // Pending edits in the bound controls reach the dataset before the row is checked.
    fw::commitDataControls(this);
    db::ClientDataSet& s = m_solicitacao->cds();
    if (!s.isActive() || s.recordCount() == 0)
        return;
    // The reason memo is not bound, so its text is written by hand and the row has to be in edit
    // first.
    if (s.state() == db::DataSetState::Browse)
        s.edit();
    const QString motivo = mmoMotivo->toPlainText();
    // A blank or whitespace-only reason is stored as null; any other text is stored as typed,
    // untrimmed.
    s.fieldByName(QStringLiteral("MOTIVO")).setValue(motivo.trimmed().isEmpty() ? QVariant() : QVariant(motivo));
    try {
        sol::grava(m_conn, s);
    } catch (const sol::RecusaSolicitacao& r) {
        // The refusal names the field at fault: focus goes to the reason for MOTIVO and to the
        // amount for any other field, and the dialog stays open.
        fw::Dialogs::warning(QString(), r.recusa.mensagem, QMessageBox::Ok);
        if (r.recusa.campo == QStringLiteral("MOTIVO"))
            mmoMotivo->setFocus(Qt::OtherFocusReason);
        else
            edtValorSolicitado->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only a stored request closes the dialog with accept.
    accept();
}
