// Replacing files whole: a unique temporary beside the target, checked, synced, given the target's
// permissions and owner, and renamed over it, alone or together with the other files of a command; a device
// or FIFO written into directly; temporaries a signal handler can find and remove.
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
#include "host_render.h"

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

// The folder as a reason names it: absolute, without a trailing separator.
std::string FolderName(const fs::path& folder)
{
  std::error_code ec;
  std::string name = fs::absolute(folder, ec).lexically_normal().string();
  if (ec)
    name = folder.string();
  while (name.size() > 1 && name.back() == '/')
    name.pop_back();
  return name;
}

// The permission bits of a file that replaces one of `mode` (set-ID and sticky bits are not carried over to
// new content). Kept as they are when the owner and group are kept; otherwise no one gets more than before:
// a new group no more than everyone else had and the old group, now among everyone else, no more than it
// had; a new owner (the writer) no more than the writer could do with the old file, and the old owner, now
// in the group or among everyone else, no more than it had.
mode_t KeptMode(mode_t mode, bool ownerKept, bool groupKept, mode_t writerRights)
{
  mode_t user = (mode >> 6) & 7, group = (mode >> 3) & 7, other = mode & 7;
  if (!groupKept)
  {
    const mode_t oldGroup = group;
    group &= other;
    other &= oldGroup;
  }
  if (!ownerKept)
  {
    const mode_t oldUser = user;
    user &= writerRights;
    group &= oldUser;
    other &= oldUser;
  }
  return (user << 6) | (group << 3) | other;
}

// What the process may do with the file (read, write, run) as permission bits of one class.
mode_t WriterRights(int folder, const char* leaf)
{
  mode_t rights = 0;
  for (const auto& [bit, how] : {std::pair{mode_t(4), R_OK}, std::pair{mode_t(2), W_OK}, std::pair{mode_t(1), X_OK}})
    if (::faccessat(folder, leaf, how, AT_EACCESS) == 0)
      rights |= bit;
  return rights;
}

// Lets go of a temporary: removes it (when asked and there is one), frees its slot and closes its folder.
void ReleaseTemporary(int folder, int slot, const std::string& leaf, bool remove)
{
  if (remove && !leaf.empty())
    ::unlinkat(folder, leaf.c_str(), 0);
  if (slot >= 0)
  {
    MarkLive(slot, folder, "", false);
    g_temporaries[slot].taken.store(false);
  }
  if (folder >= 0)
    ::close(folder);
}

// The open set that takes the files committed on this thread; null when none is open.
thread_local hostrt::ReplacementSet* t_openSet = nullptr;

}  // namespace

namespace hostrt
{
int WriteAll(int fd, const void* data, size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR && RenderInterruption() == 0)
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
    if (S_ISSOCK(st.st_mode))
    {
      // A socket cannot be opened as a file (the system says ENXIO, which names no socket).
      _errno = ENXIO;
      _note = "it is a socket";
      return;
    }
    if (!S_ISREG(st.st_mode))
    {
      // A device or FIFO stays what it is; the content goes into it.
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
  const bool replacing = S_ISREG(st.st_mode);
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
      struct stat made = {};
      _created = ::fstat(_fd, &made) == 0 ? made.st_mode & 0777 : 0600;
      // Until it has the replaced file's permissions, the content is its writer's alone.
      if (replacing && ::fchmod(_fd, _created & 0700) != 0)
        _errno = errno;
      return;
    }
    const int err = errno;
    MarkLive(_slot, _folder, leaf, false);
    if (err == EACCES || err == EPERM || err == EROFS)
    {
      // The file may well be writable; what the replacement needs is its folder.
      _errno = err;
      _note = "the folder " + FolderName(folder) + " is not writable";
      return;
    }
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
  ReleaseTemporary(_folder, _slot, _tempLeaf, !_committed && !_direct);
}

