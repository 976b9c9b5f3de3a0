// Replacing files whole: a unique temporary beside the target, synced and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host_files.h"

namespace
{
std::string SystemReason(int err)
{
  return std::strerror(err);
}

// The process's file-creation mask, read once (umask can only be read by setting it).
mode_t CreationMask()
{
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

// Syncs a file or folder by name; the errno on failure, 0 on success.
int SyncPath(const std::string& path, int flags)
{
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0)
    return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}
}  // namespace

namespace hostrt
{
FileReplacement::FileReplacement(std::string path) : _path(std::move(path))
{
  const std::filesystem::path target(_path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string extension = target.extension().string();
  std::string leaf = ".";
  leaf += target.stem().string();
  leaf += ".part-XXXXXX";
  leaf += extension;
  const std::string name = (folder / leaf).string();
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkstemps(pattern.data(), int(extension.size()));
  if (fd < 0)
  {
    _why = SystemReason(errno);
    return;
  }
  // mkstemps makes the file private; the finished file gets the permissions a plain create would give.
  (void)::fchmod(fd, 0666 & ~CreationMask());
  ::close(fd);
  _temp = pattern.data();
}

FileReplacement::~FileReplacement()
{
  if (!_committed && !_temp.empty())
    ::unlink(_temp.c_str());
}

bool FileReplacement::Ready(std::string* error) const
{
  if (!_temp.empty())
    return true;
  if (error)
    *error = "cannot write " + _path + ": " + _why;
  return false;
}

bool FileReplacement::Commit(std::string* error)
{
  if (!Ready(error))
    return false;
  auto fail = [&](int err) {
    ::unlink(_temp.c_str());
    _temp.clear();
    _why = SystemReason(err);
    if (error)
      *error = "cannot write " + _path + ": " + _why;
    return false;
  };
  if (const int err = SyncPath(_temp, O_RDONLY))
    return fail(err);
  if (::rename(_temp.c_str(), _path.c_str()) != 0)
    return fail(errno);
  _committed = true;
  // The rename itself is made durable by syncing the folder; a folder that cannot be synced still holds
  // the complete file.
  const std::filesystem::path target(_path);
  (void)SyncPath(target.has_parent_path() ? target.parent_path().string() : ".", O_RDONLY | O_DIRECTORY);
  return true;
}

bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error)
{
  FileReplacement file(path);
  if (!file.Ready(error))
    return false;
  const int fd = ::open(file.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0)
  {
    if (error)
      *error = "cannot write " + path + ": " + SystemReason(errno);
    return false;
  }
  size_t done = 0;
  while (done < content.size())
  {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      if (error)
        *error = "cannot write " + path + ": " + SystemReason(err);
      return false;
    }
    done += size_t(n);
  }
  if (::close(fd) != 0)
  {
    if (error)
      *error = "cannot write " + path + ": " + SystemReason(errno);
    return false;
  }
  return file.Commit(error);
}
}  // namespace hostrt
