#include "db/FilterFile.h"
#include "db/SharedRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFilterFile, "velno.filterfile")

namespace db {

namespace {

const QString kFileName = QStringLiteral("FiltrosTelemarketing.ini");

QString opening(const QString& cls) { return u'<' + cls + u'>'; }
QString closing(const QString& cls) { return QStringLiteral("</") + cls + u'>'; }
const QString kComponentes = QStringLiteral("<componentes>");
const QString kFimComponentes = QStringLiteral("</componentes>");

const QString kFolder = QStringLiteral("VELNO/Telemarketing");

// The system's reason for the last failed call, read before anything else
// can overwrite errno.
[[noreturn]] void failErrno(const char* what, const QByteArray& path)
{
    const int err = errno;
    throw std::runtime_error(std::string(what) + " " + path.toStdString() + ": " + std::strerror(err));
}

[[noreturn]] void failErrno(const char* what, const QString& path)
{
    const int err = errno;
    const QByteArray name = QFile::encodeName(path);
    errno = err;
    failErrno(what, name);
}

// Closes a descriptor on every way out.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Lines as the file holds them: CR LF, LF or a lone CR all end a line.
QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    const QString text = QString::fromLatin1(bytes);
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(cur);
            cur.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        lines.append(cur);
    return lines;
}

// Written to a new file in the same folder and renamed over the old name:
// rename replaces whatever entry is there (a link included) instead of
// following it, and a failure half-way never leaves other windows' sections
// truncated.
void store(const QString& path, const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toLatin1();
        out += "\r\n";
    }
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)}; // mode 0600, never an existing entry
    if (f.fd < 0)
        failErrno("cannot create a file beside", path);
    bool done = false;
    const auto removeTemp = qScopeGuard([&] {
        if (!done)
            ::unlink(temp.constData());
    });
    for (qsizetype at = 0; at < out.size();) {
        const ssize_t n = ::write(f.fd, out.constData() + at, size_t(out.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failErrno("cannot write", temp);
        at += n;
    }
    if (::fsync(f.fd) != 0)
        failErrno("cannot write", temp);
    if (::close(std::exchange(f.fd, -1)) != 0)
        failErrno("cannot write", temp);
    if (::rename(temp.constData(), target.constData()) != 0)
        failErrno("cannot replace", path);
    done = true;
}

// The user's folder for the file: every missing level is made with mode
// 0700; the folder must be a directory of this user.
void makeOwnFolder(const QString& folder)
{
    if (folder.isEmpty())
        throw std::runtime_error("the system names no configuration folder for this user");
    const QStringList parts = QDir::cleanPath(folder).split(u'/');
    QString at;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += (i ? QStringLiteral("/") : QString()) + parts[i];
        if (at.isEmpty())
            continue; // the root of an absolute path
        const QByteArray name = QFile::encodeName(at);
        struct stat st;
        if (::stat(name.constData(), &st) == 0)
            continue;
        if (errno != ENOENT || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST))
            failErrno("cannot create the folder", at);
    }
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        failErrno("cannot read the folder", folder);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw std::runtime_error(QFile::encodeName(folder).toStdString() + " is not a folder of this user");
}

struct Section {
    int start = -1;
    int end = -1; // the closing line, or the last line that still belongs
};

// The section's bounds. A closing line missing or placed before the opening
// one is treated as ending the section at the next section's opening line
// (or the file's end), so a damaged file never lets one window's lines be
// matched inside another window's section.
Section locate(const QStringList& lines, const QString& cls)
{
    Section s;
    s.start = LocalizaNaLista(lines, opening(cls), -1, -1);
    if (s.start < 0)
        return s;
    s.end = LocalizaNaLista(lines, closing(cls), -1, -1);
    if (s.end < s.start) {
        s.end = int(lines.size()) - 1;
        for (int i = s.start + 1; i < lines.size(); ++i) {
            const QString t = lines[i].trimmed();
            if (t.startsWith(u'<') && !t.startsWith(QStringLiteral("</")) && t != kComponentes
                && !t.startsWith(QStringLiteral("<componente "))) {
                s.end = i - 1;
                break;
            }
        }
    }
    return s;
}

// First line of the section that carries the component: the exact
// ">name</componente>" form first, so "ckbA" never captures "ckbAB"'s line,
// then any line containing the name.
int findComponent(const QStringList& lines, const Section& s, const QString& name)
{
    const QString exact = u'>' + name + QStringLiteral("</componente>");
    for (int i = s.start; i <= s.end && i < lines.size(); ++i)
        if (lines[i].contains(exact))
            return i;
    return LocalizaNaLista(lines, name, s.start, s.end);
}

} // namespace

FilterFile::Refused::Refused(Reason reason, const QString& path)
    : std::runtime_error(QFile::encodeName(path).toStdString()
                         + (reason == Link         ? " is a symbolic link"
                            : reason == NotRegular ? " is not a regular file"
                                                   : " is larger than a filter file can be (1 MB)")),
      m_reason(reason)
{
}

