#include "synthetic/world.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "plausible_read.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {

using reader::NativeClubProfile;
using reader::NativePlayer;

struct NationName {
    const char* name;
    const char* short_name;
    const char* code;
    const char* adjective;
};

constexpr std::array<NationName, 12> NATIONS = {{
    {"England", "England", "ENG", "English"},
    {"Spain", "Spain", "ESP", "Spanish"},
    {"Germany", "Germany", "GER", "German"},
    {"Italy", "Italy", "ITA", "Italian"},
    {"France", "France", "FRA", "French"},
    {"Netherlands", "Holland", "NED", "Dutch"},
    {"Portugal", "Portugal", "POR", "Portuguese"},
    {"Brazil", "Brazil", "BRA", "Brazilian"},
    {"Argentina", "Argentina", "ARG", "Argentinian"},
    {"Belgium", "Belgium", "BEL", "Belgian"},
    {"Scotland", "Scotland", "SCO", "Scottish"},
    {"Norway", "Norway", "NOR", "Norwegian"},
}};

constexpr std::array<const char*, 24> FIRST_NAMES = {"James",  "Lucas",  "Mateo", "Luca",   "Noah",  "Oliver",
                                                     "Thomas", "Daniel", "Marco", "Rafael", "Jonas", "Erik",
                                                     "Hugo",   "Pedro",  "Diego", "Kevin",  "Sven",  "Adrien",
                                                     "Callum", "Tiago",  "Milan", "Jules",  "Ruben", "Emil"};
constexpr std::array<const char*, 30> SURNAMES = {
    "Walker",    "García",  "Müller",   "Rossi",    "Dubois",  "de Jong", "Silva",  "Pereira",
    "Fernández", "Peeters", "McGregor", "Hansen",   "Schmidt", "Bianchi", "Moreau", "Jansen",
    "Costa",     "Santos",  "Romero",   "Janssens", "Fraser",  "Larsen",  "Wagner", "Ricci",
    "Laurent",   "Visser",  "Ferreira", "Alves",    "Gómez",   "Campbell"};
constexpr std::array<const char*, 12> CITY_SUFFIXES = {"ton",   "ford",  "burg", "ville", "stad", "dorf",
                                                       "haven", "field", "mont", "bury",  "wick", "holm"};
constexpr std::array<const char*, 8> CLUB_WORDS = {"United",   "City", "Athletic",  "Rovers",
                                                   "Sporting", "Real", "Olympique", "FC"};
constexpr std::array<const char*, 4> INJURIES = {"Twisted Ankle", "Hamstring Strain", "Broken Toe",
                                                 "Knee Ligament Damage"};

constexpr std::size_t CLUBS_PER_LEAGUE = 20;
constexpr std::size_t PLAYERS_PER_CLUB = 25;

struct WorldClub {
    std::uint64_t object = 0;
    ClubLayout layout;
    std::shared_ptr<const NativeClubProfile> profile;
    std::size_t nation = 0;
};

struct WorldNation {
    std::uint64_t object = 0;
    std::uint32_t id = 0;
};

GameWriter builder_writer(ImageBuilder& builder) {
    GameWriter writer;
    writer.write_bytes = [&builder](std::uint64_t address, std::span<const std::uint8_t> bytes) {
        builder.write_bytes(address, bytes);
    };
    writer.allocate = [&builder](std::uint64_t size) {
        return builder.allocate(std::max<std::uint64_t>(size, 1), 16);
    };
    return writer;
}

// A staff object the scan finds: class pointer, index, uid twice, an ability and a full name.
std::uint64_t lay_out_staff_person(ImageBuilder& builder, GameWriter& writer, std::uint64_t vtable,
                                   std::uint32_t index, std::uint32_t uid, std::uint16_t ability,
                                   const std::string& full_name) {
    std::uint64_t object = builder.allocate(PERSON_BYTES, 16);
    std::uint64_t anchor = object + PERSON_CLASS_POINTER + 8;
    builder.write_pointer(anchor - 8, vtable);
    builder.write_u32(anchor, index);
    builder.write_u32(anchor + 4, uid);
    builder.write_u32(anchor + 8, uid);
    builder.write_u16(anchor - 44, ability);
    builder.write_u64(anchor + 56, write_game_string(writer, full_name));
    return anchor;
}

// The packed date of (year, day of year).
std::int64_t date(int year, int day) {
    return reader::packed_date(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(day));
}

} // namespace

std::vector<std::string> world_classes() {
    return {std::string(PLAYER_CLASS),           std::string(STAFF_CLASS),
            std::string(PLAYER_AND_STAFF_CLASS), std::string(HUMAN_CLASS),
            std::string(CONTRACT_CLASS),         std::string(TEAM_CLASS),
            std::string(NATIONAL_TEAM_CLASS),    std::string(NATION_MANAGER_CLASS)};
}

ModuleVersion default_version(Edition edition) {
    return edition == Edition::Fm27 ? ModuleVersion{27, 0, 0, "27.0.0+2486695"}
                                    : ModuleVersion{26, 1, 2, "26.1.2.0"};
}

World build_world(const WorldOptions& options) {
    ImageBuilder builder(options.module_base, options.heap_base);
    builder.set_version(options.version);
    for (const auto& name : world_classes())
        builder.add_class(name);
    GameWriter writer = builder_writer(builder);
    const std::uint64_t player_table = *builder.vtable_of(std::string(PLAYER_CLASS));
    const std::uint64_t coach_table = *builder.vtable_of(std::string(PLAYER_AND_STAFF_CLASS));
    const std::uint64_t staff_table = *builder.vtable_of(std::string(STAFF_CLASS));
    const int season = WORLD_SEASON_YEAR;

    // Ability, attributes, reputation and value come from the generator the data-contract tests use.
    auto generated = make_plausible_read({.seed = options.seed, .players = options.players, .staff = 0});
    std::mt19937_64 rng(options.seed ^ 0x5EED'0F'70'12D);
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](const auto& list) {
        return list[static_cast<std::size_t>(integer(0, int(list.size()) - 1))];
    };

    World world;
    const std::size_t n = generated.players.size();

    // Nations, then leagues of clubs in them; better leagues in the first nations.
    std::vector<WorldNation> nations;
    for (std::size_t i = 0; i < NATIONS.size(); ++i) {
        const auto& name = NATIONS[i];
        std::uint32_t id = static_cast<std::uint32_t>(100 + i * 3);
        nations.push_back({lay_out_nation(writer, {static_cast<std::int32_t>(id), name.name, name.short_name,
                                                   name.code, name.adjective}),
                           id});
    }
    std::size_t club_count = std::max<std::size_t>(1, (n + PLAYERS_PER_CLUB - 1) / PLAYERS_PER_CLUB);
    std::vector<WorldClub> clubs(club_count);
    for (std::size_t c = 0; c < club_count; ++c) {
        std::size_t league = c / CLUBS_PER_LEAGUE;
        std::size_t nation = league % NATIONS.size();
        std::size_t tier = league / NATIONS.size();
        auto& club = clubs[c];
        club.nation = nation;
        ClubLayout& l = club.layout;
        l.club_id = static_cast<std::uint32_t>(5000 + c);
        int strength = std::max(500, 9000 - static_cast<int>(tier) * 1500 - static_cast<int>(nation) * 250);
        l.reputation = static_cast<std::uint16_t>(std::clamp(strength + integer(-800, 800), 1, 10000));
        l.competition_id = static_cast<std::uint32_t>(700 + league);
        l.competition_name = std::string(NATIONS[nation].adjective) + " Division " + std::to_string(tier + 1);
        l.competition_reputation = static_cast<std::uint16_t>(std::max(100, strength));
        l.competition_nation_id = nations[nation].id;
        l.competition_nation_name = NATIONS[nation].name;
        // Every tenth club is the reserve side of the club before it.
        if (c % 10 == 9) l.parent_club_id = clubs[c - 1].layout.club_id;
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
        if (l.parent_club_id) profile.related_club_ids = {*l.parent_club_id};
        if (c % 10 == 8 && c + 1 < club_count)
            profile.related_club_ids = {static_cast<std::uint32_t>(5000 + c + 1)};
        l.profile = profile;
        // A reserve side's real club is its parent's, whose profile it shows.
        club.object = lay_out_club(writer, l);
        club.profile = std::make_shared<const NativeClubProfile>(profile);
    }

    // The player array: one block, anchors PLAYER_STRIDE apart, indexes rising through the seed player's.
    std::uint32_t first_index =
        n / 2 >= SEED_PLAYER_INDEX ? 1 : SEED_PLAYER_INDEX - static_cast<std::uint32_t>(n / 2);
    std::uint64_t array =
        builder.allocate(std::max<std::size_t>(n, 1) * PLAYER_STRIDE + PERSON_SPAN_BELOW, 16);
    world.first_player_anchor = array + PERSON_SPAN_BELOW;

    for (std::size_t i = 0; i < n; ++i) {
        NativePlayer p = std::move(generated.players[i]);
        p.index = first_index + static_cast<std::uint32_t>(i);
        if (p.index == SEED_PLAYER_INDEX) p.uid = SEED_PLAYER_UID;
        double quality = (p.ca - 40) / 140.0;

        // Every attribute of the game's table, as the record decodes them.
        std::map<std::string, std::uint8_t> attrs;
        for (const auto& [index, name] : reader::load_attr_order()) {
            auto found = p.attrs.find(name);
            attrs[name] = found != p.attrs.end() ? found->second : static_cast<std::uint8_t>(integer(1, 20));
        }
        p.attrs = std::move(attrs);
        p.hidden.clear();
        for (auto name : reader::PERSONALITY_NAMES)
            p.hidden[std::string(name)] = static_cast<std::uint8_t>(integer(1, 20));
        for (const auto& [name, index] : reader::HIDDEN_ATTRIBUTES)
            p.hidden[std::string(name)] = static_cast<std::uint8_t>(integer(1, 20));

        p.birth_year = static_cast<std::uint16_t>(integer(season - 38, season - 16));
        p.birth_doy = static_cast<std::uint16_t>(integer(1, 365));
        std::tie(p.birth_month, p.birth_day) = reader::month_and_day(p.birth_doy, p.birth_year);
        p.age = static_cast<std::uint16_t>(season - p.birth_year);
        p.body_type = static_cast<std::uint8_t>(integer(0, 4));
        p.rep_home = static_cast<std::uint16_t>(std::min(10000, p.rep_current + integer(0, 800)));
        p.rep_world = static_cast<std::uint16_t>(std::max(0, p.rep_current - integer(0, 800)));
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
            p.name = *p.native_surname + "inho";
            p.name_from_common = true;
        } else {
            p.name = *p.native_full;
            p.name_from_common = false;
        }
        p.birth_city = std::string(pick(SURNAMES)) + pick(CITY_SUFFIXES);

        // Club by ability: the best players at the strongest clubs; a few without one.
        bool free_agent = chance(0.03);
        const WorldClub* club = nullptr;
        if (!free_agent) {
            double rank = std::clamp(1.0 - quality + (integer(-100, 100) / 1000.0), 0.0, 0.999);
            club = &clubs[static_cast<std::size_t>(rank * static_cast<double>(club_count))];
        }
        std::size_t nation =
            club && chance(0.7) ? club->nation : static_cast<std::size_t>(integer(0, NATIONS.size() - 1));
        p.nation_id = nations[nation].id;
        p.nation_name = NATIONS[nation].name;
        p.nation_short_name = NATIONS[nation].short_name;
        p.nation_code = NATIONS[nation].code;
        p.nation_adjective = NATIONS[nation].adjective;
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
            p.club_reputation.reset();
        }

        // International record (always kept by the game, zero for most).
        bool capped = p.ca > 130 && chance(0.5);
        p.native_caps = static_cast<std::uint16_t>(capped ? integer(1, 90) : 0);
        p.native_intl_goals = static_cast<std::uint16_t>(capped ? integer(0, 30) : 0);
        p.native_u21_apps = static_cast<std::uint8_t>(chance(0.3) ? integer(1, 25) : 0);
        p.native_u21_goals = static_cast<std::uint8_t>(*p.native_u21_apps ? integer(0, 8) : 0);
        p.traits_mask = chance(0.5) ? rng() & 0xFFFF'FFFFull : 0;
        p.is_retiring = p.age > 34 && chance(0.3);

        // The contract: every free agent has none; players at a club have one with their terms.
        bool contracted = club != nullptr;
        if (contracted) {
            int start = integer(season - 4, season);
            int expiry = integer(season + 1, season + 5);
            int start_day = integer(1, 365);
            int expiry_day = integer(150, 200);
            p.native_contract_start = date(start, start_day);
            p.native_contract_expiry = date(expiry, expiry_day);
            p.native_contract_length = (expiry - start) * 365 + expiry_day - start_day;
            p.native_squad_number = static_cast<std::uint8_t>(integer(1, 99));
            p.native_sign_date = date(start, start_day);
            p.native_contract_type_code = static_cast<std::uint8_t>(integer(1, 4));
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
                p.future_transfer_club_id = p.club_id;
                p.future_transfer_date = p.loan_transfer_date;
            }
        }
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
        p.is_player_coach = coach;
        // The full-name string is written here so the record can carry its address.
        p.full_name_ptr = write_game_string(writer, *p.native_full);
        PersonLayout person;
        person.player = p;
        person.player.native_full.reset();
        person.class_pointer = coach ? coach_table : player_table;
        person.player_and_staff = coach;
        person.contract = contracted;
        person.club_object = club ? std::optional(club->object) : std::nullopt;
        person.nation_object = nations[nation].object;
        person.season_vote = season;
        std::uint64_t anchor = world.first_player_anchor + i * PLAYER_STRIDE;
        lay_out_person_at(writer, person, anchor);
        p.anchor_addr = anchor;
        world.players.push_back(std::move(p));
    }

    // Staff follow with indexes and uids of their own.
    for (std::size_t i = 0; i < options.staff; ++i) {
        auto index = static_cast<std::uint32_t>(first_index + n + i);
        auto uid = static_cast<std::uint32_t>(900000 + i * 11);
        std::string name = std::string(pick(FIRST_NAMES)) + " " + pick(SURNAMES);
        world.staff_anchors.push_back(lay_out_staff_person(
            builder, writer, staff_table, index, uid, static_cast<std::uint16_t>(integer(40, 170)), name));
    }
    world.image = builder.build();
    return world;
}

} // namespace tessary::testkit::synthetic
