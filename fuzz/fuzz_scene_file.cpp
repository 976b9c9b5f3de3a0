// The scene reader (hostrt::LoadSceneFile): any bytes as a scene file, with the plug-in loaded so that its
// tags and render effects are made as in pantorhost.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "c4d_basedocument.h"
#include "fuzz_input_file.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  hostrt::SetConsoleEcho(false);
  hostrt::SetHostWarningEcho(false);
  std::string error;
  if (!hostrt::LoadPluginFolder(FUZZ_PLUGIN_FOLDER, &error))
  {
    std::fprintf(stderr, "fuzz_scene_file: %s\n", error.c_str());
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FuzzInputFile file(".json");
  if (!file.Write(data, size))
    return 0;
  std::string error;
  BaseDocument* doc = hostrt::LoadSceneFile(file.Path(), &error);
  // A scene is read, or refused with a reason.
  if (!doc && error.empty())
    __builtin_trap();
  BaseDocument::Free(doc);
  hostrt::ClearConsole();
  hostrt::ClearHostWarnings();
  return 0;
}
