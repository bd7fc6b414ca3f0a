#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plausible_read.hpp"
#include "reader/record.hpp"

// Lays out a game person and the objects behind its pointers byte by byte, so that decode_record and the
// player field readers read back the record it was given.
namespace tessary::testkit::synthetic {

// Where the layout goes: raw writes, and fresh zero-filled blocks (16-aligned, above 4 GiB, where the
// game keeps its heap).
struct GameWriter {
    std::function<void(std::uint64_t address, std::span<const std::uint8_t> bytes)> write_bytes;
    std::function<std::uint64_t(std::uint64_t size)> allocate;

    void write_u8(std::uint64_t address, std::uint8_t value);
    void write_u16(std::uint64_t address, std::uint16_t value);
    void write_u32(std::uint64_t address, std::uint32_t value);
    void write_u64(std::uint64_t address, std::uint64_t value);
};

// A writer over a zero-filled heap mapped into the memory at heap_base.
GameWriter segment_writer(SegmentMemory& memory, std::uint64_t heap_base, std::uint64_t heap_size);

// Text objects: a counted name string (u32 length, bytes), a game string (4-byte header, UTF-8, NUL) and
// its UTF-16 form.
std::uint64_t write_counted_string(GameWriter& writer, std::string_view bytes);
std::uint64_t write_game_string(GameWriter& writer, std::string_view utf8);
std::uint64_t write_game_string_utf16(GameWriter& writer, std::u16string_view units);
// A person's name slot: slot -> holder -> counted string.
void write_name_part(GameWriter& writer, std::uint64_t slot, std::string_view text);

// The 464-byte record window of a player (the anchor at 320); both uid copies are written.
std::array<std::uint8_t, reader::RECORD_WINDOW_SIZE> encode_record_window(const reader::NativePlayer& player);

// A contract object of 208 bytes. Dates: start word at +40, expiry word at +44, squad number at +65.
// The owning club and the clause list are laid out behind it.
std::uint64_t lay_out_contract(GameWriter& writer, const reader::NativePlayer& player);

struct NationLayout {
    std::int32_t id = 0;
    std::optional<std::string> name, short_name, code, adjective;
};
std::uint64_t lay_out_nation(GameWriter& writer, const NationLayout& nation);

// A club object with its competition, the competition's nation, the real club behind it and its profile.
struct ClubLayout {
    std::uint32_t club_id = 0;
    std::uint16_t reputation = 0;
    std::optional<std::uint32_t> competition_id;
    std::optional<std::string> competition_name;
    std::uint16_t competition_reputation = 0;
    std::optional<std::uint32_t> competition_nation_id;
    std::optional<std::string> competition_nation_name;
    // The real club object: laid out when either is set; its id is the parent's, else the club's own.
    std::optional<std::uint32_t> parent_club_id;
    std::optional<reader::NativeClubProfile> profile;
};
// The club layout that reads back as the player's club fields.
ClubLayout club_layout_of(const reader::NativePlayer& player);
std::uint64_t lay_out_club(GameWriter& writer, const ClubLayout& club);

struct PersonLayout {
    reader::NativePlayer player;
    std::uint64_t class_pointer = 0;
    // A player who is also staff: the window goes 248 bytes below the anchor, the club pointer at
    // anchor-600.
    bool player_and_staff = false;
    // Lay out the contract object (its happiness, offer and flag fields then always read back present).
    bool contract = true;
    // Shared objects; when absent they are laid out from the player's own fields when he has any.
    std::optional<std::uint64_t> club_object;
    std::optional<std::uint64_t> nation_object;
    // The year near the current season the game keeps at anchor-452.
    std::optional<std::uint32_t> season_vote;
};

// Lays out the person and everything behind its pointers; returns the anchor's address. The common name
// slot holds player.name when name_from_common is set.
std::uint64_t lay_out_person(GameWriter& writer, const PersonLayout& person);
// The same in zeroed memory the caller owns, from anchor-600 to anchor+306 (PERSON_SPAN_BELOW and
// PERSON_SPAN_ABOVE), as in the game's player array.
inline constexpr std::uint64_t PERSON_SPAN_BELOW = 608;
inline constexpr std::uint64_t PERSON_SPAN_ABOVE = 312;
std::uint64_t lay_out_person_at(GameWriter& writer, const PersonLayout& person, std::uint64_t anchor);

} // namespace tessary::testkit::synthetic
