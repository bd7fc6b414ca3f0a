#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "reader/named_bytes.hpp"
#include "json/record.hpp"

// The records a read of the running game produces.
namespace tessary::reader {

// A record window spans this many bytes, the anchor (index, uid, uid) at ANCHOR_IN_WINDOW.
inline constexpr std::size_t RECORD_WINDOW_SIZE = 464;
inline constexpr std::size_t ANCHOR_IN_WINDOW = 320;
// A person who is both player and staff keeps the player part of his object this far below the anchor.
inline constexpr std::uint64_t PLAYER_PART_SHIFT = 248;

// Position labels in the order of NativePlayer::positions.
inline constexpr std::array<std::string_view, 15> POSITION_LABELS = {
    "GK", "SW", "DL", "DC", "DR", "DM", "ML", "MC", "MR", "AML", "AMC", "AMR", "ST", "WBL", "WBR"};

// Names of the eight personality bytes at anchor+104, in memory order.
inline constexpr std::array<std::string_view, 8> PERSONALITY_NAMES = {
    "adaptability",    "ambition",      "loyalty",     "pressure",
    "professionalism", "sportsmanship", "temperament", "controversy"};

// The hidden attributes and where each sits in the attribute block.
inline constexpr std::array<std::pair<std::string_view, std::size_t>, 5> HIDDEN_ATTRIBUTES = {{
    {"Dirtiness", 41},
    {"Consistency", 44},
    {"ImportantMatches", 47},
    {"InjuryProneness", 48},
    {"Versatility", 49},
}};

// Attribute-block indices of the two feet.
inline constexpr std::size_t LEFT_FOOT_INDEX = 24;
inline constexpr std::size_t RIGHT_FOOT_INDEX = 25;

// A club's finances, facilities and ground as read once per club object and shared by all its players.
struct NativeClubProfile {
    std::optional<std::int64_t> balance;
    std::optional<std::int64_t> transfer_budget;
    std::optional<std::int64_t> wage_budget;
    std::optional<std::int64_t> max_wage;
    std::optional<std::int64_t> wage_bill;
    std::optional<std::uint32_t> transfer_revenue_pct;
    std::optional<std::uint8_t> corporate_facilities;
    std::optional<std::uint16_t> year_founded;
    std::optional<std::uint32_t> season_ticket_holders;
    std::optional<std::uint8_t> training_facilities;
    std::optional<std::uint8_t> youth_facilities;
    std::optional<std::uint8_t> youth_coaching;
    std::optional<std::uint8_t> youth_recruitment;
    std::optional<std::uint8_t> club_morale;
    std::optional<std::uint8_t> youth_importance;
    std::optional<std::uint8_t> ownership_type;
    std::optional<std::string> stadium_name;
    std::optional<std::uint32_t> stadium_capacity;
    std::vector<std::uint32_t> related_club_ids;
    // 1: the finance block was read; 2: the finance object was missing or unreadable; 0: never looked for.
    std::uint8_t finance_state = 0;
    bool operator==(const NativeClubProfile&) const = default;
};

// A trained-at-club or trained-in-nation status of a player.
struct TrainedStatus {
    std::string scope; // "club" or "nation"
    std::uint32_t entity_id = 0;
    std::uint16_t days = 0;
    std::uint8_t hgty = 0;
    bool operator==(const TrainedStatus&) const = default;
};

// One player as read from game memory. Dates are packed as (year << 17) | (day of year << 8).
struct NativePlayer {
    std::uint32_t index = 0;
    std::uint32_t uid = 0;
    // The visible attributes by name ("Handling", "Finishing", ...), each 1..20.
    NamedBytes attrs;
    // Familiarity per position, 15 raw bytes in the order of POSITION_LABELS.
    std::vector<std::uint8_t> positions;
    std::uint16_t ca = 0;
    std::int16_t pa = 0;
    std::optional<std::string> name;
    std::optional<std::string> native_first;
    std::optional<std::string> native_surname;
    std::optional<std::string> native_full;
    bool name_from_common = false;
    std::uint32_t value = 0;
    std::uint16_t height = 0;
    std::optional<std::uint8_t> body_type;
    std::uint16_t rep_world = 0;
    std::uint16_t rep_home = 0;
    std::uint16_t rep_current = 0;
    std::uint16_t birth_year = 0;
    std::uint16_t birth_doy = 0;
    std::uint8_t birth_month = 0;
    std::uint8_t birth_day = 0;
    // Stored raw: an out-of-range ordinal is the sign of a shifted layout, so it must stay visible.
    std::uint8_t ethnicity = 0;
    std::uint8_t skin_tone = 0;
    std::uint32_t nation_id = 0;
    std::optional<std::uint32_t> club_id;
    std::optional<std::uint32_t> competition_id;
    std::optional<std::uint16_t> club_reputation;
    std::uint32_t wage = 0;
    std::optional<std::int32_t> condition;
    std::optional<bool> is_injured;
    std::optional<std::int32_t> match_sharpness;
    std::optional<std::int32_t> fatigue;
    std::optional<std::uint8_t> morale;
    std::uint64_t traits_mask = 0;
    std::optional<std::uint16_t> native_caps;
    std::optional<std::uint16_t> native_intl_goals;
    std::optional<std::uint8_t> native_u21_apps;
    std::optional<std::uint8_t> native_u21_goals;
    std::optional<std::int64_t> native_contract_expiry;
    std::optional<std::int64_t> native_contract_start;
    std::optional<std::int32_t> native_contract_length;
    std::optional<std::uint8_t> native_squad_number;
    std::optional<std::uint8_t> native_contract_type_code;
    std::optional<std::uint32_t> native_contract_owning_club;
    bool is_retiring = false;
    bool is_player_coach = false;
    bool transfer_listed = false;
    bool loan_listed = false;
    bool not_for_sale = false;
    std::optional<std::uint8_t> native_agreed_playing_time;
    std::optional<std::int64_t> native_sign_date;
    std::optional<std::int64_t> native_loyalty_bonus;
    std::optional<std::int64_t> native_agent_fees;
    bool native_listed_by_request = false;
    bool native_set_for_release = false;
    bool native_unavailable_for_loan = false;
    std::optional<std::int32_t> agreed_playing_time;
    std::optional<std::int64_t> release_clause_native;
    std::optional<std::uint8_t> transfer_offer_options;
    std::optional<std::int8_t> happiness;
    std::optional<std::int8_t> pt_happiness;
    std::optional<std::uint8_t> squad_status_prev;
    std::optional<std::uint8_t> future_pt_promise;
    std::optional<std::uint16_t> future_pt_promise_year;
    std::optional<std::uint16_t> sell_on_pct;
    std::optional<std::int64_t> appearance_fee;
    std::optional<std::int64_t> goal_bonus;
    std::optional<std::int64_t> clean_sheet_bonus;
    std::optional<std::int64_t> unused_sub_fee;
    std::optional<std::int64_t> assist_bonus;
    std::optional<std::int64_t> loan_buy_fee;
    std::optional<std::uint32_t> future_transfer_club_id;
    std::optional<std::int64_t> future_transfer_date;
    std::optional<std::string> injury_type;
    std::optional<std::uint8_t> injury_severity;
    std::uint16_t age = 0;
    std::uint8_t foot_left = 0;
    std::uint8_t foot_right = 0;
    // The five hidden attributes and the eight personality values by name, each 1..20.
    NamedBytes hidden;

    // Kept in memory for the reader's later passes and the ingest; never part of the JSON form.

    // The address of the player's record in game memory (0 until a reader sets it): the 8 bytes there hold
    // index then uid, and the 8 bytes just before it the class pointer of the player's game object.
    std::uint64_t anchor_addr = 0;
    std::uint64_t full_name_ptr = 0;
    std::optional<std::uint8_t> sex; // 1 male, 0 female
    std::optional<std::string> birth_city;
    std::optional<std::string> nation_name;
    std::optional<std::string> nation_short_name;
    std::optional<std::string> nation_code;
    std::optional<std::string> nation_adjective;
    std::optional<std::string> competition_name;
    std::optional<std::uint32_t> competition_nation_id;
    std::optional<std::string> competition_nation_name;
    std::optional<std::uint16_t> competition_reputation;
    std::optional<std::uint32_t> parent_club_id;
    // Shared by every record of the same club object in one read.
    std::shared_ptr<const NativeClubProfile> club_profile;
    std::optional<std::int64_t> loan_transfer_date;
    std::vector<TrainedStatus> trained_statuses;
};

// The attribute table: (block index, attribute name) sorted by index. Parsed from the embedded table on
// first use and shared read-only afterwards.
const std::vector<std::pair<std::size_t, std::string>>& load_attr_order();

// A raw attribute-block byte on the 1..20 scale.
std::uint8_t convert_attribute(std::uint8_t raw);
// A raw personality byte on the 1..20 scale (stored undivided, only clamped).
std::uint8_t clamp_personality(std::uint8_t raw);
// The packed game date of (year, day of year).
inline std::int64_t packed_date(std::uint16_t year, std::uint16_t doy) {
    return (static_cast<std::int64_t>(year) << 17) | (static_cast<std::int64_t>(doy) << 8);
}
// (month 1..12, day 1..31) of a day of the year; (0, 0) for day 0 or a day past the year's end.
std::pair<std::uint8_t, std::uint8_t> month_and_day(std::uint16_t doy, std::uint16_t year);

// Decodes one record window whose anchor sits at anchor_offset (320 for every reader). Nothing when the
// window holds fewer than 320 bytes before or 137 bytes from the anchor. Every field that lives behind a
// pointer keeps its default; so does anchor_addr.
std::optional<NativePlayer> decode_record(std::span<const std::uint8_t> window,
                                          std::size_t anchor_offset = ANCHOR_IN_WINDOW);
// The same decoding into a record as it is when default-constructed, for a record decoded straight into
// its place; answers false, leaving it as it was, where decode_record gives nothing.
bool decode_record_into(std::span<const std::uint8_t> window, std::size_t anchor_offset, NativePlayer& out);

} // namespace tessary::reader

