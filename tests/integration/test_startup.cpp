// Start-up of the real modules through the host: console lines, registrations, failures and messages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host_console.h"
#include "c4d_plugin.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "pantorhost_run.h"

namespace
{
constexpr const char* kPrefix = "--- Pantor360Cam: ";

// Builds the path of a built plug-in folder. For example, version 23 gives PANTOR_PLUGINS_DIR +
// "/pantor360camr23", and the shared object inside carries the same folder name.
std::string Folder(int version)
{
  return std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr" + std::to_string(version);
}

class StartupTest : public ::testing::Test
{
protected:
  // Console echo is switched off and the console cleared before each test, so ConsoleLines() holds
  // only what the module printed during that test.
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    hostrt::ClearConsole();
  }
  // Unloading every module and clearing the failing registration name keeps one test's loaded
  // module or injected failure from reaching the next test.
  void TearDown() override
  {
    hostrt::UnloadAll();
    hostrt::SetFailingRegistration("");
  }

  // The failing registration name is set before loading because the module registers while it
  // starts; an empty name means no failure. A null module is reported with the loader's error text
  // but still returned, so the caller can ASSERT on it.
  hostrt::LoadedModule* Load(int version, const std::string& failing = "")
  {
    hostrt::SetFailingRegistration(failing);
    std::string error;
    hostrt::LoadedModule* m = hostrt::LoadPluginFolder(Folder(version), &error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }

  // Collects the ids of all registrations except libraries, in registration order. The XY pad also
  // registers a library under CUSTOMGUI_XYPAD, so leaving libraries out keeps that id from
  // appearing twice in comparisons with kAllIds.
  static std::vector<int> RegisteredIds()
  {
    std::vector<int> ids;
    for (const auto& r : hostrt::Registrations())
      if (r.kind != hostrt::PluginKind::Library)
        ids.push_back(r.id);
    return ids;
  }
};

// Expected non-library registrations in the order the module makes them: the render effect, six
// preset commands, the tag, the XY pad and two more commands. A prefix of this list stands for a
// start that stopped partway, as in the tests that take its first 7 or 8 entries.
const std::vector<int> kAllIds = {ID_PANTOR360CAM,
                                  ID_PANTOR_CREATE_FULLDOME,
                                  ID_PANTOR_CREATE_FISHEYE,
                                  ID_PANTOR_CREATE_PANORAMA,
                                  ID_PANTOR_CREATE_CYLINDRICAL,
                                  ID_PANTOR_CREATE_CUBEMAP,
                                  ID_PANTOR_CREATE_LITTLEPLANET,
                                  ID_PANTORTAG,
                                  CUSTOMGUI_XYPAD,
                                  ID_PANTOR_MANUAL,
                                  ID_PANTOR_EXAMPLES};

TEST_F(StartupTest, EveryBuildRegistersAllComponentsInOrderWithOneReadyLine)
{
  // Builds 20, 21 and 23 are loaded one after another. The console is cleared and everything
  // unloaded on each pass, so each build's single ready line is judged alone.
  for (int version : {20, 21, 23})
  {
    SCOPED_TRACE(version);
    hostrt::ClearConsole();
    hostrt::LoadedModule* m = Load(version);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->resourceOk);
    EXPECT_TRUE(m->started);
    EXPECT_EQ(m->priority, -1000000);
    EXPECT_EQ(RegisteredIds(), kAllIds);
    const std::string ready = version == 23 ? std::string(kPrefix) + "Version 2.2.1 (008) is ready!"
                                            : std::string(kPrefix) + "Version 2.2.1 (008) is ready!";
    // A successful start prints exactly one line, the ready message, and nothing else.
    EXPECT_EQ(hostrt::ConsoleLines(), std::vector<std::string>{ready});
    hostrt::UnloadAll();
  }
}

