# address: 0x180001000
# Routines for the path enumerator, inside a game module at 0x180000000. The stubs' own code is never meant
# to run: the run environment answers their addresses, and if it does not, ud2 stops the run.
    .intel_syntax noprefix
    .text

# No choice point at all.
    .globl no_choice
no_choice:
    mov eax, 42
    ret

# The second argument.
    .globl second_argument
second_argument:
    mov rax, rdx
    ret

# A bool stub's answer is the result.
    .globl bool_result
bool_result:
    sub rsp, 40
    call bool_stub
    .globl bool_result_site
bool_result_site:
    add rsp, 40
    ret

# A bool stub is asked, but the result does not depend on its answer.
    .globl bool_ignored
bool_ignored:
    sub rsp, 40
    call bool_stub
    .globl bool_ignored_site
bool_ignored_site:
    mov eax, 3
    add rsp, 40
    ret

# A chain of bool questions: the next one is asked only while the answers are not 0; the result is how
# many were asked before the first 0 (at most the first argument).
    .globl bool_chain
bool_chain:
    push rbx
    push rsi
    sub rsp, 40
    mov rsi, rcx
    xor ebx, ebx
.Lchain_next:
    cmp rbx, rsi
    jae .Lchain_done
    mov rcx, rbx
    call bool_stub
    .globl bool_chain_site
bool_chain_site:
    test eax, eax
    jz .Lchain_done
    inc rbx
    jmp .Lchain_next
.Lchain_done:
    mov rax, rbx
    add rsp, 40
    pop rsi
    pop rbx
    ret

# Through a branch stub: 1 when it jumps to its taken target, 2 at its fall target.
    .globl through_branch
through_branch:
    jmp branch_stub
    .globl branch_taken
branch_taken:
    mov eax, 1
    ret
    .globl branch_fall
branch_fall:
    mov eax, 2
    ret

# One value stub's answer.
    .globl one_value
one_value:
    sub rsp, 40
    call value_stub
    .globl one_value_site
one_value_site:
    add rsp, 40
    ret

# Two answers of one value stub: 100 times the first plus the second.
    .globl two_values
two_values:
    push rbx
    sub rsp, 32
    call value_stub
    imul rbx, rax, 100
    call value_stub
    add rax, rbx
    add rsp, 32
    pop rbx
    ret

# Two visits of the identity site, the record's value being 0 and then 7: the sum of the site's answers.
    .globl two_identities
two_identities:
    push rbx
    push rsi
    sub rsp, 40
    lea rsi, [rip + identity_values - 8]
    call identity_site
    mov rbx, rax
    lea rsi, [rip + identity_values]
    call identity_site
    add rax, rbx
    add rsp, 40
    pop rsi
    pop rbx
    ret

# The TLS word of a module whose TLS index is 3, through the thread environment block.
    .globl tls_word_at_index_3
tls_word_at_index_3:
    mov rax, qword ptr gs:[0x58]
    mov rax, qword ptr [rax + 24]
    mov eax, dword ptr [rax + 0x4b4]
    ret

# A weighted draw over weights 0, 3, 0, 5 and seven zeros: the index drawn.
    .globl weighted_draw
weighted_draw:
    sub rsp, 40
    lea rcx, [rip + draw_weights - 497]
    call draw_stub
    add rsp, 40
    ret

# An allocation of 40 bytes: its address.
    .globl allocate_40
allocate_40:
    sub rsp, 40
    mov edx, 40
    call alloc_stub
    add rsp, 40
    ret

# The thread id, from the imported function whose slot is thread_id_slot.
    .globl current_thread
current_thread:
    sub rsp, 40
    call qword ptr [rip + thread_id_slot]
    add rsp, 40
    ret

# The identity site: the run environment sets RAX before this instruction runs.
    .globl identity_site
identity_site:
    ret

    .globl bool_stub
bool_stub:
    ud2
    .globl branch_stub
branch_stub:
    ud2
    .globl value_stub
value_stub:
    ud2
    .globl draw_stub
draw_stub:
    ud2
    .globl alloc_stub
alloc_stub:
    ud2

    .balign 8
identity_values:
    .quad 0, 7
draw_weights:
    .byte 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0
# An import slot as the loader fills it: an address outside the module.
    .balign 8
    .globl thread_id_slot
thread_id_slot:
    .quad 0x7ff000003000
# The game variable masked at thread set-up.
    .globl tls_flag
tls_flag:
    .long 0xffffffff
