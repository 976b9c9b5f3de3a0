// Walking a folder's entries.
#include <filesystem>

#include "c4d_file.h"
#include "c4d_memory.h"

BrowseFiles* BrowseFiles::Alloc()
{
  return NewObjClear<BrowseFiles>();
}

void BrowseFiles::Free(BrowseFiles*& bf)
{
  DeleteObj(bf);
}

void BrowseFiles::Init(const Filename& directory, Int32)
{
  _names.clear();
  _next = 0;
  std::error_code ec;
  // An error opening or advancing the iteration ends the listing quietly, keeping the names
  // gathered so far.
  for (std::filesystem::directory_iterator it(directory.GetStd(), ec), end; !ec && it != end; it.increment(ec))
    _names.push_back(it->path().filename().string());
}

Bool BrowseFiles::GetNext()
{
  if (_next >= _names.size())
    return false;
  ++_next;
  return true;
}

Filename BrowseFiles::GetFilename() const
{
  // _next counts entries passed by GetNext, so the current name sits at _next - 1; before the
  // first GetNext the result is an empty Filename.
  return _next == 0 ? Filename() : Filename(_names[_next - 1].c_str());
}
