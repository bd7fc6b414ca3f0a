/*
 * Places a routine's bytes at the fixed address they were assembled for and runs them on the
 * processor. The constructor reserves whole pages, copies the code in while they are writable,
 * then swaps writing for execution, so calls need a fully built object. The destructor releases
 * the same pages.
 */
#include "native_code.hpp"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>

#include "core/panic.hpp"

namespace tessary::testkit {

namespace {

constexpr std::uint64_t PAGE = 4096;

} // namespace

NativeCode::NativeCode(const AssembledRoutine& routine)
    : start_(routine.address), end_(routine.address + routine.bytes.size()) {
    if (routine.bytes.empty()) PANIC("routines/{}.S has no code", routine.name);
    // Rounded down and up to page bounds: code from 0x1ff0 to 0x2010 gives first 0x1000, last
    // 0x3000 and a mapping of 0x2000 bytes.
    std::uint64_t first = start_ & ~(PAGE - 1);
    std::uint64_t last = (end_ + PAGE - 1) & ~(PAGE - 1);
    mapping_size_ = static_cast<std::size_t>(last - first);
    void* wanted = reinterpret_cast<void*>(first);
    void* got = mmap(wanted, mapping_size_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED)
        PANIC("cannot map routines/{}.S at {:#x}: {}", routine.name, first, std::strerror(errno));
    if (got != wanted) { // a kernel that does not know the flag takes it as a hint
        munmap(got, mapping_size_);
        PANIC("cannot map routines/{}.S at {:#x}: the range is taken", routine.name, first);
    }
    mapping_ = got;
    std::memcpy(reinterpret_cast<void*>(start_), routine.bytes.data(), routine.bytes.size());
    if (mprotect(mapping_, mapping_size_, PROT_READ | PROT_EXEC) != 0) {
        // Saved first, since munmap may overwrite errno. The pages are released by hand because an
        // unfinished constructor gets no destructor call.
        int error = errno;
        munmap(mapping_, mapping_size_);
        PANIC("cannot make routines/{}.S executable: {}", routine.name, std::strerror(error));
    }
}

NativeCode::~NativeCode() {
    munmap(mapping_, mapping_size_);
}

std::uint64_t NativeCode::call(std::uint64_t address, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                               std::uint64_t d) const {
    // end_ is exclusive. Only the entry point is checked, not where the code goes from there.
    if (address < start_ || address >= end_)
        PANIC("{:#x} is outside the mapped routine [{:#x}, {:#x})", address, start_, end_);
    using Function =
        std::uint64_t(__attribute__((ms_abi))*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t);
    auto function = reinterpret_cast<Function>(address);
    return function(a, b, c, d);
}

} // namespace tessary::testkit
