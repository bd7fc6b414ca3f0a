/*
 * Turns read records into managed-player rows: most fields are copied or widened, while the
 * personality, the best position and the preferred moves are derived. The personality comes from
 * an ordered rule table that is checked against ten numbers taken from the record. The moves come
 * from a name table indexed by bit. No state changes between calls, so a row depends only on its
 * record and the quick flag.
 */
#include "reader/ingest/profile_labels.hpp"

#include <initializer_list>
#include <limits>

#include <nlohmann/json.hpp>

#include "loadgame/position_label.hpp"

namespace tessary::ingest {

namespace {

// Indexes into the value array that PersonalityLabels fills. INPUT_COUNT sizes that array and has
// to stay last.
enum Input : std::size_t { D, L, A, Y, P, R, S, T, AGE, GENERATED, INPUT_COUNT };

// A value range of one input, both ends included.
struct Condition {
    // The defaults leave both ends open, so a range that sets only one end is unlimited at the
    // other.
    Input input = D;
    int low = std::numeric_limits<int>::min();
    int high = std::numeric_limits<int>::max();
};

constexpr Condition at_least(Input input, int value) {
    return {input, value, std::numeric_limits<int>::max()};
}
constexpr Condition at_most(Input input, int value) {
    return {input, std::numeric_limits<int>::min(), value};
}
// Works because the inputs are whole numbers: below(T, 10) becomes at most 9.
constexpr Condition below(Input input, int value) {
    return at_most(input, value - 1);
}
constexpr Condition between(Input input, int low, int high) {
    return {input, low, high};
}
// The flag is stored as 0 or 1, so it can be tested as a range like the other inputs.
constexpr Condition GENERATED_UID = at_least(GENERATED, 1);

// All conditions of a rule must hold together. There is room for eight; a ninth would write past
// the array, which the compiler rejects in a constexpr table.
struct Rule {
    std::string_view label;
    std::array<Condition, 8> conditions{};
    // Only the first `count` conditions are tested. The unused ones are default-made and do not
    // belong to the rule.
    std::size_t count = 0;
    constexpr Rule(std::string_view name, std::initializer_list<Condition> all) : label(name) {
        for (const auto& condition : all)
            conditions[count++] = condition;
    }
};

// In order: the first rule that holds names the personality.
constexpr std::array<Rule, 27> PERSONALITY_RULES{{
    {"Model Citizen",
     {at_least(D, 15), at_least(R, 15), at_least(L, 15), at_least(A, 10), at_least(Y, 15), at_least(P, 15),
      at_least(S, 15), at_least(T, 15)}},
    {"Model Professional", {at_least(R, 18), at_least(T, 10), at_least(AGE, 23)}},
    {"Perfectionist", {at_least(D, 15), at_least(R, 15), at_least(A, 15), below(T, 10)}},
    {"Resolute", {between(D, 15, 17), at_least(R, 15), below(P, 18)}},
    {"Professional", {at_least(R, 18), at_least(T, 10)}},
    {"Iron Willed", {between(D, 15, 17), at_least(P, 18)}},
    {"Resilient", {between(D, 15, 17), at_least(P, 15)}},
    {"Fairly Professional", {at_most(D, 14), at_least(R, 15)}},
    {"Spirited", {at_most(D, 14), at_least(P, 15), at_least(R, 10), at_least(T, 10), below(S, 15)}},
    {"Driven", {at_least(D, 18), at_least(A, 15)}},
    {"Determined", {at_least(D, 18)}},
    {"Fairly Determined", {at_least(D, 15), at_most(R, 14), below(P, 18)}},
    {"Charismatic Leader", {at_least(AGE, 23), at_least(L, 18), at_least(S, 18), at_least(T, 18)}},
    {"Leader", {at_least(AGE, 23), at_least(L, 18)}},
    {"Very Ambitious", {at_least(A, 18), below(Y, 10)}},
    {"Ambitious", {at_least(A, 15), below(Y, 10)}},
    {"Fairly Ambitious", {at_most(D, 14), at_least(A, 15), below(R, 15)}},
    {"Balanced", {at_most(D, 14), at_most(R, 14), at_most(A, 14), at_most(Y, 14), below(S, 15)}},
    {"Light-Hearted", {at_least(T, 10), below(R, 18), at_least(S, 15), at_least(P, 15)}},
    {"Jovial", {at_least(T, 10), below(R, 10), below(S, 15), at_least(P, 15)}},
    {"Loyal", {at_least(D, 7), below(A, 7), at_least(Y, 18)}},
    {"Very Loyal", {at_least(D, 7), between(A, 7, 9), at_least(Y, 18)}},
    {"Fairly Loyal", {at_most(D, 14), between(A, 7, 14), at_least(Y, 15), below(R, 15)}},
    {"Honest", {below(D, 10), at_least(S, 18)}},
    {"Fairly Sporting", {at_most(D, 14), at_most(R, 14), at_most(A, 14), at_most(Y, 14), at_least(S, 15)}},
    {"Unambitious", {GENERATED_UID, at_least(Y, 10), below(A, 7)}},
    {"Balanced", {}},
}};

// Persons the game made during the career carry uids above this.
constexpr std::uint32_t LAST_ORIGINAL_UID = 1'999'999'999;

// A missing name cannot be told from a stored 0, and 0 meets every upper limit in the rules. A
// player with none of the eight values therefore ends as "Balanced".
int value_of(const reader::NamedBytes& values, std::string_view name) {
    auto found = values.find(name);
    return found == values.end() ? 0 : found->second;
}

// An absent value stays absent and a present 0 stays 0, so unknown and none remain distinct in the
// row.
template <class To, class From> std::optional<To> widen(const std::optional<From>& value) {
    if (!value) return std::nullopt;
    return static_cast<To>(*value);
}

// Mask 5 has bits 0 and 2 set and gives the mask 5 with "Runs With Ball Down Left" and "Runs With
// Ball Through The Centre". Mask 0 gives no JSON at all, but a mask with only unnamed bits still
// gives an object, with an empty list.
std::optional<std::string> traits_json(std::uint64_t mask) {
    if (mask == 0) return std::nullopt;
    nlohmann::ordered_json traits = nlohmann::ordered_json::array();
    for (auto name : preferred_moves_of_mask(mask))
        traits.push_back(std::string(name));
    nlohmann::ordered_json object;
    // The raw mask is stored beside the names, so set bits without a name are not lost. The
    // ordered JSON type keeps it ahead of the list.
    object["mask"] = mask;
    object["traits"] = std::move(traits);
    return object.dump();
}

// The most familiar position; the earlier slot wins a tie.
std::optional<std::string> best_position(const reader::NativePlayer& record) {
    std::optional<std::pair<std::string, std::uint32_t>> best;
    for (auto& position : loadgame::position_label(record.positions)) {
        if (!best || position.second > best->second) best = std::move(position);
    }
    // Reached with nothing when the record's positions yield no label.
    if (!best) return std::nullopt;
    return best->first;
}

} // namespace

// The index is the bit number in the traits mask, so inserting or removing an entry would give
// every later bit the wrong name. The unnamed entries hold their places for the same reason.
const std::array<std::string_view, 64> PREFERRED_MOVE_NAMES{
    "Runs With Ball Down Left",
    "Runs With Ball Down Right",
    "Runs With Ball Through The Centre",
    "Gets Into Opposition Area",
    "Moves Into Channels",
    "Gets Forward Whenever Possible",
    "Plays Short Simple Passes",
    "Tries Killer Balls Often",
    "Shoots From Distance",
    "Shoots With Power",
    "Places Shots",
    "Curls Ball",
    "Likes To Round Keeper",
    "Likes To Try To Break Offside Trap",
    "Uses Outside Of Foot",
    "Marks Opponent Tightly",
    "Winds Up Opponents",
    "Argues With Officials",
    "Plays With Back To Goal",
    "Comes Deep To Get Ball",
    "Plays One-Twos",
    "Likes To Lob Keeper",
    "Dictates Tempo",
    "Attempts Overhead Kicks",
    "Looks For Pass Rather Than Attempting To Score",
    "Plays No Through Balls",
    "Stops Play",
    "Knocks Ball Past Opponent",
    "Moves Ball To Right Foot Before Dribble Attempt",
    "Moves Ball To Left Foot Before Dribble Attempt",
    "Dwells On Ball",
    "Arrives Late In Opposition Area",
    "Tries To Play Way Out Of Trouble",
    "Stays Back At All Times",
    "Avoids Using Weaker Foot",
    "Tries Tricks",
    "Tries Long Range Free Kicks",
    "Dives Into Tackles",
    "Does Not Dive Into Tackles",
    "Cuts Inside From Both Wings",
    "Hugs Line",
    "Gets Crowd Going",
    "Tries First Time Shots",
    "Tries Long Range Passes",
    "Likes Ball Played Into Feet",
    "Hits Free Kicks With Power",
    "Likes to Beat Opponent Repeatedly",
    "Likes To Switch Ball To Wide Areas",
    "", // bit 48 has no name
    "", // bit 49 has no name
    "Possesses Long Flat Throw",
    "Runs With Ball Often",
    "Runs With Ball Rarely",
    "", // bit 53 has no name
    "Penalty Box Player",
    "Uses Long Throw To Start Counter Attacks",
    "Refrains From Taking Long Shots",
    "Cuts Inside From Left Wing",
    "Cuts Inside From Right Wing",
    "Crosses Early",
    "Bring Ball Out of Defence",
    "Demands to Take Free Kicks",
    "Demands to Take Penalties",
    "Plays Ball With Feet",
};

std::string_view PersonalityLabels::operator()(const PersonalityInputs& inputs) const {
    // Starts at 0 throughout: a new Input without an assignment below would be judged as 0 without
    // any error.
    std::array<int, INPUT_COUNT> values{};
    values[D] = inputs.determination;
    values[L] = inputs.leadership;
    values[A] = inputs.ambition;
    values[Y] = inputs.loyalty;
    values[P] = inputs.pressure;
    values[R] = inputs.professionalism;
    values[S] = inputs.sportsmanship;
    values[T] = inputs.temperament;
    values[AGE] = inputs.age;
    values[GENERATED] = inputs.generated ? 1 : 0;
    // Order decides where several rules hold. With R 18, T 12, D 16, A 10 and P 12, a player of 24
    // is a "Model Professional". At 20 that rule fails and "Resolute" is met before
    // "Professional", although both hold. Moving a rule can therefore relabel players whose values
    // did not change.
    for (const auto& rule : PERSONALITY_RULES) {
        // A rule without conditions never enters the inner loop and so holds, which is how the
        // last one catches whoever is left.
        bool holds = true;
        // Stops at the first condition that fails.
        for (std::size_t i = 0; i < rule.count && holds; ++i) {
            const auto& condition = rule.conditions[i];
            int value = values[condition.input];
            holds = value >= condition.low && value <= condition.high;
        }
        if (holds) return rule.label;
    }
    return PERSONALITY_RULES.back().label;
}

std::vector<std::string_view> preferred_moves_of_mask(std::uint64_t mask) {
    // The views point into the static name table, so they stay valid after the call.
    std::vector<std::string_view> names;
    for (std::size_t bit = 0; bit < PREFERRED_MOVE_NAMES.size(); ++bit) {
        // The shift binds tighter than the &, so this tests bit number `bit` of the mask.
        if ((mask >> bit & 1) != 0 && !PREFERRED_MOVE_NAMES[bit].empty())
            names.push_back(PREFERRED_MOVE_NAMES[bit]);
    }
    return names;
}

// The names must match the record's keys exactly, capitals for the visible attributes and lower
// case for the hidden ones; a misspelt one would quietly count as 0. The uid limit is exclusive:
// 1,999,999,999 is not generated, 2,000,000,000 is.
PersonalityInputs personality_inputs(const reader::NativePlayer& player) {
    return PersonalityInputs{
        .determination = value_of(player.attrs, "Determination"),
        .leadership = value_of(player.attrs, "Leadership"),
        .ambition = value_of(player.hidden, "ambition"),
        .loyalty = value_of(player.hidden, "loyalty"),
        .pressure = value_of(player.hidden, "pressure"),
        .professionalism = value_of(player.hidden, "professionalism"),
        .sportsmanship = value_of(player.hidden, "sportsmanship"),
        .temperament = value_of(player.hidden, "temperament"),
        .age = player.age,
        .generated = player.uid > LAST_ORIGINAL_UID,
    };
}

// Builds the whole row from one record without touching the database. Optional figures that are
// absent in the record stay absent in the row.
db::ManagedPlayerRow derive_profile_label(const reader::NativePlayer& r, bool quick) {
    db::ManagedPlayerRow row;
    row.uid = r.uid;
    row.condition = r.condition;
    row.is_injured = r.is_injured;
    row.best_position_short = best_position(r);
    // On a quick refresh the row keeps its default wage; ingest_players passes the same flag on to
    // the writer.
    if (!quick) row.wage_managed = r.wage;
    row.personality = std::string(PERSONALITY_LABELS(personality_inputs(r)));
    row.traits_json = traits_json(r.traits_mask);
    row.match_sharpness = r.match_sharpness;
    row.fatigue = r.fatigue;
    row.caps = widen<std::int32_t>(r.native_caps);
    // The packed dates are handed over as read, without decoding.
    row.contract_expiry_packed = r.native_contract_expiry;
    row.contract_length_days = r.native_contract_length;
    row.contract_start_packed = r.native_contract_start;
    row.squad_number = widen<std::int32_t>(r.native_squad_number);
    row.injury_type = r.injury_type;
    row.injury_severity = widen<std::int32_t>(r.injury_severity);
    row.agreed_playing_time = widen<std::int32_t>(r.native_agreed_playing_time);
    row.sign_date_packed = r.native_sign_date;
    row.loyalty_bonus = r.native_loyalty_bonus;
    row.agent_fees = r.native_agent_fees;
    row.listed_by_request = r.native_listed_by_request;
    row.set_for_release = r.native_set_for_release;
    row.unavailable_for_loan = r.native_unavailable_for_loan;
    row.intl_goals = widen<std::int32_t>(r.native_intl_goals);
    row.u21_apps = widen<std::int32_t>(r.native_u21_apps);
    row.u21_goals = widen<std::int32_t>(r.native_u21_goals);
    row.morale = widen<std::int32_t>(r.morale);
    return row;
}

// Repeated uids are neither merged nor dropped, so the caller has to order the rows if the last
// one is to win.
std::vector<db::ManagedPlayerRow> derive_profile_labels(std::span<const reader::NativePlayer> records,
                                                        bool quick) {
    std::vector<db::ManagedPlayerRow> rows;
    rows.reserve(records.size());
    for (const auto& record : records)
        rows.push_back(derive_profile_label(record, quick));
    return rows;
}

} // namespace tessary::ingest
