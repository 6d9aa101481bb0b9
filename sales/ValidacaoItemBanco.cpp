/*
 * Reads from the database what the price and credit check of one order item needs, runs that
 * check, and writes the accepted changes back into the item's row. The order header comes from the
 * open CDS_Pedido. The order's facts and its products come from one statement, and the customer's
 * available credit from a second. Both are put together with the item's row and the total of the
 * order's other items into an EntradaValidacao. ValidacaoPrecoItem judges it through a price
 * source that answers first with the cash condition just read. valida writes the result's changes
 * only when the item is accepted, explica never writes, and EfeitosItemPedidoBanco turns a refusal
 * into a message and a PrecoRecusado exception.
 */
#include "sales/ValidacaoItemBanco.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "sales/SessionLookupStatements.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValorDecimal.h"
#include "sales/ValorItem.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sales {

namespace {


// A product code as text: "1001" whether the column is a number or a text.
QString codigo(const QVariant& v)
{
    // A null or invalid value gives an empty code; leFatos leaves empty codes out of its list and
    // FatosPedido::produto finds nothing for them.
    if (v.isNull() || !v.isValid())
        return {};
    // A numeric column goes through its normalized form before becoming text, so the key matches
    // the one built from a text column for the same product.
    if (v.userType() == qMetaTypeId<db::Decimal>())
        return v.value<db::Decimal>().normalized().toString();
    return v.toString().trimmed();
}

QVariant campoDe(const db::ClientDataSet& ds, QStringView nome)
{
    const db::Field* f = ds.findField(nome);
    // A column the dataset does not have and a null column both give an invalid QVariant, so
    // callers handle them the same way.
    return f && !f->isNull() ? f->value() : QVariant();
}

// Writes a value only when it differs, so a row is never marked changed
// for nothing.
void poe(db::ClientDataSet& ds, QStringView nome, const QVariant& valor)
{
    db::Field* f = ds.findField(nome);
    // A column that is missing or read-only is skipped without an error.
    if (!f || f->isReadOnly())
        return;
    if (valor.isNull() || !valor.isValid()) {
        // Clearing an already null field would mark the row changed, so it is only done when the
        // field holds a value.
        if (!f->isNull())
            f->setNull();
        return;
    }
    if (!f->isNull()) {
        const QVariant atual = f->value();
        // Numeric fields are compared as decimals, so the same amount held in two different
        // QVariant types counts as unchanged and is not written.
        if (db::isNumericType(f->type()) ? decimalDeValor(atual) == decimalDeValor(valor) : atual == valor)
            return;
    }
    f->setValue(valor);
}

QVariant dec(const db::Decimal& d)
{
    // Wraps the exact decimal so that bound parameters and poe carry it without a conversion to
    // double.
    return QVariant::fromValue(d);
}

// The facts of the order and of its products by code. The header's values
// are bound; the codes travel in one JSON array, never as SQL text.
const char* const kFatos =
    "SELECT P.CODIGO_PRODUTO, P.SEQUENCIAL_PRODUTO, P.SEQUENCIAL_LINHA, COALESCE(P.PESO_LIQUIDO, 0) AS PESO_LIQUIDO,\n"
    "       P.CODIGO_UNIDADE_MEDIDA, P.CODIGO_UNIDADE_PESO,\n"
    "       COALESCE(CP.TOLERANCIA, 0) AS TOLERANCIA, COALESCE(CP.BLOQUEIO_POR_LIMITE, 0) AS BLOQUEIO_POR_LIMITE,\n"
    "       EC.TIPO AS TIPO_COBRANCA,\n"
    "       COALESCE(CL.LIMITE_PEDIDO, 0) AS LIMITE_PEDIDO,\n"
    "       COALESCE((SELECT M.LIMITE_PEDIDO FROM VELNO_FIN.CLIENTE M WHERE M.CGC = CL.CGC_MATRIZ\n"
    "                  ORDER BY M.CODIGO_CLIENTE FETCH FIRST 1 ROWS ONLY), 0) AS LIMITE_PEDIDO_MATRIZ,\n"
    "       CFG.UTILIZA_TABELA_PRECO, CFG.CONDICAO_PAGAMENTO_VISTA,\n"
    "       TRIM(TP.TIPO_PRECO) AS TIPO_PRECO, TRIM(TS.TIPO_PRECO) AS TIPO_PRECO_SELECIONADA,\n"
    "       COALESCE(PA.ITEM_PEDIDO_ABAIXO_TABELA, 0) AS ITEM_PEDIDO_ABAIXO_TABELA\n"
    "  FROM (SELECT 1 AS UM) O\n"
    "  LEFT JOIN VELNO_MAT.PRODUTO P\n"
    "    ON P.CODIGO_PRODUTO IN (SELECT J.CODIGO FROM jsonb_array_elements_text(CAST(:CODIGOS AS jsonb)) AS J(CODIGO))\n"
    "  LEFT JOIN VELNO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA\n"
    "  LEFT JOIN VELNO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = :CLIENTE\n"
    "  LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = :ESPECIE_COBRANCA\n"
    "  LEFT JOIN VELNO_VEN.TABELA_PRECO TP ON TP.SEQUENCIAL_TABELA_PRECO = :TABELA\n"
    "  LEFT JOIN VELNO_VEN.TABELA_PRECO TS ON TS.SEQUENCIAL_TABELA_PRECO = :TABELA_SELECIONADA\n"
    "  LEFT JOIN VELNO_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = :EMPRESA\n"
    "  LEFT JOIN (SELECT C.UTILIZA_TABELA_PRECO, C.CONDICAO_PAGAMENTO_VISTA FROM VELNO.CONFIG_VELNO C\n"
    "              FETCH FIRST 1 ROWS ONLY) CFG ON TRUE";

} // namespace

