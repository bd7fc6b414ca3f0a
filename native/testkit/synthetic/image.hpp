#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plausible_read.hpp"
#include "reader/memory.hpp"

// Game memory laid out byte by byte: a heap of game objects and the game module game_plugin.dll with its
// headers, sections, version resource, run-time type records, import directory, thread-local storage and
// the code the interpreter runs (testkit/routines/synthetic_game.S), at addresses the readers accept. The
// same bytes serve unit tests (as a MemorySource) and the synthetic game program (mapped into its own
// address space).
namespace tessary::testkit::synthetic {

inline constexpr std::string_view MODULE_NAME = "game_plugin.dll";
// Where the module and the heap lie unless the builder is told otherwise: far from the addresses a Linux
// program's own executable, heap, libraries and stack use, so the program can map them at these places.
inline constexpr std::uint64_t DEFAULT_MODULE_BASE = 0x180000000;
inline constexpr std::uint64_t DEFAULT_HEAP_BASE = 0x40000000;
inline constexpr std::uint64_t PAGE = 0x1000;

// The module's fixed layout: trap code (int3 throughout, where virtual tables point) from the start of the
// code section, the assembled routines after it, then the data section with the game variables, the
// import directory and the thread-local template. Every module has them, wherever it is based.
inline constexpr std::uint32_t TRAP_CODE_RVA = 0x1000;
inline constexpr std::uint32_t TRAP_CODE_SIZE = 0x1000;
inline constexpr std::uint32_t ROUTINES_RVA = 0x2000;
inline constexpr std::uint32_t MODULE_DATA_RVA = 0x4000;
// The game variables (unsigned 32-bit each) and the values the module holds in them.
inline constexpr std::uint32_t MAIN_THREAD_ID_RVA = 0x4000;
inline constexpr std::uint32_t TLS_INDEX_RVA = 0x4004; // the TLS directory's AddressOfIndex
inline constexpr std::uint32_t TLS_WORD_RVA = 0x4008;
inline constexpr std::uint32_t TLS_FLAG_RVA = 0x400C;
inline constexpr std::uint32_t MAIN_THREAD_ID = 0x2F14;
inline constexpr std::uint32_t TLS_INDEX = 5;
inline constexpr std::uint32_t TLS_WORD = 0x5EED0B1D;
inline constexpr std::uint32_t TLS_FLAG = 0x3C;
// The thread-local template: raw data at the RVA (its addresses written for the module's own base), then
// the zero fill.
inline constexpr std::uint32_t TLS_RAW_RVA = 0x4800;
inline constexpr std::uint32_t TLS_RAW_SIZE = 0x900;
inline constexpr std::uint32_t TLS_ZERO_FILL = 0x100;

// One imported function of the module, as its import directory describes it. Most libraries have both
// thunk tables, and their slots hold addresses in the library; the one without an OriginalFirstThunk has
// only its slots, which keep the name thunks (the name's RVA, an address outside the module) as values.
struct ModuleImport {
    std::string_view library;
    std::string_view name;     // empty for an import by ordinal
    std::uint16_t ordinal = 0; // for an import by ordinal
    bool slots_only = false;   // the library's descriptor has no OriginalFirstThunk
    std::uint32_t slot_rva = 0;
    std::uint64_t slot_value = 0; // what the slot holds
};
const std::vector<ModuleImport>& module_imports();
// The template a run copies: the raw data followed by the zero fill.
reader::Bytes module_tls_template();

// A base class in a class's hierarchy, as its base-class record places it: at the member displacement,
// or, for a virtual base (`vbtable_displacement` >= 0), through the virtual-base table found there.
struct BaseClass {
    std::string decorated_name;
    std::int32_t member_displacement = 0;
    std::int32_t vbtable_displacement = -1;
    std::int32_t vbtable_entry = 0; // the offset within that table
};

// What add_class records of a class besides its name.
struct ClassShape {
    std::vector<BaseClass> bases; // after the class itself, in the hierarchy's order
    std::size_t slots = 4;
    std::uint32_t table_offset = 0;             // where the table's pointer lies in the complete object
    std::uint32_t constructor_displacement = 0; // nonzero only for tables used while constructing
};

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

// One piece of the built memory: page-aligned, its size a whole number of pages. A module spanning many
// megabytes is held as several pieces, only the pages that hold something, with holes between them.
struct Segment {
    std::uint64_t address = 0;
    reader::Bytes bytes;
    bool module_image = false;
};

// Bytes held in pieces at ascending, non-overlapping offsets; everything between the pieces, up to the
// size, reads as zero. Never holds the holes.
class SparseBytes {
public:
    struct Piece {
        std::uint64_t offset = 0;
        reader::Bytes bytes;
        bool operator==(const Piece&) const = default;
    };

    SparseBytes() = default;
    // Pieces out of order, overlapping or reaching past `size` are a bug.
    SparseBytes(std::uint64_t size, std::vector<Piece> pieces);

