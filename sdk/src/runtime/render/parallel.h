// The render's worker threads: ranges of rows handed to oneTBB.
#pragma once

#include "c4d_basictypes.h"

namespace hostrt
{
// Calls body(context, begin, end) for sub-ranges that together cover [0, count) exactly once, on up to threads
// threads (0: all cores), and returns when all are done.
//
// Kept in its own file so that a ThreadSanitizer build can compile the oneTBB scheduler code apart from
// the render's own code (see sdk/CMakeLists.txt): the scheduler's hand-over happens inside the
// uninstrumented library, where the sanitizer cannot see it. The body is a plain function so that no
// instrumented code reads the caller's memory before the body's own synchronisation.
void ParallelRanges(Int32 count, Int32 threads, void (*body)(void* context, Int32 begin, Int32 end), void* context);
}  // namespace hostrt
