/*
 * Judges, for each nationality record of one player, whether he can play for that nation. The
 * records are first folded into PlayerFacts, one entry per nation, and judge then weighs the
 * target nation against all the others. Its checks run from the strongest obstacle to the weakest
 * sign in favour and the first that applies decides, so their order is part of the rules.
 * read_nationality_row supplies such records from a statement.
 */
#include "db/queries/eligibility.hpp"

#include <algorithm>
#include <unordered_map>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

enum class StatusCode { None, Eligible, Declared };

// What the verdicts need of one nation of the player; negative caps count as none.
struct NationFacts {
    StatusCode status = StatusCode::None;
    std::int32_t total_caps = 0;
    std::optional<std::int32_t> competitive_caps; // none: unknown, which counts as competitive
    std::int32_t youth_caps = 0;
    bool non_fifa = false;
};

// Any text other than the two known statuses becomes None, which later gives no sign in favour.
StatusCode status_code(std::string_view status) {
    if (status == STATUS_DECLARED) return StatusCode::Declared;
    if (status == STATUS_ELIGIBLE) return StatusCode::Eligible;
    return StatusCode::None;
}

// Negative counts become 0, but a missing competitive count stays missing, because judge treats
// unknown and 0 differently.
NationFacts facts_of(const NationalityRecord& record) {
    NationFacts facts;
    facts.status = status_code(record.status);
    facts.total_caps = std::max(record.total_caps, 0);
    if (record.competitive_caps) facts.competitive_caps = std::max(*record.competitive_caps, 0);
    facts.youth_caps = std::max(record.youth_caps, 0);
    facts.non_fifa = record.is_non_fifa;
    return facts;
}

// The player's nations in the order they first appear, each with the facts of its last record.
class PlayerFacts {
public:
    // The index stores a position in nations_, taken before the new entry is added. Records for
    // nations 5, 7, 5 give two entries: 5 first, with the facts of the third record, then 7.
    explicit PlayerFacts(std::span<const NationalityRecord> records) {
        for (const auto& record : records) {
            auto [it, added] = index_.try_emplace(record.nation_id, nations_.size());
            if (added)
                nations_.emplace_back(record.nation_id, facts_of(record));
            else
                nations_[it->second].second = facts_of(record);
        }
    }

    // Throws for a nation that has no record; judge is only called with ids from the same records,
    // so the lookup succeeds there.
    const NationFacts& of(std::int64_t nation_id) const { return nations_[index_.at(nation_id)].second; }
    const std::vector<std::pair<std::int64_t, NationFacts>>& nations() const { return nations_; }

private:
    std::vector<std::pair<std::int64_t, NationFacts>> nations_;
    std::unordered_map<std::int64_t, std::size_t> index_;
};

struct Judgement {
    EligibilityVerdict verdict;
    std::vector<EligibilityReason> reasons;
};

// Needs a target that is among the player's nations. Everything about other nations is checked
// before the target's own caps and status, so even caps for the target do not outweigh a tie
// elsewhere.
Judgement judge(const PlayerFacts& player, std::int64_t target) {
    using enum EligibilityVerdict;
    using enum EligibilityReason;
    const NationFacts& own = player.of(target);
    if (own.non_fifa) return {NotEligible, {NonFifaRoute}};

    // Competitive caps for another nation tie the player to it; friendlies alone (known zero) do not.
    for (const auto& [nation, facts] : player.nations()) {
        // The first tying nation decides. With 4 caps elsewhere, 0 of them competitive, the loop
        // moves on; with the competitive number unknown the player counts as tied, and the second
        // reason records the gap.
        if (nation == target || facts.total_caps <= 0) continue;
        if (facts.competitive_caps && *facts.competitive_caps <= 0) continue;
        if (!facts.competitive_caps) return {NotEligible, {CapTied, DataMissingCompetitive}};
        return {NotEligible, {CapTied}};
    }
    // True when some nation besides the target passes the test.
    auto other = [&](auto&& test) {
        return std::ranges::any_of(
            player.nations(), [&](const auto& entry) { return entry.first != target && test(entry.second); });
    };
    if (other([](const NationFacts& facts) { return facts.status == StatusCode::Declared; }))
        return {PotentiallyEligible, {DeclaredOther}};
    // Youth caps elsewhere leave the case open rather than ruling the nation out.
    if (other([](const NationFacts& facts) { return facts.youth_caps > 0; }))
        return {Unverified, {YouthCapConflict}};

    // Past this point no other nation stands in the way, so one sign from the target itself is
    // enough: a cap, then either status.
    if (own.total_caps > 0) return {EligibleNow, {CappedForTarget}};
    if (own.status == StatusCode::Eligible) return {EligibleNow, {}};
    if (own.status == StatusCode::Declared) return {EligibleNow, {DeclaredTarget}};
    return {Unverified, {NoAffirmativeSignal}};
}

} // namespace

// One answer per record, in the order given. A nation listed twice gets two answers with the same
// verdict, as both are judged on the merged facts.
std::vector<EligibleNation> eligibility_verdicts(std::span<const NationalityRecord> records) {
    std::vector<EligibleNation> answers;
    if (records.empty()) return answers;
    PlayerFacts player(records);
    answers.reserve(records.size());
    for (const auto& record : records) {
        auto [verdict, reasons] = judge(player, record.nation_id);
        answers.push_back(EligibleNation{
            .nation_id = record.nation_id,
            .nation_name = record.nation_name,
            .verdict = verdict,
            .reasons = std::move(reasons),
            .verify_in_game = verdict != EligibilityVerdict::EligibleNow,
        });
    }
    return answers;
}

// Reads eight columns in a row starting at first_column, so a statement may select other columns
// before them. Name, competitive caps and residency days may be NULL.
Result<NationalityRecord> read_nationality_row(const Statement& statement, int first_column) {
    const int c = first_column;
    NationalityRecord record;
    record.nation_id = TRY(integer_column(statement, c));
    record.nation_name = TRY(optional_text_column(statement, c + 1));
    record.status = TRY(text_column(statement, c + 2));
    record.total_caps = TRY(int32_column(statement, c + 3));
    record.competitive_caps = TRY(optional_int32_column(statement, c + 4));
    record.youth_caps = TRY(int32_column(statement, c + 5));
    record.residency_days = TRY(optional_int32_column(statement, c + 6));
    record.is_non_fifa = TRY(integer_column(statement, c + 7)) != 0;
    return record;
}

} // namespace tessary::db::queries
