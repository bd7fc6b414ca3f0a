# address: 0x180001000
# Game code for the run environment's tests: callers of a protected stub, of the weighted draw and of the
# identity site, with the game's own code behind each callee (the answer when the environment declines).
    .intel_syntax noprefix
    .text

# Calls the weighted draw twice from one call site over the object in rcx; the two picks as 0xAB
# (A the first, B the second).
    .globl draw_twice
draw_twice:
    push rbx
    push rdi
    push rsi
    sub rsp, 32
    mov rsi, rcx
    xor ebx, ebx
    mov edi, 2
.Ldraw_next:
    mov rcx, rsi
    call weighted_draw
    .globl draw_site
draw_site:
    shl rbx, 4
    or rbx, rax
    dec edi
    jnz .Ldraw_next
    mov rax, rbx
    add rsp, 32
    pop rsi
    pop rdi
    pop rbx
    ret

# The game's own draw: always 0xF.
    .globl weighted_draw
weighted_draw:
    mov eax, 0xF
    ret

# Calls the bool stub once; its answer.
    .globl call_bool_stub
call_bool_stub:
    sub rsp, 40
    call bool_stub
    .globl bool_site
bool_site:
    add rsp, 40
    ret

# Calls the bool stub from a second call site.
    .globl call_bool_stub_elsewhere
call_bool_stub_elsewhere:
    sub rsp, 40
    call bool_stub
    add rsp, 40
    ret

# The game's own bool stub: always 7.
    .globl bool_stub
bool_stub:
    mov eax, 7
    ret

# Calls the identity site with rsi pointing at the record in rcx; the site's rax plus 0x100.
    .globl call_identity
call_identity:
    push rsi
    sub rsp, 32
    mov rsi, rcx
    call identity_site
    add rax, 0x100
    add rsp, 32
    pop rsi
    ret

# The identity site: what rax holds when it runs.
    .globl identity_site
identity_site:
    ret
