// The table every type-erased value carries, and a raw pointer to such a value.
//
// The table needs no heap, so every layer can describe a value it does not know the type of;
// owning one on the heap is alloc's AnyBox.
#pragma once

#include "vela/core/any/type_id.h"
#include "vela/types.h"

namespace vela::core::any {

// In this order: the first three entries are the ones every owner of an erased value uses.
struct AnyVTable {
  void (*drop)(void* data);  // runs the value's destructor; does not free
  usize size;
  usize align;
  TypeId (*type_id)();
};

template <class T>
struct AnyVTableFor {
  static void drop(void* data) { static_cast<T*>(data)->~T(); }
  static TypeId type_id() { return TypeId::of<T>(); }
  static constexpr AnyVTable value{&drop, sizeof(T), alignof(T), &type_id};
};

// A type-erased value on the heap handed from one owner to the next: whoever holds it owns the
// value and its block (allocated with the table's size and alignment).
struct AnyPtr {
  void* data;
  const AnyVTable* vtable;
};

}  // namespace vela::core::any
