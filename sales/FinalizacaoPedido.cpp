/*
 * Ends a call-center attendance and, through it, the call's order. encerrarAtendimento writes
 * pending header edits, checks the dates and runs finalizarPedido, which reads the order's state,
 * validates it once, creates the card payment link when needed and, in Edit mode, closes the order
 * at once. In Insert mode the occurrence dialog follows, and its OK calls confirmaOcorrencia: in
 * one transaction it records the occurrence and then cancels, closes or only recovers the cuts of
 * the order. m_pedidoDialogo and m_finalizando are set by encerrarAtendimento and read by
 * confirmaOcorrencia, and m_validacao carries one validation result across both calls.
 */
#include "sales/FinalizacaoPedido.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/CancelamentoPedido.h"
#include "sales/RegistroOcorrencia.h"

#include <QDebug>
#include <QStringList>

namespace sales {

namespace {

// The parameter name of the order key in every statement, also used as the key's placeholder in
// the default header UPDATE.
const QString kPedido = QStringLiteral("SEQUENCIAL_PEDIDO");
// The cancellation motive of a call that ends without the sale.
constexpr int kMotivoCancelamentoAtendimento = 3;
// Scratch key of the cut items recovered into the call's order.
constexpr int kChaveCortes = 91;

// Header columns this sequence sets; nothing else is ever written by it.
const QStringList& colunasCabecalho()
{
    // The whitelist of the default header writer; any other column makes it throw before any SQL
    // runs.
    static const QStringList c{QStringLiteral("FECHADO"), QStringLiteral("QUANTIDADE_PREVISTA")};
    return c;
}

// Plain decimal text of the order number, used in messages and as the key passed to criaLink.
QString textoPedido(qint64 pedido)
{
    return QString::number(pedido);
}

} // namespace

// Maps a statement name to its SQL; an unknown name throws DbError at first use instead of running
// an empty statement.
QString finalizacaoSql(const QString& nome)
{
    // The order's facts the sequence decides on, read from the database:
    // stored items, the charge type and the card link's state.
    if (nome == QLatin1String("Q_EstadoPedido"))
        return QStringLiteral(
            "SELECT P.SEQUENCIAL_PEDIDO,\n"
            "       (SELECT COUNT(*) FROM VELNO_VEN.ITEM_PEDIDO I\n"
            "         WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) AS ITENS,\n"
            "       E.TIPO, NVL(E.TIPO_INTEGRACAO_API, 0) AS TIPO_INTEGRACAO_API,\n"
            "       P.CARTAO_SITUACAO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.LINK_RESERVA_SITUACAO,\n"
            "       NVL(P.DISTRIBUICAO_REDE, 0) AS DISTRIBUICAO_REDE\n"
            "  FROM VELNO_VEN.PEDIDO P\n"
            "  LEFT JOIN VELNO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
            " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO");
    // The function returns an error text; a null result is read by valida as a valid order.
    if (nome == QLatin1String("Q_ValidaPedido"))
        return QStringLiteral("SELECT pkg_pedido.validar_pedido(:SEQUENCIAL_PEDIDO, 0) AS V_ERRO");
    // Closing never touches an order that was cancelled or invoiced meanwhile.
    if (nome == QLatin1String("Q_FechaPedido"))
        return QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET FECHADO = 1, REVALIDAR_PEDIDO = 0\n"
                              " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND SITUACAO NOT IN ('C', 'F')");
    // The dialect's current-date expression is placed in the call text, while the order and the
    // motive are bound.
    if (nome == QLatin1String("Q_CancelaPedido"))
        return QStringLiteral("CALL pkg_pedido.cancelar(:SEQUENCIAL_PEDIDO, %1, :SEQUENCIAL_MOTIVO)")
            .arg(db::Dialect::sysdate());
    // Returns how many cut items were recovered, read as a scalar by resgataCortes.
    if (nome == QLatin1String("Q_ResgataCortes"))
        return QStringLiteral("SELECT pkg_pedido.resgatar_cortes(:SEQUENCIAL_PEDIDO) AS RESGATADOS");
    throw db::DbError(QStringLiteral("Comando %1 não existe.").arg(nome));
}

