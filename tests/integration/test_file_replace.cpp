// Outputs replace their file only when complete: a failed or abandoned write keeps the old file and
// leaves no temporary behind; the finished file has ordinary permissions. Links are written through,
// devices and pipes written into, and any name the folder takes leaves room for the temporary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "host_files.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& p)
{
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t CountEntries(const fs::path& dir)
{
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
    ++n;
  return n;
}

struct FileReplaceTest : ::testing::Test
{
  fs::path dir = fs::temp_directory_path() / ("pantor_file_replace_" + std::to_string(::getpid()));
  void SetUp() override
  {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

TEST_F(FileReplaceTest, CommitReplacesAndAbandonKeepsTheOldFile)
{
  const fs::path target = dir / "frame.png";
  std::string error;
  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "old", &error)) << error;
  struct stat st = {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  {
    hostrt::FileReplacement file(target.string());
    ASSERT_TRUE(file.Ready(&error)) << error;
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir);
    EXPECT_EQ(fs::path(file.TempPath()).extension(), ".png");
    std::ofstream(file.TempPath()) << "half";
    // Destroyed without a commit: as if the write failed half way.
  }
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(CountEntries(dir), 1u);

  ASSERT_TRUE(hostrt::ReplaceFileContent(target.string(), "new", &error)) << error;
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(CountEntries(dir), 1u);
}

TEST_F(FileReplaceTest, TwoWritersGetTheirOwnTemporaries)
{
  const fs::path target = dir / "scene.json";
  hostrt::FileReplacement a(target.string()), b(target.string());
  ASSERT_NE(a.TempPath(), b.TempPath());
  std::ofstream(a.TempPath()) << "first";
  std::ofstream(b.TempPath()) << "second";
  std::string error;
  ASSERT_TRUE(a.Commit(&error)) << error;
  ASSERT_TRUE(b.Commit(&error)) << error;
  EXPECT_EQ(ReadAll(target), "second");
  EXPECT_EQ(CountEntries(dir), 1u);
}

TEST_F(FileReplaceTest, AMissingFolderIsReportedWithTheSystemsReason)
{
  std::string error;
  EXPECT_FALSE(hostrt::ReplaceFileContent((dir / "no" / "such.json").string(), "x", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A link stays a link: the file it names is replaced, or made when it is not there yet.
TEST_F(FileReplaceTest, LinksAreWrittenThrough)
{
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "scene.json") << "old";
  fs::create_symlink("real/scene.json", dir / "link.json");
  fs::create_symlink("link.json", dir / "chain.json");
  fs::create_symlink("real/new.json", dir / "dangling.json");
  struct Row
  {
    const char* link;
    const char* file;  // under real/
  };
  for (const Row& row : {Row{"link.json", "scene.json"}, Row{"chain.json", "scene.json"}, Row{"dangling.json", "new.json"}})
  {
    SCOPED_TRACE(row.link);
    std::string error;
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / row.link).string(), row.link, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / row.link));
    EXPECT_EQ(ReadAll(dir / "real" / row.file), row.link);
  }
  EXPECT_EQ(CountEntries(dir), 4u);
  EXPECT_EQ(CountEntries(dir / "real"), 2u);
}

// A device or a pipe is written into and stays what it is; a full device says so in the system's words.
TEST_F(FileReplaceTest, DevicesAndPipesAreWrittenIntoNotReplaced)
{
  const fs::path pipe = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return ReadAll(pipe); });
  std::string error;
  ASSERT_TRUE(hostrt::ReplaceFileContent(pipe.string(), "through the pipe", &error)) << error;
  EXPECT_EQ(reader.get(), "through the pipe");
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  EXPECT_EQ(CountEntries(dir), 1u);

  EXPECT_TRUE(hostrt::ReplaceFileContent("/dev/null", "nothing", &error)) << error;
  EXPECT_FALSE(hostrt::ReplaceFileContent("/dev/full", "too much", &error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  for (const char* device : {"/dev/null", "/dev/full"})
    EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character) << device;
}

// The longest names a folder takes, in bytes, with letters of one and of two bytes.
TEST_F(FileReplaceTest, LongNamesLeaveRoomForTheTemporary)
{
  std::string accents;
  for (int i = 0; i < 125; ++i)
    accents += "\u00e9";
  for (const std::string& name : {std::string(250, 'a'), std::string(251, 'b') + ".png", accents + ".json",
                                   "." + std::string(254, 'c')})
  {
    SCOPED_TRACE(name.size());
    std::string error;
    ASSERT_TRUE(hostrt::ReplaceFileContent((dir / name).string(), "long", &error)) << error;
    EXPECT_EQ(ReadAll(dir / name), "long");
    fs::remove(dir / name);
    EXPECT_EQ(CountEntries(dir), 0u);
  }
}

// What a signal handler calls removes the temporaries being written; the interrupted file never arrives.
TEST_F(FileReplaceTest, SignalCleanUpRemovesTheTemporaries)
{
  const fs::path target = dir / "frame.png";
  std::ofstream(target) << "old";
  hostrt::FileReplacement file(target.string());
  std::string error;
  ASSERT_TRUE(file.Write("half", 4));
  hostrt::RemoveTemporaries();
  EXPECT_EQ(CountEntries(dir), 1u);
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(ReadAll(target), "old");
}
