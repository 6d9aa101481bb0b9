// The banded grid: band header, footer summaries and their alignment,
// hidden columns, the grid-side filter, Enter in a banded grid.
#include "framework/BandedGrid.h"
#include "framework/BaseForms.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using db::Decimal;
using db::FieldDef;
using db::FieldType;
using fw::BandedGrid;
using fw::GridColumn;
using fw::SummaryKind;

namespace {

// Row i holds NUMERO i, VALOR i·1000.50, PESO −i·0.250, and an issue date in January (day i % 28 +
// 1). OBS holds "obs" on odd rows and null on even rows, so a Count summary on OBS counts only
// non-null values.
std::unique_ptr<db::ClientDataSet> orders(int rows)
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Pedidos"));
    ds->createDataSet({
        FieldDef{.name = "NUMERO", .type = FieldType::Int32, .displayLabel = "Pedido"},
        FieldDef{.name = "CLIENTE", .type = FieldType::Text, .displayLabel = "Cliente"},
        FieldDef{.name = "EMISSAO", .type = FieldType::Date, .displayLabel = "Emissão", .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "VALOR", .type = FieldType::Decimal, .precision = 15, .scale = 2, .displayLabel = "Valor",
                 .displayFormat = "#,###,###,##0.00"},
        FieldDef{.name = "PESO", .type = FieldType::Decimal, .precision = 15, .scale = 3, .displayLabel = "Peso",
                 .displayFormat = ",0.000;(,0.000)"},
        FieldDef{.name = "OBS", .type = FieldType::Text},
    });
    for (int i = 1; i <= rows; ++i)
        ds->appendRecord({i, QStringLiteral("Cliente %1").arg(i), QDate(2024, 1, i % 28 + 1),
                          QVariant::fromValue(Decimal(i * 100050, 2)), QVariant::fromValue(Decimal(-i * 250, 3)),
                          i % 2 ? QVariant(QStringLiteral("obs")) : QVariant()});
    // Leaves the first row current, so every test starts from a known current record.
    ds->first();
    return ds;
}

// A grid with a band over two columns, one column outside bands and a
// hidden column, defined before the dataset is attached.
struct Fixture {
    explicit Fixture(int rows) : ds(orders(rows))
    {
        // The window is given a size and shown below, and the test waits until it is exposed, so
        // header, footer and viewport geometry are real when the tests measure them.
        window.resize(420, 260);
        auto* layout = new QVBoxLayout(&window);
        grid = new BandedGrid(&window);
        layout->addWidget(grid);
        band = grid->addBand(QStringLiteral("Pedido"));
        money = grid->addBand(QStringLiteral("Valores"));
        grid->setColumns(grid->bands(),
                         {
                             {.fieldName = "NUMERO", .band = band, .width = 60, .summary = SummaryKind::Count, .summaryFormat = "0"},
                             {.fieldName = "CLIENTE", .band = band, .width = 120},
                             {.fieldName = "EMISSAO", .band = -1, .width = 90, .summary = SummaryKind::Max},
                             {.fieldName = "VALOR", .band = money, .width = 110, .summary = SummaryKind::Sum},
                             {.fieldName = "PESO", .band = money, .width = 90, .summary = SummaryKind::Sum},
                             {.fieldName = "OBS", .band = -1, .width = 80, .visible = false, .summary = SummaryKind::Count},
                         });
        // The dataset is attached after the columns are defined, which checks that band, width and
        // visibility settings survive the attach.
        grid->setDataSet(ds.get());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Reads all six footer cells, including column 1 (no summary) and the hidden column 5, so
    // empty texts are checked too.
    QStringList footerTexts() const
    {
        QStringList t;
        for (int c = 0; c < 6; ++c)
            t << grid->footerText(c);
        return t;
    }
    std::unique_ptr<db::ClientDataSet> ds;
    QWidget window;
    BandedGrid* grid;
    int band = -1;
    int money = -1;
};

} // namespace

