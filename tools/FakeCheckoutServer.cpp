/*
 * Stands in for the checkout service on a local port, keeping its tokens, payment links and
 * payments in memory. handleRequest records each request in a journal entry and lets route pick
 * the endpoint and do its work. It then checks the scripted faults, a fixed fault for the endpoint
 * first and a drawn share fault only when none applies; either may change, delay or drop the
 * answer. send writes the final answer as a raw HTTP reply. Tests call start first, then script
 * credentials, payments and faults, and read the journal and links afterwards.
 */
#include "tools/FakeCheckoutServer.h"
#include "tools/RawHttpReply.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

namespace fakecheckout {

namespace {

const QString kToken = QStringLiteral("/api/public/v2/token");
const QString kProducts = QStringLiteral("/api/public/v1/products");
const QString kOrders = QStringLiteral("/api/public/v2/orders");

QString methodText(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

QByteArray jsonError(const QString& message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact);
}

} // namespace

FakeCheckoutServer::FakeCheckoutServer(QObject* parent)
    : QAbstractHttpServer(parent)
{
}

quint16 FakeCheckoutServer::start()
{
    // Port 0 lets the system choose a free port; m_port keeps the one chosen so baseUrl can name
    // it.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port;
}

QString FakeCheckoutServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeCheckoutServer::setPayment(const QString& linkId, const Payment& p)
{
    Payment x = p;
    // A payment set without a creation date gets the current UTC time with milliseconds, fixed at
    // this call.
    if (x.createdDate.isEmpty())
        x.createdDate = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    m_payments.insert(linkId, x);
}

void FakeCheckoutServer::addShareFault(const QString& endpoint, double share, const Fault& f)
{
    m_shareFaults[endpoint].append({share, f});
}

void FakeCheckoutServer::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

bool FakeCheckoutServer::bearerOk(const QByteArray& authorization) const
{
    if (m_token.isEmpty() || !authorization.startsWith("Bearer "))
        return false;
    // mid(7) drops the seven characters of "Bearer ". Only the last issued token passes, and only
    // before its expiry.
    return authorization.mid(7) == m_token.toUtf8() && QDateTime::currentDateTimeUtc() < m_tokenExpiry;
}

// Sets e.endpoint as a side effect, which handleRequest then uses to look up faults; a request
// matching no endpoint is journaled as unknown.
FakeCheckoutServer::Answer FakeCheckoutServer::route(const QHttpServerRequest& request, JournalEntry& e)
{
    const QString path = e.path;
    if (path == kToken && e.method == QStringLiteral("POST")) {
        e.endpoint = QStringLiteral("token");
        // Compares the whole header text, so a different scheme, different spacing, or the Base64
        // of anything other than user:password gets 401.
        const QByteArray expected = "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
        if (e.authorization != expected)
            return {401, jsonError(QStringLiteral("Invalid client credentials")), "application/json"};
        // Each successful token request replaces the previous token, so a token issued earlier
        // fails bearerOk from now on.
        m_token = QStringLiteral("tok-%1-%2").arg(++m_tokenSerial).arg(QUuid::createUuid().toString(QUuid::Id128));
        m_tokenExpiry = QDateTime::currentDateTimeUtc().addSecs(m_tokenLifetime);
        const QJsonObject o{{QStringLiteral("access_token"), m_token},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                            {QStringLiteral("expires_in"), m_tokenLifetime}};
        return {201, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json"};
    }
    if (path.startsWith(kOrders + QLatin1Char('/')) && path.endsWith(QStringLiteral("/void"))
        && e.method == QStringLiteral("PUT")) {
        e.endpoint = QStringLiteral("void");
        if (!bearerOk(e.authorization))
            return {401, jsonError(QStringLiteral("Unauthorized")), "application/json"};
        // Skips the orders prefix and its slash, chops the five characters of /void, then decodes:
        // .../orders/A%2D1/void gives order A-1.
        const QString orderNumber = QUrl::fromPercentEncoding(path.mid(kOrders.size() + 1).chopped(5).toUtf8());
        QString linkId;
        for (auto it = m_payments.cbegin(); it != m_payments.cend(); ++it)
            if (it->orderNumber == orderNumber)
                linkId = it.key();
        if (linkId.isEmpty())
            return {404, {}, "application/json"};
        const QUrlQuery q(request.url());
        // A void with ?amount=1500 answers 1500; without amount, the answer carries the payment's
        // full price.
        const qint64 amount = q.hasQueryItem(QStringLiteral("amount"))
                                  ? q.queryItemValue(QStringLiteral("amount")).toLongLong()
                                  : m_payments.value(linkId).price;
        // Only when the configured void status is 5 does the payment itself turn VOIDED, which
        // later payments queries show; any other status leaves it as it was.
        if (m_voidStatus == 5)
            m_payments[linkId].status = QStringLiteral("VOIDED");
        const QJsonObject o{{QStringLiteral("id"), orderNumber},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("status"), m_voidStatus}};
        return {200, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json"};
    }
    if (path == kProducts || path.startsWith(kProducts + QLatin1Char('/'))) {
        // For the bare collection path, mid starts past the end and gives an empty id, which with
        // POST selects create.
        QString id = path.mid(kProducts.size() + 1);
        const bool payments = id.endsWith(QStringLiteral("/payments"));
        if (payments)
            id.chop(9);
        id = QUrl::fromPercentEncoding(id.toUtf8()); // one segment, as encoded by the client
        if (payments && e.method == QStringLiteral("GET"))
            e.endpoint = QStringLiteral("payments");
        else if (id.isEmpty() && e.method == QStringLiteral("POST"))
            e.endpoint = QStringLiteral("create");
        else if (!id.isEmpty() && e.method == QStringLiteral("GET"))
            e.endpoint = QStringLiteral("query");
        else if (!id.isEmpty() && e.method == QStringLiteral("DELETE"))
            e.endpoint = QStringLiteral("delete");
        else
            return {404, {}, "application/json"};
        // The endpoint is named before the token check, so a 401 is still journaled and faulted
        // under that endpoint.
        if (!bearerOk(e.authorization))
            return {401, jsonError(QStringLiteral("Unauthorized")), "application/json"};
        if (e.endpoint == QStringLiteral("create")) {
            const QJsonDocument d = QJsonDocument::fromJson(request.body());
            if (!d.isObject())
                return {400, jsonError(QStringLiteral("Invalid JSON body")), "application/json"};
            QJsonObject link = d.object();
            // m_linkSerial numbers the short URLs 1, 2, 3 and so on in creation order, while the
            // id is a fresh UUID without braces.
            const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ++m_linkSerial;
            link.insert(QStringLiteral("id"), newId);
            link.insert(QStringLiteral("createdDate"),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            link.insert(QStringLiteral("shortUrl"), QStringLiteral("https://pay.example.invalid/%1").arg(m_linkSerial));
            link.insert(QStringLiteral("link"), QStringLiteral("https://pay.example.invalid/%1").arg(m_linkSerial));
            // The service answers the price as whole cents.
            link.insert(QStringLiteral("price"), link.value(QStringLiteral("price")).toVariant().toLongLong());
            // An expiration set by setLinkExpiration is copied into each link created afterwards;
            // links created before keep what they had.
            if (!m_expiration.isEmpty())
                link.insert(QStringLiteral("expirationDate"), m_expiration);
            m_links.insert(newId, link);
            return {201, QJsonDocument(link).toJson(QJsonDocument::Compact), "application/json"};
        }
        if (!m_links.contains(id))
            return {404, {}, "application/json"};
        if (e.endpoint == QStringLiteral("query"))
            return {200, QJsonDocument(m_links.value(id)).toJson(QJsonDocument::Compact), "application/json"};
        if (e.endpoint == QStringLiteral("payments")) {
            QJsonObject o{{QStringLiteral("$id"), QStringLiteral("1")},
                          {QStringLiteral("productId"), id},
                          {QStringLiteral("createdDate"), m_links.value(id).value(QStringLiteral("createdDate"))}};
            QJsonArray orders;
            // Payments are keyed by link id; with none set for this link, the orders array stays
            // empty.
            const auto pay = m_payments.constFind(id);
            if (pay != m_payments.constEnd()) {
                const QJsonObject payment{{QStringLiteral("$id"), QStringLiteral("3")},
                                          {QStringLiteral("price"), pay->price},
                                          {QStringLiteral("numberOfPayments"), pay->numberOfPayments},
                                          {QStringLiteral("createdDate"), pay->createdDate},
                                          {QStringLiteral("status"), pay->status}};
                orders.append(QJsonObject{{QStringLiteral("$id"), QStringLiteral("2")},
                                          {QStringLiteral("orderNumber"), pay->orderNumber},
                                          {QStringLiteral("createdDate"), pay->createdDate},
                                          {QStringLiteral("payment"), payment}});
            }
            o.insert(QStringLiteral("orders"), orders);
            return {200, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json"};
        }
        m_links.remove(id);
        return {204, {}, "application/json"};
    }
    e.endpoint = QStringLiteral("unknown");
    return {404, {}, "application/json"};
}

// Always returns true, so every request is answered here and never falls through to
// missingHandler.
bool FakeCheckoutServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    JournalEntry e;
    e.method = methodText(request.method());
    e.path = request.url().path(QUrl::FullyEncoded);
    e.query = request.url().query(QUrl::FullyEncoded);
    e.contentType = request.value("Content-Type");
    e.authorization = request.value("Authorization");
    e.body = request.body();
    // route runs before any fault is looked at, so the endpoint's state change, such as a new link
    // or token, happens even when the answer is then replaced or dropped.
    Answer a = route(request, e);

    // times counts down per request: with times 2, the first two requests get the fault and the
    // third, finding 0, is answered normally. -1 never changes and applies until cleared.
    auto f = m_faults.find(e.endpoint);
    if (f != m_faults.end() && f->times == 0)
        f = m_faults.end();
    else if (f != m_faults.end() && f->times > 0)
        --f->times;
    const Fault* falha = f != m_faults.end() ? &*f : nullptr;
    if (!falha) {
        const auto shares = m_shareFaults.constFind(e.endpoint);
        if (shares != m_shareFaults.constEnd()) {
            // One draw in [0, 1) per request, compared against running sums: shares 0.2 and 0.3
            // give the first fault for a draw of 0.1, the second for 0.35 and none for 0.7.
            const double sorteio = m_faultRng.generateDouble();
            double acumulado = 0;
            for (const ShareFault& s : *shares) {
                acumulado += s.share;
                if (sorteio < acumulado) {
                    falha = &s.fault;
                    break;
                }
            }
        }
    }
    int delay = 0;
    if (falha) {
        const Fault* f = falha;
        // A dropped connection is journaled with status 0 and gets no answer, not even after a
        // delay.
        if (f->closeConnection) {
            e.status = 0;
            m_journal.append(e);
            socket->abort();
            return true;
        }
        delay = f->delayMs;
        a.location = f->location;
        a.noContentLength = f->noContentLength;
        // passThrough keeps route's status and body but still takes the delay, the Location and
        // the missing Content-Length from the fault.
        if (!f->passThrough) {
            a.status = f->status;
            switch (f->body) {
            case Fault::Body::Empty:
                a.body.clear();
                break;
            case Fault::Body::Html:
                a.contentType = "text/html";
                a.body = QByteArray("<html><head><title>") + QByteArray::number(f->status) + ' ' + faketools::reasonPhrase(f->status)
                         + "</title></head><body><h1>" + faketools::reasonPhrase(f->status) + "</h1></body></html>";
                break;
            case Fault::Body::Json:
                a.body = f->json.isEmpty() ? jsonError(QStringLiteral("Scripted failure")) : f->json;
                break;
            }
        }
    }
    e.status = a.status;
    m_journal.append(e);
    // The journal already holds the entry with its final status before the answer goes out, so a
    // test sees late answers in it at once.
    if (delay > 0) {
        QPointer<QTcpSocket> s(socket);
        ++m_pending;
        // QPointer becomes null if the socket is deleted before the timer fires. The answer is
        // captured by value because a is gone by then, and m_pending counts the timers still
        // waiting.
        QTimer::singleShot(delay, this, [this, s, a] {
            --m_pending;
            if (s && s->state() == QAbstractSocket::ConnectedState)
                send(s, a);
        });
    } else {
        send(socket, a);
    }
    return true;
}

void FakeCheckoutServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    send(socket, {404, {}, "application/json"});
}

void FakeCheckoutServer::send(QTcpSocket* socket, const Answer& a)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!a.location.isEmpty())
        headers.append({"Location", a.location});
    // The Location header goes out only when one was set, and the last argument is the inverse of
    // noContentLength.
    faketools::writeRawReply(socket, a.status, a.contentType, a.body, headers, !a.noContentLength);
}

} // namespace fakecheckout
