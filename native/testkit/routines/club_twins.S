# address: 0x500009000000
# The game's routines behind a person's position weight, a club's level case and a rater's mode hint, as
# the game runs them. Each twin is named after its RVA in the reference build (twin_<rva>) and runs from its
# label to the next one. The two position routines dispatch through the game's jump tables: the points the
# tables lead to lie inside their routine's twin at their own distance from its start (.org), so a routine
# moves as one piece and a build's table, laid out in game memory, leads into it. The level case and the
# mode hint go at RVAs of the test kit's own (gate1_layout.hpp). Arguments in rcx, rdx, r8, r9; the result
# in rax (al for a byte). Where the game goes on into code not followed, the twin stops on ud2.
#
# The code is position-independent except for its references to the game's jump tables and constants:
# those are RIP-relative operands whose displacement the placement writes (the records at rip_fixups), the
# way a build's linker resolves them, so each is found at module base + the build's RVA of it.
    .intel_syntax noprefix
    .text

# The person's best position index: the person C in rcx, the position mask in edx; the index in eax (255
# for none). The codes 1 to 32 take their index from the jump table at 0x4e3b0a8 (entry code - 1, each a
# displacement from the table); the others are fixed. The index, as a signed byte, reads C + 0x150 + index.
    .globl twin_170e780
twin_170e780:
    push rbx
    mov r9d, 255
    xor r10d, r10d
    mov r8d, 1
    lea r11, [rip + 0]
.Lbest_table_ref:
.Lbest_code:
    cmp r8d, 2
    je .Lbest_next
    test r8d, edx
    jz .Lbest_next
    cmp r8d, 32
    ja .Lbest_fixed
    lea eax, [r8 - 1]
    movsxd rax, dword ptr [r11 + 4 * rax]
    add rax, r11
    jmp rax
# The case's index in al.
.Lbest_rate:
    movsx rbx, al
    movsx ebx, byte ptr [rcx + rbx + 0x150]
    cmp ebx, r10d
    jle .Lbest_next
    mov r10d, ebx
    movzx r9d, al
.Lbest_next:
    shl r8d, 1
    cmp r8d, 16384
    jbe .Lbest_code
    mov eax, r9d
    pop rbx
    ret
    .org twin_170e780 + 0xc8, 0xcc
.Lbest_index_3:
    mov al, 3
    jmp .Lbest_rate
    .org twin_170e780 + 0xff, 0xcc
.Lbest_index_0:
    mov al, 0
    jmp .Lbest_rate
    .org twin_170e780 + 0x107, 0xcc
.Lbest_index_2:
    mov al, 2
    jmp .Lbest_rate
    .org twin_170e780 + 0x10f, 0xcc
.Lbest_index_4:
    mov al, 4
    jmp .Lbest_rate
    .org twin_170e780 + 0x14a, 0xcc
.Lbest_index_14:
    mov al, 14
    jmp .Lbest_rate
    .org twin_170e780 + 0x195, 0xcc
.Lbest_no_index:
    mov al, 255
    jmp .Lbest_rate
# The codes 64 to 16384.
.Lbest_fixed:
    mov al, 13
    cmp r8d, 64
    je .Lbest_rate
    mov al, 5
    cmp r8d, 128
    je .Lbest_rate
    mov al, 8
    cmp r8d, 256
    je .Lbest_rate
    mov al, 6
    cmp r8d, 512
    je .Lbest_rate
    mov al, 7
    cmp r8d, 1024
    je .Lbest_rate
    mov al, 11
    cmp r8d, 2048
    je .Lbest_rate
    mov al, 9
    cmp r8d, 4096
    je .Lbest_rate
    mov al, 10
    cmp r8d, 8192
    je .Lbest_rate
    mov al, 12
    jmp .Lbest_rate

# The person's rating at a position index: the person C in rcx, the index in dl; the signed rating in al
# (0 for an index above 14). The index selects a case through the jump table at 0x4e3b260; each case reads
# the position block B = C + 0x148, some of them a second rating that may correct the first.
    .globl twin_170ec40
twin_170ec40:
    cmp dl, 14
    ja .Lrating_none
    movzx eax, dl
    lea rcx, [rcx + 0x148]
    lea r8, [rip + 0]
.Lrating_table_ref:
    jmp .Lrating_dispatch
    .org twin_170ec40 + 0x18, 0xcc
    mov al, byte ptr [rcx + 11]
    ret
    .org twin_170ec40 + 0x1d, 0xcc
    mov al, byte ptr [rcx + 22]
    cmp byte ptr [rcx + 12], 20
    jne 1f
    mov al, 20
