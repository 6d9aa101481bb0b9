/*
 * Holds the commercial choices of an order being entered during a call (price table, payment
 * condition, campaign, category, charge type) and keeps the product price list in step with them.
 * inicia seeds the selection from the starting terms; the selector handlers (tabelaFechada,
 * condicaoFechada, campanhaFechada, categoriaFechada, agenteAlterado and the *Saiu variants) react
 * to a selector closing and return a Resultado carrying field/value pairs for the order header and
 * whether the list was reloaded. A change flows through carregaCampanhas, then
 * carregaAcordoComercial, which re-reads the agreement and calls recarregaLista, which ends in
 * mostraGrade. m_lista records the parameters the loaded list was read with, so a handler skips a
 * reload when nothing it depends on changed.
 */
#include "sales/SelecaoComercial.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "sales/ProductListStatements.h"
#include "sales/TDMTelemarketing.h"

#include <QLoggingCategory>

#include <algorithm>

// Used only by categoriaSaiu, to log a category that could not be applied.
Q_LOGGING_CATEGORY(lcSelecao, "velno.sales.selecao")

namespace sales::atendimento {

namespace {

// Key fields located in the selectors' lists; kTabela, kCondicao, kCategoria and kEspecie also
// name the header fields a Resultado sets.
const QString kTabela = QStringLiteral("SEQUENCIAL_TABELA_PRECO");
const QString kCondicao = QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO");
const QString kCampanha = QStringLiteral("ID_CAMPANHA_FIFO");
const QString kCategoria = QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO");
const QString kEspecie = QStringLiteral("ID_ESPECIE_COBRANCA");
const QString kProduto = QStringLiteral("SEQUENCIAL_PRODUTO");
// The header's copies of the selectors' texts.
const QString kTextoTabela = QStringLiteral("PED_DESCRICAO_TABELA_PRECO");
const QString kTextoCondicao = QStringLiteral("PED_DESCRICAO_COND_PGTO");
const QString kTextoCategoria = QStringLiteral("PED_DESCRICAO_CATEGORIA");

// A closed dataset, one with no current row, or a null field all read as 0, which every caller
// treats as "no key" through its "> 0" tests.
double numero(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.currentRow() < 0)
        return 0;
    const db::Field& f = ds.fieldByName(campo);
    return f.isNull() ? 0 : f.asDouble();
}

// Empty when the dataset is closed or has no current row.
QString texto(const db::ClientDataSet& ds, QStringView campo)
{
    if (!ds.isActive() || ds.currentRow() < 0)
        return {};
    return ds.fieldByName(campo).asString();
}

// A selector's key: nullopt when it holds none.
std::optional<double> chaveDe(const QVariant& chave)
{
    // Invalid and null variants hold no key, and so does a value that does not convert to a
    // number, such as an empty string left by a cleared selector.
    if (!chave.isValid() || chave.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = chave.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Numbers compare by value (a bound 10 and "10" are the same table number).
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal, a null and a non-null differ; when both convert, 10 and "10" compare as
    // 10 == 10, otherwise the texts are compared.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

// The chain is open and was opened with these values (of the parameters
// its statement has): reading it again would give the same rows.
bool abertoCom(DMChain& c, const QVariantMap& params)
{
    if (!c.cds().isActive())
        return false;
    // Only the parameters the chain's statement declares are compared, so a map key the statement
    // lacks is ignored rather than making the chain look stale.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (c.query().hasParam(it.key()) && !mesmoValor(c.query().param(it.key()), it.value()))
            return false;
    return true;
}

// A closed dataset is never searched; the result is false then, and the current row is left where
// it was.
bool localiza(db::ClientDataSet& ds, const QString& campo, double valor)
{
    return ds.isActive() && ds.locate(campo, valor);
}

// The key a selector closed on, its row made current in the selector's
// list; nullopt when the selector holds no key or the list lacks it.
std::optional<double> chaveLocalizada(db::ClientDataSet& ds, const QString& campo, const QVariant& chave)
{
    // The lookup runs only when the key converts to a number, so an empty selector never moves the
    // list's current row.
    const std::optional<double> k = chaveDe(chave);
    return k && localiza(ds, campo, *k) ? k : std::nullopt;
}

// A selection and its text, as the header being edited takes them.
void paraCabecalho(Resultado& r, const QString& campo, double chave, const QString& campoTexto, const QString& texto)
{
    // Two entries are appended: the key field with the number and the matching description field
    // with the text the list shows for it.
    r.cabecalho << ValorCabecalho{campo, chave} << ValorCabecalho{campoTexto, texto};
}

// listaRecarregada is ORed, and a field already present takes the later value instead of being
// added twice: r holding ID_ESPECIE_COBRANCA = 2 and outro holding 5 leaves one entry of 5.
void junta(Resultado& r, const Resultado& outro)
{
    r.listaRecarregada = r.listaRecarregada || outro.listaRecarregada;
    for (const ValorCabecalho& v : outro.cabecalho) {
        auto mesmo = std::find_if(r.cabecalho.begin(), r.cabecalho.end(),
                                  [&](const ValorCabecalho& x) { return x.campo == v.campo; });
        if (mesmo != r.cabecalho.end())
            mesmo->valor = v.valor;
        else
            r.cabecalho.append(v);
    }
}

// One table of a number among the customer's own tables, or the agent's
// when the customer has none; per company when the company's tables are
// decentralised.
const char* const kVerificaTabelaAgente =
    "SELECT NVL(T.VARIACAO_UNIDADE_VENDIDA, 0) AS VARIACAO_UNIDADE_VENDIDA"
    "  FROM VELNO_VEN.TABELA_PRECO T"
    " WHERE T.NUMERO_TABELA = CAST(NULLIF(TRIM(CAST(:NUMERO_TABELA AS varchar)), '') AS numeric)"
    "   AND (T.CODIGO_EMPRESA = :CODIGO_EMPRESA"
    "        OR NVL((SELECT P.TABELA_PRECO_DESCENTRALIZADA FROM VELNO_VEN.PARAMETROS P"
    "                 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA), 0) <> 1)"
    "   AND (EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE_TABELA_PRECO CT"
    "                 WHERE CT.CODIGO_CLIENTE = :CODIGO_CLIENTE"
    "                   AND CT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO)"
    "        OR (EXISTS (SELECT 1 FROM VELNO_VEN.TABELA_PRECO_REPRESENTANTE TR"
    "                     WHERE TR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE"
    "                       AND TR.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO)"
    "            AND NOT EXISTS (SELECT 1 FROM VELNO_FIN.CLIENTE_TABELA_PRECO CO"
    "                             WHERE CO.CODIGO_CLIENTE = :CODIGO_CLIENTE)))"
    " ORDER BY T.SEQUENCIAL_TABELA_PRECO"
    " FETCH FIRST 1 ROWS ONLY";

// The customer's default charge type (PADRAO = 1) permitted with the condition.
const char* const kEspecieClientePadrao =
    "SELECT E.ID_ESPECIE_COBRANCA"
    "  FROM VELNO_FIN.ESPECIE_COBRANCA E"
    "  JOIN VELNO_FIN.ESPECIE_COBRANCA_CLIENTE EC ON EC.ID_ESPECIE_COBRANCA = E.ID_ESPECIE_COBRANCA"
    " WHERE EC.CODIGO_CLIENTE = :CODIGO_CLIENTE AND EC.PADRAO = 1"
    "   AND PKG_ESPECIE_COBRANCA.ESPECIE_COBRANCA_PERMITIDA(E.ID_ESPECIE_COBRANCA,"
    "         CAST(:SEQUENCIAL_CONDICAO_PAGAMENTO AS numeric)) = 1"
    " ORDER BY E.ID_ESPECIE_COBRANCA"
    " FETCH FIRST 1 ROWS ONLY";

} // namespace

// ---------------------------------------------------------------- texts

QString textoSelecioneTabela() { return QStringLiteral("Selecione a tabela de preco..."); }
QString textoSelecioneCondicao() { return QStringLiteral("Selecione a condição de pagamento..."); }
QString textoSelecioneCampanha() { return QStringLiteral("Selecione a Campanha ..."); }
QString textoAguarde() { return QStringLiteral("Aguarde carregando dados..."); }

// The table's description is appended in parentheses after the fixed text.
QString mensagemTabelaBloqueada(const QString& descricaoTabela)
{
    return QStringLiteral("Não é possível realizar esta operação com uma Tabela Bloqueada! "
                          "Tabela de Preço (") + descricaoTabela + QStringLiteral(").");
}

QString tituloCondicaoInvalida() { return QStringLiteral("Atenção"); }

// Lines are separated by carriage returns; carregaAcordoComercial and tabelaFechada show this
// message only while the interface is visible.
QString mensagemCondicaoInvalida()
{
    return QStringLiteral("Atenção!\rCondição de Pagamento inválida ou não informada no cadastro de clientes.\r"
                          "Verfique a condição de pagamento relacionada ao campo Situação no cadastro de Entidades - "
                          "Clientes - Aba Dados Pessoais\r"
                          "Esta condição de pagamento deve ter pelo menos uma parcelada cadastrada");
}

// ---------------------------------------------------------------- start

SelecaoComercial::SelecaoComercial(TDMTelemarketing& dm, InterfaceSelecao& ui, const InicioPedido& contexto)
    : m_dm(dm), m_ui(ui), m_ctx(contexto)
{
}

// The starting keys are stored as the last accepted ones too, so tabelaSaiu and categoriaSaiu
// treat the initial values as unchanged.
Resultado SelecaoComercial::inicia(const TermosIniciais& termos)
{
    Resultado r;
    m_ctx.codigoRepresentante = termos.agente;
    m_tabela = termos.tabelaPreco;
    m_condicao = termos.condicaoPagamento;
    m_categoria = termos.categoria;
    vExibirQtdeNegociadaMixProduto = termos.qtdeNegociadaMix;
    vQtdeNegociadaPorItem = termos.qtdeNegociadaPorItem;
    ultimaTabelaSelecionada = m_tabela;
    ultimaCondicaoPagamentoSelecionada = m_condicao;
    ultimaCategoriaSelecionada = m_categoria;

    // An already open charge-type list keeps its current row as the charge type; otherwise the
    // list is read and its header value merged into r.
    db::ClientDataSet& cobranca = m_dm.cds(u"Cobranca");
    if (cobranca.isActive())
        m_especie = numero(cobranca, kEspecie);
    else
        junta(r, carregaEspeciesCobranca());

    // Campaigns, agreement and the range-columns flag are read only with a table;
    // carregaAcordoComercial still returns early when no condition is set, so no list is loaded
    // then.
    if (m_tabela > 0) {
        carregaCampanhas();
        junta(r, carregaAcordoComercial());
        // Assigning the returned optional here clears the flag to nullopt when the statement finds
        // no row, whereas tabelaFechada discards the result and keeps the previous flag.
        m_colunasFaixa = verificaTabelaAgente(numeroTabelaAtual());
    }
    ultimaCampanhaSelecionada = m_campanha;
    // Without a loaded list the prompt names the first missing choice; with both table and
    // condition set but no list (for example an empty condition list) the grid is hidden with an
    // empty prompt.
    if (!m_lista.aberta)
        ocultaGrade(m_tabela <= 0 ? textoSelecioneTabela() : m_condicao <= 0 ? textoSelecioneCondicao() : QString());
    return r;
}

// ---------------------------------------------------------------- routines

double SelecaoComercial::busca() const
{
    // 0 when the sales parameters are not open. carregaEspeciesCobranca branches on any nonzero
    // value, categoriaFechada only on exactly 1.
    return numero(m_dm.cds(u"ParametrosVendas"), u"BUSCA_ESPECIE_COBRANCA_VENDA");
}

QString SelecaoComercial::numeroTabelaAtual() const
{
    // Empty without a table; kVerificaTabelaAgente turns an empty text into null, so no table row
    // matches then.
    return m_tabela > 0 ? texto(m_dm.cds_tabelapreco(), u"NUMERO_TABELA") : QString();
}

Resultado SelecaoComercial::carregaEspeciesCobranca()
{
    Resultado r;
    const double b = busca();
    double padrao = 0;
    // With the parameter set, the default comes from the data module for this company, customer,
    // category and condition, and is also bound into Q_Cobranca.
    if (b != 0)
        padrao = m_dm.buscaEspecieCobrancaPadrao(m_ctx.codigoEmpresa, m_ctx.codigoCliente, m_categoria, m_condicao);
    // The agent of the agent selector (the call's agent when none is listed).
    double agente = numero(m_dm.cds(u"Agente"), u"CODIGO_REPRESENTANTE");
    // The agent currently selected in the agent list is preferred; the context's agent is used
    // when that list has no current row.
    if (agente <= 0)
        agente = m_ctx.codigoRepresentante;
    DMChain& c = m_dm.chain(u"Q_Cobranca");
    c.reopen({{QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente},
              {QStringLiteral("CODIGO_REPRESENTANTE"), agente},
              {kCondicao, m_condicao},
              {kEspecie, padrao}});
    db::ClientDataSet& ds = c.cds();

    double escolhida = padrao;
    // With the parameter off, the customer's own default (PADRAO = 1) permitted with the condition
    // is taken, lowest id first; no row gives 0 and so falls to the list's first row.
    if (b == 0) {
        db::Query q(m_dm.connection(), QString::fromLatin1(kEspecieClientePadrao));
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
        q.setParam(kCondicao, m_condicao);
        q.open();
        escolhida = q.rowCount() > 0 ? q.value(0, 0).toDouble() : 0;
    }
    // A charge type the condition does not permit is not listed: the
    // list's first one instead.
    if (!(escolhida > 0 && localiza(ds, kEspecie, escolhida)))
        ds.first();
    // An empty charge-type list yields 0, and then no header value is added.
    m_especie = numero(ds, kEspecie);
    if (m_especie > 0)
        r.cabecalho.append({kEspecie, m_especie});
    return r;
}

double SelecaoComercial::categoriaProposta()
{
    // The category list read for this company, agent and customer already
    // holds the proposal in its first row.
    DMChain& c = m_dm.chain(u"Q_Categoria");
    // Q_Categoria is reused only when it was opened for the same company, agent and customer; any
    // other state asks the data module again.
    const bool atual = abertoCom(c, {{QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa},
                                     {QStringLiteral("CODIGO_REPRESENTANTE"), m_ctx.codigoRepresentante},
                                     {QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente}});
    if (!atual)
        return m_dm.buscaCategoriasPedido(m_ctx.codigoEmpresa, m_ctx.codigoRepresentante, m_ctx.codigoCliente);
    const db::ClientDataSet& ds = c.cds();
    if (ds.isEmpty())
        return 0;
    // Row 0 is read by index, so the category list's current row is not moved by asking for the
    // proposal.
    const QVariant v = ds.value(0, ds.fieldIndex(kCategoria));
    return v.isNull() ? 0 : v.toDouble();
}

Resultado SelecaoComercial::carregaAcordoComercial()
{
    Resultado r;
    const db::ClientDataSet& condicoes = m_dm.cds(u"CondicaoPagamento");
    // Without conditions to choose from nothing else is touched: agreement values, category and
    // list stay as they were and listaRecarregada stays false.
    if (!condicoes.isActive() || condicoes.isEmpty()) {
        if (m_ui.visivel())
            m_ui.aviso(tituloCondicaoInvalida(), mensagemCondicaoInvalida());
        return r;
    }
    if (m_tabela <= 0 || m_condicao <= 0)
        return r;

    // The agreement: the first (most specific) rule; none: no agreement.
    DMChain& acordo = m_dm.chain(u"Q_AcordoComercial");
    // m_especie is a parameter of the agreement, which is why the callers load charge types before
    // this method and never after.
    acordo.reopen({{QStringLiteral("codigo_empresa"), m_ctx.codigoEmpresa},
                   {QStringLiteral("codigo_cliente"), m_ctx.codigoCliente},
                   {QStringLiteral("codigo_representante"), m_ctx.codigoRepresentante},
                   {QStringLiteral("seq_especie_cobranca"), m_especie},
                   {QStringLiteral("seq_condicao_pagamento"), m_condicao},
                   {QStringLiteral("id_secao_comercial"), 0}});
    db::ClientDataSet& a = acordo.cds();
    // The values are reset first so that a customer without an agreement reloads the list with
    // zero discounts rather than those of the previous agreement.
    vCondicaoDescontoValor = db::Decimal();
    vCondicaoDescontoAcrescer = 0;
    vCondicaoDescontoAcrescerFifo = 0;
    if (!a.isEmpty()) {
        a.first();
        const db::Field& valor = a.fieldByName(u"CONDICAO_DESCONTO_VALOR");
        vCondicaoDescontoValor = valor.isNull() ? db::Decimal() : valor.asDecimal();
        vCondicaoDescontoAcrescer = int(numero(a, u"CONDICAO_DESCONTO_ACRESCER"));
        vCondicaoDescontoAcrescerFifo = int(numero(a, u"DESCONTO_ACRESCIDO_FIFO"));
    }

    // The category: the edited order's own. For a new order the one selected
    // while the category list still offers it (a reload never changes the
    // agent's choice behind the header's back), else the proposal.
    if (m_ctx.edicao && m_ctx.categoriaEdicao > 0) {
        m_categoria = m_ctx.categoriaEdicao;
    } else {
        const double proposta = categoriaProposta();
        // Example: category 7 still listed keeps 7; 7 no longer listed with proposal 4 becomes 4;
        // 7 not listed and proposal 0 keeps 7.
        const bool ofertada = m_categoria > 0 && localiza(m_dm.CDS_Categoria(), kCategoria, m_categoria);
        if (!ofertada && proposta > 0)
            m_categoria = proposta;
    }
    // Leaves the category list's current row on the category kept, which categoriaProposta and the
    // search above may have moved.
    if (m_categoria > 0)
        localiza(m_dm.CDS_Categoria(), kCategoria, m_categoria);

    // Reached only with a table, a condition and a non-empty condition list, so each successful
    // agreement read reloads the list once.
    recarregaLista();
    r.listaRecarregada = true;
    return r;
}

void SelecaoComercial::recarregaLista()
{
    DMChain& c = m_dm.chain(u"Q_ConsultaPrecos");
    db::ClientDataSet& ds = c.cds();
    // The filter and the product the agent is on survive the reload.
    const QString filtro = ds.filter();
    const bool filtrado = ds.isFiltered();
    const double produto = numero(ds, kProduto);
    // The snapshot is marked not loaded before reading, so if the reopen throws, every handler
    // sees no list and reloads on its next change.
    m_lista.aberta = false;
    ds.setFiltered(false);
    ds.setFilter(QString());
    ds.close();
    m_ui.carregando(textoAguarde());
    c.reopen({{QStringLiteral("codigo_representante"), m_ctx.codigoRepresentante},
              {QStringLiteral("codigo_cliente"), m_ctx.codigoCliente},
              {QStringLiteral("codigo_empresa"), m_ctx.codigoEmpresa},
              {QStringLiteral("sequencial_condicao_pagamento"), m_condicao},
              {QStringLiteral("sequencial_tabela_preco"), m_tabela},
              {QStringLiteral("condicao_desconto_valor"), QVariant::fromValue(vCondicaoDescontoValor)},
              {QStringLiteral("condicao_desconto_acrescer"), vCondicaoDescontoAcrescer},
              {QStringLiteral("cond_desconto_acrescer_fifo"), vCondicaoDescontoAcrescerFifo},
              {QStringLiteral("id_campanha_fifo"), m_campanha}});

    // Every product of the list (whatever the grid shows) for the item
    // dialog's search.
    lista::preencheProdutosDaLista(m_dm.connection(), lista::produtosDaLista(ds));

    // The filter goes back only after every product has been collected; the saved product is found
    // again, or the first row is used when it left the list.
    ds.setFilter(filtro);
    ds.setFiltered(filtrado);
    if (!(produto > 0 && ds.locate(kProduto, produto)))
        ds.first();

    // The snapshot holds exactly the parameters listaDaSelecao and the handlers compare against;
    // the category is not part of it, so a category change never reloads the list.
    m_lista.aberta = true;
    m_lista.tabela = m_tabela;
    m_lista.condicao = m_condicao;
    m_lista.campanha = m_campanha;
    m_lista.agente = m_ctx.codigoRepresentante;
    m_lista.valor = vCondicaoDescontoValor;
    m_lista.acrescer = vCondicaoDescontoAcrescer;
    m_lista.acrescerFifo = vCondicaoDescontoAcrescerFifo;
    mostraGrade();
}

void SelecaoComercial::carregaCampanhas()
{
    DMChain& c = m_dm.chain(u"Q_Campanha");
    const QVariantMap p{{QStringLiteral("CODIGO_ENTIDADE_REPRESENTANTE"), m_ctx.codigoRepresentante},
                        {QStringLiteral("NUMERO_TABELA"), numeroTabelaAtual()},
                        {QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa}};
    // The same agent and table number list the same campaigns.
    if (!abertoCom(c, p))
        c.reopen(p);
    db::ClientDataSet& ds = c.cds();
    // The first campaign becomes the selection; an empty list gives campaign 0.
    ds.first();
    m_campanha = numero(ds, kCampanha);
    // The campaign panel appears only with at least two campaigns, and is enabled only for a new
    // order.
    m_painelCampanha = ds.recordCount() >= 2;
    m_campanhaHabilitada = m_painelCampanha && !m_ctx.edicao;
}

std::optional<bool> SelecaoComercial::verificaTabelaAgente(const QString& numeroTabela)
{
    db::Query q(m_dm.connection(), QString::fromLatin1(kVerificaTabelaAgente));
    q.setParam(QStringLiteral("NUMERO_TABELA"), numeroTabela);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), m_ctx.codigoRepresentante);
    q.open();
    // No row means the table number is neither among the customer's tables nor among the agent's
    // when the customer has none; m_colunasFaixa is then left unchanged here.
    if (q.rowCount() == 0)
        return std::nullopt;
    m_colunasFaixa = q.value(0, 0).toDouble() > 0;
    return m_colunasFaixa;
}

