#include "interest27/native/staff_job_level.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// The staff member's job and its kinds; the rest of the routine is not carried out yet and refuses.
Ported<std::int32_t> staff_job_level(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t staff, std::uint64_t) {
    const std::uint64_t s = TRY(virtual_base(source, staff, 0, 4, "staff vbtable[4]"));
    TRY_VOID(expect_virtual_target(source, s, 0x3c0, module_base, 0x182fbb0, "staff vt+0x3c0"));
    const std::uint64_t object = TRY(vtordisp_adjust(source, s)) - 0x100;
    const std::uint64_t table = TRY(read_u64(source, object, "staff vbtable"));
    const auto d = static_cast<std::int32_t>(TRY(read_u32(source, table + 8, "staff vbtable[8]")));
    const std::uint64_t job =
        TRY(read_u64(source, object + static_cast<std::uint64_t>(std::int64_t{d}) + 0x80, "staff job"));
    if (job == 0) return 0;
    if (TRY(read_u8(source, job + 0x26, "job +0x26")) <= 1) {
        TRY_VOID(expect_virtual_target(source, job, 0x68, module_base, 0x319a10, "job vt+0x68"));
        if (TRY(read_u8(source, job + 0xc2, "job +0xc2")) <= 1) return 0;
    }
    return refuse("staff_job_level not ported");
}

} // namespace tessary::interest27::native
