/*
 * Reads one player's profile from the open save and works out whether the managed club could buy
 * or borrow him. query_player_profile drives the work: it gathers the managed club's figures,
 * steps the wide profile statement, turns its row into a profile with both verdicts, and then lets
 * a parent club stand in for an affiliate before the side lists are filled. The verdicts are
 * therefore settled from the row itself, before the club on show can be replaced. The first error
 * ends the run, and no partly filled profile is returned.
 */
#include "db/queries/player_profile.hpp"

#include <limits>

#include "db/column_values.hpp"
#include "db/managed_league.hpp"
#include "db/managed_reach.hpp"
#include "db/queries/profile_side_lists.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

// A parent club shows in place of its affiliate only under a real name.
constexpr std::string_view PARENT_CLUB_SQL =
    "SELECT pc.id, pc.name FROM club c JOIN club pc ON pc.id = c.parent_club_id "
    "WHERE c.id = ?1 AND pc.name IS NOT NULL AND pc.name NOT LIKE 'Club #%'";

// A present value that is not 0.
Result<bool> set_flag(const Statement& statement, int column) {
    // The columns read this way come from the LEFT JOIN on player_managed, so they are NULL for a
    // player without a row there; that must read as false and not as an error.
    return TRY(optional_int32_column(statement, column)).value_or(0) != 0;
}

// Copies the verdict into a string the profile owns, so it does not depend on the storage behind
// the view. No verdict stays absent and does not become an empty text.
std::optional<std::string> verdict_text(std::optional<std::string_view> verdict) {
    if (!verdict) return std::nullopt;
    return std::string(*verdict);
}

// Brings 32-bit figures to the 64-bit width of the reach inputs. Absent has to stay absent: a 0
// put in its place would enter the verdict as a real reputation or tier.
template <class T> std::optional<std::int64_t> widen(std::optional<T> value) {
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

} // namespace

// Each figure starts absent and is looked up separately, so one that cannot be had leaves the
// others usable.
ProfileReachContext read_profile_reach_context(Connection& connection) {
    ProfileReachContext context;
    // The club's reputation is asked for only when the probe says this save can give it; otherwise
    // the field keeps its absent start value.
    if (club_reputation_probe(connection))
        context.managed_club_reputation = managed_club_reputation(connection);
    // Read as a 32-bit figure: a reputation beyond that range cannot be read, so it is absent.
    if (auto reputation = managed_league_reputation(connection);
        reputation && *reputation >= std::numeric_limits<std::int32_t>::min() &&
        *reputation <= std::numeric_limits<std::int32_t>::max())
        context.managed_league_reputation = static_cast<std::int32_t>(*reputation);
    context.value_cap = managed_value_cap(connection);
    context.wage_cap = managed_wage_cap(connection);
    // Tier and nation come out of one lookup, so the pair describes the same league.
    auto tier_nation = managed_league_tier_nation(connection);
    context.managed_league_tier = tier_nation.tier;
    context.managed_league_nation = tier_nation.nation_id;
    return context;
}

