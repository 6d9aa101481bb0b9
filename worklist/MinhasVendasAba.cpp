/*
 * Builds the "Minhas Vendas" tab: a company box, a period box with two date boxes, eight situation
 * check boxes and a banded grid over an in-memory dataset filled from the agent's orders query. A
 * change flows from period to dates (AplicaPeriodo), then to reload (AbreMinhasVendas), then to
 * the situation filter (FiltraMinhasVendas), the summary and the button states. The list loads
 * only while the owning window reports this tab active. Viewing, changing and cancelling orders go
 * through callbacks installed by setJanelas, and each button stays disabled while its callback is
 * empty. inicia must run before use, to fill the companies and dates.
 */
#include "worklist/MinhasVendasAba.h"

#include "worklist/TF_Telemarketing.h"

#include "db/CallContext.h"
#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/ControlHelpers.h"
#include "framework/Dialogs.h"
#include "framework/DisplayMask.h"
#include "sales/MinhasVendas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mv = sales::minhasvendas;

namespace worklist {

namespace {

constexpr int kDiasInicio = 30;     // the start date shown at first: today - 30
constexpr int kLarguraEmpresa = 300; // the company box
constexpr int kAlturaLinha = 20;

// Bands of the list, in order.
enum Banda { BandaFixa, BandaPedido, BandaCondicoes, BandaCliente, BandaFaturamento, BandaCriacao, BandaAlteracao };

// The minimum date of a date box stands for "no date" and shows empty.
const QDate kSemData(1900, 1, 1);

// The minimum date doubles as "no date": the special value text shows it as a blank, and semData
// detects it.
QDateEdit* caixaData(QWidget* parent, const char* nome)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(nome));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setMinimumDate(kSemData);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kSemData);
    return d;
}

// Every button starts disabled; habilitaBotoes and linhaMudou enable it once rows exist and its
// callback is installed.
QToolButton* botao(QWidget* parent, const char* nome, const QString& texto, const QString& dica)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fw::setHint(b, dica);
    b->setEnabled(false);
    return b;
}

} // namespace

