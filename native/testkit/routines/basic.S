# address: 0x500000001000
# Small routines in the game's calling convention (arguments in rcx, rdx, r8, r9; the result in rax).
    .intel_syntax noprefix
    .text

    .globl return_first_argument
return_first_argument:
    mov rax, rcx
    ret

# The sum 1 + 2 + ... + n of its first argument n, by a loop.
    .globl sum_to
sum_to:
    xor eax, eax
    test rcx, rcx
    jz .Ldone
.Lnext:
    add rax, rcx
    dec rcx
    jnz .Lnext
.Ldone:
    ret

# A constant read RIP-relative from the routine's own data.
    .globl read_constant
read_constant:
    mov rax, qword ptr [rip + constant]
    ret
    .balign 8
constant:
    .quad 0x1122334455667788
