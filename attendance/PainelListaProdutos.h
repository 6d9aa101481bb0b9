#pragma once
#include "sales/ListaProdutosRegras.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
namespace db {
class ClientDataSet;
}
namespace fw {
class BandedGrid;
class DebounceTimer;
struct CellColors;
} // namespace fw

namespace attendance {

// The search-field selector: says when its list closes, chosen or not.
class SeletorCampoBusca : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void fechado();
};

// The product list of the call ("Atendimento" tab): the seven filter boxes,
// the banded grid of CDS_ConsultaPrecos with the customer's prices, its
// colours and legend, and the search. What the list shows is decided by the
// rules of sales/ListaProdutosRegras; this panel wires the controls to them.
//
// What the grid shows is one predicate over the list (predicadoLista): the
// products the boxes let through (filtraProdutos) and the search on top. It
// stays on the list across reloads; the list's open handler (listaAberta)
// sets the tier columns up from the new rows and applies the boxes to them,
// so a reload never shows the products of the previous table's criteria.
// After writing order quantities into the list, call filtraProdutos again.
//
// Adding a product is not the panel's: `incluirProduto` is called on a
// double click, Enter on the grid, or Enter in the search box with one row
// shown, after validaQtdePretendida; until it is set those stop there.
class PainelListaProdutos : public QWidget {
    Q_OBJECT
public:
    explicit PainelListaProdutos(QWidget* parent = nullptr);
    ~PainelListaProdutos() override;

    // The list (the data module's CDS_ConsultaPrecos, open or not).
    void setLista(db::ClientDataSet* lista);
    db::ClientDataSet* lista() const;

    // The customer's purchased products, read at most once per call (the
    // "Já Comprados" and "Nunca Comprados" boxes).
    void setLeitorComprados(sales::lista::LeProdutosComprados le);
    // An order was completed: the next filtering reads the purchases again.
    void esqueceComprados();

    // The list's open handler (CDS_ConsultaPrecosAfterOpen): the tier
    // columns, their captions and highlight, "Preço", and the boxes applied
    // to the new rows.
    void listaAberta();

    // Applies the filter boxes now (a pending timer is dropped). A failed
    // read of the purchases raises and leaves what the grid shows as it was.
    void filtraProdutos();
    const sales::lista::ProdutosVisiveis& produtosVisiveis() const { return m_visiveis; }
    sales::lista::EstadoFiltros estadoFiltros() const;
    // The seven boxes in their order (TODOS first).
    QList<QCheckBox*> caixasFiltro() const;

    // The "Cortes" band (shown when the company cuts orders automatically).
    void setBandaCortesVisivel(bool visivel);

    // The order negotiates one quantity for the whole order
    // (vExibirQtdeNegociadaMixProduto), and the box of that quantity
    // ("Quantidade Pretendida"): leaving it moves the tier highlight.
    void setNegociaPorPedido(bool negocia);
    void setCaixaQuantidadePretendida(QLineEdit* caixa);
    // Highlights the tier of the desired quantity (none when the order does
    // not negotiate per order or the table has no tiers).
    void atualizaDestaqueFaixa();
    int faixaDestacada() const { return m_faixaDestacada; }
    const sales::lista::ConfiguracaoFaixas& configuracaoFaixas() const { return m_faixas; }

    // Before a product is added: with the box shown, a per-order
    // negotiation and no quantity above 0, shows the box "Atenção",
    // brings the box into view (mostraAbaAtendimento) and focuses it, then
    // stops silently (fw::SilentAbort).
    void validaQtdePretendida();
    // A double click on the grid: validaQtdePretendida, then the add-product
    // action. When the action fails, the pending edits of the list and of the
    // order's items (cancelaEdicoesItem) are cancelled and its error goes on.
    void incluiProdutoDaGrade();

    // Actions of the window.
    std::function<void()> incluirProduto;       // the add-product action
    std::function<void()> incluirProdutoNovo;   // "Incluir Produto" (Enter on an empty list)
    std::function<void()> cancelaEdicoesItem;   // a failed add: the order items' pending edits
    std::function<void()> mostraAbaAtendimento; // the desired quantity is missing: its tab comes forward

    // Controls, by their names.
    QCheckBox* ckbTodosProdutos;
    QCheckBox* ckbFiltroPedidoAtual;
    QCheckBox* ckbFiltroUltimaCompra;
    QCheckBox* ckbFiltroJaComprados;
    QCheckBox* ckbFiltroNuncaComprados;
    QCheckBox* ckbFiltroPromocoes;
    QCheckBox* ckbFiltroCortes;
    fw::BandedGrid* grdConsultaPrecos;
    SeletorCampoBusca* cbxCampoPesquisa; // "Código", "Descrição"
    QLineEdit* edtPesquisa;
    fw::DebounceTimer* tmrFiltro;
    // Bands of the grid.
    int bandaPromocao = -1;
    int bandaPedido = -1;
    int bandaFaixas = -1;
    int bandaUltimaCompra = -1;
    int bandaEstoque = -1;
    int bandaCortes = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a grid column is for the colours.
    enum class Coluna { Comum, Pedido, UltimaCompra, Estoque, Cortes, Faixa };
    void criaGrade();
    QWidget* criaRodape();
    void caixaAlterada(sales::lista::Caixa caixa);
    void buscaAlterada();
    void aplicaFiltroGrade();
    void cancelaPendentes();
    fw::CellColors coresCelula(int linha, int coluna) const;
    qint64 quantidadePretendida() const;

    QList<QCheckBox*> m_caixas;
    std::vector<Coluna> m_tipoColuna;    // by grid column
    std::vector<int> m_faixaColuna;      // by grid column: the tier (1..6) or 0
    sales::lista::FiltroProdutos m_filtro;
    sales::lista::ProdutosVisiveis m_visiveis;
    std::optional<sales::lista::BuscaProdutos> m_busca;
    sales::lista::ConfiguracaoFaixas m_faixas;
    int m_faixaDestacada = 0;
    bool m_negociaPorPedido = false;
    QPointer<QLineEdit> m_caixaQtde;
    sales::lista::LeitorLinha m_leitorLinha;
};

} // namespace attendance
