// Subcommands of pantorhost.
#pragma once

#include <string>
#include <vector>

#include "c4d_basictypes.h"

class BaseDocument;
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

// Checks the --plugins folders of a command line: false with a usage reason when one folder is named twice
// (in any spelling of its path), since a module loads once.
bool CheckPluginFolders(const std::vector<std::string>& folders, std::string* why);
// Loads the plug-in folders and starts their modules; false with a reason when a folder cannot be loaded.
bool LoadPlugins(const PluginOptions& options, std::string* error);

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

struct PadOptions
{
  std::string scene;         // the scene file, or
  std::string demo;          // the name of a built-in demo
  std::string click;         // "X,Y" in pad pixels
  std::string drag;          // "X1,Y1:X2,Y2:..." in pad pixels
  bool doubleClick = false;  // a double click on the pad
  std::string output;        // the pad after the gesture (.png); "-before" is added for the pad before it
};

struct ViewportOptions
{
  std::string scene;              // the scene file, or
  std::string demo;               // the name of a built-in demo
  std::string view = "perspective";  // perspective, top, front or right
  std::string size;               // "WxH" of the picture; empty: 1024x768
  std::vector<std::string> sets;  // "NODE.ID=VALUE", as for render
  std::string output;             // .png
};

struct CommandOptions
{
  std::string scene;       // the scene file the command runs on, or
  bool newDocument = false;  // the host's new empty document
  std::string command;     // registered name or decimal ID of the command
  std::string select;      // name of the object that is selected first; empty: none
  int sub = 0;             // submenu entry to choose; 0: the command itself
  bool undo = false;       // undo the last step afterwards
  std::string output;      // where to save the active document; empty: not saved
};

int RunInfo(const PluginOptions& options);
int RunScene(const PluginOptions& plugins, const SceneOptions& options);
int RunRender(const PluginOptions& plugins, const RenderOptions& options);
int RunViewport(const PluginOptions& plugins, const ViewportOptions& options);
// Shows the tag's pad parameter with its custom GUI, makes the gesture on it and prints the actions sent and the
// tag's direction.
int RunPad(const PluginOptions& plugins, const PadOptions& options);
int RunDescribe(const PluginOptions& plugins, const DescribeOptions& options);
// Runs a registered command (or an entry of its submenu) on a document as the menu does, then prints the open
// documents and the active one.
int RunCommand(const PluginOptions& plugins, const CommandOptions& options);
// Writes every preset demo as "<title>.json" into folder and prints the file names.
int RunDemoScenes(const PluginOptions& plugins, const std::string& folder);
}  // namespace pantorhost
