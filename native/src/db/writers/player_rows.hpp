#pragma once

#include <array>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/player_row.hpp"

namespace tessary::db {

// The columns of `player` a read writes, in the order of PlayerRow's fields.
inline constexpr std::array<std::string_view, 49> PLAYER_ROW_COLUMNS{
    "uid",
    "idx",
    "age",
    "dob_year",
    "dob_doy",
    "height_cm",
    "foot_left",
    "foot_right",
    "value_native",
    "wage_native",
    "reputation_home",
    "reputation_current",
    "reputation_world",
    "ca",
    "pa",
    "native_first",
    "native_surname",
    "native_full",
    "common_name",
    "name_source",
    "native_club_id",
    "native_nation_id",
    "native_competition_id",
    "hidden_attrs_json",
    "is_human",
    "birth_city",
    "sex",
    "club_reputation",
    "body_type",
    "agreed_playing_time",
    "release_clause_native",
    "happiness",
    "pt_happiness",
    "squad_status_prev",
    "future_pt_promise",
    "future_pt_promise_year",
    "future_transfer_club_id",
    "future_transfer_date",
    "loan_buy_fee",
    "sell_on_pct",
    "appearance_fee",
    "goal_bonus",
    "clean_sheet_bonus",
    "unused_sub_fee",
    "assist_bonus",
    "anchor_addr",
    "transfer_offer_options",
    "ethnicity",
    "skin_tone",
};

// Binds the row's values to ?1..?49 in the order of PLAYER_ROW_COLUMNS; an absent value is NULL.
VoidResult bind_player_row(Statement& statement, const reader::PlayerRow& row);

// Writes one read player into the save: his `player` row (inserted, or updated in place when his uid is
// stored), the seed of his own nationality, his attributes and his positions. Runs inside the caller's
// transaction and never ends it; the first failing statement is the error, and the caller rolls back.
//
// partial: the read is a quick refresh whose missing values must not wipe stored ones.
// reread: the stored attributes and positions are compared first and left alone when nothing changed.
VoidResult insert_player_rows(Connection& connection, const reader::PlayerRow& row, bool partial,
                              bool reread);

} // namespace tessary::db
