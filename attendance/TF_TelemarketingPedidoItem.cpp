/*
 * Drives the "Detalhes Itens" dialog for one order line: product code and search, quantity, unit
 * price, a read-only total and average weight, the unit choice, the stock for sale, a note and a
 * price-explanation panel, all laid out on one grid. prepara binds the boxes to the current row of
 * the price list and builds the PedidoItemRegras object that every handler hands its work to.
 * FormShow asks that object how to open. Focus changes reach the Enter and Exit handlers through
 * eventFilter, and each handler passes the resulting recalculation to mostraRecalculo.
 * B_GravaClick either reports a refusal and aborts, or sets gravar and closes; done always calls
 * the rules' fecha and calls sai unless the line was confirmed. DBMemo is the note box, which
 * writes its text to its field when it is left.
 */
#include "attendance/TF_TelemarketingPedidoItem.h"

#include "attendance/DBText.h"
#include "db/ClientDataSet.h"
#include "framework/Abort.h"
#include "framework/Dialogs.h"
#include "framework/DisplayMask.h"
#include "framework/vnDBEdit.h"
#include "framework/vnPesquisa.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

using namespace sales::pedido_item;

namespace {

// Width of the numeric boxes. The product code box takes 28 less (82), which leaves room beside it
// for the 24-pixel search button.
constexpr int LarguraCampo = 110;

// Caption label with the given object name, set as the buddy of the box it names.
QLabel* rotulo(const QString& texto, QWidget* buddy, const QString& nome, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    l->setObjectName(nome);
    l->setBuddy(buddy);
    return l;
}

// Right-aligned label, at least 90 wide, that shows a figure; callers set its text.
QLabel* valor(const QString& nome, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    return l;
}

// A box that takes input (white) or only shows (the window's colour).
void pinta(QWidget* w, bool editavel)
{
    QPalette p = w->palette();
    // A box that cannot be typed in takes the palette's Button colour as its base.
    p.setColor(QPalette::Base, editavel ? QColor(Qt::white) : w->palette().color(QPalette::Button));
    w->setPalette(p);
}

// Leaving a box means the person moved on, not that a box or another
// window came up over the dialog.
bool saida(const QFocusEvent* e)
{
    // eventFilter uses this so the Exit handlers do not run when a message box, a popup or another
    // window takes the focus.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

} // namespace

// ---------------------------------------------------------------------------
// DBMemo

namespace attendance {

// m_link calls refresh whenever the bound field's value or record changes.
DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), m_link([this](fw::FieldLink::Change c) { refresh(c); })
{
    // Tab moves to the next control instead of inserting a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText in refresh also emits textChanged; m_loading keeps that reload from being
        // counted as typing.
        if (m_loading)
            return;
        // Typing counts only when the link may modify the field and the dataset goes into edit.
        // Otherwise the field's value is reloaded over what was typed.
        if (!m_link.canModify() || !m_link.edit()) {
            refresh(fw::FieldLink::Change::Record); // nothing to edit: the typing is undone
            return;
        }
        m_modified = true;
    });
}

void DBMemo::setDataField(db::ClientDataSet* dataSet, const QString& fieldName)
{
    // Cleared before binding, so text typed against the old field is not held back as pending
    // while the new field loads.
    m_modified = false;
    m_link.bind(dataSet, fieldName);
}

void DBMemo::refresh(fw::FieldLink::Change change)
{
    // A value change during typing would overwrite the unsaved text, so it is skipped. A Record
    // change always reloads and discards what was typed.
    if (change == fw::FieldLink::Change::Value && m_modified)
        return; // keep what is being typed
    m_modified = false;
    m_loading = true;
    const db::Field* f = m_link.field();
    // With no field bound, the box shows empty.
    setPlainText(f ? f->asString() : QString());
    m_loading = false;
}

