#pragma once
#include "framework/DbControls.h"

#include <QObject>

class QKeyEvent;

// What a TvnDBEdit holds.
enum class TTipo { Normal, Cpf, Cnpj };

// Options of a TvnDBEdit (ValdorinOptions).
class Tvaldorin : public QObject {
    Q_OBJECT
public:
    explicit Tvaldorin(QObject* parent = nullptr) : QObject(parent) {}

    TTipo Types = TTipo::Normal;
    bool Number = false;   // digits (and one decimal separator) only; a CNPJ keeps its letters
    bool Validate = false; // check the CPF / CNPJ when the edit is left

    bool ValidaCNPJ(const QString& text) const;
    bool ValidaCPF(const QString& text) const;
};

// A data-aware edit that can accept numbers only and check a CPF or CNPJ
// when it is left. A CNPJ edit takes letters as well (in upper case, also
// in the digits-only mode): CNPJs may be alphanumeric. A refused number shows a warning, selects the text and
// takes the focus back; the text still reaches the field, as with any
// data-aware edit.
class TvnDBEdit : public fw::DBEdit {
    Q_OBJECT
public:
    explicit TvnDBEdit(QWidget* parent = nullptr);

    Tvaldorin* ValdorinOptions() const { return m_options; }

    static QString msgCnpjInvalido(); // "O CNPJ Informado é Inválido !"
    static QString msgCpfInvalido();  // "O CPF Informado é Inválido !"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Tvaldorin* m_options;
    bool m_checking = false;
};