// ---------------------------------------------------------------------------

FinalizacaoPedido::FinalizacaoPedido(db::Connection& c, const ContextoFinalizacao& ctx, EfeitosFinalizacao efeitos)
    : m_conn(c), m_ctx(ctx), m_ef(std::move(efeitos))
{
    // Default writer: an UPDATE naming only the given columns, e.g. {FECHADO: 0} gives "UPDATE
    // VELNO_VEN.PEDIDO SET FECHADO = :FECHADO WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO".
    if (!m_ef.gravaCabecalho) {
        m_ef.gravaCabecalho = [this](const QVariantMap& colunas) {
            QStringList sets;
            for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
                if (!colunasCabecalho().contains(it.key()))
                    throw db::DbError(QStringLiteral("Coluna %1 não é gravada no encerramento.").arg(it.key()));
                sets << QStringLiteral("%1 = :%1").arg(it.key());
            }
            // An empty map, as in encerrarAtendimento's first call, writes nothing with this
            // default writer.
            if (sets.isEmpty())
                return;
            db::Query q(m_conn, QStringLiteral("UPDATE VELNO_VEN.PEDIDO SET %1 WHERE SEQUENCIAL_PEDIDO = :%2")
                                    .arg(sets.join(QStringLiteral(", ")), kPedido));
            for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
                q.setParam(it.key(), it.value());
            // The lambda captures this, so it always writes this instance's order through its
            // connection.
            q.setParam(kPedido, m_ctx.sequencialPedido);
            q.exec();
        };
    }
    // Defaults: the verification always lets the sequence go on, and no order is ever below its
    // minimum price.
    if (!m_ef.verificaPedido)
        m_ef.verificaPedido = [] { return VerificacaoPedido::Segue; };
    if (!m_ef.abaixoPrecoMinimo)
        m_ef.abaixoPrecoMinimo = [] { return false; };
    if (!m_ef.valida) {
        m_ef.valida = [](db::Connection& c, qint64 pedido) {
            db::Query q(c, finalizacaoSql(QStringLiteral("Q_ValidaPedido")));
            q.setParam(kPedido, pedido);
            q.open();
            const QVariant v = q.scalar();
            return v.isNull() ? QString() : v.toString();
        };
    }
}

// Each message text below is fixed, so callers and tests can compare the warnings shown.
QString FinalizacaoPedido::mensagemFalha()
{
    return QStringLiteral("Falha ao finalizar o Atendimento!\r\n");
}

QString FinalizacaoPedido::mensagemErrosDigitacao()
{
    return QStringLiteral(
        "Atenção! Ocorreram erros na digitação do pedido. Deseja encerrar o atendimento mesmo assim?");
}

QString FinalizacaoPedido::mensagemSemItens()
{
    return QStringLiteral(
        "Atenção! Não foram informados itens para o atendimento. Confirma o encerramento do atendimento?");
}

QString FinalizacaoPedido::mensagemCartaoEditado()
{
    return QStringLiteral("Operação não permitida! Não é permitido Reabrir eou Alterar um Pedido que possui "
                          "Pagamento por meio de Cartão de Crédito, porque já foi enviado Requisição de "
                          "Pré-Autorização para a Operadora do Cartão! ");
}

QString FinalizacaoPedido::mensagemNaoVenda()
{
    return QStringLiteral("Atenção! Foi selecionado uma ocorrência que não corresponde a Venda. Ao prosseguir "
                          "com a operação o pedido será cancelado! Confirma?");
}

