# address: 0x50000a000000
# The game's routines behind the club evaluator's hooks, as the game runs them: whether two clubs are tied
# through their parent links and link vectors, the switch over ids 591 to 794, the date of a competition
# object through its chain of first children, whether every object of a stage tree is dated on or before a
# day, a contract's end date, and the first-team comparison of the ring guard with the finance test it
# calls. Each twin is named after its RVA (twin_<rva>) and runs from its label to the next one: the switch,
# the date walks and the end date at their reference RVAs; the link test, the end date's call through the
# contract's table, the team comparison and the finance test, whose places the ports never name, at RVAs
# of the test kit's own (gate1_layout.hpp). Arguments in rcx, rdx, r8, r9; the result in rax (al for a
# byte). Where the game goes on into code not followed, the twin stops on ud2.
#
# The code is position-independent except for its references to the game's switch table, to today's date
# and to the routines it calls: those are RIP-relative operands and calls whose displacement the placement
# writes (the records at rip_fixups), the way a build's linker resolves them, so each is found at module
# base + the build's RVA of it.
    .intel_syntax noprefix
    .text

# A call of another game routine: its displacement (the last four bytes, before `end`) is written by the
# placement.
    .macro call_game end
    .byte 0xe8
    .long 0
\end:
    .endm


# Whether two clubs are tied: club A in rcx, club B in rdx; al = 1 or 0. A club's parent (unless bit 4 of
# its +0x163 is set) is the target of its first own link (owner +0x8 the club itself) of type 4 to 8 or 20.
# B's parent stands for B; then the links of A's parent (or of A) decide: the first one to B (target or
# owner) that is of no type 17 or 24, not marked by bit 5 of +0x15 nor by bit 30 of its word +0x1c, gives
# bit 1 of that word.
    .globl twin_4800
twin_4800:
    push rbx
    push rsi
    push rdi
    mov rbx, rcx
    mov rsi, rdx
    xor eax, eax
    test rsi, rsi
    je .Llinks_done
    cmp rbx, rsi
    je .Llinks_done
    call .Llinks_parent
    mov rdi, rax
    cmp rsi, rdi
    je .Llinks_true
    mov rcx, rsi
    call .Llinks_parent
    test rax, rax
    je .Llinks_own
    cmp rbx, rax
    je .Llinks_true
    cmp rdi, rax
    je .Llinks_true
    mov rsi, rax
.Llinks_own:
    mov rcx, rdi
    test rcx, rcx
    cmove rcx, rbx
    xor eax, eax
    cmp rsi, rcx
    je .Llinks_done
    mov r8, qword ptr [rcx + 0x118]
    mov r9, qword ptr [rcx + 0x120]
.Llinks_walk:
    cmp r8, r9
    je .Llinks_false
    mov r10, qword ptr [r8]
    movzx eax, byte ptr [r10 + 0x30]
    cmp eax, 17
    je .Llinks_next
    cmp eax, 24
    je .Llinks_next
    test byte ptr [r10 + 0x15], 0x20
    jne .Llinks_next
    mov eax, dword ptr [r10 + 0x1c]
    test eax, 0x40000000
    jne .Llinks_next
    cmp qword ptr [r10], rsi
    je .Llinks_found
    cmp qword ptr [r10 + 8], rsi
    je .Llinks_found
.Llinks_next:
    add r8, 8
    jmp .Llinks_walk
.Llinks_found:
    shr eax, 1
    and eax, 1
    jmp .Llinks_done
.Llinks_true:
    mov eax, 1
    jmp .Llinks_done
.Llinks_false:
    xor eax, eax
.Llinks_done:
    pop rdi
    pop rsi
    pop rbx
    ret
# The club in rcx; rax = the target of its parent link, 0 for none. r8 to r11 are used.
.Llinks_parent:
    xor eax, eax
    test byte ptr [rcx + 0x163], 0x10
    jne 3f
    mov r8, qword ptr [rcx + 0x118]
    mov r9, qword ptr [rcx + 0x120]
1:
    cmp r8, r9
    je 3f
    mov r10, qword ptr [r8]
    cmp qword ptr [r10 + 8], rcx
    jne 2f
    movzx r11d, byte ptr [r10 + 0x30]
    cmp r11d, 20
    je 4f
    sub r11d, 4
    cmp r11d, 4
    jbe 4f
2:
    add r8, 8
    jmp 1b
4:
    mov rax, qword ptr [r10]
3:
    ret


# The switch over the id in cx: ids 591 to 794 jump through the table at 0x4dd9d70 (entry id - 591, each a
# displacement from the table) with al = 1; the case at +0x23 returns it, the one at +0x24 (also every id
# out of the range) clears it.
    .globl twin_109f310