// ---------------------------------------------------------------- rows

CabecalhoItem CabecalhoItem::de(const db::ClientDataSet& p, const EstadoChamadaItem& chamada)
{
    // Each header column is read by name, so a column absent from CDS_Pedido reaches
    // inteiroDeValor as an invalid QVariant.
    auto id = [&p](const char16_t* nome) { return inteiroDeValor(campoDe(p, nome)); };
    CabecalhoItem c;
    c.pedido = id(u"SEQUENCIAL_PEDIDO");
    c.empresa = id(u"CODIGO_EMPRESA");
    c.categoria = id(u"SEQUENCIAL_CATEGORIA_PEDIDO");
    CabecalhoPreco& cp = c.validacao.precos;
    cp.seqTabelaPreco = id(u"SEQUENCIAL_TABELA_PRECO");
    cp.codigoCliente = id(u"CODIGO_CLIENTE");
    cp.seqCondicaoPagamento = id(u"SEQUENCIAL_CONDICAO_PAGAMENTO");
    const QVariant data = campoDe(p, u"DATA_EMISSAO");
    // A null emission date becomes an invalid QDate rather than a date read from a null.
    cp.dataEmissao = data.isNull() ? QDate() : data.toDate();
    cp.sequencialRegiaoVenda = id(u"SEQUENCIAL_REGIAO_VENDA");
    cp.codigoRepresentante = id(u"CODIGO_REPRESENTANTE");
    cp.idEspecieCobranca = id(u"ID_ESPECIE_COBRANCA");
    cp.idSecaoComercial = id(u"ID_SECAO_COMERCIAL");
    cp.quantidadePrevista = decimalDeValor(campoDe(p, u"QUANTIDADE_PREVISTA"));
    // The FIFO campaign comes from the call's state, not from a column of the order.
    cp.idCampanhaFifo = chamada.campanhaCabecalho;
    // Only the stored value 1 turns this flag on; any other integer leaves it off.
    c.validacao.condicaoDescontoAcrescer = id(u"CONDICAO_DESCONTO_ACRESCER") == 1;
    c.estado.codigoEmpresa = c.empresa;
    c.estado.negociacaoPorPedido = chamada.negociacaoPorPedido;
    return c;
}

