#include "reader/rtti_index.hpp"

#include <cstring>
#include <string_view>

#include "core/utf8.hpp"

namespace tessary::reader {

namespace {
constexpr std::uint64_t HIGHEST_USER_ADDRESS = 0x7FFFFFFFFFFE;

template <class T> std::optional<T> read_le(const MemorySource& source, std::uint64_t address) {
    auto bytes = source.read(address, sizeof(T));
    if (!bytes || bytes->size() < sizeof(T)) return std::nullopt;
    T value{};
    std::memcpy(&value, bytes->data(), sizeof(T)); // the game and this program are both little-endian
    return value;
}
} // namespace

std::optional<std::string> rtti_class_name(const MemorySource& source, std::uint64_t vtable) {
    if (vtable < 0x10000001 || vtable > HIGHEST_USER_ADDRESS || vtable % 8 != 0) return std::nullopt;
    auto locator = read_le<std::uint64_t>(source, vtable - 8);
    if (!locator || *locator < 0x10000 || *locator > HIGHEST_USER_ADDRESS) return std::nullopt;
    // The locator records its own RVA, which gives the base of the module that holds it.
    auto self_rva = read_le<std::uint32_t>(source, *locator + 20);
    if (!self_rva || *locator < *self_rva) return std::nullopt;
    std::uint64_t module_base = *locator - *self_rva;
    auto type_rva = read_le<std::uint32_t>(source, *locator + 12);
    if (!type_rva) return std::nullopt;
    auto name_bytes = source.read(module_base + *type_rva + 16, 160);
    if (!name_bytes || name_bytes->size() < 160) return std::nullopt;
    std::string_view raw(reinterpret_cast<const char*>(name_bytes->data()), name_bytes->size());
    auto end = raw.find('\0');
    if (end == std::string_view::npos || end == 0 || end > 150) return std::nullopt;
    std::string name = utf8_lossy(raw.substr(0, end));
    if (!name.starts_with(".?A")) return std::nullopt;
    return name;
}

} // namespace tessary::reader