twin_109f310:
    movzx eax, cx
    sub ax, 591
    cmp ax, 203
    ja .Lswitch_false
    movzx eax, ax
    lea r8, [rip + 0]
.Lswitch_table_ref:
    movsxd rdx, dword ptr [r8 + 4 * rax]
    add rdx, r8
    mov al, 1
    jmp rdx
    .org twin_109f310 + 0x23, 0xcc
.Lswitch_true:
    ret
.Lswitch_false:
    xor eax, eax
    ret


# The date of the competition object in rcx, as an optional 32-bit date: the date (day in the low half, year
# in the high half) in eax, bit 32 of rax set when there is one. A season record (+0x4f8) gives its date at
# +0x78, a placeholder (+0x39e at -6) day 1 of 1900; otherwise the walk goes down the first children (the
# vector at +0xc0 / +0xc8) and the object reached gives its own date at +0x7d0, none when that is day 1 of
# 1900. An object whose +0x7d4 is not its +0x398, or undated with its +0x1c0 and +0x1c8 apart and day 1,
# goes on into a recomputation not followed.
    .globl twin_1256f50
twin_1256f50:
.Lwalk_object:
    mov rax, qword ptr [rcx + 0x4f8]
    test rax, rax
    jne .Lwalk_season
    cmp word ptr [rcx + 0x39e], -6
    je .Lwalk_placeholder
    mov rdx, qword ptr [rcx + 0xc0]
    cmp rdx, qword ptr [rcx + 0xc8]
    je .Lwalk_reached
    mov rcx, qword ptr [rdx]
    jmp .Lwalk_object
.Lwalk_reached:
    mov rax, qword ptr [rcx + 0x120]
    movzx eax, word ptr [rcx + 0x7d4]
    cmp ax, word ptr [rcx + 0x398]
    jne .Lwalk_recompute
    cmp word ptr [rcx + 0x7d2], 1900
    jne .Lwalk_date
    mov rax, qword ptr [rcx + 0x1c0]
    cmp rax, qword ptr [rcx + 0x1c8]
    je .Lwalk_date
    movzx eax, word ptr [rcx + 0x7d0]
    and eax, 0x1ff
    cmp eax, 1
    je .Lwalk_recompute
.Lwalk_date:
    mov eax, dword ptr [rcx + 0x7d0]
    mov edx, eax
    and edx, 0xffff01ff
    cmp edx, 0x076c0001
    je .Lwalk_none
    jmp .Lwalk_present
.Lwalk_season:
    mov eax, dword ptr [rax + 0x78]
    jmp .Lwalk_present
.Lwalk_placeholder:
    mov eax, 0x076c0001
.Lwalk_present:
    mov edx, 1
    shl rdx, 32
    or rax, rdx
    ret
.Lwalk_none:
    xor eax, eax
    ret
.Lwalk_recompute:
    ud2


# Whether every object of the stage tree under rcx is dated on or before the day in dx of the year in r8w:
# al = 1 or 0. Each child (the vector at +0xc0 / +0xc8, read again before each one) first, through the
# routine itself; then the object's own date from 0x1256f50 (none: 0), compared by year, then by day (low 9
# bits each).
    .globl twin_1342e30
twin_1342e30:
    push rbx
    push rsi
    push rdi
    push r12
    sub rsp, 0x28
    mov rbx, rcx
    movzx esi, dx
    movzx edi, r8w
    xor r12d, r12d
.Lstage_child:
    mov rax, qword ptr [rbx + 0xc0]
    mov rcx, qword ptr [rbx + 0xc8]
    sub rcx, rax
    shr rcx, 3
    cmp r12, rcx
    jae .Lstage_own
    mov rcx, qword ptr [rax + 8 * r12]
    mov edx, esi
    mov r8d, edi
    call twin_1342e30
    test al, al
    je .Lstage_false
    inc r12
    jmp .Lstage_child
.Lstage_own:
    mov rcx, rbx
    call_game .Lstage_walk_ref
    mov rdx, rax
    shr rdx, 32
    test dl, dl
    je .Lstage_false
    mov edx, eax
    shr edx, 16
    cmp dx, di
    jb .Lstage_true
    ja .Lstage_false
    movzx ecx, ax
    and ecx, 0x1ff
    mov edx, esi
    and edx, 0x1ff
    cmp edx, ecx
    setae al
    jmp .Lstage_done
.Lstage_true:
    mov al, 1
    jmp .Lstage_done
.Lstage_false:
    xor eax, eax
