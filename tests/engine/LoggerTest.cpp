/*
 * Tests the Logger singleton. A parameter table checks which levels are filtered and how each is
 * named, and a regex checks the line format. Further tests cover the per-level wrapper calls, the
 * fallback to standard error when no callback is set, and the fixed-width timestamp. Each test
 * opens a LogCapture and reads back the lines it collected.
 */
#include "Logger.h"
#include "LogCapture.h"
#include "MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <regex>

using namespace orbivoice;
using testsupport::LogCapture;

// One row of the level table: the raw integer level, whether a line should come out, and the
// bracketed name the text should carry.
struct LevelCase {
    int level;
    bool printed;
    const char* name;
};

class LoggerLevels : public ::testing::TestWithParam<LevelCase> { };

TEST_P(LoggerLevels, FiltersAndNamesEachLevel)
{
    const LevelCase c = GetParam();
    LogCapture capture;
    // The cast lets the table push out-of-range values such as -1 and 7 through the public log
    // call.
    Logger::instance().log(static_cast<LogLevel>(c.level), "SipEngine", "hello");
    const auto lines = capture.lines();
    // Exactly one line for a printed level and none for a filtered one, so a duplicated line would
    // also fail.
    ASSERT_EQ(lines.size(), c.printed ? 1u : 0u);
    if (c.printed) {
        EXPECT_EQ(static_cast<int>(lines[0].level), c.level);
        EXPECT_EQ(lines[0].tag, "SipEngine");
        // Only the part after the timestamp is searched for, since the timestamp changes from run
        // to run.
        EXPECT_NE(lines[0].text.find(std::string(" [") + c.name + "] SipEngine: hello"), std::string::npos);
    }
}

// The rows show that -1, 0 and 1 are dropped, 2 to 4 print under their names, and 7 prints as
// UNKNOWN. Only low values are filtered; unknown high ones are not.
INSTANTIATE_TEST_SUITE_P(AllLevels, LoggerLevels,
                         ::testing::Values(LevelCase { -1, false, "" }, LevelCase { 0, false, "VERBOSE" },
                                           LevelCase { 1, false, "DEBUG" }, LevelCase { 2, true, "INFO" },
                                           LevelCase { 3, true, "WARNING" }, LevelCase { 4, true, "ERROR" },
                                           LevelCase { 7, true, "UNKNOWN" }),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             // Generated test names may only hold letters, digits and underscores,
                             // so -1 is spelled minus1.
                             return info.param.level < 0 ? std::string("minus1") : std::to_string(info.param.level);
                         });

TEST(Logger, LineIsTimestampLevelTagAndMessageWithoutNewline)
{
    LogCapture capture;
    Logger::instance().info("SipAccount", "Account created");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The pattern is anchored at both ends, so a trailing newline in the captured text would fail
    // the match.
    const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[INFO\] SipAccount: Account created$)");
    EXPECT_TRUE(std::regex_match(lines[0].text, format)) << lines[0].text;
}

TEST(Logger, WrappersUseTheirLevels)
{
    LogCapture capture;
    // Debug is below the printed threshold, so only the three later calls produce lines.
    Logger::instance().debug("SipAccount", "Account destroyed");
    Logger::instance().info("T", "i");
    Logger::instance().warning("T", "w");
    Logger::instance().error("T", "e");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[2].level, LogLevel::Error);
}

TEST(Logger, WithoutSinkWritesOneLineToStandardError)
{
    // With no callback the logger writes to standard error instead. Unlike the captured text, that
    // output ends in a newline, and the debug line is still filtered.
    Logger::instance().setCallback(nullptr);
    testing::internal::CaptureStderr();
    Logger::instance().info("SipEngine", "to stderr");
    Logger::instance().debug("SipEngine", "dropped");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::regex format(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[INFO\] SipEngine: to stderr\n$)");
    EXPECT_TRUE(std::regex_match(err, format)) << err;
}

TEST(Logger, TimestampHasFixedWidthMilliseconds)
{
    const std::string stamp = Logger::timestamp();
    // 23 characters: a 10-character date, a space, an 8-character time, a dot and 3 millisecond
    // digits, so milliseconds must be zero-padded.
    ASSERT_EQ(stamp.size(), 23u);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})")));
}
