#pragma once
#include "sales/StatementDef.h"

#include <QString>

// SQL pieces that several call-session statements compute the same way. Each
// takes the aliases or column expressions of the statement it goes into and
// returns an expression (no parameters of its own), so one rule has one text.
// Divisions by a weight or a package size are guarded with NULLIF: a product
// without weights yields null there, never a division error.
namespace sales::fragments {

// Which of the customer's two addresses a composed text reads.
enum class Address {
    Main,    // ENDERECO, NUMERO, BAIRRO, CIDADE, UF
    Billing, // ENDERECO_COBRANCA, NUMERO_COBRANCA, ...
};

// "Endereço: " street, " " number, " Bairro: ", " Cidade: ", " UF: " from the
// customer `alias`; each piece only when its column is neither null nor
// blank, the number only together with a street, no blank at either end;
// null when nothing is left. The ERP's PKG_CLIENTE.RETORNA_LOCAL_ENTREGA
// composes the same way (tests hold the two together).
QString composedAddress(const QString& alias, Address which);

// The product (alias) is weighed in kilograms: its weight unit upper-cased is
// 'KG'. A condition.
QString soldInKg(const QString& product);

// The product's weight unit: CODIGO_UNIDADE_PESO, falling back to
// CODIGO_UNIDADE_MEDIDA, as stored (not upper-cased).
QString weightUnit(const QString& product);

// `value` unless it is null or 0, else `otherwise`.
QString nonZeroOr(const QString& value, const QString& otherwise);

// What was shipped of an order item: QUANTIDADE_EXPEDIDO unless null or 0,
// else QUANTIDADE.
QString shippedQuantity(const QString& item);

// Weighed quantity of an order item: QUANTIDADE_PESO unless null or 0, else
// QUANTIDADE.
QString weighedQuantity(const QString& item);

// Invoiced quantity of an order item: a unit item (TIPO_UNIDADE_MEDIDA 'U')
// whose product is weighed in kilograms (`soldInKg`, a condition) counts its
// weighed quantity, else QUANTIDADE × `unitWeight`; another unit item counts
// what was shipped; a weight item counts its weighed quantity.
QString invoicedQuantity(const QString& item, const QString& soldInKg, const QString& unitWeight);

// Kilograms of `quantity` of an item whose type is `unitType`: a unit item
// ('U') weighs quantity × `unitWeight`, a weight item is in kilograms already.
QString itemWeight(const QString& unitType, const QString& quantity, const QString& unitWeight);

// Units of an item's QUANTIDADE: a unit item ('U') counts QUANTIDADE (null as
// 0), a weight item QUANTIDADE ÷ `unitWeight` (null when that is 0 or null).
QString quantityInUnits(const QString& item, const QString& unitWeight);

// The minimum unit price an item dataset starts with before the price checks
// fill it: the number 0 with the price's four decimals. A number, never a
// text: it is formatted for display only (minimumPriceFormat).
QString freshMinimumPrice();
// Display format of PRECO_MINIMO wherever a statement returns it.
FieldFormat minimumPriceFormat();

} // namespace sales::fragments
