/*
 * Builds the customer-profile panel out of Qt widgets bound to named datasets of one
 * TDMTelemarketing instance. The constructor assembles two tab sets through the cria* builders,
 * each of which returns a finished page: an upper set (credit, receivables, registration, block
 * history, occurrences) and a lower set (last purchases, graphs). Bound texts are DBText widgets
 * given a dataset and a field, and grids are BandedGrid instances given bands, columns and a
 * dataset. After construction the owning window drives the panel: mostraLimite rebinds the six
 * limit figures, atualizaTextos refreshes the bound texts and recolours the balance, and the
 * listarTodasCompras and cancelarPedido callbacks receive the purchase-bar actions. Graphs load
 * lazily: a tab change in either lower tab set calls carregaGraficos, which proceeds only while
 * the graphs page is current and then hands the loaded data to mostraGrafico.
 */
#include "attendance/PainelPerfilCliente.h"

#include "attendance/DBText.h"
#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/BusyCursor.h"
#include "framework/GridStyles.h"
#include "sales/PerfilCliente.h"
#include "sales/TDMTelemarketing.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

using sales::atendimento::Grafico;
using sales::atendimento::PaginaGrafico;

namespace attendance {

namespace {

// Fill colour of every chart bar; mostraGrafico uses a 120% darker shade of it for the bar
// borders.
const QColor kCorBarra(0x2B, 0x5D, 0x9B);
// Colour pintaSaldo gives the balance when it is zero, positive, null or has no current row.
const QColor kNavy(0x00, 0x00, 0x80);

// Colours of the last-purchases rows by their "Situação" text, the first
// matching line wins; the selected row keeps the grid's selection colours.
std::optional<QColor> corSituacao(const QString& situacao)
{
    if (situacao == QLatin1String("Pendente"))
        return QColor(30, 144, 255);
    if (situacao == QLatin1String("Incompleto"))
        return QColor(Qt::red);
    if (situacao == QLatin1String("Em Expedição"))
        return QColor(60, 179, 113);
    if (situacao == QLatin1String("Expedido"))
        return QColor(0, 128, 0);
    if (situacao == QLatin1String("Aprovado"))
        return QColor(Qt::blue);
    if (situacao == QLatin1String("Cancelado"))
        return QColor(140, 0, 140);
    // Unlike the other statuses, this one matches as a substring, so any status text that contains
    // the word, for example "Parcialmente Faturado", also reads black.
    if (situacao.contains(QLatin1String("Faturado")))
        return QColor(Qt::black);
    if (situacao == QLatin1String("Reprovado"))
        return QColor(255, 112, 40);
    // Statuses not listed, and empty text, yield no text colour, so the grid applies no override
    // for them.
    return std::nullopt;
}

// A caption and its bound value on one row of a form.
DBText* campo(QFormLayout* form, const QString& rotulo, const QString& nome, db::ClientDataSet* ds,
              const QString& fieldName, Qt::Alignment alinhamento = Qt::AlignLeft)
{
    auto* t = new DBText;
    t->setObjectName(nome);
    // The caller's horizontal alignment is combined with vertical centring, so right-aligned money
    // figures sit level with their captions.
    t->setAlignment(alinhamento | Qt::AlignVCenter);
    t->setMinimumWidth(110);
    t->setDataField(ds, fieldName);
    form->addRow(rotulo, t);
    // Returned so that callers can keep the widget in a member (dbSaldo, dbCpfCnpj, the limit
    // figures) or adjust it further, for example with a display format or word wrap.
    return t;
}

// Two bound values on one row of a form, the first taking the room
// ("Endereço / Número:").
void campoDuplo(QFormLayout* form, const QString& rotulo, db::ClientDataSet* ds, const QString& nome1,
                const QString& campo1, const QString& nome2, const QString& campo2)
{
    auto* linha = new QHBoxLayout;
    for (const auto& [nome, fieldName] : {std::pair{nome1, campo1}, std::pair{nome2, campo2}}) {
        auto* t = new DBText;
        t->setObjectName(nome);
        t->setDataField(ds, fieldName);
        // Stretch 1 for the first value and 0 for the second lets the street or city take the
        // spare width while the number or state stays at its natural size. The test compares
        // names, so equal names would make both values stretch.
        linha->addWidget(t, nome == nome1 ? 1 : 0);
    }
    form->addRow(rotulo, linha);
}

// Common look of every form in the panel: captions aligned right and vertically centred, and
// fields that grow to the available width.
QFormLayout* novoFormulario()
{
    auto* f = new QFormLayout;
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setHorizontalSpacing(10);
    f->setVerticalSpacing(3);
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return f;
}

// Builds a grid in the shared style. bandas may be empty, as it is for the block, occurrence and
// receivables grids, whose columns then carry band index -1.
fw::BandedGrid* novaGrade(QWidget* parent, const QString& nome, db::ClientDataSet* ds,
                          const std::vector<fw::GridBand>& bandas, const std::vector<fw::GridColumn>& colunas)
{
    auto* g = new fw::BandedGrid(parent);
    g->setObjectName(nome);
    g->setColumns(bandas, colunas);
    g->setDataSet(ds);
    g->setGridStyle(fw::GridStyle::Default2());
    return g;
}

// Placeholder that shares a stacked page with a chart. It starts with the loading message, and
// mostraGrafico can later replace that with the no-invoiced-orders message. Its font is the
// widget's default enlarged by 2 points and made bold.
QLabel* textoPainel(const QString& nome)
{
    auto* l = new QLabel(sales::atendimento::textoCarregandoGrafico());
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() + 2);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #555;"));
    return l;
}

// Empty chart with a hidden legend and Brazilian Portuguese number localisation, so axis labels
// use that locale's separators. Series and axes are added on each load by mostraGrafico.
QChartView* novoGrafico(const QString& nome)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    auto* v = new QChartView(chart);
    v->setObjectName(nome);
    v->setRenderHint(QPainter::Antialiasing);
    return v;
}

} // namespace

