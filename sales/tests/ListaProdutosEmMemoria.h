/*
 * Builds the product price list in memory with the query's columns and types, then fills it one
 * product at a time. camposConsultaPrecos gives the column definitions, criaLista opens an empty
 * dataset with them, and adiciona appends and posts one row from a Produto. adiciona takes the
 * tier captions from titulosFaixas and derives the tier prices from the product's base price.
 * Unset Produto fields fall back to zero or to the defaults below, so a caller sets only what it
 * checks.
 */
#pragma once
// The call's product list (the columns of Q_ConsultaPrecos) built in memory,
// for the list's rule tests, the panel's window tests and its benchmark.
#include "db/ClientDataSet.h"
#include "db/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>

namespace sales::lista::teste {

// Values are given as text, so each digit reaches the Decimal as written rather than through a
// double.
inline QVariant dec(const char* texto)
{
    return QVariant::fromValue(db::Decimal::fromUtf8(texto));
}

// Every column of the list, typed as the ERP's database gives them:
// sequences and codes as whole decimals, prices with 4 places, weights with 3.
inline QList<db::FieldDef> camposConsultaPrecos()
{
    using db::FieldDef;
    using db::FieldType;
    // Whole numbers are decimals with precision 10 and scale 0, not integer fields.
    auto inteiro = [](const char* n) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 10, .scale = 0}; };
    auto texto = [](const char* n, int tamanho) { return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Text, .size = tamanho}; };
    // An empty display format is the default when none is given.
    auto decimal = [](const char* n, int escala, const char* formato = "") {
        return FieldDef{.name = QString::fromLatin1(n), .type = FieldType::Decimal, .precision = 15, .scale = escala,
                        .displayFormat = QString::fromLatin1(formato)};
    };
    QList<FieldDef> c{inteiro("CODIGO_EMPRESA"), inteiro("SEQUENCIAL_TABELA_PRECO"), inteiro("NUMERO_TABELA"),
                      texto("NOME_TABELA", 60), inteiro("SEQUENCIAL_PRODUTO"), inteiro("SEQUENCIAL_LINHA"),
                      inteiro("CODIGO_MATERIAL"), inteiro("CODIGO_LINHA"), texto("LINHA", 60), texto("TIPO_PRECO", 2),
                      texto("CODIGO_UNIDADE_MEDIDA", 3), texto("FORMA_EXPEDICAO_PADRAO", 1),
                      inteiro("VARIACAO_UNIDADE_VENDIDA"), inteiro("ID_CAMPANHA_FIFO"), inteiro("SEQUENCIAL_CONDICAO"),
                      texto("CODICAO_PAGAMENTO", 60),
                      FieldDef{.name = QStringLiteral("CODIGO_PRODUTO"), .type = FieldType::Decimal, .scale = -1},
                      texto("DESCRICAO", 100), texto("UNIDADE_MEDIDA_PEDIDO", 2), decimal("PRECO", 4, "#,##0.0000"),
                      decimal("PRECO_PROMOCIONAL", 4, "#,##0.0000"),
                      FieldDef{.name = QStringLiteral("VALIDADE_PROMOCAO"), .type = FieldType::Date},
                      inteiro("PROMOCOES"), inteiro("ALMOXARIFADO_PADRAO"), inteiro("PRODUCAO_DIA"),
                      decimal("QTDE_DISPONIVEL_PRODUCAO", 0), decimal("PESO_DISPONIVEL_PRODUCAO", 3, "#,###,###,##0.000"),
                      decimal("QUANTIDADE", 3), decimal("VALOR_UNITARIO", 4, "#,##0.0000"),
                      decimal("VALOR_TOTAL", 2, "#,##0.00"), texto("DESCRICAO_QTDE_PEDIDO", 10),
                      decimal("QUANTIDADE_ITEM_ULTIMA", 0, "#,###,###,##0"),
                      decimal("PESO_ITEM_ULTIMA", 3, "#,###,###,##0.000"), decimal("QTDE_CORTE_CAIXA", 0),
                      decimal("QTDE_CORTE_PESO", 3), inteiro("CORTES"), texto("OBSERVACAO_ITEM", 400)};
    // Tier columns come in three groups of six, limits, captions, then prices, named FAIXA1..6,
    // TITULO_FAIXA1..6 and PRECO_FAIXA1..6; each Latin-1 name is copied into a QString inside the
    // lambda before its temporary bytes go away.
    for (int n = 1; n <= 6; ++n)
        c << decimal(QStringLiteral("FAIXA%1").arg(n).toLatin1().constData(), 3);
    for (int n = 1; n <= 6; ++n)
        c << texto(QStringLiteral("TITULO_FAIXA%1").arg(n).toLatin1().constData(), 40);
    for (int n = 1; n <= 6; ++n)
        c << decimal(QStringLiteral("PRECO_FAIXA%1").arg(n).toLatin1().constData(), 4, ",0.0000");
    return c;
}

// The captions the list's statement gives a table with these tier limits:
// open-ended "N Un. ou mais" for the last tier, "Até N Un." before it.
inline std::array<QString, 6> titulosFaixas(const std::array<int, 6>& limites)
{
    // Captions of unused tiers stay empty strings.
    std::array<QString, 6> t;
    for (int n = 0; n < 6; ++n) {
        // The first limit of zero or less ends the table, so any limits set after it get no
        // caption.
        if (limites[std::size_t(n)] <= 0)
            break;
        // A tier is the last when it is the sixth or the next limit is unused. Example: limits
        // {10, 50, 0, ...} give "Até 10 Un." and then "11 Un. ou mais", the previous limit plus
        // one rather than the tier's own 50.
        const bool ultima = n == 5 || limites[std::size_t(n + 1)] <= 0;
        if (!ultima)
            t[std::size_t(n)] = QStringLiteral("Até %1 Un.").arg(limites[std::size_t(n)]);
        else
            t[std::size_t(n)] = QStringLiteral("%1 Un. ou mais").arg(n == 0 ? limites[0] : limites[std::size_t(n - 1)] + 1);
    }
    return t;
}

// An empty, open list with the statement's columns.
inline void criaLista(db::ClientDataSet& ds)
{
    // The dataset is left open with no rows; rows come from adiciona.
    ds.createDataSet(camposConsultaPrecos());
}

// One product. Unset columns take what the statement gives a product with
// nothing special: no promotion, no order quantity, no purchase, no cut.
struct Produto {
    // Also picks the unit: a multiple of 3 (3, 6, ...) is sold in KG, any other in UN.
    qint64 sequencial = 0;
    qint64 codigo = 0;
    QString descricao;
    // Also the base from which every tier price is derived.
    const char* preco = "10.0000";
    // Left null, PRECO_PROMOCIONAL is 0, PROMOCOES is 0 and no validity date is written.
    const char* promocional = nullptr; // a promotion's price
    const char* estoquePeso = "100.000";
    const char* quantidade = nullptr;  // in the current order
    const char* ultimaQtde = nullptr;  // last purchase (units)
    const char* ultimaPeso = nullptr;  // last purchase (kg)
    // Setting either cut field sets CORTES to 1.
    const char* corteQtde = nullptr;   // pending cut (units)
    const char* cortePeso = nullptr;
    // Read in order; the first zero ends the table, as in titulosFaixas.
    std::array<int, 6> faixas{};       // tier limits of the table (0: none)
    bool variacao = false;             // the table sells by volume tiers
};

