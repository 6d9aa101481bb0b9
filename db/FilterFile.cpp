#include "FilterFile.h"
#include "SharedRoutines.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcFilterFile, "velno.filterfile")

namespace db {

namespace {

const QString kFileName = QStringLiteral("FiltrosTelemarketing.ini");

QString opening(const QString& cls) { return u'<' + cls + u'>'; }
QString closing(const QString& cls) { return QStringLiteral("</") + cls + u'>'; }
const QString kComponentes = QStringLiteral("<componentes>");
const QString kFimComponentes = QStringLiteral("</componentes>");

// Lines as the file holds them: CR LF, LF or a lone CR all end a line.
bool load(const QString& path, QStringList& lines)
{
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    const QString text = QString::fromLatin1(f.readAll());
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
    return true;
}

void store(const QString& path, const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toLatin1();
        out += "\r\n";
    }
    // Written through a temporary file and renamed, so a failure half-way
    // never leaves other windows' sections truncated.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw std::runtime_error(f.errorString().toStdString());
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

QString FilterFile::defaultPath()
{
    return PastaTemporaria() + QDir::separator() + kFileName;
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
        QStringList lines;
        load(m_path, lines);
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
        QStringList lines;
        if (!load(m_path, lines))
            return false;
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
