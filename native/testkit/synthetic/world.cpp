/*
 * Builds a complete synthetic game image, module and heap, and beside it the answers a reader of
 * that image should give. Nations come first, then teams, then the player array, then the objects
 * that point at players, and for FM27 the extra shares laid out one after another. Nearly every
 * step writes an object through one GameWriter and records the matching expectation in the World,
 * so the two must change together. Random draws come from seeded streams whose call order is part
 * of the result. The last two functions change a finished World and give the memory patches that
 * bring the image into line with it.
 */
#include "synthetic/world.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <set>

#include "plausible_read.hpp"
#include "reader/staff.hpp"
#include "synthetic/fm27_layout.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/gate1_world.hpp"
#include "synthetic/hook_world.hpp"
#include "synthetic/knowledge_layout.hpp"
#include "synthetic/manager_layout.hpp"
#include "synthetic/modifier_world.hpp"
#include "synthetic/national_squad_layout.hpp"
#include "synthetic/person_layout.hpp"
#include "synthetic/rater_world.hpp"
#include "synthetic/score_routine_layout.hpp"
#include "synthetic/score_world.hpp"
#include "synthetic/staff_layout.hpp"
#include "synthetic/stats_layout.hpp"
#include "synthetic/transfer_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {

using reader::NativeClubProfile;
using reader::NativePlayer;

// The position in this table is a nation's rank and its key: plan_teams lowers league strength by
// 250 per place, small worlds take the front of the table, and build_world fills its own nation
// list in the same order, so one index serves both lists. Reordering rows changes every generated
// world.
constexpr std::array<WorldNationName, 24> NATIONS = {{
    {765, "England", "England", "ENG", "English"},
    {796, "Spain", "Spain", "ESP", "Spanish"},
    {771, "Germany", "Germany", "GER", "German"},
    {776, "Italy", "Italy", "ITA", "Italian"},
    {769, "France", "France", "FRA", "French"},
    {784, "Netherlands", "Holland", "NED", "Dutch"},
    {788, "Portugal", "Portugal", "POR", "Portuguese"},
    {1651, "Brazil", "Brazil", "BRA", "Brazilian"},
    {1649, "Argentina", "Argentina", "ARG", "Argentinian"},
    {757, "Belgium", "Belgium", "BEL", "Belgian"},
    {793, "Scotland", "Scotland", "SCO", "Scottish"},
    {786, "Norway", "Norway", "NOR", "Norwegian"},
    {764, "Denmark", "Denmark", "DEN", "Danish"},
    {797, "Sweden", "Sweden", "SWE", "Swedish"},
    {755, "Austria", "Austria", "AUT", "Austrian"},
    {798, "Switzerland", "Switzerland", "SUI", "Swiss"},
    {761, "Croatia", "Croatia", "CRO", "Croatian"},
    {787, "Poland", "Poland", "POL", "Polish"},
    {1657, "Uruguay", "Uruguay", "URU", "Uruguayan"},
    {1653, "Colombia", "Colombia", "COL", "Colombian"},
    {38, "Nigeria", "Nigeria", "NGA", "Nigerian"},
    {116, "Japan", "Japan", "JPN", "Japanese"},
    {379, "Mexico", "Mexico", "MEX", "Mexican"},
    {789, "Republic of Ireland", "Ireland", "IRL", "Irish"},
}};
// Worlds below this many players keep to the first 12 nations; larger ones use all of them, as a read of
// the game's full database spans more than 20 nations.
constexpr std::size_t FULL_NATION_WORLD_PLAYERS = 1500;
// Must not exceed the size of NATIONS, which build_world indexes up to this count. With 12 nations
// and 16 first teams per league, the second tier begins at club 192.
constexpr std::size_t SMALL_WORLD_NATIONS = 12;

// Both random streams pick from these lists by a drawn index, so adding or removing a name changes
// which names a given seed produces.
constexpr std::array<const char*, 24> FIRST_NAMES = {"James",  "Lucas",  "Mateo", "Luca",   "Noah",  "Oliver",
                                                     "Thomas", "Daniel", "Marco", "Rafael", "Jonas", "Erik",
                                                     "Hugo",   "Pedro",  "Diego", "Kevin",  "Sven",  "Adrien",
                                                     "Callum", "Tiago",  "Milan", "Jules",  "Ruben", "Emil"};
// club_name also walks this list in order. One surname contains a space, which is why code that
// cuts a club's name looks for the last space and not the first.
constexpr std::array<const char*, 30> SURNAMES = {
    "Walker",    "García",  "Müller",   "Rossi",    "Dubois",  "de Jong", "Silva",  "Pereira",
    "Fernández", "Peeters", "McGregor", "Hansen",   "Schmidt", "Bianchi", "Moreau", "Jansen",
    "Costa",     "Santos",  "Romero",   "Janssens", "Fraser",  "Larsen",  "Wagner", "Ricci",
    "Laurent",   "Visser",  "Ferreira", "Alves",    "Gómez",   "Campbell"};
// With 30 surnames and 12 suffixes there are 360 different towns for clubs; club 360 gets the same
// full name as club 0, so club names are not a unique key in very large worlds.
constexpr std::array<const char*, 12> CITY_SUFFIXES = {"ton",   "ford",  "burg", "ville", "stad", "dorf",
                                                       "haven", "field", "mont", "bury",  "wick", "holm"};
// Each word must stay free of spaces, because lay_out_fm27_team gets the town by cutting a club's
// name at its last space.
constexpr std::array<const char*, 8> CLUB_WORDS = {"United",   "City", "Athletic",  "Rovers",
                                                   "Sporting", "Real", "Olympique", "FC"};
// Drawn independently of the injury's severity, so any text can appear with any severity.
constexpr std::array<const char*, 4> INJURIES = {"Twisted Ankle", "Hamstring Strain", "Broken Toe",
                                                 "Knee Ligament Damage"};

// First teams per league.
constexpr std::size_t CLUBS_PER_LEAGUE = 16;
// A club's players on average, its reserve and youth teams included; a larger world has more clubs.
constexpr std::size_t PLAYERS_PER_CLUB = 50;
// The shares of a club's players in its reserve and its youth team, in fiftieths.
constexpr std::size_t RESERVE_FIFTIETHS = 11;
// What remains after both shares is the first team's, so the rounding down of the two divisions is
// to its benefit.
constexpr std::size_t YOUTH_FIFTIETHS = 11;
// Players without a club.
constexpr double FREE_AGENT_SHARE = 0.03;

// plan_teams pushes the three kinds in this order for each club, so the reserve team is at parent
// + 1 and the youth team at parent + 2. The related club ids rely on that.
enum class TeamKind { First, Reserve, Youth };

// A team of the world: a club's first team, or its reserve or youth team, a sub-team of the first team.
struct WorldClub {
    // Address of the team's object in the image, zero until build_world has laid it out. Persons
    // and staff contracts are given this address as their employer.
    std::uint64_t object = 0;
    // Drawn by plan_teams apart from its profile, which build_world adds. The club id is 5000 plus
    // the team's index, and lay_out_transfers subtracts to get the index back.
    ClubLayout layout;
    // The profile expected for the team's players. It is shared by pointer, so all players of a
    // squad hold the same constant object.
    std::shared_ptr<const NativeClubProfile> profile;
    // An index into both NATIONS and the world's nation list, not a nation id.
    std::size_t nation = 0;
    TeamKind kind = TeamKind::First;
    // A sub-team's first team (its index among the teams); a first team's is its own.
    std::size_t parent = 0;
    // The full name including " Reserves" or " U18" for a sub-team.
    std::string name;
    // How many of the world's players the team holds.
    std::size_t squad = 0;
    // Where the team stands for the players it draws: a sub-team carries its club's reputation but holds
    // the players below its first team's.
    int standing = 0;
    // FM27: the real club object behind the team (a sub-team's is its parent's), the profile its players
    // get without the ground, and the ground alone (what a player the FM27 layout cannot place keeps).
    std::uint64_t fm27_real_club = 0;
    // Equal to the team's own club id for a first team and to the parent's id for a sub-team.
    // record_fm27_expectations recognises sub-teams by that difference.
    std::uint32_t fm27_real_club_id = 0;
    // Holds no stadium fields, because a sub-team copies this from its parent while it has a
    // ground of its own; lay_out_fm27_team adds the ground to a separate copy.
    NativeClubProfile fm27_real_profile;
    // Empty outside the FM27 edition. record_fm27_expectations dereferences it, so
    // lay_out_fm27_team must have run for the team first.
    std::optional<reader::Fm27ClubName> fm27_name;
    std::shared_ptr<const NativeClubProfile> fm27_ground_only;
};

// Kept in the order of NATIONS, so that one index finds the object and id here and the names
// there.
struct WorldNation {
    std::uint64_t object = 0;
    std::uint32_t id = 0;
};

// Adapts the image builder to the writer interface the layout functions take. Both callbacks hold
// a reference to the builder, which must therefore outlive the writer and all its copies.
GameWriter builder_writer(ImageBuilder& builder) {
    GameWriter writer;
    writer.write_bytes = [&builder](std::uint64_t address, std::span<const std::uint8_t> bytes) {
        builder.write_bytes(address, bytes);
    };
    writer.allocate = [&builder](std::uint64_t size) {
        // A request for zero bytes becomes one for a single byte, so an empty array still gets an
        // allocation. Everything placed through the writer is 16-byte aligned.
        return builder.allocate(std::max<std::uint64_t>(size, 1), 16);
    };
    return writer;
}

// The packed date of (year, day of year).
std::int64_t date(int year, int day) {
    // The year lies from bit 17 up and the day from bit 8 in nine bits, which is how
    // lay_out_fm27_loan takes such a value apart again. The day is not checked against the year's
    // length.
    return reader::packed_date(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(day));
}

// The world's dice for everything laid out after the players, drawn from a stream of its own so the
// players stay what they are whatever follows them.
class Dice {
public:
    // Equal seeds give equal streams, and each draw advances the one engine. Adding, removing or
    // reordering a draw therefore changes all values drawn after it.
    explicit Dice(std::uint64_t seed) : rng_(seed) {}
    // Both ends are included, and low must not be above high, which is a precondition of the
    // standard distribution. Callers that draw a part of a total pass the total as the upper
    // bound.
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    // The list must hold at least one element: with none, the upper bound would be -1, below the
    // lower one.
    template <class List> auto pick(const List& list) {
        return list[static_cast<std::size_t>(integer(0, static_cast<int>(list.size()) - 1))];
    }
    // Draws as int and narrows afterwards, since the standard integer distribution is not defined
    // for byte-sized types. The bounds have to fit T, or the cast would change the value.
    template <class T> T small(int low, int high) { return static_cast<T>(integer(low, high)); }

private:
    std::mt19937_64 rng_;
};