    std::uint64_t size() const noexcept { return size_; }
    const std::vector<Piece>& pieces() const noexcept { return pieces_; }
    // The byte at `offset` (zero in a hole); an offset past the size is a bug.
    std::uint8_t at(std::uint64_t offset) const;
    // `length` bytes from `offset` on, holes as zeros, cut at the size.
    reader::Bytes read(std::uint64_t offset, std::uint64_t length) const;
    // The bytes the pieces hold together.
    std::uint64_t stored_bytes() const noexcept;
    // Writes the bytes to a file opened for writing from its start, seeking past the holes (which a
    // file system keeps as holes) and ending the file at the size; false when a write failed.
    bool write_to(std::ostream& out) const;

    bool operator==(const SparseBytes&) const = default;

private:
    std::uint64_t size_ = 0;
    std::vector<Piece> pieces_;
};

// What the builder produced: the segments in ascending address order, and the module's file, whose
// bytes equal its mapped image (each section at file offset == RVA; the holes between the module's
// segments read as zero in both).
struct GameImage {
    std::vector<Segment> segments;
    std::uint64_t module_base = 0;
    SparseBytes module_file;
    // Decorated class name -> the address of its virtual table.
    std::map<std::string, std::uint64_t> vtables;
};

// What a section the module holds beyond its standard ones is for.
enum class SectionKind { Code, ReadOnlyData, Data };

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

    // A class with its type descriptor (".?AV<name>@@" as given), class hierarchy with its base-class
    // records, complete object locator and virtual table of `slots` entries pointing into the trap code;
    // gives the table's address. A name added twice keeps its first table. Bases that are not classes of
    // their own get a type descriptor only.
    std::uint64_t add_class(const std::string& decorated_name, std::size_t slots = 4);
    std::uint64_t add_class(const std::string& decorated_name, const ClassShape& shape);
    // A further table of an added class (one for a base subobject), with its own locator at that offset.
    std::uint64_t add_table(const std::string& decorated_name, std::uint32_t table_offset,
                            std::size_t slots = 4, std::uint32_t constructor_displacement = 0);
    std::optional<std::uint64_t> vtable_of(const std::string& decorated_name) const;
    // The address of a name's type descriptor, when the builder made one.
    std::optional<std::uint64_t> type_descriptor_of(const std::string& decorated_name) const;

    // Little-endian writes at absolute addresses inside allocated memory; a write elsewhere is a bug.
    void write_u8(std::uint64_t address, std::uint8_t value);
    void write_u16(std::uint64_t address, std::uint16_t value);
    void write_u32(std::uint64_t address, std::uint32_t value);
    void write_u64(std::uint64_t address, std::uint64_t value);
    void write_pointer(std::uint64_t address, std::uint64_t target) { write_u64(address, target); }
    void write_bytes(std::uint64_t address, std::span<const std::uint8_t> bytes);
    void write_text(std::uint64_t address, std::string_view text); // without a terminator
    // The 64-bit value written at an address of the heap, the read-only data or a section added by
    // add_section, read back (zero where nothing was written); an address elsewhere is a bug.
    std::uint64_t read_u64(std::uint64_t address) const;

    // A section at a fixed RVA past the standard layout (whose end build() checks), `size` bytes from
    // `rva` (both page-aligned), in ascending order. Writes into it are kept page by page: only the pages
    // written to become segments and pieces of the module's file, so a module may span the RVAs of a
    // large game without holding them. Code sections are executable (nothing searches their pages).
    void add_section(std::string name, std::uint32_t rva, std::uint32_t size, SectionKind kind);

    GameImage build() const;

private:
    struct FarSection {
        std::string name;
        std::uint32_t rva = 0;
        std::uint32_t size = 0;
        SectionKind kind = SectionKind::Data;
        std::map<std::uint32_t, reader::Bytes> pages; // page RVA -> its bytes
    };

    std::uint8_t* at(std::uint64_t address, std::size_t length);
    std::uint64_t read_far_u64(std::uint64_t address) const;
    // The far section holding the address, or null.
    FarSection* far_section_of(std::uint64_t address);
    std::uint64_t type_descriptor(const std::string& decorated_name);
    std::uint64_t write_table(std::uint64_t descriptor, std::uint64_t hierarchy, std::uint32_t table_offset,
                              std::uint32_t constructor_displacement, std::size_t slots);

    std::uint64_t module_base_;
    std::uint64_t heap_base_;
    ModuleVersion version_;
    std::uint32_t timestamp_ = 0x66A0B1C2;
    reader::Bytes heap_;
    reader::Bytes rdata_;
    std::map<std::string, std::uint64_t> vtables_;
    std::map<std::string, std::uint64_t> descriptors_;
    std::map<std::string, std::uint64_t> hierarchies_;
    std::vector<FarSection> far_sections_;
};

// The image as game memory for unit tests: every segment mapped, the module listed as game_plugin.dll.
// Reads behave as SegmentMemory's (a short read at a segment's end).
std::unique_ptr<SegmentMemory> memory_of(const GameImage& image);

} // namespace tessary::testkit::synthetic
