// Argument entries for the messages that the panic entry points assemble by hand.
#pragma once

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"

namespace vela::core::panicking::detail {

// An argument entry formatting `value` with the trait `Trait`.
template <template <class> class Trait, class T>
constexpr fmt::Argument arg(const T& value) {
  return fmt::Argument(&value, [](const void* p, fmt::Formatter& f) {
    return Trait<T>::fmt(*static_cast<const T*>(p), f);
  });
}

// An argument entry for an already type-erased Debug value.
inline fmt::Argument debug_arg(const fmt::DynDebug& value) {
  return fmt::Argument(&value, [](const void* p, fmt::Formatter& f) {
    return static_cast<const fmt::DynDebug*>(p)->fmt(f);
  });
}

}  // namespace vela::core::panicking::detail
