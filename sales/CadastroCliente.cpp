/*
 * Builds the SQL statements behind the client registration screens (client, delivery places,
 * entity address and contact, entity phones), prepares their datasets, checks typed fields and
 * saves with a guard against concurrent edits. The prepara functions set each dataset's update
 * table and an after-open hook that marks every data column for writing and for the WHERE
 * comparison, and gives it its caption. The valida functions run a fixed list of rules and return
 * the first Recusa, naming a message and the field. Saves post any pending edit and open a
 * transaction. They then lock and compare the stored row against the values read, throwing
 * ConflitoCadastro on a difference, before applying updates and committing.
 */
#include "sales/CadastroCliente.h"

#include "sales/DMChain.h"

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Provider.h"
#include "db/ProviderFlags.h"
#include "db/Query.h"
#include "db/Result.h"
#include "framework/ValidaDocumento.h"

#include <QRegularExpression>

namespace sales::cadastro {

namespace {

// Pairs a column name with the caption used on screen; rotula looks columns up here by exact name.
struct Rotulo {
    const char* campo;
    const char* rotulo;
};

// Captions of the columns as the windows show them; conflicts name them so.
constexpr Rotulo kRotulos[] = {
    {"CEP", "CEP"},
    {"ENDERECO", "Endereço"},
    {"NUMERO", "Número"},
    {"BAIRRO", "Bairro"},
    {"CIDADE", "Cidade"},
    {"UF", "UF"},
    {"PONTO_REFERENCIA", "Ponto de Referência"},
    {"FONE", "Fone"},
    {"FAX", "Fax"},
    {"CELULAR", "Celular"},
    {"CONTATO", "Contato"},
    {"E_MAIL", "E-mail"},
    {"CAIXA_POSTAL", "Caixa Postal"},
    {"CEP_COBRANCA", "CEP de Cobrança"},
    {"ENDERECO_COBRANCA", "Endereço de Cobrança"},
    {"NUMERO_COBRANCA", "Número de Cobrança"},
    {"BAIRRO_COBRANCA", "Bairro de Cobrança"},
    {"CIDADE_COBRANCA", "Cidade de Cobrança"},
    {"UF_COBRANCA", "UF de Cobrança"},
    {"PONTO_REFERENCIA_COBRANCA", "Ponto de Referência de Cobrança"},
    {"FONE_COBRANCA", "Fone de Cobrança"},
    {"FAX_COBRANCA", "Fax de Cobrança"},
    {"E_MAIL_COBRANCA", "E-mail de Cobrança"},
    {"CAIXA_POSTAL_COBRANCA", "Caixa Postal de Cobrança"},
    {"CNPJ_COBRANCA", "CNPJ Cobrança"},
    {"CODIGO_LOCAL", "Local"},
    {"TELEFONE", "Telefone"},
    {"INSCRICAO_ESTADUAL", "Inscrição Estadual"},
    {"NUMERO_MATRICULA", "Número Matrícula"},
    {"ITINERARIO", "Itinerário"},
    {"TIPO_TELEFONE", "Tipo"},
    {"DDI", "DDI"},
    {"DDD", "DDD"},
    {"NUMERO_TELEFONE", "Número"},
    {"CGC", "CNPJ"},
    {"RAZAO_SOCIAL", "Razão Social"},
    {"NOME_FANTAZIA", "Nome Fantasia"},
};

// Columns whose name has no entry in kRotulos keep the label they already had.
void rotula(db::ClientDataSet& ds)
{
    for (int i = 0; i < ds.fieldCount(); ++i) {
        db::Field& f = ds.field(i);
        for (const Rotulo& r : kRotulos)
            if (f.name() == QLatin1String(r.campo))
                f.setDisplayLabel(QString::fromUtf8(r.rotulo));
    }
}

// Every data column identifies the row by its value read; `naoGravados` are
// never written nor compared (joined or computed columns).
void identificaPelosValoresLidos(db::ClientDataSet& ds, const QStringList& naoGravados)
{
    // Only data columns are touched; other kinds are left with their flags.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        db::Field& f = ds.field(i);
        if (f.kind() != db::FieldKind::Data)
            continue;
        // Clears the required mark so the dataset itself does not refuse posting a row with an
        // empty column; the valida functions below do the checking.
        f.setRequired(false);
        f.setProviderFlags(naoGravados.contains(f.name()) ? db::ProviderFlags()
                                                          : db::ProviderFlags(db::ProviderFlag::InUpdate)
                                                                | db::ProviderFlag::InWhere);
    }
    // Labels are set on every open too, so conflict messages built from displayLabel use the
    // captions.
    rotula(ds);
}

// Returns null when the dataset has no such column; aplicaRegras uses this to skip rules for
// absent columns.
const db::Field* campoOuNulo(const db::ClientDataSet& ds, const char* nome)
{
    return ds.findField(QString::fromLatin1(nome));
}

// A missing column and a blank one both give an empty string, which every check here accepts.
QString texto(const db::ClientDataSet& ds, const char* nome)
{
    const db::Field* f = campoOuNulo(ds, nome);
    return f ? f->asString().trimmed() : QString();
}

// Keeps only ASCII 0-9, e.g. "(11) 3456-7890" gives "1134567890".
QString digitos(const QString& s)
{
    QString d;
    for (QChar c : s)
        if (c >= u'0' && c <= u'9')
            d.append(c);
    return d;
}

// The value as compared: the text of the value, null apart.
QString comparavel(const QVariant& v, bool& nulo)
{
    // An invalid QVariant counts as null just like a null one, so a null value and an empty string
    // differ.
    nulo = v.isNull() || !v.isValid();
    if (nulo)
        return {};
    // Decimals are compared through their own text form rather than through QVariant's conversion.
    if (v.canConvert<db::Decimal>() && v.metaType() == QMetaType::fromType<db::Decimal>())
        return v.value<db::Decimal>().toString();
    return v.toString();
}

// Equal when both are null, or both are non-null with the same text; e.g. int 5 and string "5" are
// equal, null and "" are not.
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    bool na = false, nb = false;
    const QString ta = comparavel(a, na), tb = comparavel(b, nb);
    return na == nb && ta == tb;
}

} // namespace

