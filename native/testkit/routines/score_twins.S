# address: 0x500007000000
# The game's functions behind the score routines' small questions, as the game runs them: a staff
# member's job (slot 0x3f0 of both classes and the job's own slot 0x50), a person's main position code,
# his share of his position, a club's first followed link and the entries of the person and club tables.
# Each twin is named after its RVA in the reference build (twin_<rva>) and runs from its label to the next
# one. The functions whose place in the game's code the score routines never name go at RVAs of the test
# kit's own (gate1_layout.hpp). Arguments in rcx, rdx, r8, r9; the result in rax, a float in xmm0.
#
# The code is position-independent except for its references to game globals and constants: those are
# RIP-relative operands whose displacement the placement writes (the records at rip_fixups), the way a
# build's linker resolves them, so each is found at module base + the build's RVA of the global.
    .intel_syntax noprefix
    .text

# Slot 0x3f0 of the class without a job: no team.
    .globl twin_5ff2e0
twin_5ff2e0:
    xor eax, eax
    ret

# Slot 0x3f0 of the staff class: the object in rcx, less its vtordisp, less 0x100 is the staff object; its
# table's byte 8 locates the staff base, whose +0x80 is the job. The job's own slot 0x50 answers.
    .globl twin_1811c30
twin_1811c30:
    movsxd rax, dword ptr [rcx - 4]
    sub rcx, rax
    sub rcx, 0x100
    mov rax, qword ptr [rcx]
    movsxd rax, dword ptr [rax + 8]
    mov rcx, qword ptr [rcx + rax + 0x80]
    test rcx, rcx
    jz .Lstaff_no_job
    mov rax, qword ptr [rcx]
    jmp qword ptr [rax + 0x50]
.Lstaff_no_job:
    xor eax, eax
    ret

# A job's slot 0x50: its team at +0x10 when its kind byte +0x26 is 2 or more, else none.
    .globl twin_3199e0
twin_3199e0:
    movzx eax, byte ptr [rcx + 0x26]
    cmp al, 2
    jb .Ljob_no_team
    mov rax, qword ptr [rcx + 0x10]
    ret
.Ljob_no_team:
    xor eax, eax
    ret

# One position of the person's main position code: the signed rating at person + 0x148 + offset, when it
# is `least` or more, gives the code.
    .macro position offset, code, least
    movsx eax, byte ptr [rcx + 0x148 + \offset]
    cmp eax, \least
    jl 1f
    mov eax, \code
    ret
1:
    .endm

# The person's main position code: the person in rcx, the code in eax. A first pass asks for a rating of
# 20, a second (without the goalkeeper's +8) for 15.
    .globl twin_2000
twin_2000:
    position 8, 1, 20
    position 10, 8, 20
    position 11, 16, 20
    position 12, 4, 20
    position 13, 128, 20
    position 14, 512, 20
    position 15, 1024, 20
    position 16, 256, 20
    position 17, 4096, 20
    position 18, 8192, 20
    position 19, 2048, 20
    position 20, 16384, 20
    position 21, 64, 20
    position 22, 32, 20
    position 10, 8, 15
    position 11, 16, 15
    position 12, 4, 15
    position 13, 128, 15
    position 14, 512, 15
    position 15, 1024, 15
    position 16, 256, 15
    position 17, 4096, 15
    position 18, 8192, 15
    position 19, 2048, 15
    position 20, 16384, 15
    position 21, 64, 15
    position 22, 32, 15
    xor eax, eax
    ret

# The person's share of his position: the person in rcx, the position code in edx, the factor in xmm0.
# The share table object (G 0x580ec28) holds 12-byte entries from +0x690 to +0x698 (id, value, flag
# byte) and the total at +0x6a8; the person's flag is bit 12 of the word at +0x20 of his virtual base
# (byte 4 of the table at +8). The game walks the entries from begin until it meets end.
    .globl twin_2400
twin_2400:
    movss xmm0, dword ptr [rip + 0]
.Lshare_ka:
    movss xmm1, dword ptr [rip + 0]
.Lshare_kb:
    movss xmm2, dword ptr [rip + 0]
.Lshare_kc:
    mov r8, qword ptr [rip + 0]
.Lshare_table:
    movaps xmm3, xmm0
    mov r9, qword ptr [r8 + 0x690]
    mov r10, qword ptr [r8 + 0x698]
    cmp r9, r10
    je .Lshare_blend
    mov rax, qword ptr [rcx + 8]
    movsxd rax, dword ptr [rax + 4]
    mov r11d, dword ptr [rcx + rax + 0x20]
    shr r11d, 12
    and r11d, 1
.Lshare_entry:
    cmp dword ptr [r9], edx
    jne .Lshare_next
    movzx eax, byte ptr [r9 + 8]
    cmp eax, r11d
    jne .Lshare_next
    mov eax, dword ptr [r9 + 4]
    test eax, eax
    jle .Lshare_blend
    cvtsi2ss xmm3, eax
    cvtsi2ss xmm4, dword ptr [r8 + 0x6a8]
    divss xmm3, xmm4
    jmp .Lshare_blend
