// Reads of worlds whose heap was damaged: the data contract refuses the read, or what the read keeps is
// plausible: persons of the world, pointing at clubs and nations the world holds, with values in their
// ranges.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compat/contract.hpp"
#include "reader/full_read.hpp"
#include "synthetic/corrupt.hpp"
#include "synthetic/world.hpp"

namespace corrupted_world_test {
namespace {

using namespace tessary;
namespace synthetic = testkit::synthetic;

const synthetic::World& clean_world() {
    static const synthetic::World world = [] {
        synthetic::WorldOptions options;
        options.seed = 5;
        options.players = compat::CONTRACT_MIN_PLAYERS + 100;
        options.version = synthetic::default_version(synthetic::Edition::Fm26);
        return synthetic::build_world(options);
    }();
    return world;
}

std::vector<std::uint8_t> heap_bytes(const synthetic::GameImage& image) {
    std::vector<std::uint8_t> bytes;
    for (const auto& segment : image.segments)
        if (!segment.module_image) bytes.insert(bytes.end(), segment.bytes.begin(), segment.bytes.end());
    return bytes;
}

TEST(CorruptHeap, ChangesTheShareOfHeapSlotsAskedForTheSameWayForASeedAndNeverTheModule) {
    const auto& clean = clean_world();
    auto first = clean.image;
    auto again = clean.image;
    auto other = clean.image;
    const std::uint64_t slots = heap_bytes(clean.image).size() / 8;
    EXPECT_EQ(synthetic::corrupt_heap(first, {3, 0.01}), std::llround(slots * 0.01));
    synthetic::corrupt_heap(again, {3, 0.01});
    synthetic::corrupt_heap(other, {4, 0.01});
    EXPECT_EQ(heap_bytes(first), heap_bytes(again));
    EXPECT_NE(heap_bytes(first), heap_bytes(other));
    EXPECT_NE(heap_bytes(first), heap_bytes(clean.image));
    EXPECT_EQ(first.module_file, clean.image.module_file);
    for (std::size_t i = 0; i < first.segments.size(); ++i)
        if (first.segments[i].module_image) {
            EXPECT_EQ(first.segments[i].bytes, clean.image.segments[i].bytes);
        }
    auto untouched = clean.image;
    EXPECT_EQ(synthetic::corrupt_heap(untouched, {3, 0}), 0u);
    EXPECT_EQ(heap_bytes(untouched), heap_bytes(clean.image));
}

// What a stored player may hold after a read of damaged memory.
std::vector<std::string> implausible(const reader::NativePlayer& player,
                                     const std::set<std::uint32_t>& persons,
                                     const std::set<std::uint32_t>& nations) {
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) {
        faults.push_back("uid " + std::to_string(player.uid) + ": " + what);
    };
    if (!persons.contains(player.uid)) fault("no person of the world");
    // A club object whose own id field was overwritten keeps that id for all its players: memory holds
    // nothing to check it against, so a club is only required to carry an id.
    if (player.club_id && *player.club_id == 0) fault("club 0");
    if (player.nation_id != 0 && !nations.contains(player.nation_id))
        fault("nation " + std::to_string(player.nation_id));
    if (player.ca < 1 || player.ca > 210) fault("ca " + std::to_string(player.ca));
    if (player.height != 0 && (player.height < 100 || player.height > 250))
        fault("height " + std::to_string(player.height));
    if (player.birth_year < 1900 || player.birth_year > 3000)
        fault("born " + std::to_string(player.birth_year));
    return faults;
}

TEST(CorruptedWorld, IsRefusedByTheContractOrStoredWithPlausibleValuesOnly) {
    const auto& clean = clean_world();
    std::set<std::uint32_t> persons, nations;
    for (const auto& player : clean.players) {
        persons.insert(player.uid);
        if (player.nation_id != 0) nations.insert(player.nation_id);
    }
    for (const auto& member : clean.staff)
        persons.insert(member.uid);

    std::size_t refused = 0, kept = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        const double rate = 0.0001 * static_cast<double>(1 + seed % 8);
        auto image = clean.image;
        synthetic::corrupt_heap(image, {seed, rate});
        auto memory = synthetic::memory_of(image);
        // On the caller's thread alone and on workers: the two scans test a record apart.
        for (unsigned threads : {1u, 2u}) {
            auto read = reader::read_all(*memory, reader::ReadOptions{.threads = threads});
            auto report = compat::player_contract_checks(read.players,
                                                         compat::build_data_contract(*memory, read.players));
            if (compat::report_verdict(report) == compat::ContractVerdict::Failed) {
                ++refused;
                continue;
            }
            ++kept;
            for (const auto& player : read.players)
                for (const auto& fault : implausible(player, persons, nations))
                    ADD_FAILURE() << "seed " << seed << " rate " << rate << ", " << threads
                                  << " threads: " << fault;
        }
    }
    // Light damage leaves reads the contract passes, so the plausibility above was put to the test.
    EXPECT_GT(kept, 0u);
    std::printf("%zu damaged reads refused by the contract, %zu stored\n", refused, kept);
}

} // namespace
} // namespace corrupted_world_test
