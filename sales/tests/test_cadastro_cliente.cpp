// The customer's registration during a call: checks on save with their
// messages, the CEP look-up, the save of the customer with its entity, and
// two agents editing the same customer, entity or phone (no lost update).
#include "sales/CadastroCliente.h"
#include "sales/DMChain.h"

#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "testsupport/ModuleDatabaseTest.h"

#include <memory>

using namespace sales::cadastro;
using sales::DMChain;

namespace {

constexpr double kCliente = 2101;   // alphanumeric CNPJ 12.ABC.345/01DE-35
constexpr double kEntidade = 2101;

// ---------------------------------------------------------------- checks (no database)

std::unique_ptr<db::ClientDataSet> linha(const QVariantMap& valores)
{
    // linha builds a one-row in-memory dataset whose only fields are the map's keys, each a Text
    // field of size 100, so a validator sees just the field under test. A field that is not in the
    // map does not exist in the dataset at all.
    auto ds = std::make_unique<db::ClientDataSet>();
    QList<db::FieldDef> defs;
    // Both loops walk the same QVariantMap in its key order, so the n-th value appended below
    // lands in the n-th field defined here.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        defs << db::FieldDef{.name = it.key(), .type = db::FieldType::Text, .size = 100};
    ds->createDataSet(defs);
    QVariantList v;
    for (auto it = valores.begin(); it != valores.end(); ++it)
        v << it.value();
    ds->appendRecord(v);
    // The validators read the current record, so the cursor is moved onto the single appended row.
    ds->first();
    return ds;
}

// Each case builds a dataset holding one field. validaCliente returns an empty optional when the
// row is accepted, and otherwise returns the message and the field it refused. As the cases show,
// blank fields pass, and CNPJ_COBRANCA accepts a CNPJ in upper or lower case. A CPF in
// CNPJ_COBRANCA is also accepted, and a bad CPF gets its own message.
TEST(CadastroCliente, ChecksOnSaveWithTheirMessages)
{
    const struct {
        const char* campo;
        const char* valor;
        const char* mensagem; // nullptr: accepted
    } casos[] = {
        {"CEP", "01310-100", nullptr},
        {"CEP", "01310100", nullptr},
        {"CEP", "0131-100", "O CEP Informado é Inválido !"},
        {"CEP", "ABCDE-100", "O CEP Informado é Inválido !"},
        {"E_MAIL", "compras@letra.com.br", nullptr},
        {"E_MAIL", "compras@letra", "O E-mail Informado é Inválido !"},
        {"E_MAIL", "com pras@letra.com.br", "O E-mail Informado é Inválido !"},
        {"FONE", "(11) 3200-4000", nullptr},
        {"FONE", "(11) 320A-4000", "O Telefone Informado é Inválido !"},
        {"FONE", "3200", "O Telefone Informado é Inválido !"},
        {"FAX_COBRANCA", "+55 11 3200.4001", nullptr},
        {"CNPJ_COBRANCA", "12.ABC.345/01DE-35", nullptr},
        {"CNPJ_COBRANCA", "12.abc.345/01de-35", nullptr},
        {"CNPJ_COBRANCA", "11.222.333/0001-81", nullptr},
        {"CNPJ_COBRANCA", "12.ABC.345/01DE-36", "O CNPJ Informado é Inválido !"},
        {"CNPJ_COBRANCA", "123.456.789-09", nullptr},          // a CPF
        {"CNPJ_COBRANCA", "123.456.789-00", "O CPF Informado é Inválido !"},
        {"CEP_COBRANCA", "", nullptr},                          // blank passes
        {"E_MAIL_COBRANCA", "", nullptr},
    };
    // If any case fails, SCOPED_TRACE adds its field and value to the failure output.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.valor);
        auto ds = linha({{QString::fromLatin1(c.campo), QString::fromUtf8(c.valor)}});
        const auto r = validaCliente(*ds);
        // ASSERT_EQ leaves the test at the first case whose accept or refuse outcome is wrong, so
        // the checks below never read an empty result.
        ASSERT_EQ(r.has_value(), c.mensagem != nullptr);
        if (r) {
            EXPECT_EQ(r->mensagem, QString::fromUtf8(c.mensagem));
            // The result must name the field under test so the caller can point the user at it.
            EXPECT_EQ(r->campo, QString::fromLatin1(c.campo));
        }
    }
}

