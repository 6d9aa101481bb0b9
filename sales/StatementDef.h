#pragma once
#include <QString>

#include <QList>
#include <QStringList>

namespace sales {

// One named statement of the call session: `name` is the dataset stem as the
// windows know it ("Q_Cliente"); `sql` keeps its :NAME parameters, which the
// query binds by name (letter case ignored). Every parameter must be given a
// value at each open, except the `optional` ones, which read null unless given.
// `formats` are the display formats of its columns: they live beside the
// statement and nowhere else.
// Display format of one field ("#,##0.00"), set each time the dataset opens.
struct FieldFormat {
    QString field;
    QString format;
};

struct StatementDef {
    QString name;
    QString sql;
    QStringList optional = {};
    QList<FieldFormat> formats = {};
};

// The statement of that name in a catalogue (letter case ignored); an empty
// definition when the catalogue has none.
inline StatementDef findStatement(const QList<StatementDef>& catalogue, const QString& name)
{
    for (const StatementDef& s : catalogue)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}

} // namespace sales