PainelPerfilCliente::PainelPerfilCliente(sales::TDMTelemarketing& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("pnlPerfil"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(4);

    PageControlPerfil = new QTabWidget(this);
    PageControlPerfil->setObjectName(QStringLiteral("PageControlPerfil"));
    PageControlPerfil->addTab(criaCreditos(), QStringLiteral("Créditos"));
    PageControlPerfil->addTab(criaTitulos(), QStringLiteral("Títulos a Receber"));
    PageControlPerfil->addTab(criaDadosCadastrais(), QStringLiteral("Dados Cadastrais"));
    // The block and occurrence grids are added as tab pages directly, with no wrapper widget. None
    // of their columns asks for a summary, and their footers are hidden.
    grdBloqueio = novaGrade(this, QStringLiteral("grdBloqueio"), &m_dm.cds(u"Bloqueio"), {},
                            {{QStringLiteral("DATA"), QStringLiteral("Data"), -1, 135},
                             {QStringLiteral("TIPO"), QStringLiteral("Tipo"), -1, 100},
                             {QStringLiteral("MOTIVO"), QStringLiteral("Motivo"), -1, 420},
                             {QStringLiteral("SITUACAO_ANTERIOR"), QStringLiteral("Situação Anterior"), -1, 220},
                             {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), -1, 120}});
    grdBloqueio->setFooterVisible(false);
    PageControlPerfil->addTab(grdBloqueio, QStringLiteral("Crédito/Bloqueio"));
    grdOcorrencias = novaGrade(this, QStringLiteral("grdOcorrencias"), &m_dm.cds(u"Ocorrencias"), {},
                               {{QStringLiteral("DATA"), QStringLiteral("Data"), -1, 135},
                                {QStringLiteral("DESCRICAO_OCORRENCIA"), QStringLiteral("Ocorrência"), -1, 220},
                                {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), -1, 420},
                                {QStringLiteral("NOME_CONTATO"), QStringLiteral("Contato"), -1, 160},
                                {QStringLiteral("TELEFONE"), QStringLiteral("Telefone"), -1, 120}});
    grdOcorrencias->setFooterVisible(false);
    PageControlPerfil->addTab(grdOcorrencias, QStringLiteral("Ocorrências"));
    // Stretch 4 here against 7 for the lower tab set: the lower set gets 7/11 of the spare height.
    v->addWidget(PageControlPerfil, 4);

    PageControlDetalhePerfil = new QTabWidget(this);
    PageControlDetalhePerfil->setObjectName(QStringLiteral("PageControlDetalhePerfil"));
    PageControlDetalhePerfil->addTab(criaUltimasCompras(), QStringLiteral("Últimas Compras"));
    PageControlDetalhePerfil->addTab(criaGraficos(), QStringLiteral("Gráficos (Últimos 12 meses)"));
    v->addWidget(PageControlDetalhePerfil, 7);

    // The graphs are read when their page is shown, never before.
    auto carrega = [this] { carregaGraficos(); };
    // PageControlGraficos is created by criaGraficos earlier in this constructor, so this connect
    // must stay after that call. Switching the lower tab set to "Últimas Compras" also fires
    // carregaGraficos, which then returns at once.
    connect(PageControlDetalhePerfil, &QTabWidget::currentChanged, this, fw::guarded(carrega));
    connect(PageControlGraficos, &QTabWidget::currentChanged, this, fw::guarded(carrega));
}

PainelPerfilCliente::~PainelPerfilCliente() = default;

