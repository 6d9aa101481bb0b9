/*
 * Writes the items of a call-center order from the product price list into the order, and keeps
 * three things in step with the database: the price list, the temporary item rows and the edited
 * order's items. Adding runs incluiProduto, then preparaInclusao, which stores the header first,
 * then gravaItem and InsereProdutos. There the temporary row is posted in memory with auto-apply
 * off, so the price rules run through the handlers the constructor installs; after the
 * reachability check, gravaLinha updates the order item or calls the ERP routine, then upserts the
 * temporary row, in one transaction. In Edit mode InsereItemPedido then stores every temporary row
 * again. A failed store cancels or reverts the rows in memory and turns the quantity-refusal
 * SQLSTATE into QuantidadeRecusada. Deletion is one locking statement whose counts are checked
 * before commit; prepared queries and the distribution-table answer are cached per flow.
 */
#include "sales/ItemPedidoFluxo.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "sales/CabecalhoPedido.h"
#include "sales/DMChain.h"
#include "sales/DistribuicaoRede.h"
#include "sales/TDMTelemarketing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

// Warnings of the flow go to this category: refusals without detail, rows not put back after a
// failed store, and deletions that failed.
Q_LOGGING_CATEGORY(lcItem, "velno.sales.item")

namespace sales {

namespace {

// A missing column and a null field both come back as a null QVariant. Callers therefore test only
// isNull(), and a column a dataset lacks behaves like an empty one.
QVariant valor(const db::ClientDataSet& ds, QStringView campo)
{
    const db::Field* f = ds.findField(campo);
    return f && !f->isNull() ? f->value() : QVariant();
}

// Null or invalid input gives the default Decimal, the same value callers compare against. A
// Decimal is taken as is, double and float go through fromDouble, and anything else is parsed from
// its text.
db::Decimal decimal(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.userType() == qMetaTypeId<db::Decimal>())
        return v.value<db::Decimal>();
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float)
        return db::Decimal::fromDouble(v.toDouble());
    return db::Decimal::fromString(v.toString());
}

// Goes through decimal first, so an id stored as the double 1234.0 and one stored as the text
// "1234" both give 1234.
qint64 inteiro(const QVariant& v)
{
    return decimal(v).toInt64Rounded();
}

// Query_State is compared without case, so "edit" and "EDIT" also count as the edited-order mode.
bool edicao(const TDMTelemarketing& dm)
{
    return dm.Query_State.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0;
}

// The item datasets write themselves after every post; while the flow
// validates a row in memory and writes it in its own transaction, they
// must not.
class SemGravacaoAutomatica {
public:
    // Remembers the dataset's setting before turning writes off, so the destructor restores that
    // value rather than forcing writes back on.
    explicit SemGravacaoAutomatica(db::ClientDataSet& ds) : m_ds(ds), m_antes(ds.autoApply()) { ds.setAutoApply(false); }
    // Also runs while an exception unwinds. The callers' catch blocks therefore cancel or revert
    // rows with the original setting already back.
    ~SemGravacaoAutomatica() { m_ds.setAutoApply(m_antes); }
    // Not copyable: a copy would restore the setting a second time.
    SemGravacaoAutomatica(const SemGravacaoAutomatica&) = delete;
    SemGravacaoAutomatica& operator=(const SemGravacaoAutomatica&) = delete;

private:
    db::ClientDataSet& m_ds;
    bool m_antes;
};

// A decimal as the agent reads it: comma, no trailing zeros.
QString numeroTexto(const db::Decimal& d)
{
    // Example: 12.500 normalizes to 12.5 and is shown as 12,5.
    return d.normalized().toString().replace(QLatin1Char('.'), QLatin1Char(','));
}

// ---------------------------------------------------------------- statements

// The order item of (order, product), when the order has it. Besides the
// Part's four columns, the values the rules just validated, so the item
// holds what INCLUIR_ITEM_PEDIDO would have stored for it.
const char* const kAtualizaItem =
    "UPDATE VELNO_VEN.ITEM_PEDIDO\n"
    "   SET QUANTIDADE = :QUANTIDADE, VALOR_UNITARIO = :VALOR_UNITARIO,\n"
    "       TIPO_UNIDADE_MEDIDA = :TIPO_UNIDADE_MEDIDA, OBSERVACAO_ITEM = :OBSERVACAO,\n"
    "       VALOR_UNITARIO_MINIMO = :VALOR_UNITARIO_MINIMO, PESO_MINIMO_NEGOCIADO = :PESO_MINIMO_NEGOCIADO,\n"
    "       ACRESCIMO_DESCONTO = :ACRESCIMO_DESCONTO, TIPO_ACRESCIMO_DESCONTO = :TIPO_ACRESCIMO_DESCONTO,\n"
    "       SEQUENCIAL_PRODUTO_FATURAMENTO = :SEQUENCIAL_PRODUTO_FATURAMENTO\n"
    " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO\n"
    "RETURNING SEQUENCIAL_ITEM_PEDIDO";

// The ERP's routine, its 21 arguments in its order.
const char* const kIncluiItem =
    "CALL PKG_ATENDIMENTO_CALLCENTER.INCLUIR_ITEM_PEDIDO(:SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_PRODUTO,\n"
    "       :CODIGO_EMPRESA, :CODIGO_CLIENTE, :SEQUENCIAL_CONDICAO_PAG, :DATA, :SEQUENCIAL_LINHA,\n"
    "       :SEQUENCIAL_REGIAO_VENDA, :CODIGO_REPRESENTANTE, :SEQUENCIAL_PEDIDO, :SEQUENCIAL_PRODUTO_FATURAMENTO,\n"
    "       :TIPO_UNIDADE_MEDIDA, :MODO_EMBARQUE, :VALOR_UNITARIO, :QUANTIDADE, :ACRESCIMO_DESCONTO,\n"
    "       :TIPO_ACRESCIMO_DESCONTO, :PESO_MINIMO_NEGOCIADO, :VALOR_UNITARIO_MINIMO, :OBSERVACAO,\n"
    "       :ID_CAMPANHA_FIFO)";

