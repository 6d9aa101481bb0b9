// Grid export of a work list of 100,000 customers (the work list's shown
// columns and display formats, in memory, offscreen):
//   grid_export_csv_ms   "Exportar para CSV" without the dialog: every row read as shown, quoted, written
//   grid_export_xlsx_ms  the same to a spreadsheet (numbers kept as numbers)
//   grid_export_ms       the slower of the two
// Needs no database.
#include "bench/BenchSupport.h"
#include "db/ClientDataSet.h"
#include "framework/BandedGrid.h"
#include "framework/GridExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::ms;
using db::Decimal;
using db::FieldDef;
using db::FieldType;

// Each export must report exactly this many rows written, or main exits with 2 before printing any
// figure.
constexpr int kLinhas = 100000;

// Builds the in-memory work list: fifteen fields, and kLinhas rows whose values repeat on short
// cycles, so the formats and text widths stay alike across the whole list. The set is handed back
// positioned on its first row.
std::unique_ptr<db::ClientDataSet> listaTrabalho()
{
    auto ds = std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_Telemarketing"));
    ds->createDataSet({
        FieldDef{.name = "DATA_AGENDA", .type = FieldType::Date, .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "HORA_AGENDA", .type = FieldType::Text},
        FieldDef{.name = "CODIGO_CLIENTE", .type = FieldType::Int32},
        FieldDef{.name = "NOME_FANTASIA", .type = FieldType::Text},
        FieldDef{.name = "RAZAO_SOCIAL", .type = FieldType::Text},
        FieldDef{.name = "CGC", .type = FieldType::Text},
        FieldDef{.name = "TELEFONE", .type = FieldType::Text},
        FieldDef{.name = "NOME_CONTATO", .type = FieldType::Text},
        FieldDef{.name = "LIMITE_CREDITO", .type = FieldType::Decimal, .precision = 15, .scale = 2,
                 .displayFormat = "#,###,###,##0.00"},
        FieldDef{.name = "ULTIMA_COMPRA", .type = FieldType::Date, .displayFormat = "dd/mm/yyyy"},
        FieldDef{.name = "DIAS_ULTIMA_COMPRA", .type = FieldType::Int32},
        FieldDef{.name = "NOME_AGENTE_ULTIMA_COMPRA", .type = FieldType::Text},
        FieldDef{.name = "DESC_TIPO_CLIENTE", .type = FieldType::Text},
        FieldDef{.name = "DESC_REGIAO_VENDA", .type = FieldType::Text},
        FieldDef{.name = "DESC_CIDADE", .type = FieldType::Text},
    });
    const QDate base(2026, 3, 2);
    // For row i the schedule date is the base plus i % 7 days and the hour is 8 + i % 10,
    // zero-padded to two digits (i = 12 gives "10:00"). The code is 100000 + i. The last purchase
    // lies i % 90 days back, and DIAS_ULTIMA_COMPRA holds that same i % 90. Every row's contact
    // carries a semicolon and double quotes.
    for (int i = 0; i < kLinhas; ++i)
        ds->appendRecord({base.addDays(i % 7), QStringLiteral("%1:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')), 100000 + i,
                          QStringLiteral("Mercado São José %1").arg(i), QStringLiteral("Comércio de Alimentos %1 Ltda").arg(i),
                          QStringLiteral("12.345.678/%1-90").arg(i % 10000, 4, 10, QLatin1Char('0')),
                          QStringLiteral("(11) 3%1").arg(i % 10000000, 7, 10, QLatin1Char('0')), QStringLiteral("Maria; \"Gerente\""),
                          QVariant::fromValue(Decimal(std::int64_t(i) * 1234 + 50000, 2)), base.addDays(-(i % 90)), i % 90,
                          QStringLiteral("Agente %1").arg(i % 40), QStringLiteral("Varejo"), QStringLiteral("Região %1").arg(i % 12),
                          QStringLiteral("Campinas")});
    ds->first();
    return ds;
}

} // namespace

int main(int argc, char** argv)
{
    const auto config = bench::prepareWindowProcess();
    QApplication app(argc, argv);
    auto ds = listaTrabalho();
    fw::BandedGrid grid;
    const int agenda = grid.addBand(QStringLiteral("Agendamento"));
    const int compra = grid.addBand(QStringLiteral("Última Compra"));
    std::vector<fw::GridColumn> cols;
    // Columns follow the data set's field order, all 100 wide. Names ending in _AGENDA go to the
    // "Agendamento" band (DATA_AGENDA, HORA_AGENDA). Names containing ULTIMA_COMPRA go to "Última
    // Compra" (ULTIMA_COMPRA, DIAS_ULTIMA_COMPRA, NOME_AGENTE_ULTIMA_COMPRA). The rest get band
    // -1.
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const QString n = ds->field(i).name();
        const int banda = n.endsWith(QLatin1String("_AGENDA")) ? agenda : n.contains(QLatin1String("ULTIMA_COMPRA")) ? compra : -1;
        cols.push_back({.fieldName = n, .band = banda, .width = 100});
    }
    grid.setColumns(grid.bands(), cols);
    grid.setDataSet(ds.get());
    grid.resize(1280, 700);

    QTemporaryDir dir;
    std::vector<double> csvMs, xlsxMs;
    qint64 csvBytes = 0, xlsxBytes = 0;
    // Three rounds write over the same two files in the temporary directory. The byte sizes
    // printed are those of the last round, and the times are medians of the three.
    for (int i = 0; i < 3; ++i) {
        const QString csv = dir.filePath(QStringLiteral("lista.csv"));
        const QString xlsx = dir.filePath(QStringLiteral("lista.xlsx"));
        auto t0 = Clock::now();
        if (fw::exportaCsv(grid, csv) != kLinhas)
            return 2;
        auto t1 = Clock::now();
        if (fw::exportaXlsx(grid, xlsx) != kLinhas)
            return 2;
        auto t2 = Clock::now();
        // CSV time spans t0 to t1 and spreadsheet time spans t1 to t2, so neither includes the
        // other's row-count check.
        csvMs.push_back(ms(t0, t1));
        xlsxMs.push_back(ms(t1, t2));
        csvBytes = QFileInfo(csv).size();
        xlsxBytes = QFileInfo(xlsx).size();
    }
    std::printf("grid_export_rows: %d rows x %zu columns\n", kLinhas, cols.size());
    std::printf("grid_export_csv_ms: %.1f ms (%lld bytes)\n", median(csvMs), static_cast<long long>(csvBytes));
    std::printf("grid_export_xlsx_ms: %.1f ms (%lld bytes)\n", median(xlsxMs), static_cast<long long>(xlsxBytes));
    std::printf("grid_export_ms: %.1f ms\n", std::max(median(csvMs), median(xlsxMs)));
    // Detaches the data set from the grid before either is destroyed at the end of main.
    grid.setDataSet(nullptr);
    return 0;
}