QWidget* PainelPerfilCliente::criaCreditos()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCreditos"));
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(6, 6, 6, 6);
    h->setSpacing(10);
    // The credit summary on the left and the purchase figures beside it both read DadosCredito.
    // The limit group reads Financeiro until mostraLimite rebinds it.
    db::ClientDataSet* dc = &m_dm.cds(u"DadosCredito");
    const Qt::Alignment dir = Qt::AlignRight;

    grbSituacaoCredito = new QGroupBox(QStringLiteral("Situação de Crédito"), page);
    grbSituacaoCredito->setObjectName(QStringLiteral("grbSituacaoCredito"));
    auto* g = new QGridLayout(grbSituacaoCredito);
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(3);
    auto* esquerda = novoFormulario();
    campo(esquerda, QStringLiteral("Cliente desde:"), QStringLiteral("dbClienteDesde"), dc, QStringLiteral("DATA_CADASTRO"))
        ->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    campo(esquerda, QStringLiteral("Situação:"), QStringLiteral("dbSituacao"), dc, QStringLiteral("SITUACAO_CLIENTE"));
    campo(esquerda, QStringLiteral("Vencido:"), QStringLiteral("dbVencido"), dc, QStringLiteral("VENCIDO"), dir);
    campo(esquerda, QStringLiteral("A vencer:"), QStringLiteral("dbAVencer"), dc, QStringLiteral("A_VENCER"), dir);
    campo(esquerda, QStringLiteral("Vincendo:"), QStringLiteral("dbVincendo"), dc, QStringLiteral("VINCENDO"), dir);
    auto* direita = new QGridLayout;
    direita->setHorizontalSpacing(10);
    direita->setVerticalSpacing(3);
    // Row 0 holds the column headings, so the figure rows start at row 1.
    direita->addWidget(new QLabel(QStringLiteral("Data")), 0, 1, Qt::AlignCenter);
    direita->addWidget(new QLabel(QStringLiteral("Valor")), 0, 2, Qt::AlignRight);
    struct Linha {
        const char* rotulo;
        const char* nome;
        const char* data;
        const char* valor;
    };
    // Each row binds a date field and a value field of DadosCredito, and object names come from
    // nome: "MaiorCompra" gives dbDataMaiorCompra and dbValorMaiorCompra.
    const Linha linhas[] = {{"Maior Compra:", "MaiorCompra", "DATA_MAIOR_COMPRA", "MAIOR_COMPRA"},
                            {"Última Compra:", "UltimaCompra", "DATA_ULTIMA_COMPRA", "ULTIMA_COMPRA"},
                            {"Maior Acúmulo:", "MaiorAcumulo", "DATA_MAIOR_ACUMULO", "MAIOR_ACUMULO"}};
    int r = 1;
    for (const Linha& l : linhas) {
        direita->addWidget(new QLabel(QString::fromUtf8(l.rotulo)), r, 0, Qt::AlignRight);
        auto* d = new DBText;
        d->setObjectName(QStringLiteral("dbData%1").arg(QLatin1String(l.nome)));
        d->setAlignment(Qt::AlignCenter);
        d->setMinimumWidth(90);
        d->setDataField(dc, QString::fromLatin1(l.data));
        auto* val = new DBText;
        val->setObjectName(QStringLiteral("dbValor%1").arg(QLatin1String(l.nome)));
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        val->setMinimumWidth(110);
        val->setDataField(dc, QString::fromLatin1(l.valor));
        direita->addWidget(d, r, 1);
        direita->addWidget(val, r, 2);
        ++r;
    }
    // After the loop r is 4 (1 plus three rows). The average delay therefore takes row 4, with its
    // unit in column 3, and row 5 absorbs the spare height so the rows above stay packed at the
    // top.
    direita->addWidget(new QLabel(QStringLiteral("Média Atraso:")), r, 0, Qt::AlignRight);
    auto* atraso = new DBText;
    atraso->setObjectName(QStringLiteral("dbMediaAtraso"));
    atraso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    atraso->setDataField(dc, QStringLiteral("MEDIA_DIAS_ATRASO"));
    direita->addWidget(atraso, r, 2);
    direita->addWidget(new QLabel(QStringLiteral("dias")), r, 3);
    direita->setRowStretch(r + 1, 1);
    esquerda->setRowWrapPolicy(QFormLayout::DontWrapRows);
    g->addLayout(esquerda, 0, 0, Qt::AlignTop);
    g->addLayout(direita, 0, 1, Qt::AlignTop);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    // Stretches 3 and 2 give the credit summary 3/5 of the page width and the limit group 2/5.
    h->addWidget(grbSituacaoCredito, 3);

    pnlDescricaoLimite = new QGroupBox(QStringLiteral("Limite Crédito - Cliente"), page);
    pnlDescricaoLimite->setObjectName(QStringLiteral("pnlDescricaoLimite"));
    auto* lim = novoFormulario();
    db::ClientDataSet* fin = &m_dm.cds(u"Financeiro");
    // These six figures are kept in members because mostraLimite rebinds them to another dataset
    // and pintaSaldo recolours dbSaldo.
    dbLimiteCredito = campo(lim, QStringLiteral("Limite de Crédito:"), QStringLiteral("dbLimiteCredito"), fin,
                            QStringLiteral("LIMITE_CREDITO"), dir);
    dbLimitePedido = campo(lim, QStringLiteral("Limite p/ Pedido:"), QStringLiteral("dbLimitePedido"), fin,
                           QStringLiteral("LIMITE_PEDIDO"), dir);
    dbPedidosPendentes = campo(lim, QStringLiteral("Pedidos a Faturar:"), QStringLiteral("dbPedidosPendentes"), fin,
                               QStringLiteral("PEDIDOS_PENDENTES"), dir);
    dbSaldo = campo(lim, QStringLiteral("Disponível p/ Compra:"), QStringLiteral("dbSaldo"), fin, QStringLiteral("SALDO"), dir);
    dbLimiteDebito = campo(lim, QStringLiteral("Débito:"), QStringLiteral("dbLimiteDebito"), fin,
                           QStringLiteral("LIMITE_DEBITO"), dir);
    dbUltimoBloqueio = campo(lim, QStringLiteral("Último Bloqueio:"), QStringLiteral("dbUltimoBloqueio"), fin,
                             QStringLiteral("ULTIMO_BLOQUIEO"), dir);
    // The available-for-purchase figure is the one shown in bold; pintaSaldo later sets its
    // colour.
    QFont negrito = dbSaldo->font();
    negrito.setBold(true);
    dbSaldo->setFont(negrito);
    auto* limV = new QVBoxLayout(pnlDescricaoLimite);
    limV->addLayout(lim);
    limV->addStretch();
    // Hidden until mostraAnaliseCredito(true). The stretch added before it keeps the label at the
    // bottom of the group.
    imgAnaliseCredito = new QLabel(QStringLiteral("Crédito analisado por fornecedor externo"), pnlDescricaoLimite);
    imgAnaliseCredito->setObjectName(QStringLiteral("imgAnaliseCredito"));
    imgAnaliseCredito->setStyleSheet(QStringLiteral("color: #2B5D9B; font-style: italic;"));
    imgAnaliseCredito->setVisible(false);
    limV->addWidget(imgAnaliseCredito);
    h->addWidget(pnlDescricaoLimite, 2);
    // Records which dataset the limit figures are currently bound to; mostraLimite updates it on
    // every rebind.
    m_fonteLimite = fin;
    return page;
}

