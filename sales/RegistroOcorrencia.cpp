/*
 * Records a call-center occurrence against a customer's attendance, coming either from the work
 * list or from an open call. ocorrenciaStatements holds every SQL text by name, with the
 * database's current-time expression built in, and sql() fetches one of them. A ContextoOcorrencia
 * made by daListaTrabalho or daChamada tells RegistroOcorrencia where the attendance comes from.
 * abre loads the occurrence types, contacts and phones and picks the first type; escolheTipo and
 * checa serve the form, and confirma validates and writes once through grava. For a work-list
 * context, grava first creates the attendance with registraAtendimento, inside grava's own
 * transaction.
 */
#include "sales/RegistroOcorrencia.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"

namespace sales {

namespace {

// Names under which ocorrenciaStatements files each statement and sql() looks it up; a name absent
// from the list makes sql() throw.
const QString kOcorrencia = QStringLiteral("Q_Ocorrencia");
const QString kTelefones = QStringLiteral("Q_Telefones");
const QString kContato = QStringLiteral("Q_Contato");
const QString kDataAgendamento = QStringLiteral("Q_DataAgendamento");
const QString kIncluiAtendimento = QStringLiteral("Q_IncluiAtendimento");
const QString kApagaAgendasVencidas = QStringLiteral("Q_ApagaAgendasVencidas");
const QString kTipoAtendimento = QStringLiteral("Q_TipoAtendimento");
const QString kIncluiHistoricoOcorrencia = QStringLiteral("Q_IncluiHistoricoOcorrencia");

// Rebuilds the whole statement list on every call and returns the named text; throws DbError,
// naming the statement, when the lookup yields no SQL text.
QString sql(const QString& name)
{
    const StatementDef def = findStatement(ocorrenciaStatements(), name);
    if (def.sql.isEmpty())
        throw db::DbError(QStringLiteral("Comando %1 não existe.").arg(name));
    return def.sql;
}

} // namespace

// True only for a value that is set, not null and converts to a valid date-time; an empty variant
// or a string that does not parse gives false.
bool linhaPermiteRegistro(const QVariant& dataAgenda)
{
    return dataAgenda.isValid() && !dataAgenda.isNull() && dataAgenda.toDateTime().isValid();
}

QString mensagemRegistroSemAgendamento()
{
    return QStringLiteral("Atenção! Não é permitido registrar Ocorrências para Clientes sem Agendamento! ");
}

QList<StatementDef> ocorrenciaStatements()
{
    // The dialect's current-time expression, spliced in through %1 so that every time these
    // statements write or compare comes from the database clock, not the workstation's.
    const QString agora = db::Dialect::sysdate();
    // In Q_Ocorrencia, the COALESCE to 0 keeps every type when the company has no call-center
    // parameter row, since comparing with null would drop them all. In Q_Contato, UNION lists a
    // name found in both tables once. In Q_IncluiAtendimento, FINAL_ATENDIMENTO stays null unless
    // ENCERRADO is 1.
    return {
        // Every type but the company's cancellation type. ORDEM puts the sale
        // types first when an order is being closed (:FINALIZAR = 1).
        {kOcorrencia,
         QStringLiteral("SELECT T.ID_TIPO_OCORRENCIA, T.DESCRICAO, T.EXIGE_AGENDAMENTO,\n"
                        "       %1 + INTERVAL '1' DAY AS DATA, T.ACAO,\n"
                        "       NVL(T.OCORRENCIA_VENDA, 0) AS OCORRENCIA_DE_VENDA,\n"
                        "       CASE WHEN NVL(T.OCORRENCIA_VENDA, 0) = 1 AND :FINALIZAR = 1 THEN 1 ELSE 2 END AS ORDEM\n"
                        "  FROM VELNO_CRM.TIPO_OCORRENCIA T\n"
                        " WHERE T.ID_TIPO_OCORRENCIA <> COALESCE((SELECT P.ID_TIPO_OCORRENCIACANCELAMENTO\n"
                        "                                           FROM VELNO_CRM.PARAMETRO_CALLCENTER P\n"
                        "                                          WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA), 0)\n"
                        " ORDER BY ORDEM, T.DESCRICAO")
             .arg(agora)},
        {kTelefones,
         QStringLiteral("SELECT T.DDD, T.DDI, T.NUMERO_TELEFONE, T.TIPO_TELEFONE\n"
                        "  FROM VELNO_VEN.TELEFONE_ENTIDADE T\n"
                        "  JOIN VELNO_FIN.CLIENTE C ON C.ID_ENTIDADE = T.ID_ENTIDADE\n"
                        " WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                        " ORDER BY T.ID_TELEFONE_ENTIDADE")},
        {kContato,
         QStringLiteral("SELECT NOME_CONTATO FROM VELNO_CRM.AGENDA_CALLCENTER\n"
                        " WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE AND NOME_CONTATO IS NOT NULL\n"
                        "UNION\n"
                        "SELECT NOME_CONTATO FROM VELNO_CRM.ATENDIMENTO_CALLCENTER\n"
                        " WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE AND NOME_CONTATO IS NOT NULL\n"
                        " ORDER BY 1")},
        {kDataAgendamento,
         QStringLiteral("SELECT pkg_historico_ocorrencia.retorna_data_agendamento(:ID_TIPO_OCORRENCIA, :CODIGO_CLIENTE)"
                        " AS DATA_AGENDA")},
        {kIncluiAtendimento,
         QStringLiteral("INSERT INTO VELNO_CRM.ATENDIMENTO_CALLCENTER\n"
                        "       (ID_ATENDIMENTO_CALLCENTER, CODIGO_EMPRESA, ID_AGENDA_CALLCENTER, CODIGO_CLIENTE,\n"
                        "        ID_AGENTE_VENDAS, INICIO_ATENDIMENTO, FINAL_ATENDIMENTO, NOME_CONTATO, TELEFONE)\n"
                        "VALUES (:ID_ATENDIMENTO_CALLCENTER, :CODIGO_EMPRESA, :ID_AGENDA_CALLCENTER, :CODIGO_CLIENTE,\n"
                        "        :ID_AGENTE_VENDAS, :INICIO_ATENDIMENTO,\n"
                        "        CASE WHEN :ENCERRADO = 1 THEN %1 END, :NOME_CONTATO, :TELEFONE)")
             .arg(agora)},
        // The customer's other past schedules that no attendance answered.
        {kApagaAgendasVencidas,
         QStringLiteral("DELETE FROM VELNO_CRM.AGENDA_CALLCENTER A\n"
                        " WHERE A.DATA_AGENDA < %1\n"
                        "   AND A.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                        "   AND A.ID_AGENDA_CALLCENTER <> :ID_AGENDA_CALLCENTER\n"
                        "   AND NOT EXISTS (SELECT 1 FROM VELNO_CRM.ATENDIMENTO_CALLCENTER T\n"
                        "                    WHERE T.ID_AGENDA_CALLCENTER = A.ID_AGENDA_CALLCENTER)")
             .arg(agora)},
        // The call's direction; the end time too when the occurrence ends the call.
        {kTipoAtendimento,
         QStringLiteral("UPDATE VELNO_CRM.ATENDIMENTO_CALLCENTER\n"
                        "   SET TIPO_ATENDIMENTO = :TIPO_ATENDIMENTO,\n"
                        "       FINAL_ATENDIMENTO = CASE WHEN :ENCERRA = 1 THEN %1 ELSE FINAL_ATENDIMENTO END\n"
                        " WHERE ID_ATENDIMENTO_CALLCENTER = :ID_ATENDIMENTO_CALLCENTER")
             .arg(agora)},
        {kIncluiHistoricoOcorrencia,
         QStringLiteral("CALL pkg_historico_ocorrencia.incluir_hist_ocorrencia_ped(:ID_ATENDIMENTO_CALLCENTER,\n"
                        "  :ID_TIPO_OCORRENCIA, :OBSERVACAO, :CODIGO_EMPRESA, :CODIGO_CLIENTE, :DATA_AGENDA,\n"
                        "  :NOME_CONTATO, :TELEFONE, :SEQUENCIAL_PEDIDO, :ID_AGENTE_VENDAS,\n"
                        "  :FINALIZAR_VENDA_SEM_FECHAR_PED, :CANCELAR_FECHAMENTO_PED, :ID_OCORRENCIACANCELAMENTO)")},
    };
}

// ---------------------------------------------------------------------------

ContextoOcorrencia ContextoOcorrencia::daListaTrabalho(double codigoCliente, double codigoRepresentante,
                                                       int codigoEmpresa, const NovoAtendimento& atendimento)
{
    // The work-list context carries the attendance to create and leaves idAtendimentoCallcenter at
    // its default, because grava gets that id from registraAtendimento.
    ContextoOcorrencia c;
    c.origem = Origem::ListaTrabalho;
    c.codigoCliente = codigoCliente;
    c.codigoRepresentante = codigoRepresentante;
    c.codigoEmpresa = codigoEmpresa;
    c.novoAtendimento = atendimento;
    return c;
}

ContextoOcorrencia ContextoOcorrencia::daChamada(double codigoCliente, double codigoRepresentante, int codigoEmpresa,
                                                 double idAtendimentoCallcenter, bool encerraChamada)
{
    ContextoOcorrencia c;
    // An open call already has its attendance id; encerraChamada only decides whether grava also
    // stamps the call's end time (FimChamada) or leaves it (DuranteChamada).
    c.origem = encerraChamada ? Origem::FimChamada : Origem::DuranteChamada;
    c.codigoCliente = codigoCliente;
    c.codigoRepresentante = codigoRepresentante;
    c.codigoEmpresa = codigoEmpresa;
    c.idAtendimentoCallcenter = idAtendimentoCallcenter;
    return c;
}

// ---------------------------------------------------------------------------

double registraAtendimento(db::Connection& c, double codigoCliente, int codigoEmpresa, const NovoAtendimento& a,
                           const QDateTime& inicio, bool encerrada)
{
    // The insert and the clean-up of overdue schedules share this transaction; the commit below is
    // reached only if both succeed.
    db::Transaction t(c);
    // New attendance id from the sequence; it is returned so the caller can attach the direction
    // update and the history to it.
    const double id = db::ProximoSequencial(c, QStringLiteral("VELNO_CRM.SQ_ATENDIMENTO_CALLCENTER"));
    db::Query ins(c, sql(kIncluiAtendimento));
    ins.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), id);
    ins.setParam(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa);
    // Zero or negative ids and empty texts are sent as null; for example, a work-list entry with
    // idAgendaCallcenter 0 leaves ID_AGENDA_CALLCENTER empty.
    ins.setParam(QStringLiteral("ID_AGENDA_CALLCENTER"),
                 a.idAgendaCallcenter > 0 ? QVariant(a.idAgendaCallcenter) : QVariant());
    ins.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    ins.setParam(QStringLiteral("ID_AGENTE_VENDAS"), a.idAgenteVendas > 0 ? QVariant(a.idAgenteVendas) : QVariant());
    ins.setParam(QStringLiteral("INICIO_ATENDIMENTO"), inicio);
    // 1 makes the insert stamp FINAL_ATENDIMENTO with the server time; 0 leaves it null.
    ins.setParam(QStringLiteral("ENCERRADO"), encerrada ? 1 : 0);
    ins.setParam(QStringLiteral("NOME_CONTATO"), a.nomeContato.isEmpty() ? QVariant() : QVariant(a.nomeContato));
    ins.setParam(QStringLiteral("TELEFONE"), a.telefone.isEmpty() ? QVariant() : QVariant(a.telefone));
    ins.exec();
    // Only an attendance that answers a schedule clears the customer's other past schedules. The
    // answered schedule itself is excluded by its id.
    if (a.idAgendaCallcenter > 0) {
        db::Query del(c, sql(kApagaAgendasVencidas));
        del.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
        del.setParam(QStringLiteral("ID_AGENDA_CALLCENTER"), a.idAgendaCallcenter);
        del.exec();
    }
    t.commit();
    return id;
}

// ---------------------------------------------------------------------------

RegistroOcorrencia::RegistroOcorrencia(db::Connection& c, const ContextoOcorrencia& contexto)
    : m_conn(c), m_ctx(contexto)
{
    // The type list lives in a DMChain built from the Q_Ocorrencia definition; abre supplies its
    // parameters.
    m_ocorrencia = std::make_unique<DMChain>(c, findStatement(ocorrenciaStatements(), kOcorrencia));
}

RegistroOcorrencia::~RegistroOcorrencia() = default;

db::ClientDataSet& RegistroOcorrencia::CDS_Ocorrencia() const
{
    // The dataset the type selector binds to; escolheTipo moves its current row.
    return m_ocorrencia->cds();
}

void RegistroOcorrencia::abre()
{
    // FINALIZAR 1 sorts the sale types first; the company code drops that company's cancellation
    // type.
    m_ocorrencia->reopen({{QStringLiteral("FINALIZAR"), m_ctx.finalizando ? 1 : 0},
                          {QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa}});

    db::Query contato(m_conn, sql(kContato));
    contato.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
    contato.open();
    // Both lists are cleared before they are filled, so calling abre again replaces them instead
    // of appending.
    m_contatos.clear();
    for (int r = 0; r < contato.rowCount(); ++r)
        m_contatos << contato.value(r, 0).toString();

    db::Query telefones(m_conn, sql(kTelefones));
    telefones.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
    telefones.open();
    m_telefones.clear();
    for (int r = 0; r < telefones.rowCount(); ++r)
        m_telefones.append({textoTelefone(telefones.value(r, 0).toString(), telefones.value(r, 1).toString(),
                                          telefones.value(r, 2).toString()),
                            tipoTelefone(telefones.value(r, 3).toString())});

    // Only a work-list occurrence stamps its start now, from the server clock; grava uses this as
    // INICIO_ATENDIMENTO of the attendance it creates.
    if (m_ctx.origem == ContextoOcorrencia::Origem::ListaTrabalho)
        m_aberto = db::DataHoraServidor(m_conn);

    // Preselects the first type in ORDEM, DESCRICAO order and fetches its schedule date if it
    // needs one. An empty list leaves the choice as it was.
    if (const auto primeiro = tipoDaLinha(0))
        escolheTipo(primeiro->id);
}

std::optional<TipoOcorrencia> RegistroOcorrencia::tipoDaLinha(int row) const
{
    const db::ClientDataSet& ds = m_ocorrencia->cds();
    // An inactive dataset or a row outside 0..recordCount-1 gives nullopt, which is also what ends
    // the loop in tipos.
    if (!ds.isActive() || row < 0 || row >= ds.recordCount())
        return std::nullopt;
    auto v = [&](const char* f) { return ds.value(row, ds.fieldIndex(QString::fromLatin1(f))); };
    TipoOcorrencia t;
    t.id = v("ID_TIPO_OCORRENCIA");
    t.descricao = v("DESCRICAO").toString();
    // Only a stored 1 counts; null or any other value reads as false.
    t.exigeAgendamento = v("EXIGE_AGENDAMENTO").toInt() == 1;
    t.ocorrenciaVenda = v("OCORRENCIA_DE_VENDA").toInt() == 1;
    t.acao = v("ACAO").toString();
    // DATA is tomorrow by the server clock, as the type query computes it.
    t.data = v("DATA").toDateTime();
    return t;
}

int RegistroOcorrencia::linhaDoTipo(const QVariant& id) const
{
    const db::ClientDataSet& ds = m_ocorrencia->cds();
    // Returns -1 for an inactive dataset, a null or unset id, or an id that does not convert to a
    // number.
    if (!ds.isActive() || id.isNull() || !id.isValid())
        return -1;
    const int col = ds.fieldIndex(QStringLiteral("ID_TIPO_OCORRENCIA"));
    bool ok = false;
    const double wanted = id.toDouble(&ok);
    if (!ok)
        return -1;
    // Ids are compared as numbers, so 7, 7.0 and "7" find the same row; the first match wins.
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.value(r, col).toDouble() == wanted)
            return r;
    return -1;
}

