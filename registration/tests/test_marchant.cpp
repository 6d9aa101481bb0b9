/*
 * Tests the multi-customer Sintegra consult dialog on a copy of the template database. Each dialog
 * test builds the dialog for order 900001 and swaps its state lookup for a scripted answer table.
 * It then drives the modal dialog from inside through the modal seam and closes it with B_Sair.
 * Once showModal returns, the test reads back the attachments and block history rows the consult
 * wrote, plus the dialog's consultou and habilitados counters. One test calls the database block
 * routine directly inside transactions, to see what it changes and that it leaves the commit to
 * the caller.
 */
#include "registration/MarchantRules.h"
#include "registration/TF_TelemarketingSintegraMarchant.h"
#include "test_marchant_fixture.h"

#include "framework/Abort.h"
#include "db/ClientDataSet.h"
#include "framework/DataSetModel.h"
#include "framework/DbControls.h"
#include "testsupport/ModalSeam.h"
#include "db/Query.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace registration;
using marchanttest::celula;
using testsupport::click;

namespace {

// ---------------------------------------------------------------------------
// The dialog on the fixed data (erpdb/data/test/30_sintegra.sql): order
// 900001 of customer 1100, whose entity is representative 40; the order's
// representative is 1 (mariana).

class Marchant : public marchanttest::ComBanco {
protected:
    // Matches the exact observation text of order 900001, so only attachments written for this
    // order are counted and attachments of other orders are left out.
    int anexos(qint64 cliente)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM velno_fin.anexo_cliente WHERE codigo_cliente = %1 "
                                     "AND observacao = 'Consulta Sintegra referente ao Pedido: 900001'")
                          .arg(cliente))
            .toInt();
    }
    // Only history rows with an id above 3 count, so entries held under lower ids before the test
    // are left out and a result of 1 means one new block.
    int bloqueiosNovos(qint64 cliente)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM velno_fin.historico_bloqueio_cliente "
                                     "WHERE codigo_cliente = %1 AND id_historico_bloqueio > 3").arg(cliente))
            .toInt();
    }

    // The order of the fixed data: customer 1100 and order 900001, as the comment above the
    // fixture describes.
    static TF_TelemarketingSintegraMarchant::Pedido pedido() { return {1100, 1, 900001, 1}; }

    // Runs the dialog with a scripted lookup ("UF/IE" -> result) and `drive`
    // inside it; returns the lookups made, in order.
    QStringList executa(const QMap<QString, int>& respostas,
                        const std::function<void(TF_TelemarketingSintegraMarchant&)>& drive)
    {
        // Filled by respondeConsulta on every call of the lookup, so it keeps the order in which
        // the dialog walked the rows.
        QStringList consultas;
        // Kept in the fixture member rather than a local, so the test body can still read
        // consultou and habilitados after the modal loop has returned.
        dialog = std::make_unique<TF_TelemarketingSintegraMarchant>(conn());
        dialog->setPedido(pedido());
        // Checks that the dialog passes itself as the owner, then answers from respostas; a key
        // missing from the table records a test failure and answers -1, not consulted.
        dialog->setConsultaIE([&](QWidget* owner, const QString& uf, const QString& ie, QByteArray& html, QString& situacao) {
            EXPECT_EQ(owner, dialog.get());
            return marchanttest::respondeConsulta(respostas, consultas, uf, ie, html, situacao);
        });
        testsupport::ModalSeam seam;
        // When the dialog with this object name goes modal, the callback runs drive first and then
        // clicks B_Sair, which closes the dialog so showModal can return.
        seam.expect(QStringLiteral("F_TelemarketingSintegraMarchant"), [&](QDialog* d) {
            drive(*static_cast<TF_TelemarketingSintegraMarchant*>(d));
            click(d, QStringLiteral("B_Sair"));
        });
        // Returns once the seam's callback has closed the dialog, so consultas then holds every
        // lookup the run made.
        dialog->showModal();
        return consultas;
    }

    // Finds the record of the customer by CODIGO_CLIENTE and reads the foreground brush of that
    // row's column 0 in the grid model, taking grid row r to show record r; with no brush set, the
    // result is an invalid colour.
    QColor corTexto(TF_TelemarketingSintegraMarchant& w, qint64 cliente)
    {
        db::ClientDataSet& ds = *w.CDS_Clientes();
        const int c = ds.fieldIndex(QStringLiteral("CODIGO_CLIENTE"));
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.text(r, c).toLongLong() == cliente) {
                const QVariant v = w.grdClientes->model()->index(r, 0).data(Qt::ForegroundRole);
                return v.isValid() ? v.value<QBrush>().color() : QColor();
            }
        ADD_FAILURE() << "customer " << cliente << " not in the list";
        return {};
    }

    std::unique_ptr<TF_TelemarketingSintegraMarchant> dialog;
};

