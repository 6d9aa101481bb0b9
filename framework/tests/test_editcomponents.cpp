// TNumEdit, TvnDBEdit and TLabel3D.
#include "framework/BaseForms.h"
#include "framework/Label3D.h"
#include "framework/NumEdit.h"
#include "testsupport/ScriptedDialogs.h"
#include "framework/vnDBEdit.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using db::FieldDef;
using db::FieldType;

namespace {

// A window with the edit under test and a second control to move to.
struct Window {
    // Builds a real, shown and active form, so focus changes raise real focus-out events; the exit
    // checks in the edits react to those events. The layout reparents edit into the form. other is
    // the control focus moves to when a test leaves the edit.
    explicit Window(QWidget* edit)
    {
        auto* layout = new QVBoxLayout(form.clientArea());
        layout->addWidget(edit);
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("edtOutro"));
        layout->addWidget(other);
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowExposed(&form);
    }
    // processEvents delivers the focus events right away, so the caller can check their effect as
    // soon as this returns.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // form owns edit and other through the layout, so both widgets are destroyed with the Window.
    TCF_Global_Form7 form;
    QLineEdit* other;
};

// --- TNumEdit ---------------------------------------------------------------------

struct KeyCase {
    // One scripted typing case. beeps is how many keys the edit refused, read from beepCount.
    const char* name;
    int decimals;
    const char* text;   // starting text
    int caret;          // starting caret (-1: select all)
    const char* keys;   // typed one by one
    const char* result; // text afterwards
    int caretAfter;     // -1: not checked
    int beeps;
};

// ',' and '.' both type the decimal separator. With the decimals full, a digit at the end beeps,
// but a digit inside them pushes the last one out: 12,34 with the caret at 3 plus '9' gives 12,93.
// A separator typed before an existing one moves the caret behind it. Typed into 12345 at 1, it
// keeps only two decimals, giving 1,23. '-' toggles the sign from any caret position and shifts
// the caret with the text, but does nothing on zero. In front of the minus sign, only '-' is
// accepted.
TEST(TNumEdit, KeyHandling)
{
    const KeyCase cases[] = {
        {"types a number", 2, "", 0, "12,34", "12,34", 5, 0},
        {"dot is the decimal separator", 2, "", 0, "1.5", "1,5", 3, 0},
        {"third decimal at the end refused", 2, "12,34", 5, "5", "12,34", 5, 1},
        {"digit inside full decimals takes the last one's room", 2, "12,34", 3, "9", "12,93", 4, 0},
        {"decimals 0 refuses the separator", 0, "", 0, "1,5", "15", 2, 1},
        {"letters beep", 2, "1", 1, "a x", "1", 1, 3},
        {"separator jumps behind the existing one", 2, "12,34", 0, ",", "12,34", 3, 0},
        {"separator cuts what exceeds the decimals", 2, "12345", 1, ",", "1,23", 2, 0},
        {"separator with room inserts", 2, "123", 1, ",", "1,23", 2, 0},
        {"minus makes a positive number negative, caret follows", 2, "123", 1, "-", "-123", 2, 0},
        {"minus makes a negative number positive, caret follows", 2, "-123", 2, "-", "123", 1, 0},
        {"minus at the end keeps the caret at the end", 2, "12,5", 4, "-", "-12,5", 5, 0},
        {"minus on zero changes nothing", 2, "0", 1, "-", "0", 1, 0},
        {"negative: at the start only minus", 2, "-123", 0, "5", "-123", 0, 1},
        {"negative: minus at the start toggles", 2, "-123", 0, "-", "123", 0, 0},
        {"whole text selected: minus is typed", 2, "123", -1, "-", "-", 1, 0},
        {"whole text selected: separator replaces it", 2, "12,34", -1, ",", ",", 1, 0},
        {"decimal limit with decimals 0 has no separator", 0, "12", 2, "3", "123", 3, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new edit for each case, so beepCount and the decimals start from the defaults.
        TNumEdit edit;
        edit.setDecimals(c.decimals);
        edit.setText(QString::fromUtf8(c.text));
        if (c.caret < 0)
            edit.selectAll();
        else
            edit.setCursorPosition(c.caret);
        for (char k : std::string(c.keys))
            QTest::keyClick(&edit, k);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result));
        if (c.caretAfter >= 0)
            EXPECT_EQ(edit.cursorPosition(), c.caretAfter);
        EXPECT_EQ(edit.beepCount(), c.beeps);
    }
}

