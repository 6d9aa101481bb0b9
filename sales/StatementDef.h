#pragma once
#include <QString>

// One named statement of the call session: `name` is the dataset stem as the
// windows know it ("Q_Cliente"); `sql` keeps its :NAME parameters, which the
// query binds by name (letter case ignored).
namespace sales {

struct StatementDef {
    QString name;
    QString sql;
};

} // namespace sales
