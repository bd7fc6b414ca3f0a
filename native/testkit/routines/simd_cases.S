# address: 0x500002000000
# Vector instructions run natively and interpreted, to compare what the processor defines. Each routine
# takes the address of a 128-byte record in rcx: in, +0 xmm0, +16 xmm1, +32 xmm2, +48 rax; out, +64 xmm0,
# +80 xmm1, +96 rax, +104 ZF, +105 PF, +106 CF, +107 OF, +108 SF (one byte each); +112 a 16-byte memory
# operand, read and written in place. Before the instruction OF, SF and AF are set and ZF, PF, CF clear.
    .intel_syntax noprefix
    .text

.macro CASE name, instruction:vararg
    .globl \name
\name:
    movdqu xmm0, xmmword ptr [rcx]
    movdqu xmm1, xmmword ptr [rcx + 16]
    movdqu xmm2, xmmword ptr [rcx + 32]
    mov rax, qword ptr [rcx + 48]
    mov dl, 0x7f
    add dl, 1
    \instruction
    movdqu xmmword ptr [rcx + 64], xmm0
    movdqu xmmword ptr [rcx + 80], xmm1
    mov qword ptr [rcx + 96], rax
    setz byte ptr [rcx + 104]
    setp byte ptr [rcx + 105]
    setc byte ptr [rcx + 106]
    seto byte ptr [rcx + 107]
    sets byte ptr [rcx + 108]
    ret
.endm

# Whole moves, in each of their encodings.
    CASE movaps_register, movaps xmm0, xmm1
    CASE movapd_register, movapd xmm0, xmm1
    CASE movups_load, movups xmm0, xmmword ptr [rcx + 112]
    CASE movupd_store, movupd xmmword ptr [rcx + 112], xmm1
    CASE movdqa_register, movdqa xmm0, xmm1
    CASE movdqu_load, movdqu xmm0, xmmword ptr [rcx + 112]
    CASE lddqu_load, lddqu xmm0, xmmword ptr [rcx + 112]
.irp name, vmovaps, vmovapd, vmovups, vmovupd, vmovdqa, vmovdqu
    CASE \name\()_vex2, {vex2} \name xmm0, xmm1
    CASE \name\()_vex3, {vex3} \name xmm0, xmm1
    CASE \name\()_store_form, {store} \name xmm0, xmm1
    CASE \name\()_load, \name xmm0, xmmword ptr [rcx + 112]
    CASE \name\()_store, \name xmmword ptr [rcx + 112], xmm1
.endr
.irp name, vmovaps, vmovapd, vmovups, vmovupd
    CASE \name\()_evex, {evex} \name xmm0, xmm1
    CASE \name\()_evex_load, {evex} \name xmm0, xmmword ptr [rcx + 112]
    CASE \name\()_evex_store, {evex} \name xmmword ptr [rcx + 112], xmm1
.endr

# Scalar moves.
    CASE movss_load, movss xmm0, dword ptr [rcx + 112]
    CASE movss_register, movss xmm0, xmm1
    CASE movss_store, movss dword ptr [rcx + 112], xmm1
    CASE movsd_load, movsd xmm0, qword ptr [rcx + 112]
    CASE movsd_register, movsd xmm0, xmm1
    CASE movsd_store, movsd qword ptr [rcx + 112], xmm1
    CASE vmovss_three, vmovss xmm0, xmm1, xmm2
    CASE vmovsd_three, vmovsd xmm0, xmm1, xmm2
    CASE vmovss_load, vmovss xmm0, dword ptr [rcx + 112]
    CASE vmovsd_store, vmovsd qword ptr [rcx + 112], xmm1
    CASE movd_from_eax, movd xmm0, eax
    CASE movq_from_rax, movq xmm0, rax
    CASE movd_to_eax, movd eax, xmm1
    CASE movq_to_rax, movq rax, xmm1
    CASE movq_register, movq xmm0, xmm1
    CASE movd_load, movd xmm0, dword ptr [rcx + 112]
    CASE movq_store, movq qword ptr [rcx + 112], xmm1
    CASE vmovd_from_eax, vmovd xmm0, eax
    CASE vmovq_to_rax, vmovq rax, xmm1
    CASE vmovq_register, vmovq xmm0, xmm1
    CASE vmovd_evex, {evex} vmovd xmm0, eax
    CASE vmovq_evex, {evex} vmovq rax, xmm1

# Scalar arithmetic: xmm0 op xmm1 (or the memory operand), and the three-operand forms.
.irp op, add, sub, mul, div, min, max, sqrt
    CASE \op\()sd, \op\()sd xmm0, xmm1
    CASE \op\()ss, \op\()ss xmm0, xmm1
.endr
    CASE addsd_memory, addsd xmm0, qword ptr [rcx + 112]
    CASE mulss_memory, mulss xmm0, dword ptr [rcx + 112]
    CASE sqrtsd_memory, sqrtsd xmm0, qword ptr [rcx + 112]
    CASE vaddsd_source_is_destination, vaddsd xmm0, xmm1, xmm0
    CASE vaddsd_memory, vaddsd xmm0, xmm1, qword ptr [rcx + 112]
    CASE vsubss_three, vsubss xmm0, xmm1, xmm2
    CASE vsqrtsd_three, vsqrtsd xmm0, xmm1, xmm2
    CASE vmaxsd_three, vmaxsd xmm0, xmm1, xmm2
    CASE vaddsd_unreadable, vaddsd xmm0, xmm1, qword ptr [rax]

# Bitwise.
.irp op, andps, andpd, pand, andnps, andnpd, pandn, orps, orpd, por, xorps, xorpd, pxor
    CASE \op, \op xmm0, xmm1
.endr
    CASE vpxor_three, vpxor xmm0, xmm1, xmm2
    CASE vandnps_three, vandnps xmm0, xmm1, xmm2

# Compares.
.irp predicate, 0, 1, 2, 3, 4, 5, 6, 7, 12
    CASE cmpsd_\predicate, cmpsd xmm0, xmm1, \predicate
    CASE cmpss_\predicate, cmpss xmm0, xmm1, \predicate
.endr
    CASE vcmpsd_12, vcmpsd xmm0, xmm1, xmm2, 12
    CASE vcmpsd_4, vcmpsd xmm0, xmm1, xmm2, 4
.irp op, comisd, ucomisd, comiss, ucomiss, vcomisd, vucomiss
    CASE \op, \op xmm0, xmm1
.endr

# Conversions.
    CASE cvtsd2si_eax, cvtsd2si eax, xmm1
    CASE cvtsd2si_rax, cvtsd2si rax, xmm1
    CASE cvttsd2si_eax, cvttsd2si eax, xmm1
    CASE cvttsd2si_rax, cvttsd2si rax, xmm1
    CASE cvtss2si_eax, cvtss2si eax, xmm1
    CASE cvtss2si_rax, cvtss2si rax, xmm1
    CASE cvttss2si_eax, cvttss2si eax, xmm1
    CASE cvttss2si_rax, cvttss2si rax, xmm1
    CASE cvttsd2si_eax_memory, cvttsd2si eax, qword ptr [rcx + 112]
    CASE vcvttsd2si_rax, vcvttsd2si rax, xmm1
    CASE cvtsi2sd_eax, cvtsi2sd xmm0, eax
    CASE cvtsi2sd_rax, cvtsi2sd xmm0, rax
    CASE cvtsi2ss_eax, cvtsi2ss xmm0, eax
    CASE cvtsi2ss_rax, cvtsi2ss xmm0, rax
    CASE cvtsi2sd_dword_memory, cvtsi2sd xmm0, dword ptr [rcx + 112]
    CASE vcvtsi2sd_rax, vcvtsi2sd xmm0, xmm1, rax
    CASE cvtss2sd, cvtss2sd xmm0, xmm1
    CASE cvtsd2ss, cvtsd2ss xmm0, xmm1
    CASE vcvtsd2ss_three, vcvtsd2ss xmm0, xmm1, xmm2
    CASE cvtdq2pd, cvtdq2pd xmm0, xmm1
    CASE cvtdq2ps, cvtdq2ps xmm0, xmm1
    CASE cvttpd2dq, cvttpd2dq xmm0, xmm1
    CASE cvttps2dq, cvttps2dq xmm0, xmm1

# Rounding, each immediate its own routine.
.irp imm, 0, 1, 2, 3, 4, 8, 9, 10, 11, 12
    CASE roundsd_\imm, roundsd xmm0, xmm1, \imm
    CASE roundss_\imm, roundss xmm0, xmm1, \imm
.endr
    CASE vroundsd_9, vroundsd xmm0, xmm1, xmm2, 9

# Packed integers.
.irp op, paddb, psubb, pcmpeqb, pcmpgtb, paddw, psubw, pmullw, pminuw, pcmpeqw, paddd, psubd, pcmpeqd, paddq, psubq, pcmpeqq
    CASE \op, \op xmm0, xmm1
.endr
    CASE vpaddd_three, vpaddd xmm0, xmm1, xmm2
    CASE vpcmpeqq_three, vpcmpeqq xmm0, xmm1, xmm2

# Packed shifts: by a count in xmm1's low qword, and by immediates.
.irp op, psllw, psrlw, psraw, pslld, psrld, psrad, psllq, psrlq
    CASE \op\()_by_register, \op xmm0, xmm1
.endr
    CASE pslld_32, pslld xmm0, 32
    CASE pslld_31, pslld xmm0, 31
    CASE psrad_40, psrad xmm0, 40
    CASE psraw_15, psraw xmm0, 15
    CASE psrlw_16, psrlw xmm0, 16
    CASE psllq_1, psllq xmm0, 1
    CASE psrlq_63, psrlq xmm0, 63
    CASE psrld_memory, psrld xmm0, xmmword ptr [rcx + 112]
    CASE pslldq_16, pslldq xmm0, 16
    CASE pslldq_3, pslldq xmm0, 3
    CASE psrldq_8, psrldq xmm0, 8
    CASE psrldq_15, psrldq xmm0, 15
    CASE vpslld_three, vpslld xmm0, xmm1, 4
    CASE vpsrad_three, vpsrad xmm0, xmm1, 40
    CASE vpsrlq_by_register, vpsrlq xmm0, xmm1, xmm2
    CASE vpslldq_three, vpslldq xmm0, xmm1, 5

# Shuffles, blends, packs, widening moves.
    CASE punpckldq, punpckldq xmm0, xmm1
    CASE unpcklps, unpcklps xmm0, xmm1
    CASE punpcklqdq, punpcklqdq xmm0, xmm1
    CASE unpcklpd, unpcklpd xmm0, xmm1
    CASE shufps_1b, shufps xmm0, xmm1, 0x1b
    CASE shufps_e4, shufps xmm0, xmm1, 0xe4
    CASE vshufps_three, vshufps xmm0, xmm1, xmm2, 0x4e
    CASE pshufd_1b, pshufd xmm0, xmm1, 0x1b
    CASE vpshufd_1b, vpshufd xmm0, xmm1, 0x1b
    CASE pshufd_memory, pshufd xmm0, xmmword ptr [rcx + 112], 0x39
    CASE pshuflw_1b, pshuflw xmm0, xmm1, 0x1b
    CASE pshufb, pshufb xmm0, xmm1
    CASE vpshufb_three, vpshufb xmm0, xmm1, xmm2
    CASE pblendw_a5, pblendw xmm0, xmm1, 0xa5
    CASE vpblendw_three, vpblendw xmm0, xmm1, xmm2, 0x0f
    CASE blendvps, blendvps xmm1, xmm2, xmm0
    CASE packssdw, packssdw xmm0, xmm1
.irp op, pmovsxbw, pmovzxbw, pmovsxbd, pmovzxbd, pmovsxbq, pmovzxbq, pmovsxwd, pmovzxwd, pmovsxwq, pmovzxwq, pmovsxdq, pmovzxdq
    CASE \op, \op xmm0, xmm1
.endr
    CASE pmovzxbw_memory, pmovzxbw xmm0, qword ptr [rcx + 112]
    CASE vpmovsxwd, vpmovsxwd xmm0, xmm1

# Lane insert and extract (indexes past the lane count wrap), masks.
    CASE pinsrb_17, pinsrb xmm0, eax, 17
    CASE pinsrw_9, pinsrw xmm0, eax, 9
    CASE pinsrd_5, pinsrd xmm0, eax, 5
    CASE pinsrq_3, pinsrq xmm0, rax, 3
    CASE pinsrd_memory, pinsrd xmm0, dword ptr [rcx + 112], 2
    CASE vpinsrd_5, vpinsrd xmm0, xmm1, eax, 5
    CASE pextrb_17, pextrb eax, xmm1, 17
    CASE pextrw_9, pextrw eax, xmm1, 9
    CASE pextrd_5, pextrd eax, xmm1, 5
    CASE pextrq_3, pextrq rax, xmm1, 3
    CASE pextrw_memory, pextrw word ptr [rcx + 112], xmm1, 6
    CASE pextrd_memory, pextrd dword ptr [rcx + 112], xmm1, 3
    CASE vpextrw_9, vpextrw eax, xmm1, 9
    CASE pmovmskb, pmovmskb eax, xmm1
    CASE movmskps, movmskps eax, xmm1
    CASE vpmovmskb, vpmovmskb eax, xmm1

# Instructions the interpreter refuses: each label is the instruction itself.
.macro REFUSED name, instruction:vararg
    .globl \name
\name:
    \instruction
    ret
.endm
    REFUSED refused_vaddps_ymm, vaddps ymm0, ymm1, ymm2
    REFUSED refused_vpxor_ymm, vpxor ymm0, ymm1, ymm2
    REFUSED refused_vmovaps_ymm, vmovaps ymm0, ymm1
    REFUSED refused_vaddsd_evex, {evex} vaddsd xmm0, xmm1, xmm2
    REFUSED refused_vaddsd_masked, vaddsd xmm0{k1}, xmm1, xmm2
    REFUSED refused_vmovaps_masked, vmovaps xmm0{k1}, xmm1
    REFUSED refused_vmovaps_xmm16, vmovaps xmm16, xmm1
    REFUSED refused_vmovdqa32, vmovdqa32 xmm0, xmm1
    REFUSED refused_vfmadd231ss, vfmadd231ss xmm0, xmm1, xmm2
    REFUSED refused_vblendvps, vblendvps xmm0, xmm1, xmm2, xmm3
    REFUSED refused_cvtps2pd, cvtps2pd xmm0, xmm1
    REFUSED refused_movhps, movhps xmm0, qword ptr [rcx]
    REFUSED refused_movsd_string, movsd
    REFUSED refused_cmpsd_string, cmpsd
    REFUSED refused_paddd_mmx, paddd mm0, mm1
    REFUSED refused_movq_mmx, movq mm0, rax
