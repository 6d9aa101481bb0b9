/*
 * Builds the credit-limit request screen's data: two statements (the customer's past requests and
 * their credit situation), the chain setup that decides which request columns are written, and the
 * steps that create, check and save one new request. A new row starts with preparaNovaSolicitacao,
 * gets its limit and reason from the user, and is saved by grava. grava calls validaSolicitacao
 * first, so a refused row is never posted. infoSituacao, rotulosPorTipoPessoa and mostraRede turn
 * stored codes into what the window shows.
 */
#include "sales/SolicitacaoCredito.h"

#include "sales/DMChain.h"
#include "sales/TDMTelemarketing.h"

#include "db/ClientDataSet.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Field.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "db/SharedRoutines.h"
#include "framework/ValidaDocumento.h"

namespace sales::solicitacao {

StatementDef qSolicitarCredito()
{
    // CODIGO_CLIENTE is optional, so opening without it binds null; the WHERE then matches no row.
    // INFO_SITUACAO is computed here and gives null for a code outside P/E/A/C.
    return {QStringLiteral("Q_SolicitarCredito"),
            QStringLiteral("SELECT L.ID_LIMITE_SOLICITACAO, L.CODIGO_CLIENTE, L.DATA, L.USUARIO, L.VALOR_SOLICITADO,\n"
                           "       L.SITUACAO,\n"
                           "       CAST(CASE L.SITUACAO WHEN 'P' THEN 'Pendente' WHEN 'E' THEN 'Em Avaliação'\n"
                           "                            WHEN 'A' THEN 'Aprovado' WHEN 'C' THEN 'Recusada' END\n"
                           "            AS varchar(20)) INFO_SITUACAO,\n"
                           "       L.DATA_SITUACAO, L.USUARIO_APROVACAO, L.MOTIVO, L.ORIGEM, L.TIPO_PESSOA,\n"
                           "       C.CGC, C.RAZAO_SOCIAL, C.NOME_FANTAZIA\n"
                           "  FROM VELNO_FIN.LIMITE_SOLICITACAO L\n"
                           "  JOIN VELNO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = L.CODIGO_CLIENTE\n"
                           " WHERE L.CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                           " ORDER BY L.ID_LIMITE_SOLICITACAO"),
            {QStringLiteral("CODIGO_CLIENTE")},
            {{QStringLiteral("VALOR_SOLICITADO"), QStringLiteral("###,###,##0.00")}}};
}

StatementDef qSituacaoCliente()
{
    static const QString dinheiro = QStringLiteral("#,###,###,##0.00");
    // VALOR_DISPONIVEL_EXIBICAO is credit plus tolerance minus both debts. Example: credit 10000,
    // category tolerance 5% (500), financial debt 3000, pending orders 2000 gives 5500. Without a
    // category the tolerance reads 0. A head office CGC with no customer row gives a network limit
    // of 0.
    return {QStringLiteral("Q_SituacaoCliente"),
            QStringLiteral(
                "SELECT S.DESCRICAO DESCRICAO_SITUACAO, X.CGC_MATRIZ, X.VALOR_LIMITE_PEDIDO, X.VALOR_LIMITE_PEDIDO_REDE,\n"
                "       X.VALOR_CREDITO_TOTAL, X.VALOR_TOLERANCIA_CTG, X.VALOR_DEBITO_FINANCEIRO,\n"
                "       X.VALOR_DEBITO_PED_EXIBICAO,\n"
                "       NVL(X.VALOR_DEBITO_FINANCEIRO, 0) + NVL(X.VALOR_DEBITO_PED_EXIBICAO, 0) VALOR_DEBITO_TOTAL,\n"
                "       NVL(X.VALOR_CREDITO_TOTAL, 0) + X.VALOR_TOLERANCIA_CTG - NVL(X.VALOR_DEBITO_FINANCEIRO, 0)\n"
                "         - NVL(X.VALOR_DEBITO_PED_EXIBICAO, 0) VALOR_DISPONIVEL_EXIBICAO\n"
                "  FROM (SELECT C.SEQUENCIAL_SITUACAO_CLIENTE, C.CGC_MATRIZ,\n"
                "               NVL(C.LIMITE_PEDIDO, 0) VALOR_LIMITE_PEDIDO,\n"
                "               NVL((SELECT M.LIMITE_PEDIDO FROM VELNO_FIN.CLIENTE M WHERE M.CGC = C.CGC_MATRIZ\n"
                "                     ORDER BY M.CODIGO_CLIENTE FETCH FIRST 1 ROWS ONLY), 0) VALOR_LIMITE_PEDIDO_REDE,\n"
                "               PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE) VALOR_CREDITO_TOTAL,\n"
                "               NVL(PKG_CLIENTE.LIMITE_CREDITO(C.CODIGO_CLIENTE), 0)\n"
                "                 * NVL((SELECT CP.TOLERANCIA / 100 FROM VELNO_VEN.CATEGORIA_PEDIDO CP\n"
                "                         WHERE CP.SEQUENCIAL_CATEGORIA_PEDIDO\n"
                "                               = CAST(:SEQUENCIAL_CATEGORIA_PEDIDO AS numeric)), 0)\n"
                "                 VALOR_TOLERANCIA_CTG,\n"
                "               PKG_CLIENTE.VALOR_DEBITO(C.CODIGO_CLIENTE) VALOR_DEBITO_FINANCEIRO,\n"
                "               PKG_CLIENTE.PEDIDOS_PENDENTES(C.CODIGO_CLIENTE, 0, 0) VALOR_DEBITO_PED_EXIBICAO\n"
                "          FROM VELNO_FIN.CLIENTE C\n"
                "         WHERE C.CODIGO_CLIENTE = :CODIGO_CLIENTE) X\n"
                "  LEFT JOIN VELNO_FIN.SITUACAO_CLIENTE S ON S.SEQUENCIAL_SITUACAO_CLIENTE = X.SEQUENCIAL_SITUACAO_CLIENTE"),
            {QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")},
            {{QStringLiteral("VALOR_LIMITE_PEDIDO"), dinheiro},
             {QStringLiteral("VALOR_LIMITE_PEDIDO_REDE"), dinheiro},
             {QStringLiteral("VALOR_CREDITO_TOTAL"), dinheiro},
             {QStringLiteral("VALOR_TOLERANCIA_CTG"), dinheiro},
             {QStringLiteral("VALOR_DEBITO_FINANCEIRO"), dinheiro},
             {QStringLiteral("VALOR_DEBITO_PED_EXIBICAO"), dinheiro},
             {QStringLiteral("VALOR_DEBITO_TOTAL"), dinheiro},
             {QStringLiteral("VALOR_DISPONIVEL_EXIBICAO"), dinheiro}}};
}

namespace {

// Runs on every open because the fields only exist then. Every data field is made writable and
// optional, so the new row can be edited and posted before its values are filled. Only the
// request's own columns carry InUpdate; the joined customer columns and the computed label never
// reach the UPDATE or INSERT.
void flags(db::ClientDataSet& ds)
{
    static const QStringList naoGravados{QStringLiteral("INFO_SITUACAO"), QStringLiteral("CGC"),
                                         QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("NOME_FANTAZIA")};
    for (int i = 0; i < ds.fieldCount(); ++i) {
        db::Field& f = ds.field(i);
        if (f.kind() != db::FieldKind::Data)
            continue;
        f.setRequired(false);
        f.setReadOnly(false);
        f.setProviderFlags(naoGravados.contains(f.name()) ? db::ProviderFlags()
                                                          : db::ProviderFlags(db::ProviderFlag::InUpdate));
    }
    // db::SetFlagKey is given ID_LIMITE_SOLICITACAO, the column the stored row is found by.
    db::SetFlagKey(ds, QStringLiteral("ID_LIMITE_SOLICITACAO"));
}

} // namespace

void preparaSolicitacao(DMChain& solicitacao)
{
    // Writes go to the request table alone, even though the statement joins CLIENTE.
    solicitacao.provider().setUpdateTable(QStringLiteral("VELNO_FIN.LIMITE_SOLICITACAO"));
    // The formats are copied into the handler, so each later open applies them without reading the
    // chain again.
    const QList<FieldFormat> formatos = solicitacao.formats();
    solicitacao.cds().events.afterOpen = [formatos](db::ClientDataSet& ds) {
        flags(ds);
        TDMTelemarketing::aplicaFormatos(ds, formatos);
    };
    // A chain that is already open will not fire afterOpen again until it reopens, so the flags
    // are set now.
    if (solicitacao.cds().isActive())
        flags(solicitacao.cds());
}

void preparaSituacao(DMChain& situacao)
{
    const QList<FieldFormat> formatos = situacao.formats();
    // This replaces any afterOpen handler the chain had. The result is only displayed; no update
    // table is set.
    situacao.cds().events.afterOpen = [formatos](db::ClientDataSet& ds) { TDMTelemarketing::aplicaFormatos(ds, formatos); };
}

// Same labels as the CASE in qSolicitarCredito, so a row inserted in memory shows the text a
// reread would show. An unknown code gives an empty string.
QString infoSituacao(const QString& situacao)
{
    if (situacao == u"P") return QStringLiteral("Pendente");
    if (situacao == u"E") return QStringLiteral("Em Avaliação");
    if (situacao == u"A") return QStringLiteral("Aprovado");
    if (situacao == u"C") return QStringLiteral("Recusada");
    return {};
}

void preparaNovaSolicitacao(db::Connection& c, DMChain& solicitacao, double codigoCliente)
{
    // Everything that may fail is read before the row exists.
    const double id = db::ProximoSequencial(c, QStringLiteral("VELNO_FIN.SQ_LIMITE_SOLICITACAO"));
    const QDateTime agora = db::DataHoraServidor(c);
    const QString usuario = db::UsuarioBanco(c);
    db::Query q(c, QStringLiteral("SELECT CODIGO_CLIENTE, CGC, RAZAO_SOCIAL, NOME_FANTAZIA, TIPO_PESSOA\n"
                                  "  FROM VELNO_FIN.CLIENTE WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE"));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), codigoCliente);
    q.open();

    // Reopened before the insert so the dataset holds only the new row.
    solicitacao.reopen(); // no customer: no rows
    db::ClientDataSet& ds = solicitacao.cds();
    ds.insert();
    auto set = [&](const char* campo, const QVariant& v) { ds.fieldByName(QString::fromLatin1(campo)).setValue(v); };
    set("ID_LIMITE_SOLICITACAO", id);
    set("DATA", agora);
    set("USUARIO", usuario);
    set("SITUACAO", QStringLiteral("P"));
    set("INFO_SITUACAO", infoSituacao(QStringLiteral("P")));
    set("ORIGEM", QStringLiteral("TE"));
    set("CODIGO_CLIENTE", codigoCliente);
    // When the customer is not found, the row is still inserted with its code, and CGC,
    // RAZAO_SOCIAL, NOME_FANTAZIA and TIPO_PESSOA stay empty.
    if (q.rowCount() > 0) {
        set("CGC", q.value(0, QStringLiteral("CGC")));
        set("RAZAO_SOCIAL", q.value(0, QStringLiteral("RAZAO_SOCIAL")));
        set("NOME_FANTAZIA", q.value(0, QStringLiteral("NOME_FANTAZIA")));
        set("TIPO_PESSOA", q.value(0, QStringLiteral("TIPO_PESSOA")));
    }
}

std::optional<Rotulos> rotulosPorTipoPessoa(const QString& tipoPessoa)
{
    // The trailing blank in each label separates it from the value shown after it. The comparison
    // is exact, so lower-case "f" returns nullopt.
    if (tipoPessoa == u"F")
        return Rotulos{QStringLiteral("CPF "), QStringLiteral("Nome "), fw::kMascaraCPF};
    if (tipoPessoa == u"J")
        return Rotulos{QStringLiteral("CNPJ "), QStringLiteral("Razão Social "), fw::kMascaraCNPJ};
    return std::nullopt;
}

bool mostraRede(const QVariant& cgcMatriz)
{
    // Both a null and an invalid QVariant mean there is no head office.
    return !cgcMatriz.isNull() && cgcMatriz.isValid();
}

QString mensagemLimiteNaoInformado()
{
    return QStringLiteral("Informe o Limite Solicitado !");
}

QString mensagemMotivoNaoInformado()
{
    return QStringLiteral("Informe o Motivo da Solicitação !");
}

std::optional<Recusa> validaSolicitacao(const db::ClientDataSet& solicitacao)
{
    const db::Field& valor = solicitacao.fieldByName(QStringLiteral("VALOR_SOLICITADO"));
    // The value is checked before the reason, so only the first problem is reported. Null, 0.00
    // and negative amounts all give the limit message.
    if (valor.isNull() || valor.asDecimal() <= db::Decimal::fromInt(0))
        return Recusa{mensagemLimiteNaoInformado(), QStringLiteral("VALOR_SOLICITADO")};
    // A reason made only of blanks counts as missing.
    if (solicitacao.fieldByName(QStringLiteral("MOTIVO")).asString().trimmed().isEmpty())
        return Recusa{mensagemMotivoNaoInformado(), QStringLiteral("MOTIVO")};
    return std::nullopt;
}

void grava(db::Connection& c, db::ClientDataSet& solicitacao)
{
    // Validation runs before post, so a refused request stays in edit state with nothing written.
    if (auto r = validaSolicitacao(solicitacao))
        throw RecusaSolicitacao(*r);
    // Posts only a row still being edited; a row already posted goes straight to applyUpdates.
    if (solicitacao.state() == db::DataSetState::Edit || solicitacao.state() == db::DataSetState::Insert)
        solicitacao.post();
    // The pending change is sent inside the transaction and committed only after applyUpdates
    // returns.
    db::Transaction t(c);
    solicitacao.applyUpdates(0);
    t.commit();
}

} // namespace sales::solicitacao
