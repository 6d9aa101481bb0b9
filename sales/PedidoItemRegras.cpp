/*
 * Rules behind the order-item dialog: units and their labels, the estimated weight, the minimum
 * price and its explanation, finding a product by its typed code, and saving the row.
 * DadosItemBanco reads a product and its sales stock and writes the minimum price to
 * VELNO_CRM.TEMP_ITEM_PEDIDO. PedidoItemRegras works on the current row of a ClientDataSet list,
 * keeps read products by sequential and reuses the last price context's result. The dialog calls
 * abre first, then entraQuantidade/saiQuantidade, escolheUnidade and saiCodigo as fields change,
 * and grava or sai at the end. FQuantidadeOLD, gravar, FValorUnitarioMinimo, FPesoMedio and
 * m_estoque hold state between these calls.
 */
#include "sales/PedidoItemRegras.h"

#include "db/ClientDataSet.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "sales/ListaProdutosRegras.h"
#include "sales/ValorDecimal.h"
#include "sales/ValorItem.h"

#include <QVariant>

namespace sales::pedido_item {

namespace {

// A code as the agent typed it, as a number: blanks around it ignored, ','
// or '.' as the decimal point; text that is no number is 0.
db::Decimal numeroDoTexto(const QString& texto)
{
    // Trimming comes before the replace, so " 12,5 " becomes "12.5" and parses as 12.5.
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return db::Decimal::tryParse(t).value_or(db::Decimal());
}

// A number as a code box shows it: "1234", never "1234.000".
QString textoDoNumero(const db::Decimal& d)
{
    return d.normalized().toString();
}

// A default Decimal, shared by the comparisons below.
const db::Decimal zero;

// VALOR_TOTAL as the stored item will hold it.
db::Decimal valorDaLinha(Unidade u, const ProdutoItem& p, const db::Decimal& q, const db::Decimal& preco)
{
    // The stored unit code is "P" for kilos and "U" otherwise, and the weight passed is the
    // product's net weight, not its average weight.
    valor_item::LinhaValor linha;
    linha.tipoUnidadeMedida = u == Unidade::Quilos ? QStringLiteral("P") : QStringLiteral("U");
    linha.produtoEmKg = valor_item::produtoEmKg(p.unidadeMedida, p.unidadePeso);
    linha.quantidade = q;
    linha.valorUnitario = preco;
    linha.pesoMedio = p.pesoLiquido;
    return valor_item::valorTotal(linha);
}

} // namespace

// ---------------------------------------------------------------- units

QString valorUnidade(Unidade u)
{
    return u == Unidade::Quilos ? QStringLiteral("KG") : QStringLiteral("UN");
}

Unidade unidadeDoValor(const QString& v)
{
    // Only "KG", once trimmed, means kilos; "UN", empty or any other text reads as Unidade.
    return v.trimmed() == QLatin1String("KG") ? Unidade::Quilos : Unidade::Unidade;
}

QString legendaUnidade(Unidade u)
{
    return u == Unidade::Quilos ? QStringLiteral("Quilos") : QStringLiteral("Unidade");
}

QString descricaoTipoUnidade(Unidade u)
{
    return u == Unidade::Quilos ? QStringLiteral("Peso") : QStringLiteral("Unidade");
}

QString formatoQuantidade(Unidade u)
{
    // Whole units show no decimals; kilos show three decimals with grouping.
    return u == Unidade::Unidade ? QStringLiteral("0") : QStringLiteral(",0.000");
}

// ---------------------------------------------------------------- pure rules

std::optional<db::Decimal> pesoEstimado(const ProdutoItem& produto, const db::Decimal& quantidade)
{
    // Invoiced by kilo, the weight is the average weight times the quantity: 2.5 × 4 = 10.
    if (produto.unidadeFaturamento == QLatin1String("KG"))
        return produto.pesoMedio * quantidade;
    // A zero or negative package quantity gives no estimate instead of a division by zero.
    if (produto.quantidadeEmbalagem <= zero)
        return std::nullopt;
    // Enough places that the weight shown (3 decimals) is exact.
    return db::Decimal::divide(produto.pesoMedio * quantidade, produto.quantidadeEmbalagem, 6);
}

QString mensagemQuantidadeInvalida(const QString& texto)
{
    return QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: [") + texto + QLatin1Char(']');
}

QString mensagemValorUnitarioZerado(const QString& texto)
{
    return QStringLiteral("O item está com o valor unitário [") + texto + QStringLiteral("] zerado. Verifique!");
}

QString sqlPesquisaProduto()
{
    // Lists the products whose sequential is stored in VELNO.CLAUSULA_IN under :CHAVE, with
    // captioned columns for the search grid.
    return QStringLiteral("SELECT PR.CODIGO_PRODUTO AS \"Código\", PR.DESCRICAO AS \"Descrição\"\r\n"
                          "  FROM VELNO_MAT.PRODUTO PR\r\n"
                          " WHERE PR.SEQUENCIAL_PRODUTO IN (SELECT NUMERO FROM VELNO.CLAUSULA_IN WHERE CHAVE = :CHAVE)");
}

QString mensagemProdutoNaoLocalizado()
{
    return QStringLiteral("Atenção! Código Produto não localizados. Verifique se o produto está cadastrado na tabela "
                          "de preços ou se a Condição Pagamento está vinculada a tabela de preços.");
}

// ---------------------------------------------------------------- database

DadosItemBanco::DadosItemBanco(db::Connection& conn, qint64 codigoEmpresa, bool utilizaEstoqueReservado)
    : m_conn(conn), m_empresa(codigoEmpresa), m_reservado(utilizaEstoqueReservado)
{
}

// CODIGO_UNIDADE_FATURAMENTO is the weight unit when the product has one, else its measure unit.
// Only the reserved-stock variant uses :CODIGO_EMPRESA; the other returns PESO_LIQUIDO as
// PESO_MEDIO.
QString DadosItemBanco::sqlProduto(bool utilizaEstoqueReservado)
{
    // The reserved stock's average is weighed in the company's default
    // warehouse, when that warehouse is one of the company's (0 otherwise).
    const QString pesoMedio =
        utilizaEstoqueReservado
            ? QStringLiteral("PKG_ITEM_PEDIDO.PESO_MEDIO(PR.SEQUENCIAL_PRODUTO, :CODIGO_EMPRESA, CAST(%1 AS date),"
                             " NVL((SELECT P.ALMOXARIFADO_PADRAO FROM VELNO_VEN.PARAMETROS P"
                             "       WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"
                             "         AND EXISTS (SELECT 1 FROM VELNO_MAT.V_ALMOXARIFADO A"
                             "                      WHERE A.CODIGO_ALMOXARIFADO = P.ALMOXARIFADO_PADRAO"
                             "                        AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA)), 0))")
                  .arg(db::Dialect::sysdate())
            : QStringLiteral("PR.PESO_LIQUIDO");
    return QStringLiteral("SELECT NVL(PR.CODIGO_UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) AS CODIGO_UNIDADE_FATURAMENTO,"
                          " PR.CODIGO_UNIDADE_MEDIDA, PR.CODIGO_UNIDADE_PESO, PR.QUANTIDADE_EMBALAGEM, PR.SEQUENCIAL_LINHA, PR.PESO_LIQUIDO,"
                          " %1 AS PESO_MEDIO"
                          " FROM VELNO_MAT.PRODUTO PR WHERE PR.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO")
        .arg(pesoMedio);
}

QString DadosItemBanco::sqlEstoqueVendas()
{
    // Sums the integrated stock of one product up to today plus 90 days; a null campaign is passed
    // as 0.
    return QStringLiteral("SELECT E.SEQUENCIAL_PRODUTO, SUM(E.QUANTIDADE) AS QTDE_DISPONIVEL_PRODUCAO,"
                          " SUM(E.PESO) AS PESO_DISPONIVEL_PRODUCAO"
                          " FROM PKG_ESTOQUE_INTEGRADO.PPL_ESTOQUE_INTEGRADO(CAST(:CODIGO_EMPRESA AS numeric),"
                          " %1 + INTERVAL '90 days', 2, CAST(:SEQUENCIAL_PRODUTO AS numeric), 0,"
                          " NVL(CAST(:ID_CAMPANHA_FIFO AS numeric), 0)) E"
                          " WHERE E.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"
                          " GROUP BY E.SEQUENCIAL_PRODUTO")
        .arg(db::Dialect::today());
}

QString DadosItemBanco::sqlGravaPrecoMinimo()
{
    // Updates every TEMP_ITEM_PEDIDO row of the product, not just one item.
    return QStringLiteral("UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO SET VALOR_UNITARIO_MINIMO = :VALOR_UNITARIO_MINIMO"
                          " WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO");
}

std::optional<ProdutoItem> DadosItemBanco::produto(qint64 sequencialProduto)
{
    // Gives nullopt when the product has no row; texts are trimmed before use.
    db::Query q(m_conn, sqlProduto(m_reservado));
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto);
    // The company is bound only when the statement has that parameter, that is with reserved
    // stock.
    if (q.hasParam(QStringLiteral("CODIGO_EMPRESA")))
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), m_empresa);
    q.open();
    if (q.rowCount() == 0)
        return std::nullopt;
    ProdutoItem p;
    p.unidadeFaturamento = q.value(0, QStringLiteral("CODIGO_UNIDADE_FATURAMENTO")).toString().trimmed();
    p.unidadeMedida = q.value(0, QStringLiteral("CODIGO_UNIDADE_MEDIDA")).toString().trimmed();
    p.unidadePeso = q.value(0, QStringLiteral("CODIGO_UNIDADE_PESO")).toString().trimmed();
    p.quantidadeEmbalagem = decimalDeValor(q.value(0, QStringLiteral("QUANTIDADE_EMBALAGEM")));
    p.sequencialLinha = inteiroDeValor(q.value(0, QStringLiteral("SEQUENCIAL_LINHA")));
    p.pesoLiquido = decimalDeValor(q.value(0, QStringLiteral("PESO_LIQUIDO")));
    p.pesoMedio = decimalDeValor(q.value(0, QStringLiteral("PESO_MEDIO")));
    return p;
}