bool DBMemo::commit()
{
    // Nothing typed means nothing to write, and that counts as success.
    if (!m_modified)
        return true;
    const QString t = toPlainText();
    // An empty note is written as a null value rather than an empty string. If guardEvent reports
    // failure, m_modified stays set, so the text is kept and the next commit tries again.
    const bool ok = fw::guardEvent([&] { m_link.write(t.isEmpty() ? QVariant() : QVariant(t)); });
    if (ok)
        m_modified = false;
    return ok;
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    // The base focus handling runs first, then the write.
    QPlainTextEdit::focusOutEvent(event);
    commit();
}

} // namespace attendance

// ---------------------------------------------------------------------------
// The dialog

TF_TelemarketingPedidoItem::TF_TelemarketingPedidoItem(QWidget* parent) : TCF_DetailGrid7(parent)
{
    setObjectName(QStringLiteral("F_TelemarketingPedidoItem"));
    setWindowTitle(QStringLiteral("Detalhes Itens"));
    // A line is added or changed, never a new record started from here.
    B_Novo->hide();
    // The menu entry is disabled as well as the button, so neither path starts a new record.
    mnuNovo->setEnabled(false);

    // Grid columns: 0 holds the captions, 1 the left boxes, 2 a 16-pixel gap and 3 the right
    // column. Rows: 0 the product, 1 to 4 the figures, 5 the note and 6 the price panel.
    QWidget* ca = clientArea();
    auto* g = new QGridLayout(ca);
    g->setContentsMargins(10, 10, 10, 10);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);

    // Produto: code, search, description
    edtCodigoProduto = new QLineEdit(ca);
    edtCodigoProduto->setObjectName(QStringLiteral("edtCodigoProduto"));
    edtCodigoProduto->setFixedWidth(LarguraCampo - 28);
    edtCodigoProduto->setMaxLength(20);
    btnProduto = new TvnPesquisa(ca);
    btnProduto->setObjectName(QStringLiteral("btnProduto"));
    btnProduto->setFixedSize(24, 24);
    lblDescricao = new attendance::DBText(ca);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    lblDescricao->setFrameShape(QFrame::StyledPanel);
    lblDescricao->setFrameShadow(QFrame::Sunken);
    lblDescricao->setMinimumWidth(300);
    lblDescricao->setContentsMargins(4, 0, 4, 0);
    lblProduto = rotulo(QStringLiteral("Produto"), edtCodigoProduto, QStringLiteral("lblProduto"), ca);
    auto* hProduto = new QHBoxLayout;
    hProduto->setSpacing(2);
    hProduto->addWidget(edtCodigoProduto);
    hProduto->addWidget(btnProduto);
    hProduto->addSpacing(6);
    // A stretch of 1 gives the description all the width that is left in the row.
    hProduto->addWidget(lblDescricao, 1);
    g->addWidget(lblProduto, 0, 0);
    g->addLayout(hProduto, 0, 1, 1, 3);

    // Left column: quantity, unit price, total, average weight
    auto numero = [&](TvnDBEdit*& edit, const QString& nome) {
        edit = new TvnDBEdit(ca);
        edit->setObjectName(nome);
        edit->ValdorinOptions()->Number = true;
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(LarguraCampo);
    };
    numero(edtQuantidade, QStringLiteral("edtQuantidade"));
    numero(edtValorUnitario, QStringLiteral("edtValorUnitario"));
    // The total is only shown. It is read-only, takes no focus so Tab skips it, and has the
    // display colour.
    edtValorTotal = new fw::DBEdit(ca);
    edtValorTotal->setObjectName(QStringLiteral("edtValorTotal"));
    edtValorTotal->setReadOnly(true);
    edtValorTotal->setFocusPolicy(Qt::NoFocus);
    edtValorTotal->setAlignment(Qt::AlignRight);
    edtValorTotal->setFixedWidth(LarguraCampo);
    pinta(edtValorTotal, false);
    lblQuantidade = rotulo(QStringLiteral("Quantidade"), edtQuantidade, QStringLiteral("lblQuantidade"), ca);
    lblValorUnitario = rotulo(QStringLiteral("Valor Unitário"), edtValorUnitario, QStringLiteral("lblValorUnitario"), ca);
    lblValorTotal = rotulo(QStringLiteral("Total do Item"), edtValorTotal, QStringLiteral("lblValorTotal"), ca);
    // This caption has no buddy because its value is a plain label. Both are shown only when a
    // recalculation asks for the weight.
    lblPesoMedio = new QLabel(QStringLiteral("Peso Médio"), ca);
    lblPesoMedio->setObjectName(QStringLiteral("lblPesoMedio"));
    lblValorPesoMedio = valor(QStringLiteral("lblValorPesoMedio"), ca);
    lblValorPesoMedio->setFixedWidth(LarguraCampo);
    lblValorPesoMedio->setContentsMargins(0, 0, 4, 0);
    g->addWidget(lblQuantidade, 1, 0);
    g->addWidget(edtQuantidade, 1, 1);
    g->addWidget(lblValorUnitario, 2, 0);
    g->addWidget(edtValorUnitario, 2, 1);
    g->addWidget(lblValorTotal, 3, 0);
    g->addWidget(edtValorTotal, 3, 1);
    g->addWidget(lblPesoMedio, 4, 0);
    g->addWidget(lblValorPesoMedio, 4, 1);

    // Right column: the unit, the stock for sale
    rgTipoMedida = new QGroupBox(QStringLiteral("Tipo de Medida"), ca);
    rgTipoMedida->setObjectName(QStringLiteral("rgTipoMedida"));
    // The captions come from legendaUnidade, the same function the Unidade values are named by.
    rbUnidade = new QRadioButton(legendaUnidade(Unidade::Unidade), rgTipoMedida);
    rbUnidade->setObjectName(QStringLiteral("rbUnidade"));
    rbQuilos = new QRadioButton(legendaUnidade(Unidade::Quilos), rgTipoMedida);
    rbQuilos->setObjectName(QStringLiteral("rbQuilos"));
    auto* hUnidade = new QHBoxLayout(rgTipoMedida);
    hUnidade->setContentsMargins(10, 4, 10, 6);
    hUnidade->addWidget(rbUnidade, 1);
    hUnidade->addWidget(rbQuilos, 1);

    gbEstoqueVendas = new QGroupBox(QStringLiteral("Estoque Vendas"), ca);
    gbEstoqueVendas->setObjectName(QStringLiteral("gbEstoqueVendas"));
    auto* ge = new QGridLayout(gbEstoqueVendas);
    ge->setContentsMargins(10, 4, 10, 6);
    ge->setVerticalSpacing(4);
    lblQtdeUnidade = new QLabel(QStringLiteral("Qtde Unidade"), gbEstoqueVendas);
    lblQtdeUnidade->setObjectName(QStringLiteral("lblQtdeUnidade"));
    lblValorQtdeUnidade = valor(QStringLiteral("lblValorQtdeUnidade"), gbEstoqueVendas);
    lblQtdePeso = new QLabel(QStringLiteral("Qtde Peso"), gbEstoqueVendas);
    lblQtdePeso->setObjectName(QStringLiteral("lblQtdePeso"));
    lblValorQtdePeso = valor(QStringLiteral("lblValorQtdePeso"), gbEstoqueVendas);
    ge->addWidget(lblQtdeUnidade, 0, 0);
    ge->addWidget(lblValorQtdeUnidade, 0, 1);
    ge->addWidget(lblQtdePeso, 1, 0);
    ge->addWidget(lblValorQtdePeso, 1, 1);
    ge->setColumnStretch(1, 1);

    auto* vDireita = new QVBoxLayout;
    vDireita->setSpacing(6);
    vDireita->addWidget(rgTipoMedida);
    vDireita->addWidget(gbEstoqueVendas);
    vDireita->addStretch();
    // The right column spans rows 1 to 4, beside the four figures. Column 3 stretches, so extra
    // width goes to it.
    g->addLayout(vDireita, 1, 3, 4, 1);
    g->setColumnMinimumWidth(2, 16);
    g->setColumnStretch(3, 1);

    // Observações
    dbmObservacoes = new attendance::DBMemo(ca);
    dbmObservacoes->setObjectName(QStringLiteral("dbmObservacoes"));
    dbmObservacoes->setFixedHeight(54);
    lblObservacoes = rotulo(QStringLiteral("Observações"), dbmObservacoes, QStringLiteral("lblObservacoes"), ca);
    g->addWidget(lblObservacoes, 5, 0, Qt::AlignTop);
    g->addWidget(dbmObservacoes, 5, 1, 1, 3);

    // Read-only: what the agent tells a customer who asks why the price is what it is.
    pnlExplicacaoPreco = new QFrame(ca);
    pnlExplicacaoPreco->setObjectName(QStringLiteral("pnlExplicacaoPreco"));
    pnlExplicacaoPreco->setFrameShape(QFrame::StyledPanel);
    auto* vExplicacao = new QVBoxLayout(pnlExplicacaoPreco);
    vExplicacao->setContentsMargins(6, 3, 6, 3);
    vExplicacao->setSpacing(1);
    // Each explanation line is a label whose text can be selected with the mouse, so the agent can
    // copy it.
    auto linhaExplicacao = [this, vExplicacao](const QString& nome) {
        auto* l = new QLabel(pnlExplicacaoPreco);
        l->setObjectName(nome);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        vExplicacao->addWidget(l);
        return l;
    };
    lblPrecoMinimo = linhaExplicacao(QStringLiteral("lblPrecoMinimo"));
    lblPrecoMaximo = linhaExplicacao(QStringLiteral("lblPrecoMaximo"));
    lblCreditoAposItem = linhaExplicacao(QStringLiteral("lblCreditoAposItem"));
    g->addWidget(pnlExplicacaoPreco, 6, 1, 1, 3);

    // Keyboard order: code, unit, quantity, price, note.
    setTabOrder(edtCodigoProduto, rbUnidade);
    setTabOrder(rbUnidade, rbQuilos);
    setTabOrder(rbQuilos, edtQuantidade);
    setTabOrder(edtQuantidade, edtValorUnitario);
    setTabOrder(edtValorUnitario, dbmObservacoes);

    // The search offers the products of the call's price list.
    TValdorin* op = btnProduto->ValdorinOptions();
    // The search runs sqlPesquisaProduto with CHAVE set to kChaveProdutosLista and shows
    // mensagemProdutoNaoLocalizado when nothing matches.
    op->setSQL(sqlPesquisaProduto());
    op->Params.ParamByName(QStringLiteral("CHAVE")).setValue(kChaveProdutosLista);
    op->PacketRecords = -1;
    op->Result = 1;
    op->ResultDesc = 2;
    op->Default = 2;
    op->Operator = Iniciado;
    op->MsgNotFound = mensagemProdutoNaoLocalizado();
    // The code box is not the search's Return: a typed code is looked up in
    // the price list itself (edtCodigoProdutoExit), silently.
    btnProduto->OnParam = [](TvnPesquisa* b) { b->ValdorinOptions()->Codigo = QVariant(); };
    btnProduto->OnClick = [this] { btnProdutoClick(); };

    // These four boxes are the ones whose focus changes drive the rules; eventFilter routes their
    // FocusIn and FocusOut events.
    for (QWidget* w : {static_cast<QWidget*>(edtCodigoProduto), static_cast<QWidget*>(edtQuantidade),
                       static_cast<QWidget*>(edtValorUnitario), static_cast<QWidget*>(dbmObservacoes)})
        w->installEventFilter(this);
    // mostraUnidade sets m_carregando while it checks a button from code, so only a choice made by
    // the user reaches rgTipoMedidaClick. The toggled(false) of the button being unchecked is
    // ignored.
    connect(rbUnidade, &QRadioButton::toggled, this, fw::guarded([this](bool marcado) {
        if (marcado && !m_carregando)
            rgTipoMedidaClick(Unidade::Unidade);
    }));
    connect(rbQuilos, &QRadioButton::toggled, this, fw::guarded([this](bool marcado) {
        if (marcado && !m_carregando)
            rgTipoMedidaClick(Unidade::Quilos);
    }));

    // Runs each time the base form shows the dialog.
    setFormShow([this] { FormShow(); });
    setMinimumWidth(560);
}