// Backspace, Ctrl+C and End are not filtered like typed characters: none of them beeps, and
// copying leaves the text as it was.
TEST(TNumEdit, BackspaceAndClipboardPass)
{
    TNumEdit edit;
    edit.setText(QStringLiteral("12,34"));
    edit.setCursorPosition(5);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12,3"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12,"));
    EXPECT_EQ(edit.beepCount(), 0);
}

// Value reads the text leniently. Dots are dropped as grouping, and only the first comma counts,
// so 1,2,3 reads 1.23. A minus counts only when it comes first, so x-5 reads 5. Anything that
// yields no digits reads 0, and a default edit reads +0, not -0.
TEST(TNumEdit, ValueReadingAndWriting)
{
    const struct {
        const char* text;
        double value;
    } reads[] = {
        {"1.234,56", 1234.56}, {"-12,5", -12.5}, {"-", 0}, {"", 0}, {"abc", 0},
        {"1,2,3", 1.23},       {"-0,00", 0},     {"7", 7}, {"x-5", 5},
    };
    TNumEdit edit;
    for (const auto& r : reads) {
        edit.setText(QString::fromUtf8(r.text));
        EXPECT_DOUBLE_EQ(edit.Value(), r.value) << r.text;
    }
    EXPECT_FALSE(std::signbit(TNumEdit().Value()));

    // text holds the plain value, without grouping, at the set decimals; displayText adds grouping
    // unless showSeparator is off. Lowering the decimals rounds the stored text again, so 1234,50
    // becomes 1235.
    edit.setDecimals(2);
    edit.setValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit.displayText(), QStringLiteral("1.234,50"));
    edit.setShowSeparator(false);
    EXPECT_EQ(edit.displayText(), QStringLiteral("1234,50"));
    edit.setDecimals(0);
    EXPECT_EQ(edit.text(), QStringLiteral("1235")); // rounded to the new decimals
    edit.setValue(-0.5);
    EXPECT_EQ(edit.Alignment(), Qt::Alignment(Qt::AlignRight));
}

// Focus goes to other first, so that entering edit is a real focus change. While focused, the edit
// shows the plain text fully selected; after leaving, displayText is grouped again.
TEST(TNumEdit, EnteringSelectsAllAndShowsPlainText)
{
    auto* edit = new TNumEdit;
    edit->setValue(1234.5);
    Window w(edit);
    w.focus(w.other);
    w.focus(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
    w.focus(w.other);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->displayText(), QStringLiteral("1.234,50"));
}

// Leaving runs the range check with both bounds inclusive. A value outside them calls OnOutOfRange
// once, keeps the focus and selects all the text. Only min and max both zero turn the check off,
// so 0..10 still refuses -1 and -5..0 refuses 1.
TEST(TNumEdit, LeavingOutOfRangeKeepsTheFocus)
{
    const struct {
        double min, max, value;
        bool refused;
    } cases[] = {
        {1, 10, 20, true}, {1, 10, 0.5, true}, {1, 10, 10, false}, {1, 10, 1, false},
        {0, 0, 1e9, false}, // no range
        {0, 10, -1, true},  {-5, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Allocated on the heap because the Window's layout hands it to the form, which deletes
        // it.
        auto* edit = new TNumEdit;
        Window w(edit);
        int fired = 0;
        edit->setMinValue(c.min);
        edit->setMaxValue(c.max);
        edit->OnOutOfRange = [&](TNumEdit* sender) {
            EXPECT_EQ(sender, edit);
            ++fired;
        };
        w.focus(edit);
        edit->setValue(c.value);
        w.focus(w.other);
        EXPECT_EQ(fired, c.refused ? 1 : 0);
        EXPECT_EQ(edit->hasFocus(), c.refused);
        if (c.refused)
            EXPECT_EQ(edit->selectedText(), edit->text());
    }
    // Without a handler it beeps.
    auto* edit = new TNumEdit;
    Window w(edit);
    edit->setMinValue(1);
    edit->setMaxValue(2);
    w.focus(edit);
    edit->setValue(3);
    w.focus(w.other);
    // The single beep stands in for the missing handler, and the edit still keeps the focus.
    EXPECT_EQ(edit->beepCount(), 1);
    EXPECT_TRUE(edit->hasFocus());
}

// An exception thrown by OnOutOfRange is caught and shown as an Error box, titled Erro, carrying
// the exception's message. The edit keeps the focus as if the handler had returned.
TEST(TNumEdit, OutOfRangeHandlerErrorIsShownNotThrown)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("Valor fora da faixa"));
    auto* edit = new TNumEdit;
    Window w(edit);
    edit->setMaxValue(5);
    edit->OnOutOfRange = [](TNumEdit*) { throw std::runtime_error("Valor fora da faixa"); };
    w.focus(edit);
    edit->setValue(6);
    w.focus(w.other);
    EXPECT_TRUE(edit->hasFocus());
}

