/*
 * Runs the order-level negotiation by quantity ranges: it keeps the expected quantity and the
 * quantity still missing on the order header, fills the items' minimum-price column, and reprices
 * the items to their minimum prices for the "&Calcular" action. FaixasPedido reaches every dataset
 * through the data module of its ValidacaoItemBanco, and asks and shows refusals through
 * EfeitosFaixas. The header fields FECHADO, QUANTIDADE_PREVISTA and RESTANTE_MIX_PRODUTO are its
 * shared state: saiQtdePretendida sets FECHADO to 0, and negociando then sees the order as under
 * negotiation. calcular may ask first and then hands over to recalculaPrecoMinimo, which reads
 * prices in one batch, checks every repriced item and writes in one transaction. After that it
 * reopens the items, mirrors the new prices in the price list and refills the column.
 */
#include "sales/FaixasPedido.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "sales/DMChain.h"
#include "sales/TDMTelemarketing.h"
#include "sales/ValorItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

// The repricing refusals are logged here, and so are failures to put the item rows or the price
// list back.
Q_LOGGING_CATEGORY(lcFaixas, "velno.sales.faixas")

namespace sales {

namespace {

using db::Decimal;

// A null or invalid value, and text that does not parse, both give the default Decimal. Decimals
// pass through unchanged, doubles go through fromDouble, and anything else is parsed from its
// trimmed text.
Decimal decimal(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float)
        return Decimal::fromDouble(v.toDouble());
    return Decimal::tryParse(v.toString().trimmed()).value_or(Decimal());
}

// A missing field and a null field both give a null QVariant, so callers cannot tell them apart.
QVariant campo(const db::ClientDataSet& ds, QStringView nome)
{
    const db::Field* f = ds.findField(nome);
    return f && !f->isNull() ? f->value() : QVariant();
}

bool emEdicao(const db::ClientDataSet& ds)
{
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

// Writes only when the field is null or holds a different value, so an equal value leaves the row
// unchanged. A missing field is ignored.
void poe(db::ClientDataSet& ds, QStringView nome, const Decimal& valor)
{
    db::Field* f = ds.findField(nome);
    if (!f || (!f->isNull() && f->asDecimal() == valor))
        return;
    f->setAsDecimal(valor);
}

// Decimals go into the JSON as strings, and jsonb_to_recordset in the statements reads them as
// numeric, so no binary floating point sits in between.
QJsonValue texto(const Decimal& d)
{
    return QJsonValue(d.toString());
}

// Display values written into the item rows: the rows change in memory
// only. While it lasts, no rule runs on their posts, nothing is applied and
// no one hears of the cursor moving; the change log is merged afterwards
// when it was clean before, so the rows stay "as stored".
class SoExibicao {
public:
    // The events, the auto-apply flag, whether the change log was empty and the current row are
    // all saved before the handlers are cleared. The destructor puts back exactly these.
    explicit SoExibicao(db::ClientDataSet& ds)
        : m_ds(ds), m_eventos(ds.events), m_autoApply(ds.autoApply()), m_limpo(ds.changeCount() == 0),
          m_atual(ds.bookmark())
    {
        ds.events.beforePost = nullptr;
        ds.events.afterPost = nullptr;
        ds.events.beforeScroll = nullptr;
        ds.events.afterScroll = nullptr;
        ds.setAutoApply(false);
        ds.disableControls();
    }
    // Pending edits are cancelled first. The log is merged only when it was empty on entry, so
    // changes the user already had stay pending. Errors are logged rather than thrown, and the
    // events, auto-apply and controls are restored outside the try, so that happens even after a
    // failure.
    ~SoExibicao()
    {
        try {
            if (emEdicao(m_ds))
                m_ds.cancel();
            if (m_limpo && m_ds.changeCount() > 0)
                m_ds.mergeChangeLog();
            if (m_atual >= 0)
                m_ds.gotoBookmark(m_atual);
        } catch (const std::exception& e) {
            qCWarning(lcFaixas) << "item rows not put back after the minimum prices:" << e.what();
        }
        m_ds.events = m_eventos;
        m_ds.setAutoApply(m_autoApply);
        m_ds.enableControls();
    }
    SoExibicao(const SoExibicao&) = delete;
    SoExibicao& operator=(const SoExibicao&) = delete;

private:
    db::ClientDataSet& m_ds;
    db::DataSetEvents m_eventos;
    bool m_autoApply;
    bool m_limpo;
    // A negative bookmark means there was no current row, and then the cursor is not moved back.
    db::RowId m_atual;
};

// The price function's entry of one item row.
ItemPrecoEntrada entradaPreco(const LinhaItem& l)
{
    // Copies the fields the price function needs from the row's item and its product sequence.
    ItemPrecoEntrada ip;
    ip.seqProduto = l.sequencialProduto;
    ip.sequencialLinha = l.item.sequencialLinha;
    ip.tipoUnidadeMedida = l.item.tipoUnidadeMedida;
    ip.quantidade = l.item.quantidade;
    ip.totalQuantidadeItem = l.item.totalQuantidadeItem;
    ip.quantidadeItemFator = l.item.quantidadeItemFator;
    ip.sequencialItemPedido = l.item.sequencialItemPedido;
    ip.idCampanhaFifo = l.item.idCampanhaFifo;
    return ip;
}

// The repriced values of the order items of this order (by id) and of the
// session's temporary rows (by product), from one JSON document.
const char* const kGravaItens =
    "UPDATE VELNO_VEN.ITEM_PEDIDO I\n"
    "   SET VALOR_UNITARIO = N.VALOR_UNITARIO, PESO_MINIMO_NEGOCIADO = N.PESO_MINIMO_NEGOCIADO,\n"
    "       VALOR_UNITARIO_TABELA = N.VALOR_UNITARIO_TABELA, VALOR_UNITARIO_MINIMO = N.VALOR_UNITARIO_MINIMO\n"
    "  FROM jsonb_to_recordset(CAST(:ITENS AS jsonb)) AS N(SEQUENCIAL_ITEM_PEDIDO numeric, VALOR_UNITARIO numeric,\n"
    "         PESO_MINIMO_NEGOCIADO numeric, VALOR_UNITARIO_TABELA numeric, VALOR_UNITARIO_MINIMO numeric)\n"
    " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND I.SEQUENCIAL_ITEM_PEDIDO = N.SEQUENCIAL_ITEM_PEDIDO";

// Temporary rows are matched by SEQUENCIAL_PRODUTO alone, and no other column is compared.
const char* const kGravaTemporarios =
    "UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
    "   SET VALOR_UNITARIO = N.VALOR_UNITARIO, VALOR_TOTAL = N.VALOR_TOTAL,\n"
    "       PESO_MINIMO_NEGOCIADO = N.PESO_MINIMO_NEGOCIADO, VALOR_UNITARIO_MINIMO = N.VALOR_UNITARIO_MINIMO\n"
    "  FROM jsonb_to_recordset(CAST(:ITENS AS jsonb)) AS N(SEQUENCIAL_PRODUTO numeric, VALOR_UNITARIO numeric,\n"
    "         VALOR_TOTAL numeric, PESO_MINIMO_NEGOCIADO numeric, VALOR_UNITARIO_MINIMO numeric)\n"
    " WHERE T.SEQUENCIAL_PRODUTO = N.SEQUENCIAL_PRODUTO";

} // namespace

// False for an empty list.
bool ColunaPrecoMinimo::algumAbaixo() const
{
    for (const MinimoItem& m : itens)
        if (m.abaixo)
            return true;
    return false;
}

// Both references are held, not copied, so the validation and the effects must outlive this
// object.
FaixasPedido::FaixasPedido(ValidacaoItemBanco& validacao, EfeitosFaixas& efeitos)
    : m_validacao(validacao), m_efeitos(efeitos)
{
}

// The data module's Query_State text, compared case-insensitively with "Edit", decides between the
// edited order's items and the temporary items.
bool FaixasPedido::edicao() const
{
    return m_validacao.dm().Query_State.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0;
}

// CDS_Item takes precedence when it is set; otherwise the mode picks the edit dataset or the
// temporary one.
db::ClientDataSet& FaixasPedido::itens() const
{
    TDMTelemarketing& dm = m_validacao.dm();
    if (dm.CDS_Item)
        return *dm.CDS_Item;
    return edicao() ? dm.CDS_ItemPedidoEdicao() : dm.CDS_TempItemPedido();
}

// True only for an open, non-empty header whose FECHADO is not null and not positive. FECHADO 0
// gives true, 1 gives false and null gives false.
bool FaixasPedido::negociando() const
{
    const db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    if (!p.isActive() || p.isEmpty())
        return false;
    const QVariant fechado = campo(p, u"FECHADO");
    return !fechado.isNull() && !(decimal(fechado) > Decimal());
}

// Reads the first row by its id, so the cursor does not move. An inactive or empty dataset, or one
// without the column, gives the default Decimal.
Decimal FaixasPedido::totalItens() const
{
    const db::ClientDataSet& ds = itens();
    const int col = ds.fieldIndex(u"TOTAL_QUANTIDADE_ITEM");
    if (!ds.isActive() || ds.isEmpty() || col < 0)
        return {};
    // The statement repeats the order's total on every row.
    return decimal(ds.rowValue(ds.rowIdAt(0), col));
}

// Clamped at zero: an expected 100 against items totalling 80 leaves 20, while against 120 it
// leaves 0 rather than -20.
Decimal FaixasPedido::restante(const Decimal& prevista, const Decimal& totalItens)
{
    const Decimal r = prevista - totalItens;
    return r.isNegative() ? Decimal() : r;
}

// Only a header in Edit or Insert is written; otherwise the value is dropped.
void FaixasPedido::escreveRestante(const Decimal& valor)
{
    db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    if (emEdicao(p))
        poe(p, u"RESTANTE_MIX_PRODUTO", valor);
}

// ---------------------------------------------------------------- target and expected quantity

bool FaixasPedido::configuraFaixas()
{
    // Per-order negotiation answers true and leaves the header alone. Otherwise a header being
    // edited loses FECHADO and QUANTIDADE_PREVISTA, which ends the negotiation as negociando sees
    // it.
    if (m_validacao.chamada().negociacaoPorPedido)
        return true;
    db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    if (p.isActive() && emEdicao(p)) {
        if (!p.fieldByName(u"FECHADO").isNull())
            p.fieldByName(u"FECHADO").setNull();
        if (!p.fieldByName(u"QUANTIDADE_PREVISTA").isNull())
            p.fieldByName(u"QUANTIDADE_PREVISTA").setNull();
    }
    return false;
}

// An empty or closed list gives nothing and the header is not touched. Otherwise it returns the
// range that the intended quantity highlights.
std::optional<int> FaixasPedido::saiQtdePretendida(const db::ClientDataSet& lista, qint64 quantidadePretendida)
{
    if (!lista.isActive() || lista.isEmpty())
        return std::nullopt;
    const bool porPedido = m_validacao.chamada().negociacaoPorPedido;
    const int faixa = lista::faixaDestacada(lista::configuraFaixas(lista), porPedido, quantidadePretendida);
    // Per-order negotiation opens the header for editing when needed and marks it FECHADO = 0 with
    // the intended quantity. That zero is what negociando and saiQuantidadePrevista look for.
    if (porPedido) {
        db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
        if (p.isActive() && !p.isEmpty()) {
            if (!emEdicao(p))
                p.edit();
            poe(p, u"FECHADO", Decimal());
            poe(p, u"QUANTIDADE_PREVISTA", Decimal::fromInt(quantidadePretendida));
        }
    }
    return faixa;
}

// Acts only when FECHADO is exactly zero. It returns the stored expected quantity, truncated, only
// when it differs from the intended box count: an expected 120.5 against 100 gives 120, and an
// equal value gives nothing. In both cases the remaining quantity is written, or 0 when there are
// no items.
std::optional<qint64> FaixasPedido::saiQuantidadePrevista(qint64 caixaPretendida)
{
    const db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    if (!p.isActive() || p.isEmpty() || campo(p, u"FECHADO").isNull() || !decimal(campo(p, u"FECHADO")).isZero())
        return std::nullopt;
    const Decimal prevista = decimal(campo(p, u"QUANTIDADE_PREVISTA"));
    std::optional<qint64> caixa;
    if (prevista != Decimal::fromInt(caixaPretendida))
        caixa = prevista.toInt64Truncated();
    const db::ClientDataSet& ds = itens();
    escreveRestante(ds.isActive() && !ds.isEmpty() ? restante(prevista, totalItens()) : Decimal());
    return caixa;
}

// Only for per-order negotiation on a new order whose header is open for editing. The return value
// tells whether the remaining quantity was computed and handed to escreveRestante.
bool FaixasPedido::atualizaRestante()
{
    const db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    if (!m_validacao.chamada().negociacaoPorPedido || edicao() || !p.isActive() || !emEdicao(p))
        return false;
    escreveRestante(restante(decimal(campo(p, u"QUANTIDADE_PREVISTA")), totalItens()));
    return true;
}

// ---------------------------------------------------------------- minimum-price column

ColunaPrecoMinimo FaixasPedido::preencheColunaPrecoMinimo()
{
    // preenchida is set only while negotiating. ocultaPainel follows a positive
    // VARIACAO_UNIDADE_VENDIDA and is known even when there are no items.
    ColunaPrecoMinimo col;
    if (!negociando())
        return col;
    col.preenchida = true;
    col.ocultaPainel = decimal(campo(m_validacao.dm().CDS_Pedido(), u"VARIACAO_UNIDADE_VENDIDA")) > Decimal();
    db::ClientDataSet& ds = itens();
    if (!ds.isActive() || ds.isEmpty())
        return col;

    const CabecalhoItem c = m_validacao.cabecalho();
    const EstadoChamadaItem chamada = m_validacao.chamada();
    // A table chosen in the call (positive) overrides the header's price table.
    const qint64 tabela = chamada.tabelaSelecionada > 0 ? chamada.tabelaSelecionada : c.validacao.precos.seqTabelaPreco;
    const ItensPedido modo = edicao() ? ItensPedido::Edicao : ItensPedido::Temporarios;
    QList<PriceContext> contextos;
    QList<LinhaItem> linhas;
    // Rows are read by id without moving the cursor. contextos and col.itens are kept in row
    // order, so price i belongs to row i.
    for (int i = 0; i < ds.recordCount(); ++i) {
        const db::RowId id = ds.rowIdAt(i);
        const LinhaItem l = LinhaItem::daLinha(ds, id);
        linhas << l;
        contextos << contexto_preco::faixa(c.validacao.precos, entradaPreco(l), c.estado, modo, tabela);
        col.itens << MinimoItem{id, l.sequencialProduto, {}, false};
    }
    // One batch call for all rows; precos.value(i) gives a default PrecosItem when the answer is
    // shorter.
    const QList<PrecosItem> precos = m_validacao.fonte().precosLote(contextos);

    const int colMinimo = ds.fieldIndex(u"PRECO_MINIMO");
    for (qsizetype i = 0; i < col.itens.size(); ++i) {
        MinimoItem& m = col.itens[i];
        m.minimo = precos.value(i).precoMinimo;
        // The shown minimum is the new one when it is positive or when the dataset has no
        // PRECO_MINIMO column; otherwise it is what the row already holds. A row is "below" when
        // its unit price is under that minimum.
        const Decimal mostrado = m.minimo > Decimal() || colMinimo < 0 ? m.minimo
                                                                         : decimal(ds.rowValue(m.rowId, colMinimo));
        m.abaixo = linhas.at(i).item.valorUnitario < mostrado;
    }

    // An item being edited keeps its row as it is: the column follows at the
    // next refill.
    if (colMinimo < 0 || emEdicao(ds))
        return col;
    // The guard turns off handlers and auto-apply. Only rows with a positive minimum that differs
    // from the stored one are edited, and rows without a positive price keep their old
    // PRECO_MINIMO.
    SoExibicao exibicao(ds);
    for (const MinimoItem& m : col.itens) {
        if (!(m.minimo > Decimal()) || decimal(ds.rowValue(m.rowId, colMinimo)) == m.minimo)
            continue;
        if (!ds.gotoBookmark(m.rowId))
            continue;
        ds.edit();
        ds.field(colMinimo).setAsDecimal(m.minimo);
        ds.post();
    }
    return col;
}

// Nothing when not negotiating, and false when either column is missing. True as soon as one row's
// VALOR_UNITARIO is below its PRECO_MINIMO, with null read as the default Decimal.
std::optional<bool> FaixasPedido::verificaPrecoMinimo() const
{
    if (!negociando())
        return std::nullopt;
    const db::ClientDataSet& ds = itens();
    const int valor = ds.fieldIndex(u"VALOR_UNITARIO");
    const int minimo = ds.fieldIndex(u"PRECO_MINIMO");
    if (!ds.isActive() || valor < 0 || minimo < 0)
        return false;
    for (int i = 0; i < ds.recordCount(); ++i) {
        const db::RowId id = ds.rowIdAt(i);
        if (decimal(ds.rowValue(id, valor)) < decimal(ds.rowValue(id, minimo)))
            return true;
    }
    return false;
}

// The red text and the panel take precedence over the selection colours, and only apply when
// releasing the price is allowed and the items are not being edited. Otherwise a selected row gets
// white on dark blue, and any other row gets the default style.
EstiloItem FaixasPedido::estiloItem(bool permiteLiberarPreco, bool itensEmEdicao, bool selecionada,
                                    const Decimal& valorUnitario, const Decimal& precoMinimo)
{
    EstiloItem e;
    if (permiteLiberarPreco && !itensEmEdicao && valorUnitario < precoMinimo) {
        e.cores.texto = lista::Cor::Vermelho;
        e.mostraPainel = true;
    } else if (selecionada) {
        e.cores.texto = lista::Cor::Branco;
        e.cores.fundo = lista::Cor::AzulEscuro;
    }
    return e;
}

// ---------------------------------------------------------------- "&Calcular"

bool FaixasPedido::calcularHabilitado() const
{
    const db::ClientDataSet& ds = itens();
    return m_validacao.chamada().negociacaoPorPedido && ds.isActive() && !ds.isEmpty();
}

// A pending item edit is cancelled first. A positive remaining quantity leads to the question: a
// "no" refills the column and returns Desistiu. A "yes" on a header open for editing makes the
// items' total the new expected quantity: expected 100, items 80, remaining 20 gives a new 80. If
// the header is not being edited, it proceeds without a new expected quantity.
ResultadoCalcular FaixasPedido::calcular(db::ClientDataSet* lista)
{
    db::ClientDataSet& ds = itens();
    if (ds.isActive() && emEdicao(ds))
        ds.cancel();
    db::ClientDataSet& p = m_validacao.dm().CDS_Pedido();
    std::optional<Decimal> novaPrevista;
    if (p.isActive() && !p.isEmpty() && decimal(campo(p, u"RESTANTE_MIX_PRODUTO")) > Decimal()) {
        if (!m_efeitos.pergunta(perguntaCalcular())) {
            if (ds.isActive() && !ds.isEmpty())
                preencheColunaPrecoMinimo();
            ResultadoCalcular r;
            r.fim = ResultadoCalcular::Fim::Desistiu;
            return r;
        }
        if (emEdicao(p))
            novaPrevista = totalItens();
    }
    return recalculaPrecoMinimo(lista, novaPrevista);
}

ResultadoCalcular FaixasPedido::recalculaPrecoMinimo(db::ClientDataSet* lista, std::optional<Decimal> novaPrevista)
{
    ResultadoCalcular r;
    db::ClientDataSet& ds = itens();
    if (!ds.isActive() || ds.isEmpty())
        return r;
    if (emEdicao(ds))
        ds.cancel();

    // A copy of the header, so a new expected quantity prices this run without touching the cached
    // header.
    CabecalhoItem c = m_validacao.cabecalho();
    if (novaPrevista)
        c.validacao.precos.quantidadePrevista = *novaPrevista;
    const EstadoChamadaItem chamada = m_validacao.chamada();
    const ItensPedido modo = edicao() ? ItensPedido::Edicao : ItensPedido::Temporarios;

    // ---- read: the items as posted, the facts, the credit and every price
    // the repricing and the rules need, in three statements.
    QList<LinhaItem> linhas;
    QStringList codigos;
    // Both the product code and the billing code of each item go into the facts read.
    for (int i = 0; i < ds.recordCount(); ++i) {
        const LinhaItem l = LinhaItem::daLinha(ds, ds.rowIdAt(i));
        linhas << l;
        codigos << l.item.codigoProduto << l.codigoFaturamento;
    }
    const qsizetype n = linhas.size();
    const FatosPedido f = m_validacao.leFatos(c, codigos, chamada.tabelaSelecionada);
    const CreditoValidacao credito = m_validacao.leCredito(c, f);

    QList<EntradaValidacao> entradas;
    QList<PriceContext> contextos;
    QList<std::optional<PriceContext>> contextosValidacao;
    // Each item gets a repricing context, a validation entry and possibly a validation price
    // context, all in item order.
    for (const LinhaItem& l : linhas) {
        contextos << contexto_preco::recalculo(c.validacao.precos, entradaPreco(l), c.estado, f.vistaSelecionada);
        entradas << ValidacaoItemBanco::entrada(c, f, credito, l, modo, Decimal());
        contextosValidacao << ValidacaoPrecoItem::contextoPreco(entradas.last(), f.vista);
    }
    // One price batch: the first n answers reprice the items, and the rest answer the validation
    // contexts that exist, in order. With n = 3 and contexts only for items 0 and 2, the batch has
    // 5 entries, and answers 3 and 4 go to items 0 and 2 through k.
    QList<PriceContext> pedidos = contextos;
    for (const auto& cv : contextosValidacao)
        if (cv)
            pedidos << *cv;
    const QList<PrecosItem> respostas = m_validacao.fonte().precosLote(pedidos);

    // The answers already read are stored by context, together with the payment-term data of the
    // header's table, for the validation to use.
    FontePrecosLida lidos(m_validacao.fonte());
    lidos.guardaVista(c.validacao.precos.seqTabelaPreco, f.vista);
    for (qsizetype i = 0, k = n; i < n; ++i)
        if (contextosValidacao.at(i))
            lidos.guarda(*contextosValidacao.at(i), respostas.value(k++));

    // ---- the new prices and the order's value at those prices.
    QList<bool> repreca(n, false);
    QList<Decimal> valores(n);
    Decimal totalPedido;
    for (qsizetype i = 0; i < n; ++i) {
        const PrecosItem& p = respostas.at(i);
        EntradaValidacao& e = entradas[i];
        // Only a positive new minimum reprices an item. Other items keep their price and value,
        // are not checked and are not written.
        repreca[i] = p.precoMinimo > Decimal();
        if (repreca[i])
            e.item.valorUnitario = p.precoMinimo;
        valores[i] = linhas.at(i).valorTotal;
        // The value is recomputed only when the product's data is present; otherwise the row's
        // current total is used.
        if (repreca[i] && e.item.produto)
            valores[i] = valor_item::valorTotal({e.item.tipoUnidadeMedida, e.item.produto->emKg, e.item.quantidade,
                                                 e.item.valorUnitario, e.item.produto->pesoLiquido});
        totalPedido += valores.at(i);
    }

    // ---- every repriced item through the rules before anything is written.
    QList<AlteracoesItem> alteracoes(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (!repreca.at(i))
            continue;
        EntradaValidacao& e = entradas[i];
        // The rest of the order at the new prices: item totals 50, 30 and 20 give the second item
        // 100 - 30 = 70.
        e.valorOutrosItens = totalPedido - valores.at(i);
        ResultadoValidacao v = ValidacaoPrecoItem(lidos).valida(e);
        // The first refusal stops the run before anything is written. The message names the item
        // and the reason and is shown through the effects.
        if (!v.aceito()) {
            r.fim = ResultadoCalcular::Fim::Recusado;
            r.codigoRecusado = e.item.codigoProduto;
            r.descricaoRecusado = e.item.descricao;
            v.mensagem = mensagemRecusaCalculo(r.codigoRecusado, r.descricaoRecusado, v.mensagem);
            r.recusa = v;
            qCInfo(lcFaixas) << "repricing refused at product" << r.codigoRecusado << "rule" << int(v.regra);
            m_efeitos.mostraRecusa(v);
            return r;
        }
        alteracoes[i] = v.alteracoes;
    }

    // ---- one transaction: the order items, the temporary rows, the
    // expected quantity.
    QJsonArray itensPedido, temporarios;
    // Counts the rows the order-item update must hit, so any difference shows that items changed.
    int comItem = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!repreca.at(i))
            continue;
        const PrecosItem& p = respostas.at(i);
        const LinhaItem& l = linhas.at(i);
        const Decimal total = alteracoes.at(i).valorTotal.value_or(valores.at(i));
        // Items without an order-item id only reach the temporary rows; every repriced item goes
        // into the temporary update.
        if (l.item.sequencialItemPedido > 0) {
            QJsonObject o;
            o.insert(QStringLiteral("sequencial_item_pedido"), QString::number(l.item.sequencialItemPedido));
            o.insert(QStringLiteral("valor_unitario"), texto(p.precoMinimo));
            o.insert(QStringLiteral("peso_minimo_negociado"), texto(p.pesoMinimoNegociado));
            o.insert(QStringLiteral("valor_unitario_tabela"), texto(p.precoMinimoTabela));
            o.insert(QStringLiteral("valor_unitario_minimo"), texto(p.precoMinimo));
            itensPedido.append(o);
            ++comItem;
        }
        QJsonObject t;
        t.insert(QStringLiteral("sequencial_produto"), QString::number(l.sequencialProduto));
        t.insert(QStringLiteral("valor_unitario"), texto(p.precoMinimo));
        t.insert(QStringLiteral("valor_total"), texto(total));
        t.insert(QStringLiteral("peso_minimo_negociado"), texto(p.pesoMinimoNegociado));
        t.insert(QStringLiteral("valor_unitario_minimo"), texto(p.precoMinimo));
        temporarios.append(t);
        ++r.itensRecalculados;
    }

    db::Connection& conn = m_validacao.dm().connection();
    // With nothing repriced and no new expected quantity, there is no transaction and no reopen.
    const bool grava = r.itensRecalculados > 0 || novaPrevista.has_value();
    if (grava) {
        // The up to three updates are committed together by tx.commit(); an exception skips the
        // commit.
        db::Transaction tx(conn);
        if (!itensPedido.isEmpty()) {
            db::Query q(conn, QString::fromLatin1(kGravaItens));
            q.setParam(QStringLiteral("ITENS"), QString::fromUtf8(QJsonDocument(itensPedido).toJson(QJsonDocument::Compact)));
            q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
            q.exec();
            // An item deleted meanwhile (another window, another agent) makes
            // the whole repricing fail rather than leave the order half done.
            if (q.rowsAffected() != comItem)
                throw db::DbError(QStringLiteral("Os itens do pedido %1 mudaram enquanto os preços eram recalculados;"
                                                 " nenhum preço foi alterado.")
                                      .arg(c.pedido));
        }
        if (!temporarios.isEmpty()) {
            db::Query q(conn, QString::fromLatin1(kGravaTemporarios));
            q.setParam(QStringLiteral("ITENS"), QString::fromUtf8(QJsonDocument(temporarios).toJson(QJsonDocument::Compact)));
            q.exec();
        }
        // The database header is updated only for a saved order, while the in-memory header
        // further down is set in every case.
        if (novaPrevista && c.pedido > 0) {
            db::Query q(conn, QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET QUANTIDADE_PREVISTA = :QUANTIDADE_PREVISTA"
                                             " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
            q.setParam(QStringLiteral("QUANTIDADE_PREVISTA"), QVariant::fromValue(*novaPrevista));
            q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
            q.exec();
        }
        tx.commit();
    }

    // ---- after the commit: what the database now holds.
    TDMTelemarketing& dm = m_validacao.dm();
    if (grava) {
        // The current product is kept so that the cursor can be moved back onto it after the
        // reopen.
        const QVariant atual = campo(ds, u"SEQUENCIAL_PRODUTO");
        if (modo == ItensPedido::Edicao)
            dm.chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido}});
        else
            dm.chain(u"Q_TempItemPedido")
                .reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), c.validacao.precos.seqTabelaPreco}});
        if (!atual.isNull())
            itens().locate(QStringLiteral("SEQUENCIAL_PRODUTO"), atual);
    }

    // The header in memory takes the new expected quantity, and its remaining quantity drops to
    // zero.
    if (novaPrevista) {
        db::ClientDataSet& p = dm.CDS_Pedido();
        if (!emEdicao(p))
            p.edit();
        poe(p, u"QUANTIDADE_PREVISTA", *novaPrevista);
        poe(p, u"RESTANTE_MIX_PRODUTO", Decimal());
    }

    // The price list is changed only when items were repriced. Its filter, predicate and row are
    // saved, and filtering is cleared so that hidden products can be located. All three are
    // restored afterwards, even when an edit failed.
    if (lista && lista->isActive() && r.itensRecalculados > 0) {
        const bool filtrada = lista->isFiltered();
        const db::ClientDataSet::RowPredicate predicado = lista->rowPredicate();
        const db::RowId linhaAtual = lista->bookmark();
        lista->disableControls();
        try {
            if (emEdicao(*lista))
                lista->cancel();
            lista->setRowPredicate(nullptr);
            lista->setFiltered(false);
            for (qsizetype i = 0; i < n; ++i) {
                // Rows are matched by CODIGO_PRODUTO. A product the list does not hold is skipped,
                // and the first matching row takes the new values.
                if (!repreca.at(i) || !lista->locate(QStringLiteral("CODIGO_PRODUTO"), linhas.at(i).item.codigoProduto))
                    continue;
                lista->edit();
                poe(*lista, u"VALOR_UNITARIO", respostas.at(i).precoMinimo);
                poe(*lista, u"VALOR_TOTAL", alteracoes.at(i).valorTotal.value_or(valores.at(i)));
                lista->post();
                r.listaAlterada = true;
            }
        } catch (const std::exception& e) {
            // The order is repriced; only the list's mirror failed.
            qCWarning(lcFaixas) << "price list not updated after repricing:" << e.what();
            if (emEdicao(*lista))
                lista->cancel();
        }
        if (predicado)
            lista->setRowPredicate(predicado);
        lista->setFiltered(filtrada);
        if (linhaAtual >= 0)
            lista->gotoBookmark(linhaAtual);
        lista->enableControls();
    }

    // Refills the column from the reopened rows, so it shows the prices that were just written.
    if (!itens().isEmpty())
        preencheColunaPrecoMinimo();
    return r;
}

// ---------------------------------------------------------------- texts

QString FaixasPedido::perguntaCalcular()
{
    return QStringLiteral("ATENÇÃO! A Quantidade Prevista Negociada não foi atingida. Deseja atualizar a quantidade "
                          "prevista e prosseguir?\r\n(Obs: O Valor Unitário Mínimo será calculado com base na nova "
                          "quantidade prevista).");
}

QString FaixasPedido::dicaCalcular() { return QStringLiteral("Calcula Preço Mínimo para os itens do pedido"); }

QString FaixasPedido::textoPainelMinimo()
{
    return QStringLiteral("* Preço unitário venda menor que o preço mínimo permitido");
}

// The carriage return separates the sentence naming the refused item from the rule's own reason.
QString FaixasPedido::mensagemRecusaCalculo(const QString& codigo, const QString& descricao, const QString& motivo)
{
    return QStringLiteral("Nenhum preço foi recalculado: o item %1 - %2 foi recusado.\r").arg(codigo, descricao) +
           motivo;
}

} // namespace sales
