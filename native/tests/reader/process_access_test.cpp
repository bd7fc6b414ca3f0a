/*
 * Tests finding a running game, choosing among several, and reading its start time, modules and
 * memory, using real Linux processes. Many tests start a copy of the sleep program under a chosen
 * file name and first argument, while others fork or inspect the test program itself, and then
 * question the reader by process id. Where a log line is part of the expected behaviour, it is
 * captured and compared word for word. A child must have finished its exec before it is queried,
 * and must be killed and reaped before its absence can be observed.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "compat/availability.hpp"
#include "compat/harvest_folder.hpp"
#include "platform/process_list.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace process_access_test {

namespace compat = tessary::compat;
namespace reader = tessary::reader;
namespace testkit = tessary::testkit;
using Majors = std::vector<std::pair<std::uint32_t, std::optional<std::uint16_t>>>;

namespace {

// A child process that runs the program at `path` with the given first argument and further arguments;
// killed and reaped when the object goes.
class SleepingChild {
public:
    // Returns only once the child has left the forked copy of this program. Both pipe ends are
    // close-on-exec, so a successful exec closes the child's write end, and a failed one closes it
    // through _exit. If the pipe or the fork fails, pid_ stays negative and there is no child. The
    // default argument lets sleep end by itself after 600 seconds should nobody kill it.
    SleepingChild(const std::filesystem::path& path, const std::string& argv0,
                  std::vector<std::string> rest = {"600"}) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        // The array is built before the fork, so the child has nothing left to do but exec or
        // exit. Its pointers borrow from argv0 and rest, which outlive the call.
        std::vector<const char*> argv{argv0.c_str()};
        for (const auto& argument : rest)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            execv(path.c_str(), const_cast<char* const*>(argv.data()));
            // Leaves without running exit handlers or flushing output buffers inherited from the
            // test program, which would otherwise act twice.
            _exit(127);
        }
        // The parent must drop its own write end, or the read below would never see the end of the
        // pipe and would wait forever.
        close(ready[1]);
        // The pipe closes on a successful exec, so once it reads empty /proc shows the new program.
        char byte;
        while (read(ready[0], &byte, 1) > 0) {
        }
        close(ready[0]);
    }
    ~SleepingChild() { stop(); }
    // Can be called repeatedly; the destructor calls it again. Reaping matters as much as killing,
    // since an unreaped child keeps its entry in /proc. The id is forgotten at the end, so copy
    // pid() first if it is needed later.
    void stop() {
        // A call to kill with -1 would signal every process the user may signal, so a child that
        // never started must stop here.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
};

// A copy of the sleep program under the given file name in the folder.
std::filesystem::path program_named(const std::filesystem::path& folder, const std::string& name) {
    auto path = folder / name;
    // A real copy is needed because the executable link in /proc shows the resolved file, and a
    // symbolic link would lead back to sleep. The copy throws if the target exists, so a name can
    // be made only once per folder.
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

bool contains(const std::vector<std::uint32_t>& pids, std::uint32_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

} // namespace

// The whole name has to match apart from letter case. Extra text before or after it, a shortened
// name and an empty one are refused.
TEST(GameExecutable, MatchesFmExeInAnyLetterCase) {
    for (const char* name : {"fm.exe", "FM.EXE", "Fm.Exe"})
        EXPECT_TRUE(reader::is_game_executable(name)) << name;
    for (const char* name : {"fm.exe.bak", "xfm.exe", "fm.ex", "fm", ""})
        EXPECT_FALSE(reader::is_game_executable(name)) << name;
}

// The first argument decides, not the file that runs: sleep started as a Windows path is listed,
// while a file named fm.exe started as "game" is not. Backslashes therefore have to count as path
// separators on Linux too.
TEST(GameProcessList, KnowsTheGameByTheFileNameOfItsFirstArgument) {
    testkit::TempDir folder;
    // /bin is often a link to /usr/bin, and the expected image path is the resolved one.
    auto sleep = std::filesystem::canonical("/bin/sleep").string();
    auto copy = [&](const std::string& name) { return program_named(folder.path(), name).string(); };
    struct Case {
        const char* label;
        std::string program;
        std::string argv0;
        bool listed;
        std::string image_path;
    };
    // Order matters: the fourth case reuses the fm.exe that the first case created, because
    // copying it a second time would throw.
    std::vector<Case> cases{
        {"a program named fm.exe", copy("fm.exe"), "fm.exe", true, (folder.path() / "fm.exe").string()},
        {"another program started as a Windows path", sleep, "C:\\Games\\FM\\fm.exe", true, sleep},
        {"a loader started as a capitalised Windows path", copy("wine64-preloader"),
         "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Football Manager 26\\Fm.Exe", true,
         (folder.path() / "wine64-preloader").string()},
        {"fm.exe started under another name", (folder.path() / "fm.exe").string(), "game", false, ""},
        {"a backup", copy("fm.exe.bak"), "fm.exe.bak", false, ""},
        {"a longer name", copy("xfm.exe"), "/opt/xfm.exe", false, ""},
    };
    // Held by pointer so that a growing vector never copies a SleepingChild; destroying such a
    // copy would kill the process the original still refers to.
    std::vector<std::unique_ptr<SleepingChild>> children;
    for (const auto& c : cases)
        children.push_back(std::make_unique<SleepingChild>(c.program, c.argv0));

    auto pids = reader::list_game_processes();
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_FALSE(contains(pids, static_cast<std::uint32_t>(getpid())));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(contains(pids, children[i]->pid()), cases[i].listed);
        // For listed processes, the image path must be the file that was really executed, not the
        // first argument. The sleep case therefore expects the path of sleep rather than the
        // Windows path.
        if (cases[i].listed) {
            EXPECT_EQ(reader::process_image_path(children[i]->pid()), cases[i].image_path);
        }
    }

    children.front()->stop();
    EXPECT_FALSE(contains(reader::list_game_processes(), children.front()->pid()));
    EXPECT_EQ(reader::process_image_path(children.front()->pid()), std::nullopt);
}

TEST(GameProcessList, TakesTheImagePathFromTheMappedGameFileUnderALoader) {
    // The dynamic loader started by hand plays the Wine loader: its own file is the executable link, the
    // program it loads is mapped beside it, and the first argument names the program Windows-style.
    const std::filesystem::path loader = "/lib64/ld-linux-x86-64.so.2";
    if (!std::filesystem::exists(loader)) GTEST_SKIP() << "no dynamic loader at " << loader;
    testkit::TempDir folder;
    // The file is FM.EXE while the first argument says fm.exe, so finding the mapping requires a
    // comparison that ignores letter case.
    auto game = program_named(folder.path(), "FM.EXE");
    SleepingChild child(loader, "Z:\\games\\fm.exe", {game.string(), "600"});
    // No waiting is needed here, since the first argument is already in place when the exec
    // completes.
    EXPECT_TRUE(contains(reader::list_game_processes(), child.pid()));
    // The exec only starts the loader; it maps the program a moment later, so wait for that mapping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends on a match or after ten seconds. The check after the loop asks once more, so a timeout
    // shows up as an ordinary failure with both paths.
    while (reader::process_image_path(child.pid()) != game.string() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(reader::process_image_path(child.pid()), game.string());
}

TEST(ProcessStartTime, IsTheCreationTimeIn100NanosecondsSince1601) {
    testkit::TempDir folder;
    auto now = [] {
        auto since_1970 = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        // The constant is the span from 1601 to 1970 in units of 100 nanoseconds, and a second
        // holds 10,000,000 of them. One second after the start of 1970 is thus 116444736010000000.
        return 116444736000000000ull + static_cast<std::uint64_t>(since_1970) * 10'000'000ull;
    };
    auto before = now();
    SleepingChild child("/bin/sleep", "sleep");
    auto started = reader::process_start_time(child.pid());
    ASSERT_TRUE(started.has_value());
    // The boot time is kept in whole seconds and the tick count in hundredths, so the start time is only
    // as close as that; the margin still catches a wrong unit or epoch by far.
    const std::uint64_t margin = 300ull * 10'000'000ull;
    EXPECT_GT(*started + margin, before);
    EXPECT_LT(*started, now() + margin);
    // A second query must give exactly the same number, so the result may not drift with the
    // current clock.
    EXPECT_EQ(reader::process_start_time(child.pid()), started);
    child.stop();
    EXPECT_EQ(reader::process_start_time(child.pid()), std::nullopt);
}

// g++ 12 reports the optional texts of the case table as maybe uninitialised where it destroys the
// table (GCC bug 80635). The report falls on the test's closing brace, so it is silenced for the test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(HarvestFolder, LiesBesideAReadableFm26GameOnly) {
    // The folder path comes from the directory of the running image, here the temporary folder
    // plus FM26Tessary. The cases below query the same live process with other identities, so a
    // refusal can only come from the identity.
    testkit::TempDir folder;
    SleepingChild game(program_named(folder.path(), "fm.exe"), "fm.exe");
    namespace compat = tessary::compat;
    compat::GameIdentity fm26{
        compat::EditionId::Fm26,          26,  "26.1.0", compat::IdentitySource::VersionResource,
        compat::SupportStatus::Supported, true};
    // Settles the premise first: if memory reading were unavailable for this identity, the next
    // check would fail for an unrelated reason.
    ASSERT_TRUE(compat::capability_availability(fm26, compat::Capability::MemoryRead).available);
    EXPECT_EQ(compat::fm_tessary_dir_of(game.pid(), fm26), (folder.path() / "FM26Tessary").string());

    struct Case {
        const char* label;
        compat::GameIdentity identity;
        std::string log;
    };
    // The last case has the right edition but an unsupported version, which shows that the edition
    // alone is not enough. A default identity has no version text and is logged as Unknown None.
    for (const auto& c : {
             Case{"FM27",
                  {compat::EditionId::Fm27, 27, "27.0.0+2486695", compat::IdentitySource::VersionResource,
                   compat::SupportStatus::Supported, true},
                  "Fm27 Some(\"27.0.0+2486695\")"},
             Case{"unreadable version", {}, "Unknown None"},
             Case{"FM26 of an unsupported version",
                  {compat::EditionId::Fm26, 26, "26.0.0", compat::IdentitySource::VersionResource,
                   compat::SupportStatus::UnsupportedVersion, false},
                  "Fm26 Some(\"26.0.0\")"},
         }) {
        SCOPED_TRACE(c.label);
        // A fresh capture per case makes the count of one line apply to that case alone.
        testkit::LogCapture capture;
        EXPECT_EQ(compat::fm_tessary_dir_of(game.pid(), c.identity), std::nullopt);
        auto lines = capture.lines_containing("fm_tessary_dir");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(
            "[WARN][app_lib::reader::process] fm_tessary_dir: skipped \u2014 the FM26 harvest folder is not "
            "read for " +
            c.log))
            << lines[0];
    }
    game.stop();
    EXPECT_EQ(compat::fm_tessary_dir_of(game.pid(), fm26), std::nullopt);
}
#pragma GCC diagnostic pop

// Major 26 wins wherever it stands in the list, then a process whose version could not be read,
// then the first entry. With 10 unreadable, 20 at 25 and 30 at 26, the choice is 30. The log line
// lists every candidate in the given order, followed by the choice.
TEST(ChooseGameProcess, PrefersMajor26ThenAnUnreadableVersionThenTheFirst) {
    struct Case {
        const char* label;
        Majors majors;
        std::uint32_t chosen;
        std::string log;
    };
    for (const auto& c : {
             Case{"26 after 27",
                  {{10, 27}, {20, 26}},
                  20,
                  "find_fm_process: 2 fm.exe instances [(10, Some(27)), (20, Some(26))] -> Some(20)"},
             Case{"unreadable after 27",
                  {{10, 27}, {20, std::nullopt}},
                  20,
                  "find_fm_process: 2 fm.exe instances [(10, Some(27)), (20, None)] -> Some(20)"},
             Case{"two of 27",
                  {{10, 27}, {20, 27}},
                  10,
                  "find_fm_process: 2 fm.exe instances [(10, Some(27)), (20, Some(27))] -> Some(10)"},
             Case{"26 beats an earlier unreadable",
                  {{10, std::nullopt}, {20, 25}, {30, 26}},
                  30,
                  "find_fm_process: 3 fm.exe instances [(10, None), (20, Some(25)), (30, Some(26))] -> "
                  "Some(30)"},
         }) {
        SCOPED_TRACE(c.label);
        testkit::LogCapture capture;
        std::vector<std::uint32_t> pids;
        for (const auto& [pid, major] : c.majors)
            pids.push_back(pid);
        // The callback receives the complete list of ids in their original order and answers with
        // one pair per id.
        auto chosen = reader::choose_game_process(pids, [&](const std::vector<std::uint32_t>& asked) {
            EXPECT_EQ(asked, pids);
            return c.majors;
        });
        EXPECT_EQ(chosen, c.chosen);
        auto lines = capture.lines_containing("find_fm_process");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with("[INFO][app_lib::reader::process] " + c.log)) << lines[0];
    }
}

TEST(ChooseGameProcess, TakesTheOnlyGameWithoutReadingItsVersionOrLogging) {
    testkit::LogCapture capture;
    // Fails the test if it is called at all, because with no candidate or just one there is
    // nothing to decide. The return type is spelled out since it cannot be deduced from empty
    // braces.
    auto never = [](const std::vector<std::uint32_t>&) -> Majors {
        ADD_FAILURE() << "the version was read";
        return {};
    };
    EXPECT_EQ(reader::choose_game_process({}, never), std::nullopt);
    EXPECT_EQ(reader::choose_game_process({42}, never), 42u);
    EXPECT_TRUE(capture.records().empty());
}

TEST(ModuleSnapshot, LogsTheFailureForAProcessThatEndedAtItsFirstAttempt) {
    SleepingChild child("/bin/sleep", "sleep");
    // Copied before the stop, which makes the child object forget its id.
    const auto pid = child.pid();
    child.stop();
    struct Case {
        const char* what;
        std::function<bool()> finds_nothing;
    };
    // All three queries must come back empty and log the same warning once. The text "attempt 1"
    // together with the single line shows that a process that is gone is not tried again.
    for (const auto& c : {
             Case{"module list", [pid] { return reader::list_game_modules(pid).empty(); }},
             Case{"module lookup", [pid] { return !reader::find_game_module(pid, "game_plugin.dll"); }},
             Case{"module path", [pid] { return !reader::game_module_path(pid, "fm.exe"); }},
         }) {
        SCOPED_TRACE(c.what);
        testkit::LogCapture capture;
        EXPECT_TRUE(c.finds_nothing());
        auto lines = capture.lines_containing("module snapshot");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(fmt::format(
            "[WARN][app_lib::reader::process] module snapshot of pid {} failed: GetLastError = 87 "
            "(attempt 1)",
            pid)))
            << lines[0];
    }
}

// The code is printed as eight hexadecimal digits, so 87 becomes 0x00000057 because 5 * 16 + 7 =
// 87. Only code 5 adds the words about denied access and the Linux advice; other codes end after
// the number.
TEST(OpenProcessError, AddsTheAdviceOnlyWhenAccessWasDenied) {
    auto denied = reader::open_process_error(1234, 5);
    EXPECT_TRUE(
        denied.starts_with("OpenProcess(pid=1234) failed: GetLastError = 0x00000005 (access denied).\n\n"
                           "Linux does not allow FM Tessary to read Football Manager's memory."))
        << denied;
    for (const char* advice : {"run FM Tessary as the same user as Football Manager",
                               "/proc/sys/kernel/yama/ptrace_scope to 0", "CAP_SYS_PTRACE"})
        EXPECT_NE(denied.find(advice), std::string::npos) << advice;
    EXPECT_TRUE(denied.ends_with("allow FM Tessary in its rules."));
    EXPECT_EQ(reader::open_process_error(1234, 87),
              "OpenProcess(pid=1234) failed: GetLastError = 0x00000057");
}

// The forked child gives up root, tries to open its parent and sends the outcome back as text. A
// failed expectation inside the child would not reach the parent's test result, so the parent does
// the comparing.
TEST(OpenGameProcess, GivesTheAdviceWhenTheSystemRefusesAccess) {
    // Root may read every process, so a child that gave up root asks to read this one.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a reader without it";
    auto target = static_cast<std::uint32_t>(getpid());
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(result[0]);
        // This text and "opened" both differ from the expected message, so a failure shows how far
        // the child got.
        std::string text = "could not drop root";
        // The group has to go first: once the user id is no longer root, the process may not
        // change its group any more.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            auto opened = reader::open_game_process(target);
            text = opened ? "opened" : opened.error();
        }
        (void)!write(result[1], text.data(), text.size());
        _exit(0);
    }
    // Without this the loop below would never see the end of the pipe. Reading to the end before
    // waiting also means that a long message cannot block the child.
    close(result[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(result[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(text, reader::open_process_error(target, 5));
}

namespace {

// Two pages of which only the first stays mapped.
class PageBeforeAHole {
public:
    // Both pages are mapped together and the second is then released, which leaves a known gap
    // right after the first. Mapping a single page would say nothing about what follows it.
    PageBeforeAHole() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* both = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(both, MAP_FAILED);
        base_ = static_cast<std::uint8_t*>(both);
        munmap(base_ + page_, page_);
        for (std::size_t i = 0; i < page_; ++i)
            base_[i] = static_cast<std::uint8_t>(i);
    }
    ~PageBeforeAHole() { munmap(base_, page_); }
    std::uint64_t address() const { return reinterpret_cast<std::uintptr_t>(base_); }
    // The first address past the mapped page: a read may end here but may not cross it.
    std::uint64_t end() const { return address() + page_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t page_ = 0;
};

// The end of a region is exclusive, so an address equal to base plus size belongs to the next
// region, if there is one.
bool covers(const std::vector<reader::MemoryRegion>& regions, std::uint64_t address) {
    for (const auto& region : regions)
        if (address >= region.base && address < region.base + region.size) return true;
    return false;
}

// Counts regions by their start address; one that starts before the module and reaches into it is
// not counted.
std::size_t regions_inside(const std::vector<reader::MemoryRegion>& regions,
                           const reader::ModuleEntry& module) {
    std::size_t count = 0;
    for (const auto& region : regions)
        if (region.base >= module.base && region.base < module.base + module.size) ++count;
    return count;
}

// Taken from the running program, so the tests do not depend on what the test binary is called.
// The address of this function also serves as a known code address in the module lookup test.
std::string own_file_name() {
    return std::string(
        tessary::platform::file_name_of(std::filesystem::read_symlink("/proc/self/exe").string()));
}

} // namespace

TEST(ProcessMemory, ReadsThisProcessAllOrNothing) {
    auto opened = reader::open_game_process(static_cast<std::uint32_t>(getpid()));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const auto& memory = **opened;
    EXPECT_EQ(memory.pid(), static_cast<std::uint32_t>(getpid()));

    static const char known[] = "known bytes of this process";
    // The size includes the closing zero byte, 28 bytes in all, and the comparison string is built
    // with the same length.
    auto bytes = memory.read(reinterpret_cast<std::uintptr_t>(known), sizeof known);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string(known, sizeof known));

    PageBeforeAHole page;
    // A read of zero bytes succeeds with an empty result even at address 0, whereas eight bytes
    // from there fail.
    EXPECT_EQ(memory.read(0, 0), reader::Bytes{});
    EXPECT_EQ(memory.read(0, 8), std::nullopt);
    // Eight of these sixteen bytes are readable and eight lie in the hole. The result must be
    // nothing at all, not a short read.
    EXPECT_EQ(memory.read(page.end() - 8, 16), std::nullopt);
    EXPECT_EQ(memory.read(page.end(), 8), std::nullopt);
    auto tail = memory.read(page.end() - 8, 8);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->size(), 8u);
    // The counter must stand still from here on, which proves that the four requests below are
    // turned down without a system read.
    const auto calls_before_refusals = memory.read_calls();
    // Lengths and addresses no mapping can have are refused before anything is allocated for them.
    EXPECT_EQ(memory.read(page.address(), 1ull << 60), std::nullopt);
    // One byte more than fits between the page and the end of the user address range.
    EXPECT_EQ(memory.read(page.address(), reader::USER_ADDRESS_SPACE_END - page.address() + 1), std::nullopt);
    // Here start plus length wraps around 64 bits to 8, so a bounds check that simply adds the two
    // would see a small, plausible end.
    EXPECT_EQ(memory.read(UINT64_MAX - 7, 16), std::nullopt);
    EXPECT_EQ(memory.read(reader::USER_ADDRESS_SPACE_END, 8), std::nullopt);
    EXPECT_EQ(memory.read_calls(), calls_before_refusals);
}

TEST(ProcessMemory, ListsRegionsAndFindsTheTestProgramAsAModule) {
    reader::ProcessMemory memory(static_cast<std::uint32_t>(getpid()));
    PageBeforeAHole page;
    auto all = memory.all_regions();
    EXPECT_TRUE(covers(all, page.address()));
    EXPECT_FALSE(covers(all, page.end()));
    // Regions must come in ascending order without overlap: each ends at or before the start of
    // the next.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].base + all[i - 1].size, all[i].base);

    auto name = own_file_name();
    // The upper-case spelling shows that looking up a module ignores letter case. Characters pass
    // through unsigned char because toupper is undefined for negative values.
    std::string shouted;
    for (char c : name)
        shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto module = reader::find_game_module(memory.pid(), shouted);
    ASSERT_TRUE(module.has_value());
    auto code = reinterpret_cast<std::uintptr_t>(&own_file_name);
    EXPECT_LE(module->base, code);
    EXPECT_LT(code, module->base + module->size);
    EXPECT_EQ(reader::game_module_path(memory.pid(), shouted),
              std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_EQ(reader::find_game_module(memory.pid(), "game_plugin.dll"), std::nullopt);

    auto modules = memory.modules();
    // The module list keeps the spelling of the file, so it is searched with the exact name.
    auto entry = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.name == name; });
    ASSERT_NE(entry, modules.end());
    EXPECT_EQ(entry->base, module->base);
    EXPECT_GT(regions_inside(all, *entry), 0u);
}

TEST(ProcessMemory, LeavesImagesOutOfTheScanUnlessAskedWithExactlyOne) {
    reader::ProcessMemory memory(static_cast<std::uint32_t>(getpid()));
    auto modules = memory.modules();
    auto name = own_file_name();
    auto own = std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.name == name; });
    ASSERT_NE(own, modules.end());
    const char* before = std::getenv("RIZEDARER_SCAN_ALL_REGIONS");
    // Copied into a string because the pointer from getenv may become invalid once the variable is
    // changed.
    std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;

    struct Case {
        const char* value;
        bool images_listed;
    };
    // Only the exact text 1 switches images on. The values 01 and 1 with a leading space would
    // pass if the text were parsed as a number, so they guard against that.
    for (const auto& c : {Case{nullptr, false}, Case{"1", true}, Case{"yes", false}, Case{" 1", false},
                          Case{"01", false}, Case{"true", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("RIZEDARER_SCAN_ALL_REGIONS", c.value, 1);
        else
            unsetenv("RIZEDARER_SCAN_ALL_REGIONS");
        // The same memory object is used in every round, so the variable has to be read on each
        // call to regions rather than once at construction.
        EXPECT_EQ(regions_inside(memory.regions(), *own) > 0, c.images_listed);
    }
    // The environment belongs to the whole test program, so later tests must find it as it was.
    if (saved)
        setenv("RIZEDARER_SCAN_ALL_REGIONS", saved->c_str(), 1);
    else
        unsetenv("RIZEDARER_SCAN_ALL_REGIONS");
}

TEST(ProcessMemory, ReadsAForkedChildUntilItEnds) {
    // After the fork, this buffer has the same address in both processes but separate contents.
    // Reading the child's text there proves that the bytes came from the other process.
    static char value[32] = "written by the parent";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::strcpy(value, "written by the child");
        // The byte tells the parent that the text has been replaced; without it the read could
        // still find the parent's wording.
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    auto pid = static_cast<std::uint32_t>(child);

    auto opened = reader::open_game_process(pid);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    const auto& memory = **opened;
    // The child's text has 20 characters, and the closing zero makes 21.
    auto bytes = memory.read(reinterpret_cast<std::uintptr_t>(value), 21);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("written by the child\0", 21));
    EXPECT_TRUE(covers(memory.all_regions(), reinterpret_cast<std::uintptr_t>(value)));
    auto name = own_file_name();
    auto modules = memory.modules();
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [&](const auto& m) { return m.name == name; }));

    // The child must also be reaped before the checks. The memory object opened earlier stays
    // usable, but from now on reports nothing.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(memory.read(reinterpret_cast<std::uintptr_t>(value), 21), std::nullopt);
    EXPECT_TRUE(memory.all_regions().empty());
    EXPECT_TRUE(memory.modules().empty());
    // Opening a process that has ended fails with the code also used for the case without advice,
    // so the user is not told to change permissions.
    auto gone = reader::open_game_process(pid);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), fmt::format("OpenProcess(pid={}) failed: GetLastError = 0x00000057", pid));
}

} // namespace process_access_test
