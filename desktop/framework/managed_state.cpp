/*
 * Makes a type's mangled name readable, falling back to the mangled one on failure.
 */
#include "desktop/framework/managed_state.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tovlane::desktop {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status != 0 || readable == nullptr) return type.name();
  std::string name(readable);
  // The demangler allocates this buffer with malloc, so it needs free.
  std::free(readable);
  return name;
}

}  // namespace tovlane::desktop
