/*
 * Applies a stage's rules to a person and the club's first team, ending at the first step that
 * settles the answer. window_club_rules lets open kinds through, runs the packed rule list through
 * stage_rule_list, then uses the flags to decide whether the person's links and current club
 * matter. The age rules work out ages at today's date and at a season reference date, while the
 * club steps rest on clubs_related and club_link_target. Object layouts are chosen by comparing
 * virtual slot targets with known addresses, and an unknown class refuses instead of being read at
 * a wrong offset.
 */
#include "interest27/native/window_club_rules.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/nation_rules.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/stage_rules.hpp"

namespace tessary::interest27::native {
namespace {
namespace window_rules {

constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t DOB_SLOT = 0x1b0;
constexpr std::uint64_t DOB_FIRST_CLASS = 0x166a930;
constexpr std::uint64_t DOB_SECOND_CLASS = 0x3b55a70;
constexpr std::uint64_t AGE_SLOT = 0x130;
constexpr std::uint64_t AGE_FUNCTION = 0xfa79b0;
constexpr std::uint64_t SEASON_DATE_SLOT = 0xe0;
constexpr std::uint64_t SEASON_DATE_FUNCTION = 0x12c0f80;
// Lies two bytes after TODAY_DAY, so the year can be read without the day.
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;

// The two person classes of the link vector: where the link table lies below the vtordisp-adjusted
// object, and the slot-0x2c0 function each class must carry.
struct LinkClass {
    std::uint64_t slot_2c8 = 0;
    std::uint64_t table = 0;
    std::uint64_t below = 0;
    std::uint64_t slot_2c0 = 0;
};
// The slot_2c8 value selects the row; slot_2c0 is compared later, and only when there are links to
// walk.
constexpr LinkClass LINK_CLASSES[] = {{0x166af50, 0x280, 0x230, 0x166af20},
                                      {0x3b56110, 0x378, 0x328, 0x3b560e0}};

// The contract holders of the classes of slot 0x3c0: the object's table and holder distances.
struct HolderClass {
    std::uint64_t slot_3c0 = 0;
    std::uint64_t table = 0;
    std::uint64_t below = 0;
};
// In each row the two distances differ by 0x80 (0x280 - 0x200, 0x440 - 0x3c0), so the holder base
// lies 0x80 above the table pointer before the table's own displacement is added.
constexpr HolderClass HOLDER_CLASSES[] = {
    {0x166b8a0, 0x280, 0x200}, {0x3b56bb0, 0x378, 0x2f8}, {0xf6f2e0, 0x440, 0x3c0}, {0x182fbb0, 0x100, 0x80}};

constexpr std::uint64_t CLUB_CLASS_SLOT_238 = 0xfa31e0;
constexpr std::uint64_t TEAM_SLOT_NO_TEAM = 0x5ff070;
constexpr std::uint64_t TEAM_SLOT_FIRST = 0x166ab70;
constexpr std::uint64_t TEAM_SLOT_SECOND = 0x3b55d30;
constexpr std::uint64_t CONTRACT_STATE_NONE = 0x319c40;
constexpr std::uint64_t CONTRACT_STATE_BYTE = 0x319a10;

// Sign extension lets a negative displacement move an address back under unsigned addition:
// 0xfffffff0 becomes -16. Widened without the sign it would move the address forward by almost 4
// GiB.
std::uint64_t signed_offset(std::uint32_t word) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word)));
}

// The club of a team whose +0x2f is 0, else 0, both read under the given labels; the club is read only
// when the byte is 0.
Ported<std::uint64_t> own_team_club(const reader::MemorySource& source, std::uint64_t team,
                                    Refusal byte_label, Refusal club_label) {
    if (TRY(read_u8(source, team + 0x2f, byte_label)) != 0) return std::uint64_t{0};
    return read_u64(source, team + 0x30, club_label);
}

