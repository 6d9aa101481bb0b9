// Hostile text in the work list's search: every entry of the corpus pasted
// into the search box under every "Pesquisar por" field. The list answers by
// showing exactly the rows whose column holds that text (none, for this
// corpus on the fixed data), nothing crashes, no box is shown, no statement
// text the window sends changes (the text never reaches SQL), and the
// customers' table is the same afterwards.
#include "worklist/TF_Telemarketing.h"
#include "worklist/WorkListRules.h"

#include "db/ClientDataSet.h"
#include "db/Query.h"
#include "framework/DebounceTimer.h"
#include "testsupport/EntradaHostil.h"
#include "testsupport/ModuleDatabaseTest.h"
#include "testsupport/TestProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace worklist;

namespace {

class EntradaHostilListaTrabalho : public testsupport::ModuleDatabaseTest {
protected:
    void TearDown() override
    {
        w.reset();
        ModuleDatabaseTest::TearDown();
    }
    // Pastes `texto` into the search box as a person would (textEdited).
    void cola(const QString& texto)
    {
        w->edtPesquisa->selectAll();
        QTest::keyClick(w->edtPesquisa, Qt::Key_Backspace);
        QGuiApplication::clipboard()->setText(texto);
        w->edtPesquisa->paste();
        fw::DebounceTimer::flushAll();
    }
    // Rows of the loaded list, filtered or not, whose column holds `texto`
    // as the search compares it: contained, letter case ignored, or equal.
    int guardam(const char* coluna, bool contem, const QString& texto)
    {
        const QString v = texto.trimmed();
        db::ClientDataSet& ds = *w->CDS_Telemarketing();
        const int campo = ds.fieldIndex(QString::fromLatin1(coluna));
        int n = 0;
        for (db::RowId id = 0; id < db::RowId(ds.storage().rowCount()); ++id) {
            const QString x = ds.rowValue(id, campo).toString();
            n += contem ? x.contains(v, Qt::CaseInsensitive) : x == v;
        }
        return n;
    }
    QString clientes() const
    {
        return scalar(QStringLiteral("SELECT md5(string_agg(CAST(c AS text), '|' ORDER BY c.codigo_cliente))"
                                     "  FROM velno_fin.cliente c"));
    }

    testsupport::ScopedConfigFolder tmp;
    std::unique_ptr<TF_Telemarketing> w;
};

TEST_F(EntradaHostilListaTrabalho, BuscaEmCadaCampoSoMostraOQueContemOTexto)
{
    const QString antes = clientes();
    {
        // The trace sees what the session sends.
        testsupport::StatementTrace t(conn().handle());
        db::Query q(conn(), QStringLiteral("SELECT 1 AS rastreado"));
        q.open();
        bool visto = false;
        for (const QByteArray& sql : t.texts())
            visto = visto || sql.contains("rastreado");
        ASSERT_TRUE(visto);
    }
    w = std::make_unique<TF_Telemarketing>();
    w->show();
    db::ClientDataSet& ds = *w->CDS_Telemarketing();
    const auto campos = camposPesquisa();
    for (std::size_t item = 0; item < campos.size(); ++item) {
        const CampoPesquisa& campo = campos[item];
        if (!campo.coluna)
            continue; // "Data" searches nothing
        SCOPED_TRACE(textoPesquisa(campo.item).toStdString());
        w->cbPesquisarPor->setCurrentIndex(int(item));
        emit w->cbPesquisarPor->activated(int(item));
        // What a harmless search sends is the reference.
        testsupport::StatementTrace referencia(conn().handle());
        cola(QStringLiteral("ab"));
        cola(QStringLiteral("abc"));
        const QSet<QByteArray> conhecidas = referencia.texts();
        referencia.stop();
        for (const testsupport::EntradaHostil& e : testsupport::entradasHostis()) {
            SCOPED_TRACE(e.nome);
            testsupport::StatementTrace trace(conn().handle());
            cola(e.texto);
            EXPECT_EQ(w->edtPesquisa->text(), e.texto) << "the box keeps what was typed";
            ASSERT_EQ(guardam(campo.coluna, campo.contem, e.texto), 0) << "the fixed data holds none of the corpus";
            EXPECT_EQ(ds.recordCount(), 0) << "only rows that hold the text itself are shown";
            for (const QByteArray& sql : trace.texts())
                EXPECT_TRUE(conhecidas.contains(sql)) << "a statement no harmless search sends: " << sql.left(300).constData();
        }
        cola(QString());
    }
    w.reset();
    EXPECT_EQ(clientes(), antes);
}

// Typed text reaches the database as it was typed, or not at all: every
// entry of the corpus comes back unchanged from a bound value (a lone
// surrogate as its UTF-8 encoding replaces it), except a
// NUL, which the server cannot store and libpq would silently cut at: that
// one is refused with its own message.
TEST_F(EntradaHostilListaTrabalho, TextoLigadoVoltaComoFoiDigitadoOuEhRecusado)
{
    for (const testsupport::EntradaHostil& e : testsupport::entradasHostis()) {
        SCOPED_TRACE(e.nome);
        db::Query q(conn(), QStringLiteral("SELECT CAST(:T AS text)"));
        q.setParam(QStringLiteral("T"), e.texto);
        if (e.texto.contains(QChar(0))) {
            try {
                q.open();
                ADD_FAILURE() << "a text with a NUL was sent";
            } catch (const db::DbError& erro) {
                EXPECT_EQ(erro.sqlState(), QStringLiteral("22021"));
                EXPECT_EQ(erro.message(),
                          QStringLiteral("O texto informado contém um caractere nulo (NUL), que não pode ser gravado."));
            }
            continue;
        }
        q.open();
        // A lone surrogate has no UTF-8 form: it arrives as Qt encodes it.
        EXPECT_EQ(q.value(0, 0).toString(), QString::fromUtf8(e.texto.toUtf8()));
    }
}

} // namespace
