#pragma once
#include "db/Decimal.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace sales {

class TDMTelemarketing;

// The order header of a call (CDS_Pedido of the call's data module): the
// defaults of a new header, the checks of every save, freight, delivery
// address, the "Remessa por Conta e Ordem" customer, the first write before
// the first item, reopening a closed order, loading an edited order's items
// into the price list and deleting the order. Plain rules over one
// data-module instance; what needs a person or the window goes through
// EfeitosCabecalho, so tests and the load simulation drive it without one.
//
// Write contract. The header itself is written by its dataset: every post of
// CDS_Pedido applies at once (TDMTelemarketing's update rule). The checks of
// a save may ask a person (the state registration lookup, the multi-customer
// consult), so callers post the header outside any transaction: inside one
// the lookup refuses to run (db::DbError) rather than hold locks while the
// agent reads a verification image. excluirPedido is one
// transaction of its own (a savepoint inside a caller's): the order's
// distribution rows, its items, the order, the session's temporary items
// (new order) and scratch key 91 go together or not at all, and nothing on
// screen changes before the commit.
namespace cabecalho {

// ---------------------------------------------------------------- texts

QString mensagemEspecieCobranca(); // charge type missing at save (box)
QString mensagemSemParcelas();     // "Esta Condição de Pagamento não possui parcelas cadastradas !"
QString mensagemNenhumConsultado(); // "Nenhum cliente consultado!"
QString mensagemNenhumHabilitado(); // "Nenhum cliente habilitado!"
QString mensagemClienteInativo();
QString mensagemAgenteInativo();
QString mensagemSemPermissaoReabrir();
QString mensagemClienteRemessa();            // completion without the consignee customer
QString mensagemClienteRemessaNaoLocalizado(); // the consignee search's not-found text
QString textoPedidoClienteVazio();           // "S/N"
// Deleting an order refused: a payment link that may still be paid (or is
// being created), or a card-transaction history that must be kept.
QString mensagemExclusaoLinkAtivo(qint64 pedido, const QString& situacao);
QString mensagemExclusaoLinkEmCriacao(qint64 pedido);
QString mensagemExclusaoHistoricoCartao(qint64 pedido);

// ---------------------------------------------------------------- state registration

// States whose registration is not confirmed online when the header is
// saved: GO, DF, RS, PE and RO.
bool ufSemConsultaNoCabecalho(const QString& uf);

// What the state registration check of a save does.
enum class AcaoRegistro {
    Nenhuma,    // nothing to confirm
    ConsultaIE, // the single lookup of the customer's registration
    Marchant,   // the multi-customer consult
};
struct DadosRegistro {
    bool consultaSintegra = false;         // CONSULTA_SINTEGRA = 1
    bool consultaSintegraMarchant = false; // CONSULTA_SINTEGRA_MARCHANT = 1
    QString composicaoAgente;              // COMPOSICAO of the header's agent
    QString composicaoCliente;             // COMPOSICAO of the customer's own agent record
    QString uf;
    QString inscricao;                     // as the credit rows give it (upper case, no punctuation)
    QString tipoPessoa;                    // 'J' legal, 'F' natural person
};
AcaoRegistro acaoRegistro(const DadosRegistro& d);

// The multi-customer consult's counts (the dialog's consultou / habilitados).
struct ContagemMarchant {
    int consultou = 0;
    int habilitados = 0;
};
// The order the multi-customer consult is made for.
struct PedidoConsulta {
    qint64 codigoCliente = 0;
    qint64 codigoRepresentante = 0;
    qint64 sequencialPedido = 0;
    int codigoEmpresa = 0;
};

// What the state registration check of an order decided, kept for the rest
// of the call: later saves of the same order reuse it.
struct ResultadoRegistro {
    AcaoRegistro acao = AcaoRegistro::Nenhuma;
    QString uf, inscricao, tipoPessoa; // the window's uf, ie, tipo_pessoa
    int resultado = -1;                // single lookup: -1 not consulted, 0 enabled, 1 not enabled (vResult)
    QByteArray pagina;                 // the result page (vHTMLStream)
    QString situacao;                  // the situation text (vResultadoConsulta)
    ContagemMarchant contagem;         // multi-customer consult
};

// ---------------------------------------------------------------- freight

// The freight controls: "Cobrar Frete do Cliente" (chkCobrarFrete, bound to
// COBRAR_FRETE_VENDA), the value's label and box (edtValorFrete, bound to
// VALOR_FRETE).
struct EstadoFrete {
    bool visivel = false;          // UTILIZA_FRETE_PEDIDO = 1: the box, the value and its label show
    bool cobrarHabilitado = false; // the box may be ticked
    bool cobrar = false;           // the box is ticked
    bool valorEditavel = false;    // editable (white) or read-only (button face)
    bool zeraValor = false;        // VALOR_FRETE := 0
    friend bool operator==(const EstadoFrete&, const EstadoFrete&) = default;
};
// The modality rule and then the check-box rule: a modality other than 0
// and 3 (or none) clears and disables the box and zeroes the value; 0 and 3
// only enable the box. A ticked box makes the value editable; an unticked
// one makes it read-only and, while the header is being edited, zeroes a
// value above 0. The check-box rule follows the box's state, however it
// changed, so a box cleared by the modality leaves the value read-only.
EstadoFrete regrasFrete(bool visivel, const QVariant& modalidade, bool cobrar, bool cabecalhoEmEdicao,
                        const db::Decimal& valorFrete);

// ---------------------------------------------------------------- delivery address

// "Endereço Principal" (ckbEnderecoPrincipal), "Outro" (ckbOutroEndereco)
// and the location selector (DBLookupComboBox2, bound to
// SEQUENCIAL_LOCAL_ENTREGA).
struct EstadoEndereco {
    bool principal = true;
    bool outro = false;
    bool seletorHabilitado = false;
    friend bool operator==(const EstadoEndereco&, const EstadoEndereco&) = default;
};
// A new header: "Endereço Principal" ticked unless "Outro" is; the selector
// follows "Outro".
EstadoEndereco enderecoAoInserir(bool outroMarcado);

// ---------------------------------------------------------------- consignment

// The "Remessa por Conta e Ordem" customer search: the customers linked to
// the agent :CODIGO_REPRESENTANTE (no exclusion date, no exclusion user),
// columns "Código", "Fantasia", "Razão Social", "CNPJ", by trade name.
QString pesquisaClienteRemessaSql();

} // namespace cabecalho

