#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// One exception type for everything the database (or this layer) refuses.
// `message()` is the database's own text, shown to the user unchanged;
// `sqlState()` lets callers test business errors (e.g. "VL001") without
// parsing message positions.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& sqlState = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState) {}
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }

private:
    QString m_message;
    QString m_sqlState;
};

} // namespace db
