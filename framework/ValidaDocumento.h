#pragma once
#include <QString>

namespace fw {

// Check digits of the Brazilian taxpayer numbers as typed in the module's
// edits. Blanks and the usual punctuation are ignored; an empty number (no
// digits at all) passes, so an optional field may stay blank. Numbers made of
// one repeated digit are not refused.
//
// CNPJ: blanks, '-', '.', '/', digits and the letters A-Z are allowed (lower
// case is read as upper case); 14 characters. The first twelve may be digits
// or letters (the alphanumeric CNPJ issued since July 2026); the two check
// digits are always digits. Each character counts as its character code
// minus 48 ('0'..'9' = 0..9, 'A' = 17 .. 'Z' = 42), so a numeric CNPJ is
// checked exactly as it always was. "12.ABC.345/01DE-35" is valid.
bool ValidaCNPJ(const QString& text);
// CPF: blanks, '-', '.' and digits are allowed ('/' and letters are refused);
// 11 digits.
bool ValidaCPF(const QString& text);

// The CNPJ's significant characters, letters in upper case, punctuation and
// blanks dropped ("12.abc.345/01de-35" -> "12ABC34501DE35"). Compare and
// search CNPJs by this form, so the way one was typed never matters.
QString NormalizaCNPJ(const QString& text);
// The usual written form "12.ABC.345/01DE-35" of a CNPJ with 14 significant
// characters; any other text comes back trimmed and in upper case.
QString FormataCNPJ(const QString& text);
// The written form "123.456.789-09" of a CPF with 11 digits; any other text
// comes back trimmed.
QString FormataCPF(const QString& text);

// Whether `c` may be typed into a CNPJ (a digit or a letter A-Z in either
// case); the edits turn a lower-case letter into upper case.
bool CaractereCNPJ(QChar c);

// The edit masks of the document fields (framework/DisplayMask's
// aplicaMascaraEdicao). A CNPJ's first twelve places take letters too
// (alphanumeric CNPJ); its check digits and a CPF are digits.
inline const QString kMascaraCNPJ = QStringLiteral(">AA.AAA.AAA/AAAA-99;0;_");
inline const QString kMascaraCPF = QStringLiteral("999.999.999-99;0;_");

} // namespace fw
