/*
 * Fetches an account from the provisioning server and hands it on to SipController. provision()
 * checks that no request is running and that the URL is HTTPS, keeps the user name and a private
 * copy of the password, and posts them as a form. onReplyFinished then checks the result in order:
 * a network error, then an `error` element in the reply, then the account block, which becomes a
 * ProvisionResult and then the map passed to SipController::submitProvisioned. busy_ allows one
 * request at a time. Every outcome wipes the password copy, and reply_ lets the destructor cut off
 * a request still running.
 */
#include "ProvisionController.h"

#include "SipController.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QVariantMap>
#include <QXmlStreamReader>

#ifndef TELVANTA_PROVISIONING_URL
#error "TELVANTA_PROVISIONING_URL must be set by the build"
#endif

namespace {

// Overwrites the characters before letting the text go. A text still shared
// with another owner is copied first by Qt, so only our own copy is touched.
void wipe(QString& text)
{
    // Zeroing first means the characters are overwritten rather than just released with the
    // buffer.
    text.fill(QChar(0));
    text.clear();
}

// Any case is accepted: "SDES" or "Mandatory" gives "mandatory" and "OPTIONAL" gives "optional".
// Anything else, including an empty element, gives "disabled".
QString srtpPolicyFor(const QString& mode)
{
    const QString lower = mode.toLower();
    if (lower == QLatin1String("sdes") || lower == QLatin1String("mandatory"))
        return QStringLiteral("mandatory");
    if (lower == QLatin1String("optional"))
        return QStringLiteral("optional");
    return QStringLiteral("disabled");
}

// One element of an account block, read into the result.
void applyAccountElement(QXmlStreamReader& reader, ProvisionResult& result)
{
    const QStringView name = reader.name();
    // An empty `<password/>` keeps the password the user typed, which onReplyFinished put into the
    // result before parsing.
    if (name == QLatin1String("password")) {
        const QString text = reader.readElementText();
        if (!text.isEmpty())
            result.password = text;
    } else if (name == QLatin1String("name")) {
        result.displayName = reader.readElementText();
    } else if (name == QLatin1String("SIP_domain")) {
        result.domain = reader.readElementText();
    } else if (name == QLatin1String("SIP_transport_type")) {
        // "udp" is stored as "UDP", the upper case that the rest of the account code shows.
        result.transport = reader.readElementText().toUpper();
    } else if (name == QLatin1String("SIP_srtp_mode")) {
        result.srtp = srtpPolicyFor(reader.readElementText());
    } else if (name == QLatin1String("allow_manual_edit")) {
        // Only "true", in any case, unlocks editing; "1" or "yes" leave it locked.
        result.allowManualEdit = reader.readElementText().toLower() == QLatin1String("true");
    } else if (name == QLatin1String("reregistration_time")) {
        // A non-number, zero or a negative value keeps the default 600 from ProvisionResult. Base
        // 10 is forced, so "0x10" fails and "3600" gives 3600.
        bool ok = false;
        const int seconds = reader.readElementText().toInt(&ok, 10);
        if (ok && seconds > 0)
            result.registrationExpiry = seconds;
    } else if (name == QLatin1String("SIP_callerId")) {
        // Only fills an empty name. Because `name` always overwrites, `<name>` wins over
        // `SIP_callerId` whichever comes first.
        const QString text = reader.readElementText();
        if (result.displayName.isEmpty())
            result.displayName = text;
    } else if (name == QLatin1String("chat_enabled")) {
        // "true" or "1", in any case, turns chat on. A present element with other text turns it
        // off, and an absent one keeps the default of on.
        const QString text = reader.readElementText().toLower();
        result.chatEnabled = text == QLatin1String("true") || text == QLatin1String("1");
    }
    // Anything else is skipped here; its children are read on as elements.
}

} // namespace

ProvisionController::ProvisionController(SipController* sipController, QObject* parent)
    : QObject(parent)
    , sipController_(sipController)
    , transferTimeout_(QNetworkRequest::DefaultTransferTimeoutConstant)
{
}

