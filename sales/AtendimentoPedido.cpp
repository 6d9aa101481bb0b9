/*
 * Prepares the data module's queries when an order is started or opened for the call.
 * iniciaTermosComerciais reopens the parameters, the agents, the price tables and their payment
 * conditions, then returns the chosen agent, table, condition and category in TermosIniciais;
 * abreQuerys reopens the order, parameters, delivery places and billing queries for a chosen
 * selection. Both work through DMChain objects taken by name from TDMTelemarketing and read
 * results through numero and texto, which give 0 or empty text for a closed or empty dataset.
 * Parameter chains are reopened before their fields are read, and the agent is fixed before the
 * price tables are fetched.
 */
#include "sales/AtendimentoPedido.h"

#include "db/ClientDataSet.h"
#include "sales/TDMTelemarketing.h"

namespace sales::atendimento {

namespace {

QString kEmpresa() { return QStringLiteral("CODIGO_EMPRESA"); }
QString kCliente() { return QStringLiteral("CODIGO_CLIENTE"); }

// Reads the current row; a closed or empty dataset, or a null field, all give 0.
double numero(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.isEmpty())
        return 0;
    const db::Field& f = ds.fieldByName(campo);
    return f.isNull() ? 0 : f.asDouble();
}

QString texto(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.isEmpty())
        return {};
    return ds.fieldByName(campo).asString();
}

// The payment conditions of a price table number (the list is left open).
bool abreCondicoes(TDMTelemarketing& dm, const InicioPedido& p, const QString& numeroTabela)
{
    // Reopens the conditions for one table number and reports whether any row came back.
    DMChain& c = dm.chain(u"Q_CondicaoPagamento");
    c.reopen({{QStringLiteral("codigo_cliente"), p.codigoCliente},
              {QStringLiteral("codigo_empresa"), p.codigoEmpresa},
              {QStringLiteral("numero_tabela"), numeroTabela}});
    return !c.cds().isEmpty();
}

} // namespace

TermosIniciais iniciaTermosComerciais(TDMTelemarketing& dm, const InicioPedido& p)
{
    TermosIniciais t;
    const QVariantMap empresa{{kEmpresa(), p.codigoEmpresa}};
    dm.chain(u"Q_Parametro").reopen(empresa);
    DMChain& parametrosVendas = dm.chain(u"Q_ParametrosVendas");
    parametrosVendas.reopen(empresa);

    db::ClientDataSet& agentes = dm.chain(u"Q_Agente").cds();
    dm.chain(u"Q_Agente").reopen({{kCliente(), p.codigoCliente}});
    // temAgente stays false and every other term keeps its default.
    if (agentes.isEmpty())
        return t; // the caller refuses the call
    t.temAgente = true;
    // The call's agent; one the customer is no longer linked to leaves the
    // customer's first agent selected.
    if (!agentes.locate(QStringLiteral("CODIGO_REPRESENTANTE"), p.codigoRepresentante))
        agentes.first();
    t.agente = numero(agentes, u"CODIGO_REPRESENTANTE");

    // Price tables: the edited order's table joins the customer's or the
    // agent's list; a new order starts from none.
    const double tabelaInicial = p.edicao ? p.tabelaPrecoEdicao : 0;
    dm.ConsultaTabelaPreco(p.codigoCliente, t.agente, numero(parametrosVendas.cds(), u"TABELA_PRECO_DESCENTRALIZADA"),
                           p.codigoEmpresa, tabelaInicial);
    db::ClientDataSet& tabelas = dm.cds_tabelapreco();
    db::ClientDataSet& condicoes = dm.chain(u"Q_CondicaoPagamento").cds();

    // The first table with payment conditions; a new order skips tables that
    // are not released.
    bool achou = false;
    // The walk leaves the cursor on the first qualifying table that has conditions; for tables A
    // (not released), B (released, no conditions) and C (released, with conditions), a new order
    // stops at C. If none qualifies, the cursor ends past the last row.
    for (tabelas.first(); !tabelas.eof(); tabelas.next()) {
        if (!p.edicao && texto(tabelas, u"SITUACAO") != QLatin1String("L"))
            continue;
        if (abreCondicoes(dm, p, texto(tabelas, u"NUMERO_TABELA"))) {
            achou = true;
            break;
        }
    }
    if (p.edicao) {
        // The edited order's table and condition, whatever the walk found.
        if (p.tabelaPrecoEdicao > 0 && tabelas.locate(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), p.tabelaPrecoEdicao)) {
            if (!condicoes.isActive() || !achou)
                abreCondicoes(dm, p, texto(tabelas, u"NUMERO_TABELA"));
            achou = true;
        }
        if (condicoes.isActive() && p.condicaoPagamentoEdicao > 0)
            condicoes.locate(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), p.condicaoPagamentoEdicao);
    }
    if (achou) {
        t.tabelaPreco = numero(tabelas, u"SEQUENCIAL_TABELA_PRECO");
        const bool variacao = numero(tabelas, u"VARIACAO_UNIDADE_VENDIDA") == 1;
        const QString tipo = texto(tabelas, u"TIPO_QTDE_NEGOCIADA");
        t.qtdeNegociadaMix = variacao && tipo == QLatin1String("P");
        t.qtdeNegociadaPorItem = variacao && tipo == QLatin1String("I");
        if (condicoes.isActive() && !condicoes.isEmpty()) {
            // A new order takes the first condition; an edited order keeps the one located above.
            if (!p.edicao)
                condicoes.first();
            t.condicaoPagamento = numero(condicoes, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
        }
    }

    // The categories for the company, agent and customer (the list behind
    // the category selector); Edit mode keeps the order's own.
    t.categoria = dm.buscaCategoriasPedido(p.codigoEmpresa, t.agente, p.codigoCliente);
    if (p.edicao && p.categoriaEdicao > 0)
        t.categoria = p.categoriaEdicao;
    if (t.categoria > 0)
        dm.CDS_Categoria().locate(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), t.categoria);

    dm.chain(u"Q_ParametroVenda").reopen(empresa);
    dm.chain(u"Q_ClientePedido")
        .reopen({{kCliente(), p.codigoCliente}, {QStringLiteral("PEDIDO"), QStringLiteral("N")},
                 {QStringLiteral("ATENDIMENTO"), QStringLiteral("S")}});
    return t;
}

ResultadoAbreQuerys abreQuerys(TDMTelemarketing& dm, const SelecaoPedido& s)
{
    ResultadoAbreQuerys r;
    const QVariantMap empresa{{kEmpresa(), s.codigoEmpresa}};
    // A new order (the module's mode "Insert") lists none of the
    // customer's orders.
    dm.chain(u"Q_Pedido").reopen({{kCliente(), s.codigoCliente},
                                  {kEmpresa(), s.codigoEmpresa},
                                  {QStringLiteral("SEQUENCIAL_PEDIDO"), s.edicao ? s.sequencialPedido : 0}});
    DMChain& parametrosVendas = dm.chain(u"Q_ParametrosVendas");
    parametrosVendas.reopen(empresa);
    dm.chain(u"Q_Parametros").reopen(empresa);
    dm.chain(u"Q_LocalEntrega").reopen({{kCliente(), s.codigoCliente}});

    // A category is proposed only when the selection has no price table yet.
    if (s.tabelaPreco <= 0)
        r.categoriaProposta = dm.buscaCategoriasPedido(s.codigoEmpresa, s.codigoRepresentante, s.codigoCliente);

    // A nonzero parameter triggers the lookup of the default billing species; only the value 1
    // also marks it fixed, so a value of 2 looks the species up without fixing it.
    const double busca = numero(parametrosVendas.cds(), u"BUSCA_ESPECIE_COBRANCA_VENDA");
    double especie = 0;
    if (busca != 0)
        especie = dm.buscaEspecieCobrancaPadrao(s.codigoEmpresa, s.codigoCliente,
                                                numero(dm.CDS_Pedido(), u"SEQUENCIAL_CATEGORIA_PEDIDO"),
                                                s.condicaoPagamento);
    dm.chain(u"Q_Cobranca").reopen({{kCliente(), s.codigoCliente},
                                    {QStringLiteral("CODIGO_REPRESENTANTE"), s.codigoRepresentante},
                                    {QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), s.condicaoPagamento},
                                    {QStringLiteral("ID_ESPECIE_COBRANCA"), especie}});
    // With a species found, the billing list is positioned on its row.
    if (especie > 0)
        dm.chain(u"Q_Cobranca").cds().locate(QStringLiteral("ID_ESPECIE_COBRANCA"), especie);
    r.especieCobrancaFixa = busca == 1;
    return r;
}

} // namespace sales::atendimento
