/*
 * Stateless lookups and conversions, each a single pass over the caller's data that returns its
 * own copies, so results outlive the input.
 */
#include "compat/support.hpp"

#include "core/ascii.hpp"

namespace tessary::compat {

std::optional<reader::ModuleEntry> find_module_by_name(const std::vector<reader::ModuleEntry>& modules,
                                                       std::string_view name) {
    // An empty list or no match falls through to nullopt.
    for (const auto& module : modules)
        if (equals_ascii_ci(module.name, name)) return module;
    return std::nullopt;
}

std::vector<std::string> unpassed_check_names(const std::vector<ContractCheck>& checks) {
    std::vector<std::string> names;
    for (const auto& check : checks)
        if (check.verdict != ContractVerdict::Passed) names.push_back(check.name);
    return names;
}

std::vector<std::string> certified_size_texts(const std::vector<ReleasePin>& pins) {
    std::vector<std::string> texts;
    for (const auto& pin : pins)
        texts.push_back(std::to_string(pin.plugin_size));
    return texts;
}

std::vector<std::uint16_t> read_utf16z_units(std::span<const std::uint8_t> bytes, std::size_t maximum) {
    std::vector<std::uint16_t> units;
    for (std::size_t at = 0; at + 1 < bytes.size() && units.size() < maximum; at += 2) {
        // The low byte comes first: 0x41 0x00 gives 0x0041. The loop's at + 1 bound keeps the
        // second index inside the span.
        auto unit = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return units;
}

std::unordered_map<std::uint32_t, FlaggedEntry>
index_flagged_entries(const std::vector<FlaggedEntry>& entries) {
    std::unordered_map<std::uint32_t, FlaggedEntry> index;
    // Unflagged or nameless entries are skipped before the insert, so they never displace a usable
    // entry with the same id.
    for (const auto& entry : entries)
        if (entry.flagged && entry.name) index.insert_or_assign(entry.id, entry);
    return index;
}

} // namespace tessary::compat