// ---------------------------------------------------------------- grid and prompt

void SelecaoComercial::ocultaGrade(const QString& texto)
{
    m_gradeVisivel = false;
    m_textoPainel = texto;
}

// The prompt names the table when it is missing, otherwise the condition, whatever else caused the
// list to be absent.
void SelecaoComercial::mostraGrade()
{
    // Nothing to list without a loaded list: the prompt says what is missing.
    if (!m_lista.aberta) {
        ocultaGrade(m_tabela <= 0 ? textoSelecioneTabela() : textoSelecioneCondicao());
        return;
    }
    m_gradeVisivel = true;
    m_textoPainel.clear();
}

// Both flags are false unless VARIACAO_UNIDADE_VENDIDA is 1; then TIPO_QTDE_NEGOCIADA "P" enables
// the mix display and "I" the per-item quantity, any other code neither.
void SelecaoComercial::negociacaoDaTabela()
{
    const db::ClientDataSet& t = m_dm.cds_tabelapreco();
    const bool variacao = numero(t, u"VARIACAO_UNIDADE_VENDIDA") == 1;
    const QString tipo = texto(t, u"TIPO_QTDE_NEGOCIADA");
    vExibirQtdeNegociadaMixProduto = variacao && tipo == QLatin1String("P");
    vQtdeNegociadaPorItem = variacao && tipo == QLatin1String("I");
}

