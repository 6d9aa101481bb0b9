#pragma once
#include "db/ClientDataSet.h"

#include <QStringList>

namespace db {

// Each named field gets exactly `flags` and stops being required. Windows
// pass no flags for joined or computed columns so that the provider never
// writes them. Throws DbError for a field the dataset does not have.
void SetFlagField(ClientDataSet& ds, const QStringList& fields, ProviderFlags flags);

// The key field gets InUpdate, InWhere and InKey; every other field loses
// InWhere and keeps its other flags, so rows are identified by the key alone.
void SetFlagKey(ClientDataSet& ds, const QString& keyField);

} // namespace db
