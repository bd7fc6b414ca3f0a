# address: 0x143752ee0
# A stand-in for the game's SCORE routine at RVA 0x3752ee0 (the SCORE object in rcx, the person in rdx, the
# club in r8, the mode in r9, the fifth argument at [rsp + 0x28] above the shadow space),
# position-independent so that a test copies it to module base + the build's RVA. Its sum is the SCORE
# object's dword at +0 plus the person's at +0 plus the club's at +4, plus 1000 times the mode, plus 100000
# times the fifth argument's low dword. The club's byte at +0 decides the answer: 0 answers the sum; 1 asks
# the game's value stub (score_question), whose answer is added to the sum; 2 stops on ud2 (no path
# returns).
    .intel_syntax noprefix
    .text

    .globl score_standin
score_standin:
    mov eax, dword ptr [rcx]
    add eax, dword ptr [rdx]
    add eax, dword ptr [r8 + 4]
    imul r10d, r9d, 1000
    add eax, r10d
    imul r10d, dword ptr [rsp + 0x28], 100000
    add eax, r10d
    movzx r10d, byte ptr [r8]
    cmp r10d, 1
    je .Lask
    cmp r10d, 2
    je .Lstop
    ret
.Lask:
    push rbx
    mov ebx, eax
    sub rsp, 32
    call score_question
    .globl score_question_site
score_question_site:
    add rsp, 32
    add eax, ebx
    pop rbx
    ret
.Lstop:
    ud2

# The value stub: the run environment answers its address; its own code never runs.
    .globl score_question
score_question:
    ud2
