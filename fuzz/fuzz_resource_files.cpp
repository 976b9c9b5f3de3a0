// The plug-in's resource files as the host reads them when it starts the module: the string table and the
// descriptions of the camera tag and the render effect. The first byte of an input chooses the file by its
// remainder of 3 (so the digits 0, 1 and 2: the string table, PantorTag.json, Pantor360Cam.json); the rest is
// its content, written into a copy of the built R23 plug-in folder whose other files stay as built. The module,
// loaded from that folder once, is started again for each input; when it starts, a camera tag is put on a camera
// and the attribute views of the tag and the render effect are built and their bitmap-button groups laid out,
// as `pantorhost describe --bitmaps` does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "c4d.h"
#include "fuzz_input_file.h"
#include "host_attribute_view.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"

namespace
{
namespace fs = std::filesystem;

const char* const kFiles[] = {"res/strings.json", "res/description/PantorTag.json",
                              "res/description/Pantor360Cam.json"};

fs::path g_folder;
hostrt::LoadedModule* g_module = nullptr;
std::string g_built[3];  // each file as built

void Fail(const std::string& what)
{
  std::fprintf(stderr, "fuzz_resource_files: %s\n", what.c_str());
  std::exit(1);
}

// Builds a node's attribute view and lays out its groups; a refusal must say why.
void View(BaseList2D* node)
{
  hostrt::AttributeView view;
  std::string error;
  if (!hostrt::BuildAttributeView(node, &view, &error))
  {
    if (error.empty())
      __builtin_trap();
    return;
  }
  for (const hostrt::ViewElement& e : view.elements)
    if (e.dtype == DTYPE_GROUP && e.columns > 0)
      hostrt::ComposeGroupPicture(view, e.id, &error);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  hostrt::SetConsoleEcho(false);
  hostrt::SetHostWarningEcho(false);
  g_folder = fs::path(FuzzTempDir()) / ("pantor_fuzz_resources_" + std::to_string(getpid())) / "pantor360camr23";
  std::error_code ec;
  fs::remove_all(g_folder.parent_path(), ec);
  fs::create_directories(g_folder.parent_path(), ec);
  fs::copy(FUZZ_PLUGIN_FOLDER, g_folder, fs::copy_options::recursive, ec);
  if (ec)
    Fail("cannot copy " + std::string(FUZZ_PLUGIN_FOLDER) + ": " + ec.message());
  for (int i = 0; i < 3; ++i)
  {
    std::ifstream in(g_folder / kFiles[i], std::ios::binary);
    g_built[i].assign(std::istreambuf_iterator<char>(in), {});
    if (g_built[i].empty())
      Fail("cannot read " + (g_folder / kFiles[i]).string());
  }
  std::string error;
  g_module = hostrt::LoadPluginFolder(g_folder.string(), &error);
  if (!g_module || !g_module->started)
    Fail(g_module ? "the plug-in did not start" : error);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_folder.parent_path(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const int file = data[0] % 3;
  WriteFuzzFile((g_folder / kFiles[file]).string(), data + 1, size - 1);

  hostrt::RestartModule(*g_module);
  // A resource that cannot be read: the host knows why.
  if (!g_module->resourceOk && g_module->resourceError.empty())
    __builtin_trap();
  if (g_module->started)
  {
    hostrt::ResetDocuments(true);
    BaseDocument* doc = GetActiveDocument();
    BaseObject* camera = BaseObject::Alloc(Ocamera);
    doc->InsertObject(camera, nullptr, nullptr);
    if (BaseTag* tag = BaseTag::Alloc(ID_PANTORTAG))
    {
      camera->InsertTag(tag);
      View(tag);
      if (RenderData* rd = doc->GetActiveRenderData())
        if (BaseVideoPost* effect = rd->GetFirstVideoPost())
          View(effect);
    }
    hostrt::ResetDocuments(false);
  }
  hostrt::ClearConsole();
  hostrt::ClearHostWarnings();
  WriteFuzzFile((g_folder / kFiles[file]).string(), g_built[file].data(), g_built[file].size());
  return 0;
}