// \r breaks the lines: erro "X" for order 42 gives "...o erro \rX\rO pedido [ 42 ] será
// cancelado!...".
QString FinalizacaoPedido::mensagemErroValidacao(const QString& erro, qint64 pedido)
{
    return QStringLiteral("Atenção! Ocorreu o erro \r%1\rO pedido [ %2 ] será cancelado! Confirma? ")
        .arg(erro, textoPedido(pedido));
}

QString FinalizacaoPedido::prefixoCielo()
{
    return QStringLiteral("Erro ao comunicar com a Cielo \r");
}

// Returns the first failing check's message, or an empty string when all pass; the checks run in a
// fixed order.
QString FinalizacaoPedido::verificaDatas(const ContextoFinalizacao& ctx)
{
    const QDate emissao = ctx.dataEmissao.date();
    const QDate entrega = ctx.dataEntrega.isValid() ? ctx.dataEntrega.date() : QDate();
    // Export layout 3 demands a delivery date before any other date rule is looked at.
    if (ctx.layoutExportacaoDados == 3 && !entrega.isValid())
        return QStringLiteral("É necessário informar a data de entrega!");
    if (entrega.isValid() && emissao > entrega)
        return QStringLiteral("Atenção a Data de Entrega não pode ser Menor que a Data de Emissão!");
    if (ctx.remessaVisivel && ctx.codigoClienteRemessa <= 0)
        return QStringLiteral("Atenção! É necessário informar o Cliente na aba Remessa por Conta e Ordem. "
                              "Por favor verifique.");
    // Compared as days: the delivery's time of day never moves the limit.
    if (!(entrega.isValid() && emissao.addDays(ctx.diasMaximoEntrega) >= entrega && emissao <= entrega))
        return QStringLiteral("Data de Entrega ultrapassou o limite permitido de %1 dias ! Verificar o Parametro "
                              "\"Dias Máximo Entrega\" no cadastro de Parametro Comercial!")
            .arg(ctx.diasMaximoEntrega);
    // Reached only with a delivery date between the emission and emission plus diasMaximoEntrega.
    // E.g. emission on the 1st with 10 days: delivery on the 11th passes, on the 12th gets the
    // limit message. No delivery date also gets the limit message.
    return {};
}

// ---------------------------------------------------------------------------

bool FinalizacaoPedido::encerrarAtendimento()
{
    // FinalizacaoAbortada returns false silently; every other failure is logged and shown with
    // mensagemFalha() as prefix.
    try {
        if (m_ctx.itens > 0) {
            m_ef.gravaCabecalho({}); // pending edits of the header first
            const QString datas = verificaDatas(m_ctx);
            if (!datas.isEmpty())
                throw FalhaFinalizacao(datas);
            // True hands the order to the dialog. False (refused, verification said no, edited
            // card order) asks whether to end anyway, and the dialog then gets order 0.
            if (finalizarPedido()) {
                m_pedidoDialogo = m_ctx.sequencialPedido;
                m_finalizando = true;
            } else {
                if (!m_ef.pergunta(mensagemErrosDigitacao()))
                    return false;
                m_pedidoDialogo = 0;
                m_finalizando = false;
            }
        } else {
            // No items: the user confirms, the order is deleted, and the dialog gets no order.
            if (!m_ef.pergunta(mensagemSemItens()))
                return false;
            if (m_ef.excluiPedido)
                m_ef.excluiPedido();
            m_pedidoDialogo = 0;
            m_finalizando = false;
        }

        // Edit mode ends here: finalizarPedido already committed the closing, and no occurrence is
        // recorded.
        if (m_ctx.modo == ModoPedido::Edit)
            return true;
        // The dialog's true counts only if confirmaOcorrencia actually recorded the occurrence.
        if (!m_ef.dialogo)
            throw FalhaFinalizacao(QStringLiteral("Diálogo de ocorrência não disponível."));
        // The OK's transaction records the call's end with the occurrence.
        return m_ef.dialogo(*this) && m_gravada;
    } catch (const FinalizacaoAbortada&) {
        return false; // the warning box said it all
    } catch (const FalhaFinalizacao& e) {
        qWarning().noquote() << "encerrarAtendimento: pedido" << m_ctx.sequencialPedido << e.mensagem();
        m_ef.erro(mensagemFalha() + e.mensagem());
        return false;
    } catch (const db::DbError& e) {
        qWarning().noquote() << "encerrarAtendimento: pedido" << m_ctx.sequencialPedido << e.sqlState()
                             << e.message();
        m_ef.erro(mensagemFalha() + e.message());
        return false;
    } catch (const std::exception& e) {
        qWarning().noquote() << "encerrarAtendimento: pedido" << m_ctx.sequencialPedido << e.what();
        m_ef.erro(mensagemFalha() + QString::fromUtf8(e.what()));
        return false;
    }
}

