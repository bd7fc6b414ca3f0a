# address: 0x500006000000
# The game's club, team, contract and search routines that Gate 1 asks, as the game runs them: each twin is
# named after its RVA in the reference build (twin_<rva>) and runs from its label to the next one. The
# points a jump table leads to lie inside their routine's twin at their own distance from its start
# (.org), so a routine moves as one piece. Arguments in rcx, rdx, r8, r9; the result in rax (al for the
# age limit, a signed byte). Where the game goes on into code not followed (a branch Gate 1 leaves
# uncovered), the twin stops on ud2 or int3.
#
# The code is position-independent except for its references to the game's jump tables: those are
# RIP-relative `lea`s whose displacement the placement writes (the records at rip_fixups), the way a
# build's linker resolves them, so the table is found at module base + the build's RVA of the table.
    .intel_syntax noprefix
    .text

# The club id filter: the club in rcx, true or false in eax.
    .globl twin_10e0db0
twin_10e0db0:
    mov eax, dword ptr [rcx + 0xc]
    cmp eax, 5512136
    jge .Lid_uncovered_e8a
    cmp eax, 1000036
    jg .Lid_uncovered_edb
    cmp eax, 131137
    jl .Lid_uncovered_fe2
    je .Lid_false
    cmp eax, 135349
    je .Lid_false
    mov edx, dword ptr [rcx + 0xc]
    cmp edx, 5627164
    jge .Lid_uncovered_db5
    lea eax, [rdx - 136427]
    cmp eax, 136437 - 136427
    jbe .Lid_uncovered_e0f
    lea eax, [rdx - 106809]
    cmp eax, 106816 - 106809
    jbe .Lid_uncovered_e1f
    xor eax, eax
    cmp edx, 107323
    setne al
    ret
.Lid_false:
    xor eax, eax
    ret
.Lid_uncovered_e8a:
    ud2
.Lid_uncovered_edb:
    ud2
.Lid_uncovered_fe2:
    ud2
.Lid_uncovered_db5:
    ud2
.Lid_uncovered_e0f:
    ud2
.Lid_uncovered_e1f:
    ud2


# The team's age limit: the team in rcx, 21 or 100 in al. The band byte at +0x28 less 9 indexes the jump
# table at 0x4de2f7c (35 entries, each a displacement from the table); its targets in this routine are
# +0x1d (21) and +0x59 (100); +0x20 is the block for a positive limit byte other than 100.
    .globl twin_11af9e0
twin_11af9e0:
    movsx eax, byte ptr [rcx + 0x2c]
    test eax, eax
    jle .Lage_body
    cmp eax, 100
    jne .Lage_uncovered
    jmp .Lage_body
    .org twin_11af9e0 + 0x1d, 0xcc
.Lage_21:
    mov al, 21
    ret
    .org twin_11af9e0 + 0x20, 0xcc
.Lage_uncovered:
    int3
.Lage_body:
    xor eax, eax
    mov edx, dword ptr [rcx + 0xc]
    cmp edx, 562397
    je .Lage_21
    cmp edx, 562398
    je .Lage_21
    movzx edx, byte ptr [rcx + 0x28]
    sub edx, 9
    cmp edx, 34
    ja .Lage_100
    lea r10, [rip + 0]
.Lage_table_ref:
    movsxd rdx, dword ptr [r10 + 4 * rdx]
    add rdx, r10
    jmp rdx
    .org twin_11af9e0 + 0x59, 0xcc
.Lage_100:
    mov al, 100
    ret


# The kind list: the vector (begin, end) at rcx; true in eax when every element's kind passes. The kind,
# the 16-bit value at element + 0x1c, less 2 indexes the jump table at 0x4f050b0 (475 entries); its targets
# here are +0x31 (the element passes) and +0x20 (a block not followed); +0x21 is the block for a kind past
# the table. More than 1,000,000 passing elements are no list the game holds: the twin stops there.
    .globl twin_2457930
twin_2457930:
    mov r8, qword ptr [rcx]
    mov r9, qword ptr [rcx + 8]
    xor r11d, r11d
    lea r10, [rip + 0]
.Lkind_table_ref:
    jmp .Lkind_next
    .org twin_2457930 + 0x20, 0xcc
.Lkind_uncovered:
    int3
.Lkind_past_table:
    int3
    .org twin_2457930 + 0x31, 0xcc
.Lkind_passes:
    inc r11
    cmp r11, 1000000
    ja .Lkind_implausible
    add r8, 8
.Lkind_next:
    cmp r8, r9
    je .Lkind_all
    mov rax, qword ptr [r8]
    movzx edx, word ptr [rax + 0x1c]
    sub edx, 2
    cmp edx, 474
    ja .Lkind_past_table
    movsxd rdx, dword ptr [r10 + 4 * rdx]
    add rdx, r10
    jmp rdx
.Lkind_all:
    mov eax, 1
    ret
.Lkind_implausible:
    ud2


