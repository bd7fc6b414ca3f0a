// The game's shortlist files as the import meets them: any bytes a chosen file may hold, read through
// the import gate under either edition.
#include <cstdint>
#include <string>
#include <vector>

#include "fmf/container.hpp"
#include "fmf_container_builder.hpp"
#include "fuzz_target.hpp"
#include "shortlist_fmf/shortlist.hpp"

namespace tessary::fuzz {
namespace {
namespace shortlist_target {

// Folds one reading of the file into an outcome. A refusal is hashed with the given seed and an
// accepted list with seed + 1, so a caller's seeds must lie at least two apart, as 1 and 3 do in
// run_shortlist.
Outcome gated(Input input, bool is_fm27, Outcome seed) {
    auto list = shortlist_fmf::read_gated_shortlist(input, is_fm27);
    if (!list) return hash_outcome(list.error().text().substr(0, 40), seed);
    // Sizes count modulo 8, so lists that differ only in length make few outcomes: a "player" list
    // of 9 uids with a 7-letter name gives "player17".
    return hash_outcome(
        list->kind + std::to_string(list->uids.size() % 8) + std::to_string(list->name.size() % 8), seed + 1);
}

Outcome run_shortlist(Input input) {
    // The shift makes the two readings count differently. A plain xor would give the same value
    // with the readings swapped, and zero whenever both were equal.
    return gated(input, false, 1) ^ (gated(input, true, 3) << 1);
}

std::string as_string(const fmf::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> shortlist_seeds() {
    using namespace testkit;
    // A fixed key and IV take the place of drawn ones, so they add no difference between the seeds
    // of one run and the next.
    const fmf::AfeKeyIvSource fixed = [] {
        fmf::AfeKeyIv drawn;
        drawn.key.fill(0x11);
        drawn.iv.fill(0xFF);
        return Result<fmf::AfeKeyIv>(drawn);
    };
    std::vector<std::string> seeds;
    // The last uid is 2^32 + 1, which does not fit in 32 bits: cut to 32 it would read as 1.
    const std::vector<std::uint64_t> uids{7, 8, 4294967297u};
    for (bool is_fm27 : {false, true})
        for (const char* kind : {"player", "staff"})
            seeds.push_back(
                as_string(shortlist_fmf::write_shortlist_fmf("Targets", uids, kind, is_fm27, fixed).value()));
    // Plain blocks, the staff list before the players' one, a blank name.
    const fmf::Bytes players = member_payload("fls", {0x02, 0x00, 0x01, 0x75},
                                              {3, 0, 0, 0, ' ', ' ', ' ', 1, 0, 0, 0, 5, 0, 0, 0, 0});
    const fmf::Bytes staff = member_payload("fss", {0x02, 0x00, 0x01, 0xA3}, {1, 0, 0, 0, 'S', 0, 0, 0, 0});
    FmfContainerSpec plain;
    plain.kind = "plain";
    plain.root.members = {fmf_member("staff", ".ssf", staff, false),
                          fmf_member("players", ".slf", players, false)};
    seeds.push_back(as_string(build_fmf_container(plain)));
    return seeds;
}

} // namespace shortlist_target

// Words that hold a zero byte need their explicit length, since a string built from the bare
// literal would stop at the first zero.
TESSARY_FUZZ_TARGET({.name = "shortlist",
                     .run = &shortlist_target::run_shortlist,
                     .dictionary = {std::string("\x02\x01", 2), std::string("\x2E\x08\x00\x00", 4), "afe",
                                    "fmf", std::string("\x28\xB5\x2F\xFD", 4),
                                    std::string("\x10\x00\x00\x00", 4), ".slf", ".ssf", "fls", "fss",
                                    std::string("\x03\x01", 2), std::string("\x02\x00\x01", 3),
                                    std::string("\x00\x01\x00\x00", 4)},
                     .seeds = &shortlist_target::shortlist_seeds});

} // namespace
} // namespace tessary::fuzz