// One row is expected; with none, existe stays false and every other field keeps its default.
// Texts are trimmed, so blank columns compare as empty.
FinalizacaoPedido::EstadoPedido FinalizacaoPedido::leEstado()
{
    db::Query q(m_conn, finalizacaoSql(QStringLiteral("Q_EstadoPedido")));
    q.setParam(kPedido, m_ctx.sequencialPedido);
    q.open();
    EstadoPedido e;
    if (q.rowCount() == 0)
        return e;
    e.existe = true;
    e.itensGravados = q.value(0, QStringLiteral("ITENS")).toInt();
    e.tipo = q.value(0, QStringLiteral("TIPO")).toString().trimmed();
    e.tipoIntegracaoApi = q.value(0, QStringLiteral("TIPO_INTEGRACAO_API")).toInt();
    e.cartaoSituacao = q.value(0, QStringLiteral("CARTAO_SITUACAO")).toString().trimmed();
    e.idLink = q.value(0, QStringLiteral("ID_LINK")).toString().trimmed();
    e.orderNumberLink = q.value(0, QStringLiteral("ORDER_NUMBER_LINK")).toString().trimmed();
    e.reservaLink = q.value(0, QStringLiteral("LINK_RESERVA_SITUACAO")).toString().trimmed();
    e.distribuicaoRede = q.value(0, QStringLiteral("DISTRIBUICAO_REDE")).toInt();
    return e;
}

void FinalizacaoPedido::valida()
{
    // Once run, the result is kept, so confirmaOcorrencia reuses what finalizarPedido obtained.
    if (m_validacao != Validacao::NaoExecutada)
        return; // once per completion
    const QString erro = m_ef.valida(m_conn, m_ctx.sequencialPedido);
    m_erroValidacao = erro;
    // Null means valid and "SETAR_INCOMPLETO" means incomplete without error; any other text is an
    // error. Incompleto never closes, since closing requires Valido.
    if (erro.isNull())
        m_validacao = Validacao::Valido;
    else if (erro == QLatin1String("SETAR_INCOMPLETO"))
        m_validacao = Validacao::Incompleto; // the order stays open; no error
    else
        m_validacao = Validacao::Erro;
}

