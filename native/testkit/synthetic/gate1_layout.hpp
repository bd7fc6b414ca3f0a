#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "synthetic/person_layout.hpp"

// The game objects the ported Gate 1 routines read, laid out byte by byte through a GameWriter: into page
// memory for unit tests and the interpreter's twins, into the synthetic game's image for the world. Virtual
// tables hold module base + a function's RVA and globals lie at module base + an RVA, each RVA taken
// through `BuildRvas`, so one layout serves the reference build and a translated one.
namespace tessary::testkit::synthetic {

// Reference-build RVA -> the RVA of the build being laid out.
using BuildRvas = std::function<std::uint64_t(std::uint64_t reference_rva)>;
// The reference build: every RVA as it is.
BuildRvas reference_rvas();

// The translated build of the tests: every reference RVA Gate 1's routines, their twins and the score
// routines name (functions, globals) paired with an RVA of its own that no reference RVA equals; a
// TranslatingProfile of these pairs and `translated_rvas()` describe one build.
std::vector<interest27::native::RvaPair> gate1_translation_pairs();
BuildRvas translated_rvas();

// Where the test kit puts the twins of the functions that the score routines never name by RVA: the
// person's main position code, his position share factor, a club's first followed link, and the entry of
// an id in the person table and in the club table (testkit/routines/score_twins.S, twin_<rva>).
inline constexpr std::uint64_t MAIN_POSITION_CODE_TWIN_RVA = 0x2000;
inline constexpr std::uint64_t POSITION_SHARE_FACTOR_TWIN_RVA = 0x2400;
inline constexpr std::uint64_t LINKED_CLUB_TWIN_RVA = 0x2600;
inline constexpr std::uint64_t PERSON_TABLE_ENTRY_TWIN_RVA = 0x2800;
inline constexpr std::uint64_t CLUB_TABLE_ENTRY_TWIN_RVA = 0x2900;

// Where the test kit puts the twins of the functions that the rater routines never name by RVA: the staff
// attribute conversion, a statistics record's sum and the estimate derived from current ability
// (testkit/routines/rater_twins.S, twin_<rva>).
inline constexpr std::uint64_t STAFF_ATTRIBUTE_TWIN_RVA = 0x3000;
inline constexpr std::uint64_t STAT_SUM_TWIN_RVA = 0x3100;
inline constexpr std::uint64_t ESTIMATE_FROM_CA_TWIN_RVA = 0x3200;

// Where the test kit puts the twins of the functions that the interest modifiers never name by RVA: a
// club's first-team value, the two flags of a contract's history ring, a club's relation with a PREV
// club, the level of a club's nation, and the nation-change and nationality modifiers' conversions of a
// weighted value (testkit/routines/modifier_twins.S, twin_<rva>).
inline constexpr std::uint64_t CLUB_TEAM_VALUE_TWIN_RVA = 0x3400;
inline constexpr std::uint64_t RING_TYPE12_TWIN_RVA = 0x3500;
inline constexpr std::uint64_t RING_MATCH_TWIN_RVA = 0x3600;
inline constexpr std::uint64_t RELATIONS_ENTRY_TWIN_RVA = 0x3800;
inline constexpr std::uint64_t CLUB_NATION_LEVEL_TWIN_RVA = 0x3c00;
inline constexpr std::uint64_t NATION_CHANGE_TERM_TWIN_RVA = 0x3e00;
inline constexpr std::uint64_t NATIONALITY_TERM_TWIN_RVA = 0x3f00;

// The two families of concrete person classes: A (implementations at 0x166...) and B (at 0x3b5...).
enum class PersonClass { A, B };

// The reference RVA of the layout's own implementation of a person slot (0x130 age, 0x1b0 birth date,
// 0x1c8, 0x228, 0x2c0, 0x2c8, 0x378, 0x3b8, 0x3c0, 0x3d0, 0x3e0, 0x3f0, 0x438, 0x4d0, 0x508 (layout A
// only), 0x650, 0x660, 0x670, 0x680); 0 for a slot the layout leaves empty. Slots 0x3f0 and 0x660 hold
// the implementations that answer 0 (0x5ff2e0, 0x5ff7a0).
std::uint64_t person_slot_rva(PersonClass layout, std::uint64_t slot);
// Every slot person_slot_rva knows, ascending.
std::span<const std::uint64_t> person_slots();

// A date as stored: the day word, then the year word.
struct G1StoredDate {
    std::uint16_t day = 1;
    std::uint16_t year = 1900;
};

// A player's own fields, at offsets from the full object O, as the rater routines read them. The table at
// O + 0 then holds the functions they are read through (candidate_slot_rvas(), under the person's
// full_object_slots). For a layout A candidate without staff fields W's table is not written, so that
// attributes 56 to 63 can lie where it would.
struct G1CandidateFields {
    std::map<std::uint8_t, std::uint8_t> attributes; // attribute n at O + 0x150 + n
    G1StoredDate mark;                               // O + 0x1d4 and + 0x1d6
    std::uint8_t flags = 0;                          // O + 0x1ee (bit 0x40: estimate derived from ability)
    std::int16_t value_260 = 0;                      // O + 0x260
    std::int16_t ability = 0;                        // O + 0x264 (current ability)
    std::int16_t second_ability = 0;                 // O + 0x266
    std::uint8_t estimate = 0;                       // O + 0x275 (stored estimate)
    std::uint8_t scale = 0;                          // O + 0x278 (bit 7: attributes on 1..100)
    // The AP object of slot 0x680 is O itself: its assessment flags at O + entry 8 + 0x113 and its
    // condition bytes at O + 0x20f, + 0x213 and + 0x217.
    std::uint8_t assessment = 0;
    std::array<std::uint8_t, 3> conditions{};
    // The AP object's two ids lie at S + 8 (this one) and S + 0xc (the person's `id`), its form record
    // pointer at O + 0x108.
    std::uint32_t ap_first_id = 0;
    std::uint64_t form_record = 0;
};

// The functions a candidate's fields are read through: full-object slot -> reference RVA.
const std::map<std::uint64_t, std::uint64_t>& candidate_slot_rvas();

// A rater's staff fields. The staff object is W (S - d - 0x100): entry 4 of its table then leads to S,
// entry 8 to VB2, whose + 0x80 (`contract`) is the staff's job and + 0x50 (`player_list`) his relations;
// S's slots 0x660 and 0x3c0 hold the staff implementations (0x1830ce0, 0x182fbb0) unless given.
struct G1StaffFields {
    std::int8_t judgement = 0; // W + 0x2c
    std::int8_t accuracy = 0;  // W + 0x2d
    // W's coaching attributes by offset (+0x32 to +0x37 and +0x43), on the game's 1..100 scale.
    std::map<std::uint64_t, std::uint8_t> coaching;
};

// A person's fields that the nation modifiers read, beyond the layout's: on the full object O its +0x260
// weight and +0x262 value; on Q (VB2, the person base + 8) the bytes +0x48 and +0x4a, the pointer +0x58
// (whose +0x20 is a second nation) and the unsigned 16-bit +0x10c. The person's nation (Q + 0x40) is the
// layout's `slot_1c8_object`, the flag bit the nation entry is picked by bit 4 of its `byte_19`.
struct G1NationalityFields {
    std::int16_t value_260 = 0;
    std::int16_t value_262 = 0;
    std::uint8_t byte_48 = 0;
    std::uint8_t byte_4a = 0;
    std::uint64_t object_58 = 0;
    std::uint16_t value_10c = 0;
};

// A person as the game holds one. The full object O has its vbptr at +8 (VB = O + 8); that table's entry 4
// places the sub-object S (S = O + 8 + entry 4) and its entry 8 the second virtual base VB2
// (VB2 = VB + entry 8). The vtordisp d lies 4 bytes below S, so that S - d - k = VB with k = 0x280 for
// layout A and 0x378 for layout B. The birth date lies at VB2 + 0x60, where the game's date readers find
// it; VB2 + 8 holds a table whose entry 4 leads back to S (the person's second sub-object is S itself);
// S - d - 0x100 (W, the object of slot 0x660's second implementation) holds a table whose entry 8 leads
// to VB2.
struct G1PersonLayout {
    PersonClass layout = PersonClass::A;
    std::int32_t vtordisp = 0;
    // Slot -> reference RVA of what the slot holds, over the layout's own implementations; 0 writes a
    // null slot.
    std::map<std::uint64_t, std::uint64_t> slots;
    std::uint32_t id = 0;       // S + 0xc
    std::uint8_t byte_19 = 0;   // S + 0x19 (bit 4: the person's side of the club's +0xb9 byte)
    std::uint16_t date_day = 0; // S + 0x44 and S + 0x46: the date a clause's days are rolled from
    std::uint16_t date_year = 0;
    std::uint16_t birth_day = 1; // VB2 + 0x60 and + 0x62
    std::uint16_t birth_year = 1900;
    std::uint64_t slot_1c8_object = 0; // VB2 + 0x40
    std::uint64_t player_list = 0;     // VB2 + 0x50: a (begin, end) record of 16-byte entries
    std::uint64_t offer_indices = 0;   // VB2 + 0x70: a (begin, end) record of 32-bit indices
    std::uint64_t offers = 0;          // VB2 + 0x78: a (begin, end) record of offer pointers
    std::uint64_t contract = 0;        // VB2 + 0x80
    std::uint64_t field_88 = 0;        // VB2 + 0x88
    std::uint64_t prev_club = 0;       // O + entry 8 + 0xe8 (the club the person was with before)
    std::uint64_t team = 0;            // VB + 0x128
    std::uint64_t links = 0;           // O + entry 8 + 0xa8: a (begin, end) record of link pointers
    // The full object's own table at O + 0 (slot -> reference RVA), written when not empty.
    std::map<std::uint64_t, std::uint64_t> full_object_slots;
    std::optional<G1CandidateFields> candidate;
    std::optional<G1StaffFields> staff;
    // The fields the nation modifiers read (write_g1_nationality_fields); the block then has room for them.
    std::optional<G1NationalityFields> nationality;
};

struct G1Person {
    std::uint64_t person = 0;          // the full object O, as the verdict passes it
    std::uint64_t sub_object = 0;      // S
    std::uint64_t vbase = 0;           // VB
    std::uint64_t vbase2 = 0;          // VB2
    std::uint64_t vtable = 0;          // S's table
    std::uint64_t slot_660_object = 0; // W
    // What the rater routines take: the rater word (VB: its table's entry 4 leads to S) and the AP object.
    std::uint64_t rater() const { return vbase; }
    std::uint64_t ap() const { return person; }
};

G1Person lay_out_g1_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                           const G1PersonLayout& person);

// A person laid out on a player the reader reads, one object with him: the class pointer at the anchor - 8
// is S itself, and the full object O lies `table_offset` below it, the offset the class table's locator
// gives (O = anchor - 8 - table_offset). O's vbptr at +8 leads through entry 4 to S and through entry 8 to
// the person base V = anchor + 0x18 (VB2 = V + 8), so that the player's nation (anchor + 96), birth date
// (anchor + 128), contract (anchor + 160) and loan slot (anchor + 168) are V + 0x48, V + 0x68, V + 0x88
// and V + 0x90. The vtordisp below S makes S - d - k land on O's vbptr (k 0x280 for layout A, 0x378 for
// B). VB2 + 8 (the anchor + 0x28) holds a table whose entry 4 leads back to S. `class_table` is the player
// class's table with that locator and room for every person slot; its slots are written with the layout's
// own implementations, overridden by `slots`. The bytes written are O + 8 (the vbptr), anchor - 12 (the
// vtordisp), anchor - 8, anchor + 0x28 and the table; the player's own fields stay.
struct G1PlayerPersonLayout {
    PersonClass layout = PersonClass::A;
    std::uint64_t anchor = 0;
    std::uint64_t class_table = 0;
    std::uint32_t table_offset = 0;
    std::map<std::uint64_t, std::uint64_t> slots;
};
// Where a player person's parts lie for an anchor and a table offset (no memory is read or written).
G1Person g1_player_person_at(std::uint64_t anchor, std::uint32_t table_offset);
G1Person lay_out_g1_person_on_player(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const G1PlayerPersonLayout& person);

// A virtual table whose slots (byte offset -> reference RVA; 0 a null slot) hold module base + the build's
// RVA, as long as its last slot needs.
std::uint64_t lay_out_vtable(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const std::map<std::uint64_t, std::uint64_t>& slots);

