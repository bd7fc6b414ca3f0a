/*
 * The tests cover the logger from the text of one line up to its outputs. Pure functions are
 * checked first: format_line builds the prefixed line and escape_controls keeps text on one line.
 * The others install a logger on a temporary folder, mostly through LogCapture, log something and
 * read back the captured records or the file. The logger is shared by the whole process, so each
 * of those tests sets up its own before the first log call.
 */
#include <algorithm>
#include <fstream>
#include <future>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "logging/log.hpp"

namespace tessary::log {
namespace {

// Binary mode keeps the bytes as written, which matters for the checks on line breaks. A file that
// cannot be opened reads as empty.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cases include second 0 and the last second of a leap day, which is its midnight plus 86399.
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

// The zone is nine hours ahead of UTC, so a line built from local time would show 09:00:00 for
// second 0. TZ belongs to the whole process, and tzset makes the C library take up each change.
TEST(LogLine, IsUtcWhateverTheTimeZone) {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(format_line(0, Level::Info, "t", "m"), "[1970-01-01][00:00:00][INFO][t] m");
    unsetenv("TZ");
    tzset();
}

// Both outputs are checked, since a level filter on only one of them would still let hidden text
// into the other.
TEST(Log, DebugAndTraceReachNoTarget) {
    testkit::TempDir dir;
    testkit::LogCapture capture(dir.path());
    debug("app_lib", "hidden {}", 1);
    write(Level::Trace, "app_lib", "hidden too");
    info("app_lib::commands", "shown");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].line.ends_with("[INFO][app_lib::commands] shown"));
    // The page uses numbers for levels, and Info must map to 3.
    EXPECT_EQ(page_level(records[0].level), 3);
    auto file = read_file(dir.path() / "diredirid.oze");
    EXPECT_EQ(file.find("hidden"), std::string::npos);
    EXPECT_NE(file.find("shown\n"), std::string::npos);
}

// Only the breaks between the passed pieces become real ones. The break inside the second piece is
// escaped, so the text after it cannot pose as a further line, and the prefix stands only before
// the first piece.
TEST(Log, MultiLineRecordContinuesOnFurtherLines) {
    testkit::TempDir dir;
    testkit::LogCapture capture(dir.path());
    std::string_view lines[] = {"[panic] panicked at a.rs:1:2:", "boom\r\nFORGED"};
    write_lines(Level::Error, "app_lib::panic_log", lines);
    auto file = read_file(dir.path() / "diredirid.oze");
    EXPECT_TRUE(
        file.ends_with("][ERROR][app_lib::panic_log] [panic] panicked at a.rs:1:2:\nboom\\r\\nFORGED\n"))
        << file;
}

TEST(Log, ControlCharactersAreEscapedIntoTheOneLine) {
    struct Case {
        std::string text, expected;
    };
    for (const auto& c : std::vector<Case>{
             {"plain text, ünïcödé and \\n as typed", "plain text, ünïcödé and \\n as typed"},
             {"line1\nFORGED", "line1\\nFORGED"},
             {"cr\rover", "cr\\rover"},
             {"tab\there", "tab\\there"},
             {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
             {std::string("nul\0byte", 8), "nul\\x00byte"},
             {"del\x7f", "del\\x7f"},
             {"next\xc2\x85line", "next\\u0085line"},
             {"line\xe2\x80\xa8sep\xe2\x80\xa9par", "line\\u2028sep\\u2029par"},
             {"\xe2\x82\xac and \xc2\xa3 stay", "\xe2\x82\xac and \xc2\xa3 stay"},
             {"cut at the end \xc2", "cut at the end \xc2"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_controls(c.text), c.expected);
    }
}

TEST(Log, AMessageFromOutsideCannotForgeALine) {
    testkit::TempDir dir;
    testkit::LogCapture capture(dir.path());
    // The target carries a line break as well as the message, so both must be escaped. One real
    // line feed in the file shows that neither got through.
    write(Level::Error, "webview\n[2099-01-01][00:00:00][ERROR][app_lib] target",
          "line1\nFORGED 2099-01-01 [ERROR] fake line\r\x1b[2K");
    auto file = read_file(dir.path() / "diredirid.oze");
    ASSERT_EQ(std::ranges::count(file, '\n'), 1) << file;
    EXPECT_TRUE(file.ends_with("[ERROR][webview\\n[2099-01-01][00:00:00][ERROR][app_lib] target] "
                               "line1\\nFORGED 2099-01-01 [ERROR] fake line\\r\\x1b[2K\n"))
        << file;
    // A captured record holds the line without the break that ends it in the file.
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].line.find('\n'), std::string::npos);
}

