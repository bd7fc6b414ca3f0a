#pragma once

#include <cstddef>

// Advice to the operating system about this process's own memory: it changes when the pages behind a
// range are made, never what the range holds. Advice the system cannot follow is dropped.
namespace tessary::platform {

// Makes the pages wholly inside [data, data + bytes) writable now (zero-filled where none was there), so
// that the first writes there take no page faults. The bytes' values do not change.
void prepare_for_writing(void* data, std::size_t bytes) noexcept;

// Asks for the range to be backed by large pages where the system offers them, so that a range written
// for the first time takes one page fault per large page rather than one per page. Only the large pages
// wholly inside the range are affected; the bytes' values do not change.
void prefer_large_pages(void* data, std::size_t bytes) noexcept;

// Gives the pages wholly inside [data, data + bytes) back to the system; they read as zero afterwards. Only
// for memory whose contents no longer matter.
void give_back(void* data, std::size_t bytes) noexcept;

} // namespace tessary::platform