// A zeroed object of `size` bytes with its table pointer at +0 (0: none) and its id at +0xc.
std::uint64_t lay_out_object(GameWriter& writer, std::uint64_t size, std::uint64_t vtable = 0,
                             std::uint32_t id = 0);

// A (begin, end) record and the elements behind it; an empty span gives begin == end (both non-null).
std::uint64_t lay_out_pointer_vector(GameWriter& writer, std::span<const std::uint64_t> elements);
std::uint64_t lay_out_index_vector(GameWriter& writer, std::span<const std::int32_t> indices);
// Writes begin and end at `record` (a vector whose elements live elsewhere, or an odd span).
void write_vector_bounds(GameWriter& writer, std::uint64_t record, std::uint64_t begin, std::uint64_t end);

// A 16-byte entry of a person's player list.
struct G1ListEntry {
    std::uint64_t value = 0; // an object pointer, or an id in the low 32 bits
    std::uint8_t kind = 8;   // +0xa
    std::uint8_t type = 9;   // +0xb
    std::uint8_t byte_c = 0; // +0xc (a relation's value)
    std::uint8_t flag = 0;   // +0xd
};
std::uint64_t lay_out_player_list(GameWriter& writer, std::span<const G1ListEntry> entries);

// A rule of a nation-like object's rule lists (0x30 bytes).
struct G1Rule {
    std::uint64_t club = 0;        // +0x0
    std::uint64_t match_f0 = 0;    // +0x8
    std::uint64_t let_through = 0; // +0x10
    std::uint64_t match_f8 = 0;    // +0x18
    std::uint64_t dated = 0;       // +0x20
    G1StoredDate start;            // +0x28
    G1StoredDate end;              // +0x2c
};
std::uint64_t lay_out_rule(GameWriter& writer, const G1Rule& rule);

// A dated entry (16 bytes) of an object's list at +0xc0.
struct G1DatedEntry {
    std::uint64_t target = 0;
    G1StoredDate start;
    G1StoredDate end;
};

// A nation-like object (0x180 bytes, more when its entries need; also what a rule's or an entry's target
// is): id, its two rule lists (+0x90 and +0xa8; null pointers in the span lie in the list as they are), its
// dated entries (+0xc0), the objects at +0xf0, +0xf8 and +0x120, and the array of its clubs' nation
// entries at +0x108 (a club's +0xb9 indexes it).
struct G1NationLayout {
    std::uint32_t id = 0;
    std::vector<std::uint64_t> rules;
    std::vector<std::uint64_t> second_rules;
    std::vector<G1DatedEntry> dated;
    std::uint64_t object_f0 = 0;
    std::uint64_t object_f8 = 0;
    std::uint64_t object_120 = 0; // the nation's slot table
    std::vector<std::uint64_t> entries;
};
std::uint64_t lay_out_g1_nation(GameWriter& writer, const G1NationLayout& nation);

// A club's history record: the entry pointers as a (begin, end) record at +0, a second vector at
// +0xc0/+0xc8 (0xd0 bytes).
std::uint64_t lay_out_g1_club_history(GameWriter& writer, std::span<const std::uint64_t> entries,
                                      std::span<const std::uint64_t> second = {});

// A club as Gate 1 and the score routines read one (0x180 bytes): id (+0xc, and the score cache's id at
// +0x8), its teams (+0x18, +0x20), its history record (+0xb0: a (begin, end) record of entry pointers, which
// also carries a second vector at +0xc0/+0xc8), flag bytes +0xb9 and +0xba, nations at +0xd8, +0xe8 and
// +0x170, the flag bytes +0x161, +0x163 (bit 4: its links are not followed) and +0x16a, and its table
// (slot 0x130); for the level routines its IDN record (+0x100), level block (+0x108) and the object at
// +0x150. Its links vector (+0x118, +0x120) is empty until write_g1_club_links fills it.
struct G1ClubLayout {
    std::uint32_t id = 0;
    std::uint32_t id_8 = 0;
    std::uint64_t vtable = 0;
    std::vector<std::uint64_t> teams;
    std::uint64_t history = 0;
    std::uint8_t byte_b9 = 0;
    std::uint8_t byte_ba = 0;
    std::uint64_t nation_d8 = 0;
    std::uint64_t object_e8 = 0;
    std::uint64_t nation_170 = 0;
    std::uint8_t byte_161 = 0;
    std::uint8_t byte_163 = 0;
    std::uint8_t byte_16a = 0;
    std::uint64_t idn = 0;
    std::uint64_t level_block = 0;
    std::uint64_t object_150 = 0;
};
std::uint64_t lay_out_g1_club(GameWriter& writer, const G1ClubLayout& club);

// A club's link (0x40 bytes): the target club at +0x0, the owner club at +0x8, the flag bytes +0x15 (bit 5:
// skipped by the link test) and +0x1c (bit 30: skipped; bit 1: the test's answer), the type at +0x30 (4 to 8
// and 20: a parent link, followed by the score's link walk).
struct ClubLinkLayout {
    std::uint64_t target = 0;   // +0x0
    std::uint64_t owner = 0;    // +0x8
    std::uint8_t flags_15 = 0;  // +0x15
    std::uint32_t flags_1c = 0; // +0x1c
    std::uint8_t type = 0;      // +0x30
};
std::uint64_t lay_out_club_link(GameWriter& writer, const ClubLinkLayout& link);
// The club's links vector (+0x118, +0x120) over these link pointers.
void write_g1_club_links(GameWriter& writer, std::uint64_t club, std::span<const std::uint64_t> links);

// A team (0xb0 bytes): its id, the bytes +0x28 and +0x2c its age limit reads, its club at +0x30, the
// non-club byte at +0x2f, competitions at +0x50 and +0x58, its manager at +0x80, the holder of its style
// list at +0xa0, its value at +0xa8.
struct G1TeamLayout {
    std::uint32_t id = 0;
    std::uint8_t byte_28 = 0;
    std::uint8_t byte_2c = 0;
    std::uint64_t club = 0;
    std::uint8_t byte_2f = 0;
    std::uint64_t competition_50 = 0;
    std::uint64_t competition_58 = 0;
    std::optional<std::uint64_t> manager;
    std::optional<std::uint64_t> style_holder;
    std::int16_t value_a8 = 0;
};
std::uint64_t lay_out_g1_team(GameWriter& writer, const G1TeamLayout& team);

// A club's IDN record (0xc8 bytes): the date its level was stamped (+0xbc) and the level (+0xc4).
std::uint64_t lay_out_g1_idn(GameWriter& writer, G1StoredDate stamp, std::int32_t level);

// A club's level block (0x1e8 bytes): the float at +0x1b4 that makes a club's level case high, the value
// at +0x1c8, and the record bytes +0x1e1, +0x1e3 and +0x1e4 its rater's mode hint reads.
struct G1LevelBlockLayout {
    float value_1b4 = 0.0F;
    std::int32_t value_1c8 = 0;
    std::int8_t byte_1e1 = 0;
    std::int8_t byte_1e3 = 0;
    std::int8_t byte_1e4 = 0;
};
std::uint64_t lay_out_g1_level_block(GameWriter& writer, const G1LevelBlockLayout& block);

// A nation's entry for a club (0x178 bytes): its id and the second entry at +0x170.
std::uint64_t lay_out_g1_nation_entry(GameWriter& writer, std::uint32_t id, std::uint64_t second = 0);

// A competition (0x1b0 bytes): its id, the signed stage byte at +0x1aa and the object at +0xb0.
struct G1CompetitionLayout {
    std::uint32_t id = 0;
    std::int8_t stage_1aa = 0;
    std::uint64_t object_b0 = 0;
};
std::uint64_t lay_out_g1_competition(GameWriter& writer, const G1CompetitionLayout& competition);
// The competition's current entry: its entry table at +0x60 holding the entry at +0x108 + 8 × index, the
// index at +0xf9, and the entry's signed standing byte at +0x566.
std::uint64_t lay_out_g1_competition_entry(GameWriter& writer, std::uint64_t competition, std::uint8_t index,
                                           std::int8_t standing);

// A link record (0x10 bytes): target, value byte +8, type +0xb, state +0xc (2: the target is a pointer).
struct G1LinkLayout {
    std::uint64_t target = 0;
    std::uint8_t value = 0;
    std::uint8_t type = 9;
    std::uint8_t state = 2;
};
// A (begin, end) record of pointers to the links, laid out behind it.
std::uint64_t lay_out_g1_links(GameWriter& writer, std::span<const G1LinkLayout> links);

// A club's rater as the score's rater table reads one: the vbptr at +0 (its byte-8 entry d) and the job at
// rater + d + 0x80; his attribute list at +0xa8 is laid out by lay_out_staff_attributes. `displacement` lies
// within -0x40..0x40.
struct G1RaterLayout {
    std::int32_t displacement = 0x10;
    std::uint64_t job = 0;
};
std::uint64_t lay_out_g1_rater(GameWriter& writer, const G1RaterLayout& rater);

// A clause record of a contract's clause list.
struct G1Clause {
    std::int16_t value = 0; // days
    std::uint8_t type = 0;
};

// A contract (0xd0 bytes): table (slots 0x68, 0x88 and, when given, 0x50 and 0xd0 by reference RVA), team
// +0x10, +0x18, type byte +0x26, byte +0xc2, state byte +0xc3, clause list +0x68/+0x70. A staff member's
// job is one too.
struct G1ContractLayout {
    std::uint64_t kind_rva = 0x319a50; // slot 0x88: 0x319a50 kind 0, 0xc29f40 kind 2, 0x38b3f50 kind 3
    std::uint64_t slot_68_rva = 0x319a10;
    std::uint64_t slot_50_rva = 0; // a job's class, 0x3199e0; 0 leaves the slot empty
    std::uint64_t team = 0;
    std::uint64_t field_18 = 0;
    std::uint8_t type = 0;
    std::uint8_t byte_c2 = 0;
    std::vector<G1Clause> clauses;
    std::uint64_t state_rva = 0; // slot 0xd0: 0x319ab0 the state byte, 0x319cd0 state 1
    std::uint8_t state = 0;
};
std::uint64_t lay_out_g1_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  const G1ContractLayout& contract);

// The manager of a first team (a 0x800-byte block, the manager 0x500 into it): his table's byte 4 leads to
// the sub-object M 0x20 past him, whose table holds slots 0x1a8, 0x698 and 0x6a0 and whose vtordisp is 0;
// M is 0x440 past his human object H, whose +0x388 points to the record area with the club team's record
// list at +0xbd8 (a (begin, end) record at +0xf0 of 8-byte record slots); the other teams' list at +0xdb8
// is empty. His table's byte 8 is 0: his job lies at +0x80 of himself. +0xe8 is his style index, +0xeb
// the byte whose sign says whether his style applies; H + 0x348 and H + 0x50 (a statistics object) are
// the human object's. With `complete_object` false M's vtordisp leads to 0x440, which stands for no human
// object (the manager must then lie below 2 GiB).
struct G1ManagerLayout {
    std::uint64_t slot_1a8 = 0xf6e340;
    std::uint64_t slot_698 = 0xf706a0;
    std::vector<std::uint64_t> club_team_records;
    std::uint64_t slot_6a0 = 0xf706b0;
    bool complete_object = true;
    std::uint64_t job = 0;
    std::uint8_t style_index = 0;
    std::uint8_t byte_eb = 0;
    std::uint64_t field_348 = 0;
    std::uint64_t stats = 0;
};
struct G1Manager {
    std::uint64_t manager = 0;
    std::uint64_t sub_object = 0; // M
    std::uint64_t area = 0;
    std::uint64_t human = 0; // H, 0x440 before M
};
G1Manager lay_out_g1_manager(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const G1ManagerLayout& manager);

// A manager's record about a person (0x210 bytes): the ids (object-table indices) of the person's linked
// object (+0x1b8), of the person (+0x1bc) and of his club (+0x1c0), its date (+0x1f0) and kind (+0x201).
struct G1ManagerRecordLayout {
    std::int32_t linked_id = 0;
    std::int32_t person_id = 0;
    std::int32_t club_id = 0;
    G1StoredDate date;
    std::uint8_t kind = 0;
};
std::uint64_t lay_out_g1_manager_record(GameWriter& writer, const G1ManagerRecordLayout& record);

