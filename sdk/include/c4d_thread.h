// A thread the host runs work on, as that work sees it: long work asks it now and then whether the host wants
// the work to stop, and returns early when it does.
#pragma once

#include "c4d_basictypes.h"

class BaseThread
{
public:
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;

  // True once the host has asked the work on this thread to stop (the render it belongs to is being
  // interrupted). Cheap enough to ask once per row; safe from any thread.
  Bool TestBreak() { return _asked && _asked(); }

private:
  // The host's question: whether its work is to stop; null for never.
  explicit BaseThread(Bool (*asked)()) : _asked(asked) {}

  Bool (*_asked)();

  friend struct HostAccess;
};
