/*
 * The call session's data module. It keeps one DMChain per statement stem, collected from several
 * statement catalogues, and gives each chain's dataset event handlers. Those handlers apply update
 * rules and formats and pass on to the window handlers in eventosJanela, filtered by which window
 * owns the instance. Each live instance holds a numbered slot in a process-wide set, which gives
 * it its own scratch keys in VELNO.CLAUSULA_IN; the constructor reserves the slot and the
 * destructor frees it and deletes those keys. On top of this sit routines for order category,
 * default charge type and price tables, and for the temporary item list, which Query_State chooses
 * between it and the edited order's items.
 */
#include "sales/TDMTelemarketing.h"

#include "db/CallContext.h"
#include "db/ClientDataSet.h"
#include "sales/DMStatements.h"
#include "sales/DistribuicaoRede.h"
#include "db/DbError.h"
#include "db/Provider.h"
#include "sales/ProductListStatements.h"
#include "db/Query.h"
#include "sales/SessionCustomerStatements.h"
#include "sales/SessionLookupStatements.h"
#include "db/SharedRoutines.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

Q_LOGGING_CATEGORY(lcDm, "velno.sales.dm")

namespace sales {

namespace {

// All chain lookups go through this key, so letter case never matters. A short name such as
// u"Pedido" and a full statement name reach the same chain only through what DMChain::stemOf
// returns.
QString chaveDe(QStringView name)
{
    return DMChain::stemOf(name).toUpper();
}

// Blocks of scratch keys held by live instances. Instance slot n fills and
// reads the keys 1000 + 100 n + 1, + 19 and + 20: above every fixed key the
// windows use (1, 12, 19, 20, 91) and within the column's four digits.
// Instances live on the user-interface thread only.
constexpr int kPrimeiraChave = 1000;
// The highest slot, 88, uses the keys 9801, 9819 and 9820.
constexpr int kMaximoSlots = 89;

std::set<int>& slotsEmUso()
{
    static std::set<int> emUso;
    return emUso;
}

// Takes the lowest free slot, so freed slots are reused. For example, with 0, 1 and 2 in use and 1
// released, the next instance gets 1. Throws when all 89 slots are taken.
int reservaSlot()
{
    int n = 0;
    while (slotsEmUso().count(n))
        ++n;
    if (n >= kMaximoSlots)
        throw db::DbError(QStringLiteral("Há módulos de dados do atendimento demais abertos ao mesmo tempo (%1).")
                              .arg(kMaximoSlots));
    slotsEmUso().insert(n);
    return n;
}

ChavesRascunho chavesDoSlot(int n)
{
    // Slot 0 gives 1001, 1019 and 1020; slot 2 gives 1201, 1219 and 1220.
    const int base = kPrimeiraChave + 100 * n;
    return {base + 1, base + 19, base + 20};
}

} // namespace

TDMTelemarketing* DMTelemarketing()
{
    return db::CallContext::module().current<TDMTelemarketing>();
}

TDMTelemarketing::TDMTelemarketing(db::Connection& conn, SessionPrompts& prompts, DMOwner owner)
    : m_owner(owner), m_slot(reservaSlot()), m_chaves(chavesDoSlot(m_slot)), m_conn(conn), m_prompts(prompts)
{
    // The constructor body does not run to completion if registration throws, so the destructor
    // never runs either. The catch therefore has to free the slot reserved in the initializer
    // list.
    try {
        // The customer, financial, history and graph datasets and the
        // commercial lookups; then the order's own and the product price list.
        adicionar(session::customerStatements());
        // A statement whose stem is already registered replaces the earlier statement and keeps
        // the existing chain and its events. A later catalogue therefore wins over an earlier one
        // for the same stem.
        adicionar(session::lookupStatements());
        adicionar(dm::orderStatements());
        adicionar(lista::productListStatements());
        // The chain distribution's rows of the order.
        adicionar(DistribuicaoRede::itemDistribuicaoRedeStatement());
        // Statements installed at run time: by buscaCategoriasPedido and
        // ConsultaTabelaPreco. Their names resolve and their events are
        // wired from the start.
        for (const char* nome : {"Q_Categoria", "Q_TabelaPreco"})
            adicionar(StatementDef{QString::fromLatin1(nome), {}});
        // A call starts with no temporary items; other windows' instances
        // leave the call's items alone.
        if (m_owner == DMOwner::Atendimento) {
            // The reconnect listener is only installed for the call window's instance, and it
            // refills the temporary items before the window's own hook runs.
            apagaTempItemPedido();
            m_ouvinteReconexao = m_conn.onReconectado([this](db::Connection&) {
                restauraItensTemporarios();
                if (aoReconectar)
                    aoReconectar();
            });
        }
    } catch (...) {
        slotsEmUso().erase(m_slot);
        throw;
    }
    // Registered as current only once construction has fully succeeded, so a failed instance is
    // never reachable through DMTelemarketing().
    db::CallContext::module().enter(this);
}

TDMTelemarketing::~TDMTelemarketing()
{
    // Leaves the call context and drops the reconnect listener first, so neither can reach a
    // half-destroyed object.
    db::CallContext::module().leave(this);
    if (m_ouvinteReconexao)
        m_conn.removeReconectado(m_ouvinteReconexao);
    // The call's items of an order that was not saved are discarded, and
    // this instance's scratch lists with them. A destructor cannot report to
    // anyone: the cause goes to the log.
    try {
        // Under a savepoint: a failure here must not doom a caller's transaction.
        db::underSavepoint(m_conn, [this] {
            if (m_owner == DMOwner::Atendimento)
                apagaTempItemPedido();
            apagaRascunho();
        });
    } catch (const std::exception& e) {
        qCWarning(lcDm) << "temporary order items or scratch lists not deleted:" << e.what();
    }
    // The slot is freed even when the cleanup above failed.
    slotsEmUso().erase(m_slot);
}

QVariantMap TDMTelemarketing::parametrosDoModulo() const
{
    // Every chain's owner parameters come from here: the order state and this instance's three
    // scratch keys.
    return {{QStringLiteral("QUERY_STATE"), Query_State},
            {QLatin1String(session::kChaveCliente), m_chaves.cliente},
            {QLatin1String(session::kChaveClientesRede), m_chaves.clientesRede},
            {QLatin1String(session::kChaveDiasGrafico), m_chaves.diasGrafico}};
}

void TDMTelemarketing::usarItensPedidoNovo(bool novo)
{
    // A new order edits the temporary list; an existing order edits its stored items. DTS_Item and
    // CDS_Item point into m_chains, whose entries are never removed.
    DTS_Item = &chain(novo ? u"Q_TempItemPedido" : u"Q_ItemPedidoEdicao");
    CDS_Item = &DTS_Item->cds();
}

// ---------------------------------------------------------------- datasets

DMChain& TDMTelemarketing::adicionar(const StatementDef& def)
{
    // Events are wired only when a chain is created. Re-adding a name only swaps its statement,
    // which is how the empty Q_Categoria and Q_TabelaPreco entries later get their SQL.
    const QString chave = chaveDe(def.name);
    auto it = m_chains.find(chave);
    if (it != m_chains.end()) {
        it->second->setStatement(def);
        return *it->second;
    }
    // The chain lives in a unique_ptr, so references to it, including the ones captured by the
    // event handlers, stay valid while the map grows.
    auto c = std::make_unique<DMChain>(m_conn, def);
    c->setOwnerParams([this] { return parametrosDoModulo(); });
    DMChain& ref = *c;
    m_chains.emplace(chave, std::move(c));
    montaEventos(ref);
    return ref;
}

void TDMTelemarketing::adicionar(const QList<StatementDef>& defs)
{
    for (const StatementDef& d : defs)
        adicionar(d);
}

// An unknown name throws DbError instead of returning something empty; use temChain to test first.
DMChain& TDMTelemarketing::chain(QStringView name) const
{
    auto it = m_chains.find(chaveDe(name));
    if (it == m_chains.end())
        throw db::DbError(QStringLiteral("O módulo de dados do atendimento não tem o conjunto de dados %1.").arg(name));
    return *it->second;
}

bool TDMTelemarketing::temChain(QStringView name) const
{
    return m_chains.count(chaveDe(name)) > 0;
}

db::ClientDataSet& TDMTelemarketing::cds(QStringView name) const
{
    return chain(name).cds();
}

// These accessors look up the chain on every call and throw if it is missing.
db::ClientDataSet& TDMTelemarketing::CDS_Pedido() const { return cds(u"Pedido"); }
db::ClientDataSet& TDMTelemarketing::CDS_TempItemPedido() const { return cds(u"TempItemPedido"); }
db::ClientDataSet& TDMTelemarketing::CDS_ItemPedidoEdicao() const { return cds(u"ItemPedidoEdicao"); }
db::ClientDataSet& TDMTelemarketing::CDS_Categoria() const { return cds(u"Categoria"); }
db::ClientDataSet& TDMTelemarketing::cds_tabelapreco() const { return cds(u"TabelaPreco"); }

void TDMTelemarketing::forward(DMOwner destino, const DMEventosJanela::Handler& h, db::ClientDataSet& ds) const
{
    // A handler runs only if it is set and is aimed at any owner (Nenhum) or at this instance's
    // owner. For example, a PerfilCliente instance skips CDS_PedidoBeforePost, which is aimed at
    // Atendimento.
    if (h && (destino == DMOwner::Nenhum || destino == m_owner))
        h(ds);
}

void TDMTelemarketing::aplicaFormatos(db::ClientDataSet& ds, const QList<FieldFormat>& formatos)
{
    // Formats for columns the open statement lacks are skipped, so one format list can serve
    // several variants of a statement.
    for (const FieldFormat& f : formatos)
        if (db::Field* fld = ds.findField(f.field))
            fld->setDisplayFormat(f.format);
}

void TDMTelemarketing::novoItem(db::ClientDataSet& ds)
{
    // A new item starts as a unit item with a value discount of 0. The code and its label are set
    // together so the grid shows the label at once.
    ds.fieldByName(u"DESC_TIPO_UNIDADE_MEDIDA").setValue(QStringLiteral("Unidade"));
    ds.fieldByName(u"TIPO_UNIDADE_MEDIDA").setValue(QStringLiteral("U"));
    ds.fieldByName(u"DESC_TIPO_ACRESCIMO_DESCONTO").setValue(QStringLiteral("-$"));
    ds.fieldByName(u"TIPO_ACRESCIMO_DESCONTO").setValue(QStringLiteral("DV"));
    ds.fieldByName(u"ACRESCIMO_DESCONTO").setValue(0);
}

void TDMTelemarketing::montaEventos(DMChain& c)
{
    db::DataSetEvents& ev = c.cds().events;
    const QString stem = c.stem().toUpper();
    const auto& j = eventosJanela;

    // Update rules of the order datasets: set after every open, when the
    // fields exist; the changes go to the database after every post/delete,
    // and a change the database refuses goes to the update-error window.
    auto regra = [this, &c](const dm::RegraGravacao& r) {
        c.provider().setUpdateTable(r.tabela);
        c.cds().setAutoApply(true);
        c.cds().setReconcileHandler([this](db::ClientDataSet& ds, const db::ReconcileError& e) {
            return m_prompts.refusedApply(ds, e);
        });
        // r is captured by value because the rule object does not outlive this call; c is captured
        // by reference, which works because the chain's address is stable.
        return [r, &c](db::ClientDataSet& ds) {
            SetFlagKey(ds, {r.chave});
            SetFlagField(ds, r.nuncaGravados, {});
            aplicaFormatos(ds, c.formats());
        };
    };

    if (stem == u"PEDIDO") {
        auto afterOpen = regra(dm::regraPedido());
        ev.afterOpen = afterOpen;
        ev.afterInsert = [this, &j](db::ClientDataSet& ds) { forward(DMOwner::Atendimento, j.CDS_PedidoAfterInsert, ds); };
        ev.beforePost = [this, &j](db::ClientDataSet& ds) { forward(DMOwner::Atendimento, j.CDS_PedidoBeforePost, ds); };
    } else if (stem == u"TEMPITEMPEDIDO") {
        auto rules = regra(dm::regraTempItemPedido());
        ev.beforeOpen = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.Q_TempItemPedidoBeforeOpen, ds);
        };
        ev.afterOpen = [this, &j, rules](db::ClientDataSet& ds) {
            // The update rules are applied before the window's handler, so the handler sees the
            // final flags and formats.
            rules(ds);
            forward(DMOwner::Atendimento, j.CDS_TempItemPedidoAfterOpen, ds);
        };
        ev.beforePost = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.CDS_TempItemPedidoBeforePost, ds);
        };
        ev.afterPost = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.CDS_TempItemPedidoAfterPost, ds);
        };
        // Both window handlers run on each scroll, the dataset's handler first.
        ev.afterScroll = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.CDS_TempItemPedidoAfterScroll, ds);
            forward(DMOwner::Atendimento, j.Q_TempItemPedidoAfterScroll, ds);
        };
        ev.onNewRecord = [](db::ClientDataSet& ds) { novoItem(ds); };
    } else if (stem == u"ITEMPEDIDOEDICAO") {
        ev.afterOpen = regra(dm::regraItemPedidoEdicao());
        ev.beforePost = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.CDS_ItemPedidoEdicaoBeforePost, ds);
        };
        ev.beforeDelete = [this, &j](db::ClientDataSet& ds) {
            forward(DMOwner::Atendimento, j.CDS_ItemPedidoEdicaoBeforeDelete, ds);
        };
        // Each new edited item takes its SEQUENCIAL_ITEM_PEDIDO from the sequence when the record
        // is created, before the defaults.
        ev.onNewRecord = [this](db::ClientDataSet& ds) {
            ds.fieldByName(u"SEQUENCIAL_ITEM_PEDIDO")
                .setValue(db::ProximoSequencial(m_conn, QStringLiteral("VELNO_VEN.SQ_ITEM_PEDIDO")));
            novoItem(ds);
        };
    } else if (stem == u"ITEMDISTRIBUICAOREDE") {
        // The call window checks a row before it is written, whoever owns
        // the instance.
        ev.afterOpen = regra(dm::regraItemDistribuicaoRede());
        ev.beforePost = [this](db::ClientDataSet& ds) {
            forward(DMOwner::Nenhum, eventosJanela.CDS_ItemDistribuicaoRedeBeforePost, ds);
        };
    } else {
        // Catalogue datasets: their formats, then the owner's handler.
        const DMEventosJanela::Handler DMEventosJanela::*aposAbrir = nullptr;
        DMOwner destino = DMOwner::Nenhum;
        if (stem == u"FINANCEIRO") {
            aposAbrir = &DMEventosJanela::CDS_FinanceiroAfterOpen;
            destino = DMOwner::PerfilCliente;
        } else if (stem == u"FINANCEIROREDE") {
            aposAbrir = &DMEventosJanela::CDS_FinanceiroRedeAfterOpen;
            destino = DMOwner::PerfilCliente;
        } else if (stem == u"CLIENTE") {
            aposAbrir = &DMEventosJanela::CDS_ClienteAfterOpen;
            destino = DMOwner::PerfilCliente;
        } else if (stem == u"CONSULTAPRECOS") {
            aposAbrir = &DMEventosJanela::CDS_ConsultaPrecosAfterOpen;
            destino = DMOwner::Atendimento;
        }
        ev.afterOpen = [this, aposAbrir, destino, &c](db::ClientDataSet& ds) {
            aplicaFormatos(ds, c.formats());
            if (aposAbrir)
                forward(destino, eventosJanela.*aposAbrir, ds);
        };
    }
}

// ---------------------------------------------------------------- routines

void TDMTelemarketing::SetFlagKey(db::ClientDataSet& DataSet, const QStringList& Keys)
{
    // Every key is checked before any flag changes, so a misspelled key throws and leaves the
    // flags as they were.
    for (const QString& k : Keys)
        DataSet.fieldByName(k); // throws for a key the dataset does not have
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        db::Field& f = DataSet.field(i);
        const bool chave = std::any_of(Keys.cbegin(), Keys.cend(),
                                       [&](const QString& k) { return k.compare(f.name(), Qt::CaseInsensitive) == 0; });
        // Key fields get every provider flag. All other fields lose InWhere, so the WHERE of an
        // UPDATE or DELETE matches on the keys alone.
        if (chave)
            f.setProviderFlags(db::allProviderFlags());
        else
            f.setProviderFlags(f.providerFlags() & ~db::ProviderFlags(db::ProviderFlag::InWhere));
    }
}

void TDMTelemarketing::SetFlagField(db::ClientDataSet& DataSet, const QStringList& Field, db::ProviderFlags Flags)
{
    db::SetFlagField(DataSet, Field, Flags);
}

void TDMTelemarketing::apagaTempItemPedido()
{
    // The statement has no WHERE, so every row of the table this connection sees is deleted.
    db::Query q(m_conn, QStringLiteral("DELETE FROM VELNO_CRM.TEMP_ITEM_PEDIDO"));
    q.exec();
}