// validaLocalEntrega compares the delivery place's CNPJ_COBRANCA with the customer's CNPJ, which
// is the second argument. It refuses the place only when approval is 1 and the two documents are
// the same. The same CNPJ without punctuation and in lower case still counts as equal. With
// approval at 0 or null, the place is accepted.
TEST(CadastroCliente, DeliveryPlaceMayNotBillTheCustomersOwnCnpjWhenApprovalIsOn)
{
    const struct {
        QVariant aprovacao;
        const char* cnpjLocal;
        bool recusa;
    } casos[] = {
        {1, "12.ABC.345/01DE-35", true},
        {1, "12abc34501de35", true}, // the same CNPJ written otherwise
        {1, "11.222.333/0001-81", false},
        {0, "12.ABC.345/01DE-35", false},
        {QVariant(), "12.ABC.345/01DE-35", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cnpjLocal);
        auto ds = linha({{QStringLiteral("CNPJ_COBRANCA"), QString::fromUtf8(c.cnpjLocal)}});
        // The third argument is the approval setting. A null QVariant behaves like 0 in every case
        // here.
        const auto r = validaLocalEntrega(*ds, QStringLiteral("12.ABC.345/01DE-35"), c.aprovacao);
        EXPECT_EQ(r.has_value(), c.recusa);
        if (r)
            EXPECT_EQ(r->mensagem, QStringLiteral("CNPJ Inválido !"));
    }
}

// codigoTipoTelefone maps a description to a two-letter code, for example "Recado" to "RC".
// descricoesTipoTelefone returns the seven descriptions in their display order.
TEST(CadastroCliente, PhoneTypesAndNumbers)
{
    EXPECT_EQ(codigoTipoTelefone(QStringLiteral("Recado")), QStringLiteral("RC"));
    EXPECT_EQ(descricoesTipoTelefone(),
              (QStringList{"Principal", "Comercial", "Residencial", "Celular", "Outros", "Recado", "Fax"}));
    const struct {
        const char* tipo;
        const char* ddd;
        const char* numero;
        const char* mensagem;
    } casos[] = {
        {"Celular", "11", "992004000", nullptr},
        {"celular", "11", "992004000", "Tipo de Telefone inválido!"}, // typed by hand
        {"Outro", "11", "992004000", "Tipo de Telefone inválido!"},
        {"Principal", "11", "3200-4000", "O Telefone Informado é Inválido !"},
        {"Principal", "11", "", "O Telefone Informado é Inválido !"},
        {"Principal", "1", "32", "O Telefone Informado é Inválido !"},
    };
    // Type matching is case-sensitive, so "celular" is refused even though "Celular" is accepted.
    // The number must be digits only: a hyphen, an empty number, or the short pair DDD "1" with
    // number "32" are refused. DDI stays 55 in every case.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        auto ds = linha({{QStringLiteral("DESCRICAO_TIPO"), QString::fromUtf8(c.tipo)},
                         {QStringLiteral("DDI"), QStringLiteral("55")},
                         {QStringLiteral("DDD"), QString::fromUtf8(c.ddd)},
                         {QStringLiteral("NUMERO_TELEFONE"), QString::fromUtf8(c.numero)}});
        const auto r = validaTelefone(*ds);
        ASSERT_EQ(r.has_value(), c.mensagem != nullptr);
        if (r)
            EXPECT_EQ(r->mensagem, QString::fromUtf8(c.mensagem));
    }
}

// normalizaDocumento rewrites the field in place into its punctuated form. Here the bare
// 14-character CNPJ becomes the upper-case masked CNPJ, and the 11 digits become the masked CPF.
TEST(CadastroCliente, DocumentsWrittenInOneForm)
{
    auto ds = linha({{QStringLiteral("CNPJ_COBRANCA"), QStringLiteral("12abc34501de35")}});
    // The row is put in edit mode before normalizaDocumento writes to the field.
    ds->edit();
    normalizaDocumento(ds->fieldByName(QStringLiteral("CNPJ_COBRANCA")));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("CNPJ_COBRANCA")).asString(), QStringLiteral("12.ABC.345/01DE-35"));
    // The same field, still in edit mode, is reused to check the CPF form.
    ds->fieldByName(QStringLiteral("CNPJ_COBRANCA")).setAsString(QStringLiteral("12345678909"));
    normalizaDocumento(ds->fieldByName(QStringLiteral("CNPJ_COBRANCA")));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("CNPJ_COBRANCA")).asString(), QStringLiteral("123.456.789-09"));
}

// ---------------------------------------------------------------- database