// An object table of the score routines (0x90 bytes): entries indexed by object id, the main vector in
// place at +0x60/+0x68, the alternative one behind the pointer at +0x80.
std::uint64_t lay_out_g1_object_table(GameWriter& writer, std::span<const std::uint64_t> main,
                                      std::span<const std::uint64_t> alternative);

// An entry of a person's score cache (0x20 bytes; the person's +0x118 points to it): the rater's id +0x4,
// the club's id +0x8, the date +0xc, the level +0x13.
struct G1ScoreCacheEntry {
    std::uint32_t rater_id = 0xffffffff;
    std::uint32_t club_id = 0xffffffff;
    G1StoredDate date;
    std::uint8_t level = 0;
};
std::uint64_t lay_out_g1_score_cache_entry(GameWriter& writer, const G1ScoreCacheEntry& entry);

// A rater (0x40 bytes) as the score cache knows one: his table's byte 4 leads to a base 0x10 past him,
// whose +0x8 is his id.
std::uint64_t lay_out_g1_cache_rater(GameWriter& writer, std::uint32_t id);

// The position share table (0x6b0 bytes): 12-byte entries (id, signed value, flag byte) between the
// pointers at +0x690 and +0x698, the total at +0x6a8.
struct G1ShareEntry {
    std::uint32_t id = 0;
    std::int32_t value = 0;
    std::uint8_t flag = 0;
};
std::uint64_t lay_out_g1_share_table(GameWriter& writer, std::span<const G1ShareEntry> entries,
                                     std::int32_t total);

// A zeroed object of `size` bytes whose table holds only `kind_rva` at `slot`.
std::uint64_t lay_out_g1_kind_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     std::uint64_t slot, std::uint64_t kind_rva, std::uint64_t size);

// An offer (0x90 bytes): kind at slot 0x70 (0xc28580 kind 10, 0xc37640 kind 4, 0x37e1550 kind 2), a count
// at +0x0, a 32-bit value at +0x8 (what the singleton's offer table reads), a pointer at +0x10 (whose +0x10
// leads to an object whose +0x30 is a club), a 32-bit value at +0x2c and the type byte at +0x3e. The table
// pointer and the count share +0x0: an entry of the singleton's table has a kind and no count, an element
// of a person's offer list (kind_rva 0) a count and no table; asking for both panics.
struct G1OfferLayout {
    std::uint64_t kind_rva = 0xc28580;
    std::uint32_t count = 0;
    std::uint32_t value_8 = 0;
    std::uint64_t object_10 = 0;
    std::uint32_t value_2c = 0;
    std::uint8_t type = 0;
};
std::uint64_t lay_out_g1_offer(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               const G1OfferLayout& offer);

// A history entry (0x20 bytes): kind at slot 0x20, its key record at +0x8 (the id, then the value the
// found entry must match) and its date at +0x18.
struct G1HistoryLayout {
    std::uint64_t kind_rva = 0xba5600;
    std::int32_t key_id = 0;
    std::int32_t key_value = 0;
    G1StoredDate date;
};
std::uint64_t lay_out_g1_history_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const G1HistoryLayout& entry);

// The relations of the relation modifiers and of rule G3.
// A club relation (16 bytes): target +0x0, kind +0xa (1 and 2: the target is a club pointer), type +0xb,
// signed value +0xc, extra byte +0xd.
struct G1ClubRelation {
    std::uint64_t target = 0;
    std::uint8_t kind = 1;
    std::uint8_t type = 5;
    std::int8_t value = 0;
    std::uint8_t extra = 0;
};
// The club's relation vector, in place at +0x48 and +0x50; gives its begin.
std::uint64_t write_g1_club_relations(GameWriter& writer, std::uint64_t club,
                                      std::span<const G1ClubRelation> relations);
// A person's relation (16 bytes): target +0x0, kind +0xb, value +0xc.
struct G1PersonRelation {
    std::uint64_t target = 0;
    std::uint8_t kind = 3;
    std::int8_t value = 0;
};
// A (begin, end) record of a person's relations, as G1PersonLayout::player_list points to one.
std::uint64_t lay_out_g1_person_relations(GameWriter& writer, std::span<const G1PersonRelation> relations);
// The person base's (VB2 - 8) signed weight at +0x52 and its byte +0x56.
void write_g1_person_relation_bytes(GameWriter& writer, const G1Person& person, std::int8_t weight,
                                    std::uint8_t byte_56);

// The contract checks' and the club-move modifier's objects.
// An item of a contract's history ring (0x20 bytes): its date at +0x4, code +0x16, signed byte +0x18,
// type +0x19.
struct G1RingItem {
    G1StoredDate date;
    std::uint16_t code = 0;
    std::int8_t byte_18 = 0;
    std::uint8_t type = 0;
};
std::uint64_t lay_out_g1_ring_item(GameWriter& writer, const G1RingItem& item);
// A contract's history ring (0x60 bytes): the item count at +0x0, the ten item pointers from +0x8 (slot i
// holds items[i], null past the span), the head at +0x58.
std::uint64_t lay_out_g1_history_ring(GameWriter& writer, std::uint8_t count, std::uint8_t head,
                                      std::span<const std::uint64_t> items);
// A contract as lay_out_g1_contract lays one out (its slot 0xd0 the state byte's function unless told
// otherwise), its table also holding slots 0xf8 and 0x120 (reference RVAs; 0 a null slot), with the kind
// byte +0x54, the flag byte +0x57 and the history ring +0x30.
struct G1MoveContractLayout {
    G1ContractLayout contract{.state_rva = 0x319ab0};
    std::uint64_t slot_f8_rva = 0x319ad0;
    std::uint64_t slot_120_rva = 0x319b20;
    std::uint8_t kind_54 = 0;
    std::uint8_t flags_57 = 0;
    std::uint64_t ring = 0;
};
std::uint64_t lay_out_g1_move_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const G1MoveContractLayout& contract);
// A laid-out person's fields the club-move modifier reads beyond the layout's: O + 0x110 (a record whose
// +0xa is `record_a`; no record: null), O + 0x262 (his value) and the date at the base's +0xfc (the base at
// byte 8 of his table, VB2 - 8).
struct G1MovePersonFields {
    std::optional<std::uint16_t> record_a;
    std::int16_t value_262 = 0;
    G1StoredDate since;
};
void write_g1_move_person(GameWriter& writer, const G1Person& person, const G1MovePersonFields& fields);

// Game globals: the value at module base + the build's RVA of `reference_rva`.
void write_global_u8(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                     std::uint64_t reference_rva, std::uint8_t value);
void write_global_u16(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint16_t value);
void write_global_u32(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint32_t value);
void write_global_u64(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint64_t value);
void write_global_f32(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, float value);
// The date object at G 0x58262c0 with its date at +0x164; gives the object.
std::uint64_t lay_out_date_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  G1StoredDate date);
void write_global_f64(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, double value);
// Today's date in the game (G 0x57ca3b8 and G 0x57ca3ba).
void write_game_today(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      G1StoredDate today);
// The competition cache at G 0x58333e0: its byte count, then the pointers.
void write_competition_cache(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> competitions);

// The game's implementations behind the person slots 0x1c8, 0x228, 0x2c0, 0x2c8, 0x3c0 and 0x670 of both
// families and the kind functions of history entries, offers and contracts (testkit/routines/
// gate1_twins.S), and the club id filter, the team age limit, the kind list, the id search and the
// contract club check (testkit/routines/gate1_check_twins.S), and the score routines' staff job, position,
// link and object table functions (testkit/routines/score_twins.S), and the rater's readers and the staff
// specialism (testkit/routines/rater_twins.S), and the interest modifiers' smaller routines
// (testkit/routines/modifier_twins.S), and the routines the club evaluator's hooks share
// (testkit/routines/hook_twins.S), as machine code: each written at module base + the build's RVA of its
// reference RVA, and each reference to a jump table, a global, a constant or another twin's routine
// resolved to module base + the build's RVA of it. With `trap_pages`, every 4096-byte page a twin lies in is
// first filled with int3, so that a call anywhere else in those pages stops at once. Gives the reference RVAs
// placed, ascending.
std::vector<std::uint64_t> place_gate1_twins(GameWriter& writer, std::uint64_t module_base,
                                             const BuildRvas& rvas, bool trap_pages = false);
// The twins of the position weight's routines, the level case and the mode hint
// (testkit/routines/club_twins.S) are placed alike; the level case and the mode hint, whose place the score
// routines never name, go at RVAs of the test kit's own.
inline constexpr std::uint64_t CLUB_LEVEL_CASE_TWIN_RVA = 0x4000;
inline constexpr std::uint64_t RATER_MODE_HINT_TWIN_RVA = 0x4400;

// One of the game's jump tables at module base + the build's RVA of `table_rva`: entry i, a signed 32-bit
// displacement from the table, leads to the build's RVA of targets[i] (a reference RVA).
void lay_out_g1_jump_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                           std::uint64_t table_rva, std::span<const std::uint64_t> targets);

// The offer scan's and the id search's objects.
// The link of a type-2 offer (its +0x10): an object whose +0x10 points to one whose +0x30 is `club`.
std::uint64_t lay_out_g1_offer_link(GameWriter& writer, std::uint64_t club);
// The offer singleton: an object whose slot 0x88 holds `slot_88_rva` and whose vector of offer pointers
// lies in place at +0x8 and +0x10; G 0x580ff30 is written to point to it.
std::uint64_t lay_out_g1_offer_singleton(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> offers,
                                         std::uint64_t slot_88_rva = 0xc047d0);
// A table the game searches by id: +0x80 points to a (begin, end) record of entry pointers (sorted by id
// in a sound table), +0x5c is its flag byte.
std::uint64_t lay_out_g1_search_table(GameWriter& writer, std::span<const std::uint64_t> entries,
                                      std::uint8_t flags = 0);
// An entry of such a table (0x18 bytes): its id at +0xc and the value it is matched by at +0x10.
std::uint64_t lay_out_g1_search_entry(GameWriter& writer, std::int32_t id, std::int32_t value = 0);
// A key record of a search: the id, then the value the found entry must match.
std::uint64_t lay_out_g1_key(GameWriter& writer, std::int32_t id, std::int32_t value);
// A (begin, end) record of 16-byte entries, each with its signed 32-bit id first (the dated table at
// G 0x5820f58).
std::uint64_t lay_out_g1_id_table(GameWriter& writer, std::span<const std::int32_t> ids);

// The staff job level's objects.
// A team's style list holder (0xb0 bytes): +0xa8 points to a (begin, end) record of entries, each an
// object (0x130 bytes) whose +0x129 byte is a style index.
std::uint64_t lay_out_g1_style_holder(GameWriter& writer, std::span<const std::uint64_t> entries);
std::uint64_t lay_out_g1_style_entry(GameWriter& writer, std::uint8_t style_index);

// A statistics record (0xf0 bytes) with its counters at +0xe0 and +0xc8, and a statistics object
// (0x18 bytes) with two records at +8 and +0x10 (0 for none).
std::uint64_t lay_out_g1_stat_record(GameWriter& writer, std::uint16_t counter_e0, std::uint16_t counter_c8);
std::uint64_t lay_out_g1_stats_object(GameWriter& writer, std::uint64_t first, std::uint64_t second);

// The game's block of league match ratings (0x18 bytes): total and count of one period at +8 and +0xc, of
// the other at +0x10 and +0x14.
struct G1RatingPeriod {
    std::int32_t total = 0;
    std::int32_t count = 0;
};
std::uint64_t lay_out_g1_rating_block(GameWriter& writer, G1RatingPeriod at_8, G1RatingPeriod at_10);

// A form word: the rating in bits 0-6, the weight in bits 7-11, the season's year digit in bits 12-15.
constexpr std::uint16_t g1_form_word(std::uint8_t rating, std::uint8_t weight, std::uint8_t year_digit) {
    return static_cast<std::uint16_t>((rating & 0x7f) | ((weight & 0x1f) << 7) | ((year_digit & 0xf) << 12));
}
// A form record (0xa8 bytes) with up to sixteen form words from +0x88; the rest are 0.
std::uint64_t lay_out_g1_form_record(GameWriter& writer, std::span<const std::uint16_t> words);

// The rater judgement's position weight.
// The game's two jump tables of a person's main position, laid out at their RVAs: the best-index table
// (0x4e3b0a8, one entry per position code below 33, entry code - 1) and the rating table (0x4e3b260, one
// entry per index of the position block). Entries no position code reaches lead to the best-index table's
// "no position" case and the rating table's first case.
std::span<const std::uint64_t> position_index_table_targets();
std::span<const std::uint64_t> position_rating_table_targets();
void lay_out_position_jump_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas);
// A person's position block: the signed ratings at person + 0x148 + 8 + i, index i of the game's tables.
void write_position_ratings(GameWriter& writer, std::uint64_t person, std::span<const std::int8_t> ratings);
// A staff member's attribute list: at staff + 0xa8 a pointer to a (begin, end) record of 2-byte entries
// (attribute id, value).
struct StaffAttribute {
    std::uint8_t id = 0;
    std::uint8_t value = 0;
};
// A person whose slot 0x680 gives no AP object: the full object O at `at`, below 2 GiB, so that the
// vtordisp can lead the slot's AP object to address 0. Its own table at O holds `full_object_slots`, its
// sub-object's the layout's implementations of `layout`; it has no birth date and no second base.
std::uint64_t lay_out_person_without_ap(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        PersonClass layout, std::uint64_t at,
                                        const std::map<std::uint64_t, std::uint64_t>& full_object_slots);
std::uint64_t lay_out_staff_attributes(GameWriter& writer, std::uint64_t staff,
                                       std::span<const StaffAttribute> attributes);

// The nation modifiers' objects.
// Written by lay_out_g1_person for a layout that has them.
void write_g1_nationality_fields(GameWriter& writer, const G1Person& person,
                                 const G1NationalityFields& fields);

// A nation as the nation modifiers read one (0x1f0 bytes): its id, the byte +0xb9, its continent +0xf0
// (an object whose +0xc is the continent's id), its parent +0xf8, its entries from +0x108 (at most 8), its
// nation object +0x170 and its level byte +0x1ec.
struct G1LevelNationLayout {
    std::uint32_t id = 0;
    std::uint8_t byte_b9 = 0;
    std::uint64_t continent = 0;
    std::uint64_t parent = 0;
    std::vector<std::uint64_t> entries;
    std::uint64_t object_170 = 0;
    std::uint8_t level = 0;
};
std::uint64_t lay_out_g1_level_nation(GameWriter& writer, const G1LevelNationLayout& nation);

// A competition as lay_out_g1_competition lays one out, with its signed reputation at +0x188.
std::uint64_t lay_out_g1_reputed_competition(GameWriter& writer, std::uint32_t id, std::int16_t reputation);

// Clubs tied through club links (lay_out_club_link): a club with no links (its vector at +0x118 / +0x120
// empty, both bounds non-null) and the given flag byte at +0x163.
std::uint64_t lay_out_linked_club(GameWriter& writer, std::uint8_t flags_163 = 0);

// The game's switch table over ids 591 to 794 at K 0x4dd9d70: entry i leads to targets[i].
inline constexpr std::uint64_t CLUB_SWITCH_TABLE = 0x4dd9d70;
void lay_out_club_switch_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               std::span<const std::uint64_t> targets);
// The switch's 204 entries as the test kit's module holds them (entry i for id 591 + i): most ids lead to
// the case that answers false, every third one to the case that answers true, and every seventeenth to
// one of the switch's other cases.
inline constexpr std::uint64_t CLUB_SWITCH_TRUE_CASE = 0x109f333;
inline constexpr std::uint64_t CLUB_SWITCH_FALSE_CASE = 0x109f334;
inline constexpr std::uint64_t CLUB_SWITCH_OTHER_CASE = 0x109f3c0;
std::span<const std::uint64_t> club_switch_table_targets();
// The switch table with those entries, at module base + the build's RVA of K 0x4dd9d70.
void lay_out_switch_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas);

// A competition object (0x800 bytes) with the fields the date walks read.
struct CompetitionObjectLayout {
    std::uint64_t season = 0;             // +0x4f8: a season record, 0 for none
    std::int16_t marker = 0;              // +0x39e
    std::uint32_t date = 0x076c'0001;     // +0x7d0
    std::uint16_t check = 0;              // +0x7d4, compared with +0x398
    std::uint32_t sub_date = 0x076c'0001; // +0x7d6
    std::uint16_t sub_check = 0;          // +0x7da, compared with +0x398
    std::uint16_t stamp = 0;              // +0x398
    std::uint64_t pair_1c0 = 0, pair_1c8 = 0;
    std::uint8_t flag_4a2 = 0;
    std::vector<std::uint64_t> children; // +0xc0 / +0xc8; empty: begin == end, both non-null
};
std::uint64_t lay_out_competition_object(GameWriter& writer, const CompetitionObjectLayout& object);
// A season record whose dates lie at +0x78 and +0x7c.
std::uint64_t lay_out_season_record(GameWriter& writer, std::uint32_t date_78, std::uint32_t date_7c);
// The candidate-offer path's objects.
// An event of a person's event vector (0x58 bytes): the object it refers to at +0x10, its date at +0x38,
// its code at +0x4e, the flag byte +0x53 and its kind at +0x56.
struct G1EventLayout {
    std::uint64_t object = 0;
    G1StoredDate date;
    std::uint16_t code = 0;
    std::uint8_t flagged = 0;
    std::uint8_t kind = 0;
};
std::uint64_t lay_out_g1_event(GameWriter& writer, const G1EventLayout& event);
// The person's event vector: VB2 + 0xb0 points to a (begin, end) record of these event pointers.
void write_g1_event_vector(GameWriter& writer, const G1Person& person, std::span<const std::uint64_t> events);
// The targets of the game's event jump table at K 0x5046934 (codes 0xdf to 0xe3, in order) as the
// reference build has them: 0xdf, 0xe0, 0xe1 and 0xe3 lead to their terms, 0xe2 to the case that changes
// nothing.
std::span<const std::uint64_t> event_jump_table_targets();
// An item of a person's negotiation list (G1PersonLayout::offers): +0x10 holds `link` (as
// lay_out_g1_offer_link lays one out; 0 for none).
std::uint64_t lay_out_g1_negotiation(GameWriter& writer, std::uint64_t link);
// The contract manager (0xa0 bytes): its negotiation vector as a (begin, end) record in place at +0x90
// over these pointers; G 0x580fc30 is written to point to it.
std::uint64_t lay_out_g1_contract_manager(GameWriter& writer, std::uint64_t module_base,
                                          const BuildRvas& rvas, std::span<const std::uint64_t> negotiations);

// The club evaluator's hooks' objects.
// A contract as the hooks read one (0xd0 bytes): its table holds slots 0x88 (`kind_rva`, the class its kind
// is told by), 0xd0 (0x319ab0: the byte +0xc3), 0xe8 (0x23ca7e0: the end date) and 0x120 (0x319b20: the
// byte +0x57); its team at +0x18, its history ring at +0x30, the bytes +0x2a and +0x2b (bit 3: the end date
// follows today's), its end date at +0x48 and the bytes +0x57 and +0xc3.
struct HookContractLayout {
    std::uint64_t kind_rva = 0x319a50;
    std::uint64_t team = 0;
    std::uint64_t ring = 0;
    std::uint8_t byte_2a = 0;
    std::uint8_t byte_2b = 0;
    G1StoredDate end;
    std::uint8_t byte_57 = 0;
    std::uint8_t byte_c3 = 0;
};
std::uint64_t lay_out_hook_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const HookContractLayout& contract);

// The twins of the club evaluator's hooks (testkit/routines/hook_twins.S): the switch over ids 591 to 794
// (0x109f310), the date walk of a competition object (0x1256f50), the stage dates test (0x1342e30) and the
// plain contract's end date (0x23ca7e0) at their reference RVAs; the club link test, the end date's call
// through a contract's slot 0xe8, the ring guard's comparison of first teams and the finance test it calls
// at RVAs of the test kit's own.
inline constexpr std::uint64_t HOOK_TWIN_LINKS_ENTRY_RVA = 0x4800;
inline constexpr std::uint64_t HOOK_TWIN_END_DATE_CALL_RVA = 0x4c00;
inline constexpr std::uint64_t HOOK_TWIN_TEAM_VALUE_RVA = 0x5000;
inline constexpr std::uint64_t HOOK_TWIN_FINANCE_RVA = 0x5400;

// Entry `index` of the switch table laid out at K 0x4dd9d70 (lay_out_switch_table) leading to `target`:
// the build's RVA of that reference RVA, or the reference RVA itself with `untranslated`.
void write_hook_twin_switch_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  std::size_t index, std::uint64_t target, bool untranslated = false);

// A contract (0x100 bytes) whose table holds `end_date_rva` at slot 0xe8 (0 a null slot), with its byte
// +0x2b and its stored end date at +0x48.
struct HookTwinEndContract {
    std::uint64_t end_date_rva = 0x23ca7e0;
    std::uint8_t byte_2b = 0;
    G1StoredDate end;
};
std::uint64_t lay_out_hook_twin_end_contract(GameWriter& writer, std::uint64_t module_base,
                                             const BuildRvas& rvas, const HookTwinEndContract& contract);

