// Replacing files whole: a unique temporary beside the target, checked, synced and renamed over it; a
// device or FIFO written into directly; temporaries a signal handler can find and remove.
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "host_files.h"

namespace
{
namespace fs = std::filesystem;

// The temporaries being written, where a signal handler can reach them without a lock or an allocation:
// the folder's descriptor and the name in it. More writers at once than slots only lose that clean-up.
struct TemporarySlot
{
  std::atomic<bool> taken{false};
  std::atomic<bool> live{false};
  std::atomic<int> folder{-1};
  char name[NAME_MAX + 1] = {};
};
constexpr int kTemporarySlots = 64;
TemporarySlot g_temporaries[kTemporarySlots];
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the temporaries must be readable in a signal handler");

int TakeSlot()
{
  for (int i = 0; i < kTemporarySlots; ++i)
  {
    bool expected = false;
    if (g_temporaries[i].taken.compare_exchange_strong(expected, true))
      return i;
  }
  return -1;
}

// The temporary in the slot is there (true) or gone or not yet made (false).
void MarkLive(int slot, int folder, const std::string& name, bool live)
{
  if (slot < 0)
    return;
  TemporarySlot& s = g_temporaries[slot];
  if (live)
  {
    std::memcpy(s.name, name.c_str(), name.size() + 1);
    s.folder.store(folder);
  }
  s.live.store(live);
}

// The name a link leads to, followed link by link; a dangling link leads to the file it would make. 0, or
// the errno of a link that cannot be read or of a loop.
int FollowLinks(std::string* path)
{
  for (int hop = 0; hop < 40; ++hop)
  {
    struct stat st = {};
    if (::lstat(path->c_str(), &st) != 0)
      return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode))
      return 0;
    std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : 0) + PATH_MAX);
    const ssize_t n = ::readlink(path->c_str(), text.data(), text.size());
    if (n < 0)
      return errno;
    if (size_t(n) >= text.size())
      return ENAMETOOLONG;
    const std::string target(text.data(), size_t(n));
    if (target.empty())
      return ENOENT;
    *path = target.front() == '/' ? target : (fs::path(*path).parent_path() / target).string();
  }
  return ELOOP;
}

// ".<stem>.part-XXXXXX<extension>" within the longest name a folder takes: the stem is cut (never inside
// a UTF-8 character) and an extension too long to leave any room is dropped.
std::string TemporaryPattern(const std::string& leaf, std::string* extension)
{
  const fs::path name(leaf);
  std::string stem = name.stem().string();
  *extension = name.extension().string();
  const std::string part = ".part-XXXXXX";
  if (1 + part.size() + extension->size() > NAME_MAX)
    extension->clear();
  const size_t room = NAME_MAX - 1 - part.size() - extension->size();
  if (stem.size() > room)
  {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
      --cut;
    stem.resize(cut);
  }
  return "." + stem + part + *extension;
}

void FillRandom(std::string* pattern, size_t at)
{
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (size_t i = 0; i < 6; ++i)
    (*pattern)[at + i] = kLetters[random() % (sizeof(kLetters) - 1)];
}

}  // namespace

namespace hostrt
{
int WriteAll(int fd, const void* data, size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno : EIO;
    bytes += n;
    size -= size_t(n);
  }
  return 0;
}

FileReplacement::FileReplacement(std::string path) : _path(std::move(path))
{
  // What the name leads to decides how it is written.
  struct stat st = {};
  if (::stat(_path.c_str(), &st) == 0)
  {
    if (S_ISDIR(st.st_mode))
    {
      _errno = EISDIR;
      return;
    }
    if (!S_ISREG(st.st_mode))
    {
      // A device, FIFO or socket stays what it is; the content goes into it.
      _direct = true;
      _temp = _path;
      return;
    }
  }
  else if (errno != ENOENT)
  {
    _errno = errno;
    return;
  }
  std::string target = _path;
  if (const int err = FollowLinks(&target))
  {
    _errno = err;
    return;
  }
  const fs::path resolved(target);
  _targetLeaf = resolved.filename().string();
  if (_targetLeaf.empty() || _targetLeaf == "." || _targetLeaf == "..")
  {
    _errno = EISDIR;
    return;
  }
  const fs::path folder = resolved.has_parent_path() ? resolved.parent_path() : fs::path(".");
  _folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (_folder < 0)
  {
    _errno = errno;
    return;
  }

  std::string extension;
  std::string leaf = TemporaryPattern(_targetLeaf, &extension);
  const size_t randomAt = leaf.size() - extension.size() - 6;
  _slot = TakeSlot();
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    FillRandom(&leaf, randomAt);
    // Known to the signal handler before it exists, so that no moment leaves it behind.
    MarkLive(_slot, _folder, leaf, true);
    // Created with the permissions a plain create gives (the process's mask applies).
    _fd = ::openat(_folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (_fd >= 0)
    {
      _tempLeaf = leaf;
      _temp = (folder / leaf).string();
      return;
    }
    const int err = errno;
    MarkLive(_slot, _folder, leaf, false);
    if (err != EEXIST)
    {
      _errno = err;
      return;
    }
  }
  _errno = EEXIST;
}

