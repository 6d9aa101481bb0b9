/*
 * Customer profile window. It owns a TDMTelemarketing data module, built with dialog-based session
 * prompts, and a PainelPerfilCliente panel bound to that module. The caller runs
 * carregaTelemarketingPerfilCliente, which stores the customer's keys, sizes the window, loads the
 * profile through abrePerfilCliente and shows the window modally; FormShow then reopens the recent
 * purchases and resets the pages. Order cancellation goes through a replaceable callback, and the
 * purchase list is read again afterwards.
 */
#include "attendance/TF_TelemarketingPerfilCliente.h"

#include "attendance/DialogSessionPrompts.h"
#include "attendance/PainelPerfilCliente.h"
#include "attendance/TF_TelemarketingPedidoCancelamento.h"
#include "db/ClientDataSet.h"
#include "db/SharedRoutines.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/Dialogs.h"
#include "sales/AtendimentoPerfil.h"
#include "sales/PerfilCliente.h"
#include "sales/TDMTelemarketing.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

using sales::atendimento::OrigemLimite;

// m_dm is built from *m_prompts, so m_prompts must be declared before m_dm for it to exist when
// m_dm is initialised.
TF_TelemarketingPerfilCliente::TF_TelemarketingPerfilCliente(db::Connection& conn, QWidget* parent)
    : TCF_Single_Form7(parent), m_conn(conn), m_prompts(std::make_unique<attendance::DialogSessionPrompts>()),
      m_dm(std::make_unique<sales::TDMTelemarketing>(conn, *m_prompts, sales::DMOwner::PerfilCliente))
{
    setObjectName(QStringLiteral("F_TelemarketingPerfilCliente"));
    setWindowTitle(QStringLiteral("Perfil do Cliente"));
    setResizable(true);
    // With Enter navigation off, Return and Enter are left to previewKeyPress.
    setEnterNavigation(false);
    // No title-bar buttons until the customer is loaded.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    auto* lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(2, 2, 2, 2);
    pnlPerfil = new attendance::PainelPerfilCliente(*m_dm, clientArea());
    lay->addWidget(pnlPerfil);

    pnlPerfil->listarTodasCompras = [this] {
        // Listing all purchases resets m_quantidade to 0, and the next reabreUltimasCompras passes
        // that count.
        m_quantidade = 0;
        sales::atendimento::listaTodasCompras(*m_dm, m_codigoCliente);
    };
    // The receivables follow their two boxes, however a box changes.
    for (QCheckBox* b : {pnlPerfil->cb_Liquidados, pnlPerfil->cb_EmAberto})
        connect(b, &QCheckBox::toggled, this, fw::guarded([this] {
                    // Nothing reopens before the receivables dataset is active, so a toggle during
                    // setup runs no query.
                    if (!m_dm->cds(u"TitulosReceber").isActive())
                        return;
                    fw::BusyCursor busy;
                    sales::perfil::reabreTitulos(*m_dm, m_codigoCliente, m_codigoEmpresa,
                                                 pnlPerfil->cb_Liquidados->isChecked(),
                                                 pnlPerfil->cb_EmAberto->isChecked());
                }));
    // The cancellation window, without owner, unless a caller hands in another.
    setCancelamento([this](double pedido, QWidget*) { TF_TelemarketingPedidoCancelamento::cancelaPedido(m_conn, pedido); });
    setFormShow([this] { FormShow(); });
}

TF_TelemarketingPerfilCliente::~TF_TelemarketingPerfilCliente()
{
    // The panel binds to the instance's datasets: it goes first.
    delete pnlPerfil;
    // Nulled so changeEvent, which checks pnlPerfil, leaves the deleted panel alone for the rest
    // of destruction.
    pnlPerfil = nullptr;
}

void TF_TelemarketingPerfilCliente::setCancelamento(Cancelamento cancelamento)
{
    // An empty callback also removes the panel's cancel action.
    m_cancelamento = std::move(cancelamento);
    if (m_cancelamento)
        pnlPerfil->setCancelarPedido([this](double pedido) { cancelarPedido(pedido); });
    else
        pnlPerfil->setCancelarPedido({});
}

void TF_TelemarketingPerfilCliente::carregaTelemarketingPerfilCliente(double codigoCliente, int quantidade,
                                                                      double codigoEmpresa, const QString& cnpj,
                                                                      const QString& cnpjMatriz)
{
    m_codigoCliente = codigoCliente;
    m_quantidade = quantidade;
    m_codigoEmpresa = codigoEmpresa;
    m_cnpj = cnpj;
    m_cnpjMatriz = cnpjMatriz;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        resize(s->availableGeometry().width(), std::max(height(), s->availableGeometry().height() * 4 / 5));
    // Loaded before the window flags change; setWindowFlags hides a widget, so showModal has to
    // follow it.
    carrega();
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    showModal();
}