QWidget* PainelPerfilCliente::criaTitulos()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabTitulosReceber"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    auto* filtro = new QGroupBox(QStringLiteral("Filtrar"), page);
    filtro->setObjectName(QStringLiteral("grbFiltrar"));
    auto* fh = new QHBoxLayout(filtro);
    fh->setContentsMargins(8, 2, 8, 2);
    // The two filter boxes are public members, and "Em Aberto" starts checked, so the owner can
    // read them or connect to them.
    cb_Liquidados = new QCheckBox(QStringLiteral("Liquidados"), filtro);
    cb_Liquidados->setObjectName(QStringLiteral("cb_Liquidados"));
    cb_EmAberto = new QCheckBox(QStringLiteral("Em Aberto"), filtro);
    cb_EmAberto->setObjectName(QStringLiteral("cb_EmAberto"));
    cb_EmAberto->setChecked(true);
    fh->addWidget(cb_Liquidados);
    fh->addWidget(cb_EmAberto);
    fh->addStretch();
    v->addWidget(filtro);

    using fw::GridColumn;
    using fw::SummaryKind;
    // Display format shared by the three summed money columns.
    const QString moeda = QStringLiteral("#,0.00");
    // Each entry gives field, caption, band (-1 for none), width and, where needed, a summary
    // flag, summary kind and format. The footer counts the titles and sums Valor, Valor Recebido
    // and Valor Atualizado.
    std::vector<GridColumn> cols{
        {QStringLiteral("TIPO"), QStringLiteral("Tipo"), -1, 40},
        {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), -1, 80},
        {QStringLiteral("CHAVE"), QStringLiteral("Chave"), -1, 60},
        {QStringLiteral("NUMERO_TITULO"), QStringLiteral("Número Título"), -1, 100, true, SummaryKind::Count,
         QStringLiteral("0")},
        {QStringLiteral("NOTA_SAIDA"), QStringLiteral("Nota Fiscal"), -1, 80},
        {QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Vencimento"), -1, 85},
        {QStringLiteral("VALOR"), QStringLiteral("Valor"), -1, 95, true, SummaryKind::Sum, moeda},
        {QStringLiteral("DATA_BAIXA"), QStringLiteral("Data Liquidação"), -1, 105},
        {QStringLiteral("VALOR_RECEBIDO"), QStringLiteral("Valor Recebido"), -1, 105, true, SummaryKind::Sum, moeda},
        {QStringLiteral("VALOR_ATUALIZADO"), QStringLiteral("Valor Atualizado"), -1, 110, true, SummaryKind::Sum, moeda},
        {QStringLiteral("CODIGO_ESPECIE"), QStringLiteral("Esp."), -1, 40},
        {QStringLiteral("DESCRICAO_BAIXA"), QStringLiteral("Tipo Baixa"), -1, 150},
        {QStringLiteral("DATA_DEVOLUCAO"), QStringLiteral("Última Devolução"), -1, 110},
        {QStringLiteral("MOTIVO_DEVOLUCAO"), QStringLiteral("Motivo Devolução"), -1, 220}};
    grdTitulosReceber = novaGrade(page, QStringLiteral("grdTitulosReceber"), &m_dm.cds(u"TitulosReceber"), {}, cols);
    v->addWidget(grdTitulosReceber, 1);
    return page;
}