inline void adiciona(db::ClientDataSet& ds, const Produto& p)
{
    // A null text becomes a zero decimal, the value the query gives when a product has nothing
    // set.
    auto v = [](const char* t) { return t ? dec(t) : dec("0"); };
    // Columns not named here, such as CODIGO_MATERIAL or ALMOXARIFADO_PADRAO, are never written on
    // the new row.
    QVariantMap m{{QStringLiteral("CODIGO_EMPRESA"), dec("1")},
                  {QStringLiteral("SEQUENCIAL_TABELA_PRECO"), dec("1")},
                  {QStringLiteral("NUMERO_TABELA"), dec("1")},
                  {QStringLiteral("NOME_TABELA"), QStringLiteral("TABELA VAREJO")},
                  {QStringLiteral("SEQUENCIAL_PRODUTO"), QVariant::fromValue(db::Decimal::fromInt(p.sequencial))},
                  {QStringLiteral("SEQUENCIAL_LINHA"), dec("1")},
                  {QStringLiteral("CODIGO_LINHA"), dec("1")},
                  {QStringLiteral("LINHA"), QStringLiteral("FRIOS")},
                  {QStringLiteral("TIPO_PRECO"), QStringLiteral("UN")},
                  {QStringLiteral("CODIGO_UNIDADE_MEDIDA"), p.sequencial % 3 == 0 ? QStringLiteral("KG") : QStringLiteral("UN")},
                  {QStringLiteral("VARIACAO_UNIDADE_VENDIDA"), p.variacao ? dec("1") : dec("0")},
                  {QStringLiteral("ID_CAMPANHA_FIFO"), dec("0")},
                  {QStringLiteral("SEQUENCIAL_CONDICAO"), dec("0")},
                  {QStringLiteral("CODICAO_PAGAMENTO"), QStringLiteral("TODAS")},
                  {QStringLiteral("CODIGO_PRODUTO"), QVariant::fromValue(db::Decimal::fromInt(p.codigo))},
                  {QStringLiteral("DESCRICAO"), p.descricao},
                  {QStringLiteral("UNIDADE_MEDIDA_PEDIDO"), p.sequencial % 3 == 0 ? QStringLiteral("KG") : QStringLiteral("UN")},
                  {QStringLiteral("PRECO"), v(p.preco)},
                  {QStringLiteral("PRECO_PROMOCIONAL"), v(p.promocional)},
                  {QStringLiteral("PROMOCOES"), p.promocional ? dec("1") : dec("0")},
                  {QStringLiteral("PESO_DISPONIVEL_PRODUCAO"), v(p.estoquePeso)},
                  {QStringLiteral("QTDE_DISPONIVEL_PRODUCAO"), QVariant::fromValue(v(p.estoquePeso).value<db::Decimal>().roundedTo(0))},
                  {QStringLiteral("QUANTIDADE"), v(p.quantidade)},
                  {QStringLiteral("VALOR_UNITARIO"), dec("0")},
                  {QStringLiteral("VALOR_TOTAL"), dec("0")},
                  {QStringLiteral("DESCRICAO_QTDE_PEDIDO"), QStringLiteral("          ")},
                  {QStringLiteral("QUANTIDADE_ITEM_ULTIMA"), v(p.ultimaQtde)},
                  {QStringLiteral("PESO_ITEM_ULTIMA"), v(p.ultimaPeso)},
                  {QStringLiteral("QTDE_CORTE_CAIXA"), v(p.corteQtde)},
                  {QStringLiteral("QTDE_CORTE_PESO"), v(p.cortePeso)},
                  {QStringLiteral("CORTES"), (p.corteQtde || p.cortePeso) ? dec("1") : dec("0")}};
    // The validity date is written only for a promotion; otherwise the field is never set.
    if (p.promocional)
        m.insert(QStringLiteral("VALIDADE_PROMOCAO"), QDate(2026, 12, 31));
    const std::array<QString, 6> titulos = titulosFaixas(p.faixas);
    for (int n = 1; n <= 6; ++n) {
        const int limite = p.faixas[std::size_t(n - 1)];
        // An unused tier still gets a zero price, while its limit and caption are never written.
        if (limite <= 0) {
            m.insert(QStringLiteral("PRECO_FAIXA%1").arg(n), dec("0"));
            continue;
        }
        // Tier n costs the base price less Decimal(5 * (n - 1), 2), so tier 1 keeps the base price
        // exactly.
        m.insert(QStringLiteral("FAIXA%1").arg(n), QVariant::fromValue(db::Decimal::fromInt(limite)));
        m.insert(QStringLiteral("TITULO_FAIXA%1").arg(n), titulos[std::size_t(n - 1)]);
        // Each tier a little cheaper than the one before.
        m.insert(QStringLiteral("PRECO_FAIXA%1").arg(n),
                 QVariant::fromValue(v(p.preco).value<db::Decimal>() - db::Decimal(5 * (n - 1), 2)));
    }
    // The map is filled first and written to the row afterwards, so the row's whole content is
    // built before append puts it in insert state.
    ds.append();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        ds.fieldByName(it.key()).setValue(it.value());
    // Posting leaves the row stored and the dataset out of insert state, ready for the next call.
    ds.post();
}

} // namespace sales::lista::teste
