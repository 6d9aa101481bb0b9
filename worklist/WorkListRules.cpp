/*
 * Keeps the work-list rules that need no window as constant tables and pure functions.
 * kCamposPesquisa gives the "Pesquisar por" items, checked at compile time against the enum order.
 * kLegenda gives the legend, and one ordered table drives the in-memory code (legenda), the SQL
 * CASE (legendaSql) and the panel (painelLegenda), so the three agree. filterText, boxToRecheck,
 * diaSemana and montaSemana compute the dataset filter, the status-box rule and the planner's
 * week.
 */
#include "worklist/WorkListRules.h"

#include <algorithm>
#include <cstring>

namespace worklist {

namespace {

// In `contem`, false means Código must match the whole value. Data has no column.
constexpr CampoPesquisa kCamposPesquisa[] = {
    {PesquisarPor::Codigo, "Código", "CODIGO_CLIENTE", false},
    {PesquisarPor::Cnpj, "CNPJ", "CGC", true},
    {PesquisarPor::NomeFantasia, "Nome Fantasia", "NOME_FANTASIA", true},
    {PesquisarPor::RazaoSocial, "Razão Social", "RAZAO_SOCIAL", true},
    {PesquisarPor::AgenteUltimaCompra, "Agente última Compra", "NOME_AGENTE_ULTIMA_COMPRA", true},
    {PesquisarPor::Cidade, "Cidade", "DESC_CIDADE", true},
    {PesquisarPor::Data, "Data", nullptr, false},
};
// campoPesquisa indexes this array by the enum value, so entry i must be item i and the count must
// reach Data.
constexpr bool umPorItemEmOrdem()
{
    for (std::size_t i = 0; i < std::size(kCamposPesquisa); ++i)
        if (std::size_t(kCamposPesquisa[i].item) != i)
            return false;
    return std::size(kCamposPesquisa) == std::size_t(PesquisarPor::Data) + 1;
}
static_assert(umPorItemEmOrdem(), "one entry per item, in the box's order");

// Blocked customers first: a blocked customer is red whatever the schedule,
// unless the row is a sale or a call without sale.
constexpr EntradaLegenda kLegenda[] = {
    // LEGENDA  TIPO  not TIPO  STATUS       text colour           picture               panel  captions
    {"BL", "", "LM", "Bloqueado", qRgb(0xFF, 0x00, 0x00), qRgb(0xFF, 0x00, 0x00), 4, {"Clientes Bloqueados", nullptr}},
    {"AG", "AC", "", nullptr, qRgb(0x00, 0x62, 0x00), qRgb(0x00, 0x62, 0x00), 1, {"Agendados", nullptr}},
    {"AT", "B", "", nullptr, qRgb(0x80, 0x00, 0xFF), qRgb(0x80, 0x00, 0xFF), 0, {"Agendamento Atrasado", nullptr}},
    {"SV", "L", "", nullptr, qRgb(0xC0, 0x96, 0x01), qRgb(0xC0, 0x96, 0x01), 3, {"Atendimento", "SEM VENDA"}},
    {"VR", "M", "", nullptr, qRgb(0x00, 0x00, 0xFF), qRgb(0x00, 0x00, 0xFF), 2, {"Venda Realizada", nullptr}},
    {"NH", "", "", nullptr, qRgb(0x00, 0x00, 0x00), qRgb(0xA0, 0xA0, 0xA4), -1, {nullptr, nullptr}},
};

// Whether `tipo` is one of the one-letter codes in `letras`.
bool tipoEntre(const QString& tipo, const char* letras)
{
    // A '\0' is refused because strchr would find the terminator and match any `letras`. An empty
    // or longer `tipo` never matches.
    return tipo.size() == 1 && tipo[0].unicode() < 128 && tipo[0].unicode() != 0
           && std::strchr(letras, char(tipo[0].unicode())) != nullptr;
}

// For example, TIPO 'M' with STATUS "Bloqueado" fails BL because of its exception "LM", then
// matches VR. TIPO 'A' with STATUS "Bloqueado" gives BL.
bool regraVale(const EntradaLegenda& e, const QString& tipo, const QString& status)
{
    if (*e.tipos && !tipoEntre(tipo, e.tipos))
        return false;
    if (tipoEntre(tipo, e.tiposExceto))
        return false;
    return !e.status || status == QLatin1String(e.status);
}

// "P.TIPO = 'B'" or "P.TIPO NOT IN ('L','M')".
QString condicaoTipo(const char* letras, bool exceto)
{
    QStringList codigos;
    for (const char* l = letras; *l; ++l)
        codigos << u'\'' + QChar::fromLatin1(*l) + u'\'';
    if (codigos.size() == 1)
        return QStringLiteral("P.TIPO %1 %2").arg(exceto ? QStringLiteral("<>") : QStringLiteral("="), codigos[0]);
    return QStringLiteral("P.TIPO %1 (%2)").arg(exceto ? QStringLiteral("NOT IN") : QStringLiteral("IN"),
                                                codigos.join(u','));
}

} // namespace

QString filterText(const StatusBoxes& b, const QString& searchText, const QDate& day)
{
    QStringList codes;
    if (b.agendados) codes << QStringLiteral("'A'");
    if (b.atrasados) codes << QStringLiteral("'B'");
    if (b.semAgenda) codes << QStringLiteral("'N'") << QStringLiteral("'C'");
    if (b.vendas) codes << QStringLiteral("'M'") << QStringLiteral("'X'") << QStringLiteral("'Z'");
    if (b.semVendas) codes << QStringLiteral("'L'");
    if (codes.isEmpty())
        codes << QStringLiteral("'0'"); // matches nothing
    // With agendados and semVendas ticked and no search text, this gives " TIPO IN ( 'A' , 'L' )
    // AND DATA_AGENDA_FILTRO = '…'", with the day as dd/MM/yyyy. Any search text drops the day
    // condition.
    QString f = QStringLiteral(" TIPO IN ( ") + codes.join(QStringLiteral(" , ")) + QStringLiteral(" ) ");
    if (searchText.trimmed().isEmpty())
        f += QStringLiteral("AND DATA_AGENDA_FILTRO = '") + day.toString(QStringLiteral("dd/MM/yyyy")) + u'\'';
    return f;
}

int boxToRecheck(const StatusBoxes& b, int changed)
{
    // Once one of Agendados, Atrasados or Sem Agenda is ticked, nothing is rechecked.
    const bool first3[3] = {b.agendados, b.atrasados, b.semAgenda};
    if (first3[0] || first3[1] || first3[2])
        return -1;
    // When all three are off, unchecking Sem Agenda (2) rechecks Agendados (0). Unchecking either
    // of the other two rechecks Sem Agenda.
    return changed == 2 ? 0 : 2;
}

int diaSemana(const QDate& d)
{
    // For example, Sunday (7) becomes 1, Monday (1) becomes 2 and Saturday (6) becomes 7.
    return d.dayOfWeek() % 7 + 1; // Qt: Monday = 1 ... Sunday = 7
}

std::array<QDate, 7> montaSemana(int mode, const QDate& dataAtual, const std::array<QDate, 7>& shown)
{
    std::array<QDate, 7> out{};
    for (int k = 0; k < 7; ++k) {
        // out[0] is the Sunday of dataAtual's week. For example, on a Wednesday diaSemana is 4, so
        // out[0] = dataAtual - 3 and out[6] = dataAtual + 3.
        if (mode == SemanaAtual)
            out[k] = dataAtual.addDays(k + 1 - diaSemana(dataAtual));
        else
            out[k] = shown[k].addDays(mode == ProximaSemana ? 7 : -7);
    }
    return out;
}

bool isCurrentWeek(const std::array<QDate, 7>& week, const QDate& dataAtual)
{
    // This compares only the first day with the Sunday that montaSemana(SemanaAtual) would put
    // first.
    return week[0] == dataAtual.addDays(1 - diaSemana(dataAtual));
}

std::span<const CampoPesquisa> camposPesquisa()
{
    return kCamposPesquisa;
}

const CampoPesquisa& campoPesquisa(PesquisarPor item)
{
    return kCamposPesquisa[std::size_t(item)];
}

QString textoPesquisa(PesquisarPor item)
{
    return QString::fromUtf8(campoPesquisa(item).texto);
}

std::span<const EntradaLegenda> tabelaLegenda()
{
    return kLegenda;
}

const EntradaLegenda& entradaLegenda(QStringView codigo)
{
    for (const EntradaLegenda& e : kLegenda)
        if (codigo == QLatin1String(e.codigo))
            return e;
    // std::end(kLegenda)[-1] is the last entry, NH.
    return std::end(kLegenda)[-1];
}

QList<const EntradaLegenda*> painelLegenda()
{
    QList<const EntradaLegenda*> painel;
    for (const EntradaLegenda& e : kLegenda)
        if (e.posicaoPainel >= 0)
            painel.append(&e);
    // Entries with a position below 0 (NH) are left out. The rest sort by position, giving AT, AG,
    // VR, SV, BL.
    std::sort(painel.begin(), painel.end(),
              [](const EntradaLegenda* a, const EntradaLegenda* b) { return a->posicaoPainel < b->posicaoPainel; });
    return painel;
}

QString legenda(const QString& tipo, const QString& status)
{
    for (const EntradaLegenda& e : kLegenda)
        if (regraVale(e, tipo, status))
            return QLatin1String(e.codigo);
    return QLatin1String(std::end(kLegenda)[-1].codigo);
}

QString legendaSql()
{
    // Codes and texts come from the table above, never from a row.
    QStringList casos;
    // The entries go in the same order as the WHENs, so the CASE's first true branch is the entry
    // legenda() would pick. For example, BL gives "WHEN P.TIPO NOT IN ('L','M') AND P.STATUS =
    // 'Bloqueado' THEN 'BL'".
    for (const EntradaLegenda& e : kLegenda) {
        QStringList condicoes;
        if (*e.tipos)
            condicoes << condicaoTipo(e.tipos, false);
        if (*e.tiposExceto)
            condicoes << condicaoTipo(e.tiposExceto, true);
        if (e.status)
            condicoes << QStringLiteral("P.STATUS = '%1'").arg(QLatin1String(e.status));
        if (condicoes.isEmpty()) { // holds for every row: the last entry
            casos << QStringLiteral("ELSE '%1'").arg(QLatin1String(e.codigo));
            // Any entries after an unconditional one would never be reached, so the loop stops at
            // it.
            break;
        }
        casos << QStringLiteral("WHEN %1 THEN '%2'").arg(condicoes.join(QStringLiteral(" AND ")), QLatin1String(e.codigo));
    }
    return QStringLiteral("CASE ") + casos.join(QStringLiteral("\n                    ")) + QStringLiteral(" END");
}

} // namespace worklist
