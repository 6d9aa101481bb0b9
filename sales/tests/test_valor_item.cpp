// The line-value rule and the exact rounding of the price rules.
#include "sales/ValorItem.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace sales::valor_item;

namespace {

// Same text-built decimal helper, so expected values keep their written scale.
db::Decimal D(const char* t) { return db::Decimal::fromUtf8(t); }

// Only an exact half goes to the even neighbour: 2.5000001 rounds to 3. 1.015 gives 1.02 because
// the digit kept becomes even. -0.00005 at four decimals gives 0.0000 with no minus sign.
TEST(ArredondarDecimais, HalvesGoToTheEvenNeighbourAtAnyNumberOfDecimals)
{
    const struct {
        int casas;
        const char* x;
        const char* esperado;
    } casos[] = {
        {0, "2.5", "2"},           {0, "3.5", "4"},
        {0, "-2.5", "-2"},         {0, "-3.5", "-4"},
        {0, "2.5000001", "3"},     {0, "2.4999999", "2"},
        {2, "1.005", "1.00"},      {2, "1.015", "1.02"},
        {2, "1.025", "1.02"},      {2, "-1.015", "-1.02"},
        {2, "0.285", "0.28"},      {2, "0.2851", "0.29"},
        {2, "7", "7.00"},          {4, "10.00005", "10.0000"},
        {4, "10.00015", "10.0002"}, {4, "10.000151", "10.0002"},
        {4, "-0.00005", "0.0000"}, {4, "45.49995", "45.5000"},
        {6, "1.0000005", "1.000000"}, {6, "1.0000015", "1.000002"},
        {6, "123.4567894", "123.456789"}, {6, "-123.4567895", "-123.456790"},
    };
    for (const auto& c : casos) {
        const db::Decimal r = arredondarDecimais(c.casas, D(c.x));
        EXPECT_EQ(r.toString(), QString::fromLatin1(c.esperado)) << c.casas << " " << c.x;
        // The result always carries exactly the requested decimals: 7 at two decimals prints 7.00.
        EXPECT_EQ(r.scale(), c.casas) << c.x;
    }
}

// Cutting goes toward zero for negatives, so -0.289 gives -0.28, not -0.29. Shorter values are
// padded: 5 at three decimals prints 5.000.
TEST(TruncarDecimais, CutsTowardZeroExactly)
{
    const struct {
        int casas;
        const char* x;
        const char* esperado;
    } casos[] = {
        {2, "0.285", "0.28"},      {2, "0.29", "0.29"},     {4, "1.0003", "1.0003"},
        {0, "28.5", "28"},         {0, "-28.5", "-28"},
        {4, "10.00009", "10.0000"}, {4, "-10.00009", "-10.0000"}, {6, "1.23456789", "1.234567"},
        {2, "-0.289", "-0.28"},    {3, "5", "5.000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(truncarDecimais(c.casas, D(c.x)).toString(), QString::fromLatin1(c.esperado)) << c.casas << " " << c.x;
}

TEST(ArredondarDecimais, RefusesANumberOfDecimalsItCannotHold)
{
    // Both a negative count and 19 decimals are refused with invalid_argument.
    EXPECT_THROW(arredondarDecimais(-1, D("1")), std::invalid_argument);
    EXPECT_THROW(truncarDecimais(19, D("1")), std::invalid_argument);
}

TEST(ValorItem, LineValueForUnitsWeightsAndProductsWeighedInKg)
{
    const struct {
        const char* nome;
        const char* tipo;
        bool emKg;
        const char* quantidade;
        const char* preco;
        const char* peso;
        const char* total;
    } casos[] = {
        {"weight item", "P", true, "2.500", "10.1234", "1.300", "25.31"},
        {"weight item ignores the unit weight", "P", false, "1.500", "10.0000", "9.000", "15.00"},
        {"unit item of a product not weighed in kg", "U", false, "3", "9.2500", "2.000", "27.75"},
        {"unit item of a product weighed in kg", "U", true, "2", "42.9000", "1.300", "111.54"},
        {"unit item of a kg product without weight", "U", true, "2", "42.9000", "0", "0.00"},
        {"half a cent rounds to even (down)", "U", false, "1", "0.1250", "0", "0.12"},
        {"half a cent rounds to even (up)", "U", false, "1", "0.1350", "0", "0.14"},
        {"weight item with a half cent", "P", true, "0.500", "0.0500", "1.000", "0.02"},
        {"the price list's KG is by weight", "KG", true, "2.000", "10.0000", "1.300", "20.00"},
        {"the price list's UN is in units", "UN", true, "2", "42.9000", "1.300", "111.54"},
    };
    for (const auto& c : casos) {
        const LinhaValor l{QString::fromLatin1(c.tipo), c.emKg, D(c.quantidade), D(c.preco), D(c.peso)};
        const db::Decimal total = valorTotal(l);
        EXPECT_EQ(total.toString(), QString::fromLatin1(c.total)) << c.nome;
        // The total must equal the unrounded line value taken to two decimals by the same
        // half-to-even rounding.
        EXPECT_EQ(total, arredondarDecimais(2, valorLinha(l))) << c.nome;
    }
}

// A non-blank weighing unit decides over the product's unit, so KG over UN is not kg. Case and
// surrounding blanks are ignored, and a null or blank weighing unit falls back to the unit.
TEST(ValorItem, ProductWeighedInKgByItsWeighingUnit)
{
    const struct {
        const char* medida;
        const char* peso;
        bool emKg;
    } casos[] = {
        {"KG", nullptr, true}, {"CX", "KG", true},  {"KG", "UN", false}, {"kg", "", true},
        {"UN", nullptr, false}, {" KG ", "  ", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(produtoEmKg(QString::fromLatin1(c.medida), c.peso ? QString::fromLatin1(c.peso) : QString()), c.emKg)
            << c.medida << "/" << (c.peso ? c.peso : "null");
}

// A weight item with net weight 0 has no unit count. A unit item's weight is the count times the
// net weight, to three decimals: 3 × 0.3335 = 1.0005 gives 1.001.
TEST(ValorItem, UnitsAndWeightOfTheItemRow)
{
    const struct {
        const char* tipo;
        const char* quantidade;
        const char* pesoLiquido;
        const char* qtdeUn; // nullptr: none
        const char* peso;
    } casos[] = {
        {"P", "2.600", "1.300", "2.00", "2.600"},
        {"P", "2.469", "2.000", "1.24", "2.469"}, // 1,2345 -> 1,235 -> 1,24
        {"P", "1.000", "0", nullptr, "1.000"},
        {"U", "3", "0.500", "3.00", "1.500"},
        {"U", "3", "0.3335", "3.00", "1.001"},
    };
    for (const auto& c : casos) {
        const QuantidadesItem q = quantidadesItem(QString::fromLatin1(c.tipo), D(c.quantidade), D(c.pesoLiquido));
        // Presence is checked before the text, so a missing count fails without dereferencing the
        // empty optional.
        EXPECT_EQ(q.qtdeUn.has_value(), c.qtdeUn != nullptr) << c.tipo << c.quantidade;
        if (q.qtdeUn && c.qtdeUn)
            EXPECT_EQ(q.qtdeUn->toString(), QString::fromLatin1(c.qtdeUn)) << c.tipo << c.quantidade;
        EXPECT_EQ(q.peso, D(c.peso)) << c.tipo << c.quantidade;
    }
}

} // namespace
