// The game module's PE image, as a file on disk and mapped in the game's memory: its headers, its version
// resource and the section table the class index reads.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_target.hpp"
#include "pe_image.hpp"
#include "plausible_read.hpp"
#include "reader/gameversion.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::fuzz {
namespace {

constexpr std::uint64_t MODULE_BASE = 0x1'8000'0000;

// One file per process, written afresh for each input and removed at exit. Its name lives in a plain
// array, which no destructor ends before the exit handler reads it.
const char* scratch_file() {
    static char path[] = "/tmp/tessary-fuzz-pe-XXXXXX";
    static const bool made = [] {
        int fd = mkstemp(path);
        if (fd < 0) return false;
        close(fd);
        std::atexit([] { unlink(path); });
        return true;
    }();
    (void)made;
    return path;
}

Outcome outcome_of(const Result<reader::GameVersion>& version, Outcome kind) {
    if (!version) return hash_outcome(version.error().substr(0, 40), kind);
    return hash_outcome(reader::format_game_version(*version), kind);
}

Outcome run_pe(Input input) {
    Outcome outcome = 0;
    auto fields = reader::pe_header_fields(input);
    outcome = hash_outcome(
        std::string(1, static_cast<char>(fields.pe_timestamp.has_value() + 2 * fields.machine.has_value())),
        outcome);
    outcome ^= outcome_of(reader::parse_version_block(input), 1);

    testkit::SegmentMemory memory;
    memory.map(MODULE_BASE, reader::Bytes(input.begin(), input.end()));
    memory.add_module({"game_plugin.dll", MODULE_BASE, static_cast<std::uint32_t>(input.size())});
    outcome ^= outcome_of(reader::image_version_info(memory, MODULE_BASE), 2);
    auto index = reader::build_rtti_index(memory, "game_plugin.dll", {".?AVFULL_CONTRACT@db@@"});
    outcome ^= index ? 3 + index->size() : 7;

    {
        std::ofstream file(scratch_file(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    outcome ^= outcome_of(reader::file_version_info(scratch_file()), 4);
    return outcome;
}

std::vector<std::string> pe_seeds() {
    auto text = [](const reader::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    return {
        text(testkit::make_pe_image(
            {.version_block = testkit::make_version_block(26, 1, 3, "26.1.3 (release)")})),
        text(testkit::make_pe_image({.version_block = testkit::make_version_block(27, 0, 0, std::nullopt)})),
        text(testkit::make_pe_headers({{0x1000, 0x1000, testkit::PE_CODE_SECTION}, {0x2000, 0x2000}})),
        text(testkit::make_version_block(26, 4, 0, "26.4.0")),
    };
}

TESSARY_FUZZ_TARGET({.name = "pe_image",
                     .run = &run_pe,
                     .dictionary = {"MZ", std::string("PE\0\0", 4), std::string("\x0b\x02", 2),
                                    std::string("\x64\x86", 2), "VS_VERSION_INFO", "StringFileInfo",
                                    "ProductVersion", std::string("\xbd\x04\xef\xfe", 4), ".rsrc", ".rdata",
                                    std::string("\x10\x00\x00\x00", 4), std::string("\x00\x10\x00\x00", 4)},
                     .seeds = &pe_seeds});

} // namespace
} // namespace tessary::fuzz
