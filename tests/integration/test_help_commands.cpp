// The help commands from a copy of a built plug-in folder: the manual handed to the opener, the examples
// submenu built from the folder and the example it loads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_folder.h"
#include "c4d.h"
#include "host_commands.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_memory.h"
#include "host_plugins.h"
#include "host_shell.h"
#include "pantor_ids.h"
#include "host_access.h"

namespace fs = std::filesystem;

namespace
{
const std::string kEntryMark = "&i" + std::to_string(ID_PANTOR_EXAMPLES);

class HelpCommandTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    base = FreshTestFolder("pantor-help");
  }
  void TearDown() override
  {
    hostrt::SetOpener("");
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
    fs::remove_all(base);
  }

  // Copies the built plug-in folder under parent (created) and loads the copy; its Examples folder is left
  // empty for the test to fill.
  fs::path LoadCopy(const fs::path& parent)
  {
    const fs::path folder = parent / "pantor360camr23";
    fs::create_directories(parent);
    fs::copy(fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23", folder, fs::copy_options::recursive);
    fs::remove_all(folder / "Examples");
    fs::create_directory(folder / "Examples");
    std::string error;
    EXPECT_NE(hostrt::LoadPluginFolder(folder.string(), &error), nullptr) << error;
    hostrt::ResetDocuments(true);
    return folder;
  }

  // Writes a small scene that the host can load.
  static void WriteScene(const fs::path& path, const char* name)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    doc->SetDocumentName(Filename(name));
    doc->InsertObject(BaseObject::Alloc(Ocamera), nullptr, nullptr);
    std::string error;
    EXPECT_TRUE(hostrt::SaveSceneFile(doc, path.string(), &error)) << error;
    BaseDocument::Free(doc);
  }

  static BaseContainer Submenu()
  {
    BaseContainer menu;
    EXPECT_EQ(hostrt::GetCommandSubmenu(ID_PANTOR_EXAMPLES, GetActiveDocument(), &menu), hostrt::CommandResult::True);
    return menu;
  }

  static std::vector<std::pair<Int32, std::string>> Entries(const BaseContainer& menu)
  {
    std::vector<std::pair<Int32, std::string>> entries;
    for (const auto& [id, v] : HostAccess::Entries(menu))
      entries.emplace_back(id, v.GetString().GetStd());
    return entries;
  }

  fs::path base;
};

TEST_F(HelpCommandTest, SubmenuListsEveryEntrySortedWithNumbersByValue)
{
  const fs::path examples = LoadCopy(base / "plugins") / "Examples";
  for (const char* name : {"Scene 10.json", "b scene.json", "Scene 2.json", "A scene.json", "broken.json"})
    WriteScene(examples / name, name);
  fs::create_directory(examples / "Sub");

  const std::vector<std::pair<Int32, std::string>> expected = {
    {1, "Examples"},
    {1000, "A scene.json" + kEntryMark},
    {1001, "b scene.json" + kEntryMark},
    {1002, "broken.json" + kEntryMark},
    {1003, "Scene 2.json" + kEntryMark},
    {1004, "Scene 10.json" + kEntryMark},
    {1005, "Sub" + kEntryMark},
  };
  EXPECT_EQ(Entries(Submenu()), expected);
}

TEST_F(HelpCommandTest, AnEmptyOrMissingFolderOffersOneEntryThatDoesNothing)
{
  const fs::path examples = LoadCopy(base / "plugins") / "Examples";
  const std::vector<std::pair<Int32, std::string>> none = {{1, "Examples"}, {9999, "No Examples found"}};
  for (const bool present : {true, false})
  {
    SCOPED_TRACE(present ? "empty folder" : "no folder");
    if (!present)
      fs::remove_all(examples);
    EXPECT_EQ(Entries(Submenu()), none);
    BaseDocument* before = GetActiveDocument();
    EXPECT_EQ(hostrt::ExecuteSubCommand(ID_PANTOR_EXAMPLES, before, 9999), hostrt::CommandResult::True);
    EXPECT_EQ(GetActiveDocument(), before);
    EXPECT_EQ(hostrt::Documents().size(), 1u);
  }
  // The command's own entry only carries the submenu.
  EXPECT_EQ(hostrt::ExecuteCommand(ID_PANTOR_EXAMPLES, GetActiveDocument()), hostrt::CommandResult::True);
  EXPECT_EQ(hostrt::Documents().size(), 1u);
}