TF_TelemarketingPedidoItem::~TF_TelemarketingPedidoItem()
{
    // Puts back the display formats that formata changed on the price list's fields.
    restauraFormatos();
}

// Must be called before the dialog is shown, because FormShow throws when there are no rules.
// Throws DbError when the price list, the data source or the price source is missing.
void TF_TelemarketingPedidoItem::prepara(db::ClientDataSet* DS_TempItem, const CamposItem& campos,
                                          const attendance::DependenciasItem& dependencias)
{
    if (!DS_TempItem || !dependencias.dados || !dependencias.precos)
        throw db::DbError(QStringLiteral("Detalhes Itens: lista de preços ou fontes de dados não informadas."));
    // Formats from an earlier prepara are restored first, while m_lista still points at the old
    // dataset, so they go back onto that dataset's fields.
    restauraFormatos();
    m_lista = DS_TempItem;
    m_campos = campos;
    m_dep = dependencias;
    // The rules are rebuilt on every prepara and are given the copies stored in this dialog
    // (m_campos, m_dep), not the arguments.
    m_regras = std::make_unique<PedidoItemRegras>(*m_lista, m_campos, m_dep.contexto, *m_dep.dados, *m_dep.precos,
                                                 m_dep.efeitos);
    gravar = false;
    btnProduto->ValdorinOptions()->Connection = m_dep.conexao;
    lblDescricao->setDataField(m_lista, m_campos.descricao);
    edtQuantidade->setDataField(m_lista, m_campos.quantidade);
    edtValorUnitario->setDataField(m_lista, m_campos.valorUnitario);
    edtValorTotal->setDataField(m_lista, m_campos.valorTotal);
    dbmObservacoes->setDataField(m_lista, m_campos.observacoes);
    formata(m_campos.valorUnitario, kFormatoValorUnitario);
    formata(m_campos.valorTotal, kFormatoValorTotal);
    // The code box and the search button are usable only when the context lets the code be typed.
    mostraCodigoEditavel(m_dep.contexto.codigoEditavel);
}