LinhaItem LinhaItem::de(const LeCampo& campo)
{
    // Every column is read through the callback, so one mapping serves both the current row
    // (atual) and any row by id (daLinha).
    LinhaItem l;
    ItemValidacao& i = l.item;
    // Codes pass through codigo() so they match the keys of FatosPedido::produtos whatever the
    // column type.
    i.codigoProduto = codigo(campo(u"CODIGO_PRODUTO"));
    i.descricao = campo(u"DESCRICAO").toString();
    i.sequencialLinha = inteiroDeValor(campo(u"SEQUENCIAL_LINHA"));
    i.tipoUnidadeMedida = campo(u"TIPO_UNIDADE_MEDIDA").toString().trimmed();
    i.quantidade = decimalDeValor(campo(u"QUANTIDADE"));
    i.valorUnitario = decimalDeValor(campo(u"VALOR_UNITARIO"));
    i.descTipoAcrescimoDesconto = campo(u"DESC_TIPO_ACRESCIMO_DESCONTO").toString();
    i.tipoAcrescimoDesconto = campo(u"TIPO_ACRESCIMO_DESCONTO").toString();
    i.totalQuantidadeItem = decimalDeValor(campo(u"TOTAL_QUANTIDADE_ITEM"));
    i.quantidadeItemFator = decimalDeValor(campo(u"QUANTIDADE_ITEM_FATOR"));
    i.sequencialItemPedido = inteiroDeValor(campo(u"SEQUENCIAL_ITEM_PEDIDO"));
    i.idCampanhaFifo = inteiroDeValor(campo(u"ID_CAMPANHA_FIFO"));
    // The billing product's code is looked up later in the same facts as the item's own product.
    l.codigoFaturamento = codigo(campo(u"CODIGO_PRODUTO_FATURAMENTO"));
    l.sequencialProduto = inteiroDeValor(campo(u"SEQUENCIAL_PRODUTO"));
    l.valorTotal = decimalDeValor(campo(u"VALOR_TOTAL"));
    return l;
}

LinhaItem LinhaItem::atual(const db::ClientDataSet& ds)
{
    return de([&ds](QStringView nome) { return campoDe(ds, nome); });
}

LinhaItem LinhaItem::daLinha(const db::ClientDataSet& ds, int rowId)
{
    return de([&ds, rowId](QStringView nome) {
        const int col = ds.fieldIndex(nome);
        // A column the dataset lacks reads as an invalid QVariant instead of failing, as in
        // campoDe.
        return col < 0 ? QVariant() : ds.rowValue(rowId, col);
    });
}

std::optional<ProdutoValidacao> FatosPedido::produto(const QString& codigo) const
{
    const auto it = produtos.constFind(codigo);
    // An exact text match is required; a code that leFatos did not return gives nullopt.
    if (it == produtos.cend())
        return std::nullopt;
    return *it;
}

// ---------------------------------------------------------------- prices held

void FontePrecosLida::guarda(const PriceContext& contexto, const PrecosItem& precos)
{
    // Entries are appended; if one context is stored twice, precos returns the first.
    m_precos.append({contexto, precos});
}

PrecosItem FontePrecosLida::precos(const PriceContext& contexto)
{
    // Linear search over the held prices; the first equal context wins, otherwise the wrapped
    // source m_atras answers.
    for (const auto& [c, p] : m_precos)
        if (c == contexto)
            return p;
    return m_atras.precos(contexto);
}

CondicaoVista FontePrecosLida::condicaoVista(qint64 seqTabelaPreco)
{
    const auto it = m_vistas.constFind(seqTabelaPreco);
    // A cash condition held for this table sequence takes precedence over the wrapped source.
    return it != m_vistas.cend() ? *it : m_atras.condicaoVista(seqTabelaPreco);
}

// ---------------------------------------------------------------- reads

ValidacaoItemBanco::ValidacaoItemBanco(TDMTelemarketing& dm, FontePrecos& precos) : m_dm(dm), m_fonte(precos) {}

EstadoChamadaItem ValidacaoItemBanco::chamada() const
{
    // Without an estadoChamada callback a default-constructed call state is used.
    return estadoChamada ? estadoChamada() : EstadoChamadaItem{};
}

CabecalhoItem ValidacaoItemBanco::cabecalho() const
{
    const db::ClientDataSet& p = m_dm.CDS_Pedido();
    // An item can only be checked against an open order header that has a row; otherwise nothing
    // is read and DbError stops the check.
    if (!p.isActive() || p.isEmpty())
        throw db::DbError(QStringLiteral("O pedido do atendimento não está aberto: o item não pode ser conferido."));
    return CabecalhoItem::de(p, chamada());
}

FatosPedido ValidacaoItemBanco::leFatos(const CabecalhoItem& c, const QStringList& codigos, qint64 tabelaSelecionada)
{
    QJsonArray lista;
    // Empty codes are dropped: for an item without a billing product, {"1001", ""} is sent as
    // ["1001"].
    for (const QString& cod : codigos)
        if (!cod.isEmpty())
            lista.append(cod);
    const qint64 tabela = c.validacao.precos.seqTabelaPreco;
    // A selected table of zero or below falls back to the order's own table, so both price-type
    // columns then describe the same table.
    const qint64 selecionada = tabelaSelecionada > 0 ? tabelaSelecionada : tabela;
    db::Connection& conn = m_dm.connection();
    db::Query q(conn, QString::fromLatin1(kFatos));
    // All codes travel as one compact JSON text, such as ["1001","2002"], which the statement
    // expands with jsonb_array_elements_text.
    q.setParam(QStringLiteral("CODIGOS"), QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact)));
    q.setParam(QStringLiteral("CATEGORIA"), c.categoria);
    q.setParam(QStringLiteral("CLIENTE"), c.validacao.precos.codigoCliente);
    q.setParam(QStringLiteral("ESPECIE_COBRANCA"), c.validacao.precos.idEspecieCobranca);
    q.setParam(QStringLiteral("TABELA"), tabela);
    q.setParam(QStringLiteral("TABELA_SELECIONADA"), selecionada);
    q.setParam(QStringLiteral("EMPRESA"), c.empresa);
    q.requireBound();
    db::underSavepoint(conn, [&q] { q.open(); });

    FatosPedido f;
    if (q.rowCount() == 0)
        return f; // the statement always gives a row; kept safe anyway
    auto v = [&q](int linha, const char* nome) { return q.value(linha, QLatin1String(nome)); };
    // The header facts are read from row 0. The product join only multiplies rows, so each row
    // repeats the same header columns.
    f.tolerancia = decimalDeValor(v(0, "TOLERANCIA"));
    f.categoriaBloqueiaPorLimite = inteiroDeValor(v(0, "BLOQUEIO_POR_LIMITE")) == 1;
    // Only a charge type that trims to "CT" counts as a card charge, which exempts the order from
    // the credit limit checks.
    f.cobrancaCartao = v(0, "TIPO_COBRANCA").toString().trimmed() == QLatin1String("CT");
    f.limitePedidoCliente = decimalDeValor(v(0, "LIMITE_PEDIDO"));
    f.limitePedidoMatriz = decimalDeValor(v(0, "LIMITE_PEDIDO_MATRIZ"));
    f.regras.utilizaTabelaPreco = inteiroDeValor(v(0, "UTILIZA_TABELA_PRECO")) == 1;
    f.regras.itemPedidoAbaixoTabela = inteiroDeValor(v(0, "ITEM_PEDIDO_ABAIXO_TABELA")) != 0;
    const std::optional<qint64> vista = idDeValor(v(0, "CONDICAO_PAGAMENTO_VISTA"));
    // Both cash price descriptions share the configured cash payment condition and differ only in
    // the price type of the order's table or of the selected one.
    f.vista = {v(0, "TIPO_PRECO").toString(), vista};
    f.vistaSelecionada = {v(0, "TIPO_PRECO_SELECIONADA").toString(), vista};
    for (int i = 0; i < q.rowCount(); ++i) {
        // When no code matched a product, the single row carries a null product, which is skipped
        // so that produtos stays empty.
        if (v(i, "SEQUENCIAL_PRODUTO").isNull())
            continue;
        ProdutoValidacao p;
        p.sequencialProduto = inteiroDeValor(v(i, "SEQUENCIAL_PRODUTO"));
        p.sequencialLinha = idDeValor(v(i, "SEQUENCIAL_LINHA"));
        p.pesoLiquido = decimalDeValor(v(i, "PESO_LIQUIDO"));
        p.emKg = valor_item::produtoEmKg(v(i, "CODIGO_UNIDADE_MEDIDA").toString(), v(i, "CODIGO_UNIDADE_PESO").toString());
        // Keyed by code text; a code repeated in the result replaces the earlier entry.
        f.produtos.insert(codigo(v(i, "CODIGO_PRODUTO")), p);
    }
    return f;
}

CreditoValidacao ValidacaoItemBanco::leCredito(const CabecalhoItem& c, const FatosPedido& f)
{
    db::Connection& conn = m_dm.connection();
    db::Query q(conn, session::qLimiteCliente().sql);
    // The category's tolerance read by leFatos is passed into the credit statement.
    q.setParam(QStringLiteral("TOLERANCIA"), dec(f.tolerancia));
    // An order not written yet (sequence of zero or below) binds a null order sequence.
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido > 0 ? QVariant(c.pedido) : QVariant());
    q.setParam(QStringLiteral("CLIENTE"), c.validacao.precos.codigoCliente);
    q.requireBound();
    db::underSavepoint(conn, [&q] { q.open(); });

    CreditoValidacao cr;
    cr.categoriaBloqueiaPorLimite = f.categoriaBloqueiaPorLimite;
    cr.limitePedidoCliente = f.limitePedidoCliente;
    cr.limitePedidoMatriz = f.limitePedidoMatriz;
    // Without a row, disponivel and clienteBloqueiaPorLimite keep CreditoValidacao's defaults.
    if (q.rowCount() > 0) {
        cr.disponivel = decimalDeValor(q.value(0, QStringLiteral("DISPONIVEL")));
        cr.clienteBloqueiaPorLimite = inteiroDeValor(q.value(0, QStringLiteral("BLOQUEIO_LIMITE"))) == 1;
    }
    return cr;
}

EntradaValidacao ValidacaoItemBanco::entrada(const CabecalhoItem& c, const FatosPedido& f,
                                             const CreditoValidacao& credito, const LinhaItem& linha,
                                             ItensPedido itens, const db::Decimal& valorOutros)
{
    EntradaValidacao e;
    e.itens = itens;
    e.cabecalho = c.validacao;
    e.item = linha.item;
    // A code the facts do not know leaves the product unset, and the check receives it that way.
    e.item.produto = f.produto(linha.item.codigoProduto);
    // The billing product is cleared first, so it is set only when its code is non-empty and found
    // in the facts.
    e.item.sequencialProdutoFaturamento = std::nullopt;
    if (!linha.codigoFaturamento.isEmpty())
        if (const auto faturamento = f.produto(linha.codigoFaturamento))
            e.item.sequencialProdutoFaturamento = faturamento->sequencialProduto;
    e.estado = c.estado;
    e.regras = f.regras;
    e.cobrancaCartao = f.cobrancaCartao;
    e.valorOutrosItens = valorOutros;
    e.credito = credito;
    return e;
}

db::Decimal ValidacaoItemBanco::valorOutrosItens(const db::ClientDataSet& itens, qint64 sequencialProduto)
{
    db::Decimal soma;
    // An inactive dataset or one lacking either column gives zero. Otherwise every row whose
    // product differs is summed: with rows (product 5, 100), (7, 40), (5, 10), asking for 5 gives
    // 40.
    if (!itens.isActive())
        return soma;
    const int produto = itens.fieldIndex(u"SEQUENCIAL_PRODUTO");
    const int valor = itens.fieldIndex(u"VALOR_TOTAL");
    if (produto < 0 || valor < 0)
        return soma;
    for (int i = 0; i < itens.recordCount(); ++i) {
        // Rows are read by id rather than by moving the cursor, so the current row keeps its
        // position.
        const db::RowId id = itens.rowIdAt(i);
        if (inteiroDeValor(itens.rowValue(id, produto)) != sequencialProduto)
            soma += decimalDeValor(itens.rowValue(id, valor));
    }
    return soma;
}

void ValidacaoItemBanco::aplica(db::ClientDataSet& ds, const AlteracoesItem& a)
{
    // Each change is written only when the check produced it: an empty type, a line of zero and an
    // unset optional leave their fields as they are.
    if (!a.tipoAcrescimoDesconto.isEmpty())
        poe(ds, u"TIPO_ACRESCIMO_DESCONTO", a.tipoAcrescimoDesconto);
    if (a.sequencialLinha != 0)
        poe(ds, u"SEQUENCIAL_LINHA", a.sequencialLinha);
    if (a.sequencialProduto)
        poe(ds, u"SEQUENCIAL_PRODUTO", *a.sequencialProduto);
    if (a.valorTotal)
        poe(ds, u"VALOR_TOTAL", dec(*a.valorTotal));
    if (a.valorUnitarioTabela)
        poe(ds, u"VALOR_UNITARIO_TABELA", dec(*a.valorUnitarioTabela));
    if (a.pesoMinimoNegociado)
        poe(ds, u"PESO_MINIMO_NEGOCIADO", dec(*a.pesoMinimoNegociado));
    if (a.valorUnitarioMinimo)
        poe(ds, u"VALOR_UNITARIO_MINIMO", dec(*a.valorUnitarioMinimo));
    // The billing product is always written, so an unset value clears the field.
    poe(ds, u"SEQUENCIAL_PRODUTO_FATURAMENTO",
        a.sequencialProdutoFaturamento ? QVariant(*a.sequencialProdutoFaturamento) : QVariant());
}

RegrasVenda ValidacaoItemBanco::leRegrasVenda(db::Connection& conn, qint64 empresa)
{
    // Two scalar subqueries return exactly one row even when the company has no parameters row;
    // that column is then null.
    db::Query q(conn, QStringLiteral(
                          "SELECT (SELECT C.UTILIZA_TABELA_PRECO FROM VELNO.CONFIG_VELNO C FETCH FIRST 1 ROWS ONLY)\n"
                          "         AS UTILIZA_TABELA_PRECO,\n"
                          "       (SELECT COALESCE(P.ITEM_PEDIDO_ABAIXO_TABELA, 0) FROM VELNO_VEN.PARAMETROS P\n"
                          "         WHERE P.CODIGO_EMPRESA = :EMPRESA) AS ITEM_PEDIDO_ABAIXO_TABELA"));
    q.setParam(QStringLiteral("EMPRESA"), empresa);
    db::underSavepoint(conn, [&q] { q.open(); });
    RegrasVenda r;
    if (q.rowCount() > 0) {
        // Read by position: column 0 is the configuration and column 1 is the company's
        // parameters.
        r.utilizaTabelaPreco = inteiroDeValor(q.value(0, 0)) == 1;
        r.itemPedidoAbaixoTabela = inteiroDeValor(q.value(0, 1)) != 0;
    }
    return r;
}

// ---------------------------------------------------------------- one item

ValidacaoItemBanco::Preparo ValidacaoItemBanco::prepara(const db::ClientDataSet& ds, bool edicao,
                                                         const db::ClientDataSet& itens)
{
    Preparo p;
    const CabecalhoItem c = cabecalho();
    const LinhaItem l = LinhaItem::atual(ds);
    // A single leFatos call serves both the item's code and its billing code.
    const FatosPedido f = leFatos(c, {l.item.codigoProduto, l.codigoFaturamento});
    p.credito = leCredito(c, f);
    p.cobrancaCartao = f.cobrancaCartao;
    p.seqTabelaPreco = c.validacao.precos.seqTabelaPreco;
    p.vista = f.vista;

    // The other items are those of the order's item dataset; the item is
    // told apart by its product (its row id, else the code's product).
    qint64 produto = l.sequencialProduto;
    // A row without a product sequence takes it from its code's product. If the code is unknown
    // too it stays 0, and every item whose product is not 0 is summed as another item.
    if (produto == 0)
        if (const auto pr = f.produto(l.item.codigoProduto))
            produto = pr->sequencialProduto;
    p.entrada = entrada(c, f, p.credito, l, edicao ? ItensPedido::Edicao : ItensPedido::Temporarios,
                        valorOutrosItens(itens, produto));
    return p;
}

