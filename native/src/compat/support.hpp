#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compat/contract.hpp"
#include "compat/registry.hpp"
#include "reader/gameversion.hpp"
#include "reader/memory.hpp"

// Small rules of their own that the process search, the class index, the version reader, the contract
// gate and the recruitment run share.
namespace tessary::compat {

// The first module whose name equals the given one with ASCII letters compared case-insensitively (same
// length, every other byte equal).
std::optional<reader::ModuleEntry> find_module_by_name(const std::vector<reader::ModuleEntry>& modules,
                                                       std::string_view name);

// Each process id with the major version of its game build, or none when the version cannot be read.
// The process search below the compatibility code needs it, so the version reader keeps it.
using reader::process_majors;
using reader::ProcessMajor;

// The names of the checks that did not pass (failed or inconclusive), in order.
std::vector<std::string> unpassed_check_names(const std::vector<ContractCheck>& checks);

// The decimal plugin size of each release pin, in order.
std::vector<std::string> certified_size_texts(const std::vector<ReleasePin>& pins);

// Little-endian UTF-16 code units from the start of the bytes, up to (not including) the first zero unit,
// at most `maximum` units; a last odd byte is ignored.
std::vector<std::uint16_t> read_utf16z_units(std::span<const std::uint8_t> bytes, std::size_t maximum);

struct FlaggedEntry {
    std::optional<std::string> name;
    bool flagged = false;
    std::uint32_t id = 0;
    std::uint64_t address = 0;
    std::int32_t index = 0;
    bool operator==(const FlaggedEntry&) const = default;
};

// The flagged, named entries by id; a later entry replaces an earlier one with the same id.
std::unordered_map<std::uint32_t, FlaggedEntry>
index_flagged_entries(const std::vector<FlaggedEntry>& entries);

} // namespace tessary::compat
