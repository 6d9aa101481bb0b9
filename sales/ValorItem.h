#pragma once
#include "db/Decimal.h"

#include <QString>
#include <optional>

// The value of an order line and the rounding the price rules use, in exact
// decimals.
//
// The line-value rule (one definition for every caller):
//   value = VALOR_UNITARIO × QUANTIDADE            for weight items ("P") and
//                                                  unit items of a product not
//                                                  weighed in kilograms;
//   value = VALOR_UNITARIO × QUANTIDADE × weight   for unit items ("U") of a
//                                                  product weighed in kilograms
//                                                  (weight = the product's net
//                                                  weight of one unit, xPeso).
//   VALOR_TOTAL = value rounded to 2 decimals, halves to even.
// A product is weighed in kilograms when its weighing unit (CODIGO_UNIDADE_PESO,
// else CODIGO_UNIDADE_MEDIDA) is "KG" — the test the module's statements make
// (SqlFragments soldInKg), so a box billed by the kilogram is valued by its
// weight everywhere.
//
// Where callers value lines differently, and why:
//   - the item dialog's running total ("Total do Item") is valorTotal(), the
//     value that will be stored, not an unrounded figure of its own (its
//     own formula also asked for both units of the product to be "KG");
//   - the credit figure's open orders (Q_LimiteCliente) are valued by the
//     server with the same rule, item by item unrounded (valorLinha), and
//     summed there;
//   - the order header's VALOR_TOTAL (Q_Pedido) is the server's: it values
//     a shipped item by what was shipped or weighed, a unit by the stock's
//     average weight when the item records one, and rounds each line half
//     away from zero (ROUND).
namespace sales::valor_item {

// ArredondarDecimais(casas, x): x to `casas` decimals, halves to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Exact for every number of
// decimals from 0 to db::Decimal::MaxScale; the result has exactly `casas`
// decimals. Throws std::invalid_argument for another `casas`.
db::Decimal arredondarDecimais(int casas, const db::Decimal& x);
// TruncarDecimais(casas, x): x cut to `casas` decimals toward zero, exactly
// (0.29 at 2 stays 0.29, where 0.29 × 100 in binary floating point is
// 28.999... and would cut to 0.28). The result has exactly `casas` decimals.
db::Decimal truncarDecimais(int casas, const db::Decimal& x);

// Whether the product is weighed in kilograms (see above); letter case and
// blanks around the units are ignored.
bool produtoEmKg(const QString& codigoUnidadeMedida, const QString& codigoUnidadePeso);

// Whether an item is sold by weight: the item row's TIPO_UNIDADE_MEDIDA "P"
// or the price list's UNIDADE_MEDIDA_PEDIDO "KG" (anything else is sold in
// units: "U", "UN").
bool vendidoPorPeso(const QString& tipoUnidadeMedida);

struct LinhaValor {
    QString tipoUnidadeMedida;  // "U"/"UN" sold in units, "P"/"KG" sold by weight
    bool produtoEmKg = false;   // produtoEmKg() of the item's product
    db::Decimal quantidade;     // units ("U") or kilograms ("P")
    db::Decimal valorUnitario;
    db::Decimal pesoMedio;      // xPeso: net weight of one unit (0 when the product has none)
};

// The line's value before rounding.
db::Decimal valorLinha(const LinhaValor& linha);
// VALOR_TOTAL of the item: valorLinha rounded to 2 decimals, halves to even.
db::Decimal valorTotal(const LinhaValor& linha);

// The item row's QTDE_UN and PESO:
//   "P" (by weight): PESO = QUANTIDADE; QTDE_UN = QUANTIDADE / net weight rounded to 3
//        decimals, then to 2;
//   "U" (in units): QTDE_UN = QUANTIDADE rounded to 2; PESO = QUANTIDADE × net weight
//        rounded to 3.
// Roundings half away from zero, as the item statements' ROUND. A weight
// item of a product without net weight has no QTDE_UN (nullopt), never a
// division by zero.
struct QuantidadesItem {
    std::optional<db::Decimal> qtdeUn;
    db::Decimal peso;
};
QuantidadesItem quantidadesItem(const QString& tipoUnidadeMedida, const db::Decimal& quantidade,
                                const db::Decimal& pesoLiquido);

} // namespace sales::valor_item
