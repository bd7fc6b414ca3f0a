#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plausible_read.hpp"
#include "synthetic/image.hpp"
#include "synthetic/person_layout.hpp"

// Game memory for the reader tests that need real class names: a game module holding the given classes
// (with their type records, so class lookups and the class index work) and a heap of game objects
// written through the test kit's writer.
struct GameObjectsMemory {
    static constexpr std::uint64_t HEAP = 0x2'6000'0000; // above 4 GiB, where the game keeps its heap
    static constexpr std::uint64_t HEAP_BYTES = 0x10'0000;

    std::unique_ptr<tessary::testkit::SegmentMemory> memory;
    tessary::testkit::synthetic::GameImage image;
    tessary::testkit::synthetic::GameWriter writer;

    explicit GameObjectsMemory(const std::vector<std::string>& classes) {
        tessary::testkit::synthetic::ImageBuilder builder;
        for (const auto& name : classes)
            builder.add_class(name);
        image = builder.build();
        memory = tessary::testkit::synthetic::memory_of(image);
        writer = tessary::testkit::synthetic::segment_writer(*memory, HEAP, HEAP_BYTES);
    }
    std::uint64_t vtable(const std::string& name) const { return image.vtables.at(name); }
};