ProvisionController::~ProvisionController()
{
    // Members go before QObject's own teardown: make sure a request still
    // under way cannot call back into a half-destroyed controller.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // A controller destroyed during a request still holds the typed password; wipe it too.
    wipePassword();
}

QString ProvisionController::defaultProvisioningUrl()
{
    return QStringLiteral(TELVANTA_PROVISIONING_URL);
}

void ProvisionController::setProvisioningUrl(const QString& url)
{
    // Setting the same URL again sends no change signal.
    if (url == provisioningUrl_)
        return;
    provisioningUrl_ = url;
    emit provisioningUrlChanged();
}

void ProvisionController::setTransferTimeout(std::chrono::milliseconds timeout)
{
    transferTimeout_ = timeout;
}

void ProvisionController::trustCaCertificates(const QList<QSslCertificate>& certificates)
{
    extraCaCertificates_ = certificates;
}

// Emits even when the value is unchanged, so each call is announced to QML.
void ProvisionController::setBusy(bool busy)
{
    busy_ = busy;
    emit busyChanged();
}

void ProvisionController::wipePassword()
{
    wipe(password_);
}

void ProvisionController::provision(const QString& username, const QString& password)
{
    // A second call during a request is ignored without an error; the first request's credentials
    // stay in use.
    if (busy_)
        return;
    // Busy is never raised on this path, so the form can be submitted again at once.
    if (provisioningUrl_.isEmpty()) {
        error_ = QStringLiteral("No provisioning URL configured");
        emit errorChanged();
        return;
    }

    // The old error is cleared before busy goes up, so the screen never shows a stale error while
    // waiting.
    error_.clear();
    emit errorChanged();
    setBusy(true);

    username_ = username;
    // A copy of our own, so that wiping it overwrites these very characters.
    password_ = QString(password.constData(), password.size());

    const QUrl url(provisioningUrl_, QUrl::TolerantMode);
    if (url.scheme().toLower() != QLatin1String("https")) {
        wipePassword();
        error_ = QStringLiteral("Provisioning URL must use HTTPS");
        emit errorChanged();
        setBusy(false);
        return;
    }

    // Only the host is logged, so the path and query never reach the log.
    qInfo() << "[Provision] Fetching config from" << url.host(QUrl::FullyDecoded);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Telvanta/1.0"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The body carries the password: a redirect may only lead to the same
    // scheme, host and port, so it never goes to another server or over HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A server that accepts the connection and then says nothing must not
    // keep the set-up screen waiting for ever.
    request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
    // The extra certificates are added to the request's own TLS settings; with none, the request
    // keeps its default configuration.
    if (!extraCaCertificates_.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(extraCaCertificates_);
        request.setSslConfiguration(tls);
    }

    // Percent-encoding stops a '&' or '=' in the credentials from splitting the form: the password
    // "p&q=1" is sent as "p%26q%3D1".
    const QByteArray body = QByteArrayLiteral("username=") + QUrl::toPercentEncoding(username_)
        + QByteArrayLiteral("&password=") + QUrl::toPercentEncoding(password_);
    // reply_ is a QPointer, so it becomes null by itself once the reply is deleted.
    reply_ = network_.post(request, body);
    connect(reply_.data(), &QNetworkReply::finished, this, &ProvisionController::onReplyFinished, Qt::DirectConnection);
}

