/*
 * Adapts the call window to the order-completion sequence. contextoFinalizacao takes a snapshot of
 * the order, the call and the company's sales parameters from the window's datasets.
 * efeitosFinalizacao packs the window-side actions into callbacks. encerrarAtendimento builds a
 * FinalizacaoPedido from both and runs it. The callbacks capture the window by reference, so the
 * window must outlive the sequence. The stock, expected-quantity and limit checks decide whether
 * closing may proceed, and consultaSituacaoPagamento asks the payment service about an order's
 * link and then reads the order's card status again.
 */
#include "attendance/FinalizacaoJanela.h"

#include "attendance/TF_TelemarketingAtendimento.h"
#include "attendance/TF_TelemarketingFinalizar.h"
#include "attendance/TF_TelemarketingPedidoCancelamento.h"
#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "framework/Dialogs.h"
#include "payment/CheckoutBusyCursor.h"
#include "payment/CieloCheckout.h"
#include "sales/CabecalhoPedido.h"
#include "sales/CancelamentoPedido.h"
#include "sales/FaixasPedido.h"
#include "sales/ItemPedidoFluxo.h"
#include "sales/RegistroOcorrencia.h"
#include "sales/TDMTelemarketing.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QTabWidget>
#include <QTime>

namespace attendance {

namespace {

// The title of every warning box raised in this file.
const QString kAviso = QStringLiteral(".:Aviso:.");

bool emEdicao(const db::ClientDataSet& ds)
{
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

// A value differs from the field's: only those are set, so the post sends
// nothing the sequence did not change.
bool difere(const db::Field& f, const QVariant& v)
{
    // Two nulls count as equal, and a null against a value counts as different, so a null never
    // reaches the type comparisons below. Non-decimal values compare by their string form, so an
    // integer 5 and the text "5" count as equal.
    if (f.isNull() || v.isNull())
        return f.isNull() != v.isNull();
    // A Decimal value is compared numerically through the field's decimal, not as text.
    if (v.userType() == qMetaTypeId<db::Decimal>())
        return !(f.asDecimal() == v.value<db::Decimal>());
    return f.value().toString() != v.toString();
}

// The sales parameters the delivery-date rules read, for the call's company.
void leParametrosVendas(db::Connection& c, int empresa, sales::ContextoFinalizacao& ctx)
{
    // NVL turns a missing parameter into 0, so only a company with no PARAMETROS row at all leaves
    // the context untouched.
    db::Query q(c, QStringLiteral("SELECT NVL(P.LAYOUT_EXPORTACAO_DADOS, 0) AS LAYOUT_EXPORTACAO_DADOS,\n"
                                  "       NVL(P.DIAS_MAXIMO_ENTREGA, 0) AS DIAS_MAXIMO_ENTREGA\n"
                                  "  FROM VELNO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
    q.open();
    // No row: the context keeps the defaults it was built with.
    if (q.rowCount() == 0)
        return;
    ctx.layoutExportacaoDados = q.value(0, QStringLiteral("LAYOUT_EXPORTACAO_DADOS")).toInt();
    ctx.diasMaximoEntrega = q.value(0, QStringLiteral("DIAS_MAXIMO_ENTREGA")).toInt();
}

// One link operation at the payment service, the busy cursor over its wait.
template <typename Op>
QString operacaoLink(Op op, const QString& pedido, QString& json)
{
    // Each operation gets a fresh checkout object, and its wait shows the shared busy-cursor
    // instance.
    payment::TCieloCheckout checkout;
    checkout.setEspera(payment::EsperaComCursor::instancia());
    // Calls the member function passed as op on that object. json is passed by reference so the
    // caller can read what the operation leaves there, and the returned string is the operation's
    // result text.
    return (checkout.*op)(pedido, json);
}

// The company's CORTE_AUTOMATICO_PEDIDO (0 when the company has no row).
int corteAutomatico(db::Connection& c, int empresa)
{
    db::Query q(c, QStringLiteral("SELECT NVL(P.CORTE_AUTOMATICO_PEDIDO, 0) FROM VELNO_VEN.PARAMETROS P"
                                  " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
    q.open();
    // Without a row the result is 0, which the stock check treats as having no automatic cut.
    return q.rowCount() ? q.value(0, 0).toInt() : 0;
}

QString mensagemQtdePrevista()
{
    return QStringLiteral("Atenção! O Total de itens do Pedido não atingiu a quantidade Prevista! Ajuste a Quantidade "
                          "Prevista para realizar o Fechamento do Pedido!");
}

// The customer's limit per order: LIMITE_PEDIDO of the customer's credit
// row, or of the head office's when the customer's is 0; enforced only when
// the order's category blocks by limit, the customer is blocked by limit and
// the charge type is no card. Compared with the items' VALOR_TOTAL_PEDIDO.
bool limiteUltrapassado(TF_TelemarketingAtendimento& janela)
{
    sales::TDMTelemarketing& dm = janela.dm();
    const db::ClientDataSet* itens = dm.CDS_Item;
    // Without active items that carry VALOR_TOTAL_PEDIDO there is nothing to compare, so the limit
    // never blocks.
    if (!itens || !itens->isActive() || itens->isEmpty() || itens->fieldIndex(u"VALOR_TOTAL_PEDIDO") < 0)
        return false;
    // Reads LIMITE_PEDIDO from the named dataset. It yields a zero Decimal when the Q_ chain, the
    // rows or the column are missing.
    auto limiteDe = [&dm](QStringView nome) {
        if (!dm.temChain(QStringLiteral("Q_%1").arg(nome)))
            return db::Decimal();
        const db::ClientDataSet& c = dm.cds(nome);
        if (!c.isActive() || c.isEmpty() || c.fieldIndex(u"LIMITE_PEDIDO") < 0)
            return db::Decimal();
        return c.fieldByName(u"LIMITE_PEDIDO").asDecimal();
    };
    db::Decimal limite = limiteDe(u"Credito_Cliente");
    // A customer limit of zero, whether stored so or missing, falls back to the Credito_Rede
    // limit.
    if (limite == db::Decimal())
        limite = limiteDe(u"Credito_Rede");
    const db::Decimal total = itens->fieldByName(u"VALOR_TOTAL_PEDIDO").asDecimal();
    // Only a positive limit that the total exceeds goes on to the database check. For example, a
    // limit of 1000 with a total of 1200 continues, while a total of 1000 or a limit of 0 returns
    // false.
    if (!(limite > db::Decimal()) || !(total > limite))
        return false;

    const db::ClientDataSet& pedido = dm.CDS_Pedido();
    // One row of three scalar subqueries. NVL makes an unknown category or customer read as 0,
    // which means no block. TIPO stays null for an unknown charge type, and null reads as an empty
    // string, which differs from CT.
    db::Query q(janela.connection(),
                QStringLiteral("SELECT NVL((SELECT CP.BLOQUEIO_POR_LIMITE FROM VELNO_VEN.CATEGORIA_PEDIDO CP\n"
                               "             WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO), 0) AS BLOQUEIO_POR_LIMITE,\n"
                               "       NVL((SELECT C.BLOQUEIO_LIMITE FROM VELNO_FIN.CLIENTE C\n"
                               "             WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE), 0) AS BLOQUEIO_LIMITE,\n"
                               "       (SELECT E.TIPO FROM VELNO_FIN.ESPECIE_COBRANCA E\n"
                               "         WHERE E.ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA) AS TIPO"));
    q.setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), pedido.fieldByName(u"SEQUENCIAL_CATEGORIA_PEDIDO").value());
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), pedido.fieldByName(u"CODIGO_CLIENTE").value());
    q.setParam(QStringLiteral("ID_ESPECIE_COBRANCA"), pedido.fieldByName(u"ID_ESPECIE_COBRANCA").value());
    q.open();
    return q.value(0, QStringLiteral("BLOQUEIO_POR_LIMITE")).toInt() == 1
           && q.value(0, QStringLiteral("BLOQUEIO_LIMITE")).toInt() == 1
           && q.value(0, QStringLiteral("TIPO")).toString().trimmed() != QLatin1String("CT");
}

} // namespace

sales::VerificacaoPedido verificaEstoqueItens(TF_TelemarketingAtendimento& janela)
{
    sales::TDMTelemarketing& dm = janela.dm();
    const db::ClientDataSet& pedido = dm.CDS_Pedido();
    // Without an order there is nothing to check, so the closing goes on.
    if (!pedido.isActive() || pedido.isEmpty())
        return sales::VerificacaoPedido::Segue;
    const qint64 seq = pedido.fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    // Runs only when quantities are negotiated per item or per mix, an item flow exists, and the
    // company's automatic cut is above 0.
    if ((janela.vQtdeNegociadaPorItem || janela.vExibirQtdeNegociadaMixProduto) && janela.fluxoItens()
        && corteAutomatico(janela.connection(), int(janela.contexto().codigoEmpresa)) > 0) {
        const db::ClientDataSet& temp = dm.CDS_TempItemPedido();
        // The session's temporary items are checked when they hold rows. Otherwise the items being
        // edited are checked.
        const db::ClientDataSet& itens =
            temp.isActive() && !temp.isEmpty() ? temp : dm.CDS_ItemPedidoEdicao();
        if (itens.isActive()) {
            const int cCodigo = itens.fieldIndex(u"CODIGO_PRODUTO"), cDescricao = itens.fieldIndex(u"DESCRICAO"),
                      cProduto = itens.fieldIndex(u"SEQUENCIAL_PRODUTO"), cQtde = itens.fieldIndex(u"QTDE_UN");
            // All four columns must exist. If any is missing, the stock check is skipped and Segue
            // is returned.
            if (cCodigo >= 0 && cDescricao >= 0 && cProduto >= 0 && cQtde >= 0)
                for (int r = 0; r < itens.recordCount(); ++r) {
                    const int id = itens.rowIdAt(r);
                    // The product text passed to the availability check is CODIGO_PRODUTO, a
                    // hyphen, then DESCRICAO, for example 123-ARROZ.
                    const QString texto = itens.rowValue(id, cCodigo).toString() + QLatin1Char('-')
                                          + itens.rowValue(id, cDescricao).toString();
                    const QVariant qtde = itens.rowValue(id, cQtde);
                    // QTDE_UN may arrive as a Decimal or in another type. Any other type is parsed
                    // from its string form.
                    const db::Decimal q = qtde.userType() == qMetaTypeId<db::Decimal>()
                                              ? qtde.value<db::Decimal>()
                                              : db::Decimal::fromString(qtde.toString());
                    // Items with stock are passed over. The first item without stock ends the
                    // whole check.
                    if (janela.fluxoItens()->verificaDisponibilidade(texto, seq, itens.rowValue(id, cProduto).toLongLong(), q))
                        continue;
                    // With chain distribution ticked, the agent is told to untick it and the
                    // closing aborts. Otherwise Recusa is returned.
                    if (janela.ckbDistribuicaoRede && janela.ckbDistribuicaoRede->isChecked()) {
                        fw::Dialogs::warning(kAviso, QStringLiteral("Pedido não possui saldo, para seguir desmarque a "
                                                                    "opção \"Distribuição de Rede\"! "));
                        return sales::VerificacaoPedido::Aborta;
                    }
                    return sales::VerificacaoPedido::Recusa;
                }
        }
    }
    return sales::VerificacaoPedido::Segue;
}

namespace {

// The completion's checks over the window's datasets: the stock of every
// item under the automatic cut, the expected quantity of an order
// negotiated as a whole, the customer's limit per order.
sales::VerificacaoPedido verificaPedido(TF_TelemarketingAtendimento& janela)
{
    // The stock check runs first, and any outcome other than Segue is returned unchanged, so the
    // later checks are skipped.
    if (const sales::VerificacaoPedido v = verificaEstoqueItens(janela); v != sales::VerificacaoPedido::Segue)
        return v;
    sales::TDMTelemarketing& dm = janela.dm();
    const db::ClientDataSet& pedido = dm.CDS_Pedido();
    const db::ClientDataSet* itens = dm.CDS_Item;
    // The expected-quantity rule applies only when the order is negotiated as a whole and the
    // items carry TOTAL_QUANTIDADE_ITEM.
    if (janela.vExibirQtdeNegociadaMixProduto && itens && itens->isActive() && !itens->isEmpty()
        && itens->fieldIndex(u"TOTAL_QUANTIDADE_ITEM") >= 0) {
        const db::Field& prevista = pedido.fieldByName(u"QUANTIDADE_PREVISTA");
        // A null QUANTIDADE_PREVISTA is never enforced. An expected 100 against items totalling 80
        // aborts, while items totalling 100 or more pass.
        if (!prevista.isNull() && prevista.asDecimal() > itens->fieldByName(u"TOTAL_QUANTIDADE_ITEM").asDecimal()) {
            fw::Dialogs::warning(kAviso, mensagemQtdePrevista());
            return sales::VerificacaoPedido::Aborta;
        }
    }
    if (limiteUltrapassado(janela)) {
        fw::Dialogs::warning(kAviso, QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"));
        return sales::VerificacaoPedido::Aborta;
    }
    return sales::VerificacaoPedido::Segue;
}

} // namespace

sales::ContextoFinalizacao contextoFinalizacao(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p)
{
    const ContextoAtendimento& c = janela.contexto();
    sales::TDMTelemarketing& dm = janela.dm();
    sales::ContextoFinalizacao ctx;
    // The window's edit mode means an existing order. Otherwise the order is treated as new.
    ctx.modo = janela.modoEdicao() ? sales::ModoPedido::Edit : sales::ModoPedido::Insert;
    ctx.qtdePrevistaPorPedido = janela.vExibirQtdeNegociadaMixProduto;
    ctx.permiteFinalizarVendaSemFecharPedido = p.permiteFinalizarVendaSemFecharPedido;
    ctx.idAtendimentoCallcenter = c.idAtendimentoCallcenter;
    ctx.codigoCliente = c.codigoCliente;
    ctx.codigoRepresentante = c.codigoRepresentante;
    ctx.codigoEmpresa = int(c.codigoEmpresa);
    ctx.idOcorrenciaCancelamento = p.idOcorrenciaCancelamento;

    const db::ClientDataSet* itens = dm.CDS_Item;
    if (itens && itens->isActive() && !itens->isEmpty()) {
        ctx.itens = itens->recordCount();
        // The statement repeats the order's total on every row.
        if (const int col = itens->fieldIndex(u"TOTAL_QUANTIDADE_ITEM"); col >= 0)
            ctx.totalQuantidade = itens->fieldByName(u"TOTAL_QUANTIDADE_ITEM").asDecimal();
    }
    // With no items, the order fields, the remittance flag and the sales parameters all keep their
    // defaults, and no query runs.
    if (ctx.itens == 0)
        return ctx; // nothing of the order is looked at

    const db::ClientDataSet& pedido = dm.CDS_Pedido();
    if (pedido.isActive() && !pedido.isEmpty()) {
        ctx.sequencialPedido = pedido.fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
        ctx.dataEmissao = pedido.fieldByName(u"DATA_EMISSAO").asDateTime();
        const db::Field& entrega = pedido.fieldByName(u"DATA_ENTREGA");
        // A null delivery date becomes an invalid QDateTime instead of whatever asDateTime yields
        // for null.
        ctx.dataEntrega = entrega.isNull() ? QDateTime() : entrega.asDateTime();
        ctx.codigoClienteRemessa = pedido.fieldByName(u"CODIGO_CLIENTE_REMESSA").asInteger();
    }
    // The remittance tab counts as visible only when it is found among the window's children,
    // belongs to pgcResumo and is not hidden there.
    if (auto* remessa = janela.findChild<QWidget*>(QStringLiteral("tabRemessaContaOrdem")); remessa && janela.pgcResumo) {
        const int i = janela.pgcResumo->indexOf(remessa);
        ctx.remessaVisivel = i >= 0 && janela.pgcResumo->isTabVisible(i);
    }
    // The company's export layout and maximum delivery days are read last. An exception from this
    // query propagates to the caller.
    leParametrosVendas(janela.connection(), ctx.codigoEmpresa, ctx);
    return ctx;
}

sales::EfeitosFinalizacao efeitosFinalizacao(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p)
{
    sales::EfeitosFinalizacao e;
    // Only Yes counts as agreement. Any other answer returns false.
    e.pergunta = [](const QString& texto) {
        return fw::Dialogs::question(QString(), texto, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    e.erro = [](const QString& texto) { fw::Dialogs::error(QString(), texto); };
    e.aviso = [](const QString& texto) { fw::Dialogs::warning(kAviso, texto); };

    // The header's posts go through its dataset: its checks run and only
    // the columns that changed are written, so nothing the ERP or the
    // payment link wrote meanwhile is overwritten.
    e.gravaCabecalho = [&janela](const QVariantMap& colunas) {
        db::ClientDataSet& pedido = janela.dm().CDS_Pedido();
        if (!pedido.isActive() || pedido.isEmpty())
            return;
        // A row already in edit or insert is posted even when no column differs, so its pending
        // changes are not left open.
        bool muda = emEdicao(pedido);
        // Once a difference is found, the remaining columns are not compared.
        for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
            muda = muda || difere(pedido.fieldByName(it.key()), it.value());
        if (!muda)
            return;
        // edit is called only when the row is neither in edit nor in insert, so an insert already
        // in progress stays an insert.
        if (!emEdicao(pedido))
            pedido.edit();
        for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
            db::Field& f = pedido.fieldByName(it.key());
            // Only the differing columns are set. A column already holding the given value is not
            // written again.
            if (difere(f, it.value()))
                f.setValue(it.value());
        }
        pedido.post();
    };
    e.verificaPedido = [&janela] { return verificaPedido(janela); };
    // Edit mode: the minimum prices read again, then whether an item is below its own.
    e.abaixoPrecoMinimo = [&janela] {
        // The minimum prices are refreshed before the check. When there is no faixas object, or
        // verificaPrecoMinimo gives no answer, the window's previous flag is returned unchanged.
        janela.ItemPreenchePrecoMinimo();
        if (sales::FaixasPedido* f = janela.faixas())
            if (const std::optional<bool> abaixo = f->verificaPrecoMinimo())
                janela.vExisteValorAbaixoMinimo = *abaixo;
        return janela.vExisteValorAbaixoMinimo;
    };
    e.excluiPedido = [&janela] {
        // The order is deleted only when the header rule exists and the order is already stored.
        if (sales::CabecalhoPedido* cab = janela.cabecalhoPedido();
            cab && sales::CabecalhoPedido::pedidoGravado(janela.dm()))
            cab->excluirPedido();
    };

    // The link's json output is discarded, and only the operation's result text is returned.
    e.criaLink = [](const QString& pedido) {
        QString json;
        return operacaoLink(&payment::TCieloCheckout::CriarLinkPagamento, pedido, json);
    };
    // Undoing a link: the same operations the cancellation window uses.
    const sales::OperacoesLink desfaz = attendance::operacoesLinkCheckout();
    e.consultaLink = desfaz.consulta;
    e.cancelaTransacao = desfaz.cancelaTransacao;
    e.excluiLink = desfaz.exclui;

    // The chain-store orders are generated by the stand-in's routine inside
    // the closing transaction (it skips an order without distribution rows).
    e.geraDistribuicao = [](db::Connection& c, qint64 pedido) {
        db::Query q(c, QStringLiteral("CALL pkg_pedido.gera_pedido_distribuicao_rede(:SEQUENCIAL_PEDIDO)"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
        // exec rather than open: the CALL returns no rows to read.
        q.exec();
    };

    // A new dialog for every closing: the one "&Registrar Ocorrência" may
    // have open keeps what the agent typed there.
    e.dialogo = [&janela, p](sales::FinalizacaoPedido& f) {
        const ContextoAtendimento& c = janela.contexto();
        TF_TelemarketingFinalizar dialogo(&janela);
        return dialogo.finalizarAtendimento(
            f,
            sales::ContextoOcorrencia::daChamada(c.codigoCliente, c.codigoRepresentante, int(c.codigoEmpresa),
                                                 c.idAtendimentoCallcenter, true),
            p.permiteFinalizarVendaSemFecharPedido);
    };
    return e;
}

bool encerrarAtendimento(TF_TelemarketingAtendimento& janela, const ParametrosEncerramento& p)
{
    sales::ContextoFinalizacao ctx;
    // Only building the context is guarded here. A std::exception shows the failure message
    // followed by its text, and the call stays open.
    try {
        ctx = contextoFinalizacao(janela, p);
    } catch (const std::exception& e) {
        fw::Dialogs::error(QString(), sales::FinalizacaoPedido::mensagemFalha() + QString::fromUtf8(e.what()));
        return false;
    }
    // The effects are built anew for each closing, as callbacks bound to janela.
    sales::FinalizacaoPedido f(janela.connection(), ctx, efeitosFinalizacao(janela, p));
    // A false from the sequence returns at once, with the timer running and the temporary items
    // kept.
    if (!f.encerrarAtendimento())
        return false;
    // In edit mode the function returns true without stopping the timer or emptying the temporary
    // items.
    if (ctx.modo == sales::ModoPedido::Insert) {
        janela.paraTempo(); // the call's end was recorded with the occurrence
        // The session's temporary items go with the call (the next call of
        // this session starts empty); the order itself is stored already.
        if (sales::ItemPedidoFluxo* fluxo = janela.fluxoItens()) {
            // A failure to empty the temporary items is only logged, because the call is already
            // closed and the result stays true.
            try {
                fluxo->limpaTempItem();
            } catch (const std::exception& e) {
                qWarning("Call closed; its temporary items not emptied: %s", e.what());
            }
        }
    }
    return true;
}

QString textoAguardandoLink()
{
    return QStringLiteral("Aguardando geração do link.");
}

SituacaoLink consultaSituacaoPagamento(TF_TelemarketingAtendimento& janela)
{
    SituacaoLink s;
    const db::ClientDataSet& cab = janela.dm().CDS_Pedido();
    // With no order row, the waiting text is shown and consultado stays false.
    if (!cab.isActive() || cab.isEmpty()) {
        s.texto = textoAguardandoLink();
        return s;
    }
    const qint64 pedido = cab.fieldByName(u"SEQUENCIAL_PEDIDO").asInteger();
    struct Linha {
        QString idLink, situacao, descricao;
    };
    // Reads the order's link id and card status. The CASE gives a description for P, A, R and C,
    // and null for any other status. This runs before and after the service query.
    auto leSituacao = [&janela, pedido] {
        db::Query q(janela.connection(),
                    QStringLiteral("SELECT P.ID_LINK, P.CARTAO_SITUACAO,\n"
                                   "       CASE P.CARTAO_SITUACAO WHEN 'P' THEN 'Aguardando Aprovação Financeira'\n"
                                   "                              WHEN 'A' THEN 'Financeiro Aprovado'\n"
                                   "                              WHEN 'R' THEN 'Financeiro Reprovado'\n"
                                   "                              WHEN 'C' THEN 'Aprovação Cancelado' END AS DESCRICAO\n"
                                   "  FROM VELNO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
        q.open();
        Linha l;
        // With no order row all three strings stay empty, which reads as no link.
        if (q.rowCount() > 0) {
            l.idLink = q.value(0, QStringLiteral("ID_LINK")).toString().trimmed();
            l.situacao = q.value(0, QStringLiteral("CARTAO_SITUACAO")).toString().trimmed();
            l.descricao = q.value(0, QStringLiteral("DESCRICAO")).toString();
        }
        return l;
    };
    // An empty link id means the service is not asked at all.
    if (leSituacao().idLink.isEmpty()) {
        s.texto = textoAguardandoLink();
        return s;
    }
    QString json;
    // The order number is sent as text. Any result other than OK counts as a failure.
    const QString r = operacaoLink(&payment::TCieloCheckout::ConsultarPagamentoIDLink, QString::number(pedido), json);
    if (r != QLatin1String("OK")) {
        // A failure is logged, shown in an error box and put into the row's text. The card status
        // fields stay empty.
        qWarning("Payment status of order %lld not read: %s", pedido, qUtf8Printable(r));
        fw::Dialogs::error(QString(), r);
        s.texto = QStringLiteral("Consulta não realizada: %1").arg(r);
        return s;
    }
    s.consultado = true;
    // The status field of the JSON answer is turned into a code, and the code into its
    // description.
    const int codigo =
        payment::TCieloCheckout::CodigoStatusPagamento(payment::TCieloCheckout::getCamposJsonString(json, QStringLiteral("status")));
    const QString status = payment::TCieloCheckout::DescricaoStatusPagamento(codigo);
    // The order is read again after the query, so any status written during the query is picked
    // up.
    const Linha depois = leSituacao();
    s.cartaoSituacao = depois.situacao;
    s.descricaoCartaoSituacao = depois.descricao;
    // An empty description reads as no payment yet. The text is stamped with the local hour and
    // minute of the query.
    s.texto = QStringLiteral("Pagamento na operadora: %1 (consultado às %2)")
                  .arg(status.isEmpty() ? QStringLiteral("nenhum pagamento ainda") : status,
                       QTime::currentTime().toString(QStringLiteral("HH:mm")));
    return s;
}

} // namespace attendance