QString FilterFile::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : base + u'/' + kFolder + u'/' + kFileName;
}

FilterFile::FilterFile() : m_path(defaultPath()), m_makeFolder(true) {}

std::optional<QByteArray> FilterFile::readBytes(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A first look without opening: a pipe or a device is never opened.
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        failErrno("cannot read", path);
    }
    if (S_ISLNK(st.st_mode))
        throw Refused(Refused::Link, path);
    if (!S_ISREG(st.st_mode))
        throw Refused(Refused::NotRegular, path);
    if (st.st_size > kMaxBytes)
        throw Refused(Refused::TooLarge, path);
    // The entry may have been swapped since: open without following a link
    // or waiting on a pipe, and check again what was opened.
    Fd f{::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw Refused(Refused::Link, path);
        if (errno == ENXIO)
            throw Refused(Refused::NotRegular, path);
        failErrno("cannot read", path);
    }
    if (::fstat(f.fd, &st) != 0)
        failErrno("cannot read", path);
    if (!S_ISREG(st.st_mode))
        throw Refused(Refused::NotRegular, path);
    if (st.st_size > kMaxBytes)
        throw Refused(Refused::TooLarge, path);
    // Read at most one byte past the cap, so a file growing meanwhile is
    // refused rather than read without end.
    QByteArray bytes(kMaxBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failErrno("cannot read", path);
        if (n == 0)
            break;
        got += n;
    }
    if (got > kMaxBytes)
        throw Refused(Refused::TooLarge, path);
    bytes.truncate(got);
    return bytes;
}

QString FilterFile::line(const State& s)
{
    return QStringLiteral("componente valor=\"%1\">%2</componente>")
        .arg(s.checked ? QStringLiteral("-1") : QStringLiteral("0"), s.component);
}

std::optional<bool> FilterFile::parseState(const QString& line)
{
    const qsizetype a = line.indexOf(QStringLiteral("=\""));
    if (a < 0)
        return std::nullopt;
    const qsizetype b = line.indexOf(QStringLiteral("\">"), a + 2);
    if (b < 0)
        return std::nullopt;
    const QString v = line.mid(a + 2, b - a - 2).trimmed();
    if (v.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(v, &ok);
    if (!ok)
        return std::nullopt;
    return d != 0;
}

bool FilterFile::save(const QString& className, const QList<State>& states) const
{
    if (states.isEmpty())
        return false;
    try {
        if (m_path.isEmpty())
            throw std::runtime_error("the system names no configuration folder for this user");
        if (m_makeFolder)
            makeOwnFolder(QFileInfo(m_path).path());
        QStringList lines;
        try {
            if (const auto bytes = readBytes(m_path))
                lines = splitLines(*bytes);
        } catch (const Refused& e) {
            // Not a filter file of ours: the new file takes its place.
            qCWarning(lcFilterFile) << "replacing what is not a filter file:" << e.what();
        }
        Section s = locate(lines, className);
        if (s.start < 0) {
            lines << opening(className) << kComponentes;
            for (const State& st : states)
                lines << line(st);
            lines << kFimComponentes << closing(className);
        } else {
            for (const State& st : states) {
                const int at = findComponent(lines, s, st.component);
                if (at >= 0) {
                    lines[at] = line(st);
                    continue;
                }
                int insertAt = -1;
                for (int i = s.start; i <= s.end && i < lines.size(); ++i)
                    if (lines[i].contains(kFimComponentes)) { insertAt = i; break; }
                if (insertAt < 0)
                    insertAt = std::min(int(lines.size()), s.end + 1);
                lines.insert(insertAt, line(st));
                ++s.end;
            }
        }
        store(m_path, lines);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcFilterFile) << "could not save filters of" << className << "in" << m_path << ":" << e.what();
        return false;
    }
}

bool FilterFile::restore(const QString& className, const QStringList& components,
                         const std::function<void(const QString&, bool)>& apply) const
{
    if (components.isEmpty())
        return false;
    try {
        if (m_path.isEmpty())
            throw std::runtime_error("the system names no configuration folder for this user");
        const auto bytes = readBytes(m_path);
        if (!bytes)
            return false;
        const QStringList lines = splitLines(*bytes);
        const Section s = locate(lines, className);
        if (s.start < 0)
            return false;
        for (const QString& name : components) {
            const int at = findComponent(lines, s, name);
            if (at < 0)
                continue;
            const auto state = parseState(lines[at]);
            if (!state) {
                qCWarning(lcFilterFile) << "unreadable state for" << name << "in" << m_path;
                continue;
            }
            try {
                apply(name, *state);
            } catch (const std::exception& e) {
                qCWarning(lcFilterFile) << "could not restore" << name << ":" << e.what();
            }
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcFilterFile) << "could not read filters of" << className << "from" << m_path << ":" << e.what();
        return false;
    }
}

} // namespace db