1:
    ret
    .org twin_170ec40 + 0x2c, 0xcc
    mov al, byte ptr [rcx + 19]
    cmp byte ptr [rcx + 16], 20
    jne 1f
    mov al, 20
1:
    ret
    .org twin_170ec40 + 0x3b, 0xcc
    mov al, byte ptr [rcx + 12]
    ret
    .org twin_170ec40 + 0x40, 0xcc
    mov al, byte ptr [rcx + 20]
    ret
    .org twin_170ec40 + 0x45, 0xcc
    mov al, byte ptr [rcx + 17]
    cmp byte ptr [rcx + 14], 20
    jne 1f
    mov al, 20
1:
    ret
    .org twin_170ec40 + 0x54, 0xcc
    mov al, byte ptr [rcx + 10]
    ret
    .org twin_170ec40 + 0x5c, 0xcc
    mov al, byte ptr [rcx + 15]
    cmp byte ptr [rcx + 13], 20
    jne 1f
    cmp al, 20
    jge 1f
    mov al, 19
1:
    ret
# The dispatch, in the room the case above leaves: the index in eax, the table in r8.
.Lrating_dispatch:
    movsxd rax, dword ptr [r8 + 4 * rax]
    add rax, r8
    jmp rax
.Lrating_none:
    xor eax, eax
    ret
    .org twin_170ec40 + 0x7a, 0xcc
    mov al, byte ptr [rcx + 8]
    ret
    .org twin_170ec40 + 0x7f, 0xcc
    mov al, byte ptr [rcx + 13]
    ret
    .org twin_170ec40 + 0x84, 0xcc
    mov al, byte ptr [rcx + 21]
    cmp byte ptr [rcx + 10], 20
    jne 1f
    mov al, 20
1:
    ret
    .org twin_170ec40 + 0x9d, 0xcc
    mov al, byte ptr [rcx + 14]
    mov dl, byte ptr [rcx + 17]
    cmp dl, 18
    jl 1f
    cmp dl, al
    jle 1f
    mov al, dl
1:
    ret
    .org twin_170ec40 + 0xb1, 0xcc
    mov al, byte ptr [rcx + 18]
    ret
    .org twin_170ec40 + 0xb6, 0xcc
    mov al, byte ptr [rcx + 16]
    mov dl, byte ptr [rcx + 19]
    cmp dl, 18
    jl 1f
    cmp dl, al
    jle 1f
    mov al, dl
1:
    ret

# The single-precision value in xmm0 to a signed 32-bit integer in eax, truncated toward zero and
# saturated: not-a-number gives 0, 2^31 or more the largest value, below -2^31 the smallest. The bounds
# are tested before the processor's conversion, which gives the smallest value for not-a-number and for
# values above the range alike.
    .macro saturate
    ucomiss xmm0, xmm0
    jp 2f
    comiss xmm0, dword ptr [rip + .Lcase_two_31]
    jae 3f
    comiss xmm0, dword ptr [rip + .Lcase_minus_two_31]
    jb 4f
    cvttss2si eax, xmm0
    jmp 1f
2:
    xor eax, eax
    jmp 1f
3:
    mov eax, 0x7fffffff
    jmp 1f
4:
    mov eax, 0x80000000
1:
    .endm

# eax = min(eax, cap), signed.
    .macro cap value
    mov r11d, \value
    cmp eax, r11d
    cmovg eax, r11d
    .endm

# A club's level case: the club in rcx, the level kind in dl, the level in r8d; the scaled level in eax.
# The first team (the first item of the club's team vector) and the level block (+0x108, whose float at
# +0x1b4 above K 0x4c01c4c makes the case high) are read before the kind is looked at. The level is
# multiplied by the kind's constant in single precision and converted back saturating.
    .globl twin_4000
twin_4000:
    movzx edx, dl
    xor r9d, r9d
    mov rax, qword ptr [rcx + 0x18]
    cmp rax, qword ptr [rcx + 0x20]
    je .Lcase_block
    mov r9, qword ptr [rax]
.Lcase_block:
    xor r10d, r10d
    mov rax, qword ptr [rcx + 0x108]
    test rax, rax
    jz .Lcase_kind
    movss xmm0, dword ptr [rax + 0x1b4]
    comiss xmm0, dword ptr [rip + 0]
.Lcase_high_ref:
    seta r10b
.Lcase_kind:
    cvtsi2ss xmm0, r8d
    cmp edx, 2
    je .Lcase_2
    cmp edx, 3
    je .Lcase_3
    cmp edx, 4
    je .Lcase_4
    cmp edx, 5
    je .Lcase_2
    cmp edx, 6
    je .Lcase_6
    cmp edx, 7
    je .Lcase_7
    cmp edx, 8
    je .Lcase_8
    cmp edx, 9
    je .Lcase_uncapped
    cmp edx, 10
    je .Lcase_10
    mov eax, r8d
    ret
