#include "framework/ValidaDocumento.h"

#include <vector>

namespace fw {

namespace {

// The digits of `text`, or false when a character outside `allowed` and the
// digits appears.
bool digitsOf(const QString& text, const QString& allowed, std::vector<int>& digits)
{
    digits.clear();
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.push_back(c.unicode() - '0');
        else if (!allowed.contains(c))
            return false;
    }
    return true;
}

int checkDigit(int sum)
{
    return (sum % 11) % 10;
}

} // namespace

bool ValidaCNPJ(const QString& text)
{
    std::vector<int> d;
    if (!digitsOf(text, QStringLiteral(" -./"), d))
        return false;
    if (d.empty())
        return true;
    if (d.size() != 14)
        return false;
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
    if (!digitsOf(text, QStringLiteral(" -."), d))
        return false;
    if (d.empty())
        return true;
    if (d.size() != 11)
        return false;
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

} // namespace fw