// A chain of `links` competition objects above `leaf`, each the only child of the one before; gives the
// top (the leaf itself for 0 links).
std::uint64_t lay_out_hook_twin_child_chain(GameWriter& writer, std::uint64_t leaf, int links,
                                            const CompetitionObjectLayout& link = {.date = 0x07d0'0005});

// A first team as the ring guard compares them (lay_out_g1_team) whose +0x98 points to an object (0x190
// bytes) with the signed value `object_value` at +0x188, or holds 0 without one.
std::uint64_t lay_out_hook_twin_value_team(GameWriter& writer, const G1TeamLayout& team,
                                           std::optional<std::int16_t> object_value);
// A club's finance record (0x40 bytes) with its kind byte at +0x34 (1: the restricted kind).
std::uint64_t lay_out_hook_twin_finance(GameWriter& writer, std::uint8_t kind);

// Run-time type records of the Microsoft x64 layout, as the game's type casts read them: the complete-object
// locator (signature +0, the table's offset in the complete object +4, constructor displacement offset +8,
// type descriptor +0xc, hierarchy +0x10, its own RVA +0x14), the class hierarchy (attributes +4, number of
// bases +8, base-class array +0xc) and one base-class descriptor per base (type descriptor +0, contained
// bases +4, member displacement +8, vbtable displacement +0xc, its entry +0x10, attributes +0x14). The
// records name each other by 32-bit RVAs from the module base, so they must lie within 4 GiB above it (a
// record beyond that panics); type descriptors are named by the build's RVA of a reference RVA and are not
// laid out (0 leaves the locator's type empty).
struct RttiBaseClassLayout {
    std::uint64_t type_rva = 0;
    std::uint32_t contained_bases = 0;
    std::int32_t member_displacement = 0;
    std::int32_t vbtable_displacement = -1;
    std::int32_t vbtable_entry = 0;
    std::uint32_t attributes = 0;
};
struct RttiClassLayout {
    std::uint64_t type_rva = 0;
    std::uint32_t signature = 1;
    std::uint32_t offset = 0;
    std::uint32_t constructor_displacement = 0;
    std::uint32_t hierarchy_attributes = 0;
    // The hierarchy's number of bases; the size of `bases` when not given.
    std::optional<std::uint32_t> count;
    // The base-class array in order; the game puts the class itself first.
    std::vector<RttiBaseClassLayout> bases;
};
struct RttiRecords {
    std::uint64_t locator = 0;
    std::uint64_t hierarchy = 0;
    std::uint64_t base_array = 0;
    std::vector<std::uint64_t> descriptors; // in the array's order
};
RttiRecords lay_out_rtti_records(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const RttiClassLayout& layout);
// A virtual table as lay_out_vtable lays one out, with the pointer to `locator` in the 8 bytes before it.
std::uint64_t lay_out_rtti_vtable(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  std::uint64_t locator,
                                  const std::map<std::uint64_t, std::uint64_t>& slots = {});

// Clubs (as lay_out_g1_club lays them out, ids 1, 2, ...) in a row of club links: club i owns one link, of
// `type`, whose link object (+0x0) is club i + 1; the last club has no links, or, when `closed`, a link
// back to the first club.
struct G1ClubChainLayout {
    std::size_t clubs = 2;
    bool closed = false;
    std::uint8_t type = 4;
};
std::vector<std::uint64_t> lay_out_g1_club_chain(GameWriter& writer, const G1ClubChainLayout& chain);
// The club's flag bytes: +0xba (non-zero: a chain of club links stops here) and +0x163 (bit 0x10: the
// club takes no part in club links).
void write_g1_club_flags(GameWriter& writer, std::uint64_t club, std::uint8_t byte_ba, std::uint8_t byte_163);

// A club as the staff selection reads one (a G1 club): its table's slots 0xf0 and 0x148 (the classes the
// rater pick and the role holder follow unless given others), its teams, its role list (the pointer at
// +0x48 of its +0xb0 object; 0: none), its flag bytes +0xba and +0x163 and its links.
struct StaffClubLayout {
    std::vector<std::uint64_t> teams;
    std::uint64_t role_list = 0;
    std::uint8_t byte_ba = 0;
    std::uint8_t byte_163 = 0;
    std::uint64_t slot_f0 = 0x114a320;
    std::uint64_t slot_148 = 0x110bcb0;
    std::vector<ClubLinkLayout> links; // an owner of 0 is the club itself
};
std::uint64_t lay_out_staff_club(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const StaffClubLayout& club);

// The object X that the role holder's gate reads behind a club's first team: team +0x50 holds an object
// whose +0xb0 is X. X's +0x120 object has the id `competition_id` (none: a null +0x120), then its flags
// +0x34, +0x4a8, +0x4f8, its record at +0x370 with the kind +0x22c (none: a null record), its marker
// +0x39e and its byte +0x3a6.
struct TeamGateLayout {
    std::optional<std::int32_t> competition_id;
    std::uint32_t flags_34 = 0;
    std::uint8_t byte_4a8 = 0;
    std::uint64_t object_4f8 = 0;
    std::optional<std::uint8_t> record_kind;
    std::uint16_t marker_39e = 0;
    std::uint8_t byte_3a6 = 0;
};
struct TeamGate {
    std::uint64_t holder = 0; // what team +0x50 holds
    std::uint64_t x = 0;
};
TeamGate lay_out_team_gate(GameWriter& writer, const TeamGateLayout& gate);

// The staff selection's switch tables: for each job of 110 to 190, whether the role holder lets it take a
// parent club's role list (`parent_jobs`), and the senior team's switch (its known case, or `senior_case`).
void lay_out_role_holder_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                std::span<const std::uint8_t> parent_jobs,
                                std::uint64_t senior_case = 0x117534e);

// A person's four further contract slots (null slots as given), as G1PersonLayout::field_88 points to them:
// with the main contract (G1PersonLayout::contract) they form the contract holder that the person's slot
// 0x3b8 leads to.
std::uint64_t lay_out_g1_contract_slots(GameWriter& writer, const std::array<std::uint64_t, 4>& contracts);

// A chain of storage blocks (0x70 bytes each): block i holds element_counts[i] 8-byte elements between its
// +0x8 and +0x10, and +0x68 leads to the next block (0 after the last). Gives the first block; an empty span
// gives 0.
std::uint64_t lay_out_g1_block_chain(GameWriter& writer, std::span<const std::uint64_t> element_counts);

// A table of rows of `row_size` bytes (4 at least) with the signed 32-bit key of row i at its +0, from
// `first` to `last` (one past the end).
struct G1SortedRows {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
G1SortedRows lay_out_g1_sorted_rows(GameWriter& writer, std::span<const std::int32_t> keys,
                                    std::uint32_t row_size = 4);

// The known-class calls' objects. The club record switch table, and a switch table of the tests' own whose
// cases lead to KNOWN_CASE_TARGETS (both translated as data, the targets as code).
inline constexpr std::uint64_t CLUB_RECORD_TABLE_RVA = 0x4e9cb44;
inline constexpr std::uint64_t KNOWN_CASE_TABLE_RVA = 0x4e9d000;
inline constexpr std::uint64_t KNOWN_CASE_TARGETS[] = {0x1a00100, 0x1a00200, 0x1a00300};
// A sub-object P as a known-class call is made through: its table at P (slot -> reference RVA), its
// vtordisp at P - 4, and, when `table_below` is not 0, the class's virtual-base table pointer at
// X - table_below (X = P - vtordisp) whose byte 8 holds `displacement`. P starts a page and lies in a
// zeroed block with at least 0x1000 bytes before and after it, so the fields a class keeps below or above X
// can be written into it and the vtordisp lies on the page before P's.
struct KnownClassObjectLayout {
    std::int32_t vtordisp = 0;
    std::map<std::uint64_t, std::uint64_t> slots;
    std::uint64_t table_below = 0;
    std::int32_t displacement = 0;
};
struct KnownClassObject {
    std::uint64_t sub_object = 0; // P
    std::uint64_t adjusted = 0;   // X
    std::uint64_t vtable = 0;
    std::uint64_t table = 0; // the virtual-base table, 0 for none
};
KnownClassObject lay_out_known_class_object(GameWriter& writer, std::uint64_t module_base,
                                            const BuildRvas& rvas, const KnownClassObjectLayout& layout);

// The contract history ring's items as the ring tests read them (0x20 bytes): the date at +0x4 (day word,
// year), the code at +0x14, the grade at +0x18 (signed) and the type at +0x19.
struct RingItemLayout {
    G1StoredDate date;
    std::uint16_t code = 0;
    std::int8_t grade = 0;
    std::uint8_t type = 0;
};
std::uint64_t lay_out_ring_item(GameWriter& writer, const RingItemLayout& item);
// A history ring (lay_out_g1_history_ring) whose items the ring's walk meets in the order of `walked`:
// head `head`, count the items', the first walked in the slot of the last item (head - 1 + count, wrapping
// after slot 9).
std::uint64_t lay_out_walked_ring(GameWriter& writer, std::uint8_t head,
                                  std::span<const std::uint64_t> walked);

// ---- Contract grades and the loan term ----

// A contract the grading routines read: its table's slots 0x88 (its class), 0xf8 (the byte +0x54) and
// 0x120 (the byte +0x57) as reference RVAs, its person +0x8, team +0x10, flag byte +0x28, history ring +0x30
// and bytes +0x54, +0x57, +0x5b and +0x5c.
struct GradeContractLayout {
    std::uint64_t kind_rva = 0x319a50;
    std::uint64_t slot_f8_rva = 0x319ad0;
    std::uint64_t slot_120_rva = 0x319b20;
    std::uint64_t person = 0;
    std::uint64_t team = 0;
    std::uint8_t flags_28 = 0;
    std::uint64_t ring = 0;
    std::uint8_t type_54 = 0;
    std::uint8_t flags_57 = 0;
    std::int8_t byte_5b = 0;
    std::int8_t byte_5c = -1;
};
std::uint64_t lay_out_grade_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const GradeContractLayout& contract);
// The game's per-type grade table (22 bytes, type 1 first).
void write_grade_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                       std::span<const std::uint8_t, 22> grades);
// A team whose +0x2f is `byte_2f`, +0x30 the club, +0x50 and +0x58 two competitions, +0x98 a competition
// and +0xa0 the object of its competitions (read at +0x50/+0x58, and +0xe0).
struct GradeTeamLayout {
    std::uint64_t club = 0;
    std::uint8_t byte_2f = 0;
    std::uint64_t competition_50 = 0;
    std::uint64_t competition_58 = 0;
    std::uint64_t competition_98 = 0;
    std::uint64_t holder_a0 = 0;
};
std::uint64_t lay_out_grade_team(GameWriter& writer, const GradeTeamLayout& team);
// A competition as the grading routines read it: id +0xc, +0x60, type +0xf8, index +0xf9, reputation +0x188
// and its season object +0xb0.
struct GradeCompetitionLayout {
    std::uint32_t id = 0;
    std::uint64_t list_60 = 0;
    std::uint8_t type = 0;
    std::uint8_t index = 0;
    std::int16_t reputation = 0;
    std::uint64_t season = 0;
};
std::uint64_t lay_out_grade_competition(GameWriter& writer, const GradeCompetitionLayout& competition);
// A loan contract: slots 0x88 and 0xe0 (reference RVAs), its team +0x10, the loan date +0x44/+0x46 and the
// byte +0x5a.
struct LoanContractLayout {
    std::uint64_t kind_rva = 0x1d4e270;
    std::uint64_t slot_e0_rva = 0x319ac0;
    std::uint64_t team = 0;
    std::uint16_t day = 1;
    std::uint16_t year = 2026;
    std::int8_t byte_5a = 0;
};
std::uint64_t lay_out_loan_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const LoanContractLayout& loan);

// The shared entry table: the object held in G 0x580ff30, its entry pointers (0 a null entry) as the
// vector at +0x8/+0x10; gives the table.
std::uint64_t lay_out_shared_entry_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> entries);
// An entry of that table: a record whose slot 0x70 holds `record_class` (a reference RVA; 0 a null slot),
// its reference count at +0x8 and its type at +0x8d.
struct SharedEntryLayout {
    std::int32_t references = 1;
    std::uint8_t type = 0;
    std::uint64_t record_class = 0;
};
std::uint64_t lay_out_shared_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                   const SharedEntryLayout& entry);
// A person's item list (the object at +0xf8) with its item pointers as the vector at +0x18/+0x20, each
// item an object with its type at +0x5 (a type of nothing: a null item); gives the list.
std::uint64_t lay_out_person_item_list(GameWriter& writer,
                                       std::span<const std::optional<std::uint8_t>> types);

// The person links and relations term's objects. A person's contract with the club he would leave (0xd0
// bytes): its table holds slots 0xd0 (the byte +0xc3), 0xe8 (the date), 0xf8 (the kind byte +0x54) and
// 0x120 (the flag byte +0x57) by reference RVA (0: a null slot); its person at +0x8, team at +0x10, flag
// byte +0x2b, date at +0x48, the signed bytes +0x5b and +0x5c.
struct RelationContractLayout {
    std::map<std::uint64_t, std::uint64_t> slots = {
        {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0xf8, 0x319ad0}, {0x120, 0x319b20}};
    std::uint64_t person = 0;
    std::uint64_t team = 0;
    std::uint8_t flags_2b = 0;
    G1StoredDate date{.day = 100, .year = 2030};
    std::uint8_t kind_54 = 0;
    std::uint8_t flags_57 = 0;
    std::int8_t byte_5b = 0;
    std::int8_t byte_5c = -1;
    std::uint8_t byte_c3 = 0;
};
std::uint64_t lay_out_relation_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        const RelationContractLayout& contract);
// A laid-out person's signed 16-bit +0x260 (on the full object).
void write_person_260(GameWriter& writer, const G1Person& person, std::int16_t value);

// The club record lookup's objects. A record (0x90 bytes): its table's slot 0x70 holds `kind_rva`, the
// person sub-object +0x38, the team +0x40, the lazy value +0x50 and the bytes +0x85 and +0x8e.
struct ClubRecordLayout {
    std::uint64_t kind_rva = 0x37e1550;
    std::uint64_t person = 0;
    std::uint64_t team = 0;
    std::uint64_t lazy_value = 0;
    std::uint8_t byte_85 = 0;
    std::uint8_t byte_8e = 0;
};
std::uint64_t lay_out_club_record(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  const ClubRecordLayout& record);
// The record table holder: the record pointers (begin +0x8, end +0x10), indexed by record number.
std::uint64_t lay_out_club_record_table(GameWriter& writer, std::span<const std::uint64_t> records);
// The club's record index: a settings object at club +0x100 whose +0x20 is a (begin, end) record of the
// record numbers (`numbers` absent: a null index); gives the index record (0 for a null one).
std::uint64_t write_club_record_index(GameWriter& writer, std::uint64_t club,
                                      std::optional<std::span<const std::int32_t>> numbers);
// A person sub-object as a record names one: its id at +0xc (-1 while the game has not resolved it).
std::uint64_t lay_out_record_person(GameWriter& writer, std::int32_t id);

// A team (0x100 bytes: +0x28 byte, +0x80 manager object) and, `with_manager`, its manager object M whose
// table's byte 4 leads to V, V's table holding `getter_rva` at slot 0x6a0 and V's vtordisp before it, in
// the human manager's block (V = human + 0x440 + vtordisp; +0x423 byte, +0x3b0 object). `team` non-zero:
// that team is written instead of a new one.
struct HumanManagerTeamLayout {
    std::uint64_t team = 0;
    bool with_manager = true;
    std::uint64_t getter_rva = 0xf706b0;
    std::int32_t vtordisp = 0;
    std::uint8_t byte_28 = 0;
    std::uint8_t byte_423 = 0;
    std::uint64_t object_3b0 = 0;
};
struct HumanManagerTeam {
    std::uint64_t team = 0;
    std::uint64_t manager = 0; // M
    std::uint64_t base = 0;    // V
    std::uint64_t human = 0;   // the human manager's block
};
HumanManagerTeam lay_out_human_manager_team(GameWriter& writer, std::uint64_t module_base,
                                            const BuildRvas& rvas, const HumanManagerTeamLayout& team);

// A manager history (0x160 bytes): its entries (each 0x20 bytes with the given +0x18 byte) in a (begin,
// end) record at +0x148 and its lists at +0xa0; a list holds its items at +0, a flag byte at +0x1c and a
// limit at +0x38; an item its id at +0, value at +4 and kind at +0x18.
struct ManagerListItemLayout {
    std::uint32_t id = 0;
    std::int32_t value = 0;
    std::uint8_t kind = 0;
};
struct ManagerListLayout {
    std::vector<ManagerListItemLayout> items;
    std::uint8_t byte_1c = 0;
    std::int32_t limit = 0;
};
struct ManagerHistoryLayout {
    std::vector<std::uint8_t> entry_bytes;
    std::vector<ManagerListLayout> lists;
};
struct ManagerHistory {
    std::uint64_t history = 0;
    std::vector<std::uint64_t> lists;
    std::vector<std::vector<std::uint64_t>> items;
};
ManagerHistory lay_out_manager_history(GameWriter& writer, const ManagerHistoryLayout& history);

// A person's base P8 whose table's byte 4, past its vbptr at +8, leads to `person` - 8 (the person
// sub-object the manager checks hand on is `person`).
std::uint64_t lay_out_manager_person(GameWriter& writer, std::uint64_t person);

// A nation rules table (or a rules item) whose slot for `kind` leads to `rules` (+0x38 slot, +0x1e0, +0x78);
// without `holder` the slot's object has a null +0x1e0. Gives the table.
std::uint64_t lay_out_rules_table(GameWriter& writer, std::uint8_t kind, std::uint64_t rules,
                                  bool holder = true);

// The default-rules table at G 0x58262c0: the rules of each kind at +0x150 and the rules list (+0x50/+0x58)
// of `items`, whose end lies `list_bytes` after its begin when given.
struct DefaultRulesLayout {
    std::vector<std::uint64_t> kind_rules;
    std::vector<std::uint64_t> items;
    std::optional<std::uint64_t> list_bytes;
};
std::uint64_t lay_out_default_rules(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const DefaultRulesLayout& layout);

// The stage rules' objects: a competition (0x100 bytes: +0x60, its season +0xb0, kind +0xf8) whose season
// (0x500 bytes: stage index +0x31, kind +0x3a6, its rounds +0x370 with the state +0x22c and the stages
// vector at +0x1e0 +0x60) stands at stage `index`; each stage (0x130 bytes) with its rule words +0xe8 and
// +0xf0, the byte +0x125 and, when given, the rule list at +0x70 +0x18; the season's table holds
// `season_date_rva` at slot 0xe0 (0: no table) and its date lies at +0xb8. Without `season` the
// competition has none (and no stages).
struct RulesStageLayout {
    std::uint64_t flags = 0;
    std::uint64_t word = 0;
    std::optional<std::uint64_t> rule_list;
    std::uint8_t byte_125 = 0;
};
struct RulesCompetitionLayout {
    bool season = true;
    std::vector<RulesStageLayout> stages;
    std::uint8_t index = 0;
    std::uint8_t season_kind = 0;
    std::uint8_t state_22c = 0;
    std::uint64_t season_date_rva = 0;
    G1StoredDate season_date;
    std::uint8_t kind_f8 = 0;
    std::uint64_t pointer_60 = 0;
};
struct RulesCompetition {
    std::uint64_t competition = 0;
    std::uint64_t season = 0;
    std::vector<std::uint64_t> stages;
};
RulesCompetition lay_out_rules_competition(GameWriter& writer, std::uint64_t module_base,
                                           const BuildRvas& rvas, const RulesCompetitionLayout& layout);

// ---- The contract clauses term and the rules entry ----

// A person as the contract clauses term reads one: lay_out_g1_person of `layout`, with on the full object O
// the signed 16-bit +0x260 and +0x262 and the byte +0x150 (O's table holding 0x1669020 at slot 0x348 unless
// `layout` gives that slot), and the flag byte at S + 0x18 (bit 0 cuts the term to a third).
struct ClausePersonFields {
    std::int16_t value_260 = 0;
    std::int16_t value_262 = 0;
    std::uint8_t byte_150 = 0;
    std::uint8_t flags = 0;
};
G1Person lay_out_clause_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               G1PersonLayout layout, const ClausePersonFields& fields);

// A (begin, end) record of 20-byte items, each with its kind byte at +0xc; gives the record.
std::uint64_t lay_out_kind_items(GameWriter& writer, std::span<const std::uint8_t> kinds);

// An object with an inherited item list (0x7a8 bytes): its 20-byte items (+0x108/+0x110) and the parent of
// the same layout at +0x7a0 (0: none).
std::uint64_t lay_out_inherited_items(GameWriter& writer, std::span<const std::uint8_t> kinds,
                                      std::uint64_t parent = 0);

// A rules object as the rules entry reads one (0x1f8 bytes): its 20-byte items (+0x30/+0x38), the object A
// at +0x1a0 (`with_a`) whose +0x1e8 is B (`with_b`) with the rules' nation at +0x18 and whose +0x22e byte
// indexes that nation's club array at +0x108, and the byte +0x1f1.
struct EntryRulesLayout {
    std::vector<std::uint8_t> item_kinds;
    bool with_a = true;
    bool with_b = true;
    std::uint64_t nation = 0;
    std::uint8_t index_22e = 0;
    std::uint8_t byte_1f1 = 0;
};
std::uint64_t lay_out_entry_rules(GameWriter& writer, const EntryRulesLayout& rules);

// ---- Staff selection ----

// A staff member W as the club's staff list holds one: W's table (at W) leads through its byte 4 to the
// sub-object S and through its byte 8 to the base VB2, whose +0x80 is his current contract and +0x88 the
// pointer to his four further contract slots (0 for none), so that VB2 + 0x120 anchors his contract slots.
// S's vtordisp makes S - vtordisp - below land on W, `below` 0x100 for the staff class and 0x440 for the
// full person class, whose S slots default to that class's implementations (0x3b8, 0x3c0, 0x508, 0x658,
// 0x660; 0x1a8 answering false); `slots` overrides them (0: a null slot). W holds his score at +0xda and
// the three graded attributes at +0x2c, +0x2d and +0x42.
struct StaffMemberLayout {
    bool full_class = false;
    std::map<std::uint64_t, std::uint64_t> slots;
    std::uint64_t contract = 0;
    std::uint64_t contract_slots = 0;
    std::int16_t score = 0;
    std::array<std::int8_t, 3> attributes{}; // +0x2c, +0x2d, +0x42
};
struct StaffMember {
    std::uint64_t staff = 0;      // W
    std::uint64_t sub_object = 0; // S, the object the person table and the role holder name
    std::uint64_t vbase2 = 0;     // VB2
};
StaffMember lay_out_staff_member(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const StaffMemberLayout& member);

// A staff member's contract (0xd0 bytes): the primary job's team +0x10 and job +0x26, the secondary job's
// team +0xa0 and job +0xc2, and the table's slots 0x50, 0x58 and 0x68 (the known readers of those fields)
// and 0x88 (the class the club-link walk checks); a slot of 0 is left null.
struct StaffJobContractLayout {
    std::uint64_t primary_team = 0;
    std::uint8_t primary_job = 0;
    std::uint64_t secondary_team = 0;
    std::uint8_t secondary_job = 0;
    std::uint64_t slot_50_rva = 0x3199e0;
    std::uint64_t slot_58_rva = 0x3199f0;
    std::uint64_t slot_68_rva = 0x319a10;
    std::uint64_t slot_88_rva = 0x319a50;
};
std::uint64_t lay_out_staff_job_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         const StaffJobContractLayout& contract);

// The club's staff list, in place at +0x78 / +0x80 over these pointers (null entries as given).
void write_club_staff(GameWriter& writer, std::uint64_t club, std::span<const std::uint64_t> staff);

// The game settings object at G 0x5820770 with its byte +0x5a (bit 2: the staff list is narrowed by job);
// gives the object.
std::uint64_t lay_out_game_settings(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    std::uint8_t byte_5a);

// The staff pick's scoring switch at 0x4de5a58: its entry 4 leads to the case that scores by the staff
// member's +0xda (`by_grades` false) or the one that grades his attributes, or to `other` when given.
void lay_out_staff_score_mode(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              bool by_grades, std::optional<std::uint64_t> other = std::nullopt);

// An item of a role list (0x10 bytes): the id +0, the job +4, the team type +5 and the byte +9 (1: the id
// indexes the person table).
struct RoleItemLayout {
    std::uint32_t id = 0;
    std::uint8_t job = 0;
    std::uint8_t team_type = 0xff;
    std::uint8_t byte_9 = 1;
};
// The (begin, end) record of pointers to these items; gives the record, as the tail takes it.
std::uint64_t lay_out_role_list(GameWriter& writer, std::span<const RoleItemLayout> items);
// The club's role list: club +0xb0 points to `holder` (a new 0xd0-byte object when 0), whose +0x48 is
// `role_list`; gives the holder.
std::uint64_t write_club_role_list(GameWriter& writer, std::uint64_t club, std::uint64_t role_list,
                                   std::uint64_t holder = 0);

// The person table at G 0x5820778 (lay_out_g1_object_table) and the switch byte G 0x5820e20 that sends
// every id to its alternative vector; gives the table.
std::uint64_t lay_out_staff_person_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> main,
                                         std::span<const std::uint64_t> alternative, bool switched = false);

// The date object at G 0x58262c0 (lay_out_date_object) with a table whose slot 0x28 holds `slot_28_rva`.
std::uint64_t lay_out_classed_date_object(GameWriter& writer, std::uint64_t module_base,
                                          const BuildRvas& rvas, std::uint64_t slot_28_rva = 0xe5a3b0,
                                          G1StoredDate date = {});

// The game's switches over job codes that the staff-creation tail and the role holder read, one case per
// job. Jobs not listed take the defaults.
struct StaffJobCase {
    bool team_specific = false;          // 0x4ffe4c4, jobs 113 to 190
    bool has_holder = true;              // 0x4ffe084, jobs 0 to 190
    bool national_excluded = false;      // 0x50013f8, jobs 110 to 190
    bool national_team_specific = false; // 0x500153c, jobs 110 to 190
    std::uint8_t parent_link = 0;        // 0x4ffe5fc, jobs 0 to 190: 0 no, 1 yes, 2 for a first team
};
void lay_out_staff_job_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              const std::map<std::uint8_t, StaffJobCase>& jobs = {});
// Entry `index` of the game's jump table at `table_rva` leading to `target` (a reference RVA).
void write_jump_table_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                            std::uint64_t table_rva, std::uint32_t index, std::uint64_t target);

// ---- Manager details, event lists and manager records ----

// A staff item of a human manager (64 bytes): its key at +0 and its standing at +0x3c.
struct StaffItemLayout {
    std::int32_t key = 0;
    std::int16_t standing = 0;
};
// Makes a first team manager (lay_out_g1_manager) a human one as the job-level walk reads him: his human
// object H gets a virtual-base table whose byte 4 leads back to M, and H + 0x388's data (which gets room
// for the attributes at +0x111a) holds the staff items, sorted by key, between +0xfd0 and +0xfd8. Gives the
// data's address.
std::uint64_t lay_out_human_manager_items(GameWriter& writer, const G1Manager& manager,
                                          std::vector<StaffItemLayout> items);
// Attribute `index` of the human manager's data (the u16 at +0x111a + 2 index).
void write_human_attribute(GameWriter& writer, std::uint64_t data, std::uint32_t index, std::uint16_t value);

// A reference of an event (0x10 bytes): its target at +0 (an object whose i32 +0xb0 is the value), its
// byte +8 and flag bits +9.
struct EventReferenceLayout {
    std::uint64_t target = 0; // 0 for a null target
    std::uint8_t byte_8 = 0;
    std::uint8_t flags = 0;
};
// A target of event references (0xc0 bytes) with `value` at +0xb0.
std::uint64_t lay_out_event_target(GameWriter& writer, std::int32_t value);
// An event (0x78 bytes): its references' pointers from +0x50 to +0x58 (a null pointer for each `null_refs`
// after the laid out ones), day +0x68, year +0x6a, type +0x6c, kind +0x70.
struct ManagerEventLayout {
    G1StoredDate date;
    std::int16_t type = 0;
    std::uint8_t kind = 0;
    std::vector<EventReferenceLayout> refs;
    std::size_t null_refs = 0;
};
std::uint64_t lay_out_manager_event(GameWriter& writer, const ManagerEventLayout& event);
// An event list (0x10 bytes: begin, end) over the event pointers, oldest first, written at `object` + 0x20
// (when `object` is not 0). Gives the list.
std::uint64_t lay_out_event_list(GameWriter& writer, std::uint64_t object,
                                 std::span<const std::uint64_t> events);

// The fields of a manager record (lay_out_g1_manager_record) its value is computed from: the flags at
// +0x1ec and the bytes +0x206 and +0x208.
void write_manager_record_flags(GameWriter& writer, std::uint64_t record, std::uint32_t flags,
                                std::uint8_t byte_206, std::uint8_t byte_208);

// A record of an object's record list (+0xa0): its link target at +0, status +8, bytes +9 and +0xa, its
// type +0xb and its link state +0xc (2: resolved).
struct GameRecordLayout {
    std::uint64_t target = 0;
    std::uint8_t status = 1;
    std::uint8_t byte_9 = 1;
    std::uint8_t byte_a = 0;
    std::uint8_t type = 3;
    std::uint8_t link_state = 2;
};
std::uint64_t lay_out_game_record(GameWriter& writer, const GameRecordLayout& record);

// A record tying a person to two clubs: +0 club, +8 second club, +0x10 person (his base at byte 4 of his
// table, plus 8), +0x20 and +0x24 the dates it begins and ends, +0x29 its type.
struct DatedRecordLayout {
    std::uint64_t club = 0;
    std::uint64_t second_club = 0;
    std::uint64_t person = 0;
    G1StoredDate begins;
    G1StoredDate ends;
    std::uint8_t type = 0;
};
std::uint64_t lay_out_dated_record(GameWriter& writer, const DatedRecordLayout& record);
// The game's record list (G 0x5820710 +0x850) of these records.
void write_dated_record_list(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> records);

// A record's person: slot 0x670 of `part_class` leads, through the vtordisp and the part's table, to the
// player part, whose main contract (+0x80, the plain class) is with `team` (none for 0).
struct DatedRecordPersonLayout {
    std::uint64_t part_class = 0x166cb00;
    std::int32_t vtordisp = 0;
    std::uint64_t team = 0;
};
struct DatedRecordPerson {
    std::uint64_t person = 0;
    std::uint64_t part = 0;
};
DatedRecordPerson lay_out_dated_record_person(GameWriter& writer, std::uint64_t module_base,
                                              const BuildRvas& rvas, const DatedRecordPersonLayout& person);

// A person sub-object P (no vtordisp) as the team club nation lookup reads it: the team of slot 0x228
// (class 0x166ab70), the contract of slot 0x3c0, the class of its nation slot 0x4d8, the club of slot
// 0x230 and the nation of slot 0x1c8 (their first classes, behind a table whose byte 8 is 0), and its
// flags +0x18. Gives P.
struct NationPersonLayout {
    std::uint64_t team = 0;
    std::uint64_t contract_class = 0x166b8a0;
    std::uint64_t contract = 0;
    std::uint64_t nation_class = 0x5ff4b0;
    std::uint64_t slot_230_club = 0;
    std::uint64_t slot_1c8_nation = 0;
    std::uint32_t flags_18 = 0;
};
std::uint64_t lay_out_nation_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const NationPersonLayout& person);

// League stages, their sub-stages and settings. A league sub-stage is of the league stage class (its
// slots: league_sub_stage_slots()), settings at +0xf0 and its competition at +0x70; a wrapper sub-stage
// (slots 0x1b8 0x13637a0 and 0x2f0 0x13639c0) holds the sub-stage it wraps at +0x1d0.
std::map<std::uint64_t, std::uint64_t> league_sub_stage_slots();
// The class (slot +8 target) of a settings rule of kind 1, 2, 3, 5, 14, 17, 18 or 22; 0 for another kind.
std::uint64_t settings_rule_class(std::uint8_t kind);
struct SettingsRuleLayout {
    std::uint64_t class_rva = 0;
    std::uint64_t pointer_8 = 0;
    std::uint8_t byte_18 = 0;
    std::uint8_t byte_19 = 0;
};
std::uint64_t lay_out_settings_rule(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const SettingsRuleLayout& rule);
// League stage settings (0x300 bytes) whose rule list at +0x2b0 holds `rules`.
std::uint64_t lay_out_league_settings(GameWriter& writer, std::span<const std::uint64_t> rules);
struct LeagueSubStageLayout {
    std::uint64_t settings = 0;
    std::uint64_t competition = 0;
    // Slots replaced or added to the class's own (0: a null slot).
    std::map<std::uint64_t, std::uint64_t> slots;
};
// A league sub-stage of 0x600 bytes.
std::uint64_t lay_out_league_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const LeagueSubStageLayout& sub_stage);
// `inner` wrapped `levels` times; gives the outermost wrapper (`inner` itself for 0).
std::uint64_t lay_out_wrapped_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        std::uint64_t inner, int levels);
// The game's switch on the stage kind (table G 0x4c02284, 256 entries): the kinds listed lead to the case
// answering true (0x2ae060), every other kind to the one answering false (0x2ae05d).
void lay_out_stage_kind_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              std::span<const std::uint8_t> true_kinds);
// The fields of a stage the live test reads: its competition +0x120 (an object with `competition_id`
// at +0xc; none without an id), +0x34, +0x4a8, +0x4f8, its rounds +0x370 (none without a state) with the
// state +0x22c, +0x39e and the kind +0x3a6. Written into `stage` (at least 0x500 bytes).
struct LiveStageLayout {
    std::optional<std::uint32_t> competition_id;
    std::uint32_t flags_34 = 0;
    std::uint8_t byte_4a8 = 0;
    std::uint64_t pointer_4f8 = 0;
    std::optional<std::uint8_t> rounds_state;
    std::uint16_t value_39e = 0;
    std::uint8_t kind = 0;
};
void write_live_stage(GameWriter& writer, std::uint64_t stage, const LiveStageLayout& layout);
// A team's competition table (holder at team +0xa0, 24-byte entries: competition +0, record +8, stage
// byte +0x10) between +0x50 and +0x58; `span_bytes` replaces the table's end - begin.
struct TeamCompetitionEntry {
    std::uint64_t competition = 0;
    std::uint64_t record = 0;
    std::uint8_t stage_byte = 0;
};
void lay_out_team_competition_table(GameWriter& writer, std::uint64_t team,
                                    std::span<const TeamCompetitionEntry> entries,
                                    std::optional<std::uint64_t> span_bytes = std::nullopt);

// ---- Stage position records ----
// Stage positions: the position refinement's switch and what its cases read, and the league settings, the
// rules and the stage above that a position computed from the settings reads.
// The refinement's switch (table G 0x4df0f14, 19 entries for the kinds 1 to 19): the kinds given lead to
// their case (a reference RVA), every other kind to the case that leaves the record as it is (0x13d610f).
void lay_out_position_kind_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const std::map<std::uint8_t, std::uint64_t>& cases);
// The slots a league sub-stage adds for the position routines, over league_sub_stage_slots(): its row
// table (0x3a0, 0x3d8), its class checks 0x120 and 0x4c0.
std::map<std::uint64_t, std::uint64_t> league_stage_position_slots();
// A stage as the refinement reads one (0x500 bytes): its sub-stages (+0x1c0, +0x1c8), its competition
// +0x120 (an object whose +0x60 is `competition_60`; none without one) and its kind +0x3a6.
struct RefinedStageLayout {
    std::vector<std::uint64_t> sub_stages;
    std::optional<std::uint64_t> competition_60;
    std::uint8_t kind = 0;
};
std::uint64_t lay_out_refined_stage(GameWriter& writer, const RefinedStageLayout& stage);
// A sub-stage's table rows (+0xc0): each row (0x100 bytes) with its team at +0x88 and its byte +0xd8.
// Gives the rows.
struct SubStageRowLayout {
    std::uint64_t team = 0;
    std::uint8_t byte_d8 = 0;
};
std::vector<std::uint64_t> write_sub_stage_rows(GameWriter& writer, std::uint64_t sub_stage,
                                                std::span<const SubStageRowLayout> rows);
// A club link's object (0x30 bytes) whose vector +0x18/+0x20 holds `elements`.
std::uint64_t lay_out_link_object(GameWriter& writer, std::span<const std::uint64_t> elements);
// The fields of league settings (laid out by lay_out_league_settings) that a settings position reads: the
// flags +0x78 and +0x7b, the number of places +0x87, the place counts +0x94 to +0x97, the pointer +0x1b8
// and the 3 x 5 block at +0x1d0 (row r, column c at +0x1d0 + 5 r + c).
struct SettingsPositionLayout {
    std::uint8_t flags_78 = 0;
    std::uint8_t flags_7b = 0;
    std::uint8_t places = 20;
    std::int8_t count_94 = 0;
    std::int8_t count_95 = 0;
    std::int8_t count_96 = 0;
    std::int8_t count_97 = 0;
    std::uint64_t pointer_1b8 = 0;
    std::array<std::uint8_t, 15> block = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                          0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
};
void write_settings_position(GameWriter& writer, std::uint64_t settings,
                             const SettingsPositionLayout& layout);
// A settings rule of kind `kind` (0x40 bytes) with a competition id at +0x20 and the byte +0x34.
struct CompetitionRuleLayout {
    std::uint8_t kind = 3;
    std::int32_t competition_id = 0;
    std::uint8_t byte_34 = 2;
};
std::uint64_t lay_out_competition_rule(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const CompetitionRuleLayout& rule);
// The stage above a league stage (0x700 bytes; the stage of the league stage's competition): its kind
// +0x3a6, its signed byte +0x4a9 and its entries (+0x4f0, an object whose +0x18/+0x20 vector holds entries
// with the bytes +0x32, +0x33 and +0x34; none writes a null +0x4f0). Its live-test fields are
// write_live_stage's.
struct UpperStageEntry {
    std::uint8_t byte_32 = 0;
    std::uint8_t byte_33 = 0;
    std::uint8_t byte_34 = 0;
};
struct UpperStageLayout {
    std::uint8_t kind = 0;
    std::int8_t byte_4a9 = 0;
    std::optional<std::vector<UpperStageEntry>> entries;
};
std::uint64_t lay_out_upper_stage(GameWriter& writer, const UpperStageLayout& stage);
// A competition (0x100 bytes) whose stage +0xb0 is `stage`, for a league sub-stage's +0x70.
std::uint64_t lay_out_stage_competition(GameWriter& writer, std::uint64_t stage, std::uint32_t id = 0);

// A cached slot of a stage cache entry: the record fields at +0 (first_id low, second_id high), +8, +0x10,
// +0x12, +0x13 and +0x14.
struct CachedSlotLayout {
    std::uint32_t first_id = 0xffffffff;
    std::uint32_t second_id = 0xffffffff;
    std::uint64_t entry = 0;
    std::uint16_t value = 0xffff;
    std::uint8_t kind = 0;
    std::int8_t position = 0;
    std::uint8_t extra = 0xff;
};
// A stage cache entry: its slot pointers (+0/+8; nullopt a null slot), the position count +0x18, the key
// +0x19 and the built flag +0x1a.
struct StageCacheEntryLayout {
    std::int8_t count = 0;
    std::uint8_t key = 0xff;
    std::uint8_t built = 1;
    std::vector<std::optional<CachedSlotLayout>> slots;
};
// The stage's cache vector at +0x6d8 over these entries.
void write_stage_cache(GameWriter& writer, std::uint64_t stage,
                       std::span<const StageCacheEntryLayout> entries);