void ProvisionController::onReplyFinished()
{
    // Null when the slot is called other than from a reply's signal; nothing is done then.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // Deferred deletion keeps the reply readable for the rest of this method.
    reply->deleteLater();
    if (reply == reply_)
        reply_.clear();
    // Busy drops before the outcome is handled, so a slot on errorChanged may call provision
    // again.
    setBusy(false);

    if (reply->error() != QNetworkReply::NoError) {
        wipePassword();
        // Nothing here cancels a request but the transfer timeout, which Qt
        // reports as "Operation canceled".
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("Request timed out")
            : reply->errorString();
        error_ = QStringLiteral("Network error: ") + reason;
        qWarning() << "[Provision]" << error_;
        emit errorChanged();
        return;
    }

    const QByteArray body = reply->readAll();
    QString serverError;
    // An `error` element anywhere in the reply wins, even over an account block in the same reply.
    // An empty or nested error gets a generic text.
    if (findServerError(body, &serverError)) {
        wipePassword();
        error_ = serverError.isEmpty() ? QStringLiteral("Provisioning failed") : serverError;
        qWarning() << "[Provision] Server error:" << error_;
        emit errorChanged();
        return;
    }

    // Seeded with what the user typed; the reply may replace the password and supplies everything
    // else.
    ProvisionResult result;
    result.username = username_;
    result.password = password_;
    if (!parseReply(body, result)) {
        wipe(result.password);
        wipePassword();
        // error_ was cleared when the request started, so a non-empty one here is parseReply's own
        // message.
        if (error_.isEmpty())
            error_ = QStringLiteral("Failed to parse provisioning response");
        emit errorChanged();
        return;
    }

    qInfo() << "[Provision] Success — domain:" << result.domain << "transport:" << result.transport
            << "srtp:" << result.srtp;
    // submitProvisioned creates the account within this call, but its registration result is
    // posted to a later turn of the event loop. The status read below is therefore 0 after a
    // created account and -1 for an invalid record or a failed creation. provisioningSucceeded
    // means the account was created, not that it registered.
    submitAccount(result);
    wipe(result.password);
    wipePassword();

    // SipController reports a refused account, or one the engine would not
    // create, with a negative status and says why in its status line.
    if (!sipController_ || sipController_->registrationStatus() < 0) {
        error_ = sipController_ ? sipController_->statusText() : QStringLiteral("Provisioning failed");
        qWarning() << "[Provision]" << error_;
        emit errorChanged();
        return;
    }
    emit provisioningSucceeded();
}

// Scans the whole document for the first element named `error`, at any depth. If the XML breaks
// before one is found, it returns false and parseReply reports the parse error.
bool ProvisionController::findServerError(const QByteArray& body, QString* message)
{
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("error")) {
            const QString text = reader.readElementText();
            // An error element holding other elements has no text to show.
            *message = reader.hasError() ? QString() : text;
            return true;
        }
    }
    return false;
}

// inAccount stays set until `</account>`, so nested elements are applied too. With several account
// blocks, later values overwrite earlier ones, apart from the empty-password and caller-ID rules.
// A parse error after a partial read discards the result.
bool ProvisionController::parseReply(const QByteArray& body, ProvisionResult& result)
{
    QXmlStreamReader reader(body);
    bool inAccount = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("account"))
                inAccount = true;
            else if (inAccount)
                applyAccountElement(reader, result);
        } else if (reader.isEndElement() && reader.name() == QLatin1String("account")) {
            inAccount = false;
        }
    }

    if (reader.hasError()) {
        error_ = QStringLiteral("XML parse error: ") + reader.errorString();
        qWarning() << "[Provision]" << error_;
        return false;
    }
    // The domain is the one required field; every other field keeps its ProvisionResult default
    // when absent.
    if (result.domain.isEmpty()) {
        error_ = QStringLiteral("Provisioning response missing SIP domain");
        return false;
    }
    return true;
}

void ProvisionController::submitAccount(const ProvisionResult& result)
{
    // Without a SipController nothing is sent, and onReplyFinished then reports "Provisioning
    // failed".
    if (!sipController_)
        return;
    // The reply carries no outbound proxy or authentication name, so both go empty.
    QVariantMap account {
        { QStringLiteral("server"), result.domain },
        { QStringLiteral("username"), result.username },
        { QStringLiteral("password"), result.password },
        { QStringLiteral("displayName"), result.displayName },
        { QStringLiteral("transport"), result.transport },
        { QStringLiteral("outboundProxy"), QString() },
        { QStringLiteral("authUsername"), QString() },
        { QStringLiteral("registrationExpiry"), result.registrationExpiry },
        { QStringLiteral("srtpPolicy"), result.srtp },
        { QStringLiteral("provisioned"), true },
        { QStringLiteral("allowManualEdit"), result.allowManualEdit },
        { QStringLiteral("chatEnabled"), result.chatEnabled },
    };
    sipController_->submitProvisioned(account);
}
