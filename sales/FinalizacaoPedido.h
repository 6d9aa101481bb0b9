#pragma once
#include "db/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

namespace db {
class Connection;
} // namespace db

namespace sales {

// Completing the order of a call and ending the call, without a window: the
// closing sequence ("&Finalizar" or closing the call window), the order's
// completion, its card payment link, the occurrence's OK in finishing mode
// and the redemption of the cuts recovered into the order. Everything a
// person sees or answers, and what other parts of the order own (the header's
// post, the order checks over the window's datasets, the payment service, the
// chain-store orders), arrives as an effect, so tests and the load
// simulation run the whole sequence headless.
//
// Write contract.
//  - Before the occurrence is confirmed nothing irreversible happens to the
//    order: the header is written open (FECHADO 0) with only the columns this
//    sequence sets; the card payment link is created (once: "already
//    requested?" is the order's row, never a flag in memory); the ERP's
//    validation runs once per completion and only reads.
//  - The occurrence's OK writes, in ONE transaction: the call's direction and
//    end, the occurrence, and either the closing of the order (FECHADO 1,
//    REVALIDAR_PEDIDO 0, the chain-store orders through the distribution
//    effect) and the redemption of the recovered cuts, or the cancellation
//    (motive 3). The scratch list of key 91 is emptied in the same
//    transaction. A failed OK leaves nothing and a retry records exactly one
//    occurrence; an OK that was recorded is never written again.
//  - A cancellation first undoes the payment link at the service (query,
//    void, delete), each step decided from the order's row, so a retry after
//    a failure carries on where the service stopped; only then the
//    transaction runs. A failure there records nothing.
//  - "Edit" mode has no dialog: the completion itself is the confirmation,
//    so closing, chain-store orders and cut redemption run at its end in one
//    transaction; an order below its minimum price stays open.
//  - No transaction is open while a question waits for a person, and none is
//    open while the payment service is called.

// Ends the completion after a warning box: nothing further is shown.
class FinalizacaoAbortada : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// A refusal of the sequence whose message the agent sees behind
// "Falha ao finalizar o Atendimento!".
class FalhaFinalizacao : public std::exception {
public:
    explicit FalhaFinalizacao(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    const QString& mensagem() const { return m_mensagem; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

enum class ModoPedido { Insert, Edit };

// The order and the call as the call window holds them when the agent ends
// the call.
struct ContextoFinalizacao {
    qint64 sequencialPedido = 0;
    ModoPedido modo = ModoPedido::Insert;
    int itens = 0;                       // rows of the current item dataset
    db::Decimal totalQuantidade;         // its TOTAL_QUANTIDADE_ITEM
    bool qtdePrevistaPorPedido = false;  // vExibirQtdeNegociadaMixProduto
    QDateTime dataEmissao;
    QDateTime dataEntrega;               // invalid: empty
    int layoutExportacaoDados = 0;       // 3: the delivery date is required
    int diasMaximoEntrega = 0;
    bool remessaVisivel = false;         // tab "Remessa por Conta e Ordem" shown
    qint64 codigoClienteRemessa = 0;
    bool permiteFinalizarVendaSemFecharPedido = false;
    // The call (work list): attendance, customer, agent, company and the
    // company's cancellation occurrence type.
    double idAtendimentoCallcenter = 0;
    double codigoCliente = 0;
    double codigoRepresentante = 0;
    int codigoEmpresa = 0;
    double idOcorrenciaCancelamento = 0;
};

// What the occurrence dialog collected at OK in finishing (or registering)
// mode.
struct OcorrenciaFinal {
    char chamada = 'P';               // 'A' the agent called, 'P' the customer did
    QVariant idTipoOcorrencia;
    bool ocorrenciaVenda = false;     // the type means a sale
    QString observacao;
    QDateTime dataAgenda;             // DATA of the chosen row (the return call's date)
    QString nomeContato;
    QString telefone;
    bool finalizarSemFecharPedido = false; // the box "Finalizar Venda sem Fechar Pedido"
};

// The order checks of the completion that read the call window's datasets
// (automatic cut by stock, expected quantity, order value limit).
enum class VerificacaoPedido {
    Segue,    // all passed
    Recusa,   // the completion ends with false (the check showed its own box)
    Aborta,   // a warning box was shown: the completion is aborted
};

// The outcome of the one validation of a completion.
enum class Validacao { NaoExecutada, Valido, Incompleto, Erro };

struct EfeitosFinalizacao {
    // Questions (Yes/No; true = Yes), the error dialog.
    std::function<bool(const QString& texto)> pergunta;
    std::function<void(const QString& texto)> erro;
    // A warning box (".:Aviso:.").
    std::function<void(const QString& texto)> aviso;
    // Posts the header with these columns set (FECHADO, QUANTIDADE_PREVISTA);
    // the post sends only columns that changed; an empty map posts the
    // header's pending edits (the window's; none headless). Default: an
    // update of exactly the given columns by the order's key.
    std::function<void(const QVariantMap& colunas)> gravaCabecalho;
    // The checks over the window's datasets (step 5 of the completion).
    // Default: all pass.
    std::function<VerificacaoPedido()> verificaPedido;
    // excluirPedido (the header's own rule). Required when an order may lack items.
    std::function<void()> excluiPedido;
    // "Edit" mode: whether some item is below its minimum price
    // (verificaPrecoMinimo). Default: none.
    std::function<bool()> abaixoPrecoMinimo;
    // The ERP's validation: null = valid, else its text ('SETAR_INCOMPLETO'
    // included). Default: VALIDAR_PEDIDO on the connection.
    std::function<QString(db::Connection&, qint64 pedido)> valida;
    // The chain-store orders of a distributed order, inside the closing
    // transaction. Default: nothing (no distribution configured).
    std::function<void(db::Connection&, qint64 pedido)> geraDistribuicao;
    // The payment service (TCieloCheckout's operations): "OK" or the failure
    // text. The query gives the payment's "orderNumber" ("" when none).
    std::function<QString(const QString& pedido)> criaLink;
    std::function<QString(const QString& pedido, QString& orderNumber)> consultaLink;
    std::function<QString(const QString& pedido)> cancelaTransacao;
    std::function<QString(const QString& pedido)> excluiLink;
    // The occurrence dialog in finishing mode, shown modally; it calls
    // confirmaOcorrencia at OK and returns whether the occurrence was
    // confirmed. Required in "Insert" mode.
    std::function<bool(class FinalizacaoPedido&)> dialogo;
    // atualizaUltimasCompras. Default: nothing.
    std::function<void()> atualizaUltimasCompras;
};

class FinalizacaoPedido {
public:
    FinalizacaoPedido(db::Connection& c, const ContextoFinalizacao& ctx, EfeitosFinalizacao efeitos);

    // The closing sequence: true when the call may end. Shows
    // "Falha ao finalizar o Atendimento!\r\n" + the reason for a real error and
    // nothing more after a silent abort; false then.
    bool encerrarAtendimento();

    // The order's completion: true when the order was completed (or deleted
    // for lack of items). Throws FalhaFinalizacao, FinalizacaoAbortada or
    // db::DbError.
    bool finalizarPedido();

    // The card payment link, created only for a card charge type integrated
    // with the service and only while the order's row shows no link and no
    // claim. Throws FalhaFinalizacao("Erro ao comunicar com a Cielo \r" + reason).
    void gerarLinkPagamento();

    // The occurrence dialog's OK: the questions, the validation (once), the
    // link undone for a cancellation, then the one transaction. False when an
    // answer stopped it (nothing recorded; the dialog stays open). Throws
    // FalhaFinalizacao for the payment service and db::DbError for the
    // database (nothing recorded either way).
    bool confirmaOcorrencia(const OcorrenciaFinal& dados);

    // What the closing handed the dialog: the order (0: none) and the mode.
    qint64 pedidoDialogo() const { return m_pedidoDialogo; }
    bool finalizando() const { return m_finalizando; }
    // After a confirmed OK: whether the order was closed, cancelled, and how
    // many cut items were redeemed.
    bool ocorrenciaGravada() const { return m_gravada; }
    bool pedidoFechado() const { return m_fechado; }
    bool pedidoCancelado() const { return m_cancelado; }
    int cortesResgatados() const { return m_resgatados; }
    Validacao validacao() const { return m_validacao; }
    const QString& erroValidacao() const { return m_erroValidacao; }

    // Texts shown by the sequence.
    static QString mensagemFalha();              // "Falha ao finalizar o Atendimento!\r\n"
    static QString mensagemErrosDigitacao();
    static QString mensagemSemItens();
    static QString mensagemCartaoEditado();
    static QString mensagemNaoVenda();
    static QString mensagemErroValidacao(const QString& erro, qint64 pedido);
    static QString prefixoCielo();               // "Erro ao comunicar com a Cielo \r"
    // The delivery-date rules; empty when they pass.
    static QString verificaDatas(const ContextoFinalizacao& ctx);

    // The cuts recovered into `pedido` (scratch key 91) made up by what it
    // carries; returns how many items changed. Key 91 is emptied in the same
    // transaction (its own, or a savepoint level of the caller's).
    static int resgataCortes(db::Connection& c, qint64 pedido);

private:
    struct EstadoPedido {
        bool existe = false;
        int itensGravados = 0;
        QString tipo;              // the charge type's TIPO
        int tipoIntegracaoApi = 0;
        QString cartaoSituacao;
        QString idLink;
        QString orderNumberLink;
        QString reservaLink;       // LINK_RESERVA_SITUACAO
        int distribuicaoRede = 0;
    };
    EstadoPedido leEstado();
    void valida();
    void desfazLink();
    void fechaPedido();

    db::Connection& m_conn;
    ContextoFinalizacao m_ctx;
    EfeitosFinalizacao m_ef;
    qint64 m_pedidoDialogo = 0;
    bool m_finalizando = false;
    Validacao m_validacao = Validacao::NaoExecutada;
    QString m_erroValidacao;
    bool m_gravada = false;
    bool m_fechado = false;
    bool m_cancelado = false;
    int m_resgatados = 0;
    bool m_distribuicaoRede = false; // the order is distributed over the chain's stores
};

// The statements of the completion, by name (for tests and benchmarks).
QString finalizacaoSql(const QString& nome);

} // namespace sales
