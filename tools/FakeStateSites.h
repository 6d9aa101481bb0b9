#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpSocket;

namespace fakesites {

// Registration numbers whose result page the fake sites answer in a fixed
// way. Any other number gets the situation set with setSituacao(), else
// "HABILITADO".
namespace ie {
inline const QString Habilitado = QStringLiteral("100000001");    // "HABILITADO"
inline const QString NaoHabilitado = QStringLiteral("100000002"); // "NÃO HABILITADO"
inline const QString Inativo = QStringLiteral("100000003");       // "INATIVO"
inline const QString SemRotulo = QStringLiteral("100000004");     // result page without any situation label
inline const QString DoisRotulos = QStringLiteral("100000005");   // "CANCELADO" under a first label, "ATIVA" under a later one
inline const QString Latin1 = QStringLiteral("100000006");        // ISO-8859-1 page, "Não Habilitado"
inline const QString Erro500 = QStringLiteral("100000007");       // HTTP 500 with an error page
inline const QString SemResposta = QStringLiteral("100000008");   // the result is never answered
inline const QString Desabilitado = QStringLiteral("100000009");  // "DESABILITADO"
inline const QString Enorme = QStringLiteral("100000010");        // "HABILITADO" in a 3 MB result page
} // namespace ie

// One request as a site saw it, in arrival order.
struct JournalEntry {
    QString uf;                  // lower case as in the path ("sp"), empty for shared files
    QString kind;                // "consulta", "imagem", "resultado", "retorno", "arquivo", "desconhecido"
    QString method;              // GET, POST
    QString path;
    QMap<QString, QString> fields; // query and form fields, decoded
    int status = 0;              // answer sent (0: not answered)
};

// The public registration sites of the 27 states, as the lookup's page
// automation expects them, on 127.0.0.1:
//   GET  /{uf}/consulta   the consultation page (forms, fields, buttons and,
//                         for states with a verification code, the image at
//                         the position the lookup reads); with
//                         ?semResposta=1 it is never answered
//   GET  /{uf}/imagem     a new verification image on every fetch
//   GET|POST /{uf}/resultado  the result page (FONT labels), chosen by the
//                         registration number; a wrong or stale code gives a
//                         page without the situation
//   POST /rj/retorno      the return post of RJ's result page
class FakeStateSites : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit FakeStateSites(QObject* parent = nullptr);
    ~FakeStateSites() override;

    // Listens on 127.0.0.1 (port 0: a free one); returns the port (0 on failure).
    quint16 start(quint16 port = 0);
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    // The consultation page of a state ("SP" -> ".../sp/consulta").
    QString siteUrl(const QString& uf) const;

    static QStringList estados();         // the 27 states
    // The situation label a state's result page uses (all four texts occur).
    static QString rotulo(const QString& uf);

    // Situation shown for a registration number outside the fixed ones.
    void setSituacao(const QString& inscricao, const QString& situacao) { m_situacoes.insert(inscricao, situacao); }
    // `inscricao` gets a result page without any situation label (as ie::SemRotulo).
    void setSemSituacao(const QString& inscricao) { m_semSituacao.insert(inscricao); }

    // The code of the most recent image of a state and that image (PNG).
    QString codigoAtual(const QString& uf) const { return m_codigos.value(uf.toLower()); }
    QByteArray imagemAtual(const QString& uf) const { return m_imagens.value(uf.toLower()); }

    QList<JournalEntry> journal() const { return m_journal; }
    QList<JournalEntry> journal(const QString& uf, const QString& kind) const;
    void clearJournal() { m_journal.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        bool never = false; // keep the connection open without an answer
    };
    Answer consulta(const QString& uf) const;
    Answer imagem(const QString& uf);
    Answer resultado(const QString& uf, const QMap<QString, QString>& fields) const;
    static void send(QTcpSocket* socket, const Answer& a);

    quint16 m_port = 0;
    int m_serial = 0;
    QHash<QString, QString> m_situacoes;
    QHash<QString, QString> m_codigos;
    QHash<QString, QByteArray> m_imagens;
    QList<JournalEntry> m_journal;
    QSet<QString> m_semSituacao;
    QList<QPointer<QTcpSocket>> m_pendurados;
};

} // namespace fakesites
