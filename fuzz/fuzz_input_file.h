// A fuzz input as a file: the readers under test take paths, as the host's users give them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A file of this process in the temporary folder, rewritten with each input.
class FuzzInputFile
{
public:
  explicit FuzzInputFile(const std::string& suffix)
  {
    const char* dir = std::getenv("TMPDIR");
    _path = std::string(dir && *dir ? dir : "/tmp") + "/pantor_fuzz_" + std::to_string(getpid()) + suffix;
  }
  ~FuzzInputFile() { std::remove(_path.c_str()); }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Writes the input; false when the file cannot be written.
  bool Write(const uint8_t* data, size_t size)
  {
    FILE* f = std::fopen(_path.c_str(), "wb");
    if (!f)
      return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
  }
  const std::string& Path() const { return _path; }

private:
  std::string _path;
};
