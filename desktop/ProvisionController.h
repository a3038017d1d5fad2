#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <chrono>

class QNetworkReply;
class SipController;

// What a provisioning reply yields, before it becomes an account record.
struct ProvisionResult {
    QString username;
    QString password;
    QString displayName;
    QString domain;
    QString transport;
    QString srtp;
    qint32 registrationExpiry = 600;
    bool allowManualEdit = false;
    bool chatEnabled = true;
};

// Fetches the account from the provisioning server: posts the user's name and
// password over HTTPS, reads the XML reply and hands the account it describes
// to SipController. One request at a time.
class ProvisionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString provisioningUrl READ provisioningUrl WRITE setProvisioningUrl NOTIFY provisioningUrlChanged)

public:
    explicit ProvisionController(SipController* sipController, QObject* parent = nullptr);
    ~ProvisionController() override;

    // The endpoint this build was configured with (TELVANTA_PROVISIONING_URL).
    static QString defaultProvisioningUrl();

    bool isBusy() const { return busy_; }
    QString error() const { return error_; }
    QString provisioningUrl() const { return provisioningUrl_; }
    void setProvisioningUrl(const QString& url);

    // How long a request may go without any data moving before it is given
    // up as a network error; 30 s unless changed.
    void setTransferTimeout(std::chrono::milliseconds timeout);
    // Certificates trusted in addition to the system's CAs. Only tests call
    // this, for their own local server; certificate checks stay on.
    void trustCaCertificates(const QList<QSslCertificate>& certificates);

    Q_INVOKABLE void provision(const QString& username, const QString& password);

signals:
    void busyChanged();
    void errorChanged();
    void provisioningUrlChanged();
    void provisioningSucceeded();

private slots:
    void onReplyFinished();

private:
    void setBusy(bool busy);
    void wipePassword();
    // The text of the reply's first `error` element; false when it has none.
    static bool findServerError(const QByteArray& body, QString* message);
    bool parseReply(const QByteArray& body, ProvisionResult& result);
    void submitAccount(const ProvisionResult& result);

    QPointer<SipController> sipController_;
    QNetworkAccessManager network_;
    QString provisioningUrl_;
    bool busy_ = false;
    QString error_;
    QString username_;
    QString password_;
    QPointer<QNetworkReply> reply_;
    std::chrono::milliseconds transferTimeout_;
    QList<QSslCertificate> extraCaCertificates_;
};
