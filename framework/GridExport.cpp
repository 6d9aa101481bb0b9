/*
 * Writes the visible contents of a table view to a CSV or XLSX file and puts those exports on the
 * grid's context menu. colunasExportadas picks the visible columns in view order, with their
 * titles, field types and display masks. exportaCsv and exportaXlsx then walk every model row over
 * that column list: cell text comes from textoCelula, and numeric XLSX cells take the raw value
 * with a number format built by formatoNumeroPlanilha. Both writers fill a staging file that
 * replaces the target only at the end, and they report failure by throwing std::runtime_error.
 * exportaGrade runs the save dialog, the overwrite question and the writer, and turns any
 * exception into an error message; GridPopup rebuilds its menu on every request and calls
 * exportaGrade from its two actions.
 */
#include "framework/GridExport.h"

#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/DataSetModel.h"
#include "framework/Dialogs.h"
#include "framework/ModalRunner.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>

#include <csv.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace fw {

namespace {

// A spreadsheet has 1,048,576 rows; one goes to the header.
constexpr int kMaxLinhasPlanilha = 1048575;
// Width of a spreadsheet column per pixel of the grid's column.
constexpr double kLarguraPorPixel = 1.0 / 7.0;

// Only these types are written to the spreadsheet as numbers with a translated format; every other
// type, including any not listed, goes out as the shown text.
bool ehNumero(db::FieldType t)
{
    switch (t) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
    case db::FieldType::Int64:
    case db::FieldType::Decimal:
    case db::FieldType::Double:
        return true;
    default:
        return false;
    }
}

// One section of a number mask in the spreadsheet's syntax.
QString secaoPlanilha(const QString& secao, bool* ok)
{
    // antes gathers what comes before the first digit placeholder and depois what follows the
    // digit run; decimais keeps the decimal placeholders as written, and zeros counts the integer
    // '0's, which set the minimum number of integer digits.
    QString antes, depois, decimais;
    int zeros = 0;
    bool agrupa = false, temDigito = false, naParteDecimal = false, depoisDosDigitos = false;
    for (int i = 0; i < secao.size(); ++i) {
        const QChar c = secao[i];
        // Quoted text in either quote style becomes a double-quoted literal; an unclosed quote
        // takes the rest of the section.
        if (c == u'"' || c == u'\'') {
            const int fim = secao.indexOf(c, i + 1);
            const QString lit = secao.mid(i + 1, (fim < 0 ? secao.size() : fim) - i - 1);
            (temDigito ? depois : antes) += u'"' + lit + u'"';
            // i is left on the closing quote, or past the end, so the loop's ++i resumes just
            // after the literal.
            i = fim < 0 ? secao.size() : fim;
            if (temDigito)
                depoisDosDigitos = true;
            continue;
        }
        const bool digito = c == u'0' || c == u'#';
        // Digits, ',' and '.' shape the number only until the digit run ends; after that they are
        // kept as plain text in depois. Example ",0.00": ',' turns grouping on, one integer zero
        // is counted, and "00" goes to decimais, giving "#,##0.00".
        if ((digito || c == u',' || c == u'.') && !depoisDosDigitos) {
            temDigito = temDigito || digito;
            if (c == u',')
                agrupa = true;
            else if (c == u'.')
                naParteDecimal = true;
            else if (naParteDecimal)
                decimais += c;
            else if (c == u'0')
                ++zeros;
            continue;
        }
        // A letter or '%' anywhere rejects the section, and formatoNumeroPlanilha then rejects the
        // whole mask.
        if (c == u'%' || c.isLetter()) { // '%' would scale by 100 there
            *ok = false;
            return {};
        }
        if (temDigito)
            depoisDosDigitos = true;
        (temDigito ? depois : antes) += c;
    }
    // A section with no '0' or '#', such as pure text, has no number form.
    if (!temDigito) {
        *ok = false;
        return {};
    }
    // ",0" gives "#,##0"; grouping without zeros gives "#,###"; "000" gives "000"; and a run of
    // only '#' gives "#".
    QString inteiro = agrupa ? (zeros > 0 ? QStringLiteral("#,##") + QString(zeros, u'0') : QStringLiteral("#,###"))
                             : (zeros > 0 ? QString(zeros, u'0') : QStringLiteral("#"));
    return antes + inteiro + (decimais.isEmpty() ? QString() : u'.' + decimais) + depois;
}

// libcsv's quoting of one field, appended to `linha`.
void campoCsv(QByteArray& linha, const QString& texto)
{
    // csv_write is called twice: first with no buffer to learn the quoted length, then into the
    // space just added at the end of linha, so the fields already in the line are left untouched.
    const QByteArray src = texto.toUtf8();
    const std::size_t precisa = csv_write(nullptr, 0, src.constData(), std::size_t(src.size()));
    const qsizetype inicio = linha.size();
    linha.resize(inicio + qsizetype(precisa));
    csv_write(linha.data() + inicio, precisa, src.constData(), std::size_t(src.size()));
}

