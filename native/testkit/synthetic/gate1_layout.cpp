/*
 * Builds a synthetic game image through a GameWriter, so that routines which read game memory can
 * be run against objects made by hand. Layout functions allocate blocks, write fields at fixed
 * offsets and mostly return an address, so an object has to be laid out before the one that points
 * at it. Functions and globals are named by reference RVAs; a BuildRvas function maps them to the
 * build being imitated, either unchanged or through one sorted table of pairs. Vtables, jump
 * tables, globals and the assembled twins go through that mapping, and displacements are 32-bit
 * distances computed after it.
 */
#include "synthetic/gate1_layout.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <memory>
#include <set>
#include <string_view>

#include "assembled_routines.hpp"
#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

namespace {

using interest27::native::RvaPair;

// The functions Gate 1 and its twins recognise or call: person implementations, kind functions, the
// club and contract checks, the singleton's check, the jump tables' targets and the routines themselves.
constexpr std::array<std::uint64_t, 88> GATE1_FUNCTIONS = {
    // person slots
    0xfa79b0, 0x166a930, 0x3b55a70, 0x166a980, 0x3b55b40, 0x166ab70, 0x3b55d30, 0x166af20, 0x3b560e0,
    0x166af50, 0x3b56110, 0x166b630, 0x3b56890, 0x166b870, 0x3b56b80, 0x166b8a0, 0x3b56bb0, 0x166b8f0,
    0x3b56c00, 0x166b9c0, 0x3b56cd0, 0x5ff2e0, 0x1811c30, 0x166bc20, 0x3b56f50, 0x166c040, 0x3b574b0,
    0x166c0a0, 0x166cad0, 0x3b581b0, 0x5ff7a0, 0x1830ce0, 0x166cb00, 0x3b581e0, 0x166cb30, 0x3b58210,
    0x16011f0,
    // offer, contract, club and singleton implementations
    0xc28580, 0xc37640, 0x37e1550, 0x319a50, 0xc29f40, 0x38b3f50, 0x319a10, 0x10da260, 0xc047d0,
    // history entry kinds
    0xba5600, 0xc2e060, 0x114cbe0, 0x1d26b70, 0x1d26fd0, 0x1d27730, 0x1d35510, 0x1d35570, 0x1d35730,
    0x1d35d70, 0x1d36200, 0x1d36390, 0x1d36450, 0x1d36a10, 0x1d36e30, 0x1d37a70, 0x1d382a0, 0x1d38aa0,
    0x1d391f0, 0x1d39860, 0x1d39d50, 0x1d39fb0, 0x1d3a480, 0x1d3b2e0,
    // the jump tables' targets
    0x11af9fd, 0x11afa39, 0x2457950, 0x2457961,
    // the routines
    0xb20a20, 0xf9ff50, 0xf9f130, 0x11c1470, 0x11af9e0, 0x10e1b90, 0xd383f0, 0x240d520, 0xd2c2f1, 0x1d256ee,
    0x18184ae, 0x10e0db0, 0x2457930, 0x1960b60};

// The globals and constants Gate 1 reads.
constexpr std::array<std::uint64_t, 19> GATE1_GLOBALS = {
    0x4bff83c, 0x4de2f7c, 0x4f050b0, 0x57ca3b8, 0x57ca3ba, 0x580ea58, 0x580ff30,
    0x581c350, 0x581c351, 0x581c353, 0x581c37d, 0x581c39a, 0x5820778, 0x5820e20,
    0x5820e34, 0x5820e58, 0x5820f58, 0x58234e0, 0x58333e0};

// The score routines' own: the contract state classes, a context field class, the manager's slots 0x1a8
// and 0x698, the record entry's slot 0x508 of layout B and a job's slot 0x50, and where the twins of the
// functions they never name by RVA go; the club table, the share table and its constants, the score cache
// pool's guard.
constexpr std::array<std::uint64_t, 12> SCORE_FUNCTIONS = {0x319ab0,
                                                           0x319cd0,
                                                           0xf70650,
                                                           0xf6e340,
                                                           0xf706a0,
                                                           0x3b57510,
                                                           0x3199e0,
                                                           MAIN_POSITION_CODE_TWIN_RVA,
                                                           POSITION_SHARE_FACTOR_TWIN_RVA,
                                                           LINKED_CLUB_TWIN_RVA,
                                                           PERSON_TABLE_ENTRY_TWIN_RVA,
                                                           CLUB_TABLE_ENTRY_TWIN_RVA};
constexpr std::array<std::uint64_t, 6> SCORE_GLOBALS = {0x4bff6f4, 0x4c074f4, 0x4d8e5d8,
                                                        0x580ec28, 0x5820720, 0x5825550};
// The club level routines' constants: the level case's, the nation table's first entry and the nation
// entry's factors.
constexpr std::array<std::uint64_t, 14> CLUB_LEVEL_CONSTANTS = {
    0x4c00150, 0x4c01c4c, 0x4c02c40, 0x4c03f70, 0x4c05834, 0x4c2a5f0, 0x4c42134,
    0x4d8b628, 0x4dde048, 0x4dde04c, 0x4dde050, 0x4dde054, 0x4dde058, 0x4dde060};

// The rater routines': the candidate's and the staff's functions, the form object's check, the employer
// club's classes; the switches, the form object, the date object and the constants.
constexpr std::array<std::uint64_t, 13> RATER_FUNCTIONS = {
    0x160acd0, 0x162d130, 0x160ace0, 0x160acb0, 0x1621000, 0x16174c0, 0x15fe840,
    0x15fe7d0, 0x1669020, 0x3133510, 0xfa31e0,  0x182fbb0, 0x5ff070};
constexpr std::array<std::uint64_t, 10> RATER_GLOBALS = {0x581c387, 0x581e9f0, 0x58262c0, 0x4c4c130,
                                                         0x4d906d8, 0x4d8e68c, 0x4dc5a44, 0x4c02c38,
                                                         0x4c07510, 0x4d90718};
// The staff job level's and the form adjustment's: the job, manager and singleton classes they check; the
// singletons, the style table, the league ratings and the constants they read.
constexpr std::array<std::uint64_t, 8> RATER_LEVEL_FUNCTIONS = {0x319a10,  0x3199e0,  0xf706b0, 0xe5a3b0,
                                                                0x38a04d0, 0x389da80, 0xa161e0, 0x376f5c0};
constexpr std::array<std::uint64_t, 17> RATER_LEVEL_GLOBALS = {
    0x4bff888, 0x4c03f48, 0x4c05840, 0x4c05844, 0x4c05894, 0x4d8b628, 0x4d8e588, 0x4d8e590, 0x4d8e598,
    0x4d905f8, 0x4dc11fc, 0x4e2b4a0, 0x506c5bc, 0x5812ff0, 0x581bf78, 0x581f308, 0x581f370};
// The rater judgement's: the person's position class, the cases of the two position jump tables and the
// routines that own them; the tables and the adjustment constant.
constexpr std::array<std::uint64_t, 23> RATER_MODES_FUNCTIONS = {
    0x160ade0, 0x170e780, 0x170ec40, 0x170e848, 0x170e87f, 0x170e887, 0x170e88f, 0x170e8ca,
    0x170e915, 0x170ec58, 0x170ec5d, 0x170ec6c, 0x170ec7b, 0x170ec80, 0x170ec85, 0x170ec94,
    0x170ec9c, 0x170ecba, 0x170ecbf, 0x170ecc4, 0x170ecdd, 0x170ecf1, 0x170ecf6};
// The last two are the jump tables that lay_out_position_jump_tables writes. Their case targets
// stand in the function list just above, since a table entry is a distance between the two: a
// target missing there would stay at its reference RVA while the table moved, and the entry would
// lead to the wrong place in the translated build.
constexpr std::array<std::uint64_t, 3> RATER_MODES_GLOBALS = {0x4c02c3c, 0x4e3b0a8, 0x4e3b260};
// The nation modifiers': the manager classes of slot 0x6a0 and the global that picks a nation entry.
constexpr std::array<std::uint64_t, 2> NATION_FUNCTIONS = {0x5ff820, 0xf706c0};
constexpr std::array<std::uint64_t, 1> NATION_GLOBALS = {0x581c392};

// The contract checks' and the club-move modifier's: the contract's kind, flag and level functions; the
// level table, the factor pair, the constants and the fallback year.
constexpr std::array<std::uint64_t, 5> CONTRACT_MOVE_FUNCTIONS = {0x319ad0, 0x319b20, 0x1d4e270, 0x319f30,
                                                                  0x319ab0};
constexpr std::array<std::uint64_t, 9> CONTRACT_MOVE_GLOBALS = {
    0x5046294, 0x5046078, 0x4c05894, 0x4c435bc, 0x57e4130, 0x4c03f70, 0x4c02c40, 0x4d8b628, 0x4d8e5d8};

// The staff specialism, and where the twins of the rater routines' functions that they never name by RVA
// go.
constexpr std::array<std::uint64_t, 4> RATER_TWIN_FUNCTIONS = {0x1961800, STAFF_ATTRIBUTE_TWIN_RVA,
                                                               STAT_SUM_TWIN_RVA, ESTIMATE_FROM_CA_TWIN_RVA};
// Where the twins of the club level case and the rater's mode hint go.
constexpr std::array<std::uint64_t, 2> CLUB_TWIN_FUNCTIONS = {CLUB_LEVEL_CASE_TWIN_RVA,
                                                              RATER_MODE_HINT_TWIN_RVA};

// Where the twins of the interest modifiers' functions that they never name by RVA go.
constexpr std::array<std::uint64_t, 7> MODIFIER_TWIN_FUNCTIONS = {
    CLUB_TEAM_VALUE_TWIN_RVA, RING_TYPE12_TWIN_RVA,       RING_MATCH_TWIN_RVA,
    RELATIONS_ENTRY_TWIN_RVA, CLUB_NATION_LEVEL_TWIN_RVA, NATION_CHANGE_TERM_TWIN_RVA,
    NATIONALITY_TERM_TWIN_RVA};

// The club switch's table and its two known targets.
constexpr std::array<std::uint64_t, 2> CLUB_SWITCH_FUNCTIONS = {0x109f333, 0x109f334};
constexpr std::array<std::uint64_t, 1> CLUB_SWITCH_CONSTANTS = {0x4dd9d70};
// The candidate-offer path's: the classes of the person sub-object's slot 0x320 and the cases of the
// event jump table; the fixed date's neighbours are Gate 1's, the table and the contract manager its own.
constexpr std::array<std::uint64_t, 7> CANDIDATE_OFFER_FUNCTIONS = {
    0x166b2c0, 0x3b56420, 0x37651be, 0x3765200, 0x3765298, 0x37652c3, 0x376526d};
// The second is the global in which lay_out_g1_contract_manager stores the manager it builds.
constexpr std::array<std::uint64_t, 2> CANDIDATE_OFFER_GLOBALS = {0x5046934, 0x580fc30};
// The manager level path's constants (the others it reads are named above).
constexpr std::array<std::uint64_t, 6> MANAGER_LEVEL_GLOBALS = {0x4e90824, 0x4c058b4, 0x4d905e4,
                                                                0x4d90608, 0x4c435b8, 0x4d903e4};
// The type descriptors of the run-time type cast: the class it casts to and the class it casts from.
constexpr std::array<std::uint64_t, 2> TYPE_CAST_DESCRIPTORS = {0x57df270, 0x579b970};

// The club evaluator hooks' twins: the switch, the date walk and the stage dates test at their game RVAs,
// and where the twins of the routines the hooks never name by RVA go.
constexpr std::array<std::uint64_t, 8> HOOK_TWIN_FUNCTIONS = {0x109f310,
                                                              0x1256f50,
                                                              0x1342e30,
                                                              0x23ca7e0,
                                                              HOOK_TWIN_LINKS_ENTRY_RVA,
                                                              HOOK_TWIN_END_DATE_CALL_RVA,
                                                              HOOK_TWIN_TEAM_VALUE_RVA,
                                                              HOOK_TWIN_FINANCE_RVA};
// The date and contract accessors': the contract classes they check and the release's slot class; today's
// day and year, the fallback year, the date mode and object, and the shared entry table.
constexpr std::array<std::uint64_t, 7> DATE_ACCESSOR_FUNCTIONS = {0x319ab0,  0x319ad0, 0x319ae0, 0x319b20,
                                                                  0x23ca7e0, 0x319a60, 0xfa79b0};
// The day 0x57ca3b8 and the year 0x57ca3ba are listed separately because write_game_today looks
// each of them up on its own. With only the day in the table, the translated build would move the
// day and leave the year at its reference RVA.
constexpr std::array<std::uint64_t, 6> DATE_ACCESSOR_GLOBALS = {0x57ca3b8, 0x57ca3ba, 0x57e4130,
                                                                0x581c351, 0x58262c0, 0x580ff30};

// Where the translated build moved them: the code by one shift, the data by another, so that a global's
// neighbouring words (the year after the day) stay neighbours.
constexpr std::uint64_t TRANSLATED_CODE_SHIFT = 0x100000;
// The data shift differs from the code shift, so a distance between code and data changes with the
// build. The day global 0x57ca3b8 goes to 0x59ca3b8 and the year 0x57ca3ba to 0x59ca3ba, still two
// bytes apart, while a jump table's entry, which is target minus table, becomes 0x100000 smaller.
constexpr std::uint64_t TRANSLATED_DATA_SHIFT = 0x200000;

// Pairs each reference RVA with where the translated build puts it: code and data move apart.
void add_code_pairs(std::vector<RvaPair>& pairs, std::span<const std::uint64_t> rvas) {
    // For example 0xfa79b0 is paired with 0x10a79b0. Repeats within a list or between lists are
    // harmless, as build_translation_pairs keeps one pair for each key. An RVA must not be listed
    // both as code and as data, though: its two pairs would share a key but not a value, and which
    // one survived would be left to the sort.
    for (std::uint64_t rva : rvas)
        pairs.push_back({rva, rva + TRANSLATED_CODE_SHIFT});
}
void add_data_pairs(std::vector<RvaPair>& pairs, std::span<const std::uint64_t> rvas) {
    // For example 0x580ff30 is paired with 0x5a0ff30. Jump tables belong here although they lead
    // to code, because the table itself lies among the data; its targets go through
    // add_code_pairs.
    for (std::uint64_t rva : rvas)
        pairs.push_back({rva, rva + TRANSLATED_DATA_SHIFT});
}

// One vtable slot of the person's sub-object: `slot` is the byte offset in the table, `a` the
// function's reference RVA for PersonClass::A and `b` the one for the other layout. An RVA of 0
// means that the layout has no entry here, and the table builders leave the slot out.
struct SlotRvas {
    std::uint64_t slot, a, b;
};
// Slots 0x130, 0x3f0 and 0x660 have the same function in both layouts. Slot 0x508 has none in
// layout B, so a B table holds no entry there unless the caller adds one. The order is by slot for
// reading only; person_slot_rva searches it from the front.
constexpr std::array<SlotRvas, 19> PERSON_SLOTS = {{
    {0x130, 0xfa79b0, 0xfa79b0},   {0x1b0, 0x166a930, 0x3b55a70}, {0x1c8, 0x166a980, 0x3b55b40},
    {0x228, 0x166ab70, 0x3b55d30}, {0x2c0, 0x166af20, 0x3b560e0}, {0x2c8, 0x166af50, 0x3b56110},
    {0x378, 0x166b630, 0x3b56890}, {0x3b8, 0x166b870, 0x3b56b80}, {0x3c0, 0x166b8a0, 0x3b56bb0},
    {0x3d0, 0x166b8f0, 0x3b56c00}, {0x3e0, 0x166b9c0, 0x3b56cd0}, {0x3f0, 0x5ff2e0, 0x5ff2e0},
    {0x438, 0x166bc20, 0x3b56f50}, {0x4d0, 0x166c040, 0x3b574b0}, {0x508, 0x166c0a0, 0},
    {0x650, 0x166cad0, 0x3b581b0}, {0x660, 0x5ff7a0, 0x5ff7a0},   {0x670, 0x166cb00, 0x3b581e0},
    {0x680, 0x166cb30, 0x3b58210},
}};

// Copies the slot column out at compile time, so that person_slots can return a span over an array
// with static storage rather than over a temporary.
constexpr std::array<std::uint64_t, PERSON_SLOTS.size()> slot_offsets() {
    std::array<std::uint64_t, PERSON_SLOTS.size()> slots{};
    for (std::size_t i = 0; i < PERSON_SLOTS.size(); ++i)
        slots[i] = PERSON_SLOTS[i].slot;
    return slots;
}
constexpr std::array<std::uint64_t, PERSON_SLOTS.size()> PERSON_SLOT_OFFSETS = slot_offsets();

// The club evaluator hooks' slot targets and globals.
constexpr std::uint64_t CLUB_HOOK_FUNCTIONS[] = {0x15fe840, 0x15fe7d0, 0x319ab0, 0x319b20,
                                                 0x23ca7e0, 0x5ff820,  0xf706c0, 0xf706b0};
constexpr std::uint64_t CLUB_HOOK_GLOBALS[] = {0x581c353, 0x581c351, 0x57ca3b8, 0x57ca3ba};

// The classes the known-class calls recognise, the case targets their tests' switch tables lead to, and
// the switch tables themselves (the club record table and the tests' own).
constexpr std::uint64_t KNOWN_CLASS_FUNCTIONS[] = {
    0x166a980, 0x3b55b40, 0x166ab80, 0x3b55d40, 0x166c470, 0x3b578e0, 0x166ab70, 0x3b55d30,
    0x166cb30, 0x3b58210, 0x166c040, 0x3b574b0, 0x5ff2e0,  0x1811c30, 0x319a50,  0xf6e340,
    0xfd0190,  0xf6fbb0,  0x166c0a0, 0x1830350, 0x3b57510, 0xf70640,  0x1830cd0, 0x5ff810,
    0xf706a0,  0x5ff820,  0xf706b0,  0xf70650,  0x1830ce0, 0x3199e0,  0x3199f0,  0x319a10,
};
constexpr std::uint64_t KNOWN_CLASS_TABLES[] = {CLUB_RECORD_TABLE_RVA, KNOWN_CASE_TABLE_RVA};

// The classes and switches of the staff selection's club rater and role holder.
constexpr std::uint64_t ROLE_HOLDER_FUNCTIONS[] = {0x114a320, 0x110bcb0, 0x3381e9d, 0x3381e9f, 0x117534e};
constexpr std::uint64_t ROLE_HOLDER_TABLES[] = {0x4fffdd0, 0x4de20b4, 0x5820e58};

void add_role_holder_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, ROLE_HOLDER_FUNCTIONS);
    add_data_pairs(pairs, ROLE_HOLDER_TABLES);
}

// What the competition entry test and the club teams objectives walk read: the season switches, the stage
// kinds' rank table and the level factor.
constexpr std::uint64_t TEAMS_OBJECTIVES_GLOBALS[] = {0x581c353, 0x581c351, 0x4df0ea4, 0x4d8e68c};

void add_teams_objectives_pairs(std::vector<RvaPair>& pairs) {
    add_data_pairs(pairs, TEAMS_OBJECTIVES_GLOBALS);
}

// The club form term's and the vision-objective test's classes (team members, relation targets and their
// contract getters, the club manager, the candidate's slots 0x350 and 0x3d8), globals and factor constants.
constexpr std::uint64_t CLUB_FORM_FUNCTIONS[] = {
    0x166c050, 0x3a96080, 0x166a980, 0x166aaa0, 0xfa31e0,  0x166ab70, 0x3b55d30, 0x5ff070,  0x319c40,
    0x319a10,  0xf6f2e0,  0x166b8a0, 0x182fbb0, 0x3b56bb0, 0x1bcc510, 0x1617690, 0x1617680,
};
constexpr std::uint64_t CLUB_FORM_GLOBALS[] = {0x581c351, 0x581c350, 0x57ca3b8, 0x57ca3ba, 0x5820e58,
                                               0x581f5c8, 0x4c074f4, 0x4d906d8, 0x4c4c130};

void add_club_form_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, CLUB_FORM_FUNCTIONS);
    add_data_pairs(pairs, CLUB_FORM_GLOBALS);
}

// What the club and team eligibility tables recognise: club 775's switch and its cases, the person classes
// of slots 0x4d0 and 0x660 and the manager classes of slot 0x6a0.
void add_club_team_table_pairs(std::vector<RvaPair>& pairs) {
    // The numbers are wrapped in std::uint64_t because a braced list in a range-for needs one
    // element type, and a bare hexadecimal literal of this size would be an int beside the 64-bit
    // CLUB_775 constants.
    for (std::uint64_t rva :
         {CLUB_775_EXCLUDED_CASE, CLUB_775_OTHER_CASE, std::uint64_t{0x166c040}, std::uint64_t{0x3b574b0},
          std::uint64_t{0x5ff7a0}, std::uint64_t{0x5ff820}, std::uint64_t{0xf706c0}, std::uint64_t{0xf706b0}})
        pairs.push_back({rva, rva + TRANSLATED_CODE_SHIFT});
    // The switch table is data and moves by the data shift, while its two case targets in the list
    // above move as code. lay_out_club_775_switch recomputes each entry from the two mapped
    // places.
    pairs.push_back({CLUB_775_SWITCH_RVA, CLUB_775_SWITCH_RVA + TRANSLATED_DATA_SHIFT});
}

// What the club nation eligibility test and the club nation state term recognise and read.
constexpr std::uint64_t CLUB_NATION_FUNCTIONS[] = {0x2a78e80, 0x2a78e50};
constexpr std::uint64_t CLUB_NATION_GLOBALS[] = {0x580ec28, 0x581c392, 0x5046128, 0x5046158,
                                                 0x4c00790, 0x4c43c60, 0x4d90660, 0x4d90410,
                                                 0x4c4c130, 0x4c05894, 0x5820710};

void add_club_nation_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, CLUB_NATION_FUNCTIONS);
    add_data_pairs(pairs, CLUB_NATION_GLOBALS);
}

// What the contract grades and the loan term recognise and read.
constexpr std::uint64_t GRADE_FUNCTIONS[] = {0x166cac0, 0x3b581a0, 0x1669020, 0x319a50, 0xc29f40,
                                             0x1d4e270, 0x319ac0,  0x319ad0,  0x319b20};
constexpr std::uint64_t GRADE_GLOBALS[] = {0x5046294, 0x4d90710, 0x581c353, 0x581c351,
                                           0x5820e58, 0x57ca3b8, 0x57ca3ba};

// The person item lists' classes (the list classes of slot 0x438 and the item checks' classes; the
// record kinds of the shared entry table are the club record lookup's) and the globals and constants of
// the item lists and the team accessors.
constexpr std::uint64_t ITEM_LIST_FUNCTIONS[] = {0x166bc20, 0x3b56f50, 0x162b200, 0x377a860};
constexpr std::uint64_t ITEM_LIST_GLOBALS[] = {0x580ff30, 0x581f370, 0x57ca3b8,
                                               0x57ca3ba, 0x4bff888, 0x4c04408};

// The person links and relations term's constants and the classes it and the club record lookup know.
constexpr std::uint64_t RELATION_TERM_CONSTANTS[] = {0x4d905d0, 0x5046098};
constexpr std::uint64_t RECORD_CLASS_FUNCTIONS[] = {0x37e1550, 0x2664df0, 0xc37640,  0xc375f0,
                                                    0xc28580,  0x166cac0, 0x3b581a0, 0x1669020};

// The club rules of a competition stage: the rule jump table, today, the default rules and the nation
// table mode; the rule targets the table leads to (the two age rules, the rule without effect, the
// person-byte rule and one not transcribed), the class the person-byte rule expects, the season date's
// class and the person's age class.
constexpr std::uint64_t STAGE_RULE_GLOBALS[] = {0x4ec2660, 0x57ca3b8, 0x57ca3ba, 0x58262c0, 0x5820e20};
constexpr std::uint64_t STAGE_RULE_FUNCTIONS[] = {0x1c21240, 0x1c20f34, 0x1c21cd0, 0x1c20d14,
                                                  0x1c209f0, 0x1669020, 0x12c0f80, 0xfa79b0};

// The human-manager getter's targets and the class of the human manager's +0x3b0 object.
constexpr std::uint64_t HUMAN_MANAGER_FUNCTIONS[] = {0x5ff820, 0xf706c0, 0xf706b0, 0x7e0850};

// The rules exemptions' classes and globals.
constexpr std::uint64_t RULES_EXEMPTION_FUNCTIONS[] = {0x319a50,  0xc29f40,  0x38b3f50, 0x319ab0,
                                                       0x23ca7e0, 0x166b870, 0x3b56b80};
constexpr std::uint64_t RULES_EXEMPTION_GLOBALS[] = {0x580ea58, 0x57ca3b8, 0x5820e34};

// The classes and globals the stage position records and the team stage position recognise: the stage's
// position slot, the league sub-stage and settings classes of the cache lookup, the team manager's slots,
// the manager-item classes, the globals' slots, and the globals themselves.
constexpr std::uint64_t STAGE_RECORD_FUNCTIONS[] = {
    0x12a93a0, 0x6f8ae0,  0x207ebf0, 0x6f89d0,  0x1f00390, 0x1efe2f0, 0xfd0190,  0xf6e340,  0x5ff810,
    0xf706a0,  0x1bcc510, 0xe507c0,  0xe50810,  0x6f8ab0,  0x1e79660, 0x3c11f30, 0x285df10, 0x2efae10,
    0x2bae930, 0x3c11e00, 0x319a620, 0x2f29b80, 0x2b95170, 0x32b5920, 0x2f35f80, 0x2b91b40, 0x1d5c890,
    0x1492fb0, 0x186d160, 0x31ff0f0, 0x2eb2310, 0x3184250, 0x3c11f70, 0x2eb2970, 0x28b9340, 0x2f363a0,
    0x3c127b0, 0x143a130, 0x2eb1c30, 0x2a1d7d0, 0x15b1a20, 0x24b5d80, 0x3c120c0, 0x2f3b770,
};
constexpr std::uint64_t STAGE_RECORD_GLOBALS[] = {0x5813410, 0x58262c0, 0x581f5c8, 0x5820728, 0x5820e20};

