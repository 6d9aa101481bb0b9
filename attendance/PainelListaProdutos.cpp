/*
 * Builds the product list panel of a call and connects its controls to the rules in sales::lista.
 * Toggling any of the seven boxes asks the rules for the new box state and whether to filter now
 * or through the debounce timer. Filtering stores the visible products in m_visiveis, the search
 * stores m_busca, and aplicaFiltroGrade combines both into one grid predicate. The grid's columns
 * are mirrored by two vectors indexed by grid column, which the colour callback reads at paint
 * time. Adding a product runs validaQtdePretendida and then the window's incluirProduto callback,
 * and cancels pending edits if that callback throws.
 */
#include "attendance/PainelListaProdutos.h"

#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/BandedGrid.h"
#include "framework/DebounceTimer.h"
#include "framework/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcListaProdutos, "velno.attendance.productlist")

using namespace sales::lista;

namespace attendance {

namespace {

// Header and cell colours of the bands that stand out.
const QColor kAmarelo(0xFF, 0xFF, 0x00);
const QColor kAmareloClaro(0xFF, 0xFF, 0xE1);
const QColor kAzulCabecalho(0x00, 0x00, 0xFF);
const QColor kAzulClaro(0xDC, 0xEB, 0xFF);
const QColor kVermelhoCabecalho(0xFF, 0x00, 0x00);
const QColor kVermelhoClaro(0xFF, 0xE1, 0xE1);
// The tier of the desired quantity.
const QColor kDestaqueFaixa(255, 255, 179);
// The "Pedido" cells are dark, so that the yellow of a quantity in the
// order stands out and the grey of the others stays quiet.
const QColor kFundoPedido(0x50, 0x50, 0x50);

// Maps the rules' colour enum to a QColor, used for both the cell colours and the legend labels. A
// value outside the enum falls through to a default-constructed, invalid QColor.
QColor cor(Cor c)
{
    switch (c) {
    case Cor::Preto: return QColor(0x00, 0x00, 0x00);
    case Cor::Vermelho: return QColor(0xFF, 0x00, 0x00);
    case Cor::Verde: return QColor(0x00, 0x80, 0x00);
    case Cor::Azul: return QColor(0x00, 0x00, 0xFF);
    case Cor::Amarelo: return QColor(0xFF, 0xFF, 0x00);
    case Cor::Cinza: return QColor(0x80, 0x80, 0x80);
    case Cor::Branco: return QColor(0xFF, 0xFF, 0xFF);
    case Cor::AzulEscuro: return QColor(10, 36, 106);
    }
    return {};
}

// The selected row takes its colours from the cell as well: the colour
// rule decides them for every cell, including the "Pedido" cells whose text
// vanishes into the background.
class DelegateLista : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Without this, a selected row would use the style's highlight colours. Here the cell's own
    // foreground and background brushes replace HighlightedText and Highlight. Where a role gives
    // no brush, the palette's value is kept.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant texto = index.data(Qt::ForegroundRole);
        if (texto.canConvert<QBrush>())
            option->palette.setBrush(QPalette::HighlightedText, texto.value<QBrush>());
        const QVariant fundo = index.data(Qt::BackgroundRole);
        if (fundo.canConvert<QBrush>())
            option->palette.setBrush(QPalette::Highlight, fundo.value<QBrush>());
    }
};

// The object name is set from `nome`, which the constructor passes as the same text as the
// member's name.
QCheckBox* caixa(QWidget* parent, const char* nome, const QString& texto)
{
    auto* c = new QCheckBox(texto, parent);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

// Both the main Return key and the keypad Enter key count as Enter.
bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// The base popup closes first, then fechado is emitted whether or not an item was picked. The
// footer uses it to clear and focus the search box.
void SeletorCampoBusca::hidePopup()
{
    QComboBox::hidePopup();
    emit fechado();
}

PainelListaProdutos::PainelListaProdutos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PainelListaProdutos"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);

    // The filter boxes, in the order the filter file keeps them.
    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(14);
    ckbTodosProdutos = caixa(this, "ckbTodosProdutos", QStringLiteral("TODOS"));
    ckbFiltroPedidoAtual = caixa(this, "ckbFiltroPedidoAtual", QStringLiteral("Pedido Atual"));
    ckbFiltroUltimaCompra = caixa(this, "ckbFiltroUltimaCompra", QStringLiteral("Ultima Compra"));
    ckbFiltroJaComprados = caixa(this, "ckbFiltroJaComprados", QStringLiteral("Já Comprados"));
    ckbFiltroNuncaComprados = caixa(this, "ckbFiltroNuncaComprados", QStringLiteral("Nunca Comprados"));
    ckbFiltroPromocoes = caixa(this, "ckbFiltroPromocoes", QStringLiteral("Promoções"));
    ckbFiltroCortes = caixa(this, "ckbFiltroCortes", QStringLiteral("Cortes"));
    // The order of this list must match the sales::lista::Caixa enum. The loop below casts each
    // index to Caixa, and estadoFiltros stores box i in marcada[i].
    m_caixas = {ckbTodosProdutos,        ckbFiltroPedidoAtual, ckbFiltroUltimaCompra, ckbFiltroJaComprados,
                ckbFiltroNuncaComprados, ckbFiltroPromocoes,   ckbFiltroCortes};
    ckbTodosProdutos->setChecked(true);
    for (int i = 0; i < m_caixas.size(); ++i) {
        filtros->addWidget(m_caixas[i]);
        // The state is what matters, however it changed (mouse, keyboard,
        // code); the automatic changes are made with the signals blocked.
        connect(m_caixas[i], &QCheckBox::toggled, this, fw::guarded([this, i] { caixaAlterada(static_cast<Caixa>(i)); }));
    }
    filtros->addStretch();
    v->addLayout(filtros);

    // caixaAlterada may defer filtering to this timer, and filtraProdutos stops it when filtering
    // runs directly.
    tmrFiltro = new fw::DebounceTimer(kPausaFiltroMs, [this] { filtraProdutos(); }, this);
    tmrFiltro->setObjectName(QStringLiteral("tmrFiltro"));

    // The grid must exist before the footer. The footer's search signals lead to
    // aplicaFiltroGrade, which calls setGridFilter on grdConsultaPrecos.
    criaGrade();
    v->addWidget(grdConsultaPrecos, 1);
    v->addWidget(criaRodape());
}

PainelListaProdutos::~PainelListaProdutos()
{
    // Detaches the list so the grid no longer refers to a dataset this panel was handed but does
    // not own.
    grdConsultaPrecos->setDataSet(nullptr);
}

