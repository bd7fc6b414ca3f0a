# address: 0x500004000000
# One instruction per label in each operand form the interpreter specialises, at every width: decoded and
# run by the tests, never called. Memory operands are [rdi + rsi*4 + 8].
    .intel_syntax noprefix
    .text

.macro FORM name, instruction:vararg
    .globl \name
\name:
    \instruction
.endm

    FORM operand_forms_add_rr_1, add al, bl
    FORM operand_forms_add_rr_same_1, add cl, cl
    FORM operand_forms_add_rm_1, add al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_add_mr_1, add byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_add_ri_1_0, add al, 0x7f
    FORM operand_forms_add_mi_1_0, add byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_add_ri_1_1, add al, 0x80
    FORM operand_forms_add_mi_1_1, add byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_add_ri_1_2, add al, 0
    FORM operand_forms_add_mi_1_2, add byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_add_rr_2, add ax, bx
    FORM operand_forms_add_rr_same_2, add cx, cx
    FORM operand_forms_add_rm_2, add ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_add_mr_2, add word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_add_ri_2_0, add ax, 0x7fff
    FORM operand_forms_add_mi_2_0, add word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_add_ri_2_1, add ax, 0x8001
    FORM operand_forms_add_mi_2_1, add word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_add_ri_2_2, add ax, 5
    FORM operand_forms_add_mi_2_2, add word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_add_ri_2_3, add ax, -3
    FORM operand_forms_add_mi_2_3, add word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_add_rr_4, add eax, ebx
    FORM operand_forms_add_rr_same_4, add ecx, ecx
    FORM operand_forms_add_rm_4, add eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_add_mr_4, add dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_add_ri_4_0, add eax, 0x7fffffff
    FORM operand_forms_add_mi_4_0, add dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_add_ri_4_1, add eax, 0x80000001
    FORM operand_forms_add_mi_4_1, add dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_add_ri_4_2, add eax, -3
    FORM operand_forms_add_mi_4_2, add dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_add_ri_4_3, add eax, 100
    FORM operand_forms_add_mi_4_3, add dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_add_rr_8, add rax, rbx
    FORM operand_forms_add_rr_same_8, add rcx, rcx
    FORM operand_forms_add_rm_8, add rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_add_mr_8, add qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_add_ri_8_0, add rax, 0x7fffffff
    FORM operand_forms_add_mi_8_0, add qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_add_ri_8_1, add rax, -0x80000000
    FORM operand_forms_add_mi_8_1, add qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_add_ri_8_2, add rax, -3
    FORM operand_forms_add_mi_8_2, add qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_add_ri_8_3, add rax, 100
    FORM operand_forms_add_mi_8_3, add qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_sub_rr_1, sub al, bl
    FORM operand_forms_sub_rr_same_1, sub cl, cl
    FORM operand_forms_sub_rm_1, sub al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_sub_mr_1, sub byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_sub_ri_1_0, sub al, 0x7f
    FORM operand_forms_sub_mi_1_0, sub byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_sub_ri_1_1, sub al, 0x80
    FORM operand_forms_sub_mi_1_1, sub byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_sub_ri_1_2, sub al, 0
    FORM operand_forms_sub_mi_1_2, sub byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_sub_rr_2, sub ax, bx
    FORM operand_forms_sub_rr_same_2, sub cx, cx
    FORM operand_forms_sub_rm_2, sub ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_sub_mr_2, sub word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_sub_ri_2_0, sub ax, 0x7fff
    FORM operand_forms_sub_mi_2_0, sub word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_sub_ri_2_1, sub ax, 0x8001
    FORM operand_forms_sub_mi_2_1, sub word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_sub_ri_2_2, sub ax, 5
    FORM operand_forms_sub_mi_2_2, sub word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_sub_ri_2_3, sub ax, -3
    FORM operand_forms_sub_mi_2_3, sub word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_sub_rr_4, sub eax, ebx
    FORM operand_forms_sub_rr_same_4, sub ecx, ecx
    FORM operand_forms_sub_rm_4, sub eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_sub_mr_4, sub dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_sub_ri_4_0, sub eax, 0x7fffffff
    FORM operand_forms_sub_mi_4_0, sub dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_sub_ri_4_1, sub eax, 0x80000001
    FORM operand_forms_sub_mi_4_1, sub dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_sub_ri_4_2, sub eax, -3
    FORM operand_forms_sub_mi_4_2, sub dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_sub_ri_4_3, sub eax, 100
    FORM operand_forms_sub_mi_4_3, sub dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_sub_rr_8, sub rax, rbx
    FORM operand_forms_sub_rr_same_8, sub rcx, rcx
    FORM operand_forms_sub_rm_8, sub rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_sub_mr_8, sub qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_sub_ri_8_0, sub rax, 0x7fffffff
    FORM operand_forms_sub_mi_8_0, sub qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_sub_ri_8_1, sub rax, -0x80000000
    FORM operand_forms_sub_mi_8_1, sub qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_sub_ri_8_2, sub rax, -3
    FORM operand_forms_sub_mi_8_2, sub qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_sub_ri_8_3, sub rax, 100
    FORM operand_forms_sub_mi_8_3, sub qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_cmp_rr_1, cmp al, bl
    FORM operand_forms_cmp_rr_same_1, cmp cl, cl
    FORM operand_forms_cmp_rm_1, cmp al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmp_mr_1, cmp byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_cmp_ri_1_0, cmp al, 0x7f
    FORM operand_forms_cmp_mi_1_0, cmp byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_cmp_ri_1_1, cmp al, 0x80
    FORM operand_forms_cmp_mi_1_1, cmp byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_cmp_ri_1_2, cmp al, 0
    FORM operand_forms_cmp_mi_1_2, cmp byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_cmp_rr_2, cmp ax, bx
    FORM operand_forms_cmp_rr_same_2, cmp cx, cx
    FORM operand_forms_cmp_rm_2, cmp ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmp_mr_2, cmp word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_cmp_ri_2_0, cmp ax, 0x7fff
    FORM operand_forms_cmp_mi_2_0, cmp word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_cmp_ri_2_1, cmp ax, 0x8001
    FORM operand_forms_cmp_mi_2_1, cmp word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_cmp_ri_2_2, cmp ax, 5
    FORM operand_forms_cmp_mi_2_2, cmp word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_cmp_ri_2_3, cmp ax, -3
    FORM operand_forms_cmp_mi_2_3, cmp word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_cmp_rr_4, cmp eax, ebx
    FORM operand_forms_cmp_rr_same_4, cmp ecx, ecx
    FORM operand_forms_cmp_rm_4, cmp eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmp_mr_4, cmp dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_cmp_ri_4_0, cmp eax, 0x7fffffff
    FORM operand_forms_cmp_mi_4_0, cmp dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_cmp_ri_4_1, cmp eax, 0x80000001
    FORM operand_forms_cmp_mi_4_1, cmp dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_cmp_ri_4_2, cmp eax, -3
    FORM operand_forms_cmp_mi_4_2, cmp dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_cmp_ri_4_3, cmp eax, 100
    FORM operand_forms_cmp_mi_4_3, cmp dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_cmp_rr_8, cmp rax, rbx
    FORM operand_forms_cmp_rr_same_8, cmp rcx, rcx
    FORM operand_forms_cmp_rm_8, cmp rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmp_mr_8, cmp qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_cmp_ri_8_0, cmp rax, 0x7fffffff
    FORM operand_forms_cmp_mi_8_0, cmp qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_cmp_ri_8_1, cmp rax, -0x80000000
    FORM operand_forms_cmp_mi_8_1, cmp qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_cmp_ri_8_2, cmp rax, -3
    FORM operand_forms_cmp_mi_8_2, cmp qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_cmp_ri_8_3, cmp rax, 100
    FORM operand_forms_cmp_mi_8_3, cmp qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_and_rr_1, and al, bl
    FORM operand_forms_and_rr_same_1, and cl, cl
    FORM operand_forms_and_rm_1, and al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_and_mr_1, and byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_and_ri_1_0, and al, 0x7f
    FORM operand_forms_and_mi_1_0, and byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_and_ri_1_1, and al, 0x80
    FORM operand_forms_and_mi_1_1, and byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_and_ri_1_2, and al, 0
    FORM operand_forms_and_mi_1_2, and byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_and_rr_2, and ax, bx
    FORM operand_forms_and_rr_same_2, and cx, cx
    FORM operand_forms_and_rm_2, and ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_and_mr_2, and word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_and_ri_2_0, and ax, 0x7fff
    FORM operand_forms_and_mi_2_0, and word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_and_ri_2_1, and ax, 0x8001
    FORM operand_forms_and_mi_2_1, and word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_and_ri_2_2, and ax, 5
    FORM operand_forms_and_mi_2_2, and word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_and_ri_2_3, and ax, -3
    FORM operand_forms_and_mi_2_3, and word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_and_rr_4, and eax, ebx
    FORM operand_forms_and_rr_same_4, and ecx, ecx
    FORM operand_forms_and_rm_4, and eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_and_mr_4, and dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_and_ri_4_0, and eax, 0x7fffffff
    FORM operand_forms_and_mi_4_0, and dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_and_ri_4_1, and eax, 0x80000001
    FORM operand_forms_and_mi_4_1, and dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_and_ri_4_2, and eax, -3
    FORM operand_forms_and_mi_4_2, and dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_and_ri_4_3, and eax, 100
    FORM operand_forms_and_mi_4_3, and dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_and_rr_8, and rax, rbx
    FORM operand_forms_and_rr_same_8, and rcx, rcx
    FORM operand_forms_and_rm_8, and rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_and_mr_8, and qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_and_ri_8_0, and rax, 0x7fffffff
    FORM operand_forms_and_mi_8_0, and qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_and_ri_8_1, and rax, -0x80000000
    FORM operand_forms_and_mi_8_1, and qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_and_ri_8_2, and rax, -3
    FORM operand_forms_and_mi_8_2, and qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_and_ri_8_3, and rax, 100
    FORM operand_forms_and_mi_8_3, and qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_or_rr_1, or al, bl
    FORM operand_forms_or_rr_same_1, or cl, cl
    FORM operand_forms_or_rm_1, or al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_or_mr_1, or byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_or_ri_1_0, or al, 0x7f
    FORM operand_forms_or_mi_1_0, or byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_or_ri_1_1, or al, 0x80
    FORM operand_forms_or_mi_1_1, or byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_or_ri_1_2, or al, 0
    FORM operand_forms_or_mi_1_2, or byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_or_rr_2, or ax, bx
    FORM operand_forms_or_rr_same_2, or cx, cx
    FORM operand_forms_or_rm_2, or ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_or_mr_2, or word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_or_ri_2_0, or ax, 0x7fff
    FORM operand_forms_or_mi_2_0, or word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_or_ri_2_1, or ax, 0x8001
    FORM operand_forms_or_mi_2_1, or word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_or_ri_2_2, or ax, 5
    FORM operand_forms_or_mi_2_2, or word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_or_ri_2_3, or ax, -3
    FORM operand_forms_or_mi_2_3, or word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_or_rr_4, or eax, ebx
    FORM operand_forms_or_rr_same_4, or ecx, ecx
    FORM operand_forms_or_rm_4, or eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_or_mr_4, or dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_or_ri_4_0, or eax, 0x7fffffff
    FORM operand_forms_or_mi_4_0, or dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_or_ri_4_1, or eax, 0x80000001
    FORM operand_forms_or_mi_4_1, or dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_or_ri_4_2, or eax, -3
    FORM operand_forms_or_mi_4_2, or dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_or_ri_4_3, or eax, 100
    FORM operand_forms_or_mi_4_3, or dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_or_rr_8, or rax, rbx
    FORM operand_forms_or_rr_same_8, or rcx, rcx
    FORM operand_forms_or_rm_8, or rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_or_mr_8, or qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_or_ri_8_0, or rax, 0x7fffffff
    FORM operand_forms_or_mi_8_0, or qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_or_ri_8_1, or rax, -0x80000000
    FORM operand_forms_or_mi_8_1, or qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_or_ri_8_2, or rax, -3
    FORM operand_forms_or_mi_8_2, or qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_or_ri_8_3, or rax, 100
    FORM operand_forms_or_mi_8_3, or qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_xor_rr_1, xor al, bl
    FORM operand_forms_xor_rr_same_1, xor cl, cl
    FORM operand_forms_xor_rm_1, xor al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_xor_mr_1, xor byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_xor_ri_1_0, xor al, 0x7f
    FORM operand_forms_xor_mi_1_0, xor byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_xor_ri_1_1, xor al, 0x80
    FORM operand_forms_xor_mi_1_1, xor byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_xor_ri_1_2, xor al, 0
    FORM operand_forms_xor_mi_1_2, xor byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_xor_rr_2, xor ax, bx
    FORM operand_forms_xor_rr_same_2, xor cx, cx
    FORM operand_forms_xor_rm_2, xor ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_xor_mr_2, xor word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_xor_ri_2_0, xor ax, 0x7fff
    FORM operand_forms_xor_mi_2_0, xor word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_xor_ri_2_1, xor ax, 0x8001
    FORM operand_forms_xor_mi_2_1, xor word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_xor_ri_2_2, xor ax, 5
    FORM operand_forms_xor_mi_2_2, xor word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_xor_ri_2_3, xor ax, -3
    FORM operand_forms_xor_mi_2_3, xor word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_xor_rr_4, xor eax, ebx
    FORM operand_forms_xor_rr_same_4, xor ecx, ecx
    FORM operand_forms_xor_rm_4, xor eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_xor_mr_4, xor dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_xor_ri_4_0, xor eax, 0x7fffffff
    FORM operand_forms_xor_mi_4_0, xor dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_xor_ri_4_1, xor eax, 0x80000001
    FORM operand_forms_xor_mi_4_1, xor dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_xor_ri_4_2, xor eax, -3
    FORM operand_forms_xor_mi_4_2, xor dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_xor_ri_4_3, xor eax, 100
    FORM operand_forms_xor_mi_4_3, xor dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_xor_rr_8, xor rax, rbx
    FORM operand_forms_xor_rr_same_8, xor rcx, rcx
    FORM operand_forms_xor_rm_8, xor rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_xor_mr_8, xor qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_xor_ri_8_0, xor rax, 0x7fffffff
    FORM operand_forms_xor_mi_8_0, xor qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_xor_ri_8_1, xor rax, -0x80000000
    FORM operand_forms_xor_mi_8_1, xor qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_xor_ri_8_2, xor rax, -3
    FORM operand_forms_xor_mi_8_2, xor qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_xor_ri_8_3, xor rax, 100
    FORM operand_forms_xor_mi_8_3, xor qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_test_rr_1, test al, bl
    FORM operand_forms_test_rr_same_1, test cl, cl
    FORM operand_forms_test_mr_1, test byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_test_ri_1_0, test al, 0x7f
    FORM operand_forms_test_mi_1_0, test byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_test_ri_1_1, test al, 0x80
    FORM operand_forms_test_mi_1_1, test byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_test_ri_1_2, test al, 0
    FORM operand_forms_test_mi_1_2, test byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_test_rr_2, test ax, bx
    FORM operand_forms_test_rr_same_2, test cx, cx
    FORM operand_forms_test_mr_2, test word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_test_ri_2_0, test ax, 0x7fff
    FORM operand_forms_test_mi_2_0, test word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_test_ri_2_1, test ax, 0x8001
    FORM operand_forms_test_mi_2_1, test word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_test_ri_2_2, test ax, 5
    FORM operand_forms_test_mi_2_2, test word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_test_ri_2_3, test ax, -3
    FORM operand_forms_test_mi_2_3, test word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_test_rr_4, test eax, ebx
    FORM operand_forms_test_rr_same_4, test ecx, ecx
    FORM operand_forms_test_mr_4, test dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_test_ri_4_0, test eax, 0x7fffffff
    FORM operand_forms_test_mi_4_0, test dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_test_ri_4_1, test eax, 0x80000001
    FORM operand_forms_test_mi_4_1, test dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_test_ri_4_2, test eax, -3
    FORM operand_forms_test_mi_4_2, test dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_test_ri_4_3, test eax, 100
    FORM operand_forms_test_mi_4_3, test dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_test_rr_8, test rax, rbx
    FORM operand_forms_test_rr_same_8, test rcx, rcx
    FORM operand_forms_test_mr_8, test qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_test_ri_8_0, test rax, 0x7fffffff
    FORM operand_forms_test_mi_8_0, test qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_test_ri_8_1, test rax, -0x80000000
    FORM operand_forms_test_mi_8_1, test qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_test_ri_8_2, test rax, -3
    FORM operand_forms_test_mi_8_2, test qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_test_ri_8_3, test rax, 100
    FORM operand_forms_test_mi_8_3, test qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_mov_rr_1, mov al, bl
    FORM operand_forms_mov_rr_same_1, mov cl, cl
    FORM operand_forms_mov_rm_1, mov al, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_mov_mr_1, mov byte ptr [rdi + rsi*4 + 8], bl
    FORM operand_forms_mov_ri_1_0, mov al, 0x7f
    FORM operand_forms_mov_mi_1_0, mov byte ptr [rdi + rsi*4 + 8], 0x7f
    FORM operand_forms_mov_ri_1_1, mov al, 0x80
    FORM operand_forms_mov_mi_1_1, mov byte ptr [rdi + rsi*4 + 8], 0x80
    FORM operand_forms_mov_ri_1_2, mov al, 0
    FORM operand_forms_mov_mi_1_2, mov byte ptr [rdi + rsi*4 + 8], 0
    FORM operand_forms_mov_rr_2, mov ax, bx
    FORM operand_forms_mov_rr_same_2, mov cx, cx
    FORM operand_forms_mov_rm_2, mov ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_mov_mr_2, mov word ptr [rdi + rsi*4 + 8], bx
    FORM operand_forms_mov_ri_2_0, mov ax, 0x7fff
    FORM operand_forms_mov_mi_2_0, mov word ptr [rdi + rsi*4 + 8], 0x7fff
    FORM operand_forms_mov_ri_2_1, mov ax, 0x8001
    FORM operand_forms_mov_mi_2_1, mov word ptr [rdi + rsi*4 + 8], 0x8001
    FORM operand_forms_mov_ri_2_2, mov ax, 5
    FORM operand_forms_mov_mi_2_2, mov word ptr [rdi + rsi*4 + 8], 5
    FORM operand_forms_mov_ri_2_3, mov ax, -3
    FORM operand_forms_mov_mi_2_3, mov word ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_mov_rr_4, mov eax, ebx
    FORM operand_forms_mov_rr_same_4, mov ecx, ecx
    FORM operand_forms_mov_rm_4, mov eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_mov_mr_4, mov dword ptr [rdi + rsi*4 + 8], ebx
    FORM operand_forms_mov_ri_4_0, mov eax, 0x7fffffff
    FORM operand_forms_mov_mi_4_0, mov dword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_mov_ri_4_1, mov eax, 0x80000001
    FORM operand_forms_mov_mi_4_1, mov dword ptr [rdi + rsi*4 + 8], 0x80000001
    FORM operand_forms_mov_ri_4_2, mov eax, -3
    FORM operand_forms_mov_mi_4_2, mov dword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_mov_ri_4_3, mov eax, 100
    FORM operand_forms_mov_mi_4_3, mov dword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_mov_rr_8, mov rax, rbx
    FORM operand_forms_mov_rr_same_8, mov rcx, rcx
    FORM operand_forms_mov_rm_8, mov rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_mov_mr_8, mov qword ptr [rdi + rsi*4 + 8], rbx
    FORM operand_forms_mov_ri_8_0, mov rax, 0x7fffffff
    FORM operand_forms_mov_mi_8_0, mov qword ptr [rdi + rsi*4 + 8], 0x7fffffff
    FORM operand_forms_mov_ri_8_1, mov rax, -0x80000000
    FORM operand_forms_mov_mi_8_1, mov qword ptr [rdi + rsi*4 + 8], -0x80000000
    FORM operand_forms_mov_ri_8_2, mov rax, -3
    FORM operand_forms_mov_mi_8_2, mov qword ptr [rdi + rsi*4 + 8], -3
    FORM operand_forms_mov_ri_8_3, mov rax, 100
    FORM operand_forms_mov_mi_8_3, mov qword ptr [rdi + rsi*4 + 8], 100
    FORM operand_forms_mov_ri64_wide, movabs rax, 0x8123456789abcdef
    FORM operand_forms_mov_rip, mov rax, qword ptr [rip + 0x40]
    FORM operand_forms_mov_gs, mov rax, qword ptr gs:[rdi + 8]
    FORM operand_forms_movzx_rr_2_1, movzx ax, bl
    FORM operand_forms_movzx_rm_2_1, movzx ax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsx_rr_2_1, movsx ax, bl
    FORM operand_forms_movsx_rm_2_1, movsx ax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movzx_rr_4_1, movzx eax, bl
    FORM operand_forms_movzx_rm_4_1, movzx eax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsx_rr_4_1, movsx eax, bl
    FORM operand_forms_movsx_rm_4_1, movsx eax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movzx_rr_4_2, movzx eax, bx
    FORM operand_forms_movzx_rm_4_2, movzx eax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsx_rr_4_2, movsx eax, bx
    FORM operand_forms_movsx_rm_4_2, movsx eax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movzx_rr_8_1, movzx rax, bl
    FORM operand_forms_movzx_rm_8_1, movzx rax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsx_rr_8_1, movsx rax, bl
    FORM operand_forms_movsx_rm_8_1, movsx rax, byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movzx_rr_8_2, movzx rax, bx
    FORM operand_forms_movzx_rm_8_2, movzx rax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsx_rr_8_2, movsx rax, bx
    FORM operand_forms_movsx_rm_8_2, movsx rax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsxd_rr, movsxd rax, ebx
    FORM operand_forms_movsxd_rm, movsxd rax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_lea_2, lea ax, [rdi + rsi*8 - 0x10]
    FORM operand_forms_lea_base_2, lea ax, [rbx + 0x7fffffff]
    FORM operand_forms_lea_index_2, lea ax, [rsi*2 + 3]
    FORM operand_forms_lea_4, lea eax, [rdi + rsi*8 - 0x10]
    FORM operand_forms_lea_base_4, lea eax, [rbx + 0x7fffffff]
    FORM operand_forms_lea_index_4, lea eax, [rsi*2 + 3]
    FORM operand_forms_lea_8, lea rax, [rdi + rsi*8 - 0x10]
    FORM operand_forms_lea_base_8, lea rax, [rbx + 0x7fffffff]
    FORM operand_forms_lea_index_8, lea rax, [rsi*2 + 3]
    FORM operand_forms_lea_rip, lea rax, [rip + 0x100]
    FORM operand_forms_lea_narrow_address, lea rax, [ebx + ecx*2 + 1]
    FORM operand_forms_inc_r_1, inc al
    FORM operand_forms_inc_m_1, inc byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_inc_r_2, inc ax
    FORM operand_forms_inc_m_2, inc word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_inc_r_4, inc eax
    FORM operand_forms_inc_m_4, inc dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_inc_r_8, inc rax
    FORM operand_forms_inc_m_8, inc qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_dec_r_1, dec al
    FORM operand_forms_dec_m_1, dec byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_dec_r_2, dec ax
    FORM operand_forms_dec_m_2, dec word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_dec_r_4, dec eax
    FORM operand_forms_dec_m_4, dec dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_dec_r_8, dec rax
    FORM operand_forms_dec_m_8, dec qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_imul_rr_2, imul ax, bx
    FORM operand_forms_imul_rm_2, imul ax, word ptr [rdi + rsi*4 + 8]
    FORM operand_forms_imul_rri8_2, imul ax, bx, -7
    FORM operand_forms_imul_rri_2, imul ax, bx, 0x7ffd
    FORM operand_forms_imul_rmi_2, imul ax, word ptr [rdi + rsi*4 + 8], 0x75
    FORM operand_forms_imul_rr_4, imul eax, ebx
    FORM operand_forms_imul_rm_4, imul eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_imul_rri8_4, imul eax, ebx, -7
    FORM operand_forms_imul_rri_4, imul eax, ebx, 0x7ffffffd
    FORM operand_forms_imul_rmi_4, imul eax, dword ptr [rdi + rsi*4 + 8], 0x75
    FORM operand_forms_imul_rr_8, imul rax, rbx
    FORM operand_forms_imul_rm_8, imul rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_imul_rri8_8, imul rax, rbx, -7
    FORM operand_forms_imul_rri_8, imul rax, rbx, 0x7ffffffd
    FORM operand_forms_imul_rmi_8, imul rax, qword ptr [rdi + rsi*4 + 8], 0x75
    FORM operand_forms_shl_r_1_0, shl al, 0
    FORM operand_forms_shl_r_1_1, shl al, 1
    FORM operand_forms_shl_r_1_5, shl al, 5
    FORM operand_forms_shl_r_1_7, shl al, 7
    FORM operand_forms_shl_r_1_33, shl al, 33
    FORM operand_forms_shl_r_1_31, shl al, 31
    FORM operand_forms_shl_m_1, shl byte ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shl_r_2_0, shl ax, 0
    FORM operand_forms_shl_r_2_1, shl ax, 1
    FORM operand_forms_shl_r_2_5, shl ax, 5
    FORM operand_forms_shl_r_2_15, shl ax, 15
    FORM operand_forms_shl_r_2_33, shl ax, 33
    FORM operand_forms_shl_r_2_31, shl ax, 31
    FORM operand_forms_shl_m_2, shl word ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shl_r_4_0, shl eax, 0
    FORM operand_forms_shl_r_4_1, shl eax, 1
    FORM operand_forms_shl_r_4_5, shl eax, 5
    FORM operand_forms_shl_r_4_31, shl eax, 31
    FORM operand_forms_shl_r_4_33, shl eax, 33
    FORM operand_forms_shl_m_4, shl dword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shl_r_8_0, shl rax, 0
    FORM operand_forms_shl_r_8_1, shl rax, 1
    FORM operand_forms_shl_r_8_5, shl rax, 5
    FORM operand_forms_shl_r_8_63, shl rax, 63
    FORM operand_forms_shl_r_8_33, shl rax, 33
    FORM operand_forms_shl_r_8_64, shl rax, 64
    FORM operand_forms_shl_m_8, shl qword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shr_r_1_0, shr al, 0
    FORM operand_forms_shr_r_1_1, shr al, 1
    FORM operand_forms_shr_r_1_5, shr al, 5
    FORM operand_forms_shr_r_1_7, shr al, 7
    FORM operand_forms_shr_r_1_33, shr al, 33
    FORM operand_forms_shr_r_1_31, shr al, 31
    FORM operand_forms_shr_m_1, shr byte ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shr_r_2_0, shr ax, 0
    FORM operand_forms_shr_r_2_1, shr ax, 1
    FORM operand_forms_shr_r_2_5, shr ax, 5
    FORM operand_forms_shr_r_2_15, shr ax, 15
    FORM operand_forms_shr_r_2_33, shr ax, 33
    FORM operand_forms_shr_r_2_31, shr ax, 31
    FORM operand_forms_shr_m_2, shr word ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shr_r_4_0, shr eax, 0
    FORM operand_forms_shr_r_4_1, shr eax, 1
    FORM operand_forms_shr_r_4_5, shr eax, 5
    FORM operand_forms_shr_r_4_31, shr eax, 31
    FORM operand_forms_shr_r_4_33, shr eax, 33
    FORM operand_forms_shr_m_4, shr dword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_shr_r_8_0, shr rax, 0
    FORM operand_forms_shr_r_8_1, shr rax, 1
    FORM operand_forms_shr_r_8_5, shr rax, 5
    FORM operand_forms_shr_r_8_63, shr rax, 63
    FORM operand_forms_shr_r_8_33, shr rax, 33
    FORM operand_forms_shr_r_8_64, shr rax, 64
    FORM operand_forms_shr_m_8, shr qword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sar_r_1_0, sar al, 0
    FORM operand_forms_sar_r_1_1, sar al, 1
    FORM operand_forms_sar_r_1_5, sar al, 5
    FORM operand_forms_sar_r_1_7, sar al, 7
    FORM operand_forms_sar_r_1_33, sar al, 33
    FORM operand_forms_sar_r_1_31, sar al, 31
    FORM operand_forms_sar_m_1, sar byte ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sar_r_2_0, sar ax, 0
    FORM operand_forms_sar_r_2_1, sar ax, 1
    FORM operand_forms_sar_r_2_5, sar ax, 5
    FORM operand_forms_sar_r_2_15, sar ax, 15
    FORM operand_forms_sar_r_2_33, sar ax, 33
    FORM operand_forms_sar_r_2_31, sar ax, 31
    FORM operand_forms_sar_m_2, sar word ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sar_r_4_0, sar eax, 0
    FORM operand_forms_sar_r_4_1, sar eax, 1
    FORM operand_forms_sar_r_4_5, sar eax, 5
    FORM operand_forms_sar_r_4_31, sar eax, 31
    FORM operand_forms_sar_r_4_33, sar eax, 33
    FORM operand_forms_sar_m_4, sar dword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sar_r_8_0, sar rax, 0
    FORM operand_forms_sar_r_8_1, sar rax, 1
    FORM operand_forms_sar_r_8_5, sar rax, 5
    FORM operand_forms_sar_r_8_63, sar rax, 63
    FORM operand_forms_sar_r_8_33, sar rax, 33
    FORM operand_forms_sar_r_8_64, sar rax, 64
    FORM operand_forms_sar_m_8, sar qword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sal_r_1_0, sal al, 0
    FORM operand_forms_sal_r_1_1, sal al, 1
    FORM operand_forms_sal_r_1_5, sal al, 5
    FORM operand_forms_sal_r_1_7, sal al, 7
    FORM operand_forms_sal_r_1_33, sal al, 33
    FORM operand_forms_sal_r_1_31, sal al, 31
    FORM operand_forms_sal_m_1, sal byte ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sal_r_2_0, sal ax, 0
    FORM operand_forms_sal_r_2_1, sal ax, 1
    FORM operand_forms_sal_r_2_5, sal ax, 5
    FORM operand_forms_sal_r_2_15, sal ax, 15
    FORM operand_forms_sal_r_2_33, sal ax, 33
    FORM operand_forms_sal_r_2_31, sal ax, 31
    FORM operand_forms_sal_m_2, sal word ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sal_r_4_0, sal eax, 0
    FORM operand_forms_sal_r_4_1, sal eax, 1
    FORM operand_forms_sal_r_4_5, sal eax, 5
    FORM operand_forms_sal_r_4_31, sal eax, 31
    FORM operand_forms_sal_r_4_33, sal eax, 33
    FORM operand_forms_sal_m_4, sal dword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_sal_r_8_0, sal rax, 0
    FORM operand_forms_sal_r_8_1, sal rax, 1
    FORM operand_forms_sal_r_8_5, sal rax, 5
    FORM operand_forms_sal_r_8_63, sal rax, 63
    FORM operand_forms_sal_r_8_33, sal rax, 33
    FORM operand_forms_sal_r_8_64, sal rax, 64
    FORM operand_forms_sal_m_8, sal qword ptr [rdi + rsi*4 + 8], 3
    FORM operand_forms_cmovo_rr_2, cmovo ax, bx
    FORM operand_forms_cmovo_rr_4, cmovo eax, ebx
    FORM operand_forms_cmovo_rr_8, cmovo rax, rbx
    FORM operand_forms_cmovo_rm_4, cmovo eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovo_rm_8, cmovo rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_seto_r, seto bl
    FORM operand_forms_seto_m, seto byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jo_short, jo operand_forms_target
    FORM operand_forms_jo_near, jo operand_forms_far
    FORM operand_forms_cmovno_rr_2, cmovno ax, bx
    FORM operand_forms_cmovno_rr_4, cmovno eax, ebx
    FORM operand_forms_cmovno_rr_8, cmovno rax, rbx
    FORM operand_forms_cmovno_rm_4, cmovno eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovno_rm_8, cmovno rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setno_r, setno bl
    FORM operand_forms_setno_m, setno byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jno_short, jno operand_forms_target
    FORM operand_forms_jno_near, jno operand_forms_far
    FORM operand_forms_cmovb_rr_2, cmovb ax, bx
    FORM operand_forms_cmovb_rr_4, cmovb eax, ebx
    FORM operand_forms_cmovb_rr_8, cmovb rax, rbx
    FORM operand_forms_cmovb_rm_4, cmovb eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovb_rm_8, cmovb rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setb_r, setb bl
    FORM operand_forms_setb_m, setb byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jb_short, jb operand_forms_target
    FORM operand_forms_jb_near, jb operand_forms_far
    FORM operand_forms_cmovnb_rr_2, cmovnb ax, bx
    FORM operand_forms_cmovnb_rr_4, cmovnb eax, ebx
    FORM operand_forms_cmovnb_rr_8, cmovnb rax, rbx
    FORM operand_forms_cmovnb_rm_4, cmovnb eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnb_rm_8, cmovnb rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnb_r, setnb bl
    FORM operand_forms_setnb_m, setnb byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnb_short, jnb operand_forms_target
    FORM operand_forms_jnb_near, jnb operand_forms_far
    FORM operand_forms_cmovz_rr_2, cmovz ax, bx
    FORM operand_forms_cmovz_rr_4, cmovz eax, ebx
    FORM operand_forms_cmovz_rr_8, cmovz rax, rbx
    FORM operand_forms_cmovz_rm_4, cmovz eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovz_rm_8, cmovz rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setz_r, setz bl
    FORM operand_forms_setz_m, setz byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jz_short, jz operand_forms_target
    FORM operand_forms_jz_near, jz operand_forms_far
    FORM operand_forms_cmovnz_rr_2, cmovnz ax, bx
    FORM operand_forms_cmovnz_rr_4, cmovnz eax, ebx
    FORM operand_forms_cmovnz_rr_8, cmovnz rax, rbx
    FORM operand_forms_cmovnz_rm_4, cmovnz eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnz_rm_8, cmovnz rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnz_r, setnz bl
    FORM operand_forms_setnz_m, setnz byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnz_short, jnz operand_forms_target
    FORM operand_forms_jnz_near, jnz operand_forms_far
    FORM operand_forms_cmovbe_rr_2, cmovbe ax, bx
    FORM operand_forms_cmovbe_rr_4, cmovbe eax, ebx
    FORM operand_forms_cmovbe_rr_8, cmovbe rax, rbx
    FORM operand_forms_cmovbe_rm_4, cmovbe eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovbe_rm_8, cmovbe rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setbe_r, setbe bl
    FORM operand_forms_setbe_m, setbe byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jbe_short, jbe operand_forms_target
    FORM operand_forms_jbe_near, jbe operand_forms_far
    FORM operand_forms_cmovnbe_rr_2, cmovnbe ax, bx
    FORM operand_forms_cmovnbe_rr_4, cmovnbe eax, ebx
    FORM operand_forms_cmovnbe_rr_8, cmovnbe rax, rbx
    FORM operand_forms_cmovnbe_rm_4, cmovnbe eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnbe_rm_8, cmovnbe rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnbe_r, setnbe bl
    FORM operand_forms_setnbe_m, setnbe byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnbe_short, jnbe operand_forms_target
    FORM operand_forms_jnbe_near, jnbe operand_forms_far
    FORM operand_forms_cmovs_rr_2, cmovs ax, bx
    FORM operand_forms_cmovs_rr_4, cmovs eax, ebx
    FORM operand_forms_cmovs_rr_8, cmovs rax, rbx
    FORM operand_forms_cmovs_rm_4, cmovs eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovs_rm_8, cmovs rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_sets_r, sets bl
    FORM operand_forms_sets_m, sets byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_js_short, js operand_forms_target
    FORM operand_forms_js_near, js operand_forms_far
    FORM operand_forms_cmovns_rr_2, cmovns ax, bx
    FORM operand_forms_cmovns_rr_4, cmovns eax, ebx
    FORM operand_forms_cmovns_rr_8, cmovns rax, rbx
    FORM operand_forms_cmovns_rm_4, cmovns eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovns_rm_8, cmovns rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setns_r, setns bl
    FORM operand_forms_setns_m, setns byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jns_short, jns operand_forms_target
    FORM operand_forms_jns_near, jns operand_forms_far
    FORM operand_forms_cmovp_rr_2, cmovp ax, bx
    FORM operand_forms_cmovp_rr_4, cmovp eax, ebx
    FORM operand_forms_cmovp_rr_8, cmovp rax, rbx
    FORM operand_forms_cmovp_rm_4, cmovp eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovp_rm_8, cmovp rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setp_r, setp bl
    FORM operand_forms_setp_m, setp byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jp_short, jp operand_forms_target
    FORM operand_forms_jp_near, jp operand_forms_far
    FORM operand_forms_cmovnp_rr_2, cmovnp ax, bx
    FORM operand_forms_cmovnp_rr_4, cmovnp eax, ebx
    FORM operand_forms_cmovnp_rr_8, cmovnp rax, rbx
    FORM operand_forms_cmovnp_rm_4, cmovnp eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnp_rm_8, cmovnp rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnp_r, setnp bl
    FORM operand_forms_setnp_m, setnp byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnp_short, jnp operand_forms_target
    FORM operand_forms_jnp_near, jnp operand_forms_far
    FORM operand_forms_cmovl_rr_2, cmovl ax, bx
    FORM operand_forms_cmovl_rr_4, cmovl eax, ebx
    FORM operand_forms_cmovl_rr_8, cmovl rax, rbx
    FORM operand_forms_cmovl_rm_4, cmovl eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovl_rm_8, cmovl rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setl_r, setl bl
    FORM operand_forms_setl_m, setl byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jl_short, jl operand_forms_target
    FORM operand_forms_jl_near, jl operand_forms_far
    FORM operand_forms_cmovnl_rr_2, cmovnl ax, bx
    FORM operand_forms_cmovnl_rr_4, cmovnl eax, ebx
    FORM operand_forms_cmovnl_rr_8, cmovnl rax, rbx
    FORM operand_forms_cmovnl_rm_4, cmovnl eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnl_rm_8, cmovnl rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnl_r, setnl bl
    FORM operand_forms_setnl_m, setnl byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnl_short, jnl operand_forms_target
    FORM operand_forms_jnl_near, jnl operand_forms_far
    FORM operand_forms_cmovle_rr_2, cmovle ax, bx
    FORM operand_forms_cmovle_rr_4, cmovle eax, ebx
    FORM operand_forms_cmovle_rr_8, cmovle rax, rbx
    FORM operand_forms_cmovle_rm_4, cmovle eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovle_rm_8, cmovle rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setle_r, setle bl
    FORM operand_forms_setle_m, setle byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jle_short, jle operand_forms_target
    FORM operand_forms_jle_near, jle operand_forms_far
    FORM operand_forms_cmovnle_rr_2, cmovnle ax, bx
    FORM operand_forms_cmovnle_rr_4, cmovnle eax, ebx
    FORM operand_forms_cmovnle_rr_8, cmovnle rax, rbx
    FORM operand_forms_cmovnle_rm_4, cmovnle eax, dword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_cmovnle_rm_8, cmovnle rax, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_setnle_r, setnle bl
    FORM operand_forms_setnle_m, setnle byte ptr [rdi + rsi*4 + 8]
    FORM operand_forms_jnle_short, jnle operand_forms_target
    FORM operand_forms_jnle_near, jnle operand_forms_far
    FORM operand_forms_jmp_short, jmp operand_forms_target
    FORM operand_forms_jmp_near, jmp operand_forms_far
    FORM operand_forms_call_near, call operand_forms_far
    FORM operand_forms_ret_plain, ret
    FORM operand_forms_push_rax, push rax
    FORM operand_forms_pop_rax, pop rax
    FORM operand_forms_push_rbx, push rbx
    FORM operand_forms_pop_rbx, pop rbx
    FORM operand_forms_push_rsp, push rsp
    FORM operand_forms_pop_rsp, pop rsp
    FORM operand_forms_push_r12, push r12
    FORM operand_forms_pop_r12, pop r12
    FORM operand_forms_push_imm8, push -5
    FORM operand_forms_push_imm32, push 0x12345678
    FORM operand_forms_addsd_xx, addsd xmm0, xmm1
    FORM operand_forms_addsd_xx_same, addsd xmm3, xmm3
    FORM operand_forms_addsd_xm, addsd xmm2, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_vaddsd_xxx, vaddsd xmm0, xmm1, xmm2
    FORM operand_forms_vaddsd_xxx_same, vaddsd xmm1, xmm2, xmm1
    FORM operand_forms_subsd_xx, subsd xmm0, xmm1
    FORM operand_forms_subsd_xx_same, subsd xmm3, xmm3
    FORM operand_forms_subsd_xm, subsd xmm2, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_vsubsd_xxx, vsubsd xmm0, xmm1, xmm2
    FORM operand_forms_vsubsd_xxx_same, vsubsd xmm1, xmm2, xmm1
    FORM operand_forms_mulsd_xx, mulsd xmm0, xmm1
    FORM operand_forms_mulsd_xx_same, mulsd xmm3, xmm3
    FORM operand_forms_mulsd_xm, mulsd xmm2, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_vmulsd_xxx, vmulsd xmm0, xmm1, xmm2
    FORM operand_forms_vmulsd_xxx_same, vmulsd xmm1, xmm2, xmm1
    FORM operand_forms_divsd_xx, divsd xmm0, xmm1
    FORM operand_forms_divsd_xx_same, divsd xmm3, xmm3
    FORM operand_forms_divsd_xm, divsd xmm2, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_vdivsd_xxx, vdivsd xmm0, xmm1, xmm2
    FORM operand_forms_vdivsd_xxx_same, vdivsd xmm1, xmm2, xmm1
    FORM operand_forms_movsd_xx, movsd xmm0, xmm1
    FORM operand_forms_movsd_xm, movsd xmm0, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movsd_mx, movsd qword ptr [rdi + rsi*4 + 8], xmm1
    FORM operand_forms_movq_xx, movq xmm0, xmm1
    FORM operand_forms_movq_xm, movq xmm0, qword ptr [rdi + rsi*4 + 8]
    FORM operand_forms_movq_mx, movq qword ptr [rdi + rsi*4 + 8], xmm1
    FORM operand_forms_movq_xr, movq xmm0, rbx
    FORM operand_forms_movq_rx, movq rbx, xmm1
    FORM operand_forms_movd_xr, movd xmm0, ebx
    FORM operand_forms_movd_rx, movd ebx, xmm1
operand_forms_target:
    ret
    .skip 512
    .globl operand_forms_far
operand_forms_far:
    ret