EstoqueVendas DadosItemBanco::estoqueVendas(qint64 sequencialProduto, qint64 idCampanhaFifo)
{
    db::Query q(m_conn, sqlEstoqueVendas());
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), m_empresa);
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto);
    q.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), idCampanhaFifo);
    q.open();
    EstoqueVendas e;
    // Without a stock row the result keeps its default values.
    if (q.rowCount() > 0) {
        e.quantidade = decimalDeValor(q.value(0, QStringLiteral("QTDE_DISPONIVEL_PRODUCAO")));
        e.peso = decimalDeValor(q.value(0, QStringLiteral("PESO_DISPONIVEL_PRODUCAO")));
    }
    return e;
}

void DadosItemBanco::gravaPrecoMinimo(const db::Decimal& preco, qint64 sequencialProduto)
{
    db::Query q(m_conn, sqlGravaPrecoMinimo());
    q.setParam(QStringLiteral("VALOR_UNITARIO_MINIMO"), QVariant::fromValue(preco));
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto);
    q.exec();
}

// ---------------------------------------------------------------- the dialog's rules

PedidoItemRegras::PedidoItemRegras(db::ClientDataSet& lista, CamposItem campos, ContextoItem contexto,
                                   DadosItem& dados, FontePrecos& precos, EfeitosItem efeitos)
    : m_lista(lista),
      m_campos(std::move(campos)),
      m_ctx(std::move(contexto)),
      m_dados(dados),
      m_precos(precos),
      m_efeitos(std::move(efeitos))
{
}

