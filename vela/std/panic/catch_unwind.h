// catch_unwind: runs a closure and turns a panic that unwinds out of it into a value. It goes
// through the library's one catch path, panicking::catch_unwind::try_catch.
#pragma once

#include <new>
#include <type_traits>

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/std/panicking/catch_unwind.h"
#include "vela/types.h"

namespace vela::std::panic {

// What catch_unwind returns for a closure whose result is `Raw`.
template <class Raw>
using CatchValue = ::std::conditional_t<::std::is_void_v<Raw>, Unit, Raw>;

// Calls `f()`. Returns Ok with its result (Unit for void), or Err with the payload of a panic
// that unwound out of it; the panic is then over (the counts are back down). A foreign
// exception aborts the process.
template <class F>
auto catch_unwind(F&& f)
    -> core::result::Result<CatchValue<::std::invoke_result_t<F&>>, ::vela::alloc::boxed::AnyBox> {
  using Raw = ::std::invoke_result_t<F&>;
  using R = CatchValue<Raw>;
  static_assert(!::std::is_reference_v<R>, "catch_unwind returns values, not references");
  using AnyBox = ::vela::alloc::boxed::AnyBox;
  using Out = core::result::Result<R, AnyBox>;

  struct Call {
    ::std::remove_reference_t<F>* f;
    alignas(R) unsigned char slot[sizeof(R)];
    alignas(AnyBox) unsigned char payload[sizeof(AnyBox)];
  };
  Call call;
  call.f = &f;

  auto run = [](void* data) {
    Call& c = *static_cast<Call*>(data);
    if constexpr (::std::is_void_v<Raw>) {
      (*c.f)();
      ::new (c.slot) Unit{};
    } else {
      ::new (c.slot) R((*c.f)());
    }
  };
  auto keep_payload = [](void* data, AnyBox* payload) {
    ::new (static_cast<Call*>(data)->payload) AnyBox(static_cast<AnyBox&&>(*payload));
  };

  if (__builtin_expect(!panicking::catch_unwind::try_catch(run, &call, keep_payload), 1)) {
    R* value = ::std::launder(reinterpret_cast<R*>(call.slot));
    struct Destroy {
      R* value;
      ~Destroy() noexcept(::std::is_nothrow_destructible_v<R>) { value->~R(); }
    } destroy{value};
    return Out(core::result::OkValue<R>{::std::move(*value)});
  }
  AnyBox* payload = ::std::launder(reinterpret_cast<AnyBox*>(call.payload));
  Out out(core::result::ErrValue<AnyBox>{::std::move(*payload)});
  payload->~AnyBox();  // empty once moved from
  return out;
}

}  // namespace vela::std::panic