// One agent's view of the customer: the datasets the details and contacts
// windows open, on that agent's session.
struct Agente {
    // Each of the five chains is built on this agent's connection with its own query. Each chain
    // is prepared before it is reopened. All five are then reopened with one map holding both
    // keys, so every dataset is filtered to customer and entity 2101. The values read here are the
    // baseline that the conflict checks of the save functions compare against.
    explicit Agente(db::Connection& c)
        : conn(c),
          cliente(c, qCliente()),
          entidadeEndereco(c, qEntidadeEndereco()),
          locais(c, qLocalEntrega()),
          entidade(c, qEntidade()),
          telefones(c, qTelefones())
    {
        preparaCliente(cliente);
        preparaEntidadeEndereco(entidadeEndereco);
        preparaLocalEntrega(locais);
        preparaEntidade(entidade);
        preparaTelefones(telefones);
        const QVariantMap p{{QStringLiteral("CODIGO_CLIENTE"), kCliente}, {QStringLiteral("ID_ENTIDADE"), kEntidade}};
        cliente.reopen(p);
        entidadeEndereco.reopen(p);
        locais.reopen(p);
        entidade.reopen(p);
        telefones.reopen(p);
    }
    // poe only puts the chain's dataset in edit mode and sets one field. Nothing is posted or
    // saved, so the change stays pending until a grava or exclui call.
    void poe(DMChain& ch, const char* campo, const QString& v)
    {
        ch.cds().edit();
        ch.cds().fieldByName(QString::fromLatin1(campo)).setAsString(v);
    }
    // This is a reference, so an Agente must not outlive the connection it was built on.
    db::Connection& conn;
    // Members are initialised in declaration order, so conn is set before any chain is built on
    // it.
    DMChain cliente, entidadeEndereco, locais, entidade, telefones;
};

class CadastroClienteBanco : public testsupport::ModuleDatabaseTest {
protected:
    void SetUp() override
    {
        ModuleDatabaseTest::SetUp();
        // With no test database the base SetUp skips the test, and the second connection is not
        // opened.
        if (IsSkipped())
            return;
        // The second connection uses the parameters of the second agent in the test database's
        // list. The two Agente objects therefore save as different users on different sessions.
        outra.setParams(tdb->params(tdb->agents().value(1)));
        // The after-connect routine is set before open() so that it runs when this connection
        // opens.
        outra.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
        outra.open();
    }
    QString valor(const QString& sql) const { return scalar(sql); }
    db::Connection outra;
};

// buscaCep returns an empty optional for a CEP it does not know, as with 99999-999.
TEST_F(CadastroClienteBanco, CepLookUp)
{
    const auto cep = buscaCep(conn(), QStringLiteral("01305-000"));
    ASSERT_TRUE(cep);
    EXPECT_EQ(cep->logradouro, QStringLiteral("Rua Augusta"));
    EXPECT_EQ(cep->descricao, QStringLiteral("São Paulo"));
    EXPECT_EQ(cep->uf, QStringLiteral("SP"));
    EXPECT_FALSE(buscaCep(conn(), QStringLiteral("99999-999")));

    // A found CEP fills the billing street, city and state and clears
    // number and district; typing the CEP read is no change.
    Agente a(conn());
    // cepAlterado compares the CEP read with the CEP now typed. Equal strings count as no change.
    EXPECT_FALSE(cepAlterado(QStringLiteral("01305-000"), QStringLiteral("01305-000")));
    EXPECT_TRUE(cepAlterado(QStringLiteral("01305-000"), QStringLiteral("13010-111")));
    a.cliente.cds().edit();
    // The look-up result is dereferenced without a check, so this line relies on 13010-111
    // existing in the test database. The final true makes aplicaCep write the billing fields.
    aplicaCep(a.cliente.cds(), *buscaCep(conn(), QStringLiteral("13010-111")), true);
    const db::ClientDataSet& c = a.cliente.cds();
    EXPECT_EQ(c.fieldByName(QStringLiteral("ENDERECO_COBRANCA")).asString(), QStringLiteral("Rua Treze de Maio"));
    EXPECT_EQ(c.fieldByName(QStringLiteral("CIDADE_COBRANCA")).asString(), QStringLiteral("Campinas"));
    EXPECT_TRUE(c.fieldByName(QStringLiteral("NUMERO_COBRANCA")).isNull());
    EXPECT_TRUE(c.fieldByName(QStringLiteral("BAIRRO_COBRANCA")).isNull());
    EXPECT_EQ(c.fieldByName(QStringLiteral("ENDERECO")).asString(), QStringLiteral("Avenida Paulista")); // main untouched
}

