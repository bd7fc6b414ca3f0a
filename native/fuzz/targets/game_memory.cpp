// What the readers make of the game's memory when it holds anything at all: the game's strings, the
// player record and the objects behind its pointers. An input is a 4-byte little-endian offset and a
// memory image mapped at IMAGE_BASE; the readers start at IMAGE_BASE + offset.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.hpp"
#include "plausible_read.hpp"
#include "reader/game_string.hpp"
#include "reader/player_fields.hpp"
#include "reader/record.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::fuzz {
namespace {

using testkit::SegmentMemory;
using testkit::synthetic::GameWriter;

// Maps an input as a piece of memory and lets two targets read it: game_string tries four string
// readers at the start address, record_decoders decodes a player record around it and then
// resolves the fields behind its pointers. Both begin with map_image, and their seeds come from
// seed_of, which writes the layout that map_image takes apart. Outcomes tell which reads
// succeeded, not what they returned, so that new text alone does not fill the pool.
constexpr std::uint64_t IMAGE_BASE = 0x2'0000'0000; // where the game keeps its heap
// Fixed, so that the result depends on the input alone.
constexpr std::uint16_t SEASON = 2025;

struct Image {
    SegmentMemory memory;
    std::uint64_t start = IMAGE_BASE;
};

bool map_image(Input input, Image& image) {
    if (input.size() < 4) return false;
    std::uint32_t offset;
    std::memcpy(&offset, input.data(), 4);
    reader::Bytes bytes(input.begin() + 4, input.end());
    // The remainder keeps the start inside the image: offset 4100 with 4096 bytes gives 4. With no
    // bytes behind the offset the start stays at IMAGE_BASE, and the division by zero is avoided.
    image.start = IMAGE_BASE + (bytes.empty() ? 0 : offset % bytes.size());
    image.memory.map(IMAGE_BASE, std::move(bytes));
    return true;
}

// A seed: the offset and the image a writer laid out at IMAGE_BASE, trailing zeros cut.
std::string seed_of(SegmentMemory& memory, std::uint64_t size, std::uint64_t start) {
    // Cutting the zeros keeps seeds small, but the start must still lie before the new end, or the
    // remainder in map_image would move it.
    auto bytes = memory.read(IMAGE_BASE, size).value();
    while (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    auto offset = static_cast<std::uint32_t>(start - IMAGE_BASE);
    std::string seed(reinterpret_cast<const char*>(&offset), 4);
    seed.append(bytes.begin(), bytes.end());
    return seed;
}

// Little-endian pointers into the image, for the dictionary.
std::vector<std::string> image_pointers() {
    std::vector<std::string> words;
    for (std::uint64_t offset : {0x10, 0x40, 0x100, 0x140, 0x200, 0x400, 0x1000}) {
        // Offset 0x10 gives the bytes 10 00 00 00 02 00 00 00 on a little-endian machine. The
        // explicit length of 8 keeps the zeros.
        std::uint64_t address = IMAGE_BASE + offset;
        words.emplace_back(reinterpret_cast<const char*>(&address), 8);
    }
    for (const char* text : {"\xc3\xa9", "\xff\xfe", "\x00\x00", "\xed\xa0\x80", "Ab"})
        words.emplace_back(text);
    return words;
}

Outcome run_strings(Input input) {
    Image image;
    if (!map_image(input, image)) return 0;
    const auto& memory = image.memory;
    Outcome outcome = 0;
    auto note = [&](const std::optional<std::string>& text, Outcome kind) {
        if (!text) return;
        // Only the reader's number is mixed in, and only after a successful read, so the four
        // readers give at most 16 different outcomes.
        outcome = hash_outcome(std::string(1, static_cast<char>(kind)), outcome);
        auto shown = reader::short_display_name(*text);
        // A rule checked on whatever text was read: for a text of 10 bytes a short name of 11
        // passes and one of 12 aborts, which counts as a finding.
        if (shown.size() > text->size() + 1) std::abort(); // a part of the name, never more
    };
    note(reader::read_game_string(memory, image.start), 1);
    note(reader::read_person_name_part(memory, image.start), 2);
    note(reader::read_name_field(memory, image.start), 3);
    note(reader::read_competition_name(memory, image.start), 4);
    return outcome;
}

std::vector<std::string> string_seeds() {
    std::vector<std::string> seeds;
    // Each seed gets a fresh memory of 4096 bytes; lay_out writes into it and returns the address
    // at which the readers shall start.
    auto seed = [&](auto lay_out) {
        SegmentMemory memory;
        GameWriter writer = testkit::synthetic::segment_writer(memory, IMAGE_BASE, 4096);
        std::uint64_t start = lay_out(writer);
        seeds.push_back(seed_of(memory, 4096, start));
    };
    seed([](GameWriter& w) { return testkit::synthetic::write_game_string(w, "Rui Miguel Pedro Costa"); });
    seed([](GameWriter& w) {
        return testkit::synthetic::write_game_string_utf16(w, u"Jo\u00e3o F\u00e9lix");
    });
    seed([](GameWriter& w) {
        std::uint64_t slot = w.allocate(8);
        testkit::synthetic::write_name_part(w, slot, "  Alves ");
        return slot;
    });
    // The start is the field, not the string, so the reader has to follow the value stored there.
    seed([](GameWriter& w) {
        std::uint64_t field = w.allocate(8);
        w.write_u64(field, testkit::synthetic::write_counted_string(w, "Premier Division"));
        return field;
    });
    return seeds;
}

TESSARY_FUZZ_TARGET(
    {.name = "game_string", .run = &run_strings, .dictionary = image_pointers(), .seeds = &string_seeds});

Outcome run_record(Input input) {
    Image image;
    if (!map_image(input, image)) return 0;
    std::uint64_t anchor = image.start;
    // The window begins before the anchor, so an anchor too close to the start of the image would
    // place it below IMAGE_BASE. Results 0 to 3 name the step at which a record was given up.
    if (anchor < IMAGE_BASE + reader::ANCHOR_IN_WINDOW) return 1;
    auto window = image.memory.read(anchor - reader::ANCHOR_IN_WINDOW, reader::RECORD_WINDOW_SIZE);
    if (!window) return 2;
    auto player = reader::decode_record(*window);
    if (!player) return 3;
    player->anchor_addr = anchor;
    // Taken from the lowest bit of the offset's first byte, so both cases can be reached without a
    // change to the image.
    player->is_player_coach = input[0] & 1;
    // New for each input, so that nothing cached from one image can answer for the next.
    reader::PlayerFieldCaches caches;
    reader::resolve_player_fields(image.memory, SEASON, caches, *player);
    Outcome outcome = 4;
    // Each field adds one binary digit behind the 4: none present gives 256, all six give 319, and
    // a nation alone gives 264. These never meet the early results 0 to 3.
    for (bool present : {player->native_full.has_value(), player->club_id.has_value(), player->nation_id != 0,
                         player->native_contract_expiry.has_value(), player->injury_type.has_value(),
                         !player->trained_statuses.empty()})
        outcome = outcome * 2 + present;
    return outcome;
}

std::vector<std::string> record_seeds() {
    // Fills the fields whose presence run_record tests, among them club, nation, contract expiry,
    // injury and trained statuses, so that mutations start from a rich record.
    reader::NativePlayer player;
    player.index = 5;
    player.uid = 77'000'001;
    player.ca = 140;
    player.pa = 165;
    player.name = "Rui";
    player.native_first = "Rui";
    player.native_surname = "Pedro Costa";
    player.native_full = "Rui Miguel Pedro Costa";
    player.birth_year = 2001;
    player.birth_doy = 45;
    player.nation_id = 44;
    player.club_id = 1201;
    player.competition_id = 66;
    player.native_contract_expiry = reader::packed_date(2028, 181);
    player.native_contract_start = reader::packed_date(2023, 182);
    player.injury_type = "Twisted Ankle";
    player.is_injured = true;
    player.trained_statuses = {{"club", 1200, 900, 2}, {"nation", 44, 1500, 1}};
    SegmentMemory memory;
    constexpr std::uint64_t SIZE = 32 * 1024;
    GameWriter writer = testkit::synthetic::segment_writer(memory, IMAGE_BASE, SIZE);
    std::uint64_t anchor = testkit::synthetic::lay_out_person(writer, {.player = player});
    // The offset's lowest bit makes the person a player who is also staff; anchors are aligned.
    return {seed_of(memory, SIZE, anchor)};
}

TESSARY_FUZZ_TARGET(
    {.name = "record_decoders", .run = &run_record, .dictionary = image_pointers(), .seeds = &record_seeds});

} // namespace
} // namespace tessary::fuzz
