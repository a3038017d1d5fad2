#pragma once

#include "Caller.h"
#include "LogFollower.h"

#include <map>
#include <memory>
#include <string>

namespace testsupport {
class PeerProcess;
class X11Probe;
} // namespace testsupport

namespace bench {

// The telvanta executable on an X server, its account saved in the user
// folders of this process's environment and registering at `server`. It is
// driven with real clicks: the number once on the dial screen's keys, then
// for every call the dial screen's call button and the call screen's hang-up
// button. It learns where they are from its own report (TELVANTA_REPORT_ITEMS)
// and follows its calls through its log.
class TelvantaCaller : public Caller {
public:
    TelvantaCaller(const std::string& display, const std::string& server, const std::string& logDir);
    ~TelvantaCaller() override;

    // Saves the account, starts the program, waits for its window and its
    // registration, and enters `number` with the keys.
    bool start(const std::string& number);

    const char* name() const override { return "Telvanta"; }
    pid_t pid() const override;
    bool placeCall() override;
    bool endCall() override;

private:
    struct Item {
        bool shown = false;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    void readLog();
    template <typename Condition>
    bool waitFor(Condition condition, const std::string& what);
    bool click(const std::string& item);
    bool fail(const std::string& what);

    std::string display_;
    std::string server_;
    std::string logPath_;
    std::string number_;
    std::unique_ptr<testsupport::PeerProcess> process_;
    std::unique_ptr<testsupport::X11Probe> probe_;
    unsigned long window_ = 0;
    LogFollower log_;
    size_t itemLinesRead_ = 0;
    std::map<std::string, Item> items_;
    int callsPlaced_ = 0;
};

} // namespace bench
