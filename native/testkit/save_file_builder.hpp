#pragma once

// Builds the game's save files for the summary reader's tests: a container (fmf_container_builder.hpp)
// with a "save_game_summary" member whose block is a run of length-prefixed texts, written to disk with
// holes where a test wants megabytes of zeros without writing them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fmf_container_builder.hpp"

namespace tessary::testkit {

// A summary block: eight lead bytes, then each text as a u32 length and its bytes.
fmf::Bytes summary_block(const std::vector<std::string>& texts, const fmf::Bytes& lead = fmf::Bytes(8, 0));

// The summary member, its block stored as one zstd frame or as it is.
FmfMemberSpec summary_member(const fmf::Bytes& block, bool compressed = true,
                             const std::string& name = "save_game_summary");

// A save's container: kind "fms", the summary member in the root folder.
FmfContainerSpec save_file_spec(const fmf::Bytes& block, bool compressed = true);

// The texts of a typical career's summary: scope, build, two leagues, manager, club.
std::vector<std::string> career_summary_texts(const std::string& club, const std::string& manager,
                                              const std::string& build = "26.1.3+2486695");

struct SaveFileLayout {
    // Zero bytes appended to the content data as a hole in the file; a member reaches them by its
    // offset and length (the content section's length grows by them).
    std::uint64_t content_hole = 0;
    // When set, the manifest tail (marker and zstd data to the end) is padded with a skippable zstd
    // frame to exactly this many bytes; the frame's contents are a hole.
    std::uint64_t manifest_tail = 0;
};

// The container's bytes written to the path in the layout.
void write_save_file(const std::filesystem::path& path, const FmfContainerSpec& spec,
                     const SaveFileLayout& layout = {});
// Any bytes written to the path.
void write_bytes(const std::filesystem::path& path, const fmf::Bytes& bytes);

} // namespace tessary::testkit
