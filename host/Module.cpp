#include "host/Module.h"
#include "host/ClockCheck.h"
#include "host/ParamText.h"

#include "db/Dialect.h"
#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "framework/ModalRunner.h"
#include "framework/PesquisaGlobal.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/TF_TelemarketingConsultaPedido.h"
#include "attendance/FinalizacaoJanela.h"
#include "attendance/TF_TelemarketingAtendimento.h"
#include "attendance/TF_TelemarketingListaCortesProdutos.h"
#include "attendance/TF_TelemarketingPedidoCancelamento.h"
#include "attendance/TF_TelemarketingUltimasComprasProduto.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "attendance/TF_Solicita_Alteracao_Credito.h"
#include "attendance/TF_TelemarketingDetalhesCliente.h"
#include "attendance/TF_TelemarketingTelefoneEntidade.h"
#include "attendance/TF_TelemarketingPerfilCliente.h"

#include "registration/DigitosInscricao.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QDialog>
#include <QLocale>
#include <QTimer>

namespace host {

Q_LOGGING_CATEGORY(lcModule, "velno.host.module")

namespace {
int g_argc = 1;
char g_arg0[] = "velno-telemarketing";
char* g_argv[] = {g_arg0, nullptr};

void acrescenta(void* destino, const char* dados, size_t tamanho)
{
    static_cast<QByteArray*>(destino)->append(dados, qsizetype(tamanho));
}

// What a host's lookup answered besides a result: its silent abort ends the
// save; an error refuses it with the host's text.
void trataRetorno(int r, const QByteArray& erro)
{
    if (r == VELNO_CONSULTA_ABORTADA)
        fw::abortSilently();
    if (r == VELNO_CONSULTA_ERRO || r < -1 || r > 1)
        throw sales::RecusaCabecalho(erro.isEmpty() ? QStringLiteral("A consulta da inscrição estadual falhou.")
                                                    : QString::fromUtf8(erro));
}

// The host's lookups as the call window's actions, shown over the newest
// call window. A number whose check digits fail is never handed to the
// host: the agent is told at once and it counts as not consulted.
void usaConsultasDoHost(attendance::AcoesAtendimento& acoes, const VelnoConsultasInscricao& t)
{
    if (t.consultaIE)
        acoes.consultaIE = [t](const QString& uf, const QString& inscricao, QByteArray& pagina, QString& situacao) {
            QByteArray texto, erro;
            pagina.clear();
            situacao.clear();
            const auto conferencia = registration::DigitosInscricao::confere(uf, inscricao);
            if (conferencia.recusada()) {
                const QString aviso = registration::DigitosInscricao::mensagem(uf, inscricao, conferencia);
                qCWarning(lcModule) << "state registration not consulted:" << aviso;
                fw::Dialogs::warning(QStringLiteral("Atenção"), aviso);
                return -1;
            }
            const int r = t.consultaIE(t.contexto, TF_TelemarketingAtendimento::current(), uf.toUtf8().constData(),
                                       inscricao.toUtf8().constData(), &acrescenta, &pagina, &texto, &erro);
            trataRetorno(r, erro);
            situacao = QString::fromUtf8(texto);
            return r;
        };
    if (t.consultaMarchant)
        acoes.consultaMarchant = [t](const sales::cabecalho::PedidoConsulta& p) {
            const VelnoPedidoConsulta pedido{p.codigoCliente, p.codigoRepresentante, p.sequencialPedido, p.codigoEmpresa};
            int consultou = 0, habilitados = 0;
            QByteArray erro;
            const int r = t.consultaMarchant(t.contexto, TF_TelemarketingAtendimento::current(), &pedido, &consultou,
                                             &habilitados, &acrescenta, &erro);
            trataRetorno(r, erro);
            return sales::cabecalho::ContagemMarchant{consultou, habilitados};
        };
}
} // namespace

void consultasDoHost(attendance::AcoesAtendimento& acoes)
{
    if (const VelnoConsultasInscricao* t = Module::instance().consultasInscricao())
        usaConsultasDoHost(acoes, *t);
}

worklist::JanelasCliente janelasCliente()
{
    worklist::JanelasCliente j;
    j.atender = [](TF_Telemarketing& f, const worklist::InicioChamada& i) {
        attendance::ContextoAtendimento c;
        c.codigoCliente = i.codigoCliente;
        c.codigoEmpresa = i.codigoEmpresa;
        c.descNomeCliente = i.descNomeCliente;
        c.codigoRepresentante = i.codigoRepresentante;
        c.cgc = i.cgc;
        c.cgcMatriz = i.cgcMatriz;
        c.idEntidade = i.idEntidade;
        c.idAtendimentoCallcenter = i.idAtendimentoCallcenter;
        c.inicioAtendimento = i.inicioAtendimento;
        // The work list outlives its modal call window.
        c.agenteAlterado = [&f](double agente) { f.codigoRepresentante = agente; };
        // "&Finalizar" and the window's close: the order's completion and
        // the closing occurrence, with the work list's parameters.
        attendance::AcoesAtendimento acoes;
        acoes.encerrar = [&f](TF_TelemarketingAtendimento& janela) {
            attendance::ParametrosEncerramento p;
            p.permiteFinalizarVendaSemFecharPedido = f.permiteFinalizarVendaSemFecharPedido() == 1;
            p.idOcorrenciaCancelamento = f.F_Busca_Ocorrencia_Cancelamento();
            return attendance::encerrarAtendimento(janela, p);
        };
        consultasDoHost(acoes);
        // "&Cortes" and "&Últimas Compras": modal windows over the call.
        acoes.cortes = &attendance::abreListaCortes;
        acoes.ultimasComprasProduto = &attendance::abreUltimasComprasProduto;
        // "Contatos" and "Endereços": one window of each per call, shown
        // without blocking it and released with it; each reloads when shown.
        acoes.contatos = [](TF_TelemarketingAtendimento& janela) -> QWidget* {
            auto* w = janela.findChild<TF_TelemarketingTelefoneEntidade*>();
            if (!w)
                w = new TF_TelemarketingTelefoneEntidade(db::sharedConnection(), janela.contexto().idEntidade, &janela);
            w->habilitaCadastro(janela.permissao_cadastro);
            return w;
        };
        acoes.enderecos = [](TF_TelemarketingAtendimento& janela) -> QWidget* {
            auto* w = janela.findChild<TF_TelemarketingDetalhesCliente*>();
            if (!w)
                w = new TF_TelemarketingDetalhesCliente(db::sharedConnection(), janela.contexto().codigoCliente, &janela);
            return w;
        };
        // A resumed call opens the order it left.
        const bool retomada = i.sequencialPedidoRetomado > 0;
        TF_TelemarketingAtendimento::atender(db::sharedConnection(), c, retomada ? QStringLiteral("Edit") : QStringLiteral("Insert"),
                                             i.sequencialPedidoRetomado, acoes, &f);
    };
    j.registrarOcorrencia = [](TF_Telemarketing& f, const sales::ContextoOcorrencia& ctx) {
        auto dlg = std::make_unique<TF_TelemarketingFinalizar>(&f);
        return dlg->registrarOcorrencia(ctx);
    };
    j.solicitarCredito = [](TF_Telemarketing& f, double codigoCliente) {
        auto w = std::make_unique<TF_Solicita_Alteracao_Credito>(db::sharedConnection(), &f);
        w->dadosCliente(codigoCliente);
        w->showModal();
    };
    j.perfilCliente = [](TF_Telemarketing& f, const worklist::PerfilSolicitado& p) {
        auto w = std::make_unique<TF_TelemarketingPerfilCliente>(db::sharedConnection(), &f);
        w->carregaTelemarketingPerfilCliente(p.codigoCliente, 10, db::EmpresaAtual(db::sharedConnection()), p.cgc,
                                             p.cgcMatriz);
    };
    return j;
}

Module& Module::instance()
{
    static Module m;
    return m;
}

void Module::ensureApplication()
{
    // The module lives inside the host's process: it uses the host's
    // application object when there is one and makes its own otherwise.
    if (!QCoreApplication::instance())
        m_ownApp = std::make_unique<QApplication>(g_argc, g_argv);
}

void Module::createSearchDialogs()
{
    if (m_pesquisa7 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Shared search dialogs on the module's connection: hidden until a
    // window asks for a look-up.
    m_pesquisa7 = new TF_PesquisaGlobal7(m_global->DBXConnection());
    m_pesquisa7->setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    m_pesquisaXE = new TF_PesquisaGlobalXE(m_global->DBXConnection());
    m_pesquisaXE->setObjectName(QStringLiteral("F_PesquisaGlobalXE"));
}

void Module::start()
{
    if (m_started)
        return;
    m_global = std::make_unique<db::TGlobal_Library>();
    db::TGlobal_Library::setInstance(m_global.get());
    // After an automatic reconnection the agent is told once, whichever
    // window was at work, when the interrupted action has ended (the call
    // window re-reads its items itself).
    m_global->DBXConnection().onReconectado([](db::Connection&) {
        static bool avisoPendente = false;
        if (avisoPendente || !QCoreApplication::instance())
            return;
        avisoPendente = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            avisoPendente = false;
            fw::Dialogs::information(QStringLiteral("Atenção"), db::Connection::avisoReconexao());
        });
    });
    createSearchDialogs(); // now if the host already runs a GUI, else at DBSyncXE
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_started = true;
}

