// Completing a call's order through the window-free sequence
// (sales/FinalizacaoPedido), as "&Finalizar" runs it with a sale occurrence
// confirmed at once:
//   finalize_statements       statements on the module's connection from
//                             "&Finalizar" to the occurrence recorded and the
//                             order closed, for a cash order of 3 items
//                             (goal: 25 or fewer, nothing per item)
//   finalize_card_statements  the same for a card order whose link is created
//                             (the payment core's own connections not counted)
//   finalize_card_http        requests the card order sent to the checkout
//                             service (a token request only when the stored
//                             token has passed: the first round)
//   finalize_ms               wall time of the cash completion, median
//   finalize_card_ms          wall time of the card completion with the fake
//                             checkout service on loopback, median
//
// Each round makes its own order (company 1, the first customer with an
// agent, 3 products), attendance and, for the card, charge type 3; the
// cluster's superuser points API 1 at the fake service for the run and puts
// the address back, and removes what the rounds wrote.
//
// Needs VELNO_DB_DIR and VELNO_TEST_PGHOST of a cluster (bench/run.sh gives
// the bench-scale one); VELNO_BENCH_DBNAME names the database (default velno).
#include "bench/BenchSupport.h"
#include "CieloCheckout.h"
#include "db/Query.h"
#include "sales/FinalizacaoPedido.h"
#include "tools/FakeCheckoutServer.h"

#include <QCoreApplication>
#include <QFile>

#include <libpq-fe.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;

constexpr int kRodadas = 15;

// The cluster's superuser on the bench database, for set-up and clean-up.
class Admin {
public:
    Admin()
    {
        const QByteArray host = qgetenv("VELNO_TEST_PGHOST");
        const QByteArray banco = qEnvironmentVariableIsEmpty("VELNO_BENCH_DBNAME") ? QByteArray("velno")
                                                                                  : qgetenv("VELNO_BENCH_DBNAME");
        const QByteArray senha = bench::firstLine(qEnvironmentVariable("VELNO_ADMIN_PASSWORD_FILE")).toUtf8();
        const char* k[] = {"host", "dbname", "user", "password", nullptr};
        const char* v[] = {host.constData(), banco.constData(), "postgres", senha.constData(), nullptr};
        m_c = PQconnectdbParams(k, v, 0);
        if (PQstatus(m_c) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_c));
    }
    ~Admin() { PQfinish(m_c); }
    QString exec(const QString& sql)
    {
        PGresult* r = PQexec(m_c, sql.toUtf8().constData());
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const std::string e = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(e);
        }
        const QString s = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return s;
    }

private:
    PGconn* m_c = nullptr;
};

struct Rodada {
    quint64 statements = 0;
    double tempo = 0;
    int http = 0;
};

