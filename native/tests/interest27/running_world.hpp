#pragma once

// One running FM27 synthetic game and the same world built here, for the suites that check the routines'
// recorded answers on the game through the process layer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interest27/native/refusal.hpp"
#include "reader/process_memory.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace running_world {

inline constexpr std::uint64_t SEED = 27;
// Enough players for the FM27 build's data contract.
inline constexpr std::size_t PLAYERS = 2'000;

// A routine's answer as a world case records it: its words, or its refusal's text when it has none.
struct Answer {
    std::vector<std::uint64_t> words;
    std::string refusal;
    bool operator==(const Answer&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (answer.words.empty()) return out << "refusal \"" << answer.refusal << '"';
    out << "words";
    for (std::uint64_t word : answer.words)
        out << " 0x" << std::hex << word << std::dec;
    return out;
}
template <class T> Answer refusal_of(const tessary::interest27::native::Ported<T>& ported) {
    return {{}, std::string(ported.error().text())};
}

// The suite deriving from it (`Suite`) starts its own game before its first test and stops it after its
// last; each test reads it through a process memory of its own.
template <class Suite> class RunningFm27World : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        namespace synthetic = tessary::testkit::synthetic;
        synthetic::SyntheticGame::Options options;
        options.seed = SEED;
        options.players = PLAYERS;
        options.edition = synthetic::Edition::Fm27;
        auto game = synthetic::SyntheticGame::start(options);
        if (!game) {
            start_error_ = new std::string(game.error());
            return;
        }
        game_ = std::move(*game).release();
        synthetic::WorldOptions world_options;
        world_options.seed = SEED;
        world_options.players = PLAYERS;
        world_options.edition = synthetic::Edition::Fm27;
        world_options.version = synthetic::default_version(synthetic::Edition::Fm27);
        world_ = new synthetic::World(synthetic::build_world(world_options));
    }
    static void TearDownTestSuite() {
        delete world_;
        delete game_;
        delete start_error_;
        world_ = nullptr;
        game_ = nullptr;
        start_error_ = nullptr;
    }
    void SetUp() override {
        if (start_error_) FAIL() << "the synthetic game did not start: " << *start_error_;
        memory_ = std::make_unique<tessary::reader::ProcessMemory>(game_->pid());
    }

    static inline tessary::testkit::synthetic::SyntheticGame* game_ = nullptr;
    static inline tessary::testkit::synthetic::World* world_ = nullptr;
    static inline std::string* start_error_ = nullptr;
    std::unique_ptr<tessary::reader::ProcessMemory> memory_;
};

} // namespace running_world
