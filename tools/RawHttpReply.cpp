/*
 * Builds an HTTP/1.1 answer by hand and writes it straight to a TCP socket. reasonPhrase supplies
 * the text after the status code. writeRawReply puts together the status line, the headers and the
 * body, then closes the connection. Callers can leave out Content-Length, or add their own
 * headers, in ways a normal responder would refuse.
 */
#include "tools/RawHttpReply.h"

#include <QTcpSocket>

namespace faketools {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Codes not listed above still get a syntactically valid status line: 418 gives "HTTP/1.1 418
    // Status".
    default: return "Status";
    }
}

void writeRawReply(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& extraHeaders, bool contentLength)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // Without Content-Length, the client can only find the body's end when the connection closes.
    if (contentLength)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        out += name + ": " + value + "\r\n";
    // The header matches the disconnect below, so the client does not wait for a second answer.
    out += "Connection: close\r\n\r\n";
    out += body;
    socket->write(out);
    // QAbstractSocket waits until pending data is written before it closes, so the answer is not
    // cut short.
    socket->disconnectFromHost();
}

} // namespace faketools
