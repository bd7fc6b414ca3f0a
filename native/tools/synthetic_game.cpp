// A stand-in for the running game on machines without it: lays out a folder as a game install, runs from
// it as DIR/fm.exe, builds the synthetic game's memory, maps the game module's file and the heap at their
// addresses, says "ready <pid>" and waits for requests on its standard input. The process layer finds
// and reads it like the game.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/contract.hpp"
#include "synthetic/corrupt.hpp"
#include "synthetic/world.hpp"

namespace fs = std::filesystem;
namespace synthetic = tessary::testkit::synthetic;

namespace {

constexpr const char* USAGE =
    "usage: synthetic_game --install-dir DIR [--edition fm26|fm27] [--version X.Y.Z] "
    "[--product-version TEXT|--no-product-version] [--seed S] [--players N] [--no-seed-player] "
    "[--corrupt SEED RATE]\n";

// Whether the program reads this build only once the read passes its data contract: every FM27 build, and
// FM26 patches newer than the ones the reader was validated on (26.4 and later).
bool contract_checked(const synthetic::ModuleVersion& version) {
    return version.major == 27 || (version.major == 26 && version.minor >= 4);
}

int failed(const std::string& why) {
    std::fprintf(stderr, "synthetic_game: %s\n", why.c_str());
    return 1;
}

template <class T> std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Arguments {
    fs::path install_dir;
    synthetic::WorldOptions world;
    // The share of the heap's slots overwritten once the world is laid out, and the damage's seed.
    std::optional<synthetic::Corruption> corruption;
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments out;
    std::optional<std::string> version;
    std::optional<std::string> product_version;
    bool no_product_version = false;
    bool edition_fm27 = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--no-product-version") {
            no_product_version = true;
            continue;
        }
        if (flag == "--no-seed-player") {
            out.world.seed_player = false;
            continue;
        }
        if (flag == "--corrupt") {
            if (i + 2 >= argc) return std::nullopt;
            auto seed = number<std::uint64_t>(argv[i + 1]);
            char* end = nullptr;
            double rate = std::strtod(argv[i + 2], &end);
            if (!seed || end == argv[i + 2] || *end != '\0' || !(rate >= 0 && rate <= 1)) return std::nullopt;
            out.corruption = synthetic::Corruption{*seed, rate};
            i += 2;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        std::string_view value = argv[++i];
        if (flag == "--install-dir") {
            if (value.empty()) return std::nullopt;
            out.install_dir = std::string(value);
        } else if (flag == "--seed") {
            auto seed = number<std::uint64_t>(value);
            if (!seed) return std::nullopt;
            out.world.seed = *seed;
        } else if (flag == "--players") {
            auto players = number<std::size_t>(value);
            if (!players) return std::nullopt;
            out.world.players = *players;
        } else if (flag == "--version") {
            version = std::string(value);
        } else if (flag == "--product-version") {
            product_version = std::string(value);
        } else if (flag == "--edition") {
            if (value != "fm26" && value != "fm27") return std::nullopt;
            edition_fm27 = value == "fm27";
        } else {
            return std::nullopt;
        }
    }
    if (out.install_dir.empty() || (product_version && no_product_version)) return std::nullopt;
    out.world.edition = edition_fm27 ? synthetic::Edition::Fm27 : synthetic::Edition::Fm26;
    if (version) {
        // The version's text is its ProductVersion too unless told otherwise.
        auto parsed = synthetic::module_version_from_text(*version);
        if (!parsed) return std::nullopt;
        out.world.version = *parsed;
    } else {
        out.world.version = synthetic::default_version(out.world.edition);
    }
    if (product_version) out.world.version.product = *product_version;
    if (no_product_version) out.world.version.product.reset();
    return out;
}

// Writes a file through a temporary name beside it and a rename, so that no reader ever sees half of it
// and a process that has the old file open or mapped keeps the old bytes.
bool write_replacing(const fs::path& path, const std::function<bool(std::ofstream&)>& write,
                     fs::perms perms) {
    auto partial = path;
    partial += "." + std::to_string(getpid()) + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!write(out) || !out) return false;
    }
    std::error_code error;
    fs::permissions(partial, perms, error);
    if (!error) fs::rename(partial, path, error);
    if (error) fs::remove(partial, error);
    return !error && fs::is_regular_file(path);
}

// DIR/fm.exe: a copy of this program's own file (a copy, so the install owns its executable).
bool place_program(const fs::path& exe) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty()) return false;
    constexpr auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;
    return write_replacing(
        exe,
        [&](std::ofstream& out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        },
        executable);
}

bool running_from(const fs::path& exe) {
    std::error_code error;
    return fs::equivalent("/proc/self/exe", exe, error);
}

// Runs DIR/fm.exe in this process with the same arguments, argv[0] naming it; answers only on failure.
int run_as(const fs::path& exe, int argc, char** argv) {
    const std::string path = exe.string();
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(path.c_str());
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    return failed("cannot run " + path + ": " + std::strerror(errno));
}