// --- TvnDBEdit --------------------------------------------------------------------

std::unique_ptr<db::ClientDataSet> customer()
{
    // One empty record gives the data-bound edits a current row to write to. Both fields are text,
    // so typed characters are stored as they are.
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Cliente"));
    ds->createDataSet({FieldDef{.name = "CNPJ_CPF", .type = FieldType::Text, .size = 20},
                       FieldDef{.name = "VALOR", .type = FieldType::Text, .size = 20}});
    ds->appendRecord({QVariant(), QVariant()});
    ds->first();
    return ds;
}

// On exit with Validate set, a CNPJ or CPF edit checks the typed number. A wrong check digit, a
// short number, or '/' where a CPF has '-' shows a Warning with that type's message. An empty text
// passes, Validate false skips the check, and Normal checks nothing. The dialog callback records
// whether the edit held the focus while the box was open: it must not, and afterwards the focus
// returns with the text selected.
TEST(TvnDBEdit, ValidationOnExit)
{
    const struct {
        TTipo type;
        bool validate;
        const char* text;
        const char* message; // nullptr: no box
    } cases[] = {
        {TTipo::Cnpj, true, "11.222.333/0001-80", "O CNPJ Informado é Inválido !"},
        {TTipo::Cnpj, true, "11.222.333/0001-8", "O CNPJ Informado é Inválido !"},
        {TTipo::Cnpj, true, "11.222.333/0001-81", nullptr},
        {TTipo::Cnpj, true, "", nullptr},
        {TTipo::Cpf, true, "123.456.789-00", "O CPF Informado é Inválido !"},
        {TTipo::Cpf, true, "123.456.789/09", "O CPF Informado é Inválido !"},
        {TTipo::Cpf, true, "123.456.789-09", nullptr},
        {TTipo::Cpf, false, "123.456.789-00", nullptr},
        {TTipo::Normal, true, "xyz", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto ds = customer();
        auto* edit = new TvnDBEdit;
        edit->setObjectName(QStringLiteral("edtCnpj"));
        edit->setDataField(ds.get(), QStringLiteral("CNPJ_CPF"));
        edit->ValdorinOptions()->Types = c.type;
        edit->ValdorinOptions()->Validate = c.validate;
        Window w(edit);
        testsupport::ScriptedDialogs dialogs;
        bool focusWhileShown = true;
        if (c.message)
            dialogs.expect(fw::DialogKind::Warning, QString(), QString::fromUtf8(c.message),
                           QMessageBox::Ok, [&] { focusWhileShown = edit->hasFocus(); });
        w.focus(edit);
        QTest::keyClicks(edit, QString::fromUtf8(c.text));
        w.focus(w.other);
        EXPECT_EQ(edit->hasFocus(), c.message != nullptr);
        if (c.message) {
            EXPECT_FALSE(focusWhileShown);
            EXPECT_EQ(edit->selectedText(), edit->text());
        }
        // The text reaches the field, refused or not.
        EXPECT_EQ(ds->fieldByName(QStringLiteral("CNPJ_CPF")).asString(), QString::fromUtf8(c.text));
    }
}

// In Number mode, only digits and one separator get through, with '.' typed as ','. A second
// separator and '-' are dropped, as in 3.. giving 3,. Backspace still removes one character;
// min(1, length) makes the empty result chop nothing.
TEST(TvnDBEdit, NumberModeAcceptsDigitsAndOneSeparator)
{
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"1a2,3,4.5", "12,345"}, {"12.5", "12,5"}, {"-7 x", "7"}, {"abc", ""}, {"3..", "3,"},
    };
    for (const auto& c : cases) {
        auto ds = customer();
        TvnDBEdit edit;
        edit.setDataField(ds.get(), QStringLiteral("VALOR"));
        edit.ValdorinOptions()->Number = true;
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result)) << c.typed;
        QTest::keyClick(&edit, Qt::Key_Backspace);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result).chopped(std::min<int>(1, int(strlen(c.result)))));
    }
    // Without Number everything is typed.
    auto ds = customer();
    TvnDBEdit edit;
    edit.setDataField(ds.get(), QStringLiteral("VALOR"));
    QTest::keyClicks(&edit, QStringLiteral("a-1.2"));
    EXPECT_EQ(edit.text(), QStringLiteral("a-1.2"));
}

