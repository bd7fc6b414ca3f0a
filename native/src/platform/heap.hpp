#pragma once

// The allocator's hold on this process's memory. glibc's malloc gives each thread that allocates an arena
// of its own (up to eight per core) and keeps what is freed there for later allocations in that arena. A
// full read allocates hundreds of megabytes on whichever worker thread runs it, so each read on another
// worker left its arena full of free but resident memory, until every worker had run one.
namespace tessary::platform {

// Bounds the allocator to a few arenas that all threads share, so memory one read freed serves the next,
// whichever thread runs it. Called first thing at start-up, before the program starts threads. A
// MALLOC_ARENA_MAX in the environment is the user's choice and wins.
void bound_heap_arenas() noexcept;

// Returns the free memory of every arena to the system; called when a read has freed its work.
void release_free_heap() noexcept;

} // namespace tessary::platform
