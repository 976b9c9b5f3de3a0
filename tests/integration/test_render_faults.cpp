// pantorhost render under faults: sizes the machine cannot hold, a full disk, a frame at the end of the
// frame numbers, too many threads, an editor preview of a cubemap, and a render stopped by a signal. A
// failed render says why in one line, exits 1, keeps the file that was there and leaves no temporary
// and no folder it made. The other outputs under the same faults: a device as the output, a signal while
// a file is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_folder.h"
#include "host_render.h"
#include "pantorhost_run.h"

namespace
{
class RenderFaultsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-faults");
    std::filesystem::create_directories(dir / "out");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in out/ other than the given file.
  std::vector<std::string> Others(const std::string& keep) const
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
      if (entry.path().filename() != keep)
        names.push_back(entry.path().filename().string());
    return names;
  }

  std::filesystem::path dir;
};

struct FaultRow
{
  const char* name;
  std::string prefix;  // put before pantorhost: a shell set-up, or nothing
  std::string args;    // pantorhost's arguments, then -o with the output
  const char* output;  // under out/ (its folder made by the render when it names one)
  int status;
  const char* says;    // in standard error
  const char* kept = nullptr;  // the old file to find whole, when not the output
};

TEST_F(RenderFaultsTest, FailedRendersSayWhyAndKeepTheOldFile)
{
  const std::vector<FaultRow> rows = {
    // 64 GB for one channel
    {"larger than the machine", "", "render --demo panorama --size 65536x65536",
     "out/new/deeper/frame.png", 1, "for 1 channel of 65536 x 65536 pixels, more than the "},
    // twelve channels of 64 GB each and the output frame
    {"channel set larger than the machine", "",
     "render --demo cubemap --set render.8000=true --set effect.1030=1 --size 65536x65536", "out/frame.png", 1,
     "for 12 channels of 65536 x 65536 pixels"},
    {"samples per pixel", "", "render --demo world --size 8x8 --set render.5100=3", "out/frame.png", 2,
     "5100 \"Samples per pixel\" takes 1, 4, 16; not 3"},
    // A file size limit stands in for a full disk: the write fails part way.
    {"full disk", "trap '' XFSZ; ulimit -f 8; exec ", "render --demo panorama --size 512x256", "out/frame.png", 1,
     "cannot write"},
    // The attribute view's pictures are written the same way.
    {"full disk under bitmaps", "trap '' XFSZ; ulimit -f 2; exec ",
     "describe --demo cubemap effect --set effect.1048=4 --bitmaps", "out", 1, "cannot write", "out/1000.png"},
  };
  for (const FaultRow& row : rows)
  {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
    const std::string out = Path(row.output);
    const std::string kept = row.kept ? Path(row.kept) : out;
    const bool old = std::filesystem::exists(std::filesystem::path(kept).parent_path());
    if (old)
    {
      std::ofstream(kept) << "old";
    }
    const std::string args = row.args + (row.kept ? " '" : " -o '") + out + "'";
    const std::string err = Path("stderr.txt");
    const std::string cmd = "sh -c \"" + row.prefix + std::string(PANTORHOST) + " " + args + "\" >/dev/null 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.status);
    const std::string said = Read(err);
    EXPECT_NE(said.find(row.says), std::string::npos) << said;
    if (old)
    {
      EXPECT_EQ(Read(kept), "old");
      EXPECT_TRUE(Others(std::filesystem::path(kept).filename().string()).empty());
    }
    else
    {
      // The folders the render made for the file are gone again.
      EXPECT_FALSE(std::filesystem::exists(dir / "out" / "new"));
    }
  }
}