FileReplacement::~FileReplacement()
{
  if (_fd >= 0)
    ::close(_fd);
  if (!_committed && !_direct && !_tempLeaf.empty())
    ::unlinkat(_folder, _tempLeaf.c_str(), 0);
  if (_slot >= 0)
  {
    MarkLive(_slot, _folder, "", false);
    g_temporaries[_slot].taken.store(false);
  }
  if (_folder >= 0)
    ::close(_folder);
}

std::string FileReplacement::Reason() const
{
  return "cannot write " + _path + ": " + std::strerror(_errno);
}

bool FileReplacement::Ready(std::string* error) const
{
  if (!_temp.empty() && _errno == 0)
    return true;
  if (error)
    *error = Reason();
  return false;
}

bool FileReplacement::Fail(int err)
{
  if (_errno == 0)
    _errno = err;
  return false;
}

bool FileReplacement::Write(const void* data, size_t size)
{
  if (_temp.empty() || _errno != 0)
    return false;
  if (_fd < 0)
  {
    // Only a target written directly is opened here; the temporary is open from the start.
    _fd = ::open(_temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (_fd < 0)
      return Fail(errno);
  }
  if (const int err = WriteAll(_fd, data, size))
    return Fail(err);
  return true;
}

bool FileReplacement::Commit(std::string* error)
{
  auto fail = [&](int err) {
    Fail(err);
    if (!_direct && !_tempLeaf.empty())
    {
      ::unlinkat(_folder, _tempLeaf.c_str(), 0);
      MarkLive(_slot, _folder, "", false);
      _tempLeaf.clear();
    }
    _temp.clear();
    if (error)
      *error = Reason();
    return false;
  };
  if (_committed)
    return true;
  if (_temp.empty() || _errno != 0)
    return fail(_errno ? _errno : EIO);
  if (!_direct)
  {
    // The content reaches the disk before its name does.
    if (::fsync(_fd) != 0)
      return fail(errno);
  }
  if (_fd >= 0)
  {
    const int closed = ::close(_fd);
    _fd = -1;
    if (closed != 0 && errno != EINTR)
      return fail(errno);
  }
  if (_direct)
  {
    _committed = true;
    return true;
  }
  if (::renameat(_folder, _tempLeaf.c_str(), _folder, _targetLeaf.c_str()) != 0)
    return fail(errno);
  _committed = true;
  MarkLive(_slot, _folder, "", false);
  // The rename itself is made durable by syncing the folder; a folder that cannot be synced still holds
  // the complete file.
  const int folder = ::openat(_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0)
  {
    (void)::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error)
{
  FileReplacement file(path);
  if (!file.Ready(error))
    return false;
  // An empty content still opens a target written directly; a failed write fails the commit.
  (void)file.Write(content.data(), content.size());
  return file.Commit(error);
}

bool WriteSurfacePng(cairo_surface_t* surface, const std::string& path, std::string* error)
{
  FileReplacement file(path);
  if (!file.Ready(error))
    return false;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
    surface,
    [](void* closure, const unsigned char* data, unsigned int length) {
      return static_cast<FileReplacement*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                           : CAIRO_STATUS_WRITE_ERROR;
    },
    &file);
  // A write that failed has the system's reason; anything else is cairo's.
  if (status != CAIRO_STATUS_SUCCESS && file.Ready(nullptr))
  {
    if (error)
      *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return file.Commit(error);
}

void RemoveTemporaries()
{
  for (TemporarySlot& s : g_temporaries)
    if (s.live.load())
      ::unlinkat(s.folder.load(), s.name, 0);
}
}  // namespace hostrt
