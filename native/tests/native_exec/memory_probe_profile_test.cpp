// The probe's lines for the compiled-in build profiles, the thread's translation records and a running
// process beneath the script's memory.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "memory_probe_run.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "script_layout.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/image.hpp"

namespace memory_probe_profile_test {

namespace {

using memory_probe_run::ProbeRun;
namespace synthetic = tessary::testkit::synthetic;

using script_layout::Case;
using script_layout::expect_answers;
using script_layout::run_on_fresh_thread;

// to_build_rva goes from a reference RVA to the installed build's, to_reference_rva the other way.
// A miss gives a different marker in each direction, so the two cannot be mixed up:
// 0x7fff000000000000 forwards and 0xffffffffffffa5a5 backwards. Under the reference build both
// return their argument, known or not. Only one profile is in force at a time, and the latest
// build or translate line decides which.
TEST(MemoryProbeBuild, InstallsTheCompiledInProfileForTheLinesAfterIt) {
    const Case cases[] = {
        {"27.1.0: its rows both ways, the table's first and last keys",
         "build 27.1.0\nport to_build_rva 0x57ca3b8\nport to_reference_rva 0x58268e0\n"
         "port to_build_rva 0x1001f0\nport to_build_rva 0x58333e0\nport to_reference_rva 0x5879199\n",
         "value 0x58268e0\nvalue 0x57ca3b8\nvalue 0xfd410\nvalue 0x588ed48\nvalue 0x581c351\n"},
        {"27.1.0: both misses",
         "build 27.1.0\nport to_build_rva 0x58268e0\nport to_reference_rva 0x57ca3b8\n",
         "value 0x7fff000000000000\nvalue 0xffffffffffffa5a5\n"},
        {"the reference build translates nothing",
         "build 27.1.0\nbuild reference\nport to_build_rva 0x581c351\nport to_reference_rva 0x1234\n",
         "value 0x581c351\nvalue 0x1234\n"},
        {"a build line replaces a translate line's profile, and the other way round",
         "translate 0x57ca3b8:0x10\nbuild 27.1.0\nport to_build_rva 0x57ca3b8\n"
         "translate 0x57ca3b8:0x10\nport to_build_rva 0x57ca3b8\ntranslate off\nport to_build_rva "
         "0x57ca3b8\n",
         "value 0x58268e0\nvalue 0x10\nvalue 0x57ca3b8\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeBuild, AScriptLeavesItsThreadOnTheProfileItHad) {
    // The profile belongs to the thread, so both scripts have to run on the same one, and a new
    // thread ensures that no earlier test has left a profile on it. The second script has no build
    // line: it gets its own argument back only if the first script restored the profile on its way
    // out.
    std::thread thread([] {
        EXPECT_EQ(memory_probe_run::run("build 27.1.0\nport to_build_rva 0x57ca3ba\n").out,
                  "value 0x58268e2\n");
        EXPECT_EQ(memory_probe_run::run("port to_build_rva 0x57ca3ba\n").out, "value 0x57ca3ba\n");
    });
    thread.join();
}

// Three objects whose slot 0x130 holds the 27.1.0 age function, its reference RVA and an unknown one.
const std::string SLOTS = "u64 0x20001000 0x20002000\nu64 0x20002130 0x180fde8a0\n"
                          "u64 0x20003000 0x20004000\nu64 0x20004130 0x180fa79b0\n"
                          "u64 0x20005000 0x20006000\nu64 0x20006130 0x180000123\n";

TEST(MemoryProbeDiagnostics, AnswerTheFirstMissOfTheThreadOrClear) {
    // In the SLOTS cases the first object's slot holds 0x180fde8a0, which is 0xfde8a0 past the
    // module base; 27.1.0 maps that back to 0xfa79b0, the RVA expected, so nothing is recorded. On
    // the reference build the same slot is refused, as 0xfde8a0 is compared as it stands. Each
    // record keeps its first miss: after 0xfa79b0 the later 0x123 does not replace it, and a build
    // line does not clear it.
    const Case cases[] = {
        {"nothing recorded at first", "port rva_diagnostics\nport target_diagnostics\n",
         "value clear\nvalue clear\n"},
        {"the first forward miss wins and stays on the reference build",
         "build 27.1.0\nport rva_diagnostics\nport to_build_rva 0x10\nport to_build_rva 0x20\n"
         "port rva_diagnostics\nbuild reference\nport to_build_rva 0x30\nport rva_diagnostics\n"
         "port target_diagnostics\n",
         "value clear\nvalue 0x7fff000000000000\nvalue 0x7fff000000000000\nvalue 0x10\nvalue 0x30\n"
         "value 0x10\nvalue clear\n"},
        {"a translated hit and a reverse miss record nothing",
         "build 27.1.0\nport to_build_rva 0x57ca3b8\nport to_reference_rva 0x10\nport rva_diagnostics\n"
         "port target_diagnostics\n",
         "value 0x58268e0\nvalue 0xffffffffffffa5a5\nvalue clear\nvalue clear\n"},
        {"the first unknown slot target, untranslated; the expected one records nothing",
         SLOTS + "build 27.1.0\nport expect_virtual_target 0x20001000 0x130 0xfa79b0 age\n"
                 "port target_diagnostics\n"
                 "port expect_virtual_target 0x20003000 0x130 0xfa79b0 age\n"
                 "port expect_virtual_target 0x20005000 0x130 0xfa79b0 age\n"
                 "port target_diagnostics\nport rva_diagnostics\n",
         "value none\nvalue clear\nrefusal age\nrefusal age\nvalue 0xfa79b0\nvalue clear\n"},
        {"on the reference build the target is the slot's RVA as read",
         SLOTS + "port expect_virtual_target 0x20005000 0x130 0xfa79b0 age\n"
                 "port expect_virtual_target 0x20001000 0x130 0xfa79b0 age\nport target_diagnostics\n",
         "refusal age\nrefusal age\nvalue 0x123\n"},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeDiagnostics, CarryFromOneScriptToTheThreadsNext) {
    // Unlike the profile, the two miss records are not put back when a script ends. The second
    // script has no build line and makes no miss of its own, so 0x10 and 0x123 can only come from
    // the first. A test that expects clear therefore needs a thread without earlier misses.
    std::thread thread([] {
        memory_probe_run::run("build 27.1.0\nport to_build_rva 0x10\n" + SLOTS +
                              "port expect_virtual_target 0x20005000 0x130 0xfa79b0 age\n");
        EXPECT_EQ(memory_probe_run::run("port rva_diagnostics\nport target_diagnostics\n").out,
                  "value 0x10\nvalue 0x123\n");
    });
    thread.join();
}

// A child process holding two pages of known bytes at an address of this process's choosing, followed by
// two pages it does not map. This process's own copy of them differs, so that what a script reads is the
// child's.
class ChildWithPages {
public:
    static constexpr std::uint64_t PAGE = 4096;

    // The order of steps matters. The upper two pages are unmapped and the lower two filled before
    // the fork, so the child inherits both the hole and the bytes at the same addresses. The fill
    // with 0xee comes after it: the mapping is private, so that write changes this process's copy
    // alone. If mmap fails, the members keep their defaults and running() is false.
    ChildWithPages() {
        void* mapped = mmap(nullptr, 4 * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        pages_ = static_cast<std::uint8_t*>(mapped);
        munmap(pages_ + 2 * PAGE, 2 * PAGE);
        for (std::uint64_t i = 0; i < 2 * PAGE; ++i)
            pages_[i] = byte_at(i);
        pid_ = fork();
        if (pid_ == 0) {
            // The child must never return from here, or it would go on to run the rest of the
            // tests as a second process. pause() comes back after a handled signal, hence the
            // loop.
            for (;;)
                pause();
        }
        std::memset(pages_, 0xee, 2 * PAGE);
    }
    ~ChildWithPages() {
        // The test on the pid is essential: kill with -1, the value after a failed fork, would
        // signal every process this one may signal. waitpid then reaps the child so that no zombie
        // stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // Just the first two pages are released, since the constructor gave the upper two back and
        // something else may be mapped there by now.
        if (pages_ != nullptr) munmap(pages_, 2 * PAGE);
    }
    // A copy would own the same child and pages, and its destructor would kill and unmap them a
    // second time.
    ChildWithPages(const ChildWithPages&) = delete;
    ChildWithPages& operator=(const ChildWithPages&) = delete;

    // Tells whether the fork succeeded; it does not ask whether the child is still alive.
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::uint64_t base() const { return reinterpret_cast<std::uint64_t>(pages_); }
    // The child's byte at `offset` from the base.
    static std::uint8_t byte_at(std::uint64_t offset) { return static_cast<std::uint8_t>(offset * 7 + 1); }
    // The child's 8 bytes at `offset`.
    static std::uint64_t u64_at(std::uint64_t offset) {
        // Puts the byte at the lowest address into the lowest bits, as a little-endian read does.
        // At offset 0 the bytes are 1, 8, 15 and so on, which gives 0x322b241d160f0801.
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < 8; ++i)
            value |= std::uint64_t{byte_at(offset + i)} << (8 * i);
        return value;
    }

private:
    std::uint8_t* pages_ = nullptr;
    pid_t pid_ = -1;
};

TEST(MemoryProbeProcess, TheScriptsBytesWinByteByByteOverTheProcesss) {
    ChildWithPages child;
    ASSERT_TRUE(child.running());
    const std::uint64_t base = child.base();
    const std::uint64_t page = ChildWithPages::PAGE;
    auto at = [&](std::uint64_t offset) { return fmt::format("{:#x}", base + offset); };
    // A module line first: the child maps no game_plugin.dll.
    const std::string start = fmt::format("module 0x180000000 0x6000000\nprocess {}\n", child.pid());
    // The script's zero lands on the byte at offset 1, which is bits 8 to 15 of the value read at
    // offset 0, so 0x322b241d160f0801 becomes 0x322b241d160f0001.
    const std::uint64_t second_byte_cleared = ChildWithPages::u64_at(0) & ~std::uint64_t{0xff00};
    // Four bytes of the child's second page, then four of a page only the script holds: zero but for the
    // byte it wrote.
    const std::uint64_t child_half = ChildWithPages::u64_at(2 * page - 4) & 0xffffffff;
    // The read starts 4 bytes before the end of the child's pages and the script's byte lies 1
    // past that end, so it is byte 5 of the value and is shifted by 40 bits. Byte 4 is the script
    // page's zero.
    const std::uint64_t across = child_half | std::uint64_t{0x55} << 40;
    // Where the child has a page, just the bytes the script wrote replace the child's: after the
    // u64 at the second page, a read 4 bytes further on takes four zeros from the script and four
    // bytes from the child. Where the child has none, one written byte makes its whole page
    // readable. A read that needs even one byte neither side holds is refused whole, though a
    // shorter read that stops in time succeeds.
    const Case cases[] = {
        {"the child's bytes, not this process's", start + "port read_u64 " + at(0) + " x\n",
         fmt::format("value {}\n", ChildWithPages::u64_at(0))},
        {"a byte the script wrote, before or after the process line, and the child's beside it",
         "u8 " + at(1) + " 0\n" + start + "port read_u64 " + at(0) + " x\nu64 " + at(page) +
             " 5\nport read_u64 " + at(page) + " x\nport read_u64 " + at(page + 4) + " x\n",
         fmt::format("value {}\nvalue 5\nvalue {}\n", second_byte_cleared,
                     ChildWithPages::u64_at(page + 4) & ~std::uint64_t{0xffffffff})},
        {"a read runs from the child's page on into the script's, and ends where neither holds a byte",
         start + "u8 " + at(2 * page + 1) + " 0x55\nport read_u64 " + at(2 * page - 4) +
             " x\nport read_u64 " + at(3 * page - 4) + " end\nport read_u8 " + at(3 * page) + " past\n",
         fmt::format("value {}\nrefusal end\nrefusal past\n", across)},
        {"without a script byte there, the child's missing page is unreadable",
         start + "port read_u64 " + at(2 * page - 4) + " x\nport read_u32 " + at(2 * page - 4) + " y\n",
         fmt::format("refusal x\nvalue {}\n", child_half)},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeProcess, TheModuleIsTheProcesssGamePluginUnlessAModuleLineSaysOtherwise) {
    synthetic::SyntheticGame::Options options;
    options.edition = synthetic::Edition::Fm27;
    // As few players as the build's data contract allows.
    options.players = 1500;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    const auto pid = (*game)->pid();
    auto module = tessary::reader::find_game_module(pid, synthetic::MODULE_NAME);
    ASSERT_TRUE(module.has_value());
    // The offset of the module's PE header, as the process layer reads it.
    tessary::reader::ProcessMemory memory(pid);
    // In a PE image the 4 bytes at 0x3c hold the file offset of the PE header. They are read here
    // without the probe, which gives the first case an independent value to compare with.
    auto header_offset = memory.read(module->base + 0x3c, 4);
    ASSERT_TRUE(header_offset && header_offset->size() == 4);
    std::uint32_t offset = 0;
    std::memcpy(&offset, header_offset->data(), 4);
    const std::string process = fmt::format("process {}\n", pid);
    const std::string image = fmt::format("{:#x}", module->base);
    // An object of the script's whose slot 0x130 holds a function of the game module: virtual_target
    // answers the target less the module base in force.
    const std::string object =
        fmt::format("u64 0x10000 0x10100\nu64 0x10230 {:#x}\n", module->base + 0xfde8a0);
    // The object's table is at 0x10100, so slot 0x130 lies at 0x10230. Its target is the real
    // module base plus 0xfde8a0, and the answer shows which base was subtracted: 0xfde8a0 means
    // the process's module, a difference against 0x20000 means the module line. The module line
    // wins whether it stands before or after the process line. 23117 is 0x5a4d, the letters MZ
    // that open the image.
    const Case cases[] = {
        {"the game module's image, beneath the script's bytes",
         process + "port read_u16 " + image +
             fmt::format(" mz\nport read_u32 {:#x} header\n", module->base + 0x3c),
         fmt::format("value 23117\nvalue {}\n", offset)},
        {"the game module's base is the module's in force",
         object + process +
             "port virtual_target 0x10000 0x130 slot\nbuild 27.1.0\nport virtual_target 0x10000 0x130 slot\n",
         "value 0xfde8a0\nvalue 0xfa79b0\n"},
        {"a script's byte in the module wins", process + "u16 base+0 7\nport read_u16 " + image + " mz\n",
         "value 7\n"},
        {"a module line before the process line stays",
         "module 0x20000 0x1000\n" + object + process + "port virtual_target 0x10000 0x130 slot\n",
         fmt::format("value {:#x}\n", module->base + 0xfde8a0 - 0x20000)},
        {"a module line after it replaces the module",
         object + process + "module 0x20000 0x1000\nport virtual_target 0x10000 0x130 slot\n",
         fmt::format("value {:#x}\n", module->base + 0xfde8a0 - 0x20000)},
    };
    for (const auto& c : cases)
        expect_answers(c);
}

TEST(MemoryProbeProfileLines, MalformedLinesEndTheRun) {
    struct BadLine {
        std::string line;
        std::string error;
    };
    const BadLine cases[] = {
        {"build", "build needs 27.1.0 or reference"},
        {"build 27.0.1", "unknown build \"27.0.1\" (27.1.0 or reference)"},
        {"build 27.1.0 now", "unexpected word \"now\" after the build"},
        {"process", "process needs a process id"},
        {"process one", "\"one\" is not a number"},
        {"process 1 2", "unexpected word \"2\" after the process id"},
        {"process 0x100000000", "the process id does not fit in 32 bits (0x100000000)"},
        {"port rva_diagnostics 1", "unexpected word \"1\" after the arguments of rva_diagnostics"},
        {"port target_diagnostics 1", "unexpected word \"1\" after the arguments of target_diagnostics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line stands second between two good ones. The single value shows that the first
        // line ran and the third did not, and the 2 in the error text is the number of the bad
        // line.
        ProbeRun result = run_on_fresh_thread("port to_build_rva 1\n" + c.line + "\nport to_build_rva 1\n");
        EXPECT_EQ(result.out, "value 0x1\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

TEST(MemoryProbeProfileLines, AProcessThatCannotBeReadOrHasNoGameModuleEndsTheRun) {
    ChildWithPages child;
    ASSERT_TRUE(child.running());
    // The child is a fork of this test process, which has no game module mapped, and the script
    // gives no module line, so the process line fails and the port line after it prints nothing.
    ProbeRun no_module = run_on_fresh_thread(fmt::format("process {}\nport to_build_rva 1\n", child.pid()));
    EXPECT_EQ(no_module.out, "");
    EXPECT_EQ(no_module.err,
              fmt::format("error 1: process {} has no game_plugin.dll; a module line before this one names "
                          "the module\n",
                          child.pid()));
    EXPECT_EQ(no_module.status, 2);
    // A process that has ended.
    pid_t ended = fork();
    // _exit ends the child at once, without running exit handlers or flushing output buffers
    // copied from the parent, which could print the same text twice.
    if (ended == 0) _exit(0);
    // This has to come before waitpid: a failed fork gives -1, and waitpid would take that as any
    // child, including the one that `child` owns.
    ASSERT_GT(ended, 0);
    // Waiting makes sure the process has ended and been reaped before the script names its id.
    waitpid(ended, nullptr, 0);
    ProbeRun gone = run_on_fresh_thread(fmt::format("process {}\n", ended));
    // Only the start of the message is compared, so the reason that follows the colon is left
    // open.
    EXPECT_TRUE(gone.err.starts_with(fmt::format("error 1: process {} cannot be read: ", ended))) << gone.err;
    EXPECT_EQ(gone.status, 2);
}

} // namespace

} // namespace memory_probe_profile_test
