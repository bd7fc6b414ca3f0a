/*
 * Finds the virtual tables of named C++ classes in a loaded Windows module through the run-time
 * type data that Microsoft's C++ ABI places beside them. build_rtti_index copies the module's data
 * sections once and searches the copies from name to type descriptor to locator to table.
 * rtti_class_name follows the same chain the other way from one table, by reads from the source,
 * and confirms each find before it enters the index.
 */
#include "reader/rtti_index.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "logging/log.hpp"
#include "reader/fixed_width.hpp"
#include "reader/log_targets.hpp"

namespace tessary::reader {

namespace {
constexpr std::uint64_t HIGHEST_USER_ADDRESS = 0x7FFFFFFFFFFE;

} // namespace

// Follows the slot before the table to the locator, that to the type descriptor, and that to the
// name at +16. A locator at 0x140005000 that records 0x5000 gives base 0x140000000; a type RVA of
// 0x8000 then puts the name at 0x140008010. A failed read or implausible value gives nullopt, so
// candidates need no check beforehand.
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

namespace {

constexpr std::uint64_t HEADER_BYTES = 4096;
constexpr std::uint32_t MAX_SECTION_BYTES = 128u * 1024 * 1024;
// The copies of all sections together: a sound module's data sections fit with room to spare, while a
// corrupt header that lists many huge sections could otherwise ask for gigabytes.
constexpr std::uint64_t MAX_TOTAL_SECTION_BYTES = 512ull * 1024 * 1024;
constexpr std::uint32_t SCN_MEM_EXECUTE = 0x20000000;
constexpr std::uint64_t READ_CHUNK = 0x400000;

// bytes[k] is the byte at module base + rva + k; the searches turn offsets back into addresses by
// that rule.
struct SectionCopy {
    std::uint32_t rva = 0;
    Bytes bytes;
};

// The module's data sections (code is never searched), each zero where it could not be read and cut
// after its last readable byte.
std::optional<std::vector<SectionCopy>> copy_data_sections(const MemorySource& source, std::uint64_t base) {
    auto header = source.read(base, HEADER_BYTES);
    if (!header || header->size() < 64 || (*header)[0] != 'M' || (*header)[1] != 'Z') return std::nullopt;
    std::uint64_t pe = load_le<std::uint32_t>(*header, 60);
    // pe is held in 64 bits, so a huge header offset cannot wrap past this bound, which guards the
    // loads below.
    if (pe + 24 > header->size() || load_le<std::uint32_t>(*header, pe) != 0x00004550) return std::nullopt;
    std::uint16_t count = load_le<std::uint16_t>(*header, pe + 6);
    std::uint16_t optional_size = load_le<std::uint16_t>(*header, pe + 20);
    std::uint64_t table = pe + 24 + optional_size;
    // The whole table, 40 bytes an entry, must lie in the header bytes read. With pe 0x100 and
    // optional_size 0xF0 it starts at 0x208, and ten entries end at 0x398.
    if (table + std::uint64_t{count} * 40 > header->size()) return std::nullopt;

    std::vector<SectionCopy> sections;
    std::uint64_t copied = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint64_t entry = table + std::uint64_t{i} * 40;
        auto virtual_size = load_le<std::uint32_t>(*header, entry + 8);
        auto rva = load_le<std::uint32_t>(*header, entry + 12);
        auto characteristics = load_le<std::uint32_t>(*header, entry + 36);
        if (virtual_size == 0 || virtual_size > MAX_SECTION_BYTES || (characteristics & SCN_MEM_EXECUTE))
            continue;
        // Skips instead of stopping, so a smaller section further on can still fit. Claimed sizes
        // are counted, not bytes read.
        if (copied + virtual_size > MAX_TOTAL_SECTION_BYTES) {
            log::warn(
                PROCESS_LOG_TARGET,
                "class index: section {} of {} ({} bytes) skipped, the sections' copies are at {} bytes", i,
                count, virtual_size, copied);
            continue;
        }
        copied += virtual_size;
        // The copy grows only as far as the last readable byte: what a header claims beyond that
        // costs nothing.
        SectionCopy copy{rva, {}};
        for (std::uint64_t at = 0; at < virtual_size; at += READ_CHUNK) {
            std::uint64_t length = std::min<std::uint64_t>(READ_CHUNK, virtual_size - at);
            auto piece = source.read(base + rva + at, length);
            if (!piece || piece->empty()) continue;
            std::uint64_t got = std::min<std::uint64_t>(length, piece->size());
            // resize zero-fills whatever failed before this piece, which keeps offsets equal to
            // RVA distances: if the first 4 MiB cannot be read, the second piece still lands at
            // 0x400000.
            copy.bytes.resize(at + got, 0);
            std::memcpy(copy.bytes.data() + at, piece->data(), got);
        }
        sections.push_back(std::move(copy));
    }
    return sections;
}

} // namespace

// nullopt means the module was not listed or its headers did not parse; a class without a
// confirmed table just has no entry. Names must be in the decorated form, beginning ".?A", that
// rtti_class_name returns, or the last comparison drops them.
std::optional<RttiIndex> build_rtti_index(const MemorySource& source, std::string_view module_name,
                                          const std::vector<std::string>& class_names) {
    std::optional<std::uint64_t> base;
    for (const auto& module : source.modules()) {
        if (equals_ascii_ci(module.name, module_name)) {
            base = module.base;
            break;
        }
    }
    if (!base) return std::nullopt;
    auto sections = copy_data_sections(source, *base);
    if (!sections) return std::nullopt;

    RttiIndex index;
    for (const auto& name : class_names) {
        // The closing NUL keeps a name from matching the start of a longer one.
        std::string needle = name + '\0';
        std::unordered_set<std::uint32_t> descriptors;
        for (const auto& section : *sections) {
            std::string_view bytes(reinterpret_cast<const char*>(section.bytes.data()), section.bytes.size());
            for (auto at = bytes.find(needle); at != std::string_view::npos;
                 at = bytes.find(needle, at + 1)) {
                // The name sits 16 bytes into its descriptor; for a match nearer the section start
                // the subtraction would point before the section.
                if (at >= 16) descriptors.insert(static_cast<std::uint32_t>(section.rva + at - 16));
            }
        }
        if (descriptors.empty()) continue;

        std::unordered_set<std::uint64_t> locators;
        for (const auto& section : *sections) {
            for (std::size_t k = 0; k + 24 <= section.bytes.size(); k += 4) {
                if (load_le<std::uint32_t>(section.bytes, k) != 1) continue;
                if (!descriptors.contains(load_le<std::uint32_t>(section.bytes, k + 12))) continue;
                // A locator records its own RVA, so this rules out data that merely holds a 1 and
                // a descriptor's RVA at the right distances.
                if (load_le<std::uint32_t>(section.bytes, k + 20) != section.rva + k) continue;
                locators.insert(*base + section.rva + k);
            }
        }
        if (locators.empty()) continue;

        std::vector<std::uint64_t> tables;
        for (const auto& section : *sections) {
            for (std::size_t k = 0; k + 8 <= section.bytes.size(); k += 8) {
                if (!locators.contains(load_le<std::uint64_t>(section.bytes, k))) continue;
                std::uint64_t table = *base + section.rva + k + 8;
                if (rtti_class_name(source, table) == name) tables.push_back(table);
            }
        }
        // unique removes equal neighbours only, hence the sort before it.
        std::ranges::sort(tables);
        tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
        if (!tables.empty()) index.emplace(name, std::move(tables));
    }
    return index;
}

} // namespace tessary::reader
