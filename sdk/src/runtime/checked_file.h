// The file under an OpenImageIO writer. Not every writer reports a short write (a full disk, a file
// size limit), so the file keeps the first failure's reason itself and checks the stream at the end.
#pragma once

#include <OpenImageIO/filesystem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace hostrt
{
class CheckedFile : public OIIO::Filesystem::IOFile
{
public:
  // Opens path for writing; Failure says why when it could not.
  static std::unique_ptr<CheckedFile> Open(const std::string& path)
  {
    FILE* stream = std::fopen(path.c_str(), "wb");
    auto file = std::unique_ptr<CheckedFile>(new CheckedFile(stream));
    if (!stream)
      file->_failure = std::strerror(errno);
    return file;
  }
  ~CheckedFile() override
  {
    if (_stream)
      std::fclose(_stream);
  }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  size_t write(const void* buf, size_t size) override { return Check(IOFile::write(buf, size), size); }
  size_t pwrite(const void* buf, size_t size, int64_t offset) override
  {
    return Check(IOFile::pwrite(buf, size, offset), size);
  }
  bool Opened() const { return _stream != nullptr; }
  // Flushes and closes the stream after the writer closed; false when any write failed, with the reason
  // in Failure.
  bool Finish()
  {
    if (_stream)
    {
      if ((std::fflush(_stream) != 0 || std::ferror(_stream) != 0) && _failure.empty())
        _failure = std::strerror(errno ? errno : EIO);
      if (std::fclose(_stream) != 0 && _failure.empty())
        _failure = std::strerror(errno);
      _stream = nullptr;
    }
    return _failure.empty();
  }
  const std::string& Failure() const { return _failure; }

private:
  explicit CheckedFile(FILE* stream) : IOFile(stream, Write), _stream(stream) {}
  size_t Check(size_t written, size_t size)
  {
    if (written != size && _failure.empty())
      _failure = std::strerror(errno ? errno : EIO);
    return written;
  }
  FILE* _stream;
  std::string _failure;
};
}  // namespace hostrt