// The temporary row of the product (updated, else inserted) with the order
// item's id (gravaSequencialItem folded in): one statement that returns the
// id. Shipping mode and the row's campaign are set when the row is created
// only.
const char* const kGravaTemporario =
    "WITH ITEM AS (\n"
    "       SELECT MAX(I.SEQUENCIAL_ITEM_PEDIDO) AS SEQUENCIAL_ITEM_PEDIDO FROM VELNO_VEN.ITEM_PEDIDO I\n"
    "        WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO),\n"
    "     ALTERADO AS (\n"
    "       UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
    "          SET QUANTIDADE = :QUANTIDADE, VALOR_UNITARIO = :VALOR_UNITARIO, VALOR_TOTAL = :VALOR_TOTAL,\n"
    "              TIPO_UNIDADE_MEDIDA = :TIPO_UNIDADE_MEDIDA, OBSERVACAO_ITEM = :OBSERVACAO,\n"
    "              VALOR_UNITARIO_MINIMO = :VALOR_UNITARIO_MINIMO, PESO_MINIMO_NEGOCIADO = :PESO_MINIMO_NEGOCIADO,\n"
    "              ACRESCIMO_DESCONTO = :ACRESCIMO_DESCONTO, TIPO_ACRESCIMO_DESCONTO = :TIPO_ACRESCIMO_DESCONTO,\n"
    "              SEQUENCIAL_PRODUTO_FATURAMENTO = :SEQUENCIAL_PRODUTO_FATURAMENTO,\n"
    "              SEQUENCIAL_ITEM_PEDIDO = (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ITEM)\n"
    "        WHERE T.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO\n"
    "       RETURNING T.SEQUENCIAL_ITEM_PEDIDO),\n"
    "     INCLUIDO AS (\n"
    "       INSERT INTO VELNO_CRM.TEMP_ITEM_PEDIDO (SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_UNITARIO,\n"
    "              FORMA_EXPEDICAO_PADRAO, TIPO_UNIDADE_MEDIDA, VALOR_TOTAL, ID_CAMPANHA_FIFO, OBSERVACAO_ITEM,\n"
    "              VALOR_UNITARIO_MINIMO, PESO_MINIMO_NEGOCIADO, ACRESCIMO_DESCONTO, TIPO_ACRESCIMO_DESCONTO,\n"
    "              SEQUENCIAL_PRODUTO_FATURAMENTO, SEQUENCIAL_ITEM_PEDIDO)\n"
    "       SELECT CAST(:SEQUENCIAL_PRODUTO AS numeric), CAST(:QUANTIDADE AS numeric),\n"
    "              CAST(:VALOR_UNITARIO AS numeric), CAST(:MODO_EMBARQUE AS varchar),\n"
    "              CAST(:TIPO_UNIDADE_MEDIDA AS varchar), CAST(:VALOR_TOTAL AS numeric),\n"
    "              CAST(:ID_CAMPANHA_FIFO_ITEM AS numeric), CAST(:OBSERVACAO AS varchar),\n"
    "              CAST(:VALOR_UNITARIO_MINIMO AS numeric), CAST(:PESO_MINIMO_NEGOCIADO AS numeric),\n"
    "              CAST(:ACRESCIMO_DESCONTO AS numeric), CAST(:TIPO_ACRESCIMO_DESCONTO AS varchar),\n"
    "              CAST(:SEQUENCIAL_PRODUTO_FATURAMENTO AS numeric), (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ITEM)\n"
    "        WHERE NOT EXISTS (SELECT 1 FROM ALTERADO)\n"
    "       RETURNING SEQUENCIAL_ITEM_PEDIDO)\n"
    "SELECT SEQUENCIAL_ITEM_PEDIDO FROM ALTERADO\n"
    "UNION ALL\n"
    "SELECT SEQUENCIAL_ITEM_PEDIDO FROM INCLUIDO";

// gravaSequencialItem on its own.
const char* const kSequencial =
    "WITH ITEM AS (\n"
    "       SELECT MAX(I.SEQUENCIAL_ITEM_PEDIDO) AS SEQUENCIAL_ITEM_PEDIDO FROM VELNO_VEN.ITEM_PEDIDO I\n"
    "        WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO),\n"
    "     GRAVADO AS (\n"
    "       UPDATE VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
    "          SET SEQUENCIAL_ITEM_PEDIDO = (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ITEM)\n"
    "        WHERE T.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND COALESCE(T.SEQUENCIAL_ITEM_PEDIDO, 0) = 0\n"
    "          AND EXISTS (SELECT 1 FROM ITEM WHERE SEQUENCIAL_ITEM_PEDIDO IS NOT NULL)\n"
    "       RETURNING 1)\n"
    "SELECT COALESCE((SELECT SEQUENCIAL_ITEM_PEDIDO FROM ITEM), 0), (SELECT COUNT(*) FROM GRAVADO)";

// Stock of the product in the default warehouse of the order's company (the
// session's when the order is not written yet) plus the units of the
// product already in the order: a weight item counts its kilograms over the
// net weight, rounded to 3 decimals, then to units (its kilograms when the
// product has no net weight).
QString disponivelSql()
{
    // %1 takes the dialect's expression for today and %2 its current-company expression; both are
    // spliced in as SQL text, not bound. Example of a weight item: 25 kg of a product with a net
    // weight of 5 kg adds ROUND(5.000) = 5 units. With a net weight of 0, NULLIF gives null, so
    // the 25 kg themselves are counted.
    return QStringLiteral(
               "SELECT COALESCE((SELECT SUM(S.QTDE_DISPONIVEL_PRODUCAO)\n"
               "                   FROM PKG_SALDO_ESTOQUE.PPL_SALDO_DISPONIVEL(E.CODIGO_EMPRESA,\n"
               "                          COALESCE(PA.ALMOXARIFADO_PADRAO, 0), PR.CODIGO_MATERIAL, %1) S\n"
               "                  WHERE S.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO), 0)\n"
               "     + COALESCE((SELECT SUM(ROUND(CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'P'\n"
               "                                       THEN COALESCE(ROUND(I.QUANTIDADE / NULLIF(PR.PESO_LIQUIDO, 0), 3),\n"
               "                                                     I.QUANTIDADE)\n"
               "                                       ELSE I.QUANTIDADE END))\n"
               "                   FROM VELNO_VEN.ITEM_PEDIDO I\n"
               "                  WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
               "                    AND I.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO), 0) AS DISPONIVEL_CAIXA\n"
               "  FROM VELNO_MAT.PRODUTO PR\n"
               " CROSS JOIN (SELECT COALESCE((SELECT P.CODIGO_EMPRESA FROM VELNO_VEN.PEDIDO P\n"
               "                               WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO), %2) AS CODIGO_EMPRESA) E\n"
               "  LEFT JOIN VELNO_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
               " WHERE PR.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO")
        .arg(db::Dialect::today(), db::Dialect::currentCompany());
}