db::Field& PedidoItemRegras::campo(const QString& nome) const
{
    // fieldByName is for columns the list must have; campoOpcional returns null for an absent
    // column, and callers use it for optional ones.
    return m_lista.fieldByName(nome);
}

db::Field* PedidoItemRegras::campoOpcional(const QString& nome) const
{
    return m_lista.findField(nome);
}

bool PedidoItemRegras::temLinha() const
{
    // A row exists when the list is active and either positioned or inserting a new row; without
    // one, the accessors below return zero or Unidade.
    return m_lista.isActive()
           && (m_lista.currentRow() >= 0 || m_lista.state() == db::DataSetState::Insert);
}

void PedidoItemRegras::garanteEdicao()
{
    // Edit is started only from Browse, so calls made while already editing or inserting change
    // nothing.
    if (m_lista.state() == db::DataSetState::Browse)
        m_lista.edit();
}

db::Decimal PedidoItemRegras::quantidade() const
{
    return temLinha() ? campo(m_campos.quantidade).asDecimal() : db::Decimal();
}

db::Decimal PedidoItemRegras::valorUnitario() const
{
    return temLinha() ? campo(m_campos.valorUnitario).asDecimal() : db::Decimal();
}

qint64 PedidoItemRegras::sequencialProduto() const
{
    return temLinha() ? inteiroDeValor(campo(QStringLiteral("SEQUENCIAL_PRODUTO")).value()) : 0;
}

Unidade PedidoItemRegras::unidade() const
{
    return temLinha() ? unidadeDoValor(campo(m_campos.tipoMedida).asString()) : Unidade::Unidade;
}

qint64 PedidoItemRegras::campanhaDaLinha() const
{
    // A list that has the column uses the row's own campaign, even when it is null; otherwise the
    // call's campaign applies.
    if (db::Field* f = campoOpcional(QStringLiteral("ID_CAMPANHA_FIFO")))
        return inteiroDeValor(f->value());
    return m_ctx.idCampanhaChamada;
}

const ProdutoItem& PedidoItemRegras::produtoAtual()
{
    // Products are read once per sequential; a sequential of 0 or one not found is cached as an
    // empty ProdutoItem, so it is not queried again.
    const qint64 seq = sequencialProduto();
    auto it = m_produtos.constFind(seq);
    if (it == m_produtos.cend())
        it = m_produtos.insert(seq, seq > 0 ? m_dados.produto(seq).value_or(ProdutoItem{}) : ProdutoItem{});
    return *it;
}

Recalculo PedidoItemRegras::recalcula()
{
    Recalculo r;
    if (!temLinha())
        return r;
    const ProdutoItem& p = produtoAtual();
    db::Field& qtd = campo(m_campos.quantidade);
    db::Field& preco = campo(m_campos.valorUnitario);
    // Null quantity or price become zero, and the row enters edit only when one of them was null.
    if (qtd.isNull() || preco.isNull()) {
        garanteEdicao();
        if (qtd.isNull())
            qtd.setAsDecimal(db::Decimal());
        if (preco.isNull())
            preco.setAsDecimal(db::Decimal());
    }
    const Unidade u = unidade();
    const db::Decimal q = qtd.asDecimal();
    FPesoMedio = p.pesoMedio;
    r.pesoMedio = p.pesoMedio;
    // The estimated weight is shown only when selling by unit; by kilo the quantity already is the
    // weight.
    r.mostraPeso = u == Unidade::Unidade;
    if (r.mostraPeso)
        r.pesoEstimado = pesoEstimado(p, q);
    r.valorTotal = valorDaLinha(u, p, q, preco.asDecimal());
    db::Field& total = campo(m_campos.valorTotal);
    // The total is written only when it is null or differs, so an unchanged row is not put into
    // edit.
    if (total.isNull() || total.asDecimal() != r.valorTotal) {
        garanteEdicao();
        total.setAsDecimal(r.valorTotal);
    }
    return r;
}

