/*
 * Checks with statistics whether the values read for FM27 look right, giving a verdict and a
 * summary line each time. The profile check folds the player records into one total per club,
 * turns the totals into pairs and correlates them. The name check walks two club-name maps and
 * compares the clubs found in both after reducing each name to its letters and digits. Nothing is
 * kept between calls, so a result depends on the arguments alone.
 */
#include "reader/fm27_contracts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "db/fold_table.hpp"
#include "db/utf8.hpp"
#include "reader/game_string.hpp"

namespace tessary::reader {

namespace {

const char* verdict(bool passed) {
    return passed ? "PASSED" : "FAILED";
}

// The full (possibly two code point) lower-case mapping of a non-ASCII code point, context-free, so that
// a name compares the same wherever its letters stand. The table is the one name search folds with.
void append_lowercase(std::string& out, char32_t c) {
    const auto& table = db::fold_data::LOWERCASE;
    // The binary search relies on the table being sorted by ascending code point. It stops at the
    // first entry not below c, which may belong to a later code point, hence the equality test
    // that follows.
    auto it = std::lower_bound(
        table.begin(), table.end(), c,
        [](const db::fold_data::LowercaseEntry& e, char32_t key) { return e.code_point < key; });
    if (it == table.end() || it->code_point != c) {
        db::utf8::append(out, c);
        return;
    }
    db::utf8::append(out, it->first);
    // A second code point of 0 marks a mapping to one code point; appending it would put a NUL
    // into the name.
    if (it->second != 0) db::utf8::append(out, it->second);
}

bool names_agree(const std::string& table_name, const Fm27ClubName& identity) {
    std::string a = normalise_club_name(table_name);
    // Without this exit, two names that hold no letter or digit would both normalise to an empty
    // string and count as agreeing.
    if (a.empty()) return false;
    std::string b = normalise_club_name(identity.name);
    if (a == b) return true;
    // The alternative name counts only when it is equal; containment is tried with the main name
    // alone.
    if (identity.alternative && a == normalise_club_name(*identity.alternative)) return true;
    // Containment covers a prefix or suffix one source adds ("Real", "FC"); a shorter form than three bytes
    // would match by chance.
    if (b.size() >= 3 && a.find(b) != std::string::npos) return true;
    // The same test in the other direction: a table name "Betis" becomes "betis", five bytes long,
    // and is found in "realbetis".
    return a.size() >= 3 && b.find(a) != std::string::npos;
}

} // namespace

// ASCII is handled byte by byte, and anything else is decoded first. Spaces and punctuation
// vanish, so "Man. Utd" and "MAN UTD" both give "manutd".
std::string normalise_club_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z')
                out.push_back(static_cast<char>(byte - 'A' + 'a'));
            else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
                out.push_back(static_cast<char>(byte));
            ++pos;
            continue;
        }
        db::utf8::Step step = db::utf8::next(text, pos);
        if (step.valid && is_unicode_alphanumeric(step.code_point)) append_lowercase(out, step.code_point);
        // An invalid sequence also advances by its reported length, so the loop needs that length
        // to be at least one to end.
        pos += step.length;
    }
    return out;
}

std::vector<std::pair<double, double>> training_reputation_pairs(const ClubTrainingMap& totals) {
    std::vector<std::pair<double, double>> pairs;
    // Clubs without a counted reputation are left out, which also avoids dividing by zero.
    // Reputations 6000 and 7000 with training 15 give the pair (6500, 15).
    for (const auto& [club_id, club] : totals)
        if (club.count > 0)
            pairs.emplace_back(club.total / static_cast<double>(club.count),
                               static_cast<double>(club.training));
    return pairs;
}

// Takes the means in a first pass and sums the deviations in a second. For (1, 2) and (3, 6) the
// means are 2 and 4, sxy is 4, sxx 2 and syy 8, so the result is 1.
double pearson_correlation(const std::vector<std::pair<double, double>>& pairs) {
    if (pairs.size() < 2) return 0.0;
    double n = static_cast<double>(pairs.size());
    double sum_x = 0, sum_y = 0;
    for (const auto& [x, y] : pairs) {
        sum_x += x;
        sum_y += y;
    }
    double mean_x = sum_x / n, mean_y = sum_y / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& [x, y] : pairs) {
        sxy += (x - mean_x) * (y - mean_y);
        sxx += (x - mean_x) * (x - mean_x);
        syy += (y - mean_y) * (y - mean_y);
    }
    // A constant column would make the divisor zero; the 0 returned instead stays below
    // REOFFSET_MIN_CORRELATION.
    if (sxx == 0 || syy == 0) return 0.0;
    return sxy / (std::sqrt(sxx) * std::sqrt(syy));
}

Fm27ContractReport fm27_profile_checks(const std::vector<NativePlayer>& records) {
    ClubTrainingMap totals;
    for (const NativePlayer& record : records) {
        if (!record.club_profile || !record.club_id || !record.club_profile->training_facilities) continue;
        auto [it, inserted] = totals.try_emplace(*record.club_id);
        // Only a club's first usable record sets its training value; later ones add to the
        // reputation sum alone.
        if (inserted) it->second.training = *record.club_profile->training_facilities;
        if (record.club_reputation && *record.club_reputation != 0) {
            it->second.total += *record.club_reputation;
            ++it->second.count;
        }
    }
    // Clubs without any reputation count here and in the training fraction, though they add no
    // pair to the correlation.
    std::uint64_t clubs = totals.size();
    auto in_range =
        static_cast<std::uint64_t>(std::count_if(totals.begin(), totals.end(), [](const auto& entry) {
            return entry.second.training >= 1 && entry.second.training <= 20;
        }));
    double fraction = clubs == 0 ? 0.0 : static_cast<double>(in_range) / static_cast<double>(clubs);
    double r = pearson_correlation(training_reputation_pairs(totals));
    // All three limits must hold. Of 60 clubs, 57 in range give 0.95 and meet the second limit; 56
    // give 0.933 and miss it.
    bool passed = clubs >= REOFFSET_MIN_CLUBS && fraction >= REOFFSET_MIN_TRAINING_FRACTION &&
                  r >= REOFFSET_MIN_CORRELATION;
    // The verdict uses the unrounded figures, so a fraction of 0.9496 is printed as 0.950 beside
    // FAILED.
    return {passed,
            fmt::format("re-offset club contract {}: {} clubs (needs {}), training 1..=20 {:.3f} (needs "
                        "{}), training~reputation r {:.3f} (needs {})",
                        verdict(passed), clubs, REOFFSET_MIN_CLUBS, fraction, REOFFSET_MIN_TRAINING_FRACTION,
                        r, REOFFSET_MIN_CORRELATION)};
}

Fm27ContractReport fm27_verify_read(const ClubNameMap& name_table, const Fm27ClubNames& identity_names) {
    std::uint64_t both = 0;
    std::uint64_t agreeing = 0;
    if (!name_table.empty()) {
        for (const auto& [club_id, identity] : identity_names) {
            auto table_name = name_table.find(club_id);
            // A club that only one source names counts neither for nor against the agreement.
            if (table_name == name_table.end()) continue;
            ++both;
            if (names_agree(table_name->second, identity)) ++agreeing;
        }
    }
    double agreement = both == 0 ? 0.0 : static_cast<double>(agreeing) / static_cast<double>(both);
    // With no shared club this fails on the count. With 30 shared clubs, 24 agreeing names give
    // 0.8 and pass, 23 give 0.767 and fail.
    bool passed = both >= CLUB_NAME_MIN_CLUBS && agreement >= CLUB_NAME_MIN_AGREEMENT;
    return {passed,
            fmt::format("club-name contract {}: {} clubs named by both sources (needs {}), agreement "
                        "{:.3f} (needs {})",
                        verdict(passed), both, CLUB_NAME_MIN_CLUBS, agreement, CLUB_NAME_MIN_AGREEMENT)};
}

} // namespace tessary::reader