TEST_F(HelpCommandTest, AListOfNamesThatCannotGrowOffersNoExample)
{
  const fs::path examples = LoadCopy(base / "plugins") / "Examples";
  for (const char* name : {"A.json", "B.json", "C.json", "D.json", "E.json"})
    WriteScene(examples / name, name);
  const std::vector<std::pair<Int32, std::string>> none = {{1, "Examples"}, {9999, "No Examples found"}};
  // The command's first host allocation is the folder walker; the list's growths follow (the second after
  // four names).
  const struct
  {
    Int32 served;  // allocations served before the one that fails
    bool listed;
  } rows[] = {{0, false}, {1, false}, {2, false}, {1000, true}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.served);
    ASSERT_EQ(Entries(Submenu()).size(), 6u);  // a full menu before
    hostrt::FailNextAllocations(1, row.served);
    const std::vector<std::pair<Int32, std::string>> entries = Entries(Submenu());
    hostrt::FailNextAllocations(0);
    if (row.listed)
      EXPECT_EQ(entries.size(), 6u);
    else
      EXPECT_EQ(entries, none);
  }
}

TEST_F(HelpCommandTest, AChosenExampleOpensAsTheActiveDocumentBesideTheOldOne)
{
  const fs::path examples = LoadCopy(base / "plugins") / "Examples";
  WriteScene(examples / "Dome.json", "Dome");
  std::ofstream(examples / "notes.txt") << "not a scene\n";
  fs::create_directory(examples / "More");
  BaseDocument* first = GetActiveDocument();
  Submenu();  // Dome.json 1000, More 1001, notes.txt 1002

  ASSERT_EQ(hostrt::ExecuteSubCommand(ID_PANTOR_EXAMPLES, first, 1000), hostrt::CommandResult::True);
  BaseDocument* loaded = GetActiveDocument();
  ASSERT_NE(loaded, first);
  EXPECT_EQ(loaded->GetDocumentName().GetStd(), "Dome");
  ASSERT_NE(loaded->GetFirstObject(), nullptr);
  EXPECT_TRUE(loaded->GetFirstObject()->IsInstanceOf(Ocamera));
  EXPECT_EQ(hostrt::Documents(), (std::vector<BaseDocument*>{first, loaded}));

  // What the host cannot load: one console line with the path, no document, the active one stays.
  for (const auto& [id, name] : {std::pair<Int32, std::string>{1001, "More"}, {1002, "notes.txt"}})
  {
    SCOPED_TRACE(name);
    hostrt::ClearConsole();
    EXPECT_EQ(hostrt::ExecuteSubCommand(ID_PANTOR_EXAMPLES, loaded, id), hostrt::CommandResult::False);
    EXPECT_EQ(hostrt::ConsoleLines(), std::vector<std::string>{"--- Pantor360Cam: Error loading example [" +
                                                               (examples / name).string() + "]"});
    EXPECT_EQ(GetActiveDocument(), loaded);
    EXPECT_EQ(hostrt::Documents().size(), 2u);
  }
}

