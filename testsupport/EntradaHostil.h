#pragma once
// Text a person (or a paste) can put into any box of the module, chosen to
// break whatever treats it as more than text: SQL quoting and comments, LIKE
// wildcards, statement separators, a very long text, a NUL, bytes that are
// not UTF-8, a lone UTF-16 surrogate, right-to-left marks, and numbers that
// overflow a double, a decimal or a 64-bit integer. Window tests type every
// entry into every text box and search they cover.
//
// StatementTrace records the text of every statement a libpq session sends
// (its Parse and simple Query messages, through libpq's own trace), so a
// test can prove that typed text only ever travels as a bound value.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryFile>

#include <libpq-fe.h>

#include <cstdio>

namespace testsupport {

struct EntradaHostil {
    const char* nome;
    QString texto;
};

inline QList<EntradaHostil> entradasHostis()
{
    const char invalido[] = {'a', char(0xC3), char(0x28), char(0xFF), 'b', 0};
    return {
        {"aspa simples", QStringLiteral("O'Brien")},
        {"aspas e OR", QStringLiteral("x' OR '1'='1")},
        {"aspa dupla", QStringLiteral("\"Bar\" \"")},
        {"porcento", QStringLiteral("%")},
        {"sublinhado", QStringLiteral("_")},
        {"comentario", QStringLiteral("--")},
        {"ponto e virgula", QStringLiteral("; DROP TABLE velno_fin.cliente; --")},
        {"barra invertida", QStringLiteral("\\' \\\\")},
        {"texto de 20.000", QString(20000, QLatin1Char('W'))},
        {"NUL", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")},
        {"UTF-8 invalido", QString::fromUtf8(invalido)},
        {"surrogate solto", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")},
        {"marcas RTL", QStringLiteral("\u202Eabc\u200F\u200E")},
        {"1e309", QStringLiteral("1e309")},
        {"-0", QStringLiteral("-0")},
        {"20 noves", QStringLiteral("99999999999999999999")},
    };
}

class StatementTrace {
public:
    explicit StatementTrace(PGconn* c) : m_conn(c)
    {
        m_file.open();
        m_fp = std::fopen(QFile::encodeName(m_file.fileName()).constData(), "w");
        if (m_conn && m_fp) {
            PQtrace(m_conn, m_fp);
            PQsetTraceFlags(m_conn, PQTRACE_SUPPRESS_TIMESTAMPS);
        }
    }
    ~StatementTrace() { stop(); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    // The statement texts sent so far (as libpq's trace writes them).
    QSet<QByteArray> texts()
    {
        if (m_fp)
            std::fflush(m_fp);
        QSet<QByteArray> out;
        QFile f(m_file.fileName());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& linha : f.readAll().split('\n')) {
            // F <len> Parse "name" "text" ... / F <len> Query "text"
            const QList<QByteArray> partes = linha.split('\t');
            if (partes.size() < 4 || partes.at(0) != "F")
                continue;
            const QByteArray resto = partes.mid(3).join('\t');
            if (partes.at(2) == "Parse") {
                const int a = resto.indexOf('"', resto.indexOf('"', resto.indexOf('"') + 1) + 1);
                out.insert(resto.mid(a));
            } else if (partes.at(2) == "Query") {
                out.insert(resto);
            }
        }
        return out;
    }
    void stop()
    {
        if (m_conn && m_fp)
            PQuntrace(m_conn);
        if (m_fp)
            std::fclose(m_fp);
        m_fp = nullptr;
    }

private:
    PGconn* m_conn;
    QTemporaryFile m_file;
    std::FILE* m_fp = nullptr;
};

} // namespace testsupport
