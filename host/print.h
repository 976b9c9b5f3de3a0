// What pantorhost prints: a format of the program's own with printf's conversions, and its values. Each text
// value leaves with every control escaped, its line breaks too (hostrt::TerminalText), so that a name, a
// path or a reason stays on its line; the format's own line ends stay. The streams behind stdout and stderr
// escape whatever else reaches them (standard_output.h).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "host_terminal_text.h"

namespace pantorhost
{
namespace print_detail
{
inline std::string Shown(const std::string& text)
{
  return hostrt::TerminalText(text);
}
inline std::string Shown(std::string_view text)
{
  return hostrt::TerminalText(text);
}
inline std::string Shown(const char* text)
{
  return hostrt::TerminalText(text ? text : "");
}
template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
T Shown(T value)
{
  return value;
}

inline const char* Passed(const std::string& text)
{
  return text.c_str();
}
template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
T Passed(T value)
{
  return value;
}

void WriteFormatted(std::FILE* stream, const char* format, ...);
}  // namespace print_detail

// Prints on stream (stdout or stderr) the format with its values, each text value escaped.
template <typename... Values>
void PrintTo(std::FILE* stream, const char* format, const Values&... values)
{
  const std::tuple shown{print_detail::Shown(values)...};
  std::apply([&](const auto&... v) { print_detail::WriteFormatted(stream, format, print_detail::Passed(v)...); },
             shown);
}

template <typename... Values>
void Print(const char* format, const Values&... values)
{
  PrintTo(stdout, format, values...);
}

// Prints on standard output a block of several lines as it stands (a JSON document): its line ends kept, every
// other control escaped by the stream.
inline void PrintBlock(const std::string& text)
{
  std::fputs(text.c_str(), stdout);
}

template <typename... Values>
void PrintError(const char* format, const Values&... values)
{
  PrintTo(stderr, format, values...);
}
}  // namespace pantorhost
