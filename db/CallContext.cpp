/*
 * Backs the single module-wide CallContext: connection() returns the library's connection or
 * throws DbError, and each kind keeps a vector of live instances whose last entry is reported as
 * current.
 */
#include "db/CallContext.h"

#include "db/DbError.h"
#include "db/GlobalLibrary.h"

#include <algorithm>

namespace db {

CallContext& CallContext::module()
{
    static CallContext c;
    return c;
}

Connection& CallContext::connection() const
{
    if (!m_library)
        throw DbError(QStringLiteral("Biblioteca global não carregada."));
    return m_library->DBXConnection();
}

void CallContext::erase(std::type_index kind, void* instance)
{
    auto it = m_live.find(kind);
    if (it == m_live.end())
        return;
    auto& v = it->second;
    // Leaving C from [A, B, C] leaves [A, B], so B becomes current again; a kind or pointer never
    // entered changes nothing.
    v.erase(std::remove(v.begin(), v.end(), instance), v.end());
}

void* CallContext::newest(std::type_index kind) const
{
    auto it = m_live.find(kind);
    return it == m_live.end() || it->second.empty() ? nullptr : it->second.back();
}

} // namespace db
