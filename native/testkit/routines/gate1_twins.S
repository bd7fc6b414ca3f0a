# address: 0x500005000000
# The game's own implementations behind the virtual slots Gate 1 recognises, as the game runs them: each
# twin is named after its RVA in the reference build (twin_<rva>) and runs from its label to the next one;
# date_roll, the clause check's date roll, goes wherever a test puts it.
# Every twin is position-independent, so a test copies it to module base + its RVA in the build it lays
# out. Arguments in rcx, rdx, r8, r9 (the game's convention); the result in rax. Where the game goes on
# into code the routines here do not follow (a branch Gate 1 leaves uncovered), the twin stops on ud2.
    .intel_syntax noprefix
    .text

# The person sub-object S in rcx: r8 = VB = S - vtordisp - k (k: 0x280 in the first family of person
# classes, 0x378 in the second).
    .macro vbase k
    movsxd rax, dword ptr [rcx - 4]
    mov r8, rcx
    sub r8, rax
    sub r8, \k
    .endm

# r8 = VB2 = VB + the displacement at byte 8 of VB's table.
    .macro vbase2 k
    vbase \k
    mov rax, qword ptr [r8]
    movsxd rax, dword ptr [rax + 8]
    add r8, rax
    .endm


# slot 0x1c8: the 8 bytes at VB2 + 0x40 (first family)
    .globl twin_166a980
twin_166a980:
    vbase2 0x280
    mov rax, qword ptr [r8 + 0x40]
    ret

# slot 0x1c8: the 8 bytes at VB2 + 0x40 (second family)
    .globl twin_3b55b40
twin_3b55b40:
    vbase2 0x378
    mov rax, qword ptr [r8 + 0x40]
    ret

# slot 0x228: the person's team, the 8 bytes at VB + 0x128 (first family)
    .globl twin_166ab70
twin_166ab70:
    vbase 0x280
    mov rax, qword ptr [r8 + 0x128]
    ret

# slot 0x228: the person's team, the 8 bytes at VB + 0x128 (second family)
    .globl twin_3b55d30
twin_3b55d30:
    vbase 0x378
    mov rax, qword ptr [r8 + 0x128]
    ret

# slot 0x2c0: the address of the player-list entry whose index is in rdx (no bounds check) (first family)
    .globl twin_166af20
twin_166af20:
    vbase2 0x280
    mov rax, qword ptr [r8 + 0x50]
    mov rax, qword ptr [rax]
    shl rdx, 4
    add rax, rdx
    ret

# slot 0x2c0: the address of the player-list entry whose index is in rdx (no bounds check) (second family)
    .globl twin_3b560e0
twin_3b560e0:
    vbase2 0x378
    mov rax, qword ptr [r8 + 0x50]
    mov rax, qword ptr [rax]
    shl rdx, 4
    add rax, rdx
    ret

# slot 0x3c0: the person's contract, the 8 bytes at VB2 + 0x80 (first family)
    .globl twin_166b8a0
twin_166b8a0:
    vbase2 0x280
    mov rax, qword ptr [r8 + 0x80]
    ret

# slot 0x3c0: the person's contract, the 8 bytes at VB2 + 0x80 (second family)
    .globl twin_3b56bb0
twin_3b56bb0:
    vbase2 0x378
    mov rax, qword ptr [r8 + 0x80]
    ret

# slot 0x670: VB2 itself (first family)
    .globl twin_166cb00
twin_166cb00:
    vbase2 0x280
    mov rax, r8
    ret

# slot 0x670: VB2 itself (second family)
    .globl twin_3b581e0
twin_3b581e0:
    vbase2 0x378
    mov rax, r8
    ret

# slot 0x2c8: the number of player-list entries, (end - begin) >> 4 of the list at VB2 + 0x50. The first
# family counts a missing list as empty; the second goes on into a branch not followed. A count above
# 1,000,000 (or a negative span) is no list the game holds: it stops there too.
    .globl twin_166af50
twin_166af50:
    vbase2 0x280
    mov rax, qword ptr [r8 + 0x50]
    test rax, rax
    jz .Lcount_none_a
    mov rdx, qword ptr [rax + 8]
    sub rdx, qword ptr [rax]
    sar rdx, 4
    cmp rdx, 1000000
    ja .Lcount_implausible_a
    mov rax, rdx
    ret
.Lcount_none_a:
    xor eax, eax
    ret
.Lcount_implausible_a:
    ud2

    .globl twin_3b56110
twin_3b56110:
    vbase2 0x378
    mov rax, qword ptr [r8 + 0x50]
    test rax, rax
    jz .Lcount_uncovered_b
    mov rdx, qword ptr [rax + 8]
    sub rdx, qword ptr [rax]
    sar rdx, 4
    cmp rdx, 1000000
    ja .Lcount_implausible_b
    mov rax, rdx
    ret
.Lcount_uncovered_b:
    ud2
.Lcount_implausible_b:
    ud2


# The history entries' kind functions (slot 0x20).
    .globl twin_ba5600
twin_ba5600:
    mov eax, 5
    ret
    .globl twin_c2e060
twin_c2e060:
    mov eax, 10
    ret
    .globl twin_114cbe0
twin_114cbe0:
    mov eax, 26
    ret
    .globl twin_1d26b70
twin_1d26b70:
    mov eax, 7
    ret
    .globl twin_1d26fd0
twin_1d26fd0:
    mov eax, 4
    ret
    .globl twin_1d27730
twin_1d27730:
    mov eax, 1
    ret
    .globl twin_1d35510
twin_1d35510:
    mov eax, 22
    ret
    .globl twin_1d35570
twin_1d35570:
    mov eax, 3
    ret
    .globl twin_1d35730
twin_1d35730:
    mov eax, 11
    ret
    .globl twin_1d35d70
twin_1d35d70:
    mov eax, 6
    ret
    .globl twin_1d36200
twin_1d36200:
    mov eax, 25
    ret
    .globl twin_1d36390
twin_1d36390:
    mov eax, 0
    ret
    .globl twin_1d36450
twin_1d36450:
    mov eax, 31
    ret
    .globl twin_1d36a10
twin_1d36a10:
    mov eax, 8
    ret
    .globl twin_1d36e30
twin_1d36e30:
    mov eax, 38
    ret
    .globl twin_1d37a70
twin_1d37a70:
    mov eax, 52
    ret
    .globl twin_1d382a0
twin_1d382a0:
    mov eax, 21
    ret
    .globl twin_1d38aa0
twin_1d38aa0:
    mov eax, 28
    ret
    .globl twin_1d391f0
twin_1d391f0:
    mov eax, 39
    ret
    .globl twin_1d39860
twin_1d39860:
    mov eax, 44
    ret
    .globl twin_1d39d50
twin_1d39d50:
    mov eax, 46
    ret
    .globl twin_1d39fb0
twin_1d39fb0:
    mov eax, 47
    ret
    .globl twin_1d3a480
twin_1d3a480:
    mov eax, 12
    ret
    .globl twin_1d3b2e0
twin_1d3b2e0:
    mov eax, 62
    ret

# The offers' kind functions (slot 0x70).
    .globl twin_c28580
twin_c28580:
    mov eax, 10
    ret
    .globl twin_c37640
twin_c37640:
    mov eax, 4
    ret
    .globl twin_37e1550
twin_37e1550:
    mov eax, 2
    ret

# The contracts' kind functions (slot 0x88).
    .globl twin_319a50
twin_319a50:
    mov eax, 0
    ret
    .globl twin_c29f40
twin_c29f40:
    mov eax, 2
    ret
    .globl twin_38b3f50
twin_38b3f50:
    mov eax, 3
    ret

# The date roll of the clause check: year in cx, day of the year in dx, days to add (signed) in r8w.
# d = (day + add) - 1 as a 16-bit number; while d is past the year's last day, subtract the year's length
# and advance the year (a year divisible by 25 is a leap year when divisible by 16, any other when divisible
# by 4). The result: the year in bits 0..15 of eax, (d + 1) masked to 9 bits in bits 16..31. A 400th
# subtraction stops.
    .globl date_roll
date_roll:
    mov eax, edx
    add ax, r8w
    dec ax
    movsx r9d, ax
    xor r11d, r11d
.Lroll_year:
    movzx eax, cx
    xor edx, edx
    mov r10d, 25
    div r10d
    movzx eax, cx
    test edx, edx
    jnz .Lroll_by_four
    test eax, 15
    jmp .Lroll_leap_known
.Lroll_by_four:
    test eax, 3
.Lroll_leap_known:
    jnz .Lroll_common
    cmp r9d, 366
    jl .Lroll_done
    mov r10d, 366
    jmp .Lroll_subtract
.Lroll_common:
    cmp r9d, 364
    jle .Lroll_done
    mov r10d, 365
.Lroll_subtract:
    inc r11d
    cmp r11d, 400
    jae .Lroll_unsettled
    sub r9d, r10d
    inc cx
    jmp .Lroll_year
.Lroll_done:
    lea eax, [r9 + 1]
    and eax, 0x1ff
    shl eax, 16
    movzx ecx, cx
    or eax, ecx
    ret
.Lroll_unsettled:
    ud2

# The end of the last twin.
    .globl twins_end
twins_end:
