#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/save_registry.hpp"
#include "plausible_read.hpp"
#include "reader/player_row.hpp"

// Saves and read players for the writer tests.
namespace tessary::db::testing {

// A freshly migrated save on disk (write-ahead log and all), reopened as often as a test likes.
class SaveFile {
public:
    SaveFile() {
        auto connection = open();
        (void)connection;
    }
    Connection open() const {
        auto connection = open_save_db(dir_.path(), "writers");
        if (!connection) throw std::runtime_error(connection.error());
        return std::move(*connection);
    }
    std::filesystem::path path() const { return save_db_path(dir_.path(), "writers"); }

private:
    TempDir dir_;
};

// The players of a generated read, as many as asked, sorted by uid as the ingest hands them over.
inline const std::vector<reader::NativePlayer>& plausible_players(std::size_t count) {
    static std::map<std::size_t, std::vector<reader::NativePlayer>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        auto read = testkit::make_plausible_read({.seed = 7, .players = count, .staff = 0});
        std::stable_sort(read.players.begin(), read.players.end(),
                         [](const auto& a, const auto& b) { return a.uid < b.uid; });
        found = made.emplace(count, std::move(read.players)).first;
    }
    return found->second;
}

inline std::vector<reader::PlayerRow> plausible_rows(std::size_t count) {
    std::vector<reader::PlayerRow> rows;
    for (const auto& player : plausible_players(count))
        rows.push_back(reader::player_row_from_native(player));
    return rows;
}

// One generated player's row.
inline reader::PlayerRow plausible_row(std::size_t which = 0) {
    return plausible_rows(which + 1).at(which);
}

} // namespace tessary::db::testing
