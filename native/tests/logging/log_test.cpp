#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "logging/log.hpp"

namespace tessary::log {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogLine, IsDateTimeLevelTargetInUtc) {
    struct Case {
        std::int64_t seconds;
        Level level;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{
             {1769850902, Level::Info, "[2026-01-31][09:15:02][INFO][app_lib] FM Tessary v1.16.0 started"},
             {0, Level::Error, "[1970-01-01][00:00:00][ERROR][app_lib] FM Tessary v1.16.0 started"},
             {951782400 + 86399, Level::Warn,
              "[2000-02-29][23:59:59][WARN][app_lib] FM Tessary v1.16.0 started"},
         }) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format_line(c.seconds, c.level, "app_lib", "FM Tessary v1.16.0 started"), c.expected);
    }
}

TEST(LogLine, IsUtcWhateverTheTimeZone) {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(format_line(0, Level::Info, "t", "m"), "[1970-01-01][00:00:00][INFO][t] m");
    unsetenv("TZ");
    tzset();
}

TEST(Log, DebugAndTraceReachNoTarget) {
    testkit::TempDir dir;
    testkit::LogCapture capture(dir.path());
    debug("app_lib", "hidden {}", 1);
    write(Level::Trace, "app_lib", "hidden too");
    info("app_lib::commands", "shown");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].line.ends_with("[INFO][app_lib::commands] shown"));
    EXPECT_EQ(page_level(records[0].level), 3);
    auto file = read_file(dir.path() / "diredirid.oze");
    EXPECT_EQ(file.find("hidden"), std::string::npos);
    EXPECT_NE(file.find("shown\n"), std::string::npos);
}

TEST(Log, MultiLineMessageContinuesOnFurtherLines) {
    testkit::TempDir dir;
    testkit::LogCapture capture(dir.path());
    error("app_lib::panic_log", "[panic] panicked at a.rs:1:2:\nboom");
    auto file = read_file(dir.path() / "diredirid.oze");
    EXPECT_TRUE(file.ends_with("][ERROR][app_lib::panic_log] [panic] panicked at a.rs:1:2:\nboom\n")) << file;
}

TEST(LogFile, RecordThatWouldPassTheLimitStartsTheFileAfresh) {
    testkit::TempDir dir;
    auto file = dir.path() / "diredirid.oze";
    testkit::LogCapture capture(dir.path());
    std::string filler(999, 'x');
    // Each line is 30 bytes of prefix ("[YYYY-MM-DD][HH:MM:SS][INFO][t] ") plus the message and a line break.
    std::uintmax_t size = 0;
    int written = 0;
    for (;;) {
        auto before = std::filesystem::file_size(file);
        info("t", "{} {}", written, filler);
        ++written;
        size = std::filesystem::file_size(file);
        if (size < before) break;
        ASSERT_LE(size, MAX_FILE_BYTES);
    }
    auto content = read_file(file);
    EXPECT_TRUE(content.starts_with("[")) << "the new file starts with the record that did not fit";
    EXPECT_NE(content.find(fmt::format("[INFO][t] {} x", written - 1)), std::string::npos);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    std::size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(LogFile, StartFindingTheFileAtTheLimitStartsItAfresh) {
    struct Case {
        std::uintmax_t existing;
        bool kept;
    };
    for (auto c :
         {Case{MAX_FILE_BYTES - 200, true}, Case{MAX_FILE_BYTES, false}, Case{MAX_FILE_BYTES + 10, false}}) {
        SCOPED_TRACE(c.existing);
        testkit::TempDir dir;
        auto file = dir.path() / "diredirid.oze";
        {
            std::ofstream out(file, std::ios::binary);
            out << std::string(c.existing, 'o');
        }
        testkit::LogCapture capture(dir.path());
        info("app_lib", "FM Tessary v1.16.0 started");
        auto content = read_file(file);
        EXPECT_EQ(content.starts_with("o"), c.kept) << content.substr(0, 40);
        EXPECT_TRUE(content.ends_with("[INFO][app_lib] FM Tessary v1.16.0 started\n"));
    }
}

TEST(LogFile, AppendsToAnExistingSmallFile) {
    testkit::TempDir dir;
    auto file = dir.path() / "diredirid.oze";
    {
        std::ofstream out(file, std::ios::binary);
        out << "earlier line\n";
    }
    testkit::LogCapture capture(dir.path());
    info("app_lib", "later");
    auto content = read_file(file);
    EXPECT_TRUE(content.starts_with("earlier line\n["));
}

} // namespace
} // namespace tessary::log
