#pragma once
// A small number per C++ type, handed out on first use: an index for per-type tables that a
// look-up by type can reach without a cast.
#include <cstddef>
#include <typeinfo>

namespace engine {

std::size_t next_type_slot();
/// The same for a type known only at run time (an object's most-derived type), from 0 up.
std::size_t runtime_type_slot(const std::type_info& type);

template <class T>
std::size_t type_slot() {
  static const std::size_t slot = next_type_slot();
  return slot;
}

}  // namespace engine
