/*
 * Works out the rater's mode hint and a club's level value from game memory, and provides the
 * callable through which evaluators ask for a team's SCORE. The hint follows the rater's club job
 * to a team, its club and the club's record and judges three bytes of that record; where the chain
 * breaks off, it falls back to the rater's attribute list. The callable turns an evaluation
 * context and a team into a ScoreContext and goes through the score cache. Failed reads and job
 * classes not handled here come back as refusals.
 */
#include "interest27/native/rater_table.hpp"

#include "core/result.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/score_entry.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace rater_table {

// Shared by a rater without a job and by the job classes KIND_2_JOB and KIND_3_JOB, which all
// refuse with this label.
constexpr Refusal STAFF_PATH{"0x1829db0: staff vt+0x228/vt+0x3f0 path not transcribed"};

// The job classes, by their slot 0x88.
constexpr std::uint64_t CLUB_JOB = 0x319a50;
constexpr std::uint64_t KIND_2_JOB = 0xc29f40;
constexpr std::uint64_t KIND_3_JOB = 0x38b3f50;

// The nation whose clubs may leave the hint at 3 through their object at +0x150.
constexpr std::uint32_t NATION_133 = 133;

// The attributes the hint looks at.
constexpr std::uint8_t ATTRIBUTE_93 = 93;
constexpr std::uint8_t ATTRIBUTE_4 = 4;
constexpr std::uint8_t ATTRIBUTE_2 = 2;
// An attribute list spans at most this many bytes.
constexpr std::uint64_t MAX_ATTRIBUTE_BYTES = 200'000;

constexpr std::uint8_t HINT_1 = 1;
constexpr std::uint8_t HINT_2 = 2;
constexpr std::uint8_t HINT_3 = 3;

// The byte is taken as signed: 0xff reads as -1 and so falls below the thresholds in club_hint.
Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    const std::uint8_t value = TRY(read_u8(source, address, label));
    return static_cast<std::int8_t>(value);
}

// The hint from the club's record X, or 3 for a club of nation 133 whose object at +0x150 says so.
Ported<std::uint8_t> club_hint(const reader::MemorySource& source, std::uint64_t club, std::uint64_t record) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "club +0xd8"));
    // The object at +0x150 is read for nation 133 alone, and a byte other than 1 in it falls
    // through to the record's values.
    if (nation != 0 && TRY(read_u32(source, nation + 0xc, "nation id")) == NATION_133) {
        const std::uint64_t object = TRY(read_u64(source, club + 0x150, "club +0x150"));
        if (object != 0 && TRY(read_u8(source, object + 0x34, "club+0x150 +0x34")) == 1) return HINT_3;
    }
    const std::int8_t u = TRY(read_i8(source, record + 0x1e1, "club+0x108 +0x1e1"));
    const std::int8_t t = TRY(read_i8(source, record + 0x1e3, "club+0x108 +0x1e3"));
    const std::int8_t f = TRY(read_i8(source, record + 0x1e4, "club+0x108 +0x1e4"));
    // The tests run from the strictest down. u = 16, t = 9, f = 15 gives 1; u = 18, t = 12, f = 3
    // misses the first test but gives 2; u = 10 gives 3 whatever t and f are.
    if (u >= 15 && (t >= 15 || f >= 15)) return HINT_1;
    if (u <= 10) return HINT_3;
    if (f >= 11 || t >= 11) return HINT_2;
    return HINT_3;
}

// The value of the first entry with the id in the list of 2-byte entries (id, value), 0 when none has it.
Ported<std::uint8_t> listed_attribute(const reader::MemorySource& source, const GameVector& list,
                                      std::uint8_t id) {
    for (std::uint64_t i = 0; i < list.count; ++i) {
        const std::uint64_t entry = list.begin + 2 * i;
        if (TRY(read_u8(source, entry, "attr id")) == id) return read_u8(source, entry + 1, "attr value");
    }
    // An absent id counts as 0 rather than refusing, so it fails each lower bound in
    // attribute_hint.
    return std::uint8_t{0};
}

// The hint from the rater's attributes 93, 4 and 2.
Ported<std::uint8_t> attribute_hint(const reader::MemorySource& source, std::uint64_t rater) {
    const std::uint64_t record = TRY(read_u64(source, rater + 0xa8, "rater +0xa8"));
    if (record == 0) return HINT_3;
    const std::uint64_t begin = TRY(read_u64(source, record, "attr list begin"));
    const std::uint64_t end = TRY(read_u64(source, record + 8, "attr list end"));
    // The order of the bounds is tested first because the unsigned difference would wrap. An odd
    // length would leave half an entry at the end of the list.
    if (end < begin || end - begin > MAX_ATTRIBUTE_BYTES || (end - begin) % 2 != 0)
        return refuse("attr list bounds");
    if (end == begin) return HINT_3;
    const GameVector list{begin, (end - begin) / 2};
    const std::uint8_t a93 = TRY(listed_attribute(source, list, ATTRIBUTE_93));
    const std::uint8_t a4 = TRY(listed_attribute(source, list, ATTRIBUTE_4));
    const std::uint8_t a2 = TRY(listed_attribute(source, list, ATTRIBUTE_2));
    // a93 = 12, a4 = 15, a2 = 15 gives 1. Below that, a93 up to 10 needs both a2 and a4 at 11 or
    // more for a 2, while from a93 = 11 on a2 alone decides between 2 and 3.
    if ((a93 >= 15 || a4 >= 15) && a2 >= 15) return HINT_1;
    if (a93 <= 10) return a2 >= 11 && a4 >= 11 ? HINT_2 : HINT_3;
    return a2 >= 11 ? HINT_2 : HINT_3;
}

} // namespace rater_table
} // namespace

Ported<std::uint8_t> rater_mode_hint(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t rater) {
    using namespace rater_table;
    const std::uint64_t vbtable = TRY(read_u64(source, rater, "rater vbtable"));
    const auto displacement =
        static_cast<std::int32_t>(TRY(read_u32(source, vbtable + 8, "rater vbtable[8]")));
    // The displacement is signed, so it is widened through 64 bits before the unsigned addition; a
    // negative one then moves the address down.
    const std::uint64_t job = TRY(
        read_u64(source, rater + static_cast<std::uint64_t>(std::int64_t{displacement}) + 0x80, "rater job"));
    if (job == 0) return refuse(STAFF_PATH);
    // The function found in slot 0x88 identifies the job's class. It is settled before the team at
    // +0x18 is read, since that offset is relied on for CLUB_JOB alone.
    const std::uint64_t kind = TRY(virtual_target(source, job, 0x88, module_base, "contract vt+0x88"));
    if (kind == KIND_2_JOB || kind == KIND_3_JOB) return refuse(STAFF_PATH);
    if (kind != CLUB_JOB) return refuse("contract vt+0x88: untranscribed class");

    const std::uint64_t team = TRY(read_u64(source, job + 0x18, "job +0x18"));
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0) {
        const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
        if (club != 0) {
            const std::uint64_t record = TRY(read_u64(source, club + 0x108, "club +0x108"));
            if (record != 0) return club_hint(source, club, record);
        }
    }
    return attribute_hint(source, rater);
}

Ported<std::int32_t> club_level_stamp(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t person, std::uint8_t level) {
    // The two guards give no value that is used here; they run first so that their refusals stop
    // the stamp before a level is read. The second applies only when a person is given.
    TRY_VOID(club_level_date_mode(source, module_base));
    if (person != 0) TRY_VOID(club_level_block_guard(source, club));
    const std::int32_t club_level = TRY(club_idn_record_level(source, club, "0x10e45b0 (level stamp null)"));
    return club_level_case(source, module_base, club, level, club_level);
}

TeamScoreClosure::TeamScoreClosure(const reader::MemorySource& source, const EvalContext& context,
                                   const RaterOps& ops)
    : source_(&source), context_(&context), ops_(&ops) {}

Ported<std::uint8_t> TeamScoreClosure::operator()(std::uint64_t team) const {
    // The rater stays 0 and the option bytes keep their defaults, so the score is asked for
    // without a given rater.
    const ScoreContext score{.person = context_->person, .team = team};
    return score_cache_lookup(*source_, context_->module_base, context_->day, context_->year, score,
                              SCORE_CACHE_CHECK, *ops_);
}

TeamScoreClosure team_score_closure(const reader::MemorySource& source, const EvalContext& context) {
    // The production table is a static, so only the source and the context limit how long the
    // closure may be used.
    return TeamScoreClosure(source, context, production_rater_ops());
}

} // namespace tessary::interest27::native
