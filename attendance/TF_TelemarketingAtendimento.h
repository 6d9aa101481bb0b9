#pragma once
#include "attendance/DialogSessionPrompts.h"
#include "db/CallContext.h"
#include "framework/BaseForms.h"
#include "sales/AtendimentoPedido.h"
#include "sales/AtendimentoPerfil.h"
#include "sales/AtendimentoRegras.h"
#include "sales/CabecalhoPedido.h"
#include "sales/SelecaoComercial.h"
#include "sales/ValidacaoPrecoItem.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class TF_TelemarketingFinalizar;
class TvnPesquisa;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class QToolButton;
namespace db {
class ClientDataSet;
class Connection;
} // namespace db
namespace fw {
struct CellColors;
class BandedGrid;
class DBCheckBox;
class DBEdit;
class DBLookupComboBox;
} // namespace fw
namespace sales {
class FaixasPedido;
class FontePrecosBanco;
class ItemPedidoFluxo;
class TDMTelemarketing;
namespace pedido_item {
class DadosItemBanco;
}
} // namespace sales

class PainelDistribuicaoRede;
class TF_TelemarketingAtendimento;

namespace attendance {

class DBText;
class PainelListaProdutos;
class PainelPerfilCliente;

// What the work list hands the call window when a call starts (or an order
// is reopened): the customer, the call's company and agent, the work-list
// row's documents and the call record. The window keeps its own copy and
// never reads the work list.
struct ContextoAtendimento {
    double codigoCliente = 0;
    double codigoEmpresa = 0;        // the work list's selected company: the company of the whole call
    QString descNomeCliente;         // the company row's DESC_NOME_CLIENTE (caption over the name)
    double codigoRepresentante = 0;  // the call's agent
    QString cgc;                     // the work-list row's CGC
    QString cgcMatriz;               // the head office's CGC ("" when not a chain store)
    double idEntidade = 0;           // the work-list row's ID_ENTIDADE
    double idAtendimentoCallcenter = 0;
    QDateTime inicioAtendimento;     // the call's start (server clock)
    // Edit mode: the order's terms when its row lacks them.
    double tabPreco = 0;
    double condPagamento = 0;
    double catPedido = 0;
    // The agent selector chose another agent (the work list keeps it as
    // the agent of what follows).
    std::function<void(double codigoRepresentante)> agenteAlterado;
};

// Actions of the call window that other windows carry out. A missing one
// leaves its button disabled, saying so; the occurrence has a default.
struct AcoesAtendimento {
    using Acao = std::function<void(TF_TelemarketingAtendimento&)>;
    // A window shown without blocking the call; the call window becomes its
    // parent (a parentless window would be blocked by the modal call).
    using Janela = std::function<QWidget*(TF_TelemarketingAtendimento&)>;

    Acao registrarOcorrencia;      // "&Registrar Ocorrência" (default: the occurrence dialog during the call)
    // The closing sequence ("&Finalizar" and the window's own close): true
    // when the window may close. Without one the window always closes.
    std::function<bool(TF_TelemarketingAtendimento&)> encerrar;
    Janela contatos;               // "Contatos": the customer's contacts
    Janela enderecos;              // "Endereços": delivery places and addresses
    Acao cortes;                   // "&Cortes": the customer's cuts (modal)
    Acao ultimasComprasProduto;    // "&Últimas Compras": of the current product (modal)

    // The state registration checks of the order header's save, carried out
    // by the registration windows (the only ones with a browser). Without
    // the single lookup the registration counts as not consulted (-1, which
    // does not stop the save); without the multi-customer consult a save
    // that needs it is refused with a message saying so.
    std::function<int(const QString& uf, const QString& inscricao, QByteArray& pagina, QString& situacao)> consultaIE;
    std::function<sales::cabecalho::ContagemMarchant(const sales::cabecalho::PedidoConsulta& pedido)> consultaMarchant;
};

} // namespace attendance

