// The stack walk: the system unwinder's _Unwind_Backtrace and the three values a frame offers.
//
// The walk visits the calling thread's frames innermost first, starting with the frame of
// `trace_raw` itself. A context is valid only inside the step that receives it. The step runs
// inside the unwinder, which must not be unwound through: a panic that escapes the step is
// turned into a non-unwinding panic ("cannot panic during the backtrace function"), which
// reports and aborts.
#pragma once

#include "vela/types.h"

namespace vela::std::sys::backtrace::unwind {

// The unwinder's context of one frame (an _Unwind_Context), opaque to the portable code.
struct RawContext;

// The frame's instruction pointer: the return address for every frame but the innermost.
usize context_ip(RawContext* ctx);
// The frame's canonical frame address, the stack pointer value that identifies the frame.
usize context_cfa(RawContext* ctx);
// The start of the function that contains `ip`, from the unwind tables; 0 when none covers
// it. Works outside a walk too.
usize find_enclosing_function(usize ip);

// Walks the stack, calling step(ctx, data) for each frame until it returns false or the stack
// ends.
void trace_raw(bool (*step)(RawContext* ctx, void* data), void* data);

}  // namespace vela::std::sys::backtrace::unwind
