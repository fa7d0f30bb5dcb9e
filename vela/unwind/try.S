// The catch point every Vela catch goes through:
//
//   int __velac::__vela_try(void (*f)(void*), void* data, void (*catch_fn)(void* data, void* ex))
//
// Calls f(data) and returns 0. When an exception unwinds out of f, the personality routine
// finds the one catch entry of this function's LSDA around the call, lands here with the
// exception object, and catch_fn(data, exception) runs before 1 is returned. catch_fn must not
// unwind: the landing pad is outside every call-site record.

#define VELA_TRY _ZN7__velac10__vela_tryEPFvPvES0_PFvS0_S0_E

        .text
        .globl  VELA_TRY
        .type   VELA_TRY, @function
        .p2align 4
VELA_TRY:
.Lfunc_begin:
        .cfi_startproc
        .cfi_personality 0x9b, .Lpersonality_ref
        .cfi_lsda 0x1b, .Lexception_table
        subq    $24, %rsp               // two slots, and the 16-byte alignment the call needs
        .cfi_def_cfa_offset 32
        movq    %rsi, (%rsp)            // data, kept for catch_fn
        movq    %rdx, 8(%rsp)           // catch_fn
        movq    %rdi, %rax
        movq    %rsi, %rdi
.Lcall_begin:
        call    *%rax
.Lcall_end:
        xorl    %eax, %eax
.Lreturn:
        addq    $24, %rsp
        .cfi_remember_state
        .cfi_def_cfa_offset 8
        ret
        .cfi_restore_state
.Llanding_pad:
        // The personality put the exception object in the first return-data register (rax);
        // the unwinder restored the stack pointer, so the slots are where they were.
        movq    (%rsp), %rdi
        movq    %rax, %rsi
        call    *8(%rsp)
        movl    $1, %eax
        jmp     .Lreturn
        .cfi_endproc
        .size   VELA_TRY, .-VELA_TRY

// One call-site record covering the call of f, landing at .Llanding_pad with action 1, whose
// type index 1 is a catch (of everything: the type entry is 0).
        .section .gcc_except_table,"a",@progbits
        .p2align 2
.Lexception_table:
        .byte   0xff                    // landing pads relative to the function start
        .byte   0x9b                    // type table: indirect, pc-relative, signed 4 bytes
        .uleb128 .Ltype_table_end - .Ltype_table_offset
.Ltype_table_offset:
        .byte   0x01                    // call-site fields: unsigned LEB128
        .uleb128 .Lcall_sites_end - .Lcall_sites
.Lcall_sites:
        .uleb128 .Lcall_begin - .Lfunc_begin
        .uleb128 .Lcall_end - .Lcall_begin
        .uleb128 .Llanding_pad - .Lfunc_begin
        .uleb128 1                      // action record 1 (offset + 1)
.Lcall_sites_end:
        .byte   1                       // type index 1: catch
        .byte   0                       // no further action
        .p2align 2
        .long   0                       // type 1: any exception
.Ltype_table_end:

        .section .data.rel.ro,"aw",@progbits
        .p2align 3
.Lpersonality_ref:
        .quad   vela_eh_personality

        .section .note.GNU-stack,"",@progbits