// The nation rules lookup's globals (the default-rules table, the switch byte, the flag's jump table) and
// the case targets of that jump table.
constexpr std::uint64_t NATION_RULES_GLOBALS[] = {0x58262c0, 0x5820e20, 0x4ed8fd4};
constexpr std::uint64_t NATION_RULES_TARGETS[] = {0x1f4b0e7, 0x1f4b04d, 0x1f4b0d0, 0x1f4b0f7, 0x1f4b174};
// The manager details' and manager records' functions and jump-table cases, and their globals, tables and
// float constants.
constexpr std::uint64_t MANAGER_DETAIL_FUNCTIONS[] = {0xf6e340,  0xf706a0,  0xf706b0,  0x319a50,  0xfd0190,
                                                      0x5ff810,  0x5ff820,  0x166c0a0, 0x3b57510, 0x389ece0,
                                                      0x1669020, 0x3755203, 0x375520a, 0x3755211, 0x375521c,
                                                      0x3755232, 0x37649c1, 0x3764a58, 0x3764a67, 0x3764a7b};
constexpr std::uint64_t MANAGER_DETAIL_GLOBALS[] = {0x581c351, 0x581c350, 0x581c353, 0x581c36a, 0x580eaf0,
                                                    0x5820e20, 0x57ca3b8, 0x57ca3ba, 0x504668c, 0x504681c,
                                                    0x4c643e0, 0x4c00150, 0x4c074f4, 0x4c2a5f0, 0x4d8e5d8,
                                                    0x4d8b628, 0x581f308, 0x5820778, 0x5820720};

// The rules entry's and the contract clauses term's: the classes they check (the rules entry's globals'
// slots, the candidate's class, the contract's slot 0x90, the person's byte +0x150 and the plain contract)
// and their globals and float constants.
constexpr std::uint64_t RULES_ENTRY_FUNCTIONS[] = {0x30531d0, 0x3771fa0, 0xfd0190,  0x166cb30,
                                                   0x3b58210, 0x319a60,  0x1669020, 0x319a50};
constexpr std::uint64_t RULES_ENTRY_GLOBALS[] = {0x581f368, 0x581f370, 0x581c39a, 0x581c351, 0x5820e20,
                                                 0x4c058b4, 0x4c1f020, 0x4c074fc, 0x4df4414};

// What the shared club and nation queries, the person accessors and the person records recognise and
// read.
constexpr std::uint64_t SHARED_QUERY_FUNCTIONS[] = {
    0x195e5c0, 0x195e610, 0x195e629, 0x195e678, 0x195e69a, 0x166b8a0, 0x3b56bb0, 0x319a10,
    0x5ff4b0,  0x18302f0, 0x166cb00, 0x3b581e0, 0x3758439, 0x375848b, 0x37584bb, 0x37584c0,
    0x3758500, 0x1d4e270, 0xc29f40,  0x319a50,  0x319b20,  0x166ab70, 0x3b55d30, 0x5ff2e0,
    0x1811c30, 0x3199e0,  0x166ab80, 0x166a980, 0x166c040,
};
constexpr std::uint64_t SHARED_QUERY_GLOBALS[] = {0x5820e20, 0x5820710, 0x57ca3b8, 0x57ca3ba, 0x57e4130,
                                                  0x50466f0, 0x5046188, 0x581c392, 0x4e9cb44};

// Staff selection's: the staff and person classes it recognises, the contract readers, the date object's
// class and the case targets of its switches; its globals and switch tables.
constexpr std::uint64_t STAFF_SELECTION_FUNCTIONS[] = {
    0x182fbb0, 0x182fb80, 0xf6f2b0,  0xf70640,  0x1830cd0, 0xf70650,  0x1830ce0, 0xf6fbb0,
    0x1830350, 0xf6e340,  0xfd0190,  0x3199e0,  0x3199f0,  0x319a10,  0x319a50,  0xe5a3b0,
    0x120cd81, 0x120cd99, 0x337892d, 0x337892f, 0x33788eb, 0x33788e8, 0x338267e, 0x3382642,
    0x3382a65, 0x33829d0, 0x337956a, 0x337956c, 0x337956d};
constexpr std::uint64_t STAFF_SELECTION_GLOBALS[] = {0x5820770, 0x5820778, 0x5820e20, 0x58262c0, 0x4de5a58,
                                                     0x4ffe4c4, 0x4ffe084, 0x50013f8, 0x500153c, 0x4ffe5fc};

// The sub-stage classes and settings-rule classes the stage queries recognise, the targets of the
// stage-kind switch, its table and the live competition id.
constexpr std::uint64_t STAGE_QUERY_FUNCTIONS[] = {
    0x1f409b0, 0x1f409f0, 0x1f40ac0, 0x1f40b90, 0x41dbf30, 0x1f40a70, 0x1f40a30,
    0x1f3f590, 0x1f31770, 0x1efd440, 0x1efd350, 0x6f89d0,  0x13637a0, 0x6f8b10,
    0x13639c0, 0x6f8aa0,  0x6f8ab0,  0x6f8ad0,  0x207d940, 0x2ae05d,  0x2ae060,
};
constexpr std::uint64_t STAGE_QUERY_GLOBALS[] = {0x4c02284, 0x5820e58};

// The position refinement's cases and the sub-stage classes the position routines check, with their tables
// and globals.
constexpr std::uint64_t STAGE_POSITION_FUNCTIONS[] = {0x13d5e20, 0x13d60e0, 0x13d610f, 0x13d5e2e, 0x13d6026,
                                                      0x13d5ef8, 0x1ee7f80, 0x6f8c00,  0x6f8950,  0x1f0f1d0};
constexpr std::uint64_t STAGE_POSITION_GLOBALS[] = {0x4df0f14, 0x4d90660};

// The transfer window's classes (the contract's slot 0x120, the person's current-club checks, the contract
// states of slot 0x68, the holders of slot 0x3c0, the link classes) and its globals (today, the date mode,
// the date object, the current season's id).
constexpr std::uint64_t WINDOW_FUNCTIONS[] = {0x319b20,  0xfa31e0,  0x5ff070,  0x166ab70, 0x3b55d30,
                                              0x319c40,  0x319a10,  0x166b8a0, 0x3b56bb0, 0xf6f2e0,
                                              0x182fbb0, 0x166af50, 0x3b56110, 0x166af20, 0x3b560e0};
constexpr std::uint64_t WINDOW_GLOBALS[] = {0x57ca3b8, 0x57ca3ba, 0x581c351, 0x58262c0, 0x5820e58};

// The league stage entry's: the sub-stage classes of the sub-stage search (slot 0x2f0), the wrapper and
// league targets of its object chain (slot 0x120) and the stage's position routine.
constexpr std::uint64_t LEAGUE_STAGE_ENTRY_FUNCTIONS[] = {0x6f8b10, 0x13639c0, 0x1363620, 0x6f8950,
                                                          0x12a93a0};

void add_league_stage_entry_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, LEAGUE_STAGE_ENTRY_FUNCTIONS);
}

// The links and nation term's classes (the person's rating, the objectives holder, the contract's flags and
// end date, the contract kind) and its globals (factors, ratios, the objectives holder, today, the
// competition table and its switch).
constexpr std::uint64_t LINKS_NATION_FUNCTIONS[] = {0x1669020, 0x1bcc510, 0x166c400, 0x319b20,
                                                    0x23ca7e0, 0x319a50,  0x12c0f80};
constexpr std::uint64_t LINKS_NATION_GLOBALS[] = {0x4d8b628, 0x4c05854, 0x4c2a5f0, 0x4dba988, 0x4c33ee8,
                                                  0x581f5c8, 0x57ca3b8, 0x57ca3ba, 0x5820728, 0x5820e20};

// The competition season gate's and the city term's globals, and the person class its nation lookup
// recognises.
constexpr std::uint64_t CITY_TERM_FUNCTIONS[] = {0x166ab70, 0x166b8a0, 0x5ff4b0,
                                                 0x166ab80, 0x166a980, 0x166c040};
constexpr std::uint64_t CITY_TERM_GLOBALS[] = {0x5820e58, 0x57ca3b8, 0x57ca3ba, 0x5820e20, 0x581c392};

void add_city_term_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, CITY_TERM_FUNCTIONS);
    add_data_pairs(pairs, CITY_TERM_GLOBALS);
}

// The club team and contract veto's: the contract classes of its slots 0x120 and 0xd0, the cup switch and
// date mode, its factor constants and table, and the table of the clubs' policy bytes.
constexpr std::uint64_t TEAM_CONTRACT_VETO_FUNCTIONS[] = {0x319b20, 0x319ab0};
constexpr std::uint64_t TEAM_CONTRACT_VETO_GLOBALS[] = {0x581c353, 0x581c351, 0x4d8e5b0, 0x4e2b4a8,
                                                        0x4c03f70, 0x4c05894, 0x5046078, 0x5046188};

void add_team_contract_veto_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, TEAM_CONTRACT_VETO_FUNCTIONS);
    add_data_pairs(pairs, TEAM_CONTRACT_VETO_GLOBALS);
}

// The club evaluator's own terms: the classes they recognise, their jump table's cases, and the globals,
// constants and table they read.
constexpr std::uint64_t EVALUATOR_TERM_FUNCTIONS[] = {
    0xfa31e0,  0x5ff070,  0x166ab70, 0x3b55d30, 0xf6f2e0, 0x166b8a0, 0x182fbb0, 0x3b56bb0, 0x319c40,
    0x319a10,  0x114cdb0, 0x1436910, 0x1bcc510, 0xf6e340, 0xf706a0,  0xf706b0,  0x37576f4, 0x37576fb,
    0x3757702, 0x375770d, 0x3757723, 0x319a50,  0xc29f40, 0x1d4e270, 0x38b3f50, 0x319f30,  0x319ab0,
};
constexpr std::uint64_t EVALUATOR_TERM_GLOBALS[] = {0x4c42134, 0x4c074f4, 0x581f5c8, 0x581c351, 0x581c350,
                                                    0x50466b4, 0x58207a8, 0x5820e20, 0x57ca3b8, 0x57ca3ba};

void add_evaluator_term_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, EVALUATOR_TERM_FUNCTIONS);
    add_data_pairs(pairs, EVALUATOR_TERM_GLOBALS);
}

// The person team and competition term's: the contract's kind, flag, date and +0x56 accessors, and its
// globals (today, the middle of the year an unset today stands for, the youth mode byte).
constexpr std::uint64_t TEAM_COMPETITION_FUNCTIONS[] = {0x319a50, 0x319ab0, 0x319b20, 0x319ae0, 0x23ca7e0};
constexpr std::uint64_t TEAM_COMPETITION_GLOBALS[] = {0x57ca3b8, 0x57ca3ba, 0x57e4130, 0x581c350};

void add_team_competition_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, TEAM_COMPETITION_FUNCTIONS);
    add_data_pairs(pairs, TEAM_COMPETITION_GLOBALS);
}

// The oracle contract inputs' globals and the classes their callees are told by.
constexpr std::uint64_t CONTRACT_INPUTS_GLOBALS[] = {0x581c387, 0x581c357, 0x581c350, 0x58234e0, 0x580ff30,
                                                     0x5820720, 0x5820e20, 0x5046294, 0x581f370};
constexpr std::uint64_t CONTRACT_INPUTS_FUNCTIONS[] = {0x162b200, 0x377a860, 0x319a50, 0x319ad0,
                                                       0x319b20,  0x23ca7e0, 0x319a10, 0x319ab0};

void add_contract_inputs_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, CONTRACT_INPUTS_FUNCTIONS);
    add_data_pairs(pairs, CONTRACT_INPUTS_GLOBALS);
}

// The club evaluator's bonus entries: their switches, the game mode, the record holder and record cache,
// the two float constants that scale the contract bonus, and the contract test's first switch.
constexpr std::uint64_t BONUS_ENTRY_GLOBALS[] = {0x581c357, 0x581c350, 0x580ea58, 0x581cdf0, 0x4d903e4,
                                                 0x4c0750c, 0x57ca3b8, 0x57ca3ba, 0x581c387};

void add_bonus_entry_pairs(std::vector<RvaPair>& pairs) {
    add_data_pairs(pairs, BONUS_ENTRY_GLOBALS);
}

// The oracle entry's: SCORE and its mode switch's two cases, the person check's class, the SCORE object and
// the person check object, the reject date, the season switches and today.
constexpr std::uint64_t ORACLE_ENTRY_FUNCTIONS[] = {0x3752ee0, 0x375377b, 0x3753a8d, 0x253bea0,
                                                    0x166cb00, 0x3b581e0, 0xf706a0};
constexpr std::uint64_t ORACLE_ENTRY_GLOBALS[] = {0x581f370, 0x581f938, 0x4bff83c, 0x5046630,
                                                  0x581c353, 0x581c351, 0x57ca3b8, 0x57ca3ba};

void add_oracle_entry_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, ORACLE_ENTRY_FUNCTIONS);
    add_data_pairs(pairs, ORACLE_ENTRY_GLOBALS);
}

// The club interest inputs and rule G3's gatherer: the module constants the inputs read, the contract,
// person and manager classes both check, and today's date.
constexpr std::uint64_t INTEREST_INPUT_CONSTANTS[] = {
    0x5046080, 0x4c02c40, 0x4d905e0, 0x4d8b628, 0x4c03f70, 0x4e90824, 0x4d8e5d8, 0x4e99ef8,
    0x4d904a4, 0x5046094, 0x4c058b4, 0x4d8e6c8, 0x5046088, 0x4c33ee8, 0x4d90780, 0x4d907b0,
    0x4df3e08, 0x4c43c58, 0x4d905d0, 0x4fe6100, 0x5046098, 0x57ca3b8, 0x57ca3ba};
constexpr std::uint64_t INTEREST_INPUT_FUNCTIONS[] = {0x319a50,  0x1d4e270, 0xc29f40,  0x38b3f50, 0x319f30,
                                                      0x319ab0,  0x319b20,  0x319ad0,  0x23ca7e0, 0x166ab70,
                                                      0x3b55d30, 0x5ff2e0,  0x1811c30, 0xf706b0,  0x1669020};

void add_interest_input_pairs(std::vector<RvaPair>& pairs) {
    add_code_pairs(pairs, INTEREST_INPUT_FUNCTIONS);
    add_data_pairs(pairs, INTEREST_INPUT_CONSTANTS);
}

// Joins the lists, code and data each with its own shift, and turns them into a table with one
// pair for each reference RVA, ordered by key. The order of the calls has no effect on the result,
// but a new list has to be added here: translated_rvas returns an unlisted RVA unchanged, so a
// global or function left out would be written at its reference place in the translated build.
std::vector<RvaPair> build_translation_pairs() {
    std::vector<RvaPair> pairs;
    add_code_pairs(pairs, GATE1_FUNCTIONS);
    add_data_pairs(pairs, GATE1_GLOBALS);
    add_code_pairs(pairs, STAGE_RECORD_FUNCTIONS);
    add_data_pairs(pairs, STAGE_RECORD_GLOBALS);
    add_code_pairs(pairs, SCORE_FUNCTIONS);
    add_data_pairs(pairs, SCORE_GLOBALS);
    add_code_pairs(pairs, RATER_FUNCTIONS);
    add_data_pairs(pairs, RATER_GLOBALS);
    add_code_pairs(pairs, RATER_LEVEL_FUNCTIONS);
    add_data_pairs(pairs, RATER_LEVEL_GLOBALS);
    add_data_pairs(pairs, CLUB_LEVEL_CONSTANTS);
    add_code_pairs(pairs, RATER_MODES_FUNCTIONS);
    add_data_pairs(pairs, RATER_MODES_GLOBALS);
    add_code_pairs(pairs, NATION_FUNCTIONS);
    add_data_pairs(pairs, NATION_GLOBALS);
    add_code_pairs(pairs, RATER_TWIN_FUNCTIONS);
    add_code_pairs(pairs, CONTRACT_MOVE_FUNCTIONS);
    add_code_pairs(pairs, MODIFIER_TWIN_FUNCTIONS);
    add_data_pairs(pairs, CONTRACT_MOVE_GLOBALS);
    add_code_pairs(pairs, CLUB_TWIN_FUNCTIONS);
    add_code_pairs(pairs, CLUB_SWITCH_FUNCTIONS);
    add_data_pairs(pairs, CLUB_SWITCH_CONSTANTS);
    add_code_pairs(pairs, CLUB_HOOK_FUNCTIONS);
    add_data_pairs(pairs, CLUB_HOOK_GLOBALS);
    add_code_pairs(pairs, CANDIDATE_OFFER_FUNCTIONS);
    add_data_pairs(pairs, CANDIDATE_OFFER_GLOBALS);
    add_data_pairs(pairs, MANAGER_LEVEL_GLOBALS);
    add_club_nation_pairs(pairs);
    add_code_pairs(pairs, HOOK_TWIN_FUNCTIONS);
    add_code_pairs(pairs, DATE_ACCESSOR_FUNCTIONS);
    add_data_pairs(pairs, DATE_ACCESSOR_GLOBALS);
    add_data_pairs(pairs, TYPE_CAST_DESCRIPTORS);
    add_code_pairs(pairs, KNOWN_CLASS_FUNCTIONS);
    add_code_pairs(pairs, KNOWN_CASE_TARGETS);
    add_data_pairs(pairs, KNOWN_CLASS_TABLES);
    add_role_holder_pairs(pairs);
    add_teams_objectives_pairs(pairs);
    add_club_form_pairs(pairs);
    add_club_team_table_pairs(pairs);
    add_city_term_pairs(pairs);
    add_team_contract_veto_pairs(pairs);
    add_code_pairs(pairs, GRADE_FUNCTIONS);
    add_data_pairs(pairs, GRADE_GLOBALS);
    add_code_pairs(pairs, ITEM_LIST_FUNCTIONS);
    add_data_pairs(pairs, ITEM_LIST_GLOBALS);
    add_data_pairs(pairs, RELATION_TERM_CONSTANTS);
    add_code_pairs(pairs, RECORD_CLASS_FUNCTIONS);
    add_data_pairs(pairs, STAGE_RULE_GLOBALS);
    add_code_pairs(pairs, STAGE_RULE_FUNCTIONS);
    add_code_pairs(pairs, HUMAN_MANAGER_FUNCTIONS);
    add_code_pairs(pairs, RULES_EXEMPTION_FUNCTIONS);
    add_data_pairs(pairs, RULES_EXEMPTION_GLOBALS);
    add_data_pairs(pairs, NATION_RULES_GLOBALS);
    add_code_pairs(pairs, NATION_RULES_TARGETS);
    add_code_pairs(pairs, RULES_ENTRY_FUNCTIONS);
    add_data_pairs(pairs, RULES_ENTRY_GLOBALS);
    add_code_pairs(pairs, STAFF_SELECTION_FUNCTIONS);
    add_data_pairs(pairs, STAFF_SELECTION_GLOBALS);
    add_code_pairs(pairs, MANAGER_DETAIL_FUNCTIONS);
    add_data_pairs(pairs, MANAGER_DETAIL_GLOBALS);
    add_code_pairs(pairs, SHARED_QUERY_FUNCTIONS);
    add_data_pairs(pairs, SHARED_QUERY_GLOBALS);
    add_code_pairs(pairs, STAGE_QUERY_FUNCTIONS);
    add_data_pairs(pairs, STAGE_QUERY_GLOBALS);
    add_code_pairs(pairs, STAGE_POSITION_FUNCTIONS);
    add_data_pairs(pairs, STAGE_POSITION_GLOBALS);
    add_league_stage_entry_pairs(pairs);
    add_evaluator_term_pairs(pairs);
    add_code_pairs(pairs, WINDOW_FUNCTIONS);
    add_data_pairs(pairs, WINDOW_GLOBALS);
    add_code_pairs(pairs, LINKS_NATION_FUNCTIONS);
    add_data_pairs(pairs, LINKS_NATION_GLOBALS);
    add_team_competition_pairs(pairs);
    add_contract_inputs_pairs(pairs);
    add_bonus_entry_pairs(pairs);
    add_oracle_entry_pairs(pairs);
    add_interest_input_pairs(pairs);
    // An RVA that more than one routine names is paired once.
    std::ranges::sort(pairs, {}, &RvaPair::key);
    // std::unique only drops neighbours, which is why the sort comes first. It moves the kept
    // pairs to the front and returns the leftover tail, which the erase removes. 0x319a50, for
    // instance, is named by the Gate 1, known-class and grade lists; its pairs all carry 0x419a50,
    // so it makes no difference which of them stays.
    const auto repeated = std::ranges::unique(pairs, {}, &RvaPair::key);
    pairs.erase(repeated.begin(), repeated.end());
    return pairs;
}

// The table is built on the first call and kept for the rest of the program, so the reference
// stays valid and later lookups cost only the search. Initialisation of a local static is
// thread-safe.
const std::vector<RvaPair>& translation_pairs() {
    static const std::vector<RvaPair> pairs = build_translation_pairs();
    return pairs;
}

// Gives the distance as a wrapped 64-bit number, which callers cast to std::int64_t when they need
// its sign. From 0x1010 to 0x1000 it is 0xfffffffffffffff0, which reads as -0x10.
std::uint64_t signed_offset(std::uint64_t to, std::uint64_t from) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(to - from));
}

void write_i32(GameWriter& writer, std::uint64_t address, std::int64_t value) {
    // The range is checked before narrowing, since a cut-off displacement would lead somewhere
    // else without any sign of it. Negative values are stored in two's complement: -8 becomes
    // 0xfffffff8. Displacements between separately allocated blocks pass through here too, so
    // blocks more than 2 GiB apart end in this panic.
    if (value < INT32_MIN || value > INT32_MAX) PANIC("displacement {} does not fit 32 bits", value);
    writer.write_u32(address, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

// A virtual-base table with the given displacements at bytes 4 and 8.
std::uint64_t lay_out_vbtable(GameWriter& writer, std::int64_t entry4, std::int64_t entry8) {
    // Both displacements are counted by the reader from some fixed place in the object, mostly the
    // address that holds the table pointer, so callers pass base address minus that place. Bytes 0
    // to 3 and 12 to 15 of the table are not written here.
    std::uint64_t table = writer.allocate(16);
    write_i32(writer, table + 4, entry4);
    write_i32(writer, table + 8, entry8);
    return table;
}

// A stored date takes four bytes, the day first and the year two bytes later, so two dates can lie
// side by side, as a rule's do at +0x28 and +0x2c.
void write_date(GameWriter& writer, std::uint64_t address, G1StoredDate date) {
    writer.write_u16(address, date.day);
    writer.write_u16(address + 2, date.year);
}

// Lays out `count` elements of `stride` bytes elsewhere, the i'th written by `write(address, i)`, and writes
// an in-place (begin, end) record over them at `record`.
template <class Write>
void write_elements(GameWriter& writer, std::uint64_t record, std::size_t count, std::uint64_t stride,
                    Write write) {
    // At least one element's space is allocated even for an empty list, so that `begin` is an
    // address of its own and the record reads as empty (begin equals end) rather than as null.
    // Three elements of 16 bytes take 48 bytes and end at begin + 0x30. The caller must already
    // own the 16 bytes at `record`; bytes of an element that `write` skips are left as they were
    // allocated.
    const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(stride, count * stride));
    for (std::size_t i = 0; i < count; ++i)
        write(begin + i * stride, i);
    write_vector_bounds(writer, record, begin, begin + count * stride);
}

// Writes an in-place (begin, end) record at `record` over 8-byte elements laid out elsewhere.
void write_pointer_elements(GameWriter& writer, std::uint64_t record,
                            std::span<const std::uint64_t> elements) {
    // The pointers are copied into game memory at once, so the span passed in need not outlive the
    // call. A zero element is kept as a null pointer in its place.
    write_elements(writer, record, elements.size(), 8,
                   [&](std::uint64_t at, std::size_t i) { writer.write_u64(at, elements[i]); });
}

// The assembled files whose twin_<rva> labels place_gate1_twins places.
constexpr std::array<std::string_view, 7> TWIN_FILES = {"gate1_twins", "gate1_check_twins", "score_twins",
                                                        "rater_twins", "club_twins",        "modifier_twins",
                                                        "hook_twins"};

// A twin's RIP-relative reference to game data (a jump table) or call of another routine, which the
// placement resolves: the instruction ends `end_offset` bytes into the twin of `twin_rva`, and its
// displacement reaches module base + the build's RVA of `target_rva`.
struct RipFixup {
    std::uint64_t twin_rva = 0;
    // Counted from the twin's first byte to just past the instruction. The displacement is taken
    // to be the instruction's last four bytes, so it is written at end_offset - 4.
    std::uint64_t end_offset = 0;
    std::uint64_t target_rva = 0;
};

// The records at rip_fixups in the twin files that have them, three 8-byte numbers each.
std::vector<RipFixup> rip_fixups() {
    // Collects the fixups from the assembled files into one list. The three numbers of a record
    // are, in order, the twin's RVA, the end offset and the target's RVA, all in reference terms;
    // place_gate1_twins maps them to the build.
    std::vector<RipFixup> fixups;
    for (std::string_view file : TWIN_FILES) {
        const AssembledRoutine& twins = assembled_routine(file);
        // A twin file without RIP-relative references has no rip_fixups label, which is allowed;
        // such a file is passed over before its label is asked for.
        if (std::ranges::none_of(twins.symbols,
                                 [](const AssembledSymbol& symbol) { return symbol.name == "rip_fixups"; }))
            continue;
        const std::span<const std::uint8_t> bytes = twins.label_bytes("rip_fixups");
        // A length that is no multiple of 24 means a record was cut short in the assembly source,
        // and quad would then read past the end of the span.
        if (bytes.size() % 24 != 0)
            PANIC("the RIP-relative references of {} run {} bytes, not records of 24", file, bytes.size());
        // Puts a little-endian 8-byte number together from its bytes, whatever their alignment: 20
        // 0a b2 followed by five zeros gives 0xb20a20. Each byte is widened to 64 bits before the
        // shift, as shifting an int by 32 or more is undefined.
        auto quad = [&](std::size_t at) {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < 8; ++i)
                value |= std::uint64_t{bytes[at + i]} << (8 * i);
            return value;
        };
        for (std::size_t at = 0; at < bytes.size(); at += 24)
            fixups.push_back({quad(at), quad(at + 8), quad(at + 16)});
    }
    return fixups;
}

