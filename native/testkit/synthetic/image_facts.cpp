/*
 * Builds the image facts from two sources: labels of the assembled `synthetic_game` block, which
 * routine_rva turns into RVAs, and RVA constants for the wall, the TLS and main-thread variables,
 * Gate 1 and SCORE. The three stub descriptions are filled first, because the plain-run list and
 * the stub list both draw on them.
 */
#include "synthetic/image_facts.hpp"

#include "assembled_routines.hpp"
#include "synthetic/gate1_world.hpp"
#include "synthetic/image.hpp"
#include "synthetic/score_routine_layout.hpp"

namespace tessary::testkit::synthetic {

std::uint32_t routine_rva(std::string_view label) {
    const AssembledRoutine& routines = assembled_routine("synthetic_game");
    // The label's offset from the start of the assembled block, moved to where the block lies in
    // the module: a label 0x40 bytes in gives ROUTINES_RVA + 0x40.
    return static_cast<std::uint32_t>(routines.symbol(label) - routines.address + ROUTINES_RVA);
}

recruit27::ImageFacts module_image_facts() {
    using recruit27::StubSpec;
    recruit27::ImageFacts facts;
    StubSpec value;
    value.kind = StubSpec::Kind::ValueStub;
    value.rva = routine_rva("stub_value");
    value.options = {3, 5};
    StubSpec flag;
    flag.kind = StubSpec::Kind::BoolStub;
    flag.rva = routine_rva("stub_bool");
    flag.options = {0, 1};
    flag.bool_call_sites = {routine_rva("score_bool_return")};
    StubSpec branch;
    branch.kind = StubSpec::Kind::BranchStub;
    branch.rva = routine_rva("stub_branch");
    branch.taken = routine_rva("branch_taken");
    branch.fall = routine_rva("branch_fall");
    facts.stubs = {value, flag, branch};
    facts.never_run = {routine_rva("protected_routine")};
    facts.plain_stubs = {value.rva, branch.rva};
    facts.wall_start = TRAP_CODE_RVA;
    // The first RVA past the trap code.
    facts.wall_end = TRAP_CODE_RVA + TRAP_CODE_SIZE;
    facts.alloc_rva = routine_rva("game_alloc");
    facts.identity_rva = routine_rva("identity_site");
    facts.draw_rva = 0;
    facts.tls_flag_rva = TLS_FLAG_RVA;
    facts.main_thread_id_rva = MAIN_THREAD_ID_RVA;
    facts.tls_index_rva = TLS_INDEX_RVA;
    facts.tls_word_rva = TLS_WORD_RVA;
    facts.recruit_score_rva = routine_rva("score_candidate");
    facts.gate1_rva = FM27_GATE1_RVA;
    facts.score_rva = FM27_SCORE_RVA;
    return facts;
}

} // namespace tessary::testkit::synthetic