// A CNPJ edit keeps letters in upper case, also in the digits-only mode; a
// CPF edit in that mode keeps digits only.
TEST(TvnDBEdit, CnpjKeepsLettersInUpperCase)
{
    // In digits-only mode, a CNPJ drops punctuation but keeps letters in upper case, while a CPF
    // drops letters too. The field stores that filtered text, and the alphanumeric 12ABC34501DE35
    // passes the exit check.
    const struct {
        TTipo type;
        bool number;
        const char* typed;
        const char* result;
    } cases[] = {
        {TTipo::Cnpj, true, "12abc345/01de-35", "12ABC34501DE35"},
        {TTipo::Cnpj, false, "12.abc.345/01de-35", "12.ABC.345/01DE-35"},
        {TTipo::Cnpj, true, "11222333000181", "11222333000181"},
        {TTipo::Cpf, true, "123a456b789c09", "12345678909"},
        {TTipo::Normal, false, "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto ds = customer();
        auto* edit = new TvnDBEdit;
        edit->setDataField(ds.get(), QStringLiteral("CNPJ_CPF"));
        edit->ValdorinOptions()->Types = c.type;
        edit->ValdorinOptions()->Number = c.number;
        edit->ValdorinOptions()->Validate = true;
        Window w(edit);
        w.focus(edit);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        w.focus(w.other); // valid: no box
        EXPECT_EQ(ds->fieldByName(QStringLiteral("CNPJ_CPF")).asString(), QString::fromUtf8(c.result));
    }
}

// --- TLabel3D ---------------------------------------------------------------------

TEST(TLabel3D, StylesSwapColoursAndSetDepths)
{
    // The defaults are a white highlight, a black shadow, gray text and depth 1 for both. Lowered
    // swaps the two colours, and floating sets depths 0 and 5 and swaps nothing. After floating
    // and raised, one more lowered swaps again, so the highlight is white once more.
    TLabel3D label(QStringLiteral("&Cliente"));
    EXPECT_EQ(label.ColorHigh(), QColor(Qt::white));
    EXPECT_EQ(label.ColorShadow(), QColor(Qt::black));
    EXPECT_EQ(label.fontColor(), QColor(Qt::gray));
    EXPECT_EQ(label.DepthHigh(), 1);
    EXPECT_EQ(label.DepthShadow(), 1);

    label.setStyle(TLabelStyle::lsLowered);
    EXPECT_EQ(label.ColorHigh(), QColor(Qt::black));
    EXPECT_EQ(label.ColorShadow(), QColor(Qt::white));
    label.setStyle(TLabelStyle::lsFloating);
    EXPECT_EQ(label.DepthHigh(), 0);
    EXPECT_EQ(label.DepthShadow(), 5);
    EXPECT_EQ(label.ColorHigh(), QColor(Qt::black)); // floating swaps nothing
    label.setStyle(TLabelStyle::lsRaised);
    EXPECT_EQ(label.DepthHigh(), 1);
    EXPECT_EQ(label.DepthShadow(), 1);
    label.setStyle(TLabelStyle::lsLowered);
    EXPECT_EQ(label.ColorHigh(), QColor(Qt::white));
}

// With auto-size on, the size is the bounding box of the caption without its '&', plus DepthHigh
// and DepthShadow. Raised adds 1+1=2 and floating adds 0+5=5.
TEST(TLabel3D, AutoSizeAndThreeLayers)
{
    TLabel3D label(QStringLiteral("&Cliente"));
    QFont f = label.font();
    f.setPixelSize(30);
    label.setFont(f);
    const QRect text = label.fontMetrics().boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Cliente"));
    EXPECT_EQ(label.size(), QSize(text.width() + 2, text.height() + 2));
    label.setStyle(TLabelStyle::lsFloating);
    EXPECT_EQ(label.size(), QSize(text.width() + 5, text.height() + 5));

    label.setStyle(TLabelStyle::lsRaised);
    label.setDepthShadow(4);
    label.setColorHigh(Qt::red);
    label.setColorShadow(Qt::blue);
    label.setFontColor(Qt::green);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    label.setPalette(pal);
    // Highlight, shadow and text get distinct colours, and each must appear somewhere in the grab,
    // so all three layers are drawn. The top-right pixel must show the palette's Window colour.
    QImage img = label.grab().toImage();
    bool red = false, blue = false, green = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            red |= c == QColor(Qt::red);
            blue |= c == QColor(Qt::blue);
            green |= c == QColor(Qt::green);
        }
    EXPECT_TRUE(red && blue && green);
    EXPECT_EQ(img.pixelColor(img.width() - 1, 0), QColor(Qt::white)); // background filled

    // With auto-size off, a new caption keeps the size given to resize.
    label.setAutoSize(false);
    label.resize(300, 100);
    label.setCaption(QStringLiteral("X"));
    EXPECT_EQ(label.size(), QSize(300, 100));
}

} // namespace