void Module::DBSyncXE(const QByteArray& paramText)
{
    start();
    ensureApplication();
    createSearchDialogs();
    const ParamText p = ParamText::parse(paramText);
    db::Connection& c = m_global->DBXConnection();
    db::ConnectionParams cp;
    cp.server = p.value(QStringLiteral("SERVER NAME"));
    cp.user = p.value(QStringLiteral("USER NAME"));
    cp.password = p.value(QStringLiteral("PASSWORD"));
    cp.extra.insert(QStringLiteral("DEFAULT COMPANY"), p.value(QStringLiteral("DEFAULT COMPANY")));
    c.close();
    c.setParams(cp);
    c.open();
}

void Module::SetEmpresa(double empresa)
{
    db::defineEmpresa(db::sharedConnection(), empresa);
}

void Module::Ex_F_Telemarketing(bool modal)
{
    auto w = std::make_unique<TF_Telemarketing>();
    w->setJanelasCliente(janelasCliente());
    worklist::JanelasVendas vendas;
    vendas.consultar = [](TF_Telemarketing& f, double pedido, double empresa) {
        TF_TelemarketingConsultaPedido::consultar(db::sharedConnection(), pedido, empresa, &f);
    };
    // The cancellation is opened without an owner, as the ERP does.
    vendas.cancelar = [](TF_Telemarketing&, double pedido) {
        TF_TelemarketingPedidoCancelamento::cancelaPedido(db::sharedConnection(), pedido);
    };
    // "Alterar o Pedido": the call window in Edit mode on the reopened order.
    vendas.alterar = janelasCliente().atender;
    w->setJanelasVendas(vendas);
    const QDateTime server = db::DataHoraServidor(db::sharedConnection());
    const QDateTime local = localClock();
    if (modal) {
        if (clockTooFarApart(server, local)) {
            fw::Dialogs::warning(QStringLiteral("Atenção"), QString::fromUtf8(clockWarningText()));
            return;
        }
        fw::ModalRunner::exec(w.get());
        return; // destroyed here, as the modal opening promises
    }
    // Closing a modeless work list only hides it; the module releases it
    // at exit.
    w->show();
    m_modeless.append(w.release());
}

void Module::instalaConsultasInscricao(const VelnoConsultasInscricao* consultas)
{
    if (!consultas) {
        m_consultas.reset();
        return;
    }
    if (consultas->tamanho < sizeof(VelnoConsultasInscricao))
        throw std::runtime_error("VelnoInstalaConsultasInscricao: tabela de consultas de outra versão.");
    m_consultas = *consultas;
}

void Module::LibExit()
{
    m_consultas.reset();
    for (auto& w : m_modeless)
        delete w.data();
    m_modeless.clear();
    delete m_pesquisaXE;
    m_pesquisaXE = nullptr;
    delete m_pesquisa7;
    m_pesquisa7 = nullptr;
    db::TGlobal_Library::setInstance(nullptr);
    m_global.reset();
    m_started = false;
    m_ownApp.reset();
}

} // namespace host
