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
}  // namespace pantorhost