// gravaCliente saves the customer row. Through entidadeEndereco it also copies the address and
// contact fields to the entity row, including cep and uf, which were not edited here.
TEST_F(CadastroClienteBanco, SavingTheCustomerRewritesTheEntitysAddress)
{
    Agente a(conn());
    a.poe(a.cliente, "ENDERECO", QStringLiteral("Rua Nova"));
    a.poe(a.cliente, "FONE", QStringLiteral("(11) 3300-0000"));
    gravaCliente(conn(), a.cliente.cds(), a.entidadeEndereco);
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, fone, e_mail, caixa_postal) FROM velno_fin.cliente "
                    "WHERE codigo_cliente = 2101"),
              QStringLiteral("Rua Nova|(11) 3300-0000|compras@letra.com.br|1234"));
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, fone, e_mail, caixa_postal, cep, uf) FROM velno_ven.entidade "
                    "WHERE id_entidade = 2101"),
              QStringLiteral("Rua Nova|(11) 3300-0000|compras@letra.com.br|1234|01310-100|SP"));
    // A second save in the same window compares with what it wrote.
    a.poe(a.cliente, "BAIRRO", QStringLiteral("Jardins"));
    // This save succeeds only because the baseline was updated by the first save. Had it stayed as
    // read at open, the ENDERECO and FONE written a moment ago would look like another user's
    // change, and the save would be refused.
    gravaCliente(conn(), a.cliente.cds(), a.entidadeEndereco);
    EXPECT_EQ(valor("SELECT bairro FROM velno_ven.entidade WHERE id_entidade = 2101"), QStringLiteral("Jardins"));
}

// Two agents with the same customer open: the later save of a stale edit is
// refused, naming what the other changed, and leaves both agents' committed
// work as it is.
TEST_F(CadastroClienteBanco, StaleCustomerEditIsRefusedNamingWhatChanged)
{
    // Both agents open before either one saves, so both hold the same original values as their
    // baseline.
    Agente a(conn());
    Agente b(outra);

    b.poe(b.cliente, "FONE", QStringLiteral("(11) 3999-0000"));
    b.poe(b.cliente, "BAIRRO", QStringLiteral("Paraíso"));
    // B saves on its own connection, and the rows now differ from A's baseline.
    gravaCliente(outra, b.cliente.cds(), b.entidadeEndereco);

    a.poe(a.cliente, "ENDERECO", QStringLiteral("Rua do Agente A"));
    try {
        // A's dataset still carries the values read before B's save, so this save finds Bairro and
        // Fone changed.
        gravaCliente(conn(), a.cliente.cds(), a.entidadeEndereco);
        FAIL() << "stale edit saved";
    } catch (const ConflitoCadastro& e) {
        // campos names only the fields the other agent changed, not A's ENDERECO. Bairro comes
        // before Fone even though B edited Fone first.
        EXPECT_EQ(e.campos(), (QStringList{"Bairro", "Fone"}));
        EXPECT_EQ(e.message(), QStringLiteral("O cadastro do cliente foi alterado por outro usuário depois de aberto: "
                                              "Bairro, Fone. Nada foi gravado. Feche e abra novamente para ver os "
                                              "dados atuais."));
    }
    // A's ENDERECO reached neither the customer nor the entity; both rows still hold B's values.
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, bairro, fone) FROM velno_fin.cliente WHERE codigo_cliente = 2101"),
              QStringLiteral("Avenida Paulista|Paraíso|(11) 3999-0000"));
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, bairro, fone) FROM velno_ven.entidade WHERE id_entidade = 2101"),
              QStringLiteral("Avenida Paulista|Paraíso|(11) 3999-0000"));
    // A's change stays pending in its window.
    EXPECT_EQ(a.cliente.cds().changeCount(), 1);
    EXPECT_EQ(a.cliente.cds().fieldByName(QStringLiteral("ENDERECO")).asString(), QStringLiteral("Rua do Agente A"));

    // Reopened, A sees B's work and saves its own over it.
    Agente a2(conn());
    a2.poe(a2.cliente, "ENDERECO", QStringLiteral("Rua do Agente A"));
    gravaCliente(conn(), a2.cliente.cds(), a2.entidadeEndereco);
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, bairro, fone) FROM velno_fin.cliente WHERE codigo_cliente = 2101"),
              QStringLiteral("Rua do Agente A|Paraíso|(11) 3999-0000"));
}

