/*
 * Checks how Windows-style process facts are derived from Linux /proc: image names, start times,
 * error codes, modules, memory regions and protections. Most tests feed literal text to one
 * parser. The mapping tests chain three steps: parse_maps gives entries, modules_of picks the
 * program files among them with the help of a reader for their first bytes, and regions_of needs
 * both results to type each mapping. The last tests read real files and a real child process.
 */
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "platform/process_list.hpp"
#include "platform/process_vm.hpp"

namespace platform = tessary::platform;

TEST(ImageFileName, TakesTheLastComponentOfTheFirstArgument) {
    struct Case {
        const char* label;
        std::string argv0;
        std::string comm;
        std::string expected;
    };
    for (const auto& c : {
             Case{"bare name", "fm.exe", "fm.exe", "fm.exe"},
             Case{"unix path", "/opt/FM/fm.exe", "fm.exe", "fm.exe"},
             Case{"windows path under a wine loader", "C:\\Program Files\\Football Manager 26\\fm.exe",
                  "wine64-preloader", "fm.exe"},
             Case{"drive Z path in capitals", "Z:\\home\\u\\FM\\FM.EXE", "FM.EXE", "FM.EXE"},
             Case{"mixed separators", "C:\\Games/FM\\Fm.Exe", "x", "Fm.Exe"},
             Case{"program renamed by its caller", "game", "fm.exe", "game"},
             Case{"kernel thread without a command line", "", "kworker/0:1", "kworker/0:1"},
             Case{"invalid bytes", "/opt/f\xFFm.exe", "", "f\xEF\xBF\xBDm.exe"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::image_file_name(c.argv0, c.comm), c.expected);
    }
}

TEST(StartTime, ReadsField22AfterTheCommandName) {
    // Fields 3 to 21, then the start time, then the rest of a real line.
    const std::string middle = "S 1 1234 1234 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0";
    struct Case {
        const char* label;
        std::string line;
        std::optional<std::uint64_t> ticks;
    };
    // The command name may itself hold blanks and parentheses, so fields are counted from the last
    // closing one. In "77 (a) b (c)) " the name is "a) b (c)"; counting from the first ")" would
    // shift the fields by two and give 1, the real field 20, instead of 42. A start time that is
    // missing or negative gives nothing.
    for (const auto& c : {
             Case{"plain name", "1234 (sleep) " + middle + " 987654 5550080 200 18446744073709551615\n",
                  987654},
             Case{"name with blanks and parentheses", "77 (a) b (c)) " + middle + " 42 1 2\n", 42},
             Case{"start time is the last field", "77 (x) " + middle + " 5", 5},
             Case{"line cut before field 22", "77 (x) " + middle + "\n", std::nullopt},
             Case{"no command name", "77 x " + middle + " 5 6", std::nullopt},
             Case{"field 22 not a number", "77 (x) " + middle + " -5 6", std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::parse_start_ticks(c.line), c.ticks);
    }
}

TEST(StartTime, ReadsTheBootTimeLine) {
    EXPECT_EQ(platform::parse_boot_time("cpu  1 2 3 4\ncpu0 1 2 3 4\nintr 55 0 0\nctxt 9\nbtime 1700000000\n"
                                        "processes 12\n"),
              1700000000u);
    EXPECT_EQ(platform::parse_boot_time("btime 1700000000"), 1700000000u);
    // The key has to match as a whole word, so "btimes" is no match, and a btime line without a
    // number gives nothing.
    EXPECT_EQ(platform::parse_boot_time("cpu 1 2\nbtimes 5\nprocesses 1\n"), std::nullopt);
    EXPECT_EQ(platform::parse_boot_time("btime\n"), std::nullopt);
    EXPECT_EQ(platform::parse_boot_time(""), std::nullopt);
}

TEST(StartTime, CountsHundredNanosecondsSince1601) {
    struct Case {
        const char* label;
        std::uint64_t boot;
        std::uint64_t ticks;
        std::uint64_t per_second;
        std::uint64_t expected;
    };
    // Boot seconds and ticks become units of 100 ns, added to 116444736000000000, the distance
    // from 1601 to 1970. For boot 1700000000 and 150 ticks at 100 per second: 1700000000 times
    // 10,000,000 gives 17000000000000000, and 1.5 seconds add 15000000, so the sum is
    // 133444736015000000. Dividing ticks down to whole seconds first would lose the half second.
    for (const auto& c : {
             Case{"the unix epoch itself", 0, 0, 100, 116444736000000000},
             // 2023-11-14 22:13:20 UTC.
             Case{"started at boot", 1700000000, 0, 100, 133444736000000000},
             Case{"one and a half seconds after boot", 1700000000, 150, 100, 133444736015000000},
             Case{"a tick of another rate", 1700000000, 1, 1000, 133444736000010000},
             Case{"a year of ticks", 1700000000, 100ull * 3600 * 24 * 365, 100,
                  133444736000000000 + 3600ull * 24 * 365 * 10'000'000},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::windows_start_time(c.boot, c.ticks, c.per_second), c.expected);
    }
}

// ENOENT shares its answer with ESRCH because a process that has gone shows up as a missing file
// when its /proc entry is opened.
TEST(WindowsErrorFromErrno, NamesRefusalsMissingMemoryAndMissingProcesses) {
    EXPECT_EQ(platform::windows_error_from_errno(EPERM), platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::windows_error_from_errno(EACCES), platform::ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::windows_error_from_errno(EFAULT), platform::ERROR_PARTIAL_COPY);
    EXPECT_EQ(platform::windows_error_from_errno(ESRCH), platform::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(platform::windows_error_from_errno(ENOENT), platform::ERROR_INVALID_PARAMETER);
}

// Two of the six lines are dropped without ending the parse: the one that is no mapping and the
// one whose end lies below its start. A path keeps its inner blank but loses the " (deleted)"
// mark, and the last line needs neither a path nor a newline.
TEST(MapsParser, ReadsEveryFieldAndSkipsBrokenLines) {
    auto maps = platform::parse_maps("00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/dbus daemon\n"
                                     "7f00-8f00 rw-s 00001000 00:05 42 /dev/shm/x (deleted)\n"
                                     "not a line\n"
                                     "9000-8000 rw-p 00000000 00:00 0\n"
                                     "01e23000-01e44000 rw-p 00000000 00:00 0                   [heap]\n"
                                     "7ffd0000-7ffd1000 ---p 00000000 00:00 0");
    ASSERT_EQ(maps.size(), 4u);
    // The four flags stand for read, write, execute and shared, so r-xp is true, false, true,
    // false. Addresses and offset are read as hexadecimal, the inode as decimal.
    EXPECT_EQ(maps[0], (platform::MapEntry{0x400000, 0x452000, true, false, true, false, 0, "08:02", 173521,
                                           "/usr/bin/dbus daemon"}));
    EXPECT_EQ(maps[1], (platform::MapEntry{0x7f00, 0x8f00, true, true, false, true, 0x1000, "00:05", 42,
                                           "/dev/shm/x"}));
    EXPECT_EQ(maps[2].path, "[heap]");
    EXPECT_FALSE(maps[2].file_backed());
    EXPECT_EQ(maps[3].path, "");
    EXPECT_FALSE(maps[3].read);
}

namespace {

// The mappings of a game under Proton beside a few ordinary files, with the first bytes of each file's
// mapping at offset 0.
struct ProtonLayout {
    std::vector<platform::MapEntry> maps = platform::parse_maps(
        // The game's PE image: header page, code, data, in three mappings of the file.
        "140000000-140001000 r--p 00000000 08:01 11 /games/FM/fm.exe\n"
        "140001000-140200000 r-xp 00001000 08:01 11 /games/FM/fm.exe\n"
        "140200000-140300000 rw-p 00200000 08:01 11 /games/FM/fm.exe\n"
        // Its heap.
        "140300000-150000000 rw-p 00000000 00:00 0\n"
        // A PE plugin whose mappings are all read-only or read-write, with a hole in the middle.
        "180000000-180001000 r--p 00000000 08:01 12 /games/FM/fm_Data/Plugins/x86_64/game_plugin.dll\n"
        "180001000-180400000 rw-p 00001000 08:01 12 /games/FM/fm_Data/Plugins/x86_64/game_plugin.dll\n"
        "180400000-180500000 rw-p 00000000 00:00 0\n"
        "180500000-180600000 r--p 00500000 08:01 12 /games/FM/fm_Data/Plugins/x86_64/game_plugin.dll\n"
        // An ELF library, with a second mapping of its first page further up.
        "7f0000000000-7f0000001000 r--p 00000000 08:01 13 /usr/lib/libz.so.1\n"
        "7f0000001000-7f0000003000 r-xp 00001000 08:01 13 /usr/lib/libz.so.1\n"
        "7f0000003000-7f0000004000 rw-p 00003000 08:01 13 /usr/lib/libz.so.1\n"
        // A data file, a file whose executable mapping does not start it, a file that starts with MZ only
        // beyond offset 0, and a shared memory file.
        "7f0000020000-7f0000021000 r--p 00000000 08:01 14 /usr/share/locale-archive\n"
        "7f0000030000-7f0000031000 r-xp 00002000 08:01 15 /usr/lib/libm.so.6\n"
        "7f0000040000-7f0000041000 r--p 00001000 08:01 16 /data/notes.bin\n"
        "7f0000050000-7f0000051000 rw-s 00000000 00:05 17 /dev/shm/wine-shared\n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0 [stack]\n");
    // Keyed by mapping address. The entry for 0x7f0000040000 is a trap: it holds MZ, but its
    // mapping starts at file offset 0x1000, so it must not make notes.bin a module.
    std::map<std::uint64_t, std::vector<std::uint8_t>> first_bytes{
        {0x140000000, {'M', 'Z'}},    {0x180000000, {'M', 'Z'}},    {0x7f0000000000, {0x7F, 'E', 'L', 'F'}},
        {0x7f0000020000, {'l', 'o'}}, {0x7f0000040000, {'M', 'Z'}}, {0x7f0000050000, {0, 0}},
    };
    std::vector<std::uint64_t> asked;

    // The returned function holds a pointer to this layout and adds to its asked list, so the
    // layout must outlive it. An address without an entry yields no bytes, and an answer is never
    // longer than the length asked for.
    platform::ReadAt reader() {
        return [this](std::uint64_t address, std::size_t length) {
            asked.push_back(address);
            auto found = first_bytes.find(address);
            if (found == first_bytes.end()) return std::vector<std::uint8_t>{};
            auto bytes = found->second;
            bytes.resize(std::min(bytes.size(), length));
            return bytes;
        };
    }
};

} // namespace

TEST(ModuleList, FindsPeAndExecutableFilesOnceAndSpansTheirMappings) {
    ProtonLayout layout;
    auto modules = platform::modules_of(layout.maps, layout.reader());
    // A file counts as a module when its first bytes mark it as PE or ELF, or when one of its
    // mappings is executable, which is how libm.so.6 gets in with no mapping at offset 0. The size
    // runs from the lowest start to the highest end, holes included: the plugin spans 0x180000000
    // to 0x180600000, hence 0x600000, although other memory sits in between. The locale archive
    // and the shared memory file meet neither test.
    EXPECT_EQ(modules, (std::vector<platform::ModuleRecord>{
                           {"fm.exe", "/games/FM/fm.exe", 0x140000000, 0x300000},
                           {"game_plugin.dll", "/games/FM/fm_Data/Plugins/x86_64/game_plugin.dll",
                            0x180000000, 0x600000},
                           {"libz.so.1", "/usr/lib/libz.so.1", 0x7f0000000000, 0x4000},
                           {"libm.so.6", "/usr/lib/libm.so.6", 0x7f0000030000, 0x1000},
                       }));
    // Only mappings at offset 0 are asked for their first bytes.
    for (auto address : layout.asked)
        EXPECT_NE(address, 0x7f0000040000u);
}

TEST(ModuleList, SpansEveryMappingOfAFileMappedTwice) {
    auto maps = platform::parse_maps("7f0000000000-7f0000001000 r--p 00000000 08:01 13 /usr/lib/libz.so.1\n"
                                     "7f0000001000-7f0000003000 r-xp 00001000 08:01 13 /usr/lib/libz.so.1\n"
                                     "7f0000010000-7f0000011000 r--p 00000000 08:01 13 /usr/lib/libz.so.1\n");
    auto modules = platform::modules_of(maps, [](std::uint64_t, std::size_t) {
        return std::vector<std::uint8_t>{0x7F, 'E'};
    });
    // One record for both places: from 0x7f0000000000 to 0x7f0000011000 is 0x11000.
    EXPECT_EQ(modules, (std::vector<platform::ModuleRecord>{
                           {"libz.so.1", "/usr/lib/libz.so.1", 0x7f0000000000, 0x11000}}));
}

TEST(RegionInfo, TypesModuleFilesAsImagesOtherFilesAsMappedAndTheRestAsPrivate) {
    ProtonLayout layout;
    auto modules = platform::modules_of(layout.maps, layout.reader());
    auto regions = platform::regions_of(layout.maps, modules);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> types;
    for (const auto& region : regions) {
        EXPECT_EQ(region.state, platform::MEM_COMMIT);
        types.emplace_back(region.base, region.type);
    }
    // The type follows the mapping's own file, not the address span of a module: 0x180400000 lies
    // within the plugin's span but has no file, so it is private. There is one region for each
    // mapping, in the same order.
    EXPECT_EQ(types, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                         {0x140000000, platform::MEM_IMAGE},
                         {0x140001000, platform::MEM_IMAGE},
                         {0x140200000, platform::MEM_IMAGE},
                         {0x140300000, platform::MEM_PRIVATE},
                         {0x180000000, platform::MEM_IMAGE},
                         {0x180001000, platform::MEM_IMAGE},
                         {0x180400000, platform::MEM_PRIVATE},
                         {0x180500000, platform::MEM_IMAGE},
                         {0x7f0000000000, platform::MEM_IMAGE},
                         {0x7f0000001000, platform::MEM_IMAGE},
                         {0x7f0000003000, platform::MEM_IMAGE},
                         {0x7f0000020000, platform::MEM_MAPPED},
                         {0x7f0000030000, platform::MEM_IMAGE},
                         {0x7f0000040000, platform::MEM_MAPPED},
                         {0x7f0000050000, platform::MEM_MAPPED},
                         {0x7ffd00000000, platform::MEM_PRIVATE},
                     }));
    EXPECT_EQ(regions[1].size, 0x1FF000u);
}

TEST(RegionInfo, MapsPermissionsToWindowsProtections) {
    struct Case {
        const char* perms;
        std::uint32_t protect;
    };
    // Sharing makes no difference to the result, so rw-s equals rw-p. Windows has no write-only
    // protection, and -w-p is reported as no access.
    for (const auto& c : {
             Case{"r--p", platform::PAGE_READONLY},
             Case{"rw-p", platform::PAGE_READWRITE},
             Case{"rw-s", platform::PAGE_READWRITE},
             Case{"r-xp", platform::PAGE_EXECUTE_READ},
             Case{"rwxp", platform::PAGE_EXECUTE_READWRITE},
             Case{"--xp", platform::PAGE_EXECUTE},
             Case{"---p", platform::PAGE_NOACCESS},
             Case{"-w-p", platform::PAGE_NOACCESS},
         }) {
        SCOPED_TRACE(c.perms);
        auto maps = platform::parse_maps(std::string("10000-11000 ") + c.perms + " 00000000 00:00 0\n");
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(platform::protection_of(maps[0]), c.protect);
    }
    // The kernel's clock pages read as readable but cannot be read from another process.
    auto vvar = platform::parse_maps("16000-17000 r--p 00000000 00:00 0 [vvar]\n");
    EXPECT_EQ(platform::protection_of(vvar.at(0)), platform::PAGE_NOACCESS);
}

// A process can end between opening one of its files and reading it, and the read then fails: the answer
// is that error, never an exception (reading a folder fails the same way, at the read).
TEST(ReadSmallFile, GivesTheTextOrTheErrnoOfTheOpenOrReadThatFailed) {
    auto stat = platform::read_small_file("/proc/self/stat");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->substr(0, stat->find(' ')), std::to_string(getpid()));

    struct Case {
        const char* path;
        int error;
    };
    // One case for each point of failure: the first path fails at the open, while the folder opens
    // and fails only at the read.
    for (const auto& c : {Case{"/proc/self/no-such-file", ENOENT}, Case{"/proc/self", EISDIR}}) {
        SCOPED_TRACE(c.path);
        auto read = platform::read_small_file(c.path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

// The first argument of a command line is read to its end and no further, however long it or the
// arguments after it are.
TEST(ReadFirstArgument, GivesTheTextBeforeTheFirstNul) {
    tessary::testkit::TempDir dir;
    struct Case {
        const char* label;
        std::string content;
        std::string expected;
    };
    std::string long_first(10'000, 'a');
    // Contents with a NUL inside are built with an explicit length, since a plain literal would
    // end at the first NUL: 15 characters, a NUL, 10 characters and a NUL make 27. The last case
    // passes only if reading goes on past the first chunk and still stops at the NUL before the
    // b's.
    const Case cases[] = {
        {"several arguments", std::string("C:\\Games\\fm.exe\0--windowed\0", 27), "C:\\Games\\fm.exe"},
        {"empty first argument", std::string("\0later\0", 7), ""},
        {"no NUL at all", "comm-like", "comm-like"},
        {"empty file", "", ""},
        {"first argument longer than one read", long_first + '\0' + std::string(9'000, 'b'), long_first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto path = dir.path() / "cmdline";
        // Every case reuses this path, so the old content is cut off first. The temporary stream
        // closes at the end of the statement, before the file is read back.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        auto read = platform::read_first_argument(path.string());
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
    }
    auto missing = platform::read_first_argument("/proc/self/no-such-file");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ENOENT);
}

// A running process is named by its first argument's last component, a long command line after it
// changing nothing; one whose first argument is empty is named by its command name.
TEST(ProcessExeFile, NamesARunningProcessByItsFirstArgumentElseItsCommandName) {
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        std::string expected;
    };
    // The sleep program adds up its arguments: many zeros make a command line of several pages.
    std::vector<std::string> long_line{"C:\\Games\\FM\\fm.exe", "600"};
    // Each "0" takes two bytes with its NUL, so these alone make 6,000 bytes, and the sleep still
    // lasts 600 seconds.
    long_line.insert(long_line.end(), 3'000, "0");
    const Case cases[] = {
        {"Windows path", long_line, "fm.exe"},
        {"Unix path", {"/usr/bin/sleep", "600"}, "sleep"},
        {"empty first argument", {"", "600"}, "sleep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int ready[2];
        // Close-on-exec applies to both ends, so the child's write end disappears at the moment
        // its exec succeeds.
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<char*> argv;
            for (const auto& arg : c.argv)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            // The program run is fixed while its first argument varies, so with an empty one the
            // kernel's command name is still "sleep".
            execv("/bin/sleep", argv.data());
            // Reached only when the exec fails. _exit leaves at once, so the child neither carries
            // on with the parent's tests nor runs its exit handlers, and its end of the pipe
            // closes too.
            _exit(127);
        }
        // The parent must drop its own write end first; while any write end is open, the read
        // below would block for good.
        close(ready[1]);
        // The pipe closes on a successful exec, so once it reads empty /proc shows the new program.
        char byte;
        while (read(ready[0], &byte, 1) > 0) {
        }
        close(ready[0]);
        // Has to be asked before the kill, while /proc still shows the command line. The child is
        // then reaped before the comparison, so a wrong name leaves no process behind.
        auto name = platform::process_exe_file(static_cast<std::uint32_t>(child));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(name, c.expected);
    }
    EXPECT_EQ(platform::process_exe_file(0), std::nullopt);
}
