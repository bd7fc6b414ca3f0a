#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reader/record.hpp"

namespace tessary::reader {

// One player as the ingest writes him: the values of the player upsert, in that statement's column order,
// and his attribute and position rows. Counts, ids and money are widened to the columns' types here so the
// ingest binds them as they stand.
struct PlayerRow {
    std::int64_t uid = 0;
    std::int64_t idx = 0;
    std::int32_t age = 0;
    std::int32_t dob_year = 0;
    std::optional<std::int32_t> dob_doy;
    std::optional<std::int32_t> height_cm;
    std::optional<std::int32_t> foot_left;
    std::optional<std::int32_t> foot_right;
    std::optional<std::int64_t> value_native;
    std::optional<std::int64_t> wage_native;
    std::optional<std::int32_t> reputation_home;
    std::optional<std::int32_t> reputation_current;
    std::optional<std::int32_t> reputation_world;
    std::optional<std::int32_t> ca;
    std::optional<std::int32_t> pa;
    std::optional<std::string> native_first;
    std::optional<std::string> native_surname;
    std::optional<std::string> native_full;
    std::optional<std::string> common_name;
    // "native_common", "native_components" or "none".
    std::string name_source;
    std::optional<std::int64_t> native_club_id;
    std::optional<std::int64_t> native_nation_id;
    std::optional<std::int64_t> native_competition_id;
    std::optional<std::string> hidden_attrs_json;
    // The managed person is marked later, by the load pipeline.
    std::int64_t is_human = 0;
    std::optional<std::string> birth_city;
    std::optional<std::int64_t> sex;
    std::optional<std::int64_t> club_reputation;
    std::optional<std::int64_t> body_type;
    std::optional<std::int32_t> agreed_playing_time;
    std::optional<std::int64_t> release_clause_native;
    std::optional<std::int64_t> happiness;
    std::optional<std::int64_t> pt_happiness;
    std::optional<std::int64_t> squad_status_prev;
    std::optional<std::int64_t> future_pt_promise;
    std::optional<std::int64_t> future_pt_promise_year;
    std::optional<std::int64_t> future_transfer_club_id;
    std::optional<std::int64_t> future_transfer_date;
    std::optional<std::int64_t> loan_buy_fee;
    std::optional<std::int64_t> sell_on_pct;
    std::optional<std::int64_t> appearance_fee;
    std::optional<std::int64_t> goal_bonus;
    std::optional<std::int64_t> clean_sheet_bonus;
    std::optional<std::int64_t> unused_sub_fee;
    std::optional<std::int64_t> assist_bonus;
    std::optional<std::int64_t> anchor_addr;
    std::optional<std::int64_t> transfer_offer_options;
    std::optional<std::int64_t> ethnicity;
    std::optional<std::int64_t> skin_tone;

    // (name, value): the visible attributes by name, then the hidden and personality values by name.
    std::vector<std::pair<std::string, std::uint32_t>> attributes;
    // (position label, familiarity) for every position he has any familiarity with, the sweeper left out.
    std::vector<std::pair<std::string, std::uint32_t>> positions;
};

// The row of one read player. Never fails: when the hidden values cannot be written as JSON the row goes
// without them.
PlayerRow player_row_from_native(const NativePlayer& player);

} // namespace tessary::reader
