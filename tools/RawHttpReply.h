#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

namespace faketools {

// The reason phrase of the status codes the fake peers use.
QByteArray reasonPhrase(int status);

// Writes one whole HTTP/1.1 answer and closes the connection. The fake peers
// answer on the raw socket so that they can also misbehave on purpose (stay
// silent, drop the connection, leave out the body's length) where a normal
// responder would not let them.
void writeRawReply(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {}, bool contentLength = true);

} // namespace faketools
