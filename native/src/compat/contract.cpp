/*
 * Judges whether a read of players and staff looks like real data, from rates, group means and
 * correlations over the record lists. build_data_contract goes back to game memory and counts how
 * many sampled records still match; player_contract_checks takes those counts with the player
 * list, while staff_contract_checks needs the staff list alone. Both append checks to a report,
 * mostly through rate_check, which settles each verdict from value, threshold and sample size.
 * report_verdict folds the checks into one answer, and report_text prints it beside the
 * measurements. Nothing is kept between calls.
 */
#include "compat/contract.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "reader/rtti_index.hpp"

namespace tessary::compat {

namespace {

using reader::NativePlayer;
using reader::StaffRecord;

constexpr std::uint64_t SAMPLE_LIMIT = 2000;
constexpr std::uint64_t MIN_SAMPLE = 200;
constexpr std::uint64_t MIN_PLAYERS = CONTRACT_MIN_PLAYERS;
constexpr std::uint64_t MIN_STAFF = 200;
constexpr std::uint64_t MIN_GOALKEEPERS = 100;
constexpr std::uint64_t MIN_OUTFIELD = 1000;
constexpr std::uint64_t MIN_PAIRS = 500;

// Averaged for the ability_link check, where the sum is divided by a literal 12.0: adding or
// removing a name means changing that divisor too.
constexpr std::string_view ABILITY_ATTRIBUTES[] = {
    "Passing", "Technique", "FirstTouch",   "Decisions", "Anticipation", "Composure",
    "Vision",  "Pace",      "Acceleration", "Stamina",   "Dribbling",    "Positioning",
};

std::optional<std::uint64_t> read_u64(const reader::MemorySource& source, std::uint64_t address) {
    auto bytes = source.read(address, 8);
    if (!bytes || bytes->size() < 8) return std::nullopt;
    std::uint64_t value = 0;
    std::memcpy(&value, bytes->data(), 8); // little-endian game memory on a little-endian host
    return value;
}

// A rate check: inconclusive when the read is too small or the value is not finite, else value >= threshold.
ContractCheck rate_check(std::string_view name, double value, double threshold, std::uint64_t n,
                         bool too_small) {
    ContractCheck check{std::string(name), value, threshold, n, ContractVerdict::Inconclusive};
    // The finite test has to guard the comparison: NaN >= threshold is false, so a value that
    // could not be measured would otherwise count as Failed instead of Inconclusive.
    bool finite = std::isfinite(value);
    if (!finite) check.value = 0;
    if (!too_small && finite)
        check.verdict = value >= threshold ? ContractVerdict::Passed : ContractVerdict::Failed;
    return check;
}

// Population: 0 fails, fewer than the minimum is inconclusive, the minimum or more passes.
ContractCheck population_check(std::string_view name, std::uint64_t count, std::uint64_t minimum) {
    // An empty read fails here although the rates over zero records stay inconclusive, and this
    // one failure is what makes the whole report fail.
    ContractVerdict verdict = count == 0        ? ContractVerdict::Failed
                              : count < minimum ? ContractVerdict::Inconclusive
                                                : ContractVerdict::Passed;
    return {std::string(name), static_cast<double>(count), static_cast<double>(minimum), count, verdict};
}

// A whole of 0 gives 0/0, which is NaN in floating point; rate_check turns that into Inconclusive
// with value 0.
double share(std::uint64_t part, std::uint64_t whole) {
    return static_cast<double>(part) / static_cast<double>(whole);
}

// Among records with pa above 0, the share with ca <= pa; 0 when those are fewer than half of all records.
template <class Records> std::pair<double, std::uint64_t> ability_order(const Records& records) {
    std::uint64_t with_pa = 0, ordered = 0;
    for (const auto& r : records) {
        if (r.pa <= 0) continue;
        ++with_pa;
        if (static_cast<int>(r.ca) <= r.pa) ++ordered;
    }
    // Counting an empty list as 1 sends it into the next branch (0 < 1), away from a division by
    // zero. Of 1000 records, 499 with pa above 0 give 998 < 1000 and a rate of 0; 500 are enough
    // to be measured.
    std::uint64_t count = std::max<std::uint64_t>(records.size(), 1);
    if (2 * with_pa < count) return {0.0, with_pa};
    return {share(ordered, with_pa), with_pa};
}

// The mean over players of each player's mean of the named attributes; players lacking any are left out.
double group_attribute_mean(const std::vector<const NativePlayer*>& group,
                            std::initializer_list<std::string_view> names) {
    double sum = 0;
    std::uint64_t counted = 0;
    for (const NativePlayer* player : group) {
        double own = 0;
        bool complete = true;
        for (auto name : names) {
            auto found = player->attrs.find(std::string(name));
            if (found == player->attrs.end()) {
                complete = false;
                break;
            }
            own += found->second;
        }
        if (!complete) continue;
        sum += own / static_cast<double>(names.size());
        ++counted;
    }
    // A group without one complete player yields NaN rather than 0, so the lead computed from it
    // is NaN too and its check stays inconclusive instead of being measured against a false mean.
    return counted == 0 ? std::nan("") : sum / static_cast<double>(counted);
}

} // namespace

// Works in two passes, means first and then sums of deviations; the usual division by m cancels
// out, so raw sums are enough. The pairs (1,2), (2,4), (3,6) have means 2 and 4, sums sxy = 4, sxx
// = 2, syy = 8, and give 4 / (sqrt 2 * sqrt 8) = 1.
double pearson(const std::vector<std::pair<double, double>>& pairs) {
    std::size_t m = pairs.size();
    if (m < 2) return 0;
    double mean_x = 0, mean_y = 0;
    for (auto [x, y] : pairs) {
        mean_x += x;
        mean_y += y;
    }
    mean_x /= static_cast<double>(m);
    mean_y /= static_cast<double>(m);
    double sxy = 0, sxx = 0, syy = 0;
    for (auto [x, y] : pairs) {
        double dx = x - mean_x, dy = y - mean_y;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0 || syy == 0) return std::nan("");
    return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}

IdentitySample build_data_contract(const reader::MemorySource& source,
                                   const std::vector<NativePlayer>& players) {
    std::vector<const NativePlayer*> candidates;
    for (const auto& player : players)
        if (player.anchor_addr != 0) candidates.push_back(&player);
    // Integer division rounds down, so the loop needs its own limit as well: 5000 candidates give
    // step 2, which alone would yield 2500 samples. The floor of 1 keeps the loop advancing when
    // there are fewer than 2000.
    std::uint64_t step = std::max<std::uint64_t>(candidates.size() / SAMPLE_LIMIT, 1);

    IdentitySample sample;
    // Class answers per class pointer: many players share a handful of virtual tables.
    std::unordered_map<std::uint64_t, bool> is_player_class;
    for (std::uint64_t at = 0; at < candidates.size() && sample.sampled < SAMPLE_LIMIT; at += step) {
        const NativePlayer& player = *candidates[at];
        // Counted before either read, so an unreadable player stays in the denominator of both
        // rates and lowers them.
        ++sample.sampled;
        if (auto head = read_u64(source, player.anchor_addr)) {
            // The index sits in the first 4 bytes and the uid in the next 4, which puts the index
            // in the low half: 0x0000002A00000007 splits into index 7 and uid 42.
            auto index = static_cast<std::uint32_t>(*head);
            auto uid = static_cast<std::uint32_t>(*head >> 32);
            if (index == player.index && uid == player.uid) ++sample.record_ok;
        }
        // The 8 bytes before the anchor are the first word of the player's game object: its class pointer.
        auto object = read_u64(source, player.anchor_addr - 8);
        if (!object) continue;
        auto known = is_player_class.find(*object);
        if (known == is_player_class.end()) {
            // A class name that cannot be read is remembered as not a player class, so later
            // players with the same pointer get that answer without another lookup.
            auto name = reader::rtti_class_name(source, *object);
            bool player_class = name && name->find("ACTUAL_PLAYER") != std::string::npos;
            known = is_player_class.emplace(*object, player_class).first;
        }
        if (known->second) ++sample.class_ok;
    }
    return sample;
}

ContractReport player_contract_checks(const std::vector<NativePlayer>& players,
                                      const IdentitySample& sample) {
    const std::uint64_t count = players.size();
    const bool small = count < MIN_PLAYERS;
    ContractReport report{{}, "players", count};
    auto& checks = report.checks;

    checks.push_back(population_check("population", count, MIN_PLAYERS));
    double sampled = static_cast<double>(sample.sampled);
    // Zero samples would divide 0 by 0, hence the explicit 0. At 2000 samples, 1980 matches give
    // 0.99 and pass, while 1979 give 0.9895 and fail.
    checks.push_back(rate_check("record_identity", sample.sampled ? sample.record_ok / sampled : 0, 0.99,
                                sample.sampled, sample.sampled < MIN_SAMPLE));
    checks.push_back(rate_check("class_identity", sample.sampled ? sample.class_ok / sampled : 0, 0.99,
                                sample.sampled, sample.sampled < MIN_SAMPLE));

    std::uint64_t resolved = 0, natural = 0, tall = 0, footed = 0, enums = 0;
    std::set<std::uint32_t> nations;
    for (const auto& p : players) {
        // The distinct ids feed nation_cardinality, which catches what this rate cannot: if every
        // player shows the same named nation, nation_resolved is 1.0, but 1 nation lies outside
        // the band of 20 to 400.
        if (p.nation_id != 0 && p.nation_name) {
            ++resolved;
            nations.insert(p.nation_id);
        }
        if (p.positions.size() == 15 &&
            std::find(p.positions.begin(), p.positions.end(), 20) != p.positions.end())
            ++natural;
        if (p.height >= 150 && p.height <= 215) ++tall;
        // One strong foot is enough: 8 and 17 count, 14 and 14 do not.
        if (std::max(p.foot_left, p.foot_right) >= 15) ++footed;
        if (p.ethnicity < 11 && p.skin_tone < 20) ++enums;
    }
    checks.push_back(rate_check("nation_resolved", share(resolved, count), 0.95, count, small));
    // A rate of its own: the distinct count must lie within a plausible band, and it is never NaN.
    ContractCheck cardinality{"nation_cardinality", nations.size() >= 20 && nations.size() <= 400 ? 1.0 : 0.0,
                              1, nations.size(), ContractVerdict::Inconclusive};
    if (!small)
        cardinality.verdict = cardinality.value >= 1 ? ContractVerdict::Passed : ContractVerdict::Failed;
    checks.push_back(cardinality);
    checks.push_back(rate_check("natural_position", share(natural, count), 0.98, count, small));
    auto [order, with_pa] = ability_order(players);
    checks.push_back(rate_check("ability_order", order, 0.98, with_pa, small));
    checks.push_back(rate_check("height", share(tall, count), 0.97, count, small));
    checks.push_back(rate_check("strong_foot", share(footed, count), 0.97, count, small));
    checks.push_back(rate_check("enum_ranges", share(enums, count), 0.99, count, small));

    std::vector<const NativePlayer*> goalkeepers, outfield;
    for (const auto& p : players) {
        if (p.positions.empty()) continue;
        // The first position alone decides the group; a value that is neither 20 nor below 6 puts
        // the player in neither, so it affects neither mean.
        if (p.positions[0] == 20)
            goalkeepers.push_back(&p);
        else if (p.positions[0] < 6)
            outfield.push_back(&p);
    }
    // The smaller group is reported as n, but each group must meet its own minimum: 150
    // goalkeepers and 900 outfield players give n=150 and stay inconclusive because 900 < 1000.
    std::uint64_t groups_n = std::min(goalkeepers.size(), outfield.size());
    bool groups_small = goalkeepers.size() < MIN_GOALKEEPERS || outfield.size() < MIN_OUTFIELD;
    double handling_lead = group_attribute_mean(goalkeepers, {"Handling", "Reflexes"}) -
                           group_attribute_mean(outfield, {"Handling", "Reflexes"});
    double finishing_lead = group_attribute_mean(outfield, {"Finishing", "Tackling"}) -
                            group_attribute_mean(goalkeepers, {"Finishing", "Tackling"});
    checks.push_back(rate_check("goalkeeper_handling_lead", handling_lead, 5, groups_n, groups_small));
    checks.push_back(rate_check("outfield_finishing_lead", finishing_lead, 2, groups_n, groups_small));

    std::vector<std::pair<double, double>> ability, reputation, value, club;
    for (const NativePlayer* p : outfield) {
        double sum = 0;
        bool complete = true;
        for (auto name : ABILITY_ATTRIBUTES) {
            auto found = p->attrs.find(std::string(name));
            if (found == p->attrs.end()) {
                complete = false;
                break;
            }
            sum += found->second;
        }
        if (complete) ability.emplace_back(p->ca, sum / 12.0);
    }
    for (const auto& p : players) {
        reputation.emplace_back(p.rep_current, p.ca);
        // The logarithm of 0 is minus infinity, which would spoil the means in pearson and make
        // the result NaN, so players with value 0 are left out.
        if (p.value != 0) value.emplace_back(std::log(static_cast<double>(p.value)), p.ca);
        if (p.club_reputation && *p.club_reputation != 0) club.emplace_back(*p.club_reputation, p.ca);
    }
    // Each link is judged by its own number of pairs, since some lists skip players: 3000 players
    // with only 400 non-zero values leave value_link inconclusive while reputation_link is still
    // settled.
    auto link = [&](std::string_view name, const std::vector<std::pair<double, double>>& pairs,
                    double threshold) {
        checks.push_back(rate_check(name, pearson(pairs), threshold, pairs.size(), pairs.size() < MIN_PAIRS));
    };
    link("ability_link", ability, 0.8);
    link("reputation_link", reputation, 0.6);
    link("value_link", value, 0.35);
    link("club_link", club, 0.4);
    return report;
}

ContractReport staff_contract_checks(const std::vector<StaffRecord>& staff) {
    const std::uint64_t count = staff.size();
    const bool small = count < MIN_STAFF;
    ContractReport report{{}, "staff", count};
    auto& checks = report.checks;
    checks.push_back(population_check("staff_population", count, MIN_STAFF));

    auto [order, with_pa] = ability_order(staff);
    checks.push_back(rate_check("staff_ability_order", order, 0.97, with_pa, small));

    std::uint64_t in_range = 0;
    std::vector<std::pair<double, double>> ability, reputation;
    for (const auto& s : staff) {
        auto attributes = reader::staff_attributes(s);
        bool all_in_range = true;
        double sum = 0;
        for (auto a : attributes) {
            // One attribute outside 1 to 20 rules the whole record out of the range rate, but its
            // sum still enters the correlation. Each staff record therefore adds one pair, and
            // count is also the number of pairs.
            all_in_range = all_in_range && a >= 1 && a <= 20;
            sum += a;
        }
        if (all_in_range) ++in_range;
        ability.emplace_back(s.ca, sum / static_cast<double>(reader::STAFF_ATTRIBUTE_COUNT));
        reputation.emplace_back(s.reputation, s.ca);
    }
    checks.push_back(rate_check("staff_attrs_in_range", share(in_range, count), 0.97, count, small));
    checks.push_back(rate_check("staff_ability_link", pearson(ability), 0.3, count, small));
    checks.push_back(rate_check("staff_reputation_link", pearson(reputation), 0.25, count, small));
    return report;
}

ContractVerdict report_verdict(const ContractReport& report) {
    if (report.checks.empty()) return ContractVerdict::Failed;
    bool inconclusive = false;
    for (const auto& check : report.checks) {
        // A failure ends the scan at once and outranks inconclusive checks seen earlier; those are
        // only noted, because a later check can still fail.
        if (check.verdict == ContractVerdict::Failed) return ContractVerdict::Failed;
        inconclusive = inconclusive || check.verdict == ContractVerdict::Inconclusive;
    }
    return inconclusive ? ContractVerdict::Inconclusive : ContractVerdict::Passed;
}

std::string_view check_word(ContractVerdict verdict) {
    switch (verdict) {
    case ContractVerdict::Passed:
        return "ok";
    case ContractVerdict::Failed:
        return "FAILED";
    case ContractVerdict::Inconclusive:
        return "INCONCLUSIVE";
    }
    return "INCONCLUSIVE";
}

std::string_view report_word(ContractVerdict verdict) {
    switch (verdict) {
    case ContractVerdict::Passed:
        return "PASSED";
    case ContractVerdict::Failed:
        return "FAILED";
    case ContractVerdict::Inconclusive:
        return "INCONCLUSIVE";
    }
    return "INCONCLUSIVE";
}

std::string report_text(const ContractReport& report) {
    std::string checks;
    for (const auto& check : report.checks) {
        if (!checks.empty()) checks += "; ";
        // Three decimals can hide a near miss: 0.9896 prints as 0.990 beside a needed 0.990 and
        // still fails, so the word tells the outcome, not the digits.
        checks += fmt::format("{} {} {:.3f} (needs {:.3f}, n={})", check.name, check_word(check.verdict),
                              check.value, check.threshold, check.n);
    }
    return fmt::format("data contract {} on {} {}: {}", report_word(report_verdict(report)), report.n,
                       report.subject, checks);
}

} // namespace tessary::compat
