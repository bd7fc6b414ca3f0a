/*
 * Answers three separate questions from the game's memory: whether two clubs are tied, which way a
 * switch goes for an id, and how a tree of objects is dated. For the first, club_links_entry moves
 * both clubs up to their parents where they have one and then scans a single link vector. For the
 * dates, object_children_walk and object_first_child both descend through first children, but they
 * read different fields and stop on different conditions. stage_dates_before visits the whole tree
 * and asks object_children_walk about each object once its children have passed. Branches that are
 * not ported and chains beyond a limit end in a refusal, not in a guessed answer.
 */
#include "interest27/native/club_links.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace club_links {

constexpr std::uint8_t CLUB_NO_PARENT_BIT = 0x10;
constexpr std::int16_t PLACEHOLDER_MARKER = -6;

bool is_parent_link_type(std::uint8_t type) {
    return (type >= 4 && type <= 8) || type == 20;
}

bool is_unset(std::uint32_t date) {
    return is_unset_date(game_date_day(date), game_date_year(date));
}

// The target club of the club's parent link, 0 when the club has none or its flag says not to follow it.
Ported<std::uint64_t> parent_target(const reader::MemorySource& source, std::uint64_t club) {
    // The flag is tested before the links are read. A result of 0 covers a set flag, a missing
    // link and a link whose object is 0, and club_links_entry treats these alike.
    const std::uint8_t flags = TRY(read_u8(source, club + 0x163, "club +0x163"));
    if ((flags & CLUB_NO_PARENT_BIT) != 0) return std::uint64_t{0};
    const std::optional<std::uint64_t> link = TRY(club_parent_link(source, club));
    if (!link) return std::uint64_t{0};
    return read_u64(source, *link, "club link object");
}

// The word is read unsigned and then cast, so a stored 0xfffa compares equal to the marker -6.
Ported<std::int16_t> marker(const reader::MemorySource& source, std::uint64_t object) {
    const std::uint16_t word = TRY(read_u16(source, object + 0x39e, "obj +0x39e"));
    return static_cast<std::int16_t>(word);
}

// A date that ends the children walk at `object` before its children: its season record's, or the unset
// date for a placeholder.
Ported<std::optional<std::uint32_t>> season_or_placeholder(const reader::MemorySource& source,
                                                           std::uint64_t object) {
    // The season record wins over the marker: a placeholder that has a record yields the record's
    // date, not the unset one.
    const std::uint64_t season = TRY(read_u64(source, object + 0x4f8, "obj +0x4f8"));
    if (season != 0)
        return std::optional<std::uint32_t>(TRY(read_u32(source, season + 0x78, "+0x4f8 +0x78")));
    if (TRY(marker(source, object)) == PLACEHOLDER_MARKER)
        return std::optional<std::uint32_t>(UNSET_GAME_DATE);
    return std::optional<std::uint32_t>{};
}

} // namespace club_links
} // namespace

Ported<std::optional<std::uint64_t>> club_parent_link(const reader::MemorySource& source,
                                                      std::uint64_t club) {
    const GameVector links = TRY(read_vector(source, club + 0x118, 8, "club links"));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        // In a parent link the club itself stands at +0x8 and its parent at +0x0, so a link owned
        // by another club would point the wrong way. What is returned is the address of the link;
        // the caller reads the parent from it.
        if (TRY(read_u64(source, link + 0x8, "club link owner")) != club) continue;
        if (club_links::is_parent_link_type(TRY(read_u8(source, link + 0x30, "club link type"))))
            return std::optional<std::uint64_t>(link);
    }
    return std::optional<std::uint64_t>{};
}

