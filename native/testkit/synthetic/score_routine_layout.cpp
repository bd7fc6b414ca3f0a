/*
 * Writes the SCORE routine's bytes into the module, then makes slot 0xd0 reachable through the
 * global object, either by building a new object or by patching the table of one already there.
 */
#include "synthetic/score_routine_layout.hpp"

#include "assembled_routines.hpp"
#include "core/panic.hpp"

namespace tessary::testkit::synthetic {

void write_score_routine(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas) {
    writer.write_bytes(module_base + rvas(FM27_SCORE_RVA), assembled_routine("synthetic_score").bytes);
}

std::uint64_t lay_out_score_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas) {
    write_score_routine(writer, module_base, rvas);
    const std::uint64_t object =
        lay_out_g1_kind_object(writer, module_base, rvas, FM27_SCORE_SLOT, FM27_SCORE_RVA, 0x20);
    // Replaces whatever object the global held, so an object with other slots in use needs
    // lay_out_score_routine_world instead.
    write_global_u64(writer, module_base, rvas, FM27_SCORE_OBJECT_RVA, object);
    return object;
}

void lay_out_score_routine_world(ImageBuilder& builder, GameWriter& writer) {
    const BuildRvas rvas = reference_rvas();
    const std::uint64_t base = builder.module_base();
    write_score_routine(writer, base, rvas);
    const std::uint64_t object = builder.read_u64(base + rvas(FM27_SCORE_OBJECT_RVA));
    if (object == 0) PANIC("the SCORE routine's share needs the object at G 0x581f370");
    const std::uint64_t table = builder.read_u64(object);
    if (table == 0) PANIC("the object at G 0x581f370 has no table");
    // Patched in place, so the table must span at least 0xd8 bytes: offset 0xd0 plus an 8-byte
    // pointer.
    writer.write_u64(table + FM27_SCORE_SLOT, base + rvas(FM27_SCORE_RVA));
}

} // namespace tessary::testkit::synthetic
