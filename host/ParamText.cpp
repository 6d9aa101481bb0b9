#include "host/ParamText.h"

namespace host {

ParamText ParamText::parse(const QByteArray& text)
{
    // The host speaks the system's 8-bit code page; names are ASCII and
    // values (server, user, password) are taken byte for byte as Latin-1.
    const QString s = QString::fromLatin1(text);
    ParamText out;
    qsizetype i = 0;
    while (i <= s.size()) {
        qsizetype j = i;
        while (j < s.size() && s[j] != u'\r' && s[j] != u'\n')
            ++j;
        const QStringView line = QStringView(s).mid(i, j - i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) {
            const QString name = line.left(eq).toString();
            if (!out.contains(name)) {
                out.m_names << name;
                out.m_values << line.mid(eq + 1).toString();
            }
        }
        if (j < s.size() && s[j] == u'\r' && j + 1 < s.size() && s[j + 1] == u'\n')
            ++j;
        i = j + 1;
    }
    return out;
}

QString ParamText::value(const QString& name) const
{
    for (int k = 0; k < m_names.size(); ++k)
        if (m_names[k].compare(name, Qt::CaseInsensitive) == 0)
            return m_values[k];
    return {};
}

bool ParamText::contains(const QString& name) const
{
    for (const QString& n : m_names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace host