// ---------------------------------------------------------------- statements

StatementDef qCliente()
{
    // Reads one client by the bound CODIGO_CLIENTE.
    return {QStringLiteral("Q_Cliente"),
            QStringLiteral("SELECT CODIGO_CLIENTE, ID_ENTIDADE, CGC, TIPO_PESSOA, RAZAO_SOCIAL, NOME_FANTAZIA,\n"
                           "       CEP, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CODIGO_CIDADE, PONTO_REFERENCIA,\n"
                           "       FONE, FAX, E_MAIL, CAIXA_POSTAL,\n"
                           "       CEP_COBRANCA, ENDERECO_COBRANCA, NUMERO_COBRANCA, BAIRRO_COBRANCA,\n"
                           "       CIDADE_COBRANCA, UF_COBRANCA, PONTO_REFERENCIA_COBRANCA, FONE_COBRANCA,\n"
                           "       FAX_COBRANCA, E_MAIL_COBRANCA, CAIXA_POSTAL_COBRANCA, CNPJ_COBRANCA\n"
                           "  FROM VELNO_FIN.CLIENTE\n"
                           " WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE")};
}

// Delivery places of one client, in the order of their sequential number.
StatementDef qLocalEntrega()
{
    return {QStringLiteral("Q_LocalEntrega"),
            QStringLiteral("SELECT SEQUENCIAL_LOCAL_ENTREGA, UF, CODIGO_CLIENTE, CODIGO_LOCAL, ENDERECO, NUMERO, BAIRRO,\n"
                           "       CIDADE, CEP, PONTO_REFERENCIA, TELEFONE, CODIGO_CIDADE, CNPJ_COBRANCA,\n"
                           "       INSCRICAO_ESTADUAL, NUMERO_MATRICULA, ITINERARIO\n"
                           "  FROM VELNO_FIN.LOCAL_ENTREGA\n"
                           " WHERE CODIGO_CLIENTE = :CODIGO_CLIENTE\n"
                           " ORDER BY SEQUENCIAL_LOCAL_ENTREGA")};
}

// Shared by qEntidadeEndereco and the UPDATE in gravaCliente, so the columns read and the columns
// written stay the same list; each name must also exist in the client dataset.
const QStringList& colunasEntidadeEndereco()
{
    static const QStringList c{QStringLiteral("ENDERECO"), QStringLiteral("BAIRRO"),       QStringLiteral("CIDADE"),
                               QStringLiteral("CEP"),      QStringLiteral("UF"),           QStringLiteral("E_MAIL"),
                               QStringLiteral("CAIXA_POSTAL"), QStringLiteral("FONE"), QStringLiteral("FAX")};
    return c;
}

