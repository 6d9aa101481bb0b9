#pragma once
#include <QString>

namespace registration {

// The check digits of a state registration number, by each state's published
// rule, so a number that cannot exist is refused before any site is asked.
// Punctuation (".", "-", "/", blanks) is ignored; "ISENTO" in any letter case
// is an exemption, not a number, and passes (nothing to check, as the
// lookups treat it). A state without a rule here (not one of the 27) is
// left to the lookup.
class DigitosInscricao {
public:
    enum class Situacao {
        Valida,
        Isenta,
        Invalida,
        SemRegra, // not a Brazilian state
    };
    struct Conferencia {
        Situacao situacao = Situacao::SemRegra;
        QString motivo; // why it is invalid, for the agent ("o dígito verificador não confere")
        bool recusada() const { return situacao == Situacao::Invalida; }
    };

    static Conferencia confere(const QString& uf, const QString& inscricao);

    // What the agent reads when a number is refused.
    static QString mensagem(const QString& uf, const QString& inscricao, const Conferencia& c);
};

} // namespace registration