.Lshare_next:
    add r9, 12
    cmp r9, r10
    jne .Lshare_entry
.Lshare_blend:
    maxss xmm3, xmm1
    movaps xmm4, xmm0
    subss xmm4, xmm3
    mulss xmm4, xmm2
    addss xmm4, xmm3
    movaps xmm0, xmm4
    ret

# The club's first followed link: the club in rcx; of the link pointers from +0x118 to +0x120, the first
# link owned by the club (+8) whose type (+0x30) is 4 to 8 or 20 gives its target (+0); none gives 0.
    .globl twin_2600
twin_2600:
    mov rax, qword ptr [rcx + 0x118]
    mov rdx, qword ptr [rcx + 0x120]
.Llink_next:
    cmp rax, rdx
    je .Llink_none
    mov r8, qword ptr [rax]
    cmp qword ptr [r8 + 8], rcx
    jne .Llink_skip
    movzx r9d, byte ptr [r8 + 0x30]
    cmp r9d, 20
    ja .Llink_skip
    mov r10d, 0x1001f0
    bt r10d, r9d
    jnc .Llink_skip
    mov rax, qword ptr [r8]
    ret
.Llink_skip:
    add rax, 8
    jmp .Llink_next
.Llink_none:
    xor eax, eax
    ret

# The entry of an object table: the id in ecx; the address of the table's 8-byte entry for it, or 0. The
# table object (the global) has its main vector at +0x60/+0x68 and at +0x80 a pointer to an alternative
# (begin, end) pair; the switch byte G 0x5820e20 other than 0 sends every id to the alternative one.
# First the person table (G 0x5820778), then the club table (G 0x5820720).
    .globl twin_2800
twin_2800:
    test ecx, ecx
    js .Lperson_none
    mov rax, qword ptr [rip + 0]
.Lperson_table:
    test rax, rax
    jz .Lperson_none
    movzx edx, byte ptr [rip + 0]
.Lperson_switch:
    movsxd rcx, ecx
    test dl, dl
    jnz .Lperson_alternative
    mov r8, qword ptr [rax + 0x60]
    mov r9, qword ptr [rax + 0x68]
    sub r9, r8
    shr r9, 3
    cmp rcx, r9
    jae .Lperson_alternative
    lea rax, [r8 + rcx * 8]
    ret
.Lperson_alternative:
    mov rax, qword ptr [rax + 0x80]
    mov r8, qword ptr [rax]
    mov r9, qword ptr [rax + 8]
    cmp r8, r9
    je .Lperson_none
    sub r9, r8
    shr r9, 3
    cmp rcx, r9
    jae .Lperson_none
    lea rax, [r8 + rcx * 8]
    ret
.Lperson_none:
    xor eax, eax
    ret

    .globl twin_2900
twin_2900:
    test ecx, ecx
    js .Lclub_none
    mov rax, qword ptr [rip + 0]
.Lclub_table:
    test rax, rax
    jz .Lclub_none
    movzx edx, byte ptr [rip + 0]
.Lclub_switch:
    movsxd rcx, ecx
    test dl, dl
    jnz .Lclub_alternative
    mov r8, qword ptr [rax + 0x60]
    mov r9, qword ptr [rax + 0x68]
    sub r9, r8
    shr r9, 3
    cmp rcx, r9
    jae .Lclub_alternative
    lea rax, [r8 + rcx * 8]
    ret
.Lclub_alternative:
    mov rax, qword ptr [rax + 0x80]
    mov r8, qword ptr [rax]
    mov r9, qword ptr [rax + 8]
    cmp r8, r9
    je .Lclub_none
    sub r9, r8
    shr r9, 3
    cmp rcx, r9
    jae .Lclub_none
    lea rax, [r8 + rcx * 8]
    ret
.Lclub_none:
    xor eax, eax
    ret

# The end of the last twin.
    .globl score_twins_end
score_twins_end:

# The RIP-relative references: the reference RVA of the twin, the distance from its start to the end of
# the instruction whose last four bytes are the displacement, and the reference RVA it must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x2400, .Lshare_ka - twin_2400, 0x4bff6f4
    .quad 0x2400, .Lshare_kb - twin_2400, 0x4d8e5d8
    .quad 0x2400, .Lshare_kc - twin_2400, 0x4c074f4
    .quad 0x2400, .Lshare_table - twin_2400, 0x580ec28
    .quad 0x2800, .Lperson_table - twin_2800, 0x5820778
    .quad 0x2800, .Lperson_switch - twin_2800, 0x5820e20
    .quad 0x2900, .Lclub_table - twin_2900, 0x5820720
    .quad 0x2900, .Lclub_switch - twin_2900, 0x5820e20
    .globl rip_fixups_end
rip_fixups_end:
