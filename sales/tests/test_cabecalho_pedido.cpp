// The order header of a call without a window: the defaults of a new
// header, the checks of every save (with the state registration looked up
// once per order), the first write, freight, delivery address, reopening a
// closed order, an edited order's items in the price list, the consignee
// search and deleting the order in one transaction.
#include "test_dm_fixture.h"

#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/AtendimentoPedido.h"
#include "sales/CabecalhoPedido.h"

#include <deque>
#include <optional>

using sales::CabecalhoPedido;
using sales::RecusaCabecalho;
using namespace sales::cabecalho;

namespace {

// The window's silent abort, as the tests see it.
struct AbortoSilencioso {};

// The person and the window, scripted: boxes and warnings are recorded,
// lookups answer from what the test set.
class EfeitosRoteiro : public sales::EfeitosCabecalho {
public:
    // Warnings and boxes the header showed, in order. efeitos is a fixture member that `abre` does
    // not rebuild, so these lists and the counters below last for the whole test; looped tests
    // clear the ones they compare.
    QStringList avisos, caixas;
    // single lookup
    int respostaIE = 0;
    bool semSite = false; // the lookup ends in the silent abort (no site for the state)
    // Counted before the `semSite` check, so a lookup that ends in the silent abort still counts.
    // StateWithoutSiteStopsTheSaveAndIsAskedAgain relies on this to expect 2 after one aborted and
    // one finished save.
    int consultasIE = 0;
    // Arguments of the last lookup, kept so a test can check the state and the digits-only
    // registration sent.
    QString ufConsultada, ieConsultada;
    // multi-customer consult
    ContagemMarchant contagem;
    // Counts calls to the multi-customer consult; looped tests reset it per case because `abre`
    // leaves it alone.
    int consultasMarchant = 0;
    // Copy of the last consult's argument, so a test can check the customer, agent, company and
    // order sequence passed.
    PedidoConsulta pedidoMarchant;
    // the window
    double especieAoCarregar = 2;
    // Returned as-is by `acordoComercial`; SaveFillsInWhatTheHeaderLacks sets it per case before
    // the insert.
    Acordo acordo;
    // Counts of window callbacks: a charge type being chosen, the last purchases and the product
    // list being refreshed. Deletion tests read these to tell whether the window was refreshed.
    int escolhasEspecie = 0, ultimasCompras = 0, listasProdutos = 0;

    void aviso(const QString& t) override { avisos << t; }
    void caixaAviso(const QString& t) override { caixas << t; }
    // The abort is modelled as a throw, so the save or insert that called it unwinds and tests can
    // use EXPECT_THROW with AbortoSilencioso.
    [[noreturn]] void abortaSilenciosamente() override { throw AbortoSilencioso{}; }
    // Fills the page and status through the reference arguments and returns `respostaIE`. 0 gives
    // "HABILITADO" and any other value "NÃO HABILITADO". For example, respostaIE = 1 returns 1
    // with "NÃO HABILITADO", which RegistrationLookedUpOnceForTwoSavesOfTheOrder then reads back
    // from `cab->registro()`.
    int consultaIE(const QString& uf, const QString& ie, QByteArray& pagina, QString& situacao) override
    {
        ++consultasIE;
        ufConsultada = uf;
        ieConsultada = ie;
        // Throwing here, after the uf and ie are recorded, leaves `pagina` and `situacao`
        // untouched.
        if (semSite)
            throw AbortoSilencioso{};
        pagina = QByteArrayLiteral("<p>resultado</p>");
        situacao = respostaIE == 0 ? QStringLiteral("HABILITADO") : QStringLiteral("NÃO HABILITADO");
        return respostaIE;
    }
    // Answers with whatever count the case preset, such as {2, 0}, so the header's reaction to
    // each count can be tested.
    ContagemMarchant consultaMarchant(const PedidoConsulta& p) override
    {
        ++consultasMarchant;
        pedidoMarchant = p;
        return contagem;
    }
    // Fixed texts for the category, price list and payment condition selectors.
    // NewHeaderTakesItsDefaults expects them in DESCRICAO_CATEGORIA and the PED_DESCRICAO_*
    // fields.
    TextosSeletores textosSeletores() override
    {
        return {QStringLiteral("2 - BONIFICAÇÃO"), QStringLiteral("10 - TABELA PADRÃO SP"), QStringLiteral("001 - À VISTA")};
    }
    Acordo acordoComercial() override { return acordo; }
    // Stands in for the window filling the charge type on load. A positive `especieAoCarregar` is
    // written; 0 or less leaves the field null. The default 2 is the "2" expected in
    // NewHeaderTakesItsDefaults. SaveFillsInWhatTheHeaderLacks sets 0 so the save itself must
    // supply a charge type.
    void carregaEspeciesCobranca(db::ClientDataSet& pedido) override
    {
        pedido.fieldByName(u"ID_ESPECIE_COBRANCA").setValue(especieAoCarregar > 0 ? QVariant(especieAoCarregar) : QVariant());
    }
    void especieCobrancaEscolhida() override { ++escolhasEspecie; }
    void atualizaUltimasCompras() override { ++ultimasCompras; }
    void atualizaListaProdutos() override { ++listasProdutos; }
};

// A cell as text: "null", a number without trailing zeros, else the field's text.
QString celula(const db::ClientDataSet& ds, QStringView campo)
{
    // The field is looked up by name.
    const db::Field& f = ds.fieldByName(campo);
    // Null is tested before the value is read, so a null field of any type gives "null".
    if (f.isNull())
        return QStringLiteral("null");
    const QVariant v = f.value();
    // Decimals are recognised by their meta type. `normalized()` drops trailing zeros: 25.50
    // prints as "25.5" and 102.00 as "102", as EditedItemsReachThePriceListWhateverItsFilter
    // expects.
    if (v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>().normalized().toString();
    // Every other type uses the field's own text. The defaults test compares dates this way
    // against DD/MM/YYYY text from the database.
    return f.asString();
}

} // namespace

// Each test opens one or more calls with `abre`. That rebuilds the module and header each time,
// while `efeitos` keeps its state across them.
class CabecalhoTest : public DMTest {
protected:
    void SetUp() override
    {
        // The base setup runs first. When it skipped the test, the parameter update below must not
        // run.
        DMTest::SetUp();
        if (IsSkipped())
            return;
        // The registration checks are switched on by the tests about them;
        // the charge type comes from the list unless a test asks for the
        // search.
        tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 0, busca_especie_cobranca_venda = 0");
    }

    // The call of customer `cliente` with agent 1 in company 1, the
    // commercial terms loaded as the call window loads them. Edit mode
    // opens the order `pedidoEdicao`.
    void abre(double cliente, double pedidoEdicao = 0)
    {
        // A positive order sequence selects edit mode; the default 0 means a new order.
        const bool edicao = pedidoEdicao > 0;
        // The header is built on `*dm` and has events installed on it, so it is destroyed before
        // the module it refers to is replaced.
        cab.reset();
        dm = novoModulo();
        // The module's state text tells it whether this call inserts or edits.
        dm->Query_State = edicao ? QStringLiteral("Edit") : QStringLiteral("Insert");
        // Start-of-call data for agent 1 in company 1. In edit mode the order's price list,
        // condition and category are fixed to 1.
        sales::atendimento::InicioPedido p;
        p.codigoEmpresa = 1;
        p.codigoCliente = cliente;
        p.codigoRepresentante = 1;
        p.edicao = edicao;
        if (edicao) {
            p.tabelaPrecoEdicao = 1;
            p.condicaoPagamentoEdicao = 1;
            p.categoriaEdicao = 1;
        }
        // The terms loaded here supply the selection's agent, price list and payment condition.
        // The selection does not reuse the values set on `p`.
        const sales::atendimento::TermosIniciais t = sales::atendimento::iniciaTermosComerciais(*dm, p);
        sales::atendimento::SelecaoPedido s;
        s.codigoEmpresa = 1;
        s.codigoCliente = cliente;
        s.codigoRepresentante = t.agente;
        s.edicao = edicao;
        s.sequencialPedido = pedidoEdicao;
        s.tabelaPreco = t.tabelaPreco;
        s.condicaoPagamento = t.condicaoPagamento;
        // Opens the call's queries for the selection above; the item query is picked and opened
        // next.
        sales::atendimento::abreQuerys(*dm, s);
        // New orders work on the session's temporary items and edits on the order's own items. The
        // reopen below follows the same branch.
        dm->usarItensPedidoNovo(!edicao);
        // Edit mode reads the order's items by its sequence; a new order reads the temporary items
        // for the chosen price list.
        if (edicao)
            dm->chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), pedidoEdicao}});
        else
            dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), t.tabelaPreco}});
        // The header is created only after every query is open, then hooks its events. From then
        // on an insert on CDS_Pedido fills the defaults.
        cab = std::make_unique<CabecalhoPedido>(*dm, efeitos, sales::ContextoCabecalho{1, cliente, 1});
        cab->instalaEventos();
    }

    // A new header of the open call (the defaults through the module's
    // forwarded event).
    db::ClientDataSet& novoCabecalho()
    {
        // Inserting fires the installed events, so the returned header already holds its defaults.
        dm->CDS_Pedido().insert();
        return dm->CDS_Pedido();
    }

    // Counts every order row, so a test can show that no order was written.
    int pedidos() const { return scalar(QStringLiteral("SELECT count(*) FROM velno_ven.pedido")).toInt(); }
    // The column text is spliced into the SQL, so callers pass expressions such as "count(*)" or
    // to_char(...). The sequence goes through qint64 so it prints without decimals, e.g. 5301
    // rather than 5301.0.
    QString doPedido(double seq, const QString& coluna) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM velno_ven.pedido WHERE sequencial_pedido = %2")
                          .arg(coluna)
                          .arg(qint64(seq)));
    }

    // Members are destroyed in reverse order. `cab` goes before `dm`, which goes before `efeitos`,
    // so nothing outlives what it points to.
    EfeitosRoteiro efeitos;
    std::unique_ptr<sales::TDMTelemarketing> dm;
    std::unique_ptr<CabecalhoPedido> cab;
};

// ---------------------------------------------------------------- defaults

TEST_F(CabecalhoTest, NewHeaderTakesItsDefaults)
{
    // Customer 1002, new order.
    abre(1002);
    // Taken before the insert to show that the insert writes nothing.
    const int antes = pedidos();
    db::ClientDataSet& p = novoCabecalho();
    // The header stays in insert until it is saved.
    ASSERT_EQ(p.state(), db::DataSetState::Insert);

    // The test expects the insert to take the sequence's latest value as both the order sequence
    // and the order number.
    const QString seq = scalar("SELECT last_value FROM velno_ven.sq_pedido");
    const QString hoje = scalar("SELECT to_char(velno.sysdate(), 'DD/MM/YYYY')");
    // The first test agent is expected as both the typist and the creator.
    const QString agente = tdb->agents().first();
    // The customer row read at the call's start; its COBRANCA is compared as-is.
    const db::ClientDataSet& cliente = dm->cds(u"Cliente");
    // A column name paired with its expected cell text as `celula` renders it.
    struct Caso {
        const char16_t* coluna;
        QString valor;
    };
    // Each default as text: "null" for unset fields, numbers without trailing zeros, and today's
    // date as DD/MM/YYYY.
    const Caso casos[] = {
        {u"CODIGO_REPRESENTANTE", "1"},
        {u"CODIGO_CLIENTE", "1002"},
        {u"SEQUENCIAL_PEDIDO", seq},
        {u"NUMERO_PEDIDO", seq},
        {u"CODIGO_EMPRESA", "1"},
        {u"USUARIO_DIGITACAO", agente},
        {u"USUARIO_CRIACAO", agente},
        {u"SEQUENCIAL_REGIAO_VENDA", "2"},
        {u"MERCADO", "I"},
        {u"SITUACAO", "A"},
        {u"ORIGEM", "T"},
        {u"DATA_EMISSAO", hoje},
        {u"DATA_CHEGADA", hoje},
        {u"PERCENTUAL_FATURAMENTO", "0"},
        {u"PERCENTUAL_RECEBIMENTO", "0"},
        {u"ORDEM_CARREGAMENTO", "0"},
        {u"TIPO_FRETE", "C"},
        {u"DESCONTO_PROMOCIONAL", "0"},
        {u"DESCONTO_ESPECIAL", "0"},
        {u"DESCONTO_DUPLICATA", "0"},
        {u"PEDIDO_CLIENTE", "null"},
        {u"OBS_CONT", "null"},
        {u"COBRAR_FRETE_VENDA", "0"},
        {u"CODIGO_MODALIDADE_FRETE", "0"}, // the customer's own modality, listed first
        {u"ID_ESPECIE_COBRANCA", "2"},     // what the charge-type load chose
        {u"SEQUENCIAL_CATEGORIA_PEDIDO", "2"},
        {u"DESCRICAO_CATEGORIA", "2 - BONIFICAÇÃO"},
        {u"LOCAL_ENTREGA", "Endereço: Avenida Presidente Vargas 696 Bairro: Vila Mariana Cidade: Campinas UF: SP"},
        {u"COBRANCA", celula(cliente, u"COBRANCA")},
        {u"SEQUENCIAL_TABELA_PRECO", "1"},
        {u"SEQUENCIAL_CONDICAO_PAGAMENTO", "1"},
        {u"PED_DESCRICAO_CATEGORIA", "2 - BONIFICAÇÃO"},
        {u"PED_DESCRICAO_TABELA_PRECO", "10 - TABELA PADRÃO SP"},
        {u"PED_DESCRICAO_COND_PGTO", "001 - À VISTA"},
    };
    // The failure message names the column, so one broken default does not hide the others.
    for (const Caso& c : casos)
        EXPECT_EQ(celula(p, c.coluna), c.valor) << QString::fromUtf16(c.coluna).toStdString();
    // Guards the COBRANCA case above from passing only because both sides are null.
    EXPECT_NE(celula(cliente, u"COBRANCA"), "null");

    // The credit rows of the new order are read; nothing is written yet.
    EXPECT_EQ(dm->cds(u"Credito_Cliente").recordCount(), 1);
    // The credit rows are one per query, read without writing anything.
    EXPECT_EQ(dm->cds(u"Credito_Rede").recordCount(), 1);
    // The order count is unchanged: the order is not written until it is saved.
    EXPECT_EQ(pedidos(), antes);
}

TEST_F(CabecalhoTest, NewHeaderWithoutCategoryIsCancelledSilently)
{
    // With no category linked to either the agent or the customer, the category search finds none
    // for the call.
    tdb->adminExec("DELETE FROM velno_ven.categoria_pedido_representante");
    tdb->adminExec("DELETE FROM velno_ven.categoria_pedido_cliente");
    // The category search says why, at the call's start and at the insert.
    scripted.expectWarning(sales::TDMTelemarketing::mensagemCategoriaNaoLocalizada(2));
    // The second warning belongs to the insert below; the first comes from `abre`.
    scripted.expectWarning(sales::TDMTelemarketing::mensagemCategoriaNaoLocalizada(2));
    // Customer 1002, as in the other new-order tests.
    abre(1002);
    // The insert's default handler aborts silently.
    EXPECT_THROW(dm->CDS_Pedido().insert(), AbortoSilencioso);
    // The aborted insert leaves the dataset browsing with no row, so no half-filled header
    // remains.
    EXPECT_EQ(dm->CDS_Pedido().state(), db::DataSetState::Browse);
    EXPECT_EQ(dm->CDS_Pedido().recordCount(), 0);
}

// ---------------------------------------------------------------- checks of a save

TEST_F(CabecalhoTest, SaveRefusedByItsChecks)
{
    // `desfaz` undoes database changes, since `tdb` updates persist across cases and across
    // `abre`.
    struct Caso {
        const char* nome;
        std::function<void(db::ClientDataSet&)> prepara;
        QStringList caixas;      // boxes shown
        QString recusa;          // RecusaCabecalho's message; empty: silent abort
        std::function<void()> desfaz = {};
    };
    // The first two cases end in boxes and the silent abort; the last two throw RecusaCabecalho
    // with a message and show no box.
    const Caso casos[] = {
        {"no charge type anywhere",
         [this](db::ClientDataSet& p) {
             // Both the header's charge type and the customer's charge-type list are cleared, so
             // the save has nothing to fall back on.
             p.fieldByName(u"ID_ESPECIE_COBRANCA").setNull();
             dm->cds(u"Cobranca").emptyDataSet();
         },
         {mensagemEspecieCobranca()},
         {}},
        {"condition without instalments",
         [](db::ClientDataSet& p) { p.fieldByName(u"SEQUENCIAL_CONDICAO_PAGAMENTO").setValue(5); },
         {mensagemSemParcelas()},
         {}},
        {"inactive customer",
         [this](db::ClientDataSet&) {
             // The customer is made inactive only after `abre`, inside `prepara`, so the check
             // happens at save time.
             tdb->adminExec("UPDATE velno_ven.entidade SET ativa = 0 WHERE id_entidade = 1002");
         },
         {},
         mensagemClienteInativo(),
         [this] { tdb->adminExec("UPDATE velno_ven.entidade SET ativa = 1 WHERE id_entidade = 1002"); }},
        {"inactive agent",
         [this](db::ClientDataSet&) {
             // Entity 1 is agent 1.
             tdb->adminExec("UPDATE velno_ven.entidade SET ativa = 0 WHERE id_entidade = 1");
         },
         {},
         mensagemAgenteInativo(),
         [this] { tdb->adminExec("UPDATE velno_ven.entidade SET ativa = 1 WHERE id_entidade = 1"); }},
    };
    // No refused save may write an order.
    const int antes = pedidos();
    // SCOPED_TRACE tags each failure with the case name.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh call per case, so each refusal starts from clean defaults.
        abre(1002);
        // Boxes from an earlier case would otherwise still be in the list.
        efeitos.caixas.clear();
        db::ClientDataSet& p = novoCabecalho();
        c.prepara(p);
        // An empty refusal message marks the silent-abort cases.
        if (c.recusa.isEmpty()) {
            EXPECT_THROW(p.post(), AbortoSilencioso);
        } else {
            try {
                p.post();
                // Reaching this line means the save went through.
                ADD_FAILURE() << "saved";
            } catch (const RecusaCabecalho& e) {
                EXPECT_EQ(e.mensagem(), c.recusa);
            }
        }
        // The exact list of boxes, so an extra or missing box fails the case.
        EXPECT_EQ(efeitos.caixas, c.caixas);
        // A refused save keeps the header as it was being inserted.
        EXPECT_EQ(p.state(), db::DataSetState::Insert);
        // Discards the insert before the next case opens a new call.
        p.cancel();
        // Reactivates the entity so later cases see it active.
        if (c.desfaz)
            c.desfaz();
    }
    // Checked once, after every case.
    EXPECT_EQ(pedidos(), antes);
}

// Each case saves with no charge type loaded and checks what the save supplied.
TEST_F(CabecalhoTest, SaveFillsInWhatTheHeaderLacks)
{
    struct Caso {
        const char* nome;
        int busca;                    // BUSCA_ESPECIE_COBRANCA_VENDA
        QString pedidoCliente;        // typed; "null" for none
        EfeitosRoteiro::Acordo acordo;
        const char* especie;          // saved ID_ESPECIE_COBRANCA
        const char* pedidoClienteGravado;
        const char* descontoValor;
        const char* descontoAcrescer;
    };
    // Customer 1002 has no charge type of its own: the agent's 1 and 2 are
    // listed, 1 first; the company's default charge type is 1, set to 2 here.
    tdb->adminExec("UPDATE velno_ven.parametros SET id_especie_cobranca_padrao = 2 WHERE codigo_empresa = 1");
    // Traced from the expectations: with the search off the agent's first listed charge type, 1,
    // is saved. With the search on, the company default 2 set above is saved. A blank or missing
    // order number is saved as "S/N". The discount fields are filled only in the case whose
    // agreement's second member is 1 (giving 2.5 and 1); agreements with 0 and 2 leave them null.
    const Caso casos[] = {
        {"charge type from the list, blank order number", 0, "   ", {db::Decimal(25, 1), 0}, "1", "S/N", "null", "null"},
        {"charge type from the search, no order number", 1, "null", {db::Decimal(25, 1), 1}, "2", "S/N", "2.5", "1"},
        {"the customer's order number is kept", 0, "PC-77", {db::Decimal(30, 1), 2}, "1", "PC-77", "null", "null"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The search switch is set per case, before `abre` reads the parameters.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.parametros SET busca_especie_cobranca_venda = %1").arg(c.busca));
        abre(1002);
        // Set before the insert, so the header starts with no charge type and the save must choose
        // one.
        efeitos.especieAoCarregar = 0;
        efeitos.acordo = c.acordo;
        // Reset because `efeitos` persists; every save must report exactly one chosen charge type.
        efeitos.escolhasEspecie = 0;
        db::ClientDataSet& p = novoCabecalho();
        // "null" in the table stands for no order number typed at all, unlike "   ".
        p.fieldByName(u"PEDIDO_CLIENTE").setValue(c.pedidoCliente == "null" ? QVariant() : QVariant(c.pedidoCliente));
        p.post();
        // The sequence exists once the insert has run, and is read here after the save.
        const double seq = p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble();
        EXPECT_EQ(doPedido(seq, "id_especie_cobranca"), c.especie);
        EXPECT_EQ(efeitos.escolhasEspecie, 1);
        EXPECT_EQ(doPedido(seq, "pedido_cliente"), c.pedidoClienteGravado);
        EXPECT_EQ(celula(p, u"CONDICAO_DESCONTO_VALOR"), c.descontoValor);
        EXPECT_EQ(celula(p, u"CONDICAO_DESCONTO_ACRESCER"), c.descontoAcrescer);
        // Filling in the missing data shows no box.
        EXPECT_TRUE(efeitos.caixas.isEmpty());
    }
}

// The shipping date follows the delivery date only when the delivery date changes.
TEST_F(CabecalhoTest, ShippingDateFollowsAChangedDeliveryDate)
{
    abre(1002);
    db::ClientDataSet& p = novoCabecalho();
    // A date far in the future, so no other rule changes it.
    const QDateTime entrega(QDate(2031, 3, 10), QTime(0, 0));
    p.fieldByName(u"DATA_ENTREGA").setValue(entrega);
    p.post();
    // On the first save the shipping date copies the delivery date.
    EXPECT_EQ(p.fieldByName(u"DATA_EMBARQUE").asDateTime(), entrega);

    // An edit that leaves the delivery date alone keeps a shipping date set apart.
    p.edit();
    // Two days before delivery, set by hand.
    const QDateTime embarque(QDate(2031, 3, 8), QTime(0, 0));
    p.fieldByName(u"DATA_EMBARQUE").setValue(embarque);
    p.post();
    // The delivery date did not change, so the hand-set date survives.
    EXPECT_EQ(p.fieldByName(u"DATA_EMBARQUE").asDateTime(), embarque);

    // Moving delivery from 10 to 12 March overwrites the hand-set 8 March.
    p.edit();
    p.fieldByName(u"DATA_ENTREGA").setValue(entrega.addDays(2));
    p.post();
    EXPECT_EQ(p.fieldByName(u"DATA_EMBARQUE").asDateTime(), entrega.addDays(2));
    // The database holds the same date: 10 + 2 days is 12/03/2031.
    EXPECT_EQ(doPedido(p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble(), "to_char(data_embarque, 'DD/MM/YYYY')"),
              "12/03/2031");
}

// ---------------------------------------------------------------- state registration

TEST(CabecalhoRegras, RegistrationDecisionByAgentCustomerAndState)
{
    // The registration data and the action `acaoRegistro` must choose for it.
    struct Caso {
        const char* nome;
        DadosRegistro d;
        AcaoRegistro acao;
    };
    // A legal person ("J") with the check on and a registration number. The state is required and
    // the number optional.
    const auto pj = [](const char* uf, const char* ie = "864188034937") {
        DadosRegistro d;
        d.consultaSintegra = true;
        d.uf = QString::fromLatin1(uf);
        d.inscricao = QString::fromLatin1(ie);
        d.tipoPessoa = QStringLiteral("J");
        return d;
    };
    // Takes `d` by value and returns the changed copy, so each case starts from an unshared `pj`
    // result.
    const auto com = [](DadosRegistro d, auto&& f) {
        f(d);
        return d;
    };
    // Only a legal person in SP with the check on and a registration gets the single lookup. The
    // listed states, even in lower case, as well as an exempt registration, a natural person and
    // the check off, all get Nenhuma. A reseller agent or customer leads to Marchant only with the
    // multi-customer switch on, and the RS case shows that the state does not block it.
    const Caso casos[] = {
        {"legal person in SP", pj("SP"), AcaoRegistro::ConsultaIE},
        {"RS", pj("RS"), AcaoRegistro::Nenhuma},
        {"GO", pj("GO"), AcaoRegistro::Nenhuma},
        {"DF", pj("DF"), AcaoRegistro::Nenhuma},
        {"PE", pj("PE"), AcaoRegistro::Nenhuma},
        {"RO", pj("RO"), AcaoRegistro::Nenhuma},
        {"lower-case state", pj("rs"), AcaoRegistro::Nenhuma},
        {"exempt", pj("SP", "isento"), AcaoRegistro::Nenhuma},
        {"natural person", com(pj("SP"), [](DadosRegistro& d) { d.tipoPessoa = QStringLiteral("F"); }), AcaoRegistro::Nenhuma},
        {"check off", com(pj("SP"), [](DadosRegistro& d) { d.consultaSintegra = false; }), AcaoRegistro::Nenhuma},
        {"reseller agent, consult off", com(pj("SP"), [](DadosRegistro& d) { d.composicaoAgente = QStringLiteral("R"); }),
         AcaoRegistro::Nenhuma},
        {"reseller agent", com(pj("SP"), [](DadosRegistro& d) {
             // The reseller agent case needs both lines: with only the first, the case above
             // yields Nenhuma.
             d.composicaoAgente = QStringLiteral("R");
             d.consultaSintegraMarchant = true;
         }),
         AcaoRegistro::Marchant},
        {"customer is a reseller", com(pj("RS"), [](DadosRegistro& d) {
             // The customer is the reseller here, and the state is RS.
             d.composicaoCliente = QStringLiteral("R");
             d.consultaSintegraMarchant = true;
         }),
         AcaoRegistro::Marchant},
    };
    // Each failure names its case.
    for (const Caso& c : casos)
        EXPECT_EQ(acaoRegistro(c.d), c.acao) << c.nome;
}

TEST_F(CabecalhoTest, RegistrationLookedUpOnceForTwoSavesOfTheOrder)
{
    // Turns the registration check on for this test only, after SetUp turned it off.
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
    abre(1002);
    // A not-enabled answer does not stop the save.
    efeitos.respostaIE = 1; // not enabled: the save goes on
    db::ClientDataSet& p = novoCabecalho();
    p.post();
    // One lookup, for the customer's state, with the registration reduced to its digits.
    EXPECT_EQ(efeitos.consultasIE, 1);
    EXPECT_EQ(efeitos.ufConsultada, "SP");
    EXPECT_EQ(efeitos.ieConsultada,
              scalar("SELECT regexp_replace(inscricao_estadual, '[^0-9]', '', 'g')"
                     " FROM velno_fin.cliente WHERE codigo_cliente = 1002"));
    // The header keeps the result, page and status of the lookup for the rest of the order.
    ASSERT_TRUE(cab->registro().has_value());
    EXPECT_EQ(cab->registro()->resultado, 1);
    EXPECT_EQ(cab->registro()->situacao, "NÃO HABILITADO");
    EXPECT_EQ(cab->registro()->pagina, QByteArrayLiteral("<p>resultado</p>"));

    // A second save of the same order reuses the kept result.
    p.edit();
    p.fieldByName(u"OBSERVACAO_PEDIDO").setValue(QStringLiteral("entregar cedo"));
    p.post();
    // The count is still 1 after the second save.
    EXPECT_EQ(efeitos.consultasIE, 1);
    // The edit itself was saved.
    EXPECT_EQ(doPedido(p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble(), "observacao_pedido"), "entregar cedo");
}

TEST_F(CabecalhoTest, RegistrationNotLookedUpForStatesWithoutOnlineLookup)
{
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
    // Each state listed as having no online lookup.
    for (const char* uf : {"RS", "GO", "DF", "PE", "RO"}) {
        SCOPED_TRACE(uf);
        // The customer's state changes before `abre`, so the new call reads it.
        tdb->adminExec(QStringLiteral("UPDATE velno_fin.cliente SET uf = '%1' WHERE codigo_cliente = 1002").arg(QLatin1String(uf)));
        abre(1002);
        db::ClientDataSet& p = novoCabecalho();
        p.post();
        // `consultasIE` is never reset in this loop, so 0 here means no state in the loop looked
        // anything up.
        EXPECT_EQ(efeitos.consultasIE, 0);
        // A result is still kept, with Nenhuma and the state that was checked.
        EXPECT_EQ(cab->registro()->acao, AcaoRegistro::Nenhuma);
        EXPECT_EQ(cab->registro()->uf, QLatin1String(uf));
    }
}

TEST_F(CabecalhoTest, StateWithoutSiteStopsTheSaveAndIsAskedAgain)
{
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
    abre(1002);
    // The lookup will throw the silent abort for this save.
    efeitos.semSite = true;
    db::ClientDataSet& p = novoCabecalho();
    // An aborted lookup keeps no result and writes no order, so the next save looks the
    // registration up again.
    EXPECT_THROW(p.post(), AbortoSilencioso);
    EXPECT_FALSE(cab->registro().has_value());
    EXPECT_FALSE(cab->pedidoGravado());

    // The site is back; the same header is still in insert.
    efeitos.semSite = false;
    p.post();
    // The count is 2: the aborted lookup counted too.
    EXPECT_EQ(efeitos.consultasIE, 2);
    EXPECT_TRUE(cab->pedidoGravado());
}

TEST_F(CabecalhoTest, LookupNeverWaitsForThePersonInsideATransaction)
{
    // The check is on, so a save outside a transaction would look the registration up.
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1");
    abre(1002);
    db::ClientDataSet& p = novoCabecalho();
    {
        // With a transaction open on the test's connection, the save throws DbError instead of
        // starting a lookup.
        db::Transaction tx(conn());
        EXPECT_THROW(p.post(), db::DbError);
    }
    // The scripted lookup was never reached.
    EXPECT_EQ(efeitos.consultasIE, 0);
}

TEST_F(CabecalhoTest, ResellerOrderGoesThroughTheMultiCustomerConsult)
{
    // Both the single and the multi-customer checks are on.
    tdb->adminExec("UPDATE velno_ven.parametros SET consulta_sintegra = 1, consulta_sintegra_marchant = 1");
    // Agent 1 with commission type 2 takes the multi-customer path in this test.
    tdb->adminExec("UPDATE velno_fin.representante SET id_tipo_comissao = 2 WHERE codigo_representante = 1");
    struct Caso {
        const char* nome;
        ContagemMarchant contagem;
        QStringList caixas;
        bool gravado;
    };
    // A count of {0, 0} shows a box and stops the save. {2, 0} shows a different box but saves.
    // {2, 1} saves with no box.
    const Caso casos[] = {
        {"none consulted", {0, 0}, {mensagemNenhumConsultado()}, false},
        {"consulted, none enabled", {2, 0}, {mensagemNenhumHabilitado()}, true},
        {"consulted and enabled", {2, 1}, {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre(1002);
        // Reset because `efeitos` lasts across cases.
        efeitos.caixas.clear();
        efeitos.consultasMarchant = 0;
        efeitos.contagem = c.contagem;
        db::ClientDataSet& p = novoCabecalho();
        // Only the cases expected to save call post without EXPECT_THROW.
        if (c.gravado)
            p.post();
        else
            EXPECT_THROW(p.post(), AbortoSilencioso);
        EXPECT_EQ(efeitos.caixas, c.caixas);
        // One consult per case, whatever its outcome.
        EXPECT_EQ(efeitos.consultasMarchant, 1);
        EXPECT_EQ(efeitos.pedidoMarchant.codigoCliente, 1002);
        EXPECT_EQ(efeitos.pedidoMarchant.codigoRepresentante, 1);
        EXPECT_EQ(efeitos.pedidoMarchant.codigoEmpresa, 1);
        // The consult receives the sequence the insert assigned, even when the order is then not
        // written.
        EXPECT_EQ(efeitos.pedidoMarchant.sequencialPedido, qint64(p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble()));
        EXPECT_EQ(cab->pedidoGravado(), c.gravado);
        // The refused header is discarded; there is no later save to check.
        if (!c.gravado) {
            p.cancel();
            continue;
        }
        // A later save of the order does not consult again.
        p.edit();
        // Any field change is enough to force a second save.
        p.fieldByName(u"OBS_CONT").setValue(QStringLiteral("Loja 2"));
        p.post();
        // The count is still 1 after that second save.
        EXPECT_EQ(efeitos.consultasMarchant, 1);
    }
    // The multi-customer path never uses the single lookup, in any case.
    EXPECT_EQ(efeitos.consultasIE, 0);
}

// ---------------------------------------------------------------- first write

TEST_F(CabecalhoTest, HeaderWrittenBeforeTheFirstItem)
{
    // The write request, whether the header is written, and the expected FECHADO and forecast
    // quantity text.
    struct Caso {
        const char* nome;
        sales::GravacaoCabecalho g;
        bool gravado;
        const char* fechado;
        const char* prevista;
    };
    // Per-order negotiation writes FECHADO 0, plus the typed quantity when there is one (12 saved
    // as 12.000). Per-item negotiation leaves both columns null, which `scalar` returns as "". A
    // failed price list load writes nothing.
    const Caso casos[] = {
        {"negotiated per order", {true, db::Decimal(12, 0), false}, true, "0", "12.000"},
        {"negotiated per order, no quantity typed", {true, db::Decimal(), false}, true, "0", ""},
        {"negotiated per item", {false, db::Decimal(12, 0), false}, true, "", ""},
        {"price list failed to load", {true, db::Decimal(12, 0), true}, false, nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre(1002);
        db::ClientDataSet& p = novoCabecalho();
        // The insert alone has not written the order.
        EXPECT_FALSE(cab->pedidoGravado());
        // The return value and `pedidoGravado()` must agree.
        EXPECT_EQ(cab->gravaCabecalhoPedido(c.g), c.gravado);
        EXPECT_EQ(cab->pedidoGravado(), c.gravado);
        const double seq = p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble();
        if (c.gravado) {
            // The state must be Edit after the write.
            EXPECT_EQ(p.state(), db::DataSetState::Edit); // back in edit for the items
            EXPECT_EQ(doPedido(seq, "fechado"), c.fechado);
            EXPECT_EQ(doPedido(seq, "quantidade_prevista"), c.prevista);
        } else {
            // A failed write keeps the header in insert; it is cancelled before the next case.
            EXPECT_EQ(p.state(), db::DataSetState::Insert);
            p.cancel();
        }
    }
}

// ---------------------------------------------------------------- freight

TEST(CabecalhoRegras, FreightRules)
{
    // The freight inputs and the state `regrasFrete` must derive from them.
    struct Caso {
        const char* nome;
        QVariant modalidade;
        bool cobrar;
        bool emEdicao;
        db::Decimal valor;
        EstadoFrete estado; // visivel, cobrarHabilitado, cobrar, valorEditavel, zeraValor
    };
    // 1000 at scale 2, that is 10.00, matching how Decimal(25, 1) is 2.5 in the test above.
    const db::Decimal dez(1000, 2);
    // Modality 0 or 3 leaves charging enabled. Modality 1, modality 9 and no modality disable it
    // and ask for the value to be zeroed. With charging enabled, the value is editable only when
    // charged, and it is zeroed only in an edit with a non-null value that is not charged.
    const Caso casos[] = {
        {"modality 0, charged", 0, true, true, dez, {true, true, true, true, false}},
        {"modality 3, not charged, value kept outside an edit", 3, false, false, dez, {true, true, false, false, false}},
        {"modality 0, not charged while editing", 0, false, true, dez, {true, true, false, false, true}},
        {"modality 0, not charged, no value", 0, false, true, db::Decimal(), {true, true, false, false, false}},
        {"modality 1 forces the charge off", 1, true, true, dez, {true, false, false, false, true}},
        {"modality 9", 9, false, false, db::Decimal(), {true, false, false, false, true}},
        {"no modality", QVariant(), true, true, dez, {true, false, false, false, true}},
    };
    // The first argument is true for every case here; the line after shows that false only hides
    // the freight.
    for (const Caso& c : casos)
        EXPECT_EQ(regrasFrete(true, c.modalidade, c.cobrar, c.emEdicao, c.valor), c.estado) << c.nome;
    // Hidden freight, checked apart from the table.
    EXPECT_FALSE(regrasFrete(false, 0, true, true, dez).visivel);
}

TEST_F(CabecalhoTest, ModalityOneForcesFreightOffAndModalityZeroOnlyReenables)
{
    abre(1002);
    db::ClientDataSet& p = novoCabecalho();
    // A new header starts with charging enabled but off, as in the COBRAR_FRETE_VENDA default 0.
    EXPECT_EQ(cab->configuraFrete(), (EstadoFrete{true, true, false, false, false}));
    // Charging 12.50 makes the value editable.
    p.fieldByName(u"COBRAR_FRETE_VENDA").setValue(1);
    p.fieldByName(u"VALOR_FRETE").setValue(QVariant::fromValue(db::Decimal(1250, 2)));
    EXPECT_TRUE(cab->aplicaRegrasFrete().valorEditavel);

    // Modality 1 switches charging off and zeroes the value in the record, not only on screen.
    p.fieldByName(u"CODIGO_MODALIDADE_FRETE").setValue(1);
    const EstadoFrete fob = cab->aplicaRegrasFrete();
    EXPECT_FALSE(fob.cobrarHabilitado);
    EXPECT_FALSE(fob.cobrar);
    EXPECT_EQ(celula(p, u"COBRAR_FRETE_VENDA"), "0");
    EXPECT_EQ(celula(p, u"VALOR_FRETE"), "0");

    // Going back to 0 re-enables the checkbox but does not switch charging back on, so the value
    // stays locked.
    p.fieldByName(u"CODIGO_MODALIDADE_FRETE").setValue(0);
    const EstadoFrete cif = cab->aplicaRegrasFrete();
    EXPECT_TRUE(cif.cobrarHabilitado);
    EXPECT_FALSE(cif.cobrar);
    EXPECT_FALSE(cif.valorEditavel);
    EXPECT_EQ(celula(p, u"COBRAR_FRETE_VENDA"), "0");

    // The save stores both columns as the rules left them.
    p.post();
    EXPECT_EQ(doPedido(p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble(), "cobrar_frete_venda || '/' || valor_frete"),
              "0/0.00");
}

// ---------------------------------------------------------------- delivery address

TEST_F(CabecalhoTest, DeliveryAddressBoxes)
{
    // Pure function: false checks the main address, true checks the other one.
    EXPECT_EQ(enderecoAoInserir(false), (EstadoEndereco{true, false, false}));
    EXPECT_EQ(enderecoAoInserir(true), (EstadoEndereco{false, true, true}));

    // Customer 1001 has two delivery places.
    abre(1001);
    db::ClientDataSet& p = novoCabecalho();
    // Choosing the other address loads the customer's places.
    EXPECT_EQ(cab->marcaOutroEndereco(true, true), (EstadoEndereco{false, true, true}));
    EXPECT_EQ(dm->cds(u"LocalEntrega").recordCount(), 2); // customer 1001's places
    // Place 2 is chosen; unchecking the box afterwards keeps it.
    p.fieldByName(u"SEQUENCIAL_LOCAL_ENTREGA").setValue(2);
    EXPECT_EQ(cab->marcaOutroEndereco(false, false), (EstadoEndereco{false, false, false}));
    EXPECT_EQ(celula(p, u"SEQUENCIAL_LOCAL_ENTREGA"), "2");
    // Checking the main address clears the chosen place to null.
    EXPECT_EQ(cab->marcaEnderecoPrincipal(true, true), (EstadoEndereco{true, false, false}));
    EXPECT_EQ(celula(p, u"SEQUENCIAL_LOCAL_ENTREGA"), "null");
}

TEST_F(CabecalhoTest, MainAddressClearsTheEditedOrdersOwnPlace)
{
    pedido(5301);
    tdb->adminExec("UPDATE velno_ven.pedido SET sequencial_local_entrega = 1 WHERE sequencial_pedido = 5301");
    // The order is opened in edit mode, with delivery place 1 set just above.
    abre(1001, 5301);
    db::ClientDataSet& p = dm->CDS_Pedido();
    ASSERT_EQ(p.recordCount(), 1);
    // Called while browsing, it puts the order into edit so the cleared place can be saved.
    cab->marcaEnderecoPrincipal(true, true);
    EXPECT_EQ(p.state(), db::DataSetState::Edit);
    p.post();
    // The place is saved as null, which `coalesce` shows as 0.
    EXPECT_EQ(doPedido(5301, "coalesce(sequencial_local_entrega, 0)"), "0");
}

// ---------------------------------------------------------------- editing a closed order

TEST_F(CabecalhoTest, ReopeningAClosedOrderNeedsThePermission)
{
    // FECHADO as SQL text, the reopen permission, and whether editing should start.
    struct Caso {
        const char* nome;
        const char* fechado;
        int permite;
        bool editado;
    };
    // Only a closed order without the permission is refused. A null FECHADO counts as not closed.
    const Caso casos[] = {
        {"open order, no permission", "0", 0, true},
        {"order never closed, no permission", "NULL", 0, true},
        {"closed order with the permission", "1", 1, true},
        {"closed order without the permission", "1", 0, false},
    };
    // One order is reused; each case rewrites its FECHADO and the permission.
    pedido(5401);
    const QString agente = tdb->agents().first();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The value is spliced as SQL, so "NULL" becomes a real null.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET fechado = %1 WHERE sequencial_pedido = 5401")
                           .arg(QLatin1String(c.fechado)));
        // The permission is set on the employee whose username is the first agent's.
        tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_reabrir_pedido = %1 WHERE username = '%2'")
                           .arg(c.permite)
                           .arg(agente));
        // The call is reopened after the updates so it reads them.
        abre(1001, 5401);
        // Only this case's warning is compared.
        efeitos.avisos.clear();
        // A refusal leaves the order browsing and shows the permission warning.
        EXPECT_EQ(cab->editaCabecalho(), c.editado);
        EXPECT_EQ(dm->CDS_Pedido().state(), c.editado ? db::DataSetState::Edit : db::DataSetState::Browse);
        EXPECT_EQ(efeitos.avisos, c.editado ? QStringList() : QStringList{mensagemSemPermissaoReabrir()});
    }
}

// ---------------------------------------------------------------- edited order's items

TEST_F(CabecalhoTest, EditedItemsReachThePriceListWhateverItsFilter)
{
    pedido(5501);
    // The expected rows below show what these tuples stand for: product 2 by unit, 4 at 25.5, and
    // product 3 by weight, 2.5 at 9.25.
    item(5511, 5501, {2, 'U', "4", "25.5"});
    item(5512, 5501, {3, 'P', "2.5", "9.25"});
    // Gives the second item an observation, so the test checks that observations are carried over.
    tdb->adminExec("UPDATE velno_ven.item_pedido SET observacao_item = 'sem gordura' WHERE sequencial_item_pedido = 5512");
    abre(1001, 5501);
    // The price list is replaced by a query of products 1 to 4 whose item columns are all null.
    // Anything filled in must therefore come from `carregaItensEdicao`.
    sales::DMChain& lista = dm->chain(u"Q_ConsultaPrecos");
    lista.setSql(QStringLiteral("SELECT P.SEQUENCIAL_PRODUTO, CAST(NULL AS varchar(5)) AS UNIDADE_MEDIDA_PEDIDO,"
                                " CAST(NULL AS numeric(15,4)) AS VALOR_UNITARIO, CAST(NULL AS numeric(15,2)) AS VALOR_TOTAL,"
                                " CAST(NULL AS numeric(15,3)) AS QUANTIDADE, CAST(NULL AS varchar(4000)) AS OBSERVACAO_ITEM"
                                " FROM VELNO_MAT.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO <= 4 ORDER BY 1"));
    lista.reopen();
    db::ClientDataSet& l = lista.cds();
    // A filter that hides both items' products, to show the load reaches rows outside the filter.
    const QString filtro = QStringLiteral("SEQUENCIAL_PRODUTO = 1");
    l.setFilter(filtro);
    l.setFiltered(true);

    // Loads the edited order's items into the price list.
    cab->carregaItensEdicao();
    // The caller's filter is back as it was, still showing one row.
    EXPECT_EQ(l.filter(), filtro);
    EXPECT_TRUE(l.isFiltered());
    EXPECT_EQ(l.recordCount(), 1);

    // The filter is removed to inspect every row.
    l.setFiltered(false);
    const QStringList colunas{"UNIDADE_MEDIDA_PEDIDO", "VALOR_UNITARIO", "VALOR_TOTAL", "QUANTIDADE", "OBSERVACAO_ITEM"};
    // Locates the product and joins its five item cells with '|'.
    auto linha = [&](int produto) {
        EXPECT_TRUE(l.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto));
        QStringList v;
        for (const QString& c : colunas)
            v << celula(l, c);
        return v.join(u'|');
    };
    // Product 1 is not in the order, so its row stays empty.
    EXPECT_EQ(linha(1), "null|null|null|null|null");
    // 4 × 25.5 gives a total of 102, shown without decimals.
    EXPECT_EQ(linha(2), "UN|25.5|102|4|null");
    // 2.5 × 9.25 = 23.125, expected as 23.13.
    EXPECT_EQ(linha(3), "KG|9.25|23.13|2.5|sem gordura");
}

// ---------------------------------------------------------------- consignment

TEST_F(CabecalhoTest, ConsigneeSearchListsTheAgentsLinkedCustomersByTradeName)
{
    // A link removed by a user but without a date is removed too.
    tdb->adminExec("UPDATE velno_fin.cliente_representante SET usuario_exclusao = 'joao'"
                   " WHERE codigo_cliente = 1015 AND codigo_representante = 1");
    // The consignee search SQL, run directly on the test connection for agent 1.
    db::Query q(conn(), pesquisaClienteRemessaSql());
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), 1);
    q.open();
    QStringList codigos;
    for (int i = 0; i < q.rowCount(); ++i)
        codigos << q.value(i, QStringLiteral("Código")).toString();
    // The agent's linked customers, ordered by trade name. 1015 is left out because of the user
    // set above.
    EXPECT_EQ(codigos.join(u','), "1002,1004,1018,1009,1010,1008,1006,1001");
    // The first row carries its trade name, company name and formatted CNPJ.
    EXPECT_EQ(q.value(0, QStringLiteral("Fantasia")).toString(), "Mercado Santa Luzia");
    EXPECT_FALSE(q.value(0, QStringLiteral("Razão Social")).toString().isEmpty());
    EXPECT_EQ(q.value(0, QStringLiteral("CNPJ")).toString(), "23.456.781/0001-29");
}

TEST_F(CabecalhoTest, CompletionNeedsTheConsigneeWhenItsTabShows)
{
    abre(1002);
    db::ClientDataSet& p = novoCabecalho();
    // Without the consignee tab, no consignee is needed.
    EXPECT_NO_THROW(cab->verificaClienteRemessa(false));
    try {
        cab->verificaClienteRemessa(true);
        ADD_FAILURE() << "accepted without the consignee";
    } catch (const RecusaCabecalho& e) {
        EXPECT_EQ(e.mensagem(), mensagemClienteRemessa());
    }
    // Once a consignee is set, the check passes with the tab showing.
    p.fieldByName(u"CODIGO_CLIENTE_REMESSA").setValue(1004);
    EXPECT_NO_THROW(cab->verificaClienteRemessa(true));
}

// ---------------------------------------------------------------- deleting the order

TEST_F(CabecalhoTest, DeletingAnEditedOrderTakesItsItemsAndDistributionTogether)
{
    // This database has the chain-distribution table for this test.
    tdb->adminExec("CREATE TABLE IF NOT EXISTS velno_ven.pedido_distribuicao_rede ("
                   " id_pedido_distribuicao_rede numeric(10) PRIMARY KEY,"
                   " sequencial_item_pedido numeric(10) NOT NULL REFERENCES velno_ven.item_pedido)");
    // The agents' role must read and delete the new table for the deletion to reach it.
    tdb->grantToAgents(QStringLiteral("SELECT, DELETE"), QStringLiteral("velno_ven.pedido_distribuicao_rede"));
    pedido(5601);
    item(5611, 5601, {2, 'U', "4", "25.5"});
    item(5612, 5601, {3, 'U', "1", "9.25"});
    tdb->adminExec("INSERT INTO velno_ven.pedido_distribuicao_rede VALUES (1, 5611)");
    // A second order of the same customer, whose item must survive.
    pedido(5602); // another order of the customer stays
    item(5621, 5602, {2, 'U', "1", "25.5"});
    abre(1001, 5601);
    // Puts item 5611 into list 91. `rascunho(91)` reads that list back afterwards.
    db::InsereClausulaIn(conn(), 91, 5611);
    // Both items of 5601 are loaded before the deletion.
    ASSERT_EQ(dm->CDS_Item->recordCount(), 2);

    // The order, its two items and item 5611's distribution row all go. Order 5602 keeps its item,
    // list 91 is emptied, the item dataset is left empty with no pending changes, and the window
    // is refreshed once.
    cab->excluirPedido();
    EXPECT_EQ(doPedido(5601, "count(*)"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 5601"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.pedido_distribuicao_rede"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 5602"), "1");
    EXPECT_TRUE(rascunho(91).isEmpty());
    EXPECT_EQ(dm->CDS_Item->recordCount(), 0);
    EXPECT_EQ(dm->CDS_Item->changeCount(), 0);
    EXPECT_EQ(efeitos.ultimasCompras, 1);
    EXPECT_EQ(efeitos.listasProdutos, 1);
}

TEST_F(CabecalhoTest, DeletingANewOrderEmptiesTheSessionsTemporaryItems)
{
    abre(1002);
    db::ClientDataSet& p = novoCabecalho();
    // A default-built request writes the header, so the order exists before its deletion.
    ASSERT_TRUE(cab->gravaCabecalhoPedido({}));
    const double seq = p.fieldByName(u"SEQUENCIAL_PEDIDO").asDouble();
    // A temporary item inserted on the same connection as the session's.
    db::Query t(conn(), QStringLiteral("INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (2, 3)"));
    t.exec();
    // The session dataset now shows that temporary row.
    dm->chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), 1}});
    ASSERT_EQ(dm->CDS_TempItemPedido().recordCount(), 1);

    // Deleting a new order also empties the temporary item table and the session's view of it.
    cab->excluirPedido();
    EXPECT_EQ(doPedido(seq, "count(*)"), "0");
    db::Query n(conn(), QStringLiteral("SELECT count(*) FROM VELNO_CRM.TEMP_ITEM_PEDIDO"));
    n.open();
    EXPECT_EQ(n.scalar().toInt(), 0);
    EXPECT_EQ(dm->CDS_TempItemPedido().recordCount(), 0);
}

TEST_F(CabecalhoTest, AFailedDeletionKeepsTheItemsAsWell)
{
    // The order is named by an occurrence: its row cannot go, so its items
    // (deleted first) must come back.
    pedido(5701);
    // The occurrence row inserted below names order 5701, so the order row cannot be deleted.
    item(5711, 5701, {2, 'U', "4", "25.5"});
    tdb->adminExec("INSERT INTO velno_crm.historico_ocorrencia (sequencial_pedido, codigo_empresa, codigo_cliente)"
                   " VALUES (5701, 1, 1001)");
    abre(1001, 5701);
    db::InsereClausulaIn(conn(), 91, 5711);
    // The database error reaches the caller.
    EXPECT_THROW(cab->excluirPedido(), db::DbError);
    // Everything is as before: the order and its item, list 91 with 5711, the loaded item, and no
    // window refresh. No transaction is left open on the connection.
    EXPECT_EQ(doPedido(5701, "count(*)"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 5701"), "1");
    EXPECT_EQ(rascunho(91), QList<int>{5711});
    EXPECT_EQ(dm->CDS_Item->recordCount(), 1);
    EXPECT_EQ(efeitos.ultimasCompras, 0);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_F(CabecalhoTest, CardOrderWithAPaymentLinkIsNeverDeleted)
{
    struct Caso {
        const char* nome;
        const char* colunas; // SET of the order's card columns
        bool historico;
        QString recusa;      // empty: deleted
    };
    // Each card status with a link is refused with that status's text. A link still being created
    // and a history with no link are refused with their own messages. Only the order with neither
    // a link nor a history is deleted.
    const Caso casos[] = {
        {"link waiting for payment", "cartao_situacao = 'P', id_link = 'lnk-1'", true,
         mensagemExclusaoLinkAtivo(5801, QStringLiteral("Aguardando Aprovação Financeira"))},
        {"paid", "cartao_situacao = 'A', id_link = 'lnk-1'", true,
         mensagemExclusaoLinkAtivo(5801, QStringLiteral("Financeiro Aprovado"))},
        {"refused", "cartao_situacao = 'R', id_link = 'lnk-1'", true,
         mensagemExclusaoLinkAtivo(5801, QStringLiteral("Financeiro Reprovado"))},
        {"voided, link not deleted", "cartao_situacao = 'C', id_link = 'lnk-1'", true,
         mensagemExclusaoLinkAtivo(5801, QStringLiteral("Aprovação Cancelado"))},
        {"link being created", "link_reserva_situacao = 'E', link_reserva = now()", false,
         mensagemExclusaoLinkEmCriacao(5801)},
        {"link deleted, history kept", "cartao_situacao = 'C', id_link = NULL", true,
         mensagemExclusaoHistoricoCartao(5801)},
        {"card charge type, no link yet", "id_especie_cobranca = 3", false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The order is recreated each case: the delete case removes it and refused cases clean up
        // at the end.
        pedido(5801, QStringLiteral("NULL"), 'E', QStringLiteral("3"));
        item(5811, 5801, {2, 'U', "4", "25.5"});
        // The case's card columns are spliced into the SET clause.
        tdb->adminExec(QStringLiteral("UPDATE velno_ven.pedido SET %1 WHERE sequencial_pedido = 5801")
                           .arg(QLatin1String(c.colunas)));
        // A card history row for the cases that need one.
        if (c.historico)
            tdb->adminExec("INSERT INTO velno_ven.historico_transacao_cartao (id_historico_transacao_cartao,"
                           " sequencial_pedido, operacao, data, status) VALUES (9001, 5801, 'A', now(), 1)");
        abre(1001, 5801);
        // Reset so each case checks its own refreshes.
        efeitos.ultimasCompras = 0;
        // In the only case that deletes, the order's items go with it and there is no history, so
        // nothing is left to clean.
        if (c.recusa.isEmpty()) {
            cab->excluirPedido();
            EXPECT_EQ(doPedido(5801, "count(*)"), "0");
            continue;
        }
        // Reaching the ADD_FAILURE below means the order was deleted.
        try {
            cab->excluirPedido();
            ADD_FAILURE() << "deleted";
        } catch (const RecusaCabecalho& e) {
            EXPECT_EQ(e.mensagem(), c.recusa);
        }
        // Everything stays: the order, its items, what the window shows.
        EXPECT_EQ(doPedido(5801, "count(*)"), "1");
        EXPECT_EQ(scalar("SELECT count(*) FROM velno_ven.item_pedido WHERE sequencial_pedido = 5801"), "1");
        EXPECT_EQ(dm->CDS_Item->recordCount(), 1);
        EXPECT_EQ(efeitos.ultimasCompras, 0);
        // The history and items are removed before the order row, leaving nothing that names 5801
        // when the next case recreates it.
        tdb->adminExec("DELETE FROM velno_ven.historico_transacao_cartao");
        tdb->adminExec("DELETE FROM velno_ven.item_pedido WHERE sequencial_pedido = 5801");
        tdb->adminExec("DELETE FROM velno_ven.pedido WHERE sequencial_pedido = 5801");
    }
}
