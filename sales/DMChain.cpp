/*
 * Ties one statement to a query, a provider over that query and a client dataset named after the
 * statement's stem, and owns all three. Every reopen and execute binds through bindAll: earlier
 * values are cleared, optional parameters are set to null, then the caller's values and the
 * owner's values are set, and finally every parameter is checked as bound. setSql and setStatement
 * close the dataset before swapping the text.
 */
#include "sales/DMChain.h"

#include "db/ClientDataSet.h"
#include "db/Provider.h"
#include "db/Query.h"

#include <QRegularExpression>

namespace sales {

DMChain::DMChain(db::Connection& conn, const StatementDef& def)
    : m_name(def.name),
      m_optional(def.optional),
      m_formats(def.formats),
      m_query(std::make_unique<db::Query>(conn, def.sql)),
      m_provider(std::make_unique<db::Provider>(*m_query)),
      m_cds(std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_") + stemOf(def.name)))
{
    // The dataset reads and writes through the provider, so the provider must outlive it, which
    // the destructor's order ensures.
    m_cds->setProvider(m_provider.get());
}

DMChain::~DMChain()
{
    // The dataset goes first: it still refers to the provider while closing.
    m_cds.reset();
}

QString DMChain::stem() const
{
    return stemOf(m_name);
}

QString DMChain::stemOf(QStringView name)
{
    // The match ignores case and only a leading prefix is removed: "cds_Cliente" gives "Cliente",
    // "Q_CDS_X" gives "CDS_X", and a name with no prefix comes back unchanged.
    static const QRegularExpression prefix(QStringLiteral("^(Q|CDS|DTS|DSP|DS|DST)_"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString s = name.toString();
    s.remove(prefix);
    return s;
}

void DMChain::setSql(const QString& sql)
{
    // A definition with only a name and text leaves the optional parameters and the formats empty.
    setStatement({m_name, sql});
}

void DMChain::setStatement(const StatementDef& def)
{
    m_cds->close();
    m_optional = def.optional;
    m_formats = def.formats;
    m_query->setSql(def.sql);
    bindOwnerParams();
}

void DMChain::setOwnerParams(OwnerParams f)
{
    m_ownerParams = std::move(f);
    bindOwnerParams();
}

void DMChain::bindOwnerParams()
{
    if (!m_ownerParams)
        return;
    const QVariantMap values = m_ownerParams();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (m_query->hasParam(it.key()))
            m_query->setParam(it.key(), it.value());
}

void DMChain::reopen(const QVariantMap& params)
{
    m_cds->close();
    bindAll(params);
    m_cds->open();
}

void DMChain::execute(const QVariantMap& params)
{
    m_cds->close();
    bindAll(params);
    m_query->exec();
}

void DMChain::bindAll(const QVariantMap& params)
{
    // Clearing first means a parameter bound at an earlier open has to be supplied again.
    m_query->unbindParams();
    for (const QString& o : m_optional)
        if (m_query->hasParam(o))
            m_query->setParam(o, QVariant());
    auto bind = [this](const QVariantMap& values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (m_query->hasParam(it.key()))
                m_query->setParam(it.key(), it.value());
    };
    bind(params);
    bindOwnerParams();
    m_query->requireBound();
}

} // namespace sales