void PainelListaProdutos::criaGrade()
{
    grdConsultaPrecos = new fw::BandedGrid(this);
    grdConsultaPrecos->setObjectName(QStringLiteral("grdConsultaPrecos"));
    grdConsultaPrecos->setItemDelegate(new DelegateLista(grdConsultaPrecos));
    grdConsultaPrecos->setFooterVisible(false);
    grdConsultaPrecos->setTabKeyNavigation(true);

    // Each call appends a band and returns its index in push order, so Promoção is 0, Pedido 1,
    // Preços por Volume 2, and so on. Those indices are what setBandColors and setBandVisible
    // take.
    std::vector<fw::GridBand> bandas;
    auto banda = [&](const QString& titulo) {
        bandas.push_back({titulo});
        return int(bandas.size()) - 1;
    };
    bandaPromocao = banda(QStringLiteral("Promoção"));
    bandaPedido = banda(QStringLiteral("Pedido"));
    bandaFaixas = banda(QStringLiteral("Preços por Volume"));
    bandaUltimaCompra = banda(QStringLiteral("Ultima Compra"));
    bandaEstoque = banda(QStringLiteral("Estoque Disponível"));
    bandaCortes = banda(QStringLiteral("Cortes"));

    std::vector<fw::GridColumn> colunas;
    // Every column, hidden ones included, must be added through this lambda. It keeps
    // m_tipoColuna[n] and m_faixaColuna[n] aligned with grid column n, which coresCelula relies
    // on.
    auto coluna = [&](const char* campo, const QString& titulo, int b, int largura, Coluna tipo, bool visivel = true,
                      int faixa = 0) {
        colunas.push_back({QString::fromLatin1(campo), titulo, b, largura, visivel});
        m_tipoColuna.push_back(tipo);
        m_faixaColuna.push_back(faixa);
    };
    coluna("NOME_TABELA", QStringLiteral("Tabela de Preço"), -1, 120, Coluna::Comum, false);
    coluna("CODIGO_PRODUTO", QStringLiteral("Produto"), -1, 60, Coluna::Comum);
    coluna("DESCRICAO", QStringLiteral("Descrição"), -1, 240, Coluna::Comum);
    coluna("LINHA", QStringLiteral("Linha"), -1, 90, Coluna::Comum);
    coluna("PRECO", QStringLiteral("Preço"), -1, 78, Coluna::Comum);
    coluna("CODIGO_UNIDADE_MEDIDA", QStringLiteral("Und."), -1, 38, Coluna::Comum);
    coluna("SEQUENCIAL_CONDICAO", QString(), -1, 40, Coluna::Comum, false);
    coluna("PRECO_PROMOCIONAL", QStringLiteral("Valor"), bandaPromocao, 72, Coluna::Comum);
    coluna("VALIDADE_PROMOCAO", QStringLiteral("Validade"), bandaPromocao, 74, Coluna::Comum);
    coluna("QUANTIDADE", QStringLiteral("Qtde"), bandaPedido, 52, Coluna::Pedido);
    coluna("UNIDADE_MEDIDA_PEDIDO", QStringLiteral("Volumes"), bandaPedido, 56, Coluna::Pedido);
    // Adds columns PRECO_FAIXA1 to PRECO_FAIXA<kFaixas>, each tagged with its tier number n so its
    // cells can be matched against m_faixaDestacada. The temporary Latin-1 buffer lives until the
    // call returns, and the lambda copies it into a QString.
    for (int n = 1; n <= kFaixas; ++n)
        coluna(QStringLiteral("PRECO_FAIXA%1").arg(n).toLatin1().constData(), nomeColunaFaixa(n), bandaFaixas, 96,
               Coluna::Faixa, true, n);
    coluna("PESO_ITEM_ULTIMA", QStringLiteral("Qtde"), bandaUltimaCompra, 70, Coluna::UltimaCompra);
    coluna("QUANTIDADE_ITEM_ULTIMA", QStringLiteral("Volumes"), bandaUltimaCompra, 58, Coluna::UltimaCompra);
    coluna("PESO_DISPONIVEL_PRODUCAO", QStringLiteral("Qtde"), bandaEstoque, 86, Coluna::Estoque);
    coluna("QTDE_DISPONIVEL_PRODUCAO", QStringLiteral("Volumes"), bandaEstoque, 66, Coluna::Estoque);
    coluna("QTDE_CORTE_PESO", QStringLiteral("Qtde"), bandaCortes, 62, Coluna::Cortes);
    coluna("QTDE_CORTE_CAIXA", QStringLiteral("Volumes"), bandaCortes, 58, Coluna::Cortes);
    grdConsultaPrecos->setColumns(bandas, colunas);
    grdConsultaPrecos->setBandColors(bandaUltimaCompra, kAmarelo, Qt::black);
    grdConsultaPrecos->setBandColors(bandaEstoque, kAzulCabecalho, Qt::white, true);
    grdConsultaPrecos->setBandColors(bandaCortes, kVermelhoCabecalho, Qt::white, true);
    // Until a table says otherwise: one price, no tiers, no cuts.
    grdConsultaPrecos->setBandVisible(bandaFaixas, false);
    grdConsultaPrecos->setBandVisible(bandaCortes, false);
    grdConsultaPrecos->setCellColors([this](int linha, int col) { return coresCelula(linha, col); });

    // The filter turns Escape and Enter on the grid into focus moves and product adds (see
    // eventFilter).
    grdConsultaPrecos->installEventFilter(this);
    connect(grdConsultaPrecos, &QAbstractItemView::doubleClicked, this, fw::guarded([this] { incluiProdutoDaGrade(); }));
}