bool FinalizacaoPedido::finalizarPedido()
{
    // With no items the order is deleted and the completion counts as done.
    if (m_ctx.itens <= 0) {
        if (m_ef.excluiPedido)
            m_ef.excluiPedido();
        return true;
    }

    // The state is read once; all later decisions use this snapshot, even after the header writes.
    EstadoPedido estado = leEstado();
    if (!estado.existe)
        throw FalhaFinalizacao(QStringLiteral("Pedido %1 não encontrado.").arg(textoPedido(m_ctx.sequencialPedido)));

    // An edited card order is refused only once a link was asked for.
    if (m_ctx.modo == ModoPedido::Edit && estado.tipo == QLatin1String("CT")
        && (!estado.idLink.isEmpty() || !estado.cartaoSituacao.isEmpty() || !estado.reservaLink.isEmpty())) {
        m_ef.aviso(mensagemCartaoEditado());
        return false;
    }

    // FECHADO = 0 is written before the verification, so it stays written when the verification
    // refuses or aborts.
    m_ef.gravaCabecalho({{QStringLiteral("FECHADO"), 0}});

    switch (m_ef.verificaPedido()) {
    case VerificacaoPedido::Segue:
        break;
    case VerificacaoPedido::Recusa:
        return false;
    case VerificacaoPedido::Aborta:
        // Aborta leaves through encerrarAtendimento's silent catch.
        throw FinalizacaoAbortada();
    }

    // The window's item count and the stored count can differ. With items on screen but none
    // stored, the order is deleted and the completion refused.
    if (estado.itensGravados == 0) {
        if (m_ef.excluiPedido)
            m_ef.excluiPedido();
        return false;
    }

    // Computed before the validation: an edited order below its minimum
    // price is left open whatever the validation says.
    m_distribuicaoRede = estado.distribuicaoRede == 1;
    // The short-circuit calls abaixoPrecoMinimo only in Edit mode.
    const bool abaixoMinimo = m_ctx.modo == ModoPedido::Edit && m_ef.abaixoPrecoMinimo();

    // Edit mode has no "without closing" box: an edited order is validated.
    if (!m_ctx.permiteFinalizarVendaSemFecharPedido || m_ctx.modo == ModoPedido::Edit) {
        // In Insert mode, with finishing without closing allowed, validation is left to
        // confirmaOcorrencia.
        valida();
        if (m_validacao == Validacao::Erro)
            throw FalhaFinalizacao(m_erroValidacao);
    }

    // Only after the validation passed: a refused order never gets a link.
    // A claim on the order's link (a creation under way, or one left
    // unanswered) does not skip the step: the payment core refuses it with
    // its own message, so a card order is never closed without its link.
    if (estado.tipo == QLatin1String("CT") && estado.tipoIntegracaoApi == 1 && estado.cartaoSituacao.isEmpty()
        && estado.idLink.isEmpty())
        gerarLinkPagamento();

    // Per-order expected quantity: the total quantity is written; otherwise the column is set to
    // null.
    m_ef.gravaCabecalho({{QStringLiteral("QUANTIDADE_PREVISTA"),
                          m_ctx.qtdePrevistaPorPedido ? QVariant::fromValue(m_ctx.totalQuantidade) : QVariant()}});

    if (m_ctx.modo == ModoPedido::Edit) {
        // No dialog follows: the completion is the confirmation.
        db::Transaction t(m_conn);
        // Incompleto or below the minimum leaves the order open, but the cuts are still recovered
        // and committed.
        const bool fecha = m_validacao == Validacao::Valido && !abaixoMinimo;
        if (fecha)
            fechaPedido();
        const int resgatados = resgataCortes(m_conn, m_ctx.sequencialPedido);
        t.commit();
        // The members change only after the commit, so a throw leaves their earlier values.
        m_fechado = fecha;
        m_resgatados = resgatados;
    }

    if (m_ef.atualizaUltimasCompras)
        m_ef.atualizaUltimasCompras();
    return true;
}

void FinalizacaoPedido::gerarLinkPagamento()
{
    // An exception's text becomes the result; anything but "OK" throws with the Cielo prefix, and
    // the order is not closed.
    if (!m_ef.criaLink)
        throw FalhaFinalizacao(prefixoCielo() + QStringLiteral("serviço de pagamento não configurado."));
    QString r;
    try {
        r = m_ef.criaLink(textoPedido(m_ctx.sequencialPedido));
    } catch (const std::exception& e) {
        r = QString::fromUtf8(e.what());
    }
    if (r != QLatin1String("OK"))
        throw FalhaFinalizacao(prefixoCielo() + r);
}