QList<TipoOcorrencia> RegistroOcorrencia::tipos() const
{
    QList<TipoOcorrencia> lista;
    // Walks rows from 0 until tipoDaLinha returns nullopt past the last row, giving the types in
    // the dataset's order.
    for (int r = 0; const auto t = tipoDaLinha(r); ++r)
        lista.append(*t);
    return lista;
}

std::optional<TipoOcorrencia> RegistroOcorrencia::escolheTipo(const QVariant& id)
{
    const int row = linhaDoTipo(id);
    if (row < 0)
        return std::nullopt;
    db::ClientDataSet& ds = m_ocorrencia->cds();
    // Moves the dataset's current row to the type so the selector shows it, then rereads the type
    // from the row locate landed on.
    ds.locate(QStringLiteral("ID_TIPO_OCORRENCIA"), ds.value(row, ds.fieldIndex(QStringLiteral("ID_TIPO_OCORRENCIA"))));
    std::optional<TipoOcorrencia> t = tipoDaLinha(ds.currentRow());
    // A type that needs a schedule replaces the default tomorrow with the date the server function
    // computes for this customer and type.
    if (t && t->exigeAgendamento) {
        db::Query q(m_conn, sql(kDataAgendamento));
        q.setParam(QStringLiteral("ID_TIPO_OCORRENCIA"), t->id);
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
        q.open();
        t->data = q.scalar().toDateTime();
    }
    // Kept beside the list, not written into it: the list is what the
    // selector shows, and a change there would reload the selector.
    m_escolhido = t;
    return t;
}

