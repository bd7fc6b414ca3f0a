# address: 0x500001100000
# Single instructions, each followed by ret, run by the interpreter on registers and flags a test sets.
    .intel_syntax noprefix
    .text

.macro CASE name, instruction:vararg
    .globl \name
\name:
    \instruction
    ret
.endm

    CASE shl_eax_0, shl eax, 0
    CASE shl_eax_cl, shl eax, cl
    CASE shl_rax_cl, shl rax, cl
    CASE shl_al_cl, shl al, cl
    CASE shr_eax_1, shr eax, 1
    CASE shl_dword_memory_cl, shl dword ptr [rbx], cl
    CASE rol_al_cl, rol al, cl
    CASE ror_al_cl, ror al, cl
    CASE sar_eax_cl, sar eax, cl
    CASE div_ecx, div ecx
    CASE div_cl, div cl
    CASE div_rcx, div rcx
    CASE idiv_ecx, idiv ecx
    CASE idiv_rcx, idiv rcx
    CASE idiv_cl, idiv cl
    CASE mul_ecx, mul ecx
    CASE mul_cl, mul cl
    CASE imul_cl, imul cl
    CASE imul_rcx, imul rcx
    CASE imul_eax_ecx, imul eax, ecx
    CASE imul_eax_ecx_3, imul eax, ecx, 3
    CASE bsf_eax_ecx, bsf eax, ecx
    CASE bsr_eax_ecx, bsr eax, ecx
    CASE tzcnt_eax_ecx, tzcnt eax, ecx
    CASE lzcnt_eax_ecx, lzcnt eax, ecx
    CASE popcnt_eax_ecx, popcnt eax, ecx
    CASE bt_dword_memory_ecx, bt dword ptr [rbx], ecx
    CASE bts_dword_memory_ecx, bts dword ptr [rbx], ecx
    CASE btr_qword_memory_rcx, btr qword ptr [rbx], rcx
    CASE btc_word_memory_cx, btc word ptr [rbx], cx
    CASE bts_dword_memory_5, bts dword ptr [rbx], 37
    CASE bt_eax_ecx, bt eax, ecx
    CASE cmovne_eax_memory, cmovne eax, dword ptr [rbx]
    CASE cmovne_rax_memory, cmovne rax, qword ptr [rbx]
    CASE xadd_memory_eax, xadd dword ptr [rbx], eax
    CASE xchg_eax_eax, xchg eax, eax
    CASE xchg_memory_rax, xchg qword ptr [rbx], rax
    CASE cmpxchg_memory_ecx, cmpxchg dword ptr [rbx], ecx
    CASE cmpxchg_cl, cmpxchg bl, cl
    CASE lock_add_memory_eax, lock add dword ptr [rbx], eax
    CASE add_memory_eax, add dword ptr [rbx], eax
    CASE inc_eax, inc eax
    CASE neg_eax, neg eax
    CASE not_ax, not ax
    CASE cbw, cbw
    CASE cwde, cwde
    CASE cdqe, cdqe
    CASE cwd, cwd
    CASE cdq, cdq
    CASE cqo, cqo
    CASE lea_eax_index, lea eax, [rbx + rcx * 4 + 0x10]
    CASE mov_eax_gs, mov rax, qword ptr gs:[0x30]
    CASE mov_ah_cl, mov ah, cl
    CASE nop_memory, nop dword ptr [rbx]
    CASE prefetch_memory, prefetcht0 byte ptr [rbx]
    CASE push_rsp_only, push rsp
    CASE push_imm8, push -2
    CASE pop_memory_rsp, pop qword ptr [rsp]
    CASE jmp_rbx, jmp rbx
    CASE jmp_memory, jmp qword ptr [rbx]
    CASE call_memory_rsp, call qword ptr [rsp]
    CASE hlt, hlt
    CASE int3, int3
    CASE ud2, ud2
    CASE bswap_eax, bswap eax
    CASE leave, leave
    CASE stosb, rep stosb
    CASE movsb, movsb
    CASE rcl_eax_1, rcl eax, 1
    CASE jrcxz_here, jrcxz 1f
1:
    ret

# ret 16 back to a caller that lowered RSP by 16 first.
    .globl ret_sixteen
ret_sixteen:
    sub rsp, 16
    call .Lpop_sixteen
    ret
.Lpop_sixteen:
    ret 16