void FinalizacaoPedido::fechaPedido()
{
    // The WHERE skips cancelled ('C') and invoiced ('F') orders. Zero rows throws inside the
    // caller's transaction, before its commit.
    db::Query q(m_conn, finalizacaoSql(QStringLiteral("Q_FechaPedido")));
    q.setParam(kPedido, m_ctx.sequencialPedido);
    q.exec();
    if (q.rowsAffected() != 1)
        throw FalhaFinalizacao(QStringLiteral("Pedido %1 cancelado ou faturado: não pode ser fechado.")
                                   .arg(textoPedido(m_ctx.sequencialPedido)));
    // The distribution runs only after a successful close, on the same connection and transaction.
    if (m_distribuicaoRede && m_ef.geraDistribuicao)
        m_ef.geraDistribuicao(m_conn, m_ctx.sequencialPedido);
}

void FinalizacaoPedido::desfazLink()
{
    // The cancellation's own steps (query, void, delete), shared with the
    // cancellation window.
    try {
        // The link is undone before the occurrence's transaction opens. Its failure becomes
        // FalhaFinalizacao, which encerrarAtendimento reports.
        desfazLinkPagamento(m_conn, m_ctx.sequencialPedido, {m_ef.consultaLink, m_ef.cancelaTransacao, m_ef.excluiLink});
    } catch (const FalhaLinkPagamento& e) {
        throw FalhaFinalizacao(e.mensagem());
    }
}