namespace {

double numeroDoPedido(const db::ClientDataSet& p, QStringView campo)
{
    // Gives 0 for a closed order, an order with no current row, or a missing or null field.
    // Callers read 0 as "no order".
    if (!p.isActive() || p.currentRow() < 0)
        return 0;
    const db::Field* f = p.findField(campo);
    return f && !f->isNull() ? f->value().toDouble() : 0;
}

} // namespace

void TDMTelemarketing::restauraItensTemporarios()
{
    const double pedido = numeroDoPedido(CDS_Pedido(), u"SEQUENCIAL_PEDIDO");
    // Only a new order uses the temporary list, and only an order with a number has stored items
    // to copy.
    if (Query_State != QLatin1String("Insert") || pedido <= 0)
        return;
    // The edited order's item list is the one rule for an item's values read
    // from the order; one row per product, the newest item, as the item flow
    // links them.
    static const char* const colunas =
        "SEQUENCIAL_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, VALOR_UNITARIO, TIPO_UNIDADE_MEDIDA,"
        " UNIDADE_MEDIDA_PEDIDO, DATA_ULTIMA_COMPRA, VALOR_ULTIMA_COMPRA, QTDE_ULTIMA_COMPRA, FORMA_EXPEDICAO_PADRAO,"
        " VALOR_TOTAL, SEQUENCIAL_PRODUTO_FATURAMENTO, ACRESCIMO_DESCONTO, TIPO_ACRESCIMO_DESCONTO,"
        " PESO_MINIMO_NEGOCIADO, VALOR_UNITARIO_MINIMO, OBSERVACAO_ITEM, QUANTIDADE_ITEM_FATOR, PRECO_MINIMO";
    // DISTINCT ON with SEQUENCIAL_ITEM_PEDIDO DESC keeps the newest item of each product. NOT
    // EXISTS skips products already in the list, so repeated reconnects add no duplicates. A
    // campaign id of 0 is stored as null. The column list is prefixed for the outer query, so
    // "SEQUENCIAL_PRODUTO, SEQUENCIAL_ITEM_PEDIDO" becomes "E.SEQUENCIAL_PRODUTO,
    // E.SEQUENCIAL_ITEM_PEDIDO".
    db::Query q(m_conn, QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (%1, ID_CAMPANHA_FIFO)\n"
                                       "SELECT DISTINCT ON (E.SEQUENCIAL_PRODUTO) %2, NULLIF(E.ID_CAMPANHA_FIFO, 0)\n"
                                       "  FROM (%3) E\n"
                                       " WHERE NOT EXISTS (SELECT 1 FROM VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
                                       "                    WHERE T.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO)\n"
                                       " ORDER BY E.SEQUENCIAL_PRODUTO, E.SEQUENCIAL_ITEM_PEDIDO DESC")
                            .arg(QLatin1String(colunas),
                                 QString::fromLatin1(colunas).replace(QStringLiteral(", "), QStringLiteral(", E."))
                                     .prepend(QStringLiteral("E.")),
                                 findStatement(dm::orderStatements(), QStringLiteral("Q_ItemPedidoEdicao")).sql));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    q.exec();
}

