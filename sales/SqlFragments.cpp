#include "sales/SqlFragments.h"

namespace sales::fragments {

namespace {

// The composed text of five address expressions (each null when missing).
QString addressText(const QString& street, const QString& number, const QString& district, const QString& city,
                    const QString& state)
{
    // || with '' for a missing piece: PostgreSQL's || would make the whole
    // text null. The number goes with the street or not at all; LTRIM takes
    // the blank before the first label when there is no street.
    return QStringLiteral("NULLIF(LTRIM(CASE WHEN %1 IS NOT NULL"
                          " THEN 'Endereço: ' || %1 || CASE WHEN %2 IS NOT NULL THEN ' ' || %2 ELSE '' END"
                          " ELSE '' END"
                          " || CASE WHEN %3 IS NOT NULL THEN ' Bairro: ' || %3 ELSE '' END"
                          " || CASE WHEN %4 IS NOT NULL THEN ' Cidade: ' || %4 ELSE '' END"
                          " || CASE WHEN %5 IS NOT NULL THEN ' UF: ' || %5 ELSE '' END), '')")
        .arg(street, number, district, city, state);
}

} // namespace

QString composedAddress(const QString& alias, Address which)
{
    const QString suffix = which == Address::Billing ? QStringLiteral("_COBRANCA") : QString();
    // A blank column counts as missing, and a value's own blanks never reach
    // the text.
    auto col = [&](const char* name) {
        return QStringLiteral("NULLIF(TRIM(%1.%2%3), '')").arg(alias, QLatin1String(name), suffix);
    };
    return addressText(col("ENDERECO"), col("NUMERO"), col("BAIRRO"), col("CIDADE"), col("UF"));
}

QString weightUnit(const QString& product)
{
    return QStringLiteral("COALESCE(%1.CODIGO_UNIDADE_PESO, %1.CODIGO_UNIDADE_MEDIDA)").arg(product);
}

QString soldInKg(const QString& product)
{
    return QStringLiteral("UPPER(%1) = 'KG'").arg(weightUnit(product));
}

QString nonZeroOr(const QString& value, const QString& otherwise)
{
    return QStringLiteral("CASE WHEN COALESCE(%1, 0) <> 0 THEN %1 ELSE %2 END").arg(value, otherwise);
}

QString shippedQuantity(const QString& item)
{
    return nonZeroOr(item + QStringLiteral(".QUANTIDADE_EXPEDIDO"), item + QStringLiteral(".QUANTIDADE"));
}

QString weighedQuantity(const QString& item)
{
    return nonZeroOr(item + QStringLiteral(".QUANTIDADE_PESO"), item + QStringLiteral(".QUANTIDADE"));
}

QString invoicedQuantity(const QString& item, const QString& soldInKg, const QString& unitWeight)
{
    return QStringLiteral("CASE WHEN %1.TIPO_UNIDADE_MEDIDA = 'U' THEN"
                          " CASE WHEN %2 THEN %3 ELSE %4 END"
                          " ELSE %5 END")
        .arg(item, soldInKg,
             nonZeroOr(item + QStringLiteral(".QUANTIDADE_PESO"),
                       QStringLiteral("%1.QUANTIDADE * %2").arg(item, unitWeight)),
             shippedQuantity(item), weighedQuantity(item));
}

QString itemWeight(const QString& unitType, const QString& quantity, const QString& unitWeight)
{
    return QStringLiteral("CASE WHEN %1 = 'U' THEN %2 * %3 ELSE %2 END").arg(unitType, quantity, unitWeight);
}

QString quantityInUnits(const QString& item, const QString& unitWeight)
{
    return QStringLiteral("CASE WHEN %1.TIPO_UNIDADE_MEDIDA = 'U' THEN COALESCE(%1.QUANTIDADE, 0)"
                          " ELSE %1.QUANTIDADE / NULLIF(%2, 0) END")
        .arg(item, unitWeight);
}

QString freshMinimumPrice()
{
    return QStringLiteral("CAST(0 AS numeric(15,4))");
}

FieldFormat minimumPriceFormat()
{
    return {QStringLiteral("PRECO_MINIMO"), QStringLiteral("###,##0.0000")};
}

} // namespace sales::fragments