.Lstage_done:
    add rsp, 0x28
    pop r12
    pop rdi
    pop rsi
    pop rbx
    ret


# A contract's end date through its table: the contract in rcx; the date its slot 0xe8 gives, in eax.
    .globl twin_4c00
twin_4c00:
    sub rsp, 0x28
    mov rax, qword ptr [rcx]
    call qword ptr [rax + 0xe8]
    add rsp, 0x28
    ret


# The plain contract's end date: the contract in rcx; the date (day in the low half, year in the high half)
# in eax. Without bit 3 of +0x2b the date at +0x48; with it today's date (G 0x57ca3b8) a year on, its day
# 366 + leap (of the new year: divisible by 4, and by 400 when by 100) becoming 365 + leap, the day's upper
# bits kept.
    .globl twin_23ca7e0
twin_23ca7e0:
    test byte ptr [rcx + 0x2b], 8
    jne .Lend_next_year
    mov eax, dword ptr [rcx + 0x48]
    ret
.Lend_next_year:
    mov eax, dword ptr [rip + 0]
.Lend_today_ref:
    mov ecx, eax
    shr eax, 16
    inc ax
    movzx eax, ax
    xor r8d, r8d
    test al, 3
    jne .Lend_leap_known
    mov r8d, 1
    mov r10d, eax
    xor edx, edx
    mov r9d, 100
    div r9d
    mov eax, r10d
    test edx, edx
    jne .Lend_leap_known
    xor edx, edx
    mov r9d, 400
    div r9d
    mov eax, r10d
    test edx, edx
    je .Lend_leap_known
    xor r8d, r8d
.Lend_leap_known:
    movzx edx, cx
    and edx, 0x1ff
    lea r9d, [r8 + 366]
    cmp edx, r9d
    jne .Lend_pack
    and ecx, 0xfe00
    lea edx, [r8 + 365]
    or ecx, edx
.Lend_pack:
    shl eax, 16
    movzx ecx, cx
    or eax, ecx
    ret


# The ring guard's comparison of first teams: the evaluated club in rcx, the candidate's current club in
# rdx; eax = 0 when the evaluated club's first team is worth enough, else on into 0x27b3e60 (not
# followed). The first team is the first item of a club's team vector (+0x18 / +0x20), its object +0x98
# read whenever there is an item. The adjustment starts at 500; with both first teams of a club (+0x30) and
# both competitions (+0x50): -500 when the current one's reputation (+0x188, signed) + 15 is below the
# evaluated one's, 0 when it is merely below, else 100 for the same competition and 500 for another. The
# +0x98 objects' values (+0x188) take 100 off when the evaluated one's is higher, 300 when only the
# evaluated club has one. A club that passes the finance test (0x5400) takes 1000 more off; the evaluated
# team's value (+0xa8, signed; 1500 without a team) must reach the adjustment plus the current team's.
    .globl twin_5000
twin_5000:
    push rbx
    push rbp
    push rsi
    push rdi
    push r12
    push r13
    push r14
    push r15
    sub rsp, 0x28
    mov rbx, rcx
    mov rsi, rdx
    xor r12d, r12d
    xor r14d, r14d
    mov rax, qword ptr [rbx + 0x18]
    cmp rax, qword ptr [rbx + 0x20]
    je .Lvalue_current
    mov r12, qword ptr [rax]
    mov r14, qword ptr [r12 + 0x98]
.Lvalue_current:
    xor r13d, r13d
    xor r15d, r15d
    mov rax, qword ptr [rsi + 0x18]
    cmp rax, qword ptr [rsi + 0x20]
    je .Lvalue_first_competition
    mov r13, qword ptr [rax]
    mov r15, qword ptr [r13 + 0x98]
.Lvalue_first_competition:
    xor edi, edi
    test r12, r12
    je 1f
    cmp qword ptr [r12 + 0x30], 0
    je 1f
    mov rdi, qword ptr [r12 + 0x50]
1:
    mov ebp, 500
    test r13, r13
    je .Lvalue_objects
    cmp qword ptr [r13 + 0x30], 0
    je .Lvalue_objects
    mov rax, qword ptr [r13 + 0x50]
    test rdi, rdi
    je .Lvalue_objects
    test rax, rax
    je .Lvalue_objects
    movsx ecx, word ptr [rdi + 0x188]
    movsx edx, word ptr [rax + 0x188]
    lea r8d, [rdx + 15]
    cmp r8d, ecx
    jge 2f
    mov ebp, -500
    jmp .Lvalue_objects
