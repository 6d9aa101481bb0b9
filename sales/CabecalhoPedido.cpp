/*
 * Order-header logic of the call window. instalaEventos hooks CabecalhoPedido into CDS_Pedido's
 * after-insert and before-post events: a new header gets its defaults, and each save is checked
 * for charge type, state registration, installments, agreement figures, active entities and
 * shipping date. Messages, selectors, aborts and registration lookups go through EfeitosCabecalho,
 * so the class itself touches only datasets and the connection. The freight and delivery-address
 * methods return the state their controls should take. Deletion runs in one transaction and
 * refuses orders with card activity; the item datasets are emptied afterwards. The cabecalho
 * namespace holds the texts and the rules that need no data module.
 */
#include "sales/CabecalhoPedido.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "sales/DMChain.h"
#include "sales/TDMTelemarketing.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace sales {

namespace cabecalho {

// ---------------------------------------------------------------- texts

QString mensagemEspecieCobranca()
{
    return QStringLiteral(
        "Atenção! A Espécie Cobrança não está preenchida! A mesma poderá ser configurada em uma das opções abaixo: \r\n"
        "  1 - Cadastro da entidade \"Cliente\" - Aba Preferências - Sub-aba Espécie Cobrança;\r\n"
        "  2 - Cadastro da entidade \"Agente\" - Aba Preferências - Sub-aba Espécie Pagamento;\r\n"
        "  3 - Parâmetros de Telemarketing;");
}

QString mensagemSemParcelas() { return QStringLiteral("Esta Condição de Pagamento não possui parcelas cadastradas !"); }
QString mensagemNenhumConsultado() { return QStringLiteral("Nenhum cliente consultado!"); }
QString mensagemNenhumHabilitado() { return QStringLiteral("Nenhum cliente habilitado!"); }

QString mensagemClienteInativo()
{
    return QStringLiteral("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

QString mensagemAgenteInativo()
{
    return QStringLiteral("Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

QString mensagemSemPermissaoReabrir()
{
    return QStringLiteral("Atenção! Usuário sem permissão para Reabrir pedido. Verifique!");
}

QString mensagemClienteRemessa()
{
    return QStringLiteral("Atenção! É necessário informar o Cliente na aba Remessa por Conta e Ordem. Por favor verifique.");
}

QString mensagemClienteRemessaNaoLocalizado()
{
    return QStringLiteral("Cliente Remessa não localizado! Por favor verifique.");
}

QString textoPedidoClienteVazio() { return QStringLiteral("S/N"); }

QString mensagemExclusaoLinkAtivo(qint64 pedido, const QString& situacao)
{
    return QStringLiteral("Atenção! O pedido %1 possui link de pagamento por cartão (situação: %2) que ainda pode ser pago "
                          "e por isso não pode ser excluído. Cancele a transação e exclua o link de pagamento antes de "
                          "excluir o pedido.")
        .arg(pedido)
        .arg(situacao);
}

QString mensagemExclusaoLinkEmCriacao(qint64 pedido)
{
    return QStringLiteral("Atenção! O pedido %1 tem um link de pagamento por cartão em geração ou sem resposta do serviço "
                          "de pagamento e por isso não pode ser excluído. Verifique o link no serviço de pagamento antes "
                          "de excluir o pedido.")
        .arg(pedido);
}

QString mensagemExclusaoHistoricoCartao(qint64 pedido)
{
    return QStringLiteral("Atenção! O pedido %1 possui histórico de transações de cartão e por isso não pode ser excluído.")
        .arg(pedido);
}

// ---------------------------------------------------------------- state registration

bool ufSemConsultaNoCabecalho(const QString& uf)
{
    // Comparison is on the trimmed, upper-cased state, so " go " matches GO.
    static const QSet<QString> semConsulta{QStringLiteral("GO"), QStringLiteral("DF"), QStringLiteral("RS"),
                                          QStringLiteral("PE"), QStringLiteral("RO")};
    return semConsulta.contains(uf.trimmed().toUpper());
}

AcaoRegistro acaoRegistro(const DadosRegistro& d)
{
    // Never false when called from dadosRegistro. There the gate is verificaRegistro's
    // CONSULTA_SINTEGRA parameter.
    if (!d.consultaSintegra)
        return AcaoRegistro::Nenhuma;
    const auto revenda = [](const QString& composicao) { return composicao.trimmed() == QLatin1String("R"); };
    // A reseller ("R") on either side is settled before the person type is looked at: Marchant
    // when that parameter is on, otherwise nothing.
    if (revenda(d.composicaoAgente) || revenda(d.composicaoCliente))
        return d.consultaSintegraMarchant ? AcaoRegistro::Marchant : AcaoRegistro::Nenhuma;
    // Example: type "J", registration "12345", state SP gives ConsultaIE. The same with "isento"
    // (any case), or with state GO, or with type "F", gives Nenhuma.
    if (d.tipoPessoa.trimmed() == QLatin1String("J") && d.inscricao.trimmed().toUpper() != QLatin1String("ISENTO") &&
        !ufSemConsultaNoCabecalho(d.uf))
        return AcaoRegistro::ConsultaIE;
    return AcaoRegistro::Nenhuma;
}

// ---------------------------------------------------------------- freight

EstadoFrete regrasFrete(bool visivel, const QVariant& modalidade, bool cobrar, bool cabecalhoEmEdicao,
                        const db::Decimal& valorFrete)
{
    EstadoFrete e;
    e.visivel = visivel;
    e.cobrar = cobrar;
    // Modality rule: only modalities 0 and 3 may charge the freight to the
    // customer; no modality charges nothing.
    const bool temModalidade = modalidade.isValid() && !modalidade.isNull();
    // A missing modality becomes -1, so it falls into the branch that forbids charging.
    const double m = temModalidade ? modalidade.toDouble() : -1;
    // Example: modality 3 with the box ticked keeps it ticked and editable. Modality 1 unticks it,
    // disables it and asks for the value to be zeroed.
    if (temModalidade && (m == 0 || m == 3)) {
        e.cobrarHabilitado = true;
    } else {
        e.cobrarHabilitado = false;
        e.cobrar = false;
        e.zeraValor = true;
    }
    // Check-box rule.
    e.valorEditavel = e.cobrar;
    // Even under an allowed modality, an unticked box in a header being edited asks for a positive
    // freight value to be zeroed.
    if (!e.cobrar && cabecalhoEmEdicao && valorFrete > db::Decimal())
        e.zeraValor = true;
    return e;
}

// ---------------------------------------------------------------- delivery address

EstadoEndereco enderecoAoInserir(bool outroMarcado)
{
    // For a new header the first flag is the opposite of outroMarcado, and the other two follow
    // it.
    return {!outroMarcado, outroMarcado, outroMarcado};
}

// ---------------------------------------------------------------- consignment

QString pesquisaClienteRemessaSql()
{
    // Lists the agent's customers whose links have neither an exclusion date nor an exclusion
    // user, ordered by trade name and then code.
    return QStringLiteral(
        "SELECT C.CODIGO_CLIENTE \"Código\", C.NOME_FANTAZIA \"Fantasia\", C.RAZAO_SOCIAL \"Razão Social\",\n"
        "       C.CGC \"CNPJ\"\n"
        "  FROM VELNO_FIN.CLIENTE_REPRESENTANTE CR\n"
        "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = CR.CODIGO_CLIENTE\n"
        " WHERE CR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
        "   AND CR.DATA_EXCLUSAO IS NULL\n"
        "   AND CR.USUARIO_EXCLUSAO IS NULL\n"
        " ORDER BY C.NOME_FANTAZIA, C.CODIGO_CLIENTE");
}

} // namespace cabecalho

using namespace cabecalho;

namespace {

// Compared with the data module's Query_State string to tell a new order from an edited one.
const QString kInsert = QStringLiteral("Insert");
const QString kEdit = QStringLiteral("Edit");

bool temLinha(const db::ClientDataSet& ds)
{
    // A row counts only on an open dataset with a current row. numero, texto and valor then give
    // 0, an empty string or an invalid QVariant.
    return ds.isActive() && ds.currentRow() >= 0;
}

// A number of the current row; 0 without a row or for a null.
double numero(const db::ClientDataSet& ds, QStringView campo)
{
    if (!temLinha(ds))
        return 0;
    const db::Field& f = ds.fieldByName(campo);
    // Null reads as 0, so the callers' "<= 0" tests treat a null key as missing.
    return f.isNull() ? 0 : f.asDouble();
}

QString texto(const db::ClientDataSet& ds, QStringView campo)
{
    return temLinha(ds) ? ds.fieldByName(campo).asString() : QString();
}

QVariant valor(const db::ClientDataSet& ds, QStringView campo)
{
    return temLinha(ds) ? ds.fieldByName(campo).value() : QVariant();
}

bool emEdicao(const db::ClientDataSet& ds)
{
    return ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert;
}

void grava(db::ClientDataSet& ds, QStringView campo, const QVariant& v)
{
    ds.fieldByName(campo).setValue(v);
}

// The card-payment state of the order, read with its row locked for the
// deleting transaction.
void recusaExclusaoComCartao(db::Connection& c, double sequencialPedido)
{
    // FOR UPDATE holds the order row locked until the deleting transaction ends. The card state
    // checked is therefore the one the deletion sees.
    db::Query q(c, QStringLiteral(
                       "SELECT P.CARTAO_SITUACAO, P.ID_LINK, P.LINK_RESERVA_SITUACAO,\n"
                       "       CASE WHEN EXISTS (SELECT 1 FROM VELNO_VEN.HISTORICO_TRANSACAO_CARTAO H\n"
                       "                          WHERE H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)\n"
                       "            THEN 1 ELSE 0 END AS HISTORICO\n"
                       "  FROM VELNO_VEN.PEDIDO P\n"
                       " WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                       "   FOR UPDATE"));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    q.open();
    // No order row means the order was never written, so there is no card activity to refuse.
    if (q.rowCount() == 0)
        return; // never written: nothing of a card
    const qint64 pedido = qint64(sequencialPedido);
    const QString situacao = q.value(0, QStringLiteral("CARTAO_SITUACAO")).toString().trimmed();
    const bool temLink = !q.value(0, QStringLiteral("ID_LINK")).toString().trimmed().isEmpty();
    // Any link id, or situation P, A or R, refuses the deletion. Situation C alone passes on to
    // the next checks; C with a link is described as "Aprovação Cancelado", and an unknown code
    // with a link as "link gerado".
    if (temLink || situacao == QLatin1String("P") || situacao == QLatin1String("A") || situacao == QLatin1String("R")) {
        static const QHash<QString, QString> descricoes{
            {QStringLiteral("P"), QStringLiteral("Aguardando Aprovação Financeira")},
            {QStringLiteral("A"), QStringLiteral("Financeiro Aprovado")},
            {QStringLiteral("R"), QStringLiteral("Financeiro Reprovado")},
            {QStringLiteral("C"), QStringLiteral("Aprovação Cancelado")}};
        throw RecusaCabecalho(
            mensagemExclusaoLinkAtivo(pedido, descricoes.value(situacao, QStringLiteral("link gerado"))));
    }
    // A non-blank reservation situation means a link still being created, which is refused with
    // its own message.
    if (!q.value(0, QStringLiteral("LINK_RESERVA_SITUACAO")).toString().trimmed().isEmpty())
        throw RecusaCabecalho(mensagemExclusaoLinkEmCriacao(pedido));
    if (q.value(0, QStringLiteral("HISTORICO")).toInt() == 1)
        throw RecusaCabecalho(mensagemExclusaoHistoricoCartao(pedido));
}

// The order's chain-distribution rows, where this database has the table.
void excluiDistribuicao(db::Connection& c, double sequencialPedido)
{
    // Nested inside excluirPedido's transaction. Only a missing-table error is swallowed; any
    // other error leaves through excluirPedido, whose commit is then never reached.
    db::Transaction sp(c);
    try {
        db::Query q(c, QStringLiteral("DELETE FROM VELNO_VEN.PEDIDO_DISTRIBUICAO_REDE\n"
                                      " WHERE SEQUENCIAL_ITEM_PEDIDO IN (SELECT I.SEQUENCIAL_ITEM_PEDIDO\n"
                                      "                                    FROM VELNO_VEN.ITEM_PEDIDO I\n"
                                      "                                   WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)"));
        q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
        q.exec();
        sp.commit();
    } catch (const db::DbError& e) {
        // 42P01: no such table here (the savepoint is rolled back); any other
        // failure ends the deletion.
        if (e.sqlState() != QLatin1String("42P01"))
            throw;
    }
}

void excluiDoPedido(db::Connection& c, const char* tabela, double sequencialPedido)
{
    // The table name comes from the fixed literals passed by excluirPedido; the order number is
    // bound as a parameter.
    db::Query q(c, QStringLiteral("DELETE FROM %1 WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO").arg(QLatin1String(tabela)));
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    q.exec();
}

// Whether an entity (the id BuscaValor found, null when none) is active.
bool entidadeAtiva(db::Connection& c, const char* tabela, const char* chave, double codigo)
{
    // An entity with no id found is checked as id 0. Any non-zero answer from EntidadeAtiva counts
    // as active.
    const QVariant id = db::BuscaValor(c, QLatin1String(tabela), QStringLiteral("id_entidade"), QLatin1String(chave),
                                       QString(), codigo);
    return db::EntidadeAtiva(c, id.isNull() ? 0 : id.toString().toDouble()) != 0;
}

} // namespace

// ---------------------------------------------------------------- CabecalhoPedido

CabecalhoPedido::CabecalhoPedido(TDMTelemarketing& dm, EfeitosCabecalho& efeitos, const ContextoCabecalho& contexto)
    : m_dm(dm), m_efeitos(efeitos), m_ctx(contexto)
{
}

void CabecalhoPedido::instalaEventos()
{
    // Both handlers capture this, so this object has to outlive any insert or post that runs them.
    m_dm.eventosJanela.CDS_PedidoAfterInsert = [this](db::ClientDataSet& ds) { CDS_PedidoAfterInsert(ds); };
    m_dm.eventosJanela.CDS_PedidoBeforePost = [this](db::ClientDataSet& ds) { CDS_PedidoBeforePost(ds); };
}

bool CabecalhoPedido::edicao() const
{
    // True only when Query_State is exactly "Edit"; any other state is handled as a new order.
    return m_dm.Query_State == kEdit;
}

double CabecalhoPedido::parametroVendas(QStringView campo)
{
    DMChain& c = m_dm.chain(u"Q_ParametrosVendas");
    // Opened on first use with the context's company and then kept, so later reads see the row of
    // that first open.
    if (!c.cds().isActive())
        c.reopen({{QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa}});
    return numero(c.cds(), campo);
}

void CabecalhoPedido::abreCreditos(double cliente, double pedido, double empresa)
{
    const QVariantMap p{{QStringLiteral("CODIGO_CLIENTE"), cliente},
                        {QStringLiteral("SEQUENCIAL_PEDIDO"), pedido},
                        {QStringLiteral("CODIGO_EMPRESA"), empresa}};
    // Both credit chains take the same three keys. dadosRegistro reads them and reopens them if
    // either is closed.
    m_dm.chain(u"Q_Credito_Cliente").reopen(p);
    m_dm.chain(u"Q_Credito_Rede").reopen(p);
}

// ---------------------------------------------------------------- defaults of a new header

void CabecalhoPedido::CDS_PedidoAfterInsert(db::ClientDataSet& pedido)
{
    db::Connection& c = m_dm.connection();

    // Agent and customer, and the customer's registration.
    grava(pedido, u"CODIGO_REPRESENTANTE", m_ctx.codigoRepresentante);
    const db::ClientDataSet& clientePedido = m_dm.cds(u"ClientePedido");
    // A row in ClientePedido takes precedence over the call's customer.
    const double cliente = temLinha(clientePedido) ? numero(clientePedido, u"CODIGO_CLIENTE") : m_ctx.codigoCliente;
    grava(pedido, u"CODIGO_CLIENTE", cliente);
    DMChain& qCliente = m_dm.chain(u"Q_Cliente");
    // Reopened for the chosen customer; the region, LOCAL_ENTREGA and COBRANCA below come from
    // this row.
    qCliente.reopen({{QStringLiteral("CODIGO_EMPRESA"), m_ctx.codigoEmpresa}, {QStringLiteral("CODIGO_CLIENTE"), cliente}});
    const db::ClientDataSet& dadosCliente = qCliente.cds();

    // The order's number.
    const double sequencial = db::ProximoSequencial(c, QStringLiteral("VELNO_VEN.SQ_PEDIDO"));
    grava(pedido, u"SEQUENCIAL_PEDIDO", sequencial);
    grava(pedido, u"NUMERO_PEDIDO", QString::number(qint64(sequencial)));

    const QString usuario = db::UsuarioBanco(c);
    grava(pedido, u"CODIGO_EMPRESA", m_ctx.codigoEmpresa);
    grava(pedido, u"USUARIO_DIGITACAO", usuario);
    grava(pedido, u"SEQUENCIAL_REGIAO_VENDA", valor(dadosCliente, u"SEQUENCIAL_REGIAO_VENDA"));

    // Fixed values; the server's day.
    const QDateTime hoje = db::DataHoraServidor(c).date().startOfDay();
    grava(pedido, u"MERCADO", QStringLiteral("I"));
    grava(pedido, u"SITUACAO", QStringLiteral("A"));
    grava(pedido, u"DATA_CHEGADA", hoje);
    grava(pedido, u"DATA_EMISSAO", hoje);
    grava(pedido, u"PERCENTUAL_FATURAMENTO", 0);
    grava(pedido, u"PERCENTUAL_RECEBIMENTO", 0);
    grava(pedido, u"ORDEM_CARREGAMENTO", 0);
    grava(pedido, u"TIPO_FRETE", QStringLiteral("C"));
    grava(pedido, u"DESCONTO_PROMOCIONAL", 0);
    grava(pedido, u"DESCONTO_ESPECIAL", 0);
    grava(pedido, u"DESCONTO_DUPLICATA", 0);
    grava(pedido, u"PEDIDO_CLIENTE", QVariant());
    grava(pedido, u"OBS_CONT", QVariant());
    grava(pedido, u"COBRAR_FRETE_VENDA", 0);

    // Charge types and freight.
    m_efeitos.carregaEspeciesCobranca(pedido);
    configuraFrete();
    const db::ClientDataSet& modalidades = m_dm.cds(u"ModalidadePadrao");
    if (temLinha(modalidades))
        grava(pedido, u"CODIGO_MODALIDADE_FRETE", valor(modalidades, u"CODIGO_MODALIDADE_FRETE"));

    // The category; without one there is no order (the search told why).
    const double categoria = m_dm.buscaCategoriasPedido(m_ctx.codigoEmpresa, m_ctx.codigoRepresentante, cliente);
    // A category of 0 cancels the insert and raises the silent abort; the search has already shown
    // its own message.
    if (categoria == 0) {
        pedido.cancel();
        m_efeitos.abortaSilenciosamente();
    }
    grava(pedido, u"SEQUENCIAL_CATEGORIA_PEDIDO", categoria);
    const db::ClientDataSet& categorias = m_dm.CDS_Categoria();
    if (temLinha(categorias))
        grava(pedido, u"DESCRICAO_CATEGORIA", texto(categorias, u"DESCRICAO"));

    grava(pedido, u"LOCAL_ENTREGA", valor(dadosCliente, u"LOCAL_ENTREGA"));
    grava(pedido, u"COBRANCA", valor(dadosCliente, u"COBRANCA"));
    grava(pedido, u"USUARIO_CRIACAO", usuario);
    // The price table and, further down, the payment condition are copied only when their
    // selectors' datasets have a current row. Otherwise the header keeps those fields empty.
    const db::ClientDataSet& tabelas = m_dm.cds_tabelapreco();
    if (temLinha(tabelas))
        grava(pedido, u"SEQUENCIAL_TABELA_PRECO", valor(tabelas, u"SEQUENCIAL_TABELA_PRECO"));

    // The credit chains are opened with the new order's number, so they are ready for
    // dadosRegistro when the header is saved.
    abreCreditos(cliente, sequencial, m_ctx.codigoEmpresa);

    const db::ClientDataSet& condicoes = m_dm.cds(u"CondicaoPagamento");
    if (temLinha(condicoes))
        grava(pedido, u"SEQUENCIAL_CONDICAO_PAGAMENTO", valor(condicoes, u"SEQUENCIAL_CONDICAO_PAGAMENTO"));
    // The three descriptions come from the texts the selectors show, not from the datasets read
    // above.
    const EfeitosCabecalho::TextosSeletores t = m_efeitos.textosSeletores();
    grava(pedido, u"PED_DESCRICAO_CATEGORIA", t.categoria);
    grava(pedido, u"PED_DESCRICAO_TABELA_PRECO", t.tabelaPreco);
    grava(pedido, u"PED_DESCRICAO_COND_PGTO", t.condicaoPagamento);
    grava(pedido, u"ORIGEM", QStringLiteral("T"));
}

// ---------------------------------------------------------------- checks of a save

void CabecalhoPedido::CDS_PedidoBeforePost(db::ClientDataSet& pedido)
{
    // A missing or null charge type is filled first, then the registration is checked. Only a
    // charge type still at 0 afterwards stops the save, with the message on where to configure
    // one.
    if (numero(pedido, u"ID_ESPECIE_COBRANCA") <= 0)
        preencheEspecieCobranca(pedido);

    verificaRegistro(pedido);

    if (numero(pedido, u"ID_ESPECIE_COBRANCA") <= 0) {
        m_efeitos.caixaAviso(mensagemEspecieCobranca());
        m_efeitos.abortaSilenciosamente();
    }

    const double condicao = numero(pedido, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
    // Condition 0 or null skips the check. A condition with no installment row shows its message
    // and aborts.
    if (condicao > 0) {
        db::Query q(m_dm.connection(), QStringLiteral("SELECT 1 FROM VELNO_VEN.PARCELA_CONDICAO\n"
                                                      " WHERE SEQUENCIAL_CONDICAO_PAGAMENTO = :SEQUENCIAL_CONDICAO_PAGAMENTO\n"
                                                      " FETCH FIRST 1 ROWS ONLY"));
        q.setParam(QStringLiteral("SEQUENCIAL_CONDICAO_PAGAMENTO"), condicao);
        q.open();
        if (q.rowCount() == 0) {
            m_efeitos.caixaAviso(mensagemSemParcelas());
            m_efeitos.abortaSilenciosamente();
        }
    }

    // The agreement's figures go with the order only when they are added to
    // the price.
    const EfeitosCabecalho::Acordo acordo = m_efeitos.acordoComercial();
    // Any acrescer value other than 1 clears both fields; with 1 the agreement's value and flag
    // are written.
    if (acordo.acrescer != 1) {
        grava(pedido, u"CONDICAO_DESCONTO_VALOR", QVariant());
        grava(pedido, u"CONDICAO_DESCONTO_ACRESCER", QVariant());
    } else {
        grava(pedido, u"CONDICAO_DESCONTO_VALOR", QVariant::fromValue(acordo.valor));
        grava(pedido, u"CONDICAO_DESCONTO_ACRESCER", acordo.acrescer);
    }

    // A blank or space-only customer order number is saved as "S/N".
    if (pedido.fieldByName(u"PEDIDO_CLIENTE").asString().trimmed().isEmpty())
        grava(pedido, u"PEDIDO_CLIENTE", textoPedidoClienteVazio());

    verificaEntidades(pedido);

    // The shipping date follows a delivery date changed in this edit.
    const db::Field& entrega = pedido.fieldByName(u"DATA_ENTREGA");
    // The field's current value is compared with the value stored at the row's bookmark. Only a
    // changed delivery date is copied to DATA_EMBARQUE.
    if (entrega.value() != pedido.rowValue(pedido.bookmark(), entrega.index()))
        grava(pedido, u"DATA_EMBARQUE", entrega.value());
}

void CabecalhoPedido::preencheEspecieCobranca(db::ClientDataSet& pedido)
{
    double especie = 0;
    // With the parameter on, the default charge type is derived from company, customer, category
    // and condition; the condition comes from the selector's current row, else from the order.
    // With it off, the Cobranca dataset's current row supplies it.
    if (parametroVendas(u"BUSCA_ESPECIE_COBRANCA_VENDA") != 0) {
        const db::ClientDataSet& condicoes = m_dm.cds(u"CondicaoPagamento");
        const double condicao = temLinha(condicoes) ? numero(condicoes, u"SEQUENCIAL_CONDICAO_PAGAMENTO")
                                                    : numero(pedido, u"SEQUENCIAL_CONDICAO_PAGAMENTO");
        especie = m_dm.buscaEspecieCobrancaPadrao(numero(pedido, u"CODIGO_EMPRESA"), numero(pedido, u"CODIGO_CLIENTE"),
                                                  numero(pedido, u"SEQUENCIAL_CATEGORIA_PEDIDO"), condicao);
    } else {
        especie = numero(m_dm.cds(u"Cobranca"), u"ID_ESPECIE_COBRANCA");
    }
    // A result of 0 or below leaves the field untouched and does not notify the effects.
    if (especie <= 0)
        return;
    grava(pedido, u"ID_ESPECIE_COBRANCA", especie);
    m_efeitos.especieCobrancaEscolhida();
}

DadosRegistro CabecalhoPedido::dadosRegistro(const db::ClientDataSet& pedido)
{
    DadosRegistro d;
    // Always set here; whether a lookup runs at all is decided by verificaRegistro's parameter
    // check.
    d.consultaSintegra = true;
    d.consultaSintegraMarchant = parametroVendas(u"CONSULTA_SINTEGRA_MARCHANT") == 1;
    DMChain& representante = m_dm.chain(u"Q_Representante");
    representante.reopen({{QStringLiteral("CODIGO_REPRESENTANTE"), numero(pedido, u"CODIGO_REPRESENTANTE")}});
    d.composicaoAgente = texto(representante.cds(), u"COMPOSICAO");
    DMChain& clienteAgente = m_dm.chain(u"Q_ClienteSintegra");
    clienteAgente.reopen({{QStringLiteral("CODIGO_CLIENTE"), numero(pedido, u"CODIGO_CLIENTE")}});
    d.composicaoCliente = texto(clienteAgente.cds(), u"COMPOSICAO");
    // A reseller's order is confirmed by the multi-customer consult, not by
    // the customer's own registration.
    if (d.composicaoAgente.trimmed() == QLatin1String("R") || d.composicaoCliente.trimmed() == QLatin1String("R"))
        return d;

    // The chain's credit row when it has a registration, else the customer's.
    const db::ClientDataSet& rede = m_dm.cds(u"Credito_Rede");
    const db::ClientDataSet& cliente = m_dm.cds(u"Credito_Cliente");
    // If either credit chain is closed, both are reopened from the order's own keys.
    if (!rede.isActive() || !cliente.isActive())
        abreCreditos(numero(pedido, u"CODIGO_CLIENTE"), numero(pedido, u"SEQUENCIAL_PEDIDO"),
                     numero(pedido, u"CODIGO_EMPRESA"));
    // Example: the chain row with registration "123" supplies state, registration and person type.
    // With a blank chain registration the customer's row is used.
    const db::ClientDataSet& origem = texto(rede, u"INSCRICAO_ESTADUAL").trimmed().isEmpty() ? cliente : rede;
    d.uf = texto(origem, u"UF").trimmed();
    d.inscricao = texto(origem, u"INSCRICAO_ESTADUAL").trimmed();
    d.tipoPessoa = texto(origem, u"TIPO_PESSOA").trimmed();
    return d;
}

void CabecalhoPedido::recusaDentroDeTransacao() const
{
    // Any open transaction refuses the lookup with a DbError before anything waits on the agent.
    if (m_dm.connection().transactionDepth() > 0)
        throw db::DbError(QStringLiteral("A consulta da inscrição estadual não pode esperar pelo agente com uma transação "
                                         "aberta: grave o cabeçalho do pedido antes de abrir a transação."));
}

void CabecalhoPedido::verificaRegistro(db::ClientDataSet& pedido)
{
    if (parametroVendas(u"CONSULTA_SINTEGRA") != 1)
        return;
    // Once per order in this call: later saves of the same order keep what
    // the first decided.
    const ChaveRegistro chave{numero(pedido, u"SEQUENCIAL_PEDIDO"), numero(pedido, u"CODIGO_CLIENTE"),
                              numero(pedido, u"CODIGO_REPRESENTANTE")};
    if (m_registro && m_chaveRegistro == chave)
        return;

    const DadosRegistro d = dadosRegistro(pedido);
    ResultadoRegistro r;
    r.acao = acaoRegistro(d);
    r.uf = d.uf;
    r.inscricao = d.inscricao;
    r.tipoPessoa = d.tipoPessoa;
    switch (r.acao) {
    case AcaoRegistro::Nenhuma:
        break;
    case AcaoRegistro::ConsultaIE:
        // The outcome does not stop the save; the lookup's own silent abort
        // (a state without a site) does, and nothing is kept then.
        recusaDentroDeTransacao();
        // The lookup's result is returned, and its page and situation come back through the two
        // out-parameters.
        r.resultado = m_efeitos.consultaIE(d.uf, d.inscricao, r.pagina, r.situacao);
        break;
    case AcaoRegistro::Marchant: {
        recusaDentroDeTransacao();
        PedidoConsulta p;
        p.codigoCliente = qint64(chave.cliente);
        p.codigoRepresentante = qint64(chave.agente);
        p.sequencialPedido = qint64(chave.pedido);
        p.codigoEmpresa = int(numero(pedido, u"CODIGO_EMPRESA"));
        r.contagem = m_efeitos.consultaMarchant(p);
        // No customer consulted shows a message and aborts. No customer enabled only warns, and
        // the save goes on.
        if (r.contagem.consultou == 0) {
            m_efeitos.caixaAviso(mensagemNenhumConsultado());
            m_efeitos.abortaSilenciosamente();
        }
        if (r.contagem.habilitados == 0)
            m_efeitos.caixaAviso(mensagemNenhumHabilitado());
        break;
    }
    }
    // Stored only after the switch, so a refusal thrown by recusaDentroDeTransacao keeps the
    // previous result and key.
    m_registro = r;
    m_chaveRegistro = chave;
}

void CabecalhoPedido::verificaEntidades(const db::ClientDataSet& pedido)
{
    db::Connection& c = m_dm.connection();
    const double cliente = numero(pedido, u"CODIGO_CLIENTE");
    // Only positive codes are checked. An inactive customer is refused before the agent is looked
    // at.
    if (cliente > 0 && !entidadeAtiva(c, "VELNO_FIN.Cliente", "codigo_cliente", cliente))
        throw RecusaCabecalho(mensagemClienteInativo());
    const double agente = numero(pedido, u"CODIGO_REPRESENTANTE");
    if (agente > 0 && !entidadeAtiva(c, "VELNO_FIN.representante", "codigo_representante", agente))
        throw RecusaCabecalho(mensagemAgenteInativo());
}

// ---------------------------------------------------------------- first write

bool CabecalhoPedido::pedidoGravado(const TDMTelemarketing& dm)
{
    const db::ClientDataSet& p = dm.CDS_Pedido();
    // False for a closed or empty dataset, a row being inserted or a row without a bookmark.
    // Otherwise the row counts as written unless its update status is still Inserted.
    if (!p.isActive() || p.isEmpty() || p.state() == db::DataSetState::Insert || p.bookmark() < 0)
        return false;
    return p.updateStatus() != db::UpdateStatus::Inserted;
}

bool CabecalhoPedido::gravaCabecalhoPedido(const GravacaoCabecalho& g)
{
    db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    // The header is put into edit if it is not there already, so the fields below can be written.
    if (!emEdicao(pedido))
        pedido.edit();
    // Per-order negotiation opens the order (FECHADO 0) and writes only a positive intended
    // quantity. Otherwise both fields are cleared.
    if (g.negociaPorPedido) {
        grava(pedido, u"FECHADO", 0);
        if (g.quantidadePretendida && *g.quantidadePretendida > db::Decimal())
            grava(pedido, u"QUANTIDADE_PREVISTA", QVariant::fromValue(*g.quantidadePretendida));
    } else {
        grava(pedido, u"FECHADO", QVariant());
        grava(pedido, u"QUANTIDADE_PREVISTA", QVariant());
    }
    // With a list error the fields stay written but nothing is posted, and the header stays in
    // edit.
    if (g.listaComErro)
        return false;
    pedido.post();
    // A change the database refused and the agent chose to keep pending is
    // not written.
    const bool gravado = pedido.updateStatus() == db::UpdateStatus::Unmodified;
    pedido.edit();
    return gravado;
}

// ---------------------------------------------------------------- freight

EstadoFrete CabecalhoPedido::configuraFrete()
{
    db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    const double cliente = numero(pedido, u"CODIGO_CLIENTE");
    const double empresa = numero(pedido, u"CODIGO_EMPRESA");
    DMChain& m = m_dm.chain(u"Q_ModalidadePadrao");
    // Falls back to the call's customer and company while the order's fields are 0 or null.
    m.reopen({{QStringLiteral("CODIGO_CLIENTE"), cliente > 0 ? cliente : m_ctx.codigoCliente},
              {QStringLiteral("CODIGO_EMPRESA"), empresa > 0 ? empresa : m_ctx.codigoEmpresa}});
    // A new order takes the first modality: the customer's own, else the
    // company's default.
    if (!edicao() && !m.cds().isEmpty()) {
        m.cds().first();
        if (emEdicao(pedido))
            grava(pedido, u"CODIGO_MODALIDADE_FRETE", valor(m.cds(), u"CODIGO_MODALIDADE_FRETE"));
    }
    return aplicaRegrasFrete();
}

EstadoFrete CabecalhoPedido::aplicaRegrasFrete()
{
    db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    const bool editando = emEdicao(pedido);
    const bool cobrar = numero(pedido, u"COBRAR_FRETE_VENDA") == 1;
    // Without a row the freight value reads as zero.
    const db::Decimal valorFrete = temLinha(pedido) ? pedido.fieldByName(u"VALOR_FRETE").asDecimal() : db::Decimal();
    const EstadoFrete e = regrasFrete(parametroVendas(u"UTILIZA_FRETE_PEDIDO") == 1,
                                      valor(pedido, u"CODIGO_MODALIDADE_FRETE"), cobrar, editando, valorFrete);
    // Only a header being edited takes the values; the controls follow the
    // rules either way.
    if (editando) {
        // Writes only when a rule changes something: a box the rules untick, or a non-zero value
        // that must become 0.
        if (cobrar && !e.cobrar)
            grava(pedido, u"COBRAR_FRETE_VENDA", 0);
        if (e.zeraValor && !valorFrete.isZero())
            grava(pedido, u"VALOR_FRETE", 0);
    }
    return e;
}

// ---------------------------------------------------------------- delivery address

EstadoEndereco CabecalhoPedido::marcaOutroEndereco(bool marcado, bool principalMarcado)
{
    // Unticking "other address" leaves the main-address state as it was and turns the other two
    // flags off.
    if (!marcado)
        return {principalMarcado, false, false};
    const db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    const double cliente = numero(pedido, u"CODIGO_CLIENTE");
    // Delivery places are reopened for the order's customer, or for the call's customer while the
    // order has none.
    m_dm.chain(u"Q_LocalEntrega").reopen({{QStringLiteral("CODIGO_CLIENTE"), cliente > 0 ? cliente : m_ctx.codigoCliente}});
    return {false, true, true};
}

EstadoEndereco CabecalhoPedido::marcaEnderecoPrincipal(bool marcado, bool outroMarcado)
{
    // Unticking the main address keeps the other-address state for the other two flags.
    if (!marcado)
        return {false, outroMarcado, outroMarcado};
    // The order goes to the main address: its own delivery place is
    // cleared, in either mode (the last-orders list is never touched).
    db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    if (temLinha(pedido)) {
        if (!emEdicao(pedido))
            pedido.edit();
        // Once the field is cleared, entregaNoEnderecoPrincipal reads this header as delivering to
        // the main address.
        grava(pedido, u"SEQUENCIAL_LOCAL_ENTREGA", QVariant());
    }
    return {true, false, false};
}

// ---------------------------------------------------------------- consignment

void CabecalhoPedido::verificaClienteRemessa(bool abaRemessaVisivel) const
{
    // Checked only while the consignment tab is visible. A missing or 0 consignment customer
    // refuses the operation.
    if (abaRemessaVisivel && numero(m_dm.CDS_Pedido(), u"CODIGO_CLIENTE_REMESSA") <= 0)
        throw RecusaCabecalho(mensagemClienteRemessa());
}

// ---------------------------------------------------------------- editing an existing order

bool CabecalhoPedido::permiteReabrirPedido()
{
    // An order that is not closed always reopens. A closed one needs the user's
    // PERMITE_REABRIR_PEDIDO at 1, and a missing employee row reads 0.
    if (numero(m_dm.CDS_Pedido(), u"FECHADO") != 1)
        return true;
    db::Query q(m_dm.connection(),
                QStringLiteral("SELECT COALESCE(MAX(F.PERMITE_REABRIR_PEDIDO), 0) FROM VELNO_RH.FUNCIONARIO F"
                               " WHERE F.USERNAME = %1")
                    .arg(db::Dialect::currentUser()));
    q.open();
    if (q.scalar().toInt() == 1)
        return true;
    m_efeitos.aviso(mensagemSemPermissaoReabrir());
    return false;
}

bool CabecalhoPedido::editaCabecalho()
{
    // When reopening is refused the header is not put into edit, and the caller gets false.
    if (!permiteReabrirPedido())
        return false;
    db::ClientDataSet& pedido = m_dm.CDS_Pedido();
    if (!emEdicao(pedido))
        pedido.edit();
    return true;
}

EstadoFrete CabecalhoPedido::carregaItensEdicao()
{
    DMChain& itens = m_dm.chain(u"Q_ItemPedidoEdicao");
    itens.reopen({{QStringLiteral("SEQUENCIAL_PEDIDO"), numero(m_dm.CDS_Pedido(), u"SEQUENCIAL_PEDIDO")}});
    db::ClientDataSet& lista = m_dm.cds(u"ConsultaPrecos");
    const db::ClientDataSet& doPedido = itens.cds();
    // With the price list closed or the order without items, nothing is copied; only the freight
    // rules run.
    if (!lista.isActive() || doPedido.isEmpty())
        return configuraFrete();

    static const char16_t* const kCopiados[] = {u"UNIDADE_MEDIDA_PEDIDO", u"VALOR_UNITARIO", u"VALOR_TOTAL",
                                                u"QUANTIDADE", u"OBSERVACAO_ITEM"};
    // The edited items by product (the first item of a product wins).
    QHash<double, int> itemDoProduto;
    const int colProdutoItem = doPedido.fieldByName(u"SEQUENCIAL_PRODUTO").index();
    // QHash::insert replaces an earlier entry, so for a repeated product the map ends with the
    // index of its last item.
    for (int i = 0; i < doPedido.recordCount(); ++i)
        itemDoProduto.insert(doPedido.value(i, colProdutoItem).toDouble(), i);

    // Every row of the list is reached by switching its filter off, never by
    // rewriting the filter text; the rows to change are taken by id first,
    // so writing them cannot move the walk.
    const bool filtrada = lista.isFiltered();
    const db::RowId atual = lista.bookmark();
    lista.disableControls();
    try {
        if (filtrada)
            lista.setFiltered(false);
        const int colProdutoLista = lista.fieldByName(u"SEQUENCIAL_PRODUTO").index();
        std::vector<std::pair<db::RowId, int>> destinos; // list row, edited item
        QSet<double> feitos;
        // The first pass only collects targets: the first list row of each product that the order
        // has. feitos keeps later rows of that product unchanged.
        for (int r = 0; r < lista.recordCount(); ++r) {
            const double produto = lista.value(r, colProdutoLista).toDouble();
            auto it = itemDoProduto.constFind(produto);
            if (it == itemDoProduto.constEnd() || feitos.contains(produto))
                continue;
            feitos.insert(produto);
            destinos.emplace_back(lista.rowIdAt(r), it.value());
        }
        // The second pass reaches each target by row id and copies the five kCopiados fields from
        // the matching item.
        for (const auto& [linha, item] : destinos) {
            lista.gotoBookmark(linha);
            lista.edit();
            for (const char16_t* campo : kCopiados)
                grava(lista, campo, doPedido.value(item, doPedido.fieldByName(campo).index()));
            lista.post();
        }
        // The filter is switched back on and the cursor returns to the saved bookmark, when it had
        // one.
        if (filtrada)
            lista.setFiltered(true);
        if (atual >= 0)
            lista.gotoBookmark(atual);
    } catch (...) {
        // On any exception the open edit is cancelled, the filter is switched back on if this call
        // turned it off, and controls are re-enabled before rethrowing.
        lista.cancel();
        if (filtrada && !lista.isFiltered())
            lista.setFiltered(true);
        lista.enableControls();
        throw;
    }
    lista.enableControls();
    // Freight rules are applied again after the copy; in Edit mode configuraFrete does not change
    // the modality.
    return configuraFrete();
}

// ---------------------------------------------------------------- deleting the order

void CabecalhoPedido::excluirPedido()
{
    db::Connection& c = m_dm.connection();
    const double sequencial = numero(m_dm.CDS_Pedido(), u"SEQUENCIAL_PEDIDO");
    // Read before the transaction; it decides both the temporary-item cleanup and which datasets
    // are emptied.
    const bool novo = !edicao();
    {
        db::Transaction tx(c);
        // With no order number nothing is deleted from the order tables, but the cleanup and the
        // commit still run.
        if (sequencial > 0) {
            // The card check comes first, so a refusal is thrown before any row is deleted. Items
            // are deleted before the header.
            recusaExclusaoComCartao(c, sequencial);
            excluiDistribuicao(c, sequencial);
            excluiDoPedido(c, "VELNO_VEN.ITEM_PEDIDO", sequencial);
            excluiDoPedido(c, "VELNO_VEN.PEDIDO", sequencial);
        }
        if (novo)
            m_dm.apagaTempItemPedido();
        db::LimpaClausulaIn(c, 91);
        // Reached only when every step above succeeded.
        tx.commit();
    }

    // The screen follows the database: the item datasets lose the rows that
    // are gone (nothing left to apply).
    std::vector<db::ClientDataSet*> itens{m_dm.CDS_Item, &m_dm.CDS_ItemPedidoEdicao()};
    if (novo)
        itens.push_back(&m_dm.CDS_TempItemPedido());
    QSet<db::ClientDataSet*> feitos;
    for (db::ClientDataSet* ds : itens) {
        if (!ds || feitos.contains(ds) || !ds->isActive())
            continue;
        feitos.insert(ds);
        // Pending edits are cancelled before the rows are emptied, so no change to the deleted
        // order is left to apply.
        ds->cancel();
        ds->emptyDataSet();
    }
    // The lists on screen are refreshed last, after the database and the datasets agree.
    m_efeitos.atualizaUltimasCompras();
    m_efeitos.atualizaListaProdutos();
}

} // namespace sales
