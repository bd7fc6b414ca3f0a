// The synthetic module's own code, run by the interpreter without any model: its routines sit where the
// module's facts say, reach the module's data and import slots wherever the module is based, and stop
// exactly where something outside the module would have to answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "native_exec/machine.hpp"
#include "synthetic/image.hpp"
#include "synthetic/image_facts.hpp"

namespace synthetic_module_code_test {

namespace {

using namespace tessary;
namespace synthetic = testkit::synthetic;
using native_exec::Machine;
using native_exec::NoHooks;
using native_exec::PageSource;
using native_exec::StopReason;

std::uint64_t slot_value(std::string_view name) {
    const auto& imports = synthetic::module_imports();
    auto found = std::ranges::find(imports, name, &synthetic::ModuleImport::name);
    EXPECT_NE(found, imports.end()) << name;
    return found == imports.end() ? 0 : found->slot_value;
}

struct RoutineRun {
    std::string_view routine;
    std::array<std::uint64_t, 3> arguments;
    std::string_view stops_at_import; // empty: returns `result`
    std::uint64_t result;
};

class ModuleCode : public testing::TestWithParam<std::uint64_t> {};

TEST_P(ModuleCode, RunsWhereverTheModuleIsBased) {
    synthetic::ImageBuilder builder(GetParam(), 0x40000000);
    const std::uint64_t object = builder.allocate(64);
    builder.write_u8(object, 1); // the branch stub's test: taken
    const synthetic::GameImage image = builder.build();
    auto memory = synthetic::memory_of(image);
    const std::uint64_t base = image.module_base;
    const PageSource pages(*memory, base, base + image.module_file.size());

    const RoutineRun runs[] = {
        {"value_plus_ten", {object, 0, 0}, "", 11},
        {"branch_plus_twenty", {object, 0, 0}, "", 21},
        {"thread_is_main", {0, 0, 0}, "GetCurrentThreadId", 0},
        {"tick_count", {0, 0, 0}, "GetTickCount64", 0},
        {"square_root", {0, 0, 0}, "sqrt", 0},
        {"locked_seven", {object, 0, 0}, "EnterCriticalSection", 0},
        // Its memset slot is one of the slots that keep their name thunks.
        {"score_candidate", {object, object, object}, "memset", 0},
    };
    for (const RoutineRun& run : runs) {
        SCOPED_TRACE(run.routine);
        Machine machine(pages, base + synthetic::TRAP_CODE_RVA,
                        base + synthetic::TRAP_CODE_RVA + synthetic::TRAP_CODE_SIZE);
        NoHooks hooks;
        auto result = machine.call(base + synthetic::routine_rva(run.routine), run.arguments, hooks);
        if (run.stops_at_import.empty()) {
            EXPECT_EQ(result, run.result);
        } else {
            EXPECT_EQ(result, std::unexpected(StopReason::external(slot_value(run.stops_at_import))));
        }
    }

    Machine machine(pages, base + synthetic::TRAP_CODE_RVA,
                    base + synthetic::TRAP_CODE_RVA + synthetic::TRAP_CODE_SIZE);
    NoHooks hooks;
    EXPECT_EQ(machine.call(base + synthetic::routine_rva("calls_trap"), {}, hooks),
              std::unexpected(StopReason::wall(base + synthetic::TRAP_CODE_RVA)));
}

INSTANTIATE_TEST_SUITE_P(Bases, ModuleCode, testing::Values(synthetic::DEFAULT_MODULE_BASE, 0x250000000ull));

TEST(ModuleFacts, NameTheModulesOwnCodeAndVariables) {
    const synthetic::GameImage image = synthetic::ImageBuilder().build();
    const recruit27::ImageFacts facts = synthetic::module_image_facts();
    auto code_at = [&](std::uint32_t rva) { return image.module_file.at(rva); };
    // Entries of routines: each one's first byte is code, not the int3 filler.
    for (std::uint32_t rva : {facts.alloc_rva, facts.identity_rva, facts.recruit_score_rva,
                              facts.never_run[0], facts.stubs[0].rva, facts.stubs[1].rva, facts.stubs[2].rva})
        EXPECT_NE(code_at(rva), 0xCC) << rva;
    EXPECT_EQ(code_at(facts.never_run[0]), 0x0F); // ud2
    auto word_at = [&](std::uint32_t rva) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t{image.module_file.at(rva + i)} << (8 * i);
        return value;
    };
    EXPECT_EQ(word_at(facts.main_thread_id_rva), synthetic::MAIN_THREAD_ID);
    EXPECT_EQ(word_at(facts.tls_index_rva), synthetic::TLS_INDEX);
    EXPECT_EQ(word_at(facts.tls_word_rva), synthetic::TLS_WORD);
    EXPECT_EQ(word_at(facts.tls_flag_rva), synthetic::TLS_FLAG);
}

} // namespace

} // namespace synthetic_module_code_test
