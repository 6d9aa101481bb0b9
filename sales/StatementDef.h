#pragma once
#include <QString>

#include <QStringList>

namespace sales {

// One named statement of the call session: `name` is the dataset stem as the
// windows know it ("Q_Cliente"); `sql` keeps its :NAME parameters, which the
// query binds by name (letter case ignored). Every parameter must be given a
// value at each open, except the `optional` ones, which read null unless given.
struct StatementDef {
    QString name;
    QString sql;
    QStringList optional = {};
};

} // namespace sales
