/*
 * Implements the product list's rules that need no window. It reads cells of a db::ClientDataSet
 * by physical row id, applies the seven filter boxes and turns them into a set of visible
 * products. It also works out the volume tiers from the first live row, matches the search box
 * text and picks cell colours. numero is the one conversion path the numeric rules share.
 * FiltroProdutos keeps the customer's purchases between filterings until setLeitor or
 * esqueceComprados drops them. predicadoLista joins the product set and the optional search into
 * one predicate, with state shared by all copies of it and column indexes that ColunaLista checks
 * again at each use.
 */
#include "sales/ListaProdutosRegras.h"

#include "db/FieldStorage.h"

#include <memory>
#include <stdexcept>
#include <string_view>

namespace sales::lista {

namespace {

// The live rows of the list, whatever its filters: physical ids in order.
template <typename F>
void paraCadaLinha(const db::ClientDataSet& lista, F&& f)
{
    // An inactive list visits no row at all.
    if (!lista.isActive())
        return;
    const int n = lista.storage().rowCount();
    // Walks every physical id from 0 to rowCount - 1 and skips ids whose bookmark is not valid, so
    // rows hidden by the grid's own filter are still visited.
    for (db::RowId id = 0; id < n; ++id)
        if (lista.bookmarkValid(id))
            f(id);
}

bool positivo(const std::optional<db::Decimal>& v)
{
    // Strictly above zero: 0.5 gives true, while null, 0 and -3 all give false.
    return v && !v->isZero() && !v->isNegative();
}

std::optional<qint64> inteiro(const std::optional<db::Decimal>& v)
{
    // Only whole values become a product sequence: null or 2.5 give nullopt.
    if (!v || !v->isInteger())
        return std::nullopt;
    return v->toInt64Truncated();
}

// First live row in the order the rows came in (-1 when none).
db::RowId primeiraLinha(const db::ClientDataSet& lista)
{
    db::RowId primeira = -1;
    if (!lista.isActive())
        return primeira;
    const int n = lista.storage().rowCount();
    // The loop condition ends the scan as soon as `primeira` holds the first id with a valid
    // bookmark.
    for (db::RowId id = 0; id < n && primeira < 0; ++id)
        if (lista.bookmarkValid(id))
            primeira = id;
    return primeira;
}

QString textoDe(const db::ClientDataSet& lista, db::RowId id, int coluna)
{
    // A column of -1 (a name fieldIndex did not find) or a null cell reads as an empty string
    // instead of failing.
    if (coluna < 0 || lista.storage().isNull(id, coluna))
        return {};
    // Text fields are decoded straight from the stored UTF-8 bytes; other types go through
    // rowValue's own conversion to a string.
    if (lista.field(coluna).type() == db::FieldType::Text) {
        const std::string_view t = lista.storage().textAt(id, coluna);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
    return lista.rowValue(id, coluna).toString();
}

// "%needle%" without regard to letter case, for an ASCII needle already in
// lower case; the stored text is UTF-8, whose non-ASCII bytes never match an
// ASCII byte.
bool contemAscii(std::string_view texto, const QByteArray& agulha)
{
    // An empty needle matches any text.
    const std::size_t n = std::size_t(agulha.size());
    if (n == 0)
        return true;
    auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    // Tries each start position while n bytes still fit, lowering only the text's bytes; for texto
    // "ABCD" and agulha "bc" it matches at i = 1.
    for (std::size_t i = 0; i + n <= texto.size(); ++i) {
        std::size_t k = 0;
        while (k < n && minuscula(texto[i + k]) == agulha[qsizetype(k)])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- values

std::optional<db::Decimal> numero(const db::ClientDataSet& lista, db::RowId id, int coluna)
{
    // Bounds are checked before storage is touched, so a -1 from a failed lookup or a row id
    // outside the store gives nullopt instead of an out-of-range read.
    if (coluna < 0 || coluna >= lista.fieldCount())
        return std::nullopt;
    const db::ColumnStore& s = lista.storage();
    if (id < 0 || id >= s.rowCount() || s.isNull(id, coluna))
        return std::nullopt;
    switch (lista.field(coluna).type()) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
    case db::FieldType::Int64:
        // All integer widths become an exact Decimal; a Double is converted from whatever the
        // stored double holds.
        return db::Decimal::fromInt(s.intAt(id, coluna));
    case db::FieldType::Decimal:
        return s.decimalAt(id, coluna);
    case db::FieldType::Double:
        return db::Decimal::fromDouble(s.realAt(id, coluna));
    case db::FieldType::Bool:
        // A true flag counts as 1, so positivo treats it as a ticked criterion.
        return db::Decimal::fromInt(s.boolAt(id, coluna) ? 1 : 0);
    case db::FieldType::Text:
        // Text is trimmed and parsed; a text that does not parse, like any type not listed, gives
        // nullopt.
        return db::Decimal::tryParse(textoDe(lista, id, coluna).trimmed());
    default:
        return std::nullopt;
    }
}

int ColunaLista::indice(const db::ClientDataSet& lista) const
{
    // The cached index is reused only while it is in range and the field there still has this
    // name, letter case ignored. Otherwise the name is looked up again, so fields in a new order
    // after a reopen are picked up at the next call. `m_indice` is mutable so this const method
    // can update it.
    if (m_indice < 0 || m_indice >= lista.fieldCount()
        || lista.field(m_indice).name().compare(m_nome, Qt::CaseInsensitive) != 0)
        m_indice = lista.fieldIndex(QString(m_nome));
    return m_indice;
}

// ---------------------------------------------------------------- filter boxes

bool EstadoFiltros::algumCriterio() const
{
    for (int i = 1; i < kCaixas; ++i)
        if (marcada[std::size_t(i)])
            return true;
    return false;
}

ReacaoCaixa caixaAlterada(const EstadoFiltros& depois, Caixa caixa)
{
    // Starts from the state as the person left it, with filtering at once; only a criterion change
    // below switches to the delayed filter.
    ReacaoCaixa r{depois, QuandoFiltrar::Agora};
    if (caixa == Caixa::Todos) {
        if (depois[Caixa::Todos]) {
            for (int i = 1; i < kCaixas; ++i)
                r.estado.marcada[std::size_t(i)] = false;
        } else {
            r.estado[Caixa::PedidoAtual] = true;
            r.estado[Caixa::UltimaCompra] = true;
            r.estado[Caixa::Cortes] = true;
        }
        return r;
    }
    r.estado[Caixa::Todos] = !depois.algumCriterio();
    r.quando = QuandoFiltrar::AposPausa;
    return r;
}

// ---------------------------------------------------------------- filtraProdutos

FiltroProdutos::FiltroProdutos(LeProdutosComprados leComprados) : m_le(std::move(leComprados)) {}

void FiltroProdutos::setLeitor(LeProdutosComprados leComprados)
{
    m_le = std::move(leComprados);
    // Purchases read through the old reader are dropped, so the next purchases filter reads again.
    m_comprados.reset();
}

const QSet<qint64>& FiltroProdutos::comprados()
{
    if (!m_comprados) {
        if (!m_le)
            throw std::logic_error("filtraProdutos: no reader of the customer's purchased products");
        // If m_le throws, the assignment never happens, so the next call asks the reader again.
        m_comprados = m_le(); // a failing read keeps nothing
    }
    return *m_comprados;
}

ProdutosVisiveis FiltroProdutos::filtraProdutos(const db::ClientDataSet& lista, const EstadoFiltros& caixas)
{
    ProdutosVisiveis r;
    if (caixas[Caixa::Todos])
        return r;
    r.todos = false;
    const bool pedido = caixas[Caixa::PedidoAtual];
    const bool promocoes = caixas[Caixa::Promocoes];
    const bool cortes = caixas[Caixa::Cortes];
    const bool ultima = caixas[Caixa::UltimaCompra];
    const bool ja = caixas[Caixa::JaComprados];
    const bool nunca = caixas[Caixa::NuncaComprados];
    if (!(pedido || promocoes || cortes || ultima || ja || nunca) || !lista.isActive())
        return r;
    // The purchases first: a failing read leaves the caller's filter as it was.
    const QSet<qint64>* compras = (ja || nunca) ? &comprados() : nullptr;
    // Without the product sequence no row can be matched, hence the error. The other columns may
    // be missing; numero turns their -1 into nullopt, which is never positive.
    const int cProduto = lista.fieldIndex(u"SEQUENCIAL_PRODUTO");
    if (cProduto < 0)
        throw db::DbError(QStringLiteral("A lista de produtos não tem o campo SEQUENCIAL_PRODUTO."));
    const int cQuantidade = lista.fieldIndex(u"QUANTIDADE");
    const int cPromocoes = lista.fieldIndex(u"PROMOCOES");
    const int cCortes = lista.fieldIndex(u"CORTES");
    const int cQtdeUltima = lista.fieldIndex(u"QUANTIDADE_ITEM_ULTIMA");
    const int cPesoUltima = lista.fieldIndex(u"PESO_ITEM_ULTIMA");
    // Every row is the most that can be inserted.
    r.produtos.reserve(lista.storage().rowCount());
    paraCadaLinha(lista, [&](db::RowId id) {
        // Rows without a whole product sequence are never shown.
        const std::optional<qint64> produto = inteiro(numero(lista, id, cProduto));
        if (!produto)
            return;
        // The criteria are joined by OR; short-circuiting reads only the columns of ticked boxes.
        bool mostra = (pedido && positivo(numero(lista, id, cQuantidade)))
                      || (promocoes && positivo(numero(lista, id, cPromocoes)))
                      || (cortes && positivo(numero(lista, id, cCortes)))
                      || (ultima && (positivo(numero(lista, id, cQtdeUltima)) || positivo(numero(lista, id, cPesoUltima))));
        // The purchase set is consulted only when no cell criterion already showed the row.
        // `compras` is non-null exactly when "Já" or "Nunca" is ticked, and with both ticked every
        // product passes.
        if (!mostra && compras) {
            const bool comprado = compras->contains(*produto);
            mostra = (ja && comprado) || (nunca && !comprado);
        }
        if (mostra)
            r.produtos.insert(*produto);
    });
    return r;
}

// ---------------------------------------------------------------- volume tiers

ConfiguracaoFaixas configuraFaixas(const db::ClientDataSet& lista)
{
    // With no live row the defaults stand: not by volume, no tier visible, no limits.
    ConfiguracaoFaixas c;
    const db::RowId id = primeiraLinha(lista);
    if (id < 0)
        return c;
    // Any non-null, non-zero value turns volume pricing on, negatives included.
    c.porVolume = [&] {
        const auto v = numero(lista, id, lista.fieldIndex(u"VARIACAO_UNIDADE_VENDIDA"));
        return v && !v->isZero();
    }();
    for (int n = 1; n <= kFaixas; ++n) {
        const auto i = std::size_t(n - 1);
        // A missing FAIXAn or TITULO_FAIXAn column gives fieldIndex -1, which numero and textoDe
        // read as no limit and no caption.
        c.limite[i] = numero(lista, id, lista.fieldIndex(QStringLiteral("FAIXA%1").arg(n)));
        // An empty caption is no caption (the ERP's database makes no
        // difference between the two).
        c.titulo[i] = textoDe(lista, id, lista.fieldIndex(QStringLiteral("TITULO_FAIXA%1").arg(n))).trimmed();
        c.visivel[i] = !c.titulo[i].isEmpty();
    }
    return c;
}

int faixaDaQuantidade(const ConfiguracaoFaixas& faixas, const db::Decimal& quantidade)
{
    // Tier 1 with neither a caption nor a limit means the table has no tiers.
    if (!faixas.visivel[0] && !faixas.limite[0])
        return 0;
    // Example with limits 10 and 20, tiers 2 and 3 visible and tier 3 without a limit: Q = 10
    // stops at n = 1, Q = 15 at n = 2, and Q = 25 goes past tier 2's limit and stops at n = 3
    // because that limit is null.
    for (int n = 1; n <= kFaixas - 1; ++n) {
        const auto& limite = faixas.limite[std::size_t(n - 1)];
        // A tier without a limit takes every quantity from there on.
        if (!limite || quantidade <= *limite || !faixas.visivel[std::size_t(n)])
            return n;
    }
    return kFaixas; // above FAIXA5, and tier 6 exists
}

int faixaDestacada(const ConfiguracaoFaixas& faixas, bool negociaPorPedido, qint64 quantidadePretendida)
{
    // The quantity is not checked here: 0 with FAIXA1 = 10 lands in tier 1.
    if (!negociaPorPedido || !faixas.porVolume)
        return 0;
    return faixaDaQuantidade(faixas, db::Decimal::fromInt(quantidadePretendida));
}

QString nomeColunaFaixa(int faixa)
{
    // Has a space, unlike the price table's field names FAIXA1..FAIXA6.
    return QStringLiteral("FAIXA %1").arg(faixa);
}

// ---------------------------------------------------------------- search

std::optional<BuscaProdutos> BuscaProdutos::de(CampoBusca campo, const QString& texto)
{
    // Upper-casing once makes m_texto the form that aceita compares without regard to case.
    const QString t = texto.trimmed().toUpper();
    // A blank box or a lone "0" gives nullopt, which predicadoLista reads as no search.
    if (t.isEmpty() || t == QLatin1String("0"))
        return std::nullopt;
    BuscaProdutos b;
    b.m_campo = campo;
    b.m_texto = t;
    b.m_coluna = ColunaLista(campo == CampoBusca::Codigo ? QLatin1StringView("CODIGO_PRODUTO") : QLatin1StringView("DESCRICAO"));
    if (campo == CampoBusca::Codigo) {
        // A code that does not parse leaves m_codigo empty, and aceita then rejects every row.
        b.m_codigo = db::Decimal::tryParse(t);
    } else {
        // When the text is not plain ASCII, m_asciiMinusculo stays empty and aceita falls back to
        // matching QStrings.
        const QByteArray utf8 = t.toUtf8();
        if (utf8.size() == t.size()) // UTF-8 is longer for any other character
            b.m_asciiMinusculo = utf8.toLower();
    }
    return b;
}

bool BuscaProdutos::aceita(const db::ClientDataSet& lista, db::RowId id) const
{
    // Through m_coluna's cached index, one search keeps working on a list reopened with new
    // fields.
    const int c = m_coluna.indice(lista);
    if (c < 0 || lista.storage().isNull(id, c))
        return false;
    if (m_campo == CampoBusca::Codigo) {
        const auto v = numero(lista, id, c);
        // Codes are compared as Decimal values, not as text.
        return m_codigo && v && *v == *m_codigo;
    }
    // An ASCII search on a text column scans the raw UTF-8 bytes without building a QString per
    // row; every other case converts the cell and uses QString's case-insensitive contains.
    if (!m_asciiMinusculo.isEmpty() && lista.field(c).type() == db::FieldType::Text)
        return contemAscii(lista.storage().textAt(id, c), m_asciiMinusculo);
    return textoDe(lista, id, c).contains(m_texto, Qt::CaseInsensitive);
}

db::ClientDataSet::RowPredicate predicadoLista(const ProdutosVisiveis& visiveis, const std::optional<BuscaProdutos>& busca)
{
    // nullptr lets the grid skip filtering rows altogether.
    if (visiveis.todos && !busca)
        return nullptr;
    struct Estado {
        ProdutosVisiveis visiveis;
        std::optional<BuscaProdutos> busca;
        ColunaLista produto{QLatin1StringView("SEQUENCIAL_PRODUTO")};
    };
    // The filter and search are copied into one shared Estado, so every copy of the returned
    // function shares the same cached column indexes.
    auto e = std::make_shared<Estado>(Estado{visiveis, busca});
    return [e](const db::ClientDataSet& d, db::RowId id) {
        // The product set is checked before the search, so rows outside it never reach the text
        // scan.
        if (!e->visiveis.todos) {
            const std::optional<qint64> produto = inteiro(numero(d, id, e->produto.indice(d)));
            if (!produto || !e->visiveis.produtos.contains(*produto))
                return false;
        }
        return !e->busca || e->busca->aceita(d, id);
    };
}

// ---------------------------------------------------------------- cell colours

LinhaLista LeitorLinha::linha(const db::ClientDataSet& lista, db::RowId id, bool selecionada) const
{
    LinhaLista l;
    l.selecionada = selecionada;
    // Columns come from this reader's cached indexes; a missing column reads as nullopt, so its
    // flag is false.
    const auto quantidade = numero(lista, id, m_quantidade.indice(lista));
    // Any non-zero quantity counts, negatives included, while stock and promotion need a positive
    // value.
    l.temQuantidade = quantidade && !quantidade->isZero();
    l.temEstoque = positivo(numero(lista, id, m_estoque.indice(lista)));
    l.temPromocao = positivo(numero(lista, id, m_promocional.indice(lista)));
    return l;
}

LinhaLista linhaLista(const db::ClientDataSet& lista, db::RowId id, bool selecionada)
{
    return LeitorLinha().linha(lista, id, selecionada);
}

CoresCelula corCelula(const LinhaLista& linha, bool celulaPedido)
{
    // Precedence runs selection, the "Pedido" band, in the order, no stock, then promotion: an
    // unselected row in the order with no stock shows Azul, not Vermelho.
    if (linha.selecionada) {
        // In the "Pedido" cells of a product not in the order the text
        // takes the background's colour: nothing shows there.
        if (celulaPedido && !linha.temQuantidade)
            return {Cor::AzulEscuro, Cor::AzulEscuro};
        return {Cor::Branco, Cor::AzulEscuro};
    }
    // "Pedido" cells never take the stock or promotion colours.
    if (celulaPedido)
        return {linha.temQuantidade ? Cor::Amarelo : Cor::Cinza, std::nullopt};
    if (linha.temQuantidade)
        return {Cor::Azul, std::nullopt};
    if (!linha.temEstoque)
        return {Cor::Vermelho, std::nullopt};
    return {linha.temPromocao ? Cor::Verde : Cor::Preto, std::nullopt};
}

// ---------------------------------------------------------------- desired quantity

bool faltaQtdePretendida(bool caixaVisivel, bool negociaPorPedido, qint64 quantidade)
{
    // Zero or below counts as no quantity; a hidden box or an order not negotiated by order never
    // blocks adding.
    return caixaVisivel && negociaPorPedido && quantidade <= 0;
}

} // namespace sales::lista
