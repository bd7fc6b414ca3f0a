// The import map and TLS template read out of a module's PE image: the synthetic game module as a whole,
// and small hand-made images for the forms and faults one module does not show.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "plausible_read.hpp"
#include "recruit27/image.hpp"
#include "synthetic/image.hpp"

namespace tessary::recruit27::image_test {
namespace {

namespace synthetic = testkit::synthetic;
using Bytes = std::vector<std::uint8_t>;

// A failed read is reported by base plus offset, so a bad descriptor offset of 0x5000 appears in
// the expected error as 0x180005000.
constexpr std::uint64_t BASE = 0x180000000;
constexpr std::uint32_t SIZE = 0x3000;          // what can be read
constexpr std::uint32_t SIZE_OF_IMAGE = 0x4000; // what the headers claim
// Offset of the PE headers. The fields used below are at the offsets the 64-bit PE format gives
// them, counted from here.
constexpr std::uint32_t NT = 0x80;
// Differs from BASE so that a TLS address can be written against either base and the test can tell
// the two apart.
constexpr std::uint64_t PREFERRED = 0x140000000;

// A module laid out by hand, of which three pages can be read: headers at 0, whatever a test writes
// elsewhere.
class HandImage {
public:
    // Fills in just the offset of the PE headers, the preferred base and the image size. Both
    // directory entries stay zero, which is how a test gets an image without imports or without
    // TLS.
    HandImage() : bytes_(SIZE, 0) {
        put(0x3c, NT, 4);
        put(NT + 0x30, PREFERRED, 8);
        put(NT + 0x50, SIZE_OF_IMAGE, 4);
    }
    // Writes the low `width` bytes of the value, lowest byte first: put(0x3c, 0x80, 4) stores 80
    // 00 00 00. A write past SIZE throws from at() instead of growing the image.
    void put(std::uint32_t rva, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes_.at(rva + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Adds no terminator. A name ends because the bytes after it are still zero, so text that runs
    // up to other data has no end of its own.
    void text(std::uint32_t rva, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes_.at(rva + i) = static_cast<std::uint8_t>(text[i]);
    }
    // A descriptor k of the import directory at 0x1000.
    void descriptor(int k, std::uint32_t original_first_thunk, std::uint32_t first_thunk) {
        // The import entry of the data directory. Only its address is filled in; the size beside
        // it stays zero.
        put(NT + 0x90, 0x1000, 4);
        // Descriptors are 20 bytes long, with OriginalFirstThunk at 0 and FirstThunk at 16. For k
        // = 2 the two fields lie at 0x1028 and 0x1038. The zeros after the last descriptor written
        // end the directory.
        put(0x1000 + 20 * k, original_first_thunk, 4);
        put(0x1000 + 20 * k + 16, first_thunk, 4);
    }
    // Points the TLS entry of the data directory at a record at 0x1800. Start and end are full
    // virtual addresses, not offsets into the image, so the parser has to take a base off them.
    void tls(std::uint64_t start, std::uint64_t end, std::uint32_t zero_fill) {
        put(NT + 0xd0, 0x1800, 4);
        put(0x1800, start, 8);
        put(0x1808, end, 8);
        put(0x1820, zero_fill, 4);
    }
    // Call this after the last put or text a test wants the parser to see.
    testkit::SegmentMemory memory() const {
        testkit::SegmentMemory memory;
        memory.map(BASE, bytes_);
        return memory;
    }

private:
    Bytes bytes_;
};

// One reader is passed both as the image and as the process memory, so names and slot values come
// from the same place here.
TEST(GameImageImports, TheSyntheticModuleMapsItsModelledImportsByTheirSlots) {
    const synthetic::GameImage image = synthetic::ImageBuilder().build();
    auto memory = synthetic::memory_of(image);
    auto map = parse_game_image_imports(*memory, *memory, image.module_base);
    ASSERT_TRUE(map.has_value()) << map.error();

    // An unknown name records a failure and yields 0, so the test goes on to the comparison. The
    // spelled-out type of that 0 keeps both returns of the lambda the same type.
    auto slot = [](std::string_view name) {
        for (const auto& import : synthetic::module_imports())
            if (import.name == name) return import.slot_value;
        ADD_FAILURE() << name;
        return std::uint64_t{0};
    };
    // The unmodelled GetTickCount64 and the import by ordinal are not there; the library without an
    // OriginalFirstThunk (memcpy to __RTDynamicCast) is.
    const ImportMap expected = {
        {slot("GetCurrentThreadId"), 33},
        {slot("InterlockedPopEntrySList"), 36},
        {slot("EnterCriticalSection"), 39},
        {slot("LeaveCriticalSection"), 39},
        {slot("sqrt"), 22},
        {slot("sqrtf"), 7},
        {slot("floor"), 27},
        {slot("powf"), 11},
        {slot("memcpy"), 30},
        {slot("memmove"), 31},
        {slot("memset"), 32},
        {slot("__RTDynamicCast"), 34},
    };
    EXPECT_EQ(*map, expected);
    // The comparison above already rules these out; this loop adds the library's name to the
    // failure message. The import by ordinal is the one with an empty name.
    for (const auto& import : synthetic::module_imports()) {
        if (import.name.empty() || import.name == "GetTickCount64") {
            EXPECT_FALSE(map->contains(import.slot_value)) << import.library;
        }
    }
}

TEST(GameImageImports, NamesComeFromTheImageAndAddressesFromTheSlotsInMemory) {
    // One descriptor with FirstThunk only: the image still holds the name thunks there, the process the
    // resolved addresses.
    HandImage image;
    // With OriginalFirstThunk at 0, the name thunks have to be taken from the FirstThunk array at
    // 0x1100.
    image.descriptor(0, 0, 0x1100);
    // A thunk holds the offset of a two-byte hint followed by the name, which is why the text for
    // 0x1200 is written at 0x1202.
    image.put(0x1100, 0x1200, 8); // sqrtf
    image.put(0x1108, 0x1220, 8); // memset
    // The top bit marks an import by ordinal, here number 7. Its slot is resolved below like the
    // others, yet it must be missing from the result.
    image.put(0x1110, 0x8000000000000007ull, 8);
    image.text(0x1202, "sqrtf");
    image.text(0x1222, "memset");
    testkit::SegmentMemory memory = image.memory();
    // Overwrites the thunks with addresses, as the loader does in a running process. From this
    // view alone the names could no longer be found.
    memory.write_u64(BASE + 0x1100, 0x7ff800001000);
    memory.write_u64(BASE + 0x1108, 0x7ff800002000);
    memory.write_u64(BASE + 0x1110, 0x7ff800003000);
    const testkit::SegmentMemory names = image.memory();

    // The first reader supplies the names and the second the addresses.
    auto map = parse_game_image_imports(names, memory, BASE);
    ASSERT_TRUE(map.has_value()) << map.error();
    EXPECT_EQ(*map, (ImportMap{{0x7ff800001000, 7}, {0x7ff800002000, 32}}));
}

TEST(GameImageImports, EntriesAndTheirEdges) {
    struct Case {
        std::string_view name;
        // Runs after the default descriptor and slots are in place, so a case changes only what it
        // is about.
        std::function<void(HandImage&, testkit::SegmentMemory&)> lay_out;
        // Holds either the whole map or the error text; a failed parse gives no partial map.
        Result<ImportMap> expected;
    };
    // Descriptor 0 has its thunks at 0x1100 and its slots at 0x1400.
    auto named = [](HandImage& image, int i, std::uint32_t name_rva, std::string_view name) {
        // Thunk i pairs with slot i, whose default value is 0x7ff800000000 + 0x10 * i. The key in
        // an expected map therefore tells which thunk it came from.
        image.put(0x1100 + 8 * i, name_rva, 8);
        image.text(name_rva + 2, name);
    };
    const Case cases[] = {
        {"a name of 64 bytes without a zero is those 64 bytes (not sqrt), read where the image ends",
         [&](HandImage& image, testkit::SegmentMemory&) {
             // The hint is at 0x2FBE and the name at 0x2FC0, so its 64 bytes stop exactly at the
             // readable end, 0x3000. Reading a 65th byte would fail.
             image.put(0x1100, SIZE - 66, 8);
             image.text(SIZE - 64, "sqrt" + std::string(60, 'x'));
             named(image, 1, 0x1200, "sqrt");
         },
         ImportMap{{0x7ff800000010, 22}}},
        {"a name ends at its zero",
         [&](HandImage& image, testkit::SegmentMemory&) {
             // The explicit length of 7 keeps the embedded zero and the "sin" after it; a plain
             // literal would stop at "cos".
             named(image, 0, 0x1200, std::string("cos\0sin", 7));
         },
         ImportMap{{0x7ff800000000, 16}}},
        {"an ordinal never enters the map, whatever its low bits name",
         [&](HandImage& image, testkit::SegmentMemory&) {
             named(image, 1, 0x1200, "sqrt");
             // The low bits equal 0x1200, where "sqrt" was just written. Taken as a name, thunk 0
             // would add 0x7ff800000000 to the map.
             image.put(0x1100, 0x8000000000001200ull, 8);
         },
         ImportMap{{0x7ff800000010, 22}}},
        {"a slot holding 0 is skipped",
         [&](HandImage& image, testkit::SegmentMemory& memory) {
             named(image, 0, 0x1200, "sqrt");
             memory.write_u64(BASE + 0x1400, 0);
         },
         ImportMap{}},
        {"a later entry with the same address replaces an earlier one",
         [&](HandImage& image, testkit::SegmentMemory& memory) {
             named(image, 0, 0x1200, "sqrt");
             named(image, 1, 0x1220, "floor");
             // Slot 1 now holds the address of slot 0, so floor (27) has to win over sqrt (22).
             memory.write_u64(BASE + 0x1408, 0x7ff800000000);
         },
         ImportMap{{0x7ff800000000, 27}}},
        {"the walk ends at a descriptor of two zeros",
         [&](HandImage& image, testkit::SegmentMemory&) {
             named(image, 0, 0x1200, "sqrt");
             image.descriptor(2, 0x1100, 0x1400); // after the zero descriptor 1
         },
         ImportMap{{0x7ff800000000, 22}}},
        {"a name that cannot be read fails the parse",
         [&](HandImage& image, testkit::SegmentMemory&) {
             named(image, 0, 0x1200, "sqrt");
             // Thunk 0 is valid, but the bad name offset in thunk 1 still turns the whole result
             // into an error.
             image.put(0x1108, 0x7000, 8);
         },
         std::unexpected(std::string("import name"))},
        {"no import directory",
         [&](HandImage& image, testkit::SegmentMemory&) { image.put(NT + 0x90, 0, 4); },
         std::unexpected(std::string("no import directory"))},
        {"a descriptor outside the image",
         [&](HandImage& image, testkit::SegmentMemory&) { image.put(NT + 0x90, 0x5000, 4); },
         std::unexpected(std::string("image read 0x180005000"))},
        {"a thunk outside the image",
         [&](HandImage& image, testkit::SegmentMemory&) { image.descriptor(0, 0x2FFC, 0x1400); },
         std::unexpected(std::string("image read 0x180002ffc"))},
    };
    // An error names the start of the read, not the first missing byte: an 8-byte thunk at 0x2FFC
    // has four readable bytes and is reported as 0x180002ffc.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandImage image;
        image.descriptor(0, 0x1100, 0x1400);
        testkit::SegmentMemory slots;
        Bytes resolved(0x100, 0);
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 8; ++b)
                resolved[8 * i + b] = static_cast<std::uint8_t>((0x7ff800000000ull + 0x10 * i) >> (8 * b));
        // Slots are mapped in a reader of their own, so a parser that looked for addresses in the
        // image would find zeros there.
        slots.map(BASE + 0x1400, resolved);
        c.lay_out(image, slots);
        // Taken after lay_out has run, so that the case's changes are in the view.
        testkit::SegmentMemory memory = image.memory();
        EXPECT_EQ(parse_game_image_imports(memory, slots, BASE), c.expected);
    }
}

// With nothing mapped, both parsers fail at their first read, the header offset at 0x3c.
TEST(GameImageImports, AnUnreadableHeaderWordIsNamedByItsAddress) {
    testkit::SegmentMemory nothing;
    EXPECT_EQ(parse_game_image_imports(nothing, nothing, BASE),
              std::unexpected(std::string("image read 0x18000003c")));
    EXPECT_EQ(parse_game_image_tls(nothing, BASE), std::unexpected(std::string("image read 0x18000003c")));
}

TEST(GameImageTls, TheSyntheticModulesTemplateIsItsRawDataAndZeroFill) {
    const synthetic::GameImage image = synthetic::ImageBuilder(0x250000000).build();
    auto memory = synthetic::memory_of(image);
    EXPECT_EQ(parse_game_image_tls(*memory, image.module_base), synthetic::module_tls_template());
}

TEST(GameImageTls, TemplatesAndTheirFaults) {
    struct Case {
        std::string_view name;
        std::uint64_t start, end;
        std::uint32_t zero_fill;
        Result<Bytes> expected;
    };
    // Distinct, nonzero bytes, so that a shifted range or a misplaced zero fill shows.
    const Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes with_fill = raw;
    with_fill.resize(raw.size() + 16, 0);
    // Each address is resolved by itself, as "one of each" mixes the bases. The size is judged
    // before the raw data is read: the 0x100001-byte range runs past the readable end and is still
    // called implausible. In 32 bits, 8 + 0xFFFFFFFF would wrap to 7, so the limit has to be
    // checked without that wrap.
    const Case cases[] = {
        {"addresses of the loaded base", BASE + 0x2000, BASE + 0x2008, 0, raw},
        {"addresses of the preferred base", PREFERRED + 0x2000, PREFERRED + 0x2008, 0, raw},
        {"one of each", BASE + 0x2000, PREFERRED + 0x2008, 0, raw},
        {"a zero fill of 16 bytes", BASE + 0x2000, BASE + 0x2008, 16, with_fill},
        {"an empty range", BASE + 0x2000, BASE + 0x2000, 0, Bytes{}},
        {"an end before the start", BASE + 0x2008, BASE + 0x2000, 0,
         std::unexpected(std::string("implausible TLS template"))},
        {"a range of 0x100001 bytes", BASE + 0x2000, BASE + 0x2000 + 0x100001, 0,
         std::unexpected(std::string("implausible TLS template"))},
        {"a zero fill past the limit", BASE + 0x2000, BASE + 0x2008, 0xFFFFFFFF,
         std::unexpected(std::string("implausible TLS template"))},
        {"raw data beyond the image", BASE + 0x2FFC, BASE + 0x3004, 0,
         std::unexpected(std::string("image read 0x180002ffc"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandImage image;
        image.tls(c.start, c.end, c.zero_fill);
        for (std::size_t i = 0; i < raw.size(); ++i)
            image.put(0x2000 + static_cast<std::uint32_t>(i), raw[i], 1);
        testkit::SegmentMemory memory = image.memory();
        EXPECT_EQ(parse_game_image_tls(memory, BASE), c.expected);
    }

    // No TLS directory is an error of its own, distinct from the empty template of an empty range.
    HandImage without;
    testkit::SegmentMemory memory = without.memory();
    EXPECT_EQ(parse_game_image_tls(memory, BASE), std::unexpected(std::string("no TLS directory")));
}

} // namespace
} // namespace tessary::recruit27::image_test
