# address: 0x500009000000
# The game's routines behind the interest modifiers' smaller questions, as the game runs them: a club's
# first-team value, the two flags of a contract's history ring, a club's relation with a PREV club, the
# level of a club's nation, and the two conversions of a weighted value to a score change (the saturating
# one of the nation-change modifier, the processor's own of the nationality modifier). The modifiers never
# name these routines' places in the game's code: each twin goes at an RVA of the test kit's own
# (gate1_layout.hpp) and is named after it (twin_<rva>); it runs from its label to the next one. Arguments
# in rcx, rdx, r8, r9; the result in rax (al or eax as the routine's type). Where the game goes on into
# code not followed (a vector of the wrong shape), the twin stops on ud2.
#
# The code is position-independent except for its references to game constants: those are RIP-relative
# operands whose displacement the placement writes (the records at rip_fixups), the way a build's linker
# resolves them, so each is found at module base + the build's RVA of the constant.
    .intel_syntax noprefix
    .text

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

# The ring's walk, newest first: r8 the ring, r9d the items left (the count to start with), r10d the head;
# rdx the item of slot head - 1 + r9d (wrapping after the tenth slot), and on to \next for a null item or
# one with a date. eax is used.
    .macro ring_item next
    lea eax, [r10 + r9 - 1]
    cmp eax, 10
    jb 1f
    sub eax, 10
1:
    mov rdx, qword ptr [r8 + rax * 8 + 8]
    test rdx, rdx
    je \next
    cmp word ptr [rdx + 6], 1900
    jne \next
    movzx eax, word ptr [rdx + 4]
    and eax, 0x1ff
    cmp eax, 1
    jne \next
    .endm


# A club's first-team value: the club in rcx; 6000 without a first team, else four times the team's
# +0xa8, at most 36000, in eax.
    .globl twin_3400
twin_3400:
    mov rax, qword ptr [rcx + 0x18]
    cmp rax, qword ptr [rcx + 0x20]
    je .Lvalue_none
    mov rax, qword ptr [rax]
    test rax, rax
    je .Lvalue_none
    movsx eax, word ptr [rax + 0xa8]
    shl eax, 2
    mov ecx, 36000
    cmp eax, ecx
    cmovg eax, ecx
    ret
.Lvalue_none:
    mov eax, 6000
    ret


# The newest undated type-12 item of the contract's ring: the contract in rcx; al = 1 when its byte +0x18
# is 5, 0 otherwise, 2 without one.
    .globl twin_3500
twin_3500:
    mov r8, qword ptr [rcx + 0x30]
    test r8, r8
    je .Ltype12_none
    movzx r9d, byte ptr [r8]
    test r9d, r9d
    je .Ltype12_none
    movzx r10d, byte ptr [r8 + 0x58]
.Ltype12_item:
    ring_item .Ltype12_next
    cmp byte ptr [rdx + 0x19], 12
    jne .Ltype12_next
    cmp byte ptr [rdx + 0x18], 5
    sete al
    ret
.Ltype12_next:
    dec r9d
    jne .Ltype12_item
.Ltype12_none:
    mov al, 2
    ret


# Whether an undated item of the contract's ring marks it: the contract in rcx; al = 1 for an item of
# one of the marking types, of code 648, or whose signed byte +0x18 is above 4; else 0.
    .macro marking type
    cmp al, \type
    je .Lmatch_yes
    .endm
    .globl twin_3600
twin_3600:
    mov r8, qword ptr [rcx + 0x30]
    test r8, r8
    je .Lmatch_no
    movzx r9d, byte ptr [r8]
    test r9d, r9d
    je .Lmatch_no
    movzx r10d, byte ptr [r8 + 0x58]
