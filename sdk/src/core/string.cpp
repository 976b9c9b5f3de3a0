// Host strings and file names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "c4d_string.h"

Char* String::GetCStringCopy(STRINGENCODING) const
{
  // The encoding argument is ignored and the stored UTF-8 bytes are copied with their terminator,
  // so an empty string gives a one-byte buffer; null when the host allocator fails.
  Char* copy = static_cast<Char*>(NewMemClear(Int(_s.size() + 1)));
  if (copy)
    std::memcpy(copy, _s.c_str(), _s.size() + 1);
  return copy;
}

Int String::FindFirst(Char c, Int start) const
{
  // A start outside 0 to length - 1 gives -1, which is always the case for an empty string.
  if (start < 0 || start >= Int(_s.size()))
    return -1;
  const auto p = _s.find(c, size_t(start));
  return p == std::string::npos ? -1 : Int(p);
}

String String::SubStr(Int start, Int count) const
{
  // A count beyond the end is clipped by substr: "abc".SubStr(1, 10) gives "bc".
  if (start < 0 || count <= 0 || start >= Int(_s.size()))
    return String();
  return String(_s.substr(size_t(start), size_t(count)));
}

namespace
{
// Compares two texts ignoring case, with runs of digits compared by their value.
Int32 CompareNatural(const std::string& a, const std::string& b)
{
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
  {
    const unsigned char ca = (unsigned char)a[i], cb = (unsigned char)b[j];
    // When both sides are at a digit, the whole runs are compared as numbers instead of character
    // by character.
    if (std::isdigit(ca) && std::isdigit(cb))
    {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit((unsigned char)a[ie])) ++ie;
      while (je < b.size() && std::isdigit((unsigned char)b[je])) ++je;
      // Skip leading zeros, then the longer run is the larger number.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      // The longer run without leading zeros is the larger number: in "Scene 10" against "Scene
      // 2", the run "10" has two digits against one, so the result is 1.
      if (ie - is != je - js)
        return (ie - is) < (je - js) ? -1 : 1;
      // With runs of equal length, byte order matches numeric order.
      const int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0)
        return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    // Case is folded byte by byte with std::tolower.
    const int la = std::tolower(ca), lb = std::tolower(cb);
    if (la != lb)
      return la < lb ? -1 : 1;
    ++i;
    ++j;
  }
  // When one side still has text left it sorts later; "a01" and "a1" end together and compare
  // equal.
  if (i < a.size())
    return 1;
  if (j < b.size())
    return -1;
  return 0;
}

Int32 CompareNoCase(const std::string& a, const std::string& b)
{
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
  {
    const int la = std::tolower((unsigned char)a[i]), lb = std::tolower((unsigned char)b[i]);
    if (la != lb)
      return la < lb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" before "Abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

Int32 String::Compare(const String& other, STRINGCOMPARISON mode) const
{
  switch (mode)
  {
    case STRINGCOMPARISON::UNICODE_NUMBERS: return CompareNatural(_s, other._s);
    case STRINGCOMPARISON::UNICODE_LETTERS: return CompareNoCase(_s, other._s);
    case STRINGCOMPARISON::MEMORY: break;
  }
  const int c = _s.compare(other._s);
  // Collapsed to -1, 0 or 1, like the other modes.
  return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

String String::IntToString(Int64 v)
{
  return String(std::to_string(v));
}

String String::FloatToString(Float v)
{
  char buf[64];
  // %g keeps six significant digits: 0.1 gives "0.1", and 1234567.0 gives "1.23457e+06".
  std::snprintf(buf, sizeof(buf), "%g", v);
  return String(buf);
}

Filename Filename::GetDirectory() const
{
  // "/a/b.png" gives "/a"; a bare name with no folder gives an empty Filename.
  return Filename(String(std::filesystem::path(_path).parent_path().string()));
}

Filename Filename::GetFile() const
{
  return Filename(String(std::filesystem::path(_path).filename().string()));
}

String Filename::GetSuffix() const
{
  const std::string ext = std::filesystem::path(_path).extension().string();
  // extension() includes the dot, which is dropped: "a.tar.gz" gives "gz", and ".hidden" gives an
  // empty string.
  return String(ext.empty() ? ext : ext.substr(1));
}

Bool Filename::CheckSuffix(const String& suffix) const
{
  // Case is ignored and the suffix is given without its dot, so "PNG" matches a file ending in
  // ".png".
  return GetSuffix().Compare(suffix, STRINGCOMPARISON::UNICODE_LETTERS) == 0;
}

void Filename::SetSuffix(const String& suffix)
{
  std::filesystem::path p(_path);
  // replace_extension adds the dot itself and an empty suffix removes the extension: "img.jpg"
  // with "png" gives "img.png".
  p.replace_extension(suffix.GetStd());
  _path = p.string();
}

Filename Filename::operator+(const Filename& component) const
{
  // An empty side returns the other one unchanged, with no separator added.
  if (_path.empty())
    return component;
  if (component._path.empty())
    return *this;
  // One separator between the parts, whether or not either side brings its own.
  std::string left = _path;
  std::string right = component._path;
  // Trailing slashes are stripped down to a lone root and leading slashes are skipped on the
  // right, so "a/" + "/b" gives "a/b" and "/" + "b" gives "/b".
  while (left.size() > 1 && left.back() == '/')
    left.pop_back();
  size_t skip = 0;
  while (skip < right.size() && right[skip] == '/')
    ++skip;
  return Filename(String(left + (left == "/" ? "" : "/") + right.substr(skip)));
}
