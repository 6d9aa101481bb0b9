// Grid export: the file read back equals what the grid shows (visible
// columns in view order, display formats, both filters), through the
// grid's menu and its save dialog; CSV parsed by libcsv, XLSX unzipped and
// its sheet read.
#include "framework/BandedGrid.h"
#include "framework/DataGrid.h"
#include "framework/GridExport.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ScriptedDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <csv.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using db::Decimal;
using db::FieldDef;
using db::FieldType;
using fw::GridColumn;

namespace {

using Tabela = std::vector<QStringList>;

// Five orders whose customer names need CSV quoting. Odd indexes get negative values: order 2
// (i=1) holds -(1*123456+7) hundredths, which is -1234,63, and its ',0.00;(,0.00)' format shows it
// as (1.234,63). OBS is filled so tests can check that a hidden column is left out.
std::unique_ptr<db::ClientDataSet> pedidos()
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Pedidos"));
    ds->createDataSet({
        FieldDef{.name = "NUMERO", .type = FieldType::Int32, .displayLabel = "Pedido"},
        FieldDef{.name = "CLIENTE", .type = FieldType::Text, .displayLabel = "Cliente"},
        FieldDef{.name = "EMISSAO", .type = FieldType::Date, .displayLabel = "Emissão", .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "VALOR", .type = FieldType::Decimal, .precision = 15, .scale = 2, .displayLabel = "Valor",
                 .displayFormat = ",0.00;(,0.00)"},
        FieldDef{.name = "OBS", .type = FieldType::Text, .displayLabel = "Obs"},
    });
    // Texts that need quoting: the separator, quotes, a line break, accents.
    const QStringList clientes{QStringLiteral("Açougue São João"), QStringLiteral("Bar; Lanches"),
                               QStringLiteral("Mercado \"Bom Preço\""), QStringLiteral("Padaria\nCentral"),
                               QStringLiteral("Empório Ltda")};
    for (int i = 0; i < clientes.size(); ++i)
        ds->appendRecord({i + 1, clientes[i], QDate(2026, 3, i + 1),
                          QVariant::fromValue(Decimal(i % 2 ? -(i * 123456 + 7) : i * 123456 + 7, 2)),
                          QStringLiteral("oculta")});
    ds->first();
    return ds;
}

// What the grid shows: header captions and display texts of the visible
// columns in view order, read through the view (not through the exporter).
Tabela comoMostrada(const QTableView& v, const QStringList& titulos)
{
    // The header row is titulos as passed, so the caller states the captions it expects.
    // logicalIndex maps each visual position back to a model column, so moved sections come out in
    // their shown order.
    Tabela t{titulos};
    const QHeaderView* h = v.horizontalHeader();
    for (int r = 0; r < v.model()->rowCount(); ++r) {
        QStringList linha;
        for (int vis = 0; vis < h->count(); ++vis) {
            const int c = h->logicalIndex(vis);
            if (!v.isColumnHidden(c))
                linha << v.model()->data(v.model()->index(r, c)).toString();
        }
        t.push_back(linha);
    }
    return t;
}

Tabela leCsv(const QString& path)
{
    // The file must start with the UTF-8 BOM, which is removed before parsing. Strict libcsv with
    // ';' calls campo for each field and linha at each row end. The table starts with one empty
    // row and each row end opens another, so the extra one left after the last line is popped.
    // csv_parse must consume every byte and csv_fini must return 0, or the quoting was malformed.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    bytes.remove(0, 3);
    struct Estado {
        Tabela t{QStringList()};
    } e;
    csv_parser p;
    csv_init(&p, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&p, ';');
    auto campo = [](void* s, size_t n, void* d) {
        static_cast<Estado*>(d)->t.back() << QString::fromUtf8(static_cast<const char*>(s), qsizetype(n));
    };
    auto linha = [](int, void* d) { static_cast<Estado*>(d)->t.push_back({}); };
    EXPECT_EQ(csv_parse(&p, bytes.constData(), std::size_t(bytes.size()), campo, linha, &e), std::size_t(bytes.size()));
    EXPECT_EQ(csv_fini(&p, campo, linha, &e), 0);
    csv_free(&p);
    e.t.pop_back(); // after the last line
    return e.t;
}

