#pragma once

// Pieces shared by the end-to-end tests of the calling and messaging screens:
// the local PBX that the saved account registers with, the engine's own SIP
// address (the App runs in the test's process), waiting on a peer's log while
// the window keeps running, a local HTTP listener
// that notices any fetch, the check that a text is laid out as the characters
// it holds.

#include "AppHarness.h"
#include "SippPeer.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace calling {

constexpr int kCallTimeoutMs = 15000;

// Runs the event loop until `condition` holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kCallTimeoutMs);

// sipp as the account's server (tests/sipp/pbx_*.xml): registrar, and the
// party that every number dialled at the server reaches. It serves a whole
// test (several registrations and calls) and is stopped with the test.
std::unique_ptr<testsupport::SippPeer> startPbx(const std::string& scenario,
                                                const std::map<std::string, std::string>& keys = {});

// Starts the program with the account saved for `pbx` and waits until it has
// registered and shows the dial screen.
bool startRegistered(testsupport::AppHarness& harness, const testsupport::SippPeer& pbx);

// The address at which peers reach the account.
std::string ownUri();

// Whether the peer's output holds `needle`, waiting for it while the window runs.
bool waitForOutput(const std::function<std::string()>& output, const std::string& needle,
                   int timeoutMs = kCallTimeoutMs);

// Whether the microphone (the sound device's slot) feeds the call's audio on
// pjsua's conference bridge: what mute cuts.
bool microphoneReachesCall(int callId);
// pjsua's media status of the call (PJSUA_CALL_MEDIA_*), -1 for none.
int callMediaStatus(int callId);

// The window's item of that objectName, if it is shown: a delegate's items
// are looked up afresh, since a model's reset rebuilds them.
QQuickItem* shownItem(testsupport::AppHarness& harness, const QString& objectName);
QString shownText(testsupport::AppHarness& harness, const QString& objectName);
// The texts of every shown item of that objectName, in the order of the
// window's item tree.
QStringList shownTexts(testsupport::AppHarness& harness, const QString& objectName);
// The first shown item of that objectName whose text holds `part`.
QQuickItem* shownItemHolding(testsupport::AppHarness& harness, const QString& objectName, const QString& part);

// Empty when the Text item shows its text as plain text and lays it out as
// the characters it holds (rich text would turn tags into images and
// formatting); else what is wrong.
QString plainTextProblem(QObject* text);

// Where the colour bars lie inside the window's video item: the renderer's
// picture fitted into the item, as the item paints it.
QRect videoPicture(testsupport::AppHarness& harness);

// An HTTP listener on 127.0.0.1 that counts connections and keeps the path
// of every request; it answers 404. Nothing of the program may reach it.
class HttpProbe : public QObject {
public:
    HttpProbe();
    bool listening() const { return server_.isListening(); }
    QString url(const QString& path) const;
    int connections() const { return connections_; }
    QStringList paths() const { return paths_; }

private:
    QTcpServer server_;
    int connections_ = 0;
    QStringList paths_;
};

} // namespace calling
