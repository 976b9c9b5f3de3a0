// Host-side control of the worker threads that GeParallelFor uses.
#pragma once

#include "c4d_basictypes.h"

namespace hostrt
{
// While it lives, GeParallelFor and GeGetCurrentThreadCount on the constructing thread use threads worker
// threads (0: all cores); a render sets its own thread count this way. Scopes nest; the inner one counts.
class WorkerThreadScope
{
public:
  explicit WorkerThreadScope(Int32 threads);
  ~WorkerThreadScope();
  WorkerThreadScope(const WorkerThreadScope&) = delete;
  WorkerThreadScope& operator=(const WorkerThreadScope&) = delete;

private:
  Int32 _previous;
};
}  // namespace hostrt
