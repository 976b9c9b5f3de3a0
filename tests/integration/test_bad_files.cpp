// Files from outside that the host and the plug-in must survive: images that are no images (folders, FIFOs,
// devices, cut or lying files), a string table that is a folder, and stereo maps that cannot be sampled. Each
// is refused or falls back with one line that names the file and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "c4d_bitmap.h"
#include "c4d_channeldata.h"
#include "c4d_shader.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_render.h"
#include "host_shaders.h"
#include "pantorhost_run.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
namespace fs = std::filesystem;

const fs::path kData = fs::path(__FILE__).parent_path() / "data";

class BadFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = fs::temp_directory_path() / ("pantor-badfiles-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    hostrt::SetConsoleEcho(false);
    hostrt::SetHostWarningEcho(false);
    hostrt::ClearHostWarnings();
  }
  void TearDown() override
  {
    hostrt::SetHostWarningEcho(true);
    fs::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  HostRun Host(const std::string& args) const { return RunPantorhost(args, Path("stderr.txt")); }

  // A good 64 x 64 PNG, and the same file cut in half.
  std::string GoodPng() const
  {
    AutoAlloc<BaseBitmap> bmp;
    EXPECT_EQ(bmp->Init(64, 64), IMAGERESULT::OK);
    for (Int32 y = 0; y < 64; ++y)
      for (Int32 x = 0; x < 64; ++x)
        bmp->SetPixel(x, y, x * 4, y * 4, (x ^ y) & 255);
    const std::string png = Path("good.png");
    EXPECT_EQ(bmp->Save(Filename(png.c_str()), FILTER_PNG), IMAGERESULT::OK);
    return png;
  }
  std::string TruncatedPng() const
  {
    const std::string good = GoodPng(), cut = Path("cut.png");
    fs::copy_file(good, cut);
    fs::resize_file(cut, fs::file_size(good) / 2);
    return cut;
  }
  std::string Fifo() const
  {
    const std::string fifo = Path("pipe.png");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }
  std::string Folder() const
  {
    const std::string folder = Path("folder.png");
    fs::create_directories(folder);
    return folder;
  }
  std::string Text(const std::string& name, const std::string& content) const
  {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }

  fs::path dir;
};

