# address: 0x500003000000
# The interpreter benchmark's loop, in the game's calling convention: buf in rcx (4096 bytes), n in rdx.
# For i from 0 to n - 1: h = (h XOR buf[i AND 4095]) * 0x100000001b3 in 64 bits, h from 0xcbf29ce484222325,
# and x = x * 1.0000001 + 0.5 in double precision, x from 1.0. Returns h XOR the bits of x.
    .intel_syntax noprefix
    .text

    .globl fnv_loop
fnv_loop:
    mov rax, 0xcbf29ce484222325
    mov r8, 0x100000001b3
    mov r9, 0x3ff0000000000000
    movq xmm0, r9
    mov r9, 0x3ff000001ad7f29b
    movq xmm1, r9
    mov r9, 0x3fe0000000000000
    movq xmm2, r9
    xor r10d, r10d
    test rdx, rdx
    jz 2f
1:
    mov r9, r10
    and r9d, 4095
    movzx r9d, byte ptr [rcx + r9]
    xor rax, r9
    imul rax, r8
    mulsd xmm0, xmm1
    addsd xmm0, xmm2
    inc r10
    cmp r10, rdx
    jb 1b
2:
    movq r9, xmm0
    xor rax, r9
    ret