QString tituloColuna(const QTableView& view, int coluna)
{
    // On a BandedGrid whose band has a caption, the title becomes "Band - Caption", or the band
    // caption alone when the column caption is empty.
    const QString caption = view.model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    if (const auto* banded = qobject_cast<const BandedGrid*>(&view)) {
        const auto& cols = banded->gridColumns();
        // A column beyond gridColumns, or a band index outside bands, falls back to the plain
        // header caption.
        if (coluna < int(cols.size())) {
            const int band = cols[std::size_t(coluna)].band;
            if (band >= 0 && band < int(banded->bands().size())) {
                const QString banda = banded->bands()[std::size_t(band)].caption.trimmed();
                if (!banda.isEmpty())
                    return caption.isEmpty() ? banda : banda + QStringLiteral(" - ") + caption;
            }
        }
    }
    return caption;
}

// A file beside `destino` that takes the new content before it is renamed.
QString arquivoTemporarioAoLado(const QString& destino)
{
    // QTemporaryFile swaps the XXXXXX for a unique suffix. Creating the file in the target's
    // directory keeps the final std::rename on one file system.
    QTemporaryFile tmp(destino + QStringLiteral(".XXXXXX"));
    // Without this, the file would be deleted when tmp is destroyed at the return, before
    // libxlsxwriter opens it by name.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw std::runtime_error(QStringLiteral("não foi possível criar um arquivo em %1: %2")
                                     .arg(QFileInfo(destino).absolutePath(), tmp.errorString())
                                     .toStdString());
    const QString nome = tmp.fileName();
    // The file is closed so that only its name is handed on; libxlsxwriter opens it again itself.
    tmp.close();
    return nome;
}

} // namespace

std::vector<ColunaExportada> colunasExportadas(const QTableView& view)
{
    std::vector<ColunaExportada> out;
    const QHeaderView* h = view.horizontalHeader();
    const auto* dm = qobject_cast<const DataSetModel*>(view.model());
    // The loop runs over visual positions and maps each one to its logical column, so moved
    // columns come out in screen order; hidden columns and invalid indexes are skipped.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || view.isColumnHidden(logical))
            continue;
        ColunaExportada c;
        c.coluna = logical;
        c.titulo = tituloColuna(view, logical);
        // Type and mask are filled only for a DataSetModel with a field at that column; otherwise
        // the struct's defaults stay.
        if (dm) {
            if (db::Field* f = dm->fieldAt(logical)) {
                c.tipo = f->type();
                c.mascara = f->displayFormat();
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

QString textoCelula(const QTableView& view, int row, int coluna)
{
    const QAbstractItemModel* m = view.model();
    // The dataset's display text comes first; when it is empty, the model's DisplayRole is used.
    if (const auto* dm = qobject_cast<const DataSetModel*>(m)) {
        const QString t = dm->displayText(row, coluna);
        if (!t.isEmpty())
            return t;
    }
    const QModelIndex ix = m->index(row, coluna);
    const QString t = m->data(ix, Qt::DisplayRole).toString();
    // An empty text is returned as is unless the cell has a decoration; only a pictured cell falls
    // through to its raw value.
    if (!t.isEmpty() || !m->data(ix, Qt::DecorationRole).isValid())
        return t;
    return m->data(ix, DataSetModel::RawValueRole).toString(); // a picture: the value it stands for
}

QString formatoNumeroPlanilha(const QString& mascara)
{
    if (mascara.trimmed().isEmpty())
        return {};
    const QStringList secoes = mascara.split(u';');
    // A mask with more than three sections has no spreadsheet form, so no format is returned.
    if (secoes.size() > 3)
        return {};
    QStringList out;
    for (const QString& s : secoes) {
        // An empty section is kept as a placeholder so that its position survives; it is filled in
        // after the loop.
        if (s.isEmpty()) {
            out << QString();
            continue;
        }
        bool ok = true;
        const QString x = secaoPlanilha(s, &ok);
        // One unusable section rejects the whole mask, and the column then keeps the general
        // format.
        if (!ok)
            return {};
        out << x;
    }
    // An empty section means "as the first one" in the display mask.
    for (QString& s : out)
        if (s.isEmpty())
            s = out.front();
    return out.join(u';');
}

int exportaCsv(const QTableView& view, const QString& path)
{
    const std::vector<ColunaExportada> cols = colunasExportadas(view);
    // QSaveFile writes to a staging file and replaces path only on commit; if an exception leaves
    // before that, nothing is committed.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(f.errorString().toStdString());
    // The byte-order mark starts the buffer of the first line, so it goes out just ahead of the
    // header.
    QByteArray linha("\xEF\xBB\xBF"); // byte-order mark
    // Each line is ended with CR LF and written whole; a short write throws, and linha is cleared
    // for the next row.
    auto fimLinha = [&] {
        linha += "\r\n";
        if (f.write(linha) != linha.size())
            throw std::runtime_error(f.errorString().toStdString());
        linha.clear();
    };
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i)
            linha += ';';
        campoCsv(linha, cols[i].titulo);
    }
    fimLinha();
    // The count returned covers the data rows only, not the header.
    const int rows = view.model()->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (i)
                linha += ';';
            campoCsv(linha, textoCelula(view, r, cols[i].coluna));
        }
        fimLinha();
    }
    if (!f.commit())
        throw std::runtime_error(f.errorString().toStdString());
    return rows;
}

