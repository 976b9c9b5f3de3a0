// Object allocation through the host allocator: zero-filled storage, then construction.
#pragma once

#include <new>
#include <utility>

#include "c4d_string.h"

template <typename T, typename... Args>
T* NewObjClear(Args&&... args)
{
  void* mem = NewMemClear(Int(sizeof(T)));
  if (!mem)
    return nullptr;
  return new (mem) T(std::forward<Args>(args)...);
}

template <typename T>
void DeleteObj(T*& p)
{
  if (p)
  {
    p->~T();
    DeleteMem(static_cast<void*>(p));
  }
  p = nullptr;
}

