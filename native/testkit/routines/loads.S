# address: 0x180001000
# Loads for scripts and tests that look at memory through the interpreter, at the game module's default
# base: the value at the first argument's address, zero-extended.
    .intel_syntax noprefix
    .text

    .globl load_u64
load_u64:
    mov rax, qword ptr [rcx]
    ret

    .globl load_u32
load_u32:
    mov eax, dword ptr [rcx]
    ret

    .globl load_u16
load_u16:
    movzx eax, word ptr [rcx]
    ret

    .globl load_u8
load_u8:
    movzx eax, byte ptr [rcx]
    ret

# The sum of five arguments, the fifth on the stack above the four registers' home space.
    .globl sum_five
sum_five:
    lea rax, [rcx + rdx]
    add rax, r8
    add rax, r9
    add rax, qword ptr [rsp + 40]
    ret

# An instruction the interpreter refuses.
    .globl refused
refused:
    ud2