// The deletion of one item: the cut guard read in the same statement, the
// temporary row by its product, the chain distribution row and the order
// item (by its id, else the order's item of the product) only when the item
// is not fully cut. Returns the counts the caller checks before it commits.
QString exclusaoSql(bool comDistribuicao)
{
    // The distribution step is spliced in only when existeDistribuicao says the table exists,
    // since a statement naming a missing table fails as a whole. It ends with its own comma
    // because it sits between TEMPORARIO and ITEM.
    const QString distribuicao = comDistribuicao
        ? QStringLiteral("     DISTRIBUICAO AS (\n"
                         "       DELETE FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                         "        WHERE D.SEQUENCIAL_ITEM_PEDIDO IN (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ALVO WHERE CORTADO = 0)\n"
                         "       RETURNING 1),\n")
        : QString();
    // ALVO locks its target rows with FOR UPDATE and marks each one CORTADO 1 when it has a cut
    // quantity and no quantity left. An item id of 0 falls back to the order's item of the
    // product. Any cut target keeps the temporary row, and distribution and item rows go only for
    // uncut targets. Example: one uncut item found and deleted returns 0, 1, 1.
    return QStringLiteral(
               "WITH ALVO AS (\n"
               "       SELECT I.SEQUENCIAL_ITEM_PEDIDO,\n"
               "              CASE WHEN COALESCE(I.QUANTIDADE_CORTE, 0) > 0 AND COALESCE(I.QUANTIDADE, 0) = 0\n"
               "                   THEN 1 ELSE 0 END AS CORTADO\n"
               "         FROM VELNO_VEN.ITEM_PEDIDO I\n"
               "        WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
               "          AND (I.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO\n"
               "               OR (CAST(:SEQUENCIAL_ITEM_PEDIDO AS numeric) = 0\n"
               "                   AND I.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO))\n"
               "          FOR UPDATE),\n"
               "     TEMPORARIO AS (\n"
               "       DELETE FROM VELNO_CRM.TEMP_ITEM_PEDIDO T\n"
               "        WHERE T.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO\n"
               "          AND NOT EXISTS (SELECT 1 FROM ALVO WHERE CORTADO = 1)\n"
               "       RETURNING 1),\n"
               "%1"
               "     ITEM AS (\n"
               "       DELETE FROM VELNO_VEN.ITEM_PEDIDO I\n"
               "        WHERE I.SEQUENCIAL_ITEM_PEDIDO IN (SELECT SEQUENCIAL_ITEM_PEDIDO FROM ALVO WHERE CORTADO = 0)\n"
               "       RETURNING 1)\n"
               "SELECT (SELECT COUNT(*) FROM ALVO WHERE CORTADO = 1) AS CORTADOS,\n"
               "       (SELECT COUNT(*) FROM ALVO WHERE CORTADO = 0) AS ENCONTRADOS,\n"
               "       (SELECT COUNT(*) FROM ITEM) AS EXCLUIDOS")
        .arg(distribuicao);
}

} // namespace

// ---------------------------------------------------------------- refusals

std::optional<QuantidadeRecusada> QuantidadeRecusada::de(const db::DbError& e)
{
    // Only errors carrying this flow's own SQLSTATE become a quantity refusal; every other DbError
    // is left for the caller to rethrow unchanged.
    if (e.sqlState() != QLatin1String(kSqlState))
        return std::nullopt;
    QuantidadeRecusada r(e);
    // Detail that is not a JSON object gives an empty object. The fields below then fall to an
    // empty code and default numbers, the warning is logged, and the refusal is still returned.
    const QJsonObject o = QJsonDocument::fromJson(e.detail().toUtf8()).object();
    r.m_codigoProduto = o.value(QLatin1String("codigo_produto")).toString();
    // Only string values are read. A key sent as a JSON number, a missing key or an unparsable one
    // gives the default Decimal instead of failing.
    auto numero = [&o](const char* chave) {
        const auto d = db::Decimal::tryParse(o.value(QLatin1String(chave)).toString());
        return d ? *d : db::Decimal();
    };
    r.m_sequencialProduto = numero("sequencial_produto").toInt64Rounded();
    r.m_quantidade = numero("quantidade");
    r.m_quantidadeMaxima = numero("quantidade_maxima");
    if (o.isEmpty())
        qCWarning(lcItem) << "quantity refusal without its detail:" << e.message();
    return r;
}

// ---------------------------------------------------------------- rows

struct ItemPedidoFluxo::Cabecalho {
    // Header values stay QVariant, so a null column reaches the statements as null instead of as
    // zero.
    QVariant pedido, tabela, empresa, cliente, condicao, data, regiao, representante;
};

// One item row as read from its dataset, nulls kept, so the three statements of gravaLinha bind
// exactly the same values.
struct ItemPedidoFluxo::Linha {
    QVariant produto, codigo, descricao, linha, faturamento, tipo, modo, valorUnitario, quantidade, valorTotal,
        acrescimo, tipoAcrescimo, pesoMinimo, valorMinimo, observacao, campanha, valorTabela;
};

// Keeps references to the data module and the effects, so both must outlive the flow. The lambdas
// capture this, which is why the destructor clears all three handlers.
ItemPedidoFluxo::ItemPedidoFluxo(TDMTelemarketing& dm, EfeitosItemPedido& efeitos) : m_dm(dm), m_efeitos(efeitos)
{
    // Every post of an item runs the price rules; a fully cut edited item
    // is never deleted through its dataset either.
    m_dm.eventosJanela.CDS_TempItemPedidoBeforePost = [this](db::ClientDataSet& ds) { m_efeitos.validaItem(ds, false); };
    // validaItem gets true for rows of the edited order's item dataset and false for temporary
    // rows.
    m_dm.eventosJanela.CDS_ItemPedidoEdicaoBeforePost = [this](db::ClientDataSet& ds) { m_efeitos.validaItem(ds, true); };
    m_dm.eventosJanela.CDS_ItemPedidoEdicaoBeforeDelete = [this](db::ClientDataSet& ds) {
        CDS_ItemPedidoEdicaoBeforeDelete(ds);
    };
}

// Clears the handlers so the data module never calls into a destroyed flow. Handlers set by
// anything else on these three events after construction are cleared too.
ItemPedidoFluxo::~ItemPedidoFluxo()
{
    m_dm.eventosJanela.CDS_TempItemPedidoBeforePost = nullptr;
    m_dm.eventosJanela.CDS_ItemPedidoEdicaoBeforePost = nullptr;
    m_dm.eventosJanela.CDS_ItemPedidoEdicaoBeforeDelete = nullptr;
}

