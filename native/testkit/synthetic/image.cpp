/*
 * Builds in memory a small PE module and a heap beside it, which readers can then open as a file
 * or as mapped process memory. A caller picks the two bases, allocates blocks in the heap or in
 * the read-only data, adds classes and far sections, and writes values at absolute addresses;
 * build() then lays these around fixed code, data, import and TLS parts. Allocation must come
 * before a write to the same place, and far sections must be added in rising address order. RVAs
 * double as file offsets throughout, so one byte layout serves both the file and the mapped
 * module. Far sections keep just the pages that were written, and SparseBytes carries the holes
 * between them as zeros. Broken layout rules end in a PANIC rather than in an error value.
 */
#include "synthetic/image.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "assembled_routines.hpp"
#include "core/panic.hpp"
#include "pe_image.hpp"

namespace tessary::testkit::synthetic {

namespace {

// Offset of the PE signature in the file; the header fields patched in build() are counted from
// here.
constexpr std::uint32_t E_LFANEW = 0x80;
constexpr std::uint32_t TEXT_RVA = TRAP_CODE_RVA;
// The code section runs right up to the data section, so there is no gap between the two.
constexpr std::uint32_t TEXT_SIZE = MODULE_DATA_RVA - TEXT_RVA;
constexpr std::uint32_t MODULE_DATA_SIZE = 0x2000;
// Fixed in advance, because allocate_in_module hands out final addresses while the read-only data
// is still growing. Only what follows that data, the resource section, has to wait for its size.
constexpr std::uint32_t RDATA_RVA = MODULE_DATA_RVA + MODULE_DATA_SIZE;
constexpr std::uint32_t DATA_READ_ONLY = 0x40000040;  // initialised data, readable
constexpr std::uint32_t DATA_READ_WRITE = 0xC0000040; // initialised data, readable, writable
// The highest base the constructor accepts, for the module and the heap alike.
constexpr std::uint64_t HIGHEST_POINTER = 0x7FFFFFFFFFFE;
// The routines' file links them for the default base; placed at ROUTINES_RVA of any module they still run.
constexpr std::string_view ROUTINES_FILE = "synthetic_game";

// Works for a step that is not a power of two, but not for a step of zero. A multiple stays as it
// is: with step 8, 16 gives 16 and 17 gives 24.
std::uint64_t round_up(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

// Stores the low `width` bytes, lowest first, as PE fields need. The width may be at most 8, since
// a shift by 64 is undefined, and the caller must make sure that the bytes lie in the buffer.
void put(reader::Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Grows the buffer to hold `size` more bytes at the next multiple of `align`; gives the offset.
std::uint64_t grow(reader::Bytes& buffer, std::uint64_t size, std::uint64_t align) {
    // The bit test works because a power of two shares no bits with the number below it: 16 & 15
    // is 0, while 24 & 23 is 16 and panics.
    if (align < 8 || (align & (align - 1)) != 0)
        PANIC("allocation alignment {} is not a power of two >= 8", align);
    // The offset is what gets aligned. With 20 bytes held and an alignment of 16, the new block
    // starts at 32 and bytes 20 to 31 stay as zero padding.
    std::uint64_t offset = round_up(buffer.size(), align);
    // New memory reads as zero, which callers use for terminators and for fields they leave out.
    // The resize may move the buffer, so a pointer got from at() must not be kept across an
    // allocation.
    buffer.resize(offset + size, 0);
    return offset;
}

// The data section's parts (RVAs).
constexpr std::uint32_t TLS_DIRECTORY_RVA = 0x4100;
// The four import areas have fixed starts and are filled upwards; import_layout() panics when the
// slots, thunks or names run past their end.
constexpr std::uint32_t IMPORT_DESCRIPTORS_RVA = 0x4200;
constexpr std::uint32_t IMPORT_SLOTS_RVA = 0x4300;
constexpr std::uint32_t IMPORT_THUNKS_RVA = 0x4400;
constexpr std::uint32_t IMPORT_NAMES_RVA = 0x4500;
// Where the libraries' functions lie in the game process: far above the module, one range per library.
constexpr std::uint64_t LIBRARY_CODE = 0x7FFB40000000;

// With slots_only a library has no separate thunk table, and its slots hold the name or ordinal
// thunks themselves instead of function addresses.
struct ImportedLibrary {
    std::string_view name;
    bool slots_only;
    std::vector<std::string_view> functions; // "#N" is the import by ordinal N
};

// The order matters: a library's index decides its descriptor's place and its range of function
// addresses. The views point at string literals, so the imports made from them can keep them.
const std::vector<ImportedLibrary>& imported_libraries() {
    static const std::vector<ImportedLibrary> libraries = {
        {"KERNEL32.dll",
         false,
         {"GetCurrentThreadId", "InterlockedPopEntrySList", "EnterCriticalSection", "LeaveCriticalSection",
          "GetTickCount64"}},
        {"api-ms-win-crt-math-l1-1-0.dll", false, {"sqrt", "sqrtf", "floor", "powf"}},
        {"VCRUNTIME140.dll", true, {"memcpy", "memmove", "memset", "__RTDynamicCast"}},
        {"WS2_32.dll", false, {"#23"}},
    };
    return libraries;
}

// Where every part of the import directory lies.
struct ImportLayout {
    struct Library {
        std::uint32_t descriptor = 0, slots = 0, thunks = 0, name = 0; // thunks 0: slots only
    };
    std::vector<Library> libraries;
    // Runs in step with `thunks`: the same index means the same import in both.
    std::vector<ModuleImport> imports;
    std::vector<std::uint64_t> thunks; // per import: the name thunk (hint RVA) or the ordinal thunk
    // Holds an entry for imports by name only, in import order, so it is shorter than `imports`
    // once an ordinal import occurs and needs a counter of its own.
    std::vector<std::uint32_t> name_entries;
    std::uint32_t end = 0;
};

// Hands out places with three cursors, for slots, thunks and names, that only move forward. The
// result depends on nothing but the fixed library list, so module_imports() and module_data()
// agree although each computes it anew.
ImportLayout import_layout() {
    ImportLayout layout;
    std::uint32_t slot = IMPORT_SLOTS_RVA, thunk = IMPORT_THUNKS_RVA, name = IMPORT_NAMES_RVA;
    for (std::size_t l = 0; l < imported_libraries().size(); ++l) {
        const auto& library = imported_libraries()[l];
        ImportLayout::Library placed;
        // An import descriptor takes 20 bytes.
        placed.descriptor = IMPORT_DESCRIPTORS_RVA + static_cast<std::uint32_t>(20 * l);
        placed.slots = slot;
        // One entry more than there are functions, for the zero that ends the table. The first
        // library has five functions, so it takes 6 entries or 48 bytes, and the second library's
        // slots start at 0x4330.
        const auto entries = static_cast<std::uint32_t>(library.functions.size() + 1);
        slot += 8 * entries;
        if (!library.slots_only) {
            placed.thunks = thunk;
            thunk += 8 * entries;
        }
        for (std::size_t i = 0; i < library.functions.size(); ++i) {
            std::string_view function = library.functions[i];
            ModuleImport import{library.name,
                                function,
                                0,
                                library.slots_only,
                                placed.slots + static_cast<std::uint32_t>(8 * i),
                                0};
            std::uint64_t value = 0;
            // In a 64-bit image the top bit of a thunk marks an import by ordinal: "#23" becomes
            // 0x8000000000000017. Such an import loses its name and gets no hint/name entry.
            if (function.starts_with('#')) {
                std::from_chars(function.data() + 1, function.data() + function.size(), import.ordinal);
                import.name = {};
                value = 0x8000000000000000ull | import.ordinal;
            } else {
                value = name;
                layout.name_entries.push_back(name);
                // An entry is a two-byte hint, the name and its zero, rounded up to an even size:
                // "sqrt" needs 2 + 4 + 1 = 7 bytes and takes 8.
                name = static_cast<std::uint32_t>(round_up(name + 2 + function.size() + 1, 2));
            }
            import.slot_value = library.slots_only ? value : LIBRARY_CODE + 0x10000 * l + 0x10 * (i + 1);
            // For a bound library the slot value is an address made from the two indexes, 0x10000
            // apart per library and 0x10 per function. "sqrt", the first function of library 1,
            // gets 0x7FFB40010010 and "sqrtf" gets 0x7FFB40010020.
            layout.imports.push_back(import);
            layout.thunks.push_back(value);
        }
        layout.libraries.push_back(placed);
    }
    // Library names go after the last function name, so they can only be placed once the first
    // loop is done. The index comes from the element's address, which requires the loop variable
    // to stay a reference.
    for (auto& placed : layout.libraries) {
        placed.name = name;
        name = static_cast<std::uint32_t>(
            round_up(name + imported_libraries()[&placed - layout.libraries.data()].name.size() + 1, 2));
    }
    layout.end = name;
    // An area that grew too far would overwrite the next one: slots run into thunks, thunks into
    // names, and names into the TLS template.
    if (slot > IMPORT_THUNKS_RVA || thunk > IMPORT_NAMES_RVA || layout.end > TLS_RAW_RVA)
        PANIC("the import directory outgrew its place in the data section");
    return layout;
}

// The factor is odd, so any 256 neighbouring offsets give 256 different bytes and a shifted copy
// does not match. Offset 0 gives 11, offset 1 gives 48, and offset 7 gives 270, which wraps to 14.
std::uint8_t template_byte(std::size_t i) {
    return static_cast<std::uint8_t>(i * 37 + 11);
}

} // namespace

// Computed on the first call and kept, so the returned reference stays valid. The slot values are
// those build() writes into the data section.
const std::vector<ModuleImport>& module_imports() {
    static const std::vector<ModuleImport> imports = import_layout().imports;
    return imports;
}

// Gives the block as a new thread sees it: the raw bytes stored in the module, followed by the
// zero fill that the file only states as a count.
reader::Bytes module_tls_template() {
    reader::Bytes bytes(TLS_RAW_SIZE + TLS_ZERO_FILL, 0);
    for (std::size_t i = 0; i < TLS_RAW_SIZE; ++i)
        bytes[i] = template_byte(i);
    return bytes;
}

// Reads up to three numbers separated by dots and keeps the whole text beside them. Numbers that
// are absent stay 0, and what follows the third is ignored: "27.1 beta" gives 27, 1, 0.
std::optional<ModuleVersion> module_version_from_text(std::string_view text) {
    std::uint16_t numbers[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(at, end, numbers[i]);
        // A number above 65535 counts as an error too and leaves its entry at 0. Only the first
        // number is required; an error in a later one just ends the reading, so "27.x" gives 27,
        // 0, 0.
        if (error != std::errc{}) {
            if (i == 0) return std::nullopt;
            break;
        }
        at = next;
        // The end is tested before the character is read, since a string view need not end in a
        // zero.
        if (at == end || *at != '.') break;
        ++at;
    }
    return ModuleVersion{numbers[0], numbers[1], numbers[2], std::string(text)};
}

ImageBuilder::ImageBuilder(std::uint64_t module_base, std::uint64_t heap_base)
    : module_base_(module_base), heap_base_(heap_base) {
    // Page-aligned bases let an offset's alignment carry over to the address for alignments up to
    // a page, and the segments made by build() start on page boundaries.
    if (module_base % PAGE != 0 || heap_base % PAGE != 0 || heap_base < 0x10000000 ||
        module_base < 0x10000000 || module_base > HIGHEST_POINTER || heap_base > HIGHEST_POINTER)
        PANIC("image bases {:#x} and {:#x} must be page-aligned user addresses", module_base, heap_base);
}

// Gives the address of zeroed heap memory, which stays valid as the heap grows because the base is
// fixed. The limits are tested after growing, as they depend on the padded offset.
std::uint64_t ImageBuilder::allocate(std::uint64_t size, std::uint64_t align) {
    std::uint64_t address = heap_base_ + grow(heap_, size, align);
    // The heap must end below the module; the readers' pointer rule bounds it from above anyway.
    if (heap_base_ < module_base_ && heap_base_ + heap_.size() > module_base_)
        PANIC("the heap at {:#x} has grown into the module at {:#x}", heap_base_, module_base_);
    // Nothing may lie at address 0x10000000 or below, where pointers are not followed.
    if (address <= 0x10000000) PANIC("heap address {:#x} is not a usable game pointer", address);
    return address;
}

// The block lands in the read-only data section. Whether that section has grown into the first far
// section is found out only in build().
std::uint64_t ImageBuilder::allocate_in_module(std::uint64_t size, std::uint64_t align) {
    return module_base_ + RDATA_RVA + grow(rdata_, size, align);
}

std::uint64_t ImageBuilder::add_class(const std::string& decorated_name, std::size_t slots) {
    return add_class(decorated_name, ClassShape{{}, slots, 0, 0});
}

// A type descriptor: the type_info table pointer, a spare word, then the decorated name. One per name.
std::uint64_t ImageBuilder::type_descriptor(const std::string& decorated_name) {
    if (auto known = descriptors_.find(decorated_name); known != descriptors_.end()) return known->second;
    // The extra byte is the name's terminator; write_text does not write one, so it comes from the
    // zeroed allocation.
    std::uint64_t descriptor = allocate_in_module(16 + decorated_name.size() + 1);
    // The pointer leads to the start of the code section, so it is an address inside the module
    // but not that of a real table.
    write_u64(descriptor, module_base_ + TEXT_RVA);
    write_text(descriptor + 16, decorated_name);
    descriptors_.emplace(decorated_name, descriptor);
    return descriptor;
}

// Lays out the run-time type data of a class and then its table, and gives the table's address. A
// name added before gives back its first table, and the new shape is ignored. Bases should be
// added before the classes derived from them, or their records carry no hierarchy.
std::uint64_t ImageBuilder::add_class(const std::string& decorated_name, const ClassShape& shape) {
    if (auto known = vtable_of(decorated_name)) return *known;
    auto rva_of = [&](std::uint64_t address) { return static_cast<std::uint32_t>(address - module_base_); };
    constexpr std::uint32_t HAS_HIERARCHY = 0x40; // a base-class record naming its class's hierarchy
    std::uint64_t descriptor = type_descriptor(decorated_name);

    // The class hierarchy: signature 0, attributes (1 several bases, 2 a virtual one), the number of
    // base-class records (the class itself first) and their array.
    const auto count = static_cast<std::uint32_t>(shape.bases.size() + 1);
    // The signature, the first four bytes, is never written, because fresh memory already holds
    // the 0 it needs.
    std::uint64_t hierarchy = allocate_in_module(16);
    std::uint64_t array = allocate_in_module(4 * count);
    // The two bits add up: a single virtual base gives 2, and two bases with one of them virtual
    // give 3. A vbtable displacement of -1 stands for a base that is not virtual.
    std::uint32_t attributes = shape.bases.size() > 1 ? 1 : 0;
    for (const auto& base : shape.bases)
        if (base.vbtable_displacement >= 0) attributes |= 2;
    write_u32(hierarchy + 4, attributes);
    write_u32(hierarchy + 8, count);
    write_u32(hierarchy + 12, rva_of(array));
    // Kept by name so that classes derived from this one can refer to it and add_table can build
    // more tables on it.
    hierarchies_.emplace(decorated_name, hierarchy);

    // Each base-class record: its type descriptor, the number of bases it contains, the member, virtual
    // base table and table entry displacements, attributes and, when known, its own hierarchy.
    auto record = [&](std::uint32_t index, std::uint64_t type, std::uint32_t contained, std::int32_t member,
                      std::int32_t vbtable, std::int32_t entry, std::optional<std::uint64_t> its_hierarchy) {
        std::uint64_t at = allocate_in_module(28);
        write_u32(at, rva_of(type));
        write_u32(at + 4, contained);
        write_u32(at + 8, static_cast<std::uint32_t>(member));
        write_u32(at + 12, static_cast<std::uint32_t>(vbtable));
        write_u32(at + 16, static_cast<std::uint32_t>(entry));
        write_u32(at + 20, its_hierarchy ? HAS_HIERARCHY : 0);
        write_u32(at + 24, its_hierarchy ? rva_of(*its_hierarchy) : 0);
        write_u32(array + 4 * index, rva_of(at));
    };
    // The class itself comes first, containing all the other records; it lies at displacement 0
    // and is not virtual.
    record(0, descriptor, count - 1, 0, -1, 0, hierarchy);
    for (std::uint32_t i = 0; i < shape.bases.size(); ++i) {
        const auto& base = shape.bases[i];
        // A base that was not added as a class still gets a type descriptor, but its record has
        // neither the hierarchy flag nor a hierarchy RVA.
        std::optional<std::uint64_t> its_hierarchy;
        if (auto found = hierarchies_.find(base.decorated_name); found != hierarchies_.end())
            its_hierarchy = found->second;
        record(i + 1, type_descriptor(base.decorated_name), 0, base.member_displacement,
               base.vbtable_displacement, base.vbtable_entry, its_hierarchy);
    }

    std::uint64_t table =
        write_table(descriptor, hierarchy, shape.table_offset, shape.constructor_displacement, shape.slots);
    vtables_.emplace(decorated_name, table);
    return table;
}

// Makes a further table for a class already added, sharing its descriptor and hierarchy. It is not
// entered in vtables_, so vtable_of keeps giving the first table and the caller must hold on to
// this address.
std::uint64_t ImageBuilder::add_table(const std::string& decorated_name, std::uint32_t table_offset,
                                      std::size_t slots, std::uint32_t constructor_displacement) {
    auto hierarchy = hierarchies_.find(decorated_name);
    if (hierarchy == hierarchies_.end()) PANIC("add_table: {} is not an added class", decorated_name);
    // The descriptor lookup cannot fail here, since add_class makes the descriptor before it
    // records the hierarchy.
    return write_table(descriptors_.at(decorated_name), hierarchy->second, table_offset,
                       constructor_displacement, slots);
}

// A complete object locator of the x64 form (it names its type descriptor, hierarchy and itself by RVA),
// then the table, one slot after the locator pointer, its slots pointing at trap code.
std::uint64_t ImageBuilder::write_table(std::uint64_t descriptor, std::uint64_t hierarchy,
                                        std::uint32_t table_offset, std::uint32_t constructor_displacement,
                                        std::size_t slots) {
    auto rva_of = [&](std::uint64_t address) { return static_cast<std::uint32_t>(address - module_base_); };
    std::uint64_t locator = allocate_in_module(24);
    write_u32(locator, 1);
    write_u32(locator + 4, table_offset);
    write_u32(locator + 8, constructor_displacement);
    write_u32(locator + 12, rva_of(descriptor));
    write_u32(locator + 16, rva_of(hierarchy));
    // The locator's own RVA lets a reader work out the module base by subtracting it from the
    // locator's address.
    write_u32(locator + 20, rva_of(locator));

    // The result points past the locator pointer, at slot 0, as an object's table pointer does;
    // the locator is then found 8 bytes before it.
    std::uint64_t table = allocate_in_module(8 * (slots + 1)) + 8;
    write_u64(table - 8, locator);
    // Slots lead to trap code 16 bytes apart and start over after TRAP_CODE_SIZE / 16 of them, so
    // in a long table several slots share an address.
    for (std::size_t i = 0; i < slots; ++i)
        write_u64(table + 8 * i, module_base_ + TRAP_CODE_RVA + 16 * (i % (TRAP_CODE_SIZE / 16)));
    return table;
}

std::optional<std::uint64_t> ImageBuilder::type_descriptor_of(const std::string& decorated_name) const {
    auto found = descriptors_.find(decorated_name);
    if (found == descriptors_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> ImageBuilder::vtable_of(const std::string& decorated_name) const {
    auto found = vtables_.find(decorated_name);
    if (found == vtables_.end()) return std::nullopt;
    return found->second;
}

// Finds the buffer bytes behind an address for a write of `length` bytes, which must fit whole in
// the heap or in the read-only data. The pointer holds only until the next allocation.
std::uint8_t* ImageBuilder::at(std::uint64_t address, std::size_t length) {
    // The length is compared with what is left after the address, instead of adding the two, so a
    // huge length cannot wrap round and pass.
    if (address >= heap_base_ && address - heap_base_ <= heap_.size() &&
        length <= heap_.size() - (address - heap_base_))
        return heap_.data() + (address - heap_base_);
    std::uint64_t rdata = module_base_ + RDATA_RVA;
    if (address >= rdata && address - rdata <= rdata_.size() && length <= rdata_.size() - (address - rdata))
        return rdata_.data() + (address - rdata);
    PANIC("write of {} bytes at {:#x} lies outside the allocated memory", length, address);
}

// Looks in the heap, then in the read-only data, then in the far sections. The headers, code and
// data sections exist only once build() has made them, so reading there panics.
std::uint64_t ImageBuilder::read_u64(std::uint64_t address) const {
    const std::uint8_t* bytes = nullptr;
    const std::uint64_t rdata = module_base_ + RDATA_RVA;
    if (address >= heap_base_ && address - heap_base_ <= heap_.size() &&
        8 <= heap_.size() - (address - heap_base_))
        bytes = heap_.data() + (address - heap_base_);
    else if (address >= rdata && address - rdata <= rdata_.size() && 8 <= rdata_.size() - (address - rdata))
        bytes = rdata_.data() + (address - rdata);
    else if (address >= module_base_)
        return read_far_u64(address);
    else
        PANIC("read of 8 bytes at {:#x} lies outside the allocated memory", address);
    std::uint64_t value = 0;
    // Copied rather than read through a cast pointer, because the address need not be a multiple
    // of 8.
    std::memcpy(&value, bytes, 8);
    return value;
}

std::uint64_t ImageBuilder::read_far_u64(std::uint64_t address) const {
    std::uint64_t value = 0;
    // Goes byte by byte and looks up the section and page anew each time, so a value may cross a
    // page boundary or the border of two adjoining sections.
    for (std::uint64_t i = 0; i < 8; ++i) {
        const std::uint64_t rva = address + i - module_base_;
        const auto section = std::ranges::find_if(
            far_sections_, [&](const FarSection& far) { return rva >= far.rva && rva - far.rva < far.size; });
        if (section == far_sections_.end())
            PANIC("read of 8 bytes at {:#x} lies outside the allocated memory", address);
        const auto page = section->pages.find(static_cast<std::uint32_t>(rva & ~(PAGE - 1)));
        // A page nobody wrote to has no entry and reads as zero; reading does not create it.
        const std::uint64_t byte = page == section->pages.end() ? 0 : page->second[rva % PAGE];
        value |= byte << (8 * i);
    }
    return value;
}

// Tests just the one address, so a caller must check the length itself. The pointer leads into a
// vector and is lost when add_section grows it.
ImageBuilder::FarSection* ImageBuilder::far_section_of(std::uint64_t address) {
    if (address < module_base_) return nullptr;
    const std::uint64_t rva = address - module_base_;
    for (auto& section : far_sections_)
        if (rva >= section.rva && rva - section.rva < section.size) return &section;
    return nullptr;
}

void ImageBuilder::add_section(std::string name, std::uint32_t rva, std::uint32_t size, SectionKind kind) {
    // A PE section header has room for eight name bytes. The sum is taken in 64 bits because in 32
    // it could wrap and pass the limit.
    if (rva % PAGE != 0 || size % PAGE != 0 || size == 0 || name.size() > 8 ||
        std::uint64_t{rva} + size > 0xFFFFF000ull)
        PANIC("section {} at {:#x} of {:#x} bytes is not a page-aligned piece of the module", name, rva,
              size);
    // Rising order without overlap is what lets build() look only at the first section for a clash
    // and only at the last for the image size.
    if (!far_sections_.empty() && far_sections_.back().rva + far_sections_.back().size > rva)
        PANIC("section {} at {:#x} does not follow the section before it", name, rva);
    far_sections_.push_back({std::move(name), rva, size, kind, {}});
}

void ImageBuilder::write_u8(std::uint64_t address, std::uint8_t value) {
    write_bytes(address, std::span<const std::uint8_t>(&value, 1));
}
// Like the wider writes below, this splits the value lowest byte first and goes through
// write_bytes, so the same bounds apply to them.
void ImageBuilder::write_u16(std::uint64_t address, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    write_bytes(address, bytes);
}
void ImageBuilder::write_u32(std::uint64_t address, std::uint32_t value) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    write_bytes(address, bytes);
}
void ImageBuilder::write_u64(std::uint64_t address, std::uint64_t value) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    write_bytes(address, bytes);
}
// Tries the far sections first and falls back to allocated memory. An empty write returns before
// its address is looked at, so it succeeds anywhere.
void ImageBuilder::write_bytes(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (FarSection* section = far_section_of(address)) {
        const std::uint64_t rva = address - module_base_;
        // Checked before the first byte is copied, so a write that does not fit leaves the section
        // untouched. Unlike a read, a write may not run on into an adjoining section.
        if (bytes.size() > section->rva + section->size - rva)
            PANIC("write of {} bytes at {:#x} runs past the section {}", bytes.size(), address,
                  section->name);
        // Copies one page's share per round: 8 bytes starting 4 before a page's end go as 4 into
        // that page and 4 into the next.
        for (std::size_t done = 0; done < bytes.size();) {
            const std::uint64_t at_rva = rva + done;
            const auto page = static_cast<std::uint32_t>(at_rva & ~(PAGE - 1));
            reader::Bytes& held = section->pages[page];
            // Looking the page up has just created it if it was new, and an empty buffer is the
            // sign of that. It is filled to a full page at once, so later reads and build() can
            // count on its size.
            if (held.empty()) held.assign(PAGE, 0);
            const std::size_t within = at_rva - page;
            const std::size_t count = std::min<std::size_t>(PAGE - within, bytes.size() - done);
            std::memcpy(held.data() + within, bytes.data() + done, count);
            done += count;
        }
        return;
    }
    std::memcpy(at(address, bytes.size()), bytes.data(), bytes.size());
}
// Writes the characters alone; a terminating zero must already be there.
void ImageBuilder::write_text(std::uint64_t address, std::string_view text) {
    write_bytes(address, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                       text.size()));
}

namespace {

// The data section: the game variables, the TLS directory and template, and the import directory.
reader::Bytes module_data(std::uint64_t module_base) {
    reader::Bytes data(MODULE_DATA_SIZE, 0);
    // Turns an RVA into an offset in this buffer, which starts at MODULE_DATA_RVA.
    auto at = [](std::uint32_t rva) { return static_cast<std::size_t>(rva - MODULE_DATA_RVA); };
    put(data, at(MAIN_THREAD_ID_RVA), MAIN_THREAD_ID, 4);
    put(data, at(TLS_INDEX_RVA), TLS_INDEX, 4);
    put(data, at(TLS_WORD_RVA), TLS_WORD, 4);
    put(data, at(TLS_FLAG_RVA), TLS_FLAG, 4);

    // The TLS directory: raw data start and end, the index's address (all for the module's own base),
    // no callbacks, the zero fill.
    put(data, at(TLS_DIRECTORY_RVA), module_base + TLS_RAW_RVA, 8);
    put(data, at(TLS_DIRECTORY_RVA) + 8, module_base + TLS_RAW_RVA + TLS_RAW_SIZE, 8);
    put(data, at(TLS_DIRECTORY_RVA) + 16, module_base + TLS_INDEX_RVA, 8);
    put(data, at(TLS_DIRECTORY_RVA) + 32, TLS_ZERO_FILL, 4);
    const reader::Bytes tls = module_tls_template();
    // Only the raw part is stored; the zero fill is given as a size in the directory.
    std::copy_n(tls.begin(), TLS_RAW_SIZE, data.begin() + at(TLS_RAW_RVA));

    // The import directory: one descriptor per library (OriginalFirstThunk, Name, FirstThunk), a zero one
    // after them; the thunk tables and the slots, each ended by a zero entry; the hint/name entries.
    const ImportLayout layout = import_layout();
    for (std::size_t l = 0; l < layout.libraries.size(); ++l) {
        const auto& library = layout.libraries[l];
        // A value of 0 here tells a reader that the library has no separate thunk table and that
        // its slots must be read instead.
        put(data, at(library.descriptor), library.thunks, 4);
        put(data, at(library.descriptor) + 12, library.name, 4);
        put(data, at(library.descriptor) + 16, library.slots, 4);
        std::string_view name = imported_libraries()[l].name;
        std::copy(name.begin(), name.end(), data.begin() + at(library.name));
    }
    // Counts named imports only, in step with name_entries; using the import's own index would go
    // wrong after an ordinal import.
    std::size_t names = 0;
    for (std::size_t i = 0; i < layout.imports.size(); ++i) {
        const ModuleImport& import = layout.imports[i];
        put(data, at(import.slot_rva), import.slot_value, 8);
        if (!import.slots_only) {
            const auto& library = layout.libraries[static_cast<std::size_t>(
                std::ranges::find(imported_libraries(), import.library, &ImportedLibrary::name) -
                imported_libraries().begin())];
            // Slots and thunks of a library run in parallel, so the slot's distance from the first
            // slot is also the thunk's distance from the first thunk.
            put(data, at(library.thunks + (import.slot_rva - library.slots)), layout.thunks[i], 8);
        }
        if (!import.name.empty()) {
            std::uint32_t entry = layout.name_entries[names++];
            // The two bytes before the name are the hint, which stays 0.
            std::copy(import.name.begin(), import.name.end(), data.begin() + at(entry) + 2);
        }
    }
    return data;
}

} // namespace

// Puts together the file, the memory segments and the class tables. It works on copies and leaves
// the builder unchanged, so more can be allocated and another image built afterwards.
GameImage ImageBuilder::build() const {
    // Empty read-only data still takes one page, so its section never has size 0 and the resources
    // start after it.
    const auto rdata_size =
        static_cast<std::uint32_t>(round_up(std::max<std::size_t>(rdata_.size(), 1), PAGE));
    const std::uint32_t rsrc_rva = RDATA_RVA + rdata_size;
    // Resource data is located by RVA inside the section, so the section's place must be known
    // before its bytes can be made.
    reader::Bytes rsrc = make_version_resource(
        make_version_block(version_.major, version_.minor, version_.patch, version_.product), rsrc_rva);
    const auto rsrc_size = static_cast<std::uint32_t>(rsrc.size());
    // The standard sections lie together from the start; the far ones follow at their own RVAs.
    const auto standard_size = static_cast<std::uint32_t>(rsrc_rva + round_up(rsrc_size, PAGE));
    if (!far_sections_.empty() && far_sections_.front().rva < standard_size)
        PANIC("the module's standard sections reach {:#x}, past the start of section {} at {:#x}",
              standard_size, far_sections_.front().name, far_sections_.front().rva);
    const std::uint32_t image_size =
        far_sections_.empty() ? standard_size : far_sections_.back().rva + far_sections_.back().size;

    // Place and size are given twice with the same numbers, once for memory and once for the file.
    // That equality is what lets RVAs serve as file offsets below.
    std::vector<PeSection> sections = {
        {TEXT_RVA, TEXT_SIZE, PE_CODE_SECTION, TEXT_RVA, TEXT_SIZE, ".text"},
        {MODULE_DATA_RVA, MODULE_DATA_SIZE, DATA_READ_WRITE, MODULE_DATA_RVA, MODULE_DATA_SIZE, ".data"},
        {RDATA_RVA, static_cast<std::uint32_t>(rdata_size), DATA_READ_ONLY, RDATA_RVA, rdata_size, ".rdata"},
        {rsrc_rva, rsrc_size, DATA_READ_ONLY, rsrc_rva, rsrc_size, ".rsrc"},
    };
    for (const auto& far : far_sections_) {
        const std::uint32_t characteristics = far.kind == SectionKind::Code           ? PE_CODE_SECTION
                                              : far.kind == SectionKind::ReadOnlyData ? DATA_READ_ONLY
                                                                                      : DATA_READ_WRITE;
        sections.push_back({far.rva, far.size, characteristics, far.rva, far.size, far.name});
    }
    reader::Bytes file = make_pe_headers(sections, E_LFANEW);
    // From here on, fields are written over the generated headers. The file header starts 4 bytes
    // after the signature and the optional header 24 bytes after it, hence the sums.
    put(file, E_LFANEW + 8, timestamp_, 4);
    put(file, E_LFANEW + 22, 0x2022, 2);            // characteristics: executable image, large addresses, DLL
    put(file, E_LFANEW + 24 + 24, module_base_, 8); // ImageBase
    put(file, E_LFANEW + 24 + 32, PAGE, 4);         // SectionAlignment
    put(file, E_LFANEW + 24 + 36, PAGE, 4);         // FileAlignment
    put(file, E_LFANEW + 24 + 56, image_size, 4);   // SizeOfImage
    put(file, E_LFANEW + 24 + 60, PAGE, 4);         // SizeOfHeaders
    put(file, E_LFANEW + 24 + 108, 16, 4);          // NumberOfRvaAndSizes
    // The directory's size includes the zero descriptor that ends the list.
    const auto imported = static_cast<std::uint32_t>(imported_libraries().size() + 1);
    put(file, E_LFANEW + 24 + 120, IMPORT_DESCRIPTORS_RVA, 4); // import directory
    put(file, E_LFANEW + 24 + 124, 20 * imported, 4);
    put(file, E_LFANEW + 24 + 128, rsrc_rva, 4); // resource directory
    put(file, E_LFANEW + 24 + 132, rsrc_size, 4);
    put(file, E_LFANEW + 24 + 184, TLS_DIRECTORY_RVA, 4); // TLS directory
    // A 64-bit TLS directory takes 40 bytes.
    put(file, E_LFANEW + 24 + 188, 40, 4);
    put(file, E_LFANEW + 24 + 208, IMPORT_SLOTS_RVA, 4); // import address table
    // Covers the whole area kept for slots, 0x100 bytes, not just the part in use.
    put(file, E_LFANEW + 24 + 212, IMPORT_THUNKS_RVA - IMPORT_SLOTS_RVA, 4);

    file.resize(standard_size, 0);
    // Must come before the routines are copied in, as it fills the entire code section.
    std::memset(file.data() + TEXT_RVA, 0xCC, TEXT_SIZE); // int3 throughout: code nobody runs
    const AssembledRoutine& routines = assembled_routine(ROUTINES_FILE);
    // The routines are linked for one fixed address, so a file linked elsewhere would not match
    // the place it is copied to, and one too long would be overwritten by the data section.
    if (routines.address != DEFAULT_MODULE_BASE + ROUTINES_RVA ||
        routines.bytes.size() > MODULE_DATA_RVA - ROUTINES_RVA)
        PANIC("routines/{}.S must be linked at {:#x} and fit before the data section", ROUTINES_FILE,
              DEFAULT_MODULE_BASE + ROUTINES_RVA);
    std::ranges::copy(routines.bytes, file.begin() + ROUTINES_RVA);
    std::ranges::copy(module_data(module_base_), file.begin() + MODULE_DATA_RVA);
    // Either may be empty (an image without classes or version resource).
    std::ranges::copy(rdata_, file.begin() + RDATA_RVA);
    std::ranges::copy(rsrc, file.begin() + rsrc_rva);

    GameImage image;
    image.module_base = module_base_;
    image.vtables = vtables_;
    if (!heap_.empty()) {
        // Padded to whole pages in a copy, so the builder's own heap keeps its length and the next
        // allocation its offset. Without any allocation there is no heap segment.
        reader::Bytes heap = heap_;
        heap.resize(round_up(heap.size(), PAGE), 0);
        image.segments.push_back({heap_base_, std::move(heap), false});
    }
    // The module: the standard sections, then each run of written pages of a far section.
    std::vector<SparseBytes::Piece> pieces;
    pieces.push_back({0, std::move(file)});
    for (const auto& far : far_sections_) {
        for (auto page = far.pages.begin(); page != far.pages.end();) {
            SparseBytes::Piece run{page->first, {}};
            std::uint64_t next = page->first;
            // Joins neighbouring pages into one piece, relying on the map's order: if pages 5, 6
            // and 9 were written, the result is one piece for 5 and 6 and another for 9.
            for (; page != far.pages.end() && page->first == next; ++page, next += PAGE)
                run.bytes.insert(run.bytes.end(), page->second.begin(), page->second.end());
            pieces.push_back(std::move(run));
        }
    }
    for (const auto& piece : pieces)
        image.segments.push_back({module_base_ + piece.offset, piece.bytes, true});
    // The heap may lie below or above the module, so the segments are put in address order at the
    // end.
    std::sort(image.segments.begin(), image.segments.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    // Comes after the segments are made, since it moves the pieces away. The size includes the
    // unwritten pages, which hold no bytes.
    image.module_file = SparseBytes(image_size, std::move(pieces));
    return image;
}

SparseBytes::SparseBytes(std::uint64_t size, std::vector<Piece> pieces)
    : size_(size), pieces_(std::move(pieces)) {
    // Keeps the rule the other methods rest on: pieces are in rising order, do not overlap and end
    // within the size. Gaps between them are allowed.
    std::uint64_t end = 0;
    for (const auto& piece : pieces_) {
        // The piece's length is compared with the size first, so that the subtraction after it
        // cannot go below zero.
        if (piece.offset < end || piece.bytes.size() > size_ || piece.offset > size_ - piece.bytes.size())
            PANIC("piece at {:#x} of {} bytes overlaps the one before or ends past {:#x}", piece.offset,
                  piece.bytes.size(), size_);
        end = piece.offset + piece.bytes.size();
    }
}

std::uint8_t SparseBytes::at(std::uint64_t offset) const {
    if (offset >= size_) PANIC("offset {:#x} lies past the {:#x} bytes", offset, size_);
    // Finds the first piece starting after the offset; the one before it is the only piece that
    // can hold the byte. With pieces at 0 (0x100 bytes) and 0x400, offset 0x200 picks the first,
    // lies past its end and gives 0.
    auto after = std::ranges::upper_bound(pieces_, offset, {}, &Piece::offset);
    if (after == pieces_.begin()) return 0;
    const Piece& piece = *std::prev(after);
    return offset - piece.offset < piece.bytes.size() ? piece.bytes[offset - piece.offset] : 0;
}

// Unlike at(), this does not panic past the end: the length is cut to what is left, and an offset
// at or past the end gives an empty result.
reader::Bytes SparseBytes::read(std::uint64_t offset, std::uint64_t length) const {
    if (offset >= size_) return {};
    length = std::min(length, size_ - offset);
    reader::Bytes out(length, 0);
    for (const auto& piece : pieces_) {
        // Copies only where the piece and the request overlap; the rest stays zero. Reading 0x100
        // bytes from 0x80 against a piece covering 0 to 0x100 copies 0x80 bytes.
        const std::uint64_t from = std::max(offset, piece.offset);
        const std::uint64_t to = std::min(offset + length, piece.offset + piece.bytes.size());
        if (from < to)
            std::memcpy(out.data() + (from - offset), piece.bytes.data() + (from - piece.offset), to - from);
    }
    return out;
}

// Counts the bytes actually held, which is less than the size whenever there are holes.
std::uint64_t SparseBytes::stored_bytes() const noexcept {
    std::uint64_t total = 0;
    for (const auto& piece : pieces_)
        total += piece.bytes.size();
    return total;
}

// Seeks over the holes instead of writing them, so the stream must be seekable, start at position
// 0 and read skipped ranges as zeros, as a new file does.
bool SparseBytes::write_to(std::ostream& out) const {
    std::uint64_t end = 0;
    for (const auto& piece : pieces_) {
        if (piece.bytes.empty()) continue;
        out.seekp(static_cast<std::streamoff>(piece.offset));
        out.write(reinterpret_cast<const char*>(piece.bytes.data()),
                  static_cast<std::streamsize>(piece.bytes.size()));
        end = piece.offset + piece.bytes.size();
    }
    // A hole at the end: the last byte written makes the file as long as the bytes.
    if (end < size_) {
        // Seeking alone does not lengthen a file, so one zero is written at the last position.
        out.seekp(static_cast<std::streamoff>(size_ - 1));
        out.put('\0');
    }
    out.flush();
    // A stream stays failed after an error, so this one test after the flush covers the seeks and
    // writes before it.
    return static_cast<bool>(out);
}

// Maps the segments and registers the module under its full size, holes included. Unwritten pages
// of far sections belong to the module's range but are not mapped here.
std::unique_ptr<SegmentMemory> memory_of(const GameImage& image) {
    auto memory = std::make_unique<SegmentMemory>();
    for (const auto& segment : image.segments)
        memory->map(segment.address, segment.bytes);
    memory->add_module(
        {std::string(MODULE_NAME), image.module_base, static_cast<std::uint32_t>(image.module_file.size())});
    return memory;
}

} // namespace tessary::testkit::synthetic
