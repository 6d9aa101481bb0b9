/*
 * Runs one simulated call-centre agent. It connects, reads its work list, and for each call
 * registers a contact, opens an order and takes random item steps through the sales item flow. It
 * then closes the call through the order finalization, reporting each result as an event. Every
 * step records what it is about to do in the order's pending step before touching the database.
 * When a connection is lost, the agent reconnects and compares what the database kept with what it
 * saw confirmed, emitting a mismatch wherever the two cannot be reconciled. The seeded generator
 * drives every random choice: customer offsets, steps, quantities, card, sale and contention.
 */
#include "bench/LoadAgente.h"

#include "bench/BenchRawSession.h"
#include "bench/BenchSales.h"
#include "bench/BenchSupport.h"
#include "bench/LoadEventos.h"
#include "CieloCheckout.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/FinalizacaoPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/PriceContext.h"
#include "sales/RegistroOcorrencia.h"
#include "sales/TDMTelemarketing.h"

#include <QJsonArray>
#include <QThread>

#include <libpq-fe.h>

#include <map>
#include <optional>
#include <random>

namespace load {

namespace {

using bench::Clock;

// The connection is gone (ended by the server, the network or an
// administrator): the agent must reconnect and look at what was kept.
bool conexaoPerdida(const db::DbError& e, const db::Connection& c)
{
    // The open-state check comes first, so a closed connection counts as lost whatever the error.
    // SQLSTATE class 08 is PostgreSQL's connection-exception class, and 57P covers operator
    // intervention such as a terminated backend.
    return !c.isOpen() || e.sqlState().startsWith(QLatin1String("08")) || e.sqlState().startsWith(QLatin1String("57P"));
}

// Thrown by the call code so that executa reconnects and reconciles the order instead of treating
// the failure as an ordinary error; it carries the database's message as its text.
class ConexaoPerdida : public std::runtime_error {
public:
    explicit ConexaoPerdida(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// Emits an outcome event of kind k; the text is cut to its first 300 characters.
void outcome(const char* k, const QString& txt = {})
{
    emite({{QStringLiteral("t"), QStringLiteral("outcome")}, {QStringLiteral("k"), QString::fromLatin1(k)},
           {QStringLiteral("txt"), txt.left(300)}});
}

// Emits a "shown" event for a message the agent would have seen on screen, cut to 300 characters.
void mostrado(const QString& txt)
{
    emite({{QStringLiteral("t"), QStringLiteral("shown")}, {QStringLiteral("txt"), txt.left(300)}});
}

// Emits a mismatch event; n is how many order lines the mismatch affects, and the text is not
// truncated.
void divergencia(int n, const QString& txt)
{
    emite({{QStringLiteral("t"), QStringLiteral("mismatch")}, {QStringLiteral("n"), n}, {QStringLiteral("txt"), txt}});
}

// The call window's side of the item flow: every box the agent would see
// becomes an event; deletions are confirmed.
class Efeitos : public bench::EfeitosItemBench {
public:
    using EfeitosItemBench::EfeitosItemBench;
    // Every deletion is confirmed, so an item delete never stops at a question.
    bool confirmaExclusao(const QString&, const QString&) override { return true; }
    void mostraErro(const QString& titulo, const QString& texto) override { mostrado(titulo + QStringLiteral(": ") + texto); }
    void mostraAviso(const QString& texto) override { mostrado(texto); }
};

// An order item as the agent saw it confirmed.
struct ItemConf {
    QString quantidade, preco; // Decimal text: the quantity and the unit price
    // The item's own sequence, read back from the temporary items; deletions pass it to the flow.
    qint64 seqItem = 0;
};

// The step under way when a connection was lost: the product and what it
// held before, and the quantity typed (none: a deletion).
struct Pendente {
    qint64 produto = 0;
    // Empty when the product was not in the order before the step.
    std::optional<ItemConf> antes;
    // Empty for a deletion; otherwise the quantity text typed, used by confere to recognise the
    // step as done.
    std::optional<QString> depois;
};

// The agent's own view of the call's order, updated only from what a step confirmed or from the
// database after a failure; emiteOrder reports it at the end of each call.
struct Pedido {
    // Zero until the order is created; both confere and emiteOrder do nothing while it is zero.
    qint64 pedido = 0;
    double atendimento = 0;
    qint64 cliente = 0;
    bool cartao = false;
    // Set after the first item step succeeds; before that a failed step has no database row to
    // compare against.
    bool cabecalhoGravado = false;
    // Keyed by product, so the view holds one entry per product, and emiteOrder lists them in
    // ascending product order.
    std::map<qint64, ItemConf> itens;
    std::optional<Pendente> pendente;
    // True while finaliza runs, so that confere takes the closing state and occurrence count from
    // the database.
    bool finalizando = false;
    // Takes "aberto", "fechado", "cancelado" or "ausente" (the header row was not found after a
    // reconnect).
    QString estado = QStringLiteral("aberto");
    int ocorrencias = 0;
};

QString decimalTexto(const db::Field& f)
{
    // A null field gives an empty string, the same form itemNoBanco uses for a null price.
    return f.isNull() ? QString() : f.asDecimal().toString();
}

// What the database holds of one product of the order (nothing: no item).
std::optional<ItemConf> itemNoBanco(db::Connection& c, qint64 pedido, qint64 produto, int* linhas = nullptr)
{
    // There is no row limit; the first row is the one read, and the optional linhas pointer
    // receives the row count.
    db::Query q(c, QStringLiteral("SELECT QUANTIDADE, VALOR_UNITARIO, SEQUENCIAL_ITEM_PEDIDO FROM VELNO_VEN.ITEM_PEDIDO\n"
                                  " WHERE SEQUENCIAL_PEDIDO = :P AND SEQUENCIAL_PRODUTO = :PR"));
    q.setParam(QStringLiteral("P"), pedido);
    q.setParam(QStringLiteral("PR"), produto);
    q.open();
    if (linhas)
        *linhas = q.rowCount();
    if (q.rowCount() == 0)
        return std::nullopt;
    ItemConf i;
    // Both quantity and price are parsed and reprinted through Decimal, so their text comes from
    // Decimal::toString like the values decimalTexto yields.
    i.quantidade = db::Decimal::fromString(q.value(0, 0).toString()).toString();
    i.preco = q.value(0, 1).isNull() ? QString() : db::Decimal::fromString(q.value(0, 1).toString()).toString();
    i.seqItem = q.value(0, 2).toLongLong();
    return i;
}

bool mesmaQuantidade(const QString& a, const QString& b)
{
    // Compares the two texts as decimals rather than as strings.
    return db::Decimal::fromString(a) == db::Decimal::fromString(b);
}

// One agent's run state: the options and a Mersenne Twister seeded with semente, so the same seed
// yields the same sequence of draws.
class Agente {
public:
    explicit Agente(const OpcoesAgente& o) : m_o(o), m_rng(o.semente) {}

    // Returns the process exit code: 0 when all calls ran, 2 with no connection or an empty work
    // list, and 3 when a reconnect fails. An exception that escapes reaches executaAgente, which
    // returns 4.
    int executa()
    {
        db::ConnectionParams p;
        p.server = QStringLiteral("host=%1 dbname=%2").arg(m_o.host, m_o.banco);
        p.user = m_o.login;
        p.password = m_o.senha;
        // Company 1 is the company every query in this agent filters on.
        p.extra.insert(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        std::unique_ptr<bench::ModuleSession> sessao;
        for (int tentativa = 0; !sessao; ++tentativa) {
            try {
                sessao = std::make_unique<bench::ModuleSession>(p);
            } catch (const db::DbError& e) {
                // Attempts 0 through 20 are made 250 ms apart, so the agent gives up after 21
                // failures, roughly five seconds.
                if (tentativa >= 20) {
                    std::fprintf(stderr, "agent %s: no connection: %s\n", qPrintable(m_o.login), qPrintable(e.message()));
                    return 2;
                }
                QThread::msleep(250);
            }
        }
        db::Connection& c = sessao->conn();
        const QList<qint64> clientes = listaDeTrabalho(c);
        if (clientes.isEmpty()) {
            std::fprintf(stderr, "agent %s: empty work list\n", qPrintable(m_o.login));
            return 2;
        }
        for (int n = 0; n < m_o.chamadas; ++n) {
            Pedido ped;
            // Customers are taken round-robin, offset by the agent code. For example, with 3
            // customers and code 7, call 0 uses index 1, call 1 index 2 and call 2 index 0.
            ped.cliente = clientes.at((n + int(m_o.codigo)) % clientes.size());
            try {
                chamada(c, ped);
            } catch (const ConexaoPerdida& e) {
                outcome("conn_lost", QString::fromUtf8(e.what()));
                mostrado(QString::fromUtf8(e.what()));
                if (!reconecta(c))
                    return 3;
                // An exception thrown by confere at this point is not caught here and ends the run
                // through executaAgente.
                confere(c, ped);
            } catch (const std::exception& e) {
                // A failure outside any step the agent knows: shown, and
                // the order is looked at as after an interruption.
                outcome("error", QString::fromUtf8(e.what()));
                mostrado(QString::fromUtf8(e.what()));
                // The agent reconnects only when the connection actually closed; otherwise it
                // reconciles on the same session.
                if (!c.isOpen() && !reconecta(c))
                    return 3;
                try {
                    confere(c, ped);
                } catch (const std::exception& e2) {
                    outcome("error", QString::fromUtf8(e2.what()));
                }
            }
            // The order event is sent after every call, including failed ones; a call that never
            // created an order sends none.
            emiteOrder(ped);
            emite({{QStringLiteral("t"), QStringLiteral("call")}});
        }
        return 0;
    }

private:
    double sorteio() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }
    // The pause is drawn uniformly between half and one and a half times pausaMs; with 150 that is
    // 75 to 225 ms. The max keeps a negative draw from reaching msleep.
    void pausa() { QThread::msleep(std::max(0, entre(m_o.pausaMs / 2, m_o.pausaMs * 3 / 2))); }

    bool reconecta(db::Connection& c)
    {
        // Up to 40 close-and-open attempts are made, 250 ms apart, before the agent gives up.
        for (int tentativa = 0; tentativa < 40; ++tentativa) {
            try {
                c.close();
                c.open();
                return true;
            } catch (const db::DbError&) {
                QThread::msleep(250);
            }
        }
        std::fprintf(stderr, "agent %s: could not reconnect\n", qPrintable(m_o.login));
        return false;
    }

    // The agent's own customers, as its work list shows them.
    QList<qint64> listaDeTrabalho(db::Connection& c)
    {
        // The ordering keeps the list stable, so the round-robin index picks the same customer on
        // every run.
        db::Query q(c, QStringLiteral("SELECT CODIGO_CLIENTE FROM pkg_agenda_callcenter.ppl_clientes_telemarketing(1, 'T', NULL)\n"
                                      " WHERE MEU_CLIENTE = 1 ORDER BY CODIGO_CLIENTE"));
        q.open();
        QList<qint64> r;
        for (int i = 0; i < q.rowCount(); ++i)
            r.append(q.value(i, 0).toLongLong());
        return r;
    }

    // The price table the agent sells for this customer and a condition.
    bench::PedidoBench termos(db::Connection& c, qint64 cliente)
    {
        // Picks the agent's standard ("UN") uncancelled table of company 1 with the most priced
        // items, breaking ties by the lowest sequence. The condition is the smallest payment
        // condition of the whole table, not one tied to the price table.
        db::Query q(c, QStringLiteral(
                           "SELECT T.SEQUENCIAL_TABELA_PRECO,\n"
                           "       (SELECT MIN(CP.SEQUENCIAL_CONDICAO_PAGAMENTO) FROM VELNO_VEN.CONDICAO_PAGAMENTO CP)\n"
                           "  FROM VELNO_VEN.TABELA_PRECO T\n"
                           "  JOIN VELNO_VEN.TABELA_PRECO_REPRESENTANTE TR ON TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO\n"
                           " WHERE TR.CODIGO_REPRESENTANTE = :AGENTE AND T.CODIGO_EMPRESA = 1 AND COALESCE(T.CANCELADO, 0) = 0\n"
                           "   AND T.TIPO_PRECO = 'UN'\n"
                           " ORDER BY (SELECT COUNT(*) FROM VELNO_VEN.ITEM_PRECO IP\n"
                           "            WHERE IP.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO) DESC,\n"
                           "          T.SEQUENCIAL_TABELA_PRECO\n"
                           " FETCH FIRST 1 ROWS ONLY"));
        q.setParam(QStringLiteral("AGENTE"), m_o.codigo);
        q.open();
        // The resulting runtime_error reaches executa's general handler as an "error" outcome.
        if (q.rowCount() == 0)
            throw std::runtime_error("the agent sells no standard table of company 1");
        bench::PedidoBench b;
        b.cliente = cliente;
        b.agente = m_o.codigo;
        b.tabela = q.value(0, 0).toLongLong();
        b.condicao = q.value(0, 1).toLongLong();
        return b;
    }

    // Reads the customer's standing as the call window's profile does.
    void situacaoCliente(sales::TDMTelemarketing& dm, qint64 cliente)
    {
        const QVariantMap ce{{QStringLiteral("CODIGO_CLIENTE"), cliente}, {QStringLiteral("CODIGO_EMPRESA"), 1}};
        dm.chain(u"Q_Financeiro").reopen(ce);
        dm.chain(u"Q_Cliente").reopen(ce);
        QVariantMap titulos = ce;
        titulos.insert(QStringLiteral("LIQUIDADOS"), 0);
        titulos.insert(QStringLiteral("ABERTOS"), 1);
        dm.chain(u"Q_TitulosReceber").reopen(titulos);
        // The block chain is reopened with the customer code alone, without the company.
        dm.chain(u"Q_Bloqueio").reopen({{QStringLiteral("CODIGO_CLIENTE"), cliente}});
    }

    // The contact is registered first, so ped.atendimento is known if anything later fails;
    // ped.pedido is set only once the order exists. Then come the item steps, at least one
    // addition, the finalization and finally clearing the temporary items.
    void chamada(db::Connection& c, Pedido& ped)
    {
        // Server time is used for the contact's start and for the delivery date two days later.
        const QDateTime inicio = db::DataHoraServidor(c);
        ped.atendimento = sales::registraAtendimento(c, double(ped.cliente), 1,
                                                     sales::NovoAtendimento{0, double(m_o.codigo), {}, {}}, inicio, false);
        bench::SilentPrompts ninguem;
        sales::TDMTelemarketing dm(c, ninguem, sales::DMOwner::Atendimento);
        situacaoCliente(dm, ped.cliente);
        const bench::PedidoBench termosPedido = termos(c, ped.cliente);
        sales::FontePrecosBanco precos(c);
        Efeitos efeitos(dm, precos);
        // The flow uses dm and efeitos; locals are destroyed in reverse order, so the flow goes
        // before both.
        sales::ItemPedidoFluxo fluxo(dm, efeitos);
        db::ClientDataSet lista(QStringLiteral("CDS_ConsultaPrecos"));
        bench::abreListaPrecos(c, termosPedido, bench::UnidadeLista::SempreUnidade, lista);
        if (lista.recordCount() == 0)
            throw std::runtime_error("the table prices no product");
        // The product codes are copied in list order, so a random index picks a product to add.
        std::vector<qint64> produtos;
        for (lista.first(); !lista.eof(); lista.next())
            produtos.push_back(lista.fieldByName(u"SEQUENCIAL_PRODUTO").asInteger());

        // With partCartao at 0.4, about 40% of orders are card orders.
        ped.cartao = sorteio() < m_o.partCartao;
        ped.pedido = bench::novoPedido(dm, termosPedido,
                                       {{QStringLiteral("ID_ESPECIE_COBRANCA"), ped.cartao ? 3 : 1},
                                        {QStringLiteral("DATA_ENTREGA"), inicio.date().addDays(2)}});
        emite({{QStringLiteral("t"), QStringLiteral("pedido")}, {QStringLiteral("pedido"), ped.pedido},
               {QStringLiteral("atendimento"), ped.atendimento}});

        // From 5 to 40 steps, inclusive.
        const int passos = entre(5, 40);
        for (int i = 0; i < passos; ++i) {
            pausa();
            passo(c, dm, fluxo, lista, produtos, ped);
        }
        if (ped.itens.empty()) // an order is taken with at least one item
            passo(c, dm, fluxo, lista, produtos, ped, true);
        pausa();
        finaliza(c, dm, ped);
        // A lost connection while the temporary items are cleared is turned into ConexaoPerdida;
        // other database errors are rethrown unchanged.
        try {
            fluxo.limpaTempItem();
        } catch (const db::DbError& e) {
            if (conexaoPerdida(e, c))
                throw ConexaoPerdida(e.message());
            throw;
        }
    }

    // One item step: a product added (a new one or one already in the
    // order), an item's quantity changed, or an item deleted.
    void passo(db::Connection& c, sales::TDMTelemarketing& dm, sales::ItemPedidoFluxo& fluxo, db::ClientDataSet& lista,
               const std::vector<qint64>& produtos, Pedido& ped, bool soInclusao = false)
    {
        // A draw below 0.65, an empty order or a forced addition adds a product. Otherwise an
        // existing item is changed when the draw is below 0.85 or it is the only item, and deleted
        // otherwise. For example, r = 0.9 deletes one of 3 items, but changes the item when only
        // one remains.
        const double r = sorteio();
        qint64 produto = 0;
        std::optional<QString> quantidade;
        if (soInclusao || ped.itens.empty() || r < 0.65) {
            // The product drawn may already be in the order; the step then rewrites that item's
            // quantity, with antes holding its old value.
            produto = produtos.at(std::size_t(entre(0, int(produtos.size()) - 1)));
            quantidade = QString::number(entre(1, 12));
        } else {
            auto it = ped.itens.begin();
            std::advance(it, entre(0, int(ped.itens.size()) - 1));
            produto = it->first;
            if (r < 0.85 || ped.itens.size() == 1)
                quantidade = QString::number(entre(1, 12));
        }
        Pendente pend;
        pend.produto = produto;
        if (auto it = ped.itens.find(produto); it != ped.itens.end())
            pend.antes = it->second;
        pend.depois = quantidade;
        // The pending step is recorded before any database work, so confere can tell after a lost
        // connection whether the step happened.
        ped.pendente = pend;

        // A colleague opens the same order meanwhile and keeps it (only
        // once the header is written: before, there is nothing to hold).
        PGconn* vizinho = nullptr;
        // With partContencao at 0.01, about one step in a hundred meets a held order.
        if (ped.cabecalhoGravado && sorteio() < m_o.partContencao)
            vizinho = seguraPedido(ped.pedido);

        try {
            if (quantidade) {
                if (!lista.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto))
                    throw std::runtime_error("product left the price list");
                lista.edit();
                lista.fieldByName(u"QUANTIDADE").setAsDecimal(db::Decimal::fromString(*quantidade));
                // The first stored step goes through incluiProduto and every later one through
                // gravaItem.
                const bool primeiro = !ped.cabecalhoGravado;
                const auto t0 = Clock::now();
                if (primeiro)
                    fluxo.incluiProduto(lista);
                else
                    fluxo.gravaItem(lista);
                // The timing covers only the flow call, not the posting or the read-back.
                const double tempo = bench::ms(t0, Clock::now());
                // If the flow left the price list in edit, it is posted here.
                if (lista.state() != db::DataSetState::Browse)
                    lista.post();
                ped.cabecalhoGravado = true;
                emite({{QStringLiteral("t"), QStringLiteral("item")}, {QStringLiteral("ms"), tempo}});
                // What the agent keeps is read back from the temporary items rather than taken
                // from what was typed, so the price is the one the flow set.
                db::ClientDataSet& tmp = dm.CDS_TempItemPedido();
                if (!tmp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto))
                    throw std::runtime_error("stored item missing from the temporary items");
                ItemConf i;
                i.quantidade = decimalTexto(tmp.fieldByName(u"QUANTIDADE"));
                i.preco = decimalTexto(tmp.fieldByName(u"VALOR_UNITARIO"));
                i.seqItem = tmp.fieldByName(u"SEQUENCIAL_ITEM_PEDIDO").asInteger();
                ped.itens[produto] = i;
            } else {
                // A deletion is drawn only from items already in the view, so at() finds the item.
                const ItemConf& i = ped.itens.at(produto);
                // When the flow does not delete the item, it stays in the view.
                if (fluxo.excluirItemPedido(i.seqItem, produto))
                    ped.itens.erase(produto);
            }
            // The pending step is cleared here only on success; failure handlers clear it through
            // depoisDeFalha, while ConexaoPerdida leaves it set for confere.
            ped.pendente.reset();
        } catch (const sales::ItemRecusado& e) {
            outcome("refused", e.motivo());
            depoisDeFalha(c, ped, lista);
        } catch (const db::DbError& e) {
            // The colleague is released before a possible ConexaoPerdida leaves this method, and
            // the pointer is nulled so the release at the end does not run twice.
            if (vizinho)
                liberaPedido(vizinho);
            vizinho = nullptr;
            if (conexaoPerdida(e, c))
                throw ConexaoPerdida(e.message());
            mostrado(e.message());
            // 55P03 and 40P01 are PostgreSQL's lock_not_available and deadlock_detected codes.
            if (e.sqlState() == QLatin1String("55P03"))
                outcome("lock_timeout", e.message());
            else if (e.sqlState() == QLatin1String("40P01"))
                outcome("deadlock", e.message());
            else
                outcome("error", e.sqlState() + QStringLiteral(" ") + e.message());
            depoisDeFalha(c, ped, lista);
        }
        if (vizinho)
            liberaPedido(vizinho);
    }

