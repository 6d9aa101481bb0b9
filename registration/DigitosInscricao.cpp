/*
 * Checks a state registration number against the check-digit rule of its state. confere first
 * normalises the text: it drops separators and spaces, uppercases, recognises "ISENTO", and strips
 * SP's rural-producer P. It rejects unknown states, empty input, non-digits and lengths outside 8
 * to 14, then hands the digit list to one per-state function. Those functions share a few helpers:
 * weighted sums, variants of the modulo-11 remainder rule, length and prefix checks, and message
 * builders. Each returns a Conferencia with the situation and, when invalid, the reason text that
 * mensagem puts into the user-facing sentence.
 */
#include "registration/DigitosInscricao.h"

#include <QHash>
#include <QVector>

#include <functional>
#include <initializer_list>

namespace registration {

namespace {

using Digitos = QVector<int>;
using Situacao = DigitosInscricao::Situacao;
using Conferencia = DigitosInscricao::Conferencia;

// The reason shared by every rule whose check digits do not match.
const QString kDigitoNaoConfere = QStringLiteral("o dígito verificador não confere");

// Sum of digits[inicio + i] * pesos[i].
int soma(const Digitos& d, std::initializer_list<int> pesos, int inicio = 0)
{
    // `pesos` must not run past the end of `d`; `at` asserts on out-of-range indexes in debug
    // builds.
    int s = 0;
    int i = inicio;
    for (int p : pesos)
        s += d.at(i++) * p;
    return s;
}

// Weights n, n-1, ..., 2 over the first n-1 digits from `inicio`.
int somaDecrescente(const Digitos& d, int n, int inicio = 0)
{
    int s = 0;
    // Example: n = 9 weighs d[0]..d[7] with 9, 8, ..., 2 and leaves d[8], the check digit, out.
    for (int p = n, i = inicio; p >= 2; --p, ++i)
        s += d.at(i) * p;
    return s;
}

// The common rule: 11 - remainder, 0 when the remainder is 0 or 1.
int modulo11(int s)
{
    // Example: a sum of 101 leaves remainder 2 and gives 9; a sum of 100 leaves remainder 1 and
    // gives 0.
    const int r = s % 11;
    return r <= 1 ? 0 : 11 - r;
}
// 11 - remainder, 0 when that gives 10 or 11.
int modulo11Zero(int s)
{
    const int dv = 11 - s % 11;
    return dv >= 10 ? 0 : dv;
}
// 11 - remainder, less 10 when that gives 10 or 11.
int modulo11Menos10(int s)
{
    // Unlike modulo11Zero, 10 and 11 become 0 and 1.
    const int dv = 11 - s % 11;
    return dv >= 10 ? dv - 10 : dv;
}
// (sum * 10) mod 11, 0 for 10.
int vezes10(int s)
{
    // Example: a sum of 35 gives 350 % 11 = 9.
    const int dv = (s * 10) % 11;
    return dv == 10 ? 0 : dv;
}

Conferencia valida() { return {Situacao::Valida, {}}; }
Conferencia invalida(const QString& motivo) { return {Situacao::Invalida, motivo}; }
Conferencia confereDigito(bool ok) { return ok ? valida() : invalida(kDigitoNaoConfere); }

// Builds the length part of a reason: {9} gives "deve ter 9 dígitos", and {9, 14} gives "deve ter
// 9 ou 14 dígitos".
QString tamanhos(std::initializer_list<int> n)
{
    QStringList t;
    for (int x : n)
        t << QString::number(x);
    if (t.size() == 1)
        return QStringLiteral("deve ter %1 dígitos").arg(t.first());
    const QString ultimo = t.takeLast();
    return QStringLiteral("deve ter %1 ou %2 dígitos").arg(t.join(QStringLiteral(", ")), ultimo);
}

bool comeca(const Digitos& d, std::initializer_list<int> prefixos)
{
    // Reads the first two digits as one number. Callers pass lists of at least 8 digits, which
    // confere guarantees before any rule runs.
    const int p = d.at(0) * 10 + d.at(1);
    for (int x : prefixos)
        if (p == x)
            return true;
    return false;
}

QString prefixos(std::initializer_list<int> p)
{
    QStringList t;
    for (int x : p)
        t << QStringLiteral("%1").arg(x, 2, 10, QLatin1Char('0'));
    return QStringLiteral("deve começar por %1").arg(t.join(QStringLiteral(", ")));
}

// Numbers of 9 digits whose last is the rule's over the first 8 (weights 9..2).
using Regra9 = std::function<int(int soma)>;
Conferencia nove(const Digitos& d, const Regra9& regra)
{
    // Also the length check for the states whose own function only adds a prefix test.
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    return confereDigito(regra(somaDecrescente(d, 9)) == d.at(8));
}

// AC and DF: thirteen digits, two check digits over weights 2..9 repeated.
Conferencia trezeDigitos(const Digitos& d, std::initializer_list<int> inicios)
{
    if (d.size() != 13)
        return invalida(tamanhos({13}));
    if (!comeca(d, inicios))
        return invalida(prefixos(inicios));
    // dv1 weighs the first 11 digits and dv2 the first 12, so dv2 covers dv1's position as well.
    const int dv1 = modulo11Zero(soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int dv2 = modulo11Zero(soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return confereDigito(dv1 == d.at(11) && dv2 == d.at(12));
}

Conferencia ac(const Digitos& d) { return trezeDigitos(d, {1}); }
Conferencia df(const Digitos& d) { return trezeDigitos(d, {7, 8}); }

Conferencia al(const Digitos& d)
{
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    if (!comeca(d, {24}))
        return invalida(prefixos({24}));
    // The third digit is the kind of company.
    if (!QList<int>{0, 3, 5, 7, 8}.contains(d.at(2)))
        return invalida(QStringLiteral("o terceiro dígito (tipo de empresa) deve ser 0, 3, 5, 7 ou 8"));
    // For AL the check digit is (sum × 10) mod 11 rather than 11 minus the remainder.
    return confereDigito(vezes10(somaDecrescente(d, 9)) == d.at(8));
}

Conferencia ap(const Digitos& d)
{
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    if (!comeca(d, {3}))
        return invalida(prefixos({3}));
    // The constants depend on the range of the first eight digits.
    int base = 0;
    for (int i = 0; i < 8; ++i)
        base = base * 10 + d.at(i);
    int p = 0, dz = 0;
    // Outside both ranges p and dz stay 0.
    if (base >= 3000001 && base <= 3017000) {
        p = 5;
        dz = 0;
    } else if (base >= 3017001 && base <= 3019022) {
        p = 9;
        dz = 1;
    }
    // p is added to the weighted sum before the remainder; a result of 11 becomes dz, so the two
    // ranges map it differently.
    int dv = 11 - (p + somaDecrescente(d, 9)) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dz;
    return confereDigito(dv == d.at(8));
}

Conferencia am(const Digitos& d)
{
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    const int s = somaDecrescente(d, 9);
    // A sum under 11 gives 11 minus the sum directly; only larger sums use the remainder rule.
    const int dv = s < 11 ? 11 - s : modulo11(s);
    return confereDigito(dv == d.at(8));
}

Conferencia ba(const Digitos& d)
{
    if (d.size() != 8 && d.size() != 9)
        return invalida(tamanhos({8, 9}));
    // The modulus follows the first digit (8 digits) or the second (9).
    const int n = int(d.size());
    const int chave = n == 8 ? d.at(0) : d.at(1);
    // The 8-digit and 9-digit forms key on different positions, so the same leading digits can
    // select different moduli.
    const bool mod10 = QList<int>{0, 1, 2, 3, 4, 5, 8}.contains(chave);
    const auto dv = [mod10](int s) {
        if (mod10) {
            const int r = s % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return modulo11(s);
    };
    // The second check digit first, over the base; the first over the base
    // and the second.
    const int corpo = n - 2;
    Digitos comDv2 = d.mid(0, corpo);
    // dv2 weighs the base digits only (for 8 digits: 6 digits, weights 7..2). dv1 then weighs the
    // base plus dv2 (7 digits, weights 8..2), so dv1 depends on dv2.
    const int dv2 = dv(somaDecrescente(d, corpo + 1));
    comDv2 << dv2;
    const int dv1 = dv(somaDecrescente(comDv2, corpo + 2));
    return confereDigito(dv1 == d.at(n - 2) && dv2 == d.at(n - 1));
}

Conferencia go(const Digitos& d)
{
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    if (!comeca(d, {10, 11, 15, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}))
        return invalida(QStringLiteral("deve começar por 10, 11, 15 ou 20 a 29"));
    int base = 0;
    for (int i = 0; i < 8; ++i)
        base = base * 10 + d.at(i);
    // A fixed exception of the state's rule: either digit.
    if (base == 11094402)
        return confereDigito(d.at(8) == 0 || d.at(8) == 1);
    const int r = somaDecrescente(d, 9) % 11;
    int dv = 11 - r;
    // A remainder of 1 gives 1 only inside the listed range of the first eight digits, otherwise
    // 0.
    if (r == 0)
        dv = 0;
    else if (r == 1)
        dv = base >= 10103105 && base <= 10119997 ? 1 : 0;
    return confereDigito(dv == d.at(8));
}

Conferencia ma(const Digitos& d)
{
    // The prefix is tested only on 9-digit input; other lengths go on to nove, which rejects them
    // for length.
    if (d.size() == 9 && !comeca(d, {12}))
        return invalida(prefixos({12}));
    return nove(d, modulo11);
}

Conferencia mt(Digitos d)
{
    // Eleven digits; shorter numbers are written without their leading zeros.
    if (d.size() < 9 || d.size() > 11)
        return invalida(tamanhos({11}));
    while (d.size() < 11)
        d.prepend(0);
    return confereDigito(modulo11(soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(10));
}

Conferencia ms(const Digitos& d)
{
    if (d.size() == 9 && !comeca(d, {28, 50}))
        return invalida(prefixos({28, 50}));
    return nove(d, modulo11Zero);
}

Conferencia mg(const Digitos& d)
{
    if (d.size() != 13)
        return invalida(tamanhos({13}));
    // First: a zero after the municipality's three digits, weights 1 and 2
    // alternating, the digits of each product added; up to the next ten.
    Digitos doze = d.mid(0, 3);
    doze << 0;
    doze << d.mid(3, 8);
    int s = 0;
    for (int i = 0; i < 12; ++i) {
        const int p = doze.at(i) * (i % 2 == 0 ? 1 : 2);
        // Two-digit products add their digits: 2 × 7 = 14 counts as 1 + 4 = 5.
        s += p / 10 + p % 10;
    }
    // Distance up to the next multiple of ten: a sum of 23 gives 7, and a sum of 30 gives 0.
    const int dv1 = (10 - s % 10) % 10;
    // dv2 weighs the first 12 digits, including dv1 at position 11.
    const int dv2 = modulo11(soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return confereDigito(dv1 == d.at(11) && dv2 == d.at(12));
}

Conferencia pa(const Digitos& d)
{
    if (d.size() == 9 && !comeca(d, {15}))
        return invalida(prefixos({15}));
    return nove(d, modulo11);
}

Conferencia pr(const Digitos& d)
{
    if (d.size() != 10)
        return invalida(tamanhos({10}));
    const int dv1 = modulo11(soma(d, {3, 2, 7, 6, 5, 4, 3, 2}));
    const int dv2 = modulo11(soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
    return confereDigito(dv1 == d.at(8) && dv2 == d.at(9));
}

Conferencia pe(const Digitos& d)
{
    if (d.size() == 9) {
        // dv1 weighs the first 7 digits with weights 8..2; dv2 weighs the first 8, including dv1.
        const int dv1 = modulo11(somaDecrescente(d, 8));
        const int dv2 = modulo11(somaDecrescente(d, 9));
        return confereDigito(dv1 == d.at(7) && dv2 == d.at(8));
    }
    if (d.size() == 14) // the former fourteen-digit numbers
        return confereDigito(modulo11Menos10(soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(13));
    return invalida(tamanhos({9, 14}));
}

Conferencia rj(const Digitos& d)
{
    if (d.size() != 8)
        return invalida(tamanhos({8}));
    return confereDigito(modulo11(soma(d, {2, 7, 6, 5, 4, 3, 2})) == d.at(7));
}

Conferencia rn(const Digitos& d)
{
    if (d.size() != 9 && d.size() != 10)
        return invalida(tamanhos({9, 10}));
    if (!comeca(d, {20}))
        return invalida(prefixos({20}));
    const int n = int(d.size());
    // n is 9 or 10, so the weights start at 9 or 10 and the last digit is the check digit.
    return confereDigito(vezes10(somaDecrescente(d, n)) == d.at(n - 1));
}

Conferencia rs(const Digitos& d)
{
    if (d.size() != 10)
        return invalida(tamanhos({10}));
    return confereDigito(modulo11Zero(soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(9));
}

Conferencia ro(const Digitos& d)
{
    if (d.size() == 14)
        return confereDigito(modulo11Menos10(soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(13));
    if (d.size() == 9) // the former numbers: the municipality's three digits are not weighed
        return confereDigito(modulo11Menos10(soma(d, {6, 5, 4, 3, 2}, 3)) == d.at(8));
    return invalida(tamanhos({9, 14}));
}

Conferencia rr(const Digitos& d)
{
    if (d.size() != 9)
        return invalida(tamanhos({9}));
    if (!comeca(d, {24}))
        return invalida(prefixos({24}));
    // Ascending weights 1..8 and modulus 9, unlike every other rule here.
    return confereDigito(soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == d.at(8));
}

Conferencia sp(const Digitos& d, bool produtorRural)
{
    // The final % 10 turns a remainder of 10 into 0.
    const auto primeiro = [&d] { return soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10; };
    if (produtorRural) {
        // P, eight digits, the check digit, three digits.
        if (d.size() != 12)
            return invalida(QStringLiteral("deve ter P e 12 dígitos"));
        // confere removed the P before this, so the twelve digits are the eight, the check digit
        // and three more.
        return confereDigito(primeiro() == d.at(8));
    }
    if (d.size() != 12)
        return invalida(tamanhos({12}));
    // The second digit weighs the first 11 digits, including the first check digit at position 8.
    const int dv2 = soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
    return confereDigito(primeiro() == d.at(8) && dv2 == d.at(11));
}

Conferencia to(const Digitos& d)
{
    if (d.size() == 9)
        return confereDigito(modulo11(somaDecrescente(d, 9)) == d.at(8));
    if (d.size() == 11) {
        // The former numbers: the third and fourth digits (the kind) are
        // not weighed.
        const int tipo = d.at(2) * 10 + d.at(3);
        // The kind is read as a two-digit number, so "01" compares as 1.
        if (tipo != 1 && tipo != 2 && tipo != 3 && tipo != 99)
            return invalida(QStringLiteral("o terceiro e o quarto dígitos devem ser 01, 02, 03 ou 99"));
        // Drops positions 2 and 3 and leaves 9 digits, which are then checked like the current
        // 9-digit form.
        Digitos sem = d.mid(0, 2);
        sem << d.mid(4);
        return confereDigito(modulo11(somaDecrescente(sem, 9)) == sem.at(8));
    }
    return invalida(tamanhos({9, 11}));
}

} // namespace

DigitosInscricao::Conferencia DigitosInscricao::confere(const QString& uf, const QString& inscricao)
{
    QString limpo;
    for (const QChar c : inscricao)
        if (c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('/') && !c.isSpace())
            limpo += c.toUpper();
    // Checked before the state, so an exempt number is accepted even with an unknown or empty
    // state.
    if (limpo == QLatin1String("ISENTO"))
        return {Situacao::Isenta, {}};
    const QString estado = uf.trimmed().toUpper();
    static const QStringList estados{
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
        QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
        QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
        QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
        QStringLiteral("SE"), QStringLiteral("TO")};
    // Anything outside the list, an empty state included, has no rule and is not judged.
    if (!estados.contains(estado))
        return {Situacao::SemRegra, {}};
    if (limpo.isEmpty())
        return invalida(QStringLiteral("não foi informada"));

    const bool produtorRural = estado == QLatin1String("SP") && limpo.startsWith(QLatin1Char('P'));
    // Only SP accepts a leading letter; anywhere else a P fails the digit check below.
    if (produtorRural)
        limpo.remove(0, 1);
    Digitos d;
    for (const QChar c : limpo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return invalida(QStringLiteral("só pode ter algarismos"));
        d << c.digitValue();
    }
    // No state's rule uses fewer than 8 or more than 14 digits; this bound also keeps comeca's
    // first two indexes in range.
    if (d.size() < 8 || d.size() > 14)
        return invalida(QStringLiteral("tem %1 dígitos").arg(d.size()));

    // Every listed state except SP has an entry, so value() below never returns a null pointer. SP
    // is routed first because its function needs the rural flag.
    static const QHash<QString, Conferencia (*)(const Digitos&)> regras{
        {QStringLiteral("AC"), ac},
        {QStringLiteral("AL"), al},
        {QStringLiteral("AP"), ap},
        {QStringLiteral("AM"), am},
        {QStringLiteral("BA"), ba},
        {QStringLiteral("CE"), [](const Digitos& x) { return nove(x, modulo11Zero); }},
        {QStringLiteral("DF"), df},
        {QStringLiteral("ES"), [](const Digitos& x) { return nove(x, modulo11); }},
        {QStringLiteral("GO"), go},
        {QStringLiteral("MA"), ma},
        {QStringLiteral("MT"), [](const Digitos& x) { return mt(x); }},
        {QStringLiteral("MS"), ms},
        {QStringLiteral("MG"), mg},
        {QStringLiteral("PA"), pa},
        {QStringLiteral("PB"), [](const Digitos& x) { return nove(x, modulo11Zero); }},
        {QStringLiteral("PR"), pr},
        {QStringLiteral("PE"), pe},
        {QStringLiteral("PI"), [](const Digitos& x) { return nove(x, modulo11Zero); }},
        {QStringLiteral("RJ"), rj},
        {QStringLiteral("RN"), rn},
        {QStringLiteral("RS"), rs},
        {QStringLiteral("RO"), ro},
        {QStringLiteral("RR"), rr},
        {QStringLiteral("SC"), [](const Digitos& x) { return nove(x, modulo11); }},
        {QStringLiteral("SE"), [](const Digitos& x) { return nove(x, modulo11Zero); }},
        {QStringLiteral("TO"), to},
    };
    if (estado == QLatin1String("SP"))
        return sp(d, produtorRural);
    return regras.value(estado)(d);
}

QString DigitosInscricao::mensagem(const QString& uf, const QString& inscricao, const Conferencia& c)
{
    // The number and state are shown trimmed, the state uppercased, followed by the reason from
    // the Conferencia.
    return QStringLiteral("Inscrição Estadual \"%1\" inválida para %2: %3. A consulta ao site do Estado não foi feita.")
        .arg(inscricao.trimmed(), uf.trimmed().toUpper(), c.motivo);
}

} // namespace registration
