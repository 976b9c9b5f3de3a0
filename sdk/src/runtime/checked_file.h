// The file under an OpenImageIO writer. Not every writer reports a short write (a full disk, a file
// size limit), so the file keeps the first failure's reason itself and checks the stream at the end.
#pragma once

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host_files.h"
#include "host_render.h"

namespace hostrt
{
class CheckedFile : public OIIO::Filesystem::IOFile
{
public:
  // Opens path for writing; Failure says why when it could not. Opening a FIFO waits for its reader, again
  // after a signal unless a render interruption is pending.
  static std::unique_ptr<CheckedFile> Open(const std::string& path)
  {
    FILE* stream = nullptr;
    do
      stream = std::fopen(path.c_str(), "wb");
    while (!stream && errno == EINTR && RenderInterruption() == 0);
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

// An image file written whole or not at all: OpenImageIO's writer for the path's suffix, writing into a
// FileReplacement's temporary through a CheckedFile (a writer that cannot write through it writes the
// temporary itself). Finish closes the writer, checks every write and renames the file into place; a writer
// given up before Finish leaves the target as it was.
class ImageFileWriter
{
public:
  enum class Failed
  {
    None,
    NoWriter,  // no writer takes the path's suffix
    File,      // the temporary could not be made, opened or written
  };

  explicit ImageFileWriter(const std::string& path) : _path(path), _file(path) {}

  // Opens the writer on the temporary; false with a one-line reason and what failed.
  bool Open(const OIIO::ImageSpec& spec, std::string* error)
  {
    if (!_file.Ready(error))
      return Fail(Failed::File, nullptr, "");
    _checked = CheckedFile::Open(_file.WritePath());
    if (!_checked->Opened())
      return Fail(Failed::File, error, _checked->Failure());
    _out = OIIO::ImageOutput::create(_path);
    if (!_out)
      return Fail(Failed::NoWriter, error, OIIO::geterror());
    _proxied = _out->supports("ioproxy") && _out->set_ioproxy(_checked.get());
    if (!_proxied && !_checked->Finish())
      return Fail(Failed::File, error, _checked->Failure());
    if (!_out->open(_file.WritePath(), spec))
      return Fail(Failed::File, error, _out->geterror());
    return true;
  }
  OIIO::ImageOutput& Output() { return *_out; }
  // The writer's own reason for a write that failed, as a one-line reason.
  bool WriteFailed(std::string* error) { return Fail(Failed::File, error, _out->geterror()); }

  // Closes the writer, checks every write and renames the file into place; false with a one-line reason.
  bool Finish(std::string* error)
  {
    if (!_out->close())
      return Fail(Failed::File, error, _out->geterror());
    if (_proxied && !_checked->Finish())
      return Fail(Failed::File, error, _checked->Failure());
    if (!_file.Commit(error))
      return Fail(Failed::File, nullptr, "");
    return true;
  }
  Failed Failure() const { return _failed; }

private:
  bool Fail(Failed what, std::string* error, const std::string& why)
  {
    _failed = what;
    if (!error)
      return false;
    // A file that a render's interruption broke off says so, as the render does.
    if (const int signal = RenderInterruption(); signal != 0 && what == Failed::File)
      *error = InterruptionText(signal);
    else
      *error = "cannot write " + _path + ": " + why;
    return false;
  }

  std::string _path;
  FileReplacement _file;
  // Declared after the file they write, so the writer closes first, then the stream, then the temporary goes.
  std::unique_ptr<CheckedFile> _checked;
  std::unique_ptr<OIIO::ImageOutput> _out;
  bool _proxied = false;
  Failed _failed = Failed::None;
};
}  // namespace hostrt