// The caller must have stepped the statement onto a row, as nothing here steps it. The numbers are
// positions in PROFILE_SELECT, so a wrong one can silently put a neighbour's value of the same
// type into a field.
Result<PlayerProfile> read_player_profile_row(const Statement& s, const ProfileReachContext& context) {
    PlayerProfile p;
    p.uid = TRY(integer_column(s, 0));
    p.common_name = TRY(optional_utf8_text_column(s, 1));
    p.native_full = TRY(optional_utf8_text_column(s, 2));
    p.age = TRY(int32_column(s, 3));
    p.ca = TRY(optional_int32_column(s, 4));
    p.pa = TRY(optional_int32_column(s, 5));
    p.value_native = TRY(optional_integer_column(s, 6));
    p.wage_native = TRY(optional_integer_column(s, 7));
    p.wage_managed = TRY(optional_integer_column(s, 8));
    p.club_id = TRY(optional_integer_column(s, 9));
    p.club_name = TRY(optional_utf8_text_column(s, 10));
    p.nation_id = TRY(optional_integer_column(s, 11));
    p.nation_name = TRY(optional_utf8_text_column(s, 12));
    p.is_human = TRY(int32_flag_column(s, 13));
    p.is_ours = TRY(int32_flag_column(s, 14));
    p.gender = TRY(optional_utf8_text_column(s, 15));
    p.contract_remaining_text = TRY(optional_utf8_text_column(s, 16));
    p.best_role = TRY(optional_utf8_text_column(s, 17));
    p.personality = TRY(optional_utf8_text_column(s, 18));
    p.xg = TRY(optional_real_column(s, 19));
    p.xa = TRY(optional_real_column(s, 20));
    // The statement builds this text with a fallback for a missing club or name, so it can be read
    // as required text although the club name at position 10 is optional.
    p.club_display = TRY(utf8_text_column(s, 21));
    p.nation_display = TRY(utf8_text_column(s, 22));
    p.competition_id = TRY(optional_integer_column(s, 23));
    p.competition_name = TRY(optional_utf8_text_column(s, 24));
    p.competition_display = TRY(utf8_text_column(s, 25));
    p.dob_year = TRY(optional_int32_column(s, 26));
    p.height_cm = TRY(optional_int32_column(s, 27));
    p.foot_left = TRY(optional_int32_column(s, 28));
    p.foot_right = TRY(optional_int32_column(s, 29));
    p.reputation_current = TRY(optional_int32_column(s, 30));
    p.reputation_home = TRY(optional_int32_column(s, 31));
    p.reputation_world = TRY(optional_int32_column(s, 32));
    p.condition = TRY(optional_int32_column(s, 33));
    // Keeps three states apart: NULL leaves the field absent, 0 gives false and another number
    // gives true. set_flag would merge the first two.
    if (auto injured = TRY(optional_int32_column(s, 34))) p.is_injured = *injured != 0;
    p.best_position_short = TRY(optional_utf8_text_column(s, 35));
    p.traits_json = TRY(optional_utf8_text_column(s, 36));
    p.birth_city = TRY(optional_utf8_text_column(s, 37));
    p.match_sharpness = TRY(optional_int32_column(s, 38));
    p.fatigue = TRY(optional_int32_column(s, 39));
    p.fitness_status = TRY(utf8_text_column(s, 40));
    p.contract_expiry_packed = TRY(optional_integer_column(s, 41));
    p.contract_length_days = TRY(optional_int32_column(s, 42));
    p.squad_number = TRY(optional_int32_column(s, 43));
    p.caps = TRY(optional_int32_column(s, 44));
    p.dob_doy = TRY(optional_int32_column(s, 45));
    p.contract_start_packed = TRY(optional_integer_column(s, 46));
    p.knowledge_level = TRY(integer_column(s, 47));
    p.sex = TRY(optional_integer_column(s, 48));
    p.league_reputation = TRY(optional_integer_column(s, 49));
    // Position 49 is read a second time, now as a 32-bit figure, for the verdicts; the 64-bit
    // reading above is the one shown in the profile.
    const auto own_league_reputation = TRY(optional_int32_column(s, 49));
    p.contract_type = TRY(optional_utf8_text_column(s, 50));
    p.is_retiring = TRY(int32_flag_column(s, 51));
    // This is the club named by the player's contract_owning_club_id, whatever his contract type.
    // It is not the affiliate's parent that query_player_profile looks up later.
    p.parent_club_id = TRY(optional_integer_column(s, 52));
    p.parent_club_name = TRY(optional_utf8_text_column(s, 53));
    p.transfer_listed = TRY(int32_flag_column(s, 54));
    p.loan_listed = TRY(int32_flag_column(s, 55));
    p.not_for_sale = TRY(int32_flag_column(s, 56));
    p.injury_type = TRY(optional_utf8_text_column(s, 57));
    p.injury_severity = TRY(optional_int32_column(s, 58));
    p.body_type = TRY(optional_int32_column(s, 59));
    p.agreed_playing_time = TRY(optional_int32_column(s, 60));
    p.sign_date_packed = TRY(optional_integer_column(s, 61));
    p.loyalty_bonus = TRY(optional_integer_column(s, 62));
    p.agent_fees = TRY(optional_integer_column(s, 63));
    p.listed_by_request = TRY(set_flag(s, 64));
    p.set_for_release = TRY(set_flag(s, 65));
    p.unavailable_for_loan = TRY(set_flag(s, 66));
    p.intl_goals = TRY(optional_int32_column(s, 67));
    p.u21_apps = TRY(optional_int32_column(s, 68));
    p.u21_goals = TRY(optional_int32_column(s, 69));
    p.hidden_attrs_json = TRY(optional_utf8_text_column(s, 70));
    p.nation_code3 = TRY(optional_utf8_text_column(s, 71));
    p.nation_short = TRY(optional_utf8_text_column(s, 72));
    // Taken from the player's own row and not from the club table. It feeds the verdicts and is
    // not kept in the profile.
    const auto own_club_reputation = TRY(optional_int32_column(s, 73));
    p.is_player_coach = TRY(int32_flag_column(s, 74));
    p.league_tier = TRY(optional_int32_column(s, 75));
    p.league_nation_id = TRY(optional_integer_column(s, 76));
    // The player table's playing time, used for the verdicts alone; the profile shows the
    // player_managed figure from position 60.
    const auto squad_status = TRY(optional_int32_column(s, 77));
    p.release_clause_native = TRY(optional_integer_column(s, 78));
    // Present only when the contract type is 'Loan' and the owning club has a row, because the
    // join asks for both. That makes it the test for a loan below.
    const auto lender_id = TRY(optional_integer_column(s, 79));
    const auto lender_reputation = TRY(optional_int32_column(s, 80));
    const auto lender_league_reputation = TRY(optional_int32_column(s, 81));
    const auto lender_league_tier = TRY(optional_int32_column(s, 82));
    const auto lender_league_nation = TRY(optional_integer_column(s, 83));
    p.scout_percentile = TRY(integer_column(s, 84));
    p.happiness = TRY(optional_integer_column(s, 85));
    p.pt_happiness = TRY(optional_integer_column(s, 86));
    p.squad_status_prev = TRY(optional_integer_column(s, 87));
    p.future_pt_promise = TRY(optional_integer_column(s, 88));
    p.future_pt_promise_year = TRY(optional_integer_column(s, 89));
    p.future_transfer_club_id = TRY(optional_integer_column(s, 90));
    p.future_transfer_date = TRY(optional_integer_column(s, 91));
    p.loan_buy_fee = TRY(optional_integer_column(s, 92));
    p.sell_on_pct = TRY(optional_integer_column(s, 93));
    p.future_transfer_club_name = TRY(optional_utf8_text_column(s, 94));
    p.appearance_fee = TRY(optional_integer_column(s, 95));
    p.goal_bonus = TRY(optional_integer_column(s, 96));
    p.clean_sheet_bonus = TRY(optional_integer_column(s, 97));
    p.unused_sub_fee = TRY(optional_integer_column(s, 98));
    p.assist_bonus = TRY(optional_integer_column(s, 99));
    p.morale = TRY(optional_int32_column(s, 100));
    p.transfer_offer_options = TRY(optional_integer_column(s, 101));
    p.ethnicity = TRY(optional_integer_column(s, 102));
    p.skin_tone = TRY(optional_integer_column(s, 103));
    p.has_staff_record = TRY(int32_flag_column(s, 104));

    // A player on loan (his contract held by a club the save knows) is judged from the lending club's
    // side, whatever of it is known; anyone else from his own club and competition.
    ReachInputs in{
        .managed_rep = widen(context.managed_club_reputation),
        .managed_league_rep = widen(context.managed_league_reputation),
        .managed_tier = widen(context.managed_league_tier),
        .managed_nation = context.managed_league_nation,
        .reputation_world = widen(p.reputation_world),
        .reputation_current = widen(p.reputation_current),
        .has_club = p.club_id.has_value(),
        .value = p.value_native,
        .value_cap = context.value_cap,
        .wage = p.wage_native,
        .wage_cap = context.wage_cap,
        .playing_time = widen(squad_status),
    };
    // All four figures change sides together. If the lender has reputation 6000 but no league row,
    // club_rep is 6000 and the league reputation, tier and nation stay absent; the borrowing
    // club's league does not fill the gap.
    if (lender_id) {
        in.club_rep = widen(lender_reputation);
        in.league_rep = widen(lender_league_reputation);
        in.tier = widen(lender_league_tier);
        in.nation = lender_league_nation;
    } else {
        in.club_rep = widen(own_club_reputation);
        in.league_rep = widen(own_league_reputation);
        in.tier = widen(p.league_tier);
        in.nation = p.league_nation_id;
    }
    // The transfer verdict has to come first, while both caps are still set, because the same
    // inputs are then changed in place for the loan.
    p.transfer_realism = verdict_text(within_reach_verdict(in, ReachKind::Transfer));
    // A loan is judged without the value and wage caps. The player's value and wage themselves
    // remain in the inputs.
    in.value_cap.reset();
    in.wage_cap.reset();
    p.loan_realism = verdict_text(within_reach_verdict(in, ReachKind::Loan));
    return p;
}

