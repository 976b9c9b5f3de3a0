// pantorhost's edit parsers: --set NODE.ID=VALUE and --press NODE.ID, any text.
#include <cstdint>
#include <string>

#include "edits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  pantorhost::Edit edit;
  // A text is parsed, or refused with a reason.
  if (!pantorhost::ParseSet(text, &edit, &why) && why.empty())
    __builtin_trap();
  why.clear();
  pantorhost::Edit press;
  if (!pantorhost::ParsePress(text, &press, &why) && why.empty())
    __builtin_trap();
  return 0;
}
