// pantorhost: a headless host that loads Pantor360Cam plug-in folders and drives them.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands.h"

int main(int argc, char** argv)
{
  using namespace pantorhost;
  CLI::App app{"pantorhost: headless host for Pantor360Cam plug-ins"};
  app.require_subcommand(1);

  PluginOptions plugins;
  CLI::App* info = app.add_subcommand("info", "Load plug-in folders, run start-up, print console and registrations");
  info->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory);
  info->add_option("--fail-registration", plugins.failRegistration,
                   "Make the registration with this name, description name or ID fail");

  SceneOptions scene;
  CLI::App* sceneCmd = app.add_subcommand("scene", "Load a scene, evaluate it, print the document, optionally save it");
  sceneCmd->add_option("file", scene.file, "Scene file (JSON)")->required();
  sceneCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory);
  sceneCmd->add_option("--add-tag", scene.addTagTo, "Put a new camera tag on the object with this name");
  sceneCmd->add_option("-o,--output", scene.output, "Save the evaluated document to this scene file");

  RenderOptions render;
  CLI::App* renderCmd = app.add_subcommand(
    "render", "Render a scene file or a built-in demo into image files (PNG or EXR by the output's suffix)");
  renderCmd->add_option("scene", render.scene, "Scene file (JSON)");
  renderCmd->add_option("--demo", render.demo,
                        "Render a built-in demo: fulldome, fisheye, littleplanet, panorama, cylindrical, cubemap, world");
  renderCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory);
  renderCmd->add_option("--size", render.size, "Image size WxH (the active render settings' 5008 and 5009)");
  renderCmd->add_option("--frames", render.frames, "Frame range A:B (default: the current frame)");
  renderCmd->add_flag("--editor", render.editor, "Render as into the viewport instead of the picture viewer");
  renderCmd->add_option("--set", render.sets,
                        "NODE.ID=VALUE (repeatable): NODE tag, effect, render or camera; VALUE a whole number, "
                        "number, true, false, x,y,z or \"text\" (also a file name)");
  renderCmd->add_option("--threads", render.threads, "Render threads (default 0: all cores)");
  renderCmd->add_option("-o,--output", render.output, "Output image; frames of a range are numbered")->required();

  CommandOptions command;
  CLI::App* commandCmd = app.add_subcommand(
    "command", "Run a registered command, or an entry of its submenu, on a document as the menu does");
  std::vector<std::string> commandArgs;
  commandCmd->add_option("args", commandArgs, "SCENE NAME_OR_ID, or NAME_OR_ID with --new: the scene file (JSON) "
                                              "and the command's registered name or ID")
    ->required()
    ->expected(1, 2);
  commandCmd->add_flag("--new", command.newDocument, "Run the command on a new empty document");
  commandCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory);
  commandCmd->add_option("--select", command.select, "Select the object with this name first");
  commandCmd->add_option("--sub", command.sub, "Choose this entry of the command's submenu")->check(CLI::PositiveNumber);
  commandCmd->add_flag("--undo", command.undo, "Undo the last step afterwards and print the document again");
  commandCmd->add_option("-o,--output", command.output, "Save the active document to this scene file");

  std::string demoFolder;
  CLI::App* demoScenesCmd =
    app.add_subcommand("demo-scenes", "Write the demo presets as scene files into a folder");
  demoScenesCmd->add_option("folder", demoFolder, "Folder for the scene files")->required();
  demoScenesCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory);

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::CallForHelp& e)
  {
    return app.exit(e);
  }
  catch (const CLI::ParseError& e)
  {
    // One line with the reason, then the usage exit code.
    std::fprintf(stderr, "pantorhost: %s\n", e.what());
    return kExitUsage;
  }

  if (info->parsed())
    return RunInfo(plugins);
  if (sceneCmd->parsed())
    return RunScene(plugins, scene);
  if (renderCmd->parsed())
    return RunRender(plugins, render);
  if (commandCmd->parsed())
  {
    if (commandArgs.size() != (command.newDocument ? 1u : 2u))
    {
      std::fprintf(stderr, "pantorhost: command needs SCENE NAME_OR_ID, or --new NAME_OR_ID\n");
      return kExitUsage;
    }
    command.command = commandArgs.back();
    if (!command.newDocument)
      command.scene = commandArgs.front();
    return RunCommand(plugins, command);
  }
  if (demoScenesCmd->parsed())
    return RunDemoScenes(plugins, demoFolder);
  return kExitUsage;
}
