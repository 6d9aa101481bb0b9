#pragma once
#include <QString>

namespace fw {

// Check digits of the Brazilian taxpayer numbers as typed in the module's
// edits. Blanks and the usual punctuation are ignored; an empty number (no
// digits at all) passes, so an optional field may stay blank. Numbers made of
// one repeated digit are not refused.
//
// CNPJ: blanks, '-', '.', '/' and digits are allowed; 14 digits.
bool ValidaCNPJ(const QString& text);
// CPF: blanks, '-', '.' and digits are allowed ('/' is refused); 11 digits.
bool ValidaCPF(const QString& text);

} // namespace fw