void TDMTelemarketing::releItensPedido()
{
    const db::ClientDataSet& p = CDS_Pedido();
    // A new order's items are filtered by its price table and an existing order's by its number.
    // With no order open, both get 0.
    if (Query_State == QLatin1String("Insert"))
        chain(u"Q_TempItemPedido")
            .reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), numeroDoPedido(p, u"SEQUENCIAL_TABELA_PRECO")}});
    else
        chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), numeroDoPedido(p, u"SEQUENCIAL_PEDIDO")}});
}

void TDMTelemarketing::preencheClientesCredito(double codigoCliente, const QString& cnpj, const QString& cnpjMatriz)
{
    // Set before execute, so the destructor deletes the scratch rows even if the statement fails
    // partway.
    m_rascunhoUsado = true;
    chain(u"Q_ClausulaInCredito")
        .execute({{QStringLiteral("CODIGO_CLIENTE"), codigoCliente},
                  {QStringLiteral("CGC"), cnpj},
                  {QStringLiteral("CGC_MATRIZ"), cnpjMatriz}});
}

void TDMTelemarketing::preencheDiasGrafico()
{
    m_rascunhoUsado = true;
    chain(u"Q_ClausulaInGraficos").execute();
}

void TDMTelemarketing::apagaRascunho()
{
    // An instance that never filled scratch rows skips the delete. Only this instance's three keys
    // are removed.
    if (!m_rascunhoUsado)
        return;
    db::Query q(m_conn, QStringLiteral("DELETE FROM VELNO.CLAUSULA_IN WHERE CHAVE IN (:CLIENTE, :REDE, :DIAS)"));
    q.setParam(QStringLiteral("CLIENTE"), m_chaves.cliente);
    q.setParam(QStringLiteral("REDE"), m_chaves.clientesRede);
    q.setParam(QStringLiteral("DIAS"), m_chaves.diasGrafico);
    q.exec();
}