// The candidate's fields of a laid-out person; panics where one would overlap what the person layout
// keeps in the same block (W's table pointer when written, S's table, vtordisp and fields).
void write_candidate_fields(GameWriter& writer, const G1Person& laid, const G1CandidateFields& fields,
                            bool staff_table) {
    // Offsets in this function count from O, the start of the full object, except for the last few
    // writes, which are placed from VB2 and S. It has to run after lay_out_g1_person has settled
    // where W, S and VB2 lie, since the overlap check compares against those addresses.
    const std::uint64_t o = laid.person;
    // Tests a field of `width` bytes against the two kept ranges: W's 8-byte table pointer, when
    // there is one, and S from its vtordisp at -4 to the end of its date at +0x48. In layout A
    // with vtordisp 0 the S range is O + 0x284 to O + 0x2d0, so the byte at +0x278 passes. With
    // vtordisp -0x10 the range starts at O + 0x274, and the byte at +0x275 panics.
    auto check = [&](std::uint64_t offset, std::uint64_t width) {
        // Two half-open ranges overlap when each starts before the other ends, so a field that
        // ends exactly where a kept range begins is accepted.
        auto overlaps = [&](std::uint64_t from, std::uint64_t to) {
            return o + offset < to && from < o + offset + width;
        };
        if ((staff_table && overlaps(laid.slot_660_object, laid.slot_660_object + 8)) ||
            overlaps(laid.sub_object - 4, laid.sub_object + 0x48))
            PANIC("candidate field +{:#x} overlaps the person layout", offset);
    };
    // The byte and word writers run the check first, so a clash stops the layout before it damages
    // the person's table pointers.
    auto u8 = [&](std::uint64_t offset, std::uint8_t value) {
        check(offset, 1);
        writer.write_u8(o + offset, value);
    };
    auto u16 = [&](std::uint64_t offset, std::uint16_t value) {
        check(offset, 2);
        writer.write_u16(o + offset, value);
    };
    // Index 0 lies at O + 0x150. Index 0x38 would reach O + 0x188, which is where W's table
    // pointer lies in layout A; that is the clash the staff_table flag stands for.
    for (const auto& [index, value] : fields.attributes)
        u8(0x150 + std::uint64_t{index}, value);
    u16(0x1d4, fields.mark.day);
    u16(0x1d6, fields.mark.year);
    u8(0x1ee, fields.flags);
    u16(0x260, static_cast<std::uint16_t>(fields.value_260));
    u16(0x264, static_cast<std::uint16_t>(fields.ability));
    u16(0x266, static_cast<std::uint16_t>(fields.second_ability));
    u8(0x275, fields.estimate);
    u8(0x278, fields.scale);
    // One byte in every four: +0x20f, +0x213, +0x217 and so on. The three bytes between are not
    // touched.
    for (std::size_t i = 0; i < fields.conditions.size(); ++i)
        u8(0x20f + 4 * i, fields.conditions[i]);
    // O + entry 8 = VB2 - 8.
    writer.write_u8(laid.vbase2 - 8 + 0x113, fields.assessment);
    // This id sits between the table pointer of S and the person's own id at +0xc. Like the
    // assessment byte and the form record it is written without the check: it falls inside the
    // range the check protects, but in a part the person layout does not use.
    writer.write_u32(laid.sub_object + 8, fields.ap_first_id);
    writer.write_u64(o + 0x108, fields.form_record);
}

} // namespace

// The mapping for the reference build, where an RVA is its own place. Layout code takes either
// mapping and need not know which build it serves.
BuildRvas reference_rvas() {
    return [](std::uint64_t rva) { return rva; };
}

std::vector<interest27::native::RvaPair> gate1_translation_pairs() {
    return translation_pairs();
}

// Returns a mapping that looks each reference RVA up in the pair table. An RVA that is not listed
// comes back unchanged instead of failing, so a missing entry shows itself only as a wrong address
// later on; new RVAs belong in one of the lists above.
BuildRvas translated_rvas() {
    return [](std::uint64_t rva) {
        const auto& pairs = translation_pairs();
        // The binary search relies on the pairs being sorted by key. It returns the first key not
        // below the one asked for, which may be a larger one or the end of the table; hence both
        // tests before the value is used.
        auto found = std::ranges::lower_bound(pairs, rva, {}, &RvaPair::key);
        return found != pairs.end() && found->key == rva ? found->value : rva;
    };
}

// Gives 0 both for a slot that is not in the table and for one the layout lacks, such as 0x508 in
// layout B. Callers treat 0 as no entry.
std::uint64_t person_slot_rva(PersonClass layout, std::uint64_t slot) {
    for (const SlotRvas& known : PERSON_SLOTS)
        if (known.slot == slot) return layout == PersonClass::A ? known.a : known.b;
    return 0;
}

std::span<const std::uint64_t> person_slots() {
    return PERSON_SLOT_OFFSETS;
}

// These slots belong to the table at O, the start of the full object, not to the sub-object's
// table that person_slots describes. lay_out_g1_person merges them under the caller's own
// full-object slots.
const std::map<std::uint64_t, std::uint64_t>& candidate_slot_rvas() {
    static const std::map<std::uint64_t, std::uint64_t> slots = {
        {0x08, 0x160acd0}, {0x18, 0x162d130},  {0x20, 0x160ace0},  {0x30, 0x160acb0},  {0x40, 0x1621000},
        {0x58, 0x16174c0}, {0x2a0, 0x15fe840}, {0x2b8, 0x15fe7d0}, {0x348, 0x1669020},
    };
    return slots;
}

// Lays out a person whose parts share one block. For layout A, vtordisp 0 and a block at 0x10000
// that gives O 0x10000, V 0x10008, W 0x10188, S 0x10288 and VB2 0x10500. The vtordisp limits keep
// S apart from its neighbours: at -0xef the word at S - 4 still lies above W's table pointer, and
// at 0x100 in layout B the S fields end at O + 0x4c8, below VB2.
G1Person lay_out_g1_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                           const G1PersonLayout& person) {
    // One block holds O, VB, W, S and VB2; the vtordisp moves S within it.
    if (person.vtordisp <= -0xf0 || person.vtordisp > 0x100)
        PANIC("vtordisp {} is outside the person layout's range", person.vtordisp);
    // The distance from V to S when the vtordisp is 0. A reader that starts from S goes back by
    // the vtordisp and then by this number, so it has to agree with the functions placed in the
    // table's slots, which is why it depends on the layout.
    const std::uint64_t k = person.layout == PersonClass::A ? 0x280 : 0x378;
    G1Person laid;
    // A candidate's AP flags lie past VB2's fields.
    laid.person = writer.allocate(person.candidate || person.nationality ? 0x700 : 0x600);
    laid.vbase = laid.person + 8;
    // The vtordisp is widened with its sign before the addition, so that a negative one moves S
    // down instead of adding nearly 4 GiB.
    laid.sub_object = laid.vbase + k + static_cast<std::uint64_t>(static_cast<std::int64_t>(person.vtordisp));
    laid.vbase2 = laid.person + 0x500;
    // W hangs on V and the layout alone, so it stays where it is when the vtordisp moves S. Its
    // distance to S is therefore 0x100 plus the vtordisp.
    laid.slot_660_object = laid.vbase + k - 0x100;

    // The table is filled in layers, and a later layer replaces an earlier one: first the layout's
    // defaults, then what a candidate or staff member needs, last the caller's own slots.
    std::map<std::uint64_t, std::uint64_t> slots;
    for (std::uint64_t slot : person_slots())
        if (std::uint64_t rva = person_slot_rva(person.layout, slot)) slots[slot] = rva;
    if (person.candidate || person.staff) slots[0x238] = 0xfa31e0; // the employer club's check
    if (person.staff) {
        slots[0x660] = 0x1830ce0;
        slots[0x3c0] = 0x182fbb0;
    }
    // The caller's slots come last so that a test can exchange any default. An RVA of 0 takes a
    // default out, because lay_out_vtable does not write such an entry.
    for (const auto& [slot, rva] : person.slots)
        slots[slot] = rva;
    laid.vtable = lay_out_vtable(writer, module_base, rvas, slots);

    // Both distances start at V, where the pointer to the virtual-base table lies. VB2 - V is
    // 0x500 - 8, that is 0x4f8; S - V is k plus the vtordisp.
    const auto to_sub_object = static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.vbase));
    const auto to_vbase2 = static_cast<std::int64_t>(signed_offset(laid.vbase2, laid.vbase));
    writer.write_u64(laid.vbase, lay_out_vbtable(writer, to_sub_object, to_vbase2));
    // VB2's own vbptr at +8 leads back to S (the base at its byte 4, past that vbptr).
    writer.write_u64(
        laid.vbase2 + 8,
        lay_out_vbtable(writer, static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.vbase2 + 8)),
                        0));
    // Only a candidate of layout A who is not also staff goes without the table pointer at W.
    // There W lies at O + 0x188, in the middle of the attribute bytes that start at O + 0x150, and
    // writing both would destroy one of them. In layout B W lies at O + 0x280, clear of those
    // bytes.
    const bool staff_table = !(person.candidate && !person.staff && person.layout == PersonClass::A);
    // For a staff member the entry at byte 4 leads from W to S, which is 0x100 with vtordisp 0.
    // For others it is 0 and leads back to W itself.
    const std::int64_t w_entry4 =
        person.staff ? static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.slot_660_object)) : 0;
    if (staff_table)
        writer.write_u64(
            laid.slot_660_object,
            lay_out_vbtable(writer, w_entry4,
                            static_cast<std::int64_t>(signed_offset(laid.vbase2, laid.slot_660_object))));
    if (person.staff) {
        writer.write_u8(laid.slot_660_object + 0x2c, static_cast<std::uint8_t>(person.staff->judgement));
        writer.write_u8(laid.slot_660_object + 0x2d, static_cast<std::uint8_t>(person.staff->accuracy));
        for (const auto& [offset, value] : person.staff->coaching) {
            // Keeps the extra bytes between W's table pointer, which takes offsets 0 to 7, and the
            // vtordisp at S - 4. With vtordisp 0, S is W + 0x100 and the offsets 8 to 0xfb are
            // accepted. The judgement and accuracy at +0x2c and +0x2d can be replaced this way, as
            // the loop runs after them.
            if (offset < 8 || laid.slot_660_object + offset + 4 >= laid.sub_object)
                PANIC("the staff byte at W + {:#x} overlaps the person layout", offset);
            writer.write_u8(laid.slot_660_object + offset, value);
        }
    }

    // The vtordisp lies in the four bytes before S, where a reader that holds only S looks for it.
    // It must be the same number that placed S above, or the way back to V misses.
    const std::uint64_t s = laid.sub_object;
    writer.write_u64(s, laid.vtable);
    write_i32(writer, s - 4, person.vtordisp);
    writer.write_u32(s + 0xc, person.id);
    writer.write_u8(s + 0x19, person.byte_19);
    writer.write_u16(s + 0x44, person.date_day);
    writer.write_u16(s + 0x46, person.date_year);

    writer.write_u64(laid.vbase + 0x128, person.team);

    // The object pointers here are stored as given, so the objects they name have to be laid out
    // before the person. A field the caller left at 0 becomes a null pointer.
    const std::uint64_t v2 = laid.vbase2;
    writer.write_u64(v2 + 0x40, person.slot_1c8_object);
    writer.write_u64(v2 + 0x50, person.player_list);
    writer.write_u16(v2 + 0x60, person.birth_day);
    writer.write_u16(v2 + 0x62, person.birth_year);
    writer.write_u64(v2 + 0x70, person.offer_indices);
    writer.write_u64(v2 + 0x78, person.offers);
    writer.write_u64(v2 + 0x80, person.contract);
    writer.write_u64(v2 + 0x88, person.field_88);
    // O + entry 8 + 0xe8, the entry being VB2 - VB.
    writer.write_u64(laid.person + static_cast<std::uint64_t>(to_vbase2) + 0xe8, person.prev_club);
    // The distance 0x4f8 was measured from V but is added to O, which is 8 lower, so this base is
    // VB2 - 8. The links pointer at base + 0xa8 is thus VB2 + 0xa0. The same shift explains the
    // `vbase2 - 8` in the other functions that write fields of this part.
    writer.write_u64(laid.person + static_cast<std::uint64_t>(to_vbase2) + 0xa8, person.links);
    std::map<std::uint64_t, std::uint64_t> full_slots = person.full_object_slots;
    if (person.candidate) {
        // insert leaves a key that is already present alone, so the caller's full-object slots win
        // over the candidate's defaults. The sub-object's table above reaches the same precedence
        // the other way round, by assigning the caller's slots last.
        full_slots.insert(candidate_slot_rvas().begin(), candidate_slot_rvas().end());
        write_candidate_fields(writer, laid, *person.candidate, staff_table);
    }
    // Without any full-object slots the word at O stays as it was allocated and no table is made.
    // A routine that calls through O's table therefore needs a candidate or at least one such
    // slot.
    if (!full_slots.empty())
        writer.write_u64(laid.person, lay_out_vtable(writer, module_base, rvas, full_slots));
    // This runs after the candidate's fields on purpose or not, but the order counts: both write
    // the word at O + 0x260, and the nationality's value is the one that remains.
    if (person.nationality) write_g1_nationality_fields(writer, laid, *person.nationality);
    return laid;
}

// Works back from an address inside an existing object to the person's parts around it. With
// anchor 0x2000 and a table offset of 0x18, S is 0x1ff8, O 0x1fe0, V 0x1fe8 and VB2 0x2020.
// Nothing is written, and slot_660_object keeps its default because this arrangement has no W.
G1Person g1_player_person_at(std::uint64_t anchor, std::uint32_t table_offset) {
    G1Person at;
    at.sub_object = anchor - 8;
    at.person = at.sub_object - table_offset;
    at.vbase = at.person + 8;
    at.vbase2 = anchor + 0x20;
    return at;
}

// Places a person over memory the caller already owns: only the two virtual-base tables are
// allocated, while the vtable entries go into the caller's class_table, which must reach as far as
// the highest slot. Here the positions of V and S are fixed by the anchor, and the vtordisp is
// derived from them; lay_out_g1_person works the other way round.
G1Person lay_out_g1_person_on_player(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const G1PlayerPersonLayout& person) {
    // V's table pointer takes O + 8 to O + 0x10, and the vtordisp lies at S - 4. With the smallest
    // offset allowed, 0x18, that is O + 0x14.
    if (person.table_offset < 0x18) PANIC("the person's vbptr would overlap its vtordisp");
    G1Person laid = g1_player_person_at(person.anchor, person.table_offset);
    laid.vtable = person.class_table;
    const std::uint64_t k = person.layout == PersonClass::A ? 0x280 : 0x378;
    // Chosen so that V + k + vtordisp is S, the same relation lay_out_g1_person keeps. With a
    // table offset of 0x18, S is V + 0x10, and layout A gets 0x10 - 0x280, that is -0x270.
    const auto vtordisp =
        static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.vbase)) - static_cast<std::int64_t>(k);

    std::map<std::uint64_t, std::uint64_t> slots;
    for (std::uint64_t slot : person_slots())
        if (std::uint64_t rva = person_slot_rva(person.layout, slot)) slots[slot] = rva;
    for (const auto& [slot, rva] : person.slots)
        slots[slot] = rva;
    // An RVA of 0 is written as a null entry here, unlike in lay_out_vtable, because the caller's
    // table may already hold a function in that slot. A default the layout lacks never enters the
    // map, so that slot keeps what the table held.
    for (const auto& [slot, rva] : slots)
        writer.write_u64(laid.vtable + slot, rva == 0 ? 0 : module_base + rvas(rva));

    writer.write_u64(laid.vbase,
                     lay_out_vbtable(writer,
                                     static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.vbase)),
                                     static_cast<std::int64_t>(signed_offset(laid.vbase2, laid.vbase))));
    // The second table leads from VB2 + 8 back to S. As both are fixed to the anchor, the distance
    // is the same for each person: (anchor - 8) - (anchor + 0x28), that is -0x30.
    writer.write_u64(
        laid.vbase2 + 8,
        lay_out_vbtable(writer, static_cast<std::int64_t>(signed_offset(laid.sub_object, laid.vbase2 + 8)),
                        0));
    write_i32(writer, laid.sub_object - 4, vtordisp);
    writer.write_u64(laid.sub_object, laid.vtable);
    return laid;
}

// Builds a function table from byte offsets and reference RVAs, storing each as module base plus
// the build's RVA. A slot with RVA 0 is not written, though it still counts towards the size.
std::uint64_t lay_out_vtable(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const std::map<std::uint64_t, std::uint64_t>& slots) {
    // The table ends right after its highest slot: slots 0x50 and 0x88 make 0x90 bytes. A call
    // through a higher slot would read whatever lies behind, so each slot the tested routine uses
    // has to be named. The map is ordered, so its last key is the highest.
    const std::uint64_t size = slots.empty() ? 8 : slots.rbegin()->first + 8;
    std::uint64_t table = writer.allocate(size);
    for (const auto& [slot, rva] : slots)
        if (rva != 0) writer.write_u64(table + slot, module_base + rvas(rva));
    return table;
}

// At least 0x10 bytes are allocated, because the id at +0xc needs them. A table or id of 0 is
// simply not written, so the first word is free for a caller that keeps something else there, as
// an offer without a table keeps its count.
std::uint64_t lay_out_object(GameWriter& writer, std::uint64_t size, std::uint64_t vtable, std::uint32_t id) {
    std::uint64_t object = writer.allocate(std::max<std::uint64_t>(size, 0x10));
    if (vtable != 0) writer.write_u64(object, vtable);
    if (id != 0) writer.write_u32(object + 0xc, id);
    return object;
}

// Returns the address of a separate 16-byte (begin, end) record, for fields that hold a pointer to
// a vector. Where the vector's bounds lie inside the object itself, write_pointer_elements is used
// on the field's address instead.
std::uint64_t lay_out_pointer_vector(GameWriter& writer, std::span<const std::uint64_t> elements) {
    std::uint64_t record = writer.allocate(16);
    write_pointer_elements(writer, record, elements);
    return record;
}

// The same record over 4-byte numbers. Negative indices keep their two's complement bits, so -1 is
// stored as 0xffffffff.
std::uint64_t lay_out_index_vector(GameWriter& writer, std::span<const std::int32_t> indices) {
    std::uint64_t record = writer.allocate(16);
    write_elements(writer, record, indices.size(), 4, [&](std::uint64_t at, std::size_t i) {
        writer.write_u32(at, static_cast<std::uint32_t>(indices[i]));
    });
    return record;
}

void write_vector_bounds(GameWriter& writer, std::uint64_t record, std::uint64_t begin, std::uint64_t end) {
    writer.write_u64(record, begin);
    writer.write_u64(record + 8, end);
}

// The 16-byte entries lie side by side in one array, not behind pointers as lay_out_g1_links has
// them. Bytes 8, 9, 0xe and 0xf of an entry are not written.
std::uint64_t lay_out_player_list(GameWriter& writer, std::span<const G1ListEntry> entries) {
    std::uint64_t record = writer.allocate(16);
    write_elements(writer, record, entries.size(), 16, [&](std::uint64_t entry, std::size_t i) {
        writer.write_u64(entry, entries[i].value);
        writer.write_u8(entry + 0xa, entries[i].kind);
        writer.write_u8(entry + 0xb, entries[i].type);
        writer.write_u8(entry + 0xc, entries[i].byte_c);
        writer.write_u8(entry + 0xd, entries[i].flag);
    });
    return record;
}

std::uint64_t lay_out_rule(GameWriter& writer, const G1Rule& rule) {
    std::uint64_t record = writer.allocate(0x30);
    writer.write_u64(record, rule.club);
    writer.write_u64(record + 0x8, rule.match_f0);
    writer.write_u64(record + 0x10, rule.let_through);
    writer.write_u64(record + 0x18, rule.match_f8);
    writer.write_u64(record + 0x20, rule.dated);
    write_date(writer, record + 0x28, rule.start);
    write_date(writer, record + 0x2c, rule.end);
    return record;
}

// The block grows with the entries, which start at +0x108: 0x180 bytes hold up to 15 of them, and
// a sixteenth raises the size to 0x188. The three vectors lie inside the object at +0x90, +0xa8
// and +0xc0, the last over 16-byte entries with their two dates at +8 and +0xc.
std::uint64_t lay_out_g1_nation(GameWriter& writer, const G1NationLayout& nation) {
    const std::uint64_t size = std::max<std::uint64_t>(0x180, 0x108 + 8 * nation.entries.size());
    std::uint64_t object = lay_out_object(writer, size, 0, nation.id);
    write_pointer_elements(writer, object + 0x90, nation.rules);
    write_pointer_elements(writer, object + 0xa8, nation.second_rules);
    write_elements(writer, object + 0xc0, nation.dated.size(), 16, [&](std::uint64_t entry, std::size_t i) {
        writer.write_u64(entry, nation.dated[i].target);
        write_date(writer, entry + 0x8, nation.dated[i].start);
        write_date(writer, entry + 0xc, nation.dated[i].end);
    });
    writer.write_u64(object + 0xf0, nation.object_f0);
    writer.write_u64(object + 0xf8, nation.object_f8);
    // Entry 3 falls on 0x108 + 3 * 8, that is +0x120, the word of the separate object. The two are
    // alternatives: either an object there with at most three entries, or more entries and no
    // object.
    if (nation.object_120 != 0 && nation.entries.size() > 3)
        PANIC("a nation's fourth entry lies where its object at +0x120 does");
    // Must stay before the loop below. With four or more entries object_120 is 0, and writing that
    // zero afterwards would wipe out the fourth entry.
    writer.write_u64(object + 0x120, nation.object_120);
    for (std::size_t i = 0; i < nation.entries.size(); ++i)
        writer.write_u64(object + 0x108 + 8 * i, nation.entries[i]);
    return object;
}

// The two lists are in-place records at +0 and +0xc0, which makes the block 0xd0 bytes long. The
// space between is free, and write_club_role_list can put its list at +0x48 of such a record.
std::uint64_t lay_out_g1_club_history(GameWriter& writer, std::span<const std::uint64_t> entries,
                                      std::span<const std::uint64_t> second) {
    std::uint64_t record = writer.allocate(0xd0);
    write_pointer_elements(writer, record, entries);
    write_pointer_elements(writer, record + 0xc0, second);
    return record;
}

// The teams are an in-place vector at +0x18. Links and relations are not covered:
// write_g1_club_links adds the links at +0x118 and write_g1_club_relations the relations at +0x48.
// The words at +0x100 and +0x108 are also written by write_club_registration, and +0x100 by
// write_club_record_index, so for one club the last of these calls decides what they hold.
std::uint64_t lay_out_g1_club(GameWriter& writer, const G1ClubLayout& club) {
    std::uint64_t object = lay_out_object(writer, 0x180, club.vtable, club.id);
    writer.write_u32(object + 0x8, club.id_8);
    write_pointer_elements(writer, object + 0x18, club.teams);
    writer.write_u64(object + 0xb0, club.history);
    writer.write_u8(object + 0xb9, club.byte_b9);
    writer.write_u8(object + 0xba, club.byte_ba);
    writer.write_u64(object + 0xd8, club.nation_d8);
    writer.write_u64(object + 0xe8, club.object_e8);
    writer.write_u64(object + 0x170, club.nation_170);
    writer.write_u8(object + 0x161, club.byte_161);
    writer.write_u8(object + 0x163, club.byte_163);
    writer.write_u8(object + 0x16a, club.byte_16a);
    writer.write_u64(object + 0x100, club.idn);
    writer.write_u64(object + 0x108, club.level_block);
    writer.write_u64(object + 0x150, club.object_150);
    return object;
}

std::uint64_t lay_out_club_link(GameWriter& writer, const ClubLinkLayout& link) {
    const std::uint64_t address = writer.allocate(0x40);
    writer.write_u64(address + 0x0, link.target);
    writer.write_u64(address + 0x8, link.owner);
    writer.write_u8(address + 0x15, link.flags_15);
    writer.write_u32(address + 0x1c, link.flags_1c);
    writer.write_u8(address + 0x30, link.type);
    return address;
}

// Replaces the club's whole link list; a second call does not add to the first. The record takes
// +0x118 to +0x128, so the club's block must be at least that long. An empty span gives a list of
// no links with valid bounds.
void write_g1_club_links(GameWriter& writer, std::uint64_t club, std::span<const std::uint64_t> links) {
    write_pointer_elements(writer, club + 0x118, links);
}

std::uint64_t lay_out_g1_team(GameWriter& writer, const G1TeamLayout& team) {
    std::uint64_t object = lay_out_object(writer, 0xb0, 0, team.id);
    writer.write_u8(object + 0x28, team.byte_28);
    writer.write_u8(object + 0x2c, team.byte_2c);
    writer.write_u8(object + 0x2f, team.byte_2f);
    writer.write_u64(object + 0x30, team.club);
    writer.write_u64(object + 0x50, team.competition_50);
    writer.write_u64(object + 0x58, team.competition_58);
    // An absent manager leaves +0x80 as it was allocated, whereas a given 0 is written as a null
    // pointer. The style holder at +0xa0 works alike; lay_out_team_competition_table writes that
    // same word, so it replaces a style holder set here.
    if (team.manager) writer.write_u64(object + 0x80, *team.manager);
    if (team.style_holder) writer.write_u64(object + 0xa0, *team.style_holder);
    writer.write_u16(object + 0xa8, static_cast<std::uint16_t>(team.value_a8));
    return object;
}

std::uint64_t lay_out_g1_idn(GameWriter& writer, G1StoredDate stamp, std::int32_t level) {
    std::uint64_t record = writer.allocate(0xc8);
    write_date(writer, record + 0xbc, stamp);
    write_i32(writer, record + 0xc4, level);
    return record;
}

// bit_cast stores the representation of the value at +0x1b4 unchanged, where a plain conversion
// would round it to an integer. The three single bytes go through an unsigned cast that keeps
// their bits.
std::uint64_t lay_out_g1_level_block(GameWriter& writer, const G1LevelBlockLayout& block) {
    std::uint64_t object = writer.allocate(0x1e8);
    writer.write_u32(object + 0x1b4, std::bit_cast<std::uint32_t>(block.value_1b4));
    write_i32(writer, object + 0x1c8, block.value_1c8);
    writer.write_u8(object + 0x1e1, static_cast<std::uint8_t>(block.byte_1e1));
    writer.write_u8(object + 0x1e3, static_cast<std::uint8_t>(block.byte_1e3));
    writer.write_u8(object + 0x1e4, static_cast<std::uint8_t>(block.byte_1e4));
    return object;
}

std::uint64_t lay_out_g1_nation_entry(GameWriter& writer, std::uint32_t id, std::uint64_t second) {
    std::uint64_t entry = lay_out_object(writer, 0x178, 0, id);
    writer.write_u64(entry + 0x170, second);
    return entry;
}

std::uint64_t lay_out_g1_competition(GameWriter& writer, const G1CompetitionLayout& competition) {
    std::uint64_t object = lay_out_object(writer, 0x1b0, 0, competition.id);
    writer.write_u64(object + 0xb0, competition.object_b0);
    writer.write_u8(object + 0x1aa, static_cast<std::uint8_t>(competition.stage_1aa));
    return object;
}

