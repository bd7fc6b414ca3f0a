# address: 0x500008000000
# The game's routines behind a rater's estimate and a staff member's specialism, as the game runs them.
# Each twin is named after its RVA in the reference build (twin_<rva>) and runs from its label to the next
# one. The routines whose place in the game's code the rater routines never name (the staff attribute
# conversion, a statistics record's sum, the estimate derived from current ability) go at RVAs of the test
# kit's own (gate1_layout.hpp). Arguments in rcx, rdx, r8, r9; the result in rax (al, ax or eax as the
# routine's type). Where the game goes on into code not followed, the twin stops on ud2.
#
# The code is position-independent except for its references to game functions and constants: those are
# RIP-relative operands whose displacement the placement writes (the records at rip_fixups), the way a
# build's linker resolves them, so each is found at module base + the build's RVA of it.
    .intel_syntax noprefix
    .text

# eax = trunc(\reg ÷ 5), \reg a signed 32-bit value, as the compiler divides by 5 (edx is used).
    .macro div5 reg
    mov eax, 0x66666667
    imul \reg
    sar edx, 1
    mov eax, edx
    shr eax, 31
    add eax, edx
    .endm

# eax = a signed byte on the 1..100 scale at [\address] turned to the 1..20 scale: trunc((v + 2) ÷ 5)
# clamped to 1..20 (ecx and edx are used).
    .macro scale20 address
    movsx ecx, byte ptr \address
    add ecx, 2
    div5 ecx
    mov ecx, 1
    cmp eax, ecx
    cmovl eax, ecx
    mov ecx, 20
    cmp eax, ecx
    cmovg eax, ecx
    .endm

# eax = xmm0 truncated toward zero, saturating: not-a-number gives 0, values beyond the 32-bit range the
# nearest bound.
    .macro saturate
    cvttss2si eax, xmm0
    cmp eax, 0x80000000
    jne 1f
    ucomiss xmm0, xmm0
    jp 2f
    xorps xmm5, xmm5
    comiss xmm0, xmm5
    jbe 1f
    mov eax, 0x7fffffff
    jmp 1f
2:
    xor eax, eax
1:
    .endm


# The staff attribute conversion: the staff object in rcx, the byte offset in rdx; 1..20 in eax.
    .globl twin_3000
twin_3000:
    add rcx, rdx
    scale20 [rcx]
    ret


# A statistics record's sum: the record in rcx; the words at +0xe0 and +0xc8 added in 16 bits, in ax
# (and sign-extended in eax).
    .globl twin_3100
twin_3100:
    movzx eax, word ptr [rcx + 0xe0]
    add ax, word ptr [rcx + 0xc8]
    cwde
    ret


# The estimate derived from current ability: the candidate in rcx, a signed 16-bit 0..200 in ax.
    .globl twin_3200
twin_3200:
    movsx r8d, word ptr [rcx + 0x266]
    movsx eax, word ptr [rcx + 0x264]
    cvtsi2ss xmm0, eax
    mulss xmm0, dword ptr [rip + 0]
.Lca_scale_end:
    movzx r9d, byte ptr [rcx + 0x275]
    saturate
    movsx eax, ax
    cmp eax, r8d
    cmovg eax, r8d
    mov r8d, eax
    # the person id's parity: 3 + id mod 2, the remainder signed
    mov rax, qword ptr [rcx + 8]
    movsxd rdx, dword ptr [rax + 4]
    mov eax, dword ptr [rcx + rdx + 0x14]
    and eax, 0x80000001
    jge 3f
    dec eax
    or eax, -2
    inc eax
3:
    add eax, 3
    sub r8d, r9d
    imul eax, r8d
    cdq
    and edx, 3
    add eax, edx
    sar eax, 2
    add eax, r9d
    movsx eax, ax
    xor edx, edx
    cmp eax, edx
    cmovl eax, edx
    mov edx, 200
    cmp eax, edx
    cmovg eax, edx
    ret


# A candidate's attribute (slot 0x58): the candidate in rcx, the attribute number in dl; the byte at
# +0x150 + n in al, turned from the 1..100 scale to 1..20 when bit 7 of +0x278 is set.
    .globl twin_16174c0
