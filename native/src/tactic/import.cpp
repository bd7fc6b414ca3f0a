/*
 * Turns the bytes of a tactic file into decoded slots and keeps such tactics in a table of the
 * save. The checks run from the file to the program: a tactic member must be found, its header
 * must belong to a known edition, that must include the wanted one, and the import must be
 * certified for it. Parsing starts after all of them have passed. Slots are stored as one JSON
 * text per tactic and parsed again when listed.
 */
#include "tactic/import.hpp"

#include <algorithm>
#include <utility>

#include "compat/availability.hpp"
#include "db/column_values.hpp"
#include "fmf/container.hpp"
#include "tactic/records.hpp"

namespace tessary::tactic {

namespace {

compat::CompatError refusal(auto error) {
    return compat::CompatError{.error = std::move(error)};
}

std::string unverified_detail(const std::optional<fmf::MemberHeader>& header) {
    if (!header) return "no header";
    return header->tag + " " + header->version;
}

struct StoredRow {
    std::string name;
    std::string slots_json;
    std::int64_t imported_at = 0;
};

} // namespace

std::expected<DecodedTactic, compat::CompatError>
read_gated_tactic(std::span<const std::uint8_t> file, std::string name, compat::EditionId edition) {
    using compat::CompatError;
    auto probe = fmf::find_tac_member(file);
    if (!probe) return std::unexpected(refusal(CompatError::Other{std::move(probe).error()}));
    // This test must stay ahead of the edition check, which reads the first element of the list
    // when it refuses.
    if (probe->editions.empty())
        return std::unexpected(refusal(CompatError::FileUnverified{
            std::string(fmf::file_kind_name(fmf::FileKind::Tactic)), unverified_detail(probe->header)}));
    if (std::find(probe->editions.begin(), probe->editions.end(), edition) == probe->editions.end())
        return std::unexpected(refusal(CompatError::WrongEdition{probe->editions.front(), edition}));
    if (!compat::capability_gate(edition, compat::Capability::TacticImport))
        return std::unexpected(refusal(CompatError::NotCertified{compat::Capability::TacticImport, edition}));

    // The edition has to be settled by now: the FM26 reader looks for another marker byte and
    // returns an empty tactic, not an error, when it finds none.
    auto decoded = edition == compat::EditionId::Fm27 ? parse_tac_records(probe->payload, std::move(name))
                                                      : parse_tactic_member(probe->payload, std::move(name));
    if (!decoded) return std::unexpected(refusal(CompatError::Other{std::move(decoded).error()}));
    return std::move(*decoded);
}

VoidResult store_imported_tactic(db::Connection& connection, const DecodedTactic& tactic,
                                 std::int64_t imported_at) {
    // The JSON is built before the statement runs, so a failed encoding leaves an existing row of
    // that name as it was.
    auto slots = TRY(write_slots_json(tactic.slots));
    TRY_VOID(connection.execute(UPSERT_IMPORTED_TACTIC, tactic.name, slots, imported_at));
    return {};
}

Result<std::vector<ImportedTactic>> list_imported_tactics(db::Connection& connection) {
    auto statement = TRY(connection.prepare_cached(SELECT_IMPORTED_TACTICS));
    // Every row first, then the slot lists, so that a broken list fails after the query has ended.
    std::vector<StoredRow> rows;
    while (TRY(statement.step())) {
        StoredRow row;
        // The column numbers follow the order of SELECT_IMPORTED_TACTICS. SLOTS_JSON_COLUMN is
        // also the index that read_stored_slots puts in its error, so a reordered query needs both
        // kept in step.
        row.name = TRY(db::utf8_text_column(statement, 0));
        row.slots_json = TRY(db::utf8_text_column(statement, SLOTS_JSON_COLUMN));
        row.imported_at = TRY(db::integer_column(statement, 2));
        rows.push_back(std::move(row));
    }
    std::vector<ImportedTactic> tactics;
    tactics.reserve(rows.size());
    for (auto& row : rows)
        tactics.push_back({std::move(row.name), TRY(read_stored_slots(row.slots_json)), row.imported_at});
    return tactics;
}

VoidResult delete_imported_tactic(db::Connection& connection, std::string_view name) {
    TRY_VOID(connection.execute(DELETE_IMPORTED_TACTIC, name));
    return {};
}

} // namespace tessary::tactic
