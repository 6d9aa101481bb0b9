// Hostile text in the call window: every entry of the corpus pasted into
// every text box the agent can type into (on every tab, the product list's
// search included), then the box left with Tab as an agent does. Nothing
// crashes, what the window sends to the database is only statements it also
// sends for harmless text (typed text travels as bound values), no box
// carries a database error, and the customer, product and order tables are
// the same afterwards.
#include "test_callwindow_fixture.h"

#include "framework/DebounceTimer.h"
#include "testsupport/EntradaHostil.h"
#include "testsupport/ModalSeam.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class EntradaHostilChamada : public CallWindowTest {
protected:
    QString tabelas() const
    {
        return scalar(QStringLiteral(
            "SELECT concat_ws('|',"
            " (SELECT md5(string_agg(CAST(c AS text), ',' ORDER BY c.codigo_cliente)) FROM velno_fin.cliente c),"
            " (SELECT md5(string_agg(CAST(p AS text), ',' ORDER BY p.sequencial_produto)) FROM velno_mat.produto p),"
            " (SELECT md5(string_agg(CAST(i AS text), ',' ORDER BY i.sequencial_item_pedido)) FROM velno_ven.item_pedido i),"
            " (SELECT md5(string_agg(CAST(o AS text), ',' ORDER BY o.sequencial_pedido)) FROM velno_ven.pedido o))"));
    }
    // The boxes an agent can type into now: shown, enabled, writable.
    QList<QLineEdit*> caixas()
    {
        QList<QLineEdit*> r;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly())
                r.append(e);
        return r;
    }
    static QString nome(QWidget* e)
    {
        QString n;
        for (QWidget* p = e; p && n.isEmpty(); p = p->parentWidget())
            n = p->objectName();
        return n.isEmpty() ? QString::fromLatin1(e->metaObject()->className()) : n;
    }
    // A message that is the database's complaint about the text itself
    // (syntax, encoding, a NUL) rather than the window's own answer.
    static bool erroDoBanco(const QString& t)
    {
        for (const char* m : {"syntax", "sintaxe", "byte sequence", "0x00", "SQL", "ERRO:", "ERROR:", "out of range",
                              "fora do intervalo"})
            if (t.contains(QLatin1String(m), Qt::CaseInsensitive))
                return true;
        return false;
    }
    // Pastes `texto` over the box's text and leaves the box with Tab.
    static void cola(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QGuiApplication::clipboard()->setText(texto);
        if (texto.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            e->paste();
        fw::DebounceTimer::flushAll();
        QTest::keyClick(e, Qt::Key_Tab);
        fw::DebounceTimer::flushAll();
        QApplication::processEvents();
    }
};

TEST_F(EntradaHostilChamada, CadaCaixaEmCadaAbaRecebeOCorpoSemMudarOSql)
{
    const QString antes = tabelas();
    testsupport::ScriptedDialogs dialogs;
    QSet<QLineEdit*> vistas;
    dialogs.setFailureReporter([](const QString&) {}); // boxes are looked at below
    testsupport::ModalSeam janelas;
    QStringList modais;
    janelas.setFailureReporter([&modais](const QString& m) { modais << m; });
    TF_TelemarketingAtendimento& f = abre(1001);
    int testadas = 0;
    // Every tab of the window and of its summary, one after the other
    // (summary tab -1: the window's tab alone).
    QList<QPair<int, int>> abas;
    for (int aba = 0; aba < f.pgcAtendimento->count(); ++aba) {
        abas.append({aba, -1});
        if (f.pgcAtendimento->widget(aba)->isAncestorOf(f.pgcResumo))
            for (int r = 0; r < f.pgcResumo->count(); ++r)
                abas.append({aba, r});
    }
    for (const auto& [aba, resumo] : abas) {
        if (!f.pgcAtendimento->isTabEnabled(aba) || (resumo >= 0 && !f.pgcResumo->isTabEnabled(resumo)))
            continue;
        f.pgcAtendimento->setCurrentIndex(aba);
        if (resumo >= 0)
            f.pgcResumo->setCurrentIndex(resumo);
        QApplication::processEvents();
        for (QLineEdit* caixa : caixas()) {
            if (vistas.contains(caixa))
                continue;
            vistas.insert(caixa);
            const QString quem = nome(caixa);
            SCOPED_TRACE(quem.toStdString());
            const QString original = caixa->text();
            // What harmless text makes the window send is the reference.
            testsupport::StatementTrace referencia(conn().handle());
            for (const QString& t : {QStringLiteral("abc"), QStringLiteral("12"), QStringLiteral("1,5"), original})
                cola(caixa, t);
            const QSet<QByteArray> conhecidas = referencia.texts();
            referencia.stop();
            for (const testsupport::EntradaHostil& e : testsupport::entradasHostis()) {
                SCOPED_TRACE(e.nome);
                const std::size_t caixasAntes = dialogs.shown().size();
                testsupport::StatementTrace trace(conn().handle());
                cola(caixa, e.texto);
                ASSERT_TRUE(conn().isOpen()) << "the session survived";
                for (const QByteArray& sql : trace.texts())
                    EXPECT_TRUE(conhecidas.contains(sql))
                        << "a statement no harmless text sends: " << sql.left(300).constData();
                for (std::size_t i = caixasAntes; i < dialogs.shown().size(); ++i)
                    EXPECT_FALSE(erroDoBanco(dialogs.shown()[i].text))
                        << "a database error reached the agent: " << dialogs.shown()[i].text.left(200).toStdString();
                trace.stop();
                cola(caixa, original);
            }
            ++testadas;
        }
    }
    EXPECT_GT(testadas, 0);
    EXPECT_TRUE(modais.isEmpty()) << modais.join(u'\n').toStdString();
    w.reset();
    EXPECT_EQ(tabelas(), antes);
}

} // namespace