QWidget* PainelListaProdutos::criaRodape()
{
    auto* rodape = new QWidget(this);
    rodape->setObjectName(QStringLiteral("pnlLegendaPesquisa"));
    auto* h = new QHBoxLayout(rodape);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(14);
    struct Legenda {
        const char* nome;
        const char* texto;
        Cor cor;
    };
    // The legend colours go through the same cor() mapping as the cell text, so each label shows a
    // colour the rows use.
    for (const Legenda& l : {Legenda{"lblLegendaDisponivel", "Disponível", Cor::Preto},
                             Legenda{"lblLegendaNaoDisponivel", "Não Disponível", Cor::Vermelho},
                             Legenda{"lblLegendaPromocao", "Em Promoção", Cor::Verde},
                             Legenda{"lblLegendaPedidoAtual", "Adicionado ao Pedido Atual", Cor::Azul}}) {
        auto* lbl = new QLabel(QString::fromUtf8(l.texto), rodape);
        lbl->setObjectName(QString::fromLatin1(l.nome));
        lbl->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cor(l.cor).name()));
        h->addWidget(lbl);
    }
    h->addStretch();
    cbxCampoPesquisa = new SeletorCampoBusca(rodape);
    cbxCampoPesquisa->setObjectName(QStringLiteral("cbxCampoPesquisa"));
    cbxCampoPesquisa->addItems({QStringLiteral("Código"), QStringLiteral("Descrição")});
    // Description is the default field; buscaAlterada treats index 0 as the code and any other
    // index as the description.
    cbxCampoPesquisa->setCurrentIndex(1);
    h->addWidget(cbxCampoPesquisa);
    edtPesquisa = new QLineEdit(rodape);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setMinimumWidth(200);
    edtPesquisa->installEventFilter(this);
    h->addWidget(edtPesquisa);

    // What is typed is upper case.
    connect(edtPesquisa, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculas = texto.toUpper();
        if (maiusculas == texto)
            return;
        const int cursor = edtPesquisa->cursorPosition();
        edtPesquisa->setText(maiusculas);
        edtPesquisa->setCursorPosition(std::min(cursor, int(maiusculas.size())));
    });
    connect(edtPesquisa, &QLineEdit::textChanged, this, fw::guarded([this] { buscaAlterada(); }));
    // Switching the field re-runs the search on the same text.
    connect(cbxCampoPesquisa, &QComboBox::currentIndexChanged, this, fw::guarded([this] { buscaAlterada(); }));
    // Closing the selector starts a new search.
    connect(cbxCampoPesquisa, &SeletorCampoBusca::fechado, this, [this] {
        edtPesquisa->clear();
        edtPesquisa->setFocus();
    });
    return rodape;
}

// ---------------------------------------------------------------- the list

void PainelListaProdutos::setLista(db::ClientDataSet* lista)
{
    // Only reapplies the current predicate to the new dataset. The tier setup and box filtering
    // come from listaAberta, the list's open handler.
    grdConsultaPrecos->setDataSet(lista);
    aplicaFiltroGrade();
}

db::ClientDataSet* PainelListaProdutos::lista() const
{
    return grdConsultaPrecos->dataSet();
}

void PainelListaProdutos::setLeitorComprados(LeProdutosComprados le)
{
    m_filtro.setLeitor(std::move(le));
}

void PainelListaProdutos::esqueceComprados()
{
    m_filtro.esqueceComprados();
}

void PainelListaProdutos::listaAberta()
{
    db::ClientDataSet* ds = lista();
    if (!ds)
        return;
    // The table's tiers from its first row; the list's filter is not
    // touched for that.
    m_faixas = configuraFaixas(*ds);
    // The single price column shows only when the table does not price by volume, and the tier
    // band shows only when it does. Each tier column takes its visibility, and when shown its
    // caption, from m_faixas.
    grdConsultaPrecos->setColumnVisible(QStringLiteral("PRECO"), !m_faixas.porVolume);
    for (int n = 1; n <= kFaixas; ++n) {
        const auto i = std::size_t(n - 1);
        const QString campo = QStringLiteral("PRECO_FAIXA%1").arg(n);
        grdConsultaPrecos->setColumnVisible(campo, m_faixas.visivel[i]);
        if (m_faixas.visivel[i])
            grdConsultaPrecos->setColumnCaption(campo, m_faixas.titulo[i]);
    }
    grdConsultaPrecos->setBandVisible(bandaFaixas, m_faixas.porVolume);
    // The tiers may have changed, so the highlight is recomputed; it repaints only if the
    // highlighted tier differs.
    atualizaDestaqueFaixa();
    // The boxes' criteria are the new rows' (another table has other
    // promotions); TODOS needs no filtering.
    if (!estadoFiltros()[Caixa::Todos])
        filtraProdutos();
}

// ---------------------------------------------------------------- filter boxes

EstadoFiltros PainelListaProdutos::estadoFiltros() const
{
    EstadoFiltros e;
    for (int i = 0; i < kCaixas; ++i)
        e.marcada[std::size_t(i)] = m_caixas[i]->isChecked();
    return e;
}

QList<QCheckBox*> PainelListaProdutos::caixasFiltro() const
{
    return m_caixas;
}