TEST_F(StartupTest, RegistrationsCarryNamesFlagsDescriptionsAndIcons)
{
  ASSERT_NE(Load(23), nullptr);
  const auto* vp = hostrt::FindRegistration(hostrt::PluginKind::VideoPost, ID_PANTOR360CAM);
  ASSERT_NE(vp, nullptr);
  EXPECT_EQ(vp->name, "Pantor360Cam");
  // The info values are the flags handed over at registration, compared here as plain numbers.
  EXPECT_EQ(vp->info, 32);
  EXPECT_EQ(vp->description, "Pantor360Cam");
  const auto* tag = hostrt::FindRegistration(hostrt::PluginKind::Tag, ID_PANTORTAG);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->info, 9);
  EXPECT_EQ(tag->description, "PantorTag");
  const auto* pad = hostrt::FindRegistration(hostrt::PluginKind::CustomGui, CUSTOMGUI_XYPAD);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->name, "XY Pad");
  EXPECT_EQ(pad->description, "XYPAD");
  const auto* lib = hostrt::FindRegistration(hostrt::PluginKind::Library, CUSTOMGUI_XYPAD);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->libraryVersion, 1000);
  const auto* panorama = hostrt::FindRegistration(hostrt::PluginKind::Command, ID_PANTOR_CREATE_PANORAMA);
  ASSERT_NE(panorama, nullptr);
  // For the panorama preset, the help text equals the name, and that name must not be empty.
  EXPECT_EQ(panorama->name, panorama->help);
  EXPECT_FALSE(panorama->name.empty());
}

TEST_F(StartupTest, RegistrationWithoutItsObjectFailsAndRegistersNothing)
{
  // What a module hands over when its allocation failed: no allocator, no command object.
  const Int32 id = ID_PANTOR_CREATE_PANORAMA;
  // The count taken before the calls shows that none of the four failed registrations left an
  // entry behind.
  const size_t before = hostrt::Registrations().size();
  const struct
  {
    const char* kind;
    Bool registered;
  } rows[] = {
      {"videopost", RegisterVideoPostPlugin(id, String("Effect"), 0, nullptr, String("Effect"), 0, 0)},
      {"tag", RegisterTagPlugin(id, String("Tag"), 0, nullptr, String("Tag"), nullptr, 0)},
      {"command", RegisterCommandPlugin(id, String("Command"), 0, nullptr, String("Command"), nullptr)},
      {"customgui", RegisterCustomGuiPlugin(String("Pad"), 0, nullptr)},
  };
  // Each registration call, given a null allocator or a null object, must report failure.
  for (const auto& row : rows)
    EXPECT_FALSE(row.registered) << row.kind;
  EXPECT_EQ(hostrt::Registrations().size(), before);
  EXPECT_EQ(hostrt::FindRegistration(hostrt::PluginKind::Command, id), nullptr);
}

TEST_F(StartupTest, R23TagFailureLogsItsNameAndStopsTheStart)
{
  // The tag's registration is made to fail in build 23. The start then stops with started false,
  // and the only console line names the failing function.
  hostrt::LoadedModule* m = Load(23, "PantorTag");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->started);
  EXPECT_EQ(hostrt::ConsoleLines(), std::vector<std::string>{std::string(kPrefix) + "RegisterPantorTag() failed"});
  // The render effect and the six presets stay registered; nothing after the tag was called.
  EXPECT_EQ(RegisteredIds(), std::vector<int>(kAllIds.begin(), kAllIds.begin() + 7));
}

// Each row gives a build, the registration made to fail, the expected console lines and how many
// leading entries of kAllIds stay registered. Only a failure of the render effect itself prints
// the "failed to load" line. A later failure, such as the XY pad (8 kept) or the tag (7 kept),
// still prints the ready line, yet started stays false.
TEST_F(StartupTest, OlderBuildsReportOnlyTheRenderEffect)
{
  struct Row
  {
    int version;
    std::string failing;
    std::vector<std::string> console;
    size_t registered;
  };
  const std::string ready = std::string(kPrefix) + "Version 2.2.1 (008) is ready!";
  const std::string failed = std::string(kPrefix) + "Version 2.2.1 (008) failed to load!";
  const std::vector<Row> rows = {
    {20, "XY Pad", {ready}, 8},
    {21, "XY Pad", {ready}, 8},
    {21, "Pantor360Cam", {failed}, 0},
    {20, "PantorTag", {ready}, 7},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.version) + " " + row.failing);
    hostrt::ClearConsole();
    hostrt::LoadedModule* m = Load(row.version, row.failing);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->started);
    EXPECT_EQ(hostrt::ConsoleLines(), row.console);
    // The size_t count is cast to long to serve as the iterator offset that cuts the kAllIds
    // prefix.
    EXPECT_EQ(RegisteredIds(), std::vector<int>(kAllIds.begin(), kAllIds.begin() + long(row.registered)));
    hostrt::UnloadAll();
  }
}

TEST_F(StartupTest, PluginMessagesAnswerPriorityInitAndNothingElse)
{
  hostrt::LoadedModule* m = Load(23);
  ASSERT_NE(m, nullptr);
  // The start value 7 only has to differ from the expected answer, so that the module's write of
  // -1000000 is visible.
  int priority = 7;
  EXPECT_TRUE(hostrt::SendPluginMessage(*m, 0, &priority));
  EXPECT_EQ(priority, -1000000);
  // Message 1 needs no data and answers true.
  EXPECT_TRUE(hostrt::SendPluginMessage(*m, 1, nullptr));
  // Any other message id must be refused without touching its data, which the 42 staying unchanged
  // shows.
  for (int id : {2, 3, 1003})
  {
    int untouched = 42;
    EXPECT_FALSE(hostrt::SendPluginMessage(*m, id, &untouched)) << id;
    EXPECT_EQ(untouched, 42);
  }
}

TEST_F(StartupTest, ModulesDeclareTheirIdentityAndFrameworks)
{
  // Build 23 declares five frameworks by their full identifiers; builds 20 and 21 declare three
  // short framework names. All builds declare the same identity.
  hostrt::LoadedModule* r23 = Load(23);
  ASSERT_NE(r23, nullptr);
  EXPECT_EQ(r23->identity, "com.harbenlab.Pantor360");
  EXPECT_EQ(r23->frameworks,
            (std::vector<std::string>{"net.maxon.c4d.cinema.framework", "net.maxon.core.framework",
                                      "net.maxon.geom.framework", "net.maxon.mesh_misc.framework",
                                      "net.maxon.network.framework"}));
  // Build 23 is unloaded before the loop, so each older build is loaded on its own.
  hostrt::UnloadAll();
  for (int version : {20, 21})
  {
    hostrt::LoadedModule* m = Load(version);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->identity, "com.harbenlab.Pantor360");
    EXPECT_EQ(m->frameworks, (std::vector<std::string>{"cinema.framework", "core.framework", "network.framework"}));
    hostrt::UnloadAll();
  }
}

TEST_F(StartupTest, EachBuildExportsOnlyItsHostsSymbols)
{
  struct Row
  {
    int version;
    bool maxon, cpuYield, privateBinary;
  };
  // Each row states which host-specific globals a build's shared object must export; c4d_main is
  // required in every build.
  for (const Row& row : {Row{20, false, true, true}, Row{21, true, true, false}, Row{23, true, false, false}})
  {
    SCOPED_TRACE(row.version);
    const std::string file = Folder(row.version) + "/pantor360camr" + std::to_string(row.version) + ".so";
    // The object is opened with dlopen outside the host, so only its symbol table is examined.
    // RTLD_NOW resolves everything at once, so an unresolved dependency fails here with dlerror's
    // text.
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_NE(dlsym(h, "c4d_main"), nullptr);
    EXPECT_EQ(dlsym(h, "g_maxon") != nullptr, row.maxon);
    EXPECT_EQ(dlsym(h, "g_CpuYieldDelegate") != nullptr, row.cpuYield);
    EXPECT_EQ(dlsym(h, "g_privateBinary") != nullptr, row.privateBinary);
    // Everything else stays hidden.
    EXPECT_EQ(dlsym(h, "PluginStart"), nullptr);
    // The mangled name of a free PluginStart() taking no arguments is checked as well as the plain
    // name, so neither form may be exported.
    EXPECT_EQ(dlsym(h, "_Z11PluginStartv"), nullptr);
    dlclose(h);
  }
}

