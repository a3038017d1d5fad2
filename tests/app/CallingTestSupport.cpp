/*
 * Helpers for the calling tests: they start the sipp PBX and the program already registered to it,
 * wait by polling while Qt's event loop runs, and ask pjsua directly about a live call's media.
 * They also find visible QML items and their text, check that a text is laid out as plain
 * characters, and work out where the video picture sits in the grabbed window. HttpProbe is a
 * small loopback server that records each request path and answers every request with 404.
 */
#include "CallingTestSupport.h"

#include "PjsuaProbe.h"
#include "SavedAccount.h"
#include "SipController.h"
#include "VideoRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTcpSocket>
#include <QTest>

#include <pjsua-lib/pjsua.h>

#include <cmath>

using testsupport::AppHarness;
using testsupport::SippPeer;

namespace calling {

// QTest::qWaitFor keeps processing events between checks, so signals and peer traffic go on. It
// returns false if the time runs out first.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

std::unique_ptr<SippPeer> startPbx(const std::string& scenario, const std::map<std::string, std::string>& keys)
{
    // Calls enough for any test, and a lifetime beyond the test's own bound.
    return std::make_unique<SippPeer>(scenario, keys, SippPeer::Transport::Udp, 50, 170);
}

// The account is saved inside the hook given to start, which runs before the program starts; the
// hook's result is kept in `saved`. Success also needs the registration and the Dialpad at stack
// index 0.
bool startRegistered(AppHarness& harness, const SippPeer& pbx)
{
    bool saved = false;
    // A failed start returns before `saved` is looked at.
    if (!harness.start([&] { saved = testsupport::saveAccount(pbx.hostPort()); }))
        return false;
    if (!saved) {
        qWarning("The account could not be saved before the start");
        return false;
    }
    return harness.waitFor(harness.app().sipController(), "registered", true, kCallTimeoutMs)
        && harness.waitFor("screenStack", "currentIndex", 0);
}

std::string ownUri()
{
    // The loopback address at the engine's UDP port, where a peer can call the program without the
    // PBX.
    return "sip:alice@127.0.0.1:" + std::to_string(testsupport::engineUdpPort());
}

bool waitForOutput(const std::function<std::string()>& output, const std::string& needle, int timeoutMs)
{
    // The output is fetched anew on each poll, so text that appears later is found.
    return waitUntil([&] { return output().find(needle) != std::string::npos; }, timeoutMs);
}

bool microphoneReachesCall(int callId)
{
    pjsua_call_info call;
    // A call that pjsua no longer knows gives false.
    if (pjsua_call_get_info(callId, &call) != PJ_SUCCESS)
        return false;
    // Only the first active audio stream decides. Slot 0 is the sound device in pjsua's conference
    // bridge. With no active audio stream, as while the call is held, the answer is false.
    for (unsigned i = 0; i < call.media_cnt; ++i) {
        if (call.media[i].type != PJMEDIA_TYPE_AUDIO || call.media[i].status != PJSUA_CALL_MEDIA_ACTIVE)
            continue;
        return testsupport::bridgeConnects(0, call.media[i].stream.aud.conf_slot);
    }
    return false;
}

int callMediaStatus(int callId)
{
    pjsua_call_info call;
    // -1 stands for a call pjsua cannot report, which matches none of pjsua's media status values.
    return pjsua_call_get_info(callId, &call) == PJ_SUCCESS ? int(call.media_status) : -1;
}

QQuickItem* shownItem(AppHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.item(objectName);
    // A missing item and a hidden one both give null.
    return item && item->isVisible() ? item : nullptr;
}

QString shownText(AppHarness& harness, const QString& objectName)
{
    QQuickItem* item = shownItem(harness, objectName);
    // An empty string when the item is missing or hidden.
    return item ? item->property("text").toString() : QString();
}

namespace {

// Depth-first in child order. A hidden item's whole subtree is skipped.
void collectShown(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found)
{
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == objectName)
        found << item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectShown(child, objectName, found);
}

// Climbs from the content item to the top of its parent chain so that the search covers the whole
// scene. Without a window, the list is empty.
QList<QQuickItem*> shownItems(AppHarness& harness, const QString& objectName)
{
    QList<QQuickItem*> found;
    if (!harness.window())
        return found;
    QQuickItem* root = harness.window()->contentItem();
    while (root && root->parentItem())
        root = root->parentItem();
    collectShown(root, objectName, found);
    return found;
}

} // namespace

// The texts come in the order the items were found in the tree.
QStringList shownTexts(AppHarness& harness, const QString& objectName)
{
    QStringList texts;
    for (QQuickItem* item : shownItems(harness, objectName))
        texts << item->property("text").toString();
    return texts;
}

// The first shown item, in tree order, whose text contains `part`. Null if there is none.
QQuickItem* shownItemHolding(AppHarness& harness, const QString& objectName, const QString& part)
{
    for (QQuickItem* item : shownItems(harness, objectName)) {
        if (item->property("text").toString().contains(part))
            return item;
    }
    return nullptr;
}

// Returns an empty string when the text passes. Otherwise it describes the problem. The widths may
// differ by at most 3: a layout 120 wide for characters that need 130 fails.
QString plainTextProblem(QObject* text)
{
    if (!text)
        return QStringLiteral("no such text");
    const QString shown = text->property("text").toString();
    if (text->property("textFormat").toInt() != Qt::PlainText)
        return QStringLiteral("\"%1\" is not shown as plain text").arg(shown);
    // The unwrapped, unelided width of the laid-out text.
    const qreal laidOut = text->property("implicitWidth").toReal();
    const qreal characters = QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(shown);
    if (std::abs(laidOut - characters) > 3)
        return QStringLiteral("\"%1\" is laid out %2 wide, its characters take %3").arg(shown).arg(laidOut).arg(characters);
    return QString();
}

// Fits the frame into the item's scene rectangle, keeping its aspect ratio, centres it, and scales
// by the pixel ratio to match the grab. An 800x400 item at 0,0 with a 640x480 frame fits at
// 533x400, left 133.5. At ratio 2 it becomes 1066x800 from x 267.
QRect videoPicture(AppHarness& harness)
{
    QQuickItem* item = harness.item(QStringLiteral("videoItem"));
    const QSize frame = VideoRenderer::instance()->currentImage().size();
    // An empty rectangle means there is no item or no frame yet, which the caller treats as no
    // picture.
    if (!item || frame.isEmpty())
        return QRect();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QSize fitted = frame.scaled(area.size().toSize(), Qt::KeepAspectRatio);
    const qreal ratio = harness.window()->devicePixelRatio();
    const QRectF picture(area.left() + (area.width() - fitted.width()) / 2.0,
                         area.top() + (area.height() - fitted.height()) / 2.0, fitted.width(), fitted.height());
    return QRectF(picture.topLeft() * ratio, picture.size() * ratio).toAlignedRect();
}

HttpProbe::HttpProbe()
{
    // Each connection is counted. Its request line gives a path, after which it gets a 404 and is
    // closed.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The socket is the context object, so the handler is dropped along with the socket.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Waits for a complete request line. A partial one stays buffered until the next
                // readyRead.
                if (!socket->canReadLine())
                    return;
                // "GET /path HTTP/1.1"
                const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
                // The second word of the line. A line without one records an empty path.
                paths_ << QString::fromUtf8(request.value(1));
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    // Port 0 lets the system choose a free port, which url reads back.
    server_.listen(QHostAddress::LocalHost, 0);
}

QString HttpProbe::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
}

} // namespace calling
