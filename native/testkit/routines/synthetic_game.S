# address: 0x180002000
# The synthetic game module's own routines: the code section of game_plugin.dll from RVA 0x2000, as
# testkit/synthetic/image.cpp places it (linked for the default module base 0x180000000). They reach the
# module's data only RIP-relatively and call only relatively, so they run wherever the module lies. The
# data addresses below (RVA 0x2000 + the offset from routines_start) are those image.cpp lays out; keep
# the two alike.
    .intel_syntax noprefix
    .text
routines_start:
    .set TRAP_CODE, routines_start - 0x1000
    .set MAIN_THREAD_ID, routines_start + 0x2000
    .set TLS_INDEX, routines_start + 0x2004
    .set SLOT_GET_CURRENT_THREAD_ID, routines_start + 0x2300
    .set SLOT_ENTER_CRITICAL_SECTION, routines_start + 0x2310
    .set SLOT_LEAVE_CRITICAL_SECTION, routines_start + 0x2318
    .set SLOT_GET_TICK_COUNT64, routines_start + 0x2320
    .set SLOT_SQRT, routines_start + 0x2330
    .set SLOT_MEMSET, routines_start + 0x2368

# The game's allocator (rcx: the heap, rdx: the size) -> a block. The run environment answers it.
    .globl game_alloc
game_alloc:
    xor eax, eax
    ret

# A value stub (rcx: an object) -> a value the interpreter cannot compute; run as it is, 1.
    .globl stub_value
stub_value:
    mov eax, 1
    ret

# A bool stub (rcx: an object) -> 0 or 1; run as it is, 0.
    .globl stub_bool
stub_bool:
    xor eax, eax
    ret

# A branch stub (rcx: an object): a test the interpreter cannot decide, then 1 (taken) or 0 (fall).
    .globl stub_branch
stub_branch:
    cmp byte ptr [rcx], 0
    jne branch_taken
    .globl branch_fall
branch_fall:
    xor eax, eax
    ret
    .globl branch_taken
branch_taken:
    mov eax, 1
    ret

# Protected code a run must never enter.
    .globl protected_routine
protected_routine:
    ud2

# The identity check (rcx: an object whose word at +8 is an identity) -> what identity_site leaves in rax.
    .globl identity_check
identity_check:
    push rsi
    mov rsi, rcx
    xor eax, eax
    .globl identity_site
identity_site:
    pop rsi
    ret

# () -> 1 when the calling thread is the game's main thread, else 0.
    .globl thread_is_main
thread_is_main:
    sub rsp, 40
    call [rip + SLOT_GET_CURRENT_THREAD_ID]
    xor ecx, ecx
    cmp eax, [rip + MAIN_THREAD_ID]
    sete cl
    mov eax, ecx
    add rsp, 40
    ret

# () -> the 32-bit word at +0x4b4 of the module's thread-local block.
    .globl read_tls_word
read_tls_word:
    mov rax, qword ptr gs:[0x58]
    mov ecx, dword ptr [rip + TLS_INDEX]
    mov rax, [rax + rcx * 8]
    mov eax, [rax + 0x4b4]
    ret

# (rcx: an offset) -> the byte at that offset of the module's thread-local block.
    .globl read_tls_byte
read_tls_byte:
    mov rax, qword ptr gs:[0x58]
    mov edx, dword ptr [rip + TLS_INDEX]
    mov rax, [rax + rdx * 8]
    movzx eax, byte ptr [rax + rcx]
    ret

# (xmm0: x) -> the square root of x, through the imported sqrt.
    .globl square_root
square_root:
    sub rsp, 40
    call [rip + SLOT_SQRT]
    add rsp, 40
    ret

# (rcx: a lock) -> 7, with the lock taken and left around the work.
    .globl locked_seven
locked_seven:
    push rbx
    sub rsp, 32
    mov rbx, rcx
    call [rip + SLOT_ENTER_CRITICAL_SECTION]
    mov rcx, rbx
    call [rip + SLOT_LEAVE_CRITICAL_SECTION]
    mov eax, 7
    add rsp, 32
    pop rbx
    ret

# () -> the tick count: an import nothing models.
    .globl tick_count
tick_count:
    sub rsp, 40
    call [rip + SLOT_GET_TICK_COUNT64]
    add rsp, 40
    ret

# (rcx: an object) -> the value stub's answer plus 10.
    .globl value_plus_ten
value_plus_ten:
    sub rsp, 40
    call stub_value
    add rax, 10
    add rsp, 40
    ret

# (rcx: an object) -> 20 plus the branch stub's answer.
    .globl branch_plus_twenty
branch_plus_twenty:
    sub rsp, 40
    call stub_branch
    add eax, 20
    add rsp, 40
    ret

# () -> never: calls the protected routine.
    .globl calls_protected
calls_protected:
    sub rsp, 40
    call protected_routine
    add rsp, 40
    ret

# () -> never: runs into the trap code, the wall.
    .globl calls_trap
calls_trap:
    sub rsp, 40
    call TRAP_CODE
    add rsp, 40
    ret

# The score routine in the shape of the recruitment runs (rcx: a work block, rdx: the candidate block with
# the candidate value at +8, r8: the search context with w0 at +16):
#   block = the allocator's 32 bytes, zeroed by the imported memset;
#   s = candidate + w0, plus 100 when the bool stub answers 1 for the block,
#   plus what the identity check answers for the candidate block.
    .globl score_candidate
score_candidate:
    push rbx
    push rsi
    push rdi
    sub rsp, 32
    mov rsi, rdx
    mov rbx, [rdx + 8]
    add rbx, [r8 + 16]
    xor ecx, ecx
    mov edx, 32
    call game_alloc
    mov rdi, rax
    mov rcx, rdi
    xor edx, edx
    mov r8d, 32
    call [rip + SLOT_MEMSET]
    mov [rdi], rbx
    mov rcx, rdi
    call stub_bool
    .globl score_bool_return
score_bool_return:
    test eax, eax
    jz 1f
    add qword ptr [rdi], 100
1:
    mov rcx, rsi
    call identity_check
    add rax, [rdi]
    add rsp, 32
    pop rdi
    pop rsi
    pop rbx
    ret
