/*
 * Builds container bytes in memory from a tree of folder and member specs. One recursive walk
 * fills two buffers side by side: the manifest, which describes the members, and the content,
 * which holds their encoded blocks. The container is then a marker, a padded header, the content,
 * a second marker and the compressed manifest. Overrides in the specs change the numbers written
 * but not the blocks laid, which is how a test gets lengths that disagree with the data. Encoding
 * failures are thrown as exceptions.
 */
#include "fmf_container_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include <zstd.h>

namespace tessary::testkit {

namespace {
namespace fmf_builder {

// Lowest byte first, whatever the host's byte order: 17 becomes 11 00 00 00 in hex.
void put_u32(fmf::Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(fmf::Bytes& out, const std::string& text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void put_u64(fmf::Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Walks depth first: a folder's own members come before those of its subfolders, in both buffers.
// Each list is preceded by its count.
void lay_folder(const FmfFolderSpec& folder, fmf::Bytes& manifest, fmf::Bytes& content) {
    put_text(manifest, folder.name);
    put_u32(manifest, static_cast<std::uint32_t>(folder.members.size()));
    for (const auto& member : folder.members) {
        // The offset is taken before the block is appended, so it is where the block starts,
        // counted from the start of the content. Blocks of 10 and 5 bytes get offsets 0 and 10. An
        // override leaves the later members' real offsets as they are.
        std::uint64_t offset = member.offset.value_or(content.size());
        std::uint64_t length = member.length.value_or(member.block.size());
        content.insert(content.end(), member.block.begin(), member.block.end());
        put_text(manifest, member.name);
        put_text(manifest, member.type);
        put_u64(manifest, offset);
        put_u64(manifest, length);
        put_u64(manifest, member.size);
        // The cast keeps the two's complement bits of the negative number, so put_u64 writes it as
        // a signed 64-bit field.
        put_u64(manifest, static_cast<std::uint64_t>(std::int64_t{-62135596800}));
        put_u64(manifest, static_cast<std::uint64_t>(std::int64_t{-62135596800}));
    }
    put_u32(manifest, static_cast<std::uint32_t>(folder.folders.size()));
    for (const auto& sub : folder.folders)
        lay_folder(sub, manifest, content);
}

} // namespace fmf_builder
} // namespace

fmf::Bytes zstd_frame(const fmf::Bytes& bytes, int level) {
    // ZSTD_compressBound is the largest size the frame can need, so one call is enough and the
    // buffer is cut afterwards.
    fmf::Bytes out(ZSTD_compressBound(bytes.size()));
    std::size_t written = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), level);
    // The return value is either a size or an error code, so it must be tested before it is used
    // to resize.
    if (ZSTD_isError(written)) throw std::runtime_error(ZSTD_getErrorName(written));
    out.resize(written);
    return out;
}

fmf::Bytes plain_block(const fmf::Bytes& payload) {
    return zstd_frame(payload);
}

fmf::Bytes afe_block(const fmf::Bytes& payload, const fmf::AfeKeyIv& key_iv) {
    auto block = fmf::encode_afe_block(payload, [&]() -> Result<fmf::AfeKeyIv> { return key_iv; });
    if (!block) throw std::runtime_error(block.error());
    return *block;
}

fmf::Bytes section_marker(const std::string& name) {
    fmf::Bytes out{0x02, 0x01};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), {0x2E, 0x08, 0x00, 0x00});
    return out;
}

FmfMemberSpec fmf_member(const std::string& name, const std::string& type, const fmf::Bytes& payload,
                         bool afe) {
    // Key bytes run from 10 to 1F and IV bytes from F0 to FF in hex, the same on every call.
    fmf::AfeKeyIv fixed;
    for (std::size_t i = 0; i < 16; ++i) {
        fixed.key[i] = static_cast<std::uint8_t>(0x10 + i);
        fixed.iv[i] = static_cast<std::uint8_t>(0xF0 + i);
    }
    return FmfMemberSpec{name,           type, afe ? afe_block(payload, fixed) : plain_block(payload),
                         payload.size(), {},   {}};
}

fmf::Bytes fmf_manifest_bytes(const FmfFolderSpec& root) {
    fmf::Bytes manifest;
    // The content is thrown away, but the walk needs it, since its growing size gives the offsets.
    fmf::Bytes content;
    fmf_builder::lay_folder(root, manifest, content);
    return manifest;
}

fmf::Bytes build_fmf_container(const FmfContainerSpec& spec, const std::optional<fmf::Bytes>& manifest) {
    fmf::Bytes manifest_bytes;
    fmf::Bytes content;
    fmf_builder::lay_folder(spec.root, manifest_bytes, content);
    std::uint32_t header_length = spec.header_length.value_or(17);
    fmf::Bytes out = section_marker(spec.kind);
    std::size_t k = out.size();
    // The header's fixed fields take 17 bytes: four 32-bit numbers and one byte. A smaller
    // header_length is written as given but still occupies 17, while 20 adds three zero bytes. The
    // resize below therefore never cuts a field.
    std::uint32_t padded = std::max<std::uint32_t>(header_length, 17);
    // The total counts the padded header and the content, not the marker before them or the
    // manifest after.
    fmf_builder::put_u32(out, spec.total.value_or(static_cast<std::uint32_t>(padded + content.size())));
    fmf_builder::put_u32(out, 0);
    fmf_builder::put_u32(out, header_length);
    fmf_builder::put_u32(out, 0);
    out.push_back(3);
    out.resize(k + padded, 0);
    out.insert(out.end(), content.begin(), content.end());
    auto marker = section_marker(spec.manifest_marker);
    out.insert(out.end(), marker.begin(), marker.end());
    // A given manifest goes in exactly as it is, without compression, so a test can supply a
    // damaged one.
    auto packed = manifest ? *manifest : zstd_frame(manifest_bytes);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

fmf::Bytes member_payload(const std::string& tag, const fmf::Bytes& version, const fmf::Bytes& body) {
    fmf::Bytes out{0x03, 0x01};
    out.insert(out.end(), tag.begin(), tag.end());
    out.push_back(0x2E);
    out.insert(out.end(), version.begin(), version.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace tessary::testkit
