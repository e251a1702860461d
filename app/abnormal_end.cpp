#include "abnormal_end.h"

// The standard library's default terminate handler, replaced: the one it
// brings prints the exception's demangled name to standard error, and with
// the demangler and a printf is the larger part of a program that links the
// C++ runtime statically. Nothing calls it once the entry has set its own
// handler; it is defined so that the library's default does not come along.
// The names are the library's own, which is the point.
namespace __gnu_cxx {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
void __verbose_terminate_handler() {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    hidtally::endAbnormally();
}
}  // namespace __gnu_cxx
