/*
 * Applies the price rules to one order item and builds the texts for its refusals. valida works
 * through the rules in a fixed order: it normalises the row, checks the quantity and price, checks
 * the product, checks the credit and then reads the prices through m_fonte. With those prices,
 * limites turns them into floors and a ceiling, abaixoDoPiso compares one floor at a time, and
 * each regime checks what it needs. The first rule that fails returns a ResultadoValidacao with
 * its message and focus. Otherwise the result carries the values to write into the row. The
 * message helpers format numbers with a comma as the decimal separator and dots between thousands.
 */
#include "sales/ValidacaoPrecoItem.h"

#include "sales/ValorItem.h"

#include <algorithm>

namespace sales {

namespace {

using db::Decimal;
using valor_item::arredondarDecimais;
using valor_item::truncarDecimais;

// Most comparisons go through r4 and t4 so that prices with extra decimal places compare at four
// places.
Decimal r4(const Decimal& x) { return arredondarDecimais(4, x); }
Decimal t4(const Decimal& x) { return truncarDecimais(4, x); }

bool positivo(const Decimal& x) { return x > Decimal(); }

// The origin of the table's minimum: its quantity band when that differs
// from band 1's, else the cash condition's when the prices are that
// condition's, else the table's own.
OrigemLimite origemMinimo(const PrecosItem& p, bool condicaoSubstituida)
{
    // For example, a band minimum of 9.50 against band 1's 10.00 gives Faixa, whatever the cash
    // condition.
    if (p.precoMinimo != p.precoMinimoTabela)
        return OrigemLimite::Faixa;
    return condicaoSubstituida ? OrigemLimite::Condicao : OrigemLimite::Tabela;
}

void adicionaPiso(LimitesPreco& l, OrigemLimite origem, const Decimal& valor, RegraValidacao regra,
                  std::optional<Decimal> somenteAbaixoDe = std::nullopt)
{
    // A floor of 0 (the table records none) never refuses a price the
    // earlier rules let through.
    if (positivo(valor))
        l.pisos.append(PisoPreco{origem, valor, somenteAbaixoDe, regra});
}

QString comVirgula(QString texto)
{
    return texto.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// Picks the highest floor that applies to the value. A floor bounded by somenteAbaixoDe counts
// only while that bound, rounded, is above the rounded value. For example, a floor of 10 bounded
// at 12 applies to 11, but not to 12 or 13.
std::optional<PisoPreco> LimitesPreco::pisoPara(const Decimal& valorUnitario) const
{
    std::optional<PisoPreco> maior;
    for (const PisoPreco& p : pisos) {
        if (p.somenteAbaixoDe && !(r4(*p.somenteAbaixoDe) > r4(valorUnitario)))
            continue;
        if (!maior || p.valor > maior->valor)
            maior = p;
    }
    return maior;
}

LimitesPreco ValidacaoPrecoItem::limites(const PrecosItem& p, const RegrasVenda& regras, bool condicaoDescontoAcrescer,
                                         qint64 campanhaCabecalho, qint64 campanhaItem, bool condicaoSubstituida)
{
    LimitesPreco l;
    // The campaign lifts the other floors and the maximum only for its own
    // items that it prices; any other item of the order keeps them.
    l.isentoPorCampanha = campanhaCabecalho > 0 && campanhaItem == campanhaCabecalho && positivo(p.precoFifo);

    // The campaign floor is added in every regime, before the regime returns early. adicionaPiso
    // drops it when precoFifo is not positive.
    if (campanhaItem > 0)
        adicionaPiso(l, OrigemLimite::Campanha, p.precoFifo, RegraValidacao::PisoFifo);

    // Selling below the table keeps only the campaign floor: no table floor and no ceiling.
    if (regras.itemPedidoAbaixoTabela) {
        l.regime = RegimePreco::AbaixoTabela;
        return l;
    }
    if (condicaoDescontoAcrescer) {
        l.regime = RegimePreco::Acordo;
        if (!l.isentoPorCampanha) {
            // A released price takes the place of the agreed price as the floor. Only one of the
            // two is added.
            if (positivo(p.precoLiberado))
                adicionaPiso(l, OrigemLimite::Liberado, p.precoLiberado, RegraValidacao::PisoAcordo);
            else
                adicionaPiso(l, OrigemLimite::Acordo, p.precoAcordo, RegraValidacao::PisoAcordo);
        }
        return l;
    }
    if (!regras.utilizaTabelaPreco) {
        l.regime = RegimePreco::SemRegraTabela;
        return l;
    }

    l.regime = RegimePreco::Tabela;
    const OrigemLimite minimo = origemMinimo(p, condicaoSubstituida);
    // With a base table, a product missing from it is flagged and gets no floor. The floor it does
    // get applies only below the base table's price.
    if (p.tabelaPrecoBase != 0) {
        l.produtoForaTabelaBase = !p.sequencialProdutoBase.has_value();
        if (!l.produtoForaTabelaBase && !l.isentoPorCampanha) {
            // The base table's price decides whether a floor holds at all.
            if (positivo(p.precoLiberado))
                adicionaPiso(l, OrigemLimite::Liberado, p.precoLiberado, RegraValidacao::PisoMinimo, p.precoBase);
            else if (positivo(p.precoPromocao))
                adicionaPiso(l, OrigemLimite::Promocao, p.precoPromocao, RegraValidacao::PisoMinimo, p.precoBase);
            else
                adicionaPiso(l, minimo, p.precoMinimo, RegraValidacao::PisoMinimo, p.precoBase);
        }
    } else if (!l.isentoPorCampanha) {
        // Without a base table, the minimum applies unconditionally, keeping the origin found by
        // origemMinimo.
        adicionaPiso(l, minimo, p.precoMinimo, RegraValidacao::PisoMinimo);
    }

    // A maximum of 0 means the table records no ceiling. A released price
    // above the maximum raises the ceiling to it.
    if (!l.isentoPorCampanha && positivo(r4(p.precoMaximo))) {
        // The ceiling is compared at four places. A released price of 12.5 against a maximum of 12
        // gives a ceiling of 12.5, marked Liberado.
        if (positivo(p.precoLiberado) && r4(p.precoLiberado) > r4(p.precoMaximo)) {
            l.teto = p.precoLiberado;
            l.origemTeto = OrigemLimite::Liberado;
        } else {
            l.teto = p.precoMaximo;
            l.origemTeto = condicaoSubstituida ? OrigemLimite::Condicao : OrigemLimite::Tabela;
        }
    }
    return l;
}

// A bounded floor that does not apply to the value never refuses it. Each rule then rounds its own
// way.
bool ValidacaoPrecoItem::abaixoDoPiso(const PisoPreco& piso, const Decimal& v)
{
    if (piso.somenteAbaixoDe && !(r4(*piso.somenteAbaixoDe) > r4(v)))
        return false;
    switch (piso.regra) {
    case RegraValidacao::PisoFifo:
        // Both sides are truncated and then rounded. A value of 9.99996 against a FIFO floor of 10
        // truncates to 9.9999, so it is refused. Under the default rule the same value rounds to
        // 10.0000 and passes.
        return r4(t4(piso.valor)) > r4(t4(v));
    case RegraValidacao::PisoAcordo:
        // Only the value is truncated here. The agreed floor is rounded.
        return r4(piso.valor) > r4(t4(v));
    default:
        // The promotion is compared as the function gives it (4 decimals).
        if (piso.origem == OrigemLimite::Promocao)
            return r4(v) < piso.valor;
        return r4(piso.valor) > r4(v);
    }
}

// Builds the price the item dialog offers. It starts from the minimum, or from the table price
// when the minimum rounds to zero. The last positive value among promotion, agreed and released
// price replaces it, so the released price wins over the other two. The result is then lifted to
// any floor it is still below.
Decimal ValidacaoPrecoItem::precoMinimoDialogo(const PrecosItem& p, const LimitesPreco& l)
{
    const Decimal minimo = positivo(p.precoMinimo.roundedTo(4)) ? p.precoMinimo : p.precoTabela;
    Decimal preco = minimo.roundedTo(4);
    for (const Decimal& x : {p.precoPromocao, p.precoAcordo, p.precoLiberado})
        if (positivo(x.roundedTo(4)))
            preco = x.roundedTo(4);
    // Raising the price never brings back a floor already met.
    for (const PisoPreco& piso : l.pisos)
        if (abaixoDoPiso(piso, preco))
            preco = piso.valor.roundedTo(4);
    return preco;
}

std::optional<PriceContext> ValidacaoPrecoItem::contextoPreco(const EntradaValidacao& e, const CondicaoVista& vista)
{
    const ItemValidacao& item = e.item;
    // Without a product there is nothing to price, so the caller must have checked the product
    // first.
    if (!item.produto)
        return std::nullopt;
    ItemPrecoEntrada ip;
    ip.seqProduto = item.produto->sequencialProduto;
    // The product's own line, when it has one, takes precedence over the row's.
    ip.sequencialLinha = item.produto->sequencialLinha.value_or(item.sequencialLinha);
    ip.tipoUnidadeMedida = item.tipoUnidadeMedida;
    ip.quantidade = item.quantidade;
    ip.pesoMedio = item.produto->pesoLiquido;
    ip.totalQuantidadeItem = item.totalQuantidadeItem;
    ip.quantidadeItemFator = item.quantidadeItemFator;
    ip.sequencialItemPedido = item.sequencialItemPedido;
    ip.idCampanhaFifo = item.idCampanhaFifo;
    return contexto_preco::validacao(e.cabecalho.precos, ip, e.estado, e.itens, vista);
}

// Maps the four surcharge or discount texts to their codes. Any other text keeps the code the row
// already has.
QString ValidacaoPrecoItem::tipoAcrescimoDesconto(const QString& descricao, const QString& atual)
{
    if (descricao == QLatin1String("+%"))
        return QStringLiteral("AP");
    if (descricao == QLatin1String("+$"))
        return QStringLiteral("AV");
    if (descricao == QLatin1String("-%"))
        return QStringLiteral("DP");
    if (descricao == QLatin1String("-$"))
        return QStringLiteral("DV");
    return atual;
}

ResultadoValidacao ValidacaoPrecoItem::valida(const EntradaValidacao& e)
{
    ResultadoValidacao r;
    AlteracoesItem& a = r.alteracoes;
    const ItemValidacao& item = e.item;

    // The refusal returns r with the alterations filled in so far. A refusal therefore still
    // carries the normalised line and ids, and the item value once the credit stage was reached.
    auto recusa = [&](RegraValidacao regra, const QString& mensagem, TipoMensagem tipo = TipoMensagem::Aviso,
                      CampoFoco foco = CampoFoco::Nenhum, const QString& titulo = QString()) {
        r.regra = regra;
        r.mensagem = mensagem;
        r.tipo = tipo;
        r.foco = foco;
        r.titulo = titulo;
        return r;
    };

    // Normalisation: the surcharge kind from its text; the product's line,
    // id and net weight from its code.
    a.tipoAcrescimoDesconto = tipoAcrescimoDesconto(item.descTipoAcrescimoDesconto, item.tipoAcrescimoDesconto);
    a.sequencialLinha = item.sequencialLinha;
    a.sequencialProdutoFaturamento = item.sequencialProdutoFaturamento;
    if (item.produto) {
        a.sequencialLinha = item.produto->sequencialLinha.value_or(item.sequencialLinha);
        a.sequencialProduto = item.produto->sequencialProduto;
        a.pesoMedio = item.produto->pesoLiquido;
    }

    // Quantity and price. An edited order's item may carry no quantity (an
    // automatic cut) and keeps a price of 0; a negative price is refused for
    // every item, as it would lower the order's value for the credit check.
    if (e.itens == ItensPedido::Temporarios) {
        if (!positivo(item.quantidade))
            return recusa(RegraValidacao::Quantidade, mensagemQuantidade(item.quantidade), TipoMensagem::Aviso,
                          CampoFoco::QuantidadeDialogo);
        if (!positivo(item.valorUnitario))
            return recusa(RegraValidacao::ValorZerado, mensagemValorZerado(), TipoMensagem::Erro);
    } else if (item.valorUnitario.isNegative()) {
        return recusa(RegraValidacao::ValorZerado, mensagemValorZerado(), TipoMensagem::Erro);
    }

    if (!item.produto)
        return recusa(RegraValidacao::SemProduto, mensagemSemProduto());
    const ProdutoValidacao& produto = *item.produto;

    // The item's value and the order's value for the credit.
    const Decimal valorTotal = valor_item::valorTotal(
        {item.tipoUnidadeMedida, produto.emKg, item.quantidade, item.valorUnitario, produto.pesoLiquido});
    a.valorTotal = valorTotal;
    // The credit is judged on the whole order. The posted values of the other products are added
    // to this item's value.
    const Decimal valorPedido = e.valorOutrosItens + valorTotal;
    r.valorPedido = valorPedido;

    const CreditoValidacao& c = e.credito;
    // The customer's own per-order limit wins when it is positive; otherwise the head office's
    // limit is used. The credit margins are filled in even when the checks below are skipped.
    const Decimal limite = positivo(c.limitePedidoCliente) ? c.limitePedidoCliente : c.limitePedidoMatriz;
    r.folgaCredito = c.disponivel - valorPedido;
    if (positivo(limite)) {
        r.limitePedido = limite;
        r.folgaLimitePedido = limite - valorPedido;
    }
    // The credit checks apply only when both the category and the customer block by limit and the
    // charge is not by card.
    r.creditoVerificado = c.categoriaBloqueiaPorLimite && c.clienteBloqueiaPorLimite && !e.cobrancaCartao;
    if (r.creditoVerificado) {
        // The available credit is checked before the per-order limit, so an order over both shows
        // the credit message. These checks come before any price is read, so a credit refusal
        // carries no prices or limits.
        if (valorPedido > c.disponivel)
            return recusa(RegraValidacao::LimiteCredito, mensagemLimiteCredito(), TipoMensagem::Aviso,
                          CampoFoco::Nenhum, tituloAviso());
        if (positivo(limite) && valorPedido > limite)
            return recusa(RegraValidacao::LimitePedido, mensagemLimitePedido(), TipoMensagem::Aviso,
                          CampoFoco::Nenhum, tituloAviso());
    }

    // The prices, from the item's one context.
    const CabecalhoPreco& cab = e.cabecalho.precos;
    // The product check above guarantees that contextoPreco returns a context here. The cash
    // condition is read for the header's price table.
    const PriceContext contexto = *contextoPreco(e, m_fonte.condicaoVista(cab.seqTabelaPreco));
    r.contexto = contexto;
    const PrecosItem precos = m_fonte.precos(contexto);
    r.precos = precos;

    // Any value of vendaLiberada other than 1 refuses the item before any floor is computed.
    if (precos.vendaLiberada != 1)
        return recusa(RegraValidacao::NaoLiberado, mensagemNaoLiberado());

    const LimitesPreco l = limites(precos, e.regras, e.cabecalho.condicaoDescontoAcrescer, cab.idCampanhaFifo,
                                   item.idCampanhaFifo, contexto.seqCondicaoPagamento != cab.seqCondicaoPagamento);
    r.limites = l;
    const Decimal& v = item.valorUnitario;

    auto recusaPiso = [&](const PisoPreco& p) {
        switch (p.regra) {
        case RegraValidacao::PisoFifo:
            return recusa(p.regra, mensagemPisoFifo(p.valor));
        case RegraValidacao::PisoAcordo:
            return recusa(p.regra, mensagemPisoAcordo(p.valor));
        default:
            return recusa(p.regra, mensagemPisoMinimo(item.codigoProduto, item.descricao, p.valor),
                          TipoMensagem::Aviso, CampoFoco::ValorUnitarioGrade);
        }
    };

    // Campaign floors are checked first, whatever the regime. This includes the regimes that check
    // no other floor.
    for (const PisoPreco& p : l.pisos)
        if (p.regra == RegraValidacao::PisoFifo && abaixoDoPiso(p, v))
            return recusaPiso(p);

    switch (l.regime) {
    case RegimePreco::AbaixoTabela:
        // Below the table, only the band 1 minimum is recorded as the table price. Nothing besides
        // the campaign floor is checked.
        a.valorUnitarioTabela = precos.precoMinimoTabela;
        break;
    case RegimePreco::SemRegraTabela:
        break;
    case RegimePreco::Acordo:
        // The negotiated minimum weight is kept only when a released price exists.
        if (positivo(precos.precoLiberado))
            a.pesoMinimoNegociado = precos.pesoMinimoNegociado;
        for (const PisoPreco& p : l.pisos)
            if (p.regra != RegraValidacao::PisoFifo && abaixoDoPiso(p, v))
                return recusaPiso(p);
        break;
    case RegimePreco::Tabela:
        // A product missing from the base table is refused before any floor, with the grid's price
        // field as the focus.
        if (l.produtoForaTabelaBase)
            return recusa(RegraValidacao::ProdutoSemTabelaBase,
                          mensagemForaTabelaBase(item.codigoProduto, precos.numeroTabelaBase), TipoMensagem::Aviso,
                          CampoFoco::ValorUnitarioGrade);
        for (const PisoPreco& p : l.pisos)
            if (p.regra != RegraValidacao::PisoFifo && abaixoDoPiso(p, v))
                return recusaPiso(p);
        // The minimum and the negotiated weight are written only once the floors pass. Refusals
        // from this point on still carry them.
        a.pesoMinimoNegociado = precos.pesoMinimoNegociado;
        a.valorUnitarioMinimo = precos.precoMinimo;
        // A price that rounds to zero is not checked against the ceiling.
        if (l.teto && positivo(r4(v)) && r4(v) > r4(*l.teto))
            return recusa(RegraValidacao::Maximo,
                          mensagemMaximo(item.codigoProduto, item.descricao, *l.teto,
                                         l.origemTeto == OrigemLimite::Liberado),
                          TipoMensagem::Aviso, CampoFoco::Nenhum, tituloAviso());
        break;
    }
    return r;
}

// ---------------------------------------------------------------- texts

QString ValidacaoPrecoItem::tituloAviso() { return QStringLiteral(".:Aviso:."); }

QString ValidacaoPrecoItem::mensagemQuantidade(const Decimal& quantidade)
{
    // The quantity as typed is appended, with its decimal point shown as a comma.
    return QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: ") + quantidadeTexto(quantidade);
}

QString ValidacaoPrecoItem::mensagemValorZerado()
{
    return QStringLiteral("O item está com o valor unitário zerado. Verifique!");
}

QString ValidacaoPrecoItem::mensagemSemProduto() { return QStringLiteral("É necessário informar um produto!"); }

QString ValidacaoPrecoItem::mensagemLimiteCredito()
{
    return QStringLiteral("Pedido Ultrapassou o limite de Crédito do Cliente !");
}

QString ValidacaoPrecoItem::mensagemLimitePedido()
{
    return QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !");
}

QString ValidacaoPrecoItem::mensagemNaoLiberado()
{
    return QStringLiteral("Este produto não está liberado na tabela de preço ! ");
}

QString ValidacaoPrecoItem::mensagemPisoFifo(const Decimal& precoFifo)
{
    return QStringLiteral("Valor unitário não pode ser menor que o valor cadastrado na Campanha Fifo (R$ %1 ) !")
        .arg(numero4(precoFifo));
}

QString ValidacaoPrecoItem::mensagemPisoAcordo(const Decimal& piso)
{
    return QStringLiteral("Valor unitário não pode ser menor que %1 !").arg(numero4(piso));
}

QString ValidacaoPrecoItem::mensagemForaTabelaBase(const QString& codigoProduto, qint64 numeroTabelaBase)
{
    return QStringLiteral("O Produto ") + codigoProduto + QStringLiteral(" não está informado na Tabela Base ") +
           QString::number(numeroTabelaBase) + QStringLiteral(" .Verifique!");
}

QString ValidacaoPrecoItem::mensagemPisoMinimo(const QString& codigoProduto, const QString& descricao,
                                               const Decimal& piso)
{
    return QStringLiteral("Valor unitário do produto (") + codigoProduto + QStringLiteral(" - ") + descricao +
           QStringLiteral(") não pode ser menor que ") + numero4(piso) + QStringLiteral(" !");
}

QString ValidacaoPrecoItem::mensagemMaximo(const QString& codigoProduto, const QString& descricao, const Decimal& teto,
                                           bool liberado)
{
    // The two texts differ only in the spacing before "é de", chosen by whether the ceiling came
    // from a released price.
    return QStringLiteral("O valor máximo permitido do produto (") + codigoProduto + QStringLiteral(" - ") + descricao +
           (liberado ? QStringLiteral(") é de ") : QStringLiteral(")  é de ")) + moeda4(teto);
}

QString ValidacaoPrecoItem::numero4(const Decimal& v)
{
    return comVirgula(v.roundedTo(4).toString());
}

QString ValidacaoPrecoItem::moeda4(const Decimal& v)
{
    // Ten significant digits, four of them decimals while the whole part
    // leaves room; the places given up are shown as zeros.
    const qsizetype inteiros = v.abs().truncatedTo(0).toString().size();
    const int casas = int(std::clamp<qsizetype>(10 - inteiros, 0, 4));
    const QString texto = v.abs().roundedTo(casas).rescaled(4).toString();
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    const QString inteiro = texto.left(ponto);
    QString agrupado;
    for (qsizetype i = 0; i < inteiro.size(); ++i) {
        // Inserts a dot before every group of three digits, counted from the right.
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            agrupado += QLatin1Char('.');
        agrupado += inteiro[i];
    }
    // The sign goes before the currency symbol. The digits themselves come from the absolute
    // value.
    return (v.isNegative() ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + agrupado + QLatin1Char(',') +
           texto.mid(ponto + 1);
}

QString ValidacaoPrecoItem::quantidadeTexto(const Decimal& v)
{
    // Trailing zeros are dropped and the decimal point becomes a comma.
    return comVirgula(v.normalized().toString());
}

} // namespace sales
