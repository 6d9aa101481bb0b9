/*
 * Checks that QWebEngineView works inside the test binaries: a QHttpServer on a free local port
 * serves a small form, the view loads it, and script run in the page writes the form field and
 * reads back the second font element.
 */
#include "test_sintegra_wait.h"

#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

// The embedded browser runs in the test binaries (offscreen or under Xvfb,
// as root): a page served on 127.0.0.1 loads and its document is readable
// from script.
namespace {

using testsupport::waitFor;

TEST(WebEngine, LoadsLocalPageAndReadsDocument)
{
    QHttpServer server;
    server.route("/", [] {
        return QHttpServerResponse("text/html; charset=utf-8",
                                   QByteArray("<html><body><form name='f'><input name='ie'></form>"
                                              "<font>Situação Atual:</font><font>HABILITADO</font></body></html>"));
    });
    // Port 0 picks any free port; listen returns 0 when it fails.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    bool loaded = false, ok = false;
    // loadFinished reports whether the page loaded; both flags are kept so a failed load is told
    // apart from a load that never finished.
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool r) { loaded = true; ok = r; });
    view.setUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_TRUE(ok);

    QVariant got;
    bool answered = false;
    // The value of the script's last expression, here the two texts joined by '|', is handed to
    // the callback asynchronously, hence the wait for answered.
    view.page()->runJavaScript(
        QStringLiteral("document.forms.f.ie.value = %1; "
                       "[document.forms.f.ie.value, document.getElementsByTagName('font')[1].innerText].join('|')")
            .arg(QStringLiteral("\"123\"")),
        [&](const QVariant& v) { got = v; answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(got.toString(), QStringLiteral("123|HABILITADO"));
}

} // namespace
