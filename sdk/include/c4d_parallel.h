// Work spread over the host's worker threads: a parallel loop over a range of indices.
#pragma once

#include <type_traits>

#include "c4d_basictypes.h"

// The number of threads the host works with on the calling thread: the running render's thread count, else
// the machine's cores. At least 1.
Int32 GeGetCurrentThreadCount();

// Calls body(context, begin, end) for sub-ranges that together cover [0, count) exactly once, on up to
// GeGetCurrentThreadCount() threads (the caller's among them), and returns when all calls are done. The body
// runs on several threads at once: what it writes must be its own range's.
void GeParallelFor(Int32 count, void (*body)(void* context, Int32 begin, Int32 end), void* context);

// The same for a callable body(begin, end).
template <typename Body>
void ParallelFor(Int32 count, Body&& body)
{
  using Callable = std::remove_reference_t<Body>;
  GeParallelFor(
    count, [](void* context, Int32 begin, Int32 end) { (*static_cast<Callable*>(context))(begin, end); },
    const_cast<std::remove_const_t<Callable>*>(&body));
}