QString TDMTelemarketing::mensagemCategoriaNaoLocalizada(int modo)
{
    QString item2;
    // Mode 0 means the agent's categories and mode 1 the customer's. Any other mode names both,
    // matching the fallback the other modes use.
    switch (modo) {
    case 0:
        item2 = QStringLiteral("2) Se existe Categoria parametrizada para o Agente.");
        break;
    case 1:
        item2 = QStringLiteral("2) Se existe Categoria parametrizada para o Cliente.");
        break;
    default:
        item2 = QStringLiteral("2) Se existe Categoria parametrizada para o Cliente ou Agente.");
        break;
    }
    return QStringLiteral("Categoria de Pedido não localizada! \rVerifique: \r1) Se a Categoria está ativa\r") + item2 +
           QStringLiteral("\r3) Se a Categoria é permitida para a empresa do Pedido");
}

double TDMTelemarketing::buscaCategoriasPedido(double codigoEmpresa, double codigoRepresentante, double codigoCliente)
{
    int modo = 0;
    // The sales parameters the caller has open for the company already
    // carry the mode: no second read.
    const db::ClientDataSet& vendas = chain(u"Q_ParametrosVendas").cds();
    // Only a parameters row of the same company is used; for any other company the mode is read
    // from the database.
    if (vendas.isActive() && !vendas.isEmpty() && vendas.fieldByName(u"CODIGO_EMPRESA").asDouble() == codigoEmpresa) {
        const db::Field& f = vendas.fieldByName(u"FILTRO_CATEGORIA_PEDIDO");
        modo = f.isNull() ? 0 : int(f.asInteger());
    } else {
        try {
            // Under a savepoint, so that going on after a failed read works
            // inside a caller's transaction too.
            const QVariant v = db::underSavepoint(m_conn, [&] {
                return db::BuscaValor(m_conn, QStringLiteral("VELNO_VEN.PARAMETROS"),
                                      QStringLiteral("FILTRO_CATEGORIA_PEDIDO"), QStringLiteral("CODIGO_EMPRESA"),
                                      QString(), codigoEmpresa);
            });
            bool ok = false;
            // A null or non-numeric setting gives mode 0. A fractional one is truncated, so "2.7"
            // gives 2.
            const double d = v.isNull() ? 0 : v.toString().toDouble(&ok);
            modo = ok ? int(d) : 0;
        } catch (const db::DbError& e) {
            // An unreadable setting counts as "agent's categories".
            qCWarning(lcDm) << "category filter mode of company" << codigoEmpresa << "not read:" << e.message();
            modo = 0;
        }
    }
    // categoriaSql returns empty for a mode it does not know, and the error names that mode and
    // the company.
    const QString sql = dm::categoriaSql(modo);
    if (sql.isEmpty())
        throw db::DbError(QStringLiteral("Filtro de categoria de pedido inválido (%1) nos parâmetros de vendas da empresa %2. "
                                         "Os valores aceitos são 0, 1, 2 e 3.")
                              .arg(modo)
                              .arg(textoNumero(codigoEmpresa)));

    DMChain& c = chain(u"Q_Categoria");
    c.setSql(sql);
    c.reopen({{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa},
              {QStringLiteral("CODIGO_REPRESENTANTE"), codigoRepresentante},
              {QStringLiteral("CODIGO_CLIENTE"), codigoCliente}});
    db::ClientDataSet& ds = c.cds();
    // The first row is taken as the category; with no rows the user gets the warning and the
    // caller gets 0.
    if (!ds.isEmpty()) {
        ds.first();
        return ds.fieldByName(u"SEQUENCIAL_CATEGORIA_PEDIDO").asDouble();
    }
    m_prompts.warning(mensagemCategoriaNaoLocalizada(modo));
    return 0;
}

double TDMTelemarketing::buscaEspecieCobrancaPadrao(double codigoEmpresa, double codigoCliente, double codigoCategoria,
                                                    double sequencialCondicaoPagamento)
{
    // One statement: the customer's own charge type permitted with the
    // condition (its default first); without one, the charge type of the
    // customer's last invoiced order of the same company and category.
    db::Query q(m_conn, QStringLiteral(
                            "SELECT COALESCE(\n"
                            "  (SELECT E.ID_ESPECIE_COBRANCA\n"
                            "     FROM VELNO_FIN.ESPECIE_COBRANCA E\n"
                            "     JOIN VELNO_FIN.ESPECIE_COBRANCA_CLIENTE EC ON EC.ID_ESPECIE_COBRANCA = E.ID_ESPECIE_COBRANCA\n"
                            "    WHERE EC.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                            "      AND PKG_ESPECIE_COBRANCA.ESPECIE_COBRANCA_PERMITIDA(E.ID_ESPECIE_COBRANCA,\n"
                            "            CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)) = 1\n"
                            "    ORDER BY COALESCE(EC.PADRAO, 0) DESC, E.ID_ESPECIE_COBRANCA\n"
                            "    FETCH FIRST 1 ROWS ONLY),\n"
                            "  (SELECT P.ID_ESPECIE_COBRANCA\n"
                            "     FROM VELNO_VEN.PEDIDO P\n"
                            "    WHERE P.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                            "      AND P.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO\n"
                            "      AND P.SITUACAO = 'F'\n"
                            "      AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                            "      AND P.DATA_CRIACAO = (SELECT MAX(Q.DATA_CRIACAO) FROM VELNO_VEN.PEDIDO Q\n"
                            "                             WHERE Q.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                            "                               AND Q.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO\n"
                            "                               AND Q.SITUACAO = 'F'\n"
                            "                               AND Q.CODIGO_EMPRESA = :CODIGO_EMPRESA)\n"
                            "    ORDER BY P.SEQUENCIAL_PEDIDO DESC\n"
                            "    FETCH FIRST 1 ROWS ONLY))"));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), sequencialCondicaoPagamento);
    q.setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), codigoCategoria);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    q.open();
    // A null result converts to 0, so 0 means neither the customer's charge types nor its last
    // invoiced order gave one.
    const double candidato = q.scalar().toDouble(); // null (none of either) reads 0
    if (candidato != 0)
        return candidato;

    // The company's default, from the sales parameters the caller opened.
    DMChain& par = chain(u"Q_ParametrosVendas");
    // The open dataset is preferred; if it is empty the result is 0. Otherwise the first row of
    // the open query is used. With neither open, the call fails instead of guessing.
    if (par.cds().isActive())
        return par.cds().isEmpty() ? 0 : par.cds().fieldByName(u"ID_ESPECIE_COBRANCA_PADRAO").asDouble();
    if (par.query().isActive())
        return par.query().value(0, QStringLiteral("ID_ESPECIE_COBRANCA_PADRAO")).toDouble();
    throw db::DbError(QStringLiteral("Os parâmetros de vendas da empresa não foram lidos antes da espécie de cobrança padrão."));
}

QString TDMTelemarketing::textoNumero(double valor)
{
    // NaN and infinity cannot become SQL text and raise DbError.
    if (!std::isfinite(valor))
        throw db::DbError(QStringLiteral("Valor numérico inválido para a consulta de tabelas de preço."));
    QString t;
    // Whole values below 1e15 print without decimals: 42.0 gives "42", and -3 gives "(-3)". Others
    // use 15 significant digits: 2.5 gives "2.5" and 1e15 gives "1e+15".
    if (valor == std::trunc(valor) && std::fabs(valor) < 1e15)
        t = QString::number(qint64(valor));
    else
        t = QString::number(valor, 'g', 15);
    // Parentheses keep a sign from joining a preceding character.
    return valor < 0 ? QStringLiteral("(") + t + QLatin1Char(')') : t;
}

QString TDMTelemarketing::ConsultaTabelaPreco(double ACodigoCliente, double ACodigoRepresentante,
                                              double ATabelaPrecoDescentralizada, double ACodigoEmpresa,
                                              double ASequencialTabelaPreco)
{
    // All five values must be finite before anything is bound.
    for (double v : {ACodigoCliente, ACodigoRepresentante, ATabelaPrecoDescentralizada, ACodigoEmpresa,
                     ASequencialTabelaPreco})
        if (!std::isfinite(v))
            throw db::DbError(QStringLiteral("Valor numérico inválido para a consulta de tabelas de preço."));
    const QVariantMap valores{{QStringLiteral("CODIGO_CLIENTE"), ACodigoCliente},
                              {QStringLiteral("CODIGO_REPRESENTANTE"), ACodigoRepresentante},
                              {QStringLiteral("CODIGO_EMPRESA"), ACodigoEmpresa},
                              {QStringLiteral("SEQUENCIAL_TABELA_PRECO"), ASequencialTabelaPreco}};

    // The customer's own tables plus the given one, read bare.
    db::Query& q = chain(u"Q_VerificaTabelaPrecoCliente").query();
    // Old values are cleared and only the parameters the statement declares are bound, so the same
    // map fits either statement text.
    q.close();
    q.unbindParams();
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        if (q.hasParam(it.key()))
            q.setParam(it.key(), it.value());
    q.requireBound();
    q.open();

    // The list keeps its parameters; every value is bound, none becomes text.
    const QString sql = q.rowCount() > 0
                            ? q.sql()
                            : dm::tabelaPrecoRepresentanteSql(ATabelaPrecoDescentralizada == 1 && ASequencialTabelaPreco == 0);
    DMChain& lista = chain(u"Q_TabelaPreco");
    lista.setSql(sql);
    // The whole value map is passed again, and the SQL text is returned to the caller.
    lista.reopen(valores);
    return sql;
}

} // namespace sales
