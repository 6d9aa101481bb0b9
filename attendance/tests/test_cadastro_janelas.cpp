// The customer-details, contacts and credit-request windows on the test
// customer 2101 (alphanumeric CNPJ 12.ABC.345/01DE-35): the registration
// permission, checks on save with their messages, a stale edit refused with
// the change kept, phone types, the credit request's labels and save; and
// pictures of the three windows.
#include "attendance/DBText.h"
#include "attendance/TF_Solicita_Alteracao_Credito.h"
#include "attendance/TF_TelemarketingDetalhesCliente.h"
#include "attendance/TF_TelemarketingTelefoneEntidade.h"

#include "db/ClientDataSet.h"
#include "db/GlobalLibrary.h"
#include "db/Query.h"
#include "framework/Abort.h"
#include "framework/DataGrid.h"
#include "framework/DbControls.h"
#include "sales/DMChain.h"
#include "testsupport/ModalSeam.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using fw::DialogKind;

// Fixture for the three windows. dialogs.expect queues the message box a step must raise,
// seam.expect runs a callback while the named modal window is open, and tmp holds pictures when no
// folder is given.
class CadastroJanelasTest : public testsupport::ModuleDatabaseTest {
protected:
    void permiteCadastro()
    {
        // Registers the first test agent in the entity setup tables. Tests that skip this expect
        // the windows read-only.
        tdb->adminExec(QStringLiteral("INSERT INTO velno_ven.setup_entidade VALUES (1, upper('%1'))")
                           .arg(tdb->agents().value(0)));
        tdb->adminExec("INSERT INTO velno_ven.item_setup_entidade VALUES (1, 1, 0, 1)");
    }
    QString pasta() const
    {
        // VELNO_SHOTS_DIR, when set, keeps the pictures; otherwise they go to the temporary folder
        // removed with the fixture.
        return qEnvironmentVariableIsEmpty("VELNO_SHOTS_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SHOTS_DIR");
    }
    void foto(QWidget& w, const char* nome)
    {
        // Lets pending layout and paint happen so the grab shows the finished window.
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(pasta()).filePath(QString::fromLatin1(nome))));
    }
    template <class T>
    T* filho(QWidget& w, const char* nome)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(nome));
        // A non-fatal check that names the missing child in the failure message.
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
    // Types into a data-aware edit and leaves it (its exit handlers run).
    void digita(QWidget& w, const char* nome, const QString& texto)
    {
        // selectAll makes the typed text replace the old value. commit and editingFinished are
        // triggered by hand because focus never leaves the edit in a test, and the exit handlers,
        // such as the CEP lookup, hang on them.
        auto* e = filho<fw::DBEdit>(w, nome);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
        e->commit();
        emit e->editingFinished();
    }
    // The first column of the first row of the query, as text.
    QString valor(const char* sql) const { return scalar(QString::fromUtf8(sql)); }

    testsupport::ScriptedDialogs dialogs;
    testsupport::ModalSeam seam;
    QTemporaryDir tmp;
};

TEST_F(CadastroJanelasTest, DetailsWithoutPermissionCannotBeEdited)
{
    // No permiteCadastro here, so the window opens without registration permission.
    TF_TelemarketingDetalhesCliente w(conn(), 2101);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Detalhes Cliente"));
    EXPECT_FALSE(w.B_Grava->isEnabled());
    EXPECT_FALSE(w.B_Novo->isVisible());
    EXPECT_FALSE(w.btnIncluir->isEnabled());
    EXPECT_FALSE(w.btnExcluir->isEnabled());
    EXPECT_TRUE(filho<QLineEdit>(w, "edtENDERECO")->isReadOnly());
    EXPECT_FALSE(filho<QLineEdit>(w, "edtCEP")->isEnabled());
    EXPECT_FALSE(filho<QLineEdit>(w, "edtCEP_COBRANCA")->isEnabled());
    // Whatever the call window enabled.
    w.habilitaCadastro(false);
    w.B_Grava->click();
    EXPECT_EQ(valor("SELECT endereco FROM velno_fin.cliente WHERE codigo_cliente = 2101"), QStringLiteral("Avenida Paulista"));
}

