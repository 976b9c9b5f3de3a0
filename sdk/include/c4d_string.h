// Host strings (UTF-8) and file names.
#pragma once

#include <string>
#include <string_view>

#include "c4d_basictypes.h"

enum class STRINGENCODING : Int32
{
  XBIT = 0,  // 8-bit characters in the host's system encoding (UTF-8 here)
  UTF8 = 1,
};

enum class STRINGCOMPARISON : Int32
{
  MEMORY = 0,             // byte order
  UNICODE_LETTERS = 1,    // case-insensitive
  UNICODE_NUMBERS = 2,    // case-insensitive, runs of digits compared by value ("Scene 2" < "Scene 10")
};

class String
{
public:
  String() = default;
  String(const char* utf8) : _s(utf8 ? utf8 : "") {}
  String(std::string s) : _s(std::move(s)) {}
  String(std::string_view s) : _s(s) {}

  // Length in bytes of the UTF-8 text.
  Int GetLength() const { return Int(_s.size()); }
  Bool IsPopulated() const { return !_s.empty(); }
  Bool IsEmpty() const { return _s.empty(); }

  // A NUL-terminated copy owned by the caller, freed with DeleteMem; null when out of memory.
  Char* GetCStringCopy(STRINGENCODING encoding = STRINGENCODING::XBIT) const;

  // Finds c from position start; returns the position or -1.
  Int FindFirst(Char c, Int start = 0) const;
  String SubStr(Int start, Int count) const;
  String Left(Int count) const { return SubStr(0, count); }

  // Negative, zero or positive as this sorts before, with or after other.
  Int32 Compare(const String& other, STRINGCOMPARISON mode = STRINGCOMPARISON::MEMORY) const;
  Bool IsEqual(const String& other) const { return _s == other._s; }

  String operator+(const String& o) const { return String(_s + o._s); }
  String& operator+=(const String& o) { _s += o._s; return *this; }
  bool operator==(const String& o) const { return _s == o._s; }
  bool operator!=(const String& o) const { return _s != o._s; }
  bool operator<(const String& o) const { return _s < o._s; }

  static String IntToString(Int64 v);
  static String FloatToString(Float v);

  const std::string& GetStd() const { return _s; }

private:
  std::string _s;
};

namespace maxon
{
using String = ::String;
}

class Filename
{
public:
  Filename() = default;
  Filename(const String& path) : _path(path.GetStd()) {}
  Filename(const char* path) : _path(path ? path : "") {}

  Bool IsPopulated() const { return !_path.empty(); }
  String GetString() const { return String(_path); }
  void SetString(const String& s) { _path = s.GetStd(); }

  // The folder part and the last component.
  Filename GetDirectory() const;
  Filename GetFile() const;
  String GetFileString() const { return GetFile().GetString(); }
  // The suffix without the dot ("png"), empty when there is none.
  String GetSuffix() const;
  Bool CheckSuffix(const String& suffix) const;
  void SetSuffix(const String& suffix);

  // Joins a path component with one separator between them.
  Filename operator+(const Filename& component) const;
  Filename& operator+=(const Filename& component) { return *this = *this + component; }
  bool operator==(const Filename& o) const { return _path == o._path; }
  bool operator!=(const Filename& o) const { return _path != o._path; }
  bool operator<(const Filename& o) const { return _path < o._path; }

  const std::string& GetStd() const { return _path; }

private:
  std::string _path;
};

// Memory of the host allocator, for blocks the host or a plug-in frees again.
void* NewMemClear(Int size);
void DeleteMem(void* p);
template <typename T>
void DeleteMem(T*& p)
{
  DeleteMem(static_cast<void*>(p));
  p = nullptr;
}