// The call window ("Atendimento"): the customer's standing (Perfil), the
// products and the call's history (Atendimento) and the order summary
// (Resumo do Pedido). It owns its own call-session data module; it is
// opened modally by the work list and always for one customer.
//
// Opening: the constructor builds the window and the data module; abre()
// (or the on-show handler, when abre() was not called) reads everything in
// the order the call needs. A failed opening raises the error and leaves
// the window unshown; atender() then releases it, so no window or data
// module survives a failed opening.
class TF_TelemarketingAtendimento : public TCF_Global_Form7 {
    Q_OBJECT
public:
    TF_TelemarketingAtendimento(db::Connection& conn, const attendance::ContextoAtendimento& contexto, QWidget* parent = nullptr);
    ~TF_TelemarketingAtendimento() override;

    // The work list's entry point: creates the window for the customer in
    // `queryState` ("Insert" for a new order, "Edit" with the order's
    // sequence), reads it, shows it modally and releases it. Returns the
    // modal result. A failed opening throws (fw::SilentAbort after the
    // window's own box, db::DbError otherwise) with nothing left open: the
    // caller stamps the call's end and reports.
    static int atender(db::Connection& conn, const attendance::ContextoAtendimento& contexto, const QString& queryState,
                       double sequencialPedidoEdicao, const attendance::AcoesAtendimento& acoes = {}, QWidget* parent = nullptr);

    // The newest call window alive (nullptr when none).
    static TF_TelemarketingAtendimento* current();

    // "Insert" or "Edit" (with the order); before abre().
    void setQueryState(const QString& vQueryState, double vSequencialPedidoEdicao);
    // Reads the call: permissions, profile, order, buttons, filters.
    void abre();
    bool aberto() const { return m_aberto; }

    // The customer may not buy now (box shown); for the item entry.
    bool clienteBloqueado(double codigoCliente);
    // Reopens the order and its commercial lookups for the mode.
    void abreQuerys();
    // Re-reads the credit figures (after an item was added or deleted).
    void atualizaLimiteCredito();
    void organizaBotoes();
    // The product list's filter boxes applied to the list now.
    void filtraProdutos();
    // Before a product is added: stops silently (after its box) while the
    // order negotiates one quantity and "Quantidade Pretendida" has none.
    void validaQtdePretendida();

    // ---- the order's items
    // "&Incluir Produto" and "Incluir Novo Registro": the desired quantity
    // checked, the header written when it is not yet, then the item dialog
    // on the price list's current product (its code may be typed).
    void btnIncluirProdutoClick();
    // "Editar Registro" (and a double click on the order's items): the item
    // dialog on the current order item's product.
    void b_adicionaClick();
    // "Excluir Registro": after the confirmation, the current order item.
    void b_excluiClick();
    // The item dialog on the price list's current row, then the item stored
    // through the item flow (editarItem). `novo`: a product is being added.
    void editarItem(bool novo);
    // The condition, table, agent and category selectors follow the items:
    // locked while any exists (never in "Edit" mode); the item buttons too.
    void habilitaCabecalho();
    // The order items' "Preço Mínimo" column filled again, and the
    // below-minimum notice.
    void ItemPreenchePrecoMinimo();
    // "&Calcular": the items repriced for the expected quantity.
    void btnCalcularClick();
    sales::CabecalhoPedido* cabecalhoPedido() const { return m_cabecalho.get(); }
    sales::FaixasPedido* faixas() const { return m_faixas.get(); }
    bool vExisteValorAbaixoMinimo = false;
    sales::ItemPedidoFluxo* fluxoItens() const { return m_fluxo.get(); }
    // Windows that fill the price list's current row themselves (the cuts
    // list) store it as the item dialog's save does: the header first when
    // it is not written yet, then the item and its distribution row. False
    // (after the warning) when nothing may be added.
    bool gravaItemDaLista();
    // After such items: totals, selectors and credit follow them.
    void itensGravados() { itensAlterados(); }