TEST_F(CadastroJanelasTest, DetailsCepLookUpChecksOnSaveAndSave)
{
    permiteCadastro();
    TF_TelemarketingDetalhesCliente w(conn(), 2101);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.B_Grava->isEnabled());
    EXPECT_EQ(w.grdLocalEntrega->model()->rowCount(), 1);

    // Typing the CEP read again changes nothing; a found CEP fills the
    // billing address and clears number and district.
    digita(w, "edtCEP_COBRANCA", QStringLiteral("01305-000"));
    EXPECT_EQ(filho<QLineEdit>(w, "edtNUMERO_COBRANCA")->text(), QStringLiteral("15"));
    digita(w, "edtCEP_COBRANCA", QStringLiteral("13010-111"));
    EXPECT_EQ(filho<QLineEdit>(w, "edtENDERECO_COBRANCA")->text(), QStringLiteral("Rua Treze de Maio"));
    EXPECT_EQ(filho<QLineEdit>(w, "edtCIDADE_COBRANCA")->text(), QStringLiteral("Campinas"));
    EXPECT_EQ(filho<QLineEdit>(w, "edtNUMERO_COBRANCA")->text(), QString());
    // A CNPJ typed in lower case is kept in upper case.
    digita(w, "edtCNPJ_COBRANCA", QStringLiteral("12abc34501de35"));

    // An e-mail without its domain is refused, the focus on it.
    digita(w, "edtE_MAIL", QStringLiteral("compras@letra"));
    // Queued before the click, so the warning raised during save is matched against it.
    dialogs.expect(DialogKind::Warning, QString(), QStringLiteral("O E-mail Informado é Inválido !"));
    w.B_Grava->click();
    EXPECT_TRUE(w.isVisible());
    // The refused save left the stored e-mail as it was.
    EXPECT_EQ(valor("SELECT e_mail FROM velno_fin.cliente WHERE codigo_cliente = 2101"), QStringLiteral("compras@letra.com.br"));

    digita(w, "edtE_MAIL", QStringLiteral("vendas@letra.com.br"));
    foto(w, "detalhes-cliente.png");
    w.B_Grava->click();
    EXPECT_FALSE(w.isVisible());
    // concat_ws skips nulls, so the cleared billing number simply vanishes from the expected text.
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco_cobranca, cidade_cobranca, numero_cobranca, e_mail, cnpj_cobranca)"
                    "  FROM velno_fin.cliente WHERE codigo_cliente = 2101"),
              QStringLiteral("Rua Treze de Maio|Campinas|vendas@letra.com.br|12.ABC.345/01DE-35"));
    EXPECT_EQ(valor("SELECT e_mail FROM velno_ven.entidade WHERE id_entidade = 2101"), QStringLiteral("vendas@letra.com.br"));
}

TEST_F(CadastroJanelasTest, DetailsStaleEditIsRefusedAndKept)
{
    permiteCadastro();
    TF_TelemarketingDetalhesCliente w(conn(), 2101);
    w.show();
    QApplication::processEvents();
    digita(w, "edtENDERECO", QStringLiteral("Rua do Agente A"));

    // Another agent's session saves the phone meanwhile.
    db::Connection outra;
    outra.setParams(tdb->params(tdb->agents().value(1)));
    outra.setAfterConnect(&db::TGlobal_Library::DBXConnectionAfterConnect);
    outra.open();
    db::Query q(outra, QStringLiteral("UPDATE velno_fin.cliente SET fone = '(11) 3999-0000' WHERE codigo_cliente = 2101"));
    q.exec();

    dialogs.expect(DialogKind::Warning, QString(),
                   QStringLiteral("O cadastro do cliente foi alterado por outro usuário depois de aberto: Fone. Nada foi "
                                  "gravado. Feche e abra novamente para ver os dados atuais."));
    w.B_Grava->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(filho<QLineEdit>(w, "edtENDERECO")->text(), QStringLiteral("Rua do Agente A"));
    // Neither the agent's address nor anything else was written; the phone shows the other
    // session's value.
    EXPECT_EQ(valor("SELECT concat_ws('|', endereco, fone) FROM velno_fin.cliente WHERE codigo_cliente = 2101"),
              QStringLiteral("Avenida Paulista|(11) 3999-0000"));
}

