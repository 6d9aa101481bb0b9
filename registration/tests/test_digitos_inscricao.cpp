// The check digits of state registration numbers: a published example of
// every state (as people write them, with punctuation) passes, the same
// number with its last digit changed is refused, as are numbers of the wrong
// length or prefix.
#include "registration/DigitosInscricao.h"

#include <QSet>
#include <gtest/gtest.h>

using registration::DigitosInscricao;
using Situacao = DigitosInscricao::Situacao;

namespace {

struct Exemplo {
    const char* uf;
    const char* inscricao;
    int digito = 1; // where a check digit is, counted from the end
};

// One or two valid numbers per state (both formats where a state has two).
const Exemplo kValidas[] = {
    {"AC", "01.004.823/001-12"}, {"AL", "24000004-8"},        {"AP", "03.012.345-9"},
    {"AM", "04.145.871-0"},      {"BA", "123456-63"},         {"BA", "612345-57"},
    {"BA", "1000003-06"},        {"CE", "06000001-5"},        {"DF", "07.300001.001-09"},
    {"ES", "99999999-0"},        {"GO", "10.987.654-7"},      {"MA", "12000038-5"},
    {"MT", "0013000001-9"},      {"MS", "28312345-1"},        {"MG", "062.307.904/0081"},
    {"PA", "15-999999-5"},       {"PB", "06000001-5"},        {"PR", "123.45678-50"},
    {"PE", "0321418-40"},        {"PE", "18.1.001.0000004-9"}, {"PI", "01234567-9"},
    {"RJ", "99.999.99-3"},       {"RN", "20.040.040-1"},      {"RN", "20.0.040.040-0"},
    {"RS", "224/3658792"},       {"RO", "0000000062521-3"},   {"RO", "101.62521-3"},
    {"RR", "24006628-1"},        {"SC", "251.040.852"},       {"SP", "110.042.490.114"},
    {"SP", "P-01100424.3/002", 5},  {"SE", "27123456-3"},        {"TO", "29.01.022783-6"},
    {"TO", "29.022783-6"},
};

// The same number with a check digit moved by one.
QString digitoTrocado(const QString& s, int doFim)
{
    QString r = s;
    const int i = int(r.size()) - doFim;
    r[i] = QChar(u'0' + (r[i].digitValue() + 1) % 10);
    return r;
}

TEST(DigitosInscricao, EveryStatesPublishedExamplePassesAndFailsWithAnotherCheckDigit)
{
    QSet<QString> estados;
    for (const Exemplo& e : kValidas) {
        const QString uf = QString::fromLatin1(e.uf);
        const QString ie = QString::fromUtf8(e.inscricao);
        estados << uf;
        SCOPED_TRACE((uf + u' ' + ie).toStdString());
        const auto ok = DigitosInscricao::confere(uf, ie);
        EXPECT_EQ(ok.situacao, Situacao::Valida) << ok.motivo.toStdString();
        const auto trocado = DigitosInscricao::confere(uf, digitoTrocado(ie, e.digito));
        EXPECT_EQ(trocado.situacao, Situacao::Invalida);
        EXPECT_EQ(trocado.motivo, QStringLiteral("o dígito verificador não confere"));
    }
    EXPECT_EQ(estados.size(), 27);
}

// Numbers refused for their form before any digit is weighed, and numbers
// whose first check digit alone is wrong (states with two).
TEST(DigitosInscricao, WrongLengthPrefixOrFirstCheckDigitIsRefusedWithItsReason)
{
    const struct {
        const char* uf;
        const char* inscricao;
        const char* motivo;
    } casos[] = {
        {"SP", "110.042.490.11", "deve ter 12 dígitos"},
        {"SP", "110.042.491.114", "o dígito verificador não confere"}, // the ninth digit
        {"MG", "062.307.904/0091", "o dígito verificador não confere"},
        {"PR", "123.45678-60", "o dígito verificador não confere"},
        {"AC", "02.004.823/001-12", "deve começar por 01"},
        {"AL", "24100004-8", "o terceiro dígito (tipo de empresa) deve ser 0, 3, 5, 7 ou 8"},
        {"RR", "25006628-1", "deve começar por 24"},
        {"BA", "1234567", "tem 7 dígitos"},
        {"BA", "123456789-0", "deve ter 8 ou 9 dígitos"},
        {"RJ", "99.999.99A-3", "só pode ter algarismos"},
        {"SC", "", "não foi informada"},
        {"TO", "29.04.022783-6", "o terceiro e o quarto dígitos devem ser 01, 02, 03 ou 99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.inscricao);
        const auto r = DigitosInscricao::confere(QString::fromLatin1(c.uf), QString::fromUtf8(c.inscricao));
        EXPECT_EQ(r.situacao, Situacao::Invalida);
        EXPECT_EQ(r.motivo, QString::fromUtf8(c.motivo));
    }
}

// "ISENTO" is not a number: it passes as exempt in any case and
// punctuation; an unknown state has no rule here (the lookup decides).
TEST(DigitosInscricao, ExemptPassesAndAnUnknownStateIsLeftToTheLookup)
{
    EXPECT_EQ(DigitosInscricao::confere(QStringLiteral("SP"), QStringLiteral("Isento")).situacao, Situacao::Isenta);
    EXPECT_EQ(DigitosInscricao::confere(QStringLiteral("go"), QStringLiteral(" ISENTO ")).situacao, Situacao::Isenta);
    EXPECT_FALSE(DigitosInscricao::confere(QStringLiteral("SP"), QStringLiteral("isento")).recusada());
    EXPECT_EQ(DigitosInscricao::confere(QStringLiteral("XX"), QStringLiteral("100000001")).situacao, Situacao::SemRegra);
    EXPECT_EQ(DigitosInscricao::confere(QStringLiteral(" sp "), QStringLiteral("110042490114")).situacao, Situacao::Valida);
    EXPECT_EQ(DigitosInscricao::mensagem(QStringLiteral("sp"), QStringLiteral("110.042.490.115"),
                                         DigitosInscricao::confere(QStringLiteral("SP"), QStringLiteral("110.042.490.115"))),
              QStringLiteral("Inscrição Estadual \"110.042.490.115\" inválida para SP: o dígito verificador não confere. "
                             "A consulta ao site do Estado não foi feita."));
}

} // namespace