// Prepares each statement on first use and keeps it in the given member, so later calls only
// rebind parameters on the same query object.
db::Query& ItemPedidoFluxo::query(std::unique_ptr<db::Query>& q, const char* sql)
{
    if (!q)
        q = std::make_unique<db::Query>(m_dm.connection(), QString::fromUtf8(sql));
    return *q;
}

// Stops when the order dataset is closed, empty or lacks SEQUENCIAL_PEDIDO. It raises DbError, so
// the callers' DbError handling covers this case as well. Every other header column may be null
// and is passed on as null.
ItemPedidoFluxo::Cabecalho ItemPedidoFluxo::cabecalho() const
{
    const db::ClientDataSet& p = m_dm.CDS_Pedido();
    if (!p.isActive() || p.isEmpty() || valor(p, u"SEQUENCIAL_PEDIDO").isNull())
        throw db::DbError(QStringLiteral("O pedido do atendimento não está aberto: não há onde gravar o item."));
    Cabecalho c;
    c.pedido = valor(p, u"SEQUENCIAL_PEDIDO");
    c.tabela = valor(p, u"SEQUENCIAL_TABELA_PRECO");
    c.empresa = valor(p, u"CODIGO_EMPRESA");
    c.cliente = valor(p, u"CODIGO_CLIENTE");
    c.condicao = valor(p, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
    c.data = valor(p, u"DATA_EMISSAO");
    c.regiao = valor(p, u"SEQUENCIAL_REGIAO_VENDA");
    c.representante = valor(p, u"CODIGO_REPRESENTANTE");
    return c;
}

db::ClientDataSet& ItemPedidoFluxo::temporarios()
{
    return m_dm.CDS_TempItemPedido();
}

// Reopens the temporary item query for the order's price table. This drops any in-memory state and
// shows what the database holds; it runs after every successful store.
void ItemPedidoFluxo::abreTemporarios(const Cabecalho& c)
{
    m_dm.chain(u"Q_TempItemPedido").reopen({{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), c.tabela}});
}

// The temporary list is always reloaded; the edited order's items are reloaded only in Edit mode,
// by the order's id.
void ItemPedidoFluxo::abreItens()
{
    const Cabecalho c = cabecalho();
    abreTemporarios(c);
    if (edicao(m_dm))
        m_dm.chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido}});
}

ItemPedidoFluxo::Linha ItemPedidoFluxo::linhaAtual(db::ClientDataSet& item) const
{
    Linha l;
    l.produto = valor(item, u"SEQUENCIAL_PRODUTO");
    l.codigo = valor(item, u"CODIGO_PRODUTO");
    l.descricao = valor(item, u"DESCRICAO");
    l.linha = valor(item, u"SEQUENCIAL_LINHA");
    l.faturamento = valor(item, u"SEQUENCIAL_PRODUTO_FATURAMENTO");
    l.tipo = valor(item, u"TIPO_UNIDADE_MEDIDA");
    l.modo = valor(item, u"FORMA_EXPEDICAO_PADRAO");
    l.valorUnitario = valor(item, u"VALOR_UNITARIO");
    l.quantidade = valor(item, u"QUANTIDADE");
    l.valorTotal = valor(item, u"VALOR_TOTAL");
    l.acrescimo = valor(item, u"ACRESCIMO_DESCONTO");
    // A null surcharge/discount becomes the default Decimal, so the statements never receive null
    // there; every other column keeps its null.
    if (l.acrescimo.isNull())
        l.acrescimo = QVariant::fromValue(db::Decimal());
    l.tipoAcrescimo = valor(item, u"TIPO_ACRESCIMO_DESCONTO");
    l.pesoMinimo = valor(item, u"PESO_MINIMO_NEGOCIADO");
    l.valorMinimo = valor(item, u"VALOR_UNITARIO_MINIMO");
    l.observacao = valor(item, u"OBSERVACAO_ITEM");
    l.campanha = valor(item, u"ID_CAMPANHA_FIFO");
    l.valorTabela = valor(item, u"VALOR_UNITARIO_TABELA");
    return l;
}

// An item with no quantity or no table price never reaches the order: it is
// refused with its reason instead of staying a temporary row the order lacks.
void ItemPedidoFluxo::exigeAlcancavel(const Linha& l)
{
    QString motivo;
    // The quantity is checked first and the table price only when the quantity passed, so the
    // reason shown is the first that applies. Example: a quantity of 0 with a table price of 0
    // reports the quantity.
    if (decimal(l.quantidade) <= db::Decimal())
        motivo = mensagemSemQuantidade(l.codigo.toString(), l.descricao.toString());
    else if (decimal(l.valorTabela) <= db::Decimal())
        motivo = mensagemSemPrecoTabela(l.codigo.toString(), l.descricao.toString());
    if (motivo.isEmpty())
        return;
    // The box is shown before the throw, so callers catching ItemRecusado show nothing more.
    m_efeitos.mostraErro(tituloAviso(), motivo);
    throw ItemRecusado(motivo);
}

