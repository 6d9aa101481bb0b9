#pragma once
#include <QLineEdit>
#include <functional>

class QKeyEvent;

// A numeric edit with a fixed number of decimals. While it has the focus it
// shows the plain number to edit ("1234,56"); without the focus it draws the
// value with `Decimals` decimals and, when `ShowSeparator`, thousands
// separators ("1.234,56"), aligned by `Alignment`, grey when disabled.
//
// Keys: ',' and '.' type the locale's decimal separator; digits, '-', the
// separator, Backspace and the clipboard keys are accepted, anything else
// beeps. '-' toggles the sign (unless the whole text is selected); the
// separator jumps behind an existing one; no more than `Decimals` digits after
// it. Leaving with a value outside MinValue..MaxValue (when either is not 0)
// fires OnOutOfRange (or beeps) and keeps the focus.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    double Value() const;
    void setValue(double value);

    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals); // clamped to 0..255

    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on);

    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter (default right).
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    double MinValue() const { return m_min; }
    void setMinValue(double v) { m_min = v; }
    double MaxValue() const { return m_max; }
    void setMaxValue(double v) { m_max = v; }

    // Fired when the edit is left with a value out of range.
    std::function<void(TNumEdit*)> OnOutOfRange;

    // The text drawn without the focus.
    QString displayText() const;
    // Beeps so far (refused keys, out of range without a handler).
    int beepCount() const { return m_beeps; }

    static QChar decimalSeparator();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void beep();
    void typeText(const QString& text); // as the edit types it
    bool outOfRange() const;

    int m_decimals = 2;
    bool m_showSeparator = true;
    Qt::Alignment m_alignment = Qt::AlignRight;
    double m_min = 0;
    double m_max = 0;
    int m_beeps = 0;
};
