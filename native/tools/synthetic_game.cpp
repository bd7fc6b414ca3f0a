// A stand-in for the running game on machines without it: builds the synthetic game's memory, maps the
// game module's file and the heap at their addresses, says "ready <pid>" and waits for requests on its
// standard input. Run as DIR/fm.exe
// from a folder laid out like an install, the process layer finds and reads it like the game.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "synthetic/world.hpp"

namespace fs = std::filesystem;
namespace synthetic = tessary::testkit::synthetic;

namespace {

constexpr const char* USAGE =
    "usage: synthetic_game --install DIR [--seed S] [--players N] [--version TEXT] [--edition fm26|fm27]\n";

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
    fs::path install;
    synthetic::WorldOptions world;
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments out;
    std::optional<std::string> version;
    bool edition_fm27 = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        std::string_view value = argv[++i];
        if (flag == "--install") {
            out.install = std::string(value);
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
        } else if (flag == "--edition") {
            if (value != "fm26" && value != "fm27") return std::nullopt;
            edition_fm27 = value == "fm27";
        } else {
            return std::nullopt;
        }
    }
    if (out.install.empty()) return std::nullopt;
    out.world.edition = edition_fm27 ? synthetic::Edition::Fm27 : synthetic::Edition::Fm26;
    if (version) {
        auto parsed = synthetic::module_version_from_text(*version);
        if (!parsed) return std::nullopt;
        out.world.version = *parsed;
    } else {
        out.world.version = synthetic::default_version(out.world.edition);
    }
    return out;
}

// Writes the module's file through a temporary name, so no reader ever sees half of it.
bool write_plugin(const fs::path& path, const tessary::reader::Bytes& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return false;
    auto partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    fs::rename(partial, path, error);
    return !error;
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
    auto world = synthetic::build_world(arguments->world);
    const auto& image = world.image;

    auto plugin = arguments->install / "fm_Data" / "Plugins" / "x86_64" / std::string(synthetic::MODULE_NAME);
    if (!fs::exists(plugin) && !write_plugin(plugin, image.module_file))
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
    // "age N" plays a match day for the first N eligible players, rewriting their values in place.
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
            std::optional<std::size_t> count;
            if (line.starts_with("age ")) count = number<std::size_t>(std::string_view(line).substr(4));
            if (!count) {
                std::printf("unknown request\n");
            } else {
                for (const auto& patch : synthetic::age_players(world, *count))
                    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(patch.address)),
                                patch.bytes.data(), patch.bytes.size());
                std::printf("done\n");
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
