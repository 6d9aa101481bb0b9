#pragma once
#include "sales/AtendimentoPerfil.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QChartView;
namespace db {
class ClientDataSet;
}
namespace fw {
class BandedGrid;
}
namespace sales {
class TDMTelemarketing;
}

namespace attendance {

class DBText;

// The customer's standing as the call window's "Perfil" tab shows it: the
// upper pages (credit summary with the limit panel, receivables,
// registration, block history, calls) and the lower pages (last purchases,
// and the graphs of the last twelve months, read only when their page is
// shown). It binds to the datasets of one data-module instance; who opens
// them (abrePerfilCliente) is the window's business.
class PainelPerfilCliente : public QWidget {
    Q_OBJECT
public:
    explicit PainelPerfilCliente(sales::TDMTelemarketing& dm, QWidget* parent = nullptr);
    ~PainelPerfilCliente() override;

    // The limit panel of "Créditos": its title and whose six figures it shows.
    void mostraLimite(const sales::atendimento::PainelLimite& painel);
    // The credit-analysis logo: visible only when the customer's credit is
    // analysed by an outside supplier.
    void mostraAnaliseCredito(bool visivel);
    // "10 Últimas Compras" for a count of 10, "Últimas Compras" otherwise.
    void setQuantidadeUltimasCompras(int quantidade);
    // The company of the graphs (the call's).
    void setEmpresaGraficos(double codigoEmpresa) { m_empresaGraficos = codigoEmpresa; }
    // Shows every bound text anew (after the datasets opened).
    void atualizaTextos();
    // Loads the graph of the visible graph page, when the graphs are shown.
    void carregaGraficos();
    // Whether the graphs page is the one shown below.
    bool graficosVisiveis() const;

    // Runs "Listar Todas as Compras"; set by the window (it knows the customer).
    std::function<void()> listarTodasCompras;
    // Runs "Cancelar Pedidos" on the focused purchase's order; the button
    // shows only where this is set (the profile window, not the call).
    std::function<void(double sequencialPedido)> cancelarPedido;
    void setCancelarPedido(std::function<void(double)> acao);
    // The registration's CPF/CNPJ shown through an edit mask (none: as stored).
    void mostraDocumento(const QString& mascara);

    // Controls, by their names.
    QTabWidget* PageControlPerfil;         // Créditos, Títulos a Receber, Dados Cadastrais, Crédito/Bloqueio, Ocorrências
    QGroupBox* grbSituacaoCredito;
    QGroupBox* pnlDescricaoLimite;
    DBText* dbLimiteCredito;
    DBText* dbLimitePedido;
    DBText* dbPedidosPendentes;
    DBText* dbSaldo;
    DBText* dbLimiteDebito;
    DBText* dbUltimoBloqueio;
    QLabel* imgAnaliseCredito;
    QCheckBox* cb_Liquidados;
    QCheckBox* cb_EmAberto;
    fw::BandedGrid* grdTitulosReceber;
    fw::BandedGrid* grdBloqueio;
    fw::BandedGrid* grdOcorrencias;
    QTabWidget* PageControlDetalhePerfil;  // Últimas Compras, Gráficos (Últimos 12 meses)
    QGroupBox* grbUltimasCompras;
    QLineEdit* edtDescricao;
    QToolButton* b_ultimasCompras;
    QToolButton* btnCancelarPedidos;       // hidden unless cancelarPedido is set
    DBText* dbCpfCnpj;
    fw::BandedGrid* cxdbUltimasCompras;
    int bandaCortes = -1;                  // the "Cortes" band of cxdbUltimasCompras
    QTabWidget* PageControlGraficos;       // Faturamento / Mês (R$), (KG), Produtos mais vendidos
    QChartView* ChartFaturamento;
    QChartView* ChartFaturamentoKG;
    QChartView* ChartProdutos;
    QLabel* pnlGraficoFaturamento;         // the panel text shown while its chart is hidden
    QLabel* pnlGraficoFaturamentoKG;
    QLabel* pnlGraficoProdutos;

private:
    QWidget* criaCreditos();
    QWidget* criaTitulos();
    QWidget* criaDadosCadastrais();
    QWidget* criaUltimasCompras();
    QWidget* criaGraficos();
    void filtraDescricao(const QString& texto);
    void mostraGrafico(sales::atendimento::PaginaGrafico pagina, const sales::atendimento::Grafico& g);
    void pintaSaldo();

    sales::TDMTelemarketing& m_dm;
    double m_empresaGraficos = 0;
    db::ClientDataSet* m_fonteLimite = nullptr;
};

} // namespace attendance