// Customer codes in data set order, which is the list order the expectations compare against.
QList<qint64> clientes(const db::ClientDataSet& ds)
{
    QList<qint64> l;
    for (int r = 0; r < ds.recordCount(); ++r)
        l << ds.text(r, ds.fieldIndex(QStringLiteral("CODIGO_CLIENTE"))).toLongLong();
    return l;
}

TEST_F(Marchant, OpensWithTheEntitysRepresentativeFirstAndTheListWithStatusFromTheOrdersAttachment)
{
    testsupport::ScriptedDialogs boxes;
    executa({}, [&](TF_TelemarketingSintegraMarchant& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Marchant"));
        db::ClientDataSet& m = *w.CDS_Marchant();
        // Two representatives are offered: first the entity's representative 40, then the order's
        // representative 1.
        ASSERT_EQ(m.recordCount(), 2);
        EXPECT_EQ(m.text(0, m.fieldIndex(QStringLiteral("CODIGO_REPRESENTANTE"))), QStringLiteral("40"));
        EXPECT_EQ(m.text(1, m.fieldIndex(QStringLiteral("CODIGO_REPRESENTANTE"))), QStringLiteral("1"));
        EXPECT_EQ(w.DBLookupComboBox1->currentText(), QStringLiteral("Distribuidora Marchant Ltda"));

        db::ClientDataSet& ds = *w.CDS_Clientes();
        // Legal persons with a registration, blocked last; 1112 (Isento) and
        // 1113 (natural person) are not listed.
        EXPECT_EQ(clientes(ds), (QList<qint64>{1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111,
                                               1115, 1116, 1114}));
        EXPECT_EQ(celula(ds, 1109, "INSCRICAO_ESTADUAL").toString(), QStringLiteral("0712345600178"));
        // The CLIENTE column shows the code and the name joined by " - ".
        EXPECT_EQ(celula(ds, 1101, "CLIENTE").toString(), QStringLiteral("1101 - Empório Paulista"));
        // 1115 already has an attachment for order 900001 in the fixed data (the consult test
        // later finds two), so it opens as OK.
        EXPECT_EQ(celula(ds, 1115, "STATUS").toString(), QStringLiteral("OK"));
        // Another order's attachment, and one whose number only starts alike.
        EXPECT_EQ(celula(ds, 1105, "STATUS").toString(), QString());
        // 1114's latest history entry is a block, so the row is flagged as blocked.
        EXPECT_EQ(celula(ds, 1114, "BLOQUEADO").toInt(), 1);
        EXPECT_EQ(celula(ds, 1116, "BLOQUEADO").toInt(), 0); // released after the block
        // Nothing is ticked when the dialog opens.
        for (qint64 c : clientes(ds))
            EXPECT_EQ(celula(ds, c, "CONSULTAR").toInt(), 0);
        EXPECT_TRUE(w.B_Consultar->isEnabled());
        // The legend stays disabled until a consult has run; the consult test finds it enabled
        // afterwards.
        EXPECT_FALSE(w.pnlLegenda->isEnabled());
        EXPECT_EQ(corTexto(w, 1114), QColor(0x00, 0x80, 0x00)); // blocked: green from the start

        // Space in the selection column ticks the row and unticks it again.
        QApplication::setActiveWindow(&w);
        w.grdClientes->setFocus();
        // Row 1 is customer 1102 in the list above, and column 3 is the Consultar check column,
        // whose header a later test asserts.
        w.grdClientes->setCurrentIndex(w.grdClientes->model()->index(1, 3));
        QTest::keyClick(w.grdClientes, Qt::Key_Space);
        EXPECT_EQ(celula(ds, 1102, "CONSULTAR").toInt(), 1);
        QTest::keyClick(w.grdClientes, Qt::Key_Space);
        EXPECT_EQ(celula(ds, 1102, "CONSULTAR").toInt(), 0);

        // Another representative: the list follows, counts stay.
        w.DBLookupComboBox1->setKeyValue(1);
        // Only checks that each listed customer is one of representative 1's legal persons, not
        // the exact list or its order.
        const QList<qint64> deMariana{1001, 1002, 1006, 1008, 1009, 1010, 1015, 1018}; // legal persons
        EXPECT_FALSE(clientes(ds).isEmpty());
        for (qint64 c : clientes(ds))
            EXPECT_TRUE(deMariana.contains(c)) << c;
    });
    // Ticking alone consults nobody, so both counters are still 0 after the dialog closes.
    EXPECT_EQ(dialog->consultou(), 0);
    EXPECT_EQ(dialog->habilitados(), 0);
}