2:
    xor ebp, ebp
    cmp ecx, edx
    jg .Lvalue_objects
    mov ebp, 500
    cmp rdi, rax
    jne .Lvalue_objects
    mov ebp, 100
.Lvalue_objects:
    test r14, r14
    je .Lvalue_finance
    test r15, r15
    je 3f
    movsx ecx, word ptr [r14 + 0x188]
    movsx edx, word ptr [r15 + 0x188]
    cmp ecx, edx
    jle .Lvalue_finance
    sub ebp, 100
    jmp .Lvalue_finance
3:
    sub ebp, 300
.Lvalue_finance:
    mov rcx, rbx
    call_game .Lvalue_finance_ref
    movzx edi, al
    mov ecx, 1500
    test r12, r12
    je 4f
    movsx ecx, word ptr [r12 + 0xa8]
4:
    mov edx, 1500
    test r13, r13
    je 5f
    movsx edx, word ptr [r13 + 0xa8]
5:
    mov eax, ebp
    test edi, edi
    je 6f
    sub eax, 1000
6:
    add eax, edx
    cmp ecx, eax
    jl .Lvalue_not_followed
    xor eax, eax
    add rsp, 0x28
    pop r15
    pop r14
    pop r13
    pop r12
    pop rdi
    pop rsi
    pop rbp
    pop rbx
    ret
.Lvalue_not_followed:
    ud2


# Whether a club counts as financially exempt: the club in rcx; al = 1 or 0. The ids 630, 679, 680, 868
# and 1736 are, 826 is not. A finance record (+0x150) of kind 1 (+0x34) makes the nation (+0xd8) read and
# a competition of the first team (+0x58, else +0x50) open at +0x1aa exempt; otherwise a first team's
# reputation (+0xa8, signed) above 9499, or above 7999 in competition 11.
    .globl twin_5400
twin_5400:
    mov eax, dword ptr [rcx + 0xc]
    cmp eax, 630
    je .Lfinance_yes
    cmp eax, 679
    je .Lfinance_yes
    cmp eax, 680
    je .Lfinance_yes
    cmp eax, 868
    je .Lfinance_yes
    cmp eax, 1736
    je .Lfinance_yes
    cmp eax, 826
    je .Lfinance_no
    mov rax, qword ptr [rcx + 0x150]
    test rax, rax
    je 1f
    cmp byte ptr [rax + 0x34], 1
    jne 1f
    mov rax, qword ptr [rcx + 0xd8]
1:
    mov r8, qword ptr [rcx + 0x18]
    mov r9, qword ptr [rcx + 0x20]
    xor r10d, r10d
    cmp r8, r9
    je 2f
    mov rax, qword ptr [r8]
    test rax, rax
    je 2f
    mov r10, qword ptr [rax + 0x58]
    test r10, r10
    jne 2f
    mov r10, qword ptr [rax + 0x50]
2:
    mov rax, qword ptr [rcx + 0x150]
    test rax, rax
    je 3f
    cmp byte ptr [rax + 0x34], 1
    jne 3f
    test r10, r10
    je 3f
    cmp byte ptr [r10 + 0x1aa], 0
    je .Lfinance_yes
3:
    cmp r8, r9
    je .Lfinance_no
    mov rax, qword ptr [r8]
    test rax, rax
    je 4f
    movsx edx, word ptr [rax + 0xa8]
    cmp edx, 9499
    jg .Lfinance_yes
4:
    test r10, r10
    je .Lfinance_no
    cmp dword ptr [r10 + 0xc], 11
    jne .Lfinance_no
    mov rax, qword ptr [r8]
    test rax, rax
    je .Lfinance_no
    movsx edx, word ptr [rax + 0xa8]
    cmp edx, 7999
    jg .Lfinance_yes
.Lfinance_no:
    xor eax, eax
    ret
.Lfinance_yes:
    mov eax, 1
    ret


# The end of the last twin.
    .globl hook_twins_end
hook_twins_end:

# The RIP-relative references and calls the placement resolves, three quads each: the twin's reference
# RVA, the offset in the twin of the end of the instruction whose last four bytes are the displacement, and
# the reference RVA the displacement must reach.
    .globl rip_fixups
rip_fixups:
    .quad 0x109f310, .Lswitch_table_ref - twin_109f310, 0x4dd9d70
    .quad 0x1342e30, .Lstage_walk_ref - twin_1342e30, 0x1256f50
    .quad 0x23ca7e0, .Lend_today_ref - twin_23ca7e0, 0x57ca3b8
    .quad 0x5000, .Lvalue_finance_ref - twin_5000, 0x5400
    .globl rip_fixups_end
rip_fixups_end:
