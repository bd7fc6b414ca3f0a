/*
 * Builds small Windows PE images and version resources for tests by writing fields at fixed
 * offsets in little-endian order. A version block passed to make_pe_image is wrapped in a
 * three-level resource tree, and the result becomes the one section appended to a page of headers.
 * make_pe_headers stands apart and writes headers only, from a caller's section table. Fields left
 * unwritten stay zero, since the buffers start zeroed.
 */
#include "pe_image.hpp"

#include <algorithm>
#include <cstring>

namespace tessary::testkit {

namespace {
void put16(reader::Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(reader::Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void put_utf16z(reader::Bytes& b, std::string_view text) {
    // Each character becomes one UTF-16 unit with a zero high byte, so the text must be ASCII.
    for (char c : text)
        b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
    b.insert(b.end(), {0, 0});
}
// Pads relative to the buffer's start, so the block must itself be placed on a 4-byte boundary, as
// at offset 0x60 of the resource.
void align4(reader::Bytes& b) {
    while (b.size() % 4 != 0)
        b.push_back(0);
}
} // namespace

reader::Bytes make_version_block(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                                 const std::optional<std::string>& product_version) {
    reader::Bytes b(6, 0); // wLength, wValueLength, wType
    // The value is the 52-byte fixed info. The 6-byte header and the 32-byte key end at 38, so
    // align4 puts that info at 40.
    put16(b, 2, 52);
    put_utf16z(b, "VS_VERSION_INFO");
    align4(b);
    std::size_t fixed = b.size();
    b.resize(fixed + 52, 0);
    put32(b, fixed, 0xFEEF04BD);
    put32(b, fixed + 4, 0x00010000);
    put32(b, fixed + 8, static_cast<std::uint32_t>(major) << 16 | minor);
    put32(b, fixed + 12, static_cast<std::uint32_t>(patch) << 16 | 7); // the build word is not kept
    put32(b, fixed + 16, 0x00630063); // a product version the reader must ignore
    put32(b, fixed + 20, 0x00630063);
    if (product_version) {
        std::size_t sfi = b.size();
        b.resize(sfi + 6, 0);
        put16(b, sfi + 4, 1);
        put_utf16z(b, "StringFileInfo");
        align4(b);
        std::size_t table = b.size();
        b.resize(table + 6, 0);
        put16(b, table + 4, 1);
        put_utf16z(b, "040904b0");
        align4(b);
        std::size_t str = b.size();
        b.resize(str + 6, 0);
        // This length counts UTF-16 units with the terminator, not bytes: 7 for "24.1.0".
        put16(b, str + 2, static_cast<std::uint16_t>(product_version->size() + 1));
        put16(b, str + 4, 1);
        put_utf16z(b, "ProductVersion");
        align4(b);
        put_utf16z(b, *product_version);
        align4(b);
        // A length spans its node and everything below it, so it is known only now. With "24.1.0"
        // the nodes start at 152, 128 and 92 and the block ends at 204, giving 52, 76 and 112.
        put16(b, str, static_cast<std::uint16_t>(b.size() - str));
        put16(b, table, static_cast<std::uint16_t>(b.size() - table));
        put16(b, sfi, static_cast<std::uint16_t>(b.size() - sfi));
    }
    put16(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

reader::Bytes make_version_resource(const reader::Bytes& version_block, std::uint32_t rva) {
    // Resource tree: type 16 -> name 1 -> language 0x409 -> data entry -> version block.
    reader::Bytes rsrc(0x60, 0);
    // Each directory is a 16-byte header, whose count of numbered entries lies at 14, and one
    // 8-byte entry, so the three start at 0x00, 0x18 and 0x30.
    put16(rsrc, 0x00 + 14, 1);
    put32(rsrc, 0x10, 16);
    // The high bit marks an offset to another directory; the last level leaves it clear to point
    // at the data entry. These offsets count from the section's start, while the data entry holds
    // an RVA.
    put32(rsrc, 0x14, 0x80000000 | 0x18);
    put16(rsrc, 0x18 + 14, 1);
    put32(rsrc, 0x28, 1);
    put32(rsrc, 0x2C, 0x80000000 | 0x30);
    put16(rsrc, 0x30 + 14, 1);
    put32(rsrc, 0x40, 0x409);
    put32(rsrc, 0x44, 0x48);
    put32(rsrc, 0x48, rva + 0x60);
    put32(rsrc, 0x4C, static_cast<std::uint32_t>(version_block.size()));
    rsrc.insert(rsrc.end(), version_block.begin(), version_block.end());
    while (rsrc.size() % 0x200 != 0)
        rsrc.push_back(0);
    return rsrc;
}

reader::Bytes make_pe_image(const PeImageOptions& options) {
    constexpr std::uint32_t E_LFANEW = 0x80, RSRC_RVA = 0x1000;
    reader::Bytes image(RSRC_RVA, 0);
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 60, E_LFANEW);
    put32(image, E_LFANEW, 0x00004550);
    put16(image, E_LFANEW + 4, options.machine);
    put16(image, E_LFANEW + 6, options.version_block ? 1 : 0);
    put32(image, E_LFANEW + 8, options.timestamp);
    put16(image, E_LFANEW + 20, 240); // size of the PE32+ optional header
    put16(image, E_LFANEW + 24, options.magic);

    if (!options.version_block) {
        put32(image, E_LFANEW + 80, RSRC_RVA);
        return image;
    }
    reader::Bytes rsrc = make_version_resource(*options.version_block, RSRC_RVA);

    const auto rsrc_size = static_cast<std::uint32_t>(rsrc.size());
    put32(image, E_LFANEW + 24 + 56, RSRC_RVA + rsrc_size); // SizeOfImage
    put32(image, E_LFANEW + 152, RSRC_RVA);
    put32(image, E_LFANEW + 156, rsrc_size);
    std::size_t section = E_LFANEW + 24 + 240;
    std::memcpy(image.data() + section, ".rsrc", 5);
    put32(image, section + 8, rsrc_size);
    put32(image, section + 12, RSRC_RVA);
    put32(image, section + 16, rsrc_size);
    put32(image, section + 20, RSRC_RVA);
    put32(image, section + 36, 0x40000040); // initialised data, readable
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    return image;
}

reader::Bytes make_pe_headers(const std::vector<PeSection>& sections, std::uint32_t e_lfanew) {
    reader::Bytes header(0x1000, 0);
    header[0] = 'M';
    header[1] = 'Z';
    put32(header, 60, e_lfanew);
    if (e_lfanew + 24 > header.size()) return header;
    put32(header, e_lfanew, 0x00004550);
    put16(header, e_lfanew + 4, 0x8664);
    put16(header, e_lfanew + 6, static_cast<std::uint16_t>(sections.size()));
    put16(header, e_lfanew + 20, 240);
    put16(header, e_lfanew + 24, 0x20B);
    std::size_t entry = e_lfanew + 24 + 240;
    for (const auto& section : sections) {
        // Entries that do not fit whole are skipped, though the count above includes them. With
        // e_lfanew 0x80 the table starts at 392 and 92 entries fit.
        if (entry + 40 <= header.size()) {
            std::memcpy(header.data() + entry, section.name.data(),
                        std::min<std::size_t>(section.name.size(), 8));
            put32(header, entry + 8, section.virtual_size);
            put32(header, entry + 12, section.rva);
            put32(header, entry + 16, section.raw_size);
            put32(header, entry + 20, section.raw_offset);
            put32(header, entry + 36, section.characteristics);
        }
        entry += 40;
    }
    // The magic at e_lfanew + 24 may have grown the page: with 0xFE8 it ends at 0x1002.
    header.resize(0x1000);
    return header;
}

} // namespace tessary::testkit