TEST_F(CadastroJanelasTest, DeliveryPlaceStartsAsTheMainAddressAndNeedsItsOwnCnpj)
{
    permiteCadastro();
    TF_TelemarketingDetalhesCliente w(conn(), 2101);
    w.show();
    QApplication::processEvents();
    // APROVACAO_LIMITE_CREDITO is 1: the customer's own CNPJ is refused.
    seam.expect(QStringLiteral("F_TelemarketingLocalEntrega"), [&](QDialog* d) {
        EXPECT_EQ(w.locais().cds().fieldByName(QStringLiteral("ENDERECO")).asString(), QStringLiteral("Avenida Paulista"));
        EXPECT_EQ(w.locais().cds().fieldByName(QStringLiteral("CNPJ_COBRANCA")).asString(),
                  QStringLiteral("12.ABC.345/01DE-35"));
        dialogs.expect(DialogKind::Warning, QString(), QStringLiteral("CNPJ Inválido !"));
        static_cast<TCF_DetailGrid7*>(d)->B_Grava->click();
        EXPECT_TRUE(d->isVisible());
        auto* cnpj = d->findChild<fw::DBEdit*>(QStringLiteral("edtCNPJ_COBRANCA"));
        cnpj->selectAll();
        QTest::keyClicks(cnpj, QStringLiteral("11.222.333/0001-81"));
        cnpj->commit();
        static_cast<TCF_DetailGrid7*>(d)->B_Grava->click();
    });
    w.btnIncluir->click();
    // The existing place and the new one, ordered by address.
    EXPECT_EQ(valor("SELECT string_agg(concat_ws('|', endereco, cnpj_cobranca), ', ' ORDER BY endereco)"
                    "  FROM velno_fin.local_entrega WHERE codigo_cliente = 2101"),
              QStringLiteral("Avenida Paulista|11.222.333/0001-81, Rua da Mooca|12.ABC.345/01DE-35"));
}

TEST_F(CadastroJanelasTest, ContactsPhonesAndTheirTypes)
{
    permiteCadastro();
    TF_TelemarketingTelefoneEntidade w(conn(), 2101);
    w.habilitaCadastro(true);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Contatos"));
    EXPECT_EQ(w.height(), 468);
    EXPECT_TRUE(w.grdTelefones->isVisible());
    // The two phones the test customer already has.
    EXPECT_EQ(w.grdTelefones->model()->rowCount(), 2);
    EXPECT_EQ(w.mmoContato->toPlainText(), QStringLiteral("Bia Letra"));
    foto(w, "contatos.png");

    // A new phone of type "Recado" is stored as RC; a type typed by hand
    // that is none of the seven is refused.
    w.btnIncluir->click();
    db::ClientDataSet& t = w.telefones().cds();
    ASSERT_EQ(t.state(), db::DataSetState::Insert);
    auto poe = [&](const char* campo, const QString& v) { t.fieldByName(QString::fromLatin1(campo)).setAsString(v); };
    // "Recados" is not one of the seven labels, so the post must fail.
    poe("DESCRICAO_TIPO", QStringLiteral("Recados"));
    poe("DDD", QStringLiteral("11"));
    poe("NUMERO_TELEFONE", QStringLiteral("32004099"));
    dialogs.expect(DialogKind::Error, QString(), QStringLiteral("Tipo de Telefone inválido!"));
    // guardEvent returns false for the aborted post, and the row stays in Insert with its values.
    EXPECT_FALSE(fw::guardEvent([&] { t.post(); }));
    EXPECT_EQ(t.state(), db::DataSetState::Insert);
    poe("DESCRICAO_TIPO", QStringLiteral("Recado"));
    // The post is also the write: the row is in the table right after it.
    t.post();
    EXPECT_EQ(valor("SELECT concat_ws('|', tipo_telefone, ddd, numero_telefone) FROM velno_ven.telefone_entidade"
                    " WHERE id_entidade = 2101 AND numero_telefone = '32004099'"),
              QStringLiteral("RC|11|32004099"));

    // The entity's e-mail typed in upper case is kept in lower case; saved on
    // "&Gravar", which closes.
    auto* email = filho<fw::DBEdit>(w, "edtE_MAIL");
    email->setFocus();
    email->selectAll();
    // Typed in upper case, the e-mail arrives in lower case. No explicit commit is needed, since
    // gravaEntidade commits the controls itself.
    QTest::keyClicks(email, QStringLiteral("NOVO@LETRA.COM.BR"));
    w.B_Gravar->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(valor("SELECT e_mail FROM velno_ven.entidade WHERE id_entidade = 2101"), QStringLiteral("novo@letra.com.br"));
}

TEST_F(CadastroJanelasTest, ContactsWithoutTelemarketingShowOnlyTheEntity)
{
    // With the setting at 0, the window must not show or read phones.
    tdb->adminExec("UPDATE velno.config_velno SET utiliza_telemarketing = 0");
    TF_TelemarketingTelefoneEntidade w(conn(), 2101);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.height(), 275);
    EXPECT_FALSE(w.grdTelefones->isVisible());
    EXPECT_FALSE(w.btnIncluir->isVisible());
}

TEST_F(CadastroJanelasTest, CreditRequestLabelsAndSave)
{
    {
        TF_Solicita_Alteracao_Credito w(conn());
        w.dadosCliente(2101);
        // The callback runs inside showModal below, while the window is open.
        seam.expect(QStringLiteral("F_Solicita_Alteracao_Credito"), [&](QDialog*) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Detalhes Solicitação Limite de Crédito"));
            EXPECT_EQ(w.lblDocumento->text(), QStringLiteral("CNPJ "));
            EXPECT_EQ(w.lblNome->text(), QStringLiteral("Razão Social "));
            EXPECT_EQ(w.lblDocumentoValor->text(), QStringLiteral("12.ABC.345/01DE-35"));
            EXPECT_FALSE(w.lblRede->isVisible()); // no head office
            EXPECT_EQ(filho<QLabel>(w, "dbCliente_VALOR_CREDITO_TOTAL")->text(), QStringLiteral("7.000,00"));
            EXPECT_EQ(filho<QLabel>(w, "dbCliente_VALOR_TOLERANCIA_CTG")->text(), QStringLiteral("0,00"));
            EXPECT_EQ(filho<QLabel>(w, "dbInfoSituacao")->text(), QStringLiteral("Pendente"));
            // Refused without the limit asked for.
            dialogs.expect(DialogKind::Warning, QString(), QStringLiteral("Informe o Limite Solicitado !"));
            w.B_Grava->click();
            EXPECT_TRUE(w.isVisible());
            // Typed with a comma as the decimal mark; the table receives 12000.50.
            digita(w, "edtVALOR_SOLICITADO", QStringLiteral("12000,50"));
            w.mmoMotivo->setPlainText(QStringLiteral("Compras de fim de ano"));
            foto(w, "solicitacao-credito.png");
            w.B_Grava->click();
        });
        EXPECT_EQ(w.showModal(), QDialog::Accepted);
    }
    EXPECT_EQ(valor("SELECT concat_ws('|', codigo_cliente, valor_solicitado, situacao, origem, motivo)"
                    "  FROM velno_fin.limite_solicitacao"),
              QStringLiteral("2101|12000.50|P|TE|Compras de fim de ano"));

    // A person: "CPF " and "Nome "; a chain store shows the "Rede" column.
    TF_Solicita_Alteracao_Credito pessoa(conn());
    // Customer 2004 is a person, so the labels switch to CPF and Nome.
    pessoa.dadosCliente(2004);
    EXPECT_EQ(pessoa.lblDocumento->text(), QStringLiteral("CPF "));
    EXPECT_EQ(pessoa.lblNome->text(), QStringLiteral("Nome "));
    TF_Solicita_Alteracao_Credito loja(conn());
    loja.dadosCliente(2003);
    // Shown first because isVisible is false for any widget whose window is hidden.
    loja.show();
    QApplication::processEvents();
    EXPECT_TRUE(loja.lblRede->isVisible());
    EXPECT_EQ(filho<QLabel>(loja, "dbRede_VALOR_LIMITE_PEDIDO_REDE")->text(), QStringLiteral("20.000,00"));
    loja.close();
}

} // namespace
