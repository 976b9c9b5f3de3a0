// Well-formed UTF-8, as the scene files and cairo take it.
#pragma once

#include <cstddef>
#include <string>

namespace hostrt
{
// The length of the well-formed UTF-8 sequence that starts text[i] (no overlong forms, no surrogates, nothing
// beyond U+10FFFF); 0 when none starts there.
inline size_t Utf8SequenceAt(const std::string& text, size_t i)
{
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const unsigned char c = s[i];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c < 0x80)
    length = 1;
  else if (c >= 0xC2 && c <= 0xDF)
    length = 2;
  else if (c >= 0xE0 && c <= 0xEF)
  {
    length = 3;
    low = c == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = c == 0xED ? 0x9F : 0xBF;  // no surrogates
  }
  else if (c >= 0xF0 && c <= 0xF4)
  {
    length = 4;
    low = c == 0xF0 ? 0x90 : 0x80;   // no overlong forms
    high = c == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
  }
  if (length == 0 || n - i < length)
    return 0;
  for (size_t k = 1; k < length; ++k)
    if (k == 1 ? s[i + 1] < low || s[i + 1] > high : s[i + k] < 0x80 || s[i + k] > 0xBF)
      return 0;
  return length;
}
}  // namespace hostrt