QWidget* PainelPerfilCliente::criaDadosCadastrais()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabDadosCadastrais"));
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(6, 6, 6, 6);
    h->setSpacing(10);
    // All three groups on this page read the Cliente dataset.
    db::ClientDataSet* c = &m_dm.cds(u"Cliente");

    auto* ident = new QGroupBox(QStringLiteral("Identificação"), page);
    ident->setObjectName(QStringLiteral("grbIdentificacao"));
    auto* fi = novoFormulario();
    // Kept as a member because mostraDocumento later replaces its text with the masked document.
    dbCpfCnpj = campo(fi, QStringLiteral("CPF/CNPJ:"), QStringLiteral("dbCpfCnpj"), c, QStringLiteral("CPF_CNPJ"));
    campo(fi, QStringLiteral("Razão Social:"), QStringLiteral("dbRazaoSocial"), c, QStringLiteral("NOME"));
    campo(fi, QStringLiteral("Fantasia:"), QStringLiteral("dbFantasia"), c, QStringLiteral("FANTASIA"));
    campo(fi, QStringLiteral("Inscrição Estadual:"), QStringLiteral("dbInscricaoEstadual"), c, QStringLiteral("RG_INSCRICAO"));
    campo(fi, QStringLiteral("Inscrição Municipal:"), QStringLiteral("dbInscricaoMunicipal"), c,
          QStringLiteral("INSCRICAO_MUNICIPAL"));
    ident->setLayout(fi);
    h->addWidget(ident, 1);

    auto* end = new QGroupBox(QStringLiteral("Endereço"), page);
    end->setObjectName(QStringLiteral("grbEndereco"));
    auto* fe = novoFormulario();
    campo(fe, QStringLiteral("CEP:"), QStringLiteral("dbCep"), c, QStringLiteral("CEP"));
    campoDuplo(fe, QStringLiteral("Endereço / Número:"), c, QStringLiteral("dbEndereco"), QStringLiteral("ENDERECO"),
               QStringLiteral("dbNumero"), QStringLiteral("NUMERO"));
    campo(fe, QStringLiteral("Bairro:"), QStringLiteral("dbBairro"), c, QStringLiteral("BAIRRO"));
    campoDuplo(fe, QStringLiteral("Cidade / UF:"), c, QStringLiteral("dbCidade"), QStringLiteral("CIDADE"),
               QStringLiteral("dbUf"), QStringLiteral("UF"));
    // The billing address can be long, so it wraps rather than widening the form.
    DBText* cobranca = campo(fe, QStringLiteral("Cobrança:"), QStringLiteral("dbCobranca"), c, QStringLiteral("COBRANCA"));
    cobranca->setWordWrap(true);
    end->setLayout(fe);
    // Stretches 1, 2 and 1 give the address group half of the page width.
    h->addWidget(end, 2);

    auto* contato = new QGroupBox(QStringLiteral("Contato"), page);
    contato->setObjectName(QStringLiteral("grbContato"));
    auto* fc = novoFormulario();
    campo(fc, QStringLiteral("Telefone:"), QStringLiteral("dbFone"), c, QStringLiteral("FONE"));
    campo(fc, QStringLiteral("Fax:"), QStringLiteral("dbFax"), c, QStringLiteral("FAX"));
    campo(fc, QStringLiteral("Celular:"), QStringLiteral("dbCelular"), c, QStringLiteral("CELULAR"));
    campo(fc, QStringLiteral("E-mail:"), QStringLiteral("dbEmail"), c, QStringLiteral("E_MAIL"));
    campo(fc, QStringLiteral("Contato:"), QStringLiteral("dbContato"), c, QStringLiteral("CONTATO"));
    contato->setLayout(fc);
    h->addWidget(contato, 1);
    return page;
}

QWidget* PainelPerfilCliente::criaUltimasCompras()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabUltimasCompras"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    // Initial title; setQuantidadeUltimasCompras replaces it, for example after "Listar Todas as
    // Compras".
    grbUltimasCompras = new QGroupBox(QStringLiteral("10 Últimas Compras"), page);
    grbUltimasCompras->setObjectName(QStringLiteral("grbUltimasCompras"));
    auto* gv = new QVBoxLayout(grbUltimasCompras);
    gv->setContentsMargins(4, 2, 4, 4);
    auto* barra = new QHBoxLayout;
    auto* rotulo = new QLabel(QStringLiteral("Descrição Produto:"), grbUltimasCompras);
    edtDescricao = new QLineEdit(grbUltimasCompras);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setClearButtonEnabled(true);
    edtDescricao->setMaximumWidth(320);
    rotulo->setBuddy(edtDescricao);
    b_ultimasCompras = new QToolButton(grbUltimasCompras);
    b_ultimasCompras->setObjectName(QStringLiteral("b_ultimasCompras"));
    b_ultimasCompras->setText(QStringLiteral("Listar Todas as Compras"));
    b_ultimasCompras->setToolTip(QStringLiteral("Listar Todas as Compras"));
    // With NoFocus, clicking these buttons does not take focus away from the description filter.
    b_ultimasCompras->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(rotulo);
    barra->addWidget(edtDescricao);
    btnCancelarPedidos = new QToolButton(grbUltimasCompras);
    btnCancelarPedidos->setObjectName(QStringLiteral("btnCancelarPedidos"));
    btnCancelarPedidos->setText(QStringLiteral("Cancelar Pedidos"));
    btnCancelarPedidos->setToolTip(QStringLiteral("Cancelar Pedidos"));
    btnCancelarPedidos->setFocusPolicy(Qt::NoFocus);
    // Stays hidden until setCancelarPedido receives a non-empty action.
    btnCancelarPedidos->setVisible(false);
    barra->addStretch();
    barra->addWidget(b_ultimasCompras);
    barra->addWidget(btnCancelarPedidos);
    gv->addLayout(barra);

    using fw::GridColumn;
    using fw::SummaryKind;
    // The columns below refer to these bands by index: 0 Pedido, 1 Cortes, 2 Situação.
    const std::vector<fw::GridBand> bandas{{QStringLiteral("Pedido")}, {QStringLiteral("Cortes")},
                                           {QStringLiteral("Situação")}};
    std::vector<GridColumn> cols{
        {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 0, 78},
        {QStringLiteral("DATA_ENTREGA"), QStringLiteral("Entrega"), 0, 78},
        {QStringLiteral("Pedido"), QStringLiteral("Pedido"), 0, 60},
        {QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Cod. Produto"), 0, 80},
        {QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("Descrição"), 0, 230},
        {QStringLiteral("QUANTIDADE_EXIBICAO"), QStringLiteral("Quantidade"), 0, 75, true, SummaryKind::Sum,
         QStringLiteral("#,##0.##")},
        {QStringLiteral("PESO_EXIBICAO"), QStringLiteral("Peso"), 0, 80, true, SummaryKind::Sum, QStringLiteral("#,###0.000")},
        {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("Unitário"), 0, 75},
        {QStringLiteral("VALOR_TOTAL"), QStringLiteral("Total"), 0, 90, true, SummaryKind::Sum, QStringLiteral("#,##0.00")},
        {QStringLiteral("QUANTIDADE_ORIGINAL"), QStringLiteral("Qtde Original"), 0, 90},
        {QStringLiteral("TIPO_UNIDADE_MEDIDA"), QStringLiteral("Und."), 0, 60},
        {QStringLiteral("QTDE_CORTE_NULO"), QStringLiteral("Quantidade"), 1, 75, true, SummaryKind::Sum,
         QStringLiteral("#,##0")},
        {QStringLiteral("PESO_CORTE_NULO"), QStringLiteral("Peso"), 1, 75, true, SummaryKind::Sum,
         QStringLiteral("#,###0.000")},
        {QStringLiteral("CONDICAO_PAGAMENTO"), QStringLiteral("Condição de Pagamento"), 2, 150},
        {QStringLiteral("Situação"), QStringLiteral("Situação"), 2, 160},
        {QStringLiteral("Situação Aprovação"), QStringLiteral("Situação Aprovação"), 2, 120},
        {QStringLiteral("DESCRICAO_CATEGORIA"), QStringLiteral("Descrição Categoria"), 2, 140},
        {QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("Romaneio"), 2, 70},
        {QStringLiteral("TELEMARKETING"), QStringLiteral("Telemarketing"), 2, 90}};
    db::ClientDataSet* compras = &m_dm.cds(u"UltimasCompras");
    cxdbUltimasCompras = novaGrade(grbUltimasCompras, QStringLiteral("cxdbUltimasCompras"), compras, bandas, cols);
    // Must match the position of "Cortes" in bandas above. It is a public member so the owner can
    // address that band.
    bandaCortes = 1;
    // Runs for each cell and looks up the Situação column on every call, so it follows the
    // dataset's current field layout. It returns empty colours when that field is absent or the
    // row is at or past recordCount.
    cxdbUltimasCompras->setCellColors([this, compras](int row, int) {
        fw::CellColors c;
        const int col = compras->fieldIndex(u"Situação");
        if (col >= 0 && row < compras->recordCount())
            c.text = corSituacao(compras->text(row, col));
        return c;
    });
    gv->addWidget(cxdbUltimasCompras, 1);
    v->addWidget(grbUltimasCompras);

    // Every edit of the text refilters the grid through filtraDescricao.
    connect(edtDescricao, &QLineEdit::textChanged, this, fw::guarded([this](const QString& t) { filtraDescricao(t); }));
    // Clearing the edit first also clears the filter through textChanged. The owner then reloads
    // every purchase, if it set the callback, and the title is set for a count of 0, which gives
    // the plain "Últimas Compras".
    connect(b_ultimasCompras, &QToolButton::clicked, this, fw::guarded([this] {
                edtDescricao->clear();
                if (listarTodasCompras)
                    listarTodasCompras();
                setQuantidadeUltimasCompras(0);
            }));
    // Does nothing unless an action is set, the dataset has a SEQUENCIAL_PEDIDO field, the dataset
    // is open and a row is current. The order number is handed over as a double converted from the
    // field value.
    connect(btnCancelarPedidos, &QToolButton::clicked, this, fw::guarded([this, compras] {
                const int col = compras->fieldIndex(u"SEQUENCIAL_PEDIDO");
                if (cancelarPedido && col >= 0 && compras->isActive() && compras->currentRow() >= 0)
                    cancelarPedido(compras->value(compras->currentRow(), col).toDouble());
            }));
    return page;
}

QWidget* PainelPerfilCliente::criaGraficos()
{
    // Created without a parent; the constructor adds it as a page of PageControlDetalhePerfil,
    // which then takes it over.
    PageControlGraficos = new QTabWidget;
    PageControlGraficos->setObjectName(QStringLiteral("PageControlGraficos"));
    struct Pagina {
        const char* titulo;
        const char* pagina;
        const char* grafico;
        const char* painel;
        QChartView** chart;
        QLabel** texto;
    };
    // carregaGraficos casts the tab index straight to PaginaGrafico, so this tab order has to
    // match that enum's values.
    const Pagina paginas[] = {
        {"Faturamento / Mês (R$)", "tabFaturamento", "ChartFaturamento", "pnlGraficoFaturamento", &ChartFaturamento,
         &pnlGraficoFaturamento},
        {"Faturamento / Mês (KG)", "tabFaturamentoKG", "ChartFaturamentoKG", "pnlGraficoFaturamentoKG",
         &ChartFaturamentoKG, &pnlGraficoFaturamentoKG},
        {"Produtos mais vendidos", "tabProdutos", "ChartProdutos", "pnlGraficoProdutos", &ChartProdutos,
         &pnlGraficoProdutos}};
    for (const Pagina& p : paginas) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(p.pagina));
        // Each page stacks the placeholder text and the chart so that only one shows at a time,
        // starting with the text.
        auto* stack = new QStackedLayout(page);
        *p.texto = textoPainel(QString::fromLatin1(p.painel));
        *p.chart = novoGrafico(QString::fromLatin1(p.grafico));
        stack->addWidget(*p.texto);
        stack->addWidget(*p.chart);
        stack->setCurrentWidget(*p.texto);
        PageControlGraficos->addTab(page, QString::fromUtf8(p.titulo));
    }
    return PageControlGraficos;
}

void PainelPerfilCliente::mostraLimite(const sales::atendimento::PainelLimite& painel)
{
    pnlDescricaoLimite->setTitle(painel.titulo);
    // Reads FinanceiroRede when the limit comes from the customer's network, and the customer's
    // own Financeiro otherwise.
    db::ClientDataSet* fonte = &m_dm.cds(painel.origem == sales::atendimento::OrigemLimite::Rede ? u"FinanceiroRede"
                                                                                                : u"Financeiro");
    m_fonteLimite = fonte;
    // The same six field names are bound whichever source is chosen; only the dataset changes.
    const std::pair<DBText*, const char*> campos[] = {
        {dbLimiteCredito, "LIMITE_CREDITO"}, {dbLimitePedido, "LIMITE_PEDIDO"}, {dbPedidosPendentes, "PEDIDOS_PENDENTES"},
        {dbSaldo, "SALDO"},                  {dbLimiteDebito, "LIMITE_DEBITO"}, {dbUltimoBloqueio, "ULTIMO_BLOQUIEO"}};
    for (const auto& [texto, campoNome] : campos)
        texto->setDataField(fonte, QString::fromLatin1(campoNome));
    // The balance is recoloured because its sign may differ in the new source.
    pintaSaldo();
}

void PainelPerfilCliente::pintaSaldo()
{
    // A negative amount available reads in red, any other in navy.
    const db::Field* f = dbSaldo->link().field();
    // Reads the bound field rather than the displayed text. No field, no current row or a null
    // value all count as not negative, so an empty dataset shows navy.
    const bool negativo = f && f->dataSet().currentRow() >= 0 && !f->isNull() && f->asDouble() < 0;
    QPalette p = dbSaldo->palette();
    p.setColor(QPalette::WindowText, negativo ? QColor(Qt::red) : kNavy);
    dbSaldo->setPalette(p);
}

void PainelPerfilCliente::mostraAnaliseCredito(bool visivel)
{
    imgAnaliseCredito->setVisible(visivel);
}

void PainelPerfilCliente::setQuantidadeUltimasCompras(int quantidade)
{
    grbUltimasCompras->setTitle(sales::perfil::tituloUltimasCompras(quantidade));
}

// Storing the action through this method keeps the button visible exactly when the callback is
// non-empty. Assigning the public cancelarPedido member directly would leave the button's
// visibility unchanged.
void PainelPerfilCliente::setCancelarPedido(std::function<void(double)> acao)
{
    cancelarPedido = std::move(acao);
    btnCancelarPedidos->setVisible(bool(cancelarPedido));
}

void PainelPerfilCliente::mostraDocumento(const QString& mascara)
{
    // Refreshes from the field first, so with an empty mask, no current row or a null value the
    // text stays as the refresh leaves it.
    dbCpfCnpj->refresh();
    const db::Field* f = dbCpfCnpj->link().field();
    // The stored value is trimmed before masking, so padding spaces in the field do not shift the
    // mask.
    if (!mascara.isEmpty() && f && f->dataSet().currentRow() >= 0 && !f->isNull())
        dbCpfCnpj->setFixedText(sales::perfil::aplicaMascara(mascara, f->asString().trimmed()));
}

void PainelPerfilCliente::atualizaTextos()
{
    refreshTexts(this);
    // The balance colour is recomputed after the refresh because the underlying value may have
    // changed with it.
    pintaSaldo();
}

void PainelPerfilCliente::filtraDescricao(const QString& texto)
{
    // "0" means no filter, as an empty text does.
    const QString t = texto.trimmed() == QLatin1String("0") ? QString() : texto;
    // Skipped when the grid has no dataset or the dataset is not open. The filter is a contains
    // match on DESCRICAO_PRODUTO, so typing "ARROZ" keeps the rows whose description includes that
    // text.
    if (cxdbUltimasCompras->dataSet() && cxdbUltimasCompras->dataSet()->isActive())
        cxdbUltimasCompras->setFieldFilter(QStringLiteral("DESCRICAO_PRODUTO"), fw::BandedGrid::FieldMatch::Contains, t);
}

bool PainelPerfilCliente::graficosVisiveis() const
{
    // Index 1 is "Gráficos (Últimos 12 meses)", the second tab the constructor adds to the lower
    // set.
    return PageControlDetalhePerfil->currentIndex() == 1;
}

void PainelPerfilCliente::carregaGraficos()
{
    if (!graficosVisiveis())
        return;
    // The current tab index picks both the page's placeholder text and its chart view below; any
    // index other than the two billing pages falls through to Produtos.
    const auto pagina = static_cast<PaginaGrafico>(PageControlGraficos->currentIndex());
    QLabel* texto = pagina == PaginaGrafico::FaturamentoValor  ? pnlGraficoFaturamento
                    : pagina == PaginaGrafico::FaturamentoPeso ? pnlGraficoFaturamentoKG
                                                                : pnlGraficoProdutos;
    QChartView* view = pagina == PaginaGrafico::FaturamentoValor  ? ChartFaturamento
                       : pagina == PaginaGrafico::FaturamentoPeso ? ChartFaturamentoKG
                                                                   : ChartProdutos;
    // The old series are removed and the loading text is brought to the front before the load, so
    // no stale chart shows meanwhile. repaint draws the label at once instead of waiting for the
    // event loop, which the synchronous load below would hold up.
    view->chart()->removeAllSeries();
    texto->setText(sales::atendimento::textoCarregandoGrafico());
    static_cast<QStackedLayout*>(texto->parentWidget()->layout())->setCurrentWidget(texto);
    texto->repaint();
    // The busy cursor lasts until the function returns, covering both the data read and the chart
    // build.
    fw::BusyCursor busy;
    // m_empresaGraficos is 0 until setEmpresaGraficos is called.
    mostraGrafico(pagina, sales::atendimento::carregaGrafico(m_dm, pagina, m_empresaGraficos));
}

void PainelPerfilCliente::mostraGrafico(PaginaGrafico pagina, const Grafico& g)
{
    QLabel* texto = pagina == PaginaGrafico::FaturamentoValor  ? pnlGraficoFaturamento
                    : pagina == PaginaGrafico::FaturamentoPeso ? pnlGraficoFaturamentoKG
                                                                : pnlGraficoProdutos;
    QChartView* view = pagina == PaginaGrafico::FaturamentoValor  ? ChartFaturamento
                       : pagina == PaginaGrafico::FaturamentoPeso ? ChartFaturamentoKG
                                                                   : ChartProdutos;
    // The text's parent is the page built in criaGraficos, whose layout is a QStackedLayout; this
    // cast depends on that structure.
    auto* stack = static_cast<QStackedLayout*>(texto->parentWidget()->layout());
    // When the graph is not visible, the chart stays empty, as carregaGraficos left it, and the
    // no-invoiced-orders text is shown instead.
    if (!g.visivel) {
        texto->setText(sales::atendimento::textoSemPedidosFaturados());
        stack->setCurrentWidget(texto);
        return;
    }
    QChart* chart = view->chart();
    // Only axes are removed here, because carregaGraficos has already removed the series; calling
    // this method without that step would stack a new series on top of the old one.
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a);
    auto* set = new QBarSet(QString());
    set->setColor(kCorBarra);
    set->setBorderColor(kCorBarra.darker(120));
    QStringList categorias;
    const bool horizontal = pagina == PaginaGrafico::Produtos;
    // Horizontal bars are drawn from the bottom: the best seller goes last.
    QList<sales::atendimento::Barra> barras = g.barras;
    if (horizontal)
        std::reverse(barras.begin(), barras.end());
    // Largest bar value, starting from 0. For example, bars of 800, 1200 and 950 give maximo 1200
    // and an axis range of 0 to 1320 before applyNiceNumbers rounds it.
    double maximo = 0;
    for (const auto& b : barras) {
        *set << b.valor;
        categorias << b.rotulo;
        maximo = std::max(maximo, b.valor);
    }
    // Produtos uses horizontal bars with the categories on the left; both billing pages use
    // vertical bars with the categories along the bottom.
    QAbstractBarSeries* serie = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                           : static_cast<QAbstractBarSeries*>(new QBarSeries);
    serie->append(set);
    serie->setBarWidth(0.7);
    chart->addSeries(serie);
    auto* eixoCategorias = new QBarCategoryAxis;
    eixoCategorias->append(categorias);
    auto* eixoValores = new QValueAxis;
    eixoValores->setRange(0, maximo * 1.1);
    // %.0f prints whole numbers, and the chart's localisation applies the Brazilian separators.
    eixoValores->setLabelFormat(QStringLiteral("%.0f"));
    eixoValores->applyNiceNumbers();
    if (horizontal) {
        eixoCategorias->setTitleText(QStringLiteral("Produtos"));
        eixoValores->setTitleText(QStringLiteral("KG"));
        chart->addAxis(eixoCategorias, Qt::AlignLeft);
        chart->addAxis(eixoValores, Qt::AlignBottom);
    } else {
        // Vertical pages are titled by unit: R$ for FaturamentoValor and KG for FaturamentoPeso.
        eixoValores->setTitleText(pagina == PaginaGrafico::FaturamentoValor ? QStringLiteral("R$") : QStringLiteral("KG"));
        chart->addAxis(eixoCategorias, Qt::AlignBottom);
        chart->addAxis(eixoValores, Qt::AlignLeft);
    }
    // A series maps onto an axis only when it is attached after both have been added to the chart,
    // hence this order.
    serie->attachAxis(eixoCategorias);
    serie->attachAxis(eixoValores);
    // The chart replaces the loading text only once data has been drawn.
    stack->setCurrentWidget(view);
}

} // namespace attendance