bool FinalizacaoPedido::confirmaOcorrencia(const OcorrenciaFinal& dados)
{
    // A second OK returns true without writing anything again.
    if (m_gravada)
        return true; // recorded already: an OK is never written twice

    // 0 when encerrarAtendimento refused the completion or deleted the order: nothing is
    // validated, cancelled or closed then.
    const qint64 pedido = m_finalizando ? m_pedidoDialogo : 0;
    // The box is offered only where a sale may end without closing its order.
    const bool semFechar = dados.finalizarSemFecharPedido && m_ctx.permiteFinalizarVendaSemFecharPedido;
    bool confirmaFechamento = false;
    bool segue = true;
    // A non-sale occurrence on an order means cancelling it, so it is confirmed first.
    if (pedido > 0 && !dados.ocorrenciaVenda)
        segue = m_ef.pergunta(mensagemNaoVenda());
    if (!segue)
        return false;

    // The sale path validates (once); the non-sale path cancels without it.
    if (pedido > 0 && dados.ocorrenciaVenda && !semFechar) {
        // On a validation error, Yes sets confirmaFechamento, which below means cancelling the
        // order.
        valida();
        if (m_validacao == Validacao::Erro) {
            confirmaFechamento = m_ef.pergunta(mensagemErroValidacao(m_erroValidacao, pedido));
            if (!confirmaFechamento)
                return false;
        }
    }

    // An order is cancelled for a non-sale occurrence, or for a sale whose validation error was
    // confirmed. Otherwise a sale is closed only when Valido and not semFechar, and order 0 only
    // clears the scratch key.
    const bool cancela = pedido > 0 && (!dados.ocorrenciaVenda || confirmaFechamento);
    if (cancela)
        desfazLink();

    const QList<StatementDef> ocorrencia = ocorrenciaStatements();
    db::Transaction t(m_conn);

    db::Query direcao(m_conn, findStatement(ocorrencia, QStringLiteral("Q_TipoAtendimento")).sql);
    // The call type goes as one-letter text; ENCERRA is 1 only in Insert mode.
    direcao.setParam(QStringLiteral("TIPO_ATENDIMENTO"), QString(QChar::fromLatin1(dados.chamada)));
    direcao.setParam(QStringLiteral("ENCERRA"), m_ctx.modo == ModoPedido::Insert ? 1 : 0);
    direcao.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), m_ctx.idAtendimentoCallcenter);
    direcao.exec();
    // Not exactly one attendance row throws before the commit, so nothing of the occurrence is
    // kept.
    if (direcao.rowsAffected() != 1)
        throw db::DbError(QStringLiteral("Atendimento %1 não encontrado.")
                              .arg(QString::number(m_ctx.idAtendimentoCallcenter, 'f', 0)));

    // Blank or whitespace-only texts are stored as null.
    auto texto = [](const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s); };
    db::Query inclui(m_conn, findStatement(ocorrencia, QStringLiteral("Q_IncluiHistoricoOcorrencia")).sql);
    inclui.setParam(QStringLiteral("ID_ATENDIMENTO_CALLCENTER"), m_ctx.idAtendimentoCallcenter);
    inclui.setParam(QStringLiteral("ID_TIPO_OCORRENCIA"), dados.idTipoOcorrencia);
    inclui.setParam(QStringLiteral("OBSERVACAO"), texto(dados.observacao));
    inclui.setParam(QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa);
    inclui.setParam(QStringLiteral("CODIGO_CLIENTE"), m_ctx.codigoCliente);
    inclui.setParam(QStringLiteral("DATA_AGENDA"), dados.dataAgenda.isValid() ? QVariant(dados.dataAgenda) : QVariant());
    inclui.setParam(QStringLiteral("NOME_CONTATO"), texto(dados.nomeContato));
    inclui.setParam(QStringLiteral("TELEFONE"), texto(dados.telefone));
    // Linked to every sale occurrence, including a sale cancelled after its validation error.
    inclui.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                    pedido > 0 && dados.ocorrenciaVenda ? QVariant(pedido) : QVariant());
    inclui.setParam(QStringLiteral("ID_AGENTE_VENDAS"), m_ctx.codigoRepresentante);
    inclui.setParam(QStringLiteral("FINALIZAR_VENDA_SEM_FECHAR_PED"), semFechar ? 1 : 0);
    inclui.setParam(QStringLiteral("CANCELAR_FECHAMENTO_PED"), confirmaFechamento ? 1 : 0);
    inclui.setParam(QStringLiteral("ID_OCORRENCIACANCELAMENTO"),
                    confirmaFechamento ? m_ctx.idOcorrenciaCancelamento : 0.0);
    inclui.exec();

    bool fechado = false;
    int resgatados = 0;
    if (cancela) {
        db::Query q(m_conn, finalizacaoSql(QStringLiteral("Q_CancelaPedido")));
        q.setParam(kPedido, pedido);
        q.setParam(QStringLiteral("SEQUENCIAL_MOTIVO"), kMotivoCancelamentoAtendimento);
        q.exec();
        // A cancelled order recovers no cuts; only the scratch key is cleared.
        db::LimpaClausulaIn(m_conn, kChaveCortes);
    } else if (pedido > 0) {
        // The sale is confirmed: close it when the validation passed, and
        // make up the cuts it carries.
        if (m_validacao == Validacao::Valido && !semFechar) {
            // A failed close throws before the commit, dropping the occurrence as well.
            fechaPedido();
            fechado = true;
        }
        resgatados = resgataCortes(m_conn, pedido);
    } else {
        db::LimpaClausulaIn(m_conn, kChaveCortes);
    }
    t.commit();

    // Set only after the commit, so a failed OK can be retried; m_gravada then blocks repeats.
    m_gravada = true;
    m_cancelado = cancela;
    m_fechado = fechado;
    m_resgatados = resgatados;
    return true;
}

// Opens its own Transaction on the given connection, even when called inside the caller's
// transaction. Returns the recovered count and clears scratch key 91 before committing.
int FinalizacaoPedido::resgataCortes(db::Connection& c, qint64 pedido)
{
    db::Transaction t(c);
    db::Query q(c, finalizacaoSql(QStringLiteral("Q_ResgataCortes")));
    q.setParam(kPedido, pedido);
    q.open();
    const int n = q.scalar().toInt();
    db::LimpaClausulaIn(c, kChaveCortes);
    t.commit();
    return n;
}

} // namespace sales
