#pragma once
#include "framework/BaseForms.h"
#include "sales/DistribuicaoRede.h"

#include <QAbstractTableModel>

class QTableView;

namespace db {
class Connection;
}

// The stores of the order's chain as the "Rede Lojas" grid shows them: a
// check box column (SELECIONADO, the only editable cell), then "Código",
// "CNPJ", "Fantasia", "Razão Social" and "Situação"; blocked stores in red.
// A tick goes through SelecaoLojas, whose refusal is shown as an error box
// and leaves the store unticked.
class ModeloRedesLojas : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloRedesLojas(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setLojas(const QList<sales::LojaRede>& lojas);
    const sales::SelecaoLojas& selecao() const { return m_selecao; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    sales::SelecaoLojas m_selecao;
};

// "Rede Lojas": the chain's stores for the order (chosen ones first, in slot
// order), at most 50 ticked, "&Confirmar" writes the choice in one
// transaction (DistribuicaoRede::gravaLojasSelecionadas) and closes. A
// refused confirmation (no free slot) is shown and the dialog stays open.
class TF_TelemarketingAtendimentoRede : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_TelemarketingAtendimentoRede(db::Connection& conn, qint64 sequencialPedido, QWidget* parent = nullptr);

    // How many stores are ticked.
    int qtdeAdicionada() const { return m_modelo->selecao().qtdeAdicionada(); }
    const ModeloRedesLojas& modelo() const { return *m_modelo; }

    QToolButton* B_Adicionar;
    QTableView* grdRedesLojas;

protected:
    void FormShow();
    void B_AdicionarClick();
    void gravaLojasSelecionadas();

private:
    sales::DistribuicaoRede m_distribuicao;
    qint64 m_pedido;
    ModeloRedesLojas* m_modelo;
};