// The contacts window of another agent changed the entity's e-mail: the
// customer's save, which copies its e-mail to the entity, is refused rather
// than overwrite it.
TEST_F(CadastroClienteBanco, CustomerSaveDoesNotOverwriteAnEntityChangedMeanwhile)
{
    Agente a(conn());
    Agente b(outra);
    b.poe(b.entidade, "E_MAIL", QStringLiteral("novo@letra.com.br"));
    // gravaLinha saves the dataset's current row to the named table by the key column. The last
    // argument is the subject that opens the conflict message.
    gravaLinha(outra, b.entidade.cds(), QStringLiteral("VELNO_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"),
               QStringLiteral("O contato"));

    // A changes CAIXA_POSTAL, not the e-mail. The save is still refused because it would copy A's
    // stale e-mail onto the entity.
    a.poe(a.cliente, "CAIXA_POSTAL", QStringLiteral("999"));
    try {
        gravaCliente(conn(), a.cliente.cds(), a.entidadeEndereco);
        FAIL() << "entity overwritten";
    } catch (const ConflitoCadastro& e) {
        EXPECT_EQ(e.campos(), QStringList{QStringLiteral("E-mail")});
    }
    // Neither table took A's caixa_postal, so the customer is not saved when the entity write is
    // refused.
    EXPECT_EQ(valor("SELECT concat_ws('|', e_mail, caixa_postal) FROM velno_ven.entidade WHERE id_entidade = 2101"),
              QStringLiteral("novo@letra.com.br|1234"));
    EXPECT_EQ(valor("SELECT caixa_postal FROM velno_fin.cliente WHERE codigo_cliente = 2101"), QStringLiteral("1234"));
}

TEST_F(CadastroClienteBanco, StalePhoneEditAndDeleteAreRefused)
{
    Agente a(conn());
    Agente b(outra);
    const QString tabela = QStringLiteral("VELNO_VEN.TELEFONE_ENTIDADE");
    const QString chave = QStringLiteral("ID_TELEFONE_ENTIDADE");
    // locate moves B's cursor to phone 2102, and the edit below applies to that row.
    ASSERT_TRUE(b.telefones.cds().locate(chave, 2102));
    b.poe(b.telefones, "NUMERO_TELEFONE", QStringLiteral("993000000"));
    gravaLinha(outra, b.telefones.cds(), tabela, chave, QStringLiteral("O telefone"));

    // A edits the same phone: refused, B's number kept.
    ASSERT_TRUE(a.telefones.cds().locate(chave, 2102));
    // A changes DDD, which B never touched. The save is still refused because the row changed, and
    // campos names B's field, Número.
    a.poe(a.telefones, "DDD", QStringLiteral("21"));
    try {
        gravaLinha(conn(), a.telefones.cds(), tabela, chave, QStringLiteral("O telefone"));
        FAIL() << "stale phone saved";
    } catch (const ConflitoCadastro& e) {
        EXPECT_EQ(e.campos(), QStringList{QStringLiteral("Número")});
    }
    EXPECT_EQ(valor("SELECT concat_ws('|', ddd, numero_telefone) FROM velno_ven.telefone_entidade "
                    "WHERE id_telefone_entidade = 2102"),
              QStringLiteral("11|993000000"));

    // Nor may A delete the phone B changed.
    a.telefones.cds().cancel();
    ASSERT_TRUE(a.telefones.cds().locate(chave, 2102));
    // A delete is refused on a row changed since it was read, just as an edit is.
    EXPECT_THROW(excluiLinha(conn(), a.telefones.cds(), tabela, chave, QStringLiteral("O telefone")), ConflitoCadastro);
    // After the refused delete the row is still in A's dataset as well as in the table.
    EXPECT_TRUE(a.telefones.cds().locate(chave, 2102));
    EXPECT_EQ(valor("SELECT count(*) FROM velno_ven.telefone_entidade WHERE id_telefone_entidade = 2102"),
              QStringLiteral("1"));

    // B deletes the main phone; A's edit of it finds it gone.
    ASSERT_TRUE(b.telefones.cds().locate(chave, 2101));
    // B deletes phone 2101 while A still holds it in its dataset.
    excluiLinha(outra, b.telefones.cds(), tabela, chave, QStringLiteral("O telefone"));
    ASSERT_TRUE(a.telefones.cds().locate(chave, 2101));
    a.poe(a.telefones, "NUMERO_TELEFONE", QStringLiteral("32004001"));
    try {
        gravaLinha(conn(), a.telefones.cds(), tabela, chave, QStringLiteral("O telefone"));
        FAIL() << "deleted phone saved";
    } catch (const ConflitoCadastro& e) {
        // A row that is gone gets the "excluído" message instead of a list of fields.
        EXPECT_EQ(e.message(), QStringLiteral("O telefone foi excluído por outro usuário depois de aberto. Nada foi "
                                              "gravado. Feche e abra novamente para ver os dados atuais."));
    }
    // The count of 1 shows that A's save did not put the deleted phone back.
    EXPECT_EQ(valor("SELECT count(*) FROM velno_ven.telefone_entidade WHERE id_entidade = 2101"), QStringLiteral("1"));
}

} // namespace
