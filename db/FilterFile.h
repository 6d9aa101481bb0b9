#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace db {

// The per-user file that remembers the filter check boxes of each window
// ("FiltrosTelemarketing.ini"): one section per window class, one line per
// check box, CR LF, 8-bit text.
//
// Where it lives and what is trusted: the file sits in the user's own
// configuration folder (made with mode 0700), never in the shared temporary
// folder, so agents on one machine never share, block or plant it. Only a
// regular file of at most kMaxBytes is read; it is opened without following
// a symbolic link and without waiting on a pipe. Anything else at its place
// is refused (restoring finds nothing) and replaced by the next save. A save
// writes a new file beside it and renames it into place: a link at the
// file's place is replaced, never written through, and a failure half-way
// leaves the previous file whole.
class FilterFile {
public:
    struct State {
        QString component;
        bool checked = false;
    };

    // A filter file holds a few lines per window: anything larger is not one.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // The entry at the file's path is not a file this class reads.
    class Refused : public std::runtime_error {
    public:
        enum Reason { Link, NotRegular, TooLarge };
        Refused(Reason reason, const QString& path);
        Reason reason() const { return m_reason; }

    private:
        Reason m_reason;
    };

    // The user's own file: <configuration folder>/VELNO/Telemarketing/
    // FiltrosTelemarketing.ini (XDG_CONFIG_HOME, or ~/.config). Empty when
    // the system names no such folder (then saving and restoring fail).
    static QString defaultPath();

    // The user's own file; the first save creates its folders (mode 0700).
    FilterFile();
    // A given file; its folder must exist.
    explicit FilterFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Saves the states into the class's section, creating file or section
    // as needed; other sections are kept byte for byte. Returns false for an
    // empty list or when the file cannot be written (never throws).
    bool save(const QString& className, const QList<State>& states) const;

    // Restores: calls `apply` for each listed component whose line is found
    // and readable; returns true when the class's section exists.
    bool restore(const QString& className, const QStringList& components,
                 const std::function<void(const QString&, bool)>& apply) const;

    // The bytes of the file at `path`, or nothing when there is no file.
    // Throws Refused for a symbolic link, anything but a regular file, or a
    // file larger than kMaxBytes; std::runtime_error when it cannot be read.
    static std::optional<QByteArray> readBytes(const QString& path);

    // Pieces of the format, exposed for tests.
    static QString line(const State& s);
    static std::optional<bool> parseState(const QString& line);

private:
    QString m_path;
    bool m_makeFolder = false;
};

} // namespace db
