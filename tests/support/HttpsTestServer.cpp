/*
 * Loads the named certificate and key from the test data's tls folder into the server's TLS
 * settings, then serves each accepted socket by collecting its bytes until the header block and
 * the declared body have arrived. Each complete request is parsed, appended to requests_, and
 * looked up by its exact path among the responses set through respond or respondXml. The reply is
 * a status line, the scripted headers, Content-Length and Connection: close, after which the
 * socket is closed. Unscripted paths get 404, silent responses get nothing at all, and
 * requestReceived is emitted after every handled request.
 */
#include "HttpsTestServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace testsupport {

namespace {

// Returns an empty array when the file can't be opened, which leaves the certificate list below
// empty.
QByteArray readTestFile(const QString& name)
{
    QFile file(QStringLiteral(TELVANTA_TEST_DATA "/tls/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Statuses not listed still get a phrase: 403 is sent as "HTTP/1.1 403 Status".
    default: return "Status";
    }
}

} // namespace

QList<QSslCertificate> testCaCertificates()
{
    return QSslCertificate::fromData(readTestFile(QStringLiteral("ca.pem")), QSsl::Pem);
}

HttpsTestServer::HttpsTestServer(const QString& certName)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromData(readTestFile(certName + QStringLiteral(".pem")), QSsl::Pem);
    // Without a readable certificate, no local certificate is set.
    if (!certificates.isEmpty())
        tls.setLocalCertificate(certificates.first());
    tls.setPrivateKey(QSslKey(readTestFile(certName + QStringLiteral(".key")), QSsl::Rsa, QSsl::Pem));
    // The server does not ask clients for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(static_cast<QSslSocket*>(socket));
    });
}

bool HttpsTestServer::listen()
{
    // Port 0 lets the system pick a free port, which port() and url() then report.
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString HttpsTestServer::url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpsTestServer::respond(const QByteArray& path, const Response& response)
{
    // A later call for the same path replaces the earlier response. Keys are the raw request
    // target, so "/a?x=1" only matches a request for exactly "/a?x=1".
    responses_.insert(path, response);
}

void HttpsTestServer::respondXml(const QByteArray& path, const QByteArray& body)
{
    Response response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/xml")));
    response.body = body;
    respond(path, response);
}

void HttpsTestServer::serve(QSslSocket* socket)
{
    socket->setParent(this);
    // Shared, so the readyRead connection and the direct call below add to the same partial
    // request.
    auto buffer = std::make_shared<QByteArray>();
    auto onData = [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;

        Request request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // A missing or non-numeric length counts as 0. With headerEnd 40 and length 10, it waits
        // for 54 bytes: 40, plus 4 for the blank line, plus 10.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        // Cleared, so the next request on this socket is parsed from its first byte.
        buffer->clear();
        requests_.append(request);

        const auto found = responses_.constFind(request.path);
        Response response;
        if (found != responses_.constEnd())
            response = found.value();
        else
            response.status = 404;
        // A silent response neither writes nor disconnects, so the client waits until it gives up
        // on its own.
        if (!response.silent) {
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                + "\r\n";
            for (const auto& header : response.headers)
                reply += header.first + ": " + header.second + "\r\n";
            reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            reply += response.body;
            socket->write(reply);
            socket->disconnectFromHost();
        }
        emit requestReceived();
    };
    connect(socket, &QIODevice::readyRead, this, onData);
    // Data that arrived before the connect emits no new readyRead, so it is handled here.
    if (socket->bytesAvailable() > 0)
        onData();
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace testsupport
