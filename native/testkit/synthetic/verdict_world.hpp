#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The transfer verdicts of the FM27 world: free agents the reader reads, laid out as persons on their
// players (as the foundation's and the evaluators' shares lay theirs, on players no earlier share took), of
// whom the first-team manager of the human manager's club keeps a current record, so that the club level
// the verdict starts from is the record's and not the game's score cache. The world records the class and
// reason each verdict gives, worked out by hand from the routines' rules.
namespace tessary::testkit::synthetic {

struct VerdictCase {
    std::string what; // what the case shows
    std::uint32_t uid = 0;
    std::string verdict_class;
    std::string reason; // empty unless the class is unknown
};

// Lays out the verdicts' persons on players of `players` not in `taken` and the first-team manager's records
// of them, against the club of `managed_team` (the human manager's current team, whose manager the staff
// share laid out), today being the day word and year stored at G 0x57ca3b8; gives the recorded cases. Runs
// after every other share.
std::vector<VerdictCase> lay_out_verdict_world(ImageBuilder& builder, GameWriter& writer,
                                               std::span<const reader::NativePlayer> players,
                                               const std::set<std::uint32_t>& taken, G1StoredDate today,
                                               std::uint64_t managed_team);

} // namespace tessary::testkit::synthetic