// The players other objects may point at: neither player-coaches (whose anchor is their staff part) nor
// players without a club.
std::vector<std::size_t> club_players(const World& world) {
    // The indexes come out in rising order, so callers that take every second, fourth, ninth or
    // 37th entry get the same players for the same world.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < world.players.size(); ++i)
        if (!world.players[i].is_player_coach && world.players[i].club_id) out.push_back(i);
    return out;
}

// The surname changes with each club and the suffix after every 30. Club 31 takes surname 1,
// suffix 31 / 30 = 1 and word 31 % 8 = 7, which makes "Garcíaford FC".
std::string club_name(std::size_t c) {
    return std::string(SURNAMES[c % SURNAMES.size()]) +
           CITY_SUFFIXES[(c / SURNAMES.size()) % CITY_SUFFIXES.size()] + " " +
           CLUB_WORDS[c % CLUB_WORDS.size()];
}

// The world's teams for `players` players at clubs: clubs of PLAYERS_PER_CLUB players on average, give or
// take a fifth, each a first team of 20 to 40 (once the world has a full club) in a league of its nation
// with its reserve and youth teams below it. Leagues go to the nations in turn, so the first nations have
// the deeper pyramids, and a league is the stronger the higher its tier and the earlier its nation. Every
// team's squad is sized and its identity drawn; the profiles and objects follow.
std::vector<WorldClub> plan_teams(std::size_t players, const std::vector<WorldNation>& nations,
                                  const std::function<int(int, int)>& integer) {
    // At least one club is planned even for a world with no contracted players. That keeps the
    // total weight above zero for the division below and gives the human manager a team to manage.
    const std::size_t club_count = std::max<std::size_t>(1, players / PLAYERS_PER_CLUB);
    std::vector<std::size_t> weights(club_count);
    std::size_t total_weight = 0;
    for (auto& weight : weights) {
        weight = static_cast<std::size_t>(integer(80, 120));
        total_weight += weight;
    }
    std::vector<std::size_t> shares(club_count);
    std::size_t given = 0;
    for (std::size_t k = 0; k < club_count; ++k) {
        // Rounds down, so the shares together may fall short of the players, by less than one per
        // club.
        shares[k] = players * weights[k] / total_weight;
        given += shares[k];
    }
    // Hands the rest out one by one from the first club. For 100 players and weights 90 and 120
    // the shares are 42 and 57; the one left over makes them 43 and 57. The squads then add up to
    // exactly the players given, which place_players needs to seat everyone.
    for (std::size_t k = 0; given < players; k = (k + 1) % club_count, ++given)
        ++shares[k];

    constexpr std::size_t MAX_FIRST_TEAM = 40;
    std::vector<WorldClub> teams;
    for (std::size_t k = 0; k < club_count; ++k) {
        // Sixteen consecutive clubs make a league, and leagues go round the nations. With 12
        // nations, club 200 is in league 12, which is nation 0 and tier 1, so its competition is
        // "English Division 2".
        std::size_t league = k / CLUBS_PER_LEAGUE;
        std::size_t nation = league % nations.size();
        std::size_t tier = league / nations.size();
        const WorldNationName& named = NATIONS[nation];
        // For the third nation's second tier this is 9000 - 1500 - 500 = 7000. The floor of 500
        // keeps deep tiers from reaching zero or below.
        int strength = std::max(500, 9000 - static_cast<int>(tier) * 1500 - static_cast<int>(nation) * 250);
        // Leaves the tier out on purpose of the data: clubs of all tiers in a nation share one
        // reserve league and one youth league, and a competition needs one reputation whichever
        // club asks for it first.
        int national_strength = 9000 - static_cast<int>(nation) * 250;

        // A share of 50 gives 11 reserve and 11 youth players and leaves 28 for the first team; a
        // share of 60 gives 13, 13 and 34.
        std::size_t reserve = shares[k] * RESERVE_FIFTIETHS / 50;
        std::size_t youth = shares[k] * YOUTH_FIFTIETHS / 50;
        std::size_t first = shares[k] - reserve - youth;
        if (first > MAX_FIRST_TEAM) {
            // Moves the surplus down without losing anyone. A share of 80 starts as 17, 17 and 46;
            // the six above 40 are split evenly, giving 20, 20 and 40. An odd surplus puts the
            // extra player in the reserves.
            std::size_t over = first - MAX_FIRST_TEAM;
            first = MAX_FIRST_TEAM;
            reserve += over - over / 2;
            youth += over / 2;
        }

        // Taken before the first team is pushed, so it is that team's index, and the two sub-teams
        // pushed after it use the same value as their parent.
        const std::size_t parent = teams.size();
        const std::string name = club_name(k);
        // Drawn once per club: all three teams carry this reputation, and what tells them apart
        // when players are placed is the standing.
        const int reputation = std::clamp(strength + integer(-800, 800), 1, 10000);
        auto team = [&](TeamKind kind, std::size_t squad, int standing, std::uint32_t competition_id,
                        std::string competition_name, int competition_reputation) {
            WorldClub club;
            club.kind = kind;
            club.parent = parent;
            club.nation = nation;
            club.squad = squad;
            club.standing = standing;
            ClubLayout& l = club.layout;
            // Ids follow the position in the list without gaps. The related club ids and the
            // search for a transfer's next club both count on this.
            l.club_id = static_cast<std::uint32_t>(5000 + teams.size());
            l.reputation = static_cast<std::uint16_t>(reputation);
            l.competition_id = competition_id;
            l.competition_name = std::move(competition_name);
            l.competition_reputation = static_cast<std::uint16_t>(std::max(100, competition_reputation));
            l.competition_nation_id = nations[nation].id;
            l.competition_nation_name = std::string(named.name);
            // A first team leaves this empty, and later code tells sub-teams from first teams by
            // testing it.
            if (kind != TeamKind::First) l.parent_club_id = 5000 + static_cast<std::uint32_t>(parent);
            teams.push_back(std::move(club));
        };
        std::string adjective(named.adjective);
        // Division ids start at 700, while the reserve and youth leagues take an even and an odd
        // id from 600 up. With 24 nations those end at 647, below the first division.
        team(TeamKind::First, first, reputation, static_cast<std::uint32_t>(700 + league),
             adjective + " Division " + std::to_string(tier + 1), strength);
        // The name is set through teams.back(), the team just pushed. A reference kept from an
        // earlier push could dangle, since the vector may move its elements as it grows.
        teams.back().name = name;
        // A club of reputation 8000 has a reserve team of standing 4800 and a youth team of 3200,
        // so a strong club's reserves are filled before the first team of a club of reputation
        // 4000.
        team(TeamKind::Reserve, reserve, reputation * 3 / 5, static_cast<std::uint32_t>(600 + 2 * nation),
             adjective + " Reserve League", national_strength / 4);
        teams.back().name = name + " Reserves";
        team(TeamKind::Youth, youth, reputation * 2 / 5, static_cast<std::uint32_t>(601 + 2 * nation),
             adjective + " Under 18 League", national_strength / 5);
        teams.back().name = name + " U18";
    }
    return teams;
}

// Which team each player joins (none for a free agent): the better a player, the better his team, by
// standing, with a little chance in the order, so a club's youth and reserve teams hold players below
// its first team's and the top divisions the best players.
std::vector<std::optional<std::size_t>> place_players(const std::vector<NativePlayer>& players,
                                                      const std::vector<bool>& free_agent,
                                                      const std::vector<WorldClub>& teams,
                                                      const std::function<int(int, int)>& integer) {
    std::vector<std::size_t> by_standing(teams.size());
    for (std::size_t t = 0; t < teams.size(); ++t)
        by_standing[t] = t;
    // The stable sort leaves teams of equal standing in planning order, so ties do not make the
    // placement depend on the sort's implementation.
    std::stable_sort(by_standing.begin(), by_standing.end(),
                     [&](std::size_t a, std::size_t b) { return teams[a].standing > teams[b].standing; });
    std::vector<std::pair<int, std::size_t>> by_ability;
    // The drawn offset shifts a player's place in the queue by up to 8 points of ability but
    // leaves his real ability as it is. Free agents take no draw and never enter the queue.
    for (std::size_t i = 0; i < players.size(); ++i)
        if (!free_agent[i]) by_ability.emplace_back(players[i].ca + integer(-8, 8), i);
    // Compares the shifted ability alone, from high to low. Players with equal values stay in
    // index order.
    std::stable_sort(by_ability.begin(), by_ability.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    // Entries start empty, and those of free agents stay so; build_world reads an empty entry as
    // no club.
    std::vector<std::optional<std::size_t>> placed(players.size());
    std::size_t next = 0;
    // Fills each squad completely before going on to the next team down. As the squads sum to the
    // number of queued players, the queue runs out with the last team; the bound on next guards
    // against reading past it.
    for (std::size_t t : by_standing)
        for (std::size_t k = 0; k < teams[t].squad && next < by_ability.size(); ++k)
            placed[by_ability[next++].second] = t;
    return placed;
}

// The FM27 profile of a real club drawn as `drawn`: variant B finances for every fourth club, and training
// facilities that follow the club's reputation as the game's do.
NativeClubProfile fm27_real_profile(const NativeClubProfile& drawn, std::size_t c, std::uint16_t reputation,
                                    Fm27RealClubLayout& real) {
    // Gives the profile a read should return and fills `real`, which is what gets written. The
    // drawn optionals are dereferenced without a check, so build_world must have set them before.
    NativeClubProfile profile;
    profile.finance_state = 1;
    profile.balance = drawn.balance;
    profile.corporate_facilities = drawn.corporate_facilities;
    auto balance = static_cast<std::int32_t>(*drawn.balance);
    auto wage_budget = static_cast<std::uint32_t>(*drawn.wage_budget);
    // c counts teams, and first teams lie at multiples of three, so those with remainder 3 are
    // teams 3, 15, 27 and so on: every fourth club.
    if (c % 4 == 3) {
        // This variant is given just balance, wage budget and corporate facilities. The profile
        // therefore leaves the transfer budget, revenue share, maximum wage and wage bill empty,
        // and a read is expected to do the same.
        real.finance = fm27_finance_b(balance, wage_budget, *drawn.corporate_facilities);
        profile.wage_budget = drawn.wage_budget;
    } else {
        real.finance = fm27_finance_a(
            balance, *drawn.transfer_revenue_pct, static_cast<std::int32_t>(*drawn.transfer_budget),
            wage_budget, static_cast<std::int32_t>(*drawn.max_wage),
            static_cast<std::int32_t>(*drawn.wage_bill), *drawn.corporate_facilities);
        profile.transfer_revenue_pct = drawn.transfer_revenue_pct;
        profile.transfer_budget = drawn.transfer_budget;
        profile.wage_budget = drawn.wage_budget;
        profile.max_wage = drawn.max_wage;
        profile.wage_bill = drawn.wage_bill;
    }
    // Reputation 8000 with a drawn value of 13 gives 16 + 3 - 2 = 17: the reputation sets the
    // level and the draw moves it by at most two either way, inside 1 to 20.
    auto training =
        static_cast<std::uint8_t>(std::clamp(reputation / 500 + *drawn.training_facilities % 5 - 2, 1, 20));
    Fm27IdentityLayout identity;
    identity.season_ticket_holders = *drawn.season_ticket_holders;
    identity.year_founded = *drawn.year_founded;
    identity.training_facilities = training;
    identity.club_morale = *drawn.club_morale;
    identity.youth_importance = *drawn.youth_importance;
    identity.ownership_type = *drawn.ownership_type;
    identity.youth_facilities = *drawn.youth_facilities;
    identity.youth_coaching = *drawn.youth_coaching;
    identity.youth_recruitment = *drawn.youth_recruitment;
    real.identity = identity;
    // The expected values are copied from the identity that is written, not from the drawn
    // profile, whose training facilities differ from the ones computed above.
    profile.season_ticket_holders = identity.season_ticket_holders;
    profile.year_founded = identity.year_founded;
    profile.training_facilities = identity.training_facilities;
    profile.club_morale = identity.club_morale;
    profile.youth_importance = identity.youth_importance;
    profile.ownership_type = identity.ownership_type;
    profile.youth_facilities = identity.youth_facilities;
    profile.youth_coaching = identity.youth_coaching;
    profile.youth_recruitment = identity.youth_recruitment;
    profile.related_club_ids = drawn.related_club_ids;
    return profile;
}

// The competition object of a league in the FM27 layout, with the name and nation the full read takes
// from it as before; one per league, shared by its clubs.
std::uint64_t fm27_competition(GameWriter& writer, std::map<std::uint32_t, std::uint64_t>& laid,
                               const ClubLayout& l) {
    // One lookup serves both cases: a known id gives the object laid out earlier, a new one gets a
    // zero that is replaced at the end. The first club to ask decides reputation, name and nation,
    // so all clubs with the same competition id must agree on them, as plan_teams makes them do.
    auto [found, inserted] = laid.try_emplace(*l.competition_id, 0);
    if (!inserted) return found->second;
    std::uint64_t object = lay_out_fm27_competition(writer, *l.competition_id, l.competition_reputation);
    writer.write_u64(object + 72, write_counted_string(writer, *l.competition_name));
    // A small object of its own with just the id and name, not the world's nation object; every
    // competition gets a separate one.
    std::uint64_t nation = writer.allocate(32);
    writer.write_u32(nation + reader::fm27::OBJECT_ID, *l.competition_nation_id);
    writer.write_u64(nation + 24, write_counted_string(writer, *l.competition_nation_name));
    writer.write_u64(object + 96, nation);
    found->second = object;
    return object;
}

// A club of the FM27 edition: its own real club object (names, finances, identity, related clubs) unless
// it is a sub-team, which points at its parent's; the team object keeps its reputation and ground where
// the full read finds them and points at the FM27 real club and competition.
void lay_out_fm27_team(GameWriter& writer, std::map<std::uint32_t, std::uint64_t>& competitions,
                       std::vector<WorldClub>& clubs, std::size_t c) {
    WorldClub& club = clubs[c];
    const ClubLayout& l = club.layout;
    // A sub-team copies what its parent's turn produced, so the parent must have been laid out
    // before. That holds because build_world goes through the teams by index and a parent comes
    // ahead of its sub-teams.
    if (l.parent_club_id) {
        const WorldClub& parent = clubs[club.parent];
        club.fm27_real_club = parent.fm27_real_club;
        club.fm27_real_club_id = parent.fm27_real_club_id;
        club.fm27_real_profile = parent.fm27_real_profile;
        club.fm27_name = parent.fm27_name;
    } else {
        Fm27RealClubLayout real;
        real.club_id = l.club_id;
        // Besides returning the expected profile, this call fills the finances and identity of
        // `real`, so it has to come before the real club is written.
        club.fm27_real_profile = fm27_real_profile(*l.profile, c, l.reputation, real);
        real.related_club_ids = l.profile->related_club_ids;
        // Most clubs carry both names, some only the full one, a few only the alternative one.
        const std::string& name = club.name;
        // Everything before the last space: "Garcíaford FC" gives "Garcíaford", and a town that
        // itself contains a space stays whole.
        std::string town = name.substr(0, name.rfind(' '));
        // The two conditions together leave no club nameless. Team 3 has only the alternative
        // name, team 6 has both, and team 9 has only the full one.
        if (c % 7 != 3) real.name = name;
        if (c % 2 == 0 || c % 7 == 3) real.alternative_name = town;
        // The expected name falls back to the alternative one when no full name is written.
        club.fm27_name = reader::Fm27ClubName{real.name.value_or(town), real.alternative_name};
        club.fm27_real_club = lay_out_fm27_real_club(writer, real);
        club.fm27_real_club_id = l.club_id;
    }

    // A fresh layout with just the id, reputation and ground. Finances and the other identity
    // values are left out because in this edition they belong to the real club object.
    ClubLayout team;
    team.club_id = l.club_id;
    team.reputation = l.reputation;
    NativeClubProfile ground;
    ground.stadium_name = l.profile->stadium_name;
    ground.stadium_capacity = l.profile->stadium_capacity;
    team.profile = ground;
    club.object = lay_out_club(writer, team);
    // Written after lay_out_club, so that the two FM27 pointers are what finally stands in their
    // slots.
    writer.write_u64(club.object + reader::fm27::CLUB_REAL_CLUB, club.fm27_real_club);
    writer.write_u64(club.object + reader::fm27::CLUB_COMPETITION, fm27_competition(writer, competitions, l));

    // The expected profile joins the real club's values with this team's own ground, so a sub-team
    // shows its parent's finances beside a different stadium.
    NativeClubProfile profile = club.fm27_real_profile;
    profile.stadium_name = ground.stadium_name;
    profile.stadium_capacity = ground.stadium_capacity;
    club.profile = std::make_shared<const NativeClubProfile>(std::move(profile));
    // The ground is moved from here, so this must stay the last use of it.
    club.fm27_ground_only = std::make_shared<const NativeClubProfile>(std::move(ground));
}

// The FM27 loan object of a person: the agreed buy fee where FM27 keeps it, the transfer date where it
// always was.
void lay_out_fm27_loan(GameWriter& writer, std::uint64_t anchor, const NativePlayer& p) {
    // The person's slot points to a holder and the holder to the loan, so a reader has to follow
    // two pointers. The caller makes sure that a buy fee is set, as it is dereferenced below.
    std::uint64_t holder = writer.allocate(8);
    std::uint64_t loan = writer.allocate(reader::fm27::LOAN_BUY_FEE + 4);
    writer.write_u64(anchor + reader::fm27::LOAN_SLOT, holder);
    writer.write_u64(holder, loan);
    writer.write_u32(loan + reader::fm27::LOAN_BUY_FEE, static_cast<std::uint32_t>(*p.loan_buy_fee));
    if (p.loan_transfer_date) {
        // The date word: year in the high half, day of the year in the low.
        auto year = static_cast<std::uint32_t>(*p.loan_transfer_date >> 17);
        // Nine bits hold the day, enough for 366. The packed form is regrouped into the same shape
        // as transfer_date_word, so day 182 ends up as the low half of the word with the year
        // above it.
        auto day = static_cast<std::uint32_t>((*p.loan_transfer_date >> 8) & 0x1FF);
        writer.write_u32(loan + 72, year << 16 | day);
    }
}

// What the FM27 passes give back over the laid-out players: the profiles by club id, the real clubs and
// competitions they resolve, and the identities behind the players' teams.
void record_fm27_expectations(const std::vector<WorldClub>& clubs, World& world) {
    // The pointers refer to elements of `clubs`, which must not change while this map is in use.
    std::map<std::uint32_t, const WorldClub*> by_id;
    for (const auto& club : clubs)
        by_id[club.layout.club_id] = &club;
    // Sets, because many players lead to the same club. Only clubs and competitions reached
    // through a player are counted, so a team with an empty squad adds nothing.
    std::set<std::uint64_t> real_clubs;
    std::set<std::uint32_t> competitions;
    for (const auto& p : world.players) {
        if (!p.club_id || !p.competition_id) continue;
        const WorldClub& club = *by_id.at(*p.club_id);
        // The FM27 layout gives no way to a player-coach's club, so he must not add a club that no
        // other player leads to.
        if (p.is_player_coach) continue;
        // The first player of a club records its profile; for later ones the entry exists already
        // and stays unchanged.
        world.fm27_profiles.try_emplace(*p.club_id, *club.profile);
        real_clubs.insert(club.fm27_real_club);
        competitions.insert(*club.layout.competition_id);
        // Only sub-teams differ here from their real club, so first teams get no link.
        if (club.fm27_real_club_id != *p.club_id)
            world.fm27_identity.sub_team_links[*p.club_id] = club.fm27_real_club_id;
        world.fm27_identity.names.try_emplace(club.fm27_real_club_id, *club.fm27_name);
    }
    world.fm27_counts = {real_clubs.size(), competitions.size()};
}

// The array's records after the players, which are no players of the game and which every read drops:
// a person without any position familiarity (of a uid no player has), and, when there are players, a
// second record of the first player's uid, which comes after his own in reading order.
void lay_out_dropped_records(GameWriter& writer, std::uint64_t player_table, std::uint32_t first_index,
                             int season, const World& world) {
    // The record is taken by value because its index is overwritten to continue the array's
    // numbering; the expected player in the world keeps his own.
    auto lay_out = [&](std::size_t slot, NativePlayer record) {
        record.index = first_index + static_cast<std::uint32_t>(slot);
        std::uint64_t anchor = world.first_player_anchor + slot * PLAYER_STRIDE;
        writer.write_bytes(anchor - reader::ANCHOR_IN_WINDOW, encode_record_window(record));
        // The class pointer of an ordinary player goes just below the anchor, so the class alone
        // does not tell these records from players.
        writer.write_u64(anchor - 8, player_table);
    };
    // For 100 players the one without positions takes slot 100 and the repeated one slot 101.
    // build_world reserves the room for these slots, so a further record here needs a larger count
    // there.
    std::size_t slot = world.players.size();
    NativePlayer unplaced;
    unplaced.uid = 1;
    for (const auto& p : world.players)
        unplaced.uid = std::max(unplaced.uid, p.uid + 1);
    // Familiarity zero for every position; the vector keeps its full length, so it encodes like
    // any other record.
    unplaced.positions.assign(reader::POSITION_LABELS.size(), 0);
    unplaced.ca = 40;
    unplaced.birth_year = static_cast<std::uint16_t>(season - 30);
    lay_out(slot++, unplaced);
    if (!world.players.empty()) lay_out(slot++, world.players.front());
}

// Draws each staff member, writes him and records him in world.staff. The draws share one stream,
// so their order decides the values. The teams must have been laid out before, since the jobs
// point at their objects.
void lay_out_staff_members(GameWriter& writer, Dice& dice, const ImageBuilder& builder,
                           const WorldOptions& options, const std::vector<WorldNation>& nations,
                           const std::vector<WorldClub>& clubs, std::uint32_t first_index, World& world) {
    const int season = WORLD_SEASON_YEAR;
    for (std::size_t i = 0; i < options.staff; ++i) {
        reader::StaffRecord s;
        // Spaced by 11 from a fixed start, so member 3 has uid 900033.
        s.uid = static_cast<std::uint32_t>(900000 + i * 11);
        s.name = std::string(dice.pick(FIRST_NAMES)) + " " + dice.pick(SURNAMES);
        s.age = dice.small<std::uint16_t>(28, 70);
        std::size_t nation = static_cast<std::size_t>(dice.integer(0, static_cast<int>(nations.size()) - 1));
        s.nation_id = nations[nation].id;
        s.gender = dice.chance(0.1) ? 0 : 1;
        s.coaching_license = dice.small<std::uint8_t>(0, 6);
        for (auto* value : {&s.adaptability, &s.ambition, &s.loyalty, &s.pressure, &s.professionalism,
                            &s.sportsmanship, &s.temperament, &s.controversy})
            *value = dice.small<std::uint8_t>(1, 20);
        // A fifth of the staff have an empty list; the others get a value for every job the layout
        // knows.
        if (!dice.chance(0.2))
            for (std::size_t j = 0; j < reader::staff_offsets::PREFERRED_JOB_COUNT; ++j)
                s.preferred_jobs.push_back(dice.small<std::uint8_t>(0, 20));
        s.ethnicity = dice.small<std::uint8_t>(0, 10);
        s.skin_tone = dice.small<std::uint8_t>(1, 20);
        s.ca = dice.small<std::uint16_t>(40, 170);
        // Potential is never below current ability. The range stays valid because ability ends at
        // 170.
        s.pa = dice.small<std::int16_t>(s.ca, 200);
        s.reputation = dice.small<std::uint16_t>(100, 9000);
        for (auto* field : reader::staff_attribute_fields(s))
            *field = dice.small<std::uint8_t>(1, 20);
        // Most work at a club; a few are out of work; every tenth also serves a national team.
        const WorldClub& club = clubs[i % clubs.size()];
        // Staff are spread over all teams in turn, sub-teams included. The two job rules are
        // independent: member 34 has no club job but does have a national one.
        if (i % 7 != 6)
            s.jobs.push_back({"full", "club", static_cast<std::int32_t>(club.layout.club_id),
                              static_cast<std::uint32_t>(dice.integer(500, 80'000)),
                              static_cast<std::uint32_t>(
                                  reader::packed_date(static_cast<std::uint16_t>(season + dice.integer(1, 4)),
                                                      dice.small<std::uint16_t>(1, 365))),
                              dice.small<std::uint8_t>(1, 12)});
        // The nation after his own, so that with several nations a national job is never in the
        // country of his nationality.
        const WorldNation& job_nation = nations[(nation + 1) % nations.size()];
        if (i % 10 == 4)
            s.jobs.push_back({"nation", "nation", static_cast<std::int32_t>(job_nation.id),
                              static_cast<std::uint32_t>(dice.integer(500, 40'000)), 0, 1});

        StaffPersonLayout layout;
        layout.staff = s;
        layout.index = first_index + static_cast<std::uint32_t>(i);
        layout.year = static_cast<std::uint16_t>(season);
        // The class lookups are dereferenced directly. They succeed because build_world adds every
        // class named by world_classes before anything is laid out.
        layout.class_pointer = *builder.vtable_of(std::string(STAFF_CLASS));
        layout.contract_class_pointer = *builder.vtable_of(std::string(CONTRACT_CLASS));
        layout.nation_job_class_pointer = *builder.vtable_of(std::string(NATION_MANAGER_CLASS));
        layout.nation_object = nations[nation].object;
        // Both employers are filled in for all staff; which jobs a member holds is told by the
        // jobs list.
        layout.club_employer = club.object;
        layout.nation_employer = job_nation.object;
        // The address is known only after writing, so it goes into the expected record and not
        // into the layout's copy, which was made before.
        s.anchor_addr = lay_out_staff(writer, layout);
        world.staff_anchors.push_back(s.anchor_addr);
        world.staff.push_back(std::move(s));
    }
}

// Club and national team objects, the club-name records, and one human manager who manages the first
// club and the second nation's national team.
void lay_out_teams_and_manager(GameWriter& writer, Dice& dice, const ImageBuilder& builder,
                               const std::vector<WorldNation>& nations, const std::vector<WorldClub>& clubs,
                               World& world) {
    const std::uint64_t team_class = *builder.vtable_of(std::string(TEAM_CLASS));
    const std::uint64_t national_team_class = *builder.vtable_of(std::string(NATIONAL_TEAM_CLASS));
    // One team object per club, sub-teams too, at the same index as in `clubs`. These are separate
    // from the club objects the players' contracts use.
    std::vector<std::uint64_t> club_teams;
    for (std::size_t c = 0; c < clubs.size(); ++c) {
        lay_out_club_name_record(writer, clubs[c].layout.club_id, clubs[c].name);
        club_teams.push_back(lay_out_team(writer, team_class, clubs[c].layout.club_id));
    }
    std::vector<std::uint64_t> national_teams;
    for (std::size_t n = 0; n < nations.size(); ++n) {
        // Falls by 350 per nation with up to 150 either way, so the third nation gets about 8300.
        // With 24 nations the lowest possible value is 800, which keeps the cast to an unsigned
        // type harmless.
        auto reputation =
            static_cast<std::uint16_t>(9000 - 350 * static_cast<int>(n) + dice.integer(-150, 150));
        national_teams.push_back(lay_out_team(writer, national_team_class, nations[n].id, reputation));
        world.national_team_reputations[nations[n].id] = reputation;
    }

    // The second nation, or the first where there is just one.
    const std::size_t managed_nation = 1 % nations.size();
    lay_out_human_manager(writer, {*builder.vtable_of(std::string(HUMAN_CLASS)),
                                   *builder.vtable_of(std::string(CONTRACT_CLASS)),
                                   {club_teams[0], national_teams[managed_nation]},
                                   0});
    // The FM27 shares for staff, evaluators and verdicts start from this address, so this function
    // must run before them.
    world.managed_team = club_teams[0];
    db::ManagerEntry club;
    club.entity_id = clubs[0].layout.club_id;
    club.club_id = club.entity_id;
    club.club_name = clubs[0].name;
    club.primary = true;
    db::ManagerEntry national;
    national.entity_id = nations[managed_nation].id;
    national.nation_id = national.entity_id;
    // Scopes are expected in rising order of entity id. Club ids start at 5000 and the nations'
    // ids are all lower, so the national team comes first here.
    world.managed_scopes =
        national.entity_id < club.entity_id ? std::vector{national, club} : std::vector{club, national};
}

// Two knowledge arrays over the club players; the second repeats two players of the first, one better
// known there and one less.
void lay_out_knowledge(GameWriter& writer, Dice& dice, World& world) {
    auto persons = club_players(world);
    // An entry names its player by the start of his object, 8 bytes below the anchor.
    auto entry_of = [&](std::size_t player, std::uint8_t tier) {
        return KnowledgeEntryLayout{world.players[player].anchor_addr - 8, tier,
                                    dice.small<std::uint8_t>(0, 100)};
    };
    // The first array takes players at even positions and the second those at odd ones, so the two
    // overlap only in the repeats added on purpose below.
    std::vector<KnowledgeEntryLayout> first, second;
    for (std::size_t k = 0; k < persons.size() && first.size() < 40; k += 2)
        first.push_back(entry_of(persons[k], dice.small<std::uint8_t>(2, 4)));
    for (std::size_t k = 1; k < persons.size() && second.size() < 10; k += 2)
        second.push_back(entry_of(persons[k], dice.small<std::uint8_t>(1, 5)));
    // Repeats are added only when the second array is long enough by itself, so they never decide
    // whether it is laid out.
    if (first.size() >= 2 && second.size() >= reader::KNOWLEDGE_MIN_RUN) {
        // The first array holds tiers 2 to 4. Tier 5 with percentile 0 must therefore win over the
        // earlier entry, and tier 1 with percentile 100 must lose to it, which shows that the tier
        // counts before the percentile.
        second.push_back({first[0].person, 5, 0});
        second.push_back({first[1].person, 1, 100});
    }
    for (const auto* array : {&first, &second}) {
        // Too short a run is neither written nor expected.
        if (array->size() < reader::KNOWLEDGE_MIN_RUN) continue;
        lay_out_knowledge_array(writer, *array);
        // Arrays that touch would read as one.
        writer.allocate(reader::KNOWLEDGE_ENTRY_SIZE * 2);
        for (const auto& entry : *array) {
            // Undoes entry_of: adding 8 gives the anchor, and the distance from the first anchor
            // divided by the stride gives the player's index. This depends on the players lying in
            // one evenly spaced block.
            std::uint32_t uid =
                world.players[(entry.person + 8 - world.first_player_anchor) / PLAYER_STRIDE].uid;
            reader::KnowledgeLevel level{entry.tier, entry.percentile};
            // Keeps the best level per player: the higher tier, or the higher percentile when the
            // tiers are equal. The order in which the arrays are read then makes no difference.
            auto [known, inserted] = world.knowledge.try_emplace(uid, level);
            if (!inserted &&
                (level.tier > known->second.tier ||
                 (level.tier == known->second.tier && level.percentile > known->second.percentile)))
                known->second = level;
        }
    }
}

// Every ninth club player holds a second nationality (his trained statuses kept beside it).
void lay_out_second_nationalities(GameWriter& writer, const std::vector<WorldNation>& nations, World& world) {
    auto persons = club_players(world);
    for (std::size_t k = 0; k < persons.size(); k += 9) {
        const auto& p = world.players[persons[k]];
        auto primary = std::find_if(nations.begin(), nations.end(),
                                    [&](const WorldNation& n) { return n.id == p.nation_id; });
        // Three places further on in the list, wrapping at its end: an English player also becomes
        // Italian. With 12 or 24 nations this is never his first nation.
        const WorldNation& other =
            nations[(static_cast<std::size_t>(primary - nations.begin()) + 3) % nations.size()];
        lay_out_nationalities(writer, p.anchor_addr, {{other.object}}, p.trained_statuses);
        world.other_nationalities[p.uid] = {static_cast<std::int32_t>(other.id)};
    }
}

// A senior squad for each nation with enough players of 24 or older, and a youth squad for the first
// nation; members alternate between person objects and anchors, as the game's vectors hold either.
void lay_out_squads(GameWriter& writer, const ImageBuilder& builder, const std::vector<WorldNation>& nations,
                    World& world) {
    const std::uint64_t squad_class = *builder.vtable_of(std::string(NATION_MANAGER_CLASS));
    constexpr std::size_t SQUAD_SIZE = 23;
    auto persons = club_players(world);
    auto lay_out = [&](std::uint32_t nation_id, std::vector<std::size_t> members) {
        // Squads below the reader's minimum are left out of both the image and the expectations.
        if (members.size() < reader::MIN_SQUAD_MEMBERS) return;
        // Best ability first, with ties in player order. The position after this sort becomes the
        // expected rank, so it must come before the cut to squad size, which then keeps the best
        // 23.
        std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return world.players[a].ca > world.players[b].ca;
        });
        if (members.size() > SQUAD_SIZE) members.resize(SQUAD_SIZE);
        std::vector<std::uint64_t> pointers;
        // Measured over the members who remain after the cut, since the level is judged by the
        // oldest one in the written squad.
        int oldest = 0;
        for (std::size_t k = 0; k < members.size(); ++k) {
            const auto& p = world.players[members[k]];
            pointers.push_back(k % 2 == 0 ? p.anchor_addr : p.anchor_addr - 8);
            oldest = std::max<int>(oldest, p.age);
        }
        lay_out_national_squad(writer, squad_class, pointers);
        // Ranks count from 1, and all members share the one level derived from the oldest.
        for (std::size_t k = 0; k < members.size(); ++k)
            world.national_squads.push_back({std::string(reader::squad_level(oldest)), nation_id,
                                             world.players[members[k]].uid,
                                             static_cast<std::uint32_t>(k + 1)});
    };
    for (std::size_t n = 0; n < nations.size(); ++n) {
        std::vector<std::size_t> senior, youth;
        for (std::size_t i : persons) {
            const auto& p = world.players[i];
            if (p.nation_id != nations[n].id) continue;
            // Players of 22 and 23 enter neither list, which keeps the senior and youth squads
            // free of common members.
            if (p.age >= 24) senior.push_back(i);
            if (p.age <= 21) youth.push_back(i);
        }
        lay_out(nations[n].id, std::move(senior));
        if (n == 0) lay_out(nations[n].id, std::move(youth));
    }
}

// Season statistics rows: one per club player in his league, and a cup for about a third of them.
// Competitions with rows of fewer than four players are not laid out, as the game would not be using them.
void lay_out_statistics(GameWriter& writer, Dice& dice, World& world) {
    // Stands apart from the league ids, so a player's cup row is grouped separately and adds to
    // his totals.
    constexpr std::uint32_t CUP = 990;
    // Rows are gathered by competition first because a competition's size decides whether it is
    // written at all. The player's index travels with each row so the totals can find him.
    std::map<std::uint32_t, std::vector<std::pair<std::size_t, StatRowLayout>>> competitions;
    auto persons = club_players(world);
    // Each part is drawn with its whole as the upper bound: rated appearances up to appearances,
    // completed passes up to attempted ones, shots on target up to shots. The wholes must be drawn
    // first.
    auto row_of = [&](const NativePlayer& p, std::uint32_t competition) {
        StatRowLayout r;
        r.player_index = p.index;
        r.competition = competition;
        r.apps = dice.small<std::uint8_t>(1, 30);
        r.rated_apps = dice.small<std::uint8_t>(0, r.apps);
        // Between 55 and 85 for each rated appearance, and zero when none is rated. The largest
        // sum, 30 times 85, is 2550 and fits in 16 bits.
        r.rating_sum = static_cast<std::uint16_t>(r.rated_apps * dice.integer(55, 85));
        r.minutes = static_cast<std::uint32_t>(r.apps * dice.integer(15, 90));
        r.goals = dice.small<std::uint16_t>(0, 12);
        r.assists = dice.small<std::uint8_t>(0, 8);
        r.key_passes = static_cast<std::uint32_t>(r.assists + dice.integer(0, 30));
        // Sixteenths add up exactly whatever the order of the sum.
        int xg = dice.integer(0, 160), xa = dice.integer(0, 80);
        // A draw of 40 becomes 2.5. The open-play and non-penalty figures use the same unit and
        // are drawn up to these values, so they cannot exceed them.
        r.xg = static_cast<float>(xg) / 16.0f;
        r.xa = static_cast<float>(xa) / 16.0f;
        r.xa_open = static_cast<float>(dice.integer(0, xa)) / 16.0f;
        r.npxg = static_cast<float>(dice.integer(0, xg)) / 16.0f;
        r.passes_att = dice.small<std::uint16_t>(0, 1500);
        r.passes_comp = dice.small<std::uint16_t>(0, r.passes_att);
        r.tackles_att = dice.small<std::uint16_t>(0, 100);
        r.tackles_won = dice.small<std::uint16_t>(0, r.tackles_att);
        r.shots = dice.small<std::uint16_t>(0, 80);
        r.shots_on_target = dice.small<std::uint16_t>(0, r.shots);
        r.crosses_att = dice.small<std::uint16_t>(0, 100);
        r.crosses_comp = dice.small<std::uint16_t>(0, r.crosses_att);
        r.headers_att = dice.small<std::uint16_t>(0, 150);
        r.headers_won = dice.small<std::uint16_t>(0, r.headers_att);
        r.dribbles = dice.small<std::uint16_t>(0, 80);
        r.fouls = dice.small<std::uint16_t>(0, 40);
        r.matches_won = dice.small<std::uint16_t>(0, r.apps);
        r.shots_blocked = dice.small<std::uint16_t>(0, 20);
        r.interceptions = dice.small<std::uint16_t>(0, 100);
        r.chances_created = dice.small<std::uint16_t>(0, 60);
        r.blocks = dice.small<std::uint16_t>(0, 30);
        r.possession_won = dice.small<std::uint16_t>(0, 200);
        r.possession_lost = dice.small<std::uint16_t>(0, 200);
        r.clearances = dice.small<std::uint16_t>(0, 100);
        r.progressive_passes = dice.small<std::uint16_t>(0, 200);
        r.sprints = dice.small<std::uint16_t>(0, 400);
        r.offsides = dice.small<std::uint16_t>(0, 20);
        r.yellow_cards = dice.small<std::uint16_t>(0, 8);
        return r;
    };
    for (std::size_t i : persons) {
        const auto& p = world.players[i];
        // All rows are drawn here, before small competitions are dropped, so leaving one out does
        // not shift the draws of the others.
        if (p.competition_id) competitions[*p.competition_id].emplace_back(i, row_of(p, *p.competition_id));
        if (dice.chance(0.3)) competitions[CUP].emplace_back(i, row_of(p, CUP));
    }
    for (const auto& [competition, rows] : competitions) {
        if (rows.size() < 4) continue;
        std::vector<StatRowLayout> laid;
        for (const auto& [i, r] : rows) {
            laid.push_back(r);
            // Created at zero on first use and added to for each competition: 20 league
            // appearances and 4 in the cup give 24. A player whose rows were all dropped has no
            // entry.
            reader::StatTotals& t = world.stat_totals[world.players[i].uid];
            t.from_rows = true;
            t.apps += r.apps;
            t.minutes += r.minutes;
            t.rating_sum += r.rating_sum;
            t.rated_apps += r.rated_apps;
            t.passes_att += r.passes_att;
            t.passes_comp += r.passes_comp;
            t.interceptions += r.interceptions;
            t.possession_won += r.possession_won;
            t.possession_lost += r.possession_lost;
            t.clearances += r.clearances;
            t.progressive_passes += r.progressive_passes;
            t.sprints += r.sprints;
            t.goals += r.goals;
            t.assists += r.assists;
            t.xg += r.xg;
            t.xa += r.xa;
            t.xa_open += r.xa_open;
            t.npxg += r.npxg;
            t.shots += r.shots;
            t.shots_on_target += r.shots_on_target;
            t.shots_blocked += r.shots_blocked;
            t.key_passes += r.key_passes;
            t.chances_created += r.chances_created;
            t.tackles_att += r.tackles_att;
            t.tackles_won += r.tackles_won;
            t.headers_att += r.headers_att;
            t.headers_won += r.headers_won;
            t.crosses_att += r.crosses_att;
            t.crosses_comp += r.crosses_comp;
            t.dribbles += r.dribbles;
            t.fouls += r.fouls;
            t.blocks += r.blocks;
            t.offsides += r.offsides;
            t.yellow_cards += r.yellow_cards;
            t.matches_won += r.matches_won;
        }
        // One call per competition, with all its rows together.
        lay_out_stat_rows(writer, laid);
    }
}

// A season block for every club player (every fourth with its detail block) and his career counters.
void lay_out_seasons_and_careers(GameWriter& writer, Dice& dice, World& world) {
    auto persons = club_players(world);
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const auto& p = world.players[persons[k]];
        reader::SeasonBlock s;
        s.starts = dice.small<std::uint32_t>(0, 30);
        s.sub_apps = dice.small<std::uint32_t>(0, 10);
        // The sum is computed, not drawn, so that starts and substitute appearances agree with it.
        s.apps = s.starts + s.sub_apps;
        s.rated_apps = dice.small<std::uint32_t>(0, static_cast<int>(s.apps));
        s.rating_sum = s.rated_apps * dice.small<std::uint32_t>(55, 85);
        // Counts 90 minutes for a start and 20 for a substitute appearance: 10 starts and 3 from
        // the bench give 960.
        s.minutes = s.starts * 90 + s.sub_apps * 20;
        s.goals = dice.small<std::uint32_t>(0, 15);
        s.assists = dice.small<std::uint32_t>(0, 10);
        s.pen_taken = dice.small<std::uint32_t>(0, 3);
        s.pen_scored = dice.small<std::uint32_t>(0, static_cast<int>(s.pen_taken));
        s.player_of_match = dice.small<std::uint32_t>(0, 3);
        s.red_cards = dice.small<std::uint32_t>(0, 1);
        s.yellow_cards = dice.small<std::uint32_t>(0, 8);
        s.clean_sheets = dice.small<std::uint32_t>(0, 10);
        // The other players have a block without detail, so both forms appear in a world with
        // enough club players.
        if (k % 4 == 0) {
            // Scaled figures in whole units of the game's scale, so they read back exactly.
            reader::SeasonDetail d;
            for (auto* count : {&d.passes_att,
                                &d.tackles_att,
                                &d.headers_att,
                                &d.dribbles,
                                &d.fouls,
                                &d.fouls_drawn,
                                &d.shots,
                                &d.errors_to_goals,
                                &d.offsides,
                                &d.key_passes,
                                &d.key_tackles,
                                &d.interceptions,
                                &d.chances_created,
                                &d.blocks,
                                &d.possession_lost,
                                &d.possession_won,
                                &d.clearances,
                                &d.fk_shots,
                                &d.goals_outside,
                                &d.op_crosses_att,
                                &d.shots_outside,
                                &d.sprints,
                                &d.progressive_passes,
                                &d.pressures_att,
                                &d.op_key_passes,
                                &d.crosses_att,
                                &d.shots_blocked})
                *count = dice.small<std::uint32_t>(0, 400);
            // Completed counts are drawn after the loop above because their upper bounds are the
            // attempts drawn there.
            d.passes_comp = dice.small<std::uint32_t>(0, static_cast<int>(d.passes_att));
            d.tackles_won = dice.small<std::uint32_t>(0, static_cast<int>(d.tackles_att));
            d.headers_won = dice.small<std::uint32_t>(0, static_cast<int>(d.headers_att));
            d.shots_on_target = dice.small<std::uint32_t>(0, static_cast<int>(d.shots));
            d.op_crosses_comp = dice.small<std::uint32_t>(0, static_cast<int>(d.op_crosses_att));
            d.pressures_comp = dice.small<std::uint32_t>(0, static_cast<int>(d.pressures_att));
            d.crosses_comp = dice.small<std::uint32_t>(0, static_cast<int>(d.crosses_att));
            d.xg = dice.integer(0, 1500) / 100.0;
            d.xa = dice.integer(0, 900) / 100.0;
            d.npxg = dice.integer(0, 1200) / 100.0;
            d.distance_km = dice.integer(0, 4000) / 10.0;
            // This figure and the next can be negative, unlike the others in the block.
            d.gk_xg_prevented = dice.integer(-300, 300) / 100.0;
            d.finishing_delta = dice.integer(-300, 300) / 100.0;
            s.detail = d;
        }
        lay_out_season_block(writer, p.anchor_addr, s);
        world.season_blocks[p.uid] = s;

        CareerArrayLayout career;
        career.goals = dice.small<std::uint16_t>(0, 200);
        career.league_goals = dice.small<std::uint16_t>(0, career.goals);
        career.apps = dice.small<std::uint16_t>(0, 600);
        // Up to five above the appearances and never below them, so the count always respects the
        // bound laid beside it.
        career.apps_bound = static_cast<std::uint16_t>(career.apps + dice.integer(0, 5));
        lay_out_career_array(writer, p.anchor_addr, career);
        reader::CareerTotals totals;
        totals.career_goals = career.goals;
        totals.career_apps = career.apps;
        totals.career_league_goals = career.league_goals;
        // The layout is given a single appearance count, so the same figure is expected for all
        // matches and for the league.
        totals.career_league_apps = career.apps;
        world.careers[p.uid] = totals;
    }
}

// The transfer manager: its list holds agreed moves of a few club players to the next club, a move of
// another kind and an agreed move of someone who is no player; the global holding it is loaded by an
// instruction deep in a module grown past the size the search starts at, after a look-alike instruction
// whose global holds nothing.
void lay_out_transfers(ImageBuilder& builder, GameWriter& writer, Dice& dice,
                       const std::vector<WorldClub>& clubs, World& world) {
    const int season = WORLD_SEASON_YEAR;
    std::vector<std::uint64_t> elements;
    auto persons = club_players(world);
    // A move needs a destination other than the player's own team, hence at least two teams.
    if (clubs.size() > 1) {
        // Takes club players 5, 42, 79 and 116, as far as the world has them. With five or fewer
        // club players there is no agreed move.
        for (std::size_t k = 5; k < persons.size() && world.future_moves.size() < 4; k += 37) {
            auto& p = world.players[persons[k]];
            // Club ids are consecutive, so subtracting the first gives the index. The destination
            // is the next team in the list, with the last one wrapping to the first.
            std::size_t at = static_cast<std::size_t>(*p.club_id - clubs.front().layout.club_id);
            std::uint32_t destination = clubs[(at + 1) % clubs.size()].layout.club_id;
            auto day = dice.small<std::uint16_t>(1, 365);
            auto year = static_cast<std::uint16_t>(season + 1);
            // Passing the player's own object makes the entry point at him instead of at a fresh
            // person with his uid.
            elements.push_back(lay_out_transfer_entry(
                writer, {p.uid, destination, transfer_date_word(year, day), reader::TRANSFER_KIND_AGREED},
                p.anchor_addr - 8));
            reader::FutureMove move{destination, reader::packed_date(year, day)};
            world.future_moves[p.uid] = move;
            // Replaces what build_world may have set for a loan with an agreed buy, so the move in
            // the manager's list is the one expected.
            p.future_transfer_club_id = move.club_id;
            p.future_transfer_date = move.date;
        }
        // The player at position 2 is none of those picked above. His entry is of kind 3, so
        // nothing is recorded for him and a reader must pass it over.
        if (persons.size() > 2) {
            const auto& p = world.players[persons[2]];
            if (!world.future_moves.contains(p.uid))
                elements.push_back(lay_out_transfer_entry(
                    writer, {p.uid, clubs.back().layout.club_id, transfer_date_word(season + 1, 10), 3},
                    p.anchor_addr - 8));
        }
    }
    // No person object is passed, so this entry gets a fresh one whose uid belongs to no player;
    // nothing is expected from it.
    elements.push_back(
        lay_out_transfer_entry(writer, {999'999'001, clubs.front().layout.club_id,
                                        transfer_date_word(season + 1, 20), reader::TRANSFER_KIND_AGREED}));
    // Built once the list is complete, because the elements are laid out together with the
    // manager.
    std::uint64_t manager = lay_out_transfer_manager(writer, elements);

    // Two words: the look-alike instruction is aimed at the first, which is not written here, and
    // the real one at the second, which holds the manager.
    std::uint64_t globals = builder.allocate_in_module(16);
    builder.write_u64(globals + 8, manager);
    // Reserving this much in one piece is what makes the module at least as large as the size the
    // search requires.
    std::uint64_t code = builder.allocate_in_module(reader::TRANSFER_SEARCH_MIN_MODULE, 16);
    // The displacement depends on where the instruction lies, so the bytes are made anew for each
    // place.
    auto place = [&](std::uint64_t at, std::uint64_t global) {
        auto bytes = transfer_signature(at, global);
        builder.write_bytes(at, bytes);
    };
    // The look-alike lies near the start of the block and the real instruction 0x2000 bytes before
    // its end. A search from low addresses therefore meets the wrong one first and has to check
    // what its global holds.
    place(code + 0x1000, globals);
    place(code + reader::TRANSFER_SEARCH_MIN_MODULE - 0x2000, globals + 8);
}

// Lays out everything that refers to finished players and teams. All steps draw from one Dice, so
// their order is part of the result, and lay_out_transfers also changes expected players. The date
// comes last and takes no draw.
void lay_out_world_objects(ImageBuilder& builder, GameWriter& writer, const WorldOptions& options,
                           const std::vector<WorldNation>& nations, const std::vector<WorldClub>& clubs,
                           std::uint32_t first_staff_index, World& world) {
    // Mixes the seed differently from build_world's own stream, so the two do not run in step for
    // the same seed.
    Dice dice(options.seed * 0x9E37'79B9'7F4A'7C15ull + 0x0B1EC7);
    lay_out_staff_members(writer, dice, builder, options, nations, clubs, first_staff_index, world);
    lay_out_teams_and_manager(writer, dice, builder, nations, clubs, world);
    lay_out_knowledge(writer, dice, world);
    lay_out_second_nationalities(writer, nations, world);
    lay_out_squads(writer, builder, nations, world);
    lay_out_statistics(writer, dice, world);
    lay_out_seasons_and_careers(writer, dice, world);
    lay_out_transfers(builder, writer, dice, clubs, world);
    // The FM27 module keeps the date where the game's ported routines read today's date.
    std::optional<std::uint64_t> date_at;
    if (options.edition == Edition::Fm27) date_at = builder.module_base() + FM27_TODAY_RVA;
    // Also records the address of the date, which advance_game_date needs later to make its patch.
    world.game_date_packed =
        lay_out_game_date(builder, WORLD_SEASON_YEAR, WORLD_GAME_DAY, &world.game_date_address, date_at);
}

} // namespace

// A view of a constant table, valid for the whole run. It lists all 24 nations even when a small
// world uses only the first 12.
std::span<const WorldNationName> world_nations() {
    return NATIONS;
}

// Every class whose table is looked up in this code has to be in this list: the lookups are
// dereferenced without a test, and build_world registers exactly these.
std::vector<std::string> world_classes() {
    return {std::string(PLAYER_CLASS),           std::string(STAFF_CLASS),
            std::string(PLAYER_AND_STAFF_CLASS), std::string(HUMAN_CLASS),
            std::string(CONTRACT_CLASS),         std::string(TEAM_CLASS),
            std::string(NATIONAL_TEAM_CLASS),    std::string(NATION_MANAGER_CLASS)};
}

// build_world does not call this; it uses options.version as given. Whoever sets the edition has
// to set a version that goes with it.
ModuleVersion default_version(Edition edition) {
    return edition == Edition::Fm27 ? ModuleVersion{27, 0, 0, "27.0.0+2486695"}
                                    : ModuleVersion{26, 1, 2, "26.1.2.0"};
}

// Lays out the whole world and returns it with its image and expected answers. Objects are written
// before whatever points at them: nations, teams, players, then the objects around them. The
// edition decides how teams and persons are linked and whether the FM27 shares follow.
World build_world(const WorldOptions& options) {
    ImageBuilder builder(options.module_base, options.heap_base);
    builder.set_version(options.version);
    if (options.edition == Edition::Fm27) add_fm27_sections(builder);
    // Must come before the first class lookup, which happens right below for the two kinds of
    // player.
    for (const auto& name : world_classes())
        builder.add_class(name);
    GameWriter writer = builder_writer(builder);
    const std::uint64_t player_table = *builder.vtable_of(std::string(PLAYER_CLASS));
    const std::uint64_t coach_table = *builder.vtable_of(std::string(PLAYER_AND_STAFF_CLASS));
    const int season = WORLD_SEASON_YEAR;

    // Ability, attributes, reputation and value come from the generator the data-contract tests use, with
    // ability spread as in the game's database.
    auto generated = make_plausible_read(
        {.seed = options.seed, .players = options.players, .staff = 0, .spread = AbilitySpread::Database});
    // A stream separate from the generator's own. It serves the free agents, teams, placement and
    // players in turn, so a draw added early changes everything that follows in it.
    std::mt19937_64 rng(options.seed ^ 0x5EED'0F'70'12D);
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](const auto& list) {
        return list[static_cast<std::size_t>(integer(0, int(list.size()) - 1))];
    };

    World world;
    // The number of players actually generated, used from here on instead of the requested one.
    const std::size_t n = generated.players.size();

    // Nations, then leagues of clubs in them; better leagues in the first nations.
    const std::size_t nation_count = n >= FULL_NATION_WORLD_PLAYERS ? NATIONS.size() : SMALL_WORLD_NATIONS;
    std::vector<WorldNation> nations;
    for (std::size_t i = 0; i < nation_count; ++i) {
        const auto& name = NATIONS[i];
        nations.push_back(
            {lay_out_nation(writer, {name.id, std::string(name.name), std::string(name.short_name),
                                     std::string(name.code), std::string(name.adjective)}),
             static_cast<std::uint32_t>(name.id)});
    }
    // Who plays for no club, drawn first so that the clubs are sized to the others.
    std::vector<bool> free_agent(n);
    // Only these are passed to plan_teams. Counting the free agents too would leave squads that
    // place_players could not fill.
    std::size_t contracted_players = 0;
    for (std::size_t i = 0; i < n; ++i) {
        free_agent[i] = chance(FREE_AGENT_SHARE);
        if (!free_agent[i]) ++contracted_players;
    }
    std::vector<WorldClub> clubs = plan_teams(contracted_players, nations, integer);
    const std::size_t club_count = clubs.size();
    // Shared by the whole loop, so that clubs of one league point at a single competition object.
    std::map<std::uint32_t, std::uint64_t> fm27_competitions;
    // The order by index matters for FM27, where a sub-team takes over what its first team's turn
    // produced.
    for (std::size_t c = 0; c < club_count; ++c) {
        auto& club = clubs[c];
        ClubLayout& l = club.layout;
        // Each team draws a full profile, sub-teams as well. In the FM27 edition a sub-team keeps
        // only the stadium of it, but the draws are made all the same, so both editions use the
        // stream alike here.
        NativeClubProfile profile;
        profile.finance_state = 1;
        profile.balance = integer(-5'000'000, 80'000'000);
        profile.transfer_revenue_pct = static_cast<std::uint32_t>(integer(0, 100));
        profile.wage_bill = integer(10, 3'000'000);
        profile.transfer_budget = integer(0, 50'000'000);
        profile.wage_budget = integer(10, 4'000'000);
        profile.max_wage = integer(10, 300'000);
        profile.corporate_facilities = static_cast<std::uint8_t>(integer(1, 20));
        profile.year_founded = static_cast<std::uint16_t>(integer(1860, 1990));
        profile.season_ticket_holders = static_cast<std::uint32_t>(integer(0, 60'000));
        profile.training_facilities = static_cast<std::uint8_t>(integer(1, 20));
        profile.youth_facilities = static_cast<std::uint8_t>(integer(1, 20));
        profile.youth_coaching = static_cast<std::uint8_t>(integer(1, 20));
        profile.youth_recruitment = static_cast<std::uint8_t>(integer(1, 20));
        profile.club_morale = static_cast<std::uint8_t>(integer(1, 20));
        profile.youth_importance = static_cast<std::uint8_t>(integer(1, 5));
        profile.ownership_type = static_cast<std::uint8_t>(integer(0, 4));
        std::string town = std::string(pick(SURNAMES)) + pick(CITY_SUFFIXES);
        profile.stadium_name = town + " Park";
        profile.stadium_capacity = static_cast<std::uint32_t>(integer(2'000, 80'000));
        // A first team and its sub-teams name each other as related clubs.
        if (l.parent_club_id)
            profile.related_club_ids = {*l.parent_club_id};
        else
            profile.related_club_ids = {l.club_id + 1, l.club_id + 2};
        l.profile = profile;
        if (options.edition == Edition::Fm27) {
            lay_out_fm27_team(writer, fm27_competitions, clubs, c);
            continue;
        }
        // A sub-team's real club is its first team's.
        club.object = lay_out_club(writer, l);
        // Without the FM27 split the expected profile is just the one that was written.
        club.profile = std::make_shared<const NativeClubProfile>(profile);
    }

    // The player array: one block, anchors PLAYER_STRIDE apart, indexes rising through the seed player's
    // and on through the records after the players.
    std::uint32_t first_index =
        n / 2 >= SEED_PLAYER_INDEX ? 1 : SEED_PLAYER_INDEX - static_cast<std::uint32_t>(n / 2);
    // Room for the extra records of lay_out_dropped_records: two when there are players, otherwise
    // one, since there is nobody to repeat. The staff indexes also continue from this count.
    world.player_array_records = n + (n > 0 ? 2 : 1);
    std::uint64_t array =
        builder.allocate(world.player_array_records * PLAYER_STRIDE + PERSON_SPAN_BELOW, 16);
    // Fields of a record lie below its anchor, so the first anchor is moved up by that span to
    // keep the first person inside the block.
    world.first_player_anchor = array + PERSON_SPAN_BELOW;

    // Has to run before the loop, which moves the generated players away one by one.
    const auto placed = place_players(generated.players, free_agent, clubs, integer);
    for (std::size_t i = 0; i < n; ++i) {
        NativePlayer p = std::move(generated.players[i]);
        p.index = first_index + static_cast<std::uint32_t>(i);
        // In a world too small to reach the seed index from 1, numbering starts so that it falls
        // on the middle player: for 100 players that is the one at i = 50.
        if (options.seed_player && p.index == SEED_PLAYER_INDEX) p.uid = SEED_PLAYER_UID;
        const WorldClub* club = placed[i] ? &clubs[*placed[i]] : nullptr;

        // Every attribute of the game's table, as the record decodes them.
        reader::NamedBytes attrs;
        // The generator's value is kept where there is one, and a draw is made only for the
        // others. The result has exactly the attributes of the game's table.
        for (const auto& [index, name] : reader::load_attr_order()) {
            auto found = p.attrs.find(name);
            attrs[name] = found != p.attrs.end() ? found->second : static_cast<std::uint8_t>(integer(1, 20));
        }
        p.attrs = std::move(attrs);
        // Cleared first, so the map ends up with just the names drawn in the two loops below.
        p.hidden.clear();
        for (auto name : reader::PERSONALITY_NAMES)
            p.hidden[std::string(name)] = static_cast<std::uint8_t>(integer(1, 20));
        for (const auto& [name, index] : reader::HIDDEN_ATTRIBUTES)
            p.hidden[std::string(name)] = static_cast<std::uint8_t>(integer(1, 20));

        // Ages by team: youth teams of 16 to 18, reserves of 17 to 22, first teams of 17 to 36.
        auto [youngest, oldest] = !club                             ? std::pair{18, 38}
                                  : club->kind == TeamKind::Youth   ? std::pair{16, 18}
                                  : club->kind == TeamKind::Reserve ? std::pair{17, 22}
                                                                    : std::pair{17, 36};
        // The bounds swap places because the oldest player has the earliest birth year: a youth
        // player is born 18 to 16 years before the season.
        p.birth_year = static_cast<std::uint16_t>(integer(season - oldest, season - youngest));
        p.birth_doy = static_cast<std::uint16_t>(integer(1, 365));
        std::tie(p.birth_month, p.birth_day) = reader::month_and_day(p.birth_doy, p.birth_year);
        // The difference of years alone; the birthday within the year does not count, so the drawn
        // age limits hold exactly.
        p.age = static_cast<std::uint16_t>(season - p.birth_year);
        p.body_type = static_cast<std::uint8_t>(integer(0, 4));
        // Home reputation is never below the current one and world reputation never above it, with
        // both kept within 0 to 10000.
        p.rep_home = static_cast<std::uint16_t>(std::min(10000, p.rep_current + integer(0, 800)));
        p.rep_world = static_cast<std::uint16_t>(std::max(0, p.rep_current - integer(0, 800)));
        // A value of 3,000,000 gives a wage of 20,000, and low values are raised to 50.
        p.wage = static_cast<std::uint32_t>(std::max(50.0, p.value / 150.0));
        p.condition = integer(60, 100);
        p.is_injured = false;
        p.match_sharpness = integer(0, 10000);
        p.fatigue = integer(-500, 1000);
        p.morale = static_cast<std::uint8_t>(integer(1, 20));
        p.sex = 1;

        // Names: first name and surname; some players are known by a single common name.
        p.native_first = pick(FIRST_NAMES);
        p.native_surname = pick(SURNAMES);
        p.native_full = *p.native_first + " " + *p.native_surname;
        if (chance(0.04)) {
            // Only the shown name changes; the first name, surname and full name stay as drawn, so
            // a reader has to prefer the common name.
            p.name = *p.native_surname + "inho";
            p.name_from_common = true;
        } else {
            p.name = *p.native_full;
            p.name_from_common = false;
        }
        p.birth_city = std::string(pick(SURNAMES)) + pick(CITY_SUFFIXES);

        // Seven in ten club players share their club's nation. The rest, and all free agents, draw
        // from the whole list, which may still give that nation.
        std::size_t nation = club && chance(0.7)
                                 ? club->nation
                                 : static_cast<std::size_t>(integer(0, static_cast<int>(nation_count) - 1));
        p.nation_id = nations[nation].id;
        p.nation_name = std::string(NATIONS[nation].name);
        p.nation_short_name = std::string(NATIONS[nation].short_name);
        p.nation_code = std::string(NATIONS[nation].code);
        p.nation_adjective = std::string(NATIONS[nation].adjective);
        if (club) {
            const ClubLayout& l = club->layout;
            p.club_id = l.club_id;
            p.club_reputation = l.reputation;
            p.competition_id = l.competition_id;
            p.competition_name = l.competition_name;
            p.competition_reputation = l.competition_reputation;
            p.competition_nation_id = l.competition_nation_id;
            p.competition_nation_name = l.competition_nation_name;
            p.parent_club_id = l.parent_club_id;
            p.club_profile = club->profile;
        } else {
            // The generated player may carry a club reputation, which must go when he has no club.
            p.club_reputation.reset();
        }

        // International record (always kept by the game, zero for most).
        bool capped = p.ca > 130 && chance(0.5);
        // Written as zero, not left empty, for players without caps. Goals depend on the same
        // condition, so nobody has international goals without caps.
        p.native_caps = static_cast<std::uint16_t>(capped ? integer(1, 90) : 0);
        p.native_intl_goals = static_cast<std::uint16_t>(capped ? integer(0, 30) : 0);
        p.native_u21_apps = static_cast<std::uint8_t>(chance(0.3) ? integer(1, 25) : 0);
        p.native_u21_goals = static_cast<std::uint8_t>(*p.native_u21_apps ? integer(0, 8) : 0);
        p.traits_mask = chance(0.5) ? rng() & 0xFFFF'FFFFull : 0;
        p.is_retiring = p.age > 34 && chance(0.3);

        // The contract: every free agent has none; players at a club have one with their terms.
        bool contracted = club != nullptr;
        if (contracted) {
            // The start is in this season's year or earlier and the expiry at least a year later,
            // so no contract in the world has run out.
            int start = integer(season - 4, season);
            int expiry = integer(season + 1, season + 5);
            int start_day = integer(1, 365);
            int expiry_day = integer(150, 200);
            p.native_contract_start = date(start, start_day);
            p.native_contract_expiry = date(expiry, expiry_day);
            // Counts a year as 365 days and leaves leap days out. From day 200 to day 180 three
            // years later gives 1095 + 180 - 200 = 1075.
            p.native_contract_length = (expiry - start) * 365 + expiry_day - start_day;
            p.native_squad_number = static_cast<std::uint8_t>(integer(1, 99));
            p.native_sign_date = date(start, start_day);
            p.native_contract_type_code = static_cast<std::uint8_t>(integer(1, 4));
            // A reserve or youth player's contract belongs to the first team, since his own team
            // has a parent.
            p.native_contract_owning_club = p.parent_club_id.value_or(*p.club_id);
            p.native_agreed_playing_time = static_cast<std::uint8_t>(integer(1, 10));
            p.agreed_playing_time = *p.native_agreed_playing_time;
            p.squad_status_prev = static_cast<std::uint8_t>(integer(1, 10));
            p.transfer_listed = chance(0.05);
            p.loan_listed = chance(0.03);
            p.not_for_sale = chance(0.02);
            p.native_listed_by_request = chance(0.01);
            p.happiness = static_cast<std::int8_t>(integer(-20, 20));
            p.pt_happiness = static_cast<std::int8_t>(integer(-20, 20));
            if (chance(0.5)) p.transfer_offer_options = static_cast<std::uint8_t>(integer(0, 3));
            if (chance(0.1)) p.release_clause_native = integer(1'000'000, 90'000'000);
            if (chance(0.05)) p.sell_on_pct = static_cast<std::uint16_t>(integer(5, 40));
            if (chance(0.3)) p.appearance_fee = integer(100, 20'000);
            if (chance(0.3)) p.goal_bonus = integer(100, 20'000);
            if (chance(0.1)) p.clean_sheet_bonus = integer(100, 10'000);
            if (chance(0.2)) {
                p.future_pt_promise = static_cast<std::uint8_t>(integer(1, 8));
                p.future_pt_promise_year = static_cast<std::uint16_t>(season + 1);
            }
            // A few are on loan with an agreed buy: they move to their club on the loan's date.
            if (chance(0.02)) {
                p.loan_buy_fee = integer(100'000, 20'000'000);
                p.loan_transfer_date = date(season + 1, 182);
                // The buying club is the one he plays for now, so the future club equals his
                // current one.
                p.future_transfer_club_id = p.club_id;
                p.future_transfer_date = p.loan_transfer_date;
            }
        }
        // Outside the contract block, so free agents can be injured too.
        if (chance(0.06)) {
            p.is_injured = true;
            p.injury_severity = static_cast<std::uint8_t>(integer(1, 5));
            p.injury_type = pick(INJURIES);
        }
        if (club)
            p.trained_statuses.push_back(
                {"club", *p.club_id, static_cast<std::uint16_t>(integer(1, 3000)), 1});
        if (chance(0.8))
            p.trained_statuses.push_back(
                {"nation", p.nation_id, static_cast<std::uint16_t>(integer(1, 6000)), 2});

        // Every 97th is also on the staff: his player part lies 248 bytes lower.
        bool coach = i % 97 == 96;
        // The first is the player at i = 96, so worlds of fewer than 97 players have none. Most
        // later steps leave these players out through club_players.
        p.is_player_coach = coach;
        // The full-name string is written here so the record can carry its address.
        p.full_name_ptr = write_game_string(writer, *p.native_full);
        PersonLayout person;
        person.player = p;
        // The string is already in the image and the record holds its address, so the layout's
        // copy of the text is cleared.
        person.player.native_full.reset();
        person.class_pointer = coach ? coach_table : player_table;
        person.player_and_staff = coach;
        person.contract = contracted;
        person.club_object = club ? std::optional(club->object) : std::nullopt;
        person.nation_object = nations[nation].object;
        person.season_vote = season;
        // Anchors follow directly from the index. lay_out_knowledge and lay_out_dropped_records
        // compute with the same rule, so the spacing must stay uniform.
        std::uint64_t anchor = world.first_player_anchor + i * PLAYER_STRIDE;
        lay_out_person_at(writer, person, anchor);
        p.anchor_addr = anchor;
        if (options.edition == Edition::Fm27) {
            // A player-coach's slot below the anchor lies inside his shifted record: the FM27 layout
            // cannot reach his club, so the re-offset passes leave him the ground only.
            write_fm27_person_links(writer, anchor, {coach || !club ? 0 : club->object, std::nullopt});
            // Written after the person himself, so the FM27 slot is set on top of the finished
            // record.
            if (p.loan_buy_fee) lay_out_fm27_loan(writer, anchor, p);
            if (club && coach) {
                p.club_profile = club->fm27_ground_only;
                p.competition_reputation.reset();
            }
        }
        world.players.push_back(std::move(p));
    }
    // Needs the finished player list, since the uid for the extra person is one above the highest
    // in it.
    lay_out_dropped_records(writer, player_table, first_index, season, world);

    // Staff indexes begin after the players and the extra records, so no staff member shares an
    // index with a record of the array.
    lay_out_world_objects(builder, writer, options, nations, clubs,
                          first_index + static_cast<std::uint32_t>(world.player_array_records), world);
    if (options.edition == Edition::Fm27) {
        // Comes after lay_out_world_objects, but looks only at each player's club, competition and
        // player-coach mark.
        record_fm27_expectations(clubs, world);
        // Last, so that everything the reader reads lies where it lay before. Every share takes today
        // from the one date the module holds, which the reader takes through the game's instruction.
        const auto today_day = static_cast<std::uint16_t>(world.game_date_packed >> 8 & 0x1FF);
        const auto today_year = static_cast<std::uint16_t>(world.game_date_packed >> 17);
        // Filled by the first share and read by the second, so these two calls must stay in this
        // order.
        std::vector<G1Pairing> person_table;
        world.gate1_cases =
            lay_out_gate1_world(writer, builder.module_base(), today_day, today_year, &person_table);
        world.score_cases =
            lay_out_score_world(writer, builder.module_base(), today_day, today_year, person_table);
        world.rater_cases = lay_out_rater_world(writer, builder.module_base(), today_day, today_year);
        world.modifier_cases = lay_out_modifier_world(writer, builder.module_base(), today_day, today_year);
        world.hook_cases = lay_out_hook_world(writer, builder.module_base(), today_day, today_year);
        world.foundation_cases = lay_out_foundation_world(builder, writer, world.players,
                                                          {game_date_day_word(today_day), today_year});
        world.ring_cases = lay_out_ring_world(writer, builder.module_base(), today_day, today_year);
        // Collects the persons already used, because a second share working on the same player
        // would change what the first one recorded. A uid of 0 means the case has no person.
        std::set<std::uint32_t> foundation_persons;
        for (const FoundationCase& c : world.foundation_cases)
            if (c.uid != 0) foundation_persons.insert(c.uid);
        world.rules_cases = lay_out_rules_world(builder, writer, world.players, foundation_persons,
                                                {game_date_day_word(today_day), today_year});
        // Must precede the evaluators and the verdicts: it supplies the rater looked up below, and
        // the verdicts' share panics when the managed team has no manager.
        world.staff_cases = lay_out_staff_world(builder, writer, {game_date_day_word(today_day), today_year},
                                                world.managed_team);
        world.stage_cases = lay_out_stage_world(builder, writer, {game_date_day_word(today_day), today_year});
        world.eligibility_cases =
            lay_out_eligibility_world(builder, writer, {game_date_day_word(today_day), today_year});
        lay_out_score_routine_world(builder, writer);
        // Grows after each share that takes players, so each later share gets the full list of
        // those to leave alone.
        std::set<std::uint32_t> taken = foundation_persons;
        for (const RulesCase& c : world.rules_cases)
            if (c.uid != 0) taken.insert(c.uid);
        // Taken from the second value of a search context answer with two values. It stays 0 if no
        // case fits, and the last one counts if several do.
        std::uint64_t club_rater = 0;
        for (const StaffCase& c : world.staff_cases)
            if (c.routine == StaffRoutine::SearchContext && c.answer.size() == 2) club_rater = c.answer[1];
        world.evaluator_cases = lay_out_evaluator_world(builder, writer, world.players, taken,
                                                        {game_date_day_word(today_day), today_year},
                                                        world.managed_team, club_rater);
        for (const EvaluatorCase& c : world.evaluator_cases)
            if (c.uid != 0) taken.insert(c.uid);
        // Runs last because it extends the person table and checks that the ids found there before
        // can still be found. Anything added to that table afterwards would escape the check.
        world.verdict_cases =
            lay_out_verdict_world(builder, writer, world.players, taken,
                                  {game_date_day_word(today_day), today_year}, world.managed_team);
    }
    // The image is taken only now, when all writes are done.
    world.image = builder.build();
    return world;
}

// Changes the first `count` suitable players in `world` and returns the matching writes for an
// image already in use. The patches must be applied, or the expectations no longer fit the memory.
// With fewer suitable players than asked for, fewer are changed.
std::vector<MemoryPatch> age_players(World& world, std::size_t count) {
    // Two bytes, low byte first; higher bits of the value are dropped.
    auto u16 = [](std::uint64_t address, std::uint32_t value) {
        return MemoryPatch{address,
                           {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}};
    };
    std::vector<MemoryPatch> patches;
    for (auto& p : world.players) {
        if (count == 0) break;
        // A player-coach's fields lie lower than the offsets below assume. Injured players and
        // those without a condition are passed over too, and none of them uses up the count.
        if (p.is_player_coach || p.is_injured.value_or(false) || !p.condition) continue;
        --count;
        // The limits keep repeated calls within range: ability stops at 1, reputation at 10000 and
        // condition at 0.
        p.ca = static_cast<std::uint16_t>(std::max(1, p.ca - 1));
        p.rep_current = static_cast<std::uint16_t>(std::min(10000, p.rep_current + 25));
        p.condition = std::max(0, *p.condition - 5);
        // Current ability, current reputation and condition (stored in hundredths) below the anchor.
        patches.push_back(u16(p.anchor_addr - 44, p.ca));
        patches.push_back(u16(p.anchor_addr - 48, p.rep_current));
        // A condition of 83 drops to 78 and is stored as 7800, the bytes 0x78 and 0x1E.
        patches.push_back(u16(p.anchor_addr - 52, static_cast<std::uint32_t>(*p.condition * 100)));
    }
    return patches;
}

// Moves the date forward within its year, in both the world and the returned patch. It never
// passes the year's end, so only the day has to be patched: 10 days on from day 360 of a common
// year gives day 365.
std::vector<MemoryPatch> advance_game_date(World& world, std::uint16_t days) {
    const auto year = static_cast<std::uint16_t>(world.game_date_packed >> 17);
    const int current = static_cast<int>((world.game_date_packed >> 8) & 511);
    // The Gregorian rule: years divisible by 4, except full centuries that are not divisible by
    // 400. It decides whether day 366 exists.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const auto day = static_cast<std::uint16_t>(std::min(current + days, leap ? 366 : 365));
    world.game_date_packed = (static_cast<std::int64_t>(year) << 17) | (static_cast<std::int64_t>(day) << 8);
    // The day's ninth bit shares its byte with flags the game keeps beside it.
    const std::uint16_t word = game_date_day_word(day);
    // Two bytes at the recorded address, low byte first. The stored year is left alone.
    return {MemoryPatch{world.game_date_address,
                        {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}}};
}

} // namespace tessary::testkit::synthetic
