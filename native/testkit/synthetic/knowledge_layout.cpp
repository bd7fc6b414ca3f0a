/*
 * Writes two lists into game memory: a flat array of knowledge entries, and a status vector
 * reached through a begin/end pair whose address goes into the person's anchor. Both work out
 * their block size first and then fill it at a fixed stride.
 */
#include "synthetic/knowledge_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
constexpr std::uint64_t ENTRY = 72;
constexpr std::uint64_t ELEMENT = 16;
} // namespace

std::uint64_t lay_out_knowledge_array(GameWriter& writer, const std::vector<KnowledgeEntryLayout>& entries) {
    // An empty list still reserves one entry, so the address returned belongs to a real block;
    // three entries take 216 bytes.
    std::uint64_t array = writer.allocate(std::max<std::uint64_t>(ENTRY, entries.size() * ENTRY));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint64_t entry = array + i * ENTRY;
        writer.write_u64(entry, entries[i].person);
        writer.write_u64(entry + 8, entry);
        writer.write_u8(entry + 0x3F, entries[i].percentile);
        writer.write_u8(entry + 0x40, entries[i].tier);
    }
    return array;
}

void lay_out_nationalities(GameWriter& writer, std::uint64_t anchor,
                           const std::vector<NationalityLayout>& nations,
                           const std::vector<reader::TrainedStatus>& trained) {
    std::uint64_t count = trained.size() + nations.size();
    std::uint64_t vector = writer.allocate(16);
    std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(ELEMENT, count * ELEMENT));
    std::uint64_t at = begin;
    for (const reader::TrainedStatus& status : trained) {
        bool nation = status.scope == "nation";
        std::uint64_t entity = writer.allocate(16);
        writer.write_u32(entity + 12, status.entity_id);
        writer.write_u64(at, entity);
        writer.write_u16(at + 8, status.days);
        writer.write_u8(at + 10, nation ? 8 : 1);
        writer.write_u8(at + 11, nation ? 70 : 72);
        writer.write_u8(at + 12, status.hgty);
        at += ELEMENT;
    }
    for (const NationalityLayout& n : nations) {
        writer.write_u64(at, n.nation_object);
        // An unmarked element gets its nation pointer alone, with no data bytes written.
        if (n.marked) {
            writer.write_u8(at + 11, 0x09);
            writer.write_u8(at + 12, 0x64);
            writer.write_u8(at + 13, 0x50);
        }
        at += ELEMENT;
    }
    writer.write_u64(vector, begin);
    // The end lies just past the last element written: one trained status and two nations give
    // begin + 48. With neither, end equals begin and the vector is empty, though a block was
    // allocated.
    writer.write_u64(vector + 8, at);
    writer.write_u64(anchor + 0x70, vector);
}

} // namespace tessary::testkit::synthetic
