#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace host {

// The connection parameter text handed over by the host: lines split at
// CR LF, LF or CR; NAME=value (value = everything after the first "=", not
// trimmed); names matched without regard to case; the first line with a
// name wins; a missing name yields an empty value.
class ParamText {
public:
    static ParamText parse(const QByteArray& eightBitText);
    QString value(const QString& name) const;
    bool contains(const QString& name) const;

private:
    QStringList m_names;
    QStringList m_values;
};

} // namespace host
