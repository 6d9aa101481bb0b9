// CPF and CNPJ check digits.
#include "framework/ValidaDocumento.h"

#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ValidaCNPJ(QString::fromUtf8(c.text)), c.valid) << c.text;
}

} // namespace
