#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::testkit {

// VS_VERSIONINFO bytes with the given fixed file version and, when given, a ProductVersion string.
reader::Bytes make_version_block(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                                 const std::optional<std::string>& product_version);

// A minimal PE32+ image whose file layout equals its mapped layout (sections at raw offset == RVA), so
// the same bytes serve as the file on disk and as the image in memory. The resource section at RVA 0x1000
// holds the version block; without one the image has no resource directory.
struct PeImageOptions {
    std::optional<reader::Bytes> version_block;
    std::uint16_t magic = 0x20B;
    std::uint32_t timestamp = 0x5F5E1000;
    std::uint16_t machine = 0x8664;
};
reader::Bytes make_pe_image(const PeImageOptions& options);

// One entry of a section table.
struct PeSection {
    std::uint32_t rva = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t characteristics = 0x40000040; // initialised data, readable
    // The section's bytes in the file; both zero leaves the fields empty, as in a header-only image.
    std::uint32_t raw_offset = 0;
    std::uint32_t raw_size = 0;
    std::string name; // at most 8 characters
};
inline constexpr std::uint32_t PE_CODE_SECTION = 0x60000020; // code, executable, readable

// The first 4,096 bytes of a PE32+ image with the given section table; `e_lfanew` moves the headers (far
// enough and the section table no longer fits in the first page).
reader::Bytes make_pe_headers(const std::vector<PeSection>& sections, std::uint32_t e_lfanew = 0x80);

// A resource section to be placed at the given RVA holding only the version block (type 16, name 1,
// language 0x409), padded to a multiple of 512 bytes.
reader::Bytes make_version_resource(const reader::Bytes& version_block, std::uint32_t rva);

} // namespace tessary::testkit