    void setAcoes(const attendance::AcoesAtendimento& acoes);
    const attendance::AcoesAtendimento& acoes() const { return m_acoes; }
    const attendance::ContextoAtendimento& contexto() const { return m_ctx; }
    sales::TDMTelemarketing& dm() const { return *m_dm; }
    // The order's commercial selections; null until the order part started.
    sales::atendimento::SelecaoComercial* selecao() const { return m_selecao.get(); }
    db::Connection& connection() const { return m_conn; }
    bool modoEdicao() const;
    // The elapsed-time label's text now.
    QString tempoDecorrido() const;
    // Stops the elapsed-time count (the call's end was recorded).
    void paraTempo();
    // "&Registrar Ocorrência" by default: the occurrence dialog during the call.
    void registraOcorrencia();
    // Shows the window `w` without blocking the call, parented to it.
    void mostraSemBloquear(QWidget* w);

    // Window state (names as the call window declares them).
    double SequencialPedidoEdicao = 0;
    bool TelemarketingPedidoAtendimento = false;
    bool atendimentoFinalizado = false;
    bool permissao_cadastro = false;
    bool vPERMITE_LIBERAR_PRECO_VENDA = false;
    int IgnorarLimiteCreditoMatriz = 0;
    bool vExibirQtdeNegociadaMixProduto = false;
    bool vQtdeNegociadaPorItem = false;
    bool permiteResize() const { return m_resize.permiteResize(); }
    QList<QCheckBox*> listaDeComponentesFiltro;

