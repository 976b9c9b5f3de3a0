// Numbers written on the command line.
#include "numbers.h"

#include <cmath>
#include <stdexcept>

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
  return ParseWhole(s, out, [](const std::string& t, size_t* used) { return std::stod(t, used); }) &&
         std::isfinite(*out);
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

bool ParseImageSize(const std::string& s, Int32* w, Int32* h)
{
  const size_t x = s.find('x');
  long long a = 0, b = 0;
  if (x == std::string::npos || !ParseInt(s.substr(0, x), &a) || !ParseInt(s.substr(x + 1), &b))
    return false;
  if (a <= 0 || b <= 0 || a > 65536 || b > 65536)
    return false;
  *w = Int32(a);
  *h = Int32(b);
  return true;
}

}  // namespace pantorhost
