// The load simulation: N agents at once, each its own process, connection
// and login, working calls from its own work list through the window-free
// sales core (LoadAgente.h), while the controller (this process) hosts the
// fake checkout service with a share of slow, failing and timed-out answers,
// ends agents' database sessions at random, and at the end audits every
// order against what the agents saw confirmed. Loopback and the cluster's
// unix socket only.
//
// Figures, one "name: value unit" line each: load_agents, load_calls,
// load_calls_per_min, load_item_add_p50_ms, load_item_add_p95_ms,
// load_finalize_p95_ms, load_lost_items, load_duplicate_ids,
// load_deadlocks_unhandled, load_errors_shown, then the outcomes and the
// audit's details. Exit code 0 only when the audit found nothing lost,
// nothing doubled, no unhandled deadlock, no order in a state its agent did
// not see, no card order paid that the service did not pay, and every agent
// ended normally.
//
// The run works on its own copy of a database of the cluster
// (--source, default velno when the cluster has it, else velno_template),
// named by --db (default velno_load), made again at every run and dropped at
// the end unless --keep. Its agents are logins carga01.. (codes 501..),
// given the terms, charge types and customers of the agent who sells the
// company's standard table.
//
// Needs VELNO_TEST_PGHOST, VELNO_ADMIN_PASSWORD_FILE and
// VELNO_ROLE_PASSWORD_FILE of a cluster (bench/load.sh sets them).
#include "bench/BenchSupport.h"
#include "bench/LoadAgente.h"
#include "bench/LoadBanco.h"
#include "bench/LoadEventos.h"
#include "CieloCheckout.h"
#include "db/Decimal.h"
#include "tools/FakeCheckoutServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Agent k of the run gets code 500 + k. The queries below pick the run's own orders with
// CODIGO_REPRESENTANTE greater than this base.
constexpr int kCodigoBase = 500;
// Exit code used when no cluster is configured outside CI.
constexpr int kSemCluster = 77; // the test's "skipped"

// Nearest-rank percentile on a sorted copy: index ceil(p·n) − 1, clamped into the vector. For 20
// values, p = 0.95 gives index 18 and p = 0.5 gives index 9. An empty vector gives 0.
double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t k = std::size_t(std::ceil(p * double(v.size())));
    return v[std::min(v.size() - 1, k == 0 ? 0 : k - 1)];
}

