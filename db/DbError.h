#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// One exception type for everything the database (or this layer) refuses.
// `message()` is the database's own text, shown to the user unchanged;
// `sqlState()` lets callers test business errors (e.g. "VL001") without
// parsing message positions; `detail()` is the server's detail text, where
// some ERP routines put the facts of a refusal for programs to read.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& sqlState = {}, const QString& detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_detail(detail) {}
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }
    const QString& detail() const { return m_detail; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_detail;
};

} // namespace db
