/*
 * Opens, through the data module's named chains, every dataset that makes up a customer's standing
 * on the call window, and turns one graph page into bars. abrePerfilCliente reopens the chains in
 * a fixed sequence and gathers the few facts the window needs into a PerfilCarregado. The
 * registration must be open before origemLimite is worked out, and the scratch credit lists are
 * filled with that origin before Q_DadosCredito is reopened without parameters.
 * atualizaLimiteCredito repeats only the registration and the two financial chains.
 */
#include "sales/AtendimentoPerfil.h"

#include "db/ClientDataSet.h"
#include "sales/TDMTelemarketing.h"

namespace sales::atendimento {

namespace {

QString kCliente() { return QStringLiteral("CODIGO_CLIENTE"); }
QString kEmpresa() { return QStringLiteral("CODIGO_EMPRESA"); }

// Returns 0 for an empty registration or a null IGNORAR_LIMITE_CREDITO_MATRIZ. origemLimite treats
// that 0 like any value other than 1, so a store with a head-office CGC is then judged by its
// chain.
int ignorarMatrizDe(const db::ClientDataSet& cliente)
{
    if (cliente.isEmpty())
        return 0;
    const db::Field& f = cliente.fieldByName(u"IGNORAR_LIMITE_CREDITO_MATRIZ");
    return f.isNull() ? 0 : int(f.asInteger());
}

// The registration, read once: the call window's customer dataset also
// answers configuraLimiteCredito's IGNORAR_LIMITE_CREDITO_MATRIZ.
void abreCliente(TDMTelemarketing& dm, const ClientePerfil& c)
{
    // Keyed by customer and company, so a customer seen from another company opens another
    // registration row.
    dm.chain(u"Q_Cliente").reopen({{kCliente(), c.codigoCliente}, {kEmpresa(), c.codigoEmpresa}});
}

void abreFinanceiros(TDMTelemarketing& dm, const ClientePerfil& c)
{
    dm.chain(u"Q_Financeiro").reopen({{kCliente(), c.codigoCliente}, {kEmpresa(), c.codigoEmpresa}});
}

void abreFinanceiroRede(TDMTelemarketing& dm, const ClientePerfil& c)
{
    dm.chain(u"Q_FinanceiroRede").reopen({{kCliente(), c.codigoCliente}, {kEmpresa(), c.codigoEmpresa}});
}

} // namespace

PerfilCarregado abrePerfilCliente(TDMTelemarketing& dm, const ClientePerfil& c)
{
    PerfilCarregado r;

    DMChain& compras = dm.chain(u"Q_UltimasCompras");
    compras.reopen({{kCliente(), c.codigoCliente},
                    {QStringLiteral("QTD"), c.quantidadeUltimasCompras},
                    {QStringLiteral("SEQUENCIAL_PEDIDO"), c.sequencialPedidoEdicao}});
    // Only in Edit mode (a positive order number) is the edited order made the current purchase
    // row. Otherwise pedidoEdicaoLocalizado stays false.
    if (c.sequencialPedidoEdicao > 0)
        r.pedidoEdicaoLocalizado = compras.cds().locate(QStringLiteral("SEQUENCIAL_PEDIDO"), c.sequencialPedidoEdicao);

    abreFinanceiros(dm, c);
    dm.chain(u"Q_logoTipoAnaliseCredito").reopen({{kCliente(), c.codigoCliente}});
    // Any row in the logo dataset marks the customer as analysed externally. An empty result
    // leaves the flag false.
    r.analiseCreditoExterna = !dm.cds(u"logoTipoAnaliseCredito").isEmpty();
    abreFinanceiroRede(dm, c);
    dm.chain(u"Q_TitulosReceber")
        .reopen({{kCliente(), c.codigoCliente},
                 {kEmpresa(), c.codigoEmpresa},
                 {QStringLiteral("LIQUIDADOS"), c.liquidados ? 1 : 0},
                 {QStringLiteral("ABERTOS"), c.abertos ? 1 : 0}});

    // configuraLimiteCredito's reading: whose limits apply.
    abreCliente(dm, c);
    // Example: cgcMatriz "12.345" with the flag 0 or 2 gives Rede, with the flag 1 gives Cliente,
    // and a blank cgcMatriz gives Cliente whatever the flag.
    r.ignorarLimiteCreditoMatriz = ignorarMatrizDe(dm.cds(u"Cliente"));
    r.origem = origemLimite(c.cgcMatriz, r.ignorarLimiteCreditoMatriz);

    // Uses the origin just computed, so the chain's CGC reaches the lists only when its limits
    // apply.
    preencheListasCredito(dm, c, r.origem);
    dm.chain(u"Q_DadosCredito").reopen();

    // The three histories are keyed by customer alone, not by company.
    for (const char* historico : {"Q_Bloqueio", "Q_Ocorrencias", "Q_BO"})
        dm.chain(QString::fromLatin1(historico)).reopen({{kCliente(), c.codigoCliente}});
    return r;
}

void preencheListasCredito(TDMTelemarketing& dm, const ClientePerfil& c, OrigemLimite origem)
{
    // A store that ignores its chain's limits answers for itself alone.
    dm.preencheClientesCredito(c.codigoCliente, c.cgc, origem == OrigemLimite::Rede ? c.cgcMatriz : QString());
}

// Leaves the scratch lists and Q_DadosCredito as they were. A caller whose origin changed must
// refill them with preencheListasCredito.
PerfilCarregado atualizaLimiteCredito(TDMTelemarketing& dm, const ClientePerfil& c)
{
    PerfilCarregado r;
    abreCliente(dm, c);
    r.ignorarLimiteCreditoMatriz = ignorarMatrizDe(dm.cds(u"Cliente"));
    r.origem = origemLimite(c.cgcMatriz, r.ignorarLimiteCreditoMatriz);
    abreFinanceiros(dm, c);
    abreFinanceiroRede(dm, c);
    return r;
}

void listaTodasCompras(TDMTelemarketing& dm, double codigoCliente)
{
    // QTD 0 lists every order, and SEQUENCIAL_PEDIDO 0 makes no edited order current.
    dm.chain(u"Q_UltimasCompras")
        .reopen({{kCliente(), codigoCliente}, {QStringLiteral("QTD"), 0}, {QStringLiteral("SEQUENCIAL_PEDIDO"), 0}});
}

// ---------------------------------------------------------------- graphs

Grafico carregaGrafico(TDMTelemarketing& dm, PaginaGrafico pagina, double codigoEmpresa)
{
    Grafico g;
    const QVariantMap empresa{{kEmpresa(), codigoEmpresa}};
    // The products page takes no month filling. Example: 35 rows give 20 bars, and any row at all
    // makes the chart visible.
    if (pagina == PaginaGrafico::Produtos) {
        DMChain& c = dm.chain(u"Q_GraficoProdutos");
        c.reopen(empresa);
        const db::ClientDataSet& ds = c.cds();
        const int rotulo = ds.fieldIndex(u"DESCRICAO_GRAFICO");
        const int valor = ds.fieldIndex(u"PESO_GRAFICO");
        for (int r = 0; r < ds.recordCount() && r < kMaximoProdutosGrafico; ++r)
            g.barras.append({ds.text(r, rotulo), ds.value(r, valor).toDouble()});
        g.visivel = !g.barras.isEmpty();
        return g;
    }
    // The months of the period, then the figures per month.
    dm.preencheDiasGrafico();
    // FaturamentoValor reads Q_GraficoFaturamento; FaturamentoPeso and any other monthly page read
    // Q_GraficoProdutoMes.
    DMChain& c = dm.chain(pagina == PaginaGrafico::FaturamentoValor ? u"Q_GraficoFaturamento" : u"Q_GraficoProdutoMes");
    c.reopen(empresa);
    const db::ClientDataSet& ds = c.cds();
    const int rotulo = ds.fieldIndex(u"LABEL");
    const int valor = ds.fieldIndex(u"VALOR");
    for (int r = 0; r < ds.recordCount(); ++r) {
        const double v = ds.value(r, valor).toDouble();
        g.barras.append({ds.text(r, rotulo), v});
        // Every month becomes a bar, but only a month above 0 shows the chart. Twelve months at 0
        // give twelve bars and a hidden chart.
        if (v > 0)
            g.visivel = true;
    }
    return g;
}

} // namespace sales::atendimento
