/*
 * Runs small scripts of port lines against a made-up game memory and compares the printed answers
 * with the expected text. World writes that memory through one ScriptLayout and keeps the
 * addresses of what it laid out, and the tests format those addresses into their scripts. A
 * routine answers with a value line, or with a refusal line naming the read or branch at which it
 * stopped. Addresses that lead nowhere and a class with an unknown code address are there to bring
 * out the refusals. The last test covers lines whose arguments are missing, out of range or too
 * many.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the team accessors and the person item lists, over game objects that the test
// kit's layout lays out as the script's own memory lines.
namespace memory_probe_accessor_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// A class no port knows.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// One world for every routine, in the reference build; today in the game is day 100 of 2027 (with a flag
// in the day word).
struct World {
    ScriptLayout layout;
    // A competition of id 129985, and a team whose second competition has id 2000129935.
    std::uint64_t competition = 0, second = 0, team = 0;
    // A competition whose current entry has bit 7 of +0x566 set.
    std::uint64_t flagged = 0;
    // A national team, a team of type 1 and a club team whose season has no block chain.
    std::uint64_t national = 0, type1 = 0, club_team = 0;
    // The shared entry table with a live record of kind 4 and an entry of type 15 without references;
    // person sub-objects listing the first, the second, and one of no known class.
    std::uint64_t table = 0, live = 0, destroyed = 0, unknown_person = 0;
    // Persons whose item lists hold a type-0x19 item, a type-0x1a item, and nothing.
    std::uint64_t item_19 = 0, item_1a = 0, no_items = 0;

    // Returns the sub-object's address rather than the start of the object, since that is what
    // person_438_entries_check takes. The code address in vtable slot 0x438 stands for the
    // person's class, and `number` is the single element of its list, an index into the shared
    // entry table.
    std::uint64_t list_person(std::uint64_t list_class, std::int32_t number) {
        synthetic::GameWriter& w = layout.writer();
        const auto laid = synthetic::lay_out_known_class_object(
            w, MODULE_BASE, synthetic::reference_rvas(),
            {.vtordisp = 0, .slots = {{0x438, list_class}}, .table_below = 0x280, .displacement = 0x20});
        const std::int32_t numbers[] = {number};
        // The 0x20 added here matches .displacement above, which puts the list pointer 0x1f0 below
        // the adjusted address. Change the two together, or the routine looks for the list in the
        // wrong place.
        w.write_u64(laid.adjusted - 0x210 + 0x20, synthetic::lay_out_index_vector(w, numbers));
        return laid.sub_object;
    }

    // Persons made here differ only in their item types, as slot 0x248 gets the same code address
    // for each. An empty vector still has a list written for it, so having no items is a readable
    // state and not a failed read.
    std::uint64_t item_person(std::vector<std::optional<std::uint8_t>> types) {
        synthetic::GameWriter& w = layout.writer();
        const std::uint64_t person = synthetic::lay_out_object(
            w, 0x100,
            synthetic::lay_out_vtable(w, MODULE_BASE, synthetic::reference_rvas(), {{0x248, 0x162b200}}));
        w.write_u64(person + 0xf8, synthetic::lay_out_person_item_list(w, types));
        return person;
    }

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        // 100 | 0x200 is 0x264. The flag is bit 9, just above the nine bits that hold the day, so
        // a reader that forgot the mask would answer 612 instead of 100.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100 | 0x200, 2027});

        // The two ids differ, so an answer shows which of the two competitions was matched.
        competition = synthetic::lay_out_object(w, 0x100, 0, 129985);
        second = synthetic::lay_out_object(w, 0x100, 0, 2000129935);
        team = synthetic::lay_out_object(w, 0x100);
        w.write_u64(team + 0x58, second);

        // The path to the tested byte runs from the competition's +0x60 to the holder, from the
        // holder's +0x110 to the entry, and ends at the entry's +0x566. `competition` gets none of
        // these pointers, which is why the same port line refuses for it with "comp entry".
        flagged = synthetic::lay_out_object(w, 0x100);
        const std::uint64_t holder = synthetic::lay_out_object(w, 0x200);
        const std::uint64_t entry = synthetic::lay_out_object(w, 0x600);
        w.write_u64(flagged + 0x60, holder);
        w.write_u8(flagged + 0xf9, 1);
        w.write_u64(holder + 0x110, entry);
        // 0x80 sets bit 7 alone; with the bit set the expected answer is false.
        w.write_u8(entry + 0x566, 0x80);

        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4bff888, 2.0F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c04408, 0.0F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c04408 + 4, 0.0F);
        // Lays out the same chain of objects for each kind, so the three teams get different
        // answers because of the byte at +0x2f and the place of the nation pointer that goes with
        // it. Kinds 2 and 1 answer false, while kind 0 runs on into the branch that is not ported.
        auto season_team = [&](std::uint8_t kind) {
            const std::uint64_t laid = synthetic::lay_out_object(w, 0x100);
            const std::uint64_t club = synthetic::lay_out_object(w, 0x200);
            const std::uint64_t nation = synthetic::lay_out_object(w, 0x200);
            const std::uint64_t nation_entry = synthetic::lay_out_object(w, 0x600);
            w.write_u8(laid + 0x2f, kind);
            w.write_u64(laid + 0x30, club);
            // The nation pointer's offset in the club depends on the team's kind: 0xd8 for kind 0,
            // 0x170 for the others. Writing it at the wrong one would leave the routine without a
            // nation entry.
            w.write_u64(club + (kind == 0 ? 0xd8 : 0x170), nation);
            w.write_u64(nation + 0x108, nation_entry);
            const std::uint64_t comp = synthetic::lay_out_object(w, 0x200);
            // Nothing is written into the season after it is laid out, which is what leaves it
            // without a block chain.
            const std::uint64_t season = synthetic::lay_out_object(w, 0x600);
            w.write_u64(laid + 0x50, comp);
            w.write_u64(comp + 0xb0, season);
            return laid;
        };
        national = season_team(2);
        type1 = season_team(1);
        club_team = season_team(0);

        // The order matters, because list_person refers to these by position: 0 is the live record
        // and 1 the entry without references. The live one starts at two references, so it does
        // not fall to zero during the check; the other does, and the routine refuses at the
        // destructor.
        const std::uint64_t entries[] = {
            synthetic::lay_out_shared_entry(w, MODULE_BASE, rvas,
                                            {.references = 2, .record_class = 0xc37640}),
            synthetic::lay_out_shared_entry(w, MODULE_BASE, rvas, {.references = 0, .type = 15})};
        table = synthetic::lay_out_shared_entry_table(w, MODULE_BASE, rvas, entries);
        live = list_person(0x166bc20, 0);
        destroyed = list_person(0x166bc20, 1);
        // Lists the live record, like `live`, so that the refusal can come only from the unknown
        // class in slot 0x438.
        unknown_person = list_person(UNKNOWN_RVA, 0);

        const std::uint64_t items_object = synthetic::lay_out_object(
            w, 0x20, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x260, 0x377a860}}));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581f370, items_object);
        // The two persons are mirror images for the two item checks. person_f8_items_check refuses
        // 0x19 but gets past 0x1a, and global_f8_items_check gets past 0x19 but refuses 0x1a. The
        // type-1 item beside them is accepted by both.
        item_19 = item_person({1, 0x19});
        item_1a = item_person({0x1a, 1});
        no_items = item_person({});
    }
};

TEST(MemoryProbeAccessor, PortLinesAnswerTheTeamAccessors) {
    World world;
    const std::string comp = hex(world.competition), team = hex(world.team);
    // date_add_days takes a day counted from 0 and answers with one counted from 1: 364 becomes
    // 365, and 365 runs over into day 1 of 2028. In leap year 2024, 0 + 366 passes all 366 days
    // and gives day 1 of 2025. Going back, 3 - 10 is -7, or -6 counted from 1, which in nine bits
    // reads 506 with the year unchanged. In the last case the poke makes the day word 0x3f64,
    // whose low nine bits are 0x164, or 356.
    const Case cases[] = {
        {"accessor_team_competition_with_id: the given competition, the team's second, or none",
         fmt::format("port accessor_team_competition_with_id 0 {0} {1} 129985\n"
                     "port accessor_team_competition_with_id 1 {0} {1} 2000129935\n"
                     "port accessor_team_competition_with_id 1 {0} {1} 129985\n"
                     "port accessor_team_competition_with_id 0 {2} {1} 129985\n",
                     comp, team, NOWHERE),
         fmt::format("value {}\nvalue {}\nvalue none\nrefusal comp id\n", comp, hex(world.second))},
        {"competition_entry_flag_strict: bit 7 of the current entry's byte",
         fmt::format("port competition_entry_flag_strict {}\nport competition_entry_flag_strict {}\n",
                     hex(world.flagged), comp),
         "value false\nrefusal comp entry\n"},
        {"team_season_check: no, or the game's branch that is not ported",
         fmt::format("port team_season_check {}\nport team_season_check {}\nport team_season_check {}\n"
                     "port team_season_check {}\n",
                     hex(world.national), hex(world.type1), hex(world.club_team), NOWHERE),
         "value false\nvalue false\nrefusal 0x1216e80 (from 0x1216ba0) not ported\nrefusal team +0x2f\n"},
        {"date_add_days: day 365 plus nothing is day 1 of the next year; back past day 0 keeps the year",
         "port date_add_days 365 2027 0\nport date_add_days 364 2027 0\nport date_add_days 0 2024 366\n"
         "port date_add_days 3 2027 -10\n",
         "value 1 2028\nvalue 365 2027\nvalue 1 2025\nvalue 506 2027\n"},
        {"read_today_day_year: the day's low 9 bits and the year",
         "port read_today_day_year\nu8 base+0x57ca3b9 0x3f\nport read_today_day_year\n",
         "value 100 2027\nvalue 356 2027\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeAccessor, PortLinesAnswerThePersonItemLists) {
    World world;
    const std::string table = hex(world.table);
    // The last script clears the global pointer between two port lines, so the same person first
    // refuses on the item type and then on the global object's class. That shows the class is
    // looked up before the items are.
    const Case cases[] = {
        {"person_438_entries_check: a live record, a destroyed one, an unknown class",
         fmt::format("port person_438_entries_check {0} {1}\nport person_438_entries_check {0} {2}\n"
                     "port person_438_entries_check {0} {3}\n",
                     table, hex(world.live), hex(world.destroyed), hex(world.unknown_person)),
         "value true\nrefusal 0x1a8a9d0: refcount reaches 0, destructor (0x1a8aa6b)\n"
         "refusal person vt+0x438: untranscribed class\n"},
        {"person_f8_items_check: type 0x19 refuses",
         fmt::format("port person_f8_items_check {}\nport person_f8_items_check {}\n"
                     "port person_f8_items_check {}\n",
                     hex(world.item_19), hex(world.item_1a), hex(world.no_items)),
         "refusal 0x162b200 @0x162b519: type-0x19 item not executed\nvalue none\nvalue none\n"},
        {"global_f8_items_check: type 0x1a or more refuses",
         fmt::format("port global_f8_items_check {}\nport global_f8_items_check {}\n"
                     "u64 base+0x581f370 0\nport global_f8_items_check {}\n",
                     hex(world.item_19), hex(world.item_1a), hex(world.item_1a)),
         "value none\nrefusal 0x377a860 @0x377a9c3: item type ≥ 0x1a not executed\n"
         "refusal G 0x581f370 vt+0x260: untranscribed class\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeAccessor, PortLinesRefuseMalformedArguments) {
    // The numeric limits are tried one step past the end: 32768 for a signed 16-bit day count,
    // 0x10000 for an unsigned 16-bit day word, and 2 for a flag that takes 0 or 1.
    const BadLine cases[] = {
        {"port accessor_team_competition_with_id 2 0 0 1", "a current flag is out of range (2)"},
        {"port accessor_team_competition_with_id 0 0 0",
         "accessor_team_competition_with_id needs a competition id"},
        {"port competition_entry_flag_strict", "competition_entry_flag_strict needs a competition"},
        {"port team_season_check", "team_season_check needs a team"},
        {"port date_add_days 1 2027 32768", "a day count is out of range (32768)"},
        {"port date_add_days 0x10000 2027 0", "a day word is out of range (0x10000)"},
        {"port read_today_day_year 5", "unexpected word \"5\" after the arguments of read_today_day_year"},
        {"port person_438_entries_check 0x1000", "person_438_entries_check needs a person sub-object"},
        {"port person_f8_items_check", "person_f8_items_check needs a person"},
        {"port global_f8_items_check", "global_f8_items_check needs a person"},
    };
    // The well-formed line has a known answer of its own, 364 counted from 0 being day 365, so the
    // bad line's effect can be told apart from it.
    for (const auto& c : cases)
        expect_bad_line(c, "port date_add_days 364 2027 0", "value 365 2027\n");
}

} // namespace
} // namespace memory_probe_accessor_test