PainelMinhasVendas::PainelMinhasVendas(TF_Telemarketing& janela, QWidget* parent)
    : QWidget(parent), m_janela(janela), m_cds(std::make_unique<db::ClientDataSet>(QStringLiteral("CDS_MinhasVendas")))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    auto* topo = new QHBoxLayout;
    auto* lblEmpresa = new QLabel(QStringLiteral("Empresa"), this);
    cbEmpresaMinhasVendas = new QComboBox(this);
    cbEmpresaMinhasVendas->setObjectName(QStringLiteral("cbEmpresaMinhasVendas"));
    cbEmpresaMinhasVendas->setMinimumWidth(kLarguraEmpresa);
    lblEmpresa->setBuddy(cbEmpresaMinhasVendas);
    auto* lblPeriodo = new QLabel(QStringLiteral("Período"), this);
    cbPeriodo = new QComboBox(this);
    cbPeriodo->setObjectName(QStringLiteral("cbPeriodo"));
    cbPeriodo->addItems(mv::nomesPeriodos());
    lblPeriodo->setBuddy(cbPeriodo);
    edtDataInicial = caixaData(this, "edtDataInicial");
    edtDataFinal = caixaData(this, "edtDataFinal");
    auto* lblA = new QLabel(QStringLiteral("a"), this);
    B_ConsultarPedido = botao(this, "B_ConsultarPedido", QStringLiteral("Consultar"), QStringLiteral("Consultar Pedido"));
    B_AlterarPedido = botao(this, "B_AlterarPedido", QStringLiteral("Alterar"), QStringLiteral("Alterar o Pedido"));
    B_CancelarPedido = botao(this, "B_CancelarPedido", QStringLiteral("Cancelar"), QStringLiteral("Cancelar Pedidos"));
    topo->addWidget(lblEmpresa);
    topo->addWidget(cbEmpresaMinhasVendas);
    topo->addSpacing(12);
    topo->addWidget(lblPeriodo);
    topo->addWidget(cbPeriodo);
    topo->addWidget(edtDataInicial);
    topo->addWidget(lblA);
    topo->addWidget(edtDataFinal);
    topo->addStretch();
    topo->addWidget(B_ConsultarPedido);
    topo->addWidget(B_AlterarPedido);
    topo->addWidget(B_CancelarPedido);
    v->addLayout(topo);

    auto* caixas = new QHBoxLayout;
    // Must list mv::kCaixas names in the same order as mv::nomesCaixas, because index i pairs a
    // name, a label and a slot in ckbSituacao.
    static const char* const kNomes[mv::kCaixas] = {"ckbPendentes", "ckbIncompletos", "ckbEmExpedicao", "ckbExpedidos",
                                                    "ckbAprovados", "ckbCancelados",  "ckbFaturados",   "ckbReprovados"};
    const QStringList rotulos = mv::nomesCaixas();
    for (int i = 0; i < mv::kCaixas; ++i) {
        auto* c = new QCheckBox(rotulos[i], this);
        c->setObjectName(QLatin1String(kNomes[i]));
        // Every situation starts checked, so the first filter hides no row.
        c->setChecked(true);
        ckbSituacao[std::size_t(i)] = c;
        caixas->addWidget(c);
        // Any change of state counts (mouse, keyboard, code).
        connect(c, &QCheckBox::toggled, this, fw::guarded([this] { FiltraMinhasVendas(); }));
    }
    caixas->addSpacing(18);
    ckbVendaOutroAgente = new QCheckBox(QStringLiteral("Exibir Vendas realizadas por mim em nome de outro Agente Venda"), this);
    ckbVendaOutroAgente->setObjectName(QStringLiteral("ckbVendaOutroAgente"));
    caixas->addWidget(ckbVendaOutroAgente);
    caixas->addStretch();
    v->addLayout(caixas);

    m_grid = new fw::BandedGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGridMinhasVendas"));
    m_grid->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setGridStyle(fw::GridStyle::Default2());
    m_grid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #0A246A; selection-color: #FFFFFF; }"));
    using fw::GridColumn;
    using fw::SummaryKind;
    // Seven bands in Banda order; each column's band value indexes this vector.
    const std::vector<fw::GridBand> bands{{QString()},
                                          {QStringLiteral("Pedido")},
                                          {QStringLiteral("Condições Comerciais")},
                                          {QStringLiteral("Cliente")},
                                          {QStringLiteral("Faturamento")},
                                          {QStringLiteral("Criação")},
                                          {QStringLiteral("Alteração")}};
    auto col = [](const char* campo, const char* titulo, int banda, int largura, SummaryKind soma = SummaryKind::None,
                  const char* formato = "") {
        return GridColumn{.fieldName = QLatin1String(campo), .caption = QString::fromUtf8(titulo), .band = banda,
                          .width = largura, .summary = soma, .summaryFormat = QString::fromUtf8(formato)};
    };
    const std::vector<GridColumn> cols{
        // Under "Nº Pedido": the number of orders, empty for an empty list.
        col("NUMERO_PEDIDO", "Nº Pedido", BandaFixa, 90, SummaryKind::Count, "0\" Pedidos\";;\"\""),
        col("CODIGO_EMPRESA", "Emp.", BandaFixa, 40),
        col("SEQUENCIAL_CATEGORIA_PEDIDO", "Categoria", BandaPedido, 64),
        col("SEQUENCIAL_ROMANEIO", "Romaneio", BandaPedido, 64),
        col("DATA_ENTREGA", "Data Entrega", BandaPedido, 84),
        col("CODIGO_CLIENTE", "Cliente", BandaPedido, 60),
        col("NOME_FANTASIA_CLIENTE", "Nome Fantasia", BandaPedido, 200),
        col("RAZAO_SOCIAL_CLIENTE", "Razão Social", BandaPedido, 200),
        col("PESO", "Peso Total", BandaPedido, 90, SummaryKind::Sum, ",0.000"),
        col("TOTAL_DESCONTOS", "Desconto", BandaPedido, 70, SummaryKind::Sum, ",0.00"),
        col("VALOR_TOTAL", "Valor Total", BandaPedido, 100, SummaryKind::Sum, ",0.00"),
        col("SITUACAO_PED", "Situação", BandaPedido, 96),
        col("CODIGO_REPRESENTANTE", "Agente Vendas", BandaCondicoes, 84),
        col("NOME_FANTASIA_REPRESENTANTE", "Nome", BandaCondicoes, 140),
        col("DESCRICAO_TABELA_PRECO", "Tabela de Preço", BandaCondicoes, 140),
        col("DESCRICAO_CONDICAO_PAGAMENTO", "Condição Pagamento", BandaCondicoes, 130),
        col("DESCRICAO_ESPECIE_COBRANCA", "Espécie Cobrança", BandaCondicoes, 120),
        col("TIPO_PESSOA", "Tipo Pessoa", BandaCliente, 76),
        col("CGC_CLIENTE", "CNPJ/CPF", BandaCliente, 128),
        col("CLIENTE_CEP", "CEP", BandaCliente, 74),
        col("CLIENTE_CIDADE", "Cidade", BandaCliente, 120),
        col("CLIENTE_UF", "UF", BandaCliente, 30),
        col("REGIAO_VENDA", "Região de Venda", BandaCliente, 120),
        col("MODELO_NF", "Modelo", BandaFaturamento, 50),
        col("ESPECIE", "Espécie", BandaFaturamento, 50),
        col("NR_NF", "Nota Fiscal", BandaFaturamento, 76),
        col("SERIE", "Série", BandaFaturamento, 40),
        col("SITUACAO_NF", "Situação", BandaFaturamento, 80),
        col("DATA_FATURAMENTO", "Data", BandaFaturamento, 84),
        col("USUARIO_CRIACAO", "Usuário", BandaCriacao, 90),
        col("DATA_CRIACAO_TRATADA", "Data", BandaCriacao, 130),
        col("USUARIO_ALTERACAO", "Usuário", BandaAlteracao, 90),
        col("DATA_ALTERACAO", "Data", BandaAlteracao, 130),
    };
    m_grid->setColumns(bands, cols);
    m_grid->setFooterVisible(true);
    m_grid->setDataSet(m_cds.get());
    // Rows are keyed by SEQUENCIAL_PEDIDO, the same field that every order action reads from the
    // current row.
    m_grid->dataModel()->setKeyFields(QStringLiteral("SEQUENCIAL_PEDIDO"));
    db::ClientDataSet* cds = m_cds.get();
    // Colours a row's text by its SITUACAO_PED; a colour of 0 from corSituacao keeps the default.
    // The field index is looked up on each call because the dataset's fields come from whichever
    // result was opened last.
    m_grid->setCellColors([cds](int row, int) {
        fw::CellColors c;
        const int s = cds->fieldIndex(QStringLiteral("SITUACAO_PED"));
        if (s >= 0)
            if (const unsigned cor = mv::corSituacao(cds->text(row, s)))
                c.text = QColor::fromRgb(cor);
        return c;
    });
    v->addWidget(m_grid, 1);

    lblResumo = new QLabel(this);
    lblResumo->setObjectName(QStringLiteral("lblResumo"));
    QFont negrito = lblResumo->font();
    negrito.setBold(true);
    lblResumo->setFont(negrito);
    v->addWidget(lblResumo);

    // activated fires only on a user's choice, not on setCurrentIndex, so filling the boxes in
    // inicia loads nothing.
    connect(cbPeriodo, QOverload<int>::of(&QComboBox::activated), this, fw::guarded([this] { AplicaPeriodo(); }));
    // A company change first picks the name column from the new company's type, then reloads.
    connect(cbEmpresaMinhasVendas, QOverload<int>::of(&QComboBox::activated), this, fw::guarded([this] {
                ajustaColunasNome();
                AbreMinhasVendas();
            }));
    // Only leaving the final date reloads; an edited initial date takes effect at the next reload.
    connect(edtDataFinal, &QDateEdit::editingFinished, this, fw::guarded([this] { AbreMinhasVendas(); }));
    // The other-agent flag is a query parameter, so toggling it reloads the list instead of
    // re-filtering it.
    connect(ckbVendaOutroAgente, &QCheckBox::toggled, this, fw::guarded([this] { AbreMinhasVendas(); }));
    // Each cursor move recomputes the change and cancel buttons for the new row.
    connect(m_grid->dataModel(), &fw::DataSetModel::cursorMoved, this, [this] { linhaMudou(); });
    // A double-click acts like Consultar, including its check that the button is enabled.
    connect(m_grid, &QTableView::doubleClicked, this, fw::guarded([this] { consultarPedido(); }));
    connect(B_ConsultarPedido, &QToolButton::clicked, this, fw::guarded([this] { consultarPedido(); }));
    connect(B_AlterarPedido, &QToolButton::clicked, this, fw::guarded([this] { alterarPedido(); }));
    connect(B_CancelarPedido, &QToolButton::clicked, this, fw::guarded([this] { cancelarPedido(); }));
}

