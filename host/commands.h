// Subcommands of pantorhost.
#pragma once

#include <string>
#include <vector>

#include "edits.h"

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

// The tag type that `scene --add-tag` puts on an object, and the render effect it lives with.
constexpr int kPantorTagId = 1035138;
constexpr int kPantorEffectId = 1033675;

struct SceneOptions
{
  std::string file;      // the scene file
  std::string addTagTo;  // name of the object that gets a new tag; empty: none
  std::string output;    // where to save the evaluated document; empty: not saved
  EditScript edits;      // applied after the evaluation, in order
};

struct DescribeOptions
{
  std::string scene;    // the scene file, or
  std::string demo;     // the name of a built-in demo
  std::string node;     // tag, effect, render or camera
  bool json = false;    // the view as JSON instead of an indented tree
  std::string bitmaps;  // folder for the button, group and icon pictures; empty: none written
  EditScript edits;     // applied before the view is built, in order
};

struct RenderOptions
{
  std::string scene;              // the scene file, or
  std::string demo;               // the name of a built-in demo
  std::string size;               // "WxH": the active render settings' size; empty: the scene's
  std::string frames;             // "A:B"; empty: the document's current frame
  std::vector<std::string> sets;  // "NODE.ID=VALUE", NODE tag, effect, render or camera
  bool editor = false;            // an editor (viewport) render instead of a picture-viewer render
  int threads = 0;                // render threads; 0: all cores
  std::string output;             // .png or .exr; several frames are numbered
};

int RunInfo(const PluginOptions& options);
int RunScene(const PluginOptions& plugins, const SceneOptions& options);
int RunRender(const PluginOptions& plugins, const RenderOptions& options);
int RunDescribe(const PluginOptions& plugins, const DescribeOptions& options);
// Writes every tagged demo as "<title>.json" into folder and prints the file names.
int RunDemoScenes(const PluginOptions& plugins, const std::string& folder);
}  // namespace pantorhost