.Lcase_2:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_2_ref:
    jmp .Lcase_capped_30000
.Lcase_3:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_3_ref:
    jmp .Lcase_uncapped
.Lcase_4:
    test r10d, r10d
    jz .Lcase_4_low
    mulss xmm0, dword ptr [rip + 0]
.Lcase_4_high_ref:
    jmp .Lcase_capped_33000
.Lcase_4_low:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_4_low_ref:
    jmp .Lcase_capped_33000
.Lcase_6:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_6_ref:
    jmp .Lcase_capped_30000
# Kind 7: high, or else the constant of the nation of the first team's club (+0x170 for a team whose
# +0x2f is set, else +0xd8): 799 its own, 771 the second of the nation table, any other the first.
.Lcase_7:
    test r10d, r10d
    jz .Lcase_7_nation
    mulss xmm0, dword ptr [rip + 0]
.Lcase_7_high_ref:
    jmp .Lcase_capped_33000
.Lcase_7_nation:
    movss xmm1, dword ptr [rip + 0]
.Lcase_7_default_ref:
    test r9, r9
    jz .Lcase_7_scale
    mov rax, qword ptr [r9 + 0x30]
    test rax, rax
    jz .Lcase_7_scale
    cmp byte ptr [r9 + 0x2f], 0
    je .Lcase_7_own_nation
    mov rax, qword ptr [rax + 0x170]
    jmp .Lcase_7_nation_id
.Lcase_7_own_nation:
    mov rax, qword ptr [rax + 0xd8]
.Lcase_7_nation_id:
    test rax, rax
    jz .Lcase_7_scale
    mov eax, dword ptr [rax + 0xc]
    cmp eax, 799
    jne .Lcase_7_table
    movss xmm1, dword ptr [rip + 0]
.Lcase_7_799_ref:
    jmp .Lcase_7_scale
.Lcase_7_table:
    xor r11d, r11d
    cmp eax, 771
    sete r11b
    lea rax, [rip + 0]
.Lcase_7_table_ref:
    movss xmm1, dword ptr [rax + 4 * r11]
.Lcase_7_scale:
    mulss xmm0, xmm1
    jmp .Lcase_capped_33000
# Kind 8: a first team whose club and competition are there, at a stage (signed) of 2 or more with the
# competition's +0xb0 set, goes on into 0x125e8d0.
.Lcase_8:
    test r9, r9
    jz .Lcase_8_scale
    cmp qword ptr [r9 + 0x30], 0
    je .Lcase_8_scale
    mov rax, qword ptr [r9 + 0x50]
    test rax, rax
    jz .Lcase_8_scale
    cmp byte ptr [rax + 0x1aa], 2
    jl .Lcase_8_scale
    cmp qword ptr [rax + 0xb0], 0
    je .Lcase_8_scale
    ud2
.Lcase_8_scale:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_8_ref:
    jmp .Lcase_uncapped
.Lcase_10:
    mulss xmm0, dword ptr [rip + 0]
.Lcase_10_ref:
.Lcase_uncapped:
    saturate
    ret
.Lcase_capped_30000:
    saturate
    cap 30000
    ret
.Lcase_capped_33000:
    saturate
    cap 33000
    ret
    .balign 4
.Lcase_two_31:
    .long 0x4f000000
.Lcase_minus_two_31:
    .long 0xcf000000

# The value of the first entry with the id `id` in the list of 2-byte entries (id, value) from rcx to rdx
# (not empty), or 0, in `dest`.
    .macro find_attribute id, dest
    xor \dest, \dest
    mov rax, rcx
1:
    cmp byte ptr [rax], \id
    je 2f
    add rax, 2
    cmp rax, rdx
    jne 1b
    jmp 3f
2:
    movzx \dest, byte ptr [rax + 1]
3:
    .endm

# A rater's mode hint: the rater in rcx; 1, 2 or 3 in eax. His job (the byte-8 entry d of his table locates
# it at rater + d + 0x80) answers its kind through its slot 0x88; kinds 2 and 3 and a missing job go on
# into the staff's own path, not followed. A club job's team, when a club team (+0x2f is 0) of a club with a
# record at +0x108, decides by the record's signed bytes u (+0x1e1), t (+0x1e3) and f (+0x1e4), unless the
# club is of nation 133 and its object at +0x150 has +0x34 at 1; otherwise the rater's attributes 93, 4
# and 2 (the first entry of each id in his list at +0xa8; 0 when absent) decide.
    .globl twin_4400
