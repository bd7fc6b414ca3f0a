/*
 * Parses the embedded role tables on first use and hands out one shared copy.
 */
#include "tactic/role_tables.hpp"

#include <atomic>
#include <string_view>

#include "core/panic.hpp"
#include "json/decode.hpp"
#include "json/parse.hpp"

namespace tessary::tactic {

extern const std::string_view ROLE_TABLES_JSON; // the embedded role_tables.json

namespace {

std::atomic<std::size_t> loads{0};

Tables parse_compiled_tables() {
    // Counted before parsing, so a failed attempt counts too.
    loads.fetch_add(1, std::memory_order_relaxed);
    auto value = json::parse(ROLE_TABLES_JSON);
    if (!value) throw Panic("tactic tables JSON parses");
    auto tables = json::decode<Tables>(*value);
    if (!tables) throw Panic("tactic tables JSON parses");
    return std::move(*tables);
}

} // namespace

const Tables& tactic_role_tables() {
    // Concurrent first callers wait for one parse. If it panics, the static stays uninitialised
    // and the next call tries again.
    static const Tables tables = parse_compiled_tables();
    return tables;
}

std::size_t role_tables_loads() noexcept {
    return loads.load(std::memory_order_relaxed);
}

} // namespace tessary::tactic
