// Plug-in loading shared by the subcommands.
#include <algorithm>
#include <filesystem>

#include "commands.h"
#include "host_plugins.h"

namespace pantorhost
{
namespace
{
// The newest build in the default plug-ins folder (the last by name): the builds for the three host
// versions register the same IDs, so one host loads one of them.
std::vector<std::string> DefaultFolders()
{
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PANTOR_DEFAULT_PLUGINS_DIR, ec))
    if (entry.is_directory())
      folders.push_back(entry.path().string());
  std::sort(folders.begin(), folders.end());
  if (folders.size() > 1)
    folders.erase(folders.begin(), folders.end() - 1);
  return folders;
}
}  // namespace

bool LoadPlugins(const PluginOptions& options, std::string* error)
{
  hostrt::SetFailingRegistration(options.failRegistration);
  const std::vector<std::string> folders = options.folders.empty() ? DefaultFolders() : options.folders;
  if (folders.empty())
  {
    *error = std::string("no plug-in folders found in ") + PANTOR_DEFAULT_PLUGINS_DIR;
    return false;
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
