// TRY(expression): the value of a Result, or, when it holds an error, a return of that error from the
// calling function.
//
//   std::string text = TRY(readSmallFile(path, kMaxBytes));
//   TRY(writeAll(fd, text));  // a Result<void>: nothing to take
//
// Why a macro: propagating an error by hand takes a named Result, a test and a return, and then every use
// of the value goes through `*` or `->`; a few hundred such pairs hid the lines that do the work. A
// function cannot return from its caller, so the early return has to be a macro, and taking the value in
// the same expression needs a statement expression, a GNU extension that g++ and clang, the only compilers
// this code builds with, both have. `__extension__` keeps -Wpedantic quiet for this one use; it stays on
// for the rest of the code.
//
// Where not to use it: where the error gets context added ("cannot read the key: " + ...), where a failure
// is handled rather than passed on, and nested in another TRY's argument (the inner one would shadow the
// outer's variable). The enclosing function must return a Result (any T): the error converts to it.
#pragma once

#include <utility>

#include "base/result.h"

namespace halvex::detail {

template <class T>
T takeValue(Result<T>&& result) {
  return std::move(result).value();
}
inline void takeValue(Result<void>&& /*result*/) {}

}  // namespace halvex::detail

#define TRY(expression)                                  \
  __extension__({                                        \
    auto try_result_ = (expression);                     \
    if (!try_result_) return try_result_.error();        \
    ::halvex::detail::takeValue(std::move(try_result_)); \
  })
