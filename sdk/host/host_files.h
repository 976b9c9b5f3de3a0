// Host-side file writing: every output the host makes (render frames, bitmaps, scene files) replaces
// the file at its path only once it is complete, so a failed, interrupted or concurrent write never
// destroys the good file that was there.
#pragma once

#include <string>
#include <string_view>

namespace hostrt
{
// A file that replaces `path` when committed. The content is written under a unique temporary name in
// the same folder (so the rename stays on one file system), keeping the target's extension so that
// writers choosing the format by suffix agree. Commit syncs the temporary and renames it over the
// target; destroyed without a commit, the temporary is removed and the target is left as it was.
class FileReplacement
{
public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False with the system's reason when the temporary could not be made (a missing or read-only folder).
  bool Ready(std::string* error) const;
  // Where to write the content; empty when not Ready.
  const std::string& TempPath() const { return _temp; }
  const std::string& Path() const { return _path; }
  // Syncs the temporary and renames it into place; false with the system's reason (the temporary is
  // then removed and the target is untouched).
  bool Commit(std::string* error);

private:
  std::string _path;
  std::string _temp;
  std::string _why;  // why the temporary could not be made
  bool _committed = false;
};

// Writes `content` to `path` through a FileReplacement; false with a one-line reason.
bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error);
}  // namespace hostrt