StatementDef qEntidadeEndereco()
{
    // The column list is spliced in joined by ", ", after ID_ENTIDADE.
    return {QStringLiteral("Q_EntidadeEndereco"),
            QStringLiteral("SELECT ID_ENTIDADE, %1 FROM VELNO_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID_ENTIDADE")
                .arg(colunasEntidadeEndereco().join(QStringLiteral(", ")))};
}

StatementDef qEntidade()
{
    return {QStringLiteral("Q_Entidade"),
            QStringLiteral("SELECT ID_ENTIDADE, E_MAIL, FONE, FAX, CELULAR, CONTATO\n"
                           "  FROM VELNO_VEN.ENTIDADE\n"
                           " WHERE ID_ENTIDADE = :ID_ENTIDADE")};
}

StatementDef qTelefones()
{
    // Builds one CASE branch per phone type from the constant table, e.g. " WHEN 'PR' THEN
    // 'Principal'"; varchar(11) holds the longest description, "Residencial".
    QString casos;
    for (const TipoTelefone& t : tiposTelefone())
        casos += QStringLiteral(" WHEN '%1' THEN '%2'").arg(QLatin1String(t.codigo), QString::fromUtf8(t.descricao));
    return {QStringLiteral("Q_Telefones"),
            QStringLiteral("SELECT T.ID_TELEFONE_ENTIDADE, T.ID_ENTIDADE, T.TIPO_TELEFONE, T.DDI, T.DDD,\n"
                           "       T.NUMERO_TELEFONE, T.OBSERVACAO,\n"
                           "       CAST(CASE T.TIPO_TELEFONE%1 END AS varchar(11)) DESCRICAO_TIPO\n"
                           "  FROM VELNO_VEN.TELEFONE_ENTIDADE T\n"
                           " WHERE T.ID_ENTIDADE = :ID_ENTIDADE\n"
                           " ORDER BY T.ID_TELEFONE_ENTIDADE")
                .arg(casos)};
}

namespace {

// Must run before the dataset's next open so the hook fires; naoGravados is captured by value
// because callers pass temporaries.
void prepara(DMChain& chain, const QString& tabela, const QStringList& naoGravados)
{
    chain.provider().setUpdateTable(tabela);
    // Assigning replaces any afterOpen handler set earlier on this dataset.
    chain.cds().events.afterOpen = [naoGravados](db::ClientDataSet& ds) { identificaPelosValoresLidos(ds, naoGravados); };
    // The hook only fires on later opens, so an already open dataset gets the flags now.
    if (chain.cds().isActive())
        identificaPelosValoresLidos(chain.cds(), naoGravados);
}

} // namespace

void preparaCliente(DMChain& cliente)
{
    prepara(cliente, QStringLiteral("VELNO_FIN.CLIENTE"), {});
}

void preparaLocalEntrega(DMChain& locais)
{
    prepara(locais, QStringLiteral("VELNO_FIN.LOCAL_ENTREGA"), {});
}

void preparaEntidadeEndereco(DMChain& entidade)
{
    prepara(entidade, QStringLiteral("VELNO_VEN.ENTIDADE"), {});
}

void preparaEntidade(DMChain& entidade)
{
    prepara(entidade, QStringLiteral("VELNO_VEN.ENTIDADE"), {});
}

void preparaTelefones(DMChain& telefones)
{
    // DESCRICAO_TIPO is the computed CASE column of qTelefones and has no table column to write or
    // compare.
    prepara(telefones, QStringLiteral("VELNO_VEN.TELEFONE_ENTIDADE"), {QStringLiteral("DESCRICAO_TIPO")});
}

// ---------------------------------------------------------------- phone types

std::span<const TipoTelefone> tiposTelefone()
{
    // The same table feeds the SQL CASE, the description list and the code lookup, so adding a
    // type here updates all three.
    static constexpr TipoTelefone t[] = {
        {"PR", "Principal"}, {"CO", "Comercial"}, {"RS", "Residencial"}, {"CE", "Celular"},
        {"OU", "Outros"},    {"RC", "Recado"},    {"FX", "Fax"},
    };
    return t;
}

QStringList descricoesTipoTelefone()
{
    QStringList l;
    for (const TipoTelefone& t : tiposTelefone())
        l << QString::fromUtf8(t.descricao);
    return l;
}

// Exact, case-sensitive match on the description: "Celular" gives "CE", "celular" gives nullopt.
std::optional<QString> codigoTipoTelefone(const QString& descricao)
{
    for (const TipoTelefone& t : tiposTelefone())
        if (descricao == QString::fromUtf8(t.descricao))
            return QString::fromLatin1(t.codigo);
    return std::nullopt;
}

QString mensagemTipoTelefoneInvalido()
{
    return QStringLiteral("Tipo de Telefone inválido!");
}

// ---------------------------------------------------------------- CEP

std::optional<Cep> buscaCep(db::Connection& c, const QString& cep)
{
    // Looks up street, state and city for a CEP, taking only the first match.
    db::Query q(c, QStringLiteral("SELECT CEP.LOGRADOURO, C.UF, C.DESCRICAO\n"
                                  "  FROM VELNO_FIN.CEP CEP\n"
                                  "  JOIN VELNO_FIN.CIDADE C ON C.ID_CIDADE = CEP.CODIGO_CIDADE\n"
                                  " WHERE CEP.CEP = CAST(:CEP AS varchar)\n"
                                  " FETCH FIRST 1 ROWS ONLY"));
    q.setParam(QStringLiteral("CEP"), cep.trimmed());
    q.open();
    // An unknown CEP gives nullopt and leaves the caller's fields as they were.
    if (q.rowCount() == 0)
        return std::nullopt;
    // Only the state is trimmed; street and city are returned as read.
    return Cep{q.value(0, 0).toString(), q.value(0, 1).toString().trimmed(), q.value(0, 2).toString()};
}

// A change from null to an empty string counts as altered, since mesmoValor tells the two apart.
bool cepAlterado(const QVariant& lido, const QVariant& atual)
{
    return !mesmoValor(lido, atual);
}

void aplicaCep(db::ClientDataSet& cliente, const Cep& cep, bool cobranca)
{
    // The suffix picks the billing set: with cobranca true, "ENDERECO" becomes
    // "ENDERECO_COBRANCA".
    const QString sufixo = cobranca ? QStringLiteral("_COBRANCA") : QString();
    auto campo = [&](const char* nome) -> db::Field& { return cliente.fieldByName(QString(QLatin1String(nome) + sufixo)); };
    // Text is cut to the column size, or to 40 (30 for the city) when the field reports no size.
    campo("ENDERECO").setAsString(cep.logradouro.left(campo("ENDERECO").size() > 0 ? campo("ENDERECO").size() : 40));
    campo("CIDADE").setAsString(cep.descricao.left(campo("CIDADE").size() > 0 ? campo("CIDADE").size() : 30));
    campo("UF").setAsString(cep.uf);
    // Number and district are cleared because the CEP lookup supplies neither.
    campo("NUMERO").setNull();
    campo("BAIRRO").setNull();
}

// ---------------------------------------------------------------- checks

QString mensagemCnpjInvalido() { return QStringLiteral("O CNPJ Informado é Inválido !"); }
QString mensagemCpfInvalido() { return QStringLiteral("O CPF Informado é Inválido !"); }
QString mensagemCepInvalido() { return QStringLiteral("O CEP Informado é Inválido !"); }
QString mensagemEmailInvalido() { return QStringLiteral("O E-mail Informado é Inválido !"); }
QString mensagemFoneInvalido() { return QStringLiteral("O Telefone Informado é Inválido !"); }
QString mensagemCnpjLocalIgualCliente() { return QStringLiteral("CNPJ Inválido !"); }

// Blank is accepted; "01310-100" and "01310100" match, "1310-100" does not.
bool cepValido(const QString& cep)
{
    static const QRegularExpression re(QStringLiteral("^\\d{5}-?\\d{3}$"));
    const QString t = cep.trimmed();
    return t.isEmpty() || re.match(t).hasMatch();
}

bool emailValido(const QString& email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    const QString t = email.trimmed();
    return t.isEmpty() || re.match(t).hasMatch();
}

// Allows digits, spaces, parentheses, plus, dot and hyphen, with 8 to 15 digits: "(11) 3456-7890"
// has 10 and passes, "1234-567" has 7 and fails.
bool foneValido(const QString& fone)
{
    static const QRegularExpression re(QStringLiteral("^[0-9 ()+.\\-]*$"));
    const QString t = fone.trimmed();
    if (t.isEmpty())
        return true;
    const int n = int(digitos(t).size());
    return re.match(t).hasMatch() && n >= 8 && n <= 15;
}

std::optional<QString> documentoInvalido(const QString& documento)
{
    const QString t = documento.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Eleven digits and nothing else of a CNPJ: a CPF, which stays numeric.
    const QString n = fw::NormalizaCNPJ(t);
    if (n.size() == 11 && digitos(n) == n)
        return fw::ValidaCPF(t) ? std::nullopt : std::optional<QString>(mensagemCpfInvalido());
    return fw::ValidaCNPJ(t) ? std::nullopt : std::optional<QString>(mensagemCnpjInvalido());
}

namespace {

// One check: which column and which kind of validation applies to it.
struct Regra {
    const char* campo;
    enum Tipo { Cep, Email, Fone, Documento } tipo;
};

// Rules run in list order and the first failure is returned, so the order decides which field the
// user is sent to.
std::optional<Recusa> aplicaRegras(const db::ClientDataSet& ds, std::initializer_list<Regra> regras)
{
    for (const Regra& r : regras) {
        if (!campoOuNulo(ds, r.campo))
            continue;
        const QString v = texto(ds, r.campo);
        const QString campo = QLatin1String(r.campo);
        switch (r.tipo) {
        case Regra::Cep:
            if (!cepValido(v))
                return Recusa{mensagemCepInvalido(), campo};
            break;
        case Regra::Email:
            if (!emailValido(v))
                return Recusa{mensagemEmailInvalido(), campo};
            break;
        case Regra::Fone:
            if (!foneValido(v))
                return Recusa{mensagemFoneInvalido(), campo};
            break;
        case Regra::Documento:
            if (auto m = documentoInvalido(v))
                return Recusa{*m, campo};
            break;
        }
    }
    return std::nullopt;
}

} // namespace

// Both address sets are checked, the main one first, then billing and its CNPJ.
std::optional<Recusa> validaCliente(const db::ClientDataSet& cliente)
{
    return aplicaRegras(cliente, {{"CEP", Regra::Cep},
                                  {"FONE", Regra::Fone},
                                  {"FAX", Regra::Fone},
                                  {"E_MAIL", Regra::Email},
                                  {"CEP_COBRANCA", Regra::Cep},
                                  {"FONE_COBRANCA", Regra::Fone},
                                  {"FAX_COBRANCA", Regra::Fone},
                                  {"E_MAIL_COBRANCA", Regra::Email},
                                  {"CNPJ_COBRANCA", Regra::Documento}});
}

std::optional<Recusa> validaLocalEntrega(const db::ClientDataSet& local, const QString& cgcCliente,
                                         const QVariant& aprovacaoLimiteCredito)
{
    // With the credit-limit approval at 1, the delivery place's billing CNPJ may not be the
    // client's own, compared after normalizing both.
    if (aprovacaoLimiteCredito.toInt() == 1 && !aprovacaoLimiteCredito.isNull()) {
        const QString cnpj = fw::NormalizaCNPJ(texto(local, "CNPJ_COBRANCA"));
        if (cnpj == fw::NormalizaCNPJ(cgcCliente))
            return Recusa{mensagemCnpjLocalIgualCliente(), QStringLiteral("CNPJ_COBRANCA")};
    }
    // The format rules run only after the CNPJ comparison passes.
    return aplicaRegras(local, {{"CEP", Regra::Cep}, {"TELEFONE", Regra::Fone}, {"CNPJ_COBRANCA", Regra::Documento}});
}

std::optional<Recusa> validaEntidade(const db::ClientDataSet& entidade)
{
    return aplicaRegras(entidade,
                        {{"E_MAIL", Regra::Email}, {"FONE", Regra::Fone}, {"FAX", Regra::Fone}, {"CELULAR", Regra::Fone}});
}

// The type must be a known description, the number must be present and all digits, and DDD and DDI
// must be digits but may be blank.
std::optional<Recusa> validaTelefone(const db::ClientDataSet& telefone)
{
    if (!codigoTipoTelefone(texto(telefone, "DESCRICAO_TIPO")))
        return Recusa{mensagemTipoTelefoneInvalido(), QStringLiteral("DESCRICAO_TIPO")};
    // DDD and number together go through foneValido, e.g. "11" + "34567890" gives 10 digits and
    // passes; the DDI is not counted.
    const QString numero = texto(telefone, "DDD") + texto(telefone, "NUMERO_TELEFONE");
    static const QRegularExpression soDigitos(QStringLiteral("^[0-9]*$"));
    const QString n = texto(telefone, "NUMERO_TELEFONE");
    if (n.isEmpty() || !soDigitos.match(n).hasMatch() || !soDigitos.match(texto(telefone, "DDD")).hasMatch()
        || !soDigitos.match(texto(telefone, "DDI")).hasMatch() || !foneValido(numero))
        return Recusa{mensagemFoneInvalido(), QStringLiteral("NUMERO_TELEFONE")};
    return std::nullopt;
}

// Blank or invalid documents are left as typed so the user still sees their text; valid ones are
// rewritten in formatted form.
void normalizaDocumento(db::Field& campo)
{
    const QString t = campo.asString();
    if (t.trimmed().isEmpty() || documentoInvalido(t))
        return;
    const QString n = fw::NormalizaCNPJ(t);
    // Eleven normalized characters select the CPF format, anything else the CNPJ format.
    const QString escrito = n.size() == 11 ? fw::FormataCPF(t) : fw::FormataCNPJ(t);
    // Writes only when the formatted text differs, so a value already formatted is not set again.
    if (escrito != t)
        campo.setAsString(escrito);
}

// ---------------------------------------------------------------- concurrent edits

QString mensagemConflito(const QString& oque, const QStringList& campos)
{
    // The single "*" comes from alteradosPorOutro when the row is no longer in the table.
    if (campos == QStringList{QStringLiteral("*")})
        return QStringLiteral("%1 foi excluído por outro usuário depois de aberto. Nada foi gravado. "
                              "Feche e abra novamente para ver os dados atuais.")
            .arg(oque);
    return QStringLiteral("%1 foi alterado por outro usuário depois de aberto: %2. Nada foi gravado. "
                          "Feche e abra novamente para ver os dados atuais.")
        .arg(oque, campos.join(QStringLiteral(", ")));
}

// Locks the stored row with FOR UPDATE inside the caller's transaction and compares each written
// column with the value originally read; returns their captions, "*" when the row is gone, or an
// empty list when nothing changed.
QStringList alteradosPorOutro(db::Connection& c, const db::ClientDataSet& ds, db::RowId id, const QString& tabela,
                              const QString& chave)
{
    QStringList colunas;
    QList<int> indices;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const db::Field& f = ds.field(i);
        if (f.kind() != db::FieldKind::Data || !f.providerFlags().testFlag(db::ProviderFlag::InUpdate))
            continue;
        // Uses the field's origin column, or its name in lower case; the name is quoted with
        // embedded quotes doubled so it stays one identifier.
        const QString origem = f.origin().isEmpty() ? f.name().toLower() : f.origin();
        colunas << u'"' + QString(origem).replace(u'"', QStringLiteral("\"\"")) + u'"';
        indices << i;
    }
    const db::Field& k = ds.fieldByName(chave);
    const QString colunaChave = k.origin().isEmpty() ? chave.toLower() : k.origin();
    // Table and column names come from the program and the server, never
    // from typed text; the key's value is bound.
    db::Query q(c, QStringLiteral("SELECT %1 FROM %2 WHERE \"%3\" = :CHAVE FOR UPDATE")
                       .arg(colunas.join(QStringLiteral(", ")), tabela, colunaChave));
    // The key is bound with its original value, so the row is found even when the key itself was
    // edited.
    q.setParam(QStringLiteral("CHAVE"), ds.originalValue(id, k.index()));
    q.open();
    if (q.rowCount() == 0)
        return {QStringLiteral("*")};
    QStringList alterados;
    // Column j of the query is the field at indices[j], as both lists were filled in the same
    // loop.
    for (int j = 0; j < indices.size(); ++j) {
        const db::Field& f = ds.field(indices[j]);
        if (!mesmoValor(ds.originalValue(id, f.index()), q.value(0, j)))
            alterados << f.displayLabel();
    }
    return alterados;
}

// ---------------------------------------------------------------- saves

namespace {

// Throws ConflitoCadastro with the message and the changed captions; nothing is thrown when the
// list is empty.
void confere(db::Connection& c, const db::ClientDataSet& ds, db::RowId id, const QString& tabela,
             const QString& chave, const QString& oque)
{
    const QStringList alterados = alteradosPorOutro(c, ds, id, tabela, chave);
    if (!alterados.isEmpty())
        throw ConflitoCadastro(mensagemConflito(oque, alterados), alterados);
}

} // namespace

void gravaCliente(db::Connection& c, db::ClientDataSet& cliente, DMChain& entidade)
{
    db::ClientDataSet& entidadeLida = entidade.cds();
    // A pending edit is posted first so its values are in the change log being saved.
    if (cliente.state() == db::DataSetState::Edit || cliente.state() == db::DataSetState::Insert)
        cliente.post();
    const db::RowId id = cliente.bookmark();
    // The entity is only checked and written when it is open and has a row.
    const bool temEntidade = entidadeLida.isActive() && entidadeLida.recordCount() > 0;
    {
        db::Transaction t(c);
        // Only rows already stored and modified are compared; an inserted row has no read values
        // to check.
        if (cliente.updateStatus(id) == db::UpdateStatus::Modified)
            confere(c, cliente, id, QStringLiteral("VELNO_FIN.CLIENTE"), QStringLiteral("CODIGO_CLIENTE"),
                    QStringLiteral("O cadastro do cliente"));
        if (temEntidade)
            confere(c, entidadeLida, entidadeLida.bookmark(), QStringLiteral("VELNO_VEN.ENTIDADE"),
                    QStringLiteral("ID_ENTIDADE"), QStringLiteral("O cadastro da entidade do cliente"));
        // Client changes are applied only after both checks have passed, inside the same
        // transaction as the entity update.
        cliente.applyUpdates(0);
        if (temEntidade) {
            QStringList sets;
            for (const QString& col : colunasEntidadeEndereco())
                sets << col + QStringLiteral(" = :") + col;
            // Copies each shared address column from the client row into the entity, e.g.
            // "ENDERECO = :ENDERECO".
            db::Query u(c, QStringLiteral("UPDATE VELNO_VEN.ENTIDADE SET %1 WHERE ID_ENTIDADE = :ID_ENTIDADE")
                               .arg(sets.join(QStringLiteral(", "))));
            for (const QString& col : colunasEntidadeEndereco())
                u.setParam(col, cliente.fieldByName(col).value());
            u.setParam(QStringLiteral("ID_ENTIDADE"), entidadeLida.fieldByName(QStringLiteral("ID_ENTIDADE")).value());
            u.exec();
        }
        t.commit();
    }
    // What the entity holds now is what the next save compares against.
    if (temEntidade)
        entidade.reopen({{QStringLiteral("ID_ENTIDADE"), entidadeLida.fieldByName(QStringLiteral("ID_ENTIDADE")).value()}});
}

void gravaLinha(db::Connection& c, db::ClientDataSet& ds, const QString& tabela, const QString& chave,
                const QString& oque)
{
    if (ds.state() == db::DataSetState::Edit || ds.state() == db::DataSetState::Insert)
        ds.post();
    const db::RowId id = ds.bookmark();
    db::Transaction t(c);
    // A negative bookmark skips the comparison and goes straight to applying updates.
    if (id >= 0 && ds.updateStatus(id) == db::UpdateStatus::Modified)
        confere(c, ds, id, tabela, chave, oque);
    ds.applyUpdates(0);
    t.commit();
}

// Deleting needs no pending edit, so the row is always compared against the stored one first.
void excluiLinha(db::Connection& c, db::ClientDataSet& ds, const QString& tabela, const QString& chave,
                 const QString& oque)
{
    const db::RowId id = ds.bookmark();
    // No current row means nothing to delete and no transaction is opened.
    if (id < 0)
        return;
    db::Transaction t(c);
    // A conflict throws before the row is deleted, so there is nothing to restore in that case.
    confere(c, ds, id, tabela, chave, oque);
    try {
        ds.deleteRecord();
        ds.applyUpdates(0);
        t.commit();
    } catch (...) {
        // The row comes back as it was read.
        t.rollback();
        ds.cancelUpdates();
        throw;
    }
}

} // namespace sales::cadastro