twin_4400:
    push rbx
    push rdi
    sub rsp, 0x28
    mov rbx, rcx
    mov rax, qword ptr [rcx]
    movsxd rax, dword ptr [rax + 8]
    mov rdi, qword ptr [rcx + rax + 0x80]
    test rdi, rdi
    jz .Lhint_staff_path
    mov rcx, rdi
    mov rax, qword ptr [rdi]
    call qword ptr [rax + 0x88]
    cmp eax, 2
    je .Lhint_staff_path
    cmp eax, 3
    je .Lhint_staff_path
    mov rax, qword ptr [rdi + 0x18]
    test rax, rax
    jz .Lhint_attributes
    cmp byte ptr [rax + 0x2f], 0
    jne .Lhint_attributes
    mov rcx, qword ptr [rax + 0x30]
    test rcx, rcx
    jz .Lhint_attributes
    mov rdx, qword ptr [rcx + 0x108]
    test rdx, rdx
    jz .Lhint_attributes
    mov rax, qword ptr [rcx + 0xd8]
    test rax, rax
    jz .Lhint_record
    cmp dword ptr [rax + 0xc], 133
    jne .Lhint_record
    mov rax, qword ptr [rcx + 0x150]
    test rax, rax
    jz .Lhint_record
    cmp byte ptr [rax + 0x34], 1
    je .Lhint_3
.Lhint_record:
    movsx eax, byte ptr [rdx + 0x1e1]
    movsx ecx, byte ptr [rdx + 0x1e3]
    movsx edx, byte ptr [rdx + 0x1e4]
    cmp eax, 15
    jl .Lhint_record_low
    cmp ecx, 15
    jge .Lhint_1
    cmp edx, 15
    jge .Lhint_1
.Lhint_record_low:
    cmp eax, 10
    jle .Lhint_3
    cmp edx, 11
    jge .Lhint_2
    cmp ecx, 11
    jge .Lhint_2
    jmp .Lhint_3
.Lhint_attributes:
    mov rax, qword ptr [rbx + 0xa8]
    test rax, rax
    jz .Lhint_3
    mov rcx, qword ptr [rax]
    mov rdx, qword ptr [rax + 8]
    cmp rcx, rdx
    je .Lhint_3
    find_attribute 93, r8d
    find_attribute 4, r9d
    find_attribute 2, r10d
    cmp r8d, 15
    jge .Lhint_strong
    cmp r9d, 15
    jl .Lhint_weak
.Lhint_strong:
    cmp r10d, 15
    jge .Lhint_1
.Lhint_weak:
    cmp r8d, 10
    jg .Lhint_a93_high
    cmp r10d, 11
    jl .Lhint_3
    cmp r9d, 11
    jl .Lhint_3
    jmp .Lhint_2
.Lhint_a93_high:
    cmp r10d, 11
    jge .Lhint_2
    jmp .Lhint_3
.Lhint_1:
    mov eax, 1
    jmp .Lhint_done
.Lhint_2:
    mov eax, 2
    jmp .Lhint_done
.Lhint_3:
    mov eax, 3
.Lhint_done:
    add rsp, 0x28
    pop rdi
    pop rbx
    ret
.Lhint_staff_path:
    ud2

# The end of the last twin.
    .globl club_twins_end
club_twins_end:

# The RIP-relative references the placement resolves, three quads each: the twin's reference RVA, the
# offset in the twin of the end of the instruction whose last four bytes are the displacement, and the
# reference RVA the displacement must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x170e780, .Lbest_table_ref - twin_170e780, 0x4e3b0a8
    .quad 0x170ec40, .Lrating_table_ref - twin_170ec40, 0x4e3b260
    .quad 0x4000, .Lcase_high_ref - twin_4000, 0x4c01c4c
    .quad 0x4000, .Lcase_2_ref - twin_4000, 0x4c00150
    .quad 0x4000, .Lcase_3_ref - twin_4000, 0x4c074f4
    .quad 0x4000, .Lcase_4_high_ref - twin_4000, 0x4dde048
    .quad 0x4000, .Lcase_4_low_ref - twin_4000, 0x4dde04c
    .quad 0x4000, .Lcase_6_ref - twin_4000, 0x4d8b628
    .quad 0x4000, .Lcase_7_high_ref - twin_4000, 0x4dde050
    .quad 0x4000, .Lcase_7_default_ref - twin_4000, 0x4dde054
    .quad 0x4000, .Lcase_7_799_ref - twin_4000, 0x4dde04c
    .quad 0x4000, .Lcase_7_table_ref - twin_4000, 0x4dde058
    .quad 0x4000, .Lcase_8_ref - twin_4000, 0x4dde060
    .quad 0x4000, .Lcase_10_ref - twin_4000, 0x4c03f70
    .globl rip_fixups_end
rip_fixups_end:
