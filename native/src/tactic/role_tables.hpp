#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "json/record.hpp"

// The role tables that name a tactic slot's role from its position group, phase, tail number and role
// masks: a fixed JSON text compiled into the program (role_tables.json), parsed on first use.
namespace tessary::tactic {

// One entry of a mask list: a role name and the masks of one of its variants.
struct RoleEntry {
    std::string role;
    std::vector<std::string> masks;
};

struct Tables {
    // "{group}|{phase}|{tail}" -> role.
    std::unordered_map<std::string, std::string> tail;
    // "{group}|{phase}" -> the entries in the text's order, repeated entries kept.
    std::unordered_map<std::string, std::vector<RoleEntry>> nn;
};

// The compiled-in tables, parsed by the first caller; every later caller (on any thread) gets the same
// tables. A text that does not parse is a bug: the caller panics with "tactic tables JSON parses".
const Tables& tactic_role_tables();

// How many times this process has parsed the compiled-in tables (0 before the first use, then 1).
std::size_t role_tables_loads() noexcept;

} // namespace tessary::tactic

template <> struct tessary::json::Tuple<tessary::tactic::RoleEntry> {
    static constexpr auto members =
        std::tuple{&tessary::tactic::RoleEntry::role, &tessary::tactic::RoleEntry::masks};
};

template <> struct tessary::json::Record<tessary::tactic::Tables> {
    static constexpr std::string_view name = "Tables";
    static constexpr auto fields = std::tuple{
        field("tail", &tessary::tactic::Tables::tail),
        field("nn", &tessary::tactic::Tables::nn),
    };
};
