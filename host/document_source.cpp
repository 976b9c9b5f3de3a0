// The document of a subcommand: a scene file or a built-in demo.
#include "document_source.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "demo_scene.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "host_render.h"
#include "standard_output.h"
#include "print.h"

namespace pantorhost
{
bool CheckDocumentSource(const std::string& command, const std::string& scene, const std::string& demo,
                         std::string* why)
{
  if (scene.empty() && demo.empty())
  {
    *why = command + " needs a scene file or --demo NAME";
    return false;
  }
  if (!scene.empty() && !demo.empty())
  {
    *why = command + " takes a scene file or --demo NAME, not both";
    return false;
  }
  if (!demo.empty() && !FindDemoPreset(demo))
  {
    *why = "unknown demo \"" + demo + "\" (" + DemoPresetNames() + ")";
    return false;
  }
  return true;
}

BaseDocument* OpenDocument(const PluginOptions& plugins, const std::string& scene, const std::string& demo,
                           std::string* error)
{
  hostrt::SetConsoleEcho(false);
  if (!LoadPlugins(plugins, error))
    return nullptr;
  hostrt::ClearConsole();
  hostrt::ResetDocuments(true);
  if (const DemoPreset* preset = FindDemoPreset(demo))
    return BuildDemoDocument(*preset, error);
  BaseDocument* doc = hostrt::LoadSceneFile(scene, error);
  if (doc)
    SetActiveDocument(doc);
  return doc;
}

bool OutputFolder::Hold(const std::filesystem::path& folder, std::string* why)
{
  constexpr int kAttempts = 10;
  why->clear();
  for (int attempt = 1;; ++attempt)
  {
    NoteMissing(folder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const bool vanished = ec == std::errc::no_such_file_or_directory;
    if (ec && (!vanished || attempt == kAttempts))
    {
      *why = "cannot make the folder " + folder.string() + ": " + ec.message();
      return false;
    }
    if (!ec && Lock(folder, why))
      return true;
    if (!why->empty())
      return false;
    if (attempt == kAttempts)
    {
      *why = "cannot make the folder " + folder.string() + ": it was removed again while it was being made";
      return false;
    }
  }
}

// Removes the folders this run made, the deepest first, while they are empty and no other run holds them.
OutputFolder::~OutputFolder()
{
  if (_held >= 0)
    ::close(_held);
  if (_kept)
    return;
  for (const std::filesystem::path& p : _made)
  {
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
      continue;
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = alone && ::rmdir(p.c_str()) == 0;
    ::close(fd);
    if (!removed)
      return;  // the folders above it are not empty either
  }
}

// Remembers the folders that making `folder` will make, the deepest first.
void OutputFolder::NoteMissing(const std::filesystem::path& folder)
{
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path())
  {
    missing.push_back(p);
    if (p == p.parent_path())
      break;
  }
  for (const std::filesystem::path& p : missing)
    if (std::find(_made.begin(), _made.end(), p) == _made.end())
      _made.push_back(p);
  std::sort(_made.begin(), _made.end(),
            [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
}

// Takes the shared lock on the folder now at that name; false with an empty reason when the folder went
// away before it was locked (it is made again), else with the system's.
bool OutputFolder::Lock(const std::filesystem::path& folder, std::string* why)
{
  why->clear();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    return true;  // a folder that may be written but not read is written without the lock
  if (fd < 0)
  {
    if (errno != ENOENT)
      *why = "cannot make the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  // A render's interruption ends the wait; the render then stops on its own.
  while (::flock(fd, LOCK_SH) != 0 && errno == EINTR && hostrt::RenderInterruption() == 0)
    continue;
  struct stat locked = {}, named = {};
  if (::fstat(fd, &locked) != 0 || ::stat(folder.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
      locked.st_ino != named.st_ino)
  {
    ::close(fd);
    return false;
  }
  _held = fd;
  return true;
}

bool OutputFolder::HoldFolderOf(const std::string& file, std::string* why)
{
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() || Hold(parent, why);
}

int CommitOutputs(hostrt::ReplacementSet* files)
{
  std::string why;
  if (!StandardOutputWritten(&why))
  {
    files->Discard();
    return Stop(kExitFailure, why);
  }
  if (!files->Commit(&why))
    return Stop(kExitFailure, why);
  return kExitOk;
}

void PrintReason(const std::string& reason)
{
  // Names, texts and paths in the reason are shown with their controls escaped, the reason on one line.
  PrintError("pantorhost: %s\n", reason);
}

int Stop(int code, const std::string& reason)
{
  PrintReason(reason);
  return code;
}
}  // namespace pantorhost