ResultadoValidacao ValidacaoItemBanco::Preparo::valida(FontePrecos& atras) const
{
    // The wrapper answers the cash condition of this order's table from the facts just read, and
    // asks `atras` for everything else.
    FontePrecosLida fonte(atras);
    fonte.guardaVista(seqTabelaPreco, vista);
    return ValidacaoPrecoItem(fonte).valida(entrada);
}

ResultadoValidacao ValidacaoItemBanco::valida(db::ClientDataSet& ds, bool edicao)
{
    // The other items come from the item dataset the call window chose (CDS_Item); before that
    // choice, from the row's own dataset.
    const Preparo p = prepara(ds, edicao, m_dm.CDS_Item ? *m_dm.CDS_Item : ds);
    ResultadoValidacao r = p.valida(m_fonte);
    // m_ultimo keeps every result, refused ones included; the row itself changes only on
    // acceptance.
    m_ultimo = r;
    if (r.aceito())
        aplica(ds, r.alteracoes);
    return r;
}

ResultadoValidacao ValidacaoItemBanco::explica(const db::ClientDataSet& ds, bool edicao)
{
    // Unlike valida, the row's own dataset serves as the other items, and nothing is written back.
    Preparo p = prepara(ds, edicao, ds);
    p.entrada.credito.categoriaBloqueiaPorLimite = false; // reach the prices whatever the credit
    ResultadoValidacao r = p.valida(m_fonte);
    // Reports whether credit would have been checked, using the same three conditions that
    // creditoAntesDoItem requires.
    r.creditoVerificado = p.credito.categoriaBloqueiaPorLimite && p.credito.clienteBloqueiaPorLimite && !p.cobrancaCartao;
    return r;
}

std::optional<db::Decimal> ValidacaoItemBanco::creditoAntesDoItem(const QString& codigoProduto, qint64 sequencialProduto)
{
    const CabecalhoItem c = cabecalho();
    const FatosPedido f = leFatos(c, {codigoProduto});
    const CreditoValidacao credito = leCredito(c, f);
    // nullopt means no limit applies: a card charge, or a category or customer that does not block
    // by limit.
    if (f.cobrancaCartao || !credito.categoriaBloqueiaPorLimite || !credito.clienteBloqueiaPorLimite)
        return std::nullopt;
    if (sequencialProduto == 0)
        if (const auto p = f.produto(codigoProduto))
            sequencialProduto = p->sequencialProduto;
    db::Decimal outros;
    if (m_dm.CDS_Item)
        outros = valorOutrosItens(*m_dm.CDS_Item, sequencialProduto);
    // Example: 1000 available and 300 in the other products' items leave 700 for this item.
    return credito.disponivel - outros;
}

// ---------------------------------------------------------------- the flow's effects

void EfeitosItemPedidoBanco::validaItem(db::ClientDataSet& item, bool edicao)
{
    ResultadoValidacao r = m_validacao.valida(item, edicao);
    // An accepted item returns quietly; its changes have already been written by valida.
    if (r.aceito())
        return;
    mostraRecusa(r);
    // The refusal is shown before the throw; in a dataset "before" handler, the throw cancels the
    // operation.
    throw PrecoRecusado(std::move(r));
}

void EfeitosItemPedidoBanco::mostraRecusa(const ResultadoValidacao& r)
{
    // A warning without a title is shown as a plain warning; every other refusal is shown as an
    // error with its title.
    if (r.tipo == TipoMensagem::Aviso && r.titulo.isEmpty())
        mostraAviso(r.mensagem);
    else
        mostraErro(r.titulo, r.mensagem);
}

} // namespace sales