std::optional<TipoOcorrencia> RegistroOcorrencia::tipoEscolhido() const
{
    return m_escolhido;
}

FalhaAgendamento RegistroOcorrencia::checa(const TipoOcorrencia& tipo, const QDateTime& data) const
{
    if (!tipo.exigeAgendamento)
        return FalhaAgendamento::Nenhuma;
    // The clock is read only when the date could pass the earlier checks.
    QDateTime agora;
    // For example, a date at 00:00 leaves agora an invalid QDateTime, and checaAgendamento
    // receives it that way.
    if (data.isValid() && data.time() != QTime(0, 0))
        agora = db::DataHoraServidor(m_conn);
    return checaAgendamento(tipo.id, data, true, true, agora);
}

ResultadoOcorrencia RegistroOcorrencia::confirma(const DadosOcorrencia& dados)
{
    if (m_resultado.gravada)
        return m_resultado; // recorded already: an OK is never written twice

    ResultadoOcorrencia r;
    // The type is looked up again by id in the list, not taken from escolheTipo, so its date is
    // the list's DATA, not the server function's date.
    const int row = linhaDoTipo(dados.idTipoOcorrencia);
    const std::optional<TipoOcorrencia> tipo = tipoDaLinha(row);
    if (!tipo) {
        r.falha = FalhaAgendamento::TipoOcorrencia;
    } else {
        // A type that needs a schedule takes the date the user entered. Any other type takes the
        // list's tomorrow, which checa accepts without checking.
        r.dataAgenda = tipo->exigeAgendamento ? dados.dataAgenda : tipo->data;
        r.falha = checa(*tipo, r.dataAgenda);
    }
    // A failed check is cached with its message, but gravada stays false, so a later confirma call
    // tries again with the new data.
    if (r.falha != FalhaAgendamento::Nenhuma) {
        r.mensagem = mensagemAgendamento(r.falha);
        m_resultado = r;
        return r;
    }

    // gravada is set only after grava returns without throwing; an exception leaves m_resultado as
    // it was.
    r.idAtendimentoCallcenter = grava(dados, *tipo, r.dataAgenda);
    r.gravada = true;
    m_resultado = r;
    return r;
}

