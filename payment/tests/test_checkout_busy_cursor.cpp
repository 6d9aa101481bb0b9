#include "payment/CheckoutBusyCursor.h"
#include "payment/ValdorinCheckoutConn.h"

#include "CheckoutFixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace payment;

namespace {

class CheckoutCursor : public paytest::CheckoutFixture {};

// The busy cursor is the window side's: shown while a request waits only
// when the window side installed its wait, and gone when the answer is in.
TEST_F(CheckoutCursor, ShownWhileTheWindowSidesWaitRuns)
{
    struct Caso { const char* nome; bool janela; std::optional<Qt::CursorShape> cursor; };
    const Caso casos[] = {{"espera do núcleo", false, std::nullopt}, {"espera da janela", true, Qt::WaitCursor}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TValdorinCheckoutConn conn;
        if (c.janela)
            conn.setEspera(EsperaComCursor::instancia());
        // Seen from inside the wait: the first events handled after the
        // request went out are the wait's own.
        bool visto = false;
        std::optional<Qt::CursorShape> cursor;
        QTimer::singleShot(0, [&] {
            visto = true;
            if (const QCursor* atual = QGuiApplication::overrideCursor())
                cursor = atual->shape();
        });
        const CheckoutResult r = conn.RequestJson({.idApi = QStringLiteral("1"),
                                                   .operacao = QStringLiteral("I"),
                                                   .servico = QStringLiteral("api/public/v2/token"),
                                                   .recurso = QStringLiteral("Token"),
                                                   .metodoLog = QStringLiteral("I"),
                                                   .autenticacao = TAutenticacao::BASIC,
                                                   .gravaLog = false});
        EXPECT_EQ(r.texto, QStringLiteral("OK"));
        ASSERT_TRUE(visto);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // restored with the answer
    }
}

} // namespace
