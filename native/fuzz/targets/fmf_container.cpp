// The game's container files as the shortlist, tactic and save-file readers meet them: any bytes a file
// may hold, read as a container, its manifest and its members.
#include <string>
#include <vector>

#include "fmf/container.hpp"
#include "fmf_container_builder.hpp"
#include "fuzz_target.hpp"

namespace tessary::fuzz {
namespace {

// Reads the same bytes as a container with its manifest, as a tactic and as a shortlist, and folds
// the results into one outcome. Input that is no container ends at once, so the two member
// searches run only behind a successful first read. Each branch hashes with its own start number
// from 1 to 6, or gives a plain 7, which keeps equal texts from different branches apart. The
// seeds are three built containers, one of them with a subfolder.
Outcome run_fmf(Input input) {
    Outcome outcome = 0;
    auto container = fmf::read_fmf_container(input);
    // Only the first 40 characters of the message count, so that details further on do not make
    // every broken input look new.
    if (!container) return hash_outcome(container.error().substr(0, 40), 1);
    auto manifest = fmf::read_fmf_manifest(container->manifest);
    outcome = manifest ? hash_outcome(std::to_string(manifest->entries.size()), 2)
                       : hash_outcome(manifest.error().substr(0, 40), 3);
    auto tactic = fmf::find_tac_member(input);
    // Editions and header share one number: 3 editions with a header give 13, without one 3.
    outcome ^=
        tactic ? hash_outcome(std::to_string(tactic->editions.size() + 10 * tactic->header.has_value()), 4)
               : hash_outcome(tactic.error().substr(0, 40), 5);
    auto shortlist = fmf::find_shortlist_member(input);
    outcome ^= shortlist ? hash_outcome(std::to_string(static_cast<int>(shortlist->kind)), 6) : 7;
    return outcome;
}

std::string as_string(const fmf::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> fmf_seeds() {
    using namespace testkit;
    auto players = member_payload("fls", {0x02, 0x00, 0x01, 0x75}, {1, 0, 0, 0});
    auto tactic = member_payload("cat", {0x22, 0x00, 0x22, 0x42});
    FmfContainerSpec afe;
    afe.root.members.push_back(fmf_member("list", ".slf", players, true));
    FmfContainerSpec plain;
    plain.kind = "plain";
    plain.root.members.push_back(fmf_member("tactic", ".tac", tactic, false));
    FmfContainerSpec nested;
    nested.manifest_marker = "xyz";
    nested.root.members.push_back(fmf_member("staff", ".ssf", players, true));
    nested.root.folders.push_back({"sub", {fmf_member("tactic", ".tac", tactic, true)}, {}});
    return {as_string(build_fmf_container(afe)), as_string(build_fmf_container(plain)),
            as_string(build_fmf_container(nested))};
}

// Words with zero bytes need their length spelled out, as a plain literal would end at the first
// zero.
TESSARY_FUZZ_TARGET({.name = "fmf_container",
                     .run = &run_fmf,
                     .dictionary = {std::string("\x02\x01", 2), std::string("\x2E\x08\x00\x00", 4), "afe",
                                    "fmf", std::string("\x28\xB5\x2F\xFD", 4),
                                    std::string("\x10\x00\x00\x00", 4), ".tac", ".slf", ".ssf",
                                    std::string("\x03\x01", 2)},
                     .seeds = &fmf_seeds});

} // namespace
} // namespace tessary::fuzz
