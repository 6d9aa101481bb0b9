#pragma once
#include "db/ClientDataSet.h"
#include "db/Decimal.h"

#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The rules of the call's product list ("Atendimento" tab) that need no
// window: the seven filter boxes, which products they show, the volume
// tiers of the price table, the search, the colour of a cell and the check
// of the desired quantity. The list is CDS_ConsultaPrecos (one row per
// product of the price table); the panel wires its controls to these rules,
// tests and benchmarks call them directly.
namespace sales::lista {

// A column of the list, found by name once and checked at every use (the
// list's fields are made again at each open), so the per-row readers of the
// grid never look a name up per cell.
class ColunaLista {
public:
    explicit constexpr ColunaLista(QLatin1StringView nome) : m_nome(nome) {}
    int indice(const db::ClientDataSet& lista) const; // -1 when the list lacks it
    QLatin1StringView nome() const { return m_nome; }

private:
    QLatin1StringView m_nome;
    mutable int m_indice = -1;
};

// ---------------------------------------------------------------- filter boxes

// The boxes above the list, in their order on the screen (and in the filter
// file).
enum class Caixa { Todos, PedidoAtual, UltimaCompra, JaComprados, NuncaComprados, Promocoes, Cortes };
inline constexpr int kCaixas = 7;

struct EstadoFiltros {
    std::array<bool, kCaixas> marcada{true, false, false, false, false, false, false};
    bool operator[](Caixa c) const { return marcada[std::size_t(c)]; }
    bool& operator[](Caixa c) { return marcada[std::size_t(c)]; }
    // One of the six criteria (every box but TODOS) is ticked.
    bool algumCriterio() const;
    friend bool operator==(const EstadoFiltros&, const EstadoFiltros&) = default;
};

enum class QuandoFiltrar {
    Agora,     // TODOS changed: the list is filtered at once
    AposPausa, // a criterion changed: (re)start the 500 ms timer, so a burst filters once
};

// What a change of one box leads to: the states of all seven afterwards
// (the boxes changed automatically are set without running their own
// reaction) and when to filter.
struct ReacaoCaixa {
    EstadoFiltros estado;
    QuandoFiltrar quando = QuandoFiltrar::Agora;
};
// `depois`: the states right after the person (or the keyboard, or code)
// changed `caixa`.
//  - TODOS ticked: the six criteria are unticked.
//  - TODOS unticked: "Pedido Atual", "Ultima Compra" and "Cortes" are ticked
//    (the other three keep their state).
//  - a criterion: with none of the six ticked TODOS is ticked, otherwise
//    TODOS is unticked.
ReacaoCaixa caixaAlterada(const EstadoFiltros& depois, Caixa caixa);

// Interval of the filter timer.
inline constexpr int kPausaFiltroMs = 500;

// ---------------------------------------------------------------- filtraProdutos

// Which products the list shows: all of them, or exactly the products whose
// SEQUENCIAL_PRODUTO is in `produtos` (empty: none).
struct ProdutosVisiveis {
    bool todos = true;
    QSet<qint64> produtos;
    bool mostra(qint64 sequencialProduto) const { return todos || produtos.contains(sequencialProduto); }
    friend bool operator==(const ProdutosVisiveis&, const ProdutosVisiveis&) = default;
};

// The products the customer bought (SEQUENCIAL_PRODUTO of Q_ItensComprados
// for the customer and the call's company).
using LeProdutosComprados = std::function<QSet<qint64>()>;

// filtraProdutos as a set: a product is shown when it meets at least one
// ticked criterion (a union), membership is exact by product sequence.
//   "Pedido Atual"    QUANTIDADE > 0
//   "Promoções"       PROMOCOES > 0
//   "Cortes"          CORTES > 0
//   "Ultima Compra"   QUANTIDADE_ITEM_ULTIMA > 0 or PESO_ITEM_ULTIMA > 0
//   "Já Comprados"    among the customer's purchased products
//   "Nunca Comprados" not among them
// The whole list counts, whatever filter the grid shows it through.
//
// The customer's purchases are read at most once per call: the first
// filtering that needs them asks the reader and keeps the answer; the caller
// forgets it (esqueceComprados) when an order is completed. A reader that
// fails leaves nothing kept and its error goes to the caller.
class FiltroProdutos {
public:
    explicit FiltroProdutos(LeProdutosComprados leComprados = {});
    void setLeitor(LeProdutosComprados leComprados);
    // Throws std::logic_error for a purchases filter without a reader.
    ProdutosVisiveis filtraProdutos(const db::ClientDataSet& lista, const EstadoFiltros& caixas);
    void esqueceComprados() { m_comprados.reset(); }
    bool conheceComprados() const { return m_comprados.has_value(); }

private:
    const QSet<qint64>& comprados();
    LeProdutosComprados m_le;
    std::optional<QSet<qint64>> m_comprados;
};

// ---------------------------------------------------------------- volume tiers

inline constexpr int kFaixas = 6;

// How the tier columns show for the list just opened, read from its first
// row (the values are the price table's).
struct ConfiguracaoFaixas {
    // VARIACAO_UNIDADE_VENDIDA is not 0: the band "Preços por Volume" shows
    // and the column "Preço" hides; otherwise the reverse.
    bool porVolume = false;
    // Tier n (index n - 1) shows when TITULO_FAIXAn is not null, captioned
    // with it.
    std::array<bool, kFaixas> visivel{};
    std::array<QString, kFaixas> titulo;
    // FAIXA1..FAIXA6 (null when the tier has no limit).
    std::array<std::optional<db::Decimal>, kFaixas> limite;
};
ConfiguracaoFaixas configuraFaixas(const db::ClientDataSet& lista);

// The tier a quantity falls in (1..6): the first n of 1..5 with Q <= FAIXAn
// or no tier n + 1; 6 when Q exceeds FAIXA5 and tier 6 exists. A quantity
// equal to a limit stays in that tier. 0 when the table has no tiers.
int faixaDaQuantidade(const ConfiguracaoFaixas& faixas, const db::Decimal& quantidade);
// The tier to highlight: only when the order negotiates one quantity for the
// whole order (vExibirQtdeNegociadaMixProduto) and the table has tiers;
// otherwise 0.
int faixaDestacada(const ConfiguracaoFaixas& faixas, bool negociaPorPedido, qint64 quantidadePretendida);
// The tier column's own name ("FAIXA 1" .. "FAIXA 6").
QString nomeColunaFaixa(int faixa);

// ---------------------------------------------------------------- search

enum class CampoBusca { Codigo, Descricao };

// The grid's display filter from the search box: a predicate over the
// list's rows, never filter text, so quotes, "%" and "_" typed by the agent
// are plain characters. The text is trimmed and upper-cased; empty or "0"
// means no filter. "Código": CODIGO_PRODUTO equals the number (a text that
// is not a number matches no row). "Descrição": DESCRICAO contains the text,
// letter case ignored.
class BuscaProdutos {
public:
    // nullopt: the search shows every row.
    static std::optional<BuscaProdutos> de(CampoBusca campo, const QString& texto);
    bool aceita(const db::ClientDataSet& lista, db::RowId id) const;
    CampoBusca campo() const { return m_campo; }
    const QString& texto() const { return m_texto; }

private:
    BuscaProdutos() = default;
    CampoBusca m_campo = CampoBusca::Descricao;
    QString m_texto;                  // trimmed, upper case
    std::optional<db::Decimal> m_codigo;
    QByteArray m_asciiMinusculo;      // the text in lower-case UTF-8 when it is plain ASCII
    ColunaLista m_coluna{QLatin1StringView("DESCRICAO")};
};

// The one predicate the grid shows the list through: the products the boxes
// let through and, on top of them, the search. nullptr when both show every
// row. The list's fields are looked up by name at every use, so the
// predicate survives the list being opened again.
db::ClientDataSet::RowPredicate predicadoLista(const ProdutosVisiveis& visiveis, const std::optional<BuscaProdutos>& busca);

// ---------------------------------------------------------------- cell colours

// Named colours of the list; the panel turns them into screen colours.
enum class Cor {
    Preto,      // in stock
    Vermelho,   // no stock for production
    Verde,      // promotion, in stock
    Azul,       // in the current order
    Amarelo,    // "Pedido" cells of a product in the order
    Cinza,      // "Pedido" cells of a product not in the order
    Branco,     // text of the selected row
    AzulEscuro, // the selected row: red 10, green 36, blue 106 (6956042)
};

// What a cell's colour depends on.
struct LinhaLista {
    bool selecionada = false;
    bool temQuantidade = false; // QUANTIDADE neither null nor 0: the product is in the current order
    bool temEstoque = false;    // PESO_DISPONIVEL_PRODUCAO > 0
    bool temPromocao = false;   // PRECO_PROMOCIONAL > 0
};
LinhaLista linhaLista(const db::ClientDataSet& lista, db::RowId id, bool selecionada);
// The same, for a grid that asks cell by cell: its columns are found once.
class LeitorLinha {
public:
    LinhaLista linha(const db::ClientDataSet& lista, db::RowId id, bool selecionada) const;

private:
    ColunaLista m_quantidade{QLatin1StringView("QUANTIDADE")};
    ColunaLista m_estoque{QLatin1StringView("PESO_DISPONIVEL_PRODUCAO")};
    ColunaLista m_promocional{QLatin1StringView("PRECO_PROMOCIONAL")};
};

struct CoresCelula {
    Cor texto = Cor::Preto;
    std::optional<Cor> fundo; // unset: the column's own background
    friend bool operator==(const CoresCelula&, const CoresCelula&) = default;
};
// `celulaPedido`: one of the two cells of the band "Pedido".
CoresCelula corCelula(const LinhaLista& linha, bool celulaPedido);

// ---------------------------------------------------------------- desired quantity

// validaQtdePretendida: a product may not be added while the "Quantidade
// Pretendida" box is visible, the order negotiates one quantity for the
// whole order and the box holds no quantity above 0.
bool faltaQtdePretendida(bool caixaVisivel, bool negociaPorPedido, qint64 quantidade);
inline QString tituloQtdePretendida() { return QStringLiteral("Atenção"); }
inline QString mensagemQtdePretendida()
{
    return QStringLiteral("Atenção!\rNão foi informado a \"Quantidade Pretendida\"\r");
}

// ---------------------------------------------------------------- values

// A numeric cell of the list read exactly (null or not a number: nullopt).
std::optional<db::Decimal> numero(const db::ClientDataSet& lista, db::RowId id, int coluna);

} // namespace sales::lista