TEST_F(Marchant, ConsultAttachesEnabledBlocksNotEnabledSkipsBlockedAndCounts)
{
    testsupport::ScriptedDialogs boxes;
    // One answer per customer that has an online lookup, keyed by the cleaned numbers the fixture
    // sets (0 enabled, 1 not enabled); any other key would fail the test.
    const QMap<QString, int> respostas{{"SP/111222330343", 0}, {"PR/9012345663", 1},   {"RJ/12345674", 0},
                                       {"RO/00000000123455", 1}, {"MG/0623079040081", 0}, {"BA/12345663", 0},
                                       {"SC/251040852", 1},      {"SP/222333440453", 0},  {"MG/0623079040162", 0}};
    const QStringList consultas = executa(respostas, [&](TF_TelemarketingSintegraMarchant& w) {
        click(&w, QStringLiteral("B_SelecionaTodos"));
        click(&w, QStringLiteral("B_Consultar"));
        EXPECT_TRUE(w.pnlLegenda->isEnabled());
        db::ClientDataSet& ds = *w.CDS_Clientes();
        // After the walk the cursor is back on the first record.
        EXPECT_EQ(ds.recNo(), 1);
        // Text colours by result: blue enabled, red not enabled, purple no online lookup (1108 and
        // 1111 are among the four such customers), green blocked.
        const QColor azul(Qt::blue), vermelho(Qt::red), verde(0x00, 0x80, 0x00), roxo(0x80, 0x00, 0x80);
        const QList<std::pair<qint64, QColor>> cores{{1101, azul},  {1102, vermelho}, {1103, azul}, {1104, vermelho},
                                                     {1105, azul},  {1107, vermelho}, {1108, roxo}, {1111, roxo},
                                                     {1114, verde}, {1115, azul}};
        for (const auto& [c, cor] : cores)
            EXPECT_EQ(corTexto(w, c), cor) << c;
        // The blocked row gets no status, while 1110, which has no online lookup, is marked OK all
        // the same.
        EXPECT_EQ(celula(ds, 1114, "STATUS").toString(), QString());
        EXPECT_EQ(celula(ds, 1110, "STATUS").toString(), QStringLiteral("OK"));
        EXPECT_TRUE(w.lblSemConsultaOnline->isVisible());
        // The four no-lookup customers are 1108 to 1111: 14 listed, minus 9 looked up and the
        // blocked 1114.
        EXPECT_EQ(w.lblSemConsultaOnline->text(),
                  QStringLiteral("4 clientes de GO, DF, RS ou PE não têm consulta on-line: contados como consultados."));
    });
    // Every selected row with an online lookup, in list order; never the
    // blocked 1114 nor GO/DF/RS/PE.
    EXPECT_EQ(consultas, (QStringList{"SP/111222330343", "PR/9012345663", "RJ/12345674", "RO/00000000123455",
                                      "MG/0623079040081", "BA/12345663", "SC/251040852", "SP/222333440453",
                                      "MG/0623079040162"}));
    // Each customer answered as enabled gets exactly one attachment for this order.
    for (qint64 c : {1101, 1103, 1105, 1106, 1116})
        EXPECT_EQ(anexos(c), 1) << c;
    EXPECT_EQ(anexos(1115), 2); // the earlier one and this one
    // Customers answered as not enabled, customers without an online lookup and the blocked one
    // get no attachment.
    for (qint64 c : {1102, 1104, 1107, 1108, 1109, 1110, 1111, 1114})
        EXPECT_EQ(anexos(c), 0) << c;
    // The attachment is stored as result.html with the situation and the user, and its body is the
    // page respondeConsulta built, containing "Situação Atual:".
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(concat_ws('|', nome_anexo, situacao_sintegra, usuario, "
                                    "convert_from(anexo, 'UTF8') LIKE '%Situação Atual:%'), ',') "
                                    "FROM velno_fin.anexo_cliente WHERE codigo_cliente = 1101")),
              QStringLiteral("result.html|HABILITADO|mariana|t"));

    // Each customer answered as not enabled gets exactly one new block entry; enabled, no-lookup
    // and blocked customers get none.
    for (qint64 c : {1102, 1104, 1107})
        EXPECT_EQ(bloqueiosNovos(c), 1) << c;
    for (qint64 c : {1101, 1103, 1108, 1114, 1116})
        EXPECT_EQ(bloqueiosNovos(c), 0) << c;
    // Expected row: type B, the fixed motive, 1 for tipo_motivo, previous situation sequence 1,
    // company 1 and user mariana, with the customer's situation now BMA.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT concat_ws('|', h.tipo, h.motivo, h.tipo_motivo, h.sequencial_situacao_anterior, h.codigo_empresa, "
                  "h.usuario, s.codigo_situacao) FROM velno_fin.historico_bloqueio_cliente h "
                  "JOIN velno_fin.cliente c ON c.codigo_cliente = h.codigo_cliente "
                  "JOIN velno_fin.situacao_cliente s ON s.sequencial_situacao_cliente = c.sequencial_situacao_cliente "
                  "WHERE h.codigo_cliente = 1102")),
              QStringLiteral("B|CLIENTE NAO HABILITADO NO SITE DO SINTEGRA|1|1|1|mariana|BMA"));

    // consultou: the 13 listed customers but the blocked one; habilitados:
    // 1101, 1103, 1105, 1106, 1115, 1116.
    EXPECT_EQ(dialog->consultou(), 13);
    EXPECT_EQ(dialog->habilitados(), 6);
}