// Whether the person's link at `link` names a team whose club is related to the first team's club: the
// link must carry the kind `kind`, +0xb 25 and +0xa 4. Gives the first team's club, or 0 for a link to skip.
Ported<std::uint64_t> related_link_club(const reader::MemorySource& source, std::uint64_t link,
                                        std::uint64_t t, std::uint8_t kind) {
    // The three bytes are tested before the target is followed, so links of another sort cost no
    // pointer reads and cannot refuse because of their target.
    if (TRY(read_u8(source, link + 0xc, "link +0xc")) != kind) return std::uint64_t{0};
    if (TRY(read_u8(source, link + 0xb, "link +0xb")) != 25) return std::uint64_t{0};
    if (TRY(read_u8(source, link + 0xa, "link +0xa")) != 4) return std::uint64_t{0};
    const std::uint64_t target = TRY(read_u64(source, link, "link target"));
    if (target == 0) return std::uint64_t{0};
    const std::uint64_t l = TRY(own_team_club(source, target, "link team +0x2f", "link team +0x30"));
    if (l == 0) return std::uint64_t{0};
    const std::uint64_t o = TRY(own_team_club(source, t, "team +0x2f", "team +0x30"));
    if (o == 0) return std::uint64_t{0};
    // clubs_related answers false for two equal clubs, so a link to the first team's own club is
    // skipped as well.
    if (!TRY(clubs_related(source, o, l))) return std::uint64_t{0};
    // The first team's club is returned, not the link's, because the caller goes on to look up
    // that club's own link target.
    return o;
}

} // namespace window_rules
} // namespace

Ported<GameDate> game_date_today(const reader::MemorySource& source, std::uint64_t module_base) {
    return read_game_date(source, module_base + to_build_rva(window_rules::TODAY_DAY));
}

// The function in slot 0x1b0 tells which of two layouts holds the date of birth. read_person_dob
// yields the address of the date, which is then read as an ordinary game date.
Ported<GameDate> person_dob_date(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t p4) {
    auto target = virtual_slot_rva(source, p4, window_rules::DOB_SLOT, module_base, "person vt+0x1b0");
    if (!target) return refuse(target.error());
    if (*target != window_rules::DOB_FIRST_CLASS && *target != window_rules::DOB_SECOND_CLASS)
        return refuse("person vt+0x1b0 (dob): untranscribed class");
    auto dob = read_person_dob(source, p4, *target == window_rules::DOB_SECOND_CLASS);
    if (!dob) return refuse(dob.error());
    return read_game_date(source, *dob);
}

// Gives the day before the season's date, either in the season's own year or moved to `year`. It
// needs a stage, default rules for the nation and kind, a season of the known class with no date
// handlers, and a season date that is set; if one of these fails it refuses and does not fall back
// to another date.
Ported<GameDate> season_reference_date(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint8_t kind, std::uint64_t nation, std::uint64_t c,
                                       std::uint16_t day, std::uint16_t year) {
    auto stage = read_u64(source, c + 0x60, "competition +0x60");
    if (!stage) return refuse(stage.error());
    if (*stage == 0) return refuse("0x240d800 @0x240d86c not executed");
    auto rules = nation_default_rules(source, module_base, nation, kind);
    if (!rules) return refuse(rules.error());
    // The default rules are a precondition only: nothing is read from them afterwards.
    if (*rules == 0) return refuse("0x240d800 @0x240d86c not executed");
    auto season = read_u64(source, c + 0xb0, "competition season");
    if (!season) return refuse(season.error());
    if (*season == 0) return refuse("0x240d800 @0x240d9e2 not executed");
    auto date_class =
        expect_virtual_target(source, *season, window_rules::SEASON_DATE_SLOT, module_base,
                              window_rules::SEASON_DATE_FUNCTION, "season vt+0xe0: untranscribed class");
    if (!date_class) return refuse(date_class.error());
    auto handlers = read_vector(source, *season + 0x298, 8, "season date handlers");
    if (!handlers) return refuse(handlers.error());
    if (handlers->count != 0) return refuse("0x12c0f80: season date handler vt+0x10 not executed");
    auto date = read_game_date(source, *season + 0xb8);
    if (!date) return refuse(date.error());
    if (is_unset_date(date->day, date->year))
        return refuse("0x12c0f80 @0x12c1005 (null season date) not executed");
    // An unset date, or one equal to today, means the season's own year. age_rule passes today
    // itself, so it takes this path as long as today stays the same between its read and this one.
    bool from_season = is_unset_date(day, year);
    if (!from_season) {
        auto today = game_date_today(source, module_base);
        if (!today) return refuse(today.error());
        from_season = *today == GameDate{day, year};
    }
    if (from_season) return previous_day(date->day, date->year);
    const std::uint16_t length = game_year_length(year);
    std::uint16_t season_day = date->day;
    // A season date on the last day of a leap year does not exist in a shorter year. With day 366
    // and a length of 365, 366 - 1 equals the length and the day becomes 365, while the bits above
    // the day number are kept.
    if ((season_day & GAME_DAY_MASK) - 1 == length)
        season_day = static_cast<std::uint16_t>((season_day & ~GAME_DAY_MASK) | length);
    return previous_day(season_day, year);
}