// The order header's refusal that the agent reads (inactive customer or
// agent, a consignee missing, an order that cannot be deleted). The window
// shows it like any other error.
class RecusaCabecalho : public std::runtime_error {
public:
    explicit RecusaCabecalho(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// What the header needs a person and the window for.
class EfeitosCabecalho {
public:
    virtual ~EfeitosCabecalho() = default;

    // ---- a person
    // A warning dialog.
    virtual void aviso(const QString& texto) = 0;
    // The top-most warning box titled ".:Aviso:.".
    virtual void caixaAviso(const QString& texto) = 0;
    // Ends the action in progress without a message of its own (the window's
    // silent abort); never returns.
    [[noreturn]] virtual void abortaSilenciosamente() = 0;
    // The single registration lookup (TF_Sintegra::ConsultarIE): -1 not
    // consulted, 0 enabled, 1 not enabled, with the result page and the
    // situation text. A state without a configured site ends in the silent
    // abort, which reaches the save.
    virtual int consultaIE(const QString& uf, const QString& inscricao, QByteArray& pagina, QString& situacao) = 0;
    // The multi-customer consult, shown modally; its counts when it closes.
    virtual cabecalho::ContagemMarchant consultaMarchant(const cabecalho::PedidoConsulta& pedido) = 0;

    // ---- the window
    // Texts the category, table and condition selectors show.
    struct TextosSeletores {
        QString categoria, tabelaPreco, condicaoPagamento;
    };
    virtual TextosSeletores textosSeletores() { return {}; }
    // The commercial agreement of the current selections
    // (vCondicaoDescontoValor, vCondicaoDescontoAcrescer).
    struct Acordo {
        db::Decimal valor;
        int acrescer = 0;
    };
    virtual Acordo acordoComercial() { return {}; }
    // carregaEspeciesCobranca for a new header: the charge types of the
    // current condition, the default written into the header (in insert).
    virtual void carregaEspeciesCobranca(db::ClientDataSet& pedido) { (void)pedido; }
    // The charge-type selector's close-up (the payment status row).
    virtual void especieCobrancaEscolhida() {}
    // After an order was deleted: the last-orders list and the product grid.
    virtual void atualizaUltimasCompras() {}
    virtual void atualizaListaProdutos() {}
};

// Who the header belongs to.
struct ContextoCabecalho {
    double codigoEmpresa = 0;       // the call's company
    double codigoCliente = 0;       // the call's customer (CDS_ClientePedido's when it is open)
    double codigoRepresentante = 0; // the call's agent
};

// The target quantity and the state of the product list when the header is
// written before the first item.
struct GravacaoCabecalho {
    bool negociaPorPedido = false;                   // vExibirQtdeNegociadaMixProduto
    std::optional<db::Decimal> quantidadePretendida; // the "Quantidade Pretendida" box
    bool listaComErro = false;                       // FinalizaAtendimentoComErro
};

class CabecalhoPedido {
public:
    // `dm`, `efeitos` outlive the instance; one instance per call window.
    CabecalhoPedido(TDMTelemarketing& dm, EfeitosCabecalho& efeitos, const ContextoCabecalho& contexto);
    CabecalhoPedido(const CabecalhoPedido&) = delete;
    CabecalhoPedido& operator=(const CabecalhoPedido&) = delete;

    // Points the module's forwarded CDS_PedidoAfterInsert and
    // CDS_PedidoBeforePost at this instance.
    void instalaEventos();

    // "Edit": an existing order is edited (the module's Query_State).
    bool edicao() const;

    // ---- events of CDS_Pedido
    // Defaults of a new header, in order: agent, customer (and Q_Cliente),
    // SEQUENCIAL_PEDIDO from VELNO_VEN.SQ_PEDIDO and NUMERO_PEDIDO, company,
    // typing user, sales region, the fixed values and the server's day,
    // charge types and freight (with the first modality), the category (no
    // category: the insert is cancelled and silently aborted, the search
    // having said why), the address texts, creating user, table, the credit
    // rows, condition, the selectors' texts and ORIGEM. The address boxes
    // are the window's (cabecalho::enderecoAoInserir).
    void CDS_PedidoAfterInsert(db::ClientDataSet& pedido);
    // Checks of every save, in order: the charge type filled in, the state
    // registration (once per order in this call), the charge type present,
    // instalments of the condition, the agreement columns, PEDIDO_CLIENTE
    // "S/N", active customer and agent, the shipping date following a
    // changed delivery date. A refused save leaves the header in its state
    // with what was set so far.
    void CDS_PedidoBeforePost(db::ClientDataSet& pedido);

    // The state registration check this call made for the order (nullopt:
    // none decided yet).
    const std::optional<cabecalho::ResultadoRegistro>& registro() const { return m_registro; }

    // ---- first write, before the first item
    // Whether the header's row is in VELNO_VEN.PEDIDO: the data module's
    // header row posted and written (by the data module's write-back
    // contract a row shows as written only after the outermost commit). No
    // statement: the item flow asks before every item.
    static bool pedidoGravado(const TDMTelemarketing& dm);
    bool pedidoGravado() const { return pedidoGravado(m_dm); }
    // Puts the header in edit with FECHADO and QUANTIDADE_PREVISTA for the
    // table's negotiation, posts it (which writes it) and puts it back in
    // edit. Not while the product list failed to load: then nothing is
    // written. True when the header was written.
    bool gravaCabecalhoPedido(const GravacaoCabecalho& g);

    // ---- freight
    // The modalities of the header's customer and company, the first one in
    // a new header, then the freight rules.
    cabecalho::EstadoFrete configuraFrete();
    // The modality selector's close-up and the check box's change: the
    // freight rules on the header as it is.
    cabecalho::EstadoFrete aplicaRegrasFrete();

    // ---- delivery address
    // "Outro" changed: ticked lists the customer's delivery places and
    // clears "Endereço Principal"; cleared disables the selector.
    cabecalho::EstadoEndereco marcaOutroEndereco(bool marcado, bool principalMarcado);
    // "Endereço Principal" changed: ticked clears "Outro" and the header's
    // delivery place (header put in edit).
    cabecalho::EstadoEndereco marcaEnderecoPrincipal(bool marcado, bool outroMarcado);

    // ---- consignment
    // Completion of an order whose "Remessa por Conta e Ordem" tab is
    // visible: throws RecusaCabecalho when CODIGO_CLIENTE_REMESSA is not
    // above 0.
    void verificaClienteRemessa(bool abaRemessaVisivel) const;

    // ---- editing an existing order
    // An order not closed (FECHADO not 1) may be edited; a closed one only
    // when the session user's PERMITE_REABRIR_PEDIDO is 1, otherwise the
    // warning and false.
    bool permiteReabrirPedido();
    // permiteReabrirPedido, then the header in edit when allowed.
    bool editaCabecalho();
    // "Edit" mode at show: the order's items (CDS_ItemPedidoEdicao), their
    // unit, price, total, quantity and note copied into the price list's row
    // of each product, whatever the list's filter (its text and state are
    // kept), then configuraFrete.
    cabecalho::EstadoFrete carregaItensEdicao();

    // ---- deleting the order
    // Deletes the order: its distribution rows (when the chain-distribution
    // table exists), items and header, with the session's temporary items
    // (new order) and scratch key 91, in one transaction; then empties the
    // item datasets and refreshes the last orders and the product grid.
    // Refused with RecusaCabecalho, with nothing changed, while the order
    // has a payment link that may still be paid (CARTAO_SITUACAO P, A or R,
    // a link id, a link being created) or a card-transaction history.
    void excluirPedido();

private:
    void preencheEspecieCobranca(db::ClientDataSet& pedido);
    void verificaRegistro(db::ClientDataSet& pedido);
    cabecalho::DadosRegistro dadosRegistro(const db::ClientDataSet& pedido);
    void verificaEntidades(const db::ClientDataSet& pedido);
    void abreCreditos(double cliente, double pedido, double empresa);
    double parametroVendas(QStringView campo);
    void recusaDentroDeTransacao() const;

    TDMTelemarketing& m_dm;
    EfeitosCabecalho& m_efeitos;
    ContextoCabecalho m_ctx;
    // The state registration check of the order below; the key is the order,
    // its customer and its agent.
    struct ChaveRegistro {
        double pedido = 0, cliente = 0, agente = 0;
        friend bool operator==(const ChaveRegistro&, const ChaveRegistro&) = default;
    };
    ChaveRegistro m_chaveRegistro;
    std::optional<cabecalho::ResultadoRegistro> m_registro;
};

} // namespace sales
