#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "interest27/native/build_profile.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// What the tests of Gate 1 share: the two builds they run under and game memory laid out for one of them.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_fixture {

// The reference build, or a translated one whose RVAs differ from it.
enum class Build { Reference, Translated };
inline constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

inline Build build_of(bool translated) {
    return translated ? Build::Translated : Build::Reference;
}

inline std::string build_name(Build build) {
    return build == Build::Reference ? "Reference" : "Translated";
}

inline void PrintTo(Build build, std::ostream* out) {
    *out << build_name(build);
}

// Where the build's routines and globals lie.
inline testkit::synthetic::BuildRvas build_rvas(Build build) {
    return build == Build::Translated ? testkit::synthetic::translated_rvas()
                                      : testkit::synthetic::reference_rvas();
}

// The build under test: the translated one has its profile installed on this thread while this lives.
// Create and destroy it on one thread.
class InstalledBuild {
public:
    explicit InstalledBuild(Build build) : build_(build) {
        if (build != Build::Translated) return;
        translating_ =
            std::make_unique<testkit::TranslatingProfile>(testkit::synthetic::gate1_translation_pairs());
        installed_.emplace(translating_->profile());
    }
    InstalledBuild(const InstalledBuild&) = delete;
    InstalledBuild& operator=(const InstalledBuild&) = delete;

    Build build() const { return build_; }
    testkit::synthetic::BuildRvas rvas() const { return build_rvas(build_); }
    std::string name() const { return build_name(build_); }

private:
    Build build_;
    std::unique_ptr<testkit::TranslatingProfile> translating_;
    std::optional<ScopedBuildProfile> installed_;
};

// The memory of one test with a heap to lay objects out in, laid out for one build, whose profile stays
// installed while the memory lives. Create and destroy it on one thread.
class Gate1Memory {
public:
    Gate1Memory(Build build, std::uint64_t heap, std::uint64_t heap_size)
        : writer(testkit::synthetic::segment_writer(memory, heap, heap_size)), rvas(build_rvas(build)),
          installed_(build) {}
    Gate1Memory(const Gate1Memory&) = delete;
    Gate1Memory& operator=(const Gate1Memory&) = delete;

    testkit::SegmentMemory memory;
    testkit::synthetic::GameWriter writer;
    testkit::synthetic::BuildRvas rvas;

private:
    InstalledBuild installed_;
};

} // namespace tessary::interest27::native::gate1_fixture
