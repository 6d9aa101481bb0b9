// CPF and CNPJ check digits.
#include "framework/ValidaDocumento.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Case {
    const char* text;
    bool valid;
};

TEST(ValidaCPF, Cases)
{
    const Case cases[] = {
        {"123.456.789-09", true},
        {"12345678909", true},
        {" 123 456 789 09 ", true},
        {"123.456.789-00", false},  // wrong check digits
        {"123.456.789-19", false},  // second digit wrong
        {"123.456.789-08", false},
        {"111.111.111-11", true},   // repeated digits are not refused
        {"000.000.000-00", true},
        {"529.982.247-25", true},
        {"529.982.247-26", false},
        {"123.456.789/09", false},  // '/' is refused in a CPF
        {"123,456,789-09", false},  // other punctuation too
        {"12345678909a", false},
        {"1234567890", false},      // 10 digits
        {"123456789090", false},    // 12 digits
        {"", true},                 // no digits: passes
        {"  ", true},
        {"..-", true},
        {"١٢٣", false},             // digits of other scripts are not digits here
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ValidaCPF(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(ValidaCNPJ, Cases)
{
    const Case cases[] = {
        {"11.222.333/0001-81", true},
        {"11222333000181", true},
        {"11 222 333 0001 81", true},
        {"11.222.333/0001-80", false},
        {"11.222.333/0001-71", false},
        {"11.222.333/0001-8", false},   // 13 digits
        {"11.222.333/0001-811", false}, // 15 digits
        {"11.444.777/0001-61", true},
        {"00.000.000/0000-00", true},   // repeated digits are not refused
        {"11.222.333|0001-81", false},
        {"11,222,333/0001-81", false},
        {"", true},
        {" / - . ", true},
        // Alphanumeric CNPJs: the published example, lower case read as
        // upper, check digits numeric.
        {"12.ABC.345/01DE-35", true},
        {"12ABC34501DE35", true},
        {"12.abc.345/01de-35", true},
        {"12.ABC.345/01DE-34", false},
        {"12.ABC.345/01DE-45", false},
        {"12.ABD.345/01DE-35", false},  // one letter changed
        {"12.ABC.345/01DE-3A", false},  // a letter where a check digit goes
        {"12.ABC.345/01DE-3", false},   // 13 characters
        {"12.ÁBC.345/01DE-35", false},  // letters outside A-Z are refused
        {"12.ABC.345/01DE_35", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ValidaCNPJ(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// The published rule, written independently of the module's: value = code
// minus 48, weights 2..9 from the right, remainder below 2 gives 0, else
// 11 minus the remainder.
QString digitosPublicados(const QString& base12)
{
    QString s = base12;
    for (int n = 0; n < 2; ++n) {
        int soma = 0, peso = 2;
        for (int i = int(s.size()) - 1; i >= 0; --i) {
            soma += (s[i].unicode() - 48) * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int r = soma % 11;
        s.append(QChar(u'0' + (r < 2 ? 0 : 11 - r)));
    }
    return s.right(2);
}

// Generated numbers in both forms: each valid as written, punctuated and
// in lower case; each with either check digit wrong refused; the written
// form and the compared form as expected.
TEST(ValidaCNPJ, GeneratedNumbersBothForms)
{
    std::mt19937 gen(20260701);
    const QString numerico = QStringLiteral("0123456789");
    const QString alfanumerico = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (const QString* alfabeto : {&numerico, &alfanumerico}) {
        for (int n = 0; n < 200; ++n) {
            QString base;
            for (int i = 0; i < 12; ++i)
                base.append(alfabeto->at(int(gen() % unsigned(alfabeto->size()))));
            const QString cnpj = base + digitosPublicados(base);
            SCOPED_TRACE(cnpj.toStdString());
            const QString escrito = cnpj.left(2) + u'.' + cnpj.mid(2, 3) + u'.' + cnpj.mid(5, 3) + u'/'
                                    + cnpj.mid(8, 4) + u'-' + cnpj.right(2);
            EXPECT_TRUE(fw::ValidaCNPJ(cnpj));
            EXPECT_TRUE(fw::ValidaCNPJ(escrito));
            EXPECT_TRUE(fw::ValidaCNPJ(escrito.toLower()));
            for (int pos : {12, 13}) {
                QString errado = cnpj;
                errado[pos] = QChar(u'0' + (errado[pos].unicode() - u'0' + 1) % 10);
                EXPECT_FALSE(fw::ValidaCNPJ(errado)) << errado.toStdString();
            }
            EXPECT_EQ(fw::FormataCNPJ(cnpj.toLower()), escrito);
            EXPECT_EQ(fw::NormalizaCNPJ(escrito.toLower()), cnpj);
        }
    }
}

TEST(ValidaCNPJ, WrittenAndComparedForms)
{
    EXPECT_EQ(fw::FormataCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(fw::FormataCNPJ(QStringLiteral(" 12abc34501de35 ")), QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(fw::FormataCNPJ(QStringLiteral(" 12abc ")), QStringLiteral("12ABC")); // incomplete: as typed, upper case
    EXPECT_EQ(fw::NormalizaCNPJ(QStringLiteral("12.abc.345/01de-35")), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(fw::FormataCPF(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(fw::FormataCPF(QStringLiteral("1234")), QStringLiteral("1234"));
    // A CPF never takes letters.
    EXPECT_FALSE(fw::ValidaCPF(QStringLiteral("123.456.78A-09")));
}

} // namespace
