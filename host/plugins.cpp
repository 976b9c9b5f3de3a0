// Plug-in loading shared by the subcommands.
#include <algorithm>
#include <filesystem>

#include "commands.h"
#include "host_plugins.h"

namespace pantorhost
{
namespace
{
// The plug-ins folder that belongs to this program: a build tree holds pantorhost in host/ and the deployable
// plug-in folders in plugins/ beside it, so a tree that was copied or moved finds its own. Empty with a
// reason when the program's own path cannot be read.
std::filesystem::path DefaultPluginsDir(std::string* error)
{
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
  {
    *error = "cannot find the program's own folder: /proc/self/exe: " + ec.message();
    return {};
  }
  return self.parent_path().parent_path() / "plugins";
}

// The newest build in the default plug-ins folder (the last by name): the builds for the three host
// versions register the same IDs, so one host loads one of them.
std::vector<std::string> NewestFolder(const std::filesystem::path& dir)
{
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_directory())
      folders.push_back(entry.path().string());
  std::sort(folders.begin(), folders.end());
  if (folders.size() > 1)
    folders.erase(folders.begin(), folders.end() - 1);
  return folders;
}
}  // namespace

bool CheckPluginFolders(const std::vector<std::string>& folders, std::string* why)
{
  // The same folder is the same file on disk, whatever path names it.
  for (size_t later = 1; later < folders.size(); ++later)
    for (size_t earlier = 0; earlier < later; ++earlier)
      if (std::error_code ec; std::filesystem::equivalent(folders[earlier], folders[later], ec))
      {
        *why = "--plugins " + folders[later] + ": the same folder as --plugins " + folders[earlier] +
               " (a folder loads once)";
        return false;
      }
  return true;
}

bool LoadPlugins(const PluginOptions& options, std::string* error)
{
  hostrt::SetFailingRegistration(options.failRegistration);
  std::vector<std::string> folders = options.folders;
  if (folders.empty())
  {
    const std::filesystem::path dir = DefaultPluginsDir(error);
    if (dir.empty())
      return false;
    folders = NewestFolder(dir);
    if (folders.empty())
    {
      *error = "no plug-in folders found in " + dir.lexically_normal().string();
      return false;
    }
  }
  const auto loaded = hostrt::LoadPluginFolders(folders, error);
  if (loaded.size() != folders.size())
    return false;
  // A module that did not start leaves the host without its node types: what follows would fail less clearly.
  for (const hostrt::LoadedModule* m : loaded)
    if (!m->started)
    {
      *error = m->file + (m->resourceOk ? ": the plug-in's start failed" : ": the plug-in's string resource failed");
      if (const std::string& why = m->resourceOk ? m->startError : m->resourceError; !why.empty())
        *error += " (" + why + ")";
      return false;
    }
  return true;
}
}  // namespace pantorhost