// ---------------------------------------------------------------- selectors

void SelecaoComercial::abreCondicoes(const QString& numeroTabela)
{
    // Always reads again; positioning on a condition is left to the caller.
    m_dm.chain(u"Q_CondicaoPagamento")
        .reopen({{QStringLiteral("codigo_cliente"), m_ctx.codigoCliente},
                 {QStringLiteral("codigo_empresa"), m_ctx.codigoEmpresa},
                 {QStringLiteral("numero_tabela"), numeroTabela}});
}

// Resetting the snapshot makes the next check find no list, so the handler that follows reloads
// instead of trusting a closed dataset.
void SelecaoComercial::confereLista()
{
    // A list closed elsewhere is no loaded list.
    if (m_lista.aberta && !m_dm.cds(u"ConsultaPrecos").isActive())
        m_lista = ListaCarregada();
}

// The agreement's discount values are not compared: a stale agreement with the same keys still
// counts as the selection's list.
bool SelecaoComercial::listaDaSelecao() const
{
    return m_lista.aberta && m_lista.tabela == m_tabela && m_lista.condicao == m_condicao &&
           m_lista.campanha == m_campanha && m_lista.agente == m_ctx.codigoRepresentante;
}

Resultado SelecaoComercial::tabelaFechada(const QVariant& chave)
{
    confereLista();
    Resultado r;
    db::ClientDataSet& tabelas = m_dm.cds_tabelapreco();
    // An empty or unlisted key changes nothing; only the grid or prompt is refreshed.
    const std::optional<double> k = chaveLocalizada(tabelas, kTabela, chave);
    if (!k) {
        mostraGrade();
        return r;
    }
    const auto condicoesDe = [&](const QString& numero) {
        return abertoCom(m_dm.chain(u"Q_CondicaoPagamento"), {{QStringLiteral("codigo_cliente"), m_ctx.codigoCliente},
                                                              {QStringLiteral("codigo_empresa"), m_ctx.codigoEmpresa},
                                                              {QStringLiteral("numero_tabela"), numero}});
    };
    // The selection as it stands (a list closed without a choice): nothing
    // to read, and a table without conditions is not reported again.
    if (*k == m_tabela && condicoesDe(texto(tabelas, u"NUMERO_TABELA")) &&
        ((m_lista.aberta && m_lista.tabela == m_tabela) || m_condicao <= 0)) {
        mostraGrade();
        return r;
    }
    // A blocked table is refused with a warning, and the list returns to the last accepted table;
    // from there the method carries on with that table's row as if it had been chosen.
    if (texto(tabelas, u"SITUACAO") == QLatin1String("B")) {
        m_ui.aviso(QString(), mensagemTabelaBloqueada(texto(tabelas, u"DESCRICAO")));
        // Back to the last accepted table; none: no table.
        if (!(ultimaTabelaSelecionada > 0 && localiza(tabelas, kTabela, ultimaTabelaSelecionada))) {
            // No accepted table to return to: table and condition are cleared and the condition
            // list is closed.
            m_tabela = 0;
            m_condicao = 0;
            m_dm.cds(u"CondicaoPagamento").close();
            mostraGrade();
            return r;
        }
    }
    // Read from the current row, which is either the chosen table or the one restored above.
    m_tabela = numero(tabelas, kTabela);
    ultimaTabelaSelecionada = m_tabela;
    const QString numeroTabela = numeroTabelaAtual();
    db::ClientDataSet& condicoes = m_dm.cds(u"CondicaoPagamento");

    // The loaded list's own table keeps its conditions and its condition:
    // nothing is read. Another table lists its conditions again.
    const bool tabelaDaLista = m_lista.aberta && m_tabela == m_lista.tabela;
    // Same table as the loaded list, its conditions still listed and the list's condition found
    // there: that condition is kept and nothing is read.
    if (tabelaDaLista && condicoesDe(numeroTabela) && localiza(condicoes, kCondicao, m_lista.condicao)) {
        m_condicao = m_lista.condicao;
    } else {
        abreCondicoes(numeroTabela);
        // The preferred condition is the edited order's, else the loaded list's when the table is
        // the same, else none; when it is not listed the first condition is taken.
        const double preferida = m_ctx.edicao ? m_ctx.condicaoPagamentoEdicao : tabelaDaLista ? m_lista.condicao : 0;
        if (!(preferida > 0 && localiza(condicoes, kCondicao, preferida)))
            condicoes.first();
        m_condicao = numero(condicoes, kCondicao);
        if (m_condicao > 0)
            paraCabecalho(r, kCondicao, m_condicao, kTextoCondicao, texto(condicoes, u"DESCRICAO"));
    }
    ultimaCondicaoPagamentoSelecionada = m_condicao;

    // No condition for this table: a list read for another table is closed and the item dialog's
    // product list emptied, so no product is sold at the wrong prices.
    if (m_condicao <= 0) {
        // No condition for this table: a list of another table must not stay
        // on screen to be sold from.
        if (m_ui.visivel())
            m_ui.aviso(tituloCondicaoInvalida(), mensagemCondicaoInvalida());
        if (m_lista.aberta) {
            m_dm.cds(u"ConsultaPrecos").close();
            lista::preencheProdutosDaLista(m_dm.connection(), {});
            m_lista = ListaCarregada();
        }
        mostraGrade();
        return r;
    }
    // Only a table other than the loaded list's reloads; the order matters because
    // carregaAcordoComercial needs the campaign that carregaCampanhas sets.
    if (!tabelaDaLista) {
        negociacaoDaTabela();
        carregaCampanhas();
        ultimaCampanhaSelecionada = m_campanha;
        junta(r, carregaAcordoComercial());
        paraCabecalho(r, kTabela, m_tabela, kTextoTabela, texto(tabelas, u"DESCRICAO"));
        // The result is discarded, so a table not found for the customer or agent keeps the
        // previous range-columns flag.
        verificaTabelaAgente(numeroTabela);
    }
    mostraGrade();
    return r;
}