std::optional<PedidoItemRegras::PrecosLimites> PedidoItemRegras::precosLimites()
{
    const qint64 seq = sequencialProduto();
    // Without a product there is no context to price, so no prices or limits.
    if (seq <= 0)
        return std::nullopt;
    const ProdutoItem& p = produtoAtual();
    ItemPrecoEntrada item;
    item.seqProduto = seq;
    item.sequencialLinha = p.sequencialLinha;
    item.tipoUnidadeMedida = unidade() == Unidade::Quilos ? QStringLiteral("P") : QStringLiteral("U");
    item.quantidade = quantidade();
    // The weight the validation counts (the net weight of one unit), so the
    // minimum shown is the minimum the stored item is held to.
    item.pesoMedio = p.pesoLiquido;
    if (db::Field* f = campoOpcional(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")))
        item.sequencialItemPedido = inteiroDeValor(f->value());
    item.idCampanhaFifo = campanhaDaLinha();
    // An edited order's item brings the order's total (per-order negotiation).
    if (db::Field* f = campoOpcional(QStringLiteral("TOTAL_QUANTIDADE_ITEM")))
        item.totalQuantidadeItem = decimalDeValor(f->value());
    const CondicaoVista vista = m_precos.condicaoVista(m_ctx.cabecalho.seqTabelaPreco);
    const PriceContext c = contexto_preco::validacao(m_ctx.cabecalho, item, m_ctx.estado, m_ctx.itens, vista);
    // An equal context returns the cached prices and limits, skipping m_precos.precos and the
    // limit computation.
    if (m_ultimoContexto && *m_ultimoContexto == c)
        return m_ultimosPrecos;
    PrecosLimites r;
    r.precos = m_precos.precos(c);
    // The last argument tells whether the context's payment condition differs from the order
    // header's.
    r.limites = ValidacaoPrecoItem::limites(r.precos, m_ctx.regras, m_ctx.condicaoDescontoAcrescer,
                                            m_ctx.cabecalho.idCampanhaFifo, item.idCampanhaFifo,
                                            c.seqCondicaoPagamento != m_ctx.cabecalho.seqCondicaoPagamento);
    m_ultimoContexto = c;
    m_ultimosPrecos = r;
    return r;
}

db::Decimal PedidoItemRegras::calculaPrecoMinimo()
{
    // Recalculation comes first so null quantity and price are zero before the minimum is asked
    // for.
    recalcula();
    const qint64 seq = sequencialProduto();
    const std::optional<PrecosLimites> pl = precosLimites();
    if (!pl)
        return FValorUnitarioMinimo = db::Decimal();
    const db::Decimal minimo = ValidacaoPrecoItem::precoMinimoDialogo(pl->precos, pl->limites);
    // The minimum is stored in the temporary item table and kept in FValorUnitarioMinimo.
    m_dados.gravaPrecoMinimo(minimo, seq);
    FValorUnitarioMinimo = minimo;
    return minimo;
}

QString textoOrigem(OrigemLimite origem)
{
    switch (origem) {
    case OrigemLimite::Tabela: return QStringLiteral("tabela");
    case OrigemLimite::Faixa: return QStringLiteral("faixa de quantidade");
    case OrigemLimite::Condicao: return QStringLiteral("condição à vista");
    case OrigemLimite::Acordo: return QStringLiteral("acordo comercial");
    case OrigemLimite::Promocao: return QStringLiteral("promoção");
    case OrigemLimite::Campanha: return QStringLiteral("campanha FIFO");
    case OrigemLimite::Liberado: return QStringLiteral("preço liberado");
    }
    // An origin not listed above gives an empty text.
    return {};
}

QString moeda2(const db::Decimal& v)
{
    // For -1234567.891 the text is "1234567.89"; dots go before index i when (7 - i) % 3 == 0, at
    // i 1 and 4, giving "-R$ 1.234.567,89".
    const QString texto = v.abs().roundedTo(2).rescaled(2).toString();
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    const QString inteiro = texto.left(ponto);
    QString agrupado;
    for (qsizetype i = 0; i < inteiro.size(); ++i) {
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            agrupado += QLatin1Char('.');
        agrupado += inteiro[i];
    }
    // The sign comes from the rounded value, so -0.004 shows "R$ 0,00" rather than "-R$ 0,00".
    const bool negativo = v.roundedTo(2).isNegative();
    return (negativo ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + agrupado + QLatin1Char(',') +
           texto.mid(ponto + 1);
}

ExplicacaoPreco explicacao(const std::optional<LimitesPreco>& limites, const db::Decimal& valorUnitario,
                           const std::optional<db::Decimal>& folgaCredito, int faixa)
{
    // With limits, the floor is the one that applies to the typed unit price; without limits both
    // lines show only a dash, with no reason.
    ExplicacaoPreco e;
    const QString nada = QStringLiteral("\u2014");
    // Why there is no floor or ceiling, when there is none.
    auto semLimite = [&e](const QString& padrao) {
        if (e.regime == RegimePreco::AbaixoTabela)
            return QStringLiteral("venda abaixo da tabela");
        if (e.regime == RegimePreco::SemRegraTabela)
            return QStringLiteral("sem regras de tabela");
        if (e.isentoPorCampanha)
            return QStringLiteral("campanha FIFO do pedido");
        return padrao;
    };
    if (limites) {
        e.regime = limites->regime;
        e.isentoPorCampanha = limites->isentoPorCampanha;
        e.piso = limites->pisoPara(valorUnitario);
        e.teto = limites->teto;
        e.origemTeto = limites->origemTeto;
        QString origemPiso = e.piso ? textoOrigem(e.piso->origem) : QString();
        // A quantity-band floor names its band, for example "faixa de quantidade 2".
        if (e.piso && e.piso->origem == OrigemLimite::Faixa && faixa > 0)
            origemPiso += QStringLiteral(" %1").arg(faixa);
        e.textoMinimo = e.piso ? QStringLiteral("Preço mínimo: %1 (%2)").arg(ValidacaoPrecoItem::numero4(e.piso->valor), origemPiso)
                               : QStringLiteral("Preço mínimo: %1 (%2)").arg(nada, semLimite(QStringLiteral("sem mínimo")));
        e.textoMaximo = e.teto ? QStringLiteral("Preço máximo: %1 (%2)")
                                     .arg(ValidacaoPrecoItem::numero4(*e.teto), textoOrigem(e.origemTeto))
                               : QStringLiteral("Preço máximo: %1 (%2)").arg(nada, semLimite(QStringLiteral("sem máximo")));
    } else {
        e.textoMinimo = QStringLiteral("Preço mínimo: %1").arg(nada);
        e.textoMaximo = QStringLiteral("Preço máximo: %1").arg(nada);
    }
    e.folgaCredito = folgaCredito;
    // With no credit slack the line shows the dash.
    e.textoCredito = QStringLiteral("Crédito disponível após o item: %1").arg(folgaCredito ? moeda2(*folgaCredito) : nada);
    return e;
}

ExplicacaoPreco PedidoItemRegras::explicaPreco()
{
    // Limits are asked for only with a row; the band needs the context those limits were computed
    // for.
    const std::optional<PrecosLimites> pl = temLinha() ? precosLimites() : std::nullopt;
    // The band of the quantity the prices were asked for, by the list's band
    // limits (the table's).
    int faixa = 0;
    if (pl && m_ultimoContexto)
        faixa = lista::faixaDaQuantidade(lista::configuraFaixas(m_lista), m_ultimoContexto->quantidadePrevista);
    std::optional<db::Decimal> antes;
    if (m_efeitos.creditoAntesDoItem)
        antes = m_efeitos.creditoAntesDoItem();
    std::optional<db::Decimal> folga;
    // The slack is the credit before the item minus this row's total: 1000 − 250 gives "R$
    // 750,00".
    if (antes && temLinha())
        folga = *antes - decimalDeValor(campo(m_campos.valorTotal).value());
    return explicacao(pl ? std::optional<LimitesPreco>(pl->limites) : std::nullopt, valorUnitario(), folga, faixa);
}

Abertura PedidoItemRegras::abre()
{
    // A new opening starts unsaved; only a successful grava sets gravar.
    gravar = false;
    Abertura a;
    if (temLinha() && !campo(m_campos.codigoProduto).isNull()) {
        const db::Field& codigo = campo(m_campos.codigoProduto);
        // A numeric code field is shown without trailing zeros; a text code is trimmed.
        a.codigo = db::isNumericType(codigo.type()) ? textoDoNumero(codigo.asDecimal()) : codigo.asString().trimmed();
    }
    a.unidade = unidade();
    a.recalculo = recalcula();
    // Focus goes to the code when none is shown, else to the quantity.
    a.foco = a.codigo.trimmed().isEmpty() ? Foco::Codigo : Foco::Quantidade;
    a.precoEditavel = !m_ctx.condicaoDescontoAcrescer;
    a.estoque = atualizaEstoqueVendas();
    // Taken after recalcula, so a null quantity counts as zero.
    FQuantidadeOLD = quantidade();
    return a;
}

void PedidoItemRegras::entraQuantidade()
{
    // The quantity on entry lets saiQuantidade tell whether the agent changed it.
    FQuantidadeOLD = quantidade();
}

Recalculo PedidoItemRegras::saiQuantidade()
{
    const db::Decimal minimo = calculaPrecoMinimo();
    const db::Decimal q = quantidade();
    // The price stays when it is positive and the quantity is unchanged, or the order negotiates
    // per order; for example, a price of 10 with the quantity changed from 5 to 8 becomes the
    // minimum.
    const bool mantemPreco =
        valorUnitario() > zero && (q == FQuantidadeOLD || m_ctx.estado.negociacaoPorPedido);
    if (!mantemPreco && temLinha()) {
        garanteEdicao();
        campo(m_campos.valorUnitario).setAsDecimal(minimo);
    }
    const Recalculo r = recalcula();
    FQuantidadeOLD = q;
    return r;
}

Recalculo PedidoItemRegras::escolheUnidade(Unidade u)
{
    if (!temLinha())
        return {};
    garanteEdicao();
    campo(m_campos.tipoMedida).setAsString(valorUnidade(u));
    // The quantity is cleared because the same number means different amounts in kilos and units.
    campo(m_campos.quantidade).setNull();
    // The label is copied to the item-edit dataset only while that dataset is in Edit.
    if (db::ClientDataSet* ed = m_efeitos.itemPedidoEdicao; ed && ed->state() == db::DataSetState::Edit)
        ed->fieldByName(QStringLiteral("DESC_TIPO_UNIDADE_MEDIDA")).setAsString(descricaoTipoUnidade(u));
    return recalcula();
}

bool PedidoItemRegras::saiCodigo(const QString& texto)
{
    // Returns true when there is nothing to look up and false when the code is unknown, not
    // positive, or its row cannot be reached.
    if (!m_ctx.codigoEditavel || texto.trimmed().isEmpty() || !m_lista.isActive())
        return true;
    const db::Decimal codigo = numeroDoTexto(texto);
    const db::Field& campoCodigo = campo(m_campos.codigoProduto);
    // The product already shown: the agent's edits of it stay.
    if (temLinha() && !campoCodigo.isNull() && campoCodigo.asDecimal() == codigo)
        return true;
    // Every row of the list counts, whatever its filter or the grid's
    // search hide; an unknown code changes nothing.
    const int achado = codigo > zero ? linhaDoCodigo(codigo) : -1;
    if (achado < 0)
        return false;

    // Pending edits of the previous product are discarded before moving.
    if (m_lista.state() == db::DataSetState::Edit || m_lista.state() == db::DataSetState::Insert)
        m_lista.cancel();
    // First the mostraProduto effect gets a chance to reveal the row; only if it stays hidden is
    // the list's filter turned off.
    if (m_lista.rowOf(achado) < 0 && m_efeitos.mostraProduto)
        m_efeitos.mostraProduto(sequencialDaLinha(achado));
    if (m_lista.rowOf(achado) < 0 && m_lista.isFiltered())
        m_lista.setFiltered(false);
    if (!m_lista.gotoBookmark(achado))
        return false; // the list keeps it hidden by a rule of its own
    m_lista.edit();
    // A product without a price gets the minimum as its price.
    if (valorUnitario() <= zero)
        campo(m_campos.valorUnitario).setAsDecimal(calculaPrecoMinimo());
    recalcula();
    FQuantidadeOLD = quantidade();
    atualizaEstoqueVendas();
    return true;
}

int PedidoItemRegras::linhaDoCodigo(const db::Decimal& codigo) const
{
    // Scans the stored rows by bookmark id, skipping invalid bookmarks and null codes; with
    // duplicate codes the first row wins.
    const int col = m_lista.fieldIndex(m_campos.codigoProduto);
    const int linhas = m_lista.storage().rowCount();
    for (int id = 0; id < linhas; ++id)
        if (m_lista.bookmarkValid(id) && !m_lista.rowValue(id, col).isNull()
            && decimalDeValor(m_lista.rowValue(id, col)) == codigo)
            return id;
    return -1;
}

qint64 PedidoItemRegras::sequencialDaLinha(int id) const
{
    return inteiroDeValor(m_lista.rowValue(id, m_lista.fieldIndex(QStringLiteral("SEQUENCIAL_PRODUTO"))));
}

std::optional<Recusa> PedidoItemRegras::grava(const QString& codigoDigitado, const QString& textoQuantidade,
                                               const QString& textoValorUnitario)
{
    gravar = false;
    // Refusals on the code or on a missing row carry no message, only the focus.
    if (m_ctx.codigoEditavel && !saiCodigo(codigoDigitado))
        return Recusa{Recusa::Tipo::Aviso, QString(), Foco::Codigo};
    if (!temLinha())
        return Recusa{Recusa::Tipo::Aviso, QString(), Foco::Codigo};
    garanteEdicao();
    db::Field& tipo = campo(m_campos.tipoMedida);
    // A null unit is filled from unidade(), which reads a null as Unidade, so "UN" is written.
    if (tipo.isNull())
        tipo.setAsString(valorUnidade(unidade()));
    recalcula();
    if (quantidade() <= zero)
        return Recusa{Recusa::Tipo::Aviso, mensagemQuantidadeInvalida(textoQuantidade), Foco::Quantidade};
    if (valorUnitario() <= zero)
        return Recusa{Recusa::Tipo::Erro, mensagemValorUnitarioZerado(textoValorUnitario), Foco::ValorUnitario};
    // Posting and then editing again keeps the row editable for further changes.
    m_lista.post();
    m_lista.edit();
    gravar = true;
    return std::nullopt;
}

void PedidoItemRegras::sai()
{
    gravar = false;
    // Leaving discards any pending changes of the row.
    if (m_lista.state() == db::DataSetState::Edit || m_lista.state() == db::DataSetState::Insert)
        m_lista.cancel();
}

void PedidoItemRegras::fecha()
{
    if (m_efeitos.aoFechar)
        m_efeitos.aoFechar();
}

EstoqueVendas PedidoItemRegras::atualizaEstoqueVendas()
{
    const qint64 seq = sequencialProduto();
    // Without a product the stock is empty; the result is kept in m_estoque.
    m_estoque = seq > 0 ? m_dados.estoqueVendas(seq, campanhaDaLinha()) : EstoqueVendas{};
    return m_estoque;
}

} // namespace sales::pedido_item
