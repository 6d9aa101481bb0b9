// Renders a demo window with a banded grid (bands, footer summaries, cell
// colours, a picture column, a hidden column) to a PNG, to look at what an
// agent sees:  velno-grid-demo out.png [scrolled.png]
#include "framework/BandedGrid.h"
#include "framework/BaseForms.h"
#include "framework/DbControls.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using db::Decimal;
using db::FieldDef;
using db::FieldType;

// Draws a 12-pixel legend dot: an antialiased filled circle in `color` on a transparent
// background, outlined in a darker shade of the same colour.
static QIcon legendIcon(const QColor& color)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker());
    p.drawEllipse(1, 1, 10, 10);
    return QIcon(pm);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before any dataset or widget exists, so locale-dependent formatting throughout the demo
    // uses Brazilian Portuguese.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The first argument is the path of the main screenshot. Without it, the image goes to a fixed
    // file under /tmp.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/banded-grid.png");

    db::ClientDataSet ds(QStringLiteral("CDS_Demo"));
    // Field order matters: appendRecord below fills fields by position, and the colour and picture
    // callbacks read column 0 (LEGENDA) and column 7 (STATUS) by index.
    ds.createDataSet({
        FieldDef{.name = "LEGENDA", .type = FieldType::Text},
        FieldDef{.name = "CODIGO_CLIENTE", .type = FieldType::Int32, .displayLabel = "Cliente"},
        FieldDef{.name = "RAZAO_SOCIAL", .type = FieldType::Text, .displayLabel = "Razão Social"},
        FieldDef{.name = "DATA_AGENDA", .type = FieldType::DateTime, .displayLabel = "Data",
                 .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "HORA_AGENDA", .type = FieldType::DateTime, .displayLabel = "Hora", .displayFormat = "hh:nn"},
        FieldDef{.name = "LIMITE_CREDITO", .type = FieldType::Decimal, .precision = 15, .scale = 2,
                 .displayLabel = "Limite", .displayFormat = "#,###,###,##0.00"},
        FieldDef{.name = "PESO", .type = FieldType::Decimal, .precision = 15, .scale = 3, .displayLabel = "Peso (kg)",
                 .displayFormat = ",0.000;(,0.000)"},
        FieldDef{.name = "STATUS", .type = FieldType::Text, .displayLabel = "Situação"},
        FieldDef{.name = "INTERNO", .type = FieldType::Text},
    });
    const char* names[] = {"Mercado Sol Nascente Ltda", "Padaria Pão Quente", "Açougue Boi Gordo",
                           "Supermercado Bom Preço", "Quitanda Verde Vida", "Empório São Jorge",
                           "Restaurante Sabor Mineiro", "Armazém Central", "Lanchonete Esquina",
                           "Hortifruti Campo Belo", "Distribuidora Norte Sul", "Mercearia Dona Maria"};
    const char* legend[] = {"VR", "SV", "AT", "AG", "BL", "NH"};
    // Worked row, i = 7: legend "SV", appointment 2024-03-06 at 15:45, limit mantissa 9876536 at
    // scale 2 (98765.36), weight 98760 at scale 3, status Liberado. Rows 4 and 10 (i % 6 == 4) are
    // "BL" and Bloqueado, and row 4 alone has a negative weight, -1.500.
    for (int i = 0; i < 12; ++i) {
        const QDateTime when(QDate(2024, 3, 4 + i % 5), QTime(8 + i % 9, (i * 15) % 60));
        // The same `when` goes into both the date and the time field. Each field's display format
        // shows only its own part.
        ds.appendRecord({legend[i % 6], 1000 + i, QString::fromUtf8(names[i]), when, when,
                         QVariant::fromValue(Decimal(1234567 * (i + 1) % 99999999, 2)),
                         QVariant::fromValue(Decimal(i == 4 ? -1500 : 12345 * (i + 1), 3)),
                         i % 6 == 4 ? QStringLiteral("Bloqueado") : QStringLiteral("Liberado"), QStringLiteral("x")});
    }
    ds.first();

    TCF_Single_Form7 window;
    window.setWindowTitle(QStringLiteral("Telemarketing - demonstração da grade"));
    auto* layout = new QVBoxLayout(window.clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* grid = new fw::BandedGrid(window.clientArea());
    grid->setObjectName(QStringLiteral("grdDemo"));
    layout->addWidget(grid);
    const int bCliente = grid->addBand(QStringLiteral("Cliente"));
    const int bAgenda = grid->addBand(QStringLiteral("Agendamento"));
    const int bFinanceiro = grid->addBand(QStringLiteral("Financeiro"));
    // LEGENDA and STATUS take band -1 and so sit outside every band. INTERNO is defined but
    // hidden. Count and Sum ask for footer summaries, and Count uses its own "0" format.
    grid->setColumns(grid->bands(),
                     {
                         {.fieldName = "LEGENDA", .caption = " ", .band = -1, .width = 22},
                         {.fieldName = "CODIGO_CLIENTE", .band = bCliente, .width = 60, .summary = fw::SummaryKind::Count,
                          .summaryFormat = "0"},
                         {.fieldName = "RAZAO_SOCIAL", .band = bCliente, .width = 200},
                         {.fieldName = "DATA_AGENDA", .band = bAgenda, .width = 80},
                         {.fieldName = "HORA_AGENDA", .band = bAgenda, .width = 50},
                         {.fieldName = "LIMITE_CREDITO", .band = bFinanceiro, .width = 110, .summary = fw::SummaryKind::Sum},
                         {.fieldName = "PESO", .band = bFinanceiro, .width = 90, .summary = fw::SummaryKind::Sum},
                         {.fieldName = "STATUS", .band = -1, .width = 80},
                         {.fieldName = "INTERNO", .visible = false},
                     });
    grid->setDataSet(&ds);
    // The callbacks capture a plain pointer. ds is declared before window, so it is destroyed
    // after the grid that calls them.
    const db::ClientDataSet* d = &ds;
    // The column argument is ignored, so the colour is per row. A Bloqueado row's red is tested
    // first and wins over the green given to legend AG.
    grid->setCellColors([d](int row, int) {
        fw::CellColors c;
        if (d->value(row, 7).toString() == QStringLiteral("Bloqueado"))
            c.text = QColor(0xFF, 0, 0);
        else if (d->value(row, 0).toString() == QStringLiteral("AG"))
            c.text = QColor(0, 0x80, 0);
        return c;
    });
    const QIcon icons[] = {legendIcon(Qt::blue), legendIcon(QColor(0xDA, 0xA5, 0x20)), legendIcon(Qt::darkCyan),
                           legendIcon(Qt::green), legendIcon(Qt::red), legendIcon(Qt::gray)};
    // The legend text is looked up in the same order as `icons`, so "VR" gets the blue dot and
    // "NH" the gray one. Any other text gives an empty icon.
    grid->setPictureColumn(QStringLiteral("LEGENDA"), [d, icons](int row) {
        const QString v = d->value(row, 0).toString();
        static const QStringList order{"VR", "SV", "AT", "AG", "BL", "NH"};
        const int i = order.indexOf(v);
        return i >= 0 ? icons[i] : QIcon();
    });
    // The third record is made current before sorting, so the screenshot shows how the current row
    // is kept through a sort.
    ds.moveTo(2);
    // Sorted by the third column, descending, as after two title clicks.
    grid->sortByColumn(2, Qt::DescendingOrder);
    window.resize(760, 330);
    window.show();
    // Runs the pending layout and paint events, so grab sees the laid-out, painted window rather
    // than an unpolished one.
    app.processEvents();
    window.grab().save(out);
    if (argc > 2) {
        // Smaller window: both scroll bars, scrolled to the end.
        window.setFixedSize(520, 260);
        // Lets the new fixed size take effect before the scroll bars' maxima are read.
        app.processEvents();
        // Both bars are set to their maxima, so the shot shows the right-most columns and the last
        // rows.
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        app.processEvents();
        window.grab().save(QString::fromLocal8Bit(argv[2]));
    }
    // With a third argument, the demo also renders a detail window whose data-aware controls are
    // bound to the same dataset.
    if (argc > 3) {
        // A detail window with data-aware controls on the current record.
        TCF_DetailGrid7 detail;
        detail.setWindowTitle(QStringLiteral("Detalhes do Cliente"));
        auto* form = new QFormLayout(detail.clientArea());
        auto* code = new fw::DBEdit;
        code->setDataField(&ds, QStringLiteral("CODIGO_CLIENTE"));
        auto* name = new fw::DBEdit;
        name->setDataField(&ds, QStringLiteral("RAZAO_SOCIAL"));
        auto* limit = new fw::DBEdit;
        limit->setDataField(&ds, QStringLiteral("LIMITE_CREDITO"));
        auto* when = new fw::DBDateEdit;
        when->setDataField(&ds, QStringLiteral("DATA_AGENDA"));
        auto* blocked = new fw::DBCheckBox;
        blocked->setText(QStringLiteral("Bloqueado"));
        // The check box is checked when STATUS holds "Bloqueado" and unchecked when it holds
        // "Liberado".
        blocked->setValues(QStringLiteral("Bloqueado"), QStringLiteral("Liberado"));
        blocked->setDataField(&ds, QStringLiteral("STATUS"));
        form->addRow(QStringLiteral("Cliente"), code);
        form->addRow(QStringLiteral("Razão Social"), name);
        form->addRow(QStringLiteral("Limite"), limit);
        form->addRow(QStringLiteral("Agenda"), when);
        form->addRow(QString(), blocked);
        // Changes the current record before showing, so every bound control displays that record's
        // values.
        ds.moveTo(4);
        detail.resize(420, 220);
        detail.show();
        app.processEvents();
        detail.grab().save(QString::fromLocal8Bit(argv[3]));
    }
    // Returns without app.exec(): the program only renders the screenshots and ends.
    return 0;
}