Resultado SelecaoComercial::tabelaSaiu(const QVariant& chave)
{
    const std::optional<double> k = chaveDe(chave);
    // An empty key, or the table last accepted, does nothing at all, not even a grid refresh.
    if (!k || *k == ultimaTabelaSelecionada)
        return {};
    return tabelaFechada(chave);
}

Resultado SelecaoComercial::condicaoFechada(const QVariant& chave)
{
    confereLista();
    Resultado r;
    db::ClientDataSet& condicoes = m_dm.cds(u"CondicaoPagamento");
    const std::optional<double> k = chaveLocalizada(condicoes, kCondicao, chave);
    if (!k) {
        mostraGrade();
        return r;
    }
    m_condicao = *k;
    ultimaCondicaoPagamentoSelecionada = m_condicao;
    // A reload happens only when table and condition are set and differ from the loaded list's;
    // charge types come first because the agreement's parameters include m_especie.
    if (m_condicao > 0 && m_tabela > 0 &&
        (!m_lista.aberta || m_condicao != m_lista.condicao || m_tabela != m_lista.tabela)) {
        junta(r, carregaEspeciesCobranca());
        carregaCampanhas();
        ultimaCampanhaSelecionada = m_campanha;
        junta(r, carregaAcordoComercial());
        paraCabecalho(r, kCondicao, m_condicao, kTextoCondicao, texto(condicoes, u"DESCRICAO"));
    }
    mostraGrade();
    return r;
}

