#pragma once

#include <cstdint>
#include <functional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The interest evaluators' routines that walk a club's teams, a person's links and a person's team and
// competition, the league stage entry one of those walks calls back into, and the club nation finance
// test. Each runs its ported routine; a calling thread that has been handed an answer gets that answer
// instead. A case in which the game's routine returns the score before reading anything is answered as
// the game answers it, without asking.
namespace tessary::interest27::native {

// What the league stage entry gives for a team in its competition's current stage.
struct StageRecord {
    std::uint32_t first_id = 0xffffffff;
    std::uint32_t second_id = 0xffffffff;
    std::uint64_t entry = 0;
    std::int8_t position = -1;
    std::uint8_t kind = 0xff;
    std::int8_t target = -1;
    bool operator==(const StageRecord&) const = default;
};

// The league stage callable a walk is handed: (team, competition) -> the stage record. It is only called
// while the walk runs and never kept after it returns.
using StageCallback = std::function<Ported<StageRecord>(std::uint64_t team, std::uint64_t competition)>;

// (source, context) -> 0 or 1.
using ClubNationFinanceAnswer =
    std::function<Ported<std::uint8_t>(const reader::MemorySource&, const EvalContext&)>;
// (source, context, club level byte, league stage callable, score) -> the adjusted score.
using ClubTeamsObjectivesAnswer = std::function<Ported<std::int32_t>(
    const reader::MemorySource&, const EvalContext&, std::uint8_t club_level, const StageCallback& stage,
    std::int32_t score)>;
// (source, context, the candidate's current club, mode byte, score) -> the adjusted score.
using PersonLinksNationAnswer =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, const EvalContext&,
                                       std::uint64_t current_club, std::uint8_t mode, std::int32_t score)>;
// (source, context, club level byte, mode byte, score) -> the adjusted score.
using PersonTeamCompetitionAnswer =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, const EvalContext&,
                                       std::uint8_t club_level, std::uint8_t mode, std::int32_t score)>;
// (source, module base, day, year, team, competition) -> the stage record.
using LeagueStageAnswer = std::function<Ported<StageRecord>(
    const reader::MemorySource&, std::uint64_t module_base, std::uint16_t day, std::uint16_t year,
    std::uint64_t team, std::uint64_t competition)>;

// Whether the context's club counts for the context's person as the game's nation finance test decides
// (0 or 1): the club nation eligibility test, unless the thread has been handed an answer.
Ported<std::uint8_t> club_nation_finance(const reader::MemorySource& source, const EvalContext& context);

// The objective term of the club's teams; the score unchanged, nothing asked, when the club level byte is
// below 5 or the score below -100000.
Ported<std::int32_t> walk_club_teams_objectives(const reader::MemorySource& source,
                                                const EvalContext& context, std::uint8_t club_level,
                                                const StageCallback& stage, std::int32_t score);

// The term of the person's links and the current club's nation.
Ported<std::int32_t> walk_person_links_nation(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t current_club, std::uint8_t mode,
                                              std::int32_t score);

// The term of the person's team and competition; a score below -99999 comes back unchanged, nothing asked.
Ported<std::int32_t> eval_person_team_competition(const reader::MemorySource& source,
                                                  const EvalContext& context, std::uint8_t club_level,
                                                  std::uint8_t mode, std::int32_t score);

// The stage record of `team` in the current league stage of `competition`.
Ported<StageRecord> league_stage_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint16_t day, std::uint16_t year, std::uint64_t team,
                                       std::uint64_t competition);

// Each makes its routine on the calling thread give what `answer` gives, for as long as it lives; the
// previous answer (or the refusal) is back when the scope is left. Create and destroy them on one thread.
class ScopedClubNationFinance {
public:
    explicit ScopedClubNationFinance(ClubNationFinanceAnswer answer);
    ~ScopedClubNationFinance();
    ScopedClubNationFinance(const ScopedClubNationFinance&) = delete;
    ScopedClubNationFinance& operator=(const ScopedClubNationFinance&) = delete;

private:
    ClubNationFinanceAnswer previous_;
};

class ScopedClubTeamsObjectives {
public:
    explicit ScopedClubTeamsObjectives(ClubTeamsObjectivesAnswer answer);
    ~ScopedClubTeamsObjectives();
    ScopedClubTeamsObjectives(const ScopedClubTeamsObjectives&) = delete;
    ScopedClubTeamsObjectives& operator=(const ScopedClubTeamsObjectives&) = delete;

private:
    ClubTeamsObjectivesAnswer previous_;
};

class ScopedPersonLinksNation {
public:
    explicit ScopedPersonLinksNation(PersonLinksNationAnswer answer);
    ~ScopedPersonLinksNation();
    ScopedPersonLinksNation(const ScopedPersonLinksNation&) = delete;
    ScopedPersonLinksNation& operator=(const ScopedPersonLinksNation&) = delete;

private:
    PersonLinksNationAnswer previous_;
};

class ScopedPersonTeamCompetition {
public:
    explicit ScopedPersonTeamCompetition(PersonTeamCompetitionAnswer answer);
    ~ScopedPersonTeamCompetition();
    ScopedPersonTeamCompetition(const ScopedPersonTeamCompetition&) = delete;
    ScopedPersonTeamCompetition& operator=(const ScopedPersonTeamCompetition&) = delete;

private:
    PersonTeamCompetitionAnswer previous_;
};

class ScopedLeagueStageEntry {
public:
    explicit ScopedLeagueStageEntry(LeagueStageAnswer answer);
    ~ScopedLeagueStageEntry();
    ScopedLeagueStageEntry(const ScopedLeagueStageEntry&) = delete;
    ScopedLeagueStageEntry& operator=(const ScopedLeagueStageEntry&) = delete;

private:
    LeagueStageAnswer previous_;
};

} // namespace tessary::interest27::native