// A stage (0x800 bytes) whose slot 0x110 is the position routine (other slots added or replaced by
// `slots`), with its cache, its competition +0x120, its kind +0x3a6, its statistics +0x378, `children`
// child pointers between +0xc0 and +0xc8 (all 0) and its sub-stages (+0x1c0/+0x1c8).
struct PositionStageLayout {
    std::vector<StageCacheEntryLayout> cache;
    std::uint64_t competition = 0;
    std::uint8_t kind = 0;
    std::uint64_t stats = 0;
    std::uint64_t children = 0;
    std::vector<std::uint64_t> sub_stages;
    std::map<std::uint64_t, std::uint64_t> slots;
};
std::uint64_t lay_out_position_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const PositionStageLayout& stage);
// A competition (0x100 bytes) with its +0x60 and its stage +0xb0.
std::uint64_t lay_out_position_competition(GameWriter& writer, std::uint64_t byte_60, std::uint64_t stage);
// A statistics object (0x810 bytes) with its competition +0x7b8 and its stage byte +0x80a.
std::uint64_t lay_out_stage_stats(GameWriter& writer, std::uint64_t competition, std::uint8_t stage_byte);

// A team manager object O (team +0x80): byte 4 of its virtual-base table leads to the base V = O + 0x440 +
// vtordisp, with the vtordisp at V - 4 and V's slots 0x1a8 and 0x698; O's two item lists at +0x200 and
// +0x218 hold items whose slot +8 is the class given (0: a null item).
struct TeamManagerLayout {
    std::uint64_t slot_1a8 = 0xfd0190;
    std::uint64_t slot_698 = 0x5ff810;
    std::int32_t vtordisp = 0;
    std::vector<std::uint64_t> first_items;
    std::vector<std::uint64_t> second_items;
};
std::uint64_t lay_out_team_manager(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                   const TeamManagerLayout& manager);

// The game's competition table: G 0x5820728 points to it, with the main array's (begin, end) at +0x60/+0x68
// and the alternative array's (begin, end) record pointed to by +0x80; G 0x5820e20 is its switch byte.
void write_competition_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> main, std::span<const std::uint64_t> alternative,
                             std::uint8_t switch_byte);

// A vision objective (0x40 bytes) whose table's run-time type records make the objective cast answer the
// objective itself: its competition id +8, day word +0x24, year +0x26, target place +0x28, type +0x2c,
// +0x38, +0x39 and the order byte +0x3b.
struct VisionObjectiveLayout {
    std::uint32_t competition_id = 0;
    std::uint16_t day = 1;
    std::uint16_t year = 2026;
    std::int32_t place = 0;
    std::uint8_t type = 4;
    std::uint8_t byte_38 = 1;
    std::uint8_t byte_39 = 0;
    std::uint8_t order = 2;
};
std::uint64_t lay_out_vision_objective(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const VisionObjectiveLayout& objective);

// ---- The transfer window ----

// A club's registration window (0xa0 bytes): its end date at +0x88/+0x8a and its start date at +0x90/+0x92.
struct RegistrationWindowLayout {
    G1StoredDate start{.day = 1, .year = 1900};
    G1StoredDate end{.day = 1, .year = 1900};
};
std::uint64_t lay_out_registration_window(GameWriter& writer, const RegistrationWindowLayout& window);
// A registration entry (0x60 bytes): the flag word +0x18, the pointer +0x20, the person id +0x40 and the
// byte +0x52.
struct RegistrationEntryLayout {
    std::uint64_t flags_18 = 0;
    std::uint64_t pointer_20 = 0;
    std::uint32_t person_id = 0;
    std::uint8_t byte_52 = 0;
};
std::uint64_t lay_out_registration_entry(GameWriter& writer, const RegistrationEntryLayout& entry);
// A registration holder (0xb0 bytes) whose entry pointers are the vector at +0xa0/+0xa8.
std::uint64_t lay_out_registration_holder(GameWriter& writer, std::span<const std::uint64_t> entries);
// The club's registration window (+0x100) and holder (+0x108); 0 writes a null pointer.
void write_club_registration(GameWriter& writer, std::uint64_t club, std::uint64_t window,
                             std::uint64_t holder);
// A contract as the window reads it (0xd0 bytes): its table's slots 0x68 (0x319c40: no current club;
// 0x319a10: the byte +0xc2 tells), 0x88 (its class) and 0x120 by reference RVA (0: a null slot), its team
// +0x10, the type byte +0x26, the flag byte +0x57, the state byte +0x58 and the byte +0xc2.
struct WindowContractLayout {
    std::uint64_t kind_rva = 0x319a50;
    std::uint64_t slot_120_rva = 0x319b20;
    std::uint64_t slot_68_rva = 0x319c40;
    std::uint64_t team = 0;
    std::uint8_t type_26 = 0;
    std::uint8_t flags_57 = 0;
    std::uint8_t byte_58 = 0;
    std::uint8_t byte_c2 = 0;
};
std::uint64_t lay_out_window_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                      const WindowContractLayout& contract);
// A laid-out person's fields the window reads beyond the layout's: his id at S + 0x8 and the date at the
// base's +0xfc (the base at byte 8 of his table, VB2 - 8).
void write_window_person_fields(GameWriter& writer, const G1Person& person, std::uint32_t id,
                                G1StoredDate registered);
// A staged competition as lay_out_rules_competition lays one out, at its one stage, for the transfer
// window: +0x60 a non-null object, the season's table holding the season-date function 0x12c0f80 at slot
// 0xe0, and the season's owner +0x120 (an object with `season_id` at +0xc and a non-null +0x60), which the
// season state check compares with the current season's id. The stage's rule kind is byte 1 of `word`.
struct WindowStageLayout {
    std::uint64_t flags = 0;
    std::uint64_t word = 0x0300;
    std::optional<std::uint64_t> rule_list;
    std::uint8_t stage_kind = 0;
    std::uint8_t season_kind = 0;
    std::uint8_t rounds_state = 0;
    std::uint32_t season_id = 77;
    G1StoredDate season_date{.day = 213, .year = 2026};
    std::uint8_t competition_kind = 0;
};
struct WindowStage {
    std::uint64_t competition = 0;
    std::uint64_t season = 0;
    std::uint64_t stage = 0;
};
WindowStage lay_out_window_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const WindowStageLayout& stage);
// A person's 16-byte link (as the window rules read it): its target team at +0x0, the bytes +0xa, +0xb and
// +0xc.
struct WindowLinkLayout {
    std::uint64_t team = 0;
    std::uint8_t byte_a = 4;
    std::uint8_t byte_b = 25;
    std::uint8_t kind = 0;
};
// The (begin, end) record of a person's links, for the layout's `player_list` (VB2 + 0x50).
std::uint64_t lay_out_window_links(GameWriter& writer, std::span<const WindowLinkLayout> links);

// The objects the league-standing term of a person's interest reads: the person (its base object through
// vbtable byte 8, links, present club, date), the evaluated club and the previous club, each with a first
// team and its competition, the factor constants and the objectives global.
struct LinksNationClubLayout {
    std::uint32_t club_id = 826;
    std::uint64_t nation = 0;
    bool has_team = true;
    std::uint32_t competition_id = 1;
    std::int16_t reputation = 1000;
    std::int8_t competition_weight = 0;
    std::int16_t team_a8 = 100;
};
struct LinksNationLayout {
    LinksNationClubLayout club;
    LinksNationClubLayout previous;
    // The previous club's nation id (none when unset), its record +0x150's byte +0x34 and C +0x262.
    std::optional<std::uint32_t> previous_nation_id;
    std::uint8_t previous_record_flag = 1;
    std::int16_t c262 = 0;
    // The person's links: `link_count` entries, each pointing at one link of `link_type` whose target is
    // the evaluated club.
    std::uint64_t link_count = 0;
    std::uint8_t link_type = 3;
    std::uint8_t attribute_0 = 10;
    G1StoredDate person_date{.day = 100, .year = 2020};
    G1StoredDate today{.day = 200, .year = 2026};
    float factor = 1.0F;
    float step_down_factor = 0.5F;
    double ratio_a = 1.5;
    double ratio_b = 1.25;
};
struct LinksNation {
    std::uint64_t person = 0;
    std::uint64_t person_base = 0;
    std::uint64_t club = 0;
    std::uint64_t previous = 0;
};
LinksNation lay_out_links_nation(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const LinksNationLayout& layout);

// ---- Club and team eligibility tables ----

// Club 775's switch over counterparts 5 to 146 (a data RVA), the case that excludes a pairing and the one
// the layout gives every other counterpart (code RVAs).
inline constexpr std::uint64_t CLUB_775_SWITCH_RVA = 0x4dc2ea8;
inline constexpr std::uint64_t CLUB_775_EXCLUDED_CASE = 0xec1f95;
inline constexpr std::uint64_t CLUB_775_OTHER_CASE = 0xec1fa8;
// Every entry of the switch: the counterparts in `excluded` lead to the excluding case, the others to the
// other one.
void lay_out_club_775_switch(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint32_t> excluded);

// A row of a club's eligibility tables (16 bytes): its code at +0 (0 no rule, 255 refused, 254 the person
// test, any other an age window), the maximum and minimum ages at +1 and +2, the keyed object at +8 (a
// club entry, a region or a continent: an object with its id at +0xc; 0 for none).
struct EligibilityRow {
    std::uint8_t code = 0;
    std::int8_t maximum = 0;
    std::int8_t minimum = 0;
    std::uint64_t object = 0;
};
// A club entry as the eligibility tables read one (lay_out_g1_nation_entry's object): its id, its nation at
// +0x170 (whose +0xf0 is its continent and +0xf8 its region) and its tables A (+0xf0/+0xf8, rows in
// ascending order of their object's id), C (+0x108/+0x110) and B (+0x120/+0x128, like A).
struct EligibilityClubLayout {
    std::uint32_t id = 0;
    std::uint64_t nation = 0;
    std::vector<EligibilityRow> table_a;
    std::vector<EligibilityRow> table_b;
    std::vector<EligibilityRow> table_c;
};
std::uint64_t lay_out_eligibility_club(GameWriter& writer, const EligibilityClubLayout& club);
// Writes a (begin, end) record at `record` over 16-byte eligibility rows laid out elsewhere.
void write_eligibility_rows(GameWriter& writer, std::uint64_t record, std::span<const EligibilityRow> rows);

// A sub-row of the table owner's sorted table (8 bytes): a counterpart nation's id at +0, its code at +4
// (as an eligibility row's) and the minimum and maximum ages at +5 and +6.
struct SortedSubRow {
    std::uint32_t nation_id = 0;
    std::uint8_t code = 0;
    std::int8_t minimum = 0;
    std::int8_t maximum = 0;
};
// A row of the sorted table (32 bytes): its club id at +0 and its sub-rows as a (begin, end) pair at
// +8/+0x10.
struct SortedClubRow {
    std::int32_t club_id = 0;
    std::vector<SortedSubRow> sub_rows;
};
// The table owner (0x660 bytes) whose +0x650/+0x658 span the rows, given in ascending order of club id.
std::uint64_t lay_out_table_owner(GameWriter& writer, std::span<const SortedClubRow> rows);
// Writes sorted row `row` at `at` (32 bytes), its sub-rows laid out elsewhere.
void write_sorted_club_row(GameWriter& writer, std::uint64_t at, const SortedClubRow& row);

// ---- The league stage entry ----
// A sub-stage as the sub-stage search reads one: a league sub-stage (slot 0x2f0 0x6f8b10, slot 0x120
// `inner_slot_120`, its object +0x38) wrapped `wrappers` times by wrappers (slots 0x2f0 0x13639c0, 0x120
// 0x1363620 and 0x1b8 0x13637a0) holding the sub-stage they wrap at +0x1d0. Gives the outermost one.
struct ChainedSubStageLayout {
    int wrappers = 0;
    std::uint64_t inner_slot_120 = 0x6f8950;
    std::uint64_t object_38 = 0;
};
std::uint64_t lay_out_chained_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        const ChainedSubStageLayout& sub_stage);

} // namespace tessary::testkit::synthetic