// Sets a field's display format for as long as the dialog shows it. Only the format the field had
// before the first call is recorded: formatting the quantity for units and then for kilos keeps
// the original, not the units format.
void TF_TelemarketingPedidoItem::formata(const QString& campo, const QString& formato)
{
    db::Field* f = m_lista ? m_lista->findField(campo) : nullptr;
    // A field that is missing, or a call made before prepara, is ignored.
    if (!f)
        return;
    bool guardado = false;
    for (const auto& p : m_formatosOriginais)
        guardado = guardado || p.first == campo;
    if (!guardado)
        m_formatosOriginais.append({campo, f->displayFormat()});
    f->setDisplayFormat(formato);
    // The boxes show the field anew in its format.
    for (fw::DBEdit* e : {static_cast<fw::DBEdit*>(edtQuantidade), static_cast<fw::DBEdit*>(edtValorUnitario),
                          edtValorTotal})
        if (e->link().fieldName().compare(campo, Qt::CaseInsensitive) == 0 && !e->hasFocus())
            e->setDataField(m_lista, campo);
}

void TF_TelemarketingPedidoItem::restauraFormatos()
{
    // The saved list is cleared even when there is no dataset; saved fields that can no longer be
    // found are skipped.
    if (m_lista)
        for (const auto& [campo, formato] : std::as_const(m_formatosOriginais))
            if (db::Field* f = m_lista->findField(campo))
                f->setDisplayFormat(formato);
    m_formatosOriginais.clear();
}

