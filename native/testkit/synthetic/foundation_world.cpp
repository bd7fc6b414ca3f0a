#include "synthetic/foundation_world.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "core/panic.hpp"
#include "synthetic/world.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace foundation_world {

// The contract classes by the function in their slot 0x88, and a function of no contract class.
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t KIND_3_CONTRACT = 0x38b3f50;
constexpr std::uint64_t KIND_5_CONTRACT = 0x319f30;
constexpr std::uint64_t OTHER_FUNCTION = 0x319b40;
// The contract's getters of its date (slot 0xe8) and kind byte (slot 0xd0).
constexpr std::uint64_t CONTRACT_DATE_GETTER = 0x23ca7e0;
constexpr std::uint64_t CONTRACT_C3_GETTER = 0x319ab0;
// The contract's flag byte (bit 3: it runs a year from today), its date and its two team fields (the one the
// club-link chain reads and the main contract's).
constexpr std::uint64_t CONTRACT_FLAGS = 0x2b;
constexpr std::uint64_t CONTRACT_DATE = 0x48;
constexpr std::uint64_t CONTRACT_TEAM = 0x10;
constexpr std::uint64_t CONTRACT_MAIN_TEAM = 0x18;
// The player's team (the FM27 club object) below his anchor; its club at +0x30.
constexpr std::uint64_t TEAM_BELOW_ANCHOR = 0x160;
constexpr std::uint64_t TEAM_CLUB = 0x30;

// Functions in the person slots that are neither the age function (0x130) nor a birth-date one (0x1b0).
constexpr std::uint64_t OTHER_AGE_FUNCTION = 0xfa79c0;
constexpr std::uint64_t OTHER_DOB_FUNCTION = 0x166a940;
constexpr std::uint64_t OTHER_NATION_FUNCTION = 0x166a990;

// The reader's birth date lies at the anchor + 128 (the person base + 0x68).
constexpr std::uint64_t BIRTH_DATE_ABOVE_ANCHOR = 128;
// The person base's contract.
constexpr std::uint64_t BASE_CONTRACT = 0x88;

std::uint64_t packed_date(std::uint16_t day, std::uint16_t year) {
    return static_cast<std::uint64_t>(day) | static_cast<std::uint64_t>(year) << 16;
}

enum class Birthday { Passed, Ahead };

// A person to lay out on a player: his class family, whether his birthday of this year has passed by
// today, whether he holds a contract and of which class, and slots that differ from his family's own.
struct Role {
    std::string what;
    PersonClass layout = PersonClass::A;
    Birthday birthday = Birthday::Passed;
    bool contracted = true;
    std::uint64_t contract_class = PLAIN_CONTRACT;
    std::map<std::uint64_t, std::uint64_t> slots;
    std::optional<std::string> age_refusal;
    std::optional<std::string> kind_refusal;
    std::optional<std::uint8_t> kind;
    std::optional<std::string> nation_refusal;
    // Another function in the contract's date getter slot.
    bool other_date_getter = false;
    // Cases of the club-link chain from the person's own club and clubs beside it.
    bool chain = false;
};

class FoundationWorld {
public:
    FoundationWorld(ImageBuilder& builder, GameWriter& writer, std::span<const reader::NativePlayer> players,
                    G1StoredDate today)
        : builder_(builder), writer_(writer), players_(players), today_(today) {
        for (const auto& p : players)
            if (first_anchor_ == 0 || p.anchor_addr < first_anchor_) first_anchor_ = p.anchor_addr;
        const auto [month, day] = reader::month_and_day(today.day & 0x1ff, today.year);
        // By the calendar a birthday is reached on the same month and day, which is the game's rule too
        // except around the end of February, where a leap year's day 60 and a common year's part ways.
        if (month < 3 || (month == 3 && day < 3))
            PANIC("the world's today lies where the calendar and the game part");
        today_month_ = month;
        today_day_ = day;
    }

