/*
 * Implements the exact-decimal rounding, truncation, unit tests and line valuation declared in the
 * header. Both rounding helpers check `casas` through exigeCasas before anything else. valorTotal
 * rounds valorLinha, and valorLinha and quantidadesItem both rely on vendidoPorPeso to decide how
 * weight enters.
 */
#include "sales/ValorItem.h"

#include <stdexcept>

namespace sales::valor_item {

namespace {

void exigeCasas(int casas)
{
    if (casas < 0 || casas > db::Decimal::MaxScale)
        throw std::invalid_argument("casas decimais fora de 0.." + std::to_string(db::Decimal::MaxScale) + ": " +
                                    std::to_string(casas));
}

} // namespace

db::Decimal arredondarDecimais(int casas, const db::Decimal& x)
{
    exigeCasas(casas);
    // With no more decimals than `casas` there is nothing to drop, so x is only padded with zeros.
    if (x.scale() <= casas)
        return x.rescaled(casas);
    const db::Decimal cortado = x.truncatedTo(casas);
    // The dropped remainder is compared with half a step. For example, x 2.345 at 2 decimals is
    // cut to 2.34, and the remainder 0.005 equals 5×10^-3, a tie.
    const int contraMetade = compare((x - cortado).abs(), db::Decimal(5, casas + 1));
    // The step points away from zero, so a negative x gains magnitude when rounded up.
    const db::Decimal passo(x.isNegative() ? -1 : 1, casas);
    if (contraMetade < 0)
        return cortado;
    if (contraMetade > 0)
        return cortado + passo;
    // On a tie, the parity of the kept last digit decides. Mantissa 234 is even, so 2.345 stays
    // 2.34.
    const bool impar = cortado.rescaled(casas).mantissa() % 2 != 0;
    return impar ? cortado + passo : cortado;
}

db::Decimal truncarDecimais(int casas, const db::Decimal& x)
{
    exigeCasas(casas);
    return x.truncatedTo(casas);
}

bool produtoEmKg(const QString& codigoUnidadeMedida, const QString& codigoUnidadePeso)
{
    // A blank weighing unit counts as none, as the ERP's database reads ''.
    const QString peso = codigoUnidadePeso.trimmed();
    const QString unidade = peso.isEmpty() ? codigoUnidadeMedida.trimmed() : peso;
    return unidade.compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0;
}

bool vendidoPorPeso(const QString& tipoUnidadeMedida)
{
    const QString t = tipoUnidadeMedida.trimmed();
    return t.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("KG"), Qt::CaseInsensitive) == 0;
}

db::Decimal valorLinha(const LinhaValor& l)
{
    const db::Decimal valor = l.valorUnitario * l.quantidade;
    // For a unit item of a kilogram product, 3 units × 10.00 with a weight of 1.3 gives 39.00.
    if (!vendidoPorPeso(l.tipoUnidadeMedida) && l.produtoEmKg)
        return valor * l.pesoMedio;
    return valor;
}

db::Decimal valorTotal(const LinhaValor& l)
{
    return arredondarDecimais(2, valorLinha(l));
}

QuantidadesItem quantidadesItem(const QString& tipoUnidadeMedida, const db::Decimal& quantidade,
                                const db::Decimal& pesoLiquido)
{
    QuantidadesItem q;
    if (vendidoPorPeso(tipoUnidadeMedida)) {
        q.peso = quantidade;
        if (!pesoLiquido.isZero())
            q.qtdeUn = db::Decimal::divide(quantidade, pesoLiquido, 3).roundedTo(2);
    } else {
        q.qtdeUn = quantidade.roundedTo(2);
        q.peso = (quantidade * pesoLiquido).roundedTo(3);
    }
    return q;
}

} // namespace sales::valor_item