// Every kind of unusable image file: the answer, and the reason in the reader's words after the file's name.
TEST_F(BadFilesTest, UnusableImagesAreRefusedWithTheirReason)
{
  const struct
  {
    const char* what;
    std::function<std::string()> make;
    IMAGERESULT result;
    const char* reason;
  } rows[] = {
      {"missing", [&] { return Path("missing.png"); }, IMAGERESULT::NOTEXISTING, "No such file or directory"},
      {"folder", [&] { return Folder(); }, IMAGERESULT::FILEERROR, "Is a directory"},
      {"FIFO", [&] { return Fifo(); }, IMAGERESULT::FILEERROR, "not a regular file"},
      {"device", [] { return std::string("/dev/zero"); }, IMAGERESULT::FILEERROR, "not a regular file"},
      {"empty file", [&] { return Text("empty.png", ""); }, IMAGERESULT::WRONGTYPE, ""},
      {"text", [&] { return Text("notes.png", "no picture here\n"); }, IMAGERESULT::WRONGTYPE, ""},
      {"truncated PNG", [&] { return TruncatedPng(); }, IMAGERESULT::FILESTRUCTURE, "truncated PNG file"},
      {"header of 100000 x 100000", [&] { return Text("huge.ppm", "P6\n100000 100000\n255\n"); },
       IMAGERESULT::OUTOFMEMORY, "100000 x 100000 pixels need"},
      {"volume of 2 slices", [] { return (kData / "volume_2_slices.dds").string(); }, IMAGERESULT::FILESTRUCTURE,
       "a volume image of 2 slices"},
      // Found by fuzz_image_file: a PNG cut inside its image data (the PNG library's long jump lost memory), and
      // OpenEXR headers whose attribute claims gigabytes (OpenEXR allocated and cleared them).
      {"PNG cut in its data", [] { return (kData / "fuzz_png_cut_in_idat.png").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated PNG file"},
      {"EXR attribute of 2 GB", [] { return (kData / "fuzz_exr_attribute_out_of_memory.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "attribute \"Software\" claims 2030043209 bytes, more than the file holds"},
      {"EXR attribute of 1.7 GB", [] { return (kData / "fuzz_exr_attribute_timeout.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "attribute \"Software\" claims 1701147465 bytes"},
      // OpenImageIO's DDS reader never returned on a pixel format whose alpha mask is 0.
      {"DDS alpha without bits", [] { return (kData / "fuzz_dds_alpha_mask_zero.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "a channel of its pixel format has no bits"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string path = row.make();
    const std::string prefix = "cannot read image " + path + ": ";

    // A failed read keeps the bitmap's picture; the reason stays with the thread and is shown once.
    AutoAlloc<BaseBitmap> bmp;
    ASSERT_EQ(bmp->Init(3, 2), IMAGERESULT::OK);
    hostrt::ClearHostWarnings();
    EXPECT_EQ(bmp->Init(Filename(path.c_str())), row.result);
    EXPECT_EQ(bmp->GetBw(), 3);
    EXPECT_EQ(bmp->GetBh(), 2);
    const std::string why = hostrt::LastImageReadError();
    EXPECT_EQ(why.rfind(prefix, 0), 0u) << why;
    EXPECT_GT(why.size(), prefix.size()) << why;
    EXPECT_NE(why.find(row.reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(hostrt::HostWarnings(), std::vector<std::string>{why});

    // The host's own reader gives the same reason.
    hostrt::FloatImage image;
    std::string error;
    EXPECT_FALSE(hostrt::ReadImage(path, image, &error));
    EXPECT_EQ(error, why);
  }

  // A good read clears the reason.
  AutoAlloc<BaseBitmap> bmp;
  EXPECT_EQ(bmp->Init(Filename(GoodPng().c_str())), IMAGERESULT::OK);
  EXPECT_EQ(bmp->GetBw(), 64);
  EXPECT_EQ(hostrt::LastImageReadError(), "");
}

// A picture over the memory limit is refused before it is read, its size named; under the limit it reads.
TEST_F(BadFilesTest, ThePictureMustFitTheMemoryLimit)
{
  const std::string png = GoodPng();
  AutoAlloc<BaseBitmap> bmp;
  hostrt::SetImageMemoryLimit(64 * 64 * 4);
  EXPECT_EQ(bmp->Init(Filename(png.c_str())), IMAGERESULT::OUTOFMEMORY);
  EXPECT_NE(hostrt::LastImageReadError().find("64 x 64 pixels need 112.0 KB, more than the 16.0 KB available"),
            std::string::npos)
      << hostrt::LastImageReadError();
  hostrt::SetImageMemoryLimit(0);
  EXPECT_EQ(bmp->Init(Filename(png.c_str())), IMAGERESULT::OK);
}

// The host's bitmap shader at positions that are not finite: black, never a pixel outside the picture.
TEST_F(BadFilesTest, TheBitmapShaderIsBlackWherePositionsAreNotFinite)
{
  BaseShader* shader = BaseShader::Alloc(Xbitmap);
  ASSERT_NE(shader, nullptr);
  shader->GetDataInstance()->SetFilename(hostrt::BITMAPSHADER_FILENAME, Filename(GoodPng().c_str()));
  ASSERT_EQ(shader->InitRender(InitRenderStruct(nullptr)), INITRENDERRESULT::OK);
  const Float nan = std::numeric_limits<Float>::quiet_NaN(), inf = std::numeric_limits<Float>::infinity();
  for (const Vector& p : {Vector(nan, 0.5, 0), Vector(0.5, nan, 0), Vector(inf, 0.5, 0), Vector(0.5, -inf, 0)})
  {
    ChannelData cd;
    cd.p = p;
    const Vector c = shader->Sample(&cd);
    EXPECT_EQ(c.x + c.y + c.z, 0.0) << p.x << " " << p.y;
  }
  // A position inside the picture still reads its pixel.
  ChannelData cd;
  cd.p = Vector(0.99, 0.5, 0);
  EXPECT_GT(shader->Sample(&cd).x, 0.9);
  BaseShader::Free(shader);
}

// A mask or logo that cannot be read: the render goes on with the fallback, the plug-in names the file on its
// console and the host gives the reader's reason.
TEST_F(BadFilesTest, UnreadableMaskAndLogoFallBackWithAWord)
{
  const std::string mask = " --set effect." + std::to_string(PANTOR360CAM_MASK) + "=" +
                           std::to_string(PANTOR360CAM_MASK_IMAGE) + " --set 'effect." +
                           std::to_string(PANTOR360CAM_MASK_FILE) + "=\"";
  const std::string logo = " --set effect." + std::to_string(PANTOR360CAM_OVERLAY) + "=true --set effect." +
                           std::to_string(PANTOR360CAM_LOGO) + "=" + std::to_string(PANTOR360CAM_LOGO_CUSTOM) +
                           " --set 'effect." + std::to_string(PANTOR360CAM_LOGO_FILE) + "=\"";
  const std::string maskSaid = "--- Pantor360Cam: Mask file %s cannot be read; the image circle is masked instead.";
  const std::string logoSaid = "--- Pantor360Cam: Logo file %s cannot be read; no logo is drawn.";
  const struct
  {
    const char* what;
    std::string file;
    const std::string& option;
    const std::string& said;
    const char* reason;
  } rows[] = {
      {"missing mask", Path("missing.png"), mask, maskSaid, "No such file or directory"},
      {"FIFO as mask", Fifo(), mask, maskSaid, "not a regular file"},
      {"device as mask", "/dev/zero", mask, maskSaid, "not a regular file"},
      {"truncated mask", TruncatedPng(), mask, maskSaid, "truncated PNG file"},
      {"folder as logo", Folder(), logo, logoSaid, "Is a directory"},
      {"volume as logo", (kData / "volume_2_slices.dds").string(), logo, logoSaid, "a volume image of 2 slices"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const HostRun r = Host("render --demo fulldome --size 16x16" + row.option + row.file + "\"' -o " + Path("out.png"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::string said = row.said;
    said.replace(said.find("%s"), 2, row.file);
    EXPECT_NE(r.err.find(said + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot read image " + row.file + ": " + row.reason), std::string::npos) << r.err;
  }
}

// Stereo maps that cannot be sampled: a link to an object that is no shader is left alone, and a bitmap map
// beside it still renders. The render and the viewport go on. (A field of view of 0, where a direction has no
// place on the map, is refused where values enter; the map's own guard is a unit test.)
TEST_F(BadFilesTest, StereoMapsThatCannotBeSampledAreLeftAlone)
{
  const std::string png = GoodPng();
  auto scene = [&](const std::string& shaders, const std::string& link) {
    return std::string(R"({
  "render_settings": [ { "name": "Final", "active": true, "data": { "8000": { "bool": true } },
                         "effects": [ { "type": 1033675, "name": "Pantor360Cam" } ] } ],
  "objects": [ { "type": "camera", "name": "Camera", "tags": [ { "type": 1035138, "shaders": [)") +
           shaders + R"(], "data": {
    ")" + std::to_string(PANTORTAG_PROJECTION) + R"(": { "int": 1 },
    ")" + std::to_string(PANTORTAG_FISHEYE_FULLDOME) + R"(": { "int": 1 },
    ")" + std::to_string(PANTORTAG_STEREO) + R"(": { "bool": true },
    ")" + std::to_string(PANTORTAG_STEREO_MAP) + R"(": { "bool": true },
    ")" + std::to_string(PANTORTAG_STEREO_MAP_SHADER) + R"(": { "link": ")" + link + R"(" } } } ] },
    { "type": "sphere", "name": "Ball" } ],
  "render_view": { "camera": "Camera" } })";
  };
  const struct
  {
    const char* what;
    std::string scene;
  } rows[] = {
      {"link to an object", scene("", "Ball")},
      {"a bitmap map",
       scene(R"({ "type": "bitmap", "name": "Map", "data": { "1000": { "filename": ")" + png + R"(" } } })",
             "shader:Map")},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string file = Text("scene.json", row.scene);
    const HostRun render = Host("render " + file + " --size 16x16 -o " + Path("out.png"));
    EXPECT_EQ(render.status, 0) << render.err;
    const HostRun view = Host("viewport " + file + " --size 32x32 -o " + Path("view.png"));
    EXPECT_EQ(view.status, 0) << view.err;
  }
}

// A string table that is a folder: the module's resource fails, with the reason, and nothing aborts.
TEST_F(BadFilesTest, AStringTableThatIsAFolderFailsTheResourceWithItsReason)
{
  const fs::path copy = dir / "pantor360camr23";
  fs::create_directories(copy / "res" / "strings.json");
  const fs::path built = fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23";
  fs::copy_file(built / "pantor360camr23.so", copy / "pantor360camr23.so");
  fs::copy(built / "res" / "description", copy / "res" / "description", fs::copy_options::recursive);
  const HostRun r = Host("info --plugins " + copy.string());
  EXPECT_NE(
      r.out.find("  resource: failed (cannot read string table " + (copy / "res" / "strings.json").string() +
                 ": Is a directory)\n"),
      std::string::npos)
      << r.out;
}
}  // namespace
