#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "compat/gate_context.hpp"
#include "pe_image.hpp"
#include "plausible_read.hpp"
#include "reader/gameversion.hpp"
#include "reader/release_identity.hpp"

namespace gate_fixture {

namespace fs = std::filesystem;
namespace compat = tessary::compat;
namespace reader = tessary::reader;
namespace testkit = tessary::testkit;

inline constexpr std::uint32_t GAME_PID = 4242;

inline void write_file(const fs::path& path, const reader::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One running game as the gates see it: an install folder with a real game_plugin.dll (a PE image with a
// version resource) below a temporary root, the version the process reports, the environment's switches,
// the release pins, and a fresh pair of refusal slots.
class FakeGame {
public:
    // `below` places the Steam library under extra folders of the temporary root ("Users/Alice").
    FakeGame(std::uint16_t major, std::uint16_t minor, std::string product, fs::path below = {}) {
        install_ = dir_.path() / below / "steamapps" / "common" / fmt_folder(major);
        plugin_ = install_ / "fm_Data" / "Plugins" / "x86_64" / "game_plugin.dll";
        write_file(install_ / "fm.exe", {'M', 'Z'});
        write_file(plugin_, testkit::make_pe_image(
                                {.version_block = testkit::make_version_block(major, minor, 0, product)}));
        reading = reader::GameVersion{product, major, minor, 0};
        loaded = plugin_.string();
    }

    const fs::path& plugin() const { return plugin_; }
    const fs::path& root() const { return dir_.path(); }

    // A pin that the plugin file matches.
    compat::ReleasePin matching_pin(std::optional<std::string> distribution = "steam") const {
        auto digest = reader::digest_file(plugin_.string());
        return {digest->size, digest->sha256, std::move(distribution)};
    }

    compat::GateContext context() {
        compat::GameProbes probes{
            .game_processes = [this] { return processes; },
            .version_of = [this](std::uint32_t) { return reading; },
            .loaded_plugin = [this](std::uint32_t) { return loaded; },
            .locate_plugin = [this](std::uint32_t) { return loaded; },
            .fingerprint = [](const std::string& path) { return reader::plugin_fingerprint(path); },
            .plugin_head = [this](std::uint32_t) -> std::optional<reader::Bytes> {
                if (!mapped) return std::nullopt;
                return compat::read_module_head(*mapped, testkit::PLAUSIBLE_MODULE_BASE);
            },
            .release_pins = [this](const reader::VersionReading&) { return pins; },
            .env = [this](std::string_view name) -> std::optional<std::string> {
                auto found = env.find(std::string(name));
                if (found == env.end()) return std::nullopt;
                return found->second;
            },
        };
        return {std::move(probes), &slots};
    }

    reader::VersionReading reading;
    std::vector<std::uint32_t> processes{GAME_PID};
    std::optional<std::string> loaded;
    std::optional<std::vector<compat::ReleasePin>> pins;
    std::map<std::string, std::string> env;
    // Game memory with the module mapped, for a plugin file that cannot be read.
    std::optional<testkit::SegmentMemory> mapped;
    compat::RefusalSlots slots;

private:
    static std::string fmt_folder(std::uint16_t major) { return "Football Manager " + std::to_string(major); }

    testkit::TempDir dir_;
    fs::path install_;
    fs::path plugin_;
};

} // namespace gate_fixture