TEST(BandedGrid, BandsSpanTheirColumnsAboveTheColumnCaptions)
{
    Fixture f(5);
    // The grid's horizontal header is the band header, so the cast gives access to band geometry.
    auto* header = static_cast<fw::BandHeader*>(f.grid->horizontalHeader());
    ASSERT_TRUE(f.grid->hasBands());
    // More than two font heights proves the header has two rows: bands above, column captions
    // below.
    EXPECT_GT(header->height(), 2 * QFontMetrics(f.grid->gridStyle().font).height()) << "two header rows";
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pedido"));

    // The band covers exactly its columns, wherever the view is scrolled.
    for (int scroll : {0, 70}) {
        SCOPED_TRACE(scroll);
        f.grid->horizontalScrollBar()->setValue(scroll);
        const QRect b = header->bandRect(f.band);
        EXPECT_EQ(b.left(), header->sectionViewportPosition(0));
        EXPECT_EQ(b.right() + 1, header->sectionViewportPosition(1) + header->sectionSize(1));
        EXPECT_EQ(b.height(), header->bandRowHeight());
    }
    f.grid->horizontalScrollBar()->setValue(0);

    // Hidden columns: the defined one stays hidden after the dataset
    // reopens; hiding a column narrows its band; hiding a band hides its columns.
    EXPECT_TRUE(f.grid->isColumnHidden(5));
    // Closing and re-creating the dataset must not reset the grid's own column settings: column 5
    // stays hidden and CLIENTE keeps width 120.
    f.ds->close();
    f.ds->createDataSet();
    EXPECT_TRUE(f.grid->isColumnHidden(5));
    EXPECT_EQ(f.grid->columnWidth(1), 120);
    f.grid->setColumnVisible(QStringLiteral("CLIENTE"), false);
    // With CLIENTE hidden, the band is exactly NUMERO's 60 pixels wide.
    EXPECT_EQ(header->bandRect(f.band).width(), 60);
    f.grid->setBandVisible(f.money, false);
    EXPECT_TRUE(f.grid->isColumnHidden(3));
    EXPECT_TRUE(f.grid->isColumnHidden(4));
    EXPECT_TRUE(header->bandRect(f.money).isEmpty());
    // An unknown field name in setColumnVisible throws std::invalid_argument.
    EXPECT_THROW(f.grid->setColumnVisible(QStringLiteral("NAO_EXISTE"), false), std::invalid_argument);
}

TEST(BandedGrid, FooterSummariesFollowTheData)
{
    Fixture f(4);
    // 1000,50 + 2001,00 + 3001,50 + 4002,00; weights -0,250 ... -1,000
    EXPECT_EQ(f.footerTexts(), (QStringList{"4", "", "05/01/2024", "10.005,00", "(2,500)", "2"}))
        << f.footerTexts().join('|').toStdString();

    // The new row has VALOR 0.99 and a null PESO. Count becomes 5, the maximum date becomes
    // 01/02/2024 and the sum becomes 10005.99.
    f.ds->appendRecord({5, "Novo", QDate(2024, 2, 1), QVariant::fromValue(Decimal(99, 2)), QVariant(), QVariant()});
    EXPECT_EQ(f.grid->footerText(0), QStringLiteral("5"));
    EXPECT_EQ(f.grid->footerText(2), QStringLiteral("01/02/2024"));
    EXPECT_EQ(f.grid->footerText(3), QStringLiteral("10.005,99"));

    f.ds->last();
    f.ds->edit();
    f.ds->fieldByName(QStringLiteral("VALOR")).setValue(QVariant::fromValue(Decimal(1, 0)));
    // While the row is in edit, its unposted value 1 is not summed. After post, 10005.99 − 0.99 +
    // 1 gives 10006.00.
    EXPECT_EQ(f.grid->footerText(3), QStringLiteral("10.005,99")) << "only posted values are summed";
    f.ds->post();
    EXPECT_EQ(f.grid->footerText(3), QStringLiteral("10.006,00"));

    // A summary format of the grid column wins over the field's.
    f.ds->fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("0"));
    // VALOR's grid column has no summaryFormat of its own, so the field's new "0" format shows up
    // in the footer at once.
    EXPECT_EQ(f.grid->footerText(3), QStringLiteral("10006"));

    f.ds->close();
    // A closed dataset leaves the summary text empty rather than showing a stale total.
    EXPECT_EQ(f.grid->footerText(3), QString());
}

