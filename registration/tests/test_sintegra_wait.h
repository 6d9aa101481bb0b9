#pragma once
#include <QDialog>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

// Runs the event loop until `done` holds or `ms` passed; returns `done()`.
// The browser answers asynchronously, so tests wait for a state, never for
// a fixed time.
template <typename Pred>
bool waitFor(Pred done, int ms = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    limit.start(ms);
    loop.exec();
    return done();
}

// A lookup stage nobody needs to answer (a state without a verification
// code, or the result read) closes by itself.
inline void esperaConsultaFechar(QDialog* d)
{
    EXPECT_TRUE(waitFor([d] { return !d->isVisible(); })) << "the lookup did not close by itself";
}

// The stand-in's state table pointed at the fake state sites listening at
// `baseUrl`: each state's consultation page.
inline QString sqlSitesFalsos(const QString& baseUrl)
{
    return QStringLiteral("UPDATE velno_mat.estado SET site_sintegra = '%1/' || lower(uf) || '/consulta'").arg(baseUrl);
}

} // namespace testsupport