TEST_F(StartupTest, MissingStringResourceMakesInitFail)
{
  hostrt::LoadedModule* m = Load(23);
  ASSERT_NE(m, nullptr);
  // Point the module at a folder without a resource: message 1 answers false.
  const char* empty = "/nonexistent-plugin-folder";
  // After a normal load, the module's main is given message 1 with a folder that does not exist.
  // The following init message then answers false because the string resource cannot be found
  // there.
  m->main(1, const_cast<char*>(empty), nullptr, nullptr);
  EXPECT_FALSE(hostrt::SendPluginMessage(*m, 1, nullptr));
}
// pantorhost, the host runtime and the newest plug-in folder copied into a tree of the build's layout: the
// copy runs on its own runtime and plug-ins, and without plug-ins of its own it finds none.
TEST(PantorhostTree, ACopiedBuildTreeLoadsItsOwnPlugins)
{
  namespace fs = std::filesystem;
  // The process id in the folder name keeps parallel runs apart, and any tree left over from an
  // earlier run is removed first.
  const fs::path tree = fs::temp_directory_path() / ("pantor-tree-" + std::to_string(::getpid()));
  // The build directory is the parent of the plug-ins folder; the runtime and the plug-in are
  // copied from there.
  const fs::path built = fs::path(PANTOR_PLUGINS_DIR).parent_path();
  fs::remove_all(tree);
  for (const char* dir : {"host", "sdk", "plugins"})
    fs::create_directories(tree / dir);
  fs::copy_file(PANTORHOST, tree / "host" / "pantorhost");
  fs::copy_file(built / "sdk" / "libc4dhost.so", tree / "sdk" / "libc4dhost.so");
  fs::copy(built / "plugins" / "pantor360camr23", tree / "plugins" / "pantor360camr23", fs::copy_options::recursive);

  // The loader's own record says where the runtime came from.
  const auto info = [&tree] {
    // LD_DEBUG=libs makes the dynamic loader write the libraries it initialises to stderr,
    // captured in err.txt. This output shows which runtime the copied executable actually used.
    return RunPantorhost("info", (tree / "err.txt").string(), "LD_DEBUG=libs", (tree / "host" / "pantorhost").string());
  };
  const HostRun copied = info();
  EXPECT_EQ(copied.status, 0) << copied.err;
  // The info output must list the module inside the copied tree rather than the one in the build's
  // plug-ins folder.
  EXPECT_NE(copied.out.find("module " + (tree / "plugins" / "pantor360camr23" / "pantor360camr23.so").string() + "\n"),
            std::string::npos)
    << copied.out;
  // The runtime must come from the copied sdk folder, reached as host/../sdk relative to the
  // executable.
  EXPECT_NE(copied.err.find("calling init: " + (tree / "host" / ".." / "sdk" / "libc4dhost.so").string()),
            std::string::npos);

  // With its plug-in folder removed, the copy must not fall back to the build's plug-ins. It exits
  // with status 1 and a message naming its own plug-ins folder.
  fs::remove_all(tree / "plugins" / "pantor360camr23");
  const HostRun none = info();
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("pantorhost: no plug-in folders found in " + (tree / "plugins").string() + "\n"),
            std::string::npos)
    << none.err;
  fs::remove_all(tree);
}
}  // namespace