void PainelListaProdutos::caixaAlterada(Caixa caixa)
{
    const ReacaoCaixa r = sales::lista::caixaAlterada(estadoFiltros(), caixa);
    for (int i = 0; i < kCaixas; ++i) {
        QCheckBox* c = m_caixas[i];
        // Only boxes whose state differs are touched, with signals blocked. Otherwise setChecked
        // would emit toggled and run caixaAlterada again for each adjusted box.
        if (c->isChecked() != r.estado.marcada[std::size_t(i)]) {
            const QSignalBlocker semReacao(c);
            c->setChecked(r.estado.marcada[std::size_t(i)]);
        }
    }
    // The rules decide the timing: Agora filters at once, and any other answer leaves the work to
    // the debounce timer, whose callback is filtraProdutos.
    if (r.quando == QuandoFiltrar::Agora)
        filtraProdutos();
    else
        tmrFiltro->start();
}

void PainelListaProdutos::filtraProdutos()
{
    // Stopping first drops any pending debounce, so the same state is not filtered twice.
    tmrFiltro->stop();
    // An empty dataset stands in for a missing list, so the rules always receive a dataset.
    const db::ClientDataSet semLista;
    const db::ClientDataSet* ds = lista();
    // m_visiveis is assigned only after the rules return. If reading the purchases throws, the
    // previous visible set and the grid's filter stay as they were.
    m_visiveis = m_filtro.filtraProdutos(ds ? *ds : semLista, estadoFiltros());
    aplicaFiltroGrade();
}

// ---------------------------------------------------------------- search

void PainelListaProdutos::buscaAlterada()
{
    const CampoBusca campo = cbxCampoPesquisa->currentIndex() == 0 ? CampoBusca::Codigo : CampoBusca::Descricao;
    m_busca = BuscaProdutos::de(campo, edtPesquisa->text());
    aplicaFiltroGrade();
}

void PainelListaProdutos::aplicaFiltroGrade()
{
    // One filtering of the grid for the boxes and the search together.
    grdConsultaPrecos->setGridFilter(predicadoLista(m_visiveis, m_busca));
}

// ---------------------------------------------------------------- tiers

void PainelListaProdutos::setBandaCortesVisivel(bool visivel)
{
    grdConsultaPrecos->setBandVisible(bandaCortes, visivel);
}

void PainelListaProdutos::setNegociaPorPedido(bool negocia)
{
    m_negociaPorPedido = negocia;
    atualizaDestaqueFaixa();
}

void PainelListaProdutos::setCaixaQuantidadePretendida(QLineEdit* caixa)
{
    // The old box is disconnected so leaving it no longer moves the highlight.
    if (m_caixaQtde)
        disconnect(m_caixaQtde, nullptr, this, nullptr);
    // m_caixaQtde is a QPointer, so a destroyed box reads as null and the desired quantity becomes
    // 0.
    m_caixaQtde = caixa;
    if (caixa)
        connect(caixa, &QLineEdit::editingFinished, this, fw::guarded([this] { atualizaDestaqueFaixa(); }));
    atualizaDestaqueFaixa();
}

qint64 PainelListaProdutos::quantidadePretendida() const
{
    // Surrounding spaces are trimmed, and text that is not a whole number gives 0. For example, "
    // 12 " gives 12, while "12,5" or an empty box gives 0.
    return m_caixaQtde ? m_caixaQtde->text().trimmed().toLongLong() : 0;
}

void PainelListaProdutos::atualizaDestaqueFaixa()
{
    const int destacada = sales::lista::faixaDestacada(m_faixas, m_negociaPorPedido, quantidadePretendida());
    // Repaints only when the tier changes; coresCelula reads m_faixaDestacada while painting.
    if (destacada == m_faixaDestacada)
        return;
    m_faixaDestacada = destacada;
    grdConsultaPrecos->viewport()->update();
}

