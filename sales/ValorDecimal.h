#pragma once
#include "db/Decimal.h"

#include <QMetaType>
#include <QVariant>

#include <optional>
#include <stdexcept>

// A value read from the database or a dataset as an exact decimal, one rule
// for every price rule that reads one:
//   null (or no value)  0;
//   a Decimal           as it is;
//   a whole number      exactly;
//   a double            its shortest decimal text (0.1 is 0.1, 1e-05 is
//                       0.00001), never its binary expansion;
//   text                read as a number, blanks around it ignored. Text
//                       that is no number is 0 by default; with
//                       TextoInvalido::Erro it throws std::invalid_argument,
//                       for readers whose columns are numbers by contract.
namespace sales {

enum class TextoInvalido { Zero, Erro };

inline db::Decimal decimalDeValor(const QVariant& v, TextoInvalido seInvalido = TextoInvalido::Zero)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return db::Decimal::fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return db::Decimal::fromDouble(v.toDouble());
    default: {
        const QString texto = v.toString().trimmed();
        if (seInvalido == TextoInvalido::Erro)
            return db::Decimal::fromString(texto);
        return db::Decimal::tryParse(texto).value_or(db::Decimal());
    }
    }
}

// The whole part (toward zero) of decimalDeValor(v).
inline qint64 inteiroDeValor(const QVariant& v, TextoInvalido seInvalido = TextoInvalido::Zero)
{
    return decimalDeValor(v, seInvalido).toInt64Truncated();
}

// An identifier that may be absent: nothing for null, else inteiroDeValor(v).
inline std::optional<qint64> idDeValor(const QVariant& v, TextoInvalido seInvalido = TextoInvalido::Zero)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return inteiroDeValor(v, seInvalido);
}

} // namespace sales
