// The FM27 synthetic game running as a child process, read through the real process layer: the persons
// the world laid out on its players are found from the anchors a full read stores, through the class
// pointer below each anchor and its locator, and the dates, ages and contract kinds the world recorded
// for them are what the ported routines give on the running game; today's date is one date for the reader
// and the routines.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "interest27/native/club_link_chain.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rtti_cast.hpp"
#include "reader/full_read.hpp"
#include "reader/ingest/game_date.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_foundation_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27::native;
namespace synthetic = testkit::synthetic;
using synthetic::FoundationRoutine;

using running_world::PLAYERS;
using running_world::SEED;

// The game's mode bytes: the date mode (0: today lies at G 0x57ca3b8) and the competition mode.
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t COMPETITION_MODE = 0x581c353;

// The answer as the case records it: a value, the refusal's text, or neither.
struct Answer {
    std::optional<std::uint64_t> value;
    std::string refusal;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (answer.value) return out << "value " << *answer.value;
    if (answer.refusal.empty()) return out << "nothing";
    return out << "refusal \"" << answer.refusal << '"';
}
template <class T> Answer answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {static_cast<std::uint64_t>(*ported), {}};
}
Answer answer_of(const Ported<GameDate>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {std::uint64_t{ported->day} | std::uint64_t{ported->year} << 16, {}};
}

Answer run(FoundationRoutine routine, const std::vector<std::uint64_t>& a, const reader::MemorySource& memory,
           std::uint64_t base) {
    const auto u16 = [&](std::size_t i) { return static_cast<std::uint16_t>(a.at(i)); };
    switch (routine) {
    case FoundationRoutine::ReadGameToday:
        return answer_of(read_game_today(memory, base));
    case FoundationRoutine::ReadGameDate:
        return answer_of(read_game_date(memory, a.at(0)));
    case FoundationRoutine::ReadPersonDob:
        return answer_of(read_person_dob(memory, a.at(0), a.at(1) != 0));
    case FoundationRoutine::PersonAgeYears:
        return answer_of(person_age_years(memory, a.at(0), a.at(1) != 0, u16(2), u16(3)));
    case FoundationRoutine::PersonAge:
        return answer_of(person_age(memory, a.at(0), base, u16(1), u16(2)));
    case FoundationRoutine::WholeYearsBetween: {
        const auto years = whole_years_between(u16(0), u16(1), u16(2), u16(3));
        if (!years) return {};
        return {std::uint64_t{*years}, {}};
    }
    case FoundationRoutine::ContractVt88:
        return answer_of(contract_vt88(memory, base, a.at(0)));
    case FoundationRoutine::KnownClassCall:
        return answer_of(known_class_call(memory, a.at(0), base));
    case FoundationRoutine::DaysToToday:
        return answer_of(days_to_today(memory, base, a.at(0)));
    case FoundationRoutine::DaysSinceGameDate:
        return answer_of(days_since_game_date(memory, base, u16(0), u16(1)));
    case FoundationRoutine::ContractDate:
        return answer_of(contract_date(memory, base, a.at(0)));
    case FoundationRoutine::ContractDateUnset:
        return answer_of(contract_date_unset(memory, a.at(0)));
    case FoundationRoutine::ContractExpiryNear:
        return answer_of(contract_expiry_near(memory, base, a.at(0)));
    case FoundationRoutine::ClubLinkChain:
        return answer_of(club_link_chain(memory, base, a.at(0), a.at(1)));
    case FoundationRoutine::RttiDynamicCast:
        return answer_of(rtti_dynamic_cast(memory, base, a.at(0)));
    case FoundationRoutine::PersonMainContract:
        return answer_of(person_main_contract(memory, base, a.at(0)));
    case FoundationRoutine::PersonTeam:
        return answer_of(person_vcall_228(memory, a.at(0), base));
    case FoundationRoutine::PersonCompleteObject:
        return answer_of(person_vcall_680(memory, a.at(0), base));
    }
    return {};
}

// A person's parts as the game's memory gives them from a player's anchor alone: the class pointer below
// the anchor, its locator's offset of the table in the full object, and the full object's virtual bases.
struct FoundPerson {
    std::uint64_t person = 0;     // the full object
    std::uint64_t sub_object = 0; // the base at vbtable byte 4, past the vbptr
    std::uint64_t base = 0;       // the base at vbtable byte 8
};
Ported<FoundPerson> person_at(const reader::MemorySource& memory, std::uint64_t anchor) {
    const std::uint64_t table = TRY(read_u64(memory, anchor - 8, "class pointer"));
    const std::uint64_t locator = TRY(read_u64(memory, table - 8, "locator"));
    const std::uint32_t offset = TRY(read_u32(memory, locator + 4, "locator offset"));
    FoundPerson found;
    found.person = anchor - 8 - offset;
    found.sub_object = TRY(person_vbase4(memory, found.person));
    found.base = TRY(virtual_base(memory, found.person, 8, 8, "person vbtable"));
    return found;
}

// The case's arguments with its person's objects taken from what the game's memory gives for the anchor.
Ported<std::vector<std::uint64_t>> found_arguments(const synthetic::FoundationCase& c,
                                                   const reader::MemorySource& memory, std::uint64_t anchor) {
    const FoundPerson found = TRY(person_at(memory, anchor));
    std::vector<std::uint64_t> arguments = c.arguments;
    switch (c.routine) {
    case FoundationRoutine::PersonAge:
        arguments.at(0) = found.person;
        break;
    case FoundationRoutine::ReadPersonDob:
    case FoundationRoutine::PersonAgeYears:
    case FoundationRoutine::KnownClassCall:
    case FoundationRoutine::ClubLinkChain:
    case FoundationRoutine::RttiDynamicCast:
    case FoundationRoutine::PersonMainContract:
    case FoundationRoutine::PersonTeam:
    case FoundationRoutine::PersonCompleteObject:
        arguments.at(0) = found.sub_object;
        break;
    case FoundationRoutine::ReadGameDate:
    case FoundationRoutine::DaysToToday:
        // The birth date at the person base + 0x68, where the date readers of both families find it.
        arguments.at(0) = found.base + 0x68;
        break;
    case FoundationRoutine::ContractVt88:
    case FoundationRoutine::ContractDate:
    case FoundationRoutine::ContractDateUnset:
    case FoundationRoutine::ContractExpiryNear:
        arguments.at(0) = TRY(read_u64(memory, found.base + 0x88, "person contract"));
        break;
    case FoundationRoutine::ReadGameToday:
    case FoundationRoutine::WholeYearsBetween:
    case FoundationRoutine::DaysSinceGameDate:
        break;
    }
    return arguments;
}

// One running FM27 game, its full read and the same world built here, shared by the suite.
class FoundationRunningWorld : public running_world::RunningFm27World<FoundationRunningWorld> {
protected:
    static void SetUpTestSuite() {
        RunningFm27World::SetUpTestSuite();
        if (game_ == nullptr) return;
        const reader::ProcessMemory memory(game_->pid());
        read_ = new reader::NativeRead(reader::read_all(memory));
    }
    static void TearDownTestSuite() {
        delete read_;
        read_ = nullptr;
        RunningFm27World::TearDownTestSuite();
    }

    // The full read's player of that uid, or null.
    static const reader::NativePlayer* read_player(std::uint32_t uid) {
        auto found = std::ranges::find(read_->players, uid, &reader::NativePlayer::uid);
        return found == read_->players.end() ? nullptr : &*found;
    }

    static inline reader::NativeRead* read_ = nullptr;
};

TEST_F(FoundationRunningWorld, TodayIsOneDateForTheReaderAndTheRoutines) {
    const std::uint64_t base = world_->image.module_base;
    // The reader finds the date through the game's instruction, where the routines read it.
    EXPECT_EQ(reader::resolve_game_date(*memory_, base, synthetic::WORLD_SEASON_YEAR, false),
              world_->game_date_packed);
    auto module = reader::plugin_module_of_source(*memory_);
    ASSERT_TRUE(module.has_value());
    auto found = reader::scan_game_date(*memory_, synthetic::WORLD_SEASON_YEAR,
                                        reader::AddressWindow{module->base, module->size});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->packed, world_->game_date_packed);
    EXPECT_EQ(found->address, base + synthetic::FM27_TODAY_RVA);

    auto today = read_game_today(*memory_, base);
    ASSERT_TRUE(today.has_value()) << today.error();
    const auto day = static_cast<std::uint16_t>(world_->game_date_packed >> 8 & 0x1FF);
    EXPECT_EQ(today->day, synthetic::game_date_day_word(day));
    EXPECT_EQ(today->day & GAME_DAY_MASK, day);
    EXPECT_EQ(today->year, world_->game_date_packed >> 17);

    auto date_mode = read_u8(*memory_, base + DATE_MODE, "G 0x581c351");
    auto competition_mode = read_u8(*memory_, base + COMPETITION_MODE, "G 0x581c353");
    ASSERT_TRUE(date_mode.has_value() && competition_mode.has_value());
    EXPECT_EQ(*date_mode, 0);
    EXPECT_EQ(*competition_mode, 1);
}