TEST(BandedGrid, FooterStaysUnderItsColumnsOnScrollAndResize)
{
    // Forty rows are more than the window shows, so a vertical scroll bar exists for the last-row
    // check below.
    Fixture f(40);
    fw::GridFooter* footer = f.grid->footer();
    ASSERT_TRUE(footer->isVisible());
    // Checks, after each layout change: the footer sits right under the viewport, matches the
    // footer height and right edge, and each summary cell starts one pixel inside its column
    // (after the row header) and is three pixels narrower than the column.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Lets pending layout run, so geometry is read after the scroll, resize or column change
        // has taken effect.
        QApplication::processEvents();
        const QRect vg = f.grid->viewport()->geometry();
        EXPECT_EQ(footer->geometry().top(), vg.bottom() + 1) << "right under the rows";
        EXPECT_EQ(footer->height(), f.grid->footerHeight());
        EXPECT_EQ(footer->geometry().right(), vg.right());
        const int offset = f.grid->verticalHeader()->width();
        for (int c : {0, 2, 3, 4}) {
            const QRect cell = footer->cellRect(c);
            EXPECT_EQ(cell.left(), offset + f.grid->horizontalHeader()->sectionViewportPosition(c) + 1) << c;
            EXPECT_EQ(cell.width(), f.grid->columnWidth(c) - 3) << c;
        }
        // Neither a column without a summary nor a hidden column gets a footer cell.
        EXPECT_TRUE(footer->cellRect(1).isEmpty()) << "no summary";
        EXPECT_TRUE(footer->cellRect(5).isEmpty()) << "hidden column";
    };
    check("start");
    f.grid->horizontalScrollBar()->setValue(f.grid->horizontalScrollBar()->maximum());
    check("scrolled right");
    f.window.resize(600, 380);
    check("window resized");
    f.grid->setColumnWidth(2, 150);
    check("column resized");

    // The last row can be scrolled into view above the footer.
    f.grid->verticalScrollBar()->setValue(f.grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Row 39 is the last. Scrolled to the bottom, it must lie fully inside the viewport, so the
    // footer never covers rows.
    const QRect last = f.grid->visualRect(f.grid->model()->index(39, 0));
    EXPECT_LE(last.bottom(), f.grid->viewport()->height());
    EXPECT_GE(last.top(), 0);

    f.grid->setFooterVisible(false);
    QApplication::processEvents();
    EXPECT_FALSE(footer->isVisible());
}

TEST(BandedGrid, GridFilterSitsOnTopOfTheDataSetFilterAndKeepsTheCurrentRow)
{
    Fixture f(12);
    // The dataset's own filter leaves rows 1–10, and the grid filter is applied on top of that
    // subset.
    f.ds->setFilter(QStringLiteral("NUMERO <= 10"));
    f.ds->setFiltered(true);
    ASSERT_TRUE(f.ds->locate(QStringLiteral("NUMERO"), 10));
    // The match ignores letter case: "cliente 1" keeps Cliente 1 and Cliente 10, and the current
    // row 10 survives.
    f.grid->setTextFilter({QStringLiteral("CLIENTE")}, QStringLiteral("cliente 1"));
    // Cliente 1 and Cliente 10 (11 and 12 are out by the dataset filter).
    EXPECT_EQ(f.grid->model()->rowCount(), 2);
    EXPECT_TRUE(f.grid->hasGridFilter());
    EXPECT_EQ(f.ds->fieldByName(QStringLiteral("NUMERO")).asInteger(), 10) << "current row kept";
    EXPECT_EQ(f.grid->currentIndex().row(), f.ds->currentRow());
    // The footer counts only the rows the grid filter leaves, not the dataset's ten.
    EXPECT_EQ(f.grid->footerText(0), QStringLiteral("2"));

    // Filtering on the shown text (display format applied).
    f.grid->setTextFilter({QStringLiteral("VALOR")}, QStringLiteral("5.002,"));
    ASSERT_EQ(f.grid->model()->rowCount(), 1);
    EXPECT_EQ(f.ds->fieldByName(QStringLiteral("NUMERO")).asInteger(), 5);

    // An empty text removes the grid filter. The ten rows of the dataset filter return, and twelve
    // once that filter is off too.
    f.grid->setTextFilter({QStringLiteral("CLIENTE")}, QString());
    EXPECT_FALSE(f.grid->hasGridFilter());
    EXPECT_EQ(f.grid->model()->rowCount(), 10);
    f.ds->setFiltered(false);
    EXPECT_EQ(f.grid->model()->rowCount(), 12);
}