// Runs inside the caller's transaction. It first updates the order's item of the product, and
// calls the ERP routine only when that touched no row, so a product already in the order is not
// added a second time. It then updates or inserts the temporary row and returns the order item id.
qint64 ItemPedidoFluxo::gravaLinha(const Cabecalho& c, const Linha& l, qint64 campanha)
{
    const QVariant observacao = l.observacao;
    db::Query& atualiza = query(m_qAtualizaItem, kAtualizaItem);
    atualiza.setParam(QStringLiteral("QUANTIDADE"), l.quantidade);
    atualiza.setParam(QStringLiteral("VALOR_UNITARIO"), l.valorUnitario);
    atualiza.setParam(QStringLiteral("TIPO_UNIDADE_MEDIDA"), l.tipo);
    atualiza.setParam(QStringLiteral("OBSERVACAO"), observacao);
    atualiza.setParam(QStringLiteral("VALOR_UNITARIO_MINIMO"), l.valorMinimo);
    atualiza.setParam(QStringLiteral("PESO_MINIMO_NEGOCIADO"), l.pesoMinimo);
    atualiza.setParam(QStringLiteral("ACRESCIMO_DESCONTO"), l.acrescimo);
    atualiza.setParam(QStringLiteral("TIPO_ACRESCIMO_DESCONTO"), l.tipoAcrescimo);
    atualiza.setParam(QStringLiteral("SEQUENCIAL_PRODUTO_FATURAMENTO"), l.faturamento);
    atualiza.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
    atualiza.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), l.produto);
    atualiza.exec();
    // rowCount must be read before close; any positive count means the order already had the
    // product.
    const bool existia = atualiza.rowCount() > 0;
    atualiza.close();

    if (!existia) {
        db::Query& inclui = query(m_qIncluiItem, kIncluiItem);
        inclui.setParam(QStringLiteral("SEQUENCIAL_TABELA_PRECO"), c.tabela);
        inclui.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), l.produto);
        inclui.setParam(QStringLiteral("CODIGO_EMPRESA"), c.empresa);
        inclui.setParam(QStringLiteral("CODIGO_CLIENTE"), c.cliente);
        inclui.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAG"), c.condicao);
        inclui.setParam(QStringLiteral("DATA"), c.data);
        inclui.setParam(QStringLiteral("SEQUENCIAL_LINHA"), l.linha);
        inclui.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), c.regiao);
        inclui.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), c.representante);
        inclui.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
        inclui.setParam(QStringLiteral("SEQUENCIAL_PRODUTO_FATURAMENTO"), l.faturamento);
        inclui.setParam(QStringLiteral("TIPO_UNIDADE_MEDIDA"), l.tipo);
        inclui.setParam(QStringLiteral("MODO_EMBARQUE"), l.modo);
        inclui.setParam(QStringLiteral("VALOR_UNITARIO"), l.valorUnitario);
        inclui.setParam(QStringLiteral("QUANTIDADE"), l.quantidade);
        inclui.setParam(QStringLiteral("ACRESCIMO_DESCONTO"), l.acrescimo);
        inclui.setParam(QStringLiteral("TIPO_ACRESCIMO_DESCONTO"), l.tipoAcrescimo);
        inclui.setParam(QStringLiteral("PESO_MINIMO_NEGOCIADO"), l.pesoMinimo);
        inclui.setParam(QStringLiteral("VALOR_UNITARIO_MINIMO"), l.valorMinimo);
        inclui.setParam(QStringLiteral("OBSERVACAO"), observacao);
        // The campaign passed in, not the row's own, goes to the routine. InsereProdutos passes
        // campanhaCabecalho, while InsereItemPedido passes each row's ID_CAMPANHA_FIFO.
        inclui.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), campanha);
        inclui.exec();
        inclui.close();
    }

    db::Query& grava = query(m_qGravaTemporario, kGravaTemporario);
    grava.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
    grava.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), l.produto);
    grava.setParam(QStringLiteral("QUANTIDADE"), l.quantidade);
    grava.setParam(QStringLiteral("VALOR_UNITARIO"), l.valorUnitario);
    grava.setParam(QStringLiteral("VALOR_TOTAL"), l.valorTotal);
    grava.setParam(QStringLiteral("TIPO_UNIDADE_MEDIDA"), l.tipo);
    grava.setParam(QStringLiteral("OBSERVACAO"), observacao);
    grava.setParam(QStringLiteral("VALOR_UNITARIO_MINIMO"), l.valorMinimo);
    grava.setParam(QStringLiteral("PESO_MINIMO_NEGOCIADO"), l.pesoMinimo);
    grava.setParam(QStringLiteral("ACRESCIMO_DESCONTO"), l.acrescimo);
    grava.setParam(QStringLiteral("TIPO_ACRESCIMO_DESCONTO"), l.tipoAcrescimo);
    grava.setParam(QStringLiteral("SEQUENCIAL_PRODUTO_FATURAMENTO"), l.faturamento);
    grava.setParam(QStringLiteral("MODO_EMBARQUE"), l.modo);
    // The temporary row takes the row's own campaign, and only when the statement inserts it.
    grava.setParam(QStringLiteral("ID_CAMPANHA_FIFO_ITEM"), l.campanha);
    grava.open();
    const QVariant id = grava.scalar();
    grava.close();
    // A null id means ITEM found no order item of the product even after the update or the
    // routine. The throw leaves the caller's transaction uncommitted.
    if (id.isNull())
        throw db::DbError(QStringLiteral("O item do produto %1 - %2 não foi criado no pedido %3.")
                              .arg(l.codigo.toString(), l.descricao.toString(), c.pedido.toString()));
    return inteiro(id);
}

// ---------------------------------------------------------------- adding

bool ItemPedidoFluxo::preparaInclusao()
{
    // When FinalizaAtendimentoComErro is set, the agent is warned and nothing is added; this
    // returns false instead of throwing.
    if (FinalizaAtendimentoComErro) {
        m_efeitos.mostraAviso(mensagemListaNaoCarregada());
        return false;
    }
    // A header not yet stored is stored through the effect first. The second check turns a header
    // the effect did not store into an error, rather than items without an order.
    if (!CabecalhoPedido::pedidoGravado(m_dm)) {
        m_efeitos.gravaCabecalhoPedido();
        if (!CabecalhoPedido::pedidoGravado(m_dm))
            throw db::DbError(QStringLiteral("O cabeçalho do pedido não foi gravado: os itens precisam dele."));
    }
    return true;
}

qint64 ItemPedidoFluxo::InsereProdutos(db::ClientDataSet& lista)
{
    // Unlike preparaInclusao, this never stores the header itself; it only refuses when the header
    // is missing.
    if (!CabecalhoPedido::pedidoGravado(m_dm))
        throw db::DbError(QStringLiteral("O cabeçalho do pedido não foi gravado: os itens precisam dele."));
    const Cabecalho c = cabecalho();
    db::ClientDataSet& temp = temporarios();
    if (!temp.isActive())
        abreTemporarios(c);

    const QVariant produto = valor(lista, u"SEQUENCIAL_PRODUTO");
    if (produto.isNull())
        throw db::DbError(QStringLiteral("É necessário informar um produto!"));
    // Kept as a number for espelhaNaLista in the catch, which matches the list row by it.
    const qint64 seqProduto = inteiro(produto);
    // -1 means nothing was posted yet. The catch reverts a posted row only when this holds its
    // bookmark.
    db::RowId alterado = -1;
    qint64 id = 0;
    try {
        SemGravacaoAutomatica semGravar(temp);
        // The row as the price list left it, validated in memory.
        if (temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto)) {
            temp.edit();
        } else {
            temp.append();
            for (const char16_t* campo : {u"SEQUENCIAL_PRODUTO", u"CODIGO_PRODUTO", u"DESCRICAO", u"SEQUENCIAL_LINHA",
                                          u"CODIGO_UNIDADE_MEDIDA", u"FORMA_EXPEDICAO_PADRAO", u"ID_CAMPANHA_FIFO"})
                if (lista.findField(campo) && temp.findField(campo))
                    temp.fieldByName(campo).setValue(valor(lista, campo));
        }
        const QVariant valorUnitario = valor(lista, u"VALOR_UNITARIO");
        temp.fieldByName(u"QUANTIDADE").setValue(valor(lista, u"QUANTIDADE"));
        temp.fieldByName(u"VALOR_UNITARIO").setValue(valorUnitario);
        // The statement reads the table price as the unit price; the rules
        // may replace it (pricing below the table).
        temp.fieldByName(u"VALOR_UNITARIO_TABELA").setValue(valorUnitario);
        temp.fieldByName(u"VALOR_TOTAL").setValue(valor(lista, u"VALOR_TOTAL"));
        // "UN" in any case, with surrounding spaces trimmed, means units and gives 'U'; anything
        // else, null included, gives weight 'P'.
        const bool unidades =
            valor(lista, u"UNIDADE_MEDIDA_PEDIDO").toString().trimmed().compare(QLatin1String("UN"), Qt::CaseInsensitive) == 0;
        temp.fieldByName(u"TIPO_UNIDADE_MEDIDA").setValue(unidades ? QStringLiteral("U") : QStringLiteral("P"));
        temp.fieldByName(u"OBSERVACAO_ITEM").setValue(valor(lista, u"OBSERVACAO_ITEM"));
        temp.post(); // the item price rules
        // Taken after the post, so the catch can revert exactly this row if the database store
        // fails.
        alterado = temp.bookmark();

        const Linha l = linhaAtual(temp);
        // Checked on the values the rules left in the row, not on the price list's.
        exigeAlcancavel(l);
        // Only the database writes share this transaction; the dataset post above stayed in memory
        // because auto-apply was off.
        db::Transaction tx(m_dm.connection());
        id = gravaLinha(c, l, campanhaCabecalho);
        tx.commit();
    } catch (...) {
        // Nothing was kept: the datasets go back to what the database holds.
        try {
            // A row still in Edit or Insert state was never posted and is cancelled. A posted row
            // is reverted, by its bookmark, to what it held before this call.
            if (temp.state() == db::DataSetState::Edit || temp.state() == db::DataSetState::Insert)
                temp.cancel();
            else if (alterado >= 0 && temp.gotoBookmark(alterado))
                temp.revertRecord();
            // The price list row is then made to show the stored figures again, or no quantity
            // when nothing is stored.
            espelhaNaLista(lista, seqProduto);
        } catch (const std::exception& e) {
            // A failure while putting rows back is only logged, so the original error is the one
            // that propagates.
            qCWarning(lcItem) << "product" << seqProduto << "not put back after a failed store:" << e.what();
        }
        // Rethrows the original exception to sort it: a DbError with the refusal state becomes
        // QuantidadeRecusada, and every other exception passes on unchanged.
        try {
            throw;
        } catch (const db::DbError& e) {
            if (auto recusa = QuantidadeRecusada::de(e))
                throw *recusa;
            throw;
        }
    }
    // On success the temporary list is reloaded from the database and positioned on the product
    // again.
    abreTemporarios(c);
    temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
    return id;
}

// Stores the current temporary row as it stands, without running the price rules again. An
// inactive or empty list returns 0 and writes nothing.
qint64 ItemPedidoFluxo::P_Incluir_item_Pedido()
{
    db::ClientDataSet& temp = temporarios();
    if (!temp.isActive() || temp.isEmpty())
        return 0;
    const Cabecalho c = cabecalho();
    const Linha l = linhaAtual(temp);
    exigeAlcancavel(l);
    qint64 id = 0;
    try {
        db::Transaction tx(m_dm.connection());
        id = gravaLinha(c, l, campanhaCabecalho);
        tx.commit();
    } catch (const db::DbError& e) {
        if (auto recusa = QuantidadeRecusada::de(e))
            throw *recusa;
        throw;
    }
    abreTemporarios(c);
    temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), l.produto);
    return id;
}

// Stores every temporary row in one transaction. All rows pass the price rules and the
// reachability check before any write, so one refused row stores none.
void ItemPedidoFluxo::InsereItemPedido()
{
    const Cabecalho c = cabecalho();
    db::ClientDataSet& temp = temporarios();
    if (!temp.isActive())
        abreTemporarios(c);
    if (temp.isEmpty())
        return;
    QList<Linha> linhas;
    std::vector<db::RowId> alterados; // rows this call changed in memory
    try {
        SemGravacaoAutomatica semGravar(temp);
        for (temp.first(); !temp.eof(); temp.next()) {
            // Rows already pending before this call stay pending on failure. Only rows this call
            // turned from unmodified to modified are recorded for reverting.
            const bool pendente = temp.updateStatus() != db::UpdateStatus::Unmodified;
            // An edit and post of an unchanged row forces the BeforePost price rules to run on it.
            temp.edit();
            temp.post(); // the item price rules, row by row
            if (!pendente)
                alterados.push_back(temp.bookmark());
            linhas << linhaAtual(temp);
        }
        for (const Linha& l : linhas)
            exigeAlcancavel(l);
        // An item of a distributed order gets its distribution row with the
        // order's stores in the item's own transaction, once the rules took it.
        const db::ClientDataSet& p = m_dm.CDS_Pedido();
        // Distribution rows are written only when the header has DISTRIBUICAO_REDE 1 and the
        // distribution table exists in the database.
        const bool distribuido = inteiro(valor(p, u"DISTRIBUICAO_REDE")) == 1 && existeDistribuicao();
        db::Transaction tx(m_dm.connection());
        for (const Linha& l : linhas) {
            // Each row carries its own campaign here, not campanhaCabecalho.
            const qint64 id = gravaLinha(c, l, inteiro(l.campanha));
            // A row whose item id is not positive gets no distribution row.
            if (distribuido && id > 0)
                DistribuicaoRede(m_dm.connection()).incluiItem(id, true);
        }
        tx.commit();
    } catch (...) {
        try {
            if (temp.state() == db::DataSetState::Edit || temp.state() == db::DataSetState::Insert)
                temp.cancel();
            // Only rows still modified are reverted; rows that were pending before the call are
            // not in this list and keep their edits.
            for (db::RowId id : alterados)
                if (temp.gotoBookmark(id) && temp.updateStatus() != db::UpdateStatus::Unmodified)
                    temp.revertRecord();
        } catch (const std::exception& e) {
            qCWarning(lcItem) << "temporary items not put back after a failed store:" << e.what();
        }
        try {
            throw;
        } catch (const db::DbError& e) {
            if (auto recusa = QuantidadeRecusada::de(e))
                throw *recusa;
            throw;
        }
    }
    abreTemporarios(c);
}