// Each link is a 16-byte record of its own, reached through a vector of pointers. This is one step
// more than in the relation and player lists, whose entries lie directly in the array.
std::uint64_t lay_out_g1_links(GameWriter& writer, std::span<const G1LinkLayout> links) {
    std::vector<std::uint64_t> items;
    for (const G1LinkLayout& link : links) {
        std::uint64_t record = writer.allocate(0x10);
        writer.write_u64(record, link.target);
        writer.write_u8(record + 0x8, link.value);
        writer.write_u8(record + 0xb, link.type);
        writer.write_u8(record + 0xc, link.state);
        items.push_back(record);
    }
    return lay_out_pointer_vector(writer, items);
}

// The job pointer is not at a fixed place: it lies 0x80 past the base that byte 8 of the
// virtual-base table leads to. With displacement 0x10 it is at object + 0x90. The object starts
// 0x40 into its block so that the lowest displacement still lands inside it.
std::uint64_t lay_out_g1_rater(GameWriter& writer, const G1RaterLayout& rater) {
    // At the limits the base moves from the start of the block to block + 0x80, and the job
    // pointer lies between block + 0x80 and block + 0x100, past the object's own table pointer in
    // each case.
    if (rater.displacement < -0x40 || rater.displacement > 0x40)
        PANIC("rater displacement {} is outside the rater layout's range", rater.displacement);
    const std::uint64_t block = writer.allocate(0x180);
    const std::uint64_t object = block + 0x40;
    writer.write_u64(object, lay_out_vbtable(writer, 0, rater.displacement));
    writer.write_u64(object + static_cast<std::uint64_t>(std::int64_t{rater.displacement}) + 0x80, rater.job);
    return object;
}

// Slots 0x68 and 0x88 are part of the table even when their RVA is 0, so it has at least 0x90
// bytes. Slot 0xd0 is added only when a state function is given; without it the table ends before
// that slot and must not be called through there.
std::uint64_t lay_out_g1_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  const G1ContractLayout& contract) {
    std::map<std::uint64_t, std::uint64_t> slots = {{0x68, contract.slot_68_rva}, {0x88, contract.kind_rva}};
    if (contract.slot_50_rva != 0) slots[0x50] = contract.slot_50_rva;
    if (contract.state_rva != 0) slots[0xd0] = contract.state_rva;
    std::uint64_t object = lay_out_object(writer, 0xd0, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(object + 0x10, contract.team);
    writer.write_u64(object + 0x18, contract.field_18);
    writer.write_u8(object + 0x26, contract.type);
    writer.write_u8(object + 0xc2, contract.byte_c2);
    writer.write_u8(object + 0xc3, contract.state);
    // The clauses are 8-byte entries behind an in-place vector at +0x68, each with its value at +4
    // and its type at +6. The first four bytes of an entry are not written.
    write_elements(writer, object + 0x68, contract.clauses.size(), 8,
                   [&](std::uint64_t clause, std::size_t i) {
                       writer.write_u16(clause + 4, static_cast<std::uint16_t>(contract.clauses[i].value));
                       writer.write_u8(clause + 6, contract.clauses[i].type);
                   });
    return object;
}

// Three addresses stand for one manager. With a block at 0x10000 the manager is 0x10500, its
// sub-object 0x10520 and the human manager 0x100e0, which is 0x440 below the sub-object. The table
// at the manager's start gives the 0x20 to the sub-object. The fields are spread over all three,
// so the distances must be kept when the block is changed.
G1Manager lay_out_g1_manager(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const G1ManagerLayout& manager) {
    G1Manager laid;
    const std::uint64_t block = writer.allocate(0x800);
    laid.manager = block + 0x500;
    laid.sub_object = laid.manager + 0x20;
    laid.human = laid.sub_object - 0x440;
    writer.write_u64(laid.manager, lay_out_vbtable(writer, 0x20, 0));
    writer.write_u64(
        laid.sub_object,
        lay_out_vtable(writer, module_base, rvas,
                       {{0x1a8, manager.slot_1a8}, {0x698, manager.slot_698}, {0x6a0, manager.slot_6a0}}));
    // For a manager without a complete object the word before the sub-object becomes the
    // sub-object's address less 0x440, so that going back by that word and by 0x440 ends at 0. The
    // address has to fit a signed 32-bit number, so the writer must hand out memory below 2 GiB
    // for this case, or write_i32 panics.
    if (!manager.complete_object)
        write_i32(writer, laid.sub_object - 4, static_cast<std::int64_t>(laid.sub_object - 0x440));
    writer.write_u64(laid.manager + 0x80, manager.job);
    writer.write_u8(laid.manager + 0xe8, manager.style_index);
    writer.write_u8(laid.manager + 0xeb, manager.byte_eb);
    writer.write_u64(laid.human + 0x348, manager.field_348);
    writer.write_u64(laid.human + 0x50, manager.stats);
    // M - 0xb8 is human + 0x388.
    laid.area = writer.allocate(0x1000);
    // The area is reached through this pointer and holds two in-place lists, at +0xcc8 and +0xea8,
    // written below as sums of their two offsets. The second is empty but has valid bounds.
    // lay_out_human_manager_items later puts a different block behind the same pointer.
    writer.write_u64(laid.sub_object - 0xb8, laid.area);
    write_pointer_elements(writer, laid.area + 0xbd8 + 0xf0, manager.club_team_records);
    write_pointer_elements(writer, laid.area + 0xdb8 + 0xf0, {});
    return laid;
}

// The flag fields at +0x1ec, +0x206 and +0x208 are not set here; write_manager_record_flags adds
// them to the same record, whose 0x210 bytes include them.
std::uint64_t lay_out_g1_manager_record(GameWriter& writer, const G1ManagerRecordLayout& record) {
    std::uint64_t laid = writer.allocate(0x210);
    writer.write_u32(laid + 0x1b8, static_cast<std::uint32_t>(record.linked_id));
    writer.write_u32(laid + 0x1bc, static_cast<std::uint32_t>(record.person_id));
    writer.write_u32(laid + 0x1c0, static_cast<std::uint32_t>(record.club_id));
    write_date(writer, laid + 0x1f0, record.date);
    writer.write_u8(laid + 0x201, record.kind);
    return laid;
}

// The main list's bounds lie in the table itself at +0x60, while the alternative's lie behind a
// pointer at +0x80. Both exist even when their span is empty, so a reader finds an empty list and
// not a null pointer.
std::uint64_t lay_out_g1_object_table(GameWriter& writer, std::span<const std::uint64_t> main,
                                      std::span<const std::uint64_t> alternative) {
    std::uint64_t table = lay_out_object(writer, 0x90);
    write_pointer_elements(writer, table + 0x60, main);
    writer.write_u64(table + 0x80, lay_out_pointer_vector(writer, alternative));
    return table;
}

std::uint64_t lay_out_g1_score_cache_entry(GameWriter& writer, const G1ScoreCacheEntry& entry) {
    std::uint64_t laid = writer.allocate(0x20);
    writer.write_u32(laid + 0x4, entry.rater_id);
    writer.write_u32(laid + 0x8, entry.club_id);
    write_date(writer, laid + 0xc, entry.date);
    writer.write_u8(laid + 0x13, entry.level);
    return laid;
}

// The id is stored 8 bytes into the base that byte 4 of the table leads to: 0x10 + 8 puts it at
// rater + 0x18. It is written without the test for 0 that lay_out_object makes.
std::uint64_t lay_out_g1_cache_rater(GameWriter& writer, std::uint32_t id) {
    std::uint64_t rater = writer.allocate(0x40);
    writer.write_u64(rater, lay_out_vbtable(writer, 0x10, 0));
    writer.write_u32(rater + 0x10 + 0x8, id);
    return rater;
}

// The entries take 12 bytes each (id, value, flag at +8), so entry 2 starts at 24. The total at
// +0x6a8 is stored as given and is not checked against the sum of the entries.
std::uint64_t lay_out_g1_share_table(GameWriter& writer, std::span<const G1ShareEntry> entries,
                                     std::int32_t total) {
    std::uint64_t table = lay_out_object(writer, 0x6b0);
    write_elements(writer, table + 0x690, entries.size(), 12, [&](std::uint64_t at, std::size_t i) {
        writer.write_u32(at, entries[i].id);
        writer.write_u32(at + 4, static_cast<std::uint32_t>(entries[i].value));
        writer.write_u8(at + 8, entries[i].flag);
    });
    writer.write_u32(table + 0x6a8, static_cast<std::uint32_t>(total));
    return table;
}

// An object that routines recognise by the function in one of its slots: its table holds just that
// slot, so no other virtual call can be made on it.
std::uint64_t lay_out_g1_kind_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     std::uint64_t slot, std::uint64_t kind_rva, std::uint64_t size) {
    return lay_out_object(writer, size, lay_out_vtable(writer, module_base, rvas, {{slot, kind_rva}}));
}

std::uint64_t lay_out_g1_offer(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               const G1OfferLayout& offer) {
    // The first bytes of an offer hold either its table pointer or, without a kind function, a
    // 4-byte count. A layout that asks for both cannot be built, as the later write would spoil
    // the earlier one.
    if (offer.kind_rva != 0 && offer.count != 0)
        PANIC("an offer's table pointer lies where its count would go");
    std::uint64_t object = offer.kind_rva != 0
                               ? lay_out_g1_kind_object(writer, module_base, rvas, 0x70, offer.kind_rva, 0x90)
                               : lay_out_object(writer, 0x90);
    if (offer.kind_rva == 0) writer.write_u32(object, offer.count);
    writer.write_u32(object + 0x8, offer.value_8);
    writer.write_u64(object + 0x10, offer.object_10);
    writer.write_u32(object + 0x2c, offer.value_2c);
    writer.write_u8(object + 0x3e, offer.type);
    return object;
}

std::uint64_t lay_out_g1_history_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const G1HistoryLayout& entry) {
    std::uint64_t object = lay_out_g1_kind_object(writer, module_base, rvas, 0x20, entry.kind_rva, 0x20);
    writer.write_u32(object + 0x8, static_cast<std::uint32_t>(entry.key_id));
    writer.write_u32(object + 0xc, static_cast<std::uint32_t>(entry.key_value));
    write_date(writer, object + 0x18, entry.date);
    return object;
}

// Returns the address of the first entry, not of a record, since the bounds go into the club at
// +0x48. Entry i is then at the returned address plus 16 * i. In these entries `kind` is the byte
// at +0xa and `type` the one at +0xb.
std::uint64_t write_g1_club_relations(GameWriter& writer, std::uint64_t club,
                                      std::span<const G1ClubRelation> relations) {
    const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(16, relations.size() * 16));
    for (std::size_t i = 0; i < relations.size(); ++i) {
        const std::uint64_t entry = begin + i * 16;
        writer.write_u64(entry, relations[i].target);
        writer.write_u8(entry + 0xa, relations[i].kind);
        writer.write_u8(entry + 0xb, relations[i].type);
        writer.write_u8(entry + 0xc, static_cast<std::uint8_t>(relations[i].value));
        writer.write_u8(entry + 0xd, relations[i].extra);
    }
    write_vector_bounds(writer, club + 0x48, begin, begin + relations.size() * 16);
    return begin;
}

// Returns the (begin, end) record, which the person has to be pointed at. Note that `kind` goes to
// +0xb here, the byte that a club relation uses for its type; +0xa is not written.
std::uint64_t lay_out_g1_person_relations(GameWriter& writer, std::span<const G1PersonRelation> relations) {
    std::uint64_t record = writer.allocate(16);
    write_elements(writer, record, relations.size(), 16, [&](std::uint64_t entry, std::size_t i) {
        writer.write_u64(entry, relations[i].target);
        writer.write_u8(entry + 0xb, relations[i].kind);
        writer.write_u8(entry + 0xc, static_cast<std::uint8_t>(relations[i].value));
    });
    return record;
}

void write_g1_person_relation_bytes(GameWriter& writer, const G1Person& person, std::int8_t weight,
                                    std::uint8_t byte_56) {
    // The base is VB2 - 8, so the two bytes are VB2 + 0x4a and VB2 + 0x4e. The first is also
    // byte_4a of write_g1_nationality_fields; when both functions are used on one person, the
    // later call decides.
    const std::uint64_t base = person.vbase2 - 8;
    writer.write_u8(base + 0x52, static_cast<std::uint8_t>(weight));
    writer.write_u8(base + 0x56, byte_56);
}

// The code goes to +0x16. lay_out_ring_item builds an item of the same size with its code at
// +0x14, so the two are not interchangeable for a routine that reads one of these words.
std::uint64_t lay_out_g1_ring_item(GameWriter& writer, const G1RingItem& item) {
    std::uint64_t object = writer.allocate(0x20);
    write_date(writer, object + 4, item.date);
    writer.write_u16(object + 0x16, item.code);
    writer.write_u8(object + 0x18, static_cast<std::uint8_t>(item.byte_18));
    writer.write_u8(object + 0x19, item.type);
    return object;
}

// The ten slots take +8 to +0x58, with the head byte right behind them. Count and head are stored
// as given and not compared with the items, and slots past the given items are not written.
// lay_out_walked_ring works out matching values for a wanted order.
std::uint64_t lay_out_g1_history_ring(GameWriter& writer, std::uint8_t count, std::uint8_t head,
                                      std::span<const std::uint64_t> items) {
    if (items.size() > 10) PANIC("a history ring holds ten items, not {}", items.size());
    std::uint64_t ring = writer.allocate(0x60);
    writer.write_u8(ring, count);
    for (std::size_t i = 0; i < items.size(); ++i)
        writer.write_u64(ring + 8 + 8 * i, items[i]);
    writer.write_u8(ring + 0x58, head);
    return ring;
}

// Starts from a plain contract and then replaces its table pointer, because the plain table does
// not reach slots 0xf8 and 0x120. The new table is built from the five slots below alone, so a
// slot wanted in it has to be listed here.
std::uint64_t lay_out_g1_move_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const G1MoveContractLayout& contract) {
    const std::uint64_t object = lay_out_g1_contract(writer, module_base, rvas, contract.contract);
    std::map<std::uint64_t, std::uint64_t> slots = {{0x68, contract.contract.slot_68_rva},
                                                    {0x88, contract.contract.kind_rva},
                                                    {0xd0, contract.contract.state_rva},
                                                    {0xf8, contract.slot_f8_rva},
                                                    {0x120, contract.slot_120_rva}};
    writer.write_u64(object, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(object + 0x30, contract.ring);
    writer.write_u8(object + 0x54, contract.kind_54);
    writer.write_u8(object + 0x57, contract.flags_57);
    return object;
}

// The pointer at O + 0x110 is written in either case: to a new record when record_a is given,
// otherwise as null. The date lies at VB2 + 0xf4, the place that write_window_person_fields uses
// for its own date, so only the later of the two remains.
void write_g1_move_person(GameWriter& writer, const G1Person& person, const G1MovePersonFields& fields) {
    std::uint64_t record = 0;
    if (fields.record_a) {
        record = writer.allocate(0x10);
        writer.write_u16(record + 0xa, *fields.record_a);
    }
    writer.write_u64(person.person + 0x110, record);
    writer.write_u16(person.person + 0x262, static_cast<std::uint16_t>(fields.value_262));
    write_date(writer, person.vbase2 - 8 + 0xfc, fields.since);
}

// Like its siblings, takes the global's reference RVA and maps it before adding the module base.
// Only RVAs in the translation table move with the translated build. The memory at that address
// has to be writable through the writer; nothing is allocated here.
void write_global_u8(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                     std::uint64_t reference_rva, std::uint8_t value) {
    writer.write_u8(module_base + rvas(reference_rva), value);
}

void write_global_u16(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint16_t value) {
    writer.write_u16(module_base + rvas(reference_rva), value);
}

void write_global_u32(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint32_t value) {
    writer.write_u32(module_base + rvas(reference_rva), value);
}

// Stores the float's bits and not a rounded integer: 1.0f is written as 0x3f800000.
void write_global_f32(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, float value) {
    writer.write_u32(module_base + rvas(reference_rva), std::bit_cast<std::uint32_t>(value));
}

// Builds the object and publishes it in the global 0x58262c0. lay_out_default_rules publishes its
// table in the same global, so one image can hold only one of them there, and the later call takes
// the place.
std::uint64_t lay_out_date_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  G1StoredDate date) {
    const std::uint64_t object = lay_out_object(writer, 0x180);
    write_date(writer, object + 0x164, date);
    write_global_u64(writer, module_base, rvas, 0x58262c0, object);
    return object;
}

void write_global_u64(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, std::uint64_t value) {
    writer.write_u64(module_base + rvas(reference_rva), value);
}

// Stores the double's bits as one 8-byte word: 1.0 is written as 0x3ff0000000000000.
void write_global_f64(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      std::uint64_t reference_rva, double value) {
    writer.write_u64(module_base + rvas(reference_rva), std::bit_cast<std::uint64_t>(value));
}

// The two words are looked up separately although they are neighbours, so both must be in the
// translation table; the equal shift for data keeps them side by side.
void write_game_today(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                      G1StoredDate today) {
    write_global_u16(writer, module_base, rvas, 0x57ca3b8, today.day);
    write_global_u16(writer, module_base, rvas, 0x57ca3ba, today.year);
}

void write_competition_cache(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> competitions) {
    // The count is a single byte, so a larger number would be cut off: 256 would read as an empty
    // cache. The entries follow at +8 directly in the global's memory, and a full cache takes
    // 0x800 bytes from its start.
    if (competitions.size() > 0xff) PANIC("the competition cache holds at most 255 entries");
    const std::uint64_t cache = module_base + rvas(0x58333e0);
    writer.write_u8(cache, static_cast<std::uint8_t>(competitions.size()));
    for (std::size_t i = 0; i < competitions.size(); ++i)
        writer.write_u64(cache + 8 + i * 8, competitions[i]);
}

std::vector<std::uint64_t> place_gate1_twins(GameWriter& writer, std::uint64_t module_base,
                                             const BuildRvas& rvas, bool trap_pages) {
    constexpr std::string_view PREFIX = "twin_";
    // The code is a view of the assembled file's bytes, so a twin must not outlive that file.
    struct Twin {
        std::uint64_t rva;
        std::span<const std::uint8_t> code;
    };
    std::vector<Twin> found;
    for (std::string_view file : TWIN_FILES) {
        const AssembledRoutine& twins = assembled_routine(file);
        for (const AssembledSymbol& symbol : twins.symbols) {
            if (!symbol.name.starts_with(PREFIX)) continue;
            const std::string_view digits = symbol.name.substr(PREFIX.size());
            std::uint64_t rva = 0;
            // The rest of the name has to be hexadecimal to its last character. twin_b20a20 stands
            // for 0xb20a20, while a name that goes on with other characters, such as
            // twin_b20a20_end, stops the parser early and is skipped.
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rva, 16);
            if (error != std::errc{} || end != digits.data() + digits.size()) continue; // not named by an RVA
            found.push_back({rva, twins.label_bytes(symbol.name)});
        }
    }
    // Sorting serves two later steps: the overlap check compares each twin with the next one, and
    // the fixups look their twin up by binary search in the list of placed RVAs.
    std::ranges::sort(found, {}, &Twin::rva);
    // Fills each page a twin touches with 0xcc, the x86 breakpoint instruction, so that running
    // off a twin or calling a function on those pages that has no twin stops at once. This has to
    // come before the twins are written, since it covers whole pages and would erase them.
    if (trap_pages) {
        constexpr std::uint64_t PAGE = 4096;
        const std::vector<std::uint8_t> traps(PAGE, 0xcc);
        std::set<std::uint64_t> pages;
        for (const Twin& twin : found) {
            const std::uint64_t start = module_base + rvas(twin.rva);
            // Rounds the start down to its page and goes on until the end of the code. A twin at
            // 0x1f80 of 0x100 bytes touches the pages 0x1000 and 0x2000. The set keeps pages
            // shared by several twins from being filled more than once.
            for (std::uint64_t page = start / PAGE * PAGE; page < start + twin.code.size(); page += PAGE)
                pages.insert(page);
        }
        for (std::uint64_t page : pages)
            writer.write_bytes(page, traps);
    }
    std::vector<std::uint64_t> placed;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The game's next function begins where the following twin goes.
        if (i + 1 < found.size() && found[i].rva + found[i].code.size() > found[i + 1].rva)
            PANIC("the twin of {:#x} runs into the one of {:#x}", found[i].rva, found[i + 1].rva);
        // The overlap check above works on reference RVAs. It holds for the translated build too
        // as long as neighbouring twins are both listed as code, since they then move by the same
        // amount. Two labels with the same RVA are caught by it as well, unless the first has no
        // bytes.
        writer.write_bytes(module_base + rvas(found[i].rva), found[i].code);
        placed.push_back(found[i].rva);
    }
    // The references are resolved only after the twins have been copied, because copying a twin
    // afterwards would bring back the unresolved bytes. The target need not be a twin, as it may
    // be a table in the data.
    for (const RipFixup& fixup : rip_fixups()) {
        if (!std::ranges::binary_search(placed, fixup.twin_rva))
            PANIC("a RIP-relative reference names {:#x}, which no twin stands for", fixup.twin_rva);
        // The displacement counts from the end of the instruction, whose last four bytes it is.
        const std::uint64_t next = module_base + rvas(fixup.twin_rva) + fixup.end_offset;
        // The module base cancels out, so only the two mapped RVAs matter. A reference that ends
        // 0x10 bytes into the twin of 0xb20a20 and names 0x4bff83c gets 0x4bff83c - 0xb20a30, that
        // is 0x40dee0c. In the translated build, where the data has moved 0x100000 further than
        // the code, it is 0x41dee0c.
        write_i32(writer, next - 4, static_cast<std::int64_t>(module_base + rvas(fixup.target_rva) - next));
    }
    return placed;
}

void lay_out_g1_jump_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                           std::uint64_t table_rva, std::span<const std::uint64_t> targets) {
    // An entry is the distance from the table's own start to the case, as a signed 32-bit number,
    // so the module base plays no part in it. The table at 0x4e3b0a8 stores -0x372c793 for the
    // case 0x170e915. Both ends are mapped before subtracting; in the translated build the same
    // entry is -0x382c793.
    const std::uint64_t table = rvas(table_rva);
    for (std::size_t i = 0; i < targets.size(); ++i)
        write_i32(writer, module_base + table + 4 * i, static_cast<std::int64_t>(rvas(targets[i]) - table));
}

// The club is two steps away: link + 0x10 leads to a holder and the holder's +0x30 to the club.
// The holder is not returned, as a test reaches it through the link.
std::uint64_t lay_out_g1_offer_link(GameWriter& writer, std::uint64_t club) {
    std::uint64_t link = writer.allocate(0x20);
    std::uint64_t holder = writer.allocate(0x38);
    writer.write_u64(link + 0x10, holder);
    writer.write_u64(holder + 0x30, club);
    return link;
}

// Publishes the singleton in the global 0x580ff30, which lay_out_shared_entry_table also fills
// with a table that has its vector at +8. The later call replaces the earlier object, so offers
// and shared entries wanted together have to go into one list.
std::uint64_t lay_out_g1_offer_singleton(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> offers, std::uint64_t slot_88_rva) {
    std::uint64_t singleton =
        lay_out_object(writer, 0x20, lay_out_vtable(writer, module_base, rvas, {{0x88, slot_88_rva}}));
    write_pointer_elements(writer, singleton + 0x8, offers);
    write_global_u64(writer, module_base, rvas, 0x580ff30, singleton);
    return singleton;
}

// Only the list behind the pointer at +0x80 is built. The vector at +0x60, which
// lay_out_g1_object_table fills in a block of the same size, is left as allocated.
std::uint64_t lay_out_g1_search_table(GameWriter& writer, std::span<const std::uint64_t> entries,
                                      std::uint8_t flags) {
    std::uint64_t table = lay_out_object(writer, 0x90);
    writer.write_u8(table + 0x5c, flags);
    writer.write_u64(table + 0x80, lay_out_pointer_vector(writer, entries));
    return table;
}

std::uint64_t lay_out_g1_search_entry(GameWriter& writer, std::int32_t id, std::int32_t value) {
    std::uint64_t entry = lay_out_object(writer, 0x18, 0, static_cast<std::uint32_t>(id));
    writer.write_u32(entry + 0x10, static_cast<std::uint32_t>(value));
    return entry;
}

std::uint64_t lay_out_g1_key(GameWriter& writer, std::int32_t id, std::int32_t value) {
    std::uint64_t key = writer.allocate(8);
    writer.write_u32(key, static_cast<std::uint32_t>(id));
    writer.write_u32(key + 4, static_cast<std::uint32_t>(value));
    return key;
}

// The entries are 16 bytes apart but carry only their id in the first four bytes; the rest of each
// is not written.
std::uint64_t lay_out_g1_id_table(GameWriter& writer, std::span<const std::int32_t> ids) {
    std::uint64_t record = writer.allocate(16);
    write_elements(writer, record, ids.size(), 16, [&](std::uint64_t entry, std::size_t i) {
        writer.write_u32(entry, static_cast<std::uint32_t>(ids[i]));
    });
    return record;
}

std::uint64_t lay_out_g1_style_holder(GameWriter& writer, std::span<const std::uint64_t> entries) {
    const std::uint64_t holder = writer.allocate(0xb0);
    writer.write_u64(holder + 0xa8, lay_out_pointer_vector(writer, entries));
    return holder;
}

std::uint64_t lay_out_g1_style_entry(GameWriter& writer, std::uint8_t style_index) {
    const std::uint64_t entry = writer.allocate(0x130);
    writer.write_u8(entry + 0x129, style_index);
    return entry;
}

std::uint64_t lay_out_g1_stat_record(GameWriter& writer, std::uint16_t counter_e0, std::uint16_t counter_c8) {
    const std::uint64_t record = writer.allocate(0xf0);
    writer.write_u16(record + 0xe0, counter_e0);
    writer.write_u16(record + 0xc8, counter_c8);
    return record;
}

std::uint64_t lay_out_g1_stats_object(GameWriter& writer, std::uint64_t first, std::uint64_t second) {
    const std::uint64_t stats = writer.allocate(0x18);
    writer.write_u64(stats + 8, first);
    writer.write_u64(stats + 0x10, second);
    return stats;
}

// Two periods, each a total followed by its count, at +8 and at +0x10. The counts are stored as
// given, so a period with count 0 can be laid out to try the empty case.
std::uint64_t lay_out_g1_rating_block(GameWriter& writer, G1RatingPeriod at_8, G1RatingPeriod at_10) {
    const std::uint64_t block = writer.allocate(0x18);
    write_i32(writer, block + 0x8, at_8.total);
    write_i32(writer, block + 0xc, at_8.count);
    write_i32(writer, block + 0x10, at_10.total);
    write_i32(writer, block + 0x14, at_10.count);
    return block;
}

std::uint64_t lay_out_g1_form_record(GameWriter& writer, std::span<const std::uint16_t> words) {
    // The words start at +0x88, and sixteen of them end at +0xa8, exactly the end of the block.
    // Fewer words are allowed and leave the later places unwritten.
    if (words.size() > 16) PANIC("a form record holds 16 words, not {}", words.size());
    const std::uint64_t record = writer.allocate(0xa8);
    for (std::size_t i = 0; i < words.size(); ++i)
        writer.write_u16(record + 0x88 + 2 * i, words[i]);
    return record;
}

namespace {
namespace position_tables {

constexpr std::uint64_t INDEX_TABLE = 0x4e3b0a8;
constexpr std::uint64_t RATING_TABLE = 0x4e3b260;
// The best-index table's cases: index 3, 0, 2, 4, 14 and none.
constexpr std::uint64_t INDEX_3 = 0x170e848, INDEX_0 = 0x170e87f, INDEX_2 = 0x170e887, INDEX_4 = 0x170e88f,
                        INDEX_14 = 0x170e8ca, NO_INDEX = 0x170e915;

// The table has one entry for each of the codes 1 to 32, stored at code - 1. Code 8, for example,
// leads through entry 7 to INDEX_2. The codes that are not assigned below, such as 2 and 3, keep
// the NO_INDEX case set first.
constexpr std::array<std::uint64_t, 32> index_targets() {
    std::array<std::uint64_t, 32> targets{};
    for (std::uint64_t& target : targets)
        target = NO_INDEX;
    targets[1 - 1] = INDEX_0;
    targets[4 - 1] = INDEX_4;
    targets[8 - 1] = INDEX_2;
    targets[16 - 1] = INDEX_3;
    targets[32 - 1] = INDEX_14;
    return targets;
}
constexpr std::array<std::uint64_t, 32> INDEX_TARGETS = index_targets();

// Index i reads the block's rating 8 + i; index 1, which no code reaches, leads to index 0's case.
constexpr std::array<std::uint64_t, 15> RATING_TARGETS = {
    0x170ecba, 0x170ecba, 0x170ec94, 0x170ec58, 0x170ec7b, 0x170ecbf, 0x170ecdd, 0x170ec9c,
    0x170ecf6, 0x170ec85, 0x170ecf1, 0x170ec6c, 0x170ec80, 0x170ecc4, 0x170ec5d};

} // namespace position_tables
} // namespace

std::span<const std::uint64_t> position_index_table_targets() {
    return position_tables::INDEX_TARGETS;
}

std::span<const std::uint64_t> position_rating_table_targets() {
    return position_tables::RATING_TARGETS;
}

// Writes both tables in place in the module's data. The tables and their targets are in the
// translation lists, so the entries come out right for either build.
void lay_out_position_jump_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas) {
    lay_out_g1_jump_table(writer, module_base, rvas, position_tables::INDEX_TABLE,
                          position_tables::INDEX_TARGETS);
    lay_out_g1_jump_table(writer, module_base, rvas, position_tables::RATING_TABLE,
                          position_tables::RATING_TARGETS);
}

// The ratings start at person + 0x150, the bytes that write_candidate_fields uses for its
// attributes. On a candidate this function therefore has to run after the person is laid out, and
// it replaces the attributes it covers.
void write_position_ratings(GameWriter& writer, std::uint64_t person, std::span<const std::int8_t> ratings) {
    for (std::size_t i = 0; i < ratings.size(); ++i)
        writer.write_u8(person + 0x148 + 8 + i, static_cast<std::uint8_t>(ratings[i]));
}

// Lays out a person for whom the step back from V to the AP object ends at null. The caller
// chooses the address, since that trick needs a low one. With `at` 0x10000 and layout A, V is
// 0x10400, the word at 0x10404 holds 0x10180 and the table pointer of S lies at 0x10408; 0x10400 -
// 0x10180 - 0x280 is 0.
std::uint64_t lay_out_person_without_ap(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        PersonClass layout, std::uint64_t at,
                                        const std::map<std::uint64_t, std::uint64_t>& full_object_slots) {
    constexpr std::uint64_t TO_VBASE = 0x400;
    const std::uint64_t k = layout == PersonClass::A ? 0x280 : 0x378;
    // The vtordisp written below is nearly an absolute address and must fit a signed 32-bit
    // number, hence the limit of 2 GiB.
    if (at == 0 || at + TO_VBASE >= 0x80000000) PANIC("a person without AP object lies below 2 GiB");
    // The caller's memory may hold anything, so the 0x600 bytes of the person are cleared first.
    // This has to stay ahead of the other writes, all of which fall inside that range.
    const std::vector<std::uint8_t> zeros(0x600, 0);
    writer.write_bytes(at, zeros);
    // V = O + entry 4; S = V + 8; the AP object V - vtordisp - k is 0.
    const std::uint64_t vbase = at + TO_VBASE;
    writer.write_u64(at + 8, lay_out_vbtable(writer, static_cast<std::int64_t>(TO_VBASE), 0));
    write_i32(writer, vbase + 4, static_cast<std::int64_t>(vbase - k));
    std::map<std::uint64_t, std::uint64_t> slots;
    for (std::uint64_t slot : person_slots())
        if (std::uint64_t rva = person_slot_rva(layout, slot)) slots[slot] = rva;
    writer.write_u64(vbase + 8, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(at, lay_out_vtable(writer, module_base, rvas, full_object_slots));
    return at;
}

// Each attribute is a pair of bytes, id then value. The function also stores the record's address
// in the staff object at +0xa8, so the caller need not connect it; the return value is for tests
// that change the record later.
std::uint64_t lay_out_staff_attributes(GameWriter& writer, std::uint64_t staff,
                                       std::span<const StaffAttribute> attributes) {
    std::uint64_t record = writer.allocate(16);
    write_elements(writer, record, attributes.size(), 2, [&](std::uint64_t entry, std::size_t i) {
        writer.write_u8(entry, attributes[i].id);
        writer.write_u8(entry + 1, attributes[i].value);
    });
    writer.write_u64(staff + 0xa8, record);
    return record;
}

void write_g1_nationality_fields(GameWriter& writer, const G1Person& person,
                                 const G1NationalityFields& fields) {
    // The word at VB2 + 0x10c ends at O + 0x60e. lay_out_g1_person therefore allocates its larger
    // block when nationality fields or a candidate are given; a plain person's block is too short
    // for a later call of this function.
    writer.write_u16(person.person + 0x260, static_cast<std::uint16_t>(fields.value_260));
    writer.write_u16(person.person + 0x262, static_cast<std::uint16_t>(fields.value_262));
    const std::uint64_t q = person.vbase2;
    writer.write_u8(q + 0x48, fields.byte_48);
    writer.write_u8(q + 0x4a, fields.byte_4a);
    writer.write_u64(q + 0x58, fields.object_58);
    writer.write_u16(q + 0x10c, fields.value_10c);
}

std::uint64_t lay_out_g1_level_nation(GameWriter& writer, const G1LevelNationLayout& nation) {
    // The entries start at +0x108, and eight of them fill the space up to +0x148. Unlike
    // lay_out_g1_nation, this layout has a fixed size and keeps its object at +0x170 and its level
    // at +0x1ec, behind the entries.
    if (nation.entries.size() > 8) PANIC("a nation's ninth entry lies past +0x148");
    const std::uint64_t object = lay_out_object(writer, 0x1f0, 0, nation.id);
    writer.write_u8(object + 0xb9, nation.byte_b9);
    writer.write_u64(object + 0xf0, nation.continent);
    writer.write_u64(object + 0xf8, nation.parent);
    for (std::size_t i = 0; i < nation.entries.size(); ++i)
        writer.write_u64(object + 0x108 + 8 * i, nation.entries[i]);
    writer.write_u64(object + 0x170, nation.object_170);
    writer.write_u8(object + 0x1ec, nation.level);
    return object;
}

std::uint64_t lay_out_g1_reputed_competition(GameWriter& writer, std::uint32_t id, std::int16_t reputation) {
    const std::uint64_t object = lay_out_g1_competition(writer, {.id = id});
    writer.write_u16(object + 0x188, static_cast<std::uint16_t>(reputation));
    return object;
}

// The smallest club that a walk over links can visit: it has flags and a link list that is empty
// but has valid bounds, so the walk ends here instead of reading a null list.
std::uint64_t lay_out_linked_club(GameWriter& writer, std::uint8_t flags_163) {
    const std::uint64_t club = writer.allocate(0x170);
    writer.write_u8(club + 0x163, flags_163);
    write_g1_club_links(writer, club, {});
    return club;
}

void lay_out_club_switch_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               std::span<const std::uint64_t> targets) {
    lay_out_g1_jump_table(writer, module_base, rvas, CLUB_SWITCH_TABLE, targets);
}

// Produces a pattern that mixes the three cases over 204 entries. The test for 17 comes first:
// entry 0 is true, 1 false, 16 the other case, and 33, although divisible by 3, is the other case
// too. The array is filled on the first call and kept, so the span stays valid.
std::span<const std::uint64_t> club_switch_table_targets() {
    static const std::array<std::uint64_t, 204> targets = [] {
        std::array<std::uint64_t, 204> laid{};
        for (std::size_t i = 0; i < laid.size(); ++i)
            laid[i] = i % 17 == 16 ? CLUB_SWITCH_OTHER_CASE
                      : i % 3 == 0 ? CLUB_SWITCH_TRUE_CASE
                                   : CLUB_SWITCH_FALSE_CASE;
        return laid;
    }();
    return targets;
}

void lay_out_switch_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas) {
    lay_out_club_switch_table(writer, module_base, rvas, club_switch_table_targets());
}

// Only the kind function can be chosen; the state, end date and flag slots hold fixed functions,
// and the bytes and date written below are there for such functions to read. The table reaches to
// slot 0x120.
std::uint64_t lay_out_hook_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const HookContractLayout& contract) {
    const std::uint64_t table =
        lay_out_vtable(writer, module_base, rvas,
                       {{0x88, contract.kind_rva}, {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0x120, 0x319b20}});
    const std::uint64_t laid = lay_out_object(writer, 0xd0, table);
    writer.write_u64(laid + 0x18, contract.team);
    writer.write_u64(laid + 0x30, contract.ring);
    writer.write_u8(laid + 0x2a, contract.byte_2a);
    writer.write_u8(laid + 0x2b, contract.byte_2b);
    write_date(writer, laid + 0x48, contract.end);
    writer.write_u8(laid + 0x57, contract.byte_57);
    writer.write_u8(laid + 0xc3, contract.byte_c3);
    return laid;
}

// The last four fields are packed without gaps: a 4-byte date at +0x7d0, its 2-byte check at
// +0x7d4, the second date at +0x7d6 and its check at +0x7da. The second date is thus not aligned
// to four bytes, and widening one field would run into the next.
std::uint64_t lay_out_competition_object(GameWriter& writer, const CompetitionObjectLayout& object) {
    const std::uint64_t address = writer.allocate(0x800);
    write_pointer_elements(writer, address + 0xc0, object.children);
    writer.write_u64(address + 0x1c0, object.pair_1c0);
    writer.write_u64(address + 0x1c8, object.pair_1c8);
    writer.write_u16(address + 0x398, object.stamp);
    writer.write_u16(address + 0x39e, static_cast<std::uint16_t>(object.marker));
    writer.write_u8(address + 0x4a2, object.flag_4a2);
    writer.write_u64(address + 0x4f8, object.season);
    writer.write_u32(address + 0x7d0, object.date);
    writer.write_u16(address + 0x7d4, object.check);
    writer.write_u32(address + 0x7d6, object.sub_date);
    writer.write_u16(address + 0x7da, object.sub_check);
    return address;
}

std::uint64_t lay_out_season_record(GameWriter& writer, std::uint32_t date_78, std::uint32_t date_7c) {
    const std::uint64_t record = writer.allocate(0x80);
    writer.write_u32(record + 0x78, date_78);
    writer.write_u32(record + 0x7c, date_7c);
    return record;
}

std::uint64_t lay_out_g1_event(GameWriter& writer, const G1EventLayout& event) {
    std::uint64_t laid = writer.allocate(0x58);
    writer.write_u64(laid + 0x10, event.object);
    write_date(writer, laid + 0x38, event.date);
    writer.write_u16(laid + 0x4e, event.code);
    writer.write_u8(laid + 0x53, event.flagged);
    writer.write_u8(laid + 0x56, event.kind);
    return laid;
}

// Replaces the person's event list, whose pointer lies at VB2 + 0xb0. The person must already have
// been laid out, and a second call drops the first list rather than extending it.
void write_g1_event_vector(GameWriter& writer, const G1Person& person,
                           std::span<const std::uint64_t> events) {
    writer.write_u64(person.vbase2 + 0xb0, lay_out_pointer_vector(writer, events));
}

// The targets stand in the order of the table's entries, which is not the order of their
// addresses. All five are in the candidate-offer function list, so lay_out_g1_jump_table can map
// them for the translated build.
std::span<const std::uint64_t> event_jump_table_targets() {
    static constexpr std::array<std::uint64_t, 5> targets = {0x3765200, 0x3765298, 0x37652c3, 0x37651be,
                                                             0x376526d};
    return targets;
}

std::uint64_t lay_out_g1_negotiation(GameWriter& writer, std::uint64_t link) {
    std::uint64_t item = writer.allocate(0x20);
    writer.write_u64(item + 0x10, link);
    return item;
}

// The negotiations are an in-place list at +0x90, and the manager becomes known through the global
// 0x580fc30. A second call replaces the manager in that global.
std::uint64_t lay_out_g1_contract_manager(GameWriter& writer, std::uint64_t module_base,
                                          const BuildRvas& rvas,
                                          std::span<const std::uint64_t> negotiations) {
    std::uint64_t manager = writer.allocate(0xa0);
    write_pointer_elements(writer, manager + 0x90, negotiations);
    write_global_u64(writer, module_base, rvas, 0x580fc30, manager);
    return manager;
}

std::uint64_t lay_out_g1_competition_entry(GameWriter& writer, std::uint64_t competition, std::uint8_t index,
                                           std::int8_t standing) {
    // The table is made just long enough for the chosen index: index 0 needs 0x110 bytes, index 3
    // needs 0x128. The index is widened before 1 is added. Only the chosen entry is written, and
    // the competition gets both the table and the index, so a reader that follows them arrives at
    // the returned entry.
    const std::uint64_t table = writer.allocate(0x108 + 8 * (std::uint64_t{index} + 1));
    const std::uint64_t entry = writer.allocate(0x570);
    writer.write_u8(entry + 0x566, static_cast<std::uint8_t>(standing));
    writer.write_u64(table + 0x108 + 8 * std::uint64_t{index}, entry);
    writer.write_u64(competition + 0x60, table);
    writer.write_u8(competition + 0xf9, index);
    return entry;
}

// Changes one entry of the club switch table after the table has been laid out. With
// `untranslated` set, the target is taken as it stands: in the translated build 0x109f334 then
// leads to 0x109f334 and not to 0x119f334, where the build has that case. In the reference build
// the flag makes no difference.
void write_hook_twin_switch_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  std::size_t index, std::uint64_t target, bool untranslated) {
    const std::uint64_t table = rvas(CLUB_SWITCH_TABLE);
    const std::uint64_t build_target = untranslated ? target : rvas(target);
    write_i32(writer, module_base + table + 4 * index, static_cast<std::int64_t>(build_target - table));
}

std::uint64_t lay_out_hook_twin_end_contract(GameWriter& writer, std::uint64_t module_base,
                                             const BuildRvas& rvas, const HookTwinEndContract& contract) {
    const std::uint64_t object = lay_out_object(
        writer, 0x100, lay_out_vtable(writer, module_base, rvas, {{0xe8, contract.end_date_rva}}));
    writer.write_u8(object + 0x2b, contract.byte_2b);
    write_date(writer, object + 0x48, contract.end);
    return object;
}

// Wraps the leaf in `links` parent objects, each with the previous one as its single child, and
// returns the outermost. With links 2 the result leads to a second object and that one to the
// leaf; with 0 it is the leaf itself. The template's own children are replaced, its other fields
// are repeated in each parent.
std::uint64_t lay_out_hook_twin_child_chain(GameWriter& writer, std::uint64_t leaf, int links,
                                            const CompetitionObjectLayout& link) {
    std::uint64_t top = leaf;
    for (int i = 0; i < links; ++i) {
        CompetitionObjectLayout above = link;
        above.children = {top};
        top = lay_out_competition_object(writer, above);
    }
    return top;
}

// Without a value the word at +0x98 is left as allocated and no object is made, so the two cases,
// no object and an object with the value 0, can be told apart.
std::uint64_t lay_out_hook_twin_value_team(GameWriter& writer, const G1TeamLayout& team,
                                           std::optional<std::int16_t> object_value) {
    const std::uint64_t laid = lay_out_g1_team(writer, team);
    if (object_value) {
        const std::uint64_t object = writer.allocate(0x190);
        writer.write_u16(object + 0x188, static_cast<std::uint16_t>(*object_value));
        writer.write_u64(laid + 0x98, object);
    }
    return laid;
}

std::uint64_t lay_out_hook_twin_finance(GameWriter& writer, std::uint8_t kind) {
    const std::uint64_t record = writer.allocate(0x40);
    writer.write_u8(record + 0x34, kind);
    return record;
}

// Run-time type records, club chains, contract slots, block chains and sorted rows.

namespace {
namespace type_records {

// A record's 32-bit RVA from the module base; a record beyond the reach of one panics.
std::uint32_t module_rva(std::uint64_t module_base, std::uint64_t address) {
    // The lower bound is tested first, because the unsigned difference of an address below the
    // module would wrap to a huge number. The records come from the writer's allocator, so the
    // writer has to hand out memory above the module and within 4 GiB of it.
    if (address < module_base || address - module_base > 0xffffffff)
        PANIC("record at {:#x} lies beyond 4 GiB of the module at {:#x}", address, module_base);
    return static_cast<std::uint32_t>(address - module_base);
}

std::uint32_t type_rva(const BuildRvas& rvas, std::uint64_t reference_rva) {
    // The limit applies to the mapped RVA, the one that is stored. Type descriptors lie in the
    // module, so they are named by RVA and not by address as the allocated records are.
    const std::uint64_t rva = rvas(reference_rva);
    if (rva > 0xffffffff) PANIC("type descriptor RVA {:#x} does not fit 32 bits", rva);
    return static_cast<std::uint32_t>(rva);
}

} // namespace type_records
} // namespace

// Builds the run-time type records of the Microsoft x64 layout from the inside out: base class
// descriptors, the array of their RVAs, the class hierarchy and last the complete object locator.
// Each record stores the RVA of the one made before it, so the order cannot be changed. The
// locator's address is what lay_out_rtti_vtable needs.
RttiRecords lay_out_rtti_records(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const RttiClassLayout& layout) {
    using type_records::module_rva;
    RttiRecords records;
    for (const RttiBaseClassLayout& base : layout.bases) {
        const std::uint64_t descriptor = writer.allocate(0x1c);
        writer.write_u32(descriptor, type_records::type_rva(rvas, base.type_rva));
        writer.write_u32(descriptor + 0x4, base.contained_bases);
        writer.write_u32(descriptor + 0x8, static_cast<std::uint32_t>(base.member_displacement));
        writer.write_u32(descriptor + 0xc, static_cast<std::uint32_t>(base.vbtable_displacement));
        writer.write_u32(descriptor + 0x10, static_cast<std::uint32_t>(base.vbtable_entry));
        writer.write_u32(descriptor + 0x14, base.attributes);
        records.descriptors.push_back(descriptor);
    }
    // Space for one entry is kept even without bases, so that the hierarchy can point at an array
    // of its own.
    records.base_array = writer.allocate(4 * std::max<std::uint64_t>(records.descriptors.size(), 1));
    for (std::size_t i = 0; i < records.descriptors.size(); ++i)
        writer.write_u32(records.base_array + 4 * i, module_rva(module_base, records.descriptors[i]));
    records.hierarchy = writer.allocate(0x10);
    writer.write_u32(records.hierarchy + 0x4, layout.hierarchy_attributes);
    // A count given in the layout is stored even when it differs from the number of bases written,
    // which lets a test describe a hierarchy whose count does not match its array. Without one the
    // real number is used.
    writer.write_u32(records.hierarchy + 0x8,
                     layout.count.value_or(static_cast<std::uint32_t>(layout.bases.size())));
    writer.write_u32(records.hierarchy + 0xc, module_rva(module_base, records.base_array));
    records.locator = writer.allocate(0x18);
    writer.write_u32(records.locator, layout.signature);
    writer.write_u32(records.locator + 0x4, layout.offset);
    writer.write_u32(records.locator + 0x8, layout.constructor_displacement);
    // With type RVA 0 the locator's type field stays as it was allocated, and the mapping is not
    // asked for 0.
    if (layout.type_rva != 0)
        writer.write_u32(records.locator + 0xc, type_records::type_rva(rvas, layout.type_rva));
    writer.write_u32(records.locator + 0x10, module_rva(module_base, records.hierarchy));
    // The locator holds its own RVA, from which a reader can find the module base: the locator's
    // address minus this number.
    writer.write_u32(records.locator + 0x14, module_rva(module_base, records.locator));
    return records;
}

// The pointer to the locator lies 8 bytes before the first slot, so the returned address is 8 past
// the start of the allocation. Apart from that the table follows lay_out_vtable: it ends after the
// highest slot, and a slot with RVA 0 is not written.
std::uint64_t lay_out_rtti_vtable(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  std::uint64_t locator,
                                  const std::map<std::uint64_t, std::uint64_t>& slots) {
    const std::uint64_t size = slots.empty() ? 8 : slots.rbegin()->first + 8;
    const std::uint64_t table = writer.allocate(8 + size) + 8;
    writer.write_u64(table - 8, locator);
    for (const auto& [slot, rva] : slots)
        if (rva != 0) writer.write_u64(table + slot, module_base + rvas(rva));
    return table;
}

// Makes clubs with the ids 1, 2, 3 and so on, each linked to the next. The clubs are all created
// before the first link, because a link needs the address of the club that follows. With no clubs
// the result is empty.
std::vector<std::uint64_t> lay_out_g1_club_chain(GameWriter& writer, const G1ClubChainLayout& chain) {
    std::vector<std::uint64_t> clubs;
    for (std::size_t i = 0; i < chain.clubs; ++i)
        clubs.push_back(lay_out_g1_club(writer, G1ClubLayout{.id = static_cast<std::uint32_t>(i + 1)}));
    for (std::size_t i = 0; i < clubs.size(); ++i) {
        const bool last = i + 1 == clubs.size();
        // In an open chain the last club gets an empty link list, where a walk ends. In a closed
        // chain it falls through and is linked to the first club, so three clubs lead 1, 2, 3, 1
        // and a single club leads to itself.
        if (last && !chain.closed) {
            write_g1_club_links(writer, clubs[i], {});
            continue;
        }
        const std::uint64_t link = lay_out_club_link(
            writer, {.target = clubs[last ? 0 : i + 1], .owner = clubs[i], .type = chain.type});
        const std::array<std::uint64_t, 1> links{link};
        write_g1_club_links(writer, clubs[i], links);
    }
    return clubs;
}

void write_g1_club_flags(GameWriter& writer, std::uint64_t club, std::uint8_t byte_ba,
                         std::uint8_t byte_163) {
    writer.write_u8(club + 0xba, byte_ba);
    writer.write_u8(club + 0x163, byte_163);
}

std::uint64_t lay_out_g1_contract_slots(GameWriter& writer, const std::array<std::uint64_t, 4>& contracts) {
    const std::uint64_t slots = writer.allocate(0x20);
    for (std::size_t i = 0; i < contracts.size(); ++i)
        writer.write_u64(slots + 8 * i, contracts[i]);
    return slots;
}

// Chains blocks through the pointer at +0x68 and gives each the bounds of an array with the wanted
// number of 8-byte elements. For the counts 2, 0 and 3 the bounds lie 16, 0 and 24 bytes apart.
// The elements themselves and the last block's link are not written. Without counts the result is
// 0.
std::uint64_t lay_out_g1_block_chain(GameWriter& writer, std::span<const std::uint64_t> element_counts) {
    std::uint64_t first = 0;
    std::uint64_t previous = 0;
    for (std::uint64_t count : element_counts) {
        const std::uint64_t block = writer.allocate(0x70);
        // An empty block's begin and end are its own address: any non-null pointer does.
        const std::uint64_t begin = count == 0 ? block : writer.allocate(8 * count);
        writer.write_u64(block + 0x8, begin);
        writer.write_u64(block + 0x10, begin + 8 * count);
        // A block is linked from its predecessor once it exists, so the chain follows the order of
        // the counts.
        if (previous != 0) writer.write_u64(previous + 0x68, block);
        if (first == 0) first = block;
        previous = block;
    }
    return first;
}

// The keys are written in the order given; nothing is sorted here, so the caller has to pass them
// in the order the searching routine expects. A row is row_size bytes long and starts with its
// 4-byte key; the remaining bytes are not written.
G1SortedRows lay_out_g1_sorted_rows(GameWriter& writer, std::span<const std::int32_t> keys,
                                    std::uint32_t row_size) {
    if (row_size < 4) PANIC("a row of {} bytes cannot hold its key", row_size);
    G1SortedRows rows;
    rows.first = writer.allocate(std::max<std::uint64_t>(keys.size(), 1) * row_size);
    // `last` is the address just past the final row. Without keys it equals `first`, although
    // space for one row is still allocated so that `first` is an address of its own.
    rows.last = rows.first + keys.size() * std::uint64_t{row_size};
    for (std::size_t i = 0; i < keys.size(); ++i)
        writer.write_u32(rows.first + i * row_size, static_cast<std::uint32_t>(keys[i]));
    return rows;
}