    // After a refused or failed step: the product is as it was before it
    // (the flow rolls back what it began); anything else is a divergence.
    void depoisDeFalha(db::Connection& c, Pedido& ped, db::ClientDataSet& lista)
    {
        // An edit left open on the price list is cancelled so the next step starts from browse
        // state.
        if (lista.state() != db::DataSetState::Browse)
            lista.cancel();
        // Expects passo to have set the pending step; it is copied before being cleared.
        const Pendente p = *ped.pendente;
        ped.pendente.reset();
        if (!ped.cabecalhoGravado)
            return;
        const auto banco = itemNoBanco(c, ped.pedido, p.produto);
        // The database must hold the product exactly as before the step, with the same presence
        // and quantity. For example, if antes had 5 and the row holds 7, a mismatch with n = 1 is
        // emitted and the view takes 7.
        const bool igual = banco.has_value() == p.antes.has_value()
                           && (!banco || mesmaQuantidade(banco->quantidade, p.antes->quantidade));
        if (!igual) {
            divergencia(1, QStringLiteral("order %1 product %2 changed by a failed step").arg(ped.pedido).arg(p.produto));
            if (banco)
                ped.itens[p.produto] = *banco;
            else
                ped.itens.erase(p.produto);
        }
    }

    // The colleague's session: the order's row and its items locked in an
    // open transaction. Null when the colleague could not connect.
    PGconn* seguraPedido(qint64 pedido)
    {
        db::ConnectionParams p;
        p.server = QStringLiteral("host=%1 dbname=%2").arg(m_o.host, m_o.banco);
        p.user = m_o.vizinhoLogin;
        p.password = m_o.vizinhoSenha;
        // Returns null when the colleague's session cannot be opened; the step then runs
        // uncontended.
        PGconn* v = bench::rawSession(p, "load_sim");
        if (!v)
            return nullptr;
        const QByteArray id = QByteArray::number(pedido);
        const char* vals[1] = {id.constData()};
        // The results are cleared unchecked. The transaction stays open, so the header and item
        // row locks hold until liberaPedido.
        PQclear(PQexec(v, "BEGIN"));
        PQclear(PQexecParams(v, "SELECT 1 FROM velno_ven.pedido WHERE sequencial_pedido = $1 FOR UPDATE", 1, nullptr, vals,
                             nullptr, nullptr, 0));
        PQclear(PQexecParams(v, "SELECT 1 FROM velno_ven.item_pedido WHERE sequencial_pedido = $1 FOR UPDATE", 1, nullptr,
                             vals, nullptr, nullptr, 0));
        return v;
    }
    static void liberaPedido(PGconn* v)
    {
        // The rollback releases the colleague's locks, and PQfinish closes and frees the session.
        PQclear(PQexec(v, "ROLLBACK"));
        PQfinish(v);
    }