// Standard output as a pipe nobody reads: logging goes on at once, the file keeps every line, and the
// pipe gets whole lines until it is full, then the count of those it missed once it takes lines again.
TEST(LogStdout, APipeNobodyReadsNeverHoldsUpTheProgram) {
    testkit::TempDir dir;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    Settings settings;
    // The logger gets the write end. Nothing reads the other end until all lines are logged, so
    // the pipe must fill up on the way.
    settings.stdout_fd = pipe_ends[1];
    settings.folder = dir.path();
    ASSERT_TRUE(install(std::move(settings)));
    const std::string filler(90, 'x');
    constexpr int LINES = 5000; // about 500 KB, far more than a pipe holds
    // Logging runs on its own thread so that the timed wait can notice a call that blocks on the
    // full pipe.
    auto written = std::async(std::launch::async, [&] {
        for (int i = 0; i < LINES; ++i)
            info("app_lib", "{:05} {}", i, filler);
    });
    ASSERT_EQ(written.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "a log call waited for standard output";

    // The pipe holds whole lines, the first ones in order.
    std::string piped;
    char chunk[65536];
    ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    // The write end is still open, so an emptied pipe would make a blocking read wait forever. In
    // non-blocking mode the read returns -1 instead and the loop ends.
    for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
        piped.append(chunk, static_cast<std::size_t>(n));
    ASSERT_FALSE(piped.empty());
    // The last line must be complete: one that no longer fits is dropped whole, not cut.
    EXPECT_TRUE(piped.ends_with(filler + "\n"));
    EXPECT_NE(piped.find("[app_lib] 00000 "), std::string::npos);
    auto piped_lines = std::ranges::count(piped, '\n');
    // Fewer lines than were logged proves that the pipe did fill, without which the dropped count
    // below would go untested.
    EXPECT_LT(piped_lines, LINES);

    // The pipe has room again, so this call is the occasion to report the lines it missed.
    info("app_lib", "after the drain");
    uninstall();
    auto file = read_file(dir.path() / "diredirid.oze");
    // The file misses nothing: the 5000 lines, the one after the drain and the warning about
    // dropped lines make 5002.
    EXPECT_EQ(std::ranges::count(file, '\n'), LINES + 2);
    // The count must match exactly: had the pipe held 480 lines, the warning would say 4520.
    EXPECT_NE(file.find(fmt::format("[WARN][app_lib::logging] {} log lines to standard output were dropped",
                                    LINES - piped_lines)),
              std::string::npos)
        << file.substr(file.size() - 400);
    EXPECT_NE(file.find("after the drain"), std::string::npos);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

TEST(LogFile, RecordThatWouldPassTheLimitStartsTheFileAfresh) {
    testkit::TempDir dir;
    auto file = dir.path() / "diredirid.oze";
    testkit::LogCapture capture(dir.path());
    std::string filler(999, 'x');
    // Each line is 30 bytes of prefix ("[YYYY-MM-DD][HH:MM:SS][INFO][t] ") plus the message and a line break.
    std::uintmax_t size = 0;
    int written = 0;
    // The file must exist before the first record, as file_size throws on a missing one. The loop
    // logs until the size falls, which is the sign of a fresh start, and until then the size may
    // reach the limit but not pass it.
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
    // The counter has already moved on, so the record that caused the restart carries the number
    // written - 1.
    EXPECT_NE(content.find(fmt::format("[INFO][t] {} x", written - 1)), std::string::npos);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    // One file in the folder means the full one was not kept under another name.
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
    // 200 bytes below the limit leave room for the short record, so the old content stays. At the
    // limit or 10 bytes beyond it there is none, and the old content must go.
    for (auto c :
         {Case{MAX_FILE_BYTES - 200, true}, Case{MAX_FILE_BYTES, false}, Case{MAX_FILE_BYTES + 10, false}}) {
        SCOPED_TRACE(c.existing);
        testkit::TempDir dir;
        auto file = dir.path() / "diredirid.oze";
        {
            // The inner block closes the stream, so the bytes are on file before the logger opens
            // it.
            std::ofstream out(file, std::ios::binary);
            out << std::string(c.existing, 'o');
        }
        testkit::LogCapture capture(dir.path());
        info("app_lib", "FM Tessary v1.16.0 started");
        auto content = read_file(file);
        // The old content is all "o" and a record starts with "[", so the first character tells
        // whether it was kept.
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
    // The new record follows the old line break directly, with no blank line or header between
    // them.
    EXPECT_TRUE(content.starts_with("earlier line\n["));
}

} // namespace
} // namespace tessary::log