int exportaXlsx(const QTableView& view, const QString& path)
{
    const int rows = view.model()->rowCount();
    // The limit is checked before anything is created, so an oversized grid leaves no file behind.
    if (rows > kMaxLinhasPlanilha)
        throw std::runtime_error(QStringLiteral("a planilha comporta até %1 linhas; a grade tem %2")
                                     .arg(kMaxLinhasPlanilha)
                                     .arg(rows)
                                     .toStdString());
    const std::vector<ColunaExportada> cols = colunasExportadas(view);
    const auto* dm = qobject_cast<const DataSetModel*>(view.model());
    const QString tmp = arquivoTemporarioAoLado(path);
    const QByteArray tmpName = QFile::encodeName(tmp);
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE; // rows go to disk as they are written
    // The workbook writes to the temporary file, and the target is replaced only by the rename at
    // the end.
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &opts);
    if (!wb) {
        QFile::remove(tmp);
        throw std::runtime_error("libxlsxwriter não criou a planilha");
    }
    // On any error, falha closes the workbook to release it, deletes the temporary file and throws
    // with the step that failed; success passes through.
    auto falha = [&](lxw_error e, const char* onde) {
        if (e == LXW_NO_ERROR)
            return;
        const std::string causa = std::string(onde) + ": " + lxw_strerror(e);
        workbook_close(wb);
        QFile::remove(tmp);
        throw std::runtime_error(causa);
    };
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Dados");
    lxw_format* titulo = workbook_add_format(wb);
    format_set_bold(titulo);
    // The number format of each numeric column (null: the general one).
    std::vector<lxw_format*> formatos(cols.size(), nullptr);
    std::vector<QByteArray> textos(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const int largura = view.columnWidth(cols[i].coluna);
        // Example: a 70-pixel column gets a width of 70/7 = 10; anything under 42 pixels is raised
        // to the floor of 6.
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::max(6.0, largura * kLarguraPorPixel), nullptr);
        if (!ehNumero(cols[i].tipo))
            continue;
        // Only numeric columns get a format, and a mask with no number form leaves formatos[i]
        // null, which means the general format.
        const QByteArray nf = formatoNumeroPlanilha(cols[i].mascara).toUtf8();
        if (!nf.isEmpty()) {
            formatos[i] = workbook_add_format(wb);
            format_set_num_format(formatos[i], nf.constData());
        }
    }
    for (std::size_t i = 0; i < cols.size(); ++i)
        falha(worksheet_write_string(ws, 0, lxw_col_t(i), cols[i].titulo.toUtf8().constData(), titulo), "cabeçalho");
    // One row and no columns are frozen, so the header stays in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
    // constant_memory mode expects rows in ascending order, which this loop keeps; the header in
    // row 0 was written first, and model row r goes to sheet row r + 1.
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t linha = lxw_row_t(r + 1);
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i].coluna;
            // Raw values can only be read from a DataSetModel; without one, numeric columns are
            // also written as text.
            if (dm && ehNumero(cols[i].tipo)) {
                const QVariant v = dm->data(dm->index(r, c), DataSetModel::RawValueRole);
                // A null or invalid raw value leaves the cell blank instead of writing 0.
                if (v.isNull() || !v.isValid())
                    continue;
                const double x = v.metaType() == QMetaType::fromType<db::Decimal>() ? v.value<db::Decimal>().toDouble()
                                                                                     : v.toDouble();
                falha(worksheet_write_number(ws, linha, lxw_col_t(i), x, formatos[i]), "número");
                continue;
            }
            const QString t = textoCelula(view, r, c);
            // Empty texts leave the cell blank.
            if (t.isEmpty())
                continue;
            falha(worksheet_write_string(ws, linha, lxw_col_t(i), t.toUtf8().constData(), nullptr), "texto");
        }
    }
    // workbook_close writes the file and frees wb, so falha cannot be used from here on; errors
    // are handled directly.
    const lxw_error fim = workbook_close(wb);
    if (fim != LXW_NO_ERROR) {
        QFile::remove(tmp);
        throw std::runtime_error(std::string("gravação: ") + lxw_strerror(fim));
    }
    if (std::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read before QFile::remove, which could change it.
        const std::string causa = std::string("renomear: ") + std::strerror(errno);
        QFile::remove(tmp);
        throw std::runtime_error(causa);
    }
    return rows;
}

