// Subcommands of pantorhost.
#pragma once

#include <string>
#include <vector>

namespace pantorhost
{
// Exit codes of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct PluginOptions
{
  std::vector<std::string> folders;  // plug-in folders; empty: every folder in the default plug-ins folder
  std::string failRegistration;      // registration the host makes fail
};

// Loads the plug-in folders and starts their modules; false with a reason when a folder cannot be loaded.
bool LoadPlugins(const PluginOptions& options, std::string* error);

// The tag type that `scene --add-tag` puts on an object.
constexpr int kPantorTagId = 1035138;

struct SceneOptions
{
  std::string file;      // the scene file
  std::string addTagTo;  // name of the object that gets a new tag; empty: none
  std::string output;    // where to save the evaluated document; empty: not saved
};

int RunInfo(const PluginOptions& options);
int RunScene(const PluginOptions& plugins, const SceneOptions& options);
}  // namespace pantorhost