KnownClassObject lay_out_known_class_object(GameWriter& writer, std::uint64_t module_base,
                                            const BuildRvas& rvas, const KnownClassObjectLayout& layout) {
    // One block holds the object; the vtordisp and the table's place move within it.
    if (layout.vtordisp <= -0x400 || layout.vtordisp > 0x400)
        PANIC("vtordisp {} is outside the known-class layout's range", layout.vtordisp);
    KnownClassObject laid;
    const std::uint64_t block = writer.allocate(0x3000);
    // Picks the page boundary that lies between 0x1000 and 0x1fff bytes into the block: a block at
    // 0x10010 gives 0x12000. That leaves at least 0x1000 bytes on both sides of the sub-object for
    // the shifted parts.
    laid.sub_object = (block + 0x1fff) & ~std::uint64_t{0xfff};
    // The vtordisp is subtracted, so a positive one puts the adjusted address below the
    // sub-object: 0x10 gives sub-object - 0x10. The same number goes into the four bytes before
    // the sub-object, where a reader finds it.
    laid.adjusted = laid.sub_object - static_cast<std::uint64_t>(std::int64_t{layout.vtordisp});
    write_i32(writer, laid.sub_object - 4, layout.vtordisp);
    laid.vtable = lay_out_vtable(writer, module_base, rvas, layout.slots);
    writer.write_u64(laid.sub_object, laid.vtable);
    // With table_below 0 the object has no virtual-base table, and the returned `table` keeps its
    // default. Otherwise the pointer lies that many bytes below the adjusted address, and the
    // wanted displacement is the entry at byte 8.
    if (layout.table_below != 0) {
        laid.table = lay_out_vbtable(writer, 0, layout.displacement);
        writer.write_u64(laid.adjusted - layout.table_below, laid.table);
    }
    return laid;
}

// A club whose two slots are chosen and whose role list hangs on the block at +0xb0, in that
// block's word at +0x48. The block takes the place of the club's history.
std::uint64_t lay_out_staff_club(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const StaffClubLayout& club) {
    const std::uint64_t vtable =
        lay_out_vtable(writer, module_base, rvas, {{0xf0, club.slot_f0}, {0x148, club.slot_148}});
    const std::uint64_t roles = writer.allocate(0x50);
    writer.write_u64(roles + 0x48, club.role_list);
    const std::uint64_t object = lay_out_g1_club(writer, {.vtable = vtable,
                                                          .teams = club.teams,
                                                          .history = roles,
                                                          .byte_ba = club.byte_ba,
                                                          .byte_163 = club.byte_163});
    std::vector<std::uint64_t> links;
    // The links can only be made once the club exists, since a link without an owner gets this
    // club's address. The loop works on copies, so the caller's layout keeps its 0.
    for (ClubLinkLayout link : club.links) {
        if (link.owner == 0) link.owner = object;
        links.push_back(lay_out_club_link(writer, link));
    }
    write_g1_club_links(writer, object, links);
    return object;
}

// The holder leads to the second object through +0xb0. A competition id or record kind that is not
// given leaves the pointer at +0x120 or +0x370 as allocated, which is different from a competition
// with id 0.
TeamGate lay_out_team_gate(GameWriter& writer, const TeamGateLayout& gate) {
    TeamGate laid{.holder = writer.allocate(0xb8), .x = writer.allocate(0x500)};
    writer.write_u64(laid.holder + 0xb0, laid.x);
    if (gate.competition_id) {
        const std::uint64_t competition = writer.allocate(0x10);
        write_i32(writer, competition + 0xc, *gate.competition_id);
        writer.write_u64(laid.x + 0x120, competition);
    }
    writer.write_u32(laid.x + 0x34, gate.flags_34);
    writer.write_u8(laid.x + 0x4a8, gate.byte_4a8);
    writer.write_u64(laid.x + 0x4f8, gate.object_4f8);
    if (gate.record_kind) {
        const std::uint64_t record = writer.allocate(0x230);
        writer.write_u8(record + 0x22c, *gate.record_kind);
        writer.write_u64(laid.x + 0x370, record);
    }
    writer.write_u16(laid.x + 0x39e, gate.marker_39e);
    writer.write_u8(laid.x + 0x3a6, gate.byte_3a6);
    return laid;
}

void lay_out_role_holder_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                std::span<const std::uint8_t> parent_jobs, std::uint64_t senior_case) {
    // One entry for each job from 110 to 190, stored at job - 110, which makes 81. They start out
    // on one case, and the listed jobs are switched to the other: job 113 changes entry 3.
    std::vector<std::uint64_t> jobs(81, 0x3381e9f);
    for (std::uint8_t job : parent_jobs) {
        if (job < 110 || job > 190) PANIC("job {} has no entry in the parent-list switch", job);
        jobs[job - 110] = 0x3381e9d;
    }
    lay_out_g1_jump_table(writer, module_base, rvas, 0x4fffdd0, jobs);
    // Only the first entry of the second table is written, with the case the caller chose.
    const std::array<std::uint64_t, 1> senior{senior_case};
    lay_out_g1_jump_table(writer, module_base, rvas, 0x4de20b4, senior);
}

std::uint64_t lay_out_ring_item(GameWriter& writer, const RingItemLayout& item) {
    const std::uint64_t object = writer.allocate(0x20);
    write_date(writer, object + 4, item.date);
    writer.write_u16(object + 0x14, item.code);
    writer.write_u8(object + 0x18, static_cast<std::uint8_t>(item.grade));
    writer.write_u8(object + 0x19, item.type);
    return object;
}

// Fills a ring so that a backwards walk from its last occupied slot meets the items in the given
// order. The remaining slots are passed as 0 and written as null pointers, and the count is the
// number of items.
std::uint64_t lay_out_walked_ring(GameWriter& writer, std::uint8_t head,
                                  std::span<const std::uint64_t> walked) {
    if (walked.size() > 10 || head > 9) PANIC("a walked ring holds ten items from a head of slot 0 to 9");
    std::array<std::uint64_t, 10> slots{};
    const std::size_t count = walked.size();
    // The first item goes to the slot farthest from the head, the last one to the head itself,
    // wrapping after slot 9. With head 8 and three items, they land in the slots 0, 9 and 8.
    for (std::size_t k = 0; k < count; ++k)
        slots[(head + count - 1 - k) % 10] = walked[k];
    return lay_out_g1_history_ring(writer, static_cast<std::uint8_t>(count), head, slots);
}

// The table has only the kind slot and the slots 0xf8 and 0x120, but it reaches to the last of
// them. Slots between are unwritten, so a routine that calls another one needs a different
// contract layout.
std::uint64_t lay_out_grade_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const GradeContractLayout& contract) {
    const std::uint64_t object = writer.allocate(0x100);
    writer.write_u64(object, lay_out_vtable(writer, module_base, rvas,
                                            {{0x88, contract.kind_rva},
                                             {0xf8, contract.slot_f8_rva},
                                             {0x120, contract.slot_120_rva}}));
    writer.write_u64(object + 0x8, contract.person);
    writer.write_u64(object + 0x10, contract.team);
    writer.write_u8(object + 0x28, contract.flags_28);
    writer.write_u64(object + 0x30, contract.ring);
    writer.write_u8(object + 0x54, contract.type_54);
    writer.write_u8(object + 0x57, contract.flags_57);
    writer.write_u8(object + 0x5b, static_cast<std::uint8_t>(contract.byte_5b));
    writer.write_u8(object + 0x5c, static_cast<std::uint8_t>(contract.byte_5c));
    return object;
}

// Only the first byte's RVA is mapped and the index added afterwards, because the table is listed
// by its start alone. Mapping each byte's own RVA would leave all but the first at the reference
// place in the translated build.
void write_grade_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                       std::span<const std::uint8_t, 22> grades) {
    for (std::size_t i = 0; i < grades.size(); ++i)
        writer.write_u8(module_base + rvas(0x5046294) + i, grades[i]);
}

std::uint64_t lay_out_grade_team(GameWriter& writer, const GradeTeamLayout& team) {
    const std::uint64_t object = writer.allocate(0x100);
    writer.write_u8(object + 0x2f, team.byte_2f);
    writer.write_u64(object + 0x30, team.club);
    writer.write_u64(object + 0x50, team.competition_50);
    writer.write_u64(object + 0x58, team.competition_58);
    writer.write_u64(object + 0x98, team.competition_98);
    writer.write_u64(object + 0xa0, team.holder_a0);
    return object;
}

// The words at +0x60 and +0xf9 are also set by lay_out_g1_competition_entry, which builds a table
// to go with them; called on this object afterwards, it replaces the list and index given here.
std::uint64_t lay_out_grade_competition(GameWriter& writer, const GradeCompetitionLayout& competition) {
    const std::uint64_t object = writer.allocate(0x200);
    writer.write_u32(object + 0xc, competition.id);
    writer.write_u64(object + 0x60, competition.list_60);
    writer.write_u64(object + 0xb0, competition.season);
    writer.write_u8(object + 0xf8, competition.type);
    writer.write_u8(object + 0xf9, competition.index);
    writer.write_u16(object + 0x188, static_cast<std::uint16_t>(competition.reputation));
    return object;
}

std::uint64_t lay_out_loan_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const LoanContractLayout& loan) {
    const std::uint64_t object = writer.allocate(0x80);
    writer.write_u64(
        object, lay_out_vtable(writer, module_base, rvas, {{0x88, loan.kind_rva}, {0xe0, loan.slot_e0_rva}}));
    writer.write_u64(object + 0x10, loan.team);
    writer.write_u16(object + 0x44, loan.day);
    writer.write_u16(object + 0x46, loan.year);
    writer.write_u8(object + 0x5a, static_cast<std::uint8_t>(loan.byte_5a));
    return object;
}

// Uses the same global, 0x580ff30, and the same vector place, +8, as lay_out_g1_offer_singleton,
// but gives the table no function table. An image holds the one that was laid out last.
std::uint64_t lay_out_shared_entry_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> entries) {
    const std::uint64_t table = writer.allocate(0x20);
    write_pointer_elements(writer, table + 0x8, entries);
    write_global_u64(writer, module_base, rvas, 0x580ff30, table);
    return table;
}

// With record class 0 the entry has no function table, and its first word stays as allocated; such
// an entry cannot be asked for its class. Otherwise the class is the function in slot 0x70.
std::uint64_t lay_out_shared_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                   const SharedEntryLayout& entry) {
    const std::uint64_t vtable =
        entry.record_class == 0 ? 0 : lay_out_vtable(writer, module_base, rvas, {{0x70, entry.record_class}});
    const std::uint64_t laid = lay_out_object(writer, 0x90, vtable);
    write_i32(writer, laid + 0x8, entry.references);
    writer.write_u8(laid + 0x8d, entry.type);
    return laid;
}

// An absent type becomes a null pointer that keeps its place in the list, so a test can put gaps
// between items. An item with a type carries it in the byte at +5.
std::uint64_t lay_out_person_item_list(GameWriter& writer,
                                       std::span<const std::optional<std::uint8_t>> types) {
    const std::uint64_t list = writer.allocate(0x28);
    std::vector<std::uint64_t> items;
    for (const std::optional<std::uint8_t>& type : types) {
        if (!type) {
            items.push_back(0);
            continue;
        }
        const std::uint64_t item = lay_out_object(writer, 0x10);
        writer.write_u8(item + 5, *type);
        items.push_back(item);
    }
    write_pointer_elements(writer, list + 0x18, items);
    return list;
}

// The caller supplies the whole set of slots; unlike the other contract layouts this one adds no
// default. With an empty map the contract still gets a table, but one of 8 bytes without a written
// entry.
std::uint64_t lay_out_relation_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        const RelationContractLayout& contract) {
    const std::uint64_t object =
        lay_out_object(writer, 0xd0, lay_out_vtable(writer, module_base, rvas, contract.slots));
    writer.write_u64(object + 0x8, contract.person);
    writer.write_u64(object + 0x10, contract.team);
    writer.write_u8(object + 0x2b, contract.flags_2b);
    write_date(writer, object + 0x48, contract.date);
    writer.write_u8(object + 0x54, contract.kind_54);
    writer.write_u8(object + 0x57, contract.flags_57);
    writer.write_u8(object + 0x5b, static_cast<std::uint8_t>(contract.byte_5b));
    writer.write_u8(object + 0x5c, static_cast<std::uint8_t>(contract.byte_5c));
    writer.write_u8(object + 0xc3, contract.byte_c3);
    return object;
}

void write_person_260(GameWriter& writer, const G1Person& person, std::int16_t value) {
    writer.write_u16(person.person + 0x260, static_cast<std::uint16_t>(value));
}

// The record's kind is the function in slot 0x70, the slot that lay_out_shared_entry and
// lay_out_g1_offer use for their classes as well.
std::uint64_t lay_out_club_record(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                  const ClubRecordLayout& record) {
    const std::uint64_t object =
        lay_out_object(writer, 0x90, lay_out_vtable(writer, module_base, rvas, {{0x70, record.kind_rva}}));
    writer.write_u64(object + 0x38, record.person);
    writer.write_u64(object + 0x40, record.team);
    writer.write_u64(object + 0x50, record.lazy_value);
    writer.write_u8(object + 0x85, record.byte_85);
    writer.write_u8(object + 0x8e, record.byte_8e);
    return object;
}

std::uint64_t lay_out_club_record_table(GameWriter& writer, std::span<const std::uint64_t> records) {
    const std::uint64_t holder = writer.allocate(0x18);
    write_elements(writer, holder + 8, records.size(), 8,
                   [&](std::uint64_t at, std::size_t i) { writer.write_u64(at, records[i]); });
    return holder;
}

// Tells apart two empty cases: no numbers at all stores a null index pointer, while an empty span
// stores a record whose begin equals its end. The settings block goes into the club's +0x100, the
// word that lay_out_g1_club fills with its idn, and the return value is the index, not the
// settings.
std::uint64_t write_club_record_index(GameWriter& writer, std::uint64_t club,
                                      std::optional<std::span<const std::int32_t>> numbers) {
    const std::uint64_t settings = writer.allocate(0x28);
    const std::uint64_t index = numbers ? lay_out_index_vector(writer, *numbers) : 0;
    writer.write_u64(settings + 0x20, index);
    writer.write_u64(club + 0x100, settings);
    return index;
}

std::uint64_t lay_out_record_person(GameWriter& writer, std::int32_t id) {
    return lay_out_object(writer, 0x20, 0, static_cast<std::uint32_t>(id));
}

// Connects a team to a human manager. With vtordisp 0x10 the base V is human + 0x450; a reader
// takes the vtordisp from V - 4 and returns to the human manager by subtracting it and 0x440. A
// team given by the caller is reused, otherwise a new one is made.
HumanManagerTeam lay_out_human_manager_team(GameWriter& writer, std::uint64_t module_base,
                                            const BuildRvas& rvas, const HumanManagerTeamLayout& team) {
    HumanManagerTeam laid;
    laid.team = team.team != 0 ? team.team : lay_out_object(writer, 0x100);
    writer.write_u8(laid.team + 0x28, team.byte_28);
    // Without a manager the team's pointer at +0x80 is not written, and the other addresses in the
    // result keep their defaults. A reused team thus keeps the manager it already had.
    if (!team.with_manager) return laid;
    // The human manager's block: V lies 0x440 past its start plus the vtordisp.
    laid.human = writer.allocate(0x800);
    laid.base = laid.human + 0x440 + static_cast<std::uint64_t>(static_cast<std::int64_t>(team.vtordisp));
    write_i32(writer, laid.base - 4, team.vtordisp);
    writer.write_u64(laid.base, lay_out_vtable(writer, module_base, rvas, {{0x6a0, team.getter_rva}}));
    writer.write_u8(laid.human + 0x423, team.byte_423);
    writer.write_u64(laid.human + 0x3b0, team.object_3b0);
    laid.manager = writer.allocate(0x40);
    const std::uint64_t table = writer.allocate(0x10);
    // The manager and the human manager's block are allocated separately, and the entry at byte 4
    // bridges them. The distance may have either sign but has to fit 32 bits.
    write_i32(writer, table + 4, static_cast<std::int64_t>(laid.base - laid.manager));
    writer.write_u64(laid.manager, table);
    writer.write_u64(laid.team + 0x80, laid.manager);
    return laid;
}

// Lays out two things on one history: single entries at +0x148, each with a byte at +0x18, and
// lists at +0xa0, each an object that starts with its own vector of items. The result repeats the
// addresses in the same nesting, so items[1][0] is the first item of the second list.
ManagerHistory lay_out_manager_history(GameWriter& writer, const ManagerHistoryLayout& history) {
    ManagerHistory laid;
    laid.history = writer.allocate(0x160);
    std::vector<std::uint64_t> entries;
    for (std::uint8_t byte_18 : history.entry_bytes) {
        const std::uint64_t entry = writer.allocate(0x20);
        writer.write_u8(entry + 0x18, byte_18);
        entries.push_back(entry);
    }
    write_pointer_elements(writer, laid.history + 0x148, entries);
    for (const ManagerListLayout& list : history.lists) {
        const std::uint64_t object = writer.allocate(0x40);
        writer.write_u8(object + 0x1c, list.byte_1c);
        write_i32(writer, object + 0x38, list.limit);
        std::vector<std::uint64_t> items;
        for (const ManagerListItemLayout& item : list.items) {
            const std::uint64_t laid_item = writer.allocate(0x20);
            writer.write_u32(laid_item, item.id);
            write_i32(writer, laid_item + 4, item.value);
            writer.write_u8(laid_item + 0x18, item.kind);
            items.push_back(laid_item);
        }
        write_pointer_elements(writer, object, items);
        laid.lists.push_back(object);
        // The item addresses are moved into the result only after they have been written to game
        // memory; the vector is empty to rely on afterwards, so these steps must keep their order.
        laid.items.push_back(std::move(items));
    }
    write_pointer_elements(writer, laid.history + 0xa0, laid.lists);
    return laid;
}

std::uint64_t lay_out_manager_person(GameWriter& writer, std::uint64_t person) {
    const std::uint64_t p8 = writer.allocate(0x20);
    const std::uint64_t table = writer.allocate(0x10);
    // The table pointer lies at p8 + 8, and the entry counts from there. With p8 at 0x1000 and the
    // person at 0x3000 it is 0x1ff8, and 0x1008 + 0x1ff8 leads to the person.
    write_i32(writer, table + 4, static_cast<std::int64_t>(person - 8 - p8));
    writer.write_u64(p8 + 8, table);
    return p8;
}

// Builds the chain from a kind to its rules: the table's pointer at +0x38 + 8 * kind, the entry's
// +0x1e0, the holder's +0x78. The table has room for 256 kinds, so a byte cannot reach past it.
// With `holder` false the chain stops at the entry, whose pointer is left as allocated.
std::uint64_t lay_out_rules_table(GameWriter& writer, std::uint8_t kind, std::uint64_t rules, bool holder) {
    const std::uint64_t table = writer.allocate(0x38 + 8 * 256);
    const std::uint64_t entry = writer.allocate(0x1e8);
    writer.write_u64(table + 0x38 + 8ULL * kind, entry);
    if (!holder) return table;
    const std::uint64_t rules_holder = writer.allocate(0x80);
    writer.write_u64(entry + 0x1e0, rules_holder);
    writer.write_u64(rules_holder + 0x78, rules);
    return table;
}

// Fills two separate parts of one table: the rules for each kind from +0x150 on and a list with
// its bounds at +0x50 and +0x58. It is published in the global 0x58262c0, which
// lay_out_date_object uses too, so the later call wins.
std::uint64_t lay_out_default_rules(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const DefaultRulesLayout& layout) {
    const std::uint64_t table = writer.allocate(0x150 + 8 * 256);
    for (std::size_t kind = 0; kind < layout.kind_rules.size(); ++kind)
        writer.write_u64(table + 0x150 + 8 * kind, layout.kind_rules[kind]);
    const std::uint64_t items = writer.allocate(std::max<std::uint64_t>(8 * layout.items.size(), 8));
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        writer.write_u64(items + 8 * i, layout.items[i]);
    writer.write_u64(table + 0x50, items);
    // list_bytes sets the distance between the bounds by itself, apart from the items written. It
    // lets a test give a length that does not match the items, for example one that is no multiple
    // of 8.
    writer.write_u64(table + 0x58, items + layout.list_bytes.value_or(8 * layout.items.size()));
    write_global_u64(writer, module_base, rvas, 0x58262c0, table);
    return table;
}

// The stages are reached in five steps: competition + 0xb0 to the season, season + 0x370 to the
// rounds, rounds + 0x1e0 to a holder and its vector at +0x60 to the stages. The objects are made
// from the stages upwards, so that each pointer has its target.
RulesCompetition lay_out_rules_competition(GameWriter& writer, std::uint64_t module_base,
                                           const BuildRvas& rvas, const RulesCompetitionLayout& layout) {
    RulesCompetition laid;
    laid.competition = lay_out_object(writer, 0x100);
    writer.write_u64(laid.competition + 0x60, layout.pointer_60);
    writer.write_u8(laid.competition + 0xf8, layout.kind_f8);
    // Without a season only the competition's own fields exist: +0xb0 is not written and the
    // result has no stages, so callers must not take the first stage in that case.
    if (!layout.season) return laid;
    for (const RulesStageLayout& stage : layout.stages) {
        const std::uint64_t object = lay_out_object(writer, 0x130);
        writer.write_u64(object + 0xe8, stage.flags);
        writer.write_u64(object + 0xf0, stage.word);
        writer.write_u8(object + 0x125, stage.byte_125);
        // Without a rule list the stage has no holder at +0x70. A given list, even one whose
        // address is 0, makes the holder and stores the address in it, so both missing steps can
        // be tried.
        if (stage.rule_list) {
            const std::uint64_t holder = lay_out_object(writer, 0x20);
            writer.write_u64(holder + 0x18, *stage.rule_list);
            writer.write_u64(object + 0x70, holder);
        }
        laid.stages.push_back(object);
    }
    // With RVA 0 the season gets no function table at all, for routines that do not ask it for its
    // date. Otherwise slot 0xe0 is the only entry.
    const std::uint64_t season_table =
        layout.season_date_rva == 0
            ? 0
            : lay_out_vtable(writer, module_base, rvas, {{0xe0, layout.season_date_rva}});
    laid.season = lay_out_object(writer, 0x500, season_table);
    write_date(writer, laid.season + 0xb8, layout.season_date);
    writer.write_u8(laid.season + 0x31, layout.index);
    writer.write_u8(laid.season + 0x3a6, layout.season_kind);
    const std::uint64_t rounds = lay_out_object(writer, 0x230);
    writer.write_u8(rounds + 0x22c, layout.state_22c);
    const std::uint64_t holder = lay_out_object(writer, 0x70);
    write_pointer_elements(writer, holder + 0x60, laid.stages);
    writer.write_u64(rounds + 0x1e0, holder);
    writer.write_u64(laid.season + 0x370, rounds);
    writer.write_u64(laid.competition + 0xb0, laid.season);
    return laid;
}

// The layout is taken by value, so the added slot does not reach the caller's copy. try_emplace
// keeps a function the caller chose for slot 0x348. With that slot the full-object table is not
// empty, so lay_out_g1_person writes the table pointer at O. The fields below follow the layout
// and replace a candidate's or nationality's values at +0x260 and +0x262.
G1Person lay_out_clause_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                               G1PersonLayout layout, const ClausePersonFields& fields) {
    layout.full_object_slots.try_emplace(0x348, 0x1669020);
    const G1Person laid = lay_out_g1_person(writer, module_base, rvas, layout);
    writer.write_u16(laid.person + 0x260, static_cast<std::uint16_t>(fields.value_260));
    writer.write_u16(laid.person + 0x262, static_cast<std::uint16_t>(fields.value_262));
    writer.write_u8(laid.person + 0x150, fields.byte_150);
    writer.write_u8(laid.sub_object + 0x18, fields.flags);
    return laid;
}

namespace {
namespace rules_entry_layout {

// The items are 20 bytes apart and only the kind at +0xc is written, so three kinds take 60 bytes.
// Two layouts place this record inside an object and one hands it out alone, hence the separate
// helper.
void write_kind_items(GameWriter& writer, std::uint64_t record, std::span<const std::uint8_t> kinds) {
    write_elements(writer, record, kinds.size(), 20,
                   [&](std::uint64_t item, std::size_t i) { writer.write_u8(item + 0xc, kinds[i]); });
}

} // namespace rules_entry_layout
} // namespace

std::uint64_t lay_out_kind_items(GameWriter& writer, std::span<const std::uint8_t> kinds) {
    const std::uint64_t record = writer.allocate(0x10);
    rules_entry_layout::write_kind_items(writer, record, kinds);
    return record;
}

// The parent's address is stored at +0x7a0, so a line of objects is built starting with the
// topmost, which gets 0.
std::uint64_t lay_out_inherited_items(GameWriter& writer, std::span<const std::uint8_t> kinds,
                                      std::uint64_t parent) {
    const std::uint64_t object = writer.allocate(0x7a8);
    rules_entry_layout::write_kind_items(writer, object + 0x108, kinds);
    writer.write_u64(object + 0x7a0, parent);
    return object;
}

// The parts are nested: with_b has an effect only together with with_a, since the second block
// hangs on the first. The nation sits at the end of that chain, object + 0x1a0, then +0x1e8, then
// +0x18. Where a part is left out, the pointer to it stays as allocated.
std::uint64_t lay_out_entry_rules(GameWriter& writer, const EntryRulesLayout& rules) {
    const std::uint64_t object = writer.allocate(0x1f8);
    rules_entry_layout::write_kind_items(writer, object + 0x30, rules.item_kinds);
    writer.write_u8(object + 0x1f1, rules.byte_1f1);
    if (!rules.with_a) return object;
    const std::uint64_t a = writer.allocate(0x230);
    writer.write_u64(object + 0x1a0, a);
    writer.write_u8(a + 0x22e, rules.index_22e);
    if (!rules.with_b) return object;
    const std::uint64_t b = writer.allocate(0x20);
    writer.write_u64(a + 0x1e8, b);
    writer.write_u64(b + 0x18, rules.nation);
    return object;
}

// ---- Staff selection ----

namespace {
namespace staff_layout {

// Where a staff member's parts lie in his block: W at its start, S and VB2 above it.
constexpr std::uint64_t STAFF_BLOCK = 0x800;
// Both distances are used twice: to place the parts and as the entries at bytes 4 and 8 of the
// virtual-base table at W. The table pointer is at W itself, so no correction is needed.
constexpr std::uint64_t SUB_OBJECT_AT = 0x480;
constexpr std::uint64_t VBASE2_AT = 0x600;

// The S slots of each class: the contract holder (0x3b8), the staff class test (0x3c0), the person table's
// check (0x508), the two casts (0x658, 0x660) and the slot 0x1a8.
const std::map<std::uint64_t, std::uint64_t> STAFF_CLASS_SLOTS = {{0x1a8, 0xfd0190},  {0x3b8, 0x182fb80},
                                                                  {0x3c0, 0x182fbb0}, {0x508, 0x1830350},
                                                                  {0x658, 0x1830cd0}, {0x660, 0x1830ce0}};
// This class has no entry for slot 0x3c0. The table still reaches past it, to slot 0x660, but the
// word there is unwritten unless the member's own slots supply one.
const std::map<std::uint64_t, std::uint64_t> FULL_CLASS_SLOTS = {
    {0x1a8, 0xfd0190}, {0x3b8, 0xf6f2b0}, {0x508, 0xf6fbb0}, {0x658, 0xf70640}, {0x660, 0xf70650}};

constexpr std::uint64_t SCORE_MODE_TABLE = 0x4de5a58;
constexpr std::uint64_t SCORE_BY_FIGURE = 0x120cd81;
constexpr std::uint64_t SCORE_BY_GRADES = 0x120cd99;

} // namespace staff_layout
} // namespace

// Lays out a staff member in either of two classes. They differ in their functions and in how far
// below S a reader looks for W; the member's own slots are applied last and can replace any
// default.
StaffMember lay_out_staff_member(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const StaffMemberLayout& member) {
    using namespace staff_layout;
    StaffMember laid;
    laid.staff = writer.allocate(STAFF_BLOCK);
    laid.sub_object = laid.staff + SUB_OBJECT_AT;
    laid.vbase2 = laid.staff + VBASE2_AT;
    writer.write_u64(laid.staff, lay_out_vbtable(writer, SUB_OBJECT_AT, VBASE2_AT));
    // The vtordisp is chosen so that S minus it and minus this distance is W. S is W + 0x480, so
    // the staff class stores 0x380 with 0x100, and the full class stores 0x40 with 0x440.
    const std::uint64_t below = member.full_class ? 0x440 : 0x100;
    write_i32(writer, laid.sub_object - 4,
              static_cast<std::int64_t>(SUB_OBJECT_AT) - static_cast<std::int64_t>(below));
    std::map<std::uint64_t, std::uint64_t> slots = member.full_class ? FULL_CLASS_SLOTS : STAFF_CLASS_SLOTS;
    for (const auto& [slot, rva] : member.slots)
        slots[slot] = rva;
    writer.write_u64(laid.sub_object, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(laid.vbase2 + 0x80, member.contract);
    writer.write_u64(laid.vbase2 + 0x88, member.contract_slots);
    // The score and the three attributes lie in W's own part. The first two attributes, at +0x2c
    // and +0x2d, are the bytes that lay_out_g1_person fills with judgement and accuracy.
    writer.write_u16(laid.staff + 0xda, static_cast<std::uint16_t>(member.score));
    writer.write_u8(laid.staff + 0x2c, static_cast<std::uint8_t>(member.attributes[0]));
    writer.write_u8(laid.staff + 0x2d, static_cast<std::uint8_t>(member.attributes[1]));
    writer.write_u8(laid.staff + 0x42, static_cast<std::uint8_t>(member.attributes[2]));
    return laid;
}

// The contract can carry two jobs at once, each with its team: the primary at +0x10 and +0x26, the
// secondary at +0xa0 and +0xc2. Which of them a routine uses depends on the functions chosen for
// the slots; one with RVA 0 is left unwritten in the table.
std::uint64_t lay_out_staff_job_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         const StaffJobContractLayout& contract) {
    std::map<std::uint64_t, std::uint64_t> slots;
    for (const auto& [slot, rva] :
         {std::pair{0x50, contract.slot_50_rva}, std::pair{0x58, contract.slot_58_rva},
          std::pair{0x68, contract.slot_68_rva}, std::pair{0x88, contract.slot_88_rva}})
        slots[slot] = rva;
    const std::uint64_t object =
        lay_out_object(writer, 0xd0, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(object + 0x10, contract.primary_team);
    writer.write_u8(object + 0x26, contract.primary_job);
    writer.write_u64(object + 0xa0, contract.secondary_team);
    writer.write_u8(object + 0xc2, contract.secondary_job);
    return object;
}

// Replaces the club's staff list, an in-place vector at +0x78; the club's block must reach to
// +0x88.
void write_club_staff(GameWriter& writer, std::uint64_t club, std::span<const std::uint64_t> staff) {
    write_pointer_elements(writer, club + 0x78, staff);
}

std::uint64_t lay_out_game_settings(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    std::uint8_t byte_5a) {
    const std::uint64_t settings = lay_out_object(writer, 0x60);
    writer.write_u8(settings + 0x5a, byte_5a);
    write_global_u64(writer, module_base, rvas, 0x5820770, settings);
    return settings;
}

// Writes a single entry of the table, the one at index 4, and leaves its neighbours alone. A
// target in `other` takes precedence over by_grades and may be any reference RVA, which lets a
// test lead the switch to a case that is neither of the two.
void lay_out_staff_score_mode(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              bool by_grades, std::optional<std::uint64_t> other) {
    using namespace staff_layout;
    const std::uint64_t target = other.value_or(by_grades ? SCORE_BY_GRADES : SCORE_BY_FIGURE);
    write_jump_table_entry(writer, module_base, rvas, SCORE_MODE_TABLE, 4, target);
}

std::uint64_t lay_out_role_list(GameWriter& writer, std::span<const RoleItemLayout> items) {
    std::vector<std::uint64_t> pointers;
    for (const RoleItemLayout& item : items) {
        const std::uint64_t laid = writer.allocate(0x10);
        writer.write_u32(laid, item.id);
        writer.write_u8(laid + 4, item.job);
        writer.write_u8(laid + 5, item.team_type);
        writer.write_u8(laid + 9, item.byte_9);
        pointers.push_back(laid);
    }
    return lay_out_pointer_vector(writer, pointers);
}

// With holder 0 a new block is made; otherwise the given one is extended, for instance a history
// from lay_out_g1_club_history, whose two lists do not touch +0x48. In both cases the club's +0xb0
// then points at it, and the address is returned for further use.
std::uint64_t write_club_role_list(GameWriter& writer, std::uint64_t club, std::uint64_t role_list,
                                   std::uint64_t holder) {
    if (holder == 0) holder = lay_out_object(writer, 0xd0);
    writer.write_u64(holder + 0x48, role_list);
    writer.write_u64(club + 0xb0, holder);
    return holder;
}

// Publishes the table and sets the switch byte in one go. The byte at 0x5820e20 is also set by
// write_competition_table, so when both are used in one image, the last call determines it for
// both tables.
std::uint64_t lay_out_staff_person_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                         std::span<const std::uint64_t> main,
                                         std::span<const std::uint64_t> alternative, bool switched) {
    const std::uint64_t table = lay_out_g1_object_table(writer, main, alternative);
    write_global_u64(writer, module_base, rvas, 0x5820778, table);
    write_global_u8(writer, module_base, rvas, 0x5820e20, switched ? 1 : 0);
    return table;
}

// Adds a function table with slot 0x28 to the plain date object, which has none. The global
// already points at the object by then and needs no second write.
std::uint64_t lay_out_classed_date_object(GameWriter& writer, std::uint64_t module_base,
                                          const BuildRvas& rvas, std::uint64_t slot_28_rva,
                                          G1StoredDate date) {
    const std::uint64_t object = lay_out_date_object(writer, module_base, rvas, date);
    writer.write_u64(object, lay_out_vtable(writer, module_base, rvas, {{0x28, slot_28_rva}}));
    return object;
}

// Writes the entries of five switch tables for the jobs 0 to 190. A job that is not in the map
// gets the cases of a default StaffJobCase, so the tables have no gaps in that range. Two tables
// start at job 0, one at 113 and two at 110, hence the different indices: job 120 is entry 120, 7
// and 10 in turn.
void lay_out_staff_job_tables(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              const std::map<std::uint8_t, StaffJobCase>& jobs) {
    constexpr unsigned LAST_JOB = 190;
    for (unsigned job = 0; job <= LAST_JOB; ++job) {
        const auto listed = jobs.find(static_cast<std::uint8_t>(job));
        const StaffJobCase c = listed == jobs.end() ? StaffJobCase{} : listed->second;
        const auto index = static_cast<std::uint32_t>(job);
        write_jump_table_entry(writer, module_base, rvas, 0x4ffe084, index,
                               c.has_holder ? 0x33788e8 : 0x33788eb);
        constexpr std::uint64_t PARENT_LINK_CASES[] = {0x337956a, 0x337956c, 0x337956d};
        // The number picks one of three case addresses, so it is checked before it is used as an
        // index.
        if (c.parent_link > 2) PANIC("parent link case {} is not one of 0, 1 and 2", c.parent_link);
        write_jump_table_entry(writer, module_base, rvas, 0x4ffe5fc, index, PARENT_LINK_CASES[c.parent_link]);
        // Below 113 this table has no entry, and the unsigned subtraction would wrap to a huge
        // index and write far outside the table. The test for 110 further down guards its two
        // tables in the same way.
        if (job >= 113)
            write_jump_table_entry(writer, module_base, rvas, 0x4ffe4c4, index - 113,
                                   c.team_specific ? 0x337892d : 0x337892f);
        if (job >= 110) {
            write_jump_table_entry(writer, module_base, rvas, 0x50013f8, index - 110,
                                   c.national_excluded ? 0x338267e : 0x3382642);
            write_jump_table_entry(writer, module_base, rvas, 0x500153c, index - 110,
                                   c.national_team_specific ? 0x33829d0 : 0x3382a65);
        }
    }
}

// The single-entry form of lay_out_g1_jump_table: the table's start and the target are both mapped
// first, and the entry is their difference, counted from the start of the table and not from the
// entry. The index is widened before it is multiplied by 4.
void write_jump_table_entry(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                            std::uint64_t table_rva, std::uint32_t index, std::uint64_t target) {
    const std::uint64_t table = rvas(table_rva);
    write_i32(writer, module_base + table + 4 * std::uint64_t{index},
              static_cast<std::int64_t>(rvas(target) - table));
}

// ---- Manager details, event lists and manager records ----

std::uint64_t lay_out_human_manager_items(GameWriter& writer, const G1Manager& manager,
                                          std::vector<StaffItemLayout> items) {
    // Gives the human manager a table pointer of its own, whose entry at byte 4 leads to the
    // sub-object 0x440 further on. lay_out_g1_manager does not write this word.
    writer.write_u64(
        manager.human,
        lay_out_vbtable(writer, static_cast<std::int64_t>(manager.sub_object - manager.human), 0));
    // Takes the place of the area that lay_out_g1_manager hung on the same pointer, so records
    // given there are no longer reached, and the manager's `area` names the old block. The two
    // lists at +0xcc8 and +0xea8 are set up again as empty, and the block is longer because the
    // attributes lie past +0x1000.
    const std::uint64_t data = writer.allocate(0x1200);
    writer.write_u64(manager.sub_object - 0xb8, data);
    write_pointer_elements(writer, data + 0xbd8 + 0xf0, {});
    write_pointer_elements(writer, data + 0xdb8 + 0xf0, {});
    // The items are put in ascending order of their key, with equal keys kept in the order given.
    // The vector is taken by value, so the caller's list is not reordered.
    std::ranges::stable_sort(items, {}, &StaffItemLayout::key);
    write_elements(writer, data + 0xfd0, items.size(), 64, [&](std::uint64_t at, std::size_t i) {
        write_i32(writer, at, items[i].key);
        writer.write_u16(at + 0x3c, static_cast<std::uint16_t>(items[i].standing));
    });
    return data;
}

// `data` must be the block from lay_out_human_manager_items. Its 0x1200 bytes have room for the
// indices 0 to 114, while the smaller area that lay_out_g1_manager makes ends before the first
// attribute.
void write_human_attribute(GameWriter& writer, std::uint64_t data, std::uint32_t index, std::uint16_t value) {
    writer.write_u16(data + 0x111a + 2 * std::uint64_t{index}, value);
}

std::uint64_t lay_out_event_target(GameWriter& writer, std::int32_t value) {
    const std::uint64_t target = writer.allocate(0xc0);
    write_i32(writer, target + 0xb0, value);
    return target;
}

std::uint64_t lay_out_manager_event(GameWriter& writer, const ManagerEventLayout& event) {
    const std::uint64_t laid = writer.allocate(0x78);
    std::vector<std::uint64_t> refs;
    for (const EventReferenceLayout& ref : event.refs) {
        const std::uint64_t q = writer.allocate(0x10);
        writer.write_u64(q, ref.target);
        writer.write_u8(q + 8, ref.byte_8);
        writer.write_u8(q + 9, ref.flags);
        refs.push_back(q);
    }
    // The null references follow the real ones: two references and null_refs 1 give a list of
    // three pointers, the last of them null.
    refs.insert(refs.end(), event.null_refs, 0);
    write_pointer_elements(writer, laid + 0x50, refs);
    write_date(writer, laid + 0x68, event.date);
    writer.write_u16(laid + 0x6c, static_cast<std::uint16_t>(event.type));
    writer.write_u8(laid + 0x70, event.kind);
    return laid;
}

// Attaches the list to the object's +0x20 when an object is given. With 0 the list is only
// returned, for callers that store it elsewhere.
std::uint64_t lay_out_event_list(GameWriter& writer, std::uint64_t object,
                                 std::span<const std::uint64_t> events) {
    const std::uint64_t list = writer.allocate(0x10);
    write_pointer_elements(writer, list, events);
    if (object != 0) writer.write_u64(object + 0x20, list);
    return list;
}

// Completes a record from lay_out_g1_manager_record, which leaves these three fields unwritten;
// the record must have the full 0x210 bytes.
void write_manager_record_flags(GameWriter& writer, std::uint64_t record, std::uint32_t flags,
                                std::uint8_t byte_206, std::uint8_t byte_208) {
    writer.write_u32(record + 0x1ec, flags);
    writer.write_u8(record + 0x206, byte_206);
    writer.write_u8(record + 0x208, byte_208);
}

std::uint64_t lay_out_game_record(GameWriter& writer, const GameRecordLayout& record) {
    const std::uint64_t laid = writer.allocate(0x20);
    writer.write_u64(laid, record.target);
    writer.write_u8(laid + 8, record.status);
    writer.write_u8(laid + 9, record.byte_9);
    writer.write_u8(laid + 0xa, record.byte_a);
    writer.write_u8(laid + 0xb, record.type);
    writer.write_u8(laid + 0xc, record.link_state);
    return laid;
}

std::uint64_t lay_out_dated_record(GameWriter& writer, const DatedRecordLayout& record) {
    const std::uint64_t laid = writer.allocate(0x30);
    writer.write_u64(laid, record.club);
    writer.write_u64(laid + 8, record.second_club);
    writer.write_u64(laid + 0x10, record.person);
    write_date(writer, laid + 0x20, record.begins);
    write_date(writer, laid + 0x24, record.ends);
    writer.write_u8(laid + 0x29, record.type);
    return laid;
}

void write_dated_record_list(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> records) {
    // The global is itself the start of the structure, not a pointer to one, so the list's address
    // is stored at a fixed offset from it. The offset is added after mapping, since only the start
    // is in the translation table.
    writer.write_u64(module_base + rvas(0x5820710) + 0x850, lay_out_pointer_vector(writer, records));
}

DatedRecordPerson lay_out_dated_record_person(GameWriter& writer, std::uint64_t module_base,
                                              const BuildRvas& rvas, const DatedRecordPersonLayout& person) {
    DatedRecordPerson laid;
    const std::uint64_t block = writer.allocate(0x400);
    laid.person = block + 0x300;
    writer.write_u64(laid.person, lay_out_vtable(writer, module_base, rvas, {{0x670, person.part_class}}));
    write_i32(writer, laid.person - 4, person.vtordisp);
    const std::uint64_t below = person.part_class == 0x3b581e0 ? 0x378 : 0x280;
    const std::uint64_t part =
        laid.person - below - static_cast<std::uint64_t>(std::int64_t{person.vtordisp});
    laid.part = writer.allocate(0x100);
    // Byte 8 of this table leads to a block allocated on its own, which holds the contract pointer
    // at +0x80. The distance between the two allocations has to fit 32 bits.
    writer.write_u64(part,
                     lay_out_vbtable(writer, 0, static_cast<std::int64_t>(signed_offset(laid.part, part))));
    // Team 0 means no contract at all, so the pointer at +0x80 is left as allocated. Otherwise the
    // contract is the plain kind 0x319a50 with the team at +0x18.
    if (person.team != 0) {
        const std::uint64_t contract =
            lay_out_object(writer, 0x40, lay_out_vtable(writer, module_base, rvas, {{0x88, 0x319a50}}));
        writer.write_u64(contract + 0x18, person.team);
        writer.write_u64(laid.part + 0x80, contract);
    }
    return laid;
}

std::uint64_t lay_out_nation_person(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const NationPersonLayout& person) {
    const std::uint64_t block = writer.allocate(0x400);
    const std::uint64_t p = block + 0x300;
    std::map<std::uint64_t, std::uint64_t> slots = {
        {0x228, 0x166ab70},           {0x3c0, person.contract_class},
        {0x4d8, person.nation_class}, {0x230, 0x166ab80},
        {0x1c8, 0x166a980},           {0x4d0, 0x166c040}};
    writer.write_u64(p, lay_out_vtable(writer, module_base, rvas, slots));
    // No vtordisp: X is P itself; the virtual-base table's byte 8 is 0.
    writer.write_u64(p - 0x158, person.team);
    // With the entry at byte 8 being 0, V and VB2 are the same address, P - 0x280. The fields
    // around this line thus follow the offsets of lay_out_g1_person: the team at V + 0x128 is P -
    // 0x158, the contract at VB2 + 0x80 is P - 0x200, the club at VB2 + 0xe0 is P - 0x1a0 and the
    // nation at VB2 + 0x40 is P - 0x240.
    writer.write_u64(p - 0x280, lay_out_vbtable(writer, 0, 0));
    writer.write_u64(p - 0x200, person.contract);
    writer.write_u64(p - 0x1a0, person.slot_230_club);
    writer.write_u64(p - 0x240, person.slot_1c8_nation);
    writer.write_u32(p + 0x18, person.flags_18);
    return p;
}

// Returned by value, so each caller gets its own copy to change before building a table, as
// lay_out_league_sub_stage and league_stage_position_slots do.
std::map<std::uint64_t, std::uint64_t> league_sub_stage_slots() {
    return {{0x1b8, 0x6f89d0}, {0x258, 0x207d940}, {0x2b8, 0x6f8aa0},  {0x2c0, 0x6f8ab0}, {0x2d0, 0x6f8ad0},
            {0x2f0, 0x6f8b10}, {0x460, 0x1f31770}, {0x4a0, 0x1efd350}, {0x4a8, 0x1efd440}};
}

// A kind that is not listed gives 0, and lay_out_vtable then leaves the slot unwritten. A rule
// laid out with such a kind must not be asked for its class.
std::uint64_t settings_rule_class(std::uint8_t kind) {
    static constexpr std::array<std::pair<std::uint8_t, std::uint64_t>, 8> classes{{
        {1, 0x1f409b0},
        {2, 0x1f409f0},
        {3, 0x1f40ac0},
        {5, 0x1f40b90},
        {14, 0x41dbf30},
        {17, 0x1f40a70},
        {18, 0x1f40a30},
        {22, 0x1f3f590},
    }};
    for (const auto& [known, rva] : classes)
        if (known == kind) return rva;
    return 0;
}

std::uint64_t lay_out_settings_rule(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    const SettingsRuleLayout& rule) {
    const std::uint64_t laid =
        lay_out_object(writer, 0x20, lay_out_vtable(writer, module_base, rvas, {{8, rule.class_rva}}));
    writer.write_u64(laid + 8, rule.pointer_8);
    writer.write_u8(laid + 0x18, rule.byte_18);
    writer.write_u8(laid + 0x19, rule.byte_19);
    return laid;
}

std::uint64_t lay_out_league_settings(GameWriter& writer, std::span<const std::uint64_t> rules) {
    const std::uint64_t settings = lay_out_object(writer, 0x300);
    write_pointer_elements(writer, settings + 0x2b0, rules);
    return settings;
}

// The shared league slots come first and the caller's after them, so a test can exchange one
// function and keep the others. An RVA of 0 removes a slot.
std::uint64_t lay_out_league_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const LeagueSubStageLayout& sub_stage) {
    std::map<std::uint64_t, std::uint64_t> slots = league_sub_stage_slots();
    for (const auto& [slot, rva] : sub_stage.slots)
        slots[slot] = rva;
    const std::uint64_t laid =
        lay_out_object(writer, 0x600, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(laid + 0xf0, sub_stage.settings);
    writer.write_u64(laid + 0x70, sub_stage.competition);
    return laid;
}

// Each wrapper holds the next object inwards at +0x1d0, and all of them share one table, as their
// functions are the same. With two levels the returned wrapper leads to the other one and that to
// the inner object; with none, or a negative number, the inner object itself is returned.
std::uint64_t lay_out_wrapped_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        std::uint64_t inner, int levels) {
    if (levels <= 0) return inner;
    const std::uint64_t table =
        lay_out_vtable(writer, module_base, rvas, {{0x1b8, 0x13637a0}, {0x2f0, 0x13639c0}});
    std::uint64_t outer = inner;
    for (int level = 0; level < levels; ++level) {
        const std::uint64_t wrapper = lay_out_object(writer, 0x200, table);
        writer.write_u64(wrapper + 0x1d0, outer);
        outer = wrapper;
    }
    return outer;
}

void lay_out_stage_kind_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                              std::span<const std::uint8_t> true_kinds) {
    // One entry for each value a byte can have, so no kind can index past the list. Kinds that are
    // not named keep the first case.
    std::vector<std::uint64_t> targets(256, 0x2ae05d);
    for (const std::uint8_t kind : true_kinds)
        targets[kind] = 0x2ae060;
    lay_out_g1_jump_table(writer, module_base, rvas, 0x4c02284, targets);
}

// Writes onto a stage that already exists and reaches to its +0x4f8, so the stage needs at least
// 0x500 bytes. An absent competition id or rounds state leaves the pointer as it is, which on a
// stage from another layout may be one set earlier.
void write_live_stage(GameWriter& writer, std::uint64_t stage, const LiveStageLayout& layout) {
    if (layout.competition_id)
        writer.write_u64(stage + 0x120, lay_out_object(writer, 0x100, 0, *layout.competition_id));
    writer.write_u32(stage + 0x34, layout.flags_34);
    writer.write_u8(stage + 0x4a8, layout.byte_4a8);
    writer.write_u64(stage + 0x4f8, layout.pointer_4f8);
    if (layout.rounds_state) {
        const std::uint64_t rounds = lay_out_object(writer, 0x230);
        writer.write_u8(rounds + 0x22c, *layout.rounds_state);
        writer.write_u64(stage + 0x370, rounds);
    }
    writer.write_u16(stage + 0x39e, layout.value_39e);
    writer.write_u8(stage + 0x3a6, layout.kind);
}

// The entries are 24 bytes long: competition, record and a stage byte at +0x10. span_bytes
// replaces the natural length, so that bounds can be tried which are no multiple of 24. The holder
// goes into the team's +0xa0, the same word as the style holder of lay_out_g1_team, which it
// replaces.
void lay_out_team_competition_table(GameWriter& writer, std::uint64_t team,
                                    std::span<const TeamCompetitionEntry> entries,
                                    std::optional<std::uint64_t> span_bytes) {
    const std::uint64_t holder = lay_out_object(writer, 0x60);
    const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(24, 24 * entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        writer.write_u64(begin + 24 * i, entries[i].competition);
        writer.write_u64(begin + 24 * i + 8, entries[i].record);
        writer.write_u8(begin + 24 * i + 0x10, entries[i].stage_byte);
    }
    write_vector_bounds(writer, holder + 0x50, begin, begin + span_bytes.value_or(24 * entries.size()));
    writer.write_u64(team + 0xa0, holder);
}

// ---- Stage position records ----

void write_stage_cache(GameWriter& writer, std::uint64_t stage,
                       std::span<const StageCacheEntryLayout> entries) {
    // Two levels of vectors: the stage's +0x6d8 spans pointers to cache records, and each record
    // begins with the bounds of its own pointers to slots. Everything is built from the slots
    // upwards, and empty levels still get bounds with a real address.
    std::vector<std::uint64_t> laid;
    for (const StageCacheEntryLayout& entry : entries) {
        const std::uint64_t record = lay_out_object(writer, 0x20);
        std::vector<std::uint64_t> slots;
        for (const std::optional<CachedSlotLayout>& slot : entry.slots) {
            // A slot without a layout stays in the vector as a null pointer, so the position of
            // the slots after it does not change.
            if (!slot) {
                slots.push_back(0);
                continue;
            }
            const std::uint64_t at = lay_out_object(writer, 0x18);
            // The two ids share one 8-byte word, the first in the low half: 5 and 7 give
            // 0x0000000700000005. On this little-endian machine the first id is therefore at +0
            // and the second at +4.
            writer.write_u64(at, std::uint64_t{slot->first_id} | (std::uint64_t{slot->second_id} << 32));
            writer.write_u64(at + 8, slot->entry);
            writer.write_u16(at + 0x10, slot->value);
            writer.write_u8(at + 0x12, slot->kind);
            writer.write_u8(at + 0x13, static_cast<std::uint8_t>(slot->position));
            writer.write_u8(at + 0x14, slot->extra);
            slots.push_back(at);
        }
        const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, 8 * slots.size()));
        for (std::size_t i = 0; i < slots.size(); ++i)
            writer.write_u64(begin + 8 * i, slots[i]);
        write_vector_bounds(writer, record, begin, begin + 8 * slots.size());
        // The count is stored as the layout gives it and is not derived from the slots, so a
        // record can claim more or fewer than it holds.
        writer.write_u8(record + 0x18, static_cast<std::uint8_t>(entry.count));
        writer.write_u8(record + 0x19, entry.key);
        writer.write_u8(record + 0x1a, entry.built);
        laid.push_back(record);
    }
    const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, 8 * laid.size()));
    for (std::size_t i = 0; i < laid.size(); ++i)
        writer.write_u64(begin + 8 * i, laid[i]);
    write_vector_bounds(writer, stage + 0x6d8, begin, begin + 8 * laid.size());
}

std::uint64_t lay_out_position_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                     const PositionStageLayout& stage) {
    // Slot 0x110 gets the usual position function unless the caller names another one for it.
    std::map<std::uint64_t, std::uint64_t> slots = {{0x110, 0x12a93a0}};
    for (const auto& [slot, rva] : stage.slots)
        slots[slot] = rva;
    const std::uint64_t laid =
        lay_out_object(writer, 0x800, lay_out_vtable(writer, module_base, rvas, slots));
    write_stage_cache(writer, laid, stage.cache);
    writer.write_u64(laid + 0x120, stage.competition);
    writer.write_u8(laid + 0x3a6, stage.kind);
    writer.write_u64(laid + 0x378, stage.stats);
    const std::uint64_t children = writer.allocate(8);
    write_vector_bounds(writer, laid + 0xc0, children, children + 8 * stage.children);
    const std::uint64_t sub_stages = writer.allocate(std::max<std::uint64_t>(8, 8 * stage.sub_stages.size()));
    for (std::size_t i = 0; i < stage.sub_stages.size(); ++i)
        writer.write_u64(sub_stages + 8 * i, stage.sub_stages[i]);
    write_vector_bounds(writer, laid + 0x1c0, sub_stages, sub_stages + 8 * stage.sub_stages.size());
    return laid;
}

std::uint64_t lay_out_position_competition(GameWriter& writer, std::uint64_t byte_60, std::uint64_t stage) {
    const std::uint64_t competition = lay_out_object(writer, 0x100);
    writer.write_u64(competition + 0x60, byte_60);
    writer.write_u64(competition + 0xb0, stage);
    return competition;
}

std::uint64_t lay_out_stage_stats(GameWriter& writer, std::uint64_t competition, std::uint8_t stage_byte) {
    const std::uint64_t stats = lay_out_object(writer, 0x810);
    writer.write_u64(stats + 0x7b8, competition);
    writer.write_u8(stats + 0x80a, stage_byte);
    return stats;
}

// Starts from the object and places the base 0x440 plus the vtordisp behind it; the table at the
// object's start leads the same way. With vtordisp 0x10 the base is object + 0x450, and the word
// before the base holds 0x10. The object is what is returned, as that is the address a team
// stores.
std::uint64_t lay_out_team_manager(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                   const TeamManagerLayout& manager) {
    // The object O the items hang on lies 0x440 + vtordisp before the manager's base V.
    const std::uint64_t object = lay_out_object(writer, 0x800);
    const std::uint64_t base =
        object + 0x440 + static_cast<std::uint64_t>(static_cast<std::int64_t>(manager.vtordisp));
    const std::uint64_t vbtable = writer.allocate(16);
    writer.write_u32(vbtable + 4, static_cast<std::uint32_t>(base - object));
    writer.write_u64(object, vbtable);
    writer.write_u32(base - 4, static_cast<std::uint32_t>(manager.vtordisp));
    writer.write_u64(base, lay_out_vtable(writer, module_base, rvas,
                                          {{0x1a8, manager.slot_1a8}, {0x698, manager.slot_698}}));
    // The two item lists differ only in where their bounds lie, +0x200 and +0x218. An item is
    // known by the function in slot 8 of its own table; class 0 stands for a null pointer in the
    // list.
    for (std::size_t list = 0; list < 2; ++list) {
        const std::vector<std::uint64_t>& classes = list == 0 ? manager.first_items : manager.second_items;
        std::vector<std::uint64_t> items;
        for (const std::uint64_t class_rva : classes)
            items.push_back(
                class_rva == 0 ? 0
                               : lay_out_object(writer, 0x40,
                                                lay_out_vtable(writer, module_base, rvas, {{8, class_rva}})));
        const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(8, 8 * items.size()));
        for (std::size_t i = 0; i < items.size(); ++i)
            writer.write_u64(begin + 8 * i, items[i]);
        write_vector_bounds(writer, object + (list == 0 ? 0x200 : 0x218), begin, begin + 8 * items.size());
    }
    return object;
}

// Builds the same two lists as lay_out_g1_object_table, the main one in place and the alternative
// behind a pointer, and publishes them in the global 0x5820728. It also sets the switch byte that
// lay_out_staff_person_table writes, so the later call decides for both.
void write_competition_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint64_t> main, std::span<const std::uint64_t> alternative,
                             std::uint8_t switch_byte) {
    const std::uint64_t table = lay_out_object(writer, 0x90);
    const std::uint64_t main_begin = writer.allocate(std::max<std::uint64_t>(8, 8 * main.size()));
    for (std::size_t i = 0; i < main.size(); ++i)
        writer.write_u64(main_begin + 8 * i, main[i]);
    write_vector_bounds(writer, table + 0x60, main_begin, main_begin + 8 * main.size());
    const std::uint64_t record = lay_out_object(writer, 0x10);
    const std::uint64_t alternative_begin =
        writer.allocate(std::max<std::uint64_t>(8, 8 * alternative.size()));
    for (std::size_t i = 0; i < alternative.size(); ++i)
        writer.write_u64(alternative_begin + 8 * i, alternative[i]);
    write_vector_bounds(writer, record, alternative_begin, alternative_begin + 8 * alternative.size());
    writer.write_u64(table + 0x80, record);
    write_global_u64(writer, module_base, rvas, 0x5820728, table);
    write_global_u8(writer, module_base, rvas, 0x5820e20, switch_byte);
}

std::uint64_t lay_out_vision_objective(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const VisionObjectiveLayout& objective) {
    // The objective has to pass the run-time type cast, so it gets type records that name both
    // descriptors of TYPE_CAST_DESCRIPTORS as bases, in that order. Its table holds no functions;
    // only the locator before it matters.
    RttiClassLayout type;
    type.bases = {{.type_rva = 0x57df270}, {.type_rva = 0x579b970}};
    const RttiRecords records = lay_out_rtti_records(writer, module_base, rvas, type);
    const std::uint64_t laid =
        lay_out_object(writer, 0x40, lay_out_rtti_vtable(writer, module_base, rvas, records.locator));
    writer.write_u32(laid + 8, objective.competition_id);
    writer.write_u16(laid + 0x24, objective.day);
    writer.write_u16(laid + 0x26, objective.year);
    writer.write_u32(laid + 0x28, static_cast<std::uint32_t>(objective.place));
    writer.write_u8(laid + 0x2c, objective.type);
    writer.write_u8(laid + 0x38, objective.byte_38);
    writer.write_u8(laid + 0x39, objective.byte_39);
    writer.write_u8(laid + 0x3b, objective.order);
    return laid;
}

// The kinds 1 to 19 use the entries 0 to 18, and those the caller does not name lead to the common
// case. A kind outside that range in the map is ignored, since the table has no entry for it.
void lay_out_position_kind_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const std::map<std::uint8_t, std::uint64_t>& cases) {
    std::vector<std::uint64_t> targets(19, 0x13d610f);
    for (const auto& [kind, target] : cases)
        if (kind >= 1 && kind <= 19) targets[kind - 1] = target;
    lay_out_g1_jump_table(writer, module_base, rvas, 0x4df0f14, targets);
}

// Extends the league sub-stage's slots by the four that the position routines use; the underlying
// set is a copy, so other callers do not see them.
std::map<std::uint64_t, std::uint64_t> league_stage_position_slots() {
    std::map<std::uint64_t, std::uint64_t> slots = league_sub_stage_slots();
    slots[0x120] = 0x6f8950;
    slots[0x3a0] = 0x1ee7f80;
    slots[0x3d8] = 0x6f8c00;
    slots[0x4c0] = 0x1f0f1d0;
    return slots;
}

std::uint64_t lay_out_refined_stage(GameWriter& writer, const RefinedStageLayout& stage) {
    const std::uint64_t laid = lay_out_object(writer, 0x500);
    write_pointer_elements(writer, laid + 0x1c0, stage.sub_stages);
    // The competition is made only when a value for its +0x60 is given, and that value may be 0.
    // So a stage without a competition and one whose competition has nothing at +0x60 are two
    // different layouts.
    if (stage.competition_60) {
        const std::uint64_t competition = lay_out_object(writer, 0x100);
        writer.write_u64(competition + 0x60, *stage.competition_60);
        writer.write_u64(laid + 0x120, competition);
    }
    writer.write_u8(laid + 0x3a6, stage.kind);
    return laid;
}

// Replaces the rows of an existing sub-stage, whose bounds lie at +0xc0, and returns the rows'
// addresses in the same order so that a test can compare what a routine finds.
std::vector<std::uint64_t> write_sub_stage_rows(GameWriter& writer, std::uint64_t sub_stage,
                                                std::span<const SubStageRowLayout> rows) {
    std::vector<std::uint64_t> laid;
    for (const SubStageRowLayout& row : rows) {
        const std::uint64_t object = lay_out_object(writer, 0x100);
        writer.write_u64(object + 0x88, row.team);
        writer.write_u8(object + 0xd8, row.byte_d8);
        laid.push_back(object);
    }
    write_pointer_elements(writer, sub_stage + 0xc0, laid);
    return laid;
}

std::uint64_t lay_out_link_object(GameWriter& writer, std::span<const std::uint64_t> elements) {
    const std::uint64_t laid = lay_out_object(writer, 0x30);
    write_pointer_elements(writer, laid + 0x18, elements);
    return laid;
}

// Fills the position fields of a settings object that already exists. The block starts at +0x1d0,
// and the rules that lay_out_league_settings puts at +0x2b0 begin 0xe0 bytes later.
void write_settings_position(GameWriter& writer, std::uint64_t settings,
                             const SettingsPositionLayout& layout) {
    writer.write_u8(settings + 0x78, layout.flags_78);
    writer.write_u8(settings + 0x7b, layout.flags_7b);
    writer.write_u8(settings + 0x87, layout.places);
    writer.write_u8(settings + 0x94, static_cast<std::uint8_t>(layout.count_94));
    writer.write_u8(settings + 0x95, static_cast<std::uint8_t>(layout.count_95));
    writer.write_u8(settings + 0x96, static_cast<std::uint8_t>(layout.count_96));
    writer.write_u8(settings + 0x97, static_cast<std::uint8_t>(layout.count_97));
    writer.write_u64(settings + 0x1b8, layout.pointer_1b8);
    for (std::size_t i = 0; i < layout.block.size(); ++i)
        writer.write_u8(settings + 0x1d0 + i, layout.block[i]);
}

// Takes the rule's kind by number and finds its class through settings_rule_class, whereas
// lay_out_settings_rule is given the class itself. A kind without a known class leaves slot 8
// unwritten.
std::uint64_t lay_out_competition_rule(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                       const CompetitionRuleLayout& rule) {
    const std::uint64_t laid = lay_out_object(
        writer, 0x40, lay_out_vtable(writer, module_base, rvas, {{8, settings_rule_class(rule.kind)}}));
    writer.write_u32(laid + 0x20, static_cast<std::uint32_t>(rule.competition_id));
    writer.write_u8(laid + 0x34, rule.byte_34);
    return laid;
}

std::uint64_t lay_out_upper_stage(GameWriter& writer, const UpperStageLayout& stage) {
    const std::uint64_t laid = lay_out_object(writer, 0x700);
    writer.write_u8(laid + 0x3a6, stage.kind);
    writer.write_u8(laid + 0x4a9, static_cast<std::uint8_t>(stage.byte_4a9));
    // No entries leaves the pointer at +0x4f0 as allocated; an empty list makes an object whose
    // vector at +0x18 is empty.
    if (stage.entries) {
        std::vector<std::uint64_t> entries;
        for (const UpperStageEntry& entry : *stage.entries) {
            const std::uint64_t object = lay_out_object(writer, 0x40);
            writer.write_u8(object + 0x32, entry.byte_32);
            writer.write_u8(object + 0x33, entry.byte_33);
            writer.write_u8(object + 0x34, entry.byte_34);
            entries.push_back(object);
        }
        writer.write_u64(laid + 0x4f0, lay_out_link_object(writer, entries));
    }
    return laid;
}

std::uint64_t lay_out_stage_competition(GameWriter& writer, std::uint64_t stage, std::uint32_t id) {
    const std::uint64_t laid = lay_out_object(writer, 0x100, 0, id);
    writer.write_u64(laid + 0xb0, stage);
    return laid;
}

// The end lies before the start in memory, +0x88 and +0x90, so the two must not be taken for a
// pair in the usual order.
std::uint64_t lay_out_registration_window(GameWriter& writer, const RegistrationWindowLayout& window) {
    const std::uint64_t laid = writer.allocate(0xa0);
    write_date(writer, laid + 0x88, window.end);
    write_date(writer, laid + 0x90, window.start);
    return laid;
}

std::uint64_t lay_out_registration_entry(GameWriter& writer, const RegistrationEntryLayout& entry) {
    const std::uint64_t laid = writer.allocate(0x60);
    writer.write_u64(laid + 0x18, entry.flags_18);
    writer.write_u64(laid + 0x20, entry.pointer_20);
    writer.write_u32(laid + 0x40, entry.person_id);
    writer.write_u8(laid + 0x52, entry.byte_52);
    return laid;
}

std::uint64_t lay_out_registration_holder(GameWriter& writer, std::span<const std::uint64_t> entries) {
    const std::uint64_t laid = writer.allocate(0xb0);
    write_pointer_elements(writer, laid + 0xa0, entries);
    return laid;
}

// Uses the club's words at +0x100 and +0x108, which lay_out_g1_club fills with the idn and the
// level block. On one club the registration and those objects exclude each other.
void write_club_registration(GameWriter& writer, std::uint64_t club, std::uint64_t window,
                             std::uint64_t holder) {
    writer.write_u64(club + 0x100, window);
    writer.write_u64(club + 0x108, holder);
}

std::uint64_t lay_out_window_contract(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                      const WindowContractLayout& contract) {
    const std::map<std::uint64_t, std::uint64_t> slots = {
        {0x68, contract.slot_68_rva}, {0x88, contract.kind_rva}, {0x120, contract.slot_120_rva}};
    const std::uint64_t laid = lay_out_object(writer, 0xd0, lay_out_vtable(writer, module_base, rvas, slots));
    writer.write_u64(laid + 0x10, contract.team);
    writer.write_u8(laid + 0x26, contract.type_26);
    writer.write_u8(laid + 0x57, contract.flags_57);
    writer.write_u8(laid + 0x58, contract.byte_58);
    writer.write_u8(laid + 0xc2, contract.byte_c2);
    return laid;
}

void write_window_person_fields(GameWriter& writer, const G1Person& person, std::uint32_t id,
                                G1StoredDate registered) {
    // The id goes to S + 8, the field a candidate's ap_first_id also uses, and the date to VB2 +
    // 0xf4, where write_g1_move_person puts its own. For a person treated by several of these
    // functions the last write counts.
    writer.write_u32(person.sub_object + 0x8, id);
    write_date(writer, person.vbase2 - 8 + 0xfc, registered);
}

WindowStage lay_out_window_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const WindowStageLayout& stage) {
    // Builds on the general rules competition with exactly one stage. The season flag is not
    // named, so this relies on its default being on; without a season no stage would be laid out,
    // and taking the first one below would be invalid. The competition gets a small block at
    // +0x60, so that the pointer there is not null.
    const RulesCompetition laid = lay_out_rules_competition(writer, module_base, rvas,
                                                            {.stages = {{.flags = stage.flags,
                                                                         .word = stage.word,
                                                                         .rule_list = stage.rule_list,
                                                                         .byte_125 = stage.stage_kind}},
                                                             .season_kind = stage.season_kind,
                                                             .state_22c = stage.rounds_state,
                                                             .season_date_rva = 0x12c0f80,
                                                             .season_date = stage.season_date,
                                                             .kind_f8 = stage.competition_kind,
                                                             .pointer_60 = lay_out_object(writer, 8)});
    // The owner carries the season's id at +0xc and hangs on the season's +0x120. Its +0x60 points
    // at an empty 8-byte block, so that a reader finds something there.
    const std::uint64_t owner = lay_out_object(writer, 0x70, 0, stage.season_id);
    writer.write_u64(owner + 0x60, lay_out_object(writer, 8));
    writer.write_u64(laid.season + 0x120, owner);
    return {.competition = laid.competition, .season = laid.season, .stage = laid.stages.front()};
}

// These links lie directly in the array, 16 bytes apart, unlike those of lay_out_g1_links, which
// are reached through pointers.
std::uint64_t lay_out_window_links(GameWriter& writer, std::span<const WindowLinkLayout> links) {
    const std::uint64_t record = writer.allocate(0x10);
    write_elements(writer, record, links.size(), 16, [&](std::uint64_t at, std::size_t i) {
        writer.write_u64(at, links[i].team);
        writer.write_u8(at + 0xa, links[i].byte_a);
        writer.write_u8(at + 0xb, links[i].byte_b);
        writer.write_u8(at + 0xc, links[i].kind);
    });
    return record;
}

namespace {
namespace links_nation_layout {

std::uint64_t lay_out_club(GameWriter& writer, const LinksNationClubLayout& layout) {
    const std::uint64_t club = writer.allocate(0x200);
    writer.write_u32(club + 0xc, layout.club_id);
    writer.write_u64(club + 0xd8, layout.nation);
    // A club without a team gets no team vector: the words at +0x18 and +0x20 stay as allocated.
    // With one, the vector has a single element, its end 8 bytes past its begin, and the team
    // leads to a competition through +0x58.
    if (!layout.has_team) return club;
    const std::uint64_t competition = writer.allocate(0x200);
    writer.write_u32(competition + 0xc, layout.competition_id);
    writer.write_u16(competition + 0x188, static_cast<std::uint16_t>(layout.reputation));
    writer.write_u8(competition + 0x1aa, static_cast<std::uint8_t>(layout.competition_weight));
    const std::uint64_t team = writer.allocate(0x100);
    writer.write_u64(team + 0x58, competition);
    writer.write_u16(team + 0xa8, static_cast<std::uint16_t>(layout.team_a8));
    writer.write_u64(team + 0xa0, writer.allocate(0xd0));
    const std::uint64_t teams = writer.allocate(8);
    writer.write_u64(teams, team);
    writer.write_u64(club + 0x18, teams);
    writer.write_u64(club + 0x20, teams + 8);
    return club;
}

} // namespace links_nation_layout
} // namespace

LinksNation lay_out_links_nation(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                 const LinksNationLayout& layout) {
    // Byte 8 of the person's table holds this distance, and it is added to the person's start
    // rather than to the table pointer at +8. The person's base is thus the counterpart of VB2 - 8
    // in lay_out_g1_person, with the links at +0xa8 and the date at +0xfc.
    constexpr std::uint64_t BASE_DISPLACEMENT = 0x400;
    LinksNation out;
    out.club = links_nation_layout::lay_out_club(writer, layout.club);
    // Works on a copy, because the nation made here for previous_nation_id replaces the one in the
    // layout while the caller's layout stays as it was.
    LinksNationClubLayout previous = layout.previous;
    if (layout.previous_nation_id) {
        previous.nation = writer.allocate(0x20);
        writer.write_u32(previous.nation + 0xc, *layout.previous_nation_id);
    }
    out.previous = links_nation_layout::lay_out_club(writer, previous);
    // The previous club's record is present in each layout; only its flag at +0x34 varies.
    const std::uint64_t record = writer.allocate(0x40);
    writer.write_u8(record + 0x34, layout.previous_record_flag);
    writer.write_u64(out.previous + 0x150, record);

    out.person = writer.allocate(0x800);
    out.person_base = out.person + BASE_DISPLACEMENT;
    writer.write_u64(out.person, lay_out_vtable(writer, module_base, rvas, {{0x348, 0x1669020}}));
    const std::uint64_t table = writer.allocate(0x10);
    writer.write_u32(table + 8, static_cast<std::uint32_t>(BASE_DISPLACEMENT));
    writer.write_u64(out.person + 8, table);
    writer.write_u8(out.person + 0x150, layout.attribute_0);
    writer.write_u16(out.person + 0x262, static_cast<std::uint16_t>(layout.c262));
    writer.write_u16(out.person_base + 0xfc, layout.person_date.day);
    writer.write_u16(out.person_base + 0xfe, layout.person_date.year);
    // All the pointers in the list lead to one and the same link record, which names the current
    // club. A count of 3 gives bounds 24 bytes apart and one address three times, so only the
    // number of links varies. With 0 the person gets no list, and the pointer stays as allocated.
    if (layout.link_count != 0) {
        const std::uint64_t link = writer.allocate(0x10);
        writer.write_u64(link, out.club);
        writer.write_u8(link + 0xb, layout.link_type);
        writer.write_u8(link + 0xc, 2);
        const std::uint64_t items = writer.allocate(8 * layout.link_count);
        for (std::uint64_t i = 0; i < layout.link_count; ++i)
            writer.write_u64(items + 8 * i, link);
        const std::uint64_t links = writer.allocate(0x10);
        writer.write_u64(links, items);
        writer.write_u64(links + 8, items + 8 * layout.link_count);
        writer.write_u64(out.person_base + 0xa8, links);
    }

    // Maps a reference RVA and adds the module base, as the write_global functions do. The factors
    // are stored as 4-byte floats and the ratios as 8-byte doubles, so the width of each write
    // must match the constant it replaces.
    const auto global = [&](std::uint64_t rva) { return module_base + rvas(rva); };
    writer.write_u16(global(0x57ca3b8), layout.today.day);
    writer.write_u16(global(0x57ca3ba), layout.today.year);
    writer.write_u32(global(0x4d8b628), std::bit_cast<std::uint32_t>(layout.factor));
    writer.write_u32(global(0x4c2a5f0), std::bit_cast<std::uint32_t>(layout.step_down_factor));
    writer.write_u64(global(0x4dba988), std::bit_cast<std::uint64_t>(layout.ratio_a));
    writer.write_u64(global(0x4c33ee8), std::bit_cast<std::uint64_t>(layout.ratio_b));
    // The holder needs no more than its table, as it is recognised by the function in slot 0x78.
    const std::uint64_t holder = writer.allocate(0x10);
    writer.write_u64(holder, lay_out_vtable(writer, module_base, rvas, {{0x78, 0x1bcc510}}));
    writer.write_u64(global(0x581f5c8), holder);
    return out;
}

// ---- Club and team eligibility tables ----

void lay_out_club_775_switch(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             std::span<const std::uint32_t> excluded) {
    // The switch covers the counterparts 5 to 146, which are 142 entries, stored at the id less 5:
    // id 5 is entry 0 and id 146 entry 141. Ids in `excluded` outside that range have no entry and
    // no effect.
    constexpr std::uint32_t FIRST = 5;
    constexpr std::uint32_t LAST = 146;
    for (std::uint32_t counterpart = FIRST; counterpart <= LAST; ++counterpart)
        write_jump_table_entry(writer, module_base, rvas, CLUB_775_SWITCH_RVA, counterpart - FIRST,
                               std::ranges::find(excluded, counterpart) != excluded.end()
                                   ? CLUB_775_EXCLUDED_CASE
                                   : CLUB_775_OTHER_CASE);
}

// The order of the bytes matters: code, maximum, minimum. The sub-rows of write_sorted_club_row
// have the minimum before the maximum, so the two writers cannot share their code.
void write_eligibility_rows(GameWriter& writer, std::uint64_t record, std::span<const EligibilityRow> rows) {
    write_elements(writer, record, rows.size(), 16, [&](std::uint64_t at, std::size_t i) {
        writer.write_u8(at, rows[i].code);
        writer.write_u8(at + 1, static_cast<std::uint8_t>(rows[i].maximum));
        writer.write_u8(at + 2, static_cast<std::uint8_t>(rows[i].minimum));
        writer.write_u64(at + 8, rows[i].object);
    });
}

// In memory the tables stand in the order A, C, B, at +0xf0, +0x108 and +0x120. Exchanging the
// last two would hand a routine the rows of the wrong table.
std::uint64_t lay_out_eligibility_club(GameWriter& writer, const EligibilityClubLayout& club) {
    const std::uint64_t entry = lay_out_g1_nation_entry(writer, club.id, club.nation);
    write_eligibility_rows(writer, entry + 0xf0, club.table_a);
    write_eligibility_rows(writer, entry + 0x108, club.table_c);
    write_eligibility_rows(writer, entry + 0x120, club.table_b);
    return entry;
}

// Writes a row in place at an address the caller owns: the club's id, then at +8 the bounds of
// 8-byte sub-rows that are allocated elsewhere. The row ends within the 32 bytes that
// lay_out_table_owner reserves for it.
void write_sorted_club_row(GameWriter& writer, std::uint64_t at, const SortedClubRow& row) {
    writer.write_u32(at, static_cast<std::uint32_t>(row.club_id));
    write_elements(writer, at + 8, row.sub_rows.size(), 8, [&](std::uint64_t sub, std::size_t i) {
        writer.write_u32(sub, row.sub_rows[i].nation_id);
        writer.write_u8(sub + 4, row.sub_rows[i].code);
        writer.write_u8(sub + 5, static_cast<std::uint8_t>(row.sub_rows[i].minimum));
        writer.write_u8(sub + 6, static_cast<std::uint8_t>(row.sub_rows[i].maximum));
    });
}

// The rows are written in the order given and not sorted here, so the caller has to pass them in
// the order a search expects. Their bounds lie at +0x650 of the owner.
std::uint64_t lay_out_table_owner(GameWriter& writer, std::span<const SortedClubRow> rows) {
    const std::uint64_t owner = writer.allocate(0x660);
    write_elements(writer, owner + 0x650, rows.size(), 32,
                   [&](std::uint64_t at, std::size_t i) { write_sorted_club_row(writer, at, rows[i]); });
    return owner;
}

// ---- The league stage entry ----

std::uint64_t lay_out_chained_sub_stage(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                        const ChainedSubStageLayout& sub_stage) {
    // The innermost sub-stage has a slot 0x120 of the caller's choice and the object at +0x38, the
    // end of the chain. The wrappers around it have their own fixed function in that slot.
    const std::uint64_t inner = lay_out_object(
        writer, 0x200,
        lay_out_vtable(writer, module_base, rvas, {{0x2f0, 0x6f8b10}, {0x120, sub_stage.inner_slot_120}}));
    writer.write_u64(inner + 0x38, sub_stage.object_38);
    const std::uint64_t table = lay_out_vtable(writer, module_base, rvas,
                                               {{0x1b8, 0x13637a0}, {0x2f0, 0x13639c0}, {0x120, 0x1363620}});
    std::uint64_t outer = inner;
    // Each round puts one more wrapper around the last, with the inner object at +0x1d0. With no
    // wrappers the inner sub-stage itself is returned, so the chain can be tried at any depth.
    for (int level = 0; level < sub_stage.wrappers; ++level) {
        const std::uint64_t wrapper = lay_out_object(writer, 0x200, table);
        writer.write_u64(wrapper + 0x1d0, outer);
        outer = wrapper;
    }
    return outer;
}

} // namespace tessary::testkit::synthetic