fw::CellColors PainelListaProdutos::coresCelula(int linha, int coluna) const
{
    const db::ClientDataSet* ds = lista();
    // With no open list or a column outside the recorded vectors, the cell gets empty colours,
    // which leaves the grid's defaults.
    if (!ds || !ds->isActive() || coluna < 0 || coluna >= int(m_tipoColuna.size()))
        return {};
    const db::RowId id = ds->rowIdAt(linha);
    if (id < 0)
        return {};
    const Coluna tipo = m_tipoColuna[std::size_t(coluna)];
    // The rules see the row and whether it is the current one, plus whether the cell is in the
    // Pedido band.
    const CoresCelula c = corCelula(m_leitorLinha.linha(*ds, id, linha == ds->currentRow()), tipo == Coluna::Pedido);
    fw::CellColors out;
    out.text = cor(c.texto);
    // A background chosen by the rules wins over the band colour set below.
    if (c.fundo) {
        out.background = cor(*c.fundo);
        return out;
    }
    switch (tipo) {
    case Coluna::UltimaCompra: out.background = kAmareloClaro; break;
    case Coluna::Estoque: out.background = kAzulClaro; break;
    case Coluna::Cortes: out.background = kVermelhoClaro; break;
    case Coluna::Faixa:
        // Only the highlighted tier's column gets the highlight. For example, with
        // m_faixaDestacada 3, only the PRECO_FAIXA3 cells do; 0 highlights none.
        if (m_faixaDestacada > 0 && m_faixaColuna[std::size_t(coluna)] == m_faixaDestacada)
            out.background = kDestaqueFaixa;
        break;
    case Coluna::Pedido: out.background = kFundoPedido; break;
    case Coluna::Comum: break;
    }
    return out;
}

// ---------------------------------------------------------------- adding a product

void PainelListaProdutos::validaQtdePretendida()
{
    // The check uses isHidden, so a box on a tab that is not in front still counts as shown. Focus
    // is given only when the box is actually visible, after mostraAbaAtendimento has had the
    // chance to bring its tab forward.
    const bool visivel = m_caixaQtde && !m_caixaQtde->isHidden();
    if (!faltaQtdePretendida(visivel, m_negociaPorPedido, quantidadePretendida()))
        return;
    fw::Dialogs::error(tituloQtdePretendida(), mensagemQtdePretendida(), QMessageBox::Ok);
    if (mostraAbaAtendimento)
        mostraAbaAtendimento();
    if (m_caixaQtde && m_caixaQtde->isEnabled() && m_caixaQtde->isVisible())
        m_caixaQtde->setFocus();
    // Ends the action with no further message, so incluiProdutoDaGrade never reaches
    // incluirProduto.
    fw::abortSilently();
}

void PainelListaProdutos::incluiProdutoDaGrade()
{
    // The check runs before the callback test, so a missing quantity is reported even when no add
    // action is set.
    validaQtdePretendida();
    if (!incluirProduto)
        return; // item entry is not installed: nothing more to do
    try {
        incluirProduto();
    } catch (...) {
        cancelaPendentes();
        throw; // its message (unless it stopped silently) at the event's boundary
    }
}

void PainelListaProdutos::cancelaPendentes()
{
    // Whatever the failed action left half done goes back.
    try {
        db::ClientDataSet* ds = lista();
        if (ds && (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert))
            ds->cancel();
        if (cancelaEdicoesItem)
            cancelaEdicoesItem();
    } catch (const std::exception& e) {
        // The action's own error is the one to show; this one is logged.
        qCWarning(lcListaProdutos) << "pending edits not cancelled after a failed product add:" << e.what();
    }
}

bool PainelListaProdutos::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* tecla = static_cast<QKeyEvent*>(event);
    if (watched == grdConsultaPrecos) {
        if (tecla->key() == Qt::Key_Escape) {
            edtPesquisa->setFocus();
            return true;
        }
        // With a current row, Enter adds that product. Otherwise it falls back to
        // incluirProdutoNovo when that is set. Either way the key is consumed, so the grid does
        // not also handle it.
        if (isEnter(tecla)) {
            const db::ClientDataSet* ds = lista();
            if (ds && ds->isActive() && ds->currentRow() >= 0)
                fw::guardEvent([this] { incluiProdutoDaGrade(); });
            else if (incluirProdutoNovo)
                fw::guardEvent(incluirProdutoNovo);
            return true;
        }
    } else if (watched == edtPesquisa && isEnter(tecla)) {
        // One product found: Enter adds it, as a double click would.
        const db::ClientDataSet* ds = lista();
        // Enter adds only when the list reports exactly one record. The key is consumed even when
        // nothing is added.
        if (ds && ds->isActive() && ds->recordCount() == 1)
            fw::guardEvent([this] { incluiProdutoDaGrade(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace attendance