bool map_at(std::uint64_t address, std::size_t length, int protection, int flags, int fd) {
    void* wanted = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
    void* got = mmap(wanted, length, protection, flags | MAP_FIXED_NOREPLACE, fd, 0);
    if (got == MAP_FAILED) return false;
    if (got != wanted) { // a kernel that does not know the flag treats the address as a hint
        munmap(got, length);
        errno = EEXIST;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    // A game's database always holds at least the contract's minimum of players, and a contract-checked
    // read of fewer is refused; a world of none stands for a game with no career loaded.
    const std::size_t players = arguments->world.players;
    if (contract_checked(arguments->world.version) && players > 0 &&
        players < tessary::compat::CONTRACT_MIN_PLAYERS) {
        std::fprintf(stderr,
                     "synthetic_game: --players %zu is too few for this build, whose reads are checked "
                     "against the data contract: a game holds at least %zu players (or 0, no career "
                     "loaded)\n",
                     players, static_cast<std::size_t>(tessary::compat::CONTRACT_MIN_PLAYERS));
        return 2;
    }
    std::error_code error;
    const fs::path install_dir = fs::absolute(arguments->install_dir, error);
    if (error) return failed("cannot resolve " + arguments->install_dir.string() + ": " + error.message());
    const fs::path exe = install_dir / "fm.exe";
    const fs::path plugin =
        install_dir / "fm_Data" / "Plugins" / "x86_64" / std::string(synthetic::MODULE_NAME);
    for (const auto& folder : {plugin.parent_path(), install_dir / "FM26Tessary"}) {
        fs::create_directories(folder, error);
        if (error) return failed("cannot make " + folder.string() + ": " + error.message());
    }
    // The game runs as DIR/fm.exe: the executable's file and argv[0] alike. exec keeps the pid, so whoever
    // started this process sees it say ready.
    if (!running_from(exe)) {
        if (!place_program(exe)) return failed("cannot place this program at " + exe.string());
        return run_as(exe, argc, argv);
    }

    auto world = synthetic::build_world(arguments->world);
    if (arguments->corruption) synthetic::corrupt_heap(world.image, *arguments->corruption);
    const auto& image = world.image;

    // Written on every start, so a restart with other options never maps the module of an earlier one. The
    // holes between the module's pieces stay holes in the file, which maps them as zeros.
    if (!write_replacing(
            plugin, [&](std::ofstream& out) { return image.module_file.write_to(out); },
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read))
        return failed("cannot write " + plugin.string());

    // The module: its file mapped from offset 0, read-only, so the process's mappings name it.
    int fd = open(plugin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed("cannot open " + plugin.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size <= 0) return failed("cannot size " + plugin.string());
    auto module_length = static_cast<std::size_t>(info.st_size);
    if (!map_at(image.module_base, module_length, PROT_READ, MAP_PRIVATE, fd))
        return failed("cannot map the module at " + std::to_string(image.module_base) + ": " +
                      std::strerror(errno));
    close(fd);

    // The heap: anonymous, writable, filled with the built bytes.
    for (const auto& segment : image.segments) {
        if (segment.module_image) continue;
        if (!map_at(segment.address, segment.bytes.size(), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1))
            return failed("cannot map the heap at " + std::to_string(segment.address) + ": " +
                          std::strerror(errno));
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(segment.address)),
                    segment.bytes.data(), segment.bytes.size());
    }

    std::printf("ready %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);

    // Runs until killed or until whoever started it closes its standard input, answering its lines:
    // "age N" plays a match day for the first N eligible players, rewriting their values in place;
    // "days N" moves the game's calendar on by N days; "verdicts" answers the transfer verdicts the world
    // records for its players, on one line of "uid:class" or "uid:class:reason" items.
    std::string pending;
    char buffer[256];
    while (true) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "verdicts") {
                std::string answer;
                for (const auto& recorded : world.verdict_cases) {
                    if (!answer.empty()) answer += ' ';
                    answer += std::to_string(recorded.uid) + ':' + recorded.verdict_class;
                    if (!recorded.reason.empty()) answer += ':' + recorded.reason;
                }
                std::printf("%s\n", answer.c_str());
                std::fflush(stdout);
                continue;
            }
            std::optional<std::size_t> count;
            std::vector<synthetic::MemoryPatch> patches;
            if (line.starts_with("age ")) {
                count = number<std::size_t>(std::string_view(line).substr(4));
                if (count) patches = synthetic::age_players(world, *count);
            } else if (line.starts_with("days ")) {
                auto days = number<std::uint16_t>(std::string_view(line).substr(5));
                if (days) patches = synthetic::advance_game_date(world, *days);
                count = days;
            }
            if (!count) {
                std::printf("unknown request\n");
            } else {
                for (const auto& patch : patches) {
                    // The module's pages are mapped read-only; a private mapping may still take a write.
                    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
                    const auto first = static_cast<std::uintptr_t>(patch.address) & ~(page - 1);
                    const auto end = static_cast<std::uintptr_t>(patch.address) + patch.bytes.size();
                    mprotect(reinterpret_cast<void*>(first), end - first, PROT_READ | PROT_WRITE);
                    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(patch.address)),
                                patch.bytes.data(), patch.bytes.size());
                }
                std::printf("done\n");
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