Rodada completa(db::Connection& c, Admin& admin, fakecheckout::FakeCheckoutServer& server, int especie)
{
    // A fresh order with 3 items and an open attendance of its customer.
    const QString ids = admin.exec(QStringLiteral(
        "WITH cli AS (SELECT cr.codigo_cliente, cr.codigo_representante FROM velno_fin.cliente_representante cr"
        "              JOIN velno_fin.cliente c ON c.codigo_cliente = cr.codigo_cliente"
        "             WHERE cr.data_exclusao IS NULL"
        "             ORDER BY cr.codigo_cliente, cr.codigo_representante FETCH FIRST 1 ROWS ONLY),"
        " ped AS (INSERT INTO velno_ven.pedido (codigo_empresa, codigo_cliente, codigo_representante,"
        "                sequencial_condicao_pagamento, id_especie_cobranca, situacao, fechado, data_emissao,"
        "                data_entrega, usuario_digitacao)"
        "         SELECT 1, codigo_cliente, codigo_representante, 1, %1, 'E', 0, date_trunc('day', velno.sysdate()),"
        "                date_trunc('day', velno.sysdate()) + interval '2 days', 'bench' FROM cli"
        "         RETURNING sequencial_pedido, codigo_cliente, codigo_representante),"
        " itens AS (INSERT INTO velno_ven.item_pedido (sequencial_pedido, sequencial_produto, quantidade,"
        "                  valor_unitario, valor_total, tipo_unidade_medida, expedido)"
        "           SELECT ped.sequencial_pedido, p.sequencial_produto, 10, 25.50, 255.00, 'U', 0"
        "             FROM ped, (SELECT sequencial_produto FROM velno_mat.produto ORDER BY sequencial_produto"
        "                         FETCH FIRST 3 ROWS ONLY) p RETURNING 1),"
        " at AS (INSERT INTO velno_crm.atendimento_callcenter (id_atendimento_callcenter, codigo_empresa,"
        "                codigo_cliente, id_agente_vendas, inicio_atendimento)"
        "        SELECT nextval('velno_crm.sq_atendimento_callcenter'), 1, codigo_cliente, codigo_representante,"
        "               velno.sysdate() FROM ped RETURNING id_atendimento_callcenter)"
        "SELECT concat_ws(' ', ped.sequencial_pedido, ped.codigo_cliente, ped.codigo_representante,"
        "                 at.id_atendimento_callcenter, (SELECT count(*) FROM itens)) FROM ped, at")
                                           .arg(especie));
    const QStringList f = ids.split(u' ');
    sales::ContextoFinalizacao ctx;
    ctx.sequencialPedido = f.value(0).toLongLong();
    ctx.codigoCliente = f.value(1).toDouble();
    ctx.codigoRepresentante = f.value(2).toDouble();
    ctx.idAtendimentoCallcenter = f.value(3).toDouble();
    ctx.itens = f.value(4).toInt();
    ctx.codigoEmpresa = 1;
    ctx.idOcorrenciaCancelamento = 3;
    ctx.totalQuantidade = db::Decimal::fromInt(30);
    ctx.dataEmissao = QDateTime::currentDateTime();
    ctx.dataEntrega = ctx.dataEmissao.addDays(2);
    ctx.diasMaximoEntrega = 10;

    sales::EfeitosFinalizacao e;
    QString falha;
    e.pergunta = [](const QString&) { return true; };
    e.erro = [&falha](const QString& t) { falha = t; };
    e.aviso = [&falha](const QString& t) { falha = t; };
    e.criaLink = [](const QString& p) {
        payment::TCieloCheckout ck;
        QString r;
        return ck.CriarLinkPagamento(p, r);
    };
    e.dialogo = [](sales::FinalizacaoPedido& fp) {
        sales::OcorrenciaFinal o;
        o.idTipoOcorrencia = 1;
        o.ocorrenciaVenda = true;
        o.dataAgenda = QDateTime::currentDateTime().addDays(1);
        return fp.confirmaOcorrencia(o);
    };
    server.clearJournal();
    Rodada r;
    const quint64 antes = c.statementCount();
    const auto t0 = Clock::now();
    sales::FinalizacaoPedido fp(c, ctx, e);
    const bool ok = fp.encerrarAtendimento();
    r.tempo = ms(t0, Clock::now());
    r.statements = c.statementCount() - antes;
    r.http = int(server.journal().size());
    if (!ok)
        std::fprintf(stderr, "finalize_bench: order %lld not completed: %s\n", ctx.sequencialPedido,
                     qUtf8Printable(falha));

    admin.exec(QStringLiteral(
                   "DELETE FROM velno_crm.historico_ocorrencia WHERE id_atendimento_callcenter = %2;"
                   "DELETE FROM velno_crm.atendimento_callcenter WHERE id_atendimento_callcenter = %2;"
                   "DELETE FROM velno_ven.historico_transacao_cartao WHERE sequencial_pedido = %1;"
                   "DELETE FROM velno_ven.notificacao_link_pagamento WHERE sequencial_pedido = %1;"
                   "DELETE FROM velno_ven.item_pedido WHERE sequencial_pedido = %1;"
                   "DELETE FROM velno_ven.pedido WHERE sequencial_pedido = %1;")
                   .arg(ctx.sequencialPedido)
                   .arg(qint64(ctx.idAtendimentoCallcenter)));
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto params = bench::clusterParams("finalize_bench");
    if (!params)
        return 2;
    try {
        Admin admin;
        fakecheckout::FakeCheckoutServer server;
        if (server.start() == 0)
            throw std::runtime_error("fake checkout service did not start");
        const QString urlAntes = admin.exec(QStringLiteral(
            "SELECT coalesce(url, '') FROM velno_mat.integracao_api WHERE id_integracao_api = 1"));
        admin.exec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = '%1', token = NULL,"
                                  " validade_token = NULL WHERE id_integracao_api = 1")
                       .arg(server.baseUrl()));
        bench::ModuleSession sessao(*params);
        db::Connection& c = sessao.lib().DBXConnection();

        std::vector<double> dinheiro, cartao;
        Rodada ultimaDinheiro, ultimaCartao;
        for (int i = 0; i < kRodadas; ++i) {
            ultimaDinheiro = completa(c, admin, server, 1);
            dinheiro.push_back(ultimaDinheiro.tempo);
            ultimaCartao = completa(c, admin, server, 3);
            cartao.push_back(ultimaCartao.tempo);
        }
        admin.exec(QStringLiteral("UPDATE velno_mat.integracao_api SET url = NULLIF('%1', ''), token = NULL,"
                                  " validade_token = NULL WHERE id_integracao_api = 1")
                       .arg(urlAntes));

        std::printf("finalize_statements: %llu\n", static_cast<unsigned long long>(ultimaDinheiro.statements));
        std::printf("finalize_card_statements: %llu\n", static_cast<unsigned long long>(ultimaCartao.statements));
        std::printf("finalize_card_http: %d requests\n", ultimaCartao.http);
        std::printf("finalize_ms: %.2f ms\n", median(dinheiro));
        std::printf("finalize_card_ms: %.2f ms\n", median(cartao));
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "finalize_bench: %s\n", ex.what());
        return 1;
    }
    return 0;
}
