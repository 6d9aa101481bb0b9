#pragma once
#include "framework/BandedGrid.h"
#include "framework/BaseForms.h"
#include "worklist/AcoesCliente.h"
#include "worklist/MinhasVendasAba.h"
#include "worklist/WorkListRules.h"

#include <QDate>
#include <QDateTime>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWidget;
class QFrame;
class QSpacerItem;
namespace db {
class ClientDataSet;
class Connection;
class Query;
} // namespace db
namespace fw {
class DataSetModel;
class DebounceTimer;
} // namespace fw
namespace worklist {
class DayPanel;
}

// The work-list window: the customers to call with the week planner and
// today's counters ("&Clientes") and the agent's sales ("&Minhas Vendas").
// It also holds the context of the customer being worked on, read by the
// call window and the dialogs through F_Telemarketing.
class TF_Telemarketing : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_Telemarketing(QWidget* parent = nullptr);
    ~TF_Telemarketing() override;

    static TF_Telemarketing* current(); // F_Telemarketing

    // Context of the action in progress.
    double codigo_cliente = 0;
    double codigoRepresentante = 0;
    QString cgc_matriz;
    QString razao_social_cliente;
    double id_atendimento_callcenter = 0;
    QDateTime inicio_atendimento;
    double cond_pagamento = 0;
    double tab_preco = 0;
    double cat_pedido = 0;
    double empresa_selecionada = 0;
    QDate dataAtual;
    int diaSemanaAtual = 1;
    QDate V_DataInicioSemana;
    int V_SemanaSelecionada = 1;
    worklist::DayPanel* btnSemanaSelecionado = nullptr;
    QList<QCheckBox*> listaDeComponentesFiltro;

    // Call-centre parameters of the selected company.
    QString ParametroCallcenterTipoVisualizacao();
    int F_Busca_Ocorrencia_Cancelamento();
    int permiteFinalizarVendaSemFecharPedido();

    // Datasets other windows read.
    db::ClientDataSet* CDS_Telemarketing() const { return m_cdsTelemarketing.get(); }
    db::ClientDataSet* CDS_Empresa() const { return m_cdsEmpresa.get(); }
    fw::BandedGrid* gridClientes() const { return m_grid; }

    // The selected company's TIPO_NOME_CLIENTE ("" without one).
    QString tipoNomeCliente() const;
    // The selected company's DESC_NOME_CLIENTE ("" without one).
    QString descNomeCliente() const;

    // The windows of "&Iniciar Atendimento" and "&Registar Ocorrência"
    // (installed by the module); each action is enabled only with its window.
    void setJanelasCliente(worklist::JanelasCliente janelas);
    // The actions on the current row, as the button, Enter, a double-click
    // and the pop-up run them (nothing while the action is disabled).
    void iniciarAtendimento();
    void registrarOcorrencia();
    QMenu* popupClientes() const { return m_popup; }
    // Whether the name column to show is "Nome Fantasia" (else "Razão
    // Social"), by the search item and the selected company.
    bool colunaNomeFantasiaEscolhida() const;

    // Work-list operations.
    void CarregaClientes();
    void MontaSemana(int modo);
    void AtualizaSemana();
    void SelecionaDia(worklist::DayPanel* painel);
    void AplicaFiltro(const QDate& data);
    void CarregaParametrosCallcenter();
    void LocalizaRegistro(const QString& coluna, bool like, const QString& valor);
    void AtualizaVendasHoje();

    // "&Minhas Vendas": the tab's panel, whether it is the active tab, and
    // the windows its buttons open (installed by the module).
    worklist::PainelMinhasVendas* pnlMinhasVendas = nullptr;
    bool isMinhasVendasAtiva() const;
    void setJanelasVendas(worklist::JanelasVendas janelas);

    // Controls, by their names.
    QTabWidget* pgcTelemarketing;
    QToolButton* B_IniciarAtendimento;
    QToolButton* B_RegistrarOcorrencia;
    QToolButton* B_NovoAgendamento;
    QToolButton* B_AgendaSemanal;
    QToolButton* B_PerfilCliente;
    QToolButton* B_SolicitarCredito;
    QToolButton* B_ConsultaAgendamentos;
    QComboBox* cbEmpresa;
    QCheckBox* ckbMeusClientes;
    QCheckBox* ckbTodos;
    QCheckBox* ckbAgendados;
    QCheckBox* ckbAtrasados;
    QCheckBox* ckbSemAgenda;
    QCheckBox* ckbVendas;
    QCheckBox* ckbSemVendas;
    QComboBox* cbPesquisarPor;
    QLineEdit* edtPesquisa;
    QToolButton* btnLimparPesquisa;
    QToolButton* btnVoltar;
    QToolButton* btnSemanaAnterior;
    QToolButton* btnProximaSemana;
    std::array<worklist::DayPanel*, 7> pnlDias{};
    QLabel* lblHojeAtrasados;
    QLabel* lblHojeSemVendas;
    QLabel* lblHojeAgendados;
    QLabel* lblHojeFaltaAtender;
    QLabel* lblHojeVendas;
    QWidget* pnlPlanner;
    QWidget* pnlPesquisa;
    QLabel* pnlAguarde;
    QFrame* pnlLegenda;
    fw::DebounceTimer* tmrFiltro;
    fw::DebounceTimer* tmrSemana;

protected:
    bool previewKeyPress(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildClientesTab(QWidget* page);
    void buildMinhasVendasTab(QWidget* page);
    void FormShow();
    bool FormCloseQuery();
    void openEmpresas();
    void validaUsuarioCredito();
    void statusBoxChange(int which); // any change of a status box's state
    void meusTodosClick(QCheckBox* sender);
    void pesquisarPorChange();
    void limpaPesquisa();
    void pesquisaChange(const QString& text);
    void ajustaColunasNome();
    void ajustaColunaAgente();
    void semanaClick(bool proxima);
    void deselecionaDia();
    QDate diaDoFiltro() const; // the selected day's date, else the day the list shows
    void paintDay(worklist::DayPanel* p, int n);
    int empresaSelecionada() const;
    worklist::StatusBoxes statusBoxes() const;
    QDate panelDate(int k) const; // today when the label holds no date
    void setCounters(int row, bool meus);

    db::Connection& conn() const;
    std::unique_ptr<db::ClientDataSet> m_cdsTelemarketing;
    std::unique_ptr<db::ClientDataSet> m_cdsEmpresa;
    std::unique_ptr<db::Query> m_qParametroCRM;
    int m_qParametroEmpresa = -1;
    fw::DataSetModel* m_model = nullptr;
    fw::BandedGrid* m_grid = nullptr;
    QSpacerItem* m_plannerSpacer = nullptr;
    int m_lastMeusClientes = -1;
    // The grid-side search filter in force (LocalizaRegistro's arguments;
    // empty column when none).
    struct Localizacao {
        QString coluna;
        bool like = false;
        QString valor;
    };
    Localizacao m_localizacao;
    QDate m_dataFiltro; // the date of the last AplicaFiltro
    bool m_weekButtonsArmed = true;
    bool m_shownOnce = false;
    worklist::JanelasCliente m_janelas;
    QString m_hintIniciar;
    QString m_hintRegistrar;
    QMenu* m_popup = nullptr;
    QAction* m_acaoIniciarPopup = nullptr;
    TF_Telemarketing* m_self = this;
};

// Module-wide reference to the open work-list window (may be null).
inline TF_Telemarketing* F_Telemarketing() { return TF_Telemarketing::current(); }
