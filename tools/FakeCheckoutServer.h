#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class QTcpSocket;

namespace fakecheckout {

// A scripted failure of one endpoint ("token", "create", "query", "payments",
// "void", "delete"), kept until cleared or, with `times`, for that many
// requests. With closeConnection the socket is dropped without an answer
// (after the endpoint did its work: a link is created all the same);
// otherwise the answer (status + body) is sent after delayMs.
struct Fault {
    enum class Body { Empty, Html, Json };
    int status = 500;
    Body body = Body::Empty;
    QByteArray json;          // the body for Body::Json ({"message": ...} when empty)
    int delayMs = 0;          // the answer waits this long (past the client's time-out)
    bool closeConnection = false;
    bool passThrough = false; // only delay the normal answer, keep its status and body
    QByteArray location;      // a Location header (redirects)
    bool noContentLength = false; // the body's end is only the closed connection
    int times = -1;           // requests it applies to (-1: until cleared)
};

// One request as the server saw it, in arrival order.
struct JournalEntry {
    QString endpoint;         // "token", "create", "query", "payments", "void", "delete" or "unknown"
    QString method;           // GET, POST, PUT, DELETE, PATCH
    QString path;             // without the query, percent-encoded as received
    QString query;            // text after "?", may be empty
    QByteArray contentType;
    QByteArray authorization; // as received, so tests can check the scheme and value
    QByteArray body;
    int status = 0;           // answer sent (0 when the connection was dropped)
};

// The checkout service's endpoints, as the module uses them:
//   POST   /api/public/v2/token          Basic user:password -> {"access_token","token_type","expires_in"}
//   POST   /api/public/v1/products       Bearer -> new payment link {"id","shortUrl","link",...}
//   GET    /api/public/v1/products/{id}  Bearer -> the link (404 with an empty body when unknown)
//   GET    /api/public/v1/products/{id}/payments  Bearer -> the payment made through the link
//          {"$id","productId","createdDate","orders":[{"orderNumber","createdDate",
//           "payment":{"price","numberOfPayments","createdDate","status"}}]} ("orders" empty: none yet)
//   PUT    /api/public/v2/orders/{orderNumber}/void[?amount=cents]  Bearer -> {"id","amount","status"}
//   DELETE /api/public/v1/products/{id}  Bearer -> 204 (404 when unknown)
// Bearer tokens are checked against the last token issued and its expiry;
// a wrong or expired one gets 401 with a JSON error body.
class FakeCheckoutServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit FakeCheckoutServer(QObject* parent = nullptr);

    // Listens on 127.0.0.1, a free port; returns the port (0 on failure).
    quint16 start();
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    void setCredentials(const QString& user, const QString& password);
    void setTokenLifetimeSeconds(int s) { m_tokenLifetime = s; }
    QString lastToken() const { return m_token; }
    void expireToken() { m_tokenExpiry = QDateTime::currentDateTimeUtc().addSecs(-1); }

    void setFault(const QString& endpoint, const Fault& f) { m_faults.insert(endpoint, f); }
    // How many requests (of any endpoint) are being answered late right now.
    int pendingAnswers() const { return m_pending; }
    void clearFaults() { m_faults.clear(); }

    // Faults for a share of an endpoint's requests (load runs): each request
    // of the endpoint that no setFault fault answers draws once from the
    // server's own seeded generator and meets at most one of the endpoint's
    // shares, in the order they were added (shares add up; the rest is
    // answered as usual). `times` of the fault is not used here.
    void addShareFault(const QString& endpoint, double share, const Fault& f);
    void setFaultSeed(quint32 seed) { m_faultRng.seed(seed); }
    void clearShareFaults() { m_shareFaults.clear(); }

    QList<JournalEntry> journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

    bool hasLink(const QString& id) const { return m_links.contains(id); }
    QJsonObject link(const QString& id) const { return m_links.value(id); }
    QStringList linkIds() const { return m_links.keys(); }

    // The payment made through a link, as the payments query answers it
    // (status text such as "PAID", price in cents, createdDate as sent).
    struct Payment {
        QString status;
        QString orderNumber;
        qint64 price = 0;
        QString createdDate; // ISO 8601 text; empty: the moment it was set, in UTC
        int numberOfPayments = 1;
    };
    void setPayment(const QString& linkId, const Payment& p);
    // New links carry this "expirationDate" (ISO 8601 text; empty: none).
    void setLinkExpiration(const QString& iso) { m_expiration = iso; }
    // "status" of the void answer (5: voided).
    void setVoidStatus(int s) { m_voidStatus = s; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QByteArray location;
        bool noContentLength = false;
    };
    Answer route(const QHttpServerRequest& request, JournalEntry& e);
    bool bearerOk(const QByteArray& authorization) const;
    static void send(QTcpSocket* socket, const Answer& a);

    QString m_user = QStringLiteral("velno-demo");
    QString m_password = QStringLiteral("demo-secret");
    QString m_token;
    QDateTime m_tokenExpiry;
    quint16 m_port = 0;
    int m_tokenLifetime = 1200;
    int m_tokenSerial = 0;
    int m_linkSerial = 0;
    QHash<QString, Fault> m_faults;
    struct ShareFault {
        double share = 0;
        Fault fault;
    };
    QHash<QString, QList<ShareFault>> m_shareFaults;
    QRandomGenerator m_faultRng{1};
    QHash<QString, QJsonObject> m_links;
    QHash<QString, Payment> m_payments; // by link id
    QString m_expiration;
    int m_voidStatus = 5;
    int m_pending = 0;
    QList<JournalEntry> m_journal;
};

} // namespace fakecheckout