TEST_F(Marchant, ANotConsultedLookupStopsWithTheMessageAndKeepsWhatWasDone)
{
    testsupport::ScriptedDialogs boxes;
    // The -1 answer for RJ must raise exactly this warning, once.
    boxes.expectText(fw::DialogKind::Warning, QStringLiteral("Não foi possível consultar!"));
    const QStringList consultas =
        executa({{"SP/111222330343", 0}, {"PR/9012345663", 1}, {"RJ/12345674", -1}}, [&](TF_TelemarketingSintegraMarchant& w) {
            // The agent ticks 1101, 1102, 1103 and 1105 in the grid's check box column.
            QAbstractItemModel* m = w.grdClientes->model();
            // Rows 0, 1, 2 and 4 are 1101, 1102, 1103 and 1105 in list order; 1104 in row 3 is
            // left unticked.
            const int col = 3;
            EXPECT_EQ(m->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Consultar"));
            for (int row : {0, 1, 2, 4}) {
                const QModelIndex i = m->index(row, col);
                EXPECT_TRUE(m->flags(i) & Qt::ItemIsUserCheckable);
                // Ticks through the model's check state role, as a click in the check box would,
                // instead of writing the data set directly.
                EXPECT_TRUE(m->setData(i, Qt::Checked, Qt::CheckStateRole));
                EXPECT_EQ(i.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            }
            EXPECT_FALSE(m->flags(m->index(0, 4)) & Qt::ItemIsEditable); // STATUS is the result only
            click(&w, QStringLiteral("B_Consultar"));
            db::ClientDataSet& ds = *w.CDS_Clientes();
            // 1103 was answered -1 and 1105 was never reached, so both keep NaoConsultado.
            EXPECT_EQ(celula(ds, 1103, "HABILITADO").toInt(), int(NaoConsultado));
            EXPECT_EQ(celula(ds, 1105, "HABILITADO").toInt(), int(NaoConsultado));
        });
    // The walk stops at RJ; 1105's MG number is never asked.
    EXPECT_EQ(consultas, (QStringList{"SP/111222330343", "PR/9012345663", "RJ/12345674"}));
    EXPECT_EQ(anexos(1101), 1);
    EXPECT_EQ(bloqueiosNovos(1102), 1);
    // Neither the interrupted customer nor the one after it has anything written.
    EXPECT_EQ(anexos(1103) + bloqueiosNovos(1103) + anexos(1105), 0);
    // 1101 and 1102 consulted plus 1115 (consulted earlier for this order).
    EXPECT_EQ(dialog->consultou(), 3);
    // 1115's earlier consult counts as consulted but not as enabled, so only 1101 is counted as
    // enabled.
    EXPECT_EQ(dialog->habilitados(), 1);
}

// The stand-in block routine as the agent's connection calls it: it writes the
// history row and moves the situation, and leaves the commit to the caller.
TEST_F(Marchant, BlockRoutineMovesTheSituationAndLeavesTheCommitToTheCaller)
{
    // Binds customer, motive, type (B block, D release) and the previous situation sequence; a
    // null QVariant passes the previous situation as null.
    auto chama = [&](qint64 cliente, const QString& tipo, const QVariant& anterior) {
        db::Query q(conn(), QStringLiteral("CALL pkg_cliente.bloqueio_desbloqueio_manual(:c, :m, 1, :t, :a, 1)"));
        q.setParam(QStringLiteral("c"), cliente);
        q.setParam(QStringLiteral("m"), QStringLiteral("CLIENTE NAO HABILITADO NO SITE DO SINTEGRA"));
        q.setParam(QStringLiteral("t"), tipo);
        q.setParam(QStringLiteral("a"), anterior);
        q.exec();
    };
    // Runs on conn(), the connection holding the open transaction, so it sees the situation change
    // before any commit.
    auto situacao = [&](qint64 cliente) {
        db::Query q(conn(), QStringLiteral("SELECT s.codigo_situacao FROM velno_fin.cliente c JOIN velno_fin.situacao_cliente s "
                                           "ON s.sequencial_situacao_cliente = c.sequencial_situacao_cliente "
                                           "WHERE c.codigo_cliente = :c"));
        q.setParam(QStringLiteral("c"), cliente);
        q.open();
        return q.scalar().toString();
    };
    // Kept so the situation can be compared once the transaction has been rolled back.
    const QString antes = situacao(1101);
    {
        db::Transaction t(conn());
        chama(1101, QStringLiteral("B"), QVariant());
        EXPECT_EQ(situacao(1101), QStringLiteral("BMA"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_fin.historico_bloqueio_cliente WHERE codigo_cliente = 1101")),
                  QStringLiteral("0")); // not visible outside: not committed
    } // rolled back
    EXPECT_EQ(situacao(1101), antes);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM velno_fin.historico_bloqueio_cliente WHERE codigo_cliente = 1101")),
              QStringLiteral("0"));

    // A release without the previous situation goes back to the one before the latest block.
    {
        db::Transaction t(conn());
        // 1114's latest entry is a block, so a release with a null previous situation restores
        // sequence 1, the situation before that block.
        chama(1114, QStringLiteral("D"), QVariant());
        t.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT sequencial_situacao_cliente FROM velno_fin.cliente WHERE codigo_cliente = 1114")),
              QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT tipo FROM velno_fin.historico_bloqueio_cliente WHERE codigo_cliente = 1114 "
                                    "ORDER BY data DESC, id_historico_bloqueio DESC LIMIT 1")),
              QStringLiteral("D"));
    {
        db::Transaction t(conn());
        // An unknown type makes the routine throw; the transaction is then rolled back as it
        // leaves scope.
        EXPECT_ANY_THROW(chama(1101, QStringLiteral("X"), QVariant()));
    }
}

