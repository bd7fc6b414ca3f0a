#pragma once

// Builds container files in memory for the container reader's tests: marker names, afe or plain member
// blocks, nested folders, and damaged lengths where a test wants them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fmf/container.hpp"

namespace tessary::testkit {

struct FmfMemberSpec {
    std::string name;
    std::string type;                    // written with its length as it is (not cut to 4 bytes)
    fmf::Bytes block;                    // the encoded block, laid into the content data
    std::uint64_t size = 0;              // the manifest's decoded size field
    std::optional<std::uint64_t> offset; // in place of the block's real offset
    std::optional<std::uint64_t> length; // in place of the block's real length
};

struct FmfFolderSpec {
    std::string name;
    std::vector<FmfMemberSpec> members;
    std::vector<FmfFolderSpec> folders;
};

struct FmfContainerSpec {
    std::string kind = "afe";
    std::string manifest_marker = "fmf";
    FmfFolderSpec root{"root", {}, {}};
    std::optional<std::uint32_t> total;         // the content header's T in place of the real one
    std::optional<std::uint32_t> header_length; // H in place of 17; the header is padded to it
};

// A zstd frame of the bytes.
fmf::Bytes zstd_frame(const fmf::Bytes& bytes, int level = 3);
// A plain member block: the payload as one zstd frame.
fmf::Bytes plain_block(const fmf::Bytes& payload);
// An afe block under the given key and IV.
fmf::Bytes afe_block(const fmf::Bytes& payload, const fmf::AfeKeyIv& key_iv);
// The marker bytes 02 01, name, 2E 08 00 00.
fmf::Bytes section_marker(const std::string& name);
// A member of the given type and payload, its block encoded as afe (fixed key and IV) or plain.
FmfMemberSpec fmf_member(const std::string& name, const std::string& type, const fmf::Bytes& payload,
                         bool afe);

// The manifest's uncompressed bytes; the members' offsets are those of their blocks in depth-first order.
fmf::Bytes fmf_manifest_bytes(const FmfFolderSpec& root);
// The whole container; when manifest is given it is the compressed manifest laid after the marker.
fmf::Bytes build_fmf_container(const FmfContainerSpec& spec, const std::optional<fmf::Bytes>& manifest = {});
// A payload that starts with the game's object header of this tag and 4 version bytes.
fmf::Bytes member_payload(const std::string& tag, const fmf::Bytes& version, const fmf::Bytes& body = {});

} // namespace tessary::testkit