sales::pedido_item::EstoqueVendas TF_TelemarketingPedidoItem::estoqueVendas() const
{
    // Before prepara, default-constructed EstoqueVendas figures are returned.
    return m_regras ? m_regras->estoque() : EstoqueVendas{};
}

void TF_TelemarketingPedidoItem::AtualizarEstoqueVendas()
{
    if (!m_regras)
        return;
    // The rules re-read the stock, then both stock labels are redrawn.
    m_regras->atualizaEstoqueVendas();
    mostraEstoque();
}

// ---------------------------------------------------------------------------
// Showing

void TF_TelemarketingPedidoItem::FormShow()
{
    if (!m_regras)
        throw db::DbError(QStringLiteral("Detalhes Itens aberto sem a linha a editar."));
    raise();
    activateWindow();
    m_fechando = false;
    gravar = false;
    // The rules decide how the dialog opens: the code text, the unit, the recalculated figures,
    // whether the price can be typed and where the focus starts.
    const Abertura a = m_regras->abre();
    edtCodigoProduto->setText(a.codigo);
    mostraUnidade(a.unidade);
    mostraRecalculo(a.recalculo);
    mostraPrecoEditavel(a.precoEditavel);
    mostraEstoque();
    // With focus on the quantity, its text is selected so typing replaces it. In every other case
    // the code box is cleared, even when a.codigo filled it just above, and takes the focus.
    if (a.foco == Foco::Quantidade) {
        edtQuantidade->setFocus(Qt::OtherFocusReason);
        edtQuantidade->selectAll();
    } else {
        edtCodigoProduto->clear();
        edtCodigoProduto->setFocus(Qt::OtherFocusReason);
    }
}