TEST_F(HelpCommandTest, APluginPathWithShellCharactersIsHandedOverWholeAndRunsNothingElse)
{
  // The folder's path is full of what a shell would act on; the opener is a script that records its arguments.
  const fs::path parent = base / "we ird 'single' \"double\" ; $(touch PWNED) `touch PWNED2` & x";
  const fs::path folder = LoadCopy(parent);
  WriteScene(folder / "Examples" / "Scene; $(touch PWNED3).json", "Odd");
  const fs::path record = base / "args.txt", stub = base / "opener.sh";
  std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << "'\n";
  fs::permissions(stub, fs::perms::owner_all);
  hostrt::SetOpener(stub.string());

  const fs::path cwd = fs::current_path();
  ASSERT_EQ(hostrt::ExecuteCommand(ID_PANTOR_MANUAL, GetActiveDocument()), hostrt::CommandResult::True);
  std::stringstream got;
  got << std::ifstream(record).rdbuf();
  EXPECT_EQ(got.str(), "1\n" + (folder / "Manual.pdf").string() + "\n");

  // The examples from the same folder load as well.
  EXPECT_EQ(Entries(Submenu())[1].second, "Scene; $(touch PWNED3).json" + kEntryMark);
  EXPECT_EQ(hostrt::ExecuteSubCommand(ID_PANTOR_EXAMPLES, GetActiveDocument(), 1000), hostrt::CommandResult::True);
  EXPECT_EQ(GetActiveDocument()->GetDocumentName().GetStd(), "Odd");

  for (const fs::path& dir : {cwd, base, parent})
    for (const char* trap : {"PWNED", "PWNED2", "PWNED3"})
      EXPECT_FALSE(fs::exists(dir / trap)) << (dir / trap);
}

TEST_F(HelpCommandTest, AMissingManualStillAnswersTrue)
{
  const fs::path folder = LoadCopy(base / "plugins");
  fs::remove(folder / "Manual.pdf");
  hostrt::SetOpener("false");  // the opener fails, as it would for a missing file
  hostrt::ClearHostWarnings();
  EXPECT_EQ(hostrt::ExecuteCommand(ID_PANTOR_MANUAL, GetActiveDocument()), hostrt::CommandResult::True);
  EXPECT_EQ(hostrt::OpenedItems().back(), std::vector<std::string>{(folder / "Manual.pdf").string()});
  // The host says that the opener failed; the plug-in's console stays as the command leaves it.
  EXPECT_EQ(hostrt::HostWarnings(), std::vector<std::string>{"cannot open " + (folder / "Manual.pdf").string() +
                                                             " with false: it exited with status 1"});
}

// An opener that stays (as one does while the program it started runs) is left to run after a few seconds:
// the command answers as usual, in-process and through pantorhost, whose caller reading both of its streams
// through one pipe sees their end although the opener still runs.
TEST_F(HelpCommandTest, AnOpenerThatStaysIsLeftToRun)
{
  const fs::path pids = base / "pids.txt", stub = base / "staying-opener.sh";
  std::ofstream(stub) << "#!/bin/sh\necho $$ >> '" << pids.string() << "'\nexec sleep 60\n";
  fs::permissions(stub, fs::perms::owner_all);
  const auto seconds = [](auto since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };

  LoadCopy(base / "plugins");
  hostrt::SetOpener(stub.string());
  hostrt::ClearHostWarnings();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hostrt::ExecuteCommand(ID_PANTOR_MANUAL, GetActiveDocument()), hostrt::CommandResult::True);
  EXPECT_LT(seconds(start), 10.0);
  EXPECT_TRUE(hostrt::HostWarnings().empty());

  start = std::chrono::steady_clock::now();
  const std::string cmd = "PANTOR_OPENER='" + stub.string() + "' " + PANTORHOST +
                          " command --new 'Pantor360Cam Manual' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    out.append(buf, n);
  const int status = pclose(p);
  EXPECT_LT(seconds(start), 10.0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.rfind("command \"Pantor360Cam Manual\" (" + std::to_string(ID_PANTOR_MANUAL) + "): true\n", 0), 0u)
    << out;
  EXPECT_EQ(out.find("cannot open"), std::string::npos) << out;

  // Both openers still run; they are ended here.
  std::ifstream started(pids);
  int count = 0;
  for (pid_t pid = 0; started >> pid; ++count)
    EXPECT_EQ(::kill(pid, SIGTERM), 0) << pid;
  EXPECT_EQ(count, 2);
}
}  // namespace
