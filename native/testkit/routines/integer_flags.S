# address: 0x500001000000
# Integer instructions run natively and interpreted, to compare what the processor defines. Each routine
# takes a in rcx, b in rdx, c in r8 (bit 0 is the carry-in) and the address of a 64-byte record in r9:
# +0 rax, +8 CF, +9 PF, +10 ZF, +11 SF, +12 OF (one byte each), +16 rdx, +32 and +40 a memory area.
    .intel_syntax noprefix
    .text

.macro CAPTURE
    mov qword ptr [r9], rax
    mov qword ptr [r9 + 16], rdx
    setc byte ptr [r9 + 8]
    setp byte ptr [r9 + 9]
    setz byte ptr [r9 + 10]
    sets byte ptr [r9 + 11]
    seto byte ptr [r9 + 12]
    ret
.endm

# rax = a, CF = carry-in, then `op ra, rb`.
.macro BINARY name, op, ra, rb
    .globl \name
\name:
    mov rax, rcx
    bt r8, 0
    \op \ra, \rb
    CAPTURE
.endm

.macro BINARY_WIDTHS op
    BINARY \op\()8, \op, al, dl
    BINARY \op\()16, \op, ax, dx
    BINARY \op\()32, \op, eax, edx
    BINARY \op\()64, \op, rax, rdx
.endm

    BINARY_WIDTHS add
    BINARY_WIDTHS adc
    BINARY_WIDTHS sub
    BINARY_WIDTHS sbb
    BINARY_WIDTHS cmp
    BINARY_WIDTHS and
    BINARY_WIDTHS or
    BINARY_WIDTHS xor
    BINARY_WIDTHS test
    BINARY_WIDTHS xadd
    BINARY_WIDTHS xchg
    BINARY imul2_16, imul, ax, dx
    BINARY imul2_32, imul, eax, edx
    BINARY imul2_64, imul, rax, rdx
    BINARY bt32, bt, eax, edx
    BINARY bts32, bts, eax, edx
    BINARY btr64, btr, rax, rdx
    BINARY btc16, btc, ax, dx
    BINARY bsf32, bsf, eax, edx
    BINARY bsr64, bsr, rax, rdx
    BINARY tzcnt32, tzcnt, eax, edx
    BINARY lzcnt16, lzcnt, ax, dx
    BINARY lzcnt64, lzcnt, rax, rdx
    BINARY popcnt32, popcnt, eax, edx
    BINARY movzx_byte, movzx, eax, dl
    BINARY movsx_byte, movsx, rax, dl
    BINARY movsx_word, movsx, eax, dx
    BINARY movsxd, movsxd, rax, edx

# rax = a, CF = carry-in, then `op ra`.
.macro UNARY name, op, ra
    .globl \name
\name:
    mov rax, rcx
    bt r8, 0
    \op \ra
    CAPTURE
.endm

.macro UNARY_WIDTHS op
    UNARY \op\()8, \op, al
    UNARY \op\()16, \op, ax
    UNARY \op\()32, \op, eax
    UNARY \op\()64, \op, rax
.endm

    UNARY_WIDTHS inc
    UNARY_WIDTHS dec
    UNARY_WIDTHS neg
    UNARY_WIDTHS not

# rax = a, count = b, CF = carry-in, then `op ra, cl`.
.macro SHIFT name, op, ra
    .globl \name
\name:
    mov rax, rcx
    mov ecx, edx
    bt r8, 0
    \op \ra, cl
    CAPTURE
.endm

.macro SHIFT_WIDTHS op
    SHIFT \op\()8, \op, al
    SHIFT \op\()16, \op, ax
    SHIFT \op\()32, \op, eax
    SHIFT \op\()64, \op, rax
.endm

    SHIFT_WIDTHS shl
    SHIFT_WIDTHS shr
    SHIFT_WIDTHS sar
    SHIFT_WIDTHS rol
    SHIFT_WIDTHS ror

# The one-operand multiply and divide: rax = a, rdx = c, source b (in r10), then `op r10 at width`.
.macro WIDE name, op, rs
    .globl \name
\name:
    mov rax, rcx
    mov r10, rdx
    mov rdx, r8
    \op \rs
    CAPTURE
.endm

.macro WIDE_WIDTHS op
    WIDE \op\()8, \op, r10b
    WIDE \op\()16, \op, r10w
    WIDE \op\()32, \op, r10d
    WIDE \op\()64, \op, r10
.endm

    WIDE_WIDTHS mul
    WIDE_WIDTHS imul
    WIDE_WIDTHS div
    WIDE_WIDTHS idiv

# The three-operand multiply: rax = a, then `imul ra, rb, immediate`.
.macro IMUL3 name, ra, rb, immediate
    .globl \name
\name:
    mov rax, rcx
    imul \ra, \rb, \immediate
    CAPTURE
.endm

    IMUL3 imul3_16, ax, dx, 0x1234
    IMUL3 imul3_32, eax, edx, 3
    IMUL3 imul3_64, rax, rdx, -7

# The bit operations on memory with a register offset: the memory area holds a twice; the operand is the
# second copy, so negative offsets reach the first.
.macro BIT_MEMORY name, op, size, rb
    .globl \name
\name:
    mov qword ptr [r9 + 32], rcx
    mov qword ptr [r9 + 40], rcx
    mov rax, rcx
    bt r8, 0
    \op \size ptr [r9 + 40], \rb
    CAPTURE
.endm

    BIT_MEMORY bt_memory32, bt, dword, edx
    BIT_MEMORY bts_memory32, bts, dword, edx
    BIT_MEMORY btr_memory64, btr, qword, rdx
    BIT_MEMORY btc_memory16, btc, word, dx

# Conditions after `cmp a, b` at 64 bits: setcc into al, cmovcc of b into eax (rax = c before), and a
# jump that leaves 1 in rax when taken, 2 otherwise.
.macro CONDITION cc
    .globl set\cc
set\cc:
    mov rax, r8
    cmp rcx, rdx
    set\cc al
    CAPTURE
    .globl cmov\cc
cmov\cc:
    mov rax, r8
    cmp rcx, rdx
    cmov\cc eax, edx
    CAPTURE
    .globl j\cc
j\cc:
    mov eax, 1
    cmp rcx, rdx
    j\cc 1f
    mov eax, 2
1:
    CAPTURE
.endm

    CONDITION o
    CONDITION no
    CONDITION b
    CONDITION ae
    CONDITION e
    CONDITION ne
    CONDITION be
    CONDITION a
    CONDITION s
    CONDITION ns
    CONDITION p
    CONDITION np
    CONDITION l
    CONDITION ge
    CONDITION le
    CONDITION g

# push rsp stores the value RSP had before the push: rax = 0 when it did.
    .globl push_rsp
push_rsp:
    mov rax, rsp
    push rsp
    pop rdx
    sub rax, rdx
    CAPTURE

# ret 16 drops 16 bytes after the return address: rax = 0 when RSP is back where it was.
    .globl return_dropping
return_dropping:
    mov rax, rsp
    sub rsp, 16
    call drop_sixteen
    sub rax, rsp
    CAPTURE
drop_sixteen:
    ret 16
