#pragma once

// A small HTTPS/1.1 server on 127.0.0.1 for tests: answers each path with a
// scripted response (or never answers), and keeps every request it got.
// Runs on the thread's event loop, so a test serves it while it waits.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>

namespace testsupport {

class HttpsTestServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool silent = false; // read the request, then say nothing at all
    };

    // Serves with tests/data/tls/<certName>.pem and .key.
    explicit HttpsTestServer(const QString& certName = QStringLiteral("server"));

    // False (with the reason in errorString) when it cannot listen.
    bool listen();
    QString errorString() const { return server_.errorString(); }
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;

    // Unknown paths get 404.
    void respond(const QByteArray& path, const Response& response);
    void respondXml(const QByteArray& path, const QByteArray& body);

    QList<Request> requests() const { return requests_; }

signals:
    void requestReceived();

private:
    void serve(QSslSocket* socket);

    QSslServer server_;
    QHash<QByteArray, Response> responses_;
    QList<Request> requests_;
};

// The test CA, which only the test itself trusts.
QList<QSslCertificate> testCaCertificates();

} // namespace testsupport