// Runs that succeed though they once went wrong: the file is written and named as it is written.
TEST_F(RenderFaultsTest, EdgesOfTheInputStillRender)
{
  // A document whose current frame is the last frame number there is.
  const std::string scene = Path("last-frame.json");
  std::ofstream(scene) << R"({"fps": 30, "time": {"min": 0, "max": 2147483647, "current": 2147483647},
    "render_settings": [{"data": {"5008": {"float": 8}, "5009": {"float": 4}}}],
    "objects": [{"type": "camera", "name": "Camera"}]})";
  struct Row
  {
    const char* name;
    std::string args;
    const char* says;  // in standard error; empty for nothing in particular
  };
  const std::vector<Row> rows = {
    {"last frame number", "'" + scene + "'", ""},
    {"more threads than cores", "--demo world --size 16x8 --threads 100000", "more than the machine's"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    const std::string out = Path("out/frame.png");
    std::filesystem::remove(out);
    // A loop that never ends is stopped after a minute.
    const HostRun r = RunPantorhost("render " + row.args + " -o '" + out + "'", Path("stderr.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out));
  }
}

// An editor preview has one channel, even where the render settings have stereo on for the cubemap's faces.
TEST_F(RenderFaultsTest, EditorPreviewOfACubemapKeepsTheFrameSize)
{
  const std::string out = Path("out/editor.png");
  const HostRun r = RunPantorhost("render --demo cubemap --editor --size 64x48 -o '" + out + "'", Path("stderr.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  hostrt::FloatImage image;
  std::string error;
  ASSERT_TRUE(hostrt::ReadImage(out, image, &error)) << error;
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
}

// SIGTERM while a large frame renders: the render stops, says so and leaves the old file whole.
TEST_F(RenderFaultsTest, SignalStopsTheRenderAndKeepsTheOldFile)
{
  const std::string out = Path("out/big.png");
  const std::string err = Path("stderr.txt");
  std::ofstream(out) << "old";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0)
  {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::execl(PANTORHOST, PANTORHOST, "render", "--demo", "panorama", "--size", "4096x2048", "--threads", "2", "-o",
            out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once a quarter of the rows is done (the progress lines on standard error), the signal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Read(err).find("25%") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = Read(err);
  EXPECT_NE(said.find("pantorhost: render interrupted by SIGTERM"), std::string::npos) << said;
  EXPECT_EQ(said.find("100%"), std::string::npos) << said;
  EXPECT_EQ(Read(out), "old");
  EXPECT_TRUE(Others("big.png").empty());
}

// A device as the output (through a link where the output needs a picture's suffix) is written into and
// stays a device; a full one says so in the system's words.
TEST_F(RenderFaultsTest, DevicesAreWrittenIntoNotReplaced)
{
  std::filesystem::create_symlink("/dev/full", dir / "out" / "full.png");
  std::filesystem::create_symlink("/dev/null", dir / "out" / "null.png");
  const std::string example = std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23/Examples/Cubemap.json";
  struct Row
  {
    std::string args;
    std::string output;
    int status;
    const char* says;  // in standard error
  };
  const std::vector<Row> rows = {
    {"render --demo world --size 16x16", Path("out/full.png"), 1, "full.png: No space left on device"},
    {"viewport --demo world --size 16x16", Path("out/full.png"), 1, "full.png: No space left on device"},
    {"scene '" + example + "'", "/dev/full", 1, "cannot write /dev/full: No space left on device"},
    {"render --demo world --size 16x16", Path("out/null.png"), 0, ""},
    {"scene '" + example + "'", "/dev/null", 0, ""},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.args + " -o " + row.output);
    const HostRun r = RunPantorhost(row.args + " -o '" + row.output + "' >/dev/null", Path("stderr.txt"));
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    for (const char* device : {"/dev/full", "/dev/null"})
      EXPECT_EQ(std::filesystem::symlink_status(device).type(), std::filesystem::file_type::character);
    EXPECT_EQ(std::filesystem::symlink_status(dir / "out" / "full.png").type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(Others("full.png"), std::vector<std::string>{"null.png"});
  }
}

// SIGTERM while a file is being written: the program ends by the signal, the file that was there is whole
// and no temporary is left. The signal goes as soon as the first temporary appears.
TEST_F(RenderFaultsTest, SignalWhileSavingLeavesNoTemporary)
{
  // A scene whose saved file takes a while to write.
  const std::string scene = Path("big.json");
  std::ofstream(scene) << R"({"objects": [{"type": "null", "name": ")" << std::string(size_t(40) << 20, 'x')
                       << R"("}]})";
  struct Row
  {
    const char* name;
    std::vector<std::string> args;
    const char* kept;  // in out/, "old" before the run
  };
  const std::vector<Row> rows = {
    {"scene -o", {"scene", scene, "-o", Path("out/scene.json")}, "scene.json"},
    {"describe --bitmaps", {"describe", "--demo", "cubemap", "effect", "--bitmaps", Path("out")}, "icon.png"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
    std::ofstream(dir / "out" / row.kept) << "old";
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "out").c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      std::vector<char*> argv = {const_cast<char*>(PANTORHOST)};
      for (const std::string& a : row.args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(PANTORHOST, argv.data());
      ::_exit(127);
    }
    // The first name that is a temporary, within a minute.
    bool seen = false;
    pollfd ready{watch, POLLIN, 0};
    while (!seen && ::poll(&ready, 1, 60000) == 1)
    {
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof(events));
      for (ssize_t at = 0; at < n;)
      {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        seen = seen || (e->len > 0 && std::string(e->name).find(".part-") != std::string::npos);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    ::close(watch);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(seen);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Read(Path(std::string("out/") + row.kept)), "old");
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
      EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
  }
}
}  // namespace
