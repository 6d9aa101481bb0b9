// The table model over a ClientDataSet: structure, texts, model signals
// (checked by QAbstractItemModelTester), cursor link, reload.
#include "framework/Abort.h"
#include "framework/BaseForms.h"
#include "framework/DataGrid.h"
#include "framework/DataSetModel.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using db::Decimal;
using db::FieldDef;
using db::FieldType;
using fw::DataSetModel;

namespace {

// Model-tester complaints become test failures.
class TesterFailures {
public:
    // Points the shared static list at this object's list and installs the filtering handler. The
    // previous handler is kept so the destructor can put it back. Because s_messages is a single
    // static pointer, only the most recently built instance collects messages.
    TesterFailures() { s_messages = &m_messages; m_previous = qInstallMessageHandler(handler); }
    ~TesterFailures()
    {
        // The old handler is restored and the static pointer cleared before anything is reported.
        // After that, any message raised while reporting, or after this object is gone, can no
        // longer append into its list.
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
        // Each collected message becomes its own non-fatal gtest failure. They are raised when the
        // object leaves scope, so they land in the test that declared it.
        for (const QString& m : m_messages)
            ADD_FAILURE() << "model tester: " << m.toStdString();
    }

private:
    // Collects only non-debug messages whose category name contains "modeltest". A null category
    // is read as an empty name, so it never matches. Messages are not passed on to the previous
    // handler while this one is installed.
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
    {
        if (s_messages && type != QtDebugMsg && QByteArray(ctx.category ? ctx.category : "").contains("modeltest"))
            s_messages->append(msg);
    }
    // Static because a plain function-pointer handler has no object to reach. The pointer is null
    // outside the lifetime of a TesterFailures.
    static inline QStringList* s_messages = nullptr;
    QStringList m_messages;
    QtMessageHandler m_previous;
};

// Three rows cover the display cases the tests need: a large decimal, a zero decimal, a null
// decimal, a null date, a negative double and a null double. STATUS is hidden, so dataset field 4
// is STATUS while model column 4 is PESO.
std::unique_ptr<db::ClientDataSet> customers()
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Clientes"));
    ds->createDataSet({
        FieldDef{.name = "CODIGO_CLIENTE", .type = FieldType::Int32, .displayLabel = "Cliente"},
        FieldDef{.name = "RAZAO_SOCIAL", .type = FieldType::Text, .size = 60, .displayLabel = "Razão Social"},
        FieldDef{.name = "LIMITE_CREDITO", .type = FieldType::Decimal, .precision = 15, .scale = 2,
                 .displayLabel = "Limite", .displayFormat = "#,###,###,##0.00"},
        FieldDef{.name = "ULTIMA_COMPRA", .type = FieldType::Date, .displayLabel = "Última Compra",
                 .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "STATUS", .type = FieldType::Text, .size = 20, .visible = false},
        FieldDef{.name = "PESO", .type = FieldType::Double, .displayFormat = ",0.000;(,0.000)"},
    });
    // Record values follow the field order given to createDataSet. Decimal(123456789, 2) is an
    // unscaled value with two decimals, that is 1234567.89, which shows as "1.234.567,89" below.
    ds->appendRecord({1, "Mercado Sol Nascente", QVariant::fromValue(Decimal(123456789, 2)), QDate(2024, 3, 7),
                      "Liberado", 10.5});
    ds->appendRecord({2, "Padaria Pão Quente", QVariant::fromValue(Decimal(0, 2)), QVariant(), "Bloqueado", -1.5});
    // This row has a null LIMITE_CREDITO and a null PESO, so it is used to check that null cells
    // show empty text rather than a formatted zero.
    ds->appendRecord({3, "Açougue Boi Gordo", QVariant(), QDate(2023, 12, 31), "Liberado", QVariant()});
    // Leaves the cursor on row 0 so every test starts from a known current row.
    ds->first();
    return ds;
}

} // namespace