void TF_TelemarketingPedidoItem::mostraUnidade(Unidade unidade)
{
    m_carregando = true;
    (unidade == Unidade::Quilos ? rbQuilos : rbUnidade)->setChecked(true);
    m_carregando = false;
    // The quantity field's format follows the unit shown.
    formata(m_campos.quantidade, formatoQuantidade(unidade));
}

void TF_TelemarketingPedidoItem::mostraRecalculo(const Recalculo& r)
{
    lblPesoMedio->setVisible(r.mostraPeso);
    lblValorPesoMedio->setVisible(r.mostraPeso);
    // The estimated weight is shown with three decimals and grouped thousands, or blank when the
    // recalculation gives none.
    lblValorPesoMedio->setText(r.pesoEstimado ? fw::DisplayMask(QStringLiteral("#,##0.000")).format(*r.pesoEstimado)
                                              : QString());
    // Every recalculation also refreshes the price explanation.
    mostraExplicacaoPreco();
}

void TF_TelemarketingPedidoItem::mostraExplicacaoPreco()
{
    if (!m_regras)
        return;
    sales::pedido_item::ExplicacaoPreco e;
    try {
        // On an exception, each of the three lines reads "indisponível" and a warning is logged.
        e = m_regras->explicaPreco();
    } catch (const std::exception& ex) {
        // The panel only informs: the item's checks on saving still ask and report.
        qWarning("Item: price explanation not available: %s", ex.what());
        const QString indisponivel = QStringLiteral("indisponível");
        e.textoMinimo = QStringLiteral("Preço mínimo: %1").arg(indisponivel);
        e.textoMaximo = QStringLiteral("Preço máximo: %1").arg(indisponivel);
        e.textoCredito = QStringLiteral("Crédito disponível após o item: %1").arg(indisponivel);
    }
    lblPrecoMinimo->setText(e.textoMinimo);
    lblPrecoMaximo->setText(e.textoMaximo);
    lblCreditoAposItem->setText(e.textoCredito);
    // A negative headroom is the credit refusal the item will meet on saving.
    lblCreditoAposItem->setStyleSheet(e.folgaCredito && e.folgaCredito->isNegative()
                                          ? QStringLiteral("color: #b00000;")
                                          : QString());
}

void TF_TelemarketingPedidoItem::mostraEstoque()
{
    const EstoqueVendas e = estoqueVendas();
    // Quantity in whole numbers; weight in kFormatoPeso.
    lblValorQtdeUnidade->setText(fw::DisplayMask(QStringLiteral("#,###,###,##0")).format(e.quantidade));
    lblValorQtdePeso->setText(fw::DisplayMask(kFormatoPeso).format(e.peso));
}

void TF_TelemarketingPedidoItem::mostraCodigoEditavel(bool editavel)
{
    // When the code cannot be typed, the box is disabled, leaves the Tab chain and takes the
    // display colour, and the search button is disabled with it.
    edtCodigoProduto->setReadOnly(!editavel);
    edtCodigoProduto->setEnabled(editavel);
    edtCodigoProduto->setFocusPolicy(editavel ? Qt::StrongFocus : Qt::NoFocus);
    btnProduto->setEnabled(editavel);
    pinta(edtCodigoProduto, editavel);
}

void TF_TelemarketingPedidoItem::mostraPrecoEditavel(bool editavel)
{
    // The price box stays enabled when it cannot be typed in; it is only read-only and out of the
    // Tab chain.
    edtValorUnitario->setReadOnly(!editavel);
    edtValorUnitario->setFocusPolicy(editavel ? Qt::StrongFocus : Qt::NoFocus);
    pinta(edtValorUnitario, editavel);
}

// ---------------------------------------------------------------------------
// Handlers

bool TF_TelemarketingPedidoItem::eventFilter(QObject* watched, QEvent* event)
{
    // Before prepara, while done is closing, or while hidden, events get only the base handling,
    // so no rule runs during closing.
    if (!m_regras || m_fechando || !isVisible())
        return TCF_DetailGrid7::eventFilter(watched, event);
    // Calls edtQuantidadeEnter; returning false lets the box still receive its FocusIn.
    if (event->type() == QEvent::FocusIn && watched == edtQuantidade) {
        fw::guardEvent([this] { edtQuantidadeEnter(); });
        return false;
    }
    // Other events, and focus losses that saida rejects, go to the base filter.
    if (event->type() != QEvent::FocusOut || !saida(static_cast<QFocusEvent*>(event)))
        return TCF_DetailGrid7::eventFilter(watched, event);
    // The box's own leaving first (a data-aware box writes its text), then
    // the dialog's handler.
    static_cast<QObject*>(watched)->event(event);
    if (watched == edtCodigoProduto)
        fw::guardEvent([this] { edtCodigoProdutoExit(); });
    else if (watched == edtQuantidade)
        fw::guardEvent([this] { edtQuantidadeExit(); });
    else if (watched == edtValorUnitario)
        fw::guardEvent([this] { edtValorUnitarioExit(); });
    else if (watched == dbmObservacoes)
        fw::guardEvent([this] { dbmObservacoesExit(); });
    return true;
}

// A zero-delay timer runs after the focus move that caused the leave has finished, so that move
// cannot override it. Visibility and enablement are checked again when the timer fires.
void TF_TelemarketingPedidoItem::focaCodigo()
{
    // After the focus change under way has ended.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && edtCodigoProduto->isEnabled())
            edtCodigoProduto->setFocus(Qt::OtherFocusReason);
    });
}

void TF_TelemarketingPedidoItem::edtCodigoProdutoExit()
{
    // Nothing runs when the code cannot be typed or the box is blank.
    if (!m_dep.contexto.codigoEditavel || edtCodigoProduto->text().trimmed().isEmpty())
        return;
    // For a rejected code, focus is queued back to the code box and abortSilently ends the
    // handler, so the unit and figures are not redisplayed.
    if (!m_regras->saiCodigo(edtCodigoProduto->text())) {
        focaCodigo();
        fw::abortSilently();
    }
    mostraUnidade(m_regras->unidade());
    mostraRecalculo(m_regras->recalcula());
    mostraEstoque();
}

void TF_TelemarketingPedidoItem::btnProdutoClick()
{
    // A null code means the search closed with nothing chosen.
    const QVariant codigo = btnProduto->ValdorinOptions()->Codigo;
    if (codigo.isNull())
        return;
    edtCodigoProduto->setText(variantText(codigo));
    // Called directly, because the code box did not lose focus. If it aborts, the focus move below
    // does not happen.
    edtCodigoProdutoExit();
    edtQuantidade->setFocus(Qt::OtherFocusReason);
    edtQuantidade->selectAll();
}

void TF_TelemarketingPedidoItem::edtQuantidadeEnter()
{
    // The rules are told the quantity box was entered.
    m_regras->entraQuantidade();
}

void TF_TelemarketingPedidoItem::edtQuantidadeExit()
{
    // The rules read the quantity the box wrote when left and return the recalculation.
    mostraRecalculo(m_regras->saiQuantidade());
}