twin_16174c0:
    movzx eax, byte ptr [rcx + 0x278]
    movzx edx, dl
    movzx r8d, byte ptr [rcx + rdx + 0x150]
    test al, al
    js 4f
    mov eax, r8d
    ret
4:
    movsx r8d, r8b
    add r8d, 2
    div5 r8d
    mov ecx, 1
    cmp eax, ecx
    cmovl eax, ecx
    mov ecx, 20
    cmp eax, ecx
    cmovg eax, ecx
    ret


# A staff member's specialism: the staff object in rcx; a code 1..9 in al. The job comes from the staff
# base at byte 8 of the object's virtual-base table; a staff member without a job goes on to the game's
# block at +0x24, which is not followed. The job's kind is read in place when its slot 0x50 holds the
# job class's own function (0x3199e0); any other class goes on to the virtual call, not followed.
    .globl twin_1961800
twin_1961800:
    push rbx
    push rsi
    push rdi
    sub rsp, 0x20
    mov rbx, rcx
    mov rax, qword ptr [rcx]
    movsxd rdx, dword ptr [rax + 8]
    mov rcx, qword ptr [rbx + rdx + 0x80]
    test rcx, rcx
    jne .Lspec_job
    .org twin_1961800 + 0x24, 0xcc
    ud2
.Lspec_job:
    mov rax, qword ptr [rcx]
    lea rdx, [rip + 0]
.Lspec_job_class:
    cmp qword ptr [rax + 0x50], rdx
    jne .Lspec_other_job
    movzx eax, byte ptr [rcx + 0x26]
    and al, 0xfe
    cmp al, 22
    je .Lspec_9
    cmp al, 26
    je .Lspec_3
    cmp al, 34
    je .Lspec_2
    cmp al, 2
    je .Lspec_attributes
    cmp al, 16
    je .Lspec_attributes
    cmp al, 20
    je .Lspec_attributes
    cmp al, 64
    je .Lspec_attributes
    mov al, 1
    jmp .Lspec_done
.Lspec_9:
    mov al, 9
    jmp .Lspec_done
.Lspec_3:
    mov al, 3
    jmp .Lspec_done
.Lspec_2:
    mov al, 2
    jmp .Lspec_done

# esi: the running maximum, edi: its code, r10d: the sum of the six attributes that count for it.
.Lspec_attributes:
    scale20 [rbx + 0x32]
    mov esi, eax
    mov edi, 4
    mov r10d, eax
    scale20 [rbx + 0x33]
    add r10b, al
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 5
5:
    scale20 [rbx + 0x37]
    add r10b, al
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 6
5:
    scale20 [rbx + 0x36]
    add r10b, al
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 7
5:
    scale20 [rbx + 0x35]
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 8
5:
    scale20 [rbx + 0x34]
    add r10b, al
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 3
5:
    scale20 [rbx + 0x43]
    add r10b, al
    cmp eax, esi
    jle 5f
    mov esi, eax
    mov edi, 9
5:
    movss xmm1, dword ptr [rip + 0]
.Lspec_k1_end:
    movss xmm2, dword ptr [rip + 0]
.Lspec_k2_end:
    movzx eax, r10b
    cvtsi2ss xmm0, eax
    divss xmm0, xmm1
    saturate
    movsx eax, al
    cvtsi2ss xmm3, eax
    cvtsi2ss xmm4, esi
    mulss xmm4, xmm2
    comiss xmm3, xmm4
    mov eax, edi
    jbe .Lspec_done
    mov al, 1
.Lspec_done:
    add rsp, 0x20
    pop rdi
    pop rsi
    pop rbx
    ret
.Lspec_other_job:
    ud2


# The end of the last twin.
    .globl rater_twins_end
rater_twins_end:

# The RIP-relative references: the reference RVA of the twin, the distance from its start to the end of
# the instruction whose last four bytes are the displacement, and the reference RVA it must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x3200, .Lca_scale_end - twin_3200, 0x4d8e68c
    .quad 0x1961800, .Lspec_job_class - twin_1961800, 0x3199e0
    .quad 0x1961800, .Lspec_k1_end - twin_1961800, 0x4c05840
    .quad 0x1961800, .Lspec_k2_end - twin_1961800, 0x4d8b628
    .globl rip_fixups_end
rip_fixups_end:
