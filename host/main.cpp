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
  return kExitUsage;
}
