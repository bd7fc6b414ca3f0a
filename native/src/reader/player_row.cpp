/*
 * Flattens one decoded player into the row the ingest binds. Most values are copied straight
 * across, some through a widening cast that leaves an absent value absent, while plain numbers
 * that use 0 or an out-of-range value for "unknown" become empty optionals. The hidden values go
 * out twice, once as JSON text and once as name and value pairs behind the visible attributes.
 * Nothing is read from the game here, so the player's fields must already be resolved.
 */
#include "reader/player_row.hpp"

#include <nlohmann/json.hpp>

#include "loadgame/position_label.hpp"
#include "json/encode.hpp"

namespace tessary::reader {

namespace {

// An empty optional stays empty instead of turning into 0, so "not read" and "read as zero" remain
// distinct in the row. Only the target type is named by the caller; the source type is deduced.
template <class To, class From> std::optional<To> widen(const std::optional<From>& value) {
    if (!value) return std::nullopt;
    return static_cast<To>(*value);
}

// Compact, keys in byte order (the set's own order), values as integers; nothing when a key is not
// UTF-8, which JSON cannot carry.
std::optional<std::string> hidden_as_json(const NamedBytes& hidden) {
    try {
        // The indent of -1 keeps the text on one line. The strict handler throws on invalid UTF-8
        // instead of replacing the bytes, and the catch below turns that into an absent value.
        return json::encode(hidden).dump(-1, ' ', false, json::Value::error_handler_t::strict);
    } catch (const json::Value::exception&) {
        return std::nullopt;
    }
}

std::string name_source_of(const NativePlayer& p) {
    // The name is tested first, so name_from_common has no effect on a player without a name.
    if (!p.name) return "none";
    return p.name_from_common ? "native_common" : "native_components";
}

} // namespace

PlayerRow player_row_from_native(const NativePlayer& p) {
    PlayerRow row;
    row.uid = p.uid;
    row.idx = p.index;
    row.age = p.age;
    row.dob_year = p.birth_year;
    // Days 1 to 366 pass, 366 being the last day of a leap year; 0 or 367 leaves the day empty
    // while dob_year is still set.
    if (p.birth_doy >= 1 && p.birth_doy <= 366) row.dob_doy = p.birth_doy;
    row.height_cm = p.height;
    row.foot_left = p.foot_left;
    row.foot_right = p.foot_right;
    row.value_native = p.value;
    row.wage_native = p.wage;
    row.reputation_home = p.rep_home;
    row.reputation_current = p.rep_current;
    row.reputation_world = p.rep_world;
    row.ca = p.ca;
    row.pa = p.pa; // signed: a negative potential is the game's range marker and must survive
    row.native_first = p.native_first;
    row.native_surname = p.native_surname;
    row.native_full = p.native_full;
    row.common_name = p.name;
    row.name_source = name_source_of(p);
    row.native_club_id = widen<std::int64_t>(p.club_id);
    // An id of 0 means that no valid nation id was read, so the column stays empty.
    if (p.nation_id != 0) row.native_nation_id = p.nation_id;
    row.native_competition_id = widen<std::int64_t>(p.competition_id);
    row.hidden_attrs_json = hidden_as_json(p.hidden);
    row.birth_city = p.birth_city;
    row.sex = widen<std::int64_t>(p.sex);
    row.club_reputation = widen<std::int64_t>(p.club_reputation);
    row.body_type = widen<std::int64_t>(p.body_type);
    row.agreed_playing_time = p.agreed_playing_time;
    row.release_clause_native = p.release_clause_native;
    row.happiness = widen<std::int64_t>(p.happiness);
    row.pt_happiness = widen<std::int64_t>(p.pt_happiness);
    row.squad_status_prev = widen<std::int64_t>(p.squad_status_prev);
    row.future_pt_promise = widen<std::int64_t>(p.future_pt_promise);
    row.future_pt_promise_year = widen<std::int64_t>(p.future_pt_promise_year);
    row.future_transfer_club_id = widen<std::int64_t>(p.future_transfer_club_id);
    row.future_transfer_date = p.future_transfer_date;
    row.loan_buy_fee = p.loan_buy_fee;
    row.sell_on_pct = widen<std::int64_t>(p.sell_on_pct);
    row.appearance_fee = p.appearance_fee;
    row.goal_bonus = p.goal_bonus;
    row.clean_sheet_bonus = p.clean_sheet_bonus;
    row.unused_sub_fee = p.unused_sub_fee;
    row.assist_bonus = p.assist_bonus;
    if (p.anchor_addr != 0) row.anchor_addr = static_cast<std::int64_t>(p.anchor_addr);
    row.transfer_offer_options = widen<std::int64_t>(p.transfer_offer_options);
    row.ethnicity = p.ethnicity;
    row.skin_tone = p.skin_tone;

    row.attributes.reserve(p.attrs.size() + p.hidden.size());
    for (const auto& [name, value] : p.attrs)
        row.attributes.emplace_back(name, value);
    // Appended after the visible attributes, the order PlayerRow promises. Names are not compared,
    // so one present in both sets would give two pairs.
    for (const auto& [name, value] : p.hidden)
        row.attributes.emplace_back(name, value);
    row.positions = loadgame::position_label(p.positions);
    return row;
}

} // namespace tessary::reader
