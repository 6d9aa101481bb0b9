#pragma once
#include "db/Decimal.h"
#include "sales/AtendimentoPedido.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace sales {
class TDMTelemarketing;
}

// The order's commercial selections during a call: price table, payment
// condition, FIFO campaign, category and charge type, the commercial
// agreement they lead to, and the product price list they load. Plain class
// over one data-module instance; the window wires its selectors to it and
// shows what it decides (selector keys, grid and prompt, campaign panel).
//
// The price list is reloaded only when a selection differs from what the
// loaded list was opened with (table, condition, campaign, agent); a reload
// is one open of Q_ConsultaPrecos and one statement that refills the
// product scratch list of the item search (key 12 of VELNO.CLAUSULA_IN).
// It keeps the list's filter and its current product.
//
// Read-only on the order: where a selection goes into the header being
// edited, the operation returns the values (Resultado::cabecalho) and the
// caller writes them.
namespace sales::atendimento {

// ---------------------------------------------------------------- texts

// Prompt over the product grid while a selector's list is dropped down, or
// while nothing can be listed.
QString textoSelecioneTabela();    // "Selecione a tabela de preco..."
QString textoSelecioneCondicao();  // "Selecione a condição de pagamento..."
QString textoSelecioneCampanha();  // "Selecione a Campanha ..."
QString textoAguarde();            // "Aguarde carregando dados..."
QString mensagemTabelaBloqueada(const QString& descricaoTabela);
QString tituloCondicaoInvalida(); // "Atenção"
QString mensagemCondicaoInvalida();

// What the selections need from a person and from the screen.
class InterfaceSelecao {
public:
    virtual ~InterfaceSelecao() = default;
    // A warning box with a single OK; an empty title is the default one.
    virtual void aviso(const QString& titulo, const QString& texto) = 0;
    // The price list is about to be read again: `texto` takes the grid's
    // place and the screen repaints before the read.
    virtual void carregando(const QString& texto) { (void)texto; }
    // Whether the call window is on screen: the invalid-condition warning
    // is shown only then.
    virtual bool visivel() const { return true; }
};

// What the loaded price list was opened with; 0 = none.
struct ListaCarregada {
    bool aberta = false;
    double tabela = 0;
    double condicao = 0;
    double campanha = 0;
    double agente = 0;
    db::Decimal valor;       // agreement percentage
    int acrescer = 0;        // 1: the percentage is added to the price
    int acrescerFifo = 0;    // 1: added to a campaign row's price
};

// A value the order header takes from a selection when it is being edited:
// the caller writes it when the header is in edit or insert and differs.
struct ValorCabecalho {
    QString campo;
    QVariant valor;
    friend bool operator==(const ValorCabecalho&, const ValorCabecalho&) = default;
};

struct Resultado {
    bool listaRecarregada = false;
    QList<ValorCabecalho> cabecalho;
};

class SelecaoComercial {
public:
    // `contexto`: the call's company, customer and agent, the mode and, in
    // "Edit" mode, the edited order's table, condition and category (with
    // the work list's fallbacks already applied). Both references outlive
    // the instance.
    SelecaoComercial(TDMTelemarketing& dm, InterfaceSelecao& ui, const InicioPedido& contexto);

    // ---- start of the order part
    // After iniciaTermosComerciais (and abreQuerys): the accepted table,
    // the campaigns and the agreement with the price list when a table and
    // a condition are selected; otherwise the grid stays hidden with the
    // prompt of what is missing. Opens the charge types when abreQuerys has
    // not.
    Resultado inicia(const TermosIniciais& termos);