    std::vector<FoundationCase> lay_out() {
        cases_.push_back({FoundationRoutine::ReadGameToday,
                          "today's date where the world keeps it",
                          0,
                          {},
                          packed_date(today_.day, today_.year),
                          {}});
        cases_.push_back({FoundationRoutine::WholeYearsBetween,
                          "a later date in 1900 gives nothing",
                          0,
                          {100, 1880, today_.day, 1900},
                          std::nullopt,
                          {}});
        const std::vector<Role> roles = {
            {.what = "a plain contract, birthday passed", .kind = 0, .chain = true},
            {.what = "a kind-3 contract, birthday ahead",
             .birthday = Birthday::Ahead,
             .contract_class = KIND_3_CONTRACT,
             .kind = 3},
            {.what = "the 0x3b5 family, a kind-5 contract",
             .layout = PersonClass::B,
             .contract_class = KIND_5_CONTRACT,
             .kind = 5},
            {.what = "the 0x3b5 family, a kind-2 contract, birthday ahead",
             .layout = PersonClass::B,
             .birthday = Birthday::Ahead,
             .contract_class = KIND_2_CONTRACT,
             .kind = 2},
            {.what = "a kind-1 contract", .contract_class = KIND_1_CONTRACT, .kind = 1},
            {.what = "a free agent", .contracted = false, .kind_refusal = "contract vt+0x88"},
            {.what = "an unknown birth-date function and contract class",
             .contract_class = OTHER_FUNCTION,
             .slots = {{0x1b0, OTHER_DOB_FUNCTION}},
             .age_refusal = "person vt+0x1b0 (dob): untranscribed class",
             .kind_refusal = "contract vt+0x88: untranscribed class",
             .other_date_getter = true},
            {.what = "the 0x3b5 family with other functions in the age and nation slots",
             .layout = PersonClass::B,
             .slots = {{0x130, OTHER_AGE_FUNCTION}, {0x1c8, OTHER_NATION_FUNCTION}},
             .age_refusal = "person vt+0x130 (age)",
             .kind = 0,
             .nation_refusal = "person vt+0x1c8: untranscribed class",
             .chain = true},
        };
        for (const Role& role : roles)
            if (const reader::NativePlayer* player = pick(role)) lay_out(role, *player);
        return std::move(cases_);
    }

private:
    bool birthday_passed(const reader::NativePlayer& p) const {
        return std::tie(p.birth_month, p.birth_day) <= std::tie(today_month_, today_day_);
    }

    // The first player of the array not taken yet who fits the role: no player-coach (his record lies
    // elsewhere) and not the array's first (his full object would reach below the array), a birth date of
    // the calendar, his contract as the role asks; a contracted one plays for a
    // first team (his contract's club is his team's) and is on no loan (his loan slot, the person's further
    // contract slots, stays empty). A small world may have none.
    const reader::NativePlayer* pick(const Role& role) {
        for (const auto& p : players_) {
            if (p.is_player_coach || p.anchor_addr == first_anchor_ || taken_.contains(p.uid) ||
                p.birth_month == 0)
                continue;
            if (p.club_id.has_value() != role.contracted) continue;
            if (role.contracted && (p.parent_club_id || p.loan_buy_fee || p.loan_transfer_date)) continue;
            if (birthday_passed(p) != (role.birthday == Birthday::Passed)) continue;
            taken_.insert(p.uid);
            return &p;
        }
        return nullptr;
    }

    std::uint64_t age_of(const reader::NativePlayer& p) const {
        const int years = today_.year - p.birth_year - (birthday_passed(p) ? 0 : 1);
        return static_cast<std::uint64_t>(std::clamp(years, 14, 100));
    }

    static std::uint16_t expiry_day(const reader::NativePlayer& p) {
        return static_cast<std::uint16_t>(*p.native_contract_expiry >> 8 & 0x1FF);
    }
    static std::uint16_t expiry_year(const reader::NativePlayer& p) {
        return static_cast<std::uint16_t>(*p.native_contract_expiry >> 17);
    }
    static std::uint16_t year_length(std::uint16_t year) {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
    }
    static std::uint64_t signed_value(std::int64_t value) { return static_cast<std::uint64_t>(value); }

