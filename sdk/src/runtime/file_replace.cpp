// Replacing files whole: a unique temporary beside the target, its writer's alone until it is checked,
// synced, given the target's permissions, owner, ACL and extended attributes, and renamed over it, alone or
// together with the other files of a command; a device or FIFO written into directly; temporaries a signal
// handler can find and remove.
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <type_traits>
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
    // The system's rule on following links holds for this walk too (a link another user put in a sticky folder
    // that anyone may write is not followed, where fs.protected_symlinks says so): the kernel follows it first.
    // A link that leads to no file yet is followed on by hand.
    const int held = ::open(path->c_str(), O_PATH | O_CLOEXEC);
    if (held >= 0)
      ::close(held);
    else if (errno != ENOENT)
      return errno;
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

// The folder that holds the file of the name: its parent, or the working folder.
fs::path FolderOf(const std::string& name)
{
  const fs::path path(name);
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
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

// What the process may do with the file (read, write, run) as permission bits of one class.
mode_t WriterRights(int folder, const char* leaf)
{
  mode_t rights = 0;
  for (const auto& [bit, how] : {std::pair{mode_t(4), R_OK}, std::pair{mode_t(2), W_OK}, std::pair{mode_t(1), X_OK}})
    if (::faccessat(folder, leaf, how, AT_EACCESS) == 0)
      rights |= bit;
  return rights;
}

// What keeps a file from being prepared: the system's error and what it is about.
struct Refusal
{
  int err = 0;
  std::string note;
};

// The process's file mode creation mask, as the system reports it; where it does not (no /proc), read by
// setting it and putting it back, which another thread creating a file at that moment could notice.
mode_t CreationMask()
{
  if (FILE* status = std::fopen("/proc/self/status", "re"))
  {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found)
      return mode_t(mask) & 0777;
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Whether the system's rule on files in sticky folders keeps the process from writing an existing file there
// (fs.protected_regular for a regular file, fs.protected_fifos for a FIFO): in a sticky folder that everyone may
// write, or at level 2 its group too, a file owned by neither the process nor the folder's owner is not opened
// for writing, so that another user cannot plant the file a program of root's is to write and read what it
// gets. The replacement, which would keep the planted file's owner and permissions, follows the same rule.
bool StickyFolderForbids(const struct stat& folder, const struct stat& file)
{
  const char* setting = S_ISREG(file.st_mode)    ? "/proc/sys/fs/protected_regular"
                        : S_ISFIFO(file.st_mode) ? "/proc/sys/fs/protected_fifos"
                                                 : nullptr;
  if (!setting || !(folder.st_mode & S_ISVTX) || file.st_uid == folder.st_uid || file.st_uid == ::geteuid())
    return false;
  int level = 0;
  if (FILE* f = std::fopen(setting, "re"))
  {
    if (std::fscanf(f, "%d", &level) != 1)
      level = 0;
    std::fclose(f);
  }
  return level > 0 && ((folder.st_mode & S_IWOTH) || (level > 1 && (folder.st_mode & S_IWGRP)));
}

// A folder or file by the name the kernel gives an open descriptor (and a name in that folder), usable by
// the calls that take names; /proc must be there.
std::string DescriptorName(int fd, const std::string& leaf = "")
{
  return "/proc/self/fd/" + std::to_string(fd) + (leaf.empty() ? "" : "/" + leaf);
}

struct AclFree
{
  void operator()(void* acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// The read, write and run bits of an ACL entry, as one class of permission bits.
mode_t EntryBits(acl_entry_t entry)
{
  acl_permset_t set = nullptr;
  if (acl_get_permset(entry, &set) != 0)
    return 0;
  return (acl_get_perm(set, ACL_READ) == 1 ? 4 : 0) | (acl_get_perm(set, ACL_WRITE) == 1 ? 2 : 0) |
         (acl_get_perm(set, ACL_EXECUTE) == 1 ? 1 : 0);
}

void SetEntryBits(acl_entry_t entry, mode_t bits)
{
  acl_permset_t set = nullptr;
  if (acl_get_permset(entry, &set) != 0)
    return;
  acl_clear_perms(set);
  for (const auto& [bit, perm] :
       {std::pair{mode_t(4), ACL_READ}, std::pair{mode_t(2), ACL_WRITE}, std::pair{mode_t(1), ACL_EXECUTE}})
    if (bits & bit)
      acl_add_perm(set, perm);
  acl_set_permset(entry, set);
}

// The entries of an ACL that stand for the owner, the owning group, the mask and everyone else (null where
// there is none), and the rights every named group has in common.
struct AclClasses
{
  acl_entry_t owner = nullptr, group = nullptr, mask = nullptr, other = nullptr;
  mode_t namedGroups = 7;
};

AclClasses Classes(acl_t acl)
{
  AclClasses c;
  acl_entry_t entry = nullptr;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY)
  {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_get_tag_type(entry, &tag);
    if (tag == ACL_USER_OBJ)
      c.owner = entry;
    else if (tag == ACL_GROUP_OBJ)
      c.group = entry;
    else if (tag == ACL_MASK)
      c.mask = entry;
    else if (tag == ACL_OTHER)
      c.other = entry;
    else if (tag == ACL_GROUP)
      c.namedGroups &= EntryBits(entry);
  }
  return c;
}

// The ACL of a file that replaces one with `acl` when its owner or group could not be kept, narrowed so that
// no one gets more than before: the writer's group (now the owning group) no more than everyone else, any
// named group or the old group had, the old group (now among everyone else, unless named) no more than it
// had; the writer as owner no more than it could do, and the old owner, now matched by a named or group entry
// or among everyone else, no more than it had (the mask bounds every named entry and the owning group).
void NarrowAcl(acl_t acl, bool ownerKept, bool groupKept, mode_t writerRights)
{
  const AclClasses c = Classes(acl);
  if (!c.owner || !c.group || !c.other)
    return;
  mode_t owner = EntryBits(c.owner), group = EntryBits(c.group), mask = c.mask ? EntryBits(c.mask) : 7,
         other = EntryBits(c.other);
  if (!groupKept)
  {
    // A member of both groups was held to the old group's entry, and is now held to the new one's.
    const mode_t oldGroup = group & mask;
    group = other & c.namedGroups & oldGroup;
    other &= oldGroup;
  }
  if (!ownerKept)
  {
    const mode_t oldOwner = owner;
    owner &= writerRights;
    (c.mask ? mask : group) &= oldOwner;
    other &= oldOwner;
  }
  SetEntryBits(c.owner, owner);
  SetEntryBits(c.group, group);
  SetEntryBits(c.other, other);
  if (c.mask)
    SetEntryBits(c.mask, mask);
}

// The permission bits of a file that replaces one of `mode` (set-ID and sticky bits are not carried over to
// new content): kept as they are when the owner and group are kept, otherwise narrowed as the ACL of those
// bits alone is (NarrowAcl), so that the bits and an ACL follow one rule.
mode_t KeptMode(mode_t mode, bool ownerKept, bool groupKept, mode_t writerRights)
{
  if (ownerKept && groupKept)
    return mode & 0777;
  const Acl bits(acl_from_mode(mode & 0777));
  mode_t kept = 0;
  if (!bits)
    return kept;  // no memory for it: no rights rather than too many
  NarrowAcl(bits.get(), ownerKept, groupKept, writerRights);
  (void)acl_equiv_mode(bits.get(), &kept);
  return kept & 0777;
}

// Copying a file's extended attributes with libattr: which one is being copied, and the first that failed
// with the system's error. libattr hands the context back to the callbacks; it comes first, so the callback
// finds the rest.
struct AttributeCopy
{
  error_context context{&AttributeCopy::Failed, nullptr, nullptr};
  std::string current;
  std::string failed;
  int err = 0;

  // What libattr copies by default (no ACLs, which are carried on their own, nor what its configuration
  // skips), less file capabilities: like set-ID bits, powers given to the old content are not the new one's.
  static int Copied(const char* name, error_context* context)
  {
    if (!attr_copy_check_permissions(name, nullptr) || std::strcmp(name, "security.capability") == 0)
      return 0;
    reinterpret_cast<AttributeCopy*>(context)->current = name;
    return 1;
  }
  static void Failed(error_context* context, const char*, ...)
  {
    auto* copy = reinterpret_cast<AttributeCopy*>(context);
    if (copy->err == 0)
    {
      copy->err = errno ? errno : EIO;
      // A file system that takes some attributes but not others is reported for them all, after the last.
      copy->failed = copy->err == ENOTSUP ? "" : copy->current;
    }
  }
};
static_assert(std::is_standard_layout_v<AttributeCopy>, "libattr's context must come first");

// Gives the temporary the extended attributes of the file it replaces, its ACL exactly (narrowed when the
// owner or group could not be kept) and no entry the folder's default ACL gave the temporary that the old
// file did not have; then the permission bits `mode`. Runs after the owner is set, while the temporary is still
// its writer's alone (0600, any entries from the folder masked to nothing), and opens it in one step: the
// ACL (which decides the group class bits, its mask) or the permission bits alone. Setting the bits first
// would open the temporary, already holding its content, to the folder's entries or to an owning group the
// old ACL shuts out until the ACL is set. Anything that cannot be carried refuses the file, so that no one
// gets more than before and nothing is lost.
Refusal KeepAttributes(int folder, const std::string& leaf, int temp, const std::string& tempLeaf, mode_t mode,
                       bool ownerKept, bool groupKept, mode_t writerRights)
{
  // The old file is read through a descriptor where the writer may read it, else by name (ACLs and most
  // attributes need no right to read the content; user attributes do, and then say so).
  const int source = ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (source < 0 && errno != EACCES && errno != EPERM)
    return {errno, "its extended attributes cannot be read"};
  const std::string byName = DescriptorName(folder, leaf);
  struct Closer
  {
    int fd;
    ~Closer()
    {
      if (fd >= 0)
        ::close(fd);
    }
  } closer{source};

  // The extended attributes but the ACL; a file system without them has none to copy. libattr reads its
  // configuration on first use without a lock, so that first use is made once, before any copy.
  static std::once_flag configured;
  std::call_once(configured, [] { (void)attr_copy_check_permissions("user.", nullptr); });
  AttributeCopy copy;
  const int copied =
    source >= 0 ? attr_copy_fd(byName.c_str(), source, tempLeaf.c_str(), temp, &AttributeCopy::Copied, &copy.context)
                : attr_copy_file(byName.c_str(), DescriptorName(folder, tempLeaf).c_str(), &AttributeCopy::Copied,
                                 &copy.context);
  if (copied != 0)
    return {copy.err ? copy.err : EIO,
            copy.failed.empty() ? "its extended attributes cannot be kept"
                                : "the extended attribute " + copy.failed + " cannot be kept"};

  // The ACL: the old file's when it has more than the permission bits say, else none at all.
  errno = 0;
  const Acl old(source >= 0 ? acl_get_fd(source) : acl_get_file(byName.c_str(), ACL_TYPE_ACCESS));
  if (!old && errno != ENOTSUP)
    return {errno, "its ACL cannot be read"};
  mode_t equivalent = 0;
  if (old && acl_equiv_mode(old.get(), &equivalent) == 1)
  {
    if (!ownerKept || !groupKept)
      NarrowAcl(old.get(), ownerKept, groupKept, writerRights);
    if (acl_set_fd(temp, old.get()) != 0)
      return {errno, "its ACL cannot be kept"};
    return {};
  }
  // No ACL: the permission bits, with the entries the folder's default ACL gave the temporary taken off in
  // the same step.
  if (old && acl_extended_fd(temp) == 1)
  {
    const Acl plain(acl_from_mode(mode));
    if (!plain || acl_set_fd(temp, plain.get()) != 0)
      return {errno, "the ACL the folder gives new files cannot be taken off it"};
    return {};
  }
  if (::fchmod(temp, mode) != 0)
    return {errno, ""};
  return {};
}

// Gives a new file what a plain create (mode 0666) gives in its folder: the folder's default ACL masked by
// that mode as the kernel does it (the process's mask does not apply then), or 0666 under the process's
// mask. The temporary itself was made for its writer alone.
Refusal GiveCreatedRights(int folder, const std::string& folderName, int temp)
{
  errno = 0;
  Acl inherited(acl_get_file(DescriptorName(folder).c_str(), ACL_TYPE_DEFAULT));
  if (!inherited && errno == ENOENT)
    inherited.reset(acl_get_file(folderName.c_str(), ACL_TYPE_DEFAULT));
  if (!inherited && errno != ENOTSUP)
    return {errno, "the folder's default ACL cannot be read"};
  if (inherited && acl_entries(inherited.get()) > 0)
  {
    // The owner, the mask (or the owning group where there is no mask) and everyone else lose what 0666
    // does not give; named entries stay as they are, bounded by the mask.
    const AclClasses c = Classes(inherited.get());
    for (acl_entry_t entry : {c.owner, c.mask ? c.mask : c.group, c.other})
      if (entry)
        SetEntryBits(entry, EntryBits(entry) & 6);
    if (acl_set_fd(temp, inherited.get()) != 0)
      return {errno, "the folder's default ACL cannot be given to it"};
    return {};
  }
  if (::fchmod(temp, 0666 & ~CreationMask()) != 0)
    return {errno, ""};
  return {};
}

// The name that leads to the file open (or held) as fd whatever is at its names by then: the descriptor's
// own in /proc, or `name` where there is no /proc.
std::string WritePathOf(int fd, const std::string& name)
{
  const std::string own = DescriptorName(fd);
  struct stat st = {};
  return ::stat(own.c_str(), &st) == 0 ? own : name;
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
  // What the name leads to decides how it is written. It is held from here on by a descriptor that opens
  // nothing yet (O_PATH: no FIFO's reader awaited, no device's driver called), so that a device or FIFO
  // written into later is the one found now, not whatever a link or another file put at the name by then
  // leads to.
  struct stat st = {};
  _found = ::open(_path.c_str(), O_PATH | O_CLOEXEC);
  if (_found >= 0 && ::fstat(_found, &st) == 0)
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
      // A device or FIFO stays what it is; the content goes into it, where the system lets it.
      std::string named = _path;
      struct stat folder = {};
      if (FollowLinks(&named) == 0 && ::stat(FolderOf(named).c_str(), &folder) == 0 &&
          StickyFolderForbids(folder, st))
      {
        _errno = EACCES;
        return;
      }
      _direct = true;
      _temp = _path;
      _writePath = WritePathOf(_found, _temp);
      return;
    }
  }
  else if (errno != ENOENT)
  {
    _errno = errno;
    return;
  }
  if (_found >= 0)
  {
    ::close(_found);
    _found = -1;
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
  const fs::path folder = FolderOf(target);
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
    // Made for its writer alone from its first byte (a folder's default ACL is masked to nothing for anyone
    // else), so that no one can open it and read later content through that descriptor; it gets the
    // permissions it is to have just before it is renamed.
    _fd = ::openat(_folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (_fd >= 0)
    {
      _tempLeaf = leaf;
      _temp = (folder / leaf).string();
      _writePath = WritePathOf(_fd, _temp);
      _folderName = folder.string();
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
  if (_found >= 0)
    ::close(_found);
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
    _fd = ::open(_writePath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (_fd < 0 && (errno != EINTR || RenderInterruption() != 0))
      return Fail(errno);
  }
  if (const int err = WriteAll(_fd, data, size))
    return Fail(err);
  return true;
}

// Gives the temporary the replaced file's owner, group, permissions, ACL and extended attributes (a new file
// what a plain create gives), syncs and closes it; false with the first failure recorded.
bool FileReplacement::Prepare()
{
  const auto refused = [this](const Refusal& refusal) {
    if (refusal.err == 0)
      return false;
    _note = refusal.note;
    Fail(refusal.err);
    return true;
  };
  struct stat old = {};
  if (::fstatat(_folder, _targetLeaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
  {
    struct stat folder = {};
    if (::fstat(_folder, &folder) != 0)
      return Fail(errno);
    if (StickyFolderForbids(folder, old))
      return Fail(EACCES);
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
    const bool groupKept = now.st_gid == old.st_gid;
    const mode_t rights = ownerKept ? 0 : WriterRights(_folder, _targetLeaf.c_str());
    const mode_t mode = KeptMode(old.st_mode, ownerKept, groupKept, rights);
    if (refused(KeepAttributes(_folder, _targetLeaf, _fd, _tempLeaf, mode, ownerKept, groupKept, rights)))
      return false;
  }
  else if (refused(GiveCreatedRights(_folder, _folderName, _fd)))
    return false;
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