void TF_TelemarketingPedidoItem::edtValorUnitarioExit()
{
    mostraRecalculo(m_regras->saiValorUnitario());
}

void TF_TelemarketingPedidoItem::dbmObservacoesExit()
{
    // Leaving the note saves the line only when both quantity and unit price are above zero.
    // Otherwise the focus just moves on.
    if (m_regras->quantidade() > db::Decimal() && m_regras->valorUnitario() > db::Decimal())
        B_GravaClick();
}

void TF_TelemarketingPedidoItem::rgTipoMedidaClick(Unidade unidade)
{
    // Recalculates first, then formats the quantity for the new unit.
    mostraRecalculo(m_regras->escolheUnidade(unidade));
    formata(m_campos.quantidade, formatoQuantidade(unidade));
}

bool TF_TelemarketingPedidoItem::previewKeyPress(QKeyEvent* event)
{
    // Esc with no modifier acts as Sair; F3 in the code box opens the search when it is enabled.
    // Both are consumed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_SairClick();
        return true;
    }
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier && focusWidget() == edtCodigoProduto
        && btnProduto->isEnabled()) {
        btnProduto->click();
        return true;
    }
    return TCF_DetailGrid7::previewKeyPress(event);
}

void TF_TelemarketingPedidoItem::B_GravaClick()
{
    if (!m_regras)
        return;
    // The tool buttons take no focus: a quantity still being left is left now.
    if (edtQuantidade->hasFocus()) {
        // commitDataControls writes any pending box text. On failure the save aborts; otherwise
        // the quantity's leave runs, as focus-out would have run it.
        if (!fw::commitDataControls(this))
            fw::abortSilently();
        edtQuantidadeExit();
    }
    // The figures as the boxes show them once left (the messages quote them).
    auto mostrado = [this](const QString& campo) {
        const db::Field& f = m_lista->fieldByName(campo);
        return fw::DisplayMask(f.displayFormat()).format(f.value());
    };
    // grava returns nothing when the line is accepted, or a Recusa that carries the box to focus,
    // a message and its type.
    const std::optional<Recusa> recusa = m_regras->grava(edtCodigoProduto->text(), mostrado(m_campos.quantidade),
                                                         mostrado(m_campos.valorUnitario));
    if (recusa) {
        gravar = false;
        QWidget* foco = recusa->foco == Foco::Quantidade       ? static_cast<QWidget*>(edtQuantidade)
                        : recusa->foco == Foco::ValorUnitario ? static_cast<QWidget*>(edtValorUnitario)
                                                              : static_cast<QWidget*>(edtCodigoProduto);
        // An empty message shows no dialog; only the focus moves and the save aborts.
        if (!recusa->mensagem.isEmpty()) {
            if (recusa->tipo == Recusa::Tipo::Erro)
                fw::Dialogs::error(QString(), recusa->mensagem);
            else
                fw::Dialogs::warning(QString(), recusa->mensagem);
        }
        // Focus moves only when the target can take it; a read-only price box or a disabled code
        // box is skipped.
        if (isVisible() && foco->isEnabled() && foco->focusPolicy() != Qt::NoFocus)
            foco->setFocus(Qt::OtherFocusReason);
        fw::abortSilently();
    }
    // Reached only when grava refused nothing.
    gravar = true;
    done(QDialog::Accepted);
}

void TF_TelemarketingPedidoItem::B_SairClick()
{
    // Cleared before close, so done treats the closing as not confirmed.
    gravar = false;
    close();
}

void TF_TelemarketingPedidoItem::done(int result)
{
    // Set first, so eventFilter ignores the focus losses that closing causes.
    m_fechando = true;
    if (m_regras) {
        // Unless the line was confirmed, the rules' sai runs. fecha always runs. Each call is
        // guarded separately, so a failure in one does not skip the next.
        if (result != QDialog::Accepted || !gravar) {
            gravar = false;
            fw::guardEvent([this] { m_regras->sai(); });
        }
        fw::guardEvent([this] { m_regras->fecha(); });
    }
    // Formats are restored before the base done closes the dialog.
    restauraFormatos();
    TCF_DetailGrid7::done(result);
}