// No such player is a success holding nothing, which callers must tell apart from an error.
Result<std::optional<PlayerProfile>> query_player_profile(Connection& connection, std::int64_t uid) {
    const ProfileReachContext context = read_profile_reach_context(connection);
    // Declared outside the block so that the profile outlives the statement, whose scope ends
    // before the next queries run.
    PlayerProfile profile;
    {
        auto statement = TRY(connection.prepare_cached(PROFILE_SELECT));
        TRY_VOID(statement.bind_int64(1, uid));
        if (!TRY(statement.step())) return std::nullopt;
        profile = TRY(read_player_profile_row(statement, context));
    }
    // A free agent has no club to look up. For the rest, a hit replaces the club's id, name and
    // display text together; the competition, league figures and verdicts still belong to the club
    // in the row.
    if (profile.club_id) {
        auto statement = TRY(connection.prepare_cached(PARENT_CLUB_SQL));
        TRY_VOID(statement.bind_int64(1, *profile.club_id));
        if (TRY(statement.step())) {
            auto parent_id = TRY(integer_column(statement, 0));
            auto parent_name = TRY(utf8_text_column(statement, 1));
            profile.club_id = parent_id;
            // Copied before the next line moves the same string away; in the other order club_name
            // could end up empty.
            profile.club_name = parent_name;
            profile.club_display = std::move(parent_name);
        }
    }
    // Runs last, on a profile whose club may already be the parent club. A failure here discards
    // the whole profile, including the row already read.
    TRY_VOID(fill_profile_side_lists(connection, profile));
    return profile;
}

} // namespace tessary::db::queries