    void finaliza(db::Connection& c, sales::TDMTelemarketing& dm, Pedido& ped)
    {
        db::ClientDataSet& tmp = dm.CDS_TempItemPedido();
        sales::ContextoFinalizacao ctx;
        ctx.sequencialPedido = ped.pedido;
        // The item count and total quantity come from the temporary items; for example, items of 3
        // and 5 give 2 items and a total of 8.
        ctx.itens = tmp.recordCount();
        db::Decimal total;
        for (tmp.first(); !tmp.eof(); tmp.next())
            total = total + tmp.fieldByName(u"QUANTIDADE").asDecimal();
        ctx.totalQuantidade = total;
        ctx.dataEmissao = db::DataHoraServidor(c);
        ctx.dataEntrega = ctx.dataEmissao.addDays(2);
        ctx.diasMaximoEntrega = 10;
        ctx.idAtendimentoCallcenter = ped.atendimento;
        ctx.codigoCliente = double(ped.cliente);
        ctx.codigoRepresentante = double(m_o.codigo);
        ctx.codigoEmpresa = 1;
        ctx.idOcorrenciaCancelamento = 3;
        // Drawn once, so both attempts carry the same sale decision; with partNaoVenda at 0.1,
        // about 90% of calls are sales.
        const bool venda = sorteio() >= m_o.partNaoVenda;

        QString falha;
        sales::EfeitosFinalizacao e;
        // Every question is answered yes; errors and warnings are both kept in falha, and the last
        // one wins.
        e.pergunta = [](const QString&) { return true; };
        e.erro = [&falha](const QString& t) {
            falha = t;
            mostrado(t);
        };
        e.aviso = [&falha](const QString& t) {
            falha = t;
            mostrado(t);
        };
        const int timeout = m_o.timeoutCartaoMs;
        // Each payment callback builds its own checkout object with the configured time-out.
        e.criaLink = [timeout](const QString& p) {
            payment::TCieloCheckout ck;
            ck.setTimeoutMs(timeout);
            QString r;
            return ck.CriarLinkPagamento(p, r);
        };
        e.consultaLink = [timeout](const QString& p, QString& orderNumber) {
            payment::TCieloCheckout ck;
            ck.setTimeoutMs(timeout);
            QString r;
            const QString res = ck.ConsultarPagamentoIDLink(p, r);
            // The order number is read from the orderNumber field of the raw response.
            orderNumber = payment::TCieloCheckout::getCamposJsonString(r, QStringLiteral("orderNumber"));
            return res;
        };
        e.cancelaTransacao = [timeout](const QString& p) {
            payment::TCieloCheckout ck;
            ck.setTimeoutMs(timeout);
            QString r;
            return ck.CancelarTransacao(p, r);
        };
        e.excluiLink = [timeout](const QString& p) {
            payment::TCieloCheckout ck;
            ck.setTimeoutMs(timeout);
            QString r;
            return ck.ExcluirLinkPagamento(p, r);
        };
        e.dialogo = [venda](sales::FinalizacaoPedido& fp) {
            sales::OcorrenciaFinal o;
            o.chamada = 'A';
            o.idTipoOcorrencia = venda ? 1 : 4; // a sale, or "call back" with its return call
            o.ocorrenciaVenda = venda;
            // The callback date uses the local clock, not the server's.
            o.dataAgenda = QDateTime::currentDateTime().addDays(1);
            o.nomeContato = QStringLiteral("Comprador");
            return fp.confirmaOcorrencia(o);
        };

        // Stays true if an exception leaves this method, so confere treats the order as
        // interrupted in the middle of closing.
        ped.finalizando = true;
        // The agent tries a second time after a failure it was shown.
        for (int tentativa = 0; tentativa < 2; ++tentativa) {
            falha.clear();
            // Each attempt gets a fresh finalization over the same context and callbacks.
            sales::FinalizacaoPedido fp(c, ctx, e);
            const auto t0 = Clock::now();
            const bool ok = fp.encerrarAtendimento();
            const double tempo = bench::ms(t0, Clock::now());
            // A lost connection is detected from the connection state, and the last shown message
            // becomes the exception text.
            if (!c.isOpen())
                throw ConexaoPerdida(falha);
            emite({{QStringLiteral("t"), QStringLiteral("fin")}, {QStringLiteral("ms"), tempo},
                   {QStringLiteral("cartao"), ped.cartao}, {QStringLiteral("ok"), ok}});
            // The state is updated only when an occurrence was recorded; otherwise the order stays
            // "aberto".
            if (fp.ocorrenciaGravada()) {
                ped.ocorrencias = 1;
                ped.estado = fp.pedidoFechado() ? QStringLiteral("fechado")
                             : fp.pedidoCancelado() ? QStringLiteral("cancelado")
                                                    : QStringLiteral("aberto");
            }
            if (ok)
                break;
            // The failure text decides the outcome kind: the trimmed checkout prefix means a card
            // failure, and a lock code or the word "lock" means a lock time-out.
            if (falha.contains(sales::FinalizacaoPedido::prefixoCielo().trimmed()))
                outcome("card_failed", falha);
            else if (falha.contains(QLatin1String("55P03")) || falha.contains(QLatin1String("lock")))
                outcome("lock_timeout", falha);
            else
                outcome("validation", falha);
            // The pause also runs after a failed second attempt.
            pausa();
        }
        ped.finalizando = false;
    }

