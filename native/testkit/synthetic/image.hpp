#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plausible_read.hpp"
#include "reader/memory.hpp"

// Game memory laid out byte by byte: a heap of game objects and the game module game_plugin.dll with its
// headers, sections, version resource and run-time type records, at addresses the readers accept. The
// same bytes serve unit tests (as a MemorySource) and the synthetic game program (mapped into its own
// address space).
namespace tessary::testkit::synthetic {

inline constexpr std::string_view MODULE_NAME = "game_plugin.dll";
// Where the module and the heap lie unless the builder is told otherwise: far from the addresses a Linux
// program's own executable, heap, libraries and stack use, so the program can map them at these places.
inline constexpr std::uint64_t DEFAULT_MODULE_BASE = 0x180000000;
inline constexpr std::uint64_t DEFAULT_HEAP_BASE = 0x40000000;
inline constexpr std::uint64_t PAGE = 0x1000;

// The fixed file version of the module and its ProductVersion text; without a text the version resource
// holds no ProductVersion at all.
struct ModuleVersion {
    std::uint16_t major = 26;
    std::uint16_t minor = 1;
    std::uint16_t patch = 2;
    std::optional<std::string> product = "26.1.2.0";
};

// The version numbers a text begins with ("26.1.2.0" and "26.1.2" give 26, 1, 2; "27.0.0+2486695" gives
// 27, 0, 0; missing numbers are zero), with the text itself as ProductVersion; nothing when the text does
// not start with a number that fits 16 bits.
std::optional<ModuleVersion> module_version_from_text(std::string_view text);

// One piece of the built memory: page-aligned, its size a whole number of pages.
struct Segment {
    std::uint64_t address = 0;
    reader::Bytes bytes;
    bool module_image = false;
};

// What the builder produced: the segments in ascending address order, and the module's file, whose
// bytes equal its mapped image (each section at file offset == RVA).
struct GameImage {
    std::vector<Segment> segments;
    std::uint64_t module_base = 0;
    reader::Bytes module_file;
    // Decorated class name -> the address of its virtual table.
    std::map<std::string, std::uint64_t> vtables;
};

class ImageBuilder {
public:
    explicit ImageBuilder(std::uint64_t module_base = DEFAULT_MODULE_BASE,
                          std::uint64_t heap_base = DEFAULT_HEAP_BASE);

    std::uint64_t module_base() const noexcept { return module_base_; }
    std::uint64_t heap_base() const noexcept { return heap_base_; }
    void set_version(ModuleVersion version) { version_ = std::move(version); }
    void set_timestamp(std::uint32_t timestamp) { timestamp_ = timestamp; }

    // Zeroed heap memory at an address that is a multiple of `align` (at least 8), so every object
    // address is a usable game pointer.
    std::uint64_t allocate(std::uint64_t size, std::uint64_t align = 8);
    // Zeroed memory in the module's read-only data section (where the game keeps tables and names).
    std::uint64_t allocate_in_module(std::uint64_t size, std::uint64_t align = 8);

    // A class with its type descriptor (".?AV<name>@@" as given), complete object locator and virtual
    // table of `slots` entries pointing into the code section; gives the table's address. A name added
    // twice keeps its first table.
    std::uint64_t add_class(const std::string& decorated_name, std::size_t slots = 4);
    std::optional<std::uint64_t> vtable_of(const std::string& decorated_name) const;

    // Little-endian writes at absolute addresses inside allocated memory; a write elsewhere is a bug.
    void write_u8(std::uint64_t address, std::uint8_t value);
    void write_u16(std::uint64_t address, std::uint16_t value);
    void write_u32(std::uint64_t address, std::uint32_t value);
    void write_u64(std::uint64_t address, std::uint64_t value);
    void write_pointer(std::uint64_t address, std::uint64_t target) { write_u64(address, target); }
    void write_bytes(std::uint64_t address, std::span<const std::uint8_t> bytes);
    void write_text(std::uint64_t address, std::string_view text); // without a terminator

    GameImage build() const;

private:
    std::uint8_t* at(std::uint64_t address, std::size_t length);

    std::uint64_t module_base_;
    std::uint64_t heap_base_;
    ModuleVersion version_;
    std::uint32_t timestamp_ = 0x66A0B1C2;
    reader::Bytes heap_;
    reader::Bytes rdata_;
    std::map<std::string, std::uint64_t> vtables_;
};

// The image as game memory for unit tests: every segment mapped, the module listed as game_plugin.dll.
// Reads behave as SegmentMemory's (a short read at a segment's end).
std::unique_ptr<SegmentMemory> memory_of(const GameImage& image);

} // namespace tessary::testkit::synthetic