    void add(FoundationRoutine routine, const Role& role, const reader::NativePlayer& p,
             std::vector<std::uint64_t> arguments, std::optional<std::uint64_t> value,
             std::string refusal = {}) {
        cases_.push_back({routine, role.what, p.uid, std::move(arguments), value, std::move(refusal)});
    }

    // The days from the birth date to today, and the contract's date, unset test and 400-day test.
    void lay_out_dates(const Role& role, const reader::NativePlayer& p, std::uint64_t contract) {
        const std::uint16_t today = today_.day & 0x1FF;
        const std::int64_t days = std::int64_t{365} * (today_.year - p.birth_year) + today - p.birth_doy;
        add(FoundationRoutine::DaysToToday, role, p, {p.anchor_addr + BIRTH_DATE_ABOVE_ANCHOR},
            signed_value(days));
        add(FoundationRoutine::DaysSinceGameDate, role, p, {p.birth_doy, p.birth_year}, signed_value(days));
        if (contract == 0) {
            add(FoundationRoutine::ContractDate, role, p, {contract}, std::nullopt,
                "contract vt+0xe8: untranscribed class");
            add(FoundationRoutine::ContractDateUnset, role, p, {contract}, std::nullopt, "contract +0x4a");
            add(FoundationRoutine::ContractExpiryNear, role, p, {contract}, std::nullopt,
                "contract vt+0xd0: untranscribed class");
            return;
        }
        add(FoundationRoutine::ContractDateUnset, role, p, {contract}, 0);
        const std::uint8_t type = p.native_contract_type_code.value_or(0);
        const bool type_refused = type == 2 || type == 4 || type == 16;
        if (role.other_date_getter) {
            add(FoundationRoutine::ContractDate, role, p, {contract}, std::nullopt,
                "contract vt+0xe8: untranscribed class");
            add(FoundationRoutine::ContractExpiryNear, role, p, {contract}, std::nullopt,
                type_refused ? "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed"
                             : "contract vt+0xe8: untranscribed class");
            return;
        }
        add(FoundationRoutine::ContractDate, role, p, {contract}, packed_date(expiry_day(p), expiry_year(p)));
        if (type_refused) {
            add(FoundationRoutine::ContractExpiryNear, role, p, {contract}, std::nullopt,
                "0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed");
            return;
        }
        // The world's contracts run out one to five years after today's year.
        std::int64_t whole = 0;
        for (std::uint16_t year = today_.year; year < expiry_year(p); ++year)
            whole += year_length(year);
        const std::int64_t until = std::min<std::int64_t>(whole + expiry_day(p) - today, 30'000);
        add(FoundationRoutine::ContractExpiryNear, role, p, {contract}, until < 400 ? 1 : 0);
    }

    // The club-link chain from the person's base: his own club holds his main contract at the first hop, a
    // club linked to it through its club link reaches it at the second, a club that ends chains and a club
    // without links give none.
    void lay_out_chain(const Role& role, const reader::NativePlayer& p, const G1Person& person,
                       std::uint64_t contract, std::uint64_t club) {
        add(FoundationRoutine::ClubLinkChain, role, p, {person.sub_object, club}, contract);
        const std::uint64_t linked = lay_out_g1_club(writer_, {.id = 740001});
        const std::uint64_t link = lay_out_club_link(writer_, {.target = club, .owner = linked, .type = 4});
        write_g1_club_links(writer_, linked, std::span(&link, 1));
        add(FoundationRoutine::ClubLinkChain, role, p, {person.sub_object, linked}, contract);
        const std::uint64_t stopping = lay_out_g1_club(writer_, {.id = 740002, .byte_ba = 1});
        add(FoundationRoutine::ClubLinkChain, role, p, {person.sub_object, stopping}, 0);
        const std::uint64_t alone = lay_out_g1_club(writer_, {.id = 740003});
        add(FoundationRoutine::ClubLinkChain, role, p, {person.sub_object, alone}, 0);
        add(FoundationRoutine::ClubLinkChain, role, p, {person.sub_object, 0}, 0);
    }

    void lay_out(const Role& role, const reader::NativePlayer& p) {
        const std::uint64_t module_base = builder_.module_base();
        const std::uint64_t table =
            builder_.add_table(std::string(PLAYER_CLASS), PLAYER_PERSON_TABLE_OFFSET, CLASS_TABLE_SLOTS);
        const G1Person person = lay_out_g1_person_on_player(writer_, module_base, reference_rvas(),
                                                            {.layout = role.layout,
                                                             .anchor = p.anchor_addr,
                                                             .class_table = table,
                                                             .table_offset = PLAYER_PERSON_TABLE_OFFSET,
                                                             .slots = role.slots});
        const std::uint64_t contract = builder_.read_u64(p.anchor_addr + BASE_ABOVE_ANCHOR + BASE_CONTRACT);
        if ((contract != 0) != role.contracted) PANIC("the player's contract is not as the role says");
        std::uint64_t club = 0;
        if (contract != 0) {
            writer_.write_u64(
                contract,
                lay_out_vtable(writer_, module_base, reference_rvas(),
                               {{0x88, role.contract_class},
                                {0xd0, CONTRACT_C3_GETTER},
                                {0xe8, role.other_date_getter ? OTHER_FUNCTION : CONTRACT_DATE_GETTER}}));
            // The contract's team is the player's: the reader takes the owning club's id at its +0xc, which
            // a first team's object holds, and the routines its club at +0x30.
            const std::uint64_t team = builder_.read_u64(p.anchor_addr - TEAM_BELOW_ANCHOR);
            if (team == 0) PANIC("a contracted player of the FM27 world has no team");
            writer_.write_u64(contract + CONTRACT_TEAM, team);
            writer_.write_u64(contract + CONTRACT_MAIN_TEAM, team);
            club = builder_.read_u64(team + TEAM_CLUB);
            // The game's contract date is the expiry the reader finds (as the latest date of the contract);
            // the flag byte is the top of the start year, whose bit 3 is clear for every year the world
            // draws.
            writer_.write_u16(contract + CONTRACT_DATE, expiry_day(p));
            writer_.write_u16(contract + CONTRACT_DATE + 2, expiry_year(p));
            if ((builder_.read_u64(contract + CONTRACT_FLAGS - 3) >> 24 & 8) != 0)
                PANIC("the contract's flag byte has bit 3 set");
        }

        const std::uint64_t family = role.layout == PersonClass::B ? 1 : 0;
        const std::uint64_t birth = p.anchor_addr + BIRTH_DATE_ABOVE_ANCHOR;
        const std::uint64_t age = age_of(p);
        auto record = [&](FoundationRoutine routine, std::vector<std::uint64_t> arguments,
                          std::optional<std::uint64_t> value, std::string refusal = {}) {
            cases_.push_back({routine, role.what, p.uid, std::move(arguments), value, std::move(refusal)});
        };
        record(FoundationRoutine::ReadPersonDob, {person.sub_object, family}, birth);
        record(FoundationRoutine::ReadGameDate, {birth}, packed_date(p.birth_doy, p.birth_year));
        record(FoundationRoutine::PersonAgeYears, {person.sub_object, family, today_.day, today_.year}, age);
        record(FoundationRoutine::PersonAgeYears, {person.sub_object, family, today_.day, 1900}, std::nullopt,
               "year-1900 date");
        record(FoundationRoutine::WholeYearsBetween, {p.birth_doy, p.birth_year, today_.day, today_.year},
               age);
        if (role.age_refusal)
            record(FoundationRoutine::PersonAge, {person.person, today_.day, today_.year}, std::nullopt,
                   *role.age_refusal);
        else
            record(FoundationRoutine::PersonAge, {person.person, today_.day, today_.year}, age);
        if (role.kind_refusal)
            record(FoundationRoutine::ContractVt88, {contract}, std::nullopt, *role.kind_refusal);
        else
            record(FoundationRoutine::ContractVt88, {contract}, *role.kind);
        record(FoundationRoutine::RttiDynamicCast, {person.sub_object}, 0);
        record(FoundationRoutine::PersonTeam, {person.sub_object},
               builder_.read_u64(p.anchor_addr - TEAM_BELOW_ANCHOR));
        record(FoundationRoutine::PersonCompleteObject, {person.sub_object}, person.person);
        if (contract == 0)
            record(FoundationRoutine::PersonMainContract, {person.sub_object}, 0);
        else if (role.contract_class == PLAIN_CONTRACT)
            record(FoundationRoutine::PersonMainContract, {person.sub_object},
                   builder_.read_u64(contract + CONTRACT_MAIN_TEAM));
        else
            record(FoundationRoutine::PersonMainContract, {person.sub_object}, std::nullopt,
                   "contract vt+0x88");
        lay_out_dates(role, p, contract);
        if (role.chain) lay_out_chain(role, p, person, contract, club);
        if (role.nation_refusal)
            record(FoundationRoutine::KnownClassCall, {person.sub_object}, std::nullopt,
                   *role.nation_refusal);
        else
            record(FoundationRoutine::KnownClassCall, {person.sub_object},
                   builder_.read_u64(p.anchor_addr + NATION_ABOVE_ANCHOR));
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::span<const reader::NativePlayer> players_;
    G1StoredDate today_;
    std::uint8_t today_month_ = 0;
    std::uint8_t today_day_ = 0;
    std::uint64_t first_anchor_ = 0;
    std::set<std::uint32_t> taken_;
    std::vector<FoundationCase> cases_;
};

} // namespace foundation_world
} // namespace

std::string_view foundation_routine_name(FoundationRoutine routine) {
    switch (routine) {
    case FoundationRoutine::ReadGameToday:
        return "read_game_today";
    case FoundationRoutine::ReadGameDate:
        return "read_game_date";
    case FoundationRoutine::ReadPersonDob:
        return "read_person_dob";
    case FoundationRoutine::PersonAgeYears:
        return "person_age_years";
    case FoundationRoutine::PersonAge:
        return "person_age";
    case FoundationRoutine::WholeYearsBetween:
        return "whole_years_between";
    case FoundationRoutine::ContractVt88:
        return "contract_vt88";
    case FoundationRoutine::KnownClassCall:
        return "known_class_call";
    case FoundationRoutine::DaysToToday:
        return "days_to_today";
    case FoundationRoutine::DaysSinceGameDate:
        return "days_since_game_date";
    case FoundationRoutine::ContractDate:
        return "contract_date";
    case FoundationRoutine::ContractDateUnset:
        return "contract_date_unset";
    case FoundationRoutine::ContractExpiryNear:
        return "contract_expiry_near";
    case FoundationRoutine::ClubLinkChain:
        return "club_link_chain";
    case FoundationRoutine::RttiDynamicCast:
        return "rtti_dynamic_cast";
    case FoundationRoutine::PersonMainContract:
        return "person_main_contract";
    case FoundationRoutine::PersonTeam:
        return "person_vcall_228";
    case FoundationRoutine::PersonCompleteObject:
        return "person_vcall_680";
    }
    return "?";
}

std::vector<FoundationCase> lay_out_foundation_world(ImageBuilder& builder, GameWriter& writer,
                                                     std::span<const reader::NativePlayer> players,
                                                     G1StoredDate today) {
    return foundation_world::FoundationWorld(builder, writer, players, today).lay_out();
}

} // namespace tessary::testkit::synthetic
