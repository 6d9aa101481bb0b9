#pragma once
#include "db/Decimal.h"
#include "db/Result.h"

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace db {

class ClientDataSet;
class ColumnStore;

// What the provider does with a field when it writes a row back:
// InUpdate -- the column is written (SET / INSERT list);
// InWhere  -- the column identifies the row when no field has InKey;
// InKey    -- the column is (part of) the key that identifies the row.
enum class ProviderFlag : quint8 { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

inline constexpr ProviderFlags allProviderFlags() { return ProviderFlags(0x7); }

enum class FieldKind : quint8 {
    Data,       // comes from the query (or the dataset's own structure)
    Calculated, // filled by the dataset's onCalcFields for every row, never written
    Internal,   // kept with the row and editable, never read from nor written to the database
};

// Structure of one field. Aggregate, so designated initialisers read well:
//   FieldDef{.name = "VALOR", .type = FieldType::Decimal, .scale = 2}
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;      // texts: declared length when known
    int precision = 0; // decimals
    int scale = 0;     // decimals: places kept; -1 lets each value keep its own
    FieldKind kind = FieldKind::Data;
    QString displayLabel;
    QString displayFormat; // "#,##0.00" etc.; interpreted by the framework
    bool visible = true;
    bool required = false;
    bool readOnly = false;
    // Default: InUpdate | InWhere for data fields, none for the others.
    std::optional<ProviderFlags> providerFlags;
    // Column name in the update table as the server spells it; defaults to
    // the result column's name.
    QString origin;
};

// A field of a ClientDataSet. Values are those of the dataset's current
// record: the edit buffer while editing or inserting, the row being
// calculated inside onCalcFields, otherwise the row under the cursor (null
// when there is none).
//
// asString() gives the text that the filter expression reads back: numbers in
// C notation ("1234.5"), dates dd/mm/yyyy, date-times dd/mm/yyyy hh:mm:ss
// (the time left out at midnight). Display formatting is the framework's.
// The as*() readers give 0 / empty / invalid for a null; isNull() tells.
class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    FieldKind kind() const { return m_def.kind; }
    int index() const { return m_index; }
    int size() const { return m_def.size; }
    int precision() const { return m_def.precision; }
    int scale() const { return m_def.scale; }
    const QString& origin() const { return m_def.origin; }
    const FieldDef& def() const { return m_def; }
    ClientDataSet& dataSet() const { return *m_ds; }

    QString displayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    void setDisplayLabel(const QString& s) { m_def.displayLabel = s; }
    const QString& displayFormat() const { return m_def.displayFormat; }
    void setDisplayFormat(const QString& s) { m_def.displayFormat = s; }
    bool isVisible() const { return m_def.visible; }
    void setVisible(bool v) { m_def.visible = v; }
    bool isRequired() const { return m_def.required; }
    void setRequired(bool v) { m_def.required = v; }
    bool isReadOnly() const { return m_def.readOnly; }
    void setReadOnly(bool v) { m_def.readOnly = v; }
    ProviderFlags providerFlags() const { return *m_def.providerFlags; }
    void setProviderFlags(ProviderFlags f) { m_def.providerFlags = f; }

    bool isNull() const;
    QVariant value() const; // null -> QVariant()
    QVariant oldValue() const; // value before the pending change of the row
    QString asString() const;
    qint64 asInteger() const;
    Decimal asDecimal() const;
    double asDouble() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;

    // Writing needs Edit or Insert state (calculated fields: inside
    // onCalcFields). Values convert to the field's type or the write throws
    // DbError naming the field; decimals round half away from zero to the
    // field's scale. A null QVariant, and an empty text for a non-text field,
    // write null.
    void setValue(const QVariant& v);
    void setNull() { setValue(QVariant()); }
    void setAsString(const QString& s) { setValue(s); }
    void setAsInteger(qint64 v) { setValue(QVariant::fromValue(v)); }
    void setAsDecimal(const Decimal& v) { setValue(QVariant::fromValue(v)); }
    void setAsDouble(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDate(const QDate& v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }

    // Runs before a new value is stored (after conversion); throw to refuse it.
    std::function<void(Field&, const QVariant& newValue)> onValidate;
    // Runs after a new value was stored.
    std::function<void(Field&)> onChange;

private:
    friend class ClientDataSet;
    Field(ClientDataSet* ds, const FieldDef& def, int index);
    ClientDataSet* m_ds;
    FieldDef m_def;
    int m_index;
    bool m_persistent = false;
};

// Cell conversions shared by the dataset and its provider.
namespace cellvalue {
QVariant read(const ColumnStore& s, int row, int col, FieldType type);
QString text(const ColumnStore& s, int row, int col, FieldType type);
// Throws DbError naming `def` when `v` does not fit the field's type.
void write(ColumnStore& s, int row, int col, const FieldDef& def, const QVariant& v);
// Like write() but refuses to round: false when the value cannot be held
// exactly (used to look values up).
bool writeExact(ColumnStore& s, int row, int col, const FieldDef& def, const QVariant& v);
}

} // namespace db