// The product's own store comes first. In Edit mode every temporary row is then stored again and
// the edited order's item dataset reloaded; in Insert mode only the single product is written.
qint64 ItemPedidoFluxo::gravaItem(db::ClientDataSet& lista)
{
    const qint64 id = InsereProdutos(lista);
    if (edicao(m_dm)) {
        InsereItemPedido();
        m_dm.chain(u"Q_ItemPedidoEdicao").reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), cabecalho().pedido}});
    }
    return id;
}

// Returns 0 when preparaInclusao refused. Errors from storing the header or the item propagate.
qint64 ItemPedidoFluxo::incluiProduto(db::ClientDataSet& lista)
{
    if (!preparaInclusao())
        return 0;
    return gravaItem(lista);
}

// Fills the temporary row's order item id only while it is still null or 0 and the order has an
// item of the product; it returns the order's item id, or 0 when there is none. Example: a
// temporary row with 0 and order item 57 becomes 57 and returns 57; a row already holding 57 is
// left alone and still returns 57.
qint64 ItemPedidoFluxo::gravaSequencialItem(qint64 produto, qint64 pedido)
{
    db::Query& q = query(m_qSequencial, kSequencial);
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
    db::underSavepoint(m_dm.connection(), [&q] { q.open(); });
    const qint64 id = inteiro(q.scalar());
    q.close();
    return id;
}

// The price list row of the product shows what is stored of it: the stored
// temporary row's figures, or no quantity and unit when none is stored.
void ItemPedidoFluxo::espelhaNaLista(db::ClientDataSet& lista, qint64 produto)
{
    // Acts only when the list's current row is the product, so another product's row is never
    // overwritten.
    if (!lista.isActive() || lista.isEmpty() || inteiro(valor(lista, u"SEQUENCIAL_PRODUTO")) != produto)
        return;
    // An unposted edit is cancelled first. Cancelling an inserted row can remove it, which is why
    // the row is checked again.
    if (lista.state() == db::DataSetState::Edit || lista.state() == db::DataSetState::Insert)
        lista.cancel();
    if (lista.isEmpty() || inteiro(valor(lista, u"SEQUENCIAL_PRODUTO")) != produto)
        return;
    db::ClientDataSet& temp = temporarios();
    // When the temporary list has the product, the five columns are copied wherever both datasets
    // have them. Otherwise quantity and unit are cleared, so the list shows the product as not
    // ordered.
    const bool guardado = temp.isActive() && temp.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
    lista.edit();
    if (guardado) {
        for (const char16_t* campo : {u"QUANTIDADE", u"VALOR_UNITARIO", u"VALOR_TOTAL", u"UNIDADE_MEDIDA_PEDIDO",
                                      u"OBSERVACAO_ITEM"})
            if (lista.findField(campo) && temp.findField(campo))
                lista.fieldByName(campo).setValue(valor(temp, campo));
    } else {
        for (const char16_t* campo : {u"QUANTIDADE", u"UNIDADE_MEDIDA_PEDIDO"})
            if (lista.findField(campo))
                lista.fieldByName(campo).setNull();
    }
    lista.post();
}

// ---------------------------------------------------------------- deleting

bool ItemPedidoFluxo::excluiItemAtual()
{
    // CDS_Item, when the data module has one, is the item dataset used; otherwise the temporary
    // list is.
    db::ClientDataSet* itens = m_dm.CDS_Item ? m_dm.CDS_Item : &temporarios();
    if (!itens->isActive() || itens->isEmpty())
        return false;
    // Nothing is deleted unless the agent confirms the question.
    if (!m_efeitos.confirmaExclusao(tituloAviso(), textoConfirmaExclusao()))
        return false;
    // A temporary row without an order item id gives 0, which makes the statement find the item by
    // its product.
    const qint64 item = inteiro(valor(*itens, u"SEQUENCIAL_ITEM_PEDIDO"));
    const qint64 produto = inteiro(valor(*itens, u"SEQUENCIAL_PRODUTO"));
    // On a refusal the lists are not reloaded, so the rows stay as they were.
    if (!excluirItemPedido(item, produto))
        return false;
    abreItens();
    return true;
}

// Asks the database once per flow and caches the answer in m_temDistribuicao. to_regclass gives
// null for a missing table instead of raising an error.
bool ItemPedidoFluxo::existeDistribuicao()
{
    if (!m_temDistribuicao) {
        db::Query q(m_dm.connection(),
                    QStringLiteral("SELECT CASE WHEN to_regclass('velno_ven.pedido_distribuicao_rede') IS NULL THEN 0 ELSE 1 END"));
        q.open();
        m_temDistribuicao = q.scalar().toInt() == 1;
    }
    return *m_temDistribuicao;
}

bool ItemPedidoFluxo::excluirItemPedido(qint64 sequencialItemPedido, qint64 sequencialProduto)
{
    qint64 cortados = 0;
    try {
        const Cabecalho c = cabecalho();
        // Built on each call because the distribution step depends on whether the table exists.
        db::Query q(m_dm.connection(), exclusaoSql(existeDistribuicao()));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), c.pedido);
        q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItemPedido);
        q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto);
        // The transaction is open before the statement runs, so the locks taken by ALVO hold until
        // the counts are checked and committed.
        db::Transaction tx(m_dm.connection());
        q.open();
        cortados = q.value(0, 0).toLongLong();
        const qint64 encontrados = q.value(0, 1).toLongLong();
        const qint64 excluidos = q.value(0, 2).toLongLong();
        // With nothing cut, every found item must have been deleted, or the deletion is refused
        // and the transaction is not committed. Example: found 1 and deleted 0 throws; found 0 and
        // deleted 0 commits, removing only the temporary row.
        if (cortados == 0 && excluidos != encontrados)
            throw db::DbError(QStringLiteral("O item do pedido mudou enquanto era excluído; tente de novo."));
        tx.commit();
    } catch (const db::DbError& e) {
        qCWarning(lcItem) << "item" << sequencialItemPedido << "of product" << sequencialProduto
                          << "not deleted:" << e.message();
        m_efeitos.mostraErro(QStringLiteral("Erro"), QStringLiteral("O item não foi excluído.\r") + e.message());
        return false;
    }
    // A cut target kept the temporary row. The agent is told why, and false leaves the lists
    // unreloaded.
    if (cortados > 0) {
        m_efeitos.mostraErro(tituloAviso(), mensagemCorteAutomatico());
        return false;
    }
    return true;
}

// Uses the same test as CORTADO in the deletion statement: a cut quantity above zero and a
// quantity of zero. The throw leaves the handler before the dataset deletes the row.
void ItemPedidoFluxo::CDS_ItemPedidoEdicaoBeforeDelete(db::ClientDataSet& item)
{
    if (decimal(valor(item, u"QUANTIDADE_CORTE")) > db::Decimal() && decimal(valor(item, u"QUANTIDADE")).isZero()) {
        m_efeitos.mostraErro(tituloAviso(), mensagemCorteAutomatico());
        throw ItemRecusado(mensagemCorteAutomatico());
    }
}

// In Edit mode the temporary items are kept. Otherwise the stored temporary items are deleted
// through the data module, and the in-memory list is emptied to match.
void ItemPedidoFluxo::limpaTempItem()
{
    if (edicao(m_dm))
        return;
    db::underSavepoint(m_dm.connection(), [this] { m_dm.apagaTempItemPedido(); });
    db::ClientDataSet& temp = temporarios();
    if (temp.isActive())
        temp.emptyDataSet();
}

// ---------------------------------------------------------------- price list and stock

void ItemPedidoFluxo::sincronizaListaProdutos(db::ClientDataSet& lista)
{
    db::ClientDataSet& itens = m_dm.CDS_Item ? *m_dm.CDS_Item : temporarios();
    if (!itens.isActive() || itens.isEmpty() || !lista.isActive())
        return;
    // The filter, the predicate and the item cursor are saved so that restaura puts them back on
    // both the normal and the failing path. Controls are disabled so the screen does not follow
    // the loop.
    const bool filtrada = lista.isFiltered();
    const db::ClientDataSet::RowPredicate predicado = lista.rowPredicate();
    const db::RowId atual = itens.bookmark();
    itens.disableControls();
    lista.disableControls();
    auto restaura = [&] {
        if (predicado)
            lista.setRowPredicate(predicado);
        lista.setFiltered(filtrada);
        if (atual >= 0)
            itens.gotoBookmark(atual);
        lista.enableControls();
        itens.enableControls();
    };
    try {
        // The filter is lifted so locate can reach products the agent's filter hides.
        lista.setRowPredicate(nullptr);
        lista.setFiltered(false);
        for (itens.first(); !itens.eof(); itens.next()) {
            if (!lista.locate(QStringLiteral("CODIGO_PRODUTO"), valor(itens, u"CODIGO_PRODUTO")))
                continue;
            // A list row whose campaign differs from the item's is deleted from the list, not
            // updated. Example: an item of campaign 7 against a list row of campaign 5 removes
            // that row.
            if (inteiro(valor(lista, u"ID_CAMPANHA_FIFO")) != inteiro(valor(itens, u"ID_CAMPANHA_FIFO"))) {
                lista.deleteRecord();
                continue;
            }
            lista.edit();
            // Every item column the list has as a writable data field is copied by name, nulls
            // included; read-only and non-data fields are skipped.
            for (int i = 0; i < itens.fieldCount(); ++i) {
                const db::Field& de = itens.field(i);
                db::Field* para = lista.findField(de.name());
                if (para && para->kind() == db::FieldKind::Data && !para->isReadOnly())
                    para->setValue(de.isNull() ? QVariant() : de.value());
            }
            lista.post();
        }
    } catch (...) {
        if (lista.state() == db::DataSetState::Edit)
            lista.cancel();
        restaura();
        throw;
    }
    restaura();
}

// Compares whole numbers: both the requested quantity and the available stock are rounded before
// the >= test. Example: 10 requested against 8.4 available gives 8 < 10, so the error is shown and
// false returned; exactly 10 available passes.
bool ItemPedidoFluxo::verificaDisponibilidade(const QString& texto, qint64 pedido, qint64 produto,
                                              const db::Decimal& quantidade)
{
    // Prepared once per flow, since its SQL text carries the dialect's expressions.
    if (!m_qDisponivel)
        m_qDisponivel = std::make_unique<db::Query>(m_dm.connection(), disponivelSql());
    db::Query& q = *m_qDisponivel;
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    q.setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), produto);
    db::underSavepoint(m_dm.connection(), [&q] { q.open(); });
    // No row, for an unknown product, counts as the default Decimal available.
    const db::Decimal disponivel = q.rowCount() > 0 ? decimal(q.value(0, 0)) : db::Decimal();
    q.close();
    const qint64 pedidas = quantidade.toInt64Rounded();
    if (disponivel.toInt64Rounded() >= pedidas)
        return true;
    m_efeitos.mostraErro(tituloErro(), mensagemDisponibilidade(texto, pedidas, disponivel));
    return false;
}

// The selectors are free only while no temporary item exists; an inactive list counts as empty.
bool ItemPedidoFluxo::seletoresLiberados(const db::ClientDataSet& itensTemporarios)
{
    return !itensTemporarios.isActive() || itensTemporarios.isEmpty();
}

// ---------------------------------------------------------------- texts

QString ItemPedidoFluxo::tituloAviso() { return QStringLiteral(".:Aviso:."); }
QString ItemPedidoFluxo::tituloErro() { return QStringLiteral(".:Erro:."); }
QString ItemPedidoFluxo::textoConfirmaExclusao() { return QStringLiteral("Deseja excluir o registro?"); }
QString ItemPedidoFluxo::mensagemListaNaoCarregada() { return QStringLiteral("Não foi Carregado lista de produtos!"); }

QString ItemPedidoFluxo::mensagemCorteAutomatico()
{
    return QStringLiteral("Não é permitido deletar este produto pois o mesmo possui corte automático");
}

QString ItemPedidoFluxo::mensagemSemQuantidade(const QString& codigo, const QString& descricao)
{
    return QStringLiteral("O produto %1 - %2 não foi gravado no pedido: a quantidade está zerada.").arg(codigo, descricao);
}

QString ItemPedidoFluxo::mensagemSemPrecoTabela(const QString& codigo, const QString& descricao)
{
    return QStringLiteral("O produto %1 - %2 não foi gravado no pedido: o preço de tabela do item está zerado.")
        .arg(codigo, descricao);
}

// %1 is the rounded quantity. %2 appears twice, so the product text is shown in both places, and
// %3 is the stock formatted by numeroTexto, for example 8,4.
QString ItemPedidoFluxo::mensagemDisponibilidade(const QString& texto, qint64 quantidade, const db::Decimal& disponivel)
{
    return QStringLiteral("Operação não permitida! Foram informadas %1 unidades para o produto (%2) e a digitação de "
                          "pedidos está configurado para Corte Automático de Pedido e o Produto (%2) possui %3 no estoque.)")
        .arg(quantidade)
        .arg(texto, numeroTexto(disponivel));
}

} // namespace sales