void TF_TelemarketingPerfilCliente::carrega()
{
    fw::BusyCursor busy;
    // The session's company drives the graphs and the automatic-cut band.
    m_empresaSessao = db::EmpresaAtual(m_conn);
    sales::atendimento::ClientePerfil c;
    c.codigoCliente = m_codigoCliente;
    c.codigoEmpresa = m_codigoEmpresa;
    c.cgc = m_cnpj;
    c.cgcMatriz = m_cnpjMatriz;
    c.quantidadeUltimasCompras = m_quantidade;
    // The receivables load with the two boxes' current states.
    c.liquidados = pnlPerfil->cb_Liquidados->isChecked();
    c.abertos = pnlPerfil->cb_EmAberto->isChecked();
    const sales::atendimento::PerfilCarregado p = sales::atendimento::abrePerfilCliente(*m_dm, c);
    // The limit panel follows the head office's CNPJ as given; the credit
    // summary and graphs cover the chain only when it is not blank.
    pnlPerfil->mostraLimite(sales::atendimento::painelLimite(m_cnpjMatriz.isEmpty() ? OrigemLimite::Cliente
                                                                                     : OrigemLimite::Rede));
    pnlPerfil->mostraAnaliseCredito(p.analiseCreditoExterna);
    pnlPerfil->setEmpresaGraficos(m_empresaSessao);
    pnlPerfil->atualizaTextos();
    const db::ClientDataSet& cliente = m_dm->cds(u"Cliente");
    const sales::perfil::MascarasDocumento m = sales::perfil::leMascaras(*m_dm);
    const int tipo = cliente.fieldIndex(u"TIPO_ENTIDADE");
    // The document is masked by entity type; it is blank when the field is absent or no customer
    // row was loaded.
    pnlPerfil->mostraDocumento(tipo >= 0 && !cliente.isEmpty()
                                   ? sales::perfil::mascaraDocumento(cliente.text(cliente.currentRow(), tipo), m.cnpj, m.cpf)
                                   : QString());
}

void TF_TelemarketingPerfilCliente::FormShow()
{
    fw::BusyCursor busy;
    reabreUltimasCompras();
    pnlPerfil->edtDescricao->clear();
    if (pnlPerfil->edtDescricao->isEnabled())
        pnlPerfil->edtDescricao->setFocus();
    // A negative band index is skipped. Otherwise the cuts band shows as corteAutomatico decides
    // for the session's company.
    if (pnlPerfil->bandaCortes >= 0)
        pnlPerfil->cxdbUltimasCompras->setBandVisible(
            pnlPerfil->bandaCortes, sales::perfil::corteAutomatico(*m_dm, m_empresaSessao));
    pnlPerfil->PageControlPerfil->setCurrentIndex(0);
    pnlPerfil->PageControlDetalhePerfil->setCurrentIndex(0);
    pnlPerfil->PageControlGraficos->setCurrentIndex(0);
}

void TF_TelemarketingPerfilCliente::reabreUltimasCompras()
{
    // Reopened with the customer, the count and sequential order 0.
    m_dm->chain(u"Q_UltimasCompras")
        .reopen({{QStringLiteral("CODIGO_CLIENTE"), m_codigoCliente},
                 {QStringLiteral("QTD"), m_quantidade},
                 {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}});
    pnlPerfil->setQuantidadeUltimasCompras(m_quantidade);
}

void TF_TelemarketingPerfilCliente::cancelarPedido(double sequencialPedido)
{
    // Only Yes goes on to cancel.
    if (fw::Dialogs::question(QStringLiteral("Confirmação"), sales::perfil::perguntaCancelarPedido())
        != QMessageBox::Yes)
        return;
    // The list is read again whatever the cancellation did.
    struct Relista {
        TF_TelemarketingPerfilCliente* f;
        ~Relista()
        {
            fw::guardEvent([this] { f->reabreUltimasCompras(); });
        }
    } relista{this};
    // No owner window is passed to the callback.
    m_cancelamento(sequencialPedido, nullptr);
}

bool TF_TelemarketingPerfilCliente::previewKeyPress(QKeyEvent* event)
{
    QLineEdit* descricao = pnlPerfil->edtDescricao;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return in the description box moves to the purchases grid. Anywhere else, Return acts
        // like Esc and puts the focus back in the description with its text selected; both keys
        // are consumed.
        if (focusWidget() == descricao) {
            pnlPerfil->cxdbUltimasCompras->setFocus();
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Escape:
        descricao->setFocus();
        descricao->selectAll();
        return true;
    default: break;
    }
    return TCF_Single_Form7::previewKeyPress(event);
}

void TF_TelemarketingPerfilCliente::changeEvent(QEvent* event)
{
    TCF_Single_Form7::changeEvent(event);
    // Becoming active: the first lower page and the first graph page (which
    // loads no graph while the purchases are shown).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && pnlPerfil) {
        pnlPerfil->PageControlDetalhePerfil->setCurrentIndex(0);
        pnlPerfil->PageControlGraficos->setCurrentIndex(0);
    }
}
