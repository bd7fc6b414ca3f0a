#pragma once

#include <gtest/gtest.h>

#include "reader/record.hpp"
#include "json/encode.hpp"

namespace tessary::reader {

// A player read back equals the one the kit wrote: every field of the JSON form, then the fields that live
// only in memory (names of the nation and competition, links, statuses and the shared club profile); where
// the player lies in game memory is the caller's to compare.
inline void expect_same_player(const NativePlayer& got, const NativePlayer& want) {
    EXPECT_EQ(json::encode(got).dump(1), json::encode(want).dump(1));
    EXPECT_EQ(got.sex, want.sex);
    EXPECT_EQ(got.birth_city, want.birth_city);
    EXPECT_EQ(got.nation_name, want.nation_name);
    EXPECT_EQ(got.nation_short_name, want.nation_short_name);
    EXPECT_EQ(got.nation_code, want.nation_code);
    EXPECT_EQ(got.nation_adjective, want.nation_adjective);
    EXPECT_EQ(got.competition_name, want.competition_name);
    EXPECT_EQ(got.competition_nation_id, want.competition_nation_id);
    EXPECT_EQ(got.competition_nation_name, want.competition_nation_name);
    EXPECT_EQ(got.competition_reputation, want.competition_reputation);
    EXPECT_EQ(got.parent_club_id, want.parent_club_id);
    EXPECT_EQ(got.loan_transfer_date, want.loan_transfer_date);
    EXPECT_EQ(got.trained_statuses, want.trained_statuses);
    ASSERT_EQ(got.club_profile == nullptr, want.club_profile == nullptr);
    if (want.club_profile) {
        EXPECT_EQ(*got.club_profile, *want.club_profile);
    }
}

} // namespace tessary::reader