PainelMinhasVendas::~PainelMinhasVendas()
{
    // m_cds is freed after this body runs, but the grid, as a child widget, is deleted later by
    // QWidget's destructor. Detaching the dataset first keeps the grid from pointing at a freed
    // dataset.
    m_grid->setDataSet(nullptr);
}

db::Connection& PainelMinhasVendas::conn() const
{
    // Fetches the module's connection on every call instead of storing it.
    return db::CallContext::module().connection();
}

void PainelMinhasVendas::inicia(const QDate& hoje, int empresa)
{
    m_hoje = hoje;
    db::ClientDataSet* e = m_janela.CDS_Empresa();
    cbEmpresaMinhasVendas->clear();
    const int codigo = e->fieldIndex(QStringLiteral("CODIGO_EMPRESA"));
    const int nome = e->fieldIndex(QStringLiteral("Razão Social"));
    const int tipo = e->fieldIndex(QStringLiteral("TIPO_NOME_CLIENTE"));
    const int desc = e->fieldIndex(QStringLiteral("DESC_NOME_CLIENTE"));
    // Each company item carries its code, truncated to int, as data; role+1 holds
    // TIPO_NOME_CLIENTE for ajustaColunasNome, and role+2 holds DESC_NOME_CLIENTE for a resumed
    // call.
    for (int r = 0; r < e->recordCount(); ++r) {
        cbEmpresaMinhasVendas->addItem(e->text(r, nome), int(e->value(r, codigo).value<db::Decimal>().toInt64Truncated()));
        cbEmpresaMinhasVendas->setItemData(r, e->text(r, tipo), Qt::UserRole + 1);
        cbEmpresaMinhasVendas->setItemData(r, e->text(r, desc), Qt::UserRole + 2);
    }
    // findData gives -1 for an unknown company, which max turns into the first company.
    cbEmpresaMinhasVendas->setCurrentIndex(std::max(0, cbEmpresaMinhasVendas->findData(empresa)));
    edtDataFinal->setDate(hoje);
    // These dates (today-30 to today) stand only until the first AplicaPeriodo replaces them with
    // the period box's Hoje interval.
    edtDataInicial->setDate(hoje.addDays(-kDiasInicio));
    cbPeriodo->setCurrentIndex(int(mv::Periodo::Hoje));
    ajustaColunasNome();
}