# The id search: the table object in rcx (+0x80: its (begin, end) record of entry pointers sorted by the
# id at entry + 0xc; +0x5c: flags), the key record in rdx (+0 the id, +4 the value the entry must match);
# the entry found in rax. A 65th probe is no table the game holds: the twin stops there.
    .globl twin_d2c2f1
twin_d2c2f1:
    mov rax, qword ptr [rcx + 0x80]
    mov r8, qword ptr [rax]
    mov r9, qword ptr [rax + 8]
    cmp r8, r9
    je .Lsearch_uncovered_2f6
    mov r10d, dword ptr [rdx]
    test r10d, r10d
    jle .Lsearch_uncovered_2f6
    test byte ptr [rcx + 0x5c], 1
    jnz .Lsearch_uncovered_2fd
    mov rax, r9
    sub rax, r8
    shr rax, 3
    test eax, eax
    jle .Lsearch_uncovered_399
    push rbx
    lea ecx, [rax - 1]
    xor r11d, r11d
    xor ebx, ebx
.Lsearch_probe:
    inc ebx
    cmp ebx, 64
    ja .Lsearch_implausible
    lea eax, [r11 + rcx]
    shr eax, 1
    mov r9, qword ptr [r8 + 8 * rax]
    cmp dword ptr [r9 + 0xc], r10d
    jg .Lsearch_above
    jl .Lsearch_below
    mov eax, dword ptr [r9 + 0x10]
    test eax, eax
    jnz .Lsearch_compare
    mov eax, r10d
.Lsearch_compare:
    cmp eax, dword ptr [rdx + 4]
    jne .Lsearch_uncovered_3de
    mov rax, r9
    pop rbx
    ret
.Lsearch_above:
    cmp r11d, eax
    jge .Lsearch_uncovered_399
    lea ecx, [rax - 1]
    jmp .Lsearch_probe
.Lsearch_below:
    lea r11d, [rax + 1]
    cmp r11d, ecx
    jg .Lsearch_uncovered_2f1
    jmp .Lsearch_probe
.Lsearch_uncovered_2f6:
    ud2
.Lsearch_uncovered_2fd:
    ud2
.Lsearch_uncovered_399:
    ud2
.Lsearch_uncovered_2f1:
    ud2
.Lsearch_uncovered_3de:
    ud2
.Lsearch_implausible:
    ud2


# One contract against a club: the club T in rcx, the contract K in rdx, r8b set when a kind-3 contract of
# another club may pass. The contract's kind comes from its table's slot 0x88. Returns 0.
    .globl twin_1960b60
twin_1960b60:
    push rbx
    push rsi
    push rdi
    push r12
    sub rsp, 0x28
    mov rbx, rcx
    mov rsi, rdx
    mov edi, r8d
    mov rax, qword ptr [rsi + 0x10]
    test rax, rax
    jz .Lcontract_uncovered_b60
    mov r12, qword ptr [rax + 0x30]
    cmp byte ptr [rbx + 0xba], 0
    jne .Lcontract_final
    mov rcx, rsi
    mov rax, qword ptr [rsi]
    call qword ptr [rax + 0x88]
    test r12, r12
    jz .Lcontract_final
    cmp al, 3
    jne .Lcontract_final
    test dil, dil
    jz .Lcontract_uncovered_b82
    cmp byte ptr [r12 + 0xba], 0
    jne .Lcontract_final
    test byte ptr [rbx + 0x163], 0x10
    jz .Lcontract_uncovered_ff5
    test byte ptr [r12 + 0x163], 0x10
    jnz .Lcontract_uncovered_1014
    mov rax, qword ptr [r12 + 0x118]
    cmp rax, qword ptr [r12 + 0x120]
    je .Lcontract_final
    mov rax, qword ptr [rax]
    cmp qword ptr [rax + 8], r12
    jne .Lcontract_uncovered_105d
    movzx eax, byte ptr [rax + 0x30]
    cmp eax, 20
    je .Lcontract_final
    sub eax, 4
    cmp eax, 8 - 4
    ja .Lcontract_uncovered_105d
.Lcontract_final:
    cmp r12, rbx
    je .Lcontract_uncovered_1245
    xor eax, eax
    add rsp, 0x28
    pop r12
    pop rdi
    pop rsi
    pop rbx
    ret
.Lcontract_uncovered_b60:
    ud2
.Lcontract_uncovered_b82:
    ud2
.Lcontract_uncovered_ff5:
    ud2
.Lcontract_uncovered_1014:
    ud2
.Lcontract_uncovered_105d:
    ud2
.Lcontract_uncovered_1245:
    ud2

# The end of the last twin.
    .globl check_twins_end
check_twins_end:

# The jump-table references the placement resolves, three quads each: the twin's reference RVA, the offset
# in the twin of the end of the `lea` whose last four bytes are the displacement, and the reference RVA the
# displacement must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x11af9e0, .Lage_table_ref - twin_11af9e0, 0x4de2f7c
    .quad 0x2457930, .Lkind_table_ref - twin_2457930, 0x4f050b0
    .globl rip_fixups_end
rip_fixups_end:
