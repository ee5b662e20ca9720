// Stubs for the libvips functions the program calls (vips_functions.inc), so that libvips and the
// hundred libraries it brings are loaded when a picture is first read rather than with the
// program. Each stub jumps through its slot; a slot first holds the way to `vl_vips_bind`, which
// loads libvips, points every slot at its function and returns here to jump again. The argument
// registers are kept across the load, so a stub passes on any call, variadic ones included.
// x86-64 System V; the slot table is read by vips_load.cpp.

#define VIPS_FUNCTION(name) VIPS_STUB name

  .macro VIPS_STUB name
  .pushsection .data.rel.local.vl_vips, "aw"
  .balign 8
.Lslot_\name:
  .quad .Lbind_\name
  .popsection

  .pushsection .data.rel.ro.vl_vips_table, "aw"
  .quad .Lslot_\name, .Lname_\name
  .popsection

  .pushsection .rodata.vl_vips_names, "a"
.Lname_\name:
  .asciz "\name"
  .popsection

  .text
  .globl \name
  .type \name, @function
\name:
  jmp *.Lslot_\name(%rip)
.Lbind_\name:
  leaq \name(%rip), %r11
  jmp .Lbind_then_jump
  .size \name, .-\name
  .endm

  .pushsection .data.rel.ro.vl_vips_table, "aw"
  .balign 8
  .globl vl_vips_table
vl_vips_table:
  .popsection

#include "library/util/vips_functions.inc"

  .pushsection .data.rel.ro.vl_vips_table, "aw"
  .globl vl_vips_table_end
vl_vips_table_end:
  .popsection

  .text
// Entered with the stub to jump to in %r11 and the caller's arguments in place; the stack is as
// the call left it (8 below a 16-byte boundary).
.Lbind_then_jump:
  pushq %rdi
  pushq %rsi
  pushq %rdx
  pushq %rcx
  pushq %r8
  pushq %r9
  pushq %rax
  pushq %r11
  subq $136, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  call vl_vips_bind
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  addq $136, %rsp
  popq %r11
  popq %rax
  popq %r9
  popq %r8
  popq %rcx
  popq %rdx
  popq %rsi
  popq %rdi
  jmp *%r11

  .section .note.GNU-stack, "", @progbits