Resultado SelecaoComercial::campanhaFechada(const QVariant& chave)
{
    confereLista();
    Resultado r;
    db::ClientDataSet& campanhas = m_dm.cds(u"Campanha");
    const std::optional<double> k = chaveLocalizada(campanhas, kCampanha, chave);
    if (!k) {
        mostraGrade();
        return r;
    }
    m_campanha = *k;
    ultimaCampanhaSelecionada = m_campanha;
    // A new campaign only re-reads the agreement, which reloads the list with the new campaign id.
    if (m_tabela > 0 && m_condicao > 0 && (!m_lista.aberta || m_campanha != m_lista.campanha))
        junta(r, carregaAcordoComercial());
    mostraGrade();
    return r;
}

Resultado SelecaoComercial::categoriaFechada(const QVariant& chave)
{
    Resultado r;
    const std::optional<double> k = chaveDe(chave);
    db::ClientDataSet& categorias = m_dm.CDS_Categoria();
    // A non-positive key, or one not in the category list, is ignored; this handler neither checks
    // the list's state nor reloads it.
    if (!k || *k <= 0 || !localiza(categorias, kCategoria, *k))
        return r;
    m_categoria = *k;
    paraCabecalho(r, kCategoria, m_categoria, kTextoCategoria, texto(categorias, u"DESCRICAO"));
    // The charge type is recomputed only when the parameter is exactly 1; unlike
    // carregaEspeciesCobranca, the header gets the charge type even when it comes out 0.
    if (busca() == 1) {
        // The charge type follows the category.
        const double padrao =
            m_dm.buscaEspecieCobrancaPadrao(m_ctx.codigoEmpresa, m_ctx.codigoCliente, m_categoria, m_condicao);
        double agente = numero(m_dm.cds(u"Agente"), u"CODIGO_REPRESENTANTE");
        if (agente <= 0)
            agente = m_ctx.codigoRepresentante;
        DMChain& c = m_dm.chain(u"Q_Cobranca");
        c.reopen({{QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente},
                  {QStringLiteral("CODIGO_REPRESENTANTE"), agente},
                  {kCondicao, m_condicao},
                  {kEspecie, padrao}});
        if (!(padrao > 0 && localiza(c.cds(), kEspecie, padrao)))
            c.cds().first();
        m_especie = numero(c.cds(), kEspecie);
        r.cabecalho.append({kEspecie, m_especie});
    }
    // Set last, so a failure in the charge-type part leaves the previous key as last accepted and
    // a later leave with the same category tries again.
    ultimaCategoriaSelecionada = m_categoria;
    return r;
}

