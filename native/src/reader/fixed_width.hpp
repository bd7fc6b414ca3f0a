#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "reader/memory.hpp"

// Little-endian values out of game memory, and the test a value passes before it is followed as a pointer.
namespace tessary::reader {

// Game pointers worth following lie in the user half of the address space above the low reserved area;
// anything else (zero, small integers, kernel addresses, stale tags) is "no object".
inline constexpr std::uint64_t PLAUSIBLE_MIN = 0x1000'0001;
inline constexpr std::uint64_t PLAUSIBLE_MAX = 0x7FFF'FFFF'FFFE;
// Ids of clubs and persons are taken in 1..ID_MAX.
inline constexpr std::uint32_t ID_MAX = 3'999'999'999;

inline bool is_plausible(std::uint64_t value, std::uint64_t alignment = 8) {
    return value >= PLAUSIBLE_MIN && value <= PLAUSIBLE_MAX && value % alignment == 0;
}
inline bool is_valid_id(std::uint32_t id) {
    return id >= 1 && id <= ID_MAX;
}

// The unsigned little-endian value of N bytes at bytes[at]; the caller checks the bounds.
template <class T> T load_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value; // little-endian host: the game's byte order
}

// The value of sizeof(T) bytes at an address; nothing on a failed or short read.
template <class T> std::optional<T> read_le(const MemorySource& memory, std::uint64_t address) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    if (memory.read_into(address, bytes) < sizeof(T)) return std::nullopt;
    return load_le<T>(bytes, 0);
}

inline std::optional<std::uint8_t> read_opt_u8(const MemorySource& memory, std::uint64_t address) {
    return read_le<std::uint8_t>(memory, address);
}

// The 8 bytes at an address, when they form a plausible pointer with the given alignment.
inline std::optional<std::uint64_t> read_pointer(const MemorySource& memory, std::uint64_t address,
                                                 std::uint64_t alignment = 8) {
    auto value = read_le<std::uint64_t>(memory, address);
    if (!value || !is_plausible(*value, alignment)) return std::nullopt;
    return value;
}

} // namespace tessary::reader
