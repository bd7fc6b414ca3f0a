#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reader/memory.hpp"

namespace tessary::reader {

// The decorated run-time class name (".?AVACTUAL_PLAYER@@") of the virtual table a game object holds in
// its first 64 bits, found through the table's complete object locator. Any doubt gives nothing.
std::optional<std::string> rtti_class_name(const MemorySource& source, std::uint64_t vtable);

} // namespace tessary::reader