void PainelMinhasVendas::setJanelas(JanelasVendas janelas)
{
    // The button states are recomputed, because enabling depends on which callbacks are present.
    m_janelas = std::move(janelas);
    habilitaBotoes();
}

bool PainelMinhasVendas::semData(const QDateEdit* e)
{
    // True while the box shows the blank minimum date, that is, no date chosen.
    return e->date() <= kSemData;
}

int PainelMinhasVendas::empresa() const
{
    // The item data stored by inicia; an empty box gives an invalid QVariant, hence 0.
    return cbEmpresaMinhasVendas->currentData().toInt();
}

void PainelMinhasVendas::ativada()
{
    if (m_cds->isActive())
        AbreMinhasVendas(); // the orders may have changed since
    else
        AplicaPeriodo();
}

void PainelMinhasVendas::AplicaPeriodo()
{
    // max maps the index -1 of an empty box to the first period.
    const auto periodo = mv::Periodo(std::max(0, cbPeriodo->currentIndex()));
    const bool livre = periodo == mv::Periodo::Personalizado;
    for (QDateEdit* d : {edtDataInicial, edtDataFinal}) {
        d->setEnabled(livre);
        d->setFocusPolicy(livre ? Qt::StrongFocus : Qt::NoFocus);
    }
    // Personalizado blanks both dates, closes the list and puts focus on the initial date. The
    // user then types the dates, and leaving the final date reloads.
    if (livre) {
        edtDataInicial->setDate(kSemData);
        edtDataFinal->setDate(kSemData);
        m_cds->close();
        habilitaBotoes();
        atualizaResumo();
        edtDataInicial->setFocus();
        // Flushes pending events, such as repaints, without handling user input.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // The interval for the chosen period is computed relative to m_hoje, the date given to inicia.
    const mv::Intervalo i = mv::aplicaPeriodo(periodo, m_hoje);
    edtDataInicial->setDate(i.inicio);
    edtDataFinal->setDate(i.fim);
    AbreMinhasVendas();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PainelMinhasVendas::AbreMinhasVendas()
{
    // Does nothing while the tab is inactive; ativada reloads it on the next activation.
    if (!m_janela.isMinhasVendasAtiva())
        return;
    if (semData(edtDataInicial) || semData(edtDataFinal)) {
        m_cds->close(); // "Personalizado" without both dates lists nothing
        habilitaBotoes();
        atualizaResumo();
        return;
    }
    const sales::StatementDef lista = mv::qMinhasVendas();
    db::Query q(conn(), lista.sql);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa());
    q.setParam(QStringLiteral("DATA"), edtDataInicial->date());
    q.setParam(QStringLiteral("DATA_FINAL"), edtDataFinal->date());
    q.setParam(QStringLiteral("MINHAVENDAAGENTE"), ckbVendaOutroAgente->isChecked() ? 1 : 0);
    // The grid is hidden and the panel repainted before the query, so stale rows are not shown
    // while it runs.
    m_grid->setVisible(false);
    repaint();
    {
        fw::BusyCursor busy;
        q.open();
        // The dataset is reopened from the new result inside reloadKeepingCurrent. The statement's
        // display formats are then set on the new result's fields, skipping any field the result
        // lacks.
        m_grid->dataModel()->reloadKeepingCurrent([&] {
            m_cds->close();
            m_cds->openFromResult(*q.result());
            for (const sales::FieldFormat& f : lista.formats)
                if (db::Field* field = m_cds->findField(f.field))
                    field->setDisplayFormat(f.format);
        });
    }
    m_grid->setVisible(true);
    ajustaColunasNome();
    // The situation boxes are applied to the new rows, and the summary is recomputed.
    FiltraMinhasVendas();
    atualizaResumo();
}

void PainelMinhasVendas::FiltraMinhasVendas()
{
    if (!m_cds->isActive())
        return;
    // Snapshot of the boxes in kNomes order; filtroSituacao turns it into the dataset's filter
    // expression.
    std::array<bool, mv::kCaixas> marcadas{};
    for (int i = 0; i < mv::kCaixas; ++i)
        marcadas[std::size_t(i)] = ckbSituacao[std::size_t(i)]->isChecked();
    m_cds->setFiltered(false);
    m_cds->setFilter(mv::filtroSituacao(marcadas));
    m_cds->setFiltered(true);
    // Repaints the footer's count and sums after the filter changes the visible rows.
    m_grid->footer()->update();
    habilitaBotoes();
}

void PainelMinhasVendas::atualizaResumo()
{
    if (!m_cds->isActive()) {
        lblResumo->clear();
        return;
    }
    // Runs its own query with the list's four parameters, so the summary ignores the situation
    // boxes.
    db::Query q(conn(), mv::qResumoAgente().sql);
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa());
    q.setParam(QStringLiteral("DATA"), edtDataInicial->date());
    q.setParam(QStringLiteral("DATA_FINAL"), edtDataFinal->date());
    q.setParam(QStringLiteral("MINHAVENDAAGENTE"), ckbVendaOutroAgente->isChecked() ? 1 : 0);
    q.open();
    const fw::DisplayMask dinheiro(QStringLiteral(",0.00"));
    auto texto = [&](const char* campo, const fw::DisplayMask& m) {
        const QVariant v = q.value(0, QLatin1String(campo));
        // A null value shows as "-". CONVERSAO uses the two-decimal money mask before its % sign.
        return v.isNull() ? QStringLiteral("-") : m.format(v);
    };
    lblResumo->setText(QStringLiteral("Ligações: %1    Pedidos: %2    Conversão: %3%    Valor: R$ %4    Ticket Médio: R$ %5")
                           .arg(texto("LIGACOES", fw::DisplayMask(QStringLiteral("0"))),
                                texto("PEDIDOS", fw::DisplayMask(QStringLiteral("0"))), texto("CONVERSAO", dinheiro),
                                texto("VALOR", dinheiro), texto("TICKET_MEDIO", dinheiro)));
}

