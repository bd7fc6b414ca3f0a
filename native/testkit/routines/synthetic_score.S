# address: 0x143752ee0
# The synthetic FM27 module's SCORE routine at RVA 0x3752ee0 (the SCORE object in rcx, the person in rdx,
# the club in r8, the mode in r9, the fifth argument at [rsp + 0x28] above the shadow space), which the
# world's object at G 0x581f370 holds in its slot 0xd0. Position-independent, so that a layout copies it to
# module base + the build's RVA. The person's bases lie at the person plus the displacements his vbptr (+8)
# table holds at bytes 8 (P, the person base) and 4 (B). It answers:
#   -2000 for a null person or club, or when P's nation (P + 0x48) is null;
#   -100000 when P's contract (P + 0x88) is null and bit 2 of the byte B + 0x22 is set;
#   otherwise three times the signed 16-bit value at person + 0x260.
    .intel_syntax noprefix
    .text

    .globl synthetic_score
synthetic_score:
    test rdx, rdx
    jz .Lruled_out
    test r8, r8
    jz .Lruled_out
    mov rax, qword ptr [rdx + 8]
    movsxd r10, dword ptr [rax + 8]
    add r10, rdx
    cmp qword ptr [r10 + 0x48], 0
    je .Lruled_out
    cmp qword ptr [r10 + 0x88], 0
    jne .Lvalue
    movsxd r11, dword ptr [rax + 4]
    add r11, rdx
    test byte ptr [r11 + 0x22], 4
    jz .Lvalue
    mov eax, -100000
    ret
.Lvalue:
    movsx eax, word ptr [rdx + 0x260]
    lea eax, [rax + rax * 2]
    ret
.Lruled_out:
    mov eax, -2000
    ret
