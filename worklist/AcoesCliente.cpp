/*
 * Implements the telemarketing work list's customer actions: starting an attendance, recording an
 * occurrence, opening the customer profile and requesting credit. It also has the database helpers
 * these actions use. Each action reads the current row through linhaAtual and stops with a box
 * when a check fails. It copies row and agent data into TF_Telemarketing's fields and then opens a
 * window through a JanelasCliente callback, and an empty callback makes the action do nothing.
 * iniciarAtendimento also works with sales::sessao_atendimento: it resumes an interrupted call or
 * asks before taking one another agent holds, records a new call in one transaction, and keeps the
 * call's row while the window is open and releases it afterwards.
 */
#include "worklist/AcoesCliente.h"

#include "db/ClientDataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/Dialogs.h"
#include "sales/DMStatements.h"
#include "sales/SessaoAtendimento.h"
#include "sales/TDMTelemarketing.h"
#include "worklist/TF_Telemarketing.h"
#include "worklist/TF_TelemarketingSelecionaAgente.h"

#include <QComboBox>
#include <QDebug>
#include <exception>
#include <memory>

namespace worklist {

bool statusBloqueado(const QString& status)
{
    // Surrounding spaces and case are ignored, so " bloqueado " counts as blocked.
    return status.trimmed().toUpper() == QLatin1String("BLOQUEADO");
}

bool bloqueioImpedeAtendimento(const QString& status, bool temCobrancaCT)
{
    // A CT charge type lifts the block: "BLOQUEADO" with temCobrancaCT true gives false, so the
    // attendance may go on.
    return statusBloqueado(status) && !temCobrancaCT;
}

QString mensagemClienteBloqueadoLista()
{
    return QStringLiteral("Atenção! Esse Cliente encontra-se bloqueado no Sistema.Por favor verifique! ");
}

QString mensagemJaAtendido(const QString& nomeAgente)
{
    return QStringLiteral("Este Cliente já foi Atendido pelo Agente de Vendas ") + QLatin1Char('"') + nomeAgente + QLatin1Char('"') +
           QStringLiteral(" !");
}

bool temCobrancaCT(db::Connection& c, double codigoCliente)
{
    db::Query q(c, QStringLiteral("SELECT E.TIPO\n"
                                  "  FROM VELNO_FIN.ESPECIE_COBRANCA_CLIENTE EC\n"
                                  "  JOIN VELNO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA\n"
                                  " WHERE E.TIPO = 'CT' AND EC.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                                  " FETCH FIRST 1 ROWS ONLY"));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.open();
    // With FETCH FIRST 1, rowCount is 0 or 1, and any single CT charge type linked to the customer
    // is enough.
    return q.rowCount() > 0;
}

std::optional<QString> agenteQueAtendeu(db::Connection& c, double idAgendaCallcenter)
{
    // Ids at or below zero skip the query. A row whose schedule is null reads as 0, so it never
    // shows the warning.
    if (idAgendaCallcenter <= 0)
        return std::nullopt;
    db::Query q(c, QStringLiteral("SELECT R.CODIGO_REPRESENTANTE, R.NOME_FANTASIA\n"
                                  "  FROM VELNO_CRM.ATENDIMENTO_CALLCENTER AC\n"
                                  "  JOIN VELNO_FIN.REPRESENTANTE R ON AC.ID_AGENTE_VENDAS = R.CODIGO_REPRESENTANTE\n"
                                  " WHERE AC.ID_AGENDA_CALLCENTER = :ID_AGENDA_CALLCENTER\n"
                                  " FETCH FIRST 1 ROWS ONLY"));
    q.setParam(QStringLiteral("ID_AGENDA_CALLCENTER"), idAgendaCallcenter);
    q.open();
    if (q.rowCount() == 0)
        return std::nullopt;
    // Gives the trade name of the representative on the first attendance found for the schedule.
    return q.value(0, QStringLiteral("NOME_FANTASIA")).toString();
}

CategoriaPedido categoriaPedido(db::Connection& c, double codigoEmpresa, double codigoRepresentante, double codigoCliente)
{
    // The filter mode and the first category of that mode's list in one
    // statement; only the branch of the mode is evaluated.
    QString ramos;
    // One WHEN branch per filter mode, from the minimum to the maximum, each wrapping that mode's
    // category query and taking its first row.
    for (int modo = sales::dm::kFiltroCategoriaMinimo; modo <= sales::dm::kFiltroCategoriaMaximo; ++modo)
        ramos += QStringLiteral("       WHEN %1 THEN (SELECT L.SEQUENCIAL_CATEGORIA_PEDIDO FROM (%2) L FETCH FIRST 1 ROWS ONLY)\n")
                     .arg(modo)
                     .arg(sales::dm::categoriaSql(modo));
    db::Query q(c, QStringLiteral("SELECT P.MODO,\n"
                                  "       CASE P.MODO\n%1"
                                  "       END AS CATEGORIA\n"
                                  "  FROM (SELECT COALESCE((SELECT CAST(FILTRO_CATEGORIA_PEDIDO AS numeric)\n"
                                  "                           FROM VELNO_VEN.PARAMETROS\n"
                                  "                          WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                  "                          FETCH FIRST 1 ROWS ONLY), 0) AS MODO) P")
                               .arg(ramos));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    // The representative and customer codes are bound for the branches' category SQL; the outer
    // query itself uses only the company.
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), codigoRepresentante);
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.open();
    CategoriaPedido r;
    const double modo = q.value(0, QStringLiteral("MODO")).toDouble();
    r.modo = int(modo);
    // A fractional mode or one outside the range is rejected. For example, 2.5 truncates to 2,
    // which differs from 2.5, so it throws, and 7 is above the maximum. Such a mode also has no
    // WHEN branch.
    if (modo != r.modo || r.modo < sales::dm::kFiltroCategoriaMinimo || r.modo > sales::dm::kFiltroCategoriaMaximo)
        throw db::DbError(QStringLiteral("Filtro de categoria de pedido inválido (%1) nos parâmetros de vendas da empresa %2. "
                                         "Os valores aceitos são 0, 1, 2 e 3.")
                              .arg(modo)
                              .arg(codigoEmpresa, 0, 'f', 0));
    const QVariant cat = q.value(0, QStringLiteral("CATEGORIA"));
    // A null category (the mode's list is empty) becomes 0, and callers read 0 as "no category
    // found".
    r.categoria = cat.isNull() ? 0 : cat.toDouble();
    return r;
}

void encerraAtendimento(db::Connection& c, double idAtendimentoCallcenter)
{
    db::Query q(c, QStringLiteral("UPDATE VELNO_CRM.ATENDIMENTO_CALLCENTER SET FINAL_ATENDIMENTO = :FINAL_ATENDIMENTO\n"
                                  " WHERE ID_ATENDIMENTO_CALLCENTER = :ID_ATENDIMENTO_CALLCENTER"));
    // The end time comes from the database server's clock, not the workstation's.
    q.setParam(QStringLiteral("FINAL_ATENDIMENTO"), db::DataHoraServidor(c));
    q.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), idAtendimentoCallcenter);
    q.exec();
}

namespace {

// The work list's current row, as the two actions read it.
struct Linha {
    double codigoCliente = 0;
    double idAgenteVendas = 0;
    double agenteUltimaCompra = 0;
    QString status;
    QString cgcMatriz;
    QString cgc;
    QString nomeFantasia;
    double idEntidade = 0;
    double idAgenda = 0; // null counts as 0
    QVariant dataAgenda;
    QString nomeContato;
    QString telefone;
};

// Empty when there is no data set, it is closed, or it has no current row. A missing column gives
// an invalid QVariant, so its field stays 0 or empty.
std::optional<Linha> linhaAtual(TF_Telemarketing& f)
{
    db::ClientDataSet* ds = f.CDS_Telemarketing();
    if (!ds || !ds->isActive() || ds->currentRow() < 0)
        return std::nullopt;
    const int r = ds->currentRow();
    auto v = [&](const char* campo) {
        const int c = ds->fieldIndex(QString::fromLatin1(campo));
        return c < 0 ? QVariant() : ds->value(r, c);
    };
    Linha l;
    l.codigoCliente = v("CODIGO_CLIENTE").toDouble();
    l.idAgenteVendas = v("ID_AGENTE_VENDAS").toDouble();
    l.agenteUltimaCompra = v("CODIGO_AGENTE_ULTIMA_COMPRA").toDouble();
    l.status = v("STATUS").toString();
    l.cgcMatriz = v("CGC_MATRIZ").toString();
    l.cgc = v("CGC").toString();
    l.nomeFantasia = v("NOME_FANTASIA").toString();
    l.idEntidade = v("ID_ENTIDADE").toDouble();
    l.idAgenda = v("ID_AGENDA_CALLCENTER").toDouble();
    l.dataAgenda = v("DATA_AGENDA");
    l.nomeContato = v("NOME_CONTATO").toString();
    l.telefone = v("TELEFONE").toString();
    return l;
}

const QString kAtencao = QStringLiteral("Atenção");

// The entity checks with their boxes: false when the action stops.
bool entidadesAtivas(db::Connection& conn, double cliente, double agente)
{
    // An inactive customer is checked before an inactive agent's box can appear; either one stops
    // the action.
    switch (checaEntidades(conn, cliente, agente)) {
    case Entidades::ClienteInativo: fw::Dialogs::error(kAtencao, mensagemClienteInativo()); return false;
    case Entidades::AgenteInativo: fw::Dialogs::error(kAtencao, mensagemAgenteInativo()); return false;
    case Entidades::Ativas: break;
    }
    return true;
}

// The agent choice: the chosen agent, none when cancelled (or no agent).
std::optional<double> escolheAgente(db::Connection& conn, TF_Telemarketing& f, const Linha& l)
{
    // Starts from the screen's representative. After the selection, agente is returned as it
    // stands unless cancelar was set.
    double agente = f.codigoRepresentante;
    QString nome;
    bool cancelar = false;
    auto sel = std::make_unique<TF_TelemarketingSelecionaAgente>(conn, &f);
    sel->selecionarRepresentante(l.codigoCliente, l.agenteUltimaCompra, agente, nome, cancelar);
    if (cancelar)
        return std::nullopt;
    return agente;
}

void avisaJaAtendido(db::Connection& conn, double idAgenda)
{
    // Only a warning: the action goes on after it.
    if (const auto nome = agenteQueAtendeu(conn, idAgenda))
        fw::Dialogs::warning(kAtencao, mensagemJaAtendido(*nome));
}

} // namespace

namespace {

// The steps both customer actions share once the row is accepted: active
// entities, the agent chosen, the work list's row fields, the
// already-attended warning. Empty when the action stops.
std::optional<double> agenteDaAcao(db::Connection& conn, TF_Telemarketing& f, const Linha& l)
{
    // The form fields are written only after an agent is chosen, so a stop here or a cancel leaves
    // cgc_matriz and razao_social_cliente unchanged.
    if (!entidadesAtivas(conn, l.codigoCliente, l.idAgenteVendas))
        return std::nullopt;
    const auto agente = escolheAgente(conn, f, l);
    if (!agente)
        return std::nullopt;
    f.codigoRepresentante = *agente;
    f.cgc_matriz = l.cgcMatriz;
    f.razao_social_cliente = l.nomeFantasia;
    avisaJaAtendido(conn, l.idAgenda);
    return agente;
}

} // namespace

void iniciarAtendimento(db::Connection& conn, TF_Telemarketing& f, const JanelasCliente& janelas)
{
    const auto linha = linhaAtual(f);
    if (!linha || !janelas.atender)
        return;
    const Linha& l = *linha;
    // The row's customer and agent go on the form before any check, so a stopped action still
    // leaves them set.
    f.codigo_cliente = l.codigoCliente;
    f.codigoRepresentante = l.idAgenteVendas;
    // The charge types are read only for a blocked row: they decide nothing else.
    if (statusBloqueado(l.status) && bloqueioImpedeAtendimento(l.status, temCobrancaCT(conn, l.codigoCliente))) {
        fw::Dialogs::error(kAtencao, mensagemClienteBloqueadoLista());
        return;
    }
    const auto agente = agenteDaAcao(conn, f, l);
    if (!agente)
        return;

    // The call's company is the work list's selected company.
    const double empresa = f.cbEmpresa->currentData().toDouble();
    const CategoriaPedido cat = categoriaPedido(conn, empresa, *agente, l.codigoCliente);
    // Category 0 means the mode's list gave nothing, and nothing is recorded.
    if (cat.categoria == 0) {
        fw::Dialogs::warning(kAtencao, sales::TDMTelemarketing::mensagemCategoriaNaoLocalizada(cat.modo));
        return;
    }

    // A call on the customer still without an end: the agent's own or an
    // expired one is resumed (attendance, start and open order); another
    // agent's live one is asked about.
    namespace sa = sales::sessao_atendimento;
    const sa::Situacao emCurso = sa::situacao(sa::chamadas(conn, empresa, l.codigoCliente), db::UsuarioBanco(conn));
    // A call counts as resumed only when it is Interrompida and retoma succeeds. If retoma fails,
    // the call falls into the question below like any other non-free case.
    const bool retomada = emCurso.decisao == sa::Decisao::Interrompida && sa::retoma(conn, emCurso.chamada.idAtendimento);
    // A Livre situation goes ahead without asking; any answer but Yes stops before anything is
    // recorded.
    if (!retomada && emCurso.decisao != sa::Decisao::Livre &&
        fw::Dialogs::question(kAtencao, sa::perguntaEmAtendimento(emCurso.chamada)) != QMessageBox::Yes)
        return;
    if (retomada)
        fw::Dialogs::information(kAtencao, sa::avisoRetomada(emCurso.chamada));

    // The attendance, the removal of past unattended schedules and the
    // call's row together; the context follows only what was recorded.
    QDateTime inicio = emCurso.chamada.inicioAtendimento;
    double id = emCurso.chamada.idAtendimento;
    // A resumed call keeps its id and start time. A new one gets the server's time, and its
    // attendance and call row are committed together.
    if (!retomada) {
        inicio = db::DataHoraServidor(conn);
        db::Transaction tx(conn);
        id = sales::registraAtendimento(conn, l.codigoCliente, int(empresa),
                                        sales::NovoAtendimento{l.idAgenda, *agente, l.nomeContato, l.telefone}, inicio, false);
        sa::toma(conn, id, empresa, l.codigoCliente);
        tx.commit();
    }
    // Reached only after the commit, because an exception from the transaction leaves these form
    // fields untouched.
    f.id_atendimento_callcenter = id;
    f.inicio_atendimento = inicio;
    f.empresa_selecionada = empresa;

    InicioChamada chamada;
    chamada.codigoCliente = l.codigoCliente;
    chamada.codigoEmpresa = empresa;
    chamada.descNomeCliente = f.descNomeCliente();
    chamada.codigoRepresentante = *agente;
    chamada.cgc = l.cgc;
    chamada.cgcMatriz = l.cgcMatriz;
    chamada.idEntidade = l.idEntidade;
    chamada.idAtendimentoCallcenter = id;
    chamada.inicioAtendimento = inicio;
    // Only a resumed call carries its open order, and 0 means none.
    chamada.sequencialPedidoRetomado = retomada ? emCurso.chamada.sequencialPedido : 0;
    // The call's row lives while the call window does, and goes with it.
    auto liberaChamada = [&conn, id] {
        try {
            sa::libera(conn, id);
        } catch (const db::DbError& e) {
            qWarning().noquote() << "atendimento" << QString::number(id, 'f', 0) << "não liberado:" << e.message();
        }
    };
    // Constructed before the window opens and kept in scope for the whole call to it, on both the
    // normal and the exception path.
    sa::Renovacao renovacao(conn, id);
    try {
        janelas.atender(f, chamada);
    } catch (...) {
        // The window never opened: a new call ended now (stamped, its row
        // released; a failed stamp is logged: the agent needs to know why the
        // call did not open); a resumed call stays to be resumed. The list
        // shows it, and the opening's error goes on to its box.
        const std::exception_ptr abertura = std::current_exception();
        // A resumed call is neither released nor ended here, so it stays in the list to be resumed
        // again.
        if (!retomada) {
            liberaChamada();
            try {
                encerraAtendimento(conn, id);
            } catch (const db::DbError& e) {
                qWarning().noquote() << "fim do atendimento" << QString::number(id, 'f', 0) << "não registrado:" << e.message();
            }
        }
        // The list is reloaded before the rethrow, so it shows the ended or still-open call.
        f.CarregaClientes();
        // The original exception goes on unchanged, whatever its type.
        std::rethrow_exception(abertura);
    }
    // After a normal return the call's row is released first, then the list is reloaded.
    liberaChamada();
    f.CarregaClientes();
}

void registrarOcorrencia(db::Connection& conn, TF_Telemarketing& f, const JanelasCliente& janelas)
{
    const auto linha = linhaAtual(f);
    if (!linha || !janelas.registrarOcorrencia)
        return;
    const Linha& l = *linha;
    // linhaPermiteRegistro decides from the row's schedule date; otherwise nothing is set on the
    // form.
    if (!sales::linhaPermiteRegistro(l.dataAgenda)) {
        fw::Dialogs::warning(kAtencao, sales::mensagemRegistroSemAgendamento());
        return;
    }
    f.codigo_cliente = l.codigoCliente;
    f.codigoRepresentante = l.idAgenteVendas;
    const auto agente = agenteDaAcao(conn, f, l);
    if (!agente)
        return;

    // The attendance is recorded with the row's agent; the occurrence is the
    // chosen agent's. Everything is written at the dialog's OK.
    const auto ctx = sales::ContextoOcorrencia::daListaTrabalho(
        l.codigoCliente, *agente, f.cbEmpresa->currentData().toInt(),
        sales::NovoAtendimento{l.idAgenda, l.idAgenteVendas, l.nomeContato, l.telefone});
    // A false result from the window skips the reload and the cursor stays where it is.
    if (!janelas.registrarOcorrencia(f, ctx))
        return;
    f.CarregaClientes();
    // The reload can move the cursor, so the same customer's row is located again.
    f.CDS_Telemarketing()->locate(QStringLiteral("CODIGO_CLIENTE"), l.codigoCliente);
}

void perfilCliente(TF_Telemarketing& f, const JanelasCliente& janelas)
{
    if (!janelas.perfilCliente)
        return;
    PerfilSolicitado p;
    // On the "Minhas Vendas" panel the customer comes from the orders data set, not from the work
    // list.
    if (f.isMinhasVendasAtiva()) {
        // On "Minhas Vendas": the customer of the selected order.
        const db::ClientDataSet* ds = f.pnlMinhasVendas ? f.pnlMinhasVendas->CDS_MinhasVendas() : nullptr;
        if (!ds || !ds->isActive() || ds->currentRow() < 0)
            return;
        auto v = [&](const char* c) {
            const int i = ds->fieldIndex(QString::fromLatin1(c));
            return i < 0 ? QVariant() : ds->value(ds->currentRow(), i);
        };
        // Here the CGC values are trimmed, while the work-list branch uses them as read.
        p = {v("CODIGO_CLIENTE").toDouble(), v("CGC_CLIENTE").toString().trimmed(), v("CGC_MATRIZ").toString().trimmed()};
    } else {
        const auto linha = linhaAtual(f);
        if (!linha)
            return;
        p = {linha->codigoCliente, linha->cgc, linha->cgcMatriz};
    }
    f.codigo_cliente = p.codigoCliente;
    f.cgc_matriz = p.cgcMatriz;
    janelas.perfilCliente(f, p);
}

void solicitarCredito(TF_Telemarketing& f, const JanelasCliente& janelas)
{
    const auto linha = linhaAtual(f);
    // A customer code of 0 counts as no selection. With a valid row but no callback, nothing
    // happens and no box appears.
    if (!linha || linha->codigoCliente == 0) {
        fw::Dialogs::error(QString(), QStringLiteral("Por Favor, Selecione um Cliente para Solicitar Crédito"),
                           QMessageBox::Ok);
        return;
    }
    if (janelas.solicitarCredito)
        janelas.solicitarCredito(f, linha->codigoCliente);
}

} // namespace worklist
