// A fuzz input as a file: the readers under test take paths, as the host's users give them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The folder of the fuzzers' files: $TMPDIR, else /tmp.
inline std::string FuzzTempDir()
{
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// Writes bytes as the whole file at path; false when it cannot be written.
inline bool WriteFuzzFile(const std::string& path, const void* data, size_t size)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// A file of this process in the temporary folder, rewritten with each input.
class FuzzInputFile
{
public:
  explicit FuzzInputFile(const std::string& suffix)
    : _path(FuzzTempDir() + "/pantor_fuzz_" + std::to_string(getpid()) + suffix)
  {
  }
  ~FuzzInputFile() { std::remove(_path.c_str()); }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Writes the input; false when the file cannot be written.
  bool Write(const uint8_t* data, size_t size) { return WriteFuzzFile(_path, data, size); }
  const std::string& Path() const { return _path; }

private:
  std::string _path;
};
