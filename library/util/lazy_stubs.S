// Stubs for the functions the program calls in libvips, in Tesseract, in libcurl and in GLib's
// object, input and output and keyring libraries (vips_functions.inc, tesseract_functions.inc,
// curl_functions.inc, glib_functions.inc), so that each library, with the many libraries it
// brings, is loaded when first used rather than with the program. Each stub jumps through its
// slot; a slot first holds the way to its library's binder (`vl_bind_vips`, `vl_bind_curl`…),
// which loads the
// library, points each of its slots at the function and returns here to jump again. The
// argument registers are kept across the load, so a stub passes on any call, variadic ones
// included. x86-64 System V; the slot tables are read by lazy_load.cpp. Built where
// VELLORAN_LAZY_LOAD is on (x86-64, cmake/loaded_libraries.cmake); elsewhere the program is
// linked with the libraries.
//
// In a build with control-flow protection (-fcf-protection, VELLORAN_HARDEN) <cet.h> marks the
// object for it, and every place reached by an indirect jump (a stub, which a caller may reach
// through a pointer or the binder jumps back to; a slot's first target) starts with `endbr64`.
#include <cet.h>

#define LAZY_FUNCTION(library, name) LAZY_STUB library, name

  .macro LAZY_STUB library, name
  .pushsection .data.rel.local.vl_lazy_slots, "aw"
  .balign 8
.Lslot_\name:
  .quad .Lbind_\name
  .popsection

  .pushsection .data.rel.ro.vl_\library\()_table, "aw"
  .quad .Lslot_\name, .Lname_\name
  .popsection

  .pushsection .rodata.vl_lazy_names, "a"
.Lname_\name:
  .asciz "\name"
  .popsection

  .text
  .globl \name
  .type \name, @function
\name:
  _CET_ENDBR
  jmp *.Lslot_\name(%rip)
.Lbind_\name:
  _CET_ENDBR
  leaq \name(%rip), %r11
  leaq vl_bind_\library(%rip), %r10
  jmp .Lbind_then_jump
  .size \name, .-\name
  .endm

  // A table of (slot, name) pairs per library, between its two labels.
  .macro LAZY_TABLE library, part
  .pushsection .data.rel.ro.vl_\library\()_table, "aw"
  .balign 8
  .globl vl_\library\()_table\part
vl_\library\()_table\part:
  .popsection
  .endm

  LAZY_TABLE vips
  LAZY_TABLE tesseract
  LAZY_TABLE curl
  LAZY_TABLE gobject
  LAZY_TABLE gio
  LAZY_TABLE secret
#include "library/util/vips_functions.inc"
#include "library/util/tesseract_functions.inc"
#include "library/util/curl_functions.inc"
#include "library/util/glib_functions.inc"
  LAZY_TABLE vips, _end
  LAZY_TABLE tesseract, _end
  LAZY_TABLE curl, _end
  LAZY_TABLE gobject, _end
  LAZY_TABLE gio, _end
  LAZY_TABLE secret, _end

  .text
// Entered with the stub to jump to in %r11, its library's binder in %r10 and the caller's
// arguments in place; the stack is as the call left it (8 below a 16-byte boundary).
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
  call *%r10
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