Resultado SelecaoComercial::categoriaSaiu(const QVariant& chave)
{
    const std::optional<double> k = chaveDe(chave);
    if (!k || *k == ultimaCategoriaSelecionada)
        return {};
    try {
        // The work runs inside db::underSavepoint; a DbError is logged and swallowed so the agent
        // can leave the selector, and an empty Resultado goes back to the header.
        return db::underSavepoint(m_dm.connection(), [&] { return categoriaFechada(chave); });
    } catch (const db::DbError& e) {
        // Leaving the selector goes on; the charge type is checked again when
        // the header is saved.
        qCWarning(lcSelecao) << "category" << *k << "not applied on leaving its selector:" << e.message();
        return {};
    }
}

Resultado SelecaoComercial::agenteAlterado(double codigoRepresentante)
{
    confereLista();
    Resultado r;
    // A non-positive agent or the current one changes nothing.
    if (codigoRepresentante <= 0 || codigoRepresentante == m_ctx.codigoRepresentante)
        return r;
    m_ctx.codigoRepresentante = codigoRepresentante;
    // The agent list is moved to the new agent because carregaEspeciesCobranca and
    // categoriaFechada take the agent from that list's current row.
    localiza(m_dm.cds(u"Agente"), QStringLiteral("CODIGO_REPRESENTANTE"), codigoRepresentante);
    carregaCampanhas();
    ultimaCampanhaSelecionada = m_campanha;
    // The list carries the agent's lines, promotions, cuts and agreement.
    if (m_lista.aberta && m_tabela > 0 && m_condicao > 0 && !listaDaSelecao())
        junta(r, carregaAcordoComercial());
    mostraGrade();
    return r;
}

} // namespace sales::atendimento