// The search typed into a work list: one field, the stored value, a text
// with or without accents, a number compared as a number.
TEST(BandedGrid, FieldFilterMatchesTheStoredValueOfOneField)
{
    db::ClientDataSet ds(QStringLiteral("CDS_Clientes"));
    ds.createDataSet({
        FieldDef{.name = "CODIGO", .type = FieldType::Decimal, .precision = 10, .scale = 0},
        FieldDef{.name = "NOME", .type = FieldType::Text},
        FieldDef{.name = "CIDADE", .type = FieldType::Text},
        FieldDef{.name = "LIMITE", .type = FieldType::Decimal, .precision = 15, .scale = 2,
                 .displayFormat = "#,###,###,##0.00"},
    });
    // Builds a Decimal value from an integer mantissa and a scale, e.g. (150000, 2) gives 1500.00.
    const auto dec = [](qint64 mantissa, int scale) { return QVariant::fromValue(Decimal(mantissa, scale)); };
    ds.appendRecord({dec(1, 0), QStringLiteral("Padaria São João"), QStringLiteral("São Paulo"), dec(150000, 2)});
    ds.appendRecord({dec(2, 0), QStringLiteral("PADARIA AURORA"), QStringLiteral("Curitiba"), dec(2000000, 2)});
    ds.appendRecord({dec(3, 0), QStringLiteral("Açougue Estrela"), QVariant(), dec(30050, 2)});
    ds.appendRecord({dec(12, 0), QStringLiteral("Mercearia do José"), QStringLiteral("JOÃO PESSOA"), dec(0, 2)});
    ds.first();
    BandedGrid grid;
    grid.setColumns({}, {{.fieldName = "CODIGO"}, {.fieldName = "NOME"}, {.fieldName = "CIDADE"}, {.fieldName = "LIMITE"}});
    grid.setDataSet(&ds);

    using M = BandedGrid::FieldMatch;
    struct Case {
        const char* field;
        M match;
        const char* text;
        const char* codes; // the rows left, by CODIGO
    } cases[] = {
        {"NOME", M::Contains, "padaria", "1 2"},         // letter case ignored both ways
        {"NOME", M::Contains, "  ARIA ", "1 2 12"},      // trimmed
        {"NOME", M::Contains, "são", "1"},               // accented text
        {"NOME", M::Contains, "SÃO", "1"},               // accented capitals
        {"CIDADE", M::Contains, "joão", "12"},
        {"CIDADE", M::Contains, "o", "1 12"},            // a null value never matches
        {"NOME", M::Contains, "x' OR '1'='1", ""},      // only text
        {"LIMITE", M::Contains, "1500", "1"},            // the stored value ...
        {"LIMITE", M::Contains, "1.500", ""},            // ... not the shown one
        {"CODIGO", M::Equal, "12", "12"},                // the whole value
        {"CODIGO", M::Equal, "012", "12"},               // a number as a number
        {"CODIGO", M::Equal, "1", "1"},
        {"CODIGO", M::Equal, "abc", ""},
        {"NOME", M::Equal, "PADARIA AURORA", "2"},
        {"NOME", M::Equal, "padaria aurora", ""},        // equal is exact
    };
    // The rows left are read from the dataset itself (recordCount and text), so a field filter
    // narrows the dataset, not only the grid's model.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        grid.setFieldFilter(QString::fromLatin1(c.field), c.match, QString::fromUtf8(c.text));
        // Every case sets a non-empty text, so the filter counts as active even when no row is
        // left.
        EXPECT_TRUE(grid.hasGridFilter());
        QStringList codes;
        for (int r = 0; r < ds.recordCount(); ++r)
            codes << ds.text(r, 0);
        EXPECT_EQ(codes.join(u' ').toStdString(), c.codes);
    }
    // A text of blanks trims to nothing and removes the filter, and all four records return.
    grid.setFieldFilter(QStringLiteral("NOME"), M::Contains, QStringLiteral("  "));
    EXPECT_FALSE(grid.hasGridFilter());
    EXPECT_EQ(ds.recordCount(), 4);
    // An unknown field name throws db::DbError here, unlike setColumnVisible's
    // std::invalid_argument.
    EXPECT_THROW(grid.setFieldFilter(QStringLiteral("NOMEX"), M::Contains, QStringLiteral("a")), db::DbError);
}

