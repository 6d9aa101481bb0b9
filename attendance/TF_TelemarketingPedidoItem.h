#pragma once
#include "framework/BaseForms.h"
#include "framework/DbControls.h"
#include "sales/PedidoItemRegras.h"

#include <QPlainTextEdit>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TvnDBEdit;
class TvnPesquisa;
namespace db {
class ClientDataSet;
class Connection;
} // namespace db

namespace attendance {

class DBText;

// A multi-line note bound to a text field; the text is written when the
// box is left (or committed by a tool button).
class DBMemo : public QPlainTextEdit, public fw::DataControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void setDataField(db::ClientDataSet* dataSet, const QString& fieldName);
    bool commit() override;
    bool isModified() const override { return m_modified; }
    QWidget* widget() override { return this; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh(fw::FieldLink::Change change);
    fw::FieldLink m_link;
    bool m_modified = false;
    bool m_loading = false;
};

// What the call lends the item dialog. Nothing is read from the call window.
struct DependenciasItem {
    db::Connection* conexao = nullptr;          // the product search's connection (the shared one)
    sales::pedido_item::DadosItem* dados = nullptr; // products, stock, the minimum's storage
    sales::FontePrecos* precos = nullptr;       // the call's price source
    sales::pedido_item::ContextoItem contexto;  // header, flags, whether the code may be typed
    sales::pedido_item::EfeitosItem efeitos;    // the order item being edited, the list's filter, the close
};

} // namespace attendance

// "Detalhes Itens": one product line of the order being taken. It edits the
// current row of the call's price list (DS_TempItem) and stores only the
// computed minimum price (in the call's temporary item); the caller inserts
// the row into the order when `gravar` is true after the dialog closed.
//
// Caller: create it, prepara() with the price list, its field names and the
// call's dependencies (ContextoItem::codigoEditavel when a product is being
// added), put the row in edit state, showModal(), read `gravar`. "&Sair",
// Esc and closing the window leave the row as it was (nothing saved); "&Grava"
// checks the line, posts the row and closes.
class TF_TelemarketingPedidoItem : public TCF_DetailGrid7 {
    Q_OBJECT
public:
    explicit TF_TelemarketingPedidoItem(QWidget* parent = nullptr);
    ~TF_TelemarketingPedidoItem() override;

    void prepara(db::ClientDataSet* DS_TempItem, const sales::pedido_item::CamposItem& campos,
                 const attendance::DependenciasItem& dependencias);

    // The dialog was confirmed ("&Grava"); false until then and after "&Sair" / Esc.
    bool gravar = false;

    // Re-reads the stock for sale of the current row's product.
    void AtualizarEstoqueVendas();
    sales::pedido_item::EstoqueVendas estoqueVendas() const;
    sales::pedido_item::PedidoItemRegras* regras() const { return m_regras.get(); }

    // ---- controls (objectName = member name)
    QLabel* lblProduto;
    QLineEdit* edtCodigoProduto;
    TvnPesquisa* btnProduto;
    attendance::DBText* lblDescricao;
    QGroupBox* rgTipoMedida;
    QRadioButton* rbUnidade;
    QRadioButton* rbQuilos;
    QLabel* lblQuantidade;
    TvnDBEdit* edtQuantidade;
    QLabel* lblValorUnitario;
    TvnDBEdit* edtValorUnitario;
    QLabel* lblValorTotal;
    fw::DBEdit* edtValorTotal;
    QLabel* lblPesoMedio;
    QLabel* lblValorPesoMedio;
    QGroupBox* gbEstoqueVendas;
    QLabel* lblQtdeUnidade;
    QLabel* lblValorQtdeUnidade;
    QLabel* lblQtdePeso;
    QLabel* lblValorQtdePeso;
    QLabel* lblObservacoes;
    attendance::DBMemo* dbmObservacoes;
    // Why the price is what it is: floor, ceiling and credit left after the item.
    QFrame* pnlExplicacaoPreco;
    QLabel* lblPrecoMinimo;
    QLabel* lblPrecoMaximo;
    QLabel* lblCreditoAposItem;

public slots:
    void done(int result) override;

protected:
    void B_GravaClick() override;
    void B_SairClick() override;
    bool previewKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void edtCodigoProdutoExit();
    void edtQuantidadeEnter();
    void edtQuantidadeExit();
    void edtValorUnitarioExit();
    void dbmObservacoesExit();
    void rgTipoMedidaClick(sales::pedido_item::Unidade unidade);
    void btnProdutoClick();
    // Shows what a recalculation gives beside the row.
    void mostraRecalculo(const sales::pedido_item::Recalculo& r);
    void mostraUnidade(sales::pedido_item::Unidade unidade);
    void mostraEstoque();
    void mostraExplicacaoPreco();
    void mostraCodigoEditavel(bool editavel);
    void mostraPrecoEditavel(bool editavel);
    void focaCodigo();
    // The field's display format for as long as the dialog shows it.
    void formata(const QString& campo, const QString& formato);
    void restauraFormatos();

    db::ClientDataSet* m_lista = nullptr;
    sales::pedido_item::CamposItem m_campos;
    attendance::DependenciasItem m_dep;
    std::unique_ptr<sales::pedido_item::PedidoItemRegras> m_regras;
    QList<QPair<QString, QString>> m_formatosOriginais;
    bool m_carregando = false;
    bool m_fechando = false;
};