double RegistroOcorrencia::grava(const DadosOcorrencia& dados, const TipoOcorrencia& tipo, const QDateTime& data)
{
    using Origem = ContextoOcorrencia::Origem;
    // One transaction covers creating the attendance, the direction update and the history call;
    // registraAtendimento opens its own Transaction inside this one.
    db::Transaction t(m_conn);

    double idAtendimento = m_ctx.idAtendimentoCallcenter;
    // The start is the time abre stamped, or the server time at recording if abre never set it;
    // true stamps the end time at insert.
    if (m_ctx.origem == Origem::ListaTrabalho)
        idAtendimento = registraAtendimento(m_conn, m_ctx.codigoCliente, m_ctx.codigoEmpresa, m_ctx.novoAtendimento,
                                            m_aberto.isValid() ? m_aberto : db::DataHoraServidor(m_conn), true);

    db::Query direcao(m_conn, sql(kTipoAtendimento));
    // The numeric value of dados.chamada is stored as a single character; a value of 82, for
    // example, becomes "R".
    direcao.setParam(QStringLiteral("TIPO_ATENDIMENTO"), QString(QChar::fromLatin1(static_cast<char>(dados.chamada))));
    // Only an occurrence that ends a call sets the end time here; a work-list attendance already
    // got it at insert.
    direcao.setParam(QStringLiteral("ENCERRA"), m_ctx.origem == Origem::FimChamada ? 1 : 0);
    direcao.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), idAtendimento);
    direcao.exec();
    // Anything other than exactly one updated row means the attendance id was not found; the throw
    // comes before commit, and the history is never written.
    if (direcao.rowsAffected() != 1)
        throw db::DbError(QStringLiteral("Atendimento %1 não encontrado.").arg(QString::number(idAtendimento, 'f', 0)));

    // Registering: no order is closed here, so the order and the closing
    // flags go empty.
    db::Query inclui(m_conn, sql(kIncluiHistoricoOcorrencia));
    // Blank or whitespace-only text goes as null; any other text is sent untrimmed.
    auto texto = [](const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s); };
    inclui.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), idAtendimento);
    inclui.setParam(QStringLiteral("ID_TIPO_OCORRENCIA"), tipo.id);
    inclui.setParam(QStringLiteral("OBSERVACAO"), texto(dados.observacao));
    inclui.setParam(QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa);
    inclui.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
    // An invalid date goes as null.
    inclui.setParam(QStringLiteral("DATA_AGENDA"), data.isValid() ? QVariant(data) : QVariant());
    inclui.setParam(QStringLiteral("NOME_CONTATO"), texto(dados.nomeContato));
    inclui.setParam(QStringLiteral("TELEFONE"), texto(dados.telefone));
    inclui.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), QVariant());
    // The history's agent is the context's representative code, not
    // novoAtendimento.idAgenteVendas.
    inclui.setParam(QStringLiteral("ID_AGENTE_VENDAS"), m_ctx.codigoRepresentante);
    inclui.setParam(QStringLiteral("FINALIZAR_VENDA_SEM_FECHAR_PED"), 0);
    inclui.setParam(QStringLiteral("CANCELAR_FECHAMENTO_PED"), 0);
    inclui.setParam(QStringLiteral("ID_OCORRENCIACANCELAMENTO"), 0);
    inclui.exec();

    t.commit();
    return idAtendimento;
}

} // namespace sales