// A click on a title sorts by that column (then descending, then the order
// the rows came in); the current row stays current throughout.
TEST(BandedGrid, TitleClicksSortByTheColumnKeepingTheCurrentRow)
{
    Fixture f(5);
    ASSERT_TRUE(f.ds->locate(QStringLiteral("NUMERO"), 3));
    auto firstNumbers = [&] {
        QList<int> n;
        for (int r = 0; r < f.grid->model()->rowCount(); ++r)
            n << f.grid->model()->index(r, 0).data(Qt::EditRole).toInt();
        return n;
    };
    auto clickTitle = [&](int column) {
        QHeaderView* h = f.grid->horizontalHeader();
        // Clicks 4 pixels above the header's bottom edge, on the column captions row rather than
        // the band row above it.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() - 4);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
    // PESO is negative and grows in magnitude: ascending puts 5 first.
    const int peso = 4;
    clickTitle(peso);
    // Ascending PESO puts row 5 (−1.250) first, yet NUMERO 3 stays the current record, and the
    // grid's current row follows it.
    EXPECT_EQ(firstNumbers(), (QList<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(f.ds->fieldByName(QStringLiteral("NUMERO")).asInteger(), 3);
    EXPECT_EQ(f.grid->currentIndex().row(), f.ds->currentRow());
    clickTitle(peso);
    EXPECT_EQ(firstNumbers(), (QList<int>{1, 2, 3, 4, 5}));
    // Clicking another column starts it at ascending. Two more clicks go to descending and then to
    // the natural order, which empties indexFieldNames.
    clickTitle(0);
    EXPECT_EQ(f.ds->indexFieldNames(), QStringLiteral("NUMERO"));
    clickTitle(0);
    clickTitle(0);
    EXPECT_TRUE(f.ds->indexFieldNames().isEmpty()) << "third click: natural order";
    EXPECT_EQ(f.ds->fieldByName(QStringLiteral("NUMERO")).asInteger(), 3);
}

TEST(BandedGrid, IsNotAPlainGridForTheWindowsEnterKey)
{
    auto ds = orders(3);
    TCF_Single_Form7 form;
    auto* layout = new QVBoxLayout(form.clientArea());
    auto* grid = new BandedGrid(form.clientArea());
    grid->setDataSet(ds.get());
    auto* edit = new QLineEdit(form.clientArea());
    layout->addWidget(grid);
    layout->addWidget(edit);
    form.show();
    // The window must be active for focus and the key click to reach the grid.
    QApplication::setActiveWindow(&form);
    (void)QTest::qWaitForWindowExposed(&form);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Return in the banded grid goes to the window's Enter navigation: focus moves to the next
    // edit, and the grid's current column stays 0 instead of advancing.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), edit);
    EXPECT_EQ(grid->currentIndex().column(), 0);
}
