// Numbers written on the command line.
#include "numbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "host_render.h"

namespace pantorhost
{
namespace
{
// The whole text as one number read by parse (std::stoll, std::stod); false for anything else.
template <typename T, typename Parse>
bool ParseWhole(const std::string& s, T* out, Parse parse)
{
  if (s.empty())
    return false;
  size_t used = 0;
  try
  {
    *out = parse(s, &used);
  }
  catch (const std::exception&)
  {
    return false;
  }
  return used == s.size();
}
}  // namespace

bool ParseInt(const std::string& s, long long* out)
{
  return ParseWhole(s, out, [](const std::string& t, size_t* used) { return std::stoll(t, used); });
}

bool ParseFloat(const std::string& s, double* out)
{
  // The whole text as one finite number. strtod's range error is taken only for a value too large: one
  // too small for a normal double is still the number it gives (a subnormal, or zero).
  if (s.empty())
    return false;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(value))
    return false;
  *out = value;
  return true;
}

bool ParseTime(const std::string& s, BaseTime* out)
{
  const size_t slash = s.find('/');
  double n = 0.0, d = 0.0;
  if (slash == std::string::npos || !ParseFloat(s.substr(0, slash), &n) || !ParseFloat(s.substr(slash + 1), &d) ||
      !(d > 0.0))
    return false;
  *out = BaseTime(n, d);
  return true;
}

namespace
{
constexpr size_t kShownLength = 40;
}  // namespace

std::string Shown(const std::string& input)
{
  if (input.size() <= kShownLength)
    return input;
  return input.substr(0, kShownLength) + "... (" + std::to_string(input.size()) + " characters)";
}

std::string ShownNumbers(const std::string& message)
{
  std::string out;
  for (size_t at = 0; at < message.size();)
  {
    size_t end = at;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])))
      ++end;
    if (end == at)
      out += message[at++];
    else
    {
      out += end - at > kShownLength ? message.substr(at, kShownLength) + "... (" + std::to_string(end - at) + " digits)"
                                     : message.substr(at, end - at);
      at = end;
    }
  }
  return out;
}

bool ParseImageSize(const std::string& s, Int32* w, Int32* h)
{
  const size_t x = s.find('x');
  long long a = 0, b = 0;
  if (x == std::string::npos || !ParseInt(s.substr(0, x), &a) || !ParseInt(s.substr(x + 1), &b))
    return false;
  if (a <= 0 || b <= 0 || a > hostrt::kLargestImageSide || b > hostrt::kLargestImageSide)
    return false;
  *w = Int32(a);
  *h = Int32(b);
  return true;
}

}  // namespace pantorhost