Ported<bool> club_links_entry(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b) {
    // Ruling out b == 0 here also keeps the comparison with `f` below sound, since `f` is 0 for a
    // club without a parent.
    if (b == 0 || a == b) return false;
    const std::uint64_t f = TRY(club_links::parent_target(source, a));
    if (b == f) return true;
    const std::uint64_t h = TRY(club_links::parent_target(source, b));
    // The test for 0 keeps two clubs without parents from counting as tied through f == h == 0.
    // Two clubs that share parent P do give true here.
    if (h != 0) {
        if (a == h || f == h) return true;
        b = h;
    }
    // From here on the question is put to the parents: `x` is a's parent, or a itself without one,
    // and b was replaced in the same way above.
    const std::uint64_t x = f != 0 ? f : a;
    if (b == x) return false;
    const GameVector links = TRY(read_vector(source, x + 0x118, 8, "club links"));
    for (std::uint64_t i = 0; i < links.count; ++i) {
        const std::uint64_t link = TRY(read_u64(source, links.begin + 8 * i, "club link"));
        const std::uint8_t type = TRY(read_u8(source, link + 0x30, "club link type"));
        if (type == 17 || type == 24) continue;
        if ((TRY(read_u8(source, link + 0x15, "club link +0x15")) & 0x20) != 0) continue;
        const std::uint32_t w = TRY(read_u32(source, link + 0x1c, "club link +0x1c"));
        if ((w & (1U << 30)) != 0) continue;
        // The first remaining link that has b at either end settles the answer through bit 1 of
        // its word at +0x1c. If that bit is clear the result is false, even when a later link to b
        // has it set.
        if (TRY(read_u64(source, link + 0x0, "club link +0")) == b ||
            TRY(read_u64(source, link + 0x8, "club link +8")) == b)
            return (w & 0x2U) != 0;
    }
    return false;
}

Ported<bool> jump_table_target(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint16_t id) {
    // The subtraction wraps in 16 bits, so one comparison covers both ends of the range: id 591
    // gives 0, id 794 gives 203, and id 590 gives 65535, which is out of range.
    const auto index = static_cast<std::uint16_t>(id - CLUB_SWITCH_FIRST_ID);
    if (index >= CLUB_SWITCH_ENTRIES) return false;
    const std::uint64_t table = to_build_rva(CLUB_SWITCH_TABLE_RVA);
    const std::uint32_t entry =
        TRY(read_u32(source, module_base + table + 4 * std::uint64_t{index}, "jump table 0x4dd9d70"));
    // Entries are signed distances from the start of the table. The known targets lie below it, so
    // the entry has to be sign-extended: without any address mapping, 0x109f333 is stored as
    // -0x3d3aa3d.
    const auto displacement =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(entry)));
    // The sum is an address in the running build and is mapped back because the two known targets
    // are reference addresses.
    const std::uint64_t target = to_reference_rva(table + displacement);
    if (target == CLUB_SWITCH_TRUE_TARGET) return true;
    if (target == CLUB_SWITCH_FALSE_TARGET) return false;
    return refuse("0x109f310 jump table target");
}

Ported<std::optional<std::uint32_t>> object_children_walk(const reader::MemorySource& source,
                                                          std::uint64_t object) {
    if (const std::optional<std::uint32_t> early = TRY(club_links::season_or_placeholder(source, object)))
        return early;
    std::uint64_t begin = TRY(read_u64(source, object + 0xc0, "obj children begin"));
    std::uint64_t end = TRY(read_u64(source, object + 0xc8, "obj children end"));
    for (int descents = 0; begin != end; ++descents) {
        // Bounds a chain that leads back into itself: 64 descents are made and a further one is
        // refused. After the loop, `object` is the childless object reached, and the reads below
        // concern that one.
        if (descents == MAX_CHILD_DESCENTS) return refuse("0x1256f50 child chain too deep");
        object = TRY(read_u64(source, begin, "first child"));
        if (const std::optional<std::uint32_t> early = TRY(club_links::season_or_placeholder(source, object)))
            return early;
        begin = TRY(read_u64(source, object + 0xc0, "obj children begin"));
        end = TRY(read_u64(source, object + 0xc8, "obj children end"));
    }
    // The value is dropped; the read matters only in that its failure ends the walk here.
    TRY_VOID(read_u64(source, object + 0x120, "obj +0x120"));
    const std::uint16_t a = TRY(read_u16(source, object + 0x7d4, "obj +0x7d4"));
    const std::uint16_t b = TRY(read_u16(source, object + 0x398, "obj +0x398"));
    // The date stored at +0x7d0 is used only while the word behind it equals the one at +0x398.
    if (a != b) return refuse("0x1256f50 @0x12571b8 not ported");
    // The words at +0x7d2 and +0x7d0 are the year and day halves of the date read whole below. An
    // unset date is refused if the range at +0x1c0 is not empty, and otherwise gives none.
    if (TRY(read_u16(source, object + 0x7d2, "obj +0x7d2")) == UNSET_DATE_YEAR) {
        const std::uint64_t p = TRY(read_u64(source, object + 0x1c0, "obj +0x1c0"));
        const std::uint64_t q = TRY(read_u64(source, object + 0x1c8, "obj +0x1c8"));
        if (p != q && (TRY(read_u16(source, object + 0x7d0, "obj +0x7d0")) & GAME_DAY_MASK) == 1)
            return refuse("0x1256f50 @0x12571b8 not ported");
    }
    const std::uint32_t date = TRY(read_u32(source, object + 0x7d0, "obj +0x7d0"));
    if (club_links::is_unset(date)) return std::optional<std::uint32_t>{};
    return std::optional<std::uint32_t>(date);
}

Ported<std::uint32_t> object_first_child(const reader::MemorySource& source, std::uint64_t object) {
    // Here the marker is tested before the season record, the reverse of season_or_placeholder. A
    // placeholder with a record thus gives the unset date here and the record's date there.
    if (TRY(club_links::marker(source, object)) == club_links::PLACEHOLDER_MARKER) return UNSET_GAME_DATE;
    for (int rounds = 0;; ++rounds) {
        if (rounds == MAX_CHILD_DESCENTS) return refuse("0x126bd20 child chain too deep");
        const std::uint64_t season = TRY(read_u64(source, object + 0x4f8, "obj +0x4f8"));
        if (season != 0) return read_u32(source, season + 0x7c, "+0x4f8 +0x7c");
        const std::uint64_t begin = TRY(read_u64(source, object + 0xc0, "obj children begin"));
        const std::uint64_t end = TRY(read_u64(source, object + 0xc8, "obj children end"));
        // A non-zero byte at +0x4a2 stops the descent even though there are children, and the date
        // is then taken from this object.
        if (begin == end || TRY(read_u8(source, object + 0x4a2, "obj +0x4a2")) != 0) break;
        const std::uint64_t child = TRY(read_u64(source, begin, "first child"));
        if (TRY(club_links::marker(source, child)) == club_links::PLACEHOLDER_MARKER) return UNSET_GAME_DATE;
        object = child;
    }
    const std::uint16_t a = TRY(read_u16(source, object + 0x7da, "obj +0x7da"));
    const std::uint16_t b = TRY(read_u16(source, object + 0x398, "obj +0x398"));
    // The same checks as at the end of object_children_walk, on a second stored date six bytes
    // further on. An unset date that passes them is returned as it is, since this function has no
    // way to say none.
    if (a != b) return refuse("0x126bd20 @0x126bed0 (sub-stage recompute) not ported");
    if (TRY(read_u16(source, object + 0x7d8, "obj +0x7d8")) == UNSET_DATE_YEAR) {
        const std::uint64_t p = TRY(read_u64(source, object + 0x1c0, "obj +0x1c0"));
        const std::uint64_t q = TRY(read_u64(source, object + 0x1c8, "obj +0x1c8"));
        if (p != q && (TRY(read_u16(source, object + 0x7d6, "obj +0x7d6")) & GAME_DAY_MASK) == 1)
            return refuse("0x126bd20 @0x126bed0 (sub-stage recompute) not ported");
    }
    return read_u32(source, object + 0x7d6, "obj +0x7d6");
}

Ported<bool> stage_dates_before(const reader::MemorySource& source, std::uint64_t object, std::uint16_t day,
                                std::uint16_t year, int depth) {
    // Depths 0 to 32 are worked through, so a tree may have 33 levels.
    if (depth > MAX_STAGE_DEPTH) return refuse("0x1342e30 recursion too deep");
    // The children are re-read on every round: a child's answer is taken from the vector as it is then.
    for (std::uint64_t i = 0;; ++i) {
        const std::uint64_t begin = TRY(read_u64(source, object + 0xc0, "obj children begin"));
        const std::uint64_t end = TRY(read_u64(source, object + 0xc8, "obj children end"));
        // Checked before dividing: with `end` below `begin` the unsigned difference would wrap to
        // a huge count.
        if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_VECTOR_ELEMENTS)
            return refuse("obj children end");
        if (i >= (end - begin) / 8) break;
        const std::uint64_t child = TRY(read_u64(source, begin + 8 * i, "child"));
        if (!TRY(stage_dates_before(source, child, day, year, depth + 1))) return false;
    }
    const std::optional<std::uint32_t> date = TRY(object_children_walk(source, object));
    // An object without a date fails the whole tree, while a placeholder passes for any later year
    // because its date is day 1 of 1900.
    if (!date) return false;
    // Different years decide alone; the days count only within the same year, and equality passes.
    // Against an object dated day 200 of 2025, (200, 2025) passes, (199, 2025) fails and (1, 2026)
    // passes.
    if (game_date_year(*date) != year) return game_date_year(*date) < year;
    return (day & GAME_DAY_MASK) >= (game_date_day(*date) & GAME_DAY_MASK);
}

} // namespace tessary::interest27::native
