/*
 * Checks and formats CPF and CNPJ numbers. valoresDe reduces a text to one integer per significant
 * character, skipping the allowed separators and refusing any other character. Weighted sums of
 * those values go through checkDigit, and the results are compared with the last two characters.
 * NormalizaCNPJ and the Formata functions keep only the significant characters and rebuild the
 * punctuated form only when exactly the expected count remains.
 */
#include "framework/ValidaDocumento.h"

#include <vector>

namespace fw {

namespace {

bool digito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool letra(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// The values of the significant characters of `text` (digits, and letters
// when `letras`), or false when a character outside `allowed` appears.
bool valoresDe(const QString& text, const QString& allowed, bool letras, std::vector<int>& valores)
{
    valores.clear();
    // A letter counts as its upper-case code minus '0', so 'a' and 'A' both give 17. Any character
    // that is neither significant nor allowed stops the scan with false.
    for (QChar c : text) {
        if (digito(c) || (letras && letra(c)))
            valores.push_back(c.toUpper().unicode() - '0');
        else if (!allowed.contains(c))
            return false;
    }
    return true;
}

// Returns the remainder of the weighted sum by 11, with a remainder of 10 read as 0. For example,
// sum 285 gives 285 % 11 = 10, so the digit is 0.
int checkDigit(int sum)
{
    return (sum % 11) % 10;
}

} // namespace

bool CaractereCNPJ(QChar c)
{
    return digito(c) || letra(c);
}

bool ValidaCNPJ(const QString& text)
{
    std::vector<int> d;
    if (!valoresDe(text, QStringLiteral(" -./"), true, d))
        return false;
    if (d.empty())
        return true;
    if (d.size() != 14)
        return false;
    // The check digits themselves are never letters.
    if (d[12] > 9 || d[13] > 9)
        return false;
    // w1 weighs the twelve leading characters for the first check digit. w2 weighs thirteen, so
    // the first check digit itself takes part in the second.
    static const int w1[12] = {6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    static const int w2[13] = {5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    int s1 = 0, s2 = 0;
    for (int i = 0; i < 12; ++i)
        s1 += d[std::size_t(i)] * w1[i];
    for (int i = 0; i < 13; ++i)
        s2 += d[std::size_t(i)] * w2[i];
    return d[12] == checkDigit(s1) && d[13] == checkDigit(s2);
}

bool ValidaCPF(const QString& text)
{
    std::vector<int> d;
    if (!valoresDe(text, QStringLiteral(" -."), false, d))
        return false;
    if (d.empty())
        return true;
    if (d.size() != 11)
        return false;
    // Worked example "123.456.789-09": s1 = 1·1 + 2·2 + … + 9·9 = 285, so dv1 = 0. s2 = 1·2 + 2·3
    // + … + 8·9 = 240, plus 9·0, which gives 240 % 11 = 9. Both match the final "09".
    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (i + 1) * d[std::size_t(i)];
    const int dv1 = checkDigit(s1);
    int s2 = 0;
    for (int i = 1; i < 9; ++i)
        s2 += i * d[std::size_t(i)];
    s2 += 9 * dv1;
    return d[9] == dv1 && d[10] == checkDigit(s2);
}

QString NormalizaCNPJ(const QString& text)
{
    QString s;
    s.reserve(14);
    // Any character other than an ASCII digit or letter is dropped, not only the usual
    // punctuation.
    for (QChar c : text)
        if (CaractereCNPJ(c))
            s.append(c.toUpper());
    return s;
}

QString FormataCNPJ(const QString& text)
{
    const QString s = NormalizaCNPJ(text);
    // With any other count, the text is returned trimmed and upper-cased but otherwise as typed,
    // so a partial number is never padded or cut.
    if (s.size() != 14)
        return text.trimmed().toUpper();
    return s.left(2) + u'.' + s.mid(2, 3) + u'.' + s.mid(5, 3) + u'/' + s.mid(8, 4) + u'-' + s.mid(12, 2);
}

QString FormataCPF(const QString& text)
{
    QString s;
    for (QChar c : text)
        if (digito(c))
            s.append(c);
    // Letters and other characters are dropped before counting. A text with exactly eleven digits
    // is formatted even if it also held other characters.
    if (s.size() != 11)
        return text.trimmed();
    return s.left(3) + u'.' + s.mid(3, 3) + u'.' + s.mid(6, 3) + u'-' + s.mid(9, 2);
}

} // namespace fw