// A state without a configured site ends the lookup in the silent abort: the
// walk stops without a message, what was done stays recorded and counted.
TEST_F(Marchant, SilentAbortOfTheLookupStopsTheWalkWithoutAMessage)
{
    testsupport::ScriptedDialogs boxes; // no box expected
    QStringList consultas;
    dialog = std::make_unique<TF_TelemarketingSintegraMarchant>(conn());
    dialog->setPedido(pedido());
    // The PR lookup records only "PR" and aborts silently, so it never returns an answer; every
    // other state is answered from the one-entry table.
    dialog->setConsultaIE([&](QWidget*, const QString& uf, const QString& ie, QByteArray& html, QString& situacao) {
        if (uf == QLatin1String("PR")) {
            consultas << uf;
            fw::abortSilently();
        }
        return marchanttest::respondeConsulta({{"SP/111222330343", 0}}, consultas, uf, ie, html, situacao);
    });
    testsupport::ModalSeam seam;
    seam.expect(QStringLiteral("F_TelemarketingSintegraMarchant"), [&](QDialog* d) {
        click(d, QStringLiteral("B_SelecionaTodos"));
        click(d, QStringLiteral("B_Consultar"));
        // The abort ends only the walk: the dialog is still open afterwards.
        EXPECT_TRUE(d->isVisible());
        click(d, QStringLiteral("B_Sair"));
    });
    dialog->showModal();
    // "PR" appears without a number because the lambda records it itself before aborting.
    EXPECT_EQ(consultas, (QStringList{"SP/111222330343", "PR"}));
    EXPECT_EQ(anexos(1101), 1);
    // 1102's lookup never answered, so no block was written for it.
    EXPECT_EQ(bloqueiosNovos(1102), 0);
    EXPECT_EQ(dialog->consultou(), 2); // 1101 and 1115
    EXPECT_EQ(dialog->habilitados(), 1);
}