.Lmatch_item:
    ring_item .Lmatch_next
    movzx eax, byte ptr [rdx + 0x19]
    marking 3
    marking 9
    marking 10
    marking 11
    marking 13
    marking 22
    marking 24
    marking 25
    marking 31
    marking 36
    marking 41
    marking 43
    cmp word ptr [rdx + 0x16], 648
    je .Lmatch_yes
    cmp byte ptr [rdx + 0x18], 4
    jg .Lmatch_yes
.Lmatch_next:
    dec r9d
    jne .Lmatch_item
.Lmatch_no:
    xor eax, eax
    ret
.Lmatch_yes:
    mov al, 1
    ret


# The club's relation with a PREV club: the club in rcx, the target in rdx, the person in r8, the score in
# r9d; the score in eax. A relation with the target of 101 or more vetoes; then the club's relation with
# the person's PREV club (his person base +0xe8), of 85 or more, lowers the score by 50 times it times the
# person's signed weight +0x52, unless his own kind-3 relation with PREV is not 0.
    .globl twin_3800
twin_3800:
    push rbx
    push rsi
    push rdi
    push r12
    push r13
    sub rsp, 0x20
    mov ebx, r9d
    cmp r9d, -99999
    jl .Lentry_score
    mov rsi, rcx
    mov rdi, rdx
    mov r12, r8
    mov rax, qword ptr [rsi + 0x48]
    cmp rax, qword ptr [rsi + 0x50]
    je .Lentry_score
    mov rcx, rsi
    mov rdx, rdi
    call .Lfind
    test rax, rax
    je .Lentry_previous
    movsx eax, byte ptr [rax + 0xc]
    cmp eax, 101
    jge .Lentry_veto
.Lentry_previous:
    # the person base: the person + byte 8 of the table at +8
    mov rax, qword ptr [r12 + 8]
    movsxd rax, dword ptr [rax + 8]
    lea r13, [r12 + rax]
    mov rdi, qword ptr [r13 + 0xe8]
    test rdi, rdi
    je .Lentry_score
    mov rcx, rsi
    mov rdx, rdi
    call .Lfind
    test rax, rax
    je .Lentry_score
    movsx esi, byte ptr [rax + 0xc]
    cmp esi, 85
    jl .Lentry_score
    # the person's relations: at least one entry of a vector that is not empty
    mov rax, qword ptr [r13 + 0x58]
    test rax, rax
    je .Lentry_weight
    mov rcx, qword ptr [rax]
    mov rdx, qword ptr [rax + 8]
    mov r8, rdx
    sub r8, rcx
    cmp r8, 1600000
    ja .Lentry_bounds
    test r8, r8
    je .Lentry_weight
    shr r8, 4
    mov eax, 1
    cmp r8, 1
    cmovb r8, rax
.Lentry_relation:
    cmp qword ptr [rcx], rdi
    jne .Lentry_next
    cmp byte ptr [rcx + 0xb], 3
    jne .Lentry_next
    cmp byte ptr [rcx + 0xc], 0
    jne .Lentry_veto
    jmp .Lentry_weight
.Lentry_next:
    add rcx, 16
    dec r8
    jne .Lentry_relation
.Lentry_weight:
    movsx eax, byte ptr [r13 + 0x52]
    imul eax, esi
    imul eax, eax, 50
    sub ebx, eax
.Lentry_score:
    mov eax, ebx
    jmp .Lentry_done
.Lentry_veto:
    mov eax, -100000
.Lentry_done:
    add rsp, 0x20
    pop r13
    pop r12
    pop rdi
    pop rsi
    pop rbx
    ret
.Lentry_bounds:
    ud2

# The club's first relation of type 5 or 6 toward rdx (kinds 1 and 2 hold a club pointer, any other kind
# stands for 0): the club in rcx; the entry in rax, or 0.
.Lfind:
    mov r8, qword ptr [rcx + 0x48]
    mov r9, qword ptr [rcx + 0x50]
    cmp r9, r8
    jb .Lentry_bounds
    mov rax, r9
    sub rax, r8
    cmp rax, 1600000
    ja .Lentry_bounds
    shr rax, 4
    test rax, rax
    je .Lfind_none
    mov r10, rax