// True means the person is excluded. Above `upper` nobody is excluded, below `lower` everybody is,
// and between them the age at the season reference date decides. With 23, 20 and 21: age 24 is
// kept, 19 is excluded, and 22 is excluded if the season age is 20 but kept if it is 21.
Ported<bool> age_rule(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                      std::uint16_t year, std::uint64_t person, std::uint64_t t, std::uint64_t c,
                      std::uint8_t upper, std::uint8_t lower, std::uint8_t season_limit) {
    auto club = read_u64(source, t + 0x30, "team +0x30");
    if (!club) return refuse(club.error());
    // Stays 0 for a team without a club and is passed on like that. Otherwise byte +0x2f picks the
    // offset the nation is read from.
    std::uint64_t nation = 0;
    if (*club != 0) {
        auto non_club = read_u8(source, t + 0x2f, "team +0x2f");
        if (!non_club) return refuse(non_club.error());
        auto read = read_u64(source, *club + (*non_club != 0 ? 0x170 : 0xd8), "club nation");
        if (!read) return refuse(read.error());
        nation = *read;
    }
    auto base = virtual_base(source, person, 0x8, 4, "person vbtable[4]");
    if (!base) return refuse(base.error());
    const std::uint64_t p4 = *base + 8;
    auto today = game_date_today(source, module_base);
    if (!today) return refuse(today.error());
    // The age is computed here instead of by calling the game, which holds only if the person's
    // age slot carries the expected function.
    auto age_class =
        expect_virtual_target(source, p4, window_rules::AGE_SLOT, module_base, window_rules::AGE_FUNCTION,
                              "person vt+0x130 (age): untranscribed class");
    if (!age_class) return refuse(age_class.error());
    auto birth = person_dob_date(source, module_base, p4);
    if (!birth) return refuse(birth.error());
    // An unset date of birth excludes the person, before either age is worked out.
    if (is_unset_date(birth->day, birth->year)) return true;
    // The date given by the caller serves only as a stand-by when today is unset; the same is done
    // below for the reference date.
    const GameDate as_of = is_unset_date(today->day, today->year) ? GameDate{day, year} : *today;
    auto age = whole_years_between(birth->day, birth->year, as_of.day, as_of.year);
    if (!age) return refuse("0x240d520: year-1900 target not ported");
    if (*age > upper) return false;
    if (*age < lower) return true;
    auto word = read_u32(source, p4 + 0x18, "person-sub +0x18");
    if (!word) return refuse(word.error());
    // Bit 12 of the word chooses kind 0 or 1 for the nation's default rules: 0x1000 gives 1,
    // 0x0fff gives 0.
    const auto kind = static_cast<std::uint8_t>((*word >> 12) & 1);
    auto reference = season_reference_date(source, module_base, kind, nation, c, today->day, today->year);
    if (!reference) return refuse(reference.error());
    auto second_birth = person_dob_date(source, module_base, p4);
    if (!second_birth) return refuse(second_birth.error());
    const GameDate second = is_unset_date(reference->day, reference->year) ? GameDate{day, year} : *reference;
    auto season_age = whole_years_between(second_birth->day, second_birth->year, second.day, second.year);
    if (!season_age) return refuse("0x240d520: year-1900 target not ported");
    // Strict: a season age equal to the limit is not excluded.
    return season_limit > *season_age;
}

// The low byte of the packed list is its length and the seven bytes above it are the rules, so a
// longer list cannot fit in the word. A low byte of 7 is accepted; 8 sets a bit of the 0xf8 mask
// and refuses.
Ported<std::uint8_t> stage_rule_count(std::uint64_t rule_list) {
    if ((rule_list & 0xf8) != 0)
        return refuse("0x1c202c0: rule list longer than 7 (reads past the list object)");
    return static_cast<std::uint8_t>(rule_list & 0x7);
}

// Maps a rule byte to the routine that handles it, as a reference address that can be compared
// with the target constants. An empty result means the byte is outside the table, which is not an
// error.
Ported<std::optional<std::uint64_t>> stage_rule_target(const reader::MemorySource& source,
                                                       std::uint64_t module_base, std::uint8_t rule_byte) {
    const int t = rule_byte - 3;
    // Bytes 3 to 73 give indexes 0 to 70; byte 2 gives -1 and byte 74 gives 71, and both have no
    // target.
    if (t < 0 || t > 70) return std::nullopt;
    const std::uint64_t table = to_build_rva(STAGE_RULE_TABLE);
    auto entry = read_u32(source, module_base + table + 4 * static_cast<std::uint64_t>(t),
                          "G 0x4ec2660 rule jump table");
    if (!entry) return refuse(entry.error());
    // Table entries are signed 32-bit displacements from the table's own start, so they are
    // sign-extended before being added to it.
    const auto displacement = static_cast<std::int64_t>(static_cast<std::int32_t>(*entry));
    return to_reference_rva(table + static_cast<std::uint64_t>(displacement));
}

// Every rule must let the person through, and the first that excludes answers false. Order
// therefore matters: an excluding rule ahead of an unsupported one gives false, while the reverse
// order gives a refusal.
Ported<bool> stage_rule_list(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                             std::uint16_t year, std::uint64_t person, std::uint64_t t,
                             std::uint64_t rule_list, std::uint64_t c) {
    auto count = stage_rule_count(rule_list);
    if (!count) return refuse(count.error());
    for (std::uint8_t i = 1; i <= *count; ++i) {
        // Rule i sits in byte i, after the length in byte 0. For 0x1e1a02 the length is 2 and the
        // rules are 0x1a, then 0x1e. The largest shift is 56, within the 64-bit word.
        const auto rule_byte = static_cast<std::uint8_t>(rule_list >> (8 * i));
        auto target = stage_rule_target(source, module_base, rule_byte);
        if (!target) return refuse(target.error());
        if (!*target || **target == NO_EFFECT_RULE_TARGET) continue;
        if (**target == AGE_RULE_23_TARGET || **target == AGE_RULE_24_TARGET) {
            // The two age rules share one test, with each of the three limits one year higher for
            // the second.
            const bool younger = **target == AGE_RULE_23_TARGET;
            auto excluded = younger ? age_rule(source, module_base, day, year, person, t, c, 23, 20, 21)
                                    : age_rule(source, module_base, day, year, person, t, c, 24, 21, 22);
            if (!excluded) return refuse(excluded.error());
            if (*excluded) return false;
            continue;
        }
        if (**target == PERSON_BYTE_RULE_TARGET) {
            auto person_class =
                expect_virtual_target(source, person, 0x348, module_base, 0x1669020, "C vt+0x348");
            if (!person_class) return refuse(person_class.error());
            auto byte = read_u8(source, person + 0x150, "C +0x150");
            if (!byte) return refuse(byte.error());
            // Compared as a signed byte: 14 passes and 15 excludes, but 0xff is -1 and passes.
            if (static_cast<std::int8_t>(*byte) > 14) return false;
            continue;
        }
        // A target with no case above refuses, because skipping it could answer true for a person
        // the rule would exclude.
        return refuse("0x1c209f0: rule type not transcribed");
    }
    return true;
}

// Two clubs are related when one is the link target of the other, when both share a link target,
// or when a relation record between them says so. A club is not related to itself. Link targets
// are followed one step, not as a chain.
Ported<bool> clubs_related(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b) {
    if (a == b) return false;
    auto pa = club_link_target(source, a);
    if (!pa) return refuse(pa.error());
    if (*pa == b) return true;
    auto pb = club_link_target(source, b);
    if (!pb) return refuse(pb.error());
    // The zero test keeps two clubs without link targets from matching each other through 0 == 0.
    // From here on `b` stands for its link target, if it has one.
    if (*pb != 0) {
        if (*pb == a || *pb == *pa) return true;
        b = *pb;
    }
    // The same replacement for `a`. If a links to P and b links to Q, the record looked for is one
    // in P's list that names Q; Q's own list is not read.
    const std::uint64_t x = *pa != 0 ? *pa : a;
    if (b == x) return false;
    auto relations = read_vector(source, x + 0x118, 8, "club relations");
    if (!relations) return refuse(relations.error());
    for (std::uint64_t i = 0; i < relations->count; ++i) {
        auto r = read_u64(source, relations->begin + i * 8, "club relation");
        if (!r) return refuse(r.error());
        auto type = read_u8(source, *r + 0x30, "relation type");
        if (!type) return refuse(type.error());
        // Records of types 17 and 24, or with bit 5 of +0x15 or bit 30 of +0x1c set, are passed
        // over and cannot decide, even if they name the club.
        if (*type == 17 || *type == 24) continue;
        auto byte_15 = read_u8(source, *r + 0x15, "relation +0x15");
        if (!byte_15) return refuse(byte_15.error());
        if ((*byte_15 & 0x20) != 0) continue;
        auto w = read_u32(source, *r + 0x1c, "relation +0x1c");
        if (!w) return refuse(w.error());
        if ((*w & (1u << 30)) != 0) continue;
        auto first = read_u64(source, *r, "relation +0");
        if (!first) return refuse(first.error());
        // The first remaining record that names the club decides by bit 1 of its word, whether
        // that is true or false; later records for the same pair are not consulted.
        if (*first == b) return (*w & 0x2) != 0;
        auto second = read_u64(source, *r + 0x8, "relation +8");
        if (!second) return refuse(second.error());
        if (*second == b) return (*w & 0x2) != 0;
    }
    return false;
}

// Locates the person's vector of 16-byte links. An empty optional means there is no vector at all;
// a vector without links gives a count of 0. The caller treats both as nothing to check.
Ported<std::optional<PersonLinks>> person_links(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t p4) {
    const std::uint64_t slot = TRY(virtual_slot_rva(source, p4, 0x2c8, module_base, "person vt+0x2c8"));
    const window_rules::LinkClass* found = nullptr;
    for (const auto& known : window_rules::LINK_CLASSES)
        if (known.slot_2c8 == slot) found = &known;
    if (found == nullptr) return refuse("person vt+0x2c8: untranscribed class");
    const std::uint64_t q = TRY(vtordisp_back(source, p4));
    // The pointer at this distance leads to a table whose word at +0x8 is a signed displacement.
    // Added to the base at the second distance, it gives the place where the vector's address is
    // stored.
    const std::uint64_t x = TRY(read_u64(source, q - found->table, "person links"));
    const std::uint32_t y = TRY(read_u32(source, x + 0x8, "person links"));
    const std::uint64_t l =
        TRY(read_u64(source, q - found->below + window_rules::signed_offset(y), "person links"));
    if (l == 0) return std::optional<PersonLinks>{};
    const GameVector links = TRY(read_vector(source, l, 16, "person links"));
    if (links.count != 0) {
        // Checked only when there are links, so a person with an empty vector is not refused over
        // this slot.
        const std::uint64_t check = TRY(virtual_slot_rva(source, p4, 0x2c0, module_base, "person vt+0x2c0"));
        if (check != found->slot_2c0) return refuse("person vt+0x2c0: untranscribed class");
    }
    return std::optional<PersonLinks>{PersonLinks{links.begin, links.count}};
}

// Returns the address where the contract pointer is stored, not the contract, so the caller must
// read through it. The signed word just before `p4` is first subtracted to find the object that
// the distances count from. With that word 0, `below` 0x200 and a displacement of 0x10, the result
// is p4 - 0x1f0.
Ported<std::uint64_t> person_contract_holder(const reader::MemorySource& source, std::uint64_t p4,
                                             std::uint64_t table, std::uint64_t below) {
    const std::uint32_t v = TRY(read_u32(source, p4 - 4, "vtordisp"));
    const std::uint64_t q = p4 - window_rules::signed_offset(v);
    const std::uint64_t x = TRY(read_u64(source, q - table, "person contract (vt+0x3c0)"));
    const std::uint32_t y = TRY(read_u32(source, x + 0x8, "person contract (vt+0x3c0)"));
    return q - below + window_rules::signed_offset(y);
}

// Looks for the club through the person's team first and through the contract second; 0 means
// neither gives one. The slots involved are compared with known functions before the fields they
// stand for are read.
Ported<std::uint64_t> person_current_club(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t p4) {
    if (TRY(virtual_slot_rva(source, p4, 0x238, module_base, "person vt+0x238")) !=
        window_rules::CLUB_CLASS_SLOT_238)
        return refuse("person vt+0x238: untranscribed class");
    const std::uint64_t team_slot = TRY(virtual_slot_rva(source, p4, 0x228, module_base, "person vt+0x228"));
    // This class has no team field to read, so the search goes straight to the contract.
    if (team_slot != window_rules::TEAM_SLOT_NO_TEAM) {
        std::uint64_t distance = 0;
        if (team_slot == window_rules::TEAM_SLOT_FIRST)
            distance = 0x158;
        else if (team_slot == window_rules::TEAM_SLOT_SECOND)
            distance = 0x250;
        else
            return refuse("person vt+0x228: untranscribed class");
        const std::uint64_t tm = TRY(vtordisp_back(source, p4)) - distance;
        const std::uint64_t team = TRY(read_u64(source, tm, "person team"));
        if (team != 0) {
            const std::uint8_t non_club = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
            const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
            // A team with +0x2f set or without a club does not settle the matter: the search falls
            // through to the contract.
            if (non_club == 0 && club != 0) return club;
        }
    }
    const std::uint64_t holder_slot =
        TRY(virtual_slot_rva(source, p4, 0x3c0, module_base, "person vt+0x3c0"));
    const window_rules::HolderClass* found = nullptr;
    for (const auto& known : window_rules::HOLDER_CLASSES)
        if (known.slot_3c0 == holder_slot) found = &known;
    if (found == nullptr) return refuse("person vt+0x3c0: untranscribed class");
    const std::uint64_t h = TRY(person_contract_holder(source, p4, found->table, found->below));
    const std::uint64_t k = TRY(read_u64(source, h, "person contract (vt+0x3c0)"));
    if (k == 0) return std::uint64_t{0};
    const std::uint8_t state = TRY(read_u8(source, k + 0x26, "contract +0x26"));
    // Contract states 0 and 1 count only after a second look: one class never yields a club here,
    // the other needs +0xc2 to be something other than 0 or 1. In other states the contract's team
    // is used directly.
    if (state == 0 || state == 1) {
        const std::uint64_t kind = TRY(virtual_slot_rva(source, k, 0x68, module_base, "contract vt+0x68"));
        if (kind == window_rules::CONTRACT_STATE_NONE) return std::uint64_t{0};
        if (kind != window_rules::CONTRACT_STATE_BYTE) return refuse("contract vt+0x68: untranscribed class");
        const std::uint8_t byte = TRY(read_u8(source, k + 0xc2, "contract +0xc2"));
        if (byte == 0 || byte == 1) return std::uint64_t{0};
    }
    const std::uint64_t t = TRY(read_u64(source, k + 0x10, "contract +0x10"));
    if (t == 0) return std::uint64_t{0};
    // Unlike the team lookup above, there is nothing left to fall back on, so such a team gives 0.
    if (TRY(read_u8(source, t + 0x2f, "contract team +0x2f")) != 0) return std::uint64_t{0};
    return read_u64(source, t + 0x30, "contract team +0x30");
}

Ported<bool> window_club_rules(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint16_t day, std::uint16_t year, std::uint64_t person, std::uint64_t t,
                               std::uint64_t rule_list, std::uint8_t kind, std::uint64_t flags,
                               std::uint64_t c) {
    const std::uint16_t today_year =
        TRY(read_u16(source, module_base + to_build_rva(window_rules::TODAY_YEAR), "G 0x57ca3ba"));
    // The date is discarded; the read matters only because a refusal from it ends the test.
    if (today_year == UNSET_DATE_YEAR) TRY_VOID(game_date_today(source, module_base));
    // An open kind answers true before the competition rules, the rule list or the person are
    // looked at.
    for (std::uint8_t open : OPEN_RULE_KINDS)
        if (kind == open) return true;
    if (!TRY(team_competition_rules(source, module_base, t, c, false)).ok) return false;
    if (!TRY(stage_rule_list(source, module_base, day, year, person, t, rule_list, c))) return false;
    // With none of the three flags set, the person's links and club cannot change the answer, so
    // they are not read and their classes cannot cause a refusal.
    if ((flags & (RULE_FLAG_CLUBS | RULE_FLAG_RELATED_CLOSED | RULE_FLAG_AGE_ON_CLUB)) == 0) return true;

    const std::uint64_t p4 = TRY(person_vbase4(source, person));
    const std::optional<PersonLinks> links = TRY(person_links(source, module_base, p4));
    if (links) {
        for (std::uint64_t i = 0; i < links->count; ++i) {
            const std::uint64_t o =
                TRY(window_rules::related_link_club(source, links->begin + 16 * i, t, kind));
            if (o == 0) continue;
            // Stands before the link-target test, so with this flag one related link closes the
            // window even when the first team's club has a link target.
            if ((flags & RULE_FLAG_RELATED_CLOSED) != 0) return false;
            if (TRY(club_link_target(source, o)) != 0) continue;
            // RULE_FLAG_RELATED_CLOSED has already returned, so at least one of the other two
            // flags is set. The age flag takes precedence and refuses; the false below is for
            // RULE_FLAG_CLUBS alone.
            if ((flags & RULE_FLAG_AGE_ON_CLUB) != 0)
                return refuse("0x1c202c0 @0x1c20636 (age rule on a related club) not executed");
            return false;
        }
    }
    // With RULE_FLAG_RELATED_CLOSED alone, the links were the whole test and none of them closed
    // the window.
    if ((flags & (RULE_FLAG_CLUBS | RULE_FLAG_AGE_ON_CLUB)) == 0) return true;

    const std::uint64_t m = TRY(person_current_club(source, module_base, p4));
    if (m == 0) return true;
    const std::uint8_t non_club = TRY(read_u8(source, t + 0x2f, "team +0x2f"));
    const std::uint64_t o = TRY(read_u64(source, t + 0x30, "team +0x30"));
    if (non_club != 0 || o == 0) return true;
    // The remaining steps concern only a person whose current club has the first team's club as
    // its link target; with no current club, or another link target, the window is open.
    if (TRY(club_link_target(source, m)) != o) return true;
    // The current club's own first team can still open the window, if it has a club, a competition
    // and a season that passes season_state_check. A null along this path is no error and leads on
    // to the flag test below.
    const std::optional<std::uint64_t> first_team = TRY(read_pair(source, m + 0x18, "club teams"));
    if (first_team && *first_team != 0) {
        const std::uint64_t team_club = TRY(read_u64(source, *first_team + 0x30, "team0 +0x30"));
        const std::uint64_t competition = TRY(read_u64(source, *first_team + 0x50, "team0 +0x50"));
        if (team_club != 0 && competition != 0) {
            const std::uint64_t s = TRY(read_u64(source, competition + 0xb0, "team0 competition season"));
            if (s != 0 && TRY(season_state_check(source, module_base, s))) return true;
        }
    }
    // As with the links, the age flag refuses even when RULE_FLAG_CLUBS is set too, so false is
    // left for RULE_FLAG_CLUBS alone.
    if ((flags & RULE_FLAG_AGE_ON_CLUB) != 0)
        return refuse("0x1c202c0 @0x1c208f4 (age rule on the own club) not executed");
    return false;
}

} // namespace tessary::interest27::native
