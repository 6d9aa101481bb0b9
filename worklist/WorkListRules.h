#pragma once
#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <array>
#include <span>

// Rules of the work list that need no window: the filter text, the week of
// the planner, the status boxes' "at least one" rule and the legend.
namespace worklist {

struct StatusBoxes {
    bool agendados = true;
    bool atrasados = true;
    bool semAgenda = true;
    bool vendas = true;
    bool semVendas = true;
};

// " TIPO IN ( 'A' , 'B' ) AND DATA_AGENDA_FILTRO = '16/12/2026'" -- the
// dataset's own filter for the boxes, the search text and the day.
QString filterText(const StatusBoxes& boxes, const QString& searchText, const QDate& day);

// Which box the "at least one of the first three" rule checks when `changed`
// (0 = Agendados, 1 = Atrasados, 2 = Sem Agenda) has just been unchecked;
// -1 when nothing changes.
int boxToRecheck(const StatusBoxes& boxes, int changed);

// Weekday as the planner counts it: 1 = Sunday ... 7 = Saturday.
int diaSemana(const QDate& d);

// Which week the planner shows next.
enum ModoSemana : int { SemanaAtual = 0, ProximaSemana = 1, SemanaAnterior = 2 };

// The seven dates of the planner: the current week, or the week after or
// before `shown` (a ModoSemana).
std::array<QDate, 7> montaSemana(int mode, const QDate& dataAtual, const std::array<QDate, 7>& shown);
bool isCurrentWeek(const std::array<QDate, 7>& week, const QDate& dataAtual);

// ---- the search: the items of "Pesquisar por", in the box's order.
enum class PesquisarPor { Codigo, Cnpj, NomeFantasia, RazaoSocial, AgenteUltimaCompra, Cidade, Data };

struct CampoPesquisa {
    PesquisarPor item;
    const char* texto;  // the item's text in the box (UTF-8)
    const char* coluna; // the column searched; nullptr for "Data", which shows the planner
    bool contem;        // the text anywhere in the value ("like"), else the whole value
};

// Every item, in the box's order (the index of an item is its place).
std::span<const CampoPesquisa> camposPesquisa();
const CampoPesquisa& campoPesquisa(PesquisarPor item);
QString textoPesquisa(PesquisarPor item);

// ---- the legend: one table gives a row's LEGENDA code, the text colour
// of its cells, its picture and the panel's captions under the grid.

struct EntradaLegenda {
    const char* codigo;      // LEGENDA
    // Rule of the code: TIPO is one of `tipos` ("" = any) and none of
    // `tiposExceto`, and STATUS is exactly `status` (nullptr = any).
    const char* tipos;
    const char* tiposExceto;
    const char* status;
    QRgb texto;              // text colour of the row's cells
    QRgb figura;             // the disc of the picture column
    int posicaoPainel;       // place in the legend panel; -1: not shown
    std::array<const char*, 2> legendas; // its captions there, side by side (UTF-8)
};

// The legend in rule order: a row takes the code of the first entry whose
// rule holds; the last entry ("NH") holds for every row.
std::span<const EntradaLegenda> tabelaLegenda();
// The entry of a LEGENDA code; the last one ("NH") for an unknown code.
const EntradaLegenda& entradaLegenda(QStringView codigo);
// The entries the legend panel shows, in its order.
QList<const EntradaLegenda*> painelLegenda();

// LEGENDA of a row by the table's rules.
QString legenda(const QString& tipo, const QString& status);
// The same rules as the statement's CASE over P.TIPO and P.STATUS.
QString legendaSql();

} // namespace worklist