void PainelMinhasVendas::ajustaColunasNome()
{
    // A company whose TIPO_NOME_CLIENTE is "R" shows the corporate-name column and any other type
    // shows the trade-name column, so exactly one of the two is visible.
    const bool razao = cbEmpresaMinhasVendas->currentData(Qt::UserRole + 1).toString() == QLatin1String("R");
    m_grid->setColumnVisible(QStringLiteral("NOME_FANTASIA_CLIENTE"), !razao);
    m_grid->setColumnVisible(QStringLiteral("RAZAO_SOCIAL_CLIENTE"), razao);
}

QVariant PainelMinhasVendas::valor(const char* campo) const
{
    const int r = m_cds->isActive() ? m_cds->currentRow() : -1;
    const int c = m_cds->fieldIndex(QString::fromLatin1(campo));
    // Gives an invalid QVariant when the list is closed, no row is current or the field is absent;
    // the actions test isValid before acting.
    return r < 0 || c < 0 ? QVariant() : m_cds->value(r, c);
}

void PainelMinhasVendas::habilitaBotoes()
{
    const bool temLinhas = m_cds->isActive() && m_cds->recordCount() > 0;
    B_ConsultarPedido->setEnabled(temLinhas && bool(m_janelas.consultar));
    B_AlterarPedido->setEnabled(temLinhas && bool(m_janelas.alterar));
    B_CancelarPedido->setEnabled(temLinhas && bool(m_janelas.cancelar));
    // With rows present, linhaMudou narrows the change and cancel buttons further to what the
    // current row allows.
    if (temLinhas)
        linhaMudou();
}

void PainelMinhasVendas::linhaMudou()
{
    if (!m_cds->isActive() || m_cds->currentRow() < 0)
        return;
    // The row's situation code, network-distribution flag and origin order decide whether the
    // order may be cancelled or changed; each button also needs its callback.
    const mv::BotoesLinha b = mv::botoesLinha(valor("SITUACAO_PED_FILTRO").toString(), valor("DISTRIBUICAO_REDE").toInt(),
                                              valor("SEQUENCIAL_PEDIDO_ORIGEM").toDouble());
    B_CancelarPedido->setEnabled(b.cancelar && bool(m_janelas.cancelar));
    B_AlterarPedido->setEnabled(b.alterar && bool(m_janelas.alterar));
}

void PainelMinhasVendas::consultarPedido()
{
    if (!B_ConsultarPedido->isEnabled() || !valor("SEQUENCIAL_PEDIDO").isValid())
        return;
    m_janelas.consultar(m_janela, valor("SEQUENCIAL_PEDIDO").toDouble(), empresa());
}

void PainelMinhasVendas::cancelarPedido()
{
    if (!B_CancelarPedido->isEnabled() || !valor("SEQUENCIAL_PEDIDO").isValid())
        return;
    if (fw::Dialogs::question(QString(), QStringLiteral("Deseja cancelar o pedido selecionado ?")) != QMessageBox::Yes)
        return;
    // The order is read after the confirmation and before the callback runs.
    const double pedido = valor("SEQUENCIAL_PEDIDO").toDouble();
    // The list reloads after the dialog, also when it failed.
    struct Recarga {
        PainelMinhasVendas* p;
        // The reload goes through fw::guardEvent, like the connected slots, because it runs from a
        // destructor, also while the callback's exception unwinds.
        ~Recarga() { fw::guardEvent([this] { p->AbreMinhasVendas(); }); }
    } recarga{this};
    m_janelas.cancelar(m_janela, pedido);
}

void PainelMinhasVendas::alterarPedido()
{
    if (!B_AlterarPedido->isEnabled() || !valor("SEQUENCIAL_PEDIDO").isValid())
        return;
    // Copies the row's commercial data into the window's shared fields before the reopening; these
    // fields stay set even when the reopening is refused.
    m_janela.cgc_matriz = valor("CGC_MATRIZ").toString();
    m_janela.codigoRepresentante = valor("CODIGO_REPRESENTANTE").toDouble();
    m_janela.codigo_cliente = valor("CODIGO_CLIENTE").toDouble();
    m_janela.cond_pagamento = valor("SEQUENCIAL_CONDICAO_PAGAMENTO").toDouble();
    m_janela.tab_preco = valor("SEQUENCIAL_TABELA_PRECO").toDouble();
    m_janela.cat_pedido = valor("SEQUENCIAL_CATEGORIA_PEDIDO").toDouble();
    m_janela.empresa_selecionada = empresa();
    mv::PedidoReabrir p;
    p.sequencialPedido = valor("SEQUENCIAL_PEDIDO").toDouble();
    p.codigoSituacao = valor("SITUACAO_PED_FILTRO").toString();
    p.situacao = valor("SITUACAO").toString();
    p.idEspecieCobranca = valor("ID_ESPECIE_COBRANCA").toDouble();
    p.cartaoSituacao = valor("CARTAO_SITUACAO").toString();
    p.distribuicaoRede = valor("DISTRIBUICAO_REDE").toInt();
    p.sequencialPedidoOrigem = valor("SEQUENCIAL_PEDIDO_ORIGEM").toDouble();
    // The list reloads in every case: refused, changed or failed.
    struct Recarga {
        PainelMinhasVendas* p;
        ~Recarga() { fw::guardEvent([this] { p->AbreMinhasVendas(); }); }
    } recarga{this};
    // reabrePedido decides whether the order can reopen; a refusal carries its own message, shown
    // as a warning when r.aviso is set and as an error otherwise.
    const mv::Reabertura r = mv::reabrePedido(conn(), p);
    if (!r.reaberto) {
        if (r.aviso)
            fw::Dialogs::warning(QString(), r.mensagem);
        else
            fw::Dialogs::error(QString(), r.mensagem);
        return;
    }
    // idAtendimentoCallcenter stays 0 because no attendance is recorded here, and
    // sequencialPedidoRetomado names the reopened order, which makes the call a resumed one.
    InicioChamada inicio;
    inicio.codigoCliente = m_janela.codigo_cliente;
    inicio.codigoEmpresa = empresa();
    inicio.descNomeCliente = cbEmpresaMinhasVendas->currentData(Qt::UserRole + 2).toString();
    inicio.codigoRepresentante = m_janela.codigoRepresentante;
    inicio.cgc = valor("CGC_CLIENTE").toString().trimmed();
    inicio.cgcMatriz = m_janela.cgc_matriz.trimmed();
    inicio.idEntidade = valor("ID_ENTIDADE_CLIENTE").toDouble();
    // The call's start uses the server clock, not the local one.
    inicio.inicioAtendimento = db::DataHoraServidor(conn());
    inicio.sequencialPedidoRetomado = p.sequencialPedido;
    // After the call window returns, or throws, Recarga reloads the list.
    m_janelas.alterar(m_janela, inicio);
}

} // namespace worklist
