#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {

// The per-user file that remembers the filter check boxes of each window
// ("FiltrosTelemarketing.ini" in the temporary folder): one section per
// window class, one line per check box, CR LF, 8-bit text.
class FilterFile {
public:
    struct State {
        QString component;
        bool checked = false;
    };

    // Default location: PastaTemporaria + separator + file name (the doubled
    // separator is harmless).
    static QString defaultPath();
    explicit FilterFile(QString path = defaultPath()) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Saves the states into the class's section, creating file or section
    // as needed; other sections are kept byte for byte. Returns false for an
    // empty list or when the file cannot be written (never throws).
    bool save(const QString& className, const QList<State>& states) const;

    // Restores: calls `apply` for each listed component whose line is found
    // and readable; returns true when the class's section exists.
    bool restore(const QString& className, const QStringList& components,
                 const std::function<void(const QString&, bool)>& apply) const;

    // Pieces of the format, exposed for tests.
    static QString line(const State& s);
    static std::optional<bool> parseState(const QString& line);

private:
    QString m_path;
};

} // namespace db
