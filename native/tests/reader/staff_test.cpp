/*
 * Writes staff members into synthetic game memory and checks that the reader gives the same
 * records back. Reading takes two steps: scan_staff_anchors finds one anchor address per uid, and
 * read_staff_record turns those anchors into StaffRecords; read_staff does both. The tests follow
 * that path, first whole records, then the anchor rules, then single fields and jobs read straight
 * from a known anchor. Most field tests lay out a valid person and then overwrite one value at an
 * offset from the anchor, so the layout must come before the change and the read after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game_objects_memory.hpp"
#include "reader/fixed_width.hpp"
#include "reader/full_read.hpp"
#include "reader/record.hpp"
#include "reader/staff.hpp"
#include "synthetic/staff_layout.hpp"
#include "json/encode.hpp"

namespace {

using namespace tessary::reader;
using namespace tessary::reader::staff_offsets;
using namespace tessary::testkit::synthetic;
using tessary::testkit::SegmentMemory;

// Goes both into the layout and into the reads. Ages are derived from birth years, so the two must
// use the same year for an age to come back unchanged.
constexpr std::uint16_t YEAR = 2026;
const std::string STAFF = ".?AVACTUAL_NON_PLAYER@db@@";
const std::string PLAYER = ".?AVACTUAL_PLAYER@db@@";
const std::string PLAYER_AND_STAFF = ".?AVACTUAL_PLAYER_AND_NON_PLAYER@db@@";
const std::string CONTRACT = ".?AVFULL_CONTRACT@db@@";
const std::string NATION_JOB_HOLDER = ".?AVNATION_MANAGER_DETAILS@@";

// A scene with virtual tables for the staff class, the two person classes that are not staff, and
// the two classes that jobs hang on.
struct StaffScene : GameObjectsMemory {
    StaffScene() : GameObjectsMemory({STAFF, PLAYER, PLAYER_AND_STAFF, CONTRACT, NATION_JOB_HOLDER}) {}
    // Kept apart from add so that a test can alter what a StaffRecord has no field for, such as
    // the index, before laying the person out.
    StaffPersonLayout layout(StaffRecord staff, const std::string& cls = STAFF) {
        StaffPersonLayout person;
        person.staff = std::move(staff);
        person.year = YEAR;
        person.class_pointer = vtable(cls);
        person.contract_class_pointer = vtable(CONTRACT);
        person.nation_job_class_pointer = vtable(NATION_JOB_HOLDER);
        return person;
    }
    // Returns the anchor address, from which the tests reach the person's fields.
    std::uint64_t add(StaffRecord staff, const std::string& cls = STAFF) {
        return lay_out_staff(writer, layout(std::move(staff), cls));
    }
};

// A staff member with every attribute at its lowest, the rest at the values a read of nothing gives.
StaffRecord plain_staff(std::uint32_t uid) {
    StaffRecord s;
    s.uid = uid;
    s.ca = 90;
    s.pa = 120;
    for (auto* field : staff_attribute_fields(s))
        *field = 1;
    return s;
}

// A head coach with a club job and a national-team job, every field away from its default.
StaffRecord head_coach() {
    StaffRecord s = plain_staff(700123);
    s.name = "Pep Coach";
    s.age = 54;
    s.nation_id = 44;
    s.gender = 0;
    s.ca = 150;
    s.pa = 170;
    s.reputation = 6200;
    s.coaching_license = 5;
    auto fields = staff_attribute_fields(s);
    // Runs through 1 to 20 and starts again, so neighbouring attributes differ and two swapped
    // offsets would show.
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = static_cast<std::uint8_t>(i % 20 + 1);
    // Eight different values, so that a mix-up between two personality fields cannot go unnoticed.
    s.adaptability = 3, s.ambition = 18, s.loyalty = 9, s.pressure = 14;
    s.professionalism = 20, s.sportsmanship = 1, s.temperament = 11, s.controversy = 6;
    s.preferred_jobs = {20, 1, 0, 5, 7, 9, 11, 13, 15, 17, 19, 2, 4, 6, 8};
    s.ethnicity = 3;
    s.skin_tone = 12;
    // The club job stands first because that is the order in which the jobs are read back.
    s.jobs = {{"full", "club", 400, 90000, static_cast<std::uint32_t>(packed_date(2028, 180)), 2},
              {"nation", "nation", 44, 20000, 0, 1}};
    return s;
}

} // namespace

namespace tessary::reader {
// Lets GoogleTest print a job when a comparison fails. It is found through the argument's
// namespace, so it has to stand in StaffJob's own. The cast makes the job byte print as a number
// instead of a character.
void PrintTo(const StaffJob& job, std::ostream* out) {
    *out << job.chain << "/" << job.employer_kind << " employer " << job.employer_id << " wage " << job.wage
         << " expiry " << job.expiry_packed << " job " << int(job.job_byte);
}
} // namespace tessary::reader

TEST(StaffAttributes, DecodeScaledAndPlainBytesOntoOneToTwenty) {
    struct Case {
        StaffAttributeScale scale;
        std::uint8_t raw;
        std::uint8_t value;
    };
    const auto S = StaffAttributeScale::Scaled;
    const auto P = StaffAttributeScale::Plain;
    // The scaled results agree with a fifth of the raw byte, rounded to the nearest and held
    // within 1 to 20: 7 / 5 = 1.4 gives 1, 8 / 5 = 1.6 gives 2, 97 gives 19 and 98 gives 20. Plain
    // bytes are only held within the range.
    for (const auto& c : std::vector<Case>{{S, 0, 1},
                                           {S, 2, 1},
                                           {S, 3, 1},
                                           {S, 7, 1},
                                           {S, 8, 2},
                                           {S, 97, 19},
                                           {S, 98, 20},
                                           {S, 255, 20},
                                           {P, 0, 1},
                                           {P, 7, 7},
                                           {P, 19, 19},
                                           {P, 20, 20},
                                           {P, 60, 20}}) {
        SCOPED_TRACE(testing::Message() << (c.scale == S ? "scaled " : "plain ") << int(c.raw));
        EXPECT_EQ(decode_staff_attribute(c.raw, c.scale), c.value);
    }
}

TEST(ReadStaff, ReadsBackAStaffMemberWithAClubAndANationalTeamJob) {
    StaffScene scene;
    StaffRecord coach = head_coach();
    // The address is known only after the layout, and the whole-record comparison includes it.
    coach.anchor_addr = scene.add(coach);
    StaffRecord scout = plain_staff(700200);
    scout.name = "Ann Scout";
    scout.jobs = {{"full", "club", 401, 1500, 0, 9}};
    scout.anchor_addr = scene.add(scout);
    // Persons of other classes pass the anchor test too, and are not staff.
    scene.add(plain_staff(800001), PLAYER);
    scene.add(plain_staff(800002), PLAYER_AND_STAFF);

    auto staff = read_staff(*scene.memory, YEAR);
    ASSERT_EQ(staff.size(), 2u);
    // Compared ahead of the whole record because a mismatch here prints the jobs, while the check
    // below would only report false.
    EXPECT_EQ(staff[0].jobs, coach.jobs);
    EXPECT_TRUE(staff[0] == coach);
    EXPECT_TRUE(staff[1] == scout);

    auto anchors = scan_staff_anchors(*scene.memory);
    EXPECT_EQ(anchors.size(), 2u);
    auto again = read_staff_record(*scene.memory, anchors, YEAR);
    EXPECT_TRUE(again == staff);
    // An empty set of anchors gives no staff; it does not start a new scan.
    EXPECT_TRUE(read_staff_record(*scene.memory, StaffAnchors{}, YEAR).empty());

    // The full read finds the same staff, so the load can hand its anchors straight on.
    auto full = read_all(*scene.memory);
    EXPECT_EQ(full.staff_anchors, anchors);
    EXPECT_TRUE(read_staff_record(*scene.memory, full.staff_anchors, YEAR) == staff);
}

TEST(ReadStaff, TakesOnlyAnchorsThatPassTheAnchorTest) {
    struct Case {
        const char* label;
        std::uint32_t index;
        std::int16_t ability; // the u16 at anchor - 0x2C
        bool found;
    };
    for (const auto& c :
         {Case{"ability 1", 1, 1, true}, Case{"ability 210", 1, 210, true}, Case{"ability 0", 1, 0, false},
          Case{"ability 211", 1, 211, false}, Case{"index 0", 0, 100, false}}) {
        SCOPED_TRACE(c.label);
        StaffScene scene;
        StaffRecord s = plain_staff(5150);
        // The tested ability goes in through pa while ca stays at 90, so the case with ability 1
        // also shows that a pa below ca is no reason to reject.
        s.pa = c.ability;
        auto layout = scene.layout(s);
        layout.index = c.index;
        lay_out_staff(scene.writer, layout);
        EXPECT_EQ(scan_staff_anchors(*scene.memory).contains(5150), c.found);
    }
}

// A later anchor replaces the first only if it has a name pointer and the first has none; if
// neither has one, the first stays.
TEST(ReadStaff, KeepsTheFirstAnchorOfAUidUnlessOnlyALaterOneHasANamePointer) {
    struct Case {
        const char* label;
        bool first_named;
        bool second_named;
        bool second_kept;
    };
    for (const auto& c :
         {Case{"both named", true, true, false}, Case{"only the second named", false, true, true},
          Case{"only the first named", true, false, false}, Case{"neither named", false, false, false}}) {
        SCOPED_TRACE(c.label);
        StaffScene scene;
        StaffRecord first = plain_staff(5150), second = plain_staff(5150);
        if (c.first_named) first.name = "First Person";
        if (c.second_named) second.name = "Second Person";
        std::uint64_t first_anchor = scene.add(first);
        std::uint64_t second_anchor = scene.add(second);
        auto anchors = scan_staff_anchors(*scene.memory);
        ASSERT_TRUE(anchors.contains(5150));
        // Both persons have the same uid, so only the address tells which one was kept.
        EXPECT_EQ(anchors.at(5150).anchor_addr, c.second_kept ? second_anchor : first_anchor);
    }
}

TEST(ReadStaffMember, TakesTheAgeFromTheBirthYearUpToTheGameYear) {
    struct Case {
        // Signed, to cover a negative year in memory. Zero, negative and future years give age 0,
        // as does the game year itself; 1972 gives 2026 - 1972 = 54.
        std::int16_t birth_year;
        std::uint16_t age;
    };
    for (const auto& c :
         {Case{0, 0}, Case{-1972, 0}, Case{2027, 0}, Case{2026, 0}, Case{2025, 1}, Case{1972, 54}}) {
        SCOPED_TRACE(c.birth_year);
        StaffScene scene;
        std::uint64_t anchor = scene.add(plain_staff(5150));
        scene.writer.write_u16(anchor + BIRTH_YEAR, static_cast<std::uint16_t>(c.birth_year));
        // The 0 is the address of the full name and means that there is none.
        EXPECT_EQ(read_staff_member(*scene.memory, 5150, anchor, 0, YEAR)->age, c.age);
    }
}

TEST(ReadStaffMember, ClampsPersonalityAndTakesNegativeAbilitiesAsZero) {
    StaffScene scene;
    std::uint64_t anchor = scene.add(plain_staff(5150));
    // One byte for each personality field, in the order of the comparison below: 0 is raised to 1,
    // and 25 and 255 are lowered to 20.
    const std::array<std::uint8_t, 8> hidden = {0, 25, 20, 19, 1, 255, 7, 0};
    scene.writer.write_bytes(anchor + HIDDEN_BLOCK, hidden);
    // Stored as 0xFFFB, which an unsigned read would take for 65531. These fields lie below the
    // anchor, so the offset is subtracted.
    scene.writer.write_u16(anchor - CA_BELOW, static_cast<std::uint16_t>(-5));
    scene.writer.write_u16(anchor - REPUTATION_BELOW, static_cast<std::uint16_t>(-1));
    auto s = read_staff_member(*scene.memory, 5150, anchor, 0, YEAR);
    ASSERT_TRUE(s);
    EXPECT_EQ((std::array{s->adaptability, s->ambition, s->loyalty, s->pressure, s->professionalism,
                          s->sportsmanship, s->temperament, s->controversy}),
              (std::array<std::uint8_t, 8>{1, 20, 20, 19, 1, 20, 7, 1}));
    EXPECT_EQ(s->ca, 0);
    EXPECT_EQ(s->reputation, 0);
    // The untouched neighbour keeps plain_staff's value, so the negative words spoil only their
    // own fields.
    EXPECT_EQ(s->pa, 120);
}

TEST(ReadStaffMember, ResolvesTheNameByTheFirstRuleThatGivesText) {
    struct Case {
        const char* label;
        std::optional<std::string> common, first, second, full;
        std::optional<std::string> name;
    };
    // The order is common name, then first and second name, then the full name. A part that is
    // rejected drops out alone: the tab costs the first name, and the second still stands.
    const std::vector<Case> cases = {
        {"the common name wins", "Pep", "Josep", "Guardiola", "Josep Guardiola i Sala", "Pep"},
        {"first and second name with one space", std::nullopt, "Josep", "Guardiola", "Josep Guardiola i Sala",
         "Josep Guardiola"},
        {"only a second name", std::nullopt, std::nullopt, "Guardiola", std::nullopt, "Guardiola"},
        {"a common name of punctuation counts as absent", "- .", "Josep", "Guardiola", std::nullopt,
         "Josep Guardiola"},
        {"a common name of spaces counts as absent", "   ", std::nullopt, "Guardiola", std::nullopt,
         "Guardiola"},
        {"a first name with a tab counts as absent", std::nullopt, "Jo\tsep", "Guardiola", std::nullopt,
         "Guardiola"},
        {"the full name shortened to first and last word", std::nullopt, std::nullopt, std::nullopt,
         "Josep Guardiola i Sala", "Josep Sala"},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StaffScene scene;
        std::uint64_t anchor = scene.add(plain_staff(5150));
        if (c.common) write_name_part(scene.writer, anchor + COMMON_NAME, *c.common);
        if (c.first) write_name_part(scene.writer, anchor + FIRST_NAME, *c.first);
        if (c.second) write_name_part(scene.writer, anchor + SECOND_NAME, *c.second);
        // The full name is not reached through the anchor: its address is handed to the reader
        // separately, with 0 for none.
        std::uint64_t full = c.full ? write_game_string(scene.writer, *c.full) : 0;
        EXPECT_EQ(read_staff_member(*scene.memory, 5150, anchor, full, YEAR)->name, c.name);
    }
}

TEST(ReadStaffJobs, TakesOnlyContractsThatPointBackAtThePerson) {
    struct Case {
        const char* label;
        std::function<void(StaffScene&, std::uint64_t anchor)> change;
        std::vector<std::string> chains;
        // Compared only if the club job is the first one found, so it has no effect in the case
        // that loses the club contract.
        std::int32_t club_employer;
    };
    auto club_contract = [](StaffScene& s, std::uint64_t anchor) {
        return *tessary::reader::read_pointer(*s.memory, anchor + CLUB_CONTRACT);
    };
    const std::vector<Case> cases = {
        {"both jobs, the club's first", [](StaffScene&, std::uint64_t) {}, {"full", "nation"}, 400},
        {"a club contract of another person",
         [&](StaffScene& s, std::uint64_t anchor) {
             // Even the person's own anchor is the wrong value here: the link back has to hold a
             // different address of the person, so a check against the anchor would wrongly accept
             // this contract.
             s.writer.write_u64(club_contract(s, anchor) + CONTRACT_PERSON, anchor);
         },
         {"nation"},
         0},
        {"a national-team holder without a contract",
         [](StaffScene& s, std::uint64_t anchor) {
             // The national-team job is reached in two steps, from the person to the holder and
             // from there to the contract. Clearing the second pointer leaves a holder that gives
             // no job.
             auto holder = *tessary::reader::read_pointer(*s.memory, anchor + NATION_JOB);
             s.writer.write_u64(holder + NATION_JOB_CONTRACT, 0);
         },
         {"full"},
         400},
        {"an employer that is no pointer reads as id 0",
         [&](StaffScene& s, std::uint64_t anchor) {
             // Only the employer is lost: the job stays in the list, and its wage and expiry are
             // still checked below.
             s.writer.write_u64(club_contract(s, anchor) + CONTRACT_EMPLOYER, 0x1234);
         },
         {"full", "nation"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StaffScene scene;
        std::uint64_t anchor = scene.add(head_coach());
        c.change(scene, anchor);
        auto jobs = read_staff_jobs(*scene.memory, anchor, YEAR);
        std::vector<std::string> chains;
        for (const auto& job : jobs)
            chains.push_back(job.chain);
        EXPECT_EQ(chains, c.chains);
        // Without a club job the front entry would be the national-team one, whose values differ.
        if (!jobs.empty() && jobs.front().chain == "full") {
            EXPECT_EQ(jobs.front().employer_id, c.club_employer);
            EXPECT_EQ(jobs.front().expiry_packed, packed_date(2028, 180));
            EXPECT_EQ(jobs.front().wage, 90000u);
        }
    }
}

TEST(ReadStaffMember, FollowsAPreferredJobsPointerOfAnyAlignment) {
    StaffScene scene;
    std::uint64_t anchor = scene.add(plain_staff(5150));
    // Three bytes into the block, so the pointer is not aligned; the 15 ratings end at byte 18 of
    // 32.
    std::uint64_t ratings = scene.writer.allocate(32) + 3;
    const std::vector<std::uint8_t> bytes = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5};
    scene.writer.write_bytes(ratings, bytes);
    scene.writer.write_u64(anchor + PREFERRED_JOBS, ratings);
    EXPECT_EQ(read_staff_member(*scene.memory, 5150, anchor, 0, YEAR)->preferred_jobs, bytes);

    // An address that cannot be used leaves the list empty but does not cost the staff member.
    scene.writer.write_u64(anchor + PREFERRED_JOBS, 0x1000);
    EXPECT_TRUE(read_staff_member(*scene.memory, 5150, anchor, 0, YEAR)->preferred_jobs.empty());
}

TEST(ReadStaffRecord, GivesDefaultsForUnreadableFieldsAndSkipsAnUnreadableAttributeBlock) {
    constexpr std::uint64_t CUT = 0x5000'0000;
    constexpr std::uint64_t SHORT_ANCHOR = CUT + 0x100;    // readable from anchor - 0x100 to anchor + 0x10
    // The region begins 0x20 bytes before the anchor, so an attribute block that starts lower
    // cannot be read whole, and this member is left out.
    constexpr std::uint64_t HEADLESS = 0x5100'0000 + 0x20; // readable only from anchor - 0x20
    SegmentMemory memory;
    memory.map(CUT, Bytes(0x110, 0));
    memory.map(0x5100'0000, Bytes(0x400, 0xAA));

    // Built by hand because the scan would not give the first anchor: its ability and index are
    // zero, which the anchor test rejects.
    StaffAnchors anchors{{7, {SHORT_ANCHOR, 0}}, {8, {HEADLESS, 0}}};
    auto staff = read_staff_record(memory, anchors, YEAR);
    ASSERT_EQ(staff.size(), 1u);
    StaffRecord expected;
    expected.uid = 7;
    expected.anchor_addr = SHORT_ANCHOR;
    // The attribute bytes in the first region are zeros, which decode to the lowest value, 1.
    for (auto* field : staff_attribute_fields(expected))
        *field = 1;
    EXPECT_TRUE(staff[0] == expected);
    // Spelled out because the comparison above would hold for whatever default a StaffRecord
    // starts with.
    EXPECT_EQ(staff[0].gender, 1);
    EXPECT_EQ(staff[0].adaptability, 1);
}
