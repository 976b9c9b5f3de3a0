// pantorhost: a headless host that loads Pantor360Cam plug-in folders and drives them.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "commands.h"
#include "document_source.h"
#include "host_files.h"
#include "host_plugins.h"
#include "numbers.h"
#include "standard_output.h"
#include "host_render.h"

namespace
{
// A signal that ends pantorhost takes the temporaries of the files being written with it, then ends it
// as the signal does.
void EndBySignal(int signal)
{
  // Removing the temporaries comes first so that a half-written output file does not outlive the
  // program; the handler stays installed for the whole run, so this covers every subcommand.
  hostrt::RemoveTemporaries();
  // Restoring the default disposition before raising again makes the second delivery end the
  // process with the signal's own status, instead of coming back into this handler.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals the caller had ignored when pantorhost started (nohup's SIGHUP, a background job's SIGINT):
// they stay ignored, whatever handler a subcommand would install.
sigset_t g_ignoredAtStart;

// Must run before any Catch call: once pantorhost installs its own handler, sigaction would report
// that handler and no longer the caller's SIG_IGN.
void NoteIgnoredSignals()
{
  sigemptyset(&g_ignoredAtStart);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
  {
    // Value-initialized, and the new action passed is null, so sigaction only reads the current
    // disposition into it.
    struct sigaction current{};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
      sigaddset(&g_ignoredAtStart, signal);
  }
}

// Installs handler for signal unless the caller had it ignored at start; both the ending and the
// render handlers go through here, so neither overrides nohup or a background job.
void Catch(int signal, void (*handler)(int))
{
  if (sigismember(&g_ignoredAtStart, signal))
    return;
  struct sigaction action{};
  action.sa_handler = handler;
  // No signal is added to the mask, and sa_flags stays zero from the value-initialization above.
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void CatchEndingSignals()
{
  // Taking note of the ignored signals has to come before the loop below, which would otherwise
  // hide them.
  NoteIgnoredSignals();
  // SIGPIPE is caught too: writing to a closed pipe ends the program as the signal does, but only
  // after the temporaries are removed.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    Catch(signal, &EndBySignal);
  // A write past the file-size limit fails with EFBIG and is reported like any failed write, instead of
  // ending the program in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
}

// SIGINT and SIGTERM stop a render at its next row; it then fails with a line that names the signal.
void InterruptRender(int signal)
{
  hostrt::InterruptRenders(signal);
}

// Called only for render: SIGINT and SIGTERM then stop the render instead of ending at once, while
// SIGHUP and SIGPIPE keep EndBySignal.
void CatchRenderSignals()
{
  Catch(SIGINT, &InterruptRender);
  Catch(SIGTERM, &InterruptRender);
}

// An empty name names no file: a usage error rather than nothing written.
const CLI::Validator kNamed(
  [](std::string& name) { return name.empty() ? std::string("the name is empty") : std::string(); }, "NAME");

// Bad usage: one line with the reason.
int Usage(const std::string& why)
{
  pantorhost::PrintReason(why);
  return pantorhost::kExitUsage;
}
}  // namespace

// Declared here so that main, which only orders start-up and shutdown, comes before the long
// parser definition.
static int RunCommandLine(int argc, char** argv);

int main(int argc, char** argv)
{
  // Handlers go in before anything else, so a signal during routing, parsing or loading still
  // removes temporaries and keeps the caller's ignored signals.
  CatchEndingSignals();
  pantorhost::RouteStandardOutput();
  // The render threads end before the modules unload and before the program ends.
  hostrt::AttachRenderThreads();
  int status = RunCommandLine(argc, argv);
  // The render threads finish here, after the subcommand returns and before UnloadAll, so no
  // thread still runs code from an unloaded module.
  hostrt::FinishRenderThreads();
  // Everything the subcommand made of the plug-ins (views, dialogs, user areas, pictures, documents) is
  // gone with it; only then are the modules unloaded.
  hostrt::UnloadAll();
  // A standard-output error turns only a success into kExitFailure; a usage or failure status
  // keeps its own code and the write error is not printed.
  if (const int err = pantorhost::FinishStandardOutput(); err != 0 && status == pantorhost::kExitOk)
  {
    pantorhost::PrintReason(std::string("cannot write standard output: ") + std::strerror(err));
    status = pantorhost::kExitFailure;
  }
  return status;
}

// Nothing escapes as an abort: what is thrown past a subcommand ends the program with one line.
static int RunCommandLine(int argc, char** argv)
try
{
  using namespace pantorhost;
  CLI::App app{"pantorhost: headless host for Pantor360Cam plug-ins"};
  // No subcommand, or more than one, becomes a CLI::ParseError and so a usage error below.
  app.require_subcommand(1);

  // Every subcommand's --plugins writes into this one vector; since exactly one subcommand parses,
  // it holds that subcommand's folders.
  PluginOptions plugins;
  CLI::App* info = app.add_subcommand("info", "Load plug-in folders, run start-up, print console and registrations");
  // allow_extra_args(false) makes each --plugins take one folder, so a following positional
  // argument (a scene file) is not taken as a second folder.
  info->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  info->add_option("--fail-registration", plugins.failRegistration,
                   "Make the registration with this name, description name or ID fail");

  SceneOptions scene;
  CLI::App* sceneCmd = app.add_subcommand("scene", "Load a scene, evaluate it, print the document, optionally save it");
  sceneCmd->add_option("file", scene.file, "Scene file (JSON)")->required();
  sceneCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  sceneCmd->add_option("--add-tag", scene.addTagTo, "Put a new camera tag on the object with this name");
  sceneCmd->add_option("-o,--output", scene.output, "Save the evaluated document to this scene file")->check(kNamed);
  EditOptions sceneEdits;
  AddEditOptions(sceneCmd, &sceneEdits);

  RenderOptions render;
  CLI::App* renderCmd = app.add_subcommand(
    "render", "Render a scene file or a built-in demo into image files (PNG or EXR by the output's suffix)");
  renderCmd->add_option("scene", render.scene, "Scene file (JSON)");
  renderCmd->add_option("--demo", render.demo,
                        "Render a built-in demo: fulldome, fisheye, littleplanet, panorama, cylindrical, cubemap, world");
  renderCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  renderCmd->add_option("--size", render.size, "Image size WxH (the active render settings' 5008 and 5009)");
  renderCmd->add_option("--frames", render.frames, "Frame range A:B (default: the current frame)");
  renderCmd->add_flag("--editor", render.editor, "Render as into the viewport instead of the picture viewer");
  renderCmd->add_option("--set", render.sets,
                        "NODE.ID=VALUE (repeatable): NODE tag, effect, render or camera; VALUE a whole number, "
                        "number, true, false, x,y,z or \"text\" (also a file name)");
  renderCmd->add_option("--threads", render.threads, "Render threads (default 0: all cores)");
  renderCmd->add_option("-o,--output", render.output, "Output image; frames of a range are numbered")
    ->required()
    ->check(kNamed);

  ViewportOptions viewport;
  CLI::App* viewportCmd = app.add_subcommand(
    "viewport", "Draw a scene file or a built-in demo as the viewport shows it, from an editor camera, into a PNG");
  viewportCmd->add_option("scene", viewport.scene, "Scene file (JSON)");
  viewportCmd->add_option("--demo", viewport.demo,
                          "Draw a built-in demo: fulldome, fisheye, littleplanet, panorama, cylindrical, cubemap, world");
  viewportCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  viewportCmd->add_option("--view", viewport.view,
                          "perspective (default: from behind, right and above), top, front or right (parallel)");
  viewportCmd->add_option("--size", viewport.size, "Picture size WxH (default 1024x768)");
  viewportCmd->add_option("--set", viewport.sets, "NODE.ID=VALUE (repeatable), as for render");
  viewportCmd->add_option("-o,--output", viewport.output, "Output picture (.png)")->required()->check(kNamed);
  DescribeOptions describe;
  std::vector<std::string> describeArgs;
  CLI::App* describeCmd = app.add_subcommand(
    "describe", "Print a node's attribute view: groups, elements, values, hidden and disabled ones");
  // One or two positional words; which one is the scene and which the node is settled after
  // parsing, once --demo is known.
  describeCmd->add_option("args", describeArgs, "[SCENE] NODE: a scene file (not with --demo) and tag, effect, render "
                                                "or camera")
    ->expected(1, 2);
  describeCmd->add_option("--demo", describe.demo,
                          "Describe in a built-in demo: fulldome, fisheye, littleplanet, panorama, cylindrical, "
                          "cubemap, world");
  describeCmd->add_option("--plugins", plugins.folders,
                          "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  describeCmd->add_flag("--json", describe.json, "Print the view as JSON");
  describeCmd->add_option("--bitmaps", describe.bitmaps,
                          "Save the bitmap-button pictures, the pictures of groups of buttons and the icon as PNG "
                          "into this folder")
    ->check(kNamed);
  EditOptions describeEdits;
  AddEditOptions(describeCmd, &describeEdits);
  CommandOptions command;
  CLI::App* commandCmd = app.add_subcommand(
    "command", "Run a registered command, or an entry of its submenu, on a document as the menu does");
  std::vector<std::string> commandArgs;
  // With --new the single word is the command; without it, the scene then the command. CLI11
  // cannot tie the count to the flag, so that check happens after parsing.
  commandCmd->add_option("args", commandArgs, "SCENE NAME_OR_ID, or NAME_OR_ID with --new: the scene file (JSON) "
                                              "and the command's registered name or ID")
    ->required()
    ->expected(1, 2);
  commandCmd->add_flag("--new", command.newDocument, "Run the command on a new empty document");
  commandCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  commandCmd->add_option("--select", command.select, "Select the object with this name first");
  commandCmd->add_option("--sub", command.sub, "Choose this entry of the command's submenu")->check(CLI::PositiveNumber);
  commandCmd->add_flag("--undo", command.undo, "Undo the last step afterwards and print the document again");
  commandCmd->add_option("-o,--output", command.output, "Save the active document to this scene file")->check(kNamed);

  std::string demoFolder;
  CLI::App* demoScenesCmd =
    app.add_subcommand("demo-scenes", "Write the demo presets as scene files into a folder");
  demoScenesCmd->add_option("folder", demoFolder, "Folder for the scene files")->required()->check(kNamed);
  demoScenesCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);

  PadOptions pad;
  CLI::App* padCmd = app.add_subcommand(
    "pad", "Show the camera tag's XY pad as the attribute view does, click or drag on it, draw it to PNG");
  padCmd->add_option("scene", pad.scene, "Scene file (JSON)");
  padCmd->add_option("--demo", pad.demo, "Use a built-in demo: fulldome, fisheye, littleplanet, panorama, ...");
  padCmd->add_option("--plugins", plugins.folders, "Plug-in folder to load (repeatable); default: the newest built one")
    ->check(CLI::ExistingDirectory)
    ->allow_extra_args(false);
  padCmd->add_option("--click", pad.click, "Click at X,Y (pad pixels)");
  padCmd->add_option("--drag", pad.drag, "Drag along X1,Y1:X2,Y2:... (pad pixels)");
  padCmd->add_flag("--double-click", pad.doubleClick, "Double-click on the pad");
  padCmd->add_option("-o,--output", pad.output, "The pad after the gesture as PNG; OUT-before.png before it")
    ->check(kNamed);

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::CallForHelp& e)
  {
    // CallForHelp is not a usage error: app.exit prints the help and returns CLI11's exit code for
    // it.
    return app.exit(e);
  }
  catch (const CLI::ParseError& e)
  {
    // CLI11's messages can echo the offending input; ShownNumbers cuts each run of more than 40
    // digits, e.g. a --threads of 300 digits becomes its first 40 digits followed by "... (300
    // digits)".
    return Usage(ShownNumbers(e.what()));
  }

  // Each plug-in folder loads once.
  std::string why;
  // Every pair of folders is compared with std::filesystem::equivalent, so "plugins/a" and
  // "plugins/../plugins/a" are refused as the same folder.
  if (!CheckPluginFolders(plugins.folders, &why))
    return Usage(why);
  // The edits in the order the command line gives them.
  if (sceneCmd->parsed() && !ReadEditScript(*sceneCmd, sceneEdits, &scene.edits, &why))
    return Usage(why);
  if (describeCmd->parsed())
  {
    if (!ReadEditScript(*describeCmd, describeEdits, &describe.edits, &why))
      return Usage(why);
    // One argument without --demo is the scene file without its node, unless it names a node.
    if (describeArgs.size() == 1 && describe.demo.empty() && !IsNodeName(describeArgs.front()))
      return Usage("describe " + describeArgs.front() + ": the node is missing after the scene file (tag, effect, "
                   "render or camera)");
    // The last word is always the node; the first is the scene only when two were given.
    if (!describeArgs.empty())
      describe.node = describeArgs.back();
    if (describeArgs.size() == 2)
      describe.scene = describeArgs.front();
  }

  // Each subcommand's output name, set or not, is passed before any subcommand runs or writes.
  for (const std::string* output : {&scene.output, &render.output, &viewport.output, &command.output, &pad.output})
    pantorhost::KeepStandardOutputFor(*output);

  if (info->parsed())
    return RunInfo(plugins);
  if (sceneCmd->parsed())
    return RunScene(plugins, scene);
  if (renderCmd->parsed())
  {
    // Installed just before the render starts, replacing EndBySignal for SIGINT and SIGTERM for
    // the rest of the run.
    CatchRenderSignals();
    return RunRender(plugins, render);
  }
  if (padCmd->parsed())
    return RunPad(plugins, pad);
  if (viewportCmd->parsed())
    return RunViewport(plugins, viewport);
  if (describeCmd->parsed())
    return RunDescribe(plugins, describe);
  if (commandCmd->parsed())
  {
    // E.g. "command --new scene.json Foo" has two words where --new allows one, and "command
    // scene.json" lacks the command's name; both are usage errors.
    if (commandArgs.size() != (command.newDocument ? 1u : 2u))
      return Usage("command needs SCENE NAME_OR_ID, or --new NAME_OR_ID");
    command.command = commandArgs.back();
    if (!command.newDocument)
      command.scene = commandArgs.front();
    return RunCommand(plugins, command);
  }
  if (demoScenesCmd->parsed())
    return RunDemoScenes(plugins, demoFolder);
  // Reached only if no subcommand parsed, which require_subcommand(1) already turns into a
  // ParseError; every one of the seven subcommands is handled above.
  return kExitUsage;
}
catch (const std::bad_alloc&)
{
  // Caught before std::exception, from which std::bad_alloc derives; in the other order this
  // clause would never be reached.
  pantorhost::PrintReason("out of memory (std::bad_alloc)");
  return pantorhost::kExitFailure;
}
catch (const std::exception& e)
{
  // Any other exception thrown by a subcommand ends with its message as the one line, and with
  // kExitFailure rather than an abort.
  pantorhost::PrintReason(e.what());
  return pantorhost::kExitFailure;
}
