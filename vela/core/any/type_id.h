// TypeId: the identity of a type, comparable across the library and the programs that load it.
//
// The identity is the address of a per-type tag object with vague linkage in the exported `vela`
// namespace; the dynamic linker binds every copy of a tag to one definition, so an id taken in a
// program equals the id the library takes for the same type.
#pragma once

#include "vela/types.h"

namespace vela::core::any {

namespace type_tag {
template <class T>
struct Tag {
  static constexpr char value = 0;
};
}  // namespace type_tag

class TypeId {
 public:
  template <class T>
  static constexpr TypeId of() {
    return TypeId(&type_tag::Tag<T>::value);
  }
  friend constexpr bool operator==(TypeId, TypeId) = default;
  usize hash() const { return reinterpret_cast<usize>(tag_); }

 private:
  constexpr explicit TypeId(const void* tag) : tag_(tag) {}
  const void* tag_;
};

}  // namespace vela::core::any

namespace vela {
using core::any::TypeId;
}