// Every case of a person runs on the objects that the full read's anchor of his uid leads to, and these are
// the objects the world laid out: the person is the player the reader reads.
TEST_F(FoundationRunningWorld, EveryRecordedAnswerIsThePortsOnThePlayersOfAFullRead) {
    const std::uint64_t base = world_->image.module_base;
    for (auto routine : {FoundationRoutine::ReadGameToday, FoundationRoutine::ReadGameDate,
                         FoundationRoutine::ReadPersonDob, FoundationRoutine::PersonAgeYears,
                         FoundationRoutine::PersonAge, FoundationRoutine::WholeYearsBetween,
                         FoundationRoutine::ContractVt88, FoundationRoutine::KnownClassCall,
                         FoundationRoutine::DaysToToday, FoundationRoutine::DaysSinceGameDate,
                         FoundationRoutine::ContractDate, FoundationRoutine::ContractDateUnset,
                         FoundationRoutine::ContractExpiryNear, FoundationRoutine::ClubLinkChain,
                         FoundationRoutine::RttiDynamicCast, FoundationRoutine::PersonMainContract,
                         FoundationRoutine::PersonTeam, FoundationRoutine::PersonCompleteObject})
        EXPECT_TRUE(std::ranges::any_of(world_->foundation_cases, [&](const synthetic::FoundationCase& c) {
            return c.routine == routine && c.value;
        })) << synthetic::foundation_routine_name(routine);
    std::set<std::uint32_t> persons;
    for (const auto& c : world_->foundation_cases) {
        SCOPED_TRACE(std::string(synthetic::foundation_routine_name(c.routine)) + ": " + c.what);
        std::vector<std::uint64_t> arguments = c.arguments;
        if (c.uid != 0) {
            const reader::NativePlayer* player = read_player(c.uid);
            ASSERT_NE(player, nullptr) << "the full read holds the player " << c.uid;
            persons.insert(c.uid);
            auto found = found_arguments(c, *memory_, player->anchor_addr);
            ASSERT_TRUE(found.has_value()) << found.error();
            EXPECT_EQ(*found, c.arguments);
            arguments = std::move(*found);
            // The birth date the routines read is the one the reader read.
            if (c.routine == FoundationRoutine::ReadGameDate) {
                EXPECT_EQ(c.value,
                          std::uint64_t{player->birth_doy} | std::uint64_t{player->birth_year} << 16);
            }
            // The nation the person's slot 0x1c8 gives is the one the reader read.
            if (c.routine == FoundationRoutine::KnownClassCall && c.value) {
                auto id = read_u32(*memory_, *c.value + 0xc, "nation id");
                ASSERT_TRUE(id.has_value());
                EXPECT_EQ(*id, player->nation_id);
            }
        }
        EXPECT_EQ(run(c.routine, arguments, *memory_, base), (Answer{c.value, c.refusal}));
    }
    // Every role of the world found a player.
    EXPECT_EQ(persons.size(), 8u);
}

// The persons are the players of the world's own record: the full read gives them back as it gives every
// other player, their anchors where the world laid them.
TEST_F(FoundationRunningWorld, ThePersonsStayThePlayersTheReaderReads) {
    for (const auto& c : world_->foundation_cases) {
        if (c.uid == 0) continue;
        const reader::NativePlayer* player = read_player(c.uid);
        ASSERT_NE(player, nullptr);
        auto laid = std::ranges::find(world_->players, c.uid, &reader::NativePlayer::uid);
        ASSERT_NE(laid, world_->players.end());
        EXPECT_EQ(player->anchor_addr, laid->anchor_addr);
        // One object: the sub-object is the class pointer's place, and the reader's nation, birth date,
        // contract and loan slot are the person base's fields.
        auto found = person_at(*memory_, player->anchor_addr);
        ASSERT_TRUE(found.has_value()) << found.error();
        EXPECT_EQ(found->sub_object, player->anchor_addr - 8);
        EXPECT_EQ(found->base + 0x48, player->anchor_addr + 96);
        EXPECT_EQ(found->base + 0x68, player->anchor_addr + 128);
        EXPECT_EQ(found->base + 0x88, player->anchor_addr + 160);
        EXPECT_EQ(found->base + 0x90, player->anchor_addr + 168);
        // The team the person's slot 0x228 reads (the full object + 0x130) is the player's team below his
        // anchor.
        EXPECT_EQ(found->person + 0x130, player->anchor_addr - 0x160);
        EXPECT_EQ(player->birth_year, laid->birth_year);
        EXPECT_EQ(player->native_contract_expiry, laid->native_contract_expiry);
        EXPECT_EQ(player->nation_id, laid->nation_id);
    }
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(FoundationRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->foundation_cases) {
        SCOPED_TRACE(std::string(synthetic::foundation_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c.routine, c.arguments, *memory, world_->image.module_base),
                  (Answer{c.value, c.refusal}));
    }
}

} // namespace

} // namespace interest27_foundation_world_test