    // Controls, by their names.
    QFrame* pnlAtendimentoAndamento;
    QLabel* lblTempoAtendimento;
    QToolButton* B_Registrar;
    QToolButton* B_Cortes;
    QToolButton* btnUltimasCompras;
    QFrame* pnlFinalizar;
    QToolButton* B_Finalizar;
    QWidget* pnlPreenchimento;
    QFrame* pnlPedido;
    attendance::DBText* lblNumeroPedido;
    QLabel* lblDescNomeCliente;
    QLabel* lblCodigoCliente;
    attendance::DBText* dbNomeCliente;
    QLabel* lnkEnderecos;
    QLabel* lnkContatos;
    fw::DBLookupComboBox* DBLookupComboBoxSelecionaAgente;
    fw::DBLookupComboBox* DBLookupComboBox3;     // category
    fw::DBLookupComboBox* DBLookupTabelaPreco;
    fw::DBLookupComboBox* DBLookupComboBox1;     // payment condition
    fw::DBLookupComboBox* DBLkC_CampanhaFIFO;
    QWidget* Pnl_Campanha;                       // the campaign selector, shown when there are campaigns
    QTabWidget* pgcAtendimento;                  // Perfil, Atendimento, Resumo do Pedido
    attendance::PainelPerfilCliente* pnlPerfil;
    QCheckBox* ckbTodosProdutos;
    QCheckBox* ckbFiltroPedidoAtual;
    QCheckBox* ckbFiltroUltimaCompra;
    QCheckBox* ckbFiltroJaComprados;
    QCheckBox* ckbFiltroNuncaComprados;
    QCheckBox* ckbFiltroPromocoes;
    QCheckBox* ckbFiltroCortes;
    QFrame* pnlListaProdutos;                    // the product list's place
    attendance::PainelListaProdutos* painelListaProdutos; // boxes, grid, legend and search of the list
    QFrame* pnlTabelaPreco;                      // the prompt in the product grid's place
    QLabel* lblTabelaPreco;
    fw::BandedGrid* grdOcorrenciasAtendimento;
    fw::BandedGrid* grdDevolucoes;
    QLineEdit* edtQuantidadePretendida;
    QToolButton* btnIncluirProduto;              // "&Incluir Produto"
    attendance::DBText* lblTotalPedido;
    attendance::DBText* lblPeso;
    attendance::DBText* lblVolumes;
    // "Resumo do Pedido"
    QTabWidget* pgcResumo;                       // &Produtos, Distribuição Rede, Remessa por Conta e Ordem, Observações
    fw::BandedGrid* grdItensResumo;
    QToolButton* b_adicionaNovoItem;             // "Incluir Novo Registro"
    QToolButton* b_adiciona;                     // "Editar Registro"
    QToolButton* b_exclui;                       // "Excluir Registro"
    fw::DBEdit* edtClienteRemessa;               // CODIGO_CLIENTE_REMESSA
    TvnPesquisa* btnClienteRemessa;              // the consignee search (the agent's customers)
    fw::DBEdit* edtObservacaoNotaRemessa;        // OBSERVACAO_NOTA_REMESSA
    QCheckBox* ckbDistribuicaoRede;
    // The "Distribuição Rede" tab's button and grid, over the current order.
    PainelDistribuicaoRede* painelDistribuicaoRede = nullptr;
    QCheckBox* ckbEnderecoPrincipal;
    QCheckBox* ckbOutroEndereco;
    fw::DBLookupComboBox* DBLookupComboBox2;     // delivery place
    fw::DBLookupComboBox* DBLookupComboBox5;     // charge type
    QGroupBox* pnlFrete;
    fw::DBLookupComboBox* dblkModalidadeFrete;
    fw::DBCheckBox* chkCobrarFrete;
    fw::DBEdit* edtValorFrete;
    QGroupBox* pnlLimiteResumo;
    QLabel* lblTituloLimiteResumo;
    attendance::DBText* lblClienteLimiteCredito;
    attendance::DBText* lblClienteLimitePedido;
    attendance::DBText* lblClienteDebito;
    attendance::DBText* lblClienteDisponivel;
    attendance::DBText* lblRedeLimiteCredito;
    attendance::DBText* lblRedeLimitePedido;
    attendance::DBText* lblRedeDebito;
    attendance::DBText* lblRedeDisponivel;
    QGroupBox* grbQtdeNegociadaMix;
    fw::DBEdit* edtQuantidadePrevista;           // "Quantidade Prevista"
    QToolButton* btnCalcular;                    // "&Calcular"
    QLabel* pnlMensagemGrid;                     // an item below its minimum price
    // The current order item's floor and ceiling with what set each, and the
    // credit left after it.
    QLabel* lblExplicacaoItem;
    QGroupBox* pnlSituacaoPagamento;             // shown for a card charge type
    attendance::DBText* dbSituacaoPagamento;     // DESCRICAO_CARTAO_SITUACAO
    QToolButton* btnSituacaoPagamento;           // the transaction history
    QToolButton* btnAtualizaSituacaoPagamento;   // "Atualizar": the link's payment asked of the service
    QLabel* lblSituacaoLink;                     // what the service answered
    attendance::DBText* lblResumoTotalPedido;
    attendance::DBText* lblResumoPeso;
    attendance::DBText* lblResumoVolumes;
    QTimer* tmrTempo;

protected:
    bool previewKeyPress(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* criaCabecalho();
    QWidget* criaAbaAtendimento();
    QWidget* criaAbaResumo();
    void criaBarra();
    void FormShow();
    void abrePerfilCliente();
    void configuraLimiteCredito(sales::atendimento::OrigemLimite origem);
    void mostraLimiteResumo(const sales::atendimento::PainelLimite& painel);
    void iniciarPedido();
    void abrePedidoAtendimento();
    void posicionaFoco();
    void pgcAtendimentoChange(int aba);
    void preparaResumo();
    void mostraEdicoesDePedido();
    void criaListaProdutos();
    void restauraFiltros();
    bool gravaFiltros();
    void mostraTempo();
    bool preencheTela() const;
    void B_RegistrarClick();
    void B_FinalizarClick();
    void B_CortesClick();
    void btnUltimasComprasClick();
    void ContatosClick();
    void EnderecosClick();
    void agenteSaiu();
    // The commercial selectors (price table, condition, campaign, category,
    // agent): a choice in the dropped-down list (close-up), leaving the
    // selector (exit), the list dropped down.
    void seletorFechado(fw::DBLookupComboBox* combo);
    void seletorSaiu(fw::DBLookupComboBox* combo);
    void listaDoSeletorAberta(fw::DBLookupComboBox* combo);
    void executaSelecao(const std::function<sales::atendimento::Resultado()>& handler);
    void aplicaSelecao(const sales::atendimento::Resultado& r);
    void mostraGradeProdutos(bool visivel, const QString& aviso);
    void habilitaAcoes();
    sales::atendimento::ClientePerfil clientePerfil() const;
    double chave(const fw::DBLookupComboBox* combo) const;
    // The order part's own pieces: the header's rules and the item flow
    // with the window's effects.
    void criaPedido();
    void gravaCabecalhoPedido();
    void mostraFrete(const sales::cabecalho::EstadoFrete& e);
    void mostraEndereco(const sales::cabecalho::EstadoEndereco& e);
    void precoPadrao(db::ClientDataSet& lista);
    void itensAlterados();
    void cancelaEdicoesItem();
    // ckbDistribuicaoRedeClick: the header's DISTRIBUICAO_REDE, the tab and
    // its grid follow the box.
    void ckbDistribuicaoRedeClick(bool marcado);
    // The box counts only for a customer of a chain (the box enabled).
    bool distribuicaoAtiva() const;
    // The tab's grid built again for the header's order, when it shows.
    void atualizaDistribuicao();
    // A stored item of a distributed order that has stores gets its
    // distribution row with the order's stores.
    void incluiItemDistribuicao(qint64 sequencialItemPedido);
    qint64 campanhaSelecionada() const;
    // lblExplicacaoItem for the order items' current row.
    void explicaItemAtual();
    // The "Remessa por Conta e Ordem" tab follows the order's category.
    void atualizaRemessa();
    // exibeSituacaoPagamento: the payment row shows for a card charge type.
    void exibeSituacaoPagamento();
    // btnSituacaoPagamentoClick: the order's card transaction history.
    void btnSituacaoPagamentoClick();
    // The link's payment asked of the service; the row shows the answer.
    void atualizaSituacaoPagamento();
    void colunasFaixa();
    fw::CellColors coresItem(int linha, int coluna) const;

    db::Connection& m_conn;
    attendance::ContextoAtendimento m_ctx;
    attendance::AcoesAtendimento m_acoes;
    attendance::DialogSessionPrompts m_prompts;
    std::unique_ptr<sales::TDMTelemarketing> m_dm;
    sales::atendimento::RegraRedimensionamento m_resize;
    sales::atendimento::RelogioAtendimento m_relogio;
    QElapsedTimer m_desdeLeitura;
    QPointer<TF_TelemarketingFinalizar> m_dlgOcorrencia;
    class TelaSelecao;
    std::unique_ptr<TelaSelecao> m_telaSelecao;
    std::unique_ptr<sales::atendimento::SelecaoComercial> m_selecao; // from the order part's start
    class EfeitosCabecalhoJanela;
    class EfeitosItensJanela;
    std::unique_ptr<sales::FontePrecosBanco> m_precos;
    std::unique_ptr<EfeitosCabecalhoJanela> m_efeitosCabecalho;
    std::unique_ptr<sales::CabecalhoPedido> m_cabecalho;
    std::unique_ptr<EfeitosItensJanela> m_efeitosItens;
    std::unique_ptr<sales::ItemPedidoFluxo> m_fluxo;
    class EfeitosFaixasJanela;
    std::unique_ptr<EfeitosFaixasJanela> m_efeitosFaixas;
    std::unique_ptr<sales::FaixasPedido> m_faixas;
    std::unique_ptr<sales::pedido_item::DadosItemBanco> m_dadosItem;
    std::optional<sales::RegrasVenda> m_regrasVenda;   // read once per call, for the item dialog
    QHash<QObject*, fw::DBLookupComboBox*> m_popups;  // a selector's dropped-down list -> the selector
    QPointer<fw::DBLookupComboBox> m_listaAberta;      // the selector whose list was dropped down last
    bool m_emSelecao = false;                          // a selector's handler is running
    bool m_aberto = false;
    bool m_parametroVendaAberto = false;
    bool m_corteAutomatico = false;
    db::LiveInstance<TF_TelemarketingAtendimento> m_live{this};
};