std::string FileReplacement::Reason() const
{
  // A write that a render's interruption broke off says so, as the render does.
  if (_errno == EINTR)
    if (const int signal = RenderInterruption())
      return InterruptionText(signal);
  return "cannot write " + _path + ": " + (_note.empty() ? "" : _note + ": ") + std::strerror(_errno);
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
  // Only a target written directly is opened here; the temporary is open from the start. Opening a FIFO
  // waits for its reader, again after a signal unless a render interruption is pending.
  while (_fd < 0)
  {
    _fd = ::open(_temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (_fd < 0 && (errno != EINTR || RenderInterruption() != 0))
      return Fail(errno);
  }
  if (const int err = WriteAll(_fd, data, size))
    return Fail(err);
  return true;
}

// Gives the temporary the replaced file's owner, group and permissions (a new file's permissions as made),
// syncs and closes it; false with the first failure recorded.
bool FileReplacement::Prepare()
{
  struct stat old = {};
  if (::fstatat(_folder, _targetLeaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
  {
    // The owner and group where the process may set them; a process that may not (EPERM, or ids the file
    // system does not know) keeps what it can, and the permissions then narrow.
    if (::fchown(_fd, old.st_uid, old.st_gid) != 0)
    {
      if (errno != EPERM && errno != EINVAL)
        return Fail(errno);
      if (::fchown(_fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM && errno != EINVAL)
        return Fail(errno);
    }
    struct stat now = {};
    if (::fstat(_fd, &now) != 0)
      return Fail(errno);
    const bool ownerKept = now.st_uid == old.st_uid;
    const mode_t rights = ownerKept ? 0 : WriterRights(_folder, _targetLeaf.c_str());
    if (::fchmod(_fd, KeptMode(old.st_mode, ownerKept, now.st_gid == old.st_gid, rights)) != 0)
      return Fail(errno);
  }
  else if (::fchmod(_fd, _created) != 0)
    return Fail(errno);
  // The content reaches the disk before its name does.
  if (::fsync(_fd) != 0)
    return Fail(errno);
  const int closed = ::close(_fd);
  _fd = -1;
  if (closed != 0 && errno != EINTR)
    return Fail(errno);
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
  if (_direct)
  {
    if (_fd >= 0)
    {
      const int closed = ::close(_fd);
      _fd = -1;
      if (closed != 0 && errno != EINTR)
        return fail(errno);
    }
    _committed = true;
    return true;
  }
  if (!Prepare())
    return fail(_errno);
  _committed = true;
  ReplacementSet::File file{_path, _tempLeaf, _targetLeaf, _folder, _slot};
  // The temporary now belongs to the file's set, or to this call until it is renamed.
  _folder = -1;
  _slot = -1;
  _tempLeaf.clear();
  if (t_openSet)
  {
    t_openSet->_files.push_back(std::move(file));
    return true;
  }
  ReplacementSet alone;
  alone._files.push_back(std::move(file));
  return alone.Commit(error);
}

ReplacementSet::ReplacementSet() : _outer(t_openSet)
{
  t_openSet = this;
}

ReplacementSet::~ReplacementSet()
{
  Discard();
  t_openSet = _outer;
}

void ReplacementSet::Discard()
{
  for (File& file : _files)
    ReleaseTemporary(file.folder, file.slot, file.tempLeaf, true);
  _files.clear();
}

bool ReplacementSet::Commit(std::string* error)
{
  bool ok = true;
  for (File& file : _files)
  {
    if (ok && ::renameat(file.folder, file.tempLeaf.c_str(), file.folder, file.targetLeaf.c_str()) != 0)
    {
      ok = false;
      if (error)
        *error = "cannot write " + file.path + ": " + std::strerror(errno);
    }
    else if (ok)
    {
      // The rename itself is made durable by syncing the folder; a folder that cannot be synced still
      // holds the complete file.
      const int folder = ::openat(file.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0)
      {
        (void)::fsync(folder);
        ::close(folder);
      }
    }
    ReleaseTemporary(file.folder, file.slot, file.tempLeaf, !ok);
  }
  _files.clear();
  return ok;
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
