// Text on its way to a terminal, its controls escaped.
#include "host_terminal_text.h"

#include <cstdio>

#include "runtime/utf8.h"

namespace hostrt
{
namespace
{
// The customary one-letter escape of a C0 control, or 0.
char LetterOf(unsigned char c)
{
  switch (c)
  {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\v': return 'v';
    case '\f': return 'f';
    case '\r': return 'r';
    case 0x1B: return 'e';
    default: return 0;
  }
}

std::string Hex(const char* format, unsigned value)
{
  char buf[16];
  std::snprintf(buf, sizeof(buf), format, value);
  return buf;
}

// How many bytes at text[i] form a control: 1 for a C0 control, DEL or a lone byte 0x80 to 0x9F, 2 for a C1
// control in UTF-8 (U+0080 to U+009F); 0 for anything else.
size_t ControlAt(const std::string& text, size_t i)
{
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F)
    return 1;
  if (c == 0xC2 && Utf8SequenceAt(text, i) == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
    return 2;
  if (c >= 0x80 && c <= 0x9F)
  {
    // A continuation byte of a well-formed sequence that started before it is no control.
    for (size_t back = 1; back <= 3 && back <= i; ++back)
      if (const size_t n = Utf8SequenceAt(text, i - back); n > back)
        return 0;
    return 1;
  }
  return 0;
}

// The text with its controls escaped; a line end kept as it is when asked.
std::string Escaped(std::string_view view, bool keepLineEnds)
{
  const std::string text(view);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();)
  {
    const size_t n = keepLineEnds && text[i] == '\n' ? 0 : ControlAt(text, i);
    if (n == 0)
    {
      out += text[i++];
      continue;
    }
    for (size_t k = 0; k < n; ++k, ++i)
    {
      const auto c = static_cast<unsigned char>(text[i]);
      const char letter = LetterOf(c);
      out += letter ? std::string{'\\', letter} : Hex("\\x%02X", c);
    }
  }
  return out;
}
}  // namespace

std::string TerminalText(std::string_view text)
{
  return Escaped(text, false);
}

std::string TerminalLines(std::string_view text)
{
  return Escaped(text, true);
}

std::string TerminalJson(std::string_view view)
{
  const std::string text(view);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();)
  {
    // The line breaks and indents of the dump's layout stay; its strings hold no C0 control raw.
    const size_t n = static_cast<unsigned char>(text[i]) < 0x20 ? 0 : ControlAt(text, i);
    if (n == 0)
      out += text[i++];
    else
    {
      // A dump holds well-formed UTF-8, so what is left is DEL or a C1 control.
      out += Hex("\\u%04x", n == 2 ? static_cast<unsigned char>(text[i + 1]) : static_cast<unsigned char>(text[i]));
      i += n;
    }
  }
  return out;
}
}  // namespace hostrt