.Lfind_entry:
    movzx eax, byte ptr [r8 + 0xb]
    cmp al, 5
    je 1f
    cmp al, 6
    jne .Lfind_next
1:
    movzx eax, byte ptr [r8 + 0xa]
    xor r11d, r11d
    cmp al, 1
    je 2f
    cmp al, 2
    jne 3f
2:
    mov r11, qword ptr [r8]
3:
    cmp r11, rdx
    jne .Lfind_next
    mov rax, r8
    ret
.Lfind_next:
    add r8, 16
    dec r10
    jne .Lfind_entry
.Lfind_none:
    xor eax, eax
    ret


# The level of a nation as seen from a club: the club in rcx, the nation in rdx; the level in al. Above
# its continent's mark (2 for continents 1 and 6, else 1) a level of 2 or 3 falls with the reputation of
# the club's first-team competition.
    .globl twin_3c00
twin_3c00:
    movzx eax, byte ptr [rdx + 0x1ec]
    mov r8, qword ptr [rcx + 0x18]
    cmp r8, qword ptr [rcx + 0x20]
    je .Llevel_done
    mov r8, qword ptr [r8]
    test r8, r8
    je .Llevel_done
    cmp qword ptr [r8 + 0x30], 0
    je .Llevel_done
    mov r9, qword ptr [r8 + 0x50]
    mov r10, qword ptr [rdx + 0xf0]
    test r9, r9
    je .Llevel_done
    test r10, r10
    je .Llevel_done
    mov ecx, dword ptr [r10 + 0xc]
    mov r11d, 2
    cmp ecx, 1
    je 1f
    cmp ecx, 6
    je 1f
    mov r11d, 1
1:
    movsx ecx, al
    cmp ecx, r11d
    jle .Llevel_done
    movsx ecx, word ptr [r9 + 0x188]
    cmp al, 2
    jne .Llevel_3
    cmp ecx, 139
    jg .Llevel_1
    cmp dword ptr [r9 + 0xc], 130931
    je .Llevel_1
    ret
.Llevel_3:
    cmp al, 3
    jne .Llevel_done
    cmp ecx, 139
    jg .Llevel_1
    cmp ecx, 115
    jl .Llevel_done
    mov al, 2
    ret
.Llevel_1:
    mov al, 1
.Llevel_done:
    ret


# The nation-change term: the PREV nation's level in cl, the club nation's in dl (signed bytes), the
# person's weight in r8w (signed); (C - W) x (K x weight) in single precision, K the constant at
# 0x4c074f4, converted with saturation, in eax.
    .globl twin_3e00
twin_3e00:
    movsx ecx, cl
    movsx edx, dl
    sub ecx, edx
    cvtsi2ss xmm1, ecx
    movsx eax, r8w
    cvtsi2ss xmm0, eax
    mulss xmm0, dword ptr [rip + 0]
.Lchange_k_end:
    mulss xmm0, xmm1
    saturate
    ret


# The nationality term: the value in ecx (signed); value x M in single precision, M the constant at
# 0x4c074f4, converted by the processor's truncating conversion, in eax.
    .globl twin_3f00
twin_3f00:
    cvtsi2ss xmm0, ecx
    mulss xmm0, dword ptr [rip + 0]
.Lnationality_m_end:
    cvttss2si eax, xmm0
    ret


# The end of the last twin.
    .globl modifier_twins_end
modifier_twins_end:

# The RIP-relative references: the reference RVA of the twin, the distance from its start to the end of
# the instruction whose last four bytes are the displacement, and the reference RVA it must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x3e00, .Lchange_k_end - twin_3e00, 0x4c074f4
    .quad 0x3f00, .Lnationality_m_end - twin_3f00, 0x4c074f4
    .globl rip_fixups_end
rip_fixups_end:
