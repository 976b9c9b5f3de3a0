// Host-side file writing: every file the host makes (render frames, bitmaps, pictures, scene files) is
// written by one writer that replaces the file at its path only once it is complete and checked, so a
// failed, interrupted or concurrent write never destroys the good file that was there.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace hostrt
{
// A file that replaces `path` when committed.
//
// The content is written under a unique temporary name in the target's folder (so the rename stays on one
// file system), keeping the target's extension so that writers choosing the format by suffix agree, and
// short enough that a target name the folder takes leaves room for it. Commit checks every write, syncs the
// temporary and renames it over the target; destroyed without a commit, the temporary is removed and the
// target is left as it was. A signal that ends the program removes the temporaries too (RemoveTemporaries).
//
// A file that replaces another keeps its permissions, its ACL, its extended attributes and, where the process
// may change them, its owner and group; an owner or group that cannot be kept takes away the rights (of the
// permission bits and of the ACL) that would go to other people with it, so no one can do more with the new
// file than with the old one, and an attribute or ACL that cannot be carried fails the commit. Until then
// the temporary is its writer's alone, from its first byte. A new file gets what a plain create gives: the
// folder's default ACL, or the permissions the process's mask leaves.
//
// A target that is a symbolic link is written through: the link stays and the file it names is replaced.
// A target that exists and is no regular file (a device, a FIFO) is never replaced by one: the content is
// written into it directly. A folder is refused ("Is a directory"), a socket too.
//
// While a ReplacementSet is open on the thread, Commit only prepares the file and the set renames it.
class FileReplacement
{
public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False with the system's reason when the target cannot be written (a missing or read-only folder, a
  // folder as the target) or a write failed.
  bool Ready(std::string* error) const;
  // The temporary's name beside the target, or the target's own when it is written directly. Empty when
  // the target cannot be written.
  const std::string& TempPath() const { return _temp; }
  // Where a writer that opens files by name writes the content: a name in /proc that leads to the open
  // temporary, or to the device or FIFO found when the replacement was made, whatever another user has
  // put at their names since (a link there would otherwise lead the writer into any file). The names
  // themselves where there is no /proc. Empty when the target cannot be written.
  const std::string& WritePath() const { return _writePath; }
  const std::string& Path() const { return _path; }
  // True when the content goes into the target itself (a device or a FIFO), with no temporary.
  bool Direct() const { return _direct; }

  // Appends bytes to the content (for writers that hand their output over in pieces); false once a write
  // failed, and Commit then fails with the system's reason.
  bool Write(const void* data, size_t size);
  // Checks the writes, syncs the temporary, gives it the target's permissions, owner, ACL and extended
  // attributes, and renames it into place (or hands it to the open ReplacementSet); false with the system's
  // reason (the temporary is then removed and the target is untouched).
  bool Commit(std::string* error);

private:
  friend class ReplacementSet;
  bool Fail(int err);
  bool Prepare();
  std::string Reason() const;

  std::string _path;
  std::string _temp;
  std::string _tempLeaf;    // the temporary's name in its folder
  std::string _targetLeaf;  // the name of the file it replaces, in the same folder
  int _folder = -1;         // the folder of both
  int _fd = -1;             // open for Write
  int _found = -1;          // the device or FIFO written directly, held (O_PATH) until it is opened
  std::string _writePath;   // the name that leads to the file written, for writers that open by name
  int _slot = -1;           // where a signal handler finds the temporary
  int _errno = 0;           // the first failure
  std::string _note;        // what the failure is about, before the system's words; empty: the file itself
  std::string _folderName;  // the folder as the target's name leads to it
  bool _direct = false;
  bool _committed = false;
};

// The files of one command, replaced together: each is prepared whole (written, checked, synced, given its
// target's permissions) before any of them is renamed, so that a command that fails while preparing its
// files, or whose standard output fails, changes none of them. While the set is open on a thread, the
// FileReplacements committed on that thread are handed to it; sets nest, the innermost takes the files.
// Commit renames the prepared files in the order they were prepared and leaves the set open for more;
// destroyed, the set removes the temporaries it still holds and their targets stay as they were. A rename
// that fails (the file system changed under the command) leaves the files renamed before it in place.
class ReplacementSet
{
public:
  ReplacementSet();
  ~ReplacementSet();
  ReplacementSet(const ReplacementSet&) = delete;
  ReplacementSet& operator=(const ReplacementSet&) = delete;

  // Renames every prepared file into place; false with the reason of the first that failed.
  bool Commit(std::string* error);
  // Removes the prepared temporaries; their targets stay as they were.
  void Discard();
  size_t Prepared() const { return _files.size(); }

private:
  friend class FileReplacement;
  struct File
  {
    std::string path;        // as the command named it
    std::string tempLeaf;    // the temporary in the folder
    std::string targetLeaf;  // the file it replaces
    int folder = -1;
    int slot = -1;
  };

  std::vector<File> _files;
  ReplacementSet* _outer = nullptr;
};

// write(2) until everything is written, again after a signal unless a render interruption is pending; 0, or
// the errno of the write that failed.
int WriteAll(int fd, const void* data, size_t size);

// Writes `content` to `path` through a FileReplacement; false with a one-line reason.
bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error);

// Writes a cairo image surface as a PNG file through a FileReplacement; false with a one-line reason.
bool WriteSurfacePng(cairo_surface_t* surface, const std::string& path, std::string* error);

// Removes the temporaries of the writes in progress. Async-signal-safe: a handler of a signal that ends
// the program calls it, so that no temporary outlives the program.
void RemoveTemporaries();
}  // namespace hostrt
