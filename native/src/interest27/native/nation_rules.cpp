/*
 * Finds the address of the rules object for a kind in a nation by following pointers through the
 * game's memory. Both lookups end the same way: the slot in the nation's +0xf0 +0x60 table, then
 * the slot in the default table. They differ in what comes first: the nation's own +0x120 table,
 * or an item of the rules list picked by nation_club_flag. Along the way 0 means that a source has
 * nothing and the next one is tried, while a refusal ends the whole lookup.
 */
#include "interest27/native/nation_rules.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace nation_rules {

// Addresses here are relative to the module in the reference build, so each one read from memory
// goes through to_build_rva before module_base is added.
constexpr std::uint64_t DEFAULT_RULES_TABLE = 0x58262c0;
constexpr std::uint64_t NATION_TABLES_ON = 0x5820e20;
constexpr std::uint64_t FLAG_JUMP_TABLE = 0x4ed8fd4;
// The targets are compared, not read: id_gives_false converts the address it computes back to the
// reference build first.
constexpr std::uint64_t FALSE_TARGET = 0x1f4b0e7;
constexpr std::uint64_t GO_ON_TARGETS[] = {0x1f4b04d, 0x1f4b0d0, 0x1f4b0f7, 0x1f4b174};
// The limit is in bytes, so it allows 100,000 pointers of 8 bytes.
constexpr std::uint64_t RULES_LIST_LIMIT = 800'000;
// The flag is 0 or 1, so an item matches with type 11 when the flag is false and type 10 when it
// is true (10 ^ 1 = 11).
constexpr std::uint8_t MATCHING_TYPE_XOR = 0x0b;

struct SlotLabels {
    Refusal slot, e0, rules;
};

// Slots are 8 bytes each from +0x38, so kind 3 is read at table +0x50. A null entry or holder
// gives 0, but the table itself is not tested: callers pass a non-null one. The kind has no upper
// bound here either.
Ported<std::uint64_t> slot_of(const reader::MemorySource& source, std::uint8_t kind, std::uint64_t table,
                              const SlotLabels& labels) {
    const std::uint64_t entry = TRY(read_u64(source, table + 0x38 + 8ULL * kind, labels.slot));
    if (entry == 0) return 0;
    const std::uint64_t holder = TRY(read_u64(source, entry + 0x1e0, labels.e0));
    if (holder == 0) return 0;
    return read_u64(source, holder + 0x78, labels.rules);
}

Ported<std::uint64_t> default_rules(const reader::MemorySource& source, std::uint64_t defaults,
                                    std::uint8_t kind) {
    // The default table holds the rules pointers directly, without the +0x1e0 and +0x78 steps of
    // slot_of. Kind 2 is read at +0x160, and a null slot comes back as 0.
    return read_u64(source, defaults + 0x150 + 8ULL * kind, "G 0x58262c0 default rules");
}

// The rules of the nation's +0xf0 +0x60 table, or 0.
template <class Slot>
Ported<std::uint64_t> fallback_table_rules(const reader::MemorySource& source, std::uint64_t nation,
                                           std::uint8_t kind, Slot slot) {
    const std::uint64_t b = TRY(read_u64(source, nation + 0xf0, "nation +0xf0"));
    if (b == 0) return 0;
    const std::uint64_t c = TRY(read_u64(source, b + 0x60, "nation +0xf0 +0x60"));
    if (c == 0) return 0;
    return slot(source, kind, c);
}

// Whether the id's case of the game's switch gives false at once (false: the routine goes on).
Ported<bool> id_gives_false(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t id) {
    // Above 1648 two ids are decided by value alone; only 764 to 791 go through the jump table,
    // and every other id goes on.
    if (id > 1648) return id == 1652 || id == 1657;
    if (id < 764 || id > 791) return false;
    const std::uint64_t table_rva = to_build_rva(FLAG_JUMP_TABLE);
    // Entries are signed 32-bit offsets from the start of the table, one per id: id 771 is the
    // eighth, at table +28.
    const auto entry = static_cast<std::int32_t>(
        TRY(read_u32(source, module_base + table_rva + 4ULL * static_cast<std::uint64_t>(id - 764),
                     "G 0x4ed8fd4 jump table")));
    // Widening through int64 keeps the sign, so a negative entry moves the target below the table.
    // In the reference build FALSE_TARGET corresponds to the entry -0x2f8deed.
    const std::uint64_t target =
        to_reference_rva(table_rva + static_cast<std::uint64_t>(std::int64_t{entry}));
    if (target == FALSE_TARGET) return true;
    for (std::uint64_t known : GO_ON_TARGETS)
        if (target == known) return false;
    // A target outside the known set refuses, because neither answer could be justified for it.
    return refuse("0x1f4b020: unknown jump-table target");
}

} // namespace nation_rules
} // namespace

Ported<std::uint64_t> rules_slot(const reader::MemorySource& source, std::uint8_t kind, std::uint64_t table) {
    return nation_rules::slot_of(source, kind, table,
                                 {"nation rules", "nation rules +0x1e0", "nation rules +0x78"});
}

Ported<std::uint64_t> rules_item_slot(const reader::MemorySource& source, std::uint8_t kind,
                                      std::uint64_t table) {
    return nation_rules::slot_of(source, kind, table,
                                 {"rules item", "rules item +0x1e0", "rules item +0x78"});
}

Ported<std::uint64_t> nation_default_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t nation, std::uint8_t kind) {
    using namespace nation_rules;
    // Read before anything else, so a failed read refuses even when the nation's own rules would
    // have been found.
    const std::uint64_t defaults =
        TRY(read_u64(source, module_base + to_build_rva(DEFAULT_RULES_TABLE), "G 0x58262c0"));
    if (nation == 0) return default_rules(source, defaults, kind);
    const std::uint8_t tables_on =
        TRY(read_u8(source, module_base + to_build_rva(NATION_TABLES_ON), "G 0x5820e20"));
    // Only the exact value 1 opens the nation's own table; any other value goes straight to the
    // +0xf0 table.
    if (tables_on == 1) {
        const std::uint64_t own = TRY(read_u64(source, nation + 0x120, "nation +0x120"));
        if (own == 0) return refuse("0x1867ba0 @0x1867bfd (0x1f4b020) not executed");
        const std::uint64_t rules = TRY(rules_slot(source, kind, own));
        if (rules != 0) return rules;
    }
    const std::uint64_t rules = TRY(fallback_table_rules(source, nation, kind, rules_slot));
    if (rules != 0) return rules;
    return default_rules(source, defaults, kind);
}

Ported<std::uint64_t> nation_club_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t nation, std::uint8_t kind) {
    using namespace nation_rules;
    const std::uint64_t global = module_base + to_build_rva(DEFAULT_RULES_TABLE);
    const std::uint64_t defaults = TRY(read_u64(source, global, "G 0x58262c0"));
    // The nation is used without a null test, unlike in nation_default_rules, so callers must pass
    // a non-null one.
    const std::uint64_t club = TRY(read_u64(source, nation + 0x108, "nation +0x108"));
    if (club == 0) return refuse("0x1867c0a: null nation +0x108 (the game faults)");
    // This kind belongs to the club entry and serves only nation_club_flag; the caller's kind
    // selects the rules slot further down.
    const std::uint8_t club_kind = TRY(read_u8(source, club + 0xb9, "nation +0x108 +0xb9"));
    const std::uint64_t object = TRY(read_u64(source, club + 0x170, "nation +0x108 +0x170"));
    if (object == 0) return refuse("0x1f4b025: null object (the game faults)");
    const bool flag = TRY(nation_club_flag(source, module_base, object, club_kind));

    // The global is read a second time after the flag is worked out, and the list comes from this
    // value. The closing default lookup still uses the first one.
    const std::uint64_t table = TRY(read_u64(source, global, "G 0x58262c0"));
    const std::uint64_t begin = TRY(read_u64(source, table + 0x50, "rules list"));
    const std::uint64_t end = TRY(read_u64(source, table + 0x58, "rules list"));
    if (begin != end) {
        const std::uint64_t span = end - begin;
        // The subtraction is unsigned, so an end below begin wraps to a huge span and fails the
        // same test as an overlong list.
        if (span > RULES_LIST_LIMIT) return refuse("rules list bounds");
        // A span of 1 to 7 bytes is not empty yet divides to 0; it counts as one item.
        const std::uint64_t count = span / 8 == 0 ? 1 : span / 8;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t item = TRY(read_u64(source, begin + 8 * i, "rules list item"));
            const std::uint8_t type = TRY(read_u8(source, item + 0x66, "rules item +0x66"));
            if ((type ^ static_cast<std::uint8_t>(flag)) != MATCHING_TYPE_XOR) continue;
            const std::uint64_t rules = TRY(rules_item_slot(source, kind, item));
            if (rules != 0) return rules;
            // Only the first item of the matching type is asked. If its slot is empty the search
            // moves on to the nation's table, not to a later item.
            break;
        }
    }
    const std::uint64_t rules = TRY(fallback_table_rules(source, nation, kind, rules_item_slot));
    if (rules != 0) return rules;
    return default_rules(source, defaults, kind);
}

Ported<bool> nation_club_flag(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object, std::uint8_t kind) {
    using namespace nation_rules;
    const auto id = static_cast<std::int32_t>(TRY(read_u32(source, object + 0xc, "0x1f4b020 obj id")));
    if (TRY(id_gives_false(source, module_base, id))) return false;
    const std::uint64_t p = TRY(read_u64(source, object + 0x108 + 8ULL * kind, "0x1f4b020 obj +0x108"));
    if (p == 0) return false;
    const std::uint8_t tables_on =
        TRY(read_u8(source, module_base + to_build_rva(NATION_TABLES_ON), "G 0x5820e20"));
    if (tables_on == 1) {
        const std::uint64_t q = TRY(read_u64(source, p + 0x170, "0x1f4b020 +0x170"));
        if (q == 0) return refuse("0x1f4b1be: null +0x170 (the game faults)");
        const std::uint64_t r = TRY(read_u64(source, q + 0x120, "0x1f4b020 +0x170 +0x120"));
        if (r != 0) {
            const std::uint8_t kk = TRY(read_u8(source, p + 0xb9, "0x1f4b020 +0xb9"));
            const std::uint64_t s = TRY(read_u64(source, r + 0x38 + 8ULL * kk, "0x1f4b020 rules"));
            if (s != 0) {
                const std::uint64_t t = TRY(read_u64(source, s + 0x1e8, "0x1f4b020 rules +0x1e8"));
                if (t == 0) return refuse("0x1f4b1e3: null rules +0x1e8 (the game faults)");
                const std::uint64_t owner = TRY(read_u64(source, t + 0x18, "0x1f4b020 rules +0x1e8 +0x18"));
                // Only an owner equal to the object itself refuses; with any other owner, or a
                // null r or s, the bits below decide.
                if (owner == object) return refuse("0x1f4b020 @0x1f4b208: 0x138f760 not ported");
            }
        }
    }
    const std::uint16_t word = TRY(read_u16(source, p + 0x566, "0x1f4b020 +0x566"));
    // Bit 0x8 outranks bit 0x10: 0x18 gives true, 0x10 alone gives false, and neither bit gives
    // true.
    if ((word & 0x8) != 0) return true;
    return (word & 0x10) == 0;
}

} // namespace tessary::interest27::native