TEST(DataSetModel, PassesTheModelTesterThroughEveryKindOfDataSetChange)
{
    // Declared first so it is destroyed last, after the tester and the model. Any complaint the
    // tester logs up to and during teardown is still collected.
    TesterFailures failures;
    auto ds = customers();
    DataSetModel model(ds.get());
    // In Warning mode the tester logs its complaints as Qt messages instead of aborting, and
    // TesterFailures turns those messages into failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTableView view;
    view.setModel(&model);
    // Linking the view's selection to the dataset cursor means each cursor move below also drives
    // selection updates, and the tester checks those too.
    model.linkSelection(view.selectionModel());
    view.show();

    // The spies are connected before any change, so their counts cover only the changes made
    // below.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    ds->appendRecord({4, "Quitanda Verde", QVariant::fromValue(Decimal(5000, 2)), QDate(2024, 1, 2), "Liberado", 2.0});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(inserted.count(), 1);

    // Row 1 is the record with code 2. The edit buffer is read through model column 1, which is
    // RAZAO_SOCIAL.
    ds->moveTo(1);
    ds->edit();
    ds->fieldByName(QStringLiteral("RAZAO_SOCIAL")).setValue(QStringLiteral("Padaria Pão Doce"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Padaria Pão Doce")) << "the edit buffer is shown";
    ds->post();
    EXPECT_GE(changed.count(), 1);

    // The temporary row raises the count to 5. Removing it on cancel is one of the two rowsRemoved
    // signals counted after the delete.
    ds->insert(); // before row 1, then cancelled
    EXPECT_EQ(model.rowCount(), 5);
    ds->cancel();
    EXPECT_EQ(model.rowCount(), 4);

    ds->moveTo(0);
    ds->deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    // At least two removals are expected: the cancelled insert and the deleted record with code 1.
    EXPECT_GE(removed.count(), 2);

    // After the delete the codes left are 2 (Bloqueado), 3 and 4. The STATUS filter therefore
    // keeps only codes 3 and 4, giving 2 rows.
    ds->setFilter(QStringLiteral("STATUS = 'Liberado'"));
    ds->setFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    // Sorting by name in descending order puts code 4's name ahead of code 3's, because 'Q' sorts
    // after 'A'.
    ds->setIndexFieldNames(QStringLiteral("RAZAO_SOCIAL DESC"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Quitanda Verde"));
    ds->setFiltered(false);
    // The filter is replaced by a predicate on dataset field 0 that drops code 4, leaving codes 2
    // and 3. The row count is still 2, but it now comes from a different set of rows.
    ds->setRowPredicate([](const db::ClientDataSet& d, db::RowId id) { return d.rowValue(id, 0).toInt() != 4; });
    EXPECT_EQ(model.rowCount(), 2);

    ds->disableControls();
    // While controls are disabled, these appends send no per-row signals to the model. Both codes
    // pass the predicate, so after re-enabling there are 2 + 2 = 4 rows.
    ds->appendRecord({5, "Empório", QVariant(), QVariant(), "Liberado", QVariant()});
    ds->appendRecord({6, "Armazém", QVariant(), QVariant(), "Liberado", QVariant()});
    ds->enableControls(); // one reset for the whole batch
    EXPECT_EQ(model.rowCount(), 4);

    // Closing the dataset empties the model. createDataSet() with no definitions reopens it empty,
    // and the six-value append that follows fits the same fields.
    ds->close();
    EXPECT_EQ(model.rowCount(), 0);
    ds->createDataSet();
    EXPECT_EQ(model.rowCount(), 0);
    ds->appendRecord({7, "Novo", QVariant(), QVariant(), "Liberado", QVariant()});
    EXPECT_EQ(model.rowCount(), 1);
    // At least three resets are expected: from enableControls, close and createDataSet.
    EXPECT_GE(resets.count(), 3);

    // The dataset is destroyed while the model is still alive. The model must drop its pointer and
    // report zero rows, and the tester watches that transition too.
    ds.reset(); // the dataset goes away first
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.dataSet(), nullptr);
}

TEST(DataSetModel, ColumnsCaptionsTextsAndAlignment)
{
    auto ds = customers();
    DataSetModel model(ds.get());
    // STATUS is not visible.
    ASSERT_EQ(model.columnCount(), 5);
    // PESO has no display label, so its header falls back to the field name.
    const QStringList captions{"Cliente", "Razão Social", "Limite", "Última Compra", "PESO"};
    for (int c = 0; c < model.columnCount(); ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);

    struct Case {
        int row;
        int column;
        const char* text;
        Qt::Alignment align;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Numeric fields align right; text and date fields align left. Formats use a comma as the
    // decimal sign and a dot for grouping. PESO's format has a second section for negatives, so
    // -1.5 shows as "(1,500)" and 10.5 as "10,500".
    const Case cases[] = {
        {0, 0, "1", right},
        {0, 1, "Mercado Sol Nascente", left},
        {0, 2, "1.234.567,89", right},
        {1, 2, "0,00", right},
        {2, 2, "", right},              // null: empty, not "0,00"
        {0, 3, "07/03/2024", left},
        {1, 3, "", left},
        {0, 4, "10,500", right},
        {1, 4, "(1,500)", right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const QModelIndex i = model.index(c.row, c.column);
        EXPECT_EQ(model.data(i).toString().toStdString(), std::string(c.text));
        EXPECT_EQ(model.data(i, Qt::TextAlignmentRole).value<Qt::Alignment>(), c.align);
    }
    // RawValueRole returns the stored Decimal unchanged. EditRole gives the plain text without
    // grouping, "1234567,89".
    EXPECT_EQ(model.data(model.index(0, 2), DataSetModel::RawValueRole).value<Decimal>(), Decimal(123456789, 2));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("1234567,89"));

    // A display format set after opening is used at once.
    ds->fieldByName(QStringLiteral("LIMITE_CREDITO")).setDisplayFormat(QStringLiteral("0"));
    // With the format "0", 1234567.89 is rounded to a whole number: 1234568.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("1234568"));

    // Visibility changes are picked up on refresh; explicit columns keep
    // their place also for fields the dataset does not have.
    ds->fieldByName(QStringLiteral("STATUS")).setVisible(true);
    // refreshColumns rebuilds the columns from field visibility. With STATUS now visible, all 6
    // fields show.
    model.refreshColumns();
    EXPECT_EQ(model.columnCount(), 6);
    // Field names and captions are paired by position. An unknown name keeps its slot and shows
    // empty text, and "razao_social" matches RAZAO_SOCIAL without regard to case.
    model.setColumns({"STATUS", "NAO_EXISTE", "razao_social"}, {"", "Coluna", "Nome"});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Bloqueado"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Coluna"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(model.columnOfField(QStringLiteral("RAZAO_SOCIAL")), 2);
    // PESO is not in the explicit column list, so it has no column.
    EXPECT_EQ(model.columnOfField(QStringLiteral("PESO")), -1);
}

TEST(DataSetModel, CellColorsAndPictureColumn)
{
    auto ds = customers();
    DataSetModel model(ds.get());
    const db::ClientDataSet* d = ds.get();
    // The callback receives the dataset row and reads dataset field 4, STATUS, not model column 4.
    // Members left unset in CellColors give an invalid Foreground or Background role, as checked
    // for row 0's text and row 1's background.
    model.setCellColors([d](int row, int) {
        fw::CellColors c;
        if (d->value(row, 4).toString() == QStringLiteral("Bloqueado"))
            c.text = QColor(0xFF, 0, 0);
        if (row == 0)
            c.background = QColor(0xF1, 0xF0, 0xED);
        return c;
    });
    // An 8x8 pixmap gives a non-null icon, so row 1 can be told apart from the null QIcon returned
    // for every other row.
    QIcon red(QPixmap(8, 8));
    // The picture column swaps text for an icon, so DisplayRole at column 0 is invalid while
    // DecorationRole carries the icon.
    model.setPictureColumn(QStringLiteral("CODIGO_CLIENTE"), [&](int row) { return row == 1 ? red : QIcon(); });

    EXPECT_EQ(model.data(model.index(1, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(0xFF, 0, 0));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 3), Qt::BackgroundRole).value<QBrush>().color(), QColor(0xF1, 0xF0, 0xED));
    EXPECT_FALSE(model.data(model.index(1, 3), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, 0)).isValid()) << "the picture column shows no text";
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
}

TEST(DataSetModel, ViewAndCursorFollowEachOther)
{
    auto ds = customers();
    DataSetModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    model.linkSelection(view.selectionModel());
    view.show();
    // Once shown, the linked view takes the dataset's current row, which is 0.
    EXPECT_EQ(view.currentIndex().row(), 0);

    // Cursor -> view.
    ds->moveTo(2);
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2));

    // View -> cursor, keeping the column.
    view.setCurrentIndex(model.index(1, 3));
    EXPECT_EQ(ds->currentRow(), 1);
    QTest::keyClick(view.viewport(), Qt::Key_Down);
    EXPECT_EQ(ds->currentRow(), 2);

    // Inserting a row selects it; cancelling goes back.
    ds->moveTo(1);
    ds->insert();
    EXPECT_EQ(view.currentIndex().row(), 1);
    ds->cancel();
    // After cancel the view follows wherever the cursor returned, not a fixed row.
    EXPECT_EQ(view.currentIndex().row(), ds->currentRow());

    // A move the dataset refuses: the view returns to the cursor.
    testsupport::ScriptedDialogs dialogs;
    // The expected error text must match exactly. ScriptedDialogs answers the box without showing
    // it.
    dialogs.expect(fw::DialogKind::Error, QStringLiteral("Erro"), QStringLiteral("O campo 'Razão Social' deve ser preenchido."));
    ds->fieldByName(QStringLiteral("RAZAO_SOCIAL")).setRequired(true);
    ds->moveTo(0);
    ds->edit();
    // With RAZAO_SOCIAL required and now null, leaving row 0 needs a post that fails. The cursor
    // stays on row 0 in Edit, and the view is pulled back to it.
    ds->fieldByName(QStringLiteral("RAZAO_SOCIAL")).setNull();
    view.setCurrentIndex(model.index(2, 0));
    // processEvents runs any queued work before the checks, so the view's final row is what gets
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(ds->currentRow(), 0);
    EXPECT_EQ(ds->state(), db::DataSetState::Edit);
    EXPECT_EQ(view.currentIndex().row(), 0);

    // Cancel leaves Edit first, so the next refusal comes only from beforeScroll. The silent abort
    // shows no box, and none is expected here.
    ds->cancel();
    ds->events.beforeScroll = [](db::ClientDataSet&) { fw::abortSilently(); };
    view.setCurrentIndex(model.index(2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(ds->currentRow(), 0) << "a silent abort keeps the row";
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST(DataSetModel, ReloadKeepsTheCurrentRowByKey)
{
    auto ds = customers();
    DataSetModel model(ds.get());
    // The key field is used to find the current row again after a reload.
    model.setKeyFields(QStringLiteral("CODIGO_CLIENTE"));
    // The cursor starts on code 3, at position 2.
    ASSERT_TRUE(ds->locate(QStringLiteral("CODIGO_CLIENTE"), 3));

    struct Case {
        const char* name;
        std::function<void(db::ClientDataSet&)> reload;
        int expectedKey;
    };
    // The cases run one after another on the same dataset, each starting where the last left off.
    // In case 2 code 3 is found at position 1. In case 3 no row has code 3, so the cursor keeps
    // position 1, which now holds code 6.
    const Case cases[] = {
        {"same row, new order",
         [](db::ClientDataSet& d) { d.setIndexFieldNames(QStringLiteral("RAZAO_SOCIAL")); }, 3},
        {"rows re-created in another order",
         [](db::ClientDataSet& d) {
             d.emptyDataSet();
             for (int k : {9, 3, 1})
                 d.appendRecord({k, QStringLiteral("C%1").arg(k), QVariant(), QVariant(), "Liberado", QVariant()});
             d.first();
         },
         3},
        {"the row is gone: same position",
         [](db::ClientDataSet& d) {
             d.emptyDataSet();
             for (int k : {5, 6, 7})
                 d.appendRecord({k, QStringLiteral("C%1").arg(k), QVariant(), QVariant(), "Liberado", QVariant()});
             d.first();
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first() inside each reload lambda moves the cursor, but reloadKeepingCurrent then
        // puts it back by key, or by position when the key is gone.
        model.reloadKeepingCurrent([&] { c.reload(*ds); });
        EXPECT_EQ(ds->fieldByName(QStringLiteral("CODIGO_CLIENTE")).asInteger(), c.expectedKey);
    }
}

TEST(DataSetModel, EditingThroughTheModelWritesTheField)
{
    auto ds = customers();
    DataSetModel model(ds.get());
    // A model is not editable until setEditable(true) is called.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    model.setEditable(true);
    // A read-only field keeps its column non-editable even when the model is editable.
    ds->fieldByName(QStringLiteral("CODIGO_CLIENTE")).setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);

    // setData moves the cursor to row 1 and enters Edit. "1.234,5" is parsed with a dot for
    // grouping and a comma for decimals as 1234.5, which shows as "1.234,50" after post.
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("1.234,5")));
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(ds->state(), db::DataSetState::Edit);
    ds->post();
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("1.234,50"));

    // A text the field cannot take: the field's error in the error box.
    testsupport::ScriptedDialogs dialogs;
    // No box is expected, so the error box is unexpected. Its failure is collected here instead of
    // failing the test, and exactly one is expected.
    QStringList unexpected;
    dialogs.setFailureReporter([&](const QString& m) { unexpected << m; });
    EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("abc")));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, fw::DialogKind::Error);
    // The rejected text leaves setData returning false, and the error text names the field.
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("LIMITE_CREDITO"))) << dialogs.transcript().toStdString();
    EXPECT_EQ(unexpected.size(), 1);
}

