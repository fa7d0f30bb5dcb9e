/*
 * Turns the table lookup for one frame into the reason code the unwinder expects, and redirects
 * the frame when a landing pad must run. vela_eh_personality gathers the context values,
 * personality_answer makes the decision without touching the context, and the registers are
 * written only if the answer asks for it.
 */
#include "vela/unwind/personality.h"

namespace vela::unwind {

PersonalityAnswer personality_answer(int actions,
                                     const core::result::Result<EHAction, Malformed>& action) {
  // A malformed table yields the phase 1 code in either phase.
  if (action.is_err()) return {reason::FATAL_PHASE1_ERROR, false, 0};
  const EHAction& eh = *action;
  if (actions & _UA_SEARCH_PHASE) {
    switch (eh.kind) {
      case EHActionKind::None:
      case EHActionKind::Cleanup:
        // A cleanup does not end the search; its landing pad is installed in the second phase.
        return {reason::CONTINUE_UNWIND, false, 0};
      case EHActionKind::Catch:
      case EHActionKind::Filter:
        return {reason::HANDLER_FOUND, false, 0};
      case EHActionKind::Terminate:
        return {reason::FATAL_PHASE1_ERROR, false, 0};
    }
  }
  switch (eh.kind) {
    case EHActionKind::None:
      return {reason::CONTINUE_UNWIND, false, 0};
    case EHActionKind::Filter:
      // A forced unwind (thread cancellation, longjmp) is not stopped by filters.
      if (actions & _UA_FORCE_UNWIND) return {reason::CONTINUE_UNWIND, false, 0};
      [[fallthrough]];
    case EHActionKind::Cleanup:
    case EHActionKind::Catch:
      // Cleanups and catches are installed even during a forced unwind.
      return {reason::INSTALL_CONTEXT, true, eh.landing_pad};
    case EHActionKind::Terminate:
      break;
  }
  return {reason::FATAL_PHASE2_ERROR, false, 0};
}

}  // namespace vela::unwind

using namespace vela;
using namespace vela::unwind;

extern "C" _Unwind_Reason_Code vela_eh_personality(int version, _Unwind_Action actions,
                                                   _Unwind_Exception_Class /*exception_class*/,
                                                   struct _Unwind_Exception* exception_object,
                                                   struct _Unwind_Context* context) {
  // Refused before the context is used, so it may be null here.
  if (version != 1) return _URC_FATAL_PHASE1_ERROR;

  const u8* lsda = static_cast<const u8*>(_Unwind_GetLanguageSpecificData(context));
  int ip_before_insn = 0;
  usize ip = _Unwind_GetIPInfo(context, &ip_before_insn);
  // The return address points past the call; step back into it unless the unwinder says the
  // address already lies before the instruction (a signal frame).
  if (!ip_before_insn) ip -= 1;
  EHContext ctx{ip, _Unwind_GetRegionStart(context), _Unwind_GetTextRelBase(context),
                _Unwind_GetDataRelBase(context)};

  PersonalityAnswer answer = personality_answer(actions, find_eh_action(lsda, ctx));
  if (answer.install) {
    _Unwind_SetGR(context, __builtin_eh_return_data_regno(0),
                  reinterpret_cast<_Unwind_Word>(exception_object));
    // The second data register is 0 for every kind of action, so a landing pad cannot tell a catch
    // from a cleanup by it.
    _Unwind_SetGR(context, __builtin_eh_return_data_regno(1), 0);
    _Unwind_SetIP(context, answer.landing_pad);
  }
  // The cast relies on the reason constants having the same numbers as the unwinder's own codes.
  return static_cast<_Unwind_Reason_Code>(answer.reason);
}