// The dialog after a consult (colours and legend), written to
// $VELNO_SCREENSHOT_DIR (or a temporary folder) for a look.
TEST_F(Marchant, DialogRendersAfterAConsult)
{
    QTemporaryDir tmp;
    // An empty or unset VELNO_SCREENSHOT_DIR falls back to the temporary folder, which is deleted
    // when tmp goes out of scope.
    const QString dir = qEnvironmentVariableIsEmpty("VELNO_SCREENSHOT_DIR") ? tmp.path() : qEnvironmentVariable("VELNO_SCREENSHOT_DIR");
    testsupport::ScriptedDialogs boxes;
    executa({{"SP/111222330343", 0}, {"PR/9012345663", 1}, {"RJ/12345674", 0}, {"RO/00000000123455", 1},
             {"MG/0623079040081", 0}, {"BA/12345663", 0}, {"SC/251040852", 1}, {"SP/222333440453", 0},
             {"MG/0623079040162", 0}},
            [&](TF_TelemarketingSintegraMarchant& w) {
                click(&w, QStringLiteral("B_SelecionaTodos"));
                click(&w, QStringLiteral("B_Consultar"));
                // Lets pending events run, so the grab shows the colours and legend the consult
                // set.
                QApplication::processEvents();
                const QImage img = w.grab().toImage();
                // Only checks that a laid-out window was grabbed, not any pixel content.
                EXPECT_GT(img.width(), 600);
                EXPECT_TRUE(img.save(dir + QStringLiteral("/marchant.png")));
            });
}

} // namespace