TEST(DataGrid, PlainGridOverADataSetWalksColumnsOnEnterAndMovesTheCursorByRow)
{
    auto ds = customers();
    TCF_Single_Form7 form;
    auto* layout = new QVBoxLayout(form.clientArea());
    auto* grid = new fw::DataGrid(form.clientArea());
    grid->setDataSet(ds.get());
    layout->addWidget(grid);
    form.show();
    // The window is activated and exposed so focus and key clicks reach the grid.
    QApplication::setActiveWindow(&form);
    (void)QTest::qWaitForWindowExposed(&form);
    EXPECT_EQ(grid->property("fwGridStyle").toString(), QStringLiteral("Default"));
    EXPECT_EQ(grid->palette().color(QPalette::AlternateBase), QColor(0xF1, 0xF0, 0xED));
    EXPECT_EQ(grid->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0x0A, 0x24, 0x6A));

    grid->setFocus();
    ds->moveTo(1);
    // The cursor and the view are put on row 1 in the last column. Return wraps to column 0 on the
    // same row, without moving the cursor or the focus.
    grid->setCurrentIndex(grid->model()->index(1, grid->model()->columnCount() - 1));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 0) << "last column wraps to the first";
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(form.focusWidget(), grid);
    // Down moves by row and carries the dataset cursor with it.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds->currentRow(), 2);
}
