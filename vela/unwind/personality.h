// The personality routine that Vela frames name in their unwind tables.
//
// The unwinder calls it for each such frame in both phases; it looks the frame's instruction
// pointer up in the LSDA and either lets the unwind pass, installs a landing pad, or reports
// that the frame cannot be unwound through. It runs cleanups and catch points for foreign
// exceptions too: the catch point itself refuses them.
#pragma once

#include <unwind.h>

#include "vela/core/result/result.h"
#include "vela/types.h"
#include "vela/unwind/lsda.h"

namespace vela::unwind {

// The unwinder's reason codes as the personality uses them.
namespace reason {
inline constexpr i32 FATAL_PHASE2_ERROR = 2;
inline constexpr i32 FATAL_PHASE1_ERROR = 3;
inline constexpr i32 END_OF_STACK = 5;
inline constexpr i32 HANDLER_FOUND = 6;
inline constexpr i32 INSTALL_CONTEXT = 7;
inline constexpr i32 CONTINUE_UNWIND = 8;
}  // namespace reason

// What the routine answers, and whether it installs `landing_pad` before answering.
struct PersonalityAnswer {
  i32 reason;
  bool install;
  usize landing_pad;
  friend constexpr bool operator==(const PersonalityAnswer&, const PersonalityAnswer&) = default;
};

// The decision for one frame, from the unwinder's action bits and the LSDA lookup.
PersonalityAnswer personality_answer(int actions,
                                     const core::result::Result<EHAction, Malformed>& action);

}  // namespace vela::unwind

extern "C" _Unwind_Reason_Code vela_eh_personality(int version, _Unwind_Action actions,
                                                   _Unwind_Exception_Class exception_class,
                                                   struct _Unwind_Exception* exception_object,
                                                   struct _Unwind_Context* context);
