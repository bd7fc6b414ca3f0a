#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::reader {

// The decorated run-time class name (".?AVACTUAL_PLAYER@@") of the virtual table a game object holds in
// its first 64 bits, found through the table's complete object locator. Any doubt gives nothing.
std::optional<std::string> rtti_class_name(const MemorySource& source, std::uint64_t vtable);

// Decorated class name -> the absolute addresses of that class's virtual tables in one module, ascending
// and without duplicates. A name with nothing found has no entry; an entry's list is never empty.
using RttiIndex = std::unordered_map<std::string, std::vector<std::uint64_t>>;

// Finds the virtual tables of the given classes in the module's non-executable sections through their
// type descriptors and complete object locators. Nothing when the module is not loaded or its headers
// cannot be read.
std::optional<RttiIndex> build_rtti_index(const MemorySource& source, std::string_view module_name,
                                          const std::vector<std::string>& class_names);

} // namespace tessary::reader
