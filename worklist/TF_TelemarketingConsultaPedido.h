#pragma once
#include "framework/BaseForms.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
namespace db {
class ClientDataSet;
class Connection;
} // namespace db
namespace fw {
class BandedGrid;
}
namespace sales::consulta {
class ConsultaPedido;
}

// "Detalhe Pedido": one order in full, changing nothing. Everything is read
// by sales::consulta::ConsultaPedido before the window shows; the window
// lays the values out. A card order shows its payment link's status, which
// "Atualizar" asks the checkout service for again without reopening the
// order, and its transaction history.
class TF_TelemarketingConsultaPedido : public TCF_Single_Form7 {
    Q_OBJECT
public:
    // The link's payment query: the payment core's ConsultarPagamentoIDLink
    // under the busy cursor unless a test sets another ("OK" or the failure).
    using ConsultaLink = std::function<QString(const QString& pedido)>;

    explicit TF_TelemarketingConsultaPedido(db::Connection& conn, QWidget* parent = nullptr);
    ~TF_TelemarketingConsultaPedido() override;

    // Reads the order as listed under `codigoEmpresa` and shows it modally.
    static void consultar(db::Connection& conn, double sequencialPedido, double codigoEmpresa, QWidget* parent);

    // Reads everything (FormShow's reading) without showing.
    void abre(double sequencialPedido, double codigoEmpresa);
    void setConsultaLink(ConsultaLink consulta) { m_consultaLink = std::move(consulta); }
    sales::consulta::ConsultaPedido& consulta() const { return *m_consulta; }

    QGroupBox* pnlCabecalho;
    QLabel* lblSituacao;
    QGroupBox* Panel_EquipeVenda;
    QGroupBox* Panel_Secao;
    QGroupBox* pnlNotaDevolucao;
    QGroupBox* pnlCredito;
    QLabel* lblLimitePedido;       // "Limite p/ Pedido" / "Limite p/ Dia"
    QLabel* lblSaldoCliente;
    QLabel* lblSaldoRede;
    QGroupBox* pnlSituacaoPagamento;
    QLabel* lblSituacaoPagamento;
    QToolButton* btnAtualizarPagamento;
    QToolButton* btnHistoricoPagamento;
    QTabWidget* PageControl1;
    QWidget* Tab_Produto;
    QWidget* TabSheet1;            // "&Descontos"
    QWidget* TabEntrega;
    QWidget* TabFretes;
    QWidget* TabObservacoes;
    QWidget* Tab_Exp;
    QWidget* tabRemessaContaOrdem;
    QWidget* tabDistribuicaoRede;
    QCheckBox* ckbDistribuicaoRede;
    QGroupBox* gbQtdeNegociadaMixProduto;
    fw::BandedGrid* cxGridItens;
    QLabel* pnlMensagemGrid;
    QLabel* lblSuframa;
    QWidget* pnlNumeroReservado;
    QCheckBox* ckbEnderecoPrincipal;
    QCheckBox* ckbOutro;
    QTabWidget* pgcEntrega;        // "Local", "Histórico Reentrega"
    fw::BandedGrid* grdHistoricoReentrega;
    QComboBox* cbModalidadeFrete;
    QCheckBox* ckbCobrarFrete;
    QTabWidget* pgcObservacoes;
    fw::BandedGrid* grdDistribuicaoRede;

    // The text a named value box shows (objectName "ed" + column).
    QString texto(const QString& campo) const;

private:
    QWidget* criaProdutos();
    QWidget* criaDescontos();
    QWidget* criaEntrega();
    QWidget* criaFretes();
    QWidget* criaObservacoes();
    QWidget* criaExportacao();
    QWidget* criaRemessa();
    QLineEdit* campo(QWidget* pai, class QFormLayout* f, const QString& rotulo, const QString& dataSet,
                     const QString& coluna);
    void mostra();
    void mostraPagamento();
    void atualizaPagamento();

    db::Connection& m_conn;
    std::unique_ptr<sales::consulta::ConsultaPedido> m_consulta;
    ConsultaLink m_consultaLink;
    // The value boxes: (dataset, column) of each.
    QList<std::pair<QLineEdit*, std::pair<QString, QString>>> m_campos;
    QList<std::pair<QLabel*, QString>> m_credito; // credit texts by column
    QMap<QString, QWidget*> m_desconto;            // the discount rows by column
};
