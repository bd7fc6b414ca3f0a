/*
 * Turns position records into tactic slots and converts slot lists to and from their stored JSON.
 * Records are split by phase, paired, and each side gets a position name from its code and a role
 * from the role tables. The role lookup tries the exact tail number first and falls back to
 * scoring the record's masks against the roles known for that group and phase. An unknown code
 * does not stop the decoding: the slot keeps the raw code and has no role.
 */
#include "tactic/slots.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "db/sqlite_error.hpp"
#include "json/decode.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

namespace tessary::tactic {

namespace {

struct PositionCode {
    std::string_view code;
    std::string_view position;
    std::string_view group;
};

// The group is the coarser key of the role tables: DCR, DC and DCL all look up their roles under
// CB.
constexpr std::array<PositionCode, 24> POSITION_CODES{{
    {"01000000", "GK", "GK"},   {"04000000", "DR", "FB"},    {"08000000", "DL", "FB"},
    {"10002000", "DCR", "CB"},  {"10000000", "DC", "CB"},    {"10001000", "DCL", "CB"},
    {"20000000", "WBR", "WB"},  {"40000000", "WBL", "WB"},   {"80002000", "DMCR", "DM"},
    {"80000000", "DMC", "DM"},  {"80001000", "DMCL", "DM"},  {"00010000", "MR", "WM"},
    {"00042000", "MCR", "CM"},  {"00040000", "MC", "CM"},    {"00041000", "MCL", "CM"},
    {"00020000", "ML", "WM"},   {"00080000", "AMR", "AMW"},  {"00202000", "AMCR", "AMC"},
    {"00200000", "AMC", "AMC"}, {"00201000", "AMCL", "AMC"}, {"00100000", "AML", "AMW"},
    {"00402000", "STCR", "ST"}, {"00400000", "STC", "ST"},   {"00401000", "STCL", "ST"},
}};

const PositionCode* find_position(std::string_view code) {
    if (code.size() != 8) return nullptr;
    for (const auto& entry : POSITION_CODES)
        if (entry.code == code) return &entry;
    return nullptr;
}

using MaskSet = std::set<std::string>;

// A role of a mask list with the mask sets of all its entries.
struct RoleVariants {
    std::string_view role;
    std::vector<MaskSet> variants;
};

// Roles keep the order of their first entry, which later decides ties. Entries of one role need
// not be adjacent, and each adds its own variant.
std::vector<RoleVariants> gather_by_role(const std::vector<RoleEntry>& entries) {
    std::vector<RoleVariants> roles;
    for (const auto& entry : entries) {
        auto found = std::find_if(roles.begin(), roles.end(),
                                  [&](const RoleVariants& r) { return r.role == entry.role; });
        if (found == roles.end()) {
            roles.push_back({entry.role, {}});
            found = std::prev(roles.end());
        }
        found->variants.emplace_back(entry.masks.begin(), entry.masks.end());
    }
    return roles;
}

MaskSet common_masks(const RoleVariants& role) {
    // There is a first variant to copy because gather_by_role adds one whenever it creates a role.
    // Variants {a, b} and {b, c} leave {b}.
    MaskSet common = role.variants.front();
    for (std::size_t i = 1; i < role.variants.size(); ++i)
        std::erase_if(common, [&](const std::string& mask) { return !role.variants[i].contains(mask); });
    return common;
}

std::string slot_position(const TacRecord& record) {
    auto name = position_code_name(record.code);
    return name ? std::string(*name) : record.code;
}

std::optional<std::string> slot_role(const Tables& tables, const TacRecord& record, std::string_view phase) {
    auto group = position_code_group(record.code);
    if (!group) return std::nullopt;
    return decode_slot_roles(tables, *group, phase, record.tail, record.masks);
}

// Words a broken slot list like a failed conversion of its database column, so it reads like other
// errors of that query.
std::string stored_slots_error(std::string message) {
    return db::error_to_string(db::DbError{.kind = db::DbErrorKind::FromSqlConversionFailure,
                                           .text = "Text",
                                           .detail = std::move(message),
                                           .index = SLOTS_JSON_COLUMN});
}

} // namespace

std::optional<std::string_view> position_code_name(std::string_view code) {
    const auto* entry = find_position(code);
    if (!entry) return std::nullopt;
    return entry->position;
}

std::optional<std::string_view> position_code_group(std::string_view code) {
    const auto* entry = find_position(code);
    if (!entry) return std::nullopt;
    return entry->group;
}

std::optional<std::string> decode_slot_roles(std::string_view group, std::string_view phase,
                                             std::uint32_t tail, const std::set<std::string>& masks) {
    return decode_slot_roles(tactic_role_tables(), group, phase, tail, masks);
}

// Suppose role A has variants {a, b} and {b, c}, and role B has {b, d}. A's common mask b also
// occurs in B, so A has no distinct mask; B's is d. A record with b and d gives B score 100 and
// balance 2 against A's 0 and 1, so B wins. With b alone both score 0, and A wins by balance 1 to
// 0.
std::optional<std::string> decode_slot_roles(const Tables& tables, std::string_view group,
                                             std::string_view phase, std::uint32_t tail,
                                             const std::set<std::string>& masks) {
    // A hit on group, phase and tail settles the role without looking at the masks.
    if (auto exact = tables.tail.find(fmt::format("{}|{}|{}", group, phase, tail));
        exact != tables.tail.end())
        return exact->second;
    auto list = tables.nn.find(fmt::format("{}|{}", group, phase));
    if (list == tables.nn.end() || list->second.empty()) return std::nullopt;

    auto roles = gather_by_role(list->second);
    std::optional<std::size_t> chosen;
    int chosen_score = 0;
    long chosen_balance = 0;
    for (std::size_t r = 0; r < roles.size(); ++r) {
        MaskSet common = common_masks(roles[r]);
        // Keeps the common masks that occur in no variant of another role, so that their presence
        // points to this role alone.
        MaskSet distinct = common;
        for (std::size_t other = 0; other < roles.size(); ++other) {
            if (other == r) continue;
            for (const auto& variant : roles[other].variants)
                for (const auto& mask : variant)
                    distinct.erase(mask);
        }
        bool all_present = std::all_of(distinct.begin(), distinct.end(),
                                       [&](const std::string& mask) { return masks.contains(mask); });
        // The emptiness test matters because all_of is true for an empty set; without it a role
        // with no distinct mask would get the full score.
        int score = !distinct.empty() && all_present ? 100 : 0;
        long balance = 0;
        // One point up for a common mask the record has, one down for a missing one, so the
        // balance can be negative.
        for (const auto& mask : common)
            balance += masks.contains(mask) ? 1 : -1;
        // The first role is taken whatever its values, so a non-empty list yields a role even when
        // nothing matches. Both comparisons are strict, which leaves a tie with the earlier role.
        if (!chosen || score > chosen_score || (score == chosen_score && balance > chosen_balance)) {
            chosen = r;
            chosen_score = score;
            chosen_balance = balance;
        }
    }
    return std::string(roles[*chosen].role);
}

DecodedTactic decode_tactic_slots(const std::vector<TacRecord>& records, std::string name) {
    const Tables& tables = tactic_role_tables();
    std::vector<const TacRecord*> in_possession;
    std::vector<const TacRecord*> out_of_possession;
    // Even places are in possession and odd ones out of possession, so a lost or extra record
    // would shift the phase of those after it.
    for (std::size_t i = 0; i < records.size(); ++i)
        (i % 2 == 0 ? in_possession : out_of_possession).push_back(&records[i]);
    // A record without a counterpart is dropped: 21 records split into 11 and 10 and give at most
    // 10 slots.
    const std::size_t n = std::min({in_possession.size(), out_of_possession.size(), MAX_SLOTS});

    // Each out-of-possession record names its partner's place when all of them are present, in range and
    // distinct; otherwise records pair by place.
    std::vector<std::size_t> partner(n);
    std::vector<bool> taken(n, false);
    bool by_index = true;
    for (std::size_t k = 0; k < n && by_index; ++k) {
        const auto& index = out_of_possession[k]->pair_index;
        // The range test has to come before the lookup in taken, which has n elements.
        if (!index || *index >= n || taken[*index]) {
            by_index = false;
            break;
        }
        taken[*index] = true;
        partner[k] = *index;
    }

    DecodedTactic tactic{std::move(name), {}};
    tactic.slots.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const TacRecord& ip = *in_possession[k];
        const TacRecord& oop = *out_of_possession[by_index ? partner[k] : k];
        tactic.slots.push_back(DecodedSlot{
            .slot = slot_position(ip),
            .oop_slot = slot_position(oop),
            .ip_role = slot_role(tables, ip, "IP"),
            .oop_role = slot_role(tables, oop, "OOP"),
            .ip_tail = ip.tail,
            .oop_tail = oop.tail,
        });
    }
    return tactic;
}

Result<std::string> write_slots_json(const std::vector<DecodedSlot>& slots) {
    // The JSON library throws when a string is not valid UTF-8; the exception is turned into a
    // failed result here.
    try {
        return json::encode(slots).dump();
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

// Bad JSON syntax and well-formed JSON of the wrong shape fail at different steps but are reported
// in the same form.
Result<std::vector<DecodedSlot>> read_stored_slots(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(stored_slots_error(std::move(value).error()));
    auto slots = json::decode<std::vector<DecodedSlot>>(*value);
    if (!slots) return fail(stored_slots_error(std::move(slots).error()));
    return std::move(*slots);
}

} // namespace tessary::tactic
