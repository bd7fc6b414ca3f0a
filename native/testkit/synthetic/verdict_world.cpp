#include "synthetic/verdict_world.hpp"

#include <algorithm>
#include <utility>

#include "core/panic.hpp"
#include "synthetic/foundation_world.hpp"
#include "synthetic/world.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace verdict_world {

// The object linked to the person, at the person base + 0xf0.
constexpr std::uint64_t LINKED_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0xf0;
// The game's person table; a record names a person by his index in it.
constexpr std::uint64_t PERSON_TABLE_RVA = 0x5820778;
// A linked object's entry in the person table lies this far into it.
constexpr std::uint64_t LINKED_ENTRY = 0xc0;
// The first-team manager's list of records about club-team persons: a (begin, end) record at +0xf0 of the
// list at +0xbd8 of the area human + 0x388 points to (the manager's sub-object M - 0xb8).
constexpr std::uint64_t CLUB_TEAM_LIST = 0xbd8 + 0xf0;
// How old the records are, in days: well within the 89 days a record holds.
constexpr std::uint16_t RECORD_AGE = 10;
// The most entries the share adds to the person table.
constexpr std::size_t MAX_ADDED_ENTRIES = 64;
// A club id no club table holds: the record's club is a free agent's, none.
constexpr std::int32_t NO_CLUB_ID = -1;

// What sets a person apart on the walk into SCORE.
enum class Shape {
    NamesClub, // a first row of type 126 names the club: certain interest
    RuledOut,  // bit 2 of the sub-object's byte the anchor + 0x12: ruled out
    Walled,    // bit 0 of the sub-object's byte the anchor + 0x10: a wall the ports stop at
};
// The person base's rows (+0x58, the reader's trained statuses, which keeps rows of kinds 1 and 8 of types
// 72 and 70 only) above the anchor, and the sub-object's bytes the walk tests.
constexpr std::uint64_t ROWS_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x58;
constexpr std::uint64_t WALL_BYTE_ABOVE_ANCHOR = 0x10;
constexpr std::uint64_t RULED_OUT_BYTE_ABOVE_ANCHOR = 0x12;
constexpr std::uint8_t NAMING_ROW_TYPE = 126;

struct Planned {
    std::string what;
    Shape shape = Shape::NamesClub;
    std::uint8_t kind = 1;
    std::string verdict_class;
    std::string reason;
};

class VerdictWorld {
public:
    VerdictWorld(ImageBuilder& builder, GameWriter& writer, std::span<const reader::NativePlayer> players,
                 const std::set<std::uint32_t>& taken, G1StoredDate today, std::uint64_t managed_team)
        : builder_(builder), writer_(writer), base_(builder.module_base()), rvas_(reference_rvas()),
          players_(players), taken_(taken), today_(today), managed_team_(managed_team) {
        for (const auto& p : players)
            if (first_anchor_ == 0 || p.anchor_addr < first_anchor_) first_anchor_ = p.anchor_addr;
    }

    std::vector<VerdictCase> lay_out() {
        if (managed_team_ == 0) PANIC("the verdicts' share needs the human manager's current team");
        const std::uint64_t manager = builder_.read_u64(managed_team_ + 0x80);
        if (manager == 0) PANIC("the human manager's current team has no manager");
        area_ = builder_.read_u64(manager + 0x20 - 0xb8);
        club_ = builder_.read_u64(managed_team_ + 0x30);
        if (club_ == 0) PANIC("the human manager's current team has no club");
        if (area_ == 0) PANIC("the first-team manager has no record area");
        if (builder_.read_u64(area_ + CLUB_TEAM_LIST) != builder_.read_u64(area_ + CLUB_TEAM_LIST + 8))
            PANIC("the first-team manager keeps records already");
        if ((today_.day & 0x1ff) <= RECORD_AGE) PANIC("today is too early in the year for the records");
        for (const std::uint64_t entry : person_entries())
            above_id_ = std::max(above_id_, entry_id(entry));

        // The club's search context c is the staff share's, so the threshold is 4000 - 20 c. Each record of
        // kind 1 makes the club level 10 (10 + 3, + 2 where the club's +0x16a is not 1, capped), and Gate 1
        // lets each of them through (no list, rule or offer of the club stands in his way). The walk into
        // SCORE: he has a nation and no contract, so no current club, and with the flags 0 his sub-object's
        // bytes come first: bit 0 of the anchor + 0x10 is a wall the ports stop at (an ordinary refusal, and
        // no interpreter runs: the path is uncovered); bit 2 of the anchor + 0x12 rules him out (-100000,
        // below every threshold). Past the release and league checks a first row of type 126 naming the
        // club answers certain interest (100000, above every threshold) before the evaluators run.
        const Planned planned[] = {
            {"a free agent whose first row of type 126 names the club: certain interest", Shape::NamesClub, 1,
             "interested", ""},
            {"a free agent ruled out on the walk into SCORE", Shape::RuledOut, 1, "notInterested", ""},
            {"a free agent behind a wall the walk into SCORE stops at", Shape::Walled, 1, "unknown",
             "notCovered"},
            {"a free agent whose first row of type 126 names the club, of a record of kind 22",
             Shape::NamesClub, 22, "interested", ""},
        };
        for (const Planned& plan : planned)
            if (const reader::NativePlayer* p = pick()) lay_out_free_agent(*p, plan);
        add_persons_and_records();
        return std::move(cases_);
    }

private:
    std::uint8_t byte_at(std::uint64_t address) const {
        return static_cast<std::uint8_t>(builder_.read_u64(address));
    }

    // The first free agent not taken who fits: no player-coach and not the array's first, a uid above every
    // id of the person table, a birth date and a nation, no club and no contract, nothing linked to him yet.
    const reader::NativePlayer* pick() {
        for (const auto& p : players_) {
            if (p.is_player_coach || p.anchor_addr == first_anchor_ || taken_.contains(p.uid) ||
                mine_.contains(p.uid) || p.uid <= above_id_ || p.birth_month == 0 || p.club_id ||
                builder_.read_u64(p.anchor_addr + NATION_ABOVE_ANCHOR) == 0 ||
                builder_.read_u64(p.anchor_addr + CONTRACT_ABOVE_ANCHOR) != 0 ||
                builder_.read_u64(p.anchor_addr + LINKED_ABOVE_ANCHOR) != 0)
                continue;
            mine_.insert(p.uid);
            return &p;
        }
        return nullptr;
    }

    // The person table's alternative vector, which the game also searches by the id at +0xc of its entries
    // (ascending).
    std::vector<std::uint64_t> person_entries() const {
        const std::uint64_t table = builder_.read_u64(base_ + rvas_(PERSON_TABLE_RVA));
        if (table == 0) PANIC("the verdicts' share needs the person table at G 0x5820778");
        const std::uint64_t old = builder_.read_u64(table + 0x80);
        std::vector<std::uint64_t> entries;
        if (old != 0)
            for (std::uint64_t at = builder_.read_u64(old); at < builder_.read_u64(old + 8); at += 8)
                entries.push_back(builder_.read_u64(at));
        return entries;
    }
    std::uint32_t entry_id(std::uint64_t entry) const {
        return static_cast<std::uint32_t>(builder_.read_u64(entry + 0xc));
    }

    // Where the game's search by id over the table's ids ends: the index it finds, or -1. The earlier shares
    // leave the ids out of order (entries of id 0 follow theirs), so the entries added must keep every
    // earlier id where the search finds it.
    static std::int32_t search(const std::vector<std::uint32_t>& ids, std::uint32_t wanted) {
        std::int32_t low = 0;
        std::int32_t high = static_cast<std::int32_t>(ids.size()) - 1;
        while (low <= high) {
            const std::int32_t mid = (low + high) / 2;
            const std::uint32_t id = ids[static_cast<std::size_t>(mid)];
            if (id == wanted) return mid;
            if (id > wanted) {
                if (low >= mid) return -1;
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        return -1;
    }

    bool finds_earlier_ids(const std::vector<std::uint64_t>& entries, std::int32_t first) const {
        std::vector<std::uint32_t> ids;
        for (const std::uint64_t entry : entries)
            ids.push_back(entry_id(entry));
        for (std::int32_t i = 0; i < first; ++i) {
            const std::uint32_t id = ids[static_cast<std::size_t>(i)];
            if (id != 0 && search(ids, id) != i) return false;
        }
        return true;
    }

    // The persons' sub-objects (whose id is the player's uid), ascending by uid, then the linked objects
    // under ids above them join the person table; each manager record names a person and his linked object
    // by their indexes.
    void add_persons_and_records() {
        if (pending_.empty()) return;
        std::ranges::sort(pending_, {}, &Pending::uid);
        std::vector<std::uint64_t> entries = person_entries();
        const auto first = static_cast<std::int32_t>(entries.size());
        const auto count = static_cast<std::int32_t>(pending_.size());
        for (const Pending& person : pending_)
            entries.push_back(person.sub_object);
        const std::uint32_t last_uid = pending_.empty() ? 0 : pending_.back().uid;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = pending_[static_cast<std::size_t>(i)].linked + LINKED_ENTRY;
            writer_.write_u32(entry + 0xc, last_uid + 1 + static_cast<std::uint32_t>(i));
            entries.push_back(entry);
        }
        // Entries of rising ids above every other follow until the search finds every earlier id again.
        std::uint32_t next_id = last_uid + 1 + static_cast<std::uint32_t>(count);
        while (!finds_earlier_ids(entries, first)) {
            if (entries.size() >= static_cast<std::size_t>(first) + MAX_ADDED_ENTRIES)
                PANIC("no padding of the person table keeps its earlier ids found");
            const std::uint64_t padding = lay_out_object(writer_, 0x20);
            writer_.write_u32(padding + 0xc, next_id++);
            entries.push_back(padding);
        }
        const std::uint64_t table = builder_.read_u64(base_ + rvas_(PERSON_TABLE_RVA));
        writer_.write_u64(table + 0x80, lay_out_pointer_vector(writer_, entries));
        std::vector<std::uint64_t> records;
        for (std::int32_t i = 0; i < count; ++i)
            records.push_back(lay_out_g1_manager_record(
                writer_, {.linked_id = first + count + i,
                          .person_id = first + i,
                          .club_id = NO_CLUB_ID,
                          .date = {static_cast<std::uint16_t>(today_.day - RECORD_AGE), today_.year},
                          .kind = pending_[static_cast<std::size_t>(i)].kind}));
        const std::uint64_t slots = writer_.allocate(8 * std::max<std::size_t>(records.size(), 1));
        for (std::size_t i = 0; i < records.size(); ++i)
            writer_.write_u64(slots + 8 * i, records[i]);
        write_vector_bounds(writer_, area_ + CLUB_TEAM_LIST, slots, slots + 8 * records.size());
    }

    // The person on the player, an object linked to him, both in the person table, and the manager's record
    // of him: naming him, the linked object and no club, dated ten days back, of the plan's kind.
    void lay_out_free_agent(const reader::NativePlayer& p, const Planned& plan) {
        const std::uint64_t table =
            builder_.add_table(std::string(PLAYER_CLASS), PLAYER_PERSON_TABLE_OFFSET, CLASS_TABLE_SLOTS);
        const G1Person person = lay_out_g1_person_on_player(
            writer_, base_, rvas_,
            {.anchor = p.anchor_addr, .class_table = table, .table_offset = PLAYER_PERSON_TABLE_OFFSET});
        const std::uint64_t linked = lay_out_object(writer_, 0x100);
        writer_.write_u64(p.anchor_addr + LINKED_ABOVE_ANCHOR, linked);
        pending_.push_back({p.uid, person.sub_object, linked, plan.kind});
        switch (plan.shape) {
        case Shape::NamesClub:
            name_club(p);
            break;
        case Shape::RuledOut:
            set_bits(p.anchor_addr + RULED_OUT_BYTE_ABOVE_ANCHOR, 0x04);
            break;
        case Shape::Walled:
            set_bits(p.anchor_addr + WALL_BYTE_ABOVE_ANCHOR, 0x01);
            break;
        }
        cases_.push_back({plan.what, p.uid, plan.verdict_class, plan.reason});
    }

    void set_bits(std::uint64_t address, std::uint8_t bits) {
        if ((byte_at(address) & bits) != 0) PANIC("the person's byte holds the bits already");
        writer_.write_u8(address, byte_at(address) | bits);
    }

    // The person's rows gain a first row of kind 1 and type 126 whose target is the club; the rows he held
    // follow in their order. The vector's record is as long as the league check reads (its +0x4b 0).
    void name_club(const reader::NativePlayer& p) {
        const std::uint64_t old = builder_.read_u64(p.anchor_addr + ROWS_ABOVE_ANCHOR);
        std::vector<std::uint64_t> words;
        if (old != 0)
            for (std::uint64_t at = builder_.read_u64(old); at < builder_.read_u64(old + 8); at += 8)
                words.push_back(builder_.read_u64(at));
        const std::uint64_t rows = writer_.allocate(16 * (words.size() / 2 + 1));
        writer_.write_u64(rows, club_);
        writer_.write_u8(rows + 0xa, 1);
        writer_.write_u8(rows + 0xb, NAMING_ROW_TYPE);
        for (std::size_t i = 0; i < words.size(); ++i)
            writer_.write_u64(rows + 16 + 8 * i, words[i]);
        const std::uint64_t vector = writer_.allocate(0x50);
        write_vector_bounds(writer_, vector, rows, rows + 16 + 8 * words.size());
        writer_.write_u64(p.anchor_addr + ROWS_ABOVE_ANCHOR, vector);
    }

    ImageBuilder& builder_;
    GameWriter& writer_;
    std::uint64_t base_;
    BuildRvas rvas_;
    std::span<const reader::NativePlayer> players_;
    const std::set<std::uint32_t>& taken_;
    G1StoredDate today_;
    std::uint64_t managed_team_;
    std::uint64_t first_anchor_ = 0;
    std::uint64_t area_ = 0;
    std::uint64_t club_ = 0;
    std::set<std::uint32_t> mine_;
    struct Pending {
        std::uint32_t uid = 0;
        std::uint64_t sub_object = 0;
        std::uint64_t linked = 0;
        std::uint8_t kind = 0;
    };
    std::vector<Pending> pending_;
    std::uint32_t above_id_ = 0;
    std::vector<VerdictCase> cases_;
};

} // namespace verdict_world
} // namespace

std::vector<VerdictCase> lay_out_verdict_world(ImageBuilder& builder, GameWriter& writer,
                                               std::span<const reader::NativePlayer> players,
                                               const std::set<std::uint32_t>& taken, G1StoredDate today,
                                               std::uint64_t managed_team) {
    return verdict_world::VerdictWorld(builder, writer, players, taken, today, managed_team).lay_out();
}

} // namespace tessary::testkit::synthetic