bool exportaGrade(QTableView* view, FormatoExportacao formato)
{
    // The last chosen directory is kept for the life of the process; the first dialog opens in the
    // home directory.
    static QString ultimaPasta;
    const bool csv = formato == FormatoExportacao::Csv;
    QFileDialog dlg(view->window(), csv ? QStringLiteral("Exportar para CSV") : QStringLiteral("Exportar para Excel"));
    dlg.setObjectName(QStringLiteral("dlgExportarGrade"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite); // asked below, through the dialogs service
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(csv ? QStringLiteral("Arquivo CSV (*.csv)") : QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"));
    dlg.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    dlg.setDirectory(ultimaPasta.isEmpty() ? QDir::homePath() : ultimaPasta);
    // A cancelled dialog, or one with no file selected, ends the call without writing anything.
    if (ModalRunner::exec(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    const QString path = dlg.selectedFiles().front();
    ultimaPasta = QFileInfo(path).absolutePath();
    // Any answer other than Yes to the replace question ends the call, and the existing file is
    // kept.
    if (QFileInfo::exists(path)
        && Dialogs::question(QString(), QStringLiteral("O arquivo \"%1\" já existe.\rDeseja substituí-lo?").arg(path))
               != QMessageBox::Yes)
        return false;
    int linhas = 0;
    try {
        // busy is destroyed as the exception leaves the try block, so the normal cursor is back
        // before the error message appears.
        BusyCursor busy;
        linhas = csv ? exportaCsv(*view, path) : exportaXlsx(*view, path);
    } catch (const std::exception& e) {
        qWarning().noquote() << "exporting grid" << view->objectName() << "to" << path << ":" << e.what();
        Dialogs::error(QString(), QStringLiteral("Não foi possível gerar o arquivo \"%1\".\r%2")
                                      .arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // The row count shown is the one returned by the writer, header excluded.
    Dialogs::information(QString(), QStringLiteral("Arquivo gerado com %1 linha(s):\r%2").arg(linhas).arg(path));
    return true;
}

// ---------------------------------------------------------------------------

GridPopup::GridPopup(QTableView* view) : QObject(view), m_view(view), m_menu(new QMenu(view))
{
    // The popup object and its menu are both children of the view and go with it; the two actions
    // are owned by the popup.
    m_menu->setObjectName(QStringLiteral("PopupGrade"));
    m_csv = new QAction(QStringLiteral("Exportar para &CSV..."), this);
    m_csv->setObjectName(QStringLiteral("acaoExportarCsv"));
    m_xlsx = new QAction(QStringLiteral("Exportar para &Excel (XLSX)..."), this);
    m_xlsx->setObjectName(QStringLiteral("acaoExportarXlsx"));
    // Each action exports m_view through guarded; the result of exportaGrade is dropped.
    connect(m_csv, &QAction::triggered, this, guarded([this] { exportaGrade(m_view, FormatoExportacao::Csv); }));
    connect(m_xlsx, &QAction::triggered, this, guarded([this] { exportaGrade(m_view, FormatoExportacao::Xlsx); }));
}

// Nothing is rebuilt here; the window menu and callback take effect on the next call to menu().
void GridPopup::setMenuJanela(QMenu* menu, std::function<void()> antes)
{
    m_janela = menu;
    m_antes = std::move(antes);
}

QMenu* GridPopup::menu()
{
    // antes runs before the window's actions are copied, so their enabled state is current when
    // they are shown.
    if (m_antes)
        m_antes();
    // clear deletes only what the menu owns, such as the separator it created; the window's
    // actions and the two export actions have other owners and are only detached.
    m_menu->clear();
    if (m_janela && !m_janela->actions().isEmpty()) {
        m_menu->addActions(m_janela->actions());
        m_menu->addSeparator();
    }
    // Both exports are disabled when the view has no model or the model has no columns.
    const bool temDados = m_view->model() && m_view->model()->columnCount() > 0;
    m_csv->setEnabled(temDados);
    m_xlsx->setEnabled(temDados);
    m_menu->addAction(m_csv);
    m_menu->addAction(m_xlsx);
    return m_menu;
}

void GridPopup::popup(const QPoint& globalPos)
{
    // menu() is called first, so every popup shows a freshly rebuilt menu.
    menu()->popup(globalPos);
}

} // namespace fw
