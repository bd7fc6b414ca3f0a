# address: 0x140b20a20
# A stand-in for the game's Gate 1 routine at RVA 0xb20a20 (the game singleton in rcx, the person
# sub-object in rdx, the club in r8), position-independent so that a test copies it to module base + the
# build's RVA. It answers from the club's byte at +0x178: 0 or 1 is the answer; 2 asks the game's bool stub
# (gate1_question), whose answer is the result; 4 stops on ud2 (no path returns); any other value answers
# its lowest bit.
    .intel_syntax noprefix
    .text

    .globl gate1_standin
gate1_standin:
    movzx eax, byte ptr [r8 + 0x178]
    cmp eax, 2
    je .Lask
    cmp eax, 4
    je .Lstop
    and eax, 1
    ret
.Lask:
    sub rsp, 40
    call gate1_question
    .globl gate1_question_site
gate1_question_site:
    add rsp, 40
    ret
.Lstop:
    ud2

# The bool stub: the run environment answers its address; its own code never runs.
    .globl gate1_question
gate1_question:
    ud2
