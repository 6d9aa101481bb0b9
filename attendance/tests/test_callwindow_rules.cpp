// The call window's rules without a window: tool bar, elapsed time, credit
// limits, blocked customer, permissions, delivery place, resize; and the
// customer's profile and graphs read headless on the fixed test data.
#include "sales/AtendimentoPedido.h"
#include "sales/AtendimentoPerfil.h"
#include "sales/AtendimentoRegras.h"

#include "attendance/DialogSessionPrompts.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/TDMTelemarketing.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <gtest/gtest.h>

using namespace sales::atendimento;

namespace {

// Flattens the button flags into one string in a fixed order (Registrar, Cortes, UltimasCompras,
// banda), so each case compares against a single literal. A register button that is visible but
// disabled reads "Registrar(off)". A hidden button adds nothing, so all-hidden gives an empty
// string.
QString visivel(const Botoes& b)
{
    QStringList l;
    if (b.registrarVisivel)
        l << (b.registrarHabilitado ? QStringLiteral("Registrar") : QStringLiteral("Registrar(off)"));
    if (b.cortesVisivel)
        l << QStringLiteral("Cortes");
    if (b.ultimasComprasVisivel)
        l << QStringLiteral("UltimasCompras");
    if (b.bandaCortesVisivel)
        l << QStringLiteral("banda");
    return l.join(u' ');
}

} // namespace

// From the table: Perfil and Resumo only ever show the register button. Atendimento always adds
// UltimasCompras, and adds Cortes and the banda only when the automatic cut is on. Edit mode
// disables the register button but keeps it visible.
TEST(CallWindowRules, ToolBarButtonsByTabModeAndAutomaticCut)
{
    struct Caso {
        Aba aba;
        bool edicao;
        bool corte;
        const char* esperado;
    } casos[] = {
        {Aba::Perfil, false, true, "Registrar"},
        {Aba::Resumo, false, true, "Registrar"},
        {Aba::Atendimento, false, true, "Registrar Cortes UltimasCompras banda"},
        {Aba::Atendimento, false, false, "Registrar UltimasCompras"},
        {Aba::Perfil, true, false, "Registrar(off)"},
        {Aba::Atendimento, true, true, "Registrar(off) Cortes UltimasCompras banda"},
        {Aba::Resumo, true, false, "Registrar(off)"},
    };
    // All seven cases run in one test, so the streamed tab number and flags identify which case
    // failed.
    for (const Caso& c : casos)
        EXPECT_EQ(visivel(organizaBotoes(c.aba, c.edicao, c.corte)), QString::fromLatin1(c.esperado))
            << int(c.aba) << c.edicao << c.corte;
}

TEST(CallWindowRules, FillerTakesWhatIsLeftLessTenPixels)
{
    // The filler gets the width left after both parts, minus 10: 1366 - 500 - 150 - 10 = 706.
    EXPECT_EQ(larguraPreenchimento(1366, 500, 150), 706);
    // 660 - 500 - 150 - 10 = 0, so the width is used up exactly.
    EXPECT_EQ(larguraPreenchimento(660, 500, 150), 0);
    // 600 - 650 - 10 would be -60; the result is clamped to 0.
    EXPECT_EQ(larguraPreenchimento(600, 500, 150), 0); // never negative
}

// Hours are not wrapped at 24 and may grow past two digits: 25 hours reads 25:00:00, and 100 h 1
// min 1 s reads 100:01:01. A negative count reads as zero.
TEST(CallWindowRules, ElapsedTimeTextCountsTotalHours)
{
    struct Caso {
        qint64 segundos;
        const char* texto;
    } casos[] = {{0, "00:00:00"},        {59, "00:00:59"},        {60, "00:01:00"},     {3600, "01:00:00"},
                 {25 * 3600, "25:00:00"}, {100 * 3600 + 61, "100:01:01"}, {-5, "00:00:00"}};
    for (const Caso& c : casos)
        EXPECT_EQ(textoTempoDecorrido(c.segundos), QString::fromLatin1(c.texto)) << c.segundos;
}

// The clock starts from the server reading minus the call's start, then adds the local
// milliseconds passed to texto.
TEST(CallWindowRules, ElapsedTimeIsTheServerReadingPlusTheLocalCount)
{
    const QDateTime servidor(QDate(2026, 3, 10), QTime(15, 0, 0));
    const RelogioAtendimento umaHora(servidor, servidor.addSecs(-3600));
    EXPECT_EQ(umaHora.texto(0), QStringLiteral("01:00:00"));
    // 1999 ms adds only one whole second, so the fraction is dropped: 3600 + 1 s gives 01:00:01.
    EXPECT_EQ(umaHora.texto(1999), QStringLiteral("01:00:01"));
    // 61000 ms is 61 s, so 3600 + 61 = 3661 s, which reads 01:01:01.
    EXPECT_EQ(umaHora.texto(61'000), QStringLiteral("01:01:01"));
    const RelogioAtendimento umDiaEUmaHora(servidor, servidor.addSecs(-25 * 3600));
    EXPECT_EQ(umDiaEUmaHora.texto(0), QStringLiteral("25:00:00"));
    // A start ahead of the server clock reads zero until it is reached.
    const RelogioAtendimento adiantado(servidor, servidor.addSecs(10));
    EXPECT_EQ(adiantado.texto(0), QStringLiteral("00:00:00"));
    // The start is 10 s ahead, so the offset is -10 s. After 12000 ms, -10 + 12 = 2 s, which reads
    // 00:00:02.
    EXPECT_EQ(adiantado.texto(12'000), QStringLiteral("00:00:02"));
}

// A blank or whitespace-only matrix CNPJ always gives the customer's own limits. With a matrix
// set, only ignorar == 1 falls back to the customer; 0 and 2 both use the chain.
TEST(CallWindowRules, ChainLimitsApplyToAStoreThatDoesNotIgnoreThem)
{
    struct Caso {
        const char* cgcMatriz;
        int ignorar;
        OrigemLimite origem;
    } casos[] = {{"", 0, OrigemLimite::Cliente},
                 {"   ", 0, OrigemLimite::Cliente},
                 {"78.901.236/0001-96", 0, OrigemLimite::Rede},
                 {"78.901.236/0001-96", 1, OrigemLimite::Cliente},
                 {"78.901.236/0001-96", 2, OrigemLimite::Rede}};
    for (const Caso& c : casos)
        EXPECT_EQ(origemLimite(QString::fromLatin1(c.cgcMatriz), c.ignorar), c.origem) << c.cgcMatriz << c.ignorar;

    // The chain panel shows the chain distribution and zeroes the customer column; the customer
    // panel does the reverse.
    const PainelLimite rede = painelLimite(OrigemLimite::Rede);
    EXPECT_EQ(rede.titulo, QStringLiteral("Limite Crédito - Rede"));
    EXPECT_TRUE(rede.distribuicaoRede);
    EXPECT_TRUE(rede.zeraColunaCliente);
    EXPECT_FALSE(rede.zeraColunaRede);
    const PainelLimite cliente = painelLimite(OrigemLimite::Cliente);
    EXPECT_EQ(cliente.titulo, QStringLiteral("Limite Crédito - Cliente"));
    EXPECT_FALSE(cliente.distribuicaoRede);
    EXPECT_FALSE(cliente.zeraColunaCliente);
    EXPECT_TRUE(cliente.zeraColunaRede);
}

TEST(CallWindowRules, MainAddressWhenTheOrderNamesNoDeliveryPlace)
{
    // Both a null value and 0 mean the order names no delivery place; 2 names one.
    EXPECT_TRUE(entregaNoEnderecoPrincipal(QVariant()));
    EXPECT_TRUE(entregaNoEnderecoPrincipal(QVariant(0)));
    EXPECT_FALSE(entregaNoEnderecoPrincipal(QVariant(2)));
}

// permiteResize only reports the state: aceita still succeeds after it. The first aceita uses up
// the single allowed resize, and after that both calls answer false for good.
TEST(CallWindowRules, OnlyTheFirstResizeIsTaken)
{
    RegraRedimensionamento r;
    EXPECT_TRUE(r.permiteResize());
    EXPECT_TRUE(r.aceita());
    EXPECT_FALSE(r.permiteResize());
    EXPECT_FALSE(r.aceita());
    EXPECT_FALSE(r.aceita());
}

// ---------------------------------------------------------------- on the database

class CallWindowRulesDb : public testsupport::ModuleDatabaseTest {
protected:
    // Adds one history row for a customer at the given timestamp, with type 'B' or 'D' as the
    // cases use them. The values are formatted straight into the SQL text, so data must be a valid
    // timestamp literal.
    void bloqueio(int id, int cliente, const char* data, char tipo)
    {
        tdb->adminExec(QStringLiteral("INSERT INTO velno_fin.historico_bloqueio_cliente (id_historico_bloqueio,"
                                      " codigo_cliente, data, tipo, motivo, tipo_motivo, codigo_empresa, usuario)"
                                      " VALUES (%1, %2, TIMESTAMP '%3', '%4', 'TESTE', 1, 1, 'mariana')")
                           .arg(id)
                           .arg(cliente)
                           .arg(QLatin1String(data))
                           .arg(QLatin1Char(tipo)));
    }
    // Builds the profile input for company 1 from the stored customer row, with both CNPJs
    // trimmed. coalesce turns a null matrix into an empty string, which origemLimite reads as "no
    // chain".
    ClientePerfil cliente(int codigo)
    {
        ClientePerfil c;
        c.codigoCliente = codigo;
        c.codigoEmpresa = 1;
        c.cgc = scalar(QStringLiteral("SELECT cgc FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(codigo)).trimmed();
        c.cgcMatriz =
            scalar(QStringLiteral("SELECT coalesce(cgc_matriz, '') FROM velno_fin.cliente WHERE codigo_cliente = %1").arg(codigo))
                .trimmed();
        return c;
    }
    // Every data module built in these tests borrows this member, so it lives as long as the
    // fixture.
    attendance::DialogSessionPrompts prompts;
};

TEST_F(CallWindowRulesDb, BlockedByTheLatestHistoryEntryUnlessACardSale)
{
    // 1114: blocked; 1116: blocked and unblocked at the same instant (the
    // higher id, the unblock, is the latest); 1001: no history.
    bloqueio(9001, 1003, "2025-01-10 10:00:00", 'D');
    bloqueio(9002, 1003, "2025-02-10 10:00:00", 'B'); // blocked after an unblock
    bloqueio(9003, 1002, "2025-02-10 10:00:00", 'B');
    bloqueio(9004, 1002, "2025-03-10 10:00:00", 'D'); // unblocked last
    // Only the latest history entry per customer counts. An empty type and "BL" follow the
    // history; "CT" answers false even for a customer who is blocked.
    struct Caso {
        int cliente;
        const char* tipo;
        bool bloqueado;
    } casos[] = {{1114, "", true},  {1114, "BL", true}, {1114, "CT", false}, {1116, "", false},
                 {1001, "", false}, {1003, "", true},   {1003, "CT", false}, {1002, "", false}};
    // 1003's last entry is 'B', so it is blocked. 1002's last entry is 'D', so it is free.
    for (const Caso& c : casos)
        EXPECT_EQ(clienteBloqueado(conn(), c.cliente, QString::fromLatin1(c.tipo)), c.bloqueado) << c.cliente << c.tipo;
}

// The user's own set-up has id 1, keyed by the upper-cased user name. In the cases, permission
// needs an item of set-up 1 whose second value is 1, with either its third or its fourth value
// equal to 1. Both zero, both NULL, or no items all deny.
TEST_F(CallWindowRulesDb, RegistrationPermissionFromTheUsersEntitySetUp)
{
    const QString usuario = db::UsuarioBanco(conn());
    tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.setup_entidade VALUES (1, upper('%1')), (2, 'OUTRO')").arg(usuario));
    struct Caso {
        const char* itens; // rows of item_setup_entidade
        bool permite;
    } casos[] = {
        {"", false},
        {"(1, 1, 0, 1)", true},
        {"(1, 1, 1, 0)", true},
        {"(1, 1, 0, 0)", false},
        {"(1, 2, 1, 1)", false},          // another entity type
        {"(2, 1, 1, 1)", false},          // another user's set-up
        {"(1, 1, NULL, NULL)", false},
    };
    for (const Caso& c : casos) {
        // Items are cleared before each case so that only that case's rows count. The set-up rows
        // from above stay in place.
        tdb->adminExec("DELETE FROM velno_ven.item_setup_entidade");
        // An empty string stands for a case with no item rows at all.
        if (*c.itens)
            tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.item_setup_entidade VALUES %1").arg(QLatin1String(c.itens)));
        EXPECT_EQ(permissaoCadastro(conn()), c.permite) << c.itens;
    }
}

TEST_F(CallWindowRulesDb, EmployeeFlagsOfTheUser)
{
    // The default agent is the supervisor: both flags set.
    EXPECT_TRUE(permiteLiberarPrecoVenda(conn()));
    EXPECT_TRUE(visualizaFretePedido(conn()));
    const QString usuario = db::UsuarioBanco(conn());
    // A NULL in one flag and 0 in the other both read as false.
    tdb->adminExec(QStringLiteral("UPDATE velno_rh.funcionario SET permite_liberar_preco_venda = NULL,"
                                  " visualiza_frete_pedido = 0 WHERE username = '%1'")
                       .arg(usuario));
    EXPECT_FALSE(permiteLiberarPrecoVenda(conn()));
    EXPECT_FALSE(visualizaFretePedido(conn()));
    // Once the employee row is gone, both checks still answer false.
    tdb->adminExec(QStringLiteral("DELETE FROM velno_rh.funcionario WHERE username = '%1'").arg(usuario));
    EXPECT_FALSE(permiteLiberarPrecoVenda(conn()));
    EXPECT_FALSE(visualizaFretePedido(conn()));
}

// Opening a profile writes two draft lists. The customer key holds only the customer. The chain
// key holds every store of the chain, in ascending order, when the chain's limits apply, and
// otherwise only the customer.
TEST_F(CallWindowRulesDb, CreditListsHoldTheChainOnlyWhenItsLimitsApply)
{
    sales::TDMTelemarketing dm(conn(), prompts, sales::DMOwner::Atendimento);
    const int chaveCliente = dm.chavesRascunho().cliente;
    const int chaveRede = dm.chavesRascunho().clientesRede;
    struct Caso {
        int codigo;
        OrigemLimite origem;
        QList<int> lojas;
    } casos[] = {{1009, OrigemLimite::Rede, {1008, 1009, 1010}},
                 {1010, OrigemLimite::Cliente, {1010}}, // ignores its chain's limits: graphs cover the store alone
                 {1001, OrigemLimite::Cliente, {1001}}};
    // The same data module is reopened for each customer, so a single DadosCredito row each time
    // shows that reopening replaces the earlier data rather than adding to it.
    for (const Caso& c : casos) {
        const PerfilCarregado p = abrePerfilCliente(dm, cliente(c.codigo));
        EXPECT_EQ(p.origem, c.origem) << c.codigo;
        EXPECT_EQ(rascunho(chaveCliente), QList<int>{c.codigo});
        EXPECT_EQ(rascunho(chaveRede), c.lojas) << c.codigo;
        ASSERT_EQ(dm.cds(u"DadosCredito").recordCount(), 1) << c.codigo;
    }
}

TEST_F(CallWindowRulesDb, ProfileReadsNoStatementPerRow)
{
    sales::TDMTelemarketing dm(conn(), prompts, sales::DMOwner::Atendimento);
    auto conta = [&](int codigo) {
        const quint64 antes = conn().statementCount();
        abrePerfilCliente(dm, cliente(codigo));
        return conn().statementCount() - antes;
    };
    // The baseline count is taken before the chain grows to more stores and 1009 gets 40 more
    // titles.
    const quint64 vazio = conta(1009);
    // Many more stores, titles and orders: the same statements.
    tdb->adminExec("UPDATE velno_fin.cliente SET cgc_matriz = (SELECT cgc_matriz FROM velno_fin.cliente"
                   " WHERE codigo_cliente = 1009) WHERE codigo_cliente BETWEEN 1001 AND 1007");
    tdb->adminExec("INSERT INTO velno_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente,"
                   " codigo_representante, numero_titulo, codigo_especie, data_emissao, data_vencimento, valor)"
                   " SELECT 9700 + n, 1, 1009, 1, 'T' || n, 'DM', CURRENT_DATE - n, CURRENT_DATE + n, 100 + n"
                   "   FROM generate_series(1, 40) n");
    const quint64 cheio = conta(1009);
    // The same count on the larger data shows the statements do not grow with rows. The next line
    // caps the count at 14.
    EXPECT_EQ(cheio, vazio);
    EXPECT_LE(vazio, 14u);
}

TEST_F(CallWindowRulesDb, GraphsOfACustomerWithoutInvoicedOrdersAreEmptyOnEveryPage)
{
    sales::TDMTelemarketing dm(conn(), prompts, sales::DMOwner::Atendimento);
    abrePerfilCliente(dm, cliente(1001)); // order 5 of 1001 is invoiced but has no invoice row
    for (PaginaGrafico p : {PaginaGrafico::FaturamentoValor, PaginaGrafico::FaturamentoPeso, PaginaGrafico::Produtos}) {
        // The last argument is the company (2 is "another company" in the next test). Each page is
        // hidden, and any bar it has is zero.
        const Grafico g = carregaGrafico(dm, p, 1);
        EXPECT_FALSE(g.visivel) << int(p);
        for (const Barra& b : g.barras)
            EXPECT_EQ(b.valor, 0) << int(p);
    }
    // The monthly pages still list every month of the period, at zero.
    EXPECT_GE(carregaGrafico(dm, PaginaGrafico::FaturamentoValor, 1).barras.size(), 12);
    EXPECT_TRUE(carregaGrafico(dm, PaginaGrafico::Produtos, 1).barras.isEmpty());
}

TEST_F(CallWindowRulesDb, GraphsOfTheChainsStoresInTheCallsCompany)
{
    // An invoiced order of store 1010 shows in the chain's graphs of 1009,
    // in company 1 only.
    tdb->adminExec("INSERT INTO velno_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,"
                   " codigo_representante, sequencial_categoria_pedido, situacao, data_emissao, data_entrega)"
                   " VALUES (9801, '9801', 1, 1010, 1, 1, 'F', CURRENT_DATE - 20, CURRENT_DATE - 19)");
    tdb->adminExec("INSERT INTO velno_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,"
                   " tipo_unidade_medida, quantidade, valor_unitario) VALUES (98011, 9801, 1, 'P', 10, 50)");
    tdb->adminExec("INSERT INTO velno_mat.nota_saida (sequencial_nota_saida, codigo_empresa, numero_nota,"
                   " sequencial_pedido, codigo_cliente, data_emissao, data_saida, situacao, valor_total)"
                   " VALUES (9801, 1, 77001, 9801, 1010, CURRENT_DATE - 19, CURRENT_DATE - 19, 'N', 500)");
    sales::TDMTelemarketing dm(conn(), prompts, sales::DMOwner::Atendimento);
    abrePerfilCliente(dm, cliente(1009));
    const Grafico valor = carregaGrafico(dm, PaginaGrafico::FaturamentoValor, 1);
    EXPECT_TRUE(valor.visivel);
    double soma = 0;
    for (const Barra& b : valor.barras)
        soma += b.valor;
    // The monthly value bars add up to the 500 of that single invoiced order.
    EXPECT_EQ(soma, 500);
    const Grafico produtos = carregaGrafico(dm, PaginaGrafico::Produtos, 1);
    ASSERT_EQ(produtos.barras.size(), 1);
    // The product page has one bar, holding the item's quantity of 10.
    EXPECT_EQ(produtos.barras[0].valor, 10);
    EXPECT_FALSE(carregaGrafico(dm, PaginaGrafico::FaturamentoValor, 2).visivel); // another company

    // Reopening on the same module switches the profile. 1010 ignores its chain but still sees its
    // own order, while 1001, outside the chain, sees nothing.
    abrePerfilCliente(dm, cliente(1010)); // ignores the chain: its own order still counts
    EXPECT_TRUE(carregaGrafico(dm, PaginaGrafico::FaturamentoPeso, 1).visivel);
    abrePerfilCliente(dm, cliente(1001));
    EXPECT_FALSE(carregaGrafico(dm, PaginaGrafico::FaturamentoPeso, 1).visivel);
}
