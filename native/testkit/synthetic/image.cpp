#include "synthetic/image.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/panic.hpp"
#include "pe_image.hpp"

namespace tessary::testkit::synthetic {

namespace {

constexpr std::uint32_t E_LFANEW = 0x80;
constexpr std::uint32_t TEXT_RVA = 0x1000;
constexpr std::uint32_t TEXT_SIZE = 0x1000;
constexpr std::uint32_t RDATA_RVA = TEXT_RVA + TEXT_SIZE;
constexpr std::uint32_t DATA_READ_ONLY = 0x40000040; // initialised data, readable
constexpr std::uint64_t HIGHEST_POINTER = 0x7FFFFFFFFFFE;

std::uint64_t round_up(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

void put(reader::Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Grows the buffer to hold `size` more bytes at the next multiple of `align`; gives the offset.
std::uint64_t grow(reader::Bytes& buffer, std::uint64_t size, std::uint64_t align) {
    if (align < 8 || (align & (align - 1)) != 0)
        PANIC("allocation alignment {} is not a power of two >= 8", align);
    std::uint64_t offset = round_up(buffer.size(), align);
    buffer.resize(offset + size, 0);
    return offset;
}

} // namespace

std::optional<ModuleVersion> module_version_from_text(std::string_view text) {
    std::uint16_t numbers[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc{}) {
            if (i == 0) return std::nullopt;
            break;
        }
        at = next;
        if (at == end || *at != '.') break;
        ++at;
    }
    return ModuleVersion{numbers[0], numbers[1], numbers[2], std::string(text)};
}

ImageBuilder::ImageBuilder(std::uint64_t module_base, std::uint64_t heap_base)
    : module_base_(module_base), heap_base_(heap_base) {
    if (module_base % PAGE != 0 || heap_base % PAGE != 0 || heap_base < 0x10000000 ||
        module_base < 0x10000000 || module_base > HIGHEST_POINTER || heap_base > HIGHEST_POINTER)
        PANIC("image bases {:#x} and {:#x} must be page-aligned user addresses", module_base, heap_base);
}

std::uint64_t ImageBuilder::allocate(std::uint64_t size, std::uint64_t align) {
    std::uint64_t address = heap_base_ + grow(heap_, size, align);
    // The heap must end below the module; the readers' pointer rule bounds it from above anyway.
    if (heap_base_ < module_base_ && heap_base_ + heap_.size() > module_base_)
        PANIC("the heap at {:#x} has grown into the module at {:#x}", heap_base_, module_base_);
    // Nothing may lie at address 0x10000000 or below, where pointers are not followed.
    if (address <= 0x10000000) PANIC("heap address {:#x} is not a usable game pointer", address);
    return address;
}

std::uint64_t ImageBuilder::allocate_in_module(std::uint64_t size, std::uint64_t align) {
    return module_base_ + RDATA_RVA + grow(rdata_, size, align);
}

std::uint64_t ImageBuilder::add_class(const std::string& decorated_name, std::size_t slots) {
    if (auto known = vtable_of(decorated_name)) return *known;
    auto rva_of = [&](std::uint64_t address) { return static_cast<std::uint32_t>(address - module_base_); };

    // Type descriptor: the type_info table pointer, a spare word, then the decorated name.
    std::uint64_t descriptor = allocate_in_module(16 + decorated_name.size() + 1);
    write_u64(descriptor, module_base_ + TEXT_RVA);
    write_text(descriptor + 16, decorated_name);

    // Complete object locator of the x64 form: it names its type descriptor and itself by RVA.
    std::uint64_t locator = allocate_in_module(24);
    write_u32(locator, 1);
    write_u32(locator + 12, rva_of(descriptor));
    write_u32(locator + 20, rva_of(locator));

    // The table proper starts one slot after the locator pointer; its slots point at code.
    std::uint64_t table = allocate_in_module(8 * (slots + 1)) + 8;
    write_u64(table - 8, locator);
    for (std::size_t i = 0; i < slots; ++i)
        write_u64(table + 8 * i, module_base_ + TEXT_RVA + 16 * (i % (TEXT_SIZE / 16)));
    vtables_.emplace(decorated_name, table);
    return table;
}

std::optional<std::uint64_t> ImageBuilder::vtable_of(const std::string& decorated_name) const {
    auto found = vtables_.find(decorated_name);
    if (found == vtables_.end()) return std::nullopt;
    return found->second;
}

std::uint8_t* ImageBuilder::at(std::uint64_t address, std::size_t length) {
    if (address >= heap_base_ && address - heap_base_ <= heap_.size() &&
        length <= heap_.size() - (address - heap_base_))
        return heap_.data() + (address - heap_base_);
    std::uint64_t rdata = module_base_ + RDATA_RVA;
    if (address >= rdata && address - rdata <= rdata_.size() && length <= rdata_.size() - (address - rdata))
        return rdata_.data() + (address - rdata);
    PANIC("write of {} bytes at {:#x} lies outside the allocated memory", length, address);
}

void ImageBuilder::write_u8(std::uint64_t address, std::uint8_t value) {
    *at(address, 1) = value;
}
void ImageBuilder::write_u16(std::uint64_t address, std::uint16_t value) {
    auto* to = at(address, 2);
    to[0] = static_cast<std::uint8_t>(value);
    to[1] = static_cast<std::uint8_t>(value >> 8);
}
void ImageBuilder::write_u32(std::uint64_t address, std::uint32_t value) {
    auto* to = at(address, 4);
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void ImageBuilder::write_u64(std::uint64_t address, std::uint64_t value) {
    auto* to = at(address, 8);
    for (int i = 0; i < 8; ++i)
        to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void ImageBuilder::write_bytes(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(at(address, bytes.size()), bytes.data(), bytes.size());
}
void ImageBuilder::write_text(std::uint64_t address, std::string_view text) {
    if (!text.empty()) std::memcpy(at(address, text.size()), text.data(), text.size());
}

GameImage ImageBuilder::build() const {
    const auto rdata_size =
        static_cast<std::uint32_t>(round_up(std::max<std::size_t>(rdata_.size(), 1), PAGE));
    const std::uint32_t rsrc_rva = RDATA_RVA + rdata_size;
    reader::Bytes rsrc = make_version_resource(
        make_version_block(version_.major, version_.minor, version_.patch, version_.product), rsrc_rva);
    const auto rsrc_size = static_cast<std::uint32_t>(rsrc.size());
    const auto image_size = static_cast<std::uint32_t>(rsrc_rva + round_up(rsrc_size, PAGE));

    reader::Bytes file = make_pe_headers(
        {
            {TEXT_RVA, TEXT_SIZE, PE_CODE_SECTION, TEXT_RVA, TEXT_SIZE, ".text"},
            {RDATA_RVA, static_cast<std::uint32_t>(rdata_size), DATA_READ_ONLY, RDATA_RVA, rdata_size,
             ".rdata"},
            {rsrc_rva, rsrc_size, DATA_READ_ONLY, rsrc_rva, rsrc_size, ".rsrc"},
        },
        E_LFANEW);
    put(file, E_LFANEW + 8, timestamp_, 4);
    put(file, E_LFANEW + 22, 0x2022, 2);            // characteristics: executable image, large addresses, DLL
    put(file, E_LFANEW + 24 + 24, module_base_, 8); // ImageBase
    put(file, E_LFANEW + 24 + 32, PAGE, 4);         // SectionAlignment
    put(file, E_LFANEW + 24 + 36, PAGE, 4);         // FileAlignment
    put(file, E_LFANEW + 24 + 56, image_size, 4);   // SizeOfImage
    put(file, E_LFANEW + 24 + 60, PAGE, 4);         // SizeOfHeaders
    put(file, E_LFANEW + 24 + 108, 16, 4);          // NumberOfRvaAndSizes
    put(file, E_LFANEW + 24 + 128, rsrc_rva, 4);    // resource directory
    put(file, E_LFANEW + 24 + 132, rsrc_size, 4);

    file.resize(image_size, 0);
    std::memset(file.data() + TEXT_RVA, 0xCC, TEXT_SIZE); // int3 throughout: code nobody runs
    // Either may be empty (an image without classes or version resource).
    std::ranges::copy(rdata_, file.begin() + RDATA_RVA);
    std::ranges::copy(rsrc, file.begin() + rsrc_rva);

    GameImage image;
    image.module_base = module_base_;
    image.vtables = vtables_;
    if (!heap_.empty()) {
        reader::Bytes heap = heap_;
        heap.resize(round_up(heap.size(), PAGE), 0);
        image.segments.push_back({heap_base_, std::move(heap), false});
    }
    image.segments.push_back({module_base_, file, true});
    std::sort(image.segments.begin(), image.segments.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    image.module_file = std::move(file);
    return image;
}

std::unique_ptr<SegmentMemory> memory_of(const GameImage& image) {
    auto memory = std::make_unique<SegmentMemory>();
    for (const auto& segment : image.segments)
        memory->map(segment.address, segment.bytes);
    memory->add_module(
        {std::string(MODULE_NAME), image.module_base, static_cast<std::uint32_t>(image.module_file.size())});
    return memory;
}

} // namespace tessary::testkit::synthetic
