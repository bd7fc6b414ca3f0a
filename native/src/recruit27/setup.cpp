/*
 * Assembles the configuration of a run from fixed limits, tables parsed from the game module, and
 * three 32-bit variables read at the offsets the image facts give. The first parse or read that
 * fails ends the setup with its error, so no half-filled configuration is returned.
 */
#include "recruit27/setup.hpp"

#include <chrono>

#include <fmt/format.h>

#include "recruit27/image.hpp"

namespace tessary::recruit27 {

namespace {

constexpr std::chrono::seconds RECRUIT_TIMEOUT{30};
constexpr std::size_t RECRUIT_MAX_PATHS = 64;
constexpr std::size_t RECRUIT_MAX_PASS_OUTCOMES = 256;

Result<std::uint32_t> read_setup_global(const reader::MemorySource& memory, std::uint64_t address) {
    auto bytes = memory.read(address, 4);
    // A short read fails too, which keeps the four byte accesses below in range. They are joined
    // little-endian: 01 02 00 00 gives 0x201.
    if (!bytes || bytes->size() != 4) return fail(fmt::format("global {:#x}", address));
    return static_cast<std::uint32_t>((*bytes)[0]) | static_cast<std::uint32_t>((*bytes)[1]) << 8 |
           static_cast<std::uint32_t>((*bytes)[2]) << 16 | static_cast<std::uint32_t>((*bytes)[3]) << 24;
}

} // namespace

Result<RunConfig> recruit_image_setup(std::shared_ptr<const reader::MemorySource> memory,
                                      const reader::ModuleEntry& module,
                                      std::shared_ptr<const ImageFacts> image) {
    const std::uint64_t base = module.base;
    RunConfig config;
    config.timeout = RECRUIT_TIMEOUT;
    config.max_paths = RECRUIT_MAX_PATHS;
    config.max_pass_outcomes = RECRUIT_MAX_PASS_OUTCOMES;
    config.module_base = base;
    config.imports = std::make_shared<const ImportMap>(TRY(parse_game_image_imports(*memory, *memory, base)));
    config.tls_template =
        std::make_shared<const std::vector<std::uint8_t>>(TRY(parse_game_image_tls(*memory, base)));
    config.main_thread_id = TRY(read_setup_global(*memory, base + image->main_thread_id_rva));
    config.tls_index = TRY(read_setup_global(*memory, base + image->tls_index_rva));
    config.tls_word = TRY(read_setup_global(*memory, base + image->tls_word_rva));
    // Must stay ahead of the moves below: they leave memory and image null, and memory is still
    // dereferenced here, as image was for the offsets above.
    config.pages = std::make_shared<const native_exec::PageSource>(*memory, base, base + module.size);
    config.memory = std::move(memory);
    config.image = std::move(image);
    return config;
}

} // namespace tessary::recruit27
