#include "recruit27/image.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "recruit27/imports.hpp"

namespace tessary::recruit27 {

namespace {

constexpr std::uint64_t NT_HEADERS_FIELD = 0x3c;
constexpr std::uint64_t IMAGE_BASE_FIELD = 0x30;
constexpr std::uint64_t SIZE_OF_IMAGE_FIELD = 0x50;
constexpr std::uint64_t IMPORT_DIRECTORY_FIELD = 0x90;
constexpr std::uint64_t TLS_DIRECTORY_FIELD = 0xd0;
constexpr std::uint64_t DESCRIPTOR_SIZE = 20;
constexpr std::uint64_t MAX_DESCRIPTORS = 512;
constexpr std::uint64_t MAX_THUNKS = 20'000;
constexpr std::uint64_t ORDINAL_FLAG = 0x8000000000000000ull;
constexpr std::uint64_t NAME_RVA_MASK = 0x7fffffff;
constexpr std::uint64_t NAME_BYTES = 64;
constexpr std::uint64_t MAX_TEMPLATE = 0x100000;

std::string image_read_failure(std::uint64_t address) {
    return fmt::format("image read {:#x}", address);
}

// The bytes at the address, when the reader gives exactly that many.
std::optional<reader::Bytes> read_exactly(const reader::MemorySource& source, std::uint64_t address,
                                          std::uint64_t length) {
    auto bytes = source.read(address, length);
    if (!bytes || bytes->size() != length) return std::nullopt;
    return bytes;
}

template <class T> std::optional<T> read_le(const reader::MemorySource& source, std::uint64_t address) {
    auto bytes = read_exactly(source, address, sizeof(T));
    if (!bytes) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t{(*bytes)[i]} << (8 * i);
    return static_cast<T>(value);
}

// A header field of the image; its failure names the address that could not be read.
template <class T> Result<T> image_field(const reader::MemorySource& image, std::uint64_t address) {
    auto value = read_le<T>(image, address);
    if (!value) return fail(image_read_failure(address));
    return *value;
}

// The NT headers' address: module base + e_lfanew.
Result<std::uint64_t> nt_headers(const reader::MemorySource& image, std::uint64_t module_base) {
    return module_base + TRY(image_field<std::uint32_t>(image, module_base + NT_HEADERS_FIELD));
}

} // namespace

Result<ImportMap> parse_game_image_imports(const reader::MemorySource& image,
                                           const reader::MemorySource& memory, std::uint64_t module_base) {
    const std::uint64_t nt = TRY(nt_headers(image, module_base));
    const auto directory = TRY(image_field<std::uint32_t>(image, nt + IMPORT_DIRECTORY_FIELD));
    if (directory == 0) return fail("no import directory");

    ImportMap map;
    for (std::uint64_t k = 0; k < MAX_DESCRIPTORS; ++k) {
        const std::uint64_t descriptor = module_base + directory + DESCRIPTOR_SIZE * k;
        const auto original_first_thunk = TRY(image_field<std::uint32_t>(image, descriptor));
        const auto first_thunk = TRY(image_field<std::uint32_t>(image, descriptor + 16));
        if (original_first_thunk == 0 && first_thunk == 0) break;
        const std::uint64_t table =
            module_base + (original_first_thunk != 0 ? original_first_thunk : first_thunk);
        for (std::uint64_t i = 0; i < MAX_THUNKS; ++i) {
            const auto thunk = TRY(image_field<std::uint64_t>(image, table + 8 * i));
            if (thunk == 0) break;
            if ((thunk & ORDINAL_FLAG) != 0) continue;
            auto name_bytes = read_exactly(image, module_base + (thunk & NAME_RVA_MASK) + 2, NAME_BYTES);
            if (!name_bytes) return fail("import name");
            const auto end = std::ranges::find(*name_bytes, std::uint8_t{0});
            const std::string name =
                utf8_lossy(std::string_view(reinterpret_cast<const char*>(name_bytes->data()),
                                            static_cast<std::size_t>(end - name_bytes->begin())));
            const ImportFamily family = classify_import(name);
            if (family == UNMODELLED_IMPORT) continue;
            auto slot = read_le<std::uint64_t>(memory, module_base + first_thunk + 8 * i);
            if (!slot || *slot == 0) continue;
            map[*slot] = family;
        }
    }
    return map;
}

Result<std::vector<std::uint8_t>> parse_game_image_tls(const reader::MemorySource& image,
                                                       std::uint64_t module_base) {
    const std::uint64_t nt = TRY(nt_headers(image, module_base));
    const auto preferred_base = TRY(image_field<std::uint64_t>(image, nt + IMAGE_BASE_FIELD));
    const auto size_of_image = TRY(image_field<std::uint32_t>(image, nt + SIZE_OF_IMAGE_FIELD));
    const auto directory = TRY(image_field<std::uint32_t>(image, nt + TLS_DIRECTORY_FIELD));
    if (directory == 0) return fail("no TLS directory");

    const std::uint64_t at = module_base + directory;
    const auto start = TRY(image_field<std::uint64_t>(image, at));
    const auto end = TRY(image_field<std::uint64_t>(image, at + 8));
    const auto zero_fill = TRY(image_field<std::uint32_t>(image, at + 0x20));

    // Raw-data addresses are relocated to the loaded base, or still written for the preferred one.
    auto rva_of = [&](std::uint64_t address) {
        if (address >= module_base && address - module_base < size_of_image) return address - module_base;
        return address - preferred_base;
    };
    const std::uint64_t start_rva = rva_of(start);
    const std::uint64_t end_rva = rva_of(end);
    // The zero fill counts too: a damaged directory must not make the copy huge.
    if (end_rva < start_rva || end_rva - start_rva > MAX_TEMPLATE ||
        end_rva - start_rva + zero_fill > MAX_TEMPLATE)
        return fail("implausible TLS template");

    const std::uint64_t length = end_rva - start_rva;
    std::vector<std::uint8_t> bytes;
    if (length > 0) {
        auto raw = read_exactly(image, module_base + start_rva, length);
        if (!raw) return fail(image_read_failure(module_base + start_rva));
        bytes = std::move(*raw);
    }
    bytes.resize(bytes.size() + zero_fill, 0);
    return bytes;
}

} // namespace tessary::recruit27
