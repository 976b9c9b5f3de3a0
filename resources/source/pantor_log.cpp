#include "pantor_log.h"

#include <cstdarg>
#include <cstdio>

#include "c4d_general.h"

namespace
{
// Size of each of the two text buffers of one log call, terminating zero included.
constexpr int kLogBufferSize = 1024;
}  // namespace

void PluginLog(const char* format, ...)
{
  // Put the caller's format behind the prefix; its placeholders stay placeholders.
  char prefixed[kLogBufferSize];
  std::snprintf(prefixed, sizeof prefixed, "--- Pantor360Cam: %s", format ? format : "");

  // Format the arguments; longer text is cut so that at most 1023 characters remain.
  char text[kLogBufferSize] = {};
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, prefixed, args);
#pragma GCC diagnostic pop
  va_end(args);
  text[kLogBufferSize - 1] = '\0';  // also after a formatter error: keep what it wrote

  GePrint(String(text));
}
