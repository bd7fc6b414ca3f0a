/*
 * Reads the attribute and position rows of the asked players batch by batch and joins them in
 * memory into one record per uid. Each batch runs one statement per table and files its rows under
 * their uid in two ordered maps, which give the answer its ascending order. The attribute map
 * decides who is listed, so a player with position rows alone gets no record.
 */
#include "db/queries/player_attrs.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "db/column_values.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

// Three gives "?,?,?", which fits the six characters reserved; zero gives an empty text.
std::string placeholders(std::size_t count) {
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '?';
    }
    return text;
}

// A fresh statement over one batch, every uid bound in batch order.
Result<Statement> prepare_batch(Connection& connection, const std::string& sql,
                                std::span<const std::int64_t> batch) {
    auto statement = TRY(connection.prepare(sql));
    // SQLite numbers parameters from 1, so batch[0] goes to parameter 1.
    for (std::size_t i = 0; i < batch.size(); ++i)
        TRY_VOID(statement.bind_int64(static_cast<int>(i) + 1, batch[i]));
    return statement;
}

} // namespace

Result<std::vector<PlayerAttrs>> query_player_attrs(Connection& connection,
                                                    std::span<const std::int64_t> uids) {
    std::map<std::int64_t, std::vector<AttributeEntry>> attributes;
    std::map<std::int64_t, std::vector<PositionEntry>> positions;
    // A uid asked again in a later batch already has its rows: reading them twice would list each twice.
    std::unordered_set<std::int64_t> earlier;
    // An empty list never enters the loop and gives an empty answer; the last batch is cut to the
    // uids that remain.
    for (std::size_t start = 0; start < uids.size(); start += SIDE_BATCH) {
        auto batch = uids.subspan(start, std::min(SIDE_BATCH, uids.size() - start));
        const std::string marks = placeholders(batch.size());
        {
            auto statement =
                TRY(prepare_batch(connection,
                                  "SELECT uid, attr_key, true_value, knowledge, masked_min, masked_max"
                                  "\n             FROM player_attribute WHERE uid IN (" +
                                      marks + ") ORDER BY uid, attr_key",
                                  batch));
            while (TRY(statement.step())) {
                auto uid = TRY(integer_column(statement, 0));
                // A uid repeated within one batch needs no such check, since IN returns a matching
                // row once.
                if (earlier.contains(uid)) continue;
                AttributeEntry entry;
                entry.attr_key = TRY(text_column(statement, 1));
                entry.true_value = TRY(int32_column(statement, 2));
                entry.knowledge = TRY(optional_text_column(statement, 3));
                entry.masked_min = TRY(optional_int32_column(statement, 4));
                entry.masked_max = TRY(optional_int32_column(statement, 5));
                // Rows are appended as they come, so the statement's ORDER BY is also the order of
                // the list.
                attributes[uid].push_back(std::move(entry));
            }
        }
        auto statement =
            TRY(prepare_batch(connection,
                              "SELECT uid, slot, familiarity FROM player_position WHERE uid IN (" + marks +
                                  ") ORDER BY uid, familiarity DESC",
                              batch));
        while (TRY(statement.step())) {
            auto uid = TRY(integer_column(statement, 0));
            if (earlier.contains(uid)) continue;
            PositionEntry entry;
            entry.slot = TRY(text_column(statement, 1));
            entry.familiarity = TRY(int32_column(statement, 2));
            positions[uid].push_back(std::move(entry));
        }
        // Marked only after both statements are read; any earlier and the batch would skip its own
        // rows.
        earlier.insert(batch.begin(), batch.end());
    }
    std::vector<PlayerAttrs> answer;
    answer.reserve(attributes.size());
    for (auto& [uid, list] : attributes) {
        PlayerAttrs record{.uid = uid, .attributes = std::move(list), .positions = {}};
        // Without position rows the record keeps its empty list and is still returned.
        if (auto found = positions.find(uid); found != positions.end())
            record.positions = std::move(found->second);
        answer.push_back(std::move(record));
    }
    return answer;
}

} // namespace tessary::db::queries
