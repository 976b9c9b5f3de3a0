// Files and folders: walking the entries of a folder.
#pragma once

#include <string>
#include <vector>

#include "c4d_string.h"

// Walks the entries of one folder: files and sub-folders alike, in the order the file system yields them.
class BrowseFiles
{
public:
  // A new walker from the host allocator, or null when memory runs out.
  static BrowseFiles* Alloc();
  static void Free(BrowseFiles*& bf);

  // Starts a walk over the entries of directory (flags: none defined, pass 0). A folder that does not exist
  // or cannot be read has no entries.
  void Init(const Filename& directory, Int32 flags);
  // Steps to the next entry; false when there are no more.
  Bool GetNext();
  // The current entry's name, without its folder.
  Filename GetFilename() const;

private:
  std::vector<std::string> _names;
  size_t _next = 0;  // one past the current entry
};