// Twenty characters drawn from the set by the run's generator, so the same seed draws the same
// passwords. sizeof − 2 drops the terminating NUL from the range.
QString senhaAleatoria(std::mt19937& rng)
{
    static const char kLetras[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString s;
    for (int i = 0; i < 20; ++i)
        s.append(QLatin1Char(kLetras[std::uniform_int_distribution<int>(0, int(sizeof kLetras) - 2)(rng)]));
    return s;
}

// Run settings. main overwrites every field from the command line, whose defaults match these.
struct Opcoes {
    int agentes = 50;
    int chamadas = 10;
    quint32 semente = 20251217;
    QString banco = QStringLiteral("velno_load");
    QString origem;
    int pausaMs = 150;
    int prazoS = 540;
    int encerraCadaMs = 2500; // a backend ended this often (0: never)
    // Share of an agent's orders paid by card, handed to each agent process.
    double partCartao = 0.4;
    // Share of item steps in which a colleague holds the order, handed to each agent process.
    double partContencao = 0.01;
    // Time-out of the agents' payment requests and of the payment-history queries. The timed-out
    // fault's delay is set 1500 ms past it.
    int timeoutCartaoMs = 3000;
    bool manter = false;
    QString log;
};

// One load agent: login carga01.., its random password and code kCodigoBase + k.
struct Agente {
    QString login, senha;
    qint64 codigo = 0;
};

// What the agents reported, gathered as their lines arrive.
struct Relato {
    std::vector<double> itens, finalizacoes;
    // Split by whether the report flagged a card order.
    std::vector<double> finalizacoesBoleto, finalizacoesCartao; // completed ones only
    int chamadas = 0, mostrados = 0, divergencias = 0;
    // Outcome kind from each "outcome" line, mapped to its count. The "deadlock" count enters the
    // exit code.
    QMap<QString, int> desfechos;
    QMap<qint64, double> iniciados;      // order -> attendance
    // A later "order" line for the same order replaces the earlier one.
    QMap<qint64, QJsonObject> pedidos;   // order -> as its agent left it
};

// executa copies the database and prepares the agents and the fake service. It then runs the agent
// processes, records payments, and audits and prints. m_admin and m_servico point at objects local
// to executa and are set only while those steps run.
class Controlador : public QObject {
public:
    // The generator seeded from the run's seed drives the passwords, the sessions ended and the
    // payments drawn.
    explicit Controlador(const Opcoes& o) : m_o(o), m_rng(o.semente) {}

    // Returns 0 when the audit is clean, 1 when it is not, 2 on bad settings, and kSemCluster (or
    // 2 under CI) without a cluster. Exceptions go up to main, which turns them into 1.
    int executa()
    {
        const QString host = qEnvironmentVariable("VELNO_TEST_PGHOST");
        const QString senhaAdmin = bench::firstLine(qEnvironmentVariable("VELNO_ADMIN_PASSWORD_FILE"));
        if (host.isEmpty() || senhaAdmin.isEmpty()) {
            std::fprintf(stderr, "load_sim: VELNO_TEST_PGHOST and VELNO_ADMIN_PASSWORD_FILE of a cluster are needed\n");
            // Without a cluster the test is skipped, except under CI.
            return qEnvironmentVariable("CI") == QLatin1String("true") ? 2 : kSemCluster;
        }
        // The database names are pasted into DROP and CREATE DATABASE text, where identifiers
        // cannot be bound as parameters.
        if (!load::identificadorSeguro(m_o.banco) || (!m_o.origem.isEmpty() && !load::identificadorSeguro(m_o.origem))) {
            std::fprintf(stderr, "load_sim: database names are letters, digits and underscores\n");
            return 2;
        }
        m_host = host;
        {
            // Connected to the postgres database rather than to the copy, which is dropped and
            // created here.
            load::Admin raiz(host, QStringLiteral("postgres"), senhaAdmin);
            // With no --source, velno is copied when the cluster has it, else velno_template.
            if (m_o.origem.isEmpty())
                m_o.origem = raiz.valor(QStringLiteral("SELECT datname FROM pg_database WHERE datname = 'velno'")).isEmpty()
                                 ? QStringLiteral("velno_template")
                                 : QStringLiteral("velno");
            // FORCE ends any sessions still connected to an earlier copy of the same name.
            raiz.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_o.banco));
            // The copy waits for others who are copying the same database.
            for (int tentativa = 0;; ++tentativa) {
                try {
                    raiz.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_o.banco, m_o.origem));
                    break;
                } catch (const std::runtime_error&) {
                    if (tentativa >= 40)
                        throw;
                    QThread::msleep(500);
                }
            }
        }
        int rc = 0;
        {
            // admin is connected to the copy. m_admin and m_servico are cleared before admin and
            // servico go out of scope at the end of this block.
            load::Admin admin(host, m_o.banco, senhaAdmin);
            m_admin = &admin;
            preparaAgentes(admin);
            fakecheckout::FakeCheckoutServer servico;
            if (servico.start() == 0)
                throw std::runtime_error("fake checkout service did not start");
            // Points API 1 at the fake service and clears the stored token and its validity.
            admin.exec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = $1, token = NULL, validade_token = NULL"
                                      " WHERE id_integracao_api = 1"),
                       {servico.baseUrl()});
            // The faults are in place before any agent starts.
            preparaFalhas(servico);
            m_servico = &servico;

            // Agents first, then the payment round on the links they made, then the audit, which
            // reads the payment statuses the round recorded.
            rodaAgentes();
            rodadaPagamentos(servico);
            rc = auditaEImprime(admin, servico);
            m_admin = nullptr;
            m_servico = nullptr;
        }
        // A fresh connection to postgres, since the copy's connection closed at the end of the
        // block above.
        if (!m_o.manter) {
            load::Admin raiz(host, QStringLiteral("postgres"), senhaAdmin);
            raiz.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_o.banco));
        }
        return rc;
    }

private:
    // The agent who sells the company's standard table lends the run's
    // agents its terms and its customers; the customers' limits are raised
    // so that a few hundred orders fit.
    void preparaAgentes(load::Admin& a)
    {
        // The donor is an agent of company 1, employed by it, selling a non-cancelled UN table and
        // having at least one live customer. Among those, the table with the most positively
        // priced items wins, with ties broken by table and then agent code.
        const auto doador = a.linhas(QStringLiteral(
            "SELECT TR.CODIGO_REPRESENTANTE FROM VELNO_VEN.TABELA_PRECO T\n"
            "  JOIN VELNO_VEN.TABELA_PRECO_REPRESENTANTE TR ON TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO\n"
            "  JOIN VELNO_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = TR.CODIGO_REPRESENTANTE\n"
            "  JOIN VELNO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = R.ID_ENTIDADE AND F.CODIGO_EMPRESA = 1\n"
            " WHERE T.CODIGO_EMPRESA = 1 AND COALESCE(T.CANCELADO, 0) = 0 AND T.TIPO_PRECO = 'UN'\n"
            "   AND EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR\n"
            "                WHERE CR.CODIGO_REPRESENTANTE = TR.CODIGO_REPRESENTANTE AND CR.DATA_EXCLUSAO IS NULL)\n"
            " ORDER BY (SELECT COUNT(*) FROM VELNO_VEN.ITEM_PRECO IP\n"
            "            WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO AND IP.PRECO > 0) DESC,\n"
            "          T.SEQUENCIAL_TABELA_PRECO, TR.CODIGO_REPRESENTANTE\n"
            " FETCH FIRST 1 ROWS ONLY"));
        if (doador.isEmpty())
            throw std::runtime_error("no agent of company 1 sells a standard table to customers");
        const QString d = doador.first().first();
        // A Postgres array literal such as "{1,2,3}" of the donor's live customers, passed as text
        // and cast to numeric[] in the statements below.
        const QString clientes = a.valor(QStringLiteral(
            "SELECT '{' || string_agg(CAST(CR.CODIGO_CLIENTE AS text), ',') || '}'\n"
            "  FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CR.CODIGO_CLIENTE\n"
            " WHERE CR.CODIGO_REPRESENTANTE = CAST($1 AS numeric) AND CR.DATA_EXCLUSAO IS NULL"),
                                         {d});
        a.exec(QStringLiteral("UPDATE VELNO_FIN.CLIENTE SET LIMITE_CREDITO = 999999999, LIMITE_PEDIDO = 999999999\n"
                              " WHERE CODIGO_CLIENTE = ANY (CAST($1 AS numeric[]))"),
               {clientes});
        // Tables whose donor rows are copied to every run agent.
        static const char* const kTermos[] = {"velno_ven.tabela_preco_representante", "velno_ven.categoria_pedido_representante",
                                              "velno_fin.especie_cobranca_repres", "velno_ven.linha_representante",
                                              "velno_ven.campanha_fifo_representante"};
        // k starts at 1, so codes are 501.. and logins carga01.. (two digits, zero-padded; the
        // 100th is carga100).
        for (int k = 1; k <= m_o.agentes; ++k) {
            Agente ag;
            ag.codigo = kCodigoBase + k;
            ag.login = QStringLiteral("carga%1").arg(k, 2, 10, QLatin1Char('0'));
            ag.senha = senhaAleatoria(m_rng);
            const QStringList cod{QString::number(ag.codigo), ag.login};
            // Called in this order for each agent, with code, login and name. Only cria_agente
            // receives the password.
            a.exec(QStringLiteral("SELECT velno_setup.insere_agente(CAST($1 AS integer), $2, $3, 1, false)"),
                   {cod.at(0), ag.login, QStringLiteral("Agente de Carga %1").arg(k)});
            a.exec(QStringLiteral("SELECT velno_setup.insere_setup_entidade(CAST($1 AS integer), $2, false)"), cod);
            a.exec(QStringLiteral("SELECT velno_setup.cria_agente($1, $2)"), {ag.login, ag.senha});
            // Each donor row becomes jsonb, its codigo_representante is replaced by the new code,
            // and it is turned back into a row of the same table. ON CONFLICT DO NOTHING skips
            // rows already present.
            for (const char* t : kTermos)
                a.exec(QStringLiteral("INSERT INTO %1 SELECT (jsonb_populate_record(NULL::%1, to_jsonb(x)\n"
                                      "        || jsonb_build_object('codigo_representante', CAST($1 AS integer)))).*\n"
                                      "  FROM %1 x WHERE x.codigo_representante = CAST($2 AS numeric) ON CONFLICT DO NOTHING")
                           .arg(QLatin1String(t)),
                       {cod.at(0), d});
            // Charge types 1 and 3 are given to every agent whether or not the donor had them.
            a.exec(QStringLiteral("INSERT INTO VELNO_FIN.ESPECIE_COBRANCA_REPRES (CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA)\n"
                                  "VALUES (CAST($1 AS numeric), 1), (CAST($1 AS numeric), 3) ON CONFLICT DO NOTHING"),
                   {cod.at(0)});
            // Every live customer of the donor is linked to the agent as of the database's current
            // date.
            a.exec(QStringLiteral("INSERT INTO VELNO_FIN.CLIENTE_REPRESENTANTE (CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_INCLUSAO)\n"
                                  "SELECT C, CAST($1 AS numeric), velno.sysdate() FROM unnest(CAST($2 AS numeric[])) C"),
                   {cod.at(0), clientes});
            m_agentes.append(ag);
        }
    }

    // Slow, failing and timed-out answers for a share of the payment-link
    // creations.
    void preparaFalhas(fakecheckout::FakeCheckoutServer& s)
    {
        // The fault seed is the run's seed, so a repeat run can draw the same faults.
        s.setFaultSeed(m_o.semente);
        // Shares of "create" requests: 10% answered after 600 ms, 5% with status 500 and a JSON
        // body, and 5% delayed to timeout + 1500 ms (4500 ms with the default 3000), past the
        // agents' time-out.
        fakecheckout::Fault lento;
        lento.passThrough = true;
        lento.delayMs = 600;
        s.addShareFault(QStringLiteral("create"), 0.10, lento);
        fakecheckout::Fault erro;
        erro.status = 500;
        erro.body = fakecheckout::Fault::Body::Json;
        s.addShareFault(QStringLiteral("create"), 0.05, erro);
        fakecheckout::Fault semResposta;
        semResposta.passThrough = true;
        semResposta.delayMs = m_o.timeoutCartaoMs + 1500;
        s.addShareFault(QStringLiteral("create"), 0.05, semResposta);
    }

    // Starts one child of this same executable per agent in agent mode. A local event loop runs
    // until every child has finished, either by itself or killed at the time limit.
    void rodaAgentes()
    {
        QElapsedTimer relogio;
        relogio.start();
        QEventLoop laco;
        int vivos = 0;
        for (int k = 0; k < m_agentes.size(); ++k) {
            const Agente& ag = m_agentes.at(k);
            // Each agent's colleague is the next one; the last wraps to the first, and a lone
            // agent is its own colleague.
            const Agente& viz = m_agentes.at((k + 1) % m_agentes.size());
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Both passwords travel in the child's environment, not among its arguments.
            env.insert(QStringLiteral("VELNO_LOAD_SENHA"), ag.senha);
            env.insert(QStringLiteral("VELNO_LOAD_SENHA_VIZINHO"), viz.senha);
            p->setProcessEnvironment(env);
            if (!m_o.log.isEmpty())
                p->setStandardErrorFile(m_o.log, QIODevice::Append);
            else
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Only whole lines are read; a partial line waits for the next signal. Each line is
            // parsed by load::evento and tallied by registra.
            connect(p, &QProcess::readyReadStandardOutput, this, [this, p] {
                while (p->canReadLine())
                    registra(load::evento(p->readLine().trimmed()));
            });
            // Drains the lines left in the buffer, counts a crash or non-zero exit as a failed
            // agent, and the last child to finish quits the loop.
            connect(p, &QProcess::finished, this, [this, p, &vivos, &laco](int code, QProcess::ExitStatus st) {
                while (p->canReadLine())
                    registra(load::evento(p->readLine().trimmed()));
                if (st != QProcess::NormalExit || code != 0)
                    ++m_agentesComFalha;
                if (--vivos == 0)
                    laco.quit();
            });
            // Each agent's seed is the run's seed plus k·7919, so the agents differ from each
            // other while a run with the same seed repeats them.
            const QStringList args{QStringLiteral("--agente"), QString::number(ag.codigo),
                                   QStringLiteral("--login"), ag.login,
                                   QStringLiteral("--vizinho"), viz.login,
                                   QStringLiteral("--db"), m_o.banco,
                                   QStringLiteral("--calls"), QString::number(m_o.chamadas),
                                   QStringLiteral("--seed"), QString::number(m_o.semente + quint32(k) * 7919u),
                                   QStringLiteral("--think-ms"), QString::number(m_o.pausaMs),
                                   QStringLiteral("--card-share"), QString::number(m_o.partCartao),
                                   QStringLiteral("--contention"), QString::number(m_o.partContencao),
                                   QStringLiteral("--card-timeout-ms"), QString::number(m_o.timeoutCartaoMs)};
            p->start(QCoreApplication::applicationFilePath(), args);
            m_processos.append(p);
            ++vivos;
        }
        // A session is ended every encerraCadaMs while the agents run; 0 turns this off.
        QTimer encerra;
        if (m_o.encerraCadaMs > 0) {
            connect(&encerra, &QTimer::timeout, this, [this] { encerraUmaSessao(); });
            encerra.start(m_o.encerraCadaMs);
        }
        // At the time limit every running child is killed and counted as interrupted. The kill
        // makes it exit abnormally, so it is also counted as failed, and its finished signal still
        // ends the loop.
        QTimer prazo;
        prazo.setSingleShot(true);
        connect(&prazo, &QTimer::timeout, this, [this] {
            std::fprintf(stderr, "load_sim: time is up after %d s: the agents still working are stopped\n", m_o.prazoS);
            for (QProcess* p : m_processos)
                if (p->state() != QProcess::NotRunning) {
                    ++m_agentesInterrompidos;
                    p->kill();
                }
        });
        prazo.start(m_o.prazoS * 1000);
        // With no child started, the loop would never be quit.
        if (vivos > 0)
            laco.exec();
        encerra.stop();
        // Wall time of the agents' phase, used for calls per minute.
        m_duracaoMs = relogio.elapsed();
    }

    // One agent's database session (the module's, the payment core's or a
    // colleague's) ended by the administrator, as a crashed server process
    // or a dropped link would end it.
    void encerraUmaSessao()
    {
        // A failure is only logged, so the timer goes on ending sessions.
        try {
            // Sessions on the run's database whose user begins with carga; one is picked uniformly
            // by the run's generator.
            const auto pids = m_admin->linhas(QStringLiteral(
                "SELECT pid FROM pg_stat_activity WHERE datname = $1 AND usename LIKE 'carga%' ORDER BY pid"),
                                              {m_o.banco});
            if (pids.isEmpty())
                return;
            const QString pid = pids.at(std::uniform_int_distribution<int>(0, int(pids.size()) - 1)(m_rng)).first();
            // Counted only when pg_terminate_backend answers true ("t").
            if (m_admin->valor(QStringLiteral("SELECT pg_terminate_backend(CAST($1 AS integer))"), {pid}) == QLatin1String("t"))
                ++m_sessoesEncerradas;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "load_sim: ending a session failed: %s\n", e.what());
        }
    }

    // Dispatches on the line's "t". Types not listed here are ignored. Every "fin" line's time is
    // kept; only those with "ok" are also split by card.
    void registra(const QJsonObject& e)
    {
        const QString t = e.value(QStringLiteral("t")).toString();
        if (t == QLatin1String("item"))
            m_r.itens.push_back(e.value(QStringLiteral("ms")).toDouble());
        else if (t == QLatin1String("fin")) {
            const double ms = e.value(QStringLiteral("ms")).toDouble();
            m_r.finalizacoes.push_back(ms);
            if (e.value(QStringLiteral("ok")).toBool())
                (e.value(QStringLiteral("cartao")).toBool() ? m_r.finalizacoesCartao : m_r.finalizacoesBoleto).push_back(ms);
        }
        else if (t == QLatin1String("shown"))
            ++m_r.mostrados;
        else if (t == QLatin1String("outcome"))
            ++m_r.desfechos[e.value(QStringLiteral("k")).toString()];
        else if (t == QLatin1String("mismatch"))
            m_r.divergencias += e.value(QStringLiteral("n")).toInt();
        else if (t == QLatin1String("call"))
            ++m_r.chamadas;
        else if (t == QLatin1String("pedido"))
            m_r.iniciados.insert(qint64(e.value(QStringLiteral("pedido")).toDouble()),
                                 e.value(QStringLiteral("atendimento")).toDouble());
        else if (t == QLatin1String("order"))
            m_r.pedidos.insert(qint64(e.value(QStringLiteral("pedido")).toDouble()), e);
    }

    // After the calls: the service records a payment for part of the links
    // (paid, denied), and the payment history's query is run for every card
    // order with a link, as an agent would open it.
    void rodadaPagamentos(fakecheckout::FakeCheckoutServer& s)
    {
        // Orders of the run's agents that hold a link, in order number.
        const auto comLink = m_admin->linhas(QStringLiteral(
            "SELECT SEQUENCIAL_PEDIDO, ID_LINK FROM VELNO_VEN.PEDIDO\n"
            " WHERE CODIGO_REPRESENTANTE > $1 AND ID_LINK IS NOT NULL ORDER BY SEQUENCIAL_PEDIDO"),
                                             {QString::number(kCodigoBase)});
        if (comLink.isEmpty() || m_agentes.isEmpty())
            return;
        // The share faults are cleared so the payment-history queries below get plain answers.
        s.clearShareFaults();
        for (const QStringList& l : comLink) {
            // r < 0.5 records PAID, 0.5 ≤ r < 0.7 records DENIED, and r ≥ 0.7 (about 30%) records
            // nothing; r = 0.62 gives DENIED. Links the service does not hold are skipped.
            const double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
            if (r >= 0.7 || !s.hasLink(l.at(1)))
                continue;
            fakecheckout::FakeCheckoutServer::Payment p;
            p.status = r < 0.5 ? QStringLiteral("PAID") : QStringLiteral("DENIED");
            p.orderNumber = QStringLiteral("ord-%1").arg(l.at(0));
            // The payment's price is the one the service stored with the link.
            p.price = s.link(l.at(1)).value(QStringLiteral("price")).toVariant().toLongLong();
            s.setPayment(l.at(1), p);
            // Kept for the audit of orders marked paid.
            m_pagamentos.insert(l.at(1), p.status);
        }
        // A session logged in as the first agent, company 1, held open while the history queries
        // run.
        db::ConnectionParams params;
        params.server = QStringLiteral("host=%1 dbname=%2").arg(m_host, m_o.banco);
        params.user = m_agentes.first().login;
        params.password = m_agentes.first().senha;
        params.extra.insert(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        bench::ModuleSession sessao(params);
        for (const QStringList& l : comLink) {
            payment::TCieloCheckout ck;
            ck.setTimeoutMs(m_o.timeoutCartaoMs);
            QString resposta;
            // Any answer but "OK" counts as a failed check.
            const QString r = ck.ConsultarPagamentoIDLink(l.at(0), resposta);
            if (r != QLatin1String("OK"))
                ++m_consultasFalhas;
        }
    }

    int auditaEImprime(load::Admin& a, fakecheckout::FakeCheckoutServer& s)
    {
        int perdidos = 0, duplicados = 0, estados = 0, pagosSemPagamento = 0, semRelato = 0;
        QMap<QString, int> porEstado;
        const QString agentesDe = QString::number(kCodigoBase);
        // The attendance is passed without decimals (1234.0 becomes "1234") and cast to numeric.
        auto ocorrenciasDe = [&a](double atendimento) {
            return a.valor(QStringLiteral("SELECT COUNT(*) FROM VELNO_CRM.HISTORICO_OCORRENCIA\n"
                                          " WHERE ID_ATENDIMENTO_CALLCENTER = CAST($1 AS numeric)"),
                           {QString::number(atendimento, 'f', 0)})
                .toInt();
        };
        // Every order an agent reported starting, with the attendance it began.
        for (auto it = m_r.iniciados.cbegin(); it != m_r.iniciados.cend(); ++it) {
            const QString pedido = QString::number(it.key());
            const auto cab = a.linhas(QStringLiteral("SELECT FECHADO, SITUACAO, COALESCE(ID_LINK, ''), COALESCE(CARTAO_SITUACAO, '')\n"
                                                     "  FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = CAST($1 AS numeric)"),
                                      {pedido});
            const int ocorr = ocorrenciasDe(it.value());
            const bool existe = !cab.isEmpty();
            const bool fechado = existe && cab.first().at(0) == QLatin1String("1");
            const bool cancelado = existe && cab.first().at(1) == QLatin1String("C");
            const auto rel = m_r.pedidos.constFind(it.key());
            // With no report, a consistent order is either closed or cancelled with exactly one
            // occurrence, or neither with none. Closed with 0 occurrences, open with 1, or any
            // count above 1 is a state mismatch.
            if (rel == m_r.pedidos.cend()) {
                // The agent stopped during this call: the closing is whole or absent.
                ++semRelato;
                if ((fechado || cancelado) != (ocorr == 1) || ocorr > 1)
                    ++estados;
                continue;
            }
            const QJsonObject& o = *rel;
            const QString estado = o.value(QStringLiteral("estado")).toString();
            ++porEstado[estado];
            // The items.
            QHash<qint64, QStringList> banco;
            // Stored rows per product: row count, summed quantity and highest unit price.
            for (const QStringList& l : a.linhas(QStringLiteral(
                     "SELECT SEQUENCIAL_PRODUTO, COUNT(*), SUM(QUANTIDADE), MAX(VALOR_UNITARIO) FROM VELNO_VEN.ITEM_PEDIDO\n"
                     " WHERE SEQUENCIAL_PEDIDO = CAST($1 AS numeric) GROUP BY SEQUENCIAL_PRODUTO"),
                                                 {pedido}))
                banco.insert(l.at(0).toLongLong(), l);
            QSet<qint64> vistos;
            // Each reported item is an array of product, quantity and price.
            for (const QJsonValue& v : o.value(QStringLiteral("itens")).toArray()) {
                const QJsonArray i = v.toArray();
                const qint64 produto = qint64(i.at(0).toDouble());
                vistos.insert(produto);
                const auto b = banco.constFind(produto);
                if (b == banco.cend()) {
                    ++perdidos;
                    std::fprintf(stderr, "audit: order %s product %lld seen stored, not in the order\n", qPrintable(pedido),
                                 static_cast<long long>(produto));
                    continue;
                }
                // Every stored row beyond the first for a product counts as a duplicate.
                if (b->at(1).toInt() > 1)
                    duplicados += b->at(1).toInt() - 1;
                // Both empty match, one empty does not, and otherwise the values compare as
                // decimals rather than as text.
                auto iguais = [](const QString& x, const QString& y) {
                    return x.isEmpty() || y.isEmpty() ? x.isEmpty() == y.isEmpty()
                                                      : db::Decimal::fromString(x) == db::Decimal::fromString(y);
                };
                const bool qtdOk = iguais(b->at(2), i.at(1).toString());
                const bool precoOk = iguais(b->at(3), i.at(2).toString());
                if (!qtdOk || !precoOk) {
                    ++perdidos;
                    std::fprintf(stderr, "audit: order %s product %lld holds %s / %s, seen %s / %s\n", qPrintable(pedido),
                                 static_cast<long long>(produto), qPrintable(b->at(2)), qPrintable(b->at(3)),
                                 qPrintable(i.at(1).toString()), qPrintable(i.at(2).toString()));
                }
            }
            // Stored products the agent never reported count all their rows as duplicates.
            for (auto b = banco.cbegin(); b != banco.cend(); ++b)
                if (!vistos.contains(b.key()))
                    duplicados += b->at(1).toInt(); // an item nobody saw confirmed
            // The state, the occurrence and the link.
            const int ocorrRel = o.value(QStringLiteral("ocorrencias")).toInt();
            // More stored occurrences than reported count as duplicates; fewer count as lost.
            if (ocorr > ocorrRel)
                duplicados += ocorr - ocorrRel;
            else if (ocorr < ocorrRel)
                perdidos += ocorrRel - ocorr;
            // "ausente" needs no header. "fechado" needs a closed header that is not cancelled,
            // unless the card situation is R or C. "cancelado" needs situation C. Any other state
            // needs nothing stored, or an open, non-cancelled header.
            bool estadoOk;
            if (estado == QLatin1String("ausente"))
                estadoOk = !existe;
            else if (estado == QLatin1String("fechado"))
                // A card payment the service denied or cancelled later puts
                // the closed order's situation to C (the payment query).
                estadoOk = fechado && (!cancelado || cab.first().at(3) == QLatin1String("R") || cab.first().at(3) == QLatin1String("C"));
            else if (estado == QLatin1String("cancelado"))
                estadoOk = cancelado;
            else
                estadoOk = (!existe && banco.isEmpty()) || (existe && !fechado && !cancelado);
            // A closed card order must hold a link the service knows; a closed order not paid by
            // card must hold none.
            if (existe && fechado) {
                const bool cartao = o.value(QStringLiteral("cartao")).toBool();
                const QString link = cab.first().at(2);
                if (cartao ? (link.isEmpty() || !s.hasLink(link)) : !link.isEmpty())
                    estadoOk = false;
            }
            if (!estadoOk) {
                ++estados;
                std::fprintf(stderr, "audit: order %s seen %s, holds %s (closed %d, situation %s, link '%s', %d occurrences)\n",
                             qPrintable(pedido), qPrintable(estado), existe ? "a header" : "no header", int(fechado),
                             existe ? qPrintable(cab.first().at(1)) : "-", existe ? qPrintable(cab.first().at(2)) : "",
                             ocorr);
            }
        }
        // Orders of the run's agents that no agent began, and items doubled anywhere.
        const QSet<qint64> conhecidos(m_r.iniciados.keyBegin(), m_r.iniciados.keyEnd());
        // Orders of the run's agents missing from every report count as duplicates.
        for (const QStringList& l : a.linhas(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM VELNO_VEN.PEDIDO\n"
                                                            " WHERE CODIGO_REPRESENTANTE > CAST($1 AS numeric)"),
                                             {agentesDe}))
            if (!conhecidos.contains(l.first().toLongLong()))
                ++duplicados;
        // Card orders marked paid: the service must have been paid through their link.
        for (const QStringList& l : a.linhas(QStringLiteral("SELECT SEQUENCIAL_PEDIDO, COALESCE(ID_LINK, '') FROM VELNO_VEN.PEDIDO\n"
                                                            " WHERE CODIGO_REPRESENTANTE > CAST($1 AS numeric)\n"
                                                            "   AND CARTAO_SITUACAO = 'A'"),
                                             {agentesDe})) {
            // A paid order whose link has no recorded payment gets an empty status, so it is
            // counted as paid without a payment.
            ++m_pagos;
            if (m_pagamentos.value(l.at(1)) != QLatin1String("PAID"))
                ++pagosSemPagamento;
        }
        // Links the service holds for one order more than once.
        QHash<QString, int> linksPorPedido;
        // The service's links are grouped by their "name"; every link beyond the first in a group
        // counts as repeated.
        for (const QString& id : s.linkIds())
            ++linksPorPedido[s.link(id).value(QStringLiteral("name")).toString()];
        int linksRepetidos = 0;
        for (int n : std::as_const(linksPorPedido))
            linksRepetidos += n - 1;

        // Guards against a zero duration when computing calls per minute.
        const double minutos = double(m_duracaoMs) / 60000.0;
        std::printf("load_agents: %d agents\n", int(m_agentes.size()));
        std::printf("load_calls: %d calls\n", m_r.chamadas);
        std::printf("load_calls_per_min: %.1f calls/min\n", minutos > 0 ? m_r.chamadas / minutos : 0.0);
        std::printf("load_item_add_p50_ms: %.1f ms\n", percentil(m_r.itens, 0.50));
        std::printf("load_item_add_p95_ms: %.1f ms\n", percentil(m_r.itens, 0.95));
        // The 600 and 1500 printed here repeat the delays set in preparaFalhas.
        std::printf("load_finalize_p95_ms: %.1f ms (every attempt; the service's own delay: %d ms for 10%% of link"
                    " requests, %d ms past the %d ms time-out for 5%%)\n",
                    percentil(m_r.finalizacoes, 0.95), 600, 1500, m_o.timeoutCartaoMs);
        std::printf("load_finalize_boleto_p95_ms: %.1f ms (completed, no checkout service)\n",
                    percentil(m_r.finalizacoesBoleto, 0.95));
        std::printf("load_finalize_card_p95_ms: %.1f ms (completed, link created through the fake service)\n",
                    percentil(m_r.finalizacoesCartao, 0.95));
        std::printf("load_lost_items: %d\n", perdidos);
        std::printf("load_duplicate_ids: %d\n", duplicados);
        std::printf("load_deadlocks_unhandled: %d\n", m_r.desfechos.value(QStringLiteral("deadlock")));
        std::printf("load_errors_shown: %d messages\n", m_r.mostrados);
        QStringList desfechos;
        for (auto it = m_r.desfechos.cbegin(); it != m_r.desfechos.cend(); ++it)
            desfechos.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value()));
        QStringList estadosTxt;
        for (auto it = porEstado.cbegin(); it != porEstado.cend(); ++it)
            estadosTxt.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value()));
        std::printf("load_outcomes: %s\n", qPrintable(desfechos.join(u' ')));
        std::printf("load_orders: %d (%s)\n", int(m_r.iniciados.size()), qPrintable(estadosTxt.join(u' ')));
        std::printf("load_items_added: %zu items\n", m_r.itens.size());
        std::printf("load_sessions_terminated: %d sessions\n", m_sessoesEncerradas);
        std::printf("load_state_mismatches: %d orders\n", estados);
        std::printf("load_agent_mismatches: %d\n", m_r.divergencias);
        std::printf("load_card_paid: %d orders (%d marked paid without a payment at the service)\n", m_pagos, pagosSemPagamento);
        std::printf("load_card_checks_failed: %d\n", m_consultasFalhas);
        std::printf("load_service_links_repeated: %d\n", linksRepetidos);
        std::printf("load_agents_failed: %d (stopped at the time limit: %d, orders without a report: %d)\n",
                    m_agentesComFalha, m_agentesInterrompidos, semRelato);
        std::printf("load_wall_s: %.1f s\n", double(m_duracaoMs) / 1000.0);
        // The failed payment checks, repeated links and interrupted agents are printed but not
        // part of this test. Calls must equal agents × calls per agent, so any agent stopping
        // early also fails the run.
        const bool limpo = perdidos == 0 && duplicados == 0 && estados == 0 && pagosSemPagamento == 0
                           && m_r.divergencias == 0 && m_r.desfechos.value(QStringLiteral("deadlock")) == 0
                           && m_agentesComFalha == 0 && m_r.chamadas == int(m_agentes.size()) * m_o.chamadas;
        return limpo ? 0 : 1;
    }

    Opcoes m_o;
    std::mt19937 m_rng;
    QString m_host;
    QList<Agente> m_agentes;
    QList<QProcess*> m_processos;
    load::Admin* m_admin = nullptr;
    fakecheckout::FakeCheckoutServer* m_servico = nullptr;
    Relato m_r;
    // Filled only by the payment round; holds PAID or DENIED.
    QHash<QString, QString> m_pagamentos; // link -> the payment's status at the service
    qint64 m_duracaoMs = 0;
    int m_sessoesEncerradas = 0, m_agentesComFalha = 0, m_agentesInterrompidos = 0, m_consultasFalhas = 0, m_pagos = 0;
};

} // namespace

// One executable plays both roles: with --agente it runs a single agent and returns its exit code,
// otherwise it runs the controller.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption agentes(QStringLiteral("agents"), QStringLiteral("agents at once"), QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption chamadas(QStringLiteral("calls"), QStringLiteral("calls per agent"), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption semente(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"), QStringLiteral("20251217"));
    const QCommandLineOption banco(QStringLiteral("db"), QStringLiteral("the run's database"), QStringLiteral("name"), QStringLiteral("velno_load"));
    const QCommandLineOption origem(QStringLiteral("source"), QStringLiteral("database copied"), QStringLiteral("name"));
    const QCommandLineOption pausa(QStringLiteral("think-ms"), QStringLiteral("mean pause between steps"), QStringLiteral("ms"), QStringLiteral("150"));
    const QCommandLineOption prazo(QStringLiteral("time-limit-s"), QStringLiteral("agents still working then are stopped"), QStringLiteral("s"), QStringLiteral("540"));
    const QCommandLineOption encerra(QStringLiteral("terminate-every-ms"), QStringLiteral("a session ended this often (0: never)"), QStringLiteral("ms"), QStringLiteral("2500"));
    const QCommandLineOption cartao(QStringLiteral("card-share"), QStringLiteral("share of card orders"), QStringLiteral("x"), QStringLiteral("0.4"));
    const QCommandLineOption contencao(QStringLiteral("contention"), QStringLiteral("share of item steps a colleague holds the order"), QStringLiteral("x"), QStringLiteral("0.01"));
    const QCommandLineOption timeoutCartao(QStringLiteral("card-timeout-ms"), QStringLiteral("payment requests' time-out"), QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption manter(QStringLiteral("keep"), QStringLiteral("keep the run's database"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("the agents' own messages go to this file"), QStringLiteral("file"));
    // The agent side (started by the controller).
    const QCommandLineOption agente(QStringLiteral("agente"), QStringLiteral("run as this agent code"), QStringLiteral("code"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("agent login"), QStringLiteral("login"));
    const QCommandLineOption vizinho(QStringLiteral("vizinho"), QStringLiteral("colleague login"), QStringLiteral("login"));
    for (const auto& o : {agentes, chamadas, semente, banco, origem, pausa, prazo, encerra, cartao, contencao, timeoutCartao,
                          manter, log, agente, login, vizinho})
        p.addOption(o);
    p.process(app);

    // The agent side takes the host and both passwords from its environment, set by the
    // controller.
    if (p.isSet(agente)) {
        load::OpcoesAgente o;
        o.host = qEnvironmentVariable("VELNO_TEST_PGHOST");
        o.banco = p.value(banco);
        o.codigo = p.value(agente).toLongLong();
        o.login = p.value(login);
        o.senha = qEnvironmentVariable("VELNO_LOAD_SENHA");
        o.vizinhoLogin = p.value(vizinho);
        o.vizinhoSenha = qEnvironmentVariable("VELNO_LOAD_SENHA_VIZINHO");
        o.chamadas = p.value(chamadas).toInt();
        o.semente = p.value(semente).toUInt();
        o.pausaMs = p.value(pausa).toInt();
        o.partCartao = p.value(cartao).toDouble();
        o.partContencao = p.value(contencao).toDouble();
        o.timeoutCartaoMs = p.value(timeoutCartao).toInt();
        return load::executaAgente(o);
    }

    Opcoes o;
    // Agents are clamped to 1..400 and calls raised to at least 1; the other values are taken as
    // given.
    o.agentes = std::clamp(p.value(agentes).toInt(), 1, 400);
    o.chamadas = std::max(1, p.value(chamadas).toInt());
    o.semente = p.value(semente).toUInt();
    o.banco = p.value(banco);
    o.origem = p.value(origem);
    o.pausaMs = p.value(pausa).toInt();
    o.prazoS = p.value(prazo).toInt();
    o.encerraCadaMs = p.value(encerra).toInt();
    o.partCartao = p.value(cartao).toDouble();
    o.partContencao = p.value(contencao).toDouble();
    o.timeoutCartaoMs = p.value(timeoutCartao).toInt();
    o.manter = p.isSet(manter);
    o.log = p.value(log);
    // Any exception out of the controller ends the run with exit code 1.
    try {
        Controlador c(o);
        return c.executa();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_sim: %s\n", e.what());
        return 1;
    }
}
