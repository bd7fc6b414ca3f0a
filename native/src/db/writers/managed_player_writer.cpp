/*
 * Upserts the detail rows of player_managed with a statement whose text is generated from a table
 * of columns, each carrying the rule for what a stored row takes from a new one. There is one text
 * for full reads and one for partial reads, and write_row binds a row's fields to whichever
 * applies. The rows of a call share one transaction, so an error in one undoes those before it.
 */
#include "db/writers/managed_player_writer.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// What an existing row takes from a new one.
enum class Update {
    Overwrite,    // the new value, NULL included
    KeepWhenNull, // the new value, or the stored one when the new one is NULL
    InjuryDetail, // full read: the new value; partial read: NULL when seen fit, else the stored value
    FullReadOnly, // full read: the new value; partial read: left alone
};

// One column and its merge rule. The place in COLUMNS fixes the parameter number, so an entry
// added, removed or moved there needs the same change in the argument order of bind_all in
// write_row.
struct Column {
    std::string_view name;
    Update update;
};

// The statement's columns, parameter ?N bound to column N.
constexpr std::array<Column, 27> COLUMNS{{
    {"uid", Update::Overwrite},
    {"condition", Update::Overwrite},
    {"is_injured", Update::Overwrite},
    {"best_position_short", Update::Overwrite},
    {"wage_managed", Update::FullReadOnly},
    {"personality", Update::Overwrite},
    {"traits_json", Update::FullReadOnly},
    {"match_sharpness", Update::Overwrite},
    {"fatigue", Update::Overwrite},
    {"caps", Update::KeepWhenNull},
    {"contract_expiry_packed", Update::KeepWhenNull},
    {"contract_length_days", Update::KeepWhenNull},
    {"contract_start_packed", Update::KeepWhenNull},
    {"squad_number", Update::KeepWhenNull},
    {"injury_type", Update::InjuryDetail},
    {"injury_severity", Update::InjuryDetail},
    {"agreed_playing_time", Update::FullReadOnly},
    {"sign_date_packed", Update::FullReadOnly},
    {"loyalty_bonus", Update::FullReadOnly},
    {"agent_fees", Update::FullReadOnly},
    {"listed_by_request", Update::FullReadOnly},
    {"set_for_release", Update::FullReadOnly},
    {"unavailable_for_loan", Update::FullReadOnly},
    {"intl_goals", Update::KeepWhenNull},
    {"u21_apps", Update::KeepWhenNull},
    {"u21_goals", Update::KeepWhenNull},
    {"morale", Update::Overwrite},
}};

// Builds the column list, the parameters and the SET list in one pass over COLUMNS. The merge
// rules act only on a uid that is already stored: a new uid gets every bound value as it is, in a
// partial read too.
std::string managed_upsert_sql(bool partial) {
    std::string names;
    std::string params;
    std::string sets;
    for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
        const auto& [name, update] = COLUMNS[i];
        names += fmt::format("{}{}", i == 0 ? "" : ", ", name);
        params += fmt::format("{}?{}", i == 0 ? "" : ", ", i + 1);
        // The first column is uid, the conflict key, which the update has no need to set.
        if (i == 0) continue;
        std::string set;
        switch (update) {
        case Update::Overwrite:
            set = fmt::format("{0} = excluded.{0}", name);
            break;
        case Update::KeepWhenNull:
            set = fmt::format("{0} = COALESCE(excluded.{0}, player_managed.{0})", name);
            break;
        case Update::InjuryDetail:
            // A partial read does not take over the injury detail it was given. With is_injured 0
            // the stored detail is cleared; with 1 it is kept, and also with NULL, because NULL =
            // 0 is not true and falls to ELSE.
            set = partial
                      ? fmt::format(
                            "{0} = CASE WHEN excluded.is_injured = 0 THEN NULL ELSE player_managed.{0} END",
                            name)
                      : fmt::format("{0} = excluded.{0}", name);
            break;
        case Update::FullReadOnly:
            if (!partial) set = fmt::format("{0} = excluded.{0}", name);
            break;
        }
        // A full-read-only column in a partial read has no SET entry, and adding an empty one
        // would leave a stray comma in the SQL.
        if (set.empty()) continue;
        sets += fmt::format("{}{}", sets.empty() ? "" : ", ", set);
    }
    return fmt::format("INSERT INTO player_managed ({}) VALUES ({}) ON CONFLICT(uid) DO UPDATE SET {}", names,
                       params, sets);
}

// Both texts are built on the first call and kept for the life of the program, so writing a row
// costs no formatting.
const std::string& managed_upsert(bool partial) {
    static const std::string full = managed_upsert_sql(false);
    static const std::string quick = managed_upsert_sql(true);
    return partial ? quick : full;
}

// Keeps the unknown state apart from fit: no value stays absent and is stored as NULL, false
// becomes 0 and true 1.
std::optional<std::int64_t> as_integer(const std::optional<bool>& flag) {
    if (!flag) return std::nullopt;
    return *flag ? 1 : 0;
}

VoidResult write_row(Connection& connection, const ManagedPlayerRow& r, bool partial) {
    auto statement = TRY(connection.prepare_cached(managed_upsert(partial)));
    // The arguments follow COLUMNS one for one, uid as ?1 up to morale as ?27. The three listing
    // flags are plain bools, so they are stored as 0 or 1 and not as NULL.
    TRY_VOID(statement.bind_all(
        r.uid, r.condition, as_integer(r.is_injured), r.best_position_short, r.wage_managed, r.personality,
        r.traits_json, r.match_sharpness, r.fatigue, r.caps, r.contract_expiry_packed, r.contract_length_days,
        r.contract_start_packed, r.squad_number, r.injury_type, r.injury_severity, r.agreed_playing_time,
        r.sign_date_packed, r.loyalty_bonus, r.agent_fees, static_cast<std::int64_t>(r.listed_by_request),
        static_cast<std::int64_t>(r.set_for_release), static_cast<std::int64_t>(r.unavailable_for_loan),
        r.intl_goals, r.u21_apps, r.u21_goals, r.morale));
    TRY_VOID(statement.execute());
    return {};
}

} // namespace

Result<std::uint64_t> write_player_managed(Connection& connection, std::span<const ManagedPlayerRow> rows,
                                           bool partial) {
    return in_transaction(connection, [&]() -> Result<std::uint64_t> {
        for (const auto& row : rows)
            TRY_VOID(write_row(connection, row, partial));
        return rows.size();
    });
}

} // namespace tessary::db
