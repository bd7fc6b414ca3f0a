#pragma once

#include <cstdint>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/person_layout.hpp"

// The manager's knowledge array and a person's nationality list, laid out as the game keeps them.
namespace tessary::testkit::synthetic {

struct KnowledgeEntryLayout {
    // The person object (anchor - 8) the entry points at.
    std::uint64_t person = 0;
    std::uint8_t tier = 1;
    std::uint8_t percentile = 0;
};

// The 72-byte entries one after another in a fresh block; gives the first entry's address. Each entry's
// second pointer points back at the entry itself.
std::uint64_t lay_out_knowledge_array(GameWriter& writer, const std::vector<KnowledgeEntryLayout>& entries);

// One element of a person's status vector that names a nation.
struct NationalityLayout {
    std::uint64_t nation_object = 0; // as lay_out_nation gives it
    // The data word's marker of a nationality element; false lays out an element of another kind.
    bool marked = true;
};

// The person's status vector (the pointer at anchor + 0x70): the trained statuses as the person layout
// writes them, then the nationality elements. Call it after lay_out_person with the same player, as it
// replaces the vector that one wrote.
void lay_out_nationalities(GameWriter& writer, std::uint64_t anchor,
                           const std::vector<NationalityLayout>& nations,
                           const std::vector<reader::TrainedStatus>& trained = {});

} // namespace tessary::testkit::synthetic