    // ---- the routines
    // Charge types for the current condition, the default one selected.
    Resultado carregaEspeciesCobranca();
    // Agreement figures, category proposal, price list and key 12. With no
    // payment condition listed: the invalid-condition warning (when on
    // screen), nothing reloaded.
    Resultado carregaAcordoComercial();
    // FIFO campaigns of the agent and the current table number; "Nenhuma"
    // selected. The panel shows from 2 rows.
    void carregaCampanhas();
    // Whether the item grid's "Nº Itens" and "Preço Mínimo" columns show for
    // a table number: VARIACAO_UNIDADE_VENDIDA > 0 of the first table of
    // that number among the customer's own tables, or the agent's when the
    // customer has none (one statement). No such table: nullopt (nothing
    // changes).
    std::optional<bool> verificaTabelaAgente(const QString& numeroTabela);

    // ---- selectors (the key each selector holds; a null key = none)
    Resultado tabelaFechada(const QVariant& chave);
    // Exit of the table selector: a change is accepted or, for a blocked
    // table, reverted with the warning; then as the close-up.
    Resultado tabelaSaiu(const QVariant& chave);
    Resultado condicaoFechada(const QVariant& chave); // also on exit
    Resultado campanhaFechada(const QVariant& chave); // also on exit
    Resultado categoriaFechada(const QVariant& chave);
    // Only when the category differs from the last accepted one; a database
    // error here is logged and the call goes on.
    Resultado categoriaSaiu(const QVariant& chave);
    // The call's agent chose another agent: the campaigns are read for it,
    // and a loaded list of another agent (or of a campaign no longer
    // selected) is read again.
    Resultado agenteAlterado(double codigoRepresentante);

    // ---- state the window shows
    double tabela() const { return m_tabela; }         // SEQUENCIAL_TABELA_PRECO, 0 = none
    double condicao() const { return m_condicao; }     // SEQUENCIAL_CONDICAO_PAGAMENTO
    double campanha() const { return m_campanha; }     // ID_CAMPANHA_FIFO, 0 = "Nenhuma"
    double categoria() const { return m_categoria; }   // SEQUENCIAL_CATEGORIA_PEDIDO
    double especieCobranca() const { return m_especie; }
    double agente() const { return m_ctx.codigoRepresentante; }
    bool gradeVisivel() const { return m_gradeVisivel; }
    const QString& textoPainel() const { return m_textoPainel; }
    bool painelCampanhaVisivel() const { return m_painelCampanha; }
    bool campanhaHabilitada() const { return m_campanhaHabilitada; }
    // The last verificaTabelaAgente answer (nullopt: not decided).
    std::optional<bool> colunasFaixaVisiveis() const { return m_colunasFaixa; }
    const ListaCarregada& listaCarregada() const { return m_lista; }

    // Last accepted selections (0 = none).
    double ultimaTabelaSelecionada = 0;
    double ultimaCondicaoPagamentoSelecionada = 0;
    double ultimaCampanhaSelecionada = 0;
    double ultimaCategoriaSelecionada = 0;
    // Agreement figures of the current selections.
    db::Decimal vCondicaoDescontoValor;
    int vCondicaoDescontoAcrescer = 0;
    int vCondicaoDescontoAcrescerFifo = 0;
    // Negotiation of the selected table: one target quantity for the whole
    // order, or one per item.
    bool vExibirQtdeNegociadaMixProduto = false;
    bool vQtdeNegociadaPorItem = false;

private:
    void negociacaoDaTabela();
    double categoriaProposta();
    void abreCondicoes(const QString& numeroTabela);
    void selecionaCondicao();
    void recarregaLista();
    void ocultaGrade(const QString& texto);
    void mostraGrade();
    void confereLista();
    bool listaDaSelecao() const;
    double busca() const;
    QString numeroTabelaAtual() const;

    TDMTelemarketing& m_dm;
    InterfaceSelecao& m_ui;
    InicioPedido m_ctx;
    double m_tabela = 0;
    double m_condicao = 0;
    double m_campanha = 0;
    double m_categoria = 0;
    double m_especie = 0;
    bool m_gradeVisivel = false;
    QString m_textoPainel;
    bool m_painelCampanha = false;
    bool m_campanhaHabilitada = false;
    std::optional<bool> m_colunasFaixa;
    ListaCarregada m_lista;
};

} // namespace sales::atendimento
