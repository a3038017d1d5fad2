/*
 * Drives the telvanta executable by clicking items at the screen positions the program itself
 * logs, and follows each step through that same log. readLog turns "[ItemGeometry]" lines into a
 * map from item name to shown flag and rectangle, where the latest line for a name wins. waitFor
 * rereads the log every 2 ms until a condition holds, 20 s pass or the process exits. start must
 * succeed before placeCall and endCall, which alternate; call n counts as connected at the n-th
 * confirmed state line.
 */
#include "TelvantaCaller.h"

#include "PeerProcess.h"
#include "SavedAccount.h"
#include "X11Probe.h"
#include "XPointer.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace bench {

namespace {

constexpr std::chrono::seconds kStartTimeout(60);
constexpr std::chrono::seconds kStepTimeout(20);
// Longer than Qt's double-click interval: two clicks on one key stay two digits.
constexpr std::chrono::milliseconds kBetweenKeys(600);

const char* const kItemPrefix = "[ItemGeometry] ";
const char* const kConfirmed = "[CallController] State: \"confirmed\"";
const char* const kDisconnected = "[CallController] State: \"disconnected\"";

// The items the benchmark clicks or waits on. The keypad's keys are named in
// the call screen's tone pad too.
std::string reportedItems()
{
    std::string names = "dialButton,hangupButton,activeCallScreen";
    // Thirteen names in all: the three fixed items and the ten keypad keys, separated by commas.
    for (char digit = '0'; digit <= '9'; ++digit)
        names += std::string(",dialpadScreen/key") + digit;
    return names;
}

} // namespace

TelvantaCaller::TelvantaCaller(const std::string& display, const std::string& server, const std::string& logDir)
    : display_(display)
    , server_(server)
    , logPath_(logDir + "/telvanta.log")
    , log_(logPath_)
{
}

TelvantaCaller::~TelvantaCaller()
{
    // Closed as a window manager closes it: it unregisters and ends.
    if (process_ && probe_ && window_ && probe_->requestClose(window_))
        process_->waitForExit(std::chrono::seconds(15));
}

pid_t TelvantaCaller::pid() const
{
    return process_ ? process_->pid() : -1;
}

void TelvantaCaller::readLog()
{
    log_.update();
    const std::vector<std::string>& lines = log_.lines();
    // itemLinesRead_ is this class's own position in the log's lines, separate from the
    // LogFollower's needle counters, so each geometry line is parsed once.
    for (; itemLinesRead_ < lines.size(); ++itemLinesRead_) {
        const std::string& line = lines[itemLinesRead_];
        const size_t at = line.find(kItemPrefix);
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + std::char_traits<char>::length(kItemPrefix)));
        std::string name;
        std::string state;
        fields >> name >> state;
        Item item;
        item.shown = state == "shown";
        // Only a shown item carries a position and size; any other state leaves them at zero.
        if (item.shown)
            fields >> item.x >> item.y >> item.width >> item.height;
        items_[name] = item;
    }
}

template <typename Condition>
bool TelvantaCaller::waitFor(Condition condition, const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    while (true) {
        readLog();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline || process_->waitForExit(std::chrono::milliseconds(0)) >= 0)
            return fail(what);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool TelvantaCaller::fail(const std::string& what)
{
    readLog();
    failure_ = "Telvanta: " + what + " (log " + logPath_ + "):\n" + log_.tail();
    return false;
}

bool TelvantaCaller::click(const std::string& name)
{
    const auto found = items_.find(name);
    if (found == items_.end() || !found->second.shown)
        return fail(name + " is not shown");
    // No window manager: the window's own place on the screen.
    const testsupport::X11Probe::Rect window = probe_->geometry(window_);
    const Item& item = found->second;
    // Clicks the item's centre: for a window at (100, 50) and an item at (10, 20) sized 80 by 40,
    // the click lands at (150, 90).
    if (!clickAt(window.x + item.x + item.width / 2, window.y + item.y + item.height / 2))
        return fail("xdotool could not click " + name);
    return true;
}

bool TelvantaCaller::start(const std::string& number)
{
    number_ = number;
    if (!testsupport::saveAccount(server_, QStringLiteral("1000")))
        return fail("the account could not be saved");
    // The variable is in this process's environment only while the program is being created, so
    // later children spawned with environ, such as xdotool, do not see it.
    setenv("TELVANTA_REPORT_ITEMS", reportedItems().c_str(), 1);
    process_ = std::make_unique<testsupport::PeerProcess>(std::vector<std::string> { TELVANTA_EXECUTABLE }, logPath_);
    unsetenv("TELVANTA_REPORT_ITEMS");
    probe_ = std::make_unique<testsupport::X11Probe>(display_);

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // Polls every 10 ms for up to 60 s until a top-level window titled "Telvanta" exists and is
    // viewable; a zero from findTopLevel means none yet.
    while (!(window_ = probe_->findTopLevel("Telvanta")) || !probe_->isViewable(window_)) {
        if (std::chrono::steady_clock::now() > deadline || process_->waitForExit(std::chrono::milliseconds(0)) >= 0)
            return fail("no window");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!waitFor([&] { return log_.count("registration success, status=200") > 0; }, "did not register")
        || !waitFor([&] { return items_["dialButton"].shown; }, "no dial screen"))
        return false;

    for (char digit : number) {
        if (!click(std::string("dialpadScreen/key") + digit))
            return false;
        std::this_thread::sleep_for(kBetweenKeys);
    }
    return true;
}

bool TelvantaCaller::placeCall()
{
    if (!click("dialButton"))
        return false;
    const int placed = ++callsPlaced_;
    if (!waitFor([&] { return log_.count(kConfirmed) >= placed && items_["hangupButton"].shown; },
                 "call " + std::to_string(placed) + " did not connect"))
        return false;
    // The keys entered the number: the first call went to it.
    if (placed == 1 && log_.count("Making call to: \"sip:" + number_ + "@" + server_ + "\"") != 1)
        return fail("the first call did not go to " + number_);
    return true;
}

bool TelvantaCaller::endCall()
{
    if (!click("hangupButton"))
        return false;
    // Ending needs both this call's disconnected state line and the call screen reported hidden,
    // so the next click finds the dial screen again.
    return waitFor([&] { return log_.count(kDisconnected) >= callsPlaced_ && !items_["activeCallScreen"].shown; },
                   "call " + std::to_string(callsPlaced_) + " did not end");
}

} // namespace bench