    // After an interruption: the order as the database kept it. The step
    // under way may have happened or not; anything else must be exactly as
    // the agent saw it, and a closing happened whole or not at all.
    void confere(db::Connection& c, Pedido& ped)
    {
        // Without an order there is nothing to reconcile.
        if (ped.pedido == 0)
            return;
        db::Query q(c, QStringLiteral("SELECT FECHADO, SITUACAO FROM VELNO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P"));
        q.setParam(QStringLiteral("P"), ped.pedido);
        q.open();
        // A missing header is a mismatch, counting every item plus the header, unless the header
        // was never confirmed or only the first step was in progress. For example, 3 confirmed
        // items give n = 4.
        if (q.rowCount() == 0) {
            // The header was never written: nothing of the order is kept.
            if (ped.cabecalhoGravado && !(ped.pendente && ped.itens.empty()))
                divergencia(int(ped.itens.size()) + 1, QStringLiteral("order %1 vanished").arg(ped.pedido));
            ped.itens.clear();
            ped.estado = QStringLiteral("ausente");
        } else {
            // A header row proves the header was written, even if the agent never saw the step
            // that wrote it confirmed.
            ped.cabecalhoGravado = true;
            if (ped.pendente) {
                const Pendente p = *ped.pendente;
                const auto banco = itemNoBanco(c, ped.pedido, p.produto);
                const bool comoAntes = banco.has_value() == p.antes.has_value()
                                       && (!banco || mesmaQuantidade(banco->quantidade, p.antes->quantidade));
                // After an addition or change, the row must hold the typed quantity; after a
                // deletion, there must be no row. For example, antes 5 and depois "8" accept 5 or
                // 8 but flag 6. In every case the view then takes the database's state.
                const bool comoDepois = p.depois ? banco && mesmaQuantidade(banco->quantidade, *p.depois) : !banco;
                if (!comoAntes && !comoDepois)
                    divergencia(1, QStringLiteral("order %1 product %2: neither before nor after").arg(ped.pedido).arg(p.produto));
                if (banco)
                    ped.itens[p.produto] = *banco;
                else
                    ped.itens.erase(p.produto);
                ped.pendente.reset();
            }
            // The closed and cancelled tests use the same FECHADO and SITUACAO values that the
            // state mapping below reads.
            const bool fechado = q.value(0, 0).toInt() == 1;
            const bool cancelado = q.value(0, 1).toString() == QLatin1String("C");
            db::Query o(c, QStringLiteral("SELECT COUNT(*) FROM VELNO_CRM.HISTORICO_OCORRENCIA WHERE ID_ATENDIMENTO_CALLCENTER = :A"));
            o.setParam(QStringLiteral("A"), ped.atendimento);
            o.open();
            const int ocorrencias = o.value(0, 0).toInt();
            // The state and occurrence count are taken from the database only when the
            // interruption came during closing.
            if (ped.finalizando) {
                ped.ocorrencias = ocorrencias;
                ped.estado = fechado ? QStringLiteral("fechado") : cancelado ? QStringLiteral("cancelado") : QStringLiteral("aberto");
            }
        }
        ped.finalizando = false;
    }

    void emiteOrder(const Pedido& ped)
    {
        if (ped.pedido == 0)
            return;
        QJsonArray itens;
        // Each item is written as a [product, quantity, price] array.
        for (const auto& [produto, i] : ped.itens)
            itens.append(QJsonArray{produto, i.quantidade, i.preco});
        emite({{QStringLiteral("t"), QStringLiteral("order")}, {QStringLiteral("pedido"), ped.pedido},
               {QStringLiteral("atendimento"), ped.atendimento}, {QStringLiteral("cliente"), ped.cliente},
               {QStringLiteral("cartao"), ped.cartao}, {QStringLiteral("estado"), ped.estado},
               {QStringLiteral("ocorrencias"), ped.ocorrencias}, {QStringLiteral("itens"), itens}});
    }

    OpcoesAgente m_o;
    std::mt19937 m_rng;
};

} // namespace

// Any exception that escapes the agent is printed with its login and becomes exit code 4.
int executaAgente(const OpcoesAgente& o)
{
    try {
        return Agente(o).executa();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "agent %s: %s\n", qPrintable(o.login), e.what());
        return 4;
    }
}

} // namespace load