QByteArray unzip(const QString& xlsx, const QString& membro)
{
    // unzip -p writes the member's bytes to standard output. On a non-zero exit, unzip's stderr is
    // put in the failure message.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, membro});
    EXPECT_TRUE(p.waitForFinished(30000)) << "unzip (package unzip) is needed";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The sheet's cells by reference ("B3"): the text or number stored.
std::map<QString, QString> celulas(const QByteArray& sheet)
{
    // Each <c> element sets the current reference from its r attribute, and the next <v> value or
    // <t> inline text is stored under that reference. A cell with neither gets no entry.
    std::map<QString, QString> out;
    QXmlStreamReader x(sheet);
    QString ref;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"c")
            ref = x.attributes().value(QStringLiteral("r")).toString();
        else if (x.name() == u"v" || x.name() == u"t")
            out[ref] = x.readElementText();
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

// Converts a zero-based row and column to a cell reference; row 0, column 1 gives B1. Only columns
// A to Z can be reached.
QString refCelula(int linha, int coluna) { return QString(QChar(u'A' + coluna)) + QString::number(linha + 1); }

// A banded grid over the orders, with NUMERO and CLIENTE inside the Pedido band and OBS hidden.
// Two filters combine: the dataset filter drops order 5 and the grid filter drops order 1, leaving
// orders 2, 3 and 4. The exported headers prefix the band caption to the captions of its columns.
struct GradeFiltrada : ::testing::Test {
    void SetUp() override
    {
        ds = pedidos();
        grid = new fw::BandedGrid(&janela);
        grid->setObjectName(QStringLiteral("cxGridPedidos"));
        const int pedido = grid->addBand(QStringLiteral("Pedido"));
        grid->setColumns(grid->bands(), {
                                            {.fieldName = "NUMERO", .caption = "Nº", .band = pedido, .width = 50},
                                            {.fieldName = "CLIENTE", .band = pedido, .width = 140},
                                            {.fieldName = "EMISSAO", .width = 90},
                                            {.fieldName = "VALOR", .width = 100},
                                            {.fieldName = "OBS", .visible = false},
                                        });
        grid->setDataSet(ds.get());
        // The dataset filter leaves out order 5, the grid-side one order 1.
        ds->setFilter(QStringLiteral("NUMERO < 5"));
        ds->setFiltered(true);
        grid->setGridFilter([](const db::ClientDataSet& d, db::RowId id) {
            return d.rowValue(id, d.fieldIndex(QStringLiteral("NUMERO"))).toInt() != 1;
        });
        janela.resize(600, 300);
        ASSERT_EQ(grid->model()->rowCount(), 3);
    }
    const QStringList titulos{QStringLiteral("Pedido - Nº"), QStringLiteral("Pedido - Cliente"), QStringLiteral("Emissão"),
                              QStringLiteral("Valor")};
    // The temporary directory and its exported files are removed when the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<db::ClientDataSet> ds;
    QWidget janela;
    fw::BandedGrid* grid = nullptr;
};

// Drives the whole menu path. ModalSeam finds the save dialog by object name, selects path and
// accepts; ScriptedDialogs expects the Information box that reports the row count. Both must have
// nothing pending, so every dialog really showed. The file read back must then equal the grid,
// with the ';' and the line break kept inside their quoted fields.
TEST_F(GradeFiltrada, CsvFromTheGridMenuReadsBackAsTheGridShowsIt)
{
    const QString path = dir.filePath(QStringLiteral("pedidos.csv"));
    testsupport::ModalSeam seam;
    seam.expect<QFileDialog>(QStringLiteral("dlgExportarGrade"), [&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();
    });
    testsupport::ScriptedDialogs boxes;
    boxes.expect(fw::DialogKind::Information, QString(), QStringLiteral("Arquivo gerado com 3 linha(s):\r") + path);
    QMenu* menu = grid->popup()->menu();
    ASSERT_TRUE(menu->actions().contains(grid->popup()->acaoCsv()));
    grid->popup()->acaoCsv()->trigger();
    EXPECT_EQ(seam.pending(), 0);
    EXPECT_EQ(boxes.pending(), 0);

    const Tabela lida = leCsv(path);
    const Tabela esperada = comoMostrada(*grid, titulos);
    EXPECT_EQ(lida, esperada);
    // The shown texts: pt_BR number and date formats, the negative section.
    ASSERT_EQ(lida.size(), 4u);
    EXPECT_EQ(lida[1], (QStringList{"2", "Bar; Lanches", "02/03/2026", "(1.234,63)"}));
    EXPECT_EQ(lida[3][1], QStringLiteral("Padaria\nCentral"));
}

// exportaXlsx returns the number of data rows, and sheet row 1 holds the captions. NUMERO is
// stored as a number, and CLIENTE and EMISSAO as their shown texts. VALOR is stored as its value
// with '.' decimals, and its mask becomes the cell number format in styles.xml.
TEST_F(GradeFiltrada, XlsxKeepsNumbersAsNumbersWithTheColumnsFormat)
{
    const QString path = dir.filePath(QStringLiteral("pedidos.xlsx"));
    ASSERT_EQ(fw::exportaXlsx(*grid, path), 3);
    const auto cel = celulas(unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const Tabela esperada = comoMostrada(*grid, titulos);
    for (int c = 0; c < titulos.size(); ++c)
        EXPECT_EQ(cel.at(refCelula(0, c)), titulos[c]);
    for (int r = 1; r < int(esperada.size()); ++r) {
        EXPECT_EQ(cel.at(refCelula(r, 0)), QString::number(r + 1));          // NUMERO: a number
        EXPECT_EQ(cel.at(refCelula(r, 1)), esperada[std::size_t(r)][1]);    // texts as shown
        EXPECT_EQ(cel.at(refCelula(r, 2)), esperada[std::size_t(r)][2]);
    }
    // VALOR: the stored value, not its text; its format follows the mask.
    EXPECT_EQ(cel.at(QStringLiteral("D2")), QStringLiteral("-1234.63"));
    EXPECT_EQ(cel.at(QStringLiteral("D3")), QStringLiteral("2469.19"));
    EXPECT_EQ(cel.count(QStringLiteral("E2")), 0u); // the hidden column is not exported
    EXPECT_TRUE(unzip(path, QStringLiteral("xl/styles.xml")).contains("formatCode=\"#,##0.00;(#,##0.00)\""));
}

// An existing file raises a Question. On No, the old content stays and exportaGrade returns false;
// on Yes, the file is written, the Information box shows and it returns true. No runs first, so
// the old content is still there to check before the Yes pass.
TEST_F(GradeFiltrada, AnExistingFileIsReplacedOnlyWhenTheAgentSaysSo)
{
    const QString path = dir.filePath(QStringLiteral("existe.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    const QString pergunta = QStringLiteral("O arquivo \"%1\" já existe.\rDeseja substituí-lo?").arg(path);
    for (const bool substitui : {false, true}) {
        testsupport::ModalSeam seam;
        seam.expect<QFileDialog>(QStringLiteral("dlgExportarGrade"), [&](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
        testsupport::ScriptedDialogs boxes;
        boxes.expect(fw::DialogKind::Question, QString(), pergunta, substitui ? QMessageBox::Yes : QMessageBox::No);
        if (substitui)
            boxes.expect(fw::DialogKind::Information, QString(), QStringLiteral("Arquivo gerado com 3 linha(s):\r") + path);
        EXPECT_EQ(fw::exportaGrade(grid, fw::FormatoExportacao::Csv), substitui);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() == "antigo", !substitui);
    }
}

// A path inside a folder that does not exist makes both exporters throw runtime_error, and no xlsx
// file is left at that path.
TEST(GridExport, AFailedWriteSaysWhyAndLeavesNoFile)
{
    auto ds = pedidos();
    fw::DataGrid grid;
    grid.setDataSet(ds.get());
    const QString path = QStringLiteral("/nonexistent-folder/pedidos.xlsx");
    EXPECT_THROW(fw::exportaXlsx(grid, path), std::runtime_error);
    EXPECT_THROW(fw::exportaCsv(grid, QStringLiteral("/nonexistent-folder/pedidos.csv")), std::runtime_error);
    EXPECT_FALSE(QFile::exists(path));
}

// With no setColumns call, refreshColumns builds the columns from the dataset's visible fields
// after OBS is hidden. moveSection changes only the view order, and the export follows it, putting
// VALOR first. There is no filter, so six rows come back: the header plus five orders.
TEST(GridExport, DataGridExportsItsColumnsInViewOrder)
{
    auto ds = pedidos();
    ds->fieldByName(QStringLiteral("OBS")).setVisible(false);
    fw::DataGrid grid;
    grid.setDataSet(ds.get());
    grid.dataModel()->refreshColumns();
    grid.horizontalHeader()->moveSection(3, 0); // VALOR first
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.csv"));
    fw::exportaCsv(grid, path);
    const Tabela lida = leCsv(path);
    EXPECT_EQ(lida, comoMostrada(grid, {"Valor", "Pedido", "Cliente", "Emissão"}));
    EXPECT_EQ(lida.size(), 6u);
}

// formatoNumeroPlanilha turns a display mask into a spreadsheet number format. A ',' grouping
// becomes #,##0, and leading groups of '#' collapse to one. Sections and quoted text carry over,
// and an empty zero section is filled from the first. Masks with '%', empty masks and date masks
// give an empty format.
TEST(GridExport, DisplayMasksBecomeSpreadsheetNumberFormats)
{
    const struct {
        const char* mascara;
        const char* planilha;
    } casos[] = {
        {",0.00", "#,##0.00"},
        {",0.00;(,0.00)", "#,##0.00;(#,##0.00)"},
        {",0.000;(,0.000)", "#,##0.000;(#,##0.000)"},
        {"#,###,###,##0.00", "#,##0.00"},
        {",0.000000", "#,##0.000000"},
        {"0", "0"},
        {"0.00;-0.00;", "0.00;-0.00;0.00"},
        {"\"R$ \",0.00", "\"R$ \"#,##0.00"},
        {"0.00%", ""}, // the spreadsheet would scale it by 100
        {"", ""},
        {"dd/mm/yyyy", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fw::formatoNumeroPlanilha(QString::fromUtf8(c.mascara)), QString::fromUtf8(c.planilha)) << c.mascara;
}

} // namespace