template <> struct tessary::json::Record<tessary::reader::NativePlayer> {
    using P = tessary::reader::NativePlayer;
    static constexpr std::string_view name = "NativePlayer";
    static constexpr auto fields = std::tuple{
        field("index", &P::index),
        field("uid", &P::uid),
        field("attrs", &P::attrs),
        field("positions", &P::positions),
        field("ca", &P::ca),
        field("pa", &P::pa),
        field("name", &P::name),
        field("native_first", &P::native_first),
        field("native_surname", &P::native_surname),
        field("native_full", &P::native_full),
        field("name_from_common", &P::name_from_common),
        field("value", &P::value),
        field("height", &P::height),
        field("body_type", &P::body_type),
        field("rep_world", &P::rep_world),
        field("rep_home", &P::rep_home),
        field("rep_current", &P::rep_current),
        field("birth_year", &P::birth_year),
        field("birth_doy", &P::birth_doy),
        field("birth_month", &P::birth_month),
        field("birth_day", &P::birth_day),
        field("ethnicity", &P::ethnicity),
        field("skin_tone", &P::skin_tone),
        field("nation_id", &P::nation_id),
        field("club_id", &P::club_id),
        field("competition_id", &P::competition_id),
        field("club_reputation", &P::club_reputation),
        field("wage", &P::wage),
        field("condition", &P::condition),
        field("is_injured", &P::is_injured),
        field("match_sharpness", &P::match_sharpness),
        field("fatigue", &P::fatigue),
        field("morale", &P::morale),
        field("traits_mask", &P::traits_mask),
        field("native_caps", &P::native_caps),
        field("native_intl_goals", &P::native_intl_goals),
        field("native_u21_apps", &P::native_u21_apps),
        field("native_u21_goals", &P::native_u21_goals),
        field("native_contract_expiry", &P::native_contract_expiry),
        field("native_contract_start", &P::native_contract_start),
        field("native_contract_length", &P::native_contract_length),
        field("native_squad_number", &P::native_squad_number),
        field("native_contract_type_code", &P::native_contract_type_code),
        field("native_contract_owning_club", &P::native_contract_owning_club),
        field("is_retiring", &P::is_retiring),
        field("is_player_coach", &P::is_player_coach),
        field("transfer_listed", &P::transfer_listed),
        field("loan_listed", &P::loan_listed),
        field("not_for_sale", &P::not_for_sale),
        field("native_agreed_playing_time", &P::native_agreed_playing_time),
        field("native_sign_date", &P::native_sign_date),
        field("native_loyalty_bonus", &P::native_loyalty_bonus),
        field("native_agent_fees", &P::native_agent_fees),
        field("native_listed_by_request", &P::native_listed_by_request),
        field("native_set_for_release", &P::native_set_for_release),
        field("native_unavailable_for_loan", &P::native_unavailable_for_loan),
        field("agreed_playing_time", &P::agreed_playing_time),
        field("release_clause_native", &P::release_clause_native),
        field("transfer_offer_options", &P::transfer_offer_options),
        field("happiness", &P::happiness),
        field("pt_happiness", &P::pt_happiness),
        field("squad_status_prev", &P::squad_status_prev),
        field("future_pt_promise", &P::future_pt_promise),
        field("future_pt_promise_year", &P::future_pt_promise_year),
        field("sell_on_pct", &P::sell_on_pct),
        field("appearance_fee", &P::appearance_fee),
        field("goal_bonus", &P::goal_bonus),
        field("clean_sheet_bonus", &P::clean_sheet_bonus),
        field("unused_sub_fee", &P::unused_sub_fee),
        field("assist_bonus", &P::assist_bonus),
        field("loan_buy_fee", &P::loan_buy_fee),
        field("future_transfer_club_id", &P::future_transfer_club_id),
        field("future_transfer_date", &P::future_transfer_date),
        field("injury_type", &P::injury_type),
        field("injury_severity", &P::injury_severity),
        field("age", &P::age),
        field("foot_left", &P::foot_left),
        field("foot_right", &P::foot_right),
        field("hidden", &P::hidden),
    };
};

namespace tessary::reader {

// The staff records and their attribute order.

// The number of staff attributes on the 1..20 display scale.
inline constexpr std::size_t STAFF_ATTRIBUTE_COUNT = 21;

// One job (appointment) of a staff member: the club contract ("full", employer "club") or the
// national-team contract ("nation", employer "nation").
struct StaffJob {
    std::string chain;
    std::string employer_kind;
    std::int32_t employer_id = 0;
    std::uint32_t wage = 0;
    // The contract's end as a packed date; 0 when the contract shows none.
    std::uint32_t expiry_packed = 0;
    // The game's code for the job.
    std::uint8_t job_byte = 0;
    bool operator==(const StaffJob&) const = default;
};

// One staff member as read from game memory.
struct StaffRecord {
    std::uint32_t uid = 0;
    std::uint64_t anchor_addr = 0;
    std::optional<std::string> name;
    std::uint16_t age = 0;
    std::uint32_t nation_id = 0;
    // 1 male, 0 female.
    std::uint8_t gender = 1;
    std::uint8_t coaching_license = 0;
    // The eight personality values, each 1..20.
    std::uint8_t adaptability = 1;
    std::uint8_t ambition = 1;
    std::uint8_t loyalty = 1;
    std::uint8_t pressure = 1;
    std::uint8_t professionalism = 1;
    std::uint8_t sportsmanship = 1;
    std::uint8_t temperament = 1;
    std::uint8_t controversy = 1;
    // One rating byte per job ordinal (15), or none at all.
    std::vector<std::uint8_t> preferred_jobs;
    // Raw codes, never clamped.
    std::uint8_t ethnicity = 0;
    std::uint8_t skin_tone = 0;
    // The club job first, then the national-team job, each when held.
    std::vector<StaffJob> jobs;
    std::uint16_t ca = 0;
    std::int16_t pa = 0;
    std::uint16_t reputation = 0;
    std::uint8_t coach_attacking = 0;
    std::uint8_t coach_defending = 0;
    std::uint8_t coach_fitness = 0;
    std::uint8_t coach_goalkeeping = 0;
    std::uint8_t coach_possession = 0;
    std::uint8_t coach_set_pieces = 0;
    std::uint8_t coach_tactical = 0;
    std::uint8_t coach_technical = 0;
    std::uint8_t coach_working_with_youngsters = 0;
    std::uint8_t mental_authority = 0;
    std::uint8_t mental_determination = 0;
    std::uint8_t mental_motivating = 0;
    std::uint8_t mental_people_management = 0;
    std::uint8_t know_judging_player_ability = 0;
    std::uint8_t know_judging_player_potential = 0;
    std::uint8_t know_judging_staff_ability = 0;
    std::uint8_t know_negotiating = 0;
    std::uint8_t know_tactical_knowledge = 0;
    std::uint8_t med_physiotherapy = 0;
    std::uint8_t med_sports_science = 0;
    std::uint8_t scout_analysing_data = 0;
    bool operator==(const StaffRecord&) const = default;
};

// The 21 staff attributes in the order of the staff table's columns (licence and adaptability are not
// among them).
inline std::array<std::uint8_t, STAFF_ATTRIBUTE_COUNT> staff_attributes(const StaffRecord& s) {
    return {s.coach_attacking,
            s.coach_defending,
            s.coach_fitness,
            s.coach_goalkeeping,
            s.coach_possession,
            s.coach_set_pieces,
            s.coach_tactical,
            s.coach_technical,
            s.coach_working_with_youngsters,
            s.mental_authority,
            s.mental_determination,
            s.mental_motivating,
            s.mental_people_management,
            s.know_judging_player_ability,
            s.know_judging_player_potential,
            s.know_judging_staff_ability,
            s.know_negotiating,
            s.know_tactical_knowledge,
            s.med_physiotherapy,
            s.med_sports_science,
            s.scout_analysing_data};
}

} // namespace tessary::reader
