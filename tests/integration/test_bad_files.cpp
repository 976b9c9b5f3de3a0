// Files from outside that the host and the plug-in must survive: images that are no images (folders, FIFOs,
// devices, cut or lying files), string tables and descriptions that cannot be read, examples that are no
// files, and stereo maps that cannot be sampled. Each is refused or falls back with one line that names the
// file and the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_folder.h"
#include "c4d_bitmap.h"
#include "c4d_channeldata.h"
#include "c4d_shader.h"
#include "host_bitmaps.h"
#include "host_console.h"
#include "host_render.h"
#include "host_shaders.h"
#include "image_checks.h"
#include "jpeg_stream.h"
#include "pantorhost_run.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
namespace fs = std::filesystem;

const fs::path kData = fs::path(PANTOR_SOURCE_DIR) / "tests" / "integration" / "data";

class BadFilesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = FreshTestFolder("pantor-badfiles");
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
  // A shipped TIFF cut in half: its strips end early.
  std::string TruncatedTiff() const
  {
    const fs::path built = fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23" / "res" / "pantortag_fish.tif";
    const std::string cut = Path("cut.tif");
    fs::copy_file(built, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(built) / 2);
    return cut;
  }
  // The first bytes of a file, in a file of its own.
  std::string Cut(const fs::path& file, uintmax_t bytes) const
  {
    const std::string cut = Path("cut_" + file.filename().string());
    fs::copy_file(file, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, bytes);
    return cut;
  }
  // A good PNG's signature and header, then a sparse hole up to 2 GB.
  std::string PngHeaderAndHole() const
  {
    std::ifstream in(GoodPng(), std::ios::binary);
    std::string head(33, '\0');
    in.read(&head[0], 33);
    const std::string path = Text("hole.png", head);
    fs::resize_file(path, 2ull << 30);
    return path;
  }
  // A file cut after its first bytes, then a sparse hole up to 2 GB.
  std::string CutWithHole(const std::string& file, size_t bytes) const
  {
    const std::string path = Path("cut_" + fs::path(file).filename().string());
    fs::copy_file(file, path, fs::copy_options::overwrite_existing);
    fs::resize_file(path, bytes);
    fs::resize_file(path, 2ull << 30);
    return path;
  }
  // A JPEG made by command from rgb.jpg whose frame header claims width x height pixels, cut a few bytes into its
  // first scan; with a thumbnail, an Exif-like APP1 segment after the start holds rgb.jpg whole, with its frame.
  std::string JpegHeaderOf(const std::string& name, const std::string& command, int width, int height,
                           bool thumbnail) const
  {
    const fs::path source = kData / "formats" / "rgb.jpg";
    std::string coded = Bytes(Made(name, command, source));
    const std::string original = Bytes(source);
    size_t frame = coded.find("\xff\xc0");
    if (frame == std::string::npos)
      frame = coded.find("\xff\xc2");
    const char size[] = {char(height >> 8), char(height), char(width >> 8), char(width)};
    coded.replace(frame + 5, 4, size, 4);  // after the marker, the length and the precision
    coded.resize(coded.find("\xff\xda") + 32);
    if (thumbnail)
    {
      const std::string content = "Exif" + std::string(2, '\0') + original;
      const size_t length = content.size() + 2;
      coded.insert(2, "\xff\xe1" + std::string{char(length >> 8), char(length)} + content);
    }
    return Text(name, coded);
  }
  // A file's bytes.
  static std::string Bytes(const fs::path& path)
  {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A JPEG whose last scan is repeated `times` times more before its end marker, as the file name.
  std::string WithLastScanRepeated(const std::string& name, const std::string& jpeg, int times) const
  {
    const std::string coded = Bytes(jpeg);
    const size_t last = coded.rfind("\xff\xda");
    std::string repeated = coded.substr(0, coded.size() - 2);
    for (int i = 0; i < times; ++i)
      repeated += coded.substr(last, coded.size() - 2 - last);
    return Text(name, repeated + coded.substr(coded.size() - 2));
  }
  // What a program of libjpeg's (cjpeg, djpeg, jpegtran) makes of a file, as the file name.
  std::string Made(const std::string& name, const std::string& command, const fs::path& from) const
  {
    const std::string path = Path(name);
    EXPECT_EQ(std::system((command + " '" + from.string() + "' >'" + path + "'").c_str()), 0) << command;
    return path;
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
      {"text", [&] { return Text("notes.png", "no picture here\n"); }, IMAGERESULT::WRONGTYPE,
       "not a picture in a format the host reads"},
      {"truncated PNG", [&] { return TruncatedPng(); }, IMAGERESULT::FILESTRUCTURE, "truncated PNG file"},
      // A strip cut short: libtiff says "Read error at scanline 4294967295; got 4052 bytes, expected 4254".
      {"truncated TIFF", [&] { return TruncatedTiff(); }, IMAGERESULT::FILEERROR,
       "truncated TIFF file (a strip of 4254 bytes runs past the file's end, which holds 4052 of them)"},
      // An uncompressed palette TIFF cut: an index a pixel is counted, and more than the file holds.
      {"truncated palette TIFF", [&] { return Cut(kData / "tiff_palette_8_bits.tif", 3000); },
       IMAGERESULT::FILESTRUCTURE, "truncated TIFF file (64 x 64 pixels take at least 4.0 KB, more than its 2.9 KB)"},
      {"header of 100000 x 100000", [&] { return Text("huge.ppm", "P6\n100000 100000\n255\n"); },
       IMAGERESULT::OUTOFMEMORY, "100000 x 100000 pixels need"},
      {"volume of 2 slices", [] { return (kData / "volume_2_slices.dds").string(); }, IMAGERESULT::FILESTRUCTURE,
       "a volume image of 2 slices"},
      // Found by fuzz_image_file: a PNG cut inside its image data (the PNG library's long jump lost memory), and
      // OpenEXR headers whose attribute claims gigabytes (OpenEXR allocated and cleared them).
      {"PNG cut in its data", [] { return (kData / "fuzz_png_cut_in_idat.png").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated PNG file"},
      {"EXR attribute of 2 GB", [] { return (kData / "fuzz_exr_attribute_out_of_memory.exr").string(); },
       IMAGERESULT::FILESTRUCTURE,
       "damaged OpenEXR file (its attribute \"Software\" claims 2030043209 bytes, more than the file holds)"},
      {"EXR attribute of 1.7 GB", [] { return (kData / "fuzz_exr_attribute_timeout.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "its attribute \"Software\" claims 1701147465 bytes"},
      // Channel lists that take other bytes than they claim: OpenEXR read on from where the list ended and
      // opened pictures millions of pixels wide, taking gigabytes for their lines.
      {"EXR channel list cut", [] { return (kData / "fuzz_exr_channel_list_cut.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "damaged OpenEXR file (its channel list \"channels\" claims 55 bytes"},
      {"EXR channel list longer", [] { return (kData / "fuzz_exr_channel_list_longer_than_it_claims.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "its channel list \"channels\" claims 55 bytes and holds others"},
      // A data window that claims 35 bytes: OpenEXR reads 16 and the next attribute from there.
      {"EXR data window of 35 bytes", [] { return (kData / "fuzz_exr_data_window_of_35_bytes.exr").string(); },
       IMAGERESULT::FILESTRUCTURE, "its attribute \"dataWindow\" of type box2i claims 35 bytes, not 16"},
      // A damaged DDS made OpenImageIO try each of its readers; the RLA reader ended the program on it.
      {"DDS then every reader", [] { return (kData / "fuzz_dds_refused_then_every_reader.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "damaged DDS file"},
      // OpenImageIO's TIFF reader, asked for several rows, sized its buffer from a damaged strip: 5.6 PB.
      {"TIFF strips of petabytes", [] { return (kData / "fuzz_tiff_strips_of_petabytes.tif").string(); },
       IMAGERESULT::FILEERROR, ""},
      // The same with its planes stored apart, which are read several rows at a time only where a strip holds
      // no more rows than the picture.
      {"TIFF planes apart in strips of petabytes",
       [] { return (kData / "tiff_planes_apart_strips_of_petabytes.tif").string(); }, IMAGERESULT::FILEERROR, ""},
      // Found by fuzz_image_file: tiles that claim more than any machine holds, allocated whole.
      {"TIFF tiles of 2^30 x 2^30", [] { return (kData / "tiff_tiles_of_a_billion_pixels.tif").string(); },
       IMAGERESULT::OUTOFMEMORY, "64 x 64 pixels in tiles of 1073741824 x 1073741824 need"},
      {"EXR tiles of 2^30 x 2^30", [] { return (kData / "exr_tiles_of_a_billion_pixels.exr").string(); },
       IMAGERESULT::OUTOFMEMORY, "64 x 64 pixels in tiles of 1073741824 x 1073741824 need"},
      // Found by fuzz_image_file: a tile width past 2^31, negative in OpenImageIO's int, which asked for 8 EB.
      {"TIFF tiles wider than 2^31", [] { return (kData / "fuzz_tiff_tiles_wider_than_2_31.tif").string(); },
       IMAGERESULT::OUTOFMEMORY, "64 x 16960 pixels in tiles of 3103784960 x 1073741824 need"},
      // OpenImageIO's DDS reader never returned on a pixel format whose alpha mask is 0.
      {"DDS alpha without bits", [] { return (kData / "fuzz_dds_alpha_mask_zero.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "a channel of its pixel format has no bits"},
      // Found by fuzz_image_file: OpenImageIO's BMP reader ended the program on RLE8 for 24 bits a pixel, and
      // wrote three channels a pixel into rows of one for a run-length BMP with a grey palette (a sound file).
      {"BMP RLE8 for 24 bits", [] { return (kData / "fuzz_bmp_rle8_for_24_bits.bmp").string(); },
       IMAGERESULT::WRONGTYPE, "a BMP compressed by run lengths (RLE8 or RLE4), which the host does not read"},
      {"BMP RLE8 of grey", [] { return (kData / "bmp_rle8_grey_palette.bmp").string(); }, IMAGERESULT::WRONGTYPE,
       "a BMP compressed by run lengths"},
      // OS/2's second header, of 64 bytes: OpenImageIO's BMP reader left the picture's size unset and named the
      // random numbers its memory held.
      {"BMP of OS/2's second header",
       [&] {
         std::string coded = Bytes(kData / "formats" / "rgb.bmp");
         const auto set = [&](size_t at, uint32_t value) {
           for (int i = 0; i < 4; ++i)
             coded[at + size_t(i)] = char(value >> (8 * i));
         };
         const auto get = [&](size_t at) {
           return uint32_t((unsigned char)coded[at]) | uint32_t((unsigned char)coded[at + 1]) << 8 |
                  uint32_t((unsigned char)coded[at + 2]) << 16 | uint32_t((unsigned char)coded[at + 3]) << 24;
         };
         const uint32_t header = get(14);
         coded.insert(14 + header, std::string(64 - header, '\0'));
         set(14, 64);
         set(2, uint32_t(coded.size()));
         set(10, get(10) + 64 - header);
         return Text("os2_second_header.bmp", coded);
       },
       IMAGERESULT::WRONGTYPE, "a BMP header of 64 bytes (OS/2's second, or another size), which the host does not read"},
      // Found by fuzz_image_file: OpenImageIO's DDS reader walked two billion mipmap levels for each face of a
      // cube map of 4 x 4, and never returned on alpha pixels whose colour masks are 0.
      {"DDS of two billion mipmaps", [] { return (kData / "fuzz_dds_cube_of_two_billion_mipmaps.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "damaged DDS file (1887436821 mipmap levels; a picture has at most 32)"},
      {"DDS alpha pixels without colour",
       [] { return (kData / "fuzz_dds_alpha_pixels_without_colour_masks.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "a channel of its pixel format has no bits"},
      // Headers that claim far more pixels than the file holds: refused before the picture's memory is taken
      // (each took gigabytes and seconds first), by the least bytes the format spends on them.
      {"BMP header of 4000 x 4000", [] { return (kData / "bmp_header_of_4000_x_4000.bmp").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated BMP file (4000 x 4000 pixels take at least 45.8 MB, more than its 64 bytes)"},
      {"Targa runs for 4000 x 4000", [] { return (kData / "tga_rle_header_of_4000_x_4000.tga").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated Targa file (4000 x 4000 pixels take at least 488.3 KB"},
      {"HDR header of 4000 x 4000", [] { return (kData / "hdr_header_of_4000_x_4000.hdr").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated Radiance HDR file (4000 x 4000 pixels take at least"},
      {"PGM of 17 bytes", [&] { return Text("short.pgm", "P5\n3000 3000\n255\n"); }, IMAGERESULT::FILESTRUCTURE,
       "truncated PNM file (3000 x 3000 pixels take at least 8.6 MB, more than its 17 bytes)"},
      {"PNG data of 12 bytes", [] { return (kData / "png_idat_of_12_bytes_for_4000_x_4000.png").string(); },
       IMAGERESULT::FILESTRUCTURE, "truncated PNG file (4000 x 4000 pixels take at least 45.4 KB of image data"},
      // Cut PNM files: the reader said "unknown error".
      {"PBM cut", [] { return (kData / "pbm_cut.pbm").string(); }, IMAGERESULT::FILESTRUCTURE,
       "truncated PNM file (64 x 64 pixels take at least 521 bytes, more than its 11 bytes)"},
      {"PFM cut", [] { return (kData / "pfm_cut.pfm").string(); }, IMAGERESULT::FILESTRUCTURE, "truncated PNM file"},
      // The GIF reader counts its canvas in an int: the C++ library's words reached the user.
      {"GIF screen of 65535 x 65535", [] { return (kData / "gif_screen_of_65535_x_65535.gif").string(); },
       IMAGERESULT::FILESTRUCTURE, "damaged GIF file (a screen of 65535 x 65535 pixels"},
      // A PNG header and a hole of 2 GB: the walk stepped through the zeros for half a minute.
      {"PNG of 2 GB of zeros", [&] { return PngHeaderAndHole(); }, IMAGERESULT::FILESTRUCTURE,
       "damaged PNG file (the chunk at byte 33 has no type of four letters)"},
      // A JPEG cut in its headers, then a hole of 2 GB: the JPEG library stepped through the zeros for minutes,
      // each page mapped in; the stream ends where no marker follows. Cut in a scan: the scan's data ends where
      // its blocks could take no more.
      {"JPEG cut, then 2 GB of zeros", [&] { return CutWithHole((kData / "formats" / "rgb.jpg").string(), 600); },
       IMAGERESULT::WRONGTYPE, "JPEG error: Premature end of JPEG file"},
      // Found by fuzz_image_file: a frame header or scan cut in its length was taken for a segment of 2^64 - 2
      // bytes, and its fields read past the stream's buffer.
      {"JPEG frame header cut in its length", [&] { return Text("cut_frame.jpg", std::string("\xff\xd8\xff\xc0\x00", 5)); },
       IMAGERESULT::WRONGTYPE, "JPEG error: Premature end of JPEG file"},
      {"JPEG scan header cut before its length",
       [&] {
         const std::string coded = Bytes(kData / "formats" / "rgb.jpg");
         return Text("cut_scan.jpg", coded.substr(0, coded.find("\xff\xda") + 2));
       },
       IMAGERESULT::WRONGTYPE, "JPEG error: Premature end of JPEG file"},
      {"progressive JPEG cut in a scan, then 2 GB of zeros",
       [&] {
         // Two bytes into the data of its first scan (of three components, its header of 14 bytes).
         const std::string progressive = Made("progressive.jpg", "jpegtran -progressive", kData / "formats" / "rgb.jpg");
         return CutWithHole(progressive, Bytes(progressive).find("\xff\xda") + 16);
       },
       IMAGERESULT::FILEERROR, "JPEG error: Premature end of JPEG file"},
      // A progressive JPEG whose last scan (of a component's coefficients 1 to 63) is repeated 3000 times: the
      // JPEG library decodes each scan over the whole picture, and tiny scans took minutes for a large one. A
      // frame of three components has at most 2688 scans; the stream ends at the next.
      {"progressive JPEG of 3003 scans",
       [&] {
         const std::string script = Text("scans.txt", "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n");
         const std::string scans = Made("scans.jpg", "cjpeg -scans '" + script + "'", kData / "formats" / "rgb.ppm");
         return WithLastScanRepeated("many_scans.jpg", scans, 3000);
       },
       IMAGERESULT::FILEERROR, "JPEG error: Premature end of JPEG file"},
      // JPEG headers that claim 65500 x 65500 pixels in a few hundred bytes: refused by the picture's own frame
      // before OpenImageIO opens the file, which for a progressive frame took 12 GB and seconds; a thumbnail's
      // smaller frame in a metadata segment before it does not count.
      {"progressive JPEG header of 65500 x 65500",
       [&] { return JpegHeaderOf("progressive_header.jpg", "jpegtran -progressive", 65500, 65500, false); },
       IMAGERESULT::FILESTRUCTURE, "truncated JPEG file (65500 x 65500 pixels take at least 2.0 MB, more than its"},
      {"JPEG header of 65500 x 65500 after a thumbnail",
       [&] { return JpegHeaderOf("thumbnail_header.jpg", "jpegtran", 65500, 65500, true); },
       IMAGERESULT::FILESTRUCTURE, "truncated JPEG file (65500 x 65500 pixels take at least 2.0 MB, more than its"},
      // Samples of 64 bits in tiles, which OpenImageIO's TIFF reader gives as zeros: the picture was black.
      {"TIFF of doubles in tiles", [] { return (kData / "tiff_double_tiles.tif").string(); }, IMAGERESULT::WRONGTYPE,
       "a TIFF of 64-bit samples in tiles, which the TIFF reader reads as zeros"},
      // The PNG library printed its own line as well.
      {"PNG IEND out of place", [] { return (kData / "png_iend_out_of_place.png").string(); }, IMAGERESULT::WRONGTYPE,
       "PNG read error: IEND: out of place"},
      // Found by fuzz_image_file: 255 bits a pixel, copied into four bytes (the C library stopped the program).
      {"DDS of 255 bits a pixel", [] { return (kData / "fuzz_dds_255_bits_a_pixel.dds").string(); },
       IMAGERESULT::FILESTRUCTURE, "damaged DDS file (255 bits a pixel; an uncompressed pixel has at most 32)"},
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

  // Found by fuzz_image_file: OpenEXR takes two blocks of 16 lines of 20 million pixels as it opens this header,
  // so it is measured before OpenEXR sees it (OpenEXR would then find no pixels in it).
  hostrt::SetImageMemoryLimit(256 << 20);
  EXPECT_EQ(bmp->Init(Filename((kData / "exr_header_of_20000631_x_3.exr").c_str())), IMAGERESULT::OUTOFMEMORY);
  for (const char* part : {"20000631 x 3 pixels need ", " GB, more than the 256.0 MB available"})
    EXPECT_NE(hostrt::LastImageReadError().find(part), std::string::npos) << hostrt::LastImageReadError();

  // A progressive JPEG's header, with bytes enough for its floor: the JPEG library would take the coefficients
  // of the whole picture (12 GB) as OpenImageIO opens the file, so it is measured before.
  const std::string progressive = JpegHeaderOf("progressive_big.jpg", "jpegtran -progressive", 65500, 65500, false);
  fs::resize_file(progressive, 3 << 20);
  EXPECT_EQ(bmp->Init(Filename(progressive.c_str())), IMAGERESULT::OUTOFMEMORY);
  for (const char* part : {"65500 x 65500 pixels need ", " GB, more than the 256.0 MB available"})
    EXPECT_NE(hostrt::LastImageReadError().find(part), std::string::npos) << hostrt::LastImageReadError();

  hostrt::SetImageMemoryLimit(0);
  EXPECT_EQ(bmp->Init(Filename(png.c_str())), IMAGERESULT::OK);
}

// A render asked to stop (SIGINT, SIGTERM) stops its picture reads too, with the render's reason: in the checks
// before a library reads (PNG) and in the library's reads (BMP).
TEST_F(BadFilesTest, AReadStopsWhenTheRenderIsInterrupted)
{
  const std::string png = GoodPng();
  hostrt::InterruptRenders(SIGINT);
  for (const std::string& path : {png, (kData / "formats" / "rgb.bmp").string(), (kData / "formats" / "rgb.jpg").string()})
  {
    hostrt::FloatImage image;
    std::string error;
    EXPECT_FALSE(hostrt::ReadImage(path, image, &error)) << path;
    EXPECT_EQ(error, "cannot read image " + path + ": render interrupted by SIGINT");
  }
  hostrt::InterruptRenders(0);
  hostrt::FloatImage image;
  std::string error;
  EXPECT_TRUE(hostrt::ReadImage(png, image, &error)) << error;

  // Asked to stop while it reads: a flat grey JPEG of 4000 x 4000 pixels in 896 arithmetic-coded scans of a few
  // bytes each (a hundred, the last repeated), which the JPEG library decodes one by one over the whole picture.
  // Read in one go, they kept it from the stream's check for more than a second; it stops within one.
  const std::string flat = Path("flat.pgm");
  {
    std::ofstream pgm(flat, std::ios::binary);
    pgm << "P5\n4000 4000\n255\n" << std::string(4000u * 4000u, '\x80');
  }
  std::string script;
  for (int k = 0; k < 10; ++k)
  {
    script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 9;\n";
    for (int a = 9; a > 0; --a)
      script += "0: " + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(a) + " " +
                std::to_string(a - 1) + ";\n";
  }
  script.resize(script.rfind("0: 9 9 1 0;"));
  script += "0: 10 63 0 0;\n";
  const std::string scans = Made("scans.jpg", "cjpeg -grayscale -arithmetic -scans '" + Text("scans.txt", script) + "'", flat);
  const std::string many = WithLastScanRepeated("many_scans.jpg", scans, 796);
  std::chrono::steady_clock::time_point asked;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    asked = std::chrono::steady_clock::now();
    hostrt::InterruptRenders(SIGTERM);
  });
  EXPECT_FALSE(hostrt::ReadImage(many, image, &error));
  const auto stopped = std::chrono::steady_clock::now();
  stopper.join();
  hostrt::InterruptRenders(0);
  EXPECT_EQ(error, "cannot read image " + many + ": render interrupted by SIGTERM");
  EXPECT_LT(std::chrono::duration<double>(stopped - asked).count(), 1.0);
}

// Each format the host reads, told by its first bytes, gives its picture, under its own name or any other;
// Targa, told by its suffix, only as .tga. A format the host does not read is refused with the list it reads.
TEST_F(BadFilesTest, EachFormatTheHostReadsGivesItsPicture)
{
  const fs::path formats = kData / "formats";
  auto read = [&](const std::string& path, bool readable) {
    SCOPED_TRACE(path);
    hostrt::FloatImage image;
    std::string error;
    ASSERT_EQ(hostrt::ReadImage(path, image, &error), readable) << error;
    if (!readable)
    {
      EXPECT_NE(error.find("not a picture in a format the host reads (PNG, JPEG"), std::string::npos) << error;
      return;
    }
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 4);
    const Float32 rgb[3] = {0.2f, 0.4f, 0.6f};
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(image.At(3, 3)[c], rgb[c], 0.01) << "channel " << c;
  };
  for (const char* file :
       {"rgb.png", "rgb.jpg", "rgb.tif", "rgb.exr", "rgb.hdr", "rgb.bmp", "rgb.ppm", "rgb.gif", "rgb.webp", "rgb.tga"})
  {
    const std::string renamed = Path(std::string("picture_of_") + file + ".img");
    fs::copy_file(formats / file, renamed, fs::copy_options::overwrite_existing);
    read((formats / file).string(), true);
    read(renamed, std::string(file) != "rgb.tga");
  }
  // Found by fuzz_image_file: OpenImageIO read past a JPEG segment whose IPTC block claims more than the
  // segment holds. The file also has an Exif segment too short for its header, a cut ICC name, a comment, and
  // stray bytes before a marker; its picture reads as if none were there.
  read((kData / "fuzz_jpeg_iptc_block_longer_than_its_segment.jpg").string(), true);
  // A JPEG of 2 GB (its picture, then a hole): only what the decoder needs is read, not the whole file.
  const std::string bigJpeg = Path("big.jpg");
  fs::copy_file(formats / "rgb.jpg", bigJpeg);
  fs::resize_file(bigJpeg, 2ull << 30);
  read(bigJpeg, true);

  // JPEGs in each coding and layout the JPEG library reads, each the picture that the library's own decoder
  // (djpeg) makes of it: a picture of 61 x 37 pixels with edges and gradients, coded by cjpeg and jpegtran or
  // changed here, and CMYK (Adobe) files. (The JPEG library the host links reads neither 12-bit nor lossless
  // JPEGs.)
  const std::string source = Path("source.ppm");
  {
    std::ofstream ppm(source, std::ios::binary);
    ppm << "P6\n61 37\n255\n";
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 61; ++x)
        ppm << char(x * 4) << char(y * 7) << char((x / 8 + y / 8) % 2 ? 230 : 20);
  }
  const std::string baseline = Made("baseline.jpg", "cjpeg", source);
  const std::string coded = Bytes(baseline);
  const auto segment = [](unsigned char marker, const std::string& content) {
    const size_t length = content.size() + 2;
    return std::string{'\xff', char(marker), char(length >> 8), char(length & 0xFF)} + content;
  };
  const std::string exif = std::string("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
  const std::string metadata = segment(0xE1, exif) + segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) +
                               std::string(128, '\0')) + segment(0xED, std::string("Photoshop 3.0\0", 14)) +
                               segment(0xFE, "a comment") + segment(0xE1, std::string(65533, 'x'));
  const std::string withBytes[][2] = {
      // Metadata segments of each kind OpenImageIO decodes, one as long as a segment can be.
      {"metadata.jpg", coded.substr(0, 2) + metadata + coded.substr(2)},
      // Fill bytes before the end-of-image marker.
      {"fill_bytes.jpg", coded.substr(0, coded.size() - 2) + std::string(5000, '\xff') + coded.substr(coded.size() - 2)},
      // 200000 JFIF segments after the first: the JPEG library walked its list of them to add each, for minutes.
      {"jfif_segments.jpg", coded.substr(0, 20) + [&] {
         std::string empty;
         for (int i = 0; i < 200000; ++i)
           empty += segment(0xE0, "");
         return empty;
       }() + coded.substr(20)},
      // Data after the picture, as a phone's motion photo carries its video.
      {"data_after_end.jpg", coded + "\0\0\0\x18" "ftypmp42" + std::string(300000, '\x42')},
  };
  std::vector<std::string> jpegs = {
      Made("progressive.jpg", "cjpeg -progressive", source),
      Made("arithmetic.jpg", "cjpeg -arithmetic", source),
      Made("arithmetic_progressive.jpg", "cjpeg -arithmetic -progressive -sample 1x1", source),
      Made("restart_each_block.jpg", "cjpeg -restart 1B", source),
      Made("restart_each_row_progressive.jpg", "jpegtran -restart 1 -progressive", baseline),
      Made("sampled_422.jpg", "cjpeg -sample 2x1", source),
      Made("sampled_444.jpg", "cjpeg -sample 1x1 -quality 100", source),
      Made("grey.jpg", "cjpeg -grayscale", source),
      Made("optimized.jpg", "jpegtran -optimize -copy none", baseline),
      // A scan for each component, and a progressive frame of a dozen scans, some refining one component alone,
      // arithmetic coded with restarts: each scan is a read of its own.
      Made("one_component_a_scan.jpg", "jpegtran -restart 2B -scans " + Text("each.scans", "0;\n1;\n2;\n"),
           baseline),
      Made("scans_refining_a_component.jpg",
           "jpegtran -arithmetic -restart 1 -scans " +
               Text("refining.scans", "0 1 2: 0 0 0 2;\n0: 1 5 0 2;\n0: 6 63 0 2;\n1: 1 63 0 1;\n2: 1 63 0 1;\n"
                                      "0 1 2: 0 0 2 1;\n0: 1 63 2 1;\n1: 1 63 1 0;\n2: 1 63 1 0;\n"
                                      "0 1 2: 0 0 1 0;\n0: 1 63 1 0;\n"),
           baseline),
      (kData / "jpeg_cmyk_adobe.jpg").string(),
      (kData / "jpeg_ycck_adobe.jpg").string(),
  };
  for (const auto& [name, bytes] : withBytes)
  {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    jpegs.push_back(Path(name));
  }
  for (const std::string& jpeg : jpegs)
  {
    SCOPED_TRACE(jpeg);
    const std::string decoded = Made(fs::path(jpeg).filename().string() + ".pnm", "djpeg -pnm", jpeg);
    hostrt::FloatImage image, reference;
    std::string error;
    ASSERT_TRUE(hostrt::ReadImage(decoded, reference, &error)) << error;
    ASSERT_TRUE(hostrt::ReadImage(jpeg, image, &error)) << error;
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    EXPECT_TRUE(image.rgba == reference.rgba);
  }
  // Found by fuzz_image_file: OpenImageIO's DPX reader ends the program on a damaged header, and its PSD
  // reader allocates the 4 GB a colour table claims.
  read((formats / "rgb.dpx").string(), false);
  read((kData / "fuzz_dpx_reader_assertion.dpx").string(), false);
  read((kData / "fuzz_psd_colour_data_of_4_gb.psd").string(), false);
}

// Pictures stored in ways the plain path does not meet: each reads whole, its colours as stored, and where a
// PNG of the same picture is named, every pixel as that PNG's.
TEST_F(BadFilesTest, UnusualLayoutsReadWhole)
{
  const struct
  {
    const char* file;
    Int32 width, height;
    Float32 rgb[3];
    const char* samePng;
  } rows[] = {
      // Found by fuzz_image_file: rows of 1.2 MB in strips that claim 4000 rows, for a picture of 2 rows, made
      // OpenImageIO's converting read take 4.8 GB.
      {"tiff_strips_longer_than_picture.tif", 300000, 2, {0.2f, 0.4f, 0.6f}, nullptr},
      // Half and float channels side by side, each converted from its own type.
      {"exr_half_and_float_channels.exr", 8, 4, {0.25f, 0.5f, 0.75f}, nullptr},
      // Palette TIFFs store an index a pixel, not the three channels of its colour; compressed, a flat picture
      // takes a few kilobytes. Each was refused as a truncated file.
      {"tiff_palette_8_bits.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      {"tiff_palette_4_bits.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      {"tiff_palette_8_bits_lzw.tif", 2048, 2048, {0.2f, 0.4f, 0.6f}, "palette_2048_x_2048.png"},
      {"tiff_palette_4_bits_lzw.tif", 2048, 2048, {0.2f, 0.4f, 0.6f}, "palette_2048_x_2048.png"},
      {"tiff_palette_4_bits_deflate.tif", 2048, 2048, {0.2f, 0.4f, 0.6f}, "palette_2048_x_2048.png"},
      // Codings OpenImageIO names no compression for, once taken for uncompressed data.
      {"tiff_zstd.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      {"tiff_lerc.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      // Planes stored apart in compressed strips: libtiff reads a strip's rows only in their order, and a row
      // at a time went from plane to plane. Each was refused ("does not support random access").
      {"tiff_planes_apart_lzw.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      {"tiff_planes_apart_packbits.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      // Strips of 5 rows, which the million values read at a time (349 rows) do not hold whole: a read that ended
      // inside a strip went back into it for the next, and was refused so.
      {"tiff_planes_apart_in_strips_of_5_rows.tif", 1000, 400, {0.2f, 0.4f, 0.6f}, nullptr},
      // Samples of 64 bits (doubles): OpenImageIO's TIFF reader gave them as zeros a row at a time, a black
      // picture; it reads them whole strips at a time.
      {"tiff_double.tif", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
      // Flat uncompressed pictures whose strips (of one row) or tiles all name the same bytes: files of 18 KB,
      // refused as truncated by a floor that counted every strip's bytes.
      {"tiff_strips_sharing_one_row.tif", 2000, 2000, {200 / 255.0f, 200 / 255.0f, 200 / 255.0f}, nullptr},
      {"tiff_tiles_sharing_one_tile.tif", 2048, 2048, {200 / 255.0f, 200 / 255.0f, 200 / 255.0f}, nullptr},
      // A cube map of one face of 64 x 64 (black, opaque), shown as six faces one above the other, the others
      // empty: refused as truncated by a floor that counted the six faces' pixels.
      {"dds_cube_map_of_one_face.dds", 64, 384, {0, 0, 0}, "dds_cube_map_of_one_face.png"},
      // A comment straight after a field of the header ("64#x 1000"): its number was taken for the largest
      // value, two bytes a sample, and the file refused as truncated.
      {"pgm_comment_after_a_field.pgm", 64, 64, {0.2f, 0.2f, 0.2f}, nullptr},
      // Colours stored multiplied by the alpha (0.6), as a TIFF's extra sample says and as OpenEXR always stores
      // them, read straight: they were taken as stored, a darker picture.
      {"tiff_alpha_multiplied_16_bits.tif", 8, 8, {0.2f, 0.4f, 0.6f}, "alpha_0_6.png"},
      {"exr_alpha_multiplied.exr", 8, 8, {0.2f, 0.4f, 0.6f}, "alpha_0_6.png"},
      // The alpha of another layer (mask.A) leaves the colours as stored.
      {"exr_alpha_of_another_layer.exr", 8, 8, {0.12f, 0.24f, 0.36f}, nullptr},
      // A grey of 16 bits where 0 is white: OpenImageIO turns over 8 bits only, and gave it as a negative; at 8
      // bits it turns over the alpha along with the grey.
      {"tiff_16_bits_min_is_white.tif", 16, 16, {0.2f, 0.2f, 0.2f}, "grey_square.png"},
      {"tiff_8_bits_min_is_white_with_alpha.tif", 16, 16, {0.2f, 0.2f, 0.2f}, "grey_square_alpha_0_6.png"},
      // 32 bits a pixel with no alpha mask, the fourth byte 0 everywhere: no alpha, where it was a picture
      // transparent everywhere.
      {"bmp_32_bits_fourth_byte_zero.bmp", 64, 64, {0.2f, 0.4f, 0.6f}, "palette_64_x_64.png"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.file);
    hostrt::FloatImage image;
    std::string error;
    ASSERT_TRUE(hostrt::ReadImage((kData / row.file).string(), image, &error)) << error;
    ASSERT_EQ(image.width, row.width);
    ASSERT_EQ(image.height, row.height);
    for (const Float32* pixel : {image.At(0, 0), image.At(row.width - 1, row.height - 1)})
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], row.rgb[c], 1.0 / 255) << c;
    if (!row.samePng)
      continue;
    hostrt::FloatImage png;
    ASSERT_TRUE(hostrt::ReadImage((kData / row.samePng).string(), png, &error)) << error;
    ASSERT_EQ(png.rgba.size(), image.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < png.rgba.size(); ++i)
      differing += std::abs(png.rgba[i] - image.rgba[i]) > 0.5f / 255;
    EXPECT_EQ(differing, 0u);
  }
}

// The floor of a file's bytes counts what the file's own coding must spend: the arithmetic coder holds a flat
// grey picture of 30000 x 30000 pixels in 107 bytes (djpeg decodes it), far less than a bit a block, so it sets
// none; the same frame coded by Huffman codes takes a bit a block at least. The picture itself is not read here:
// its floats would take 18 GB.
TEST_F(BadFilesTest, AnArithmeticCodedJpegHasNoFloor)
{
  const std::string path = (kData / "jpeg_arithmetic_30000_x_30000.jpg").string();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const hostrt::FileHead head = hostrt::FirstBytes(f);
  // The frame as the read meets it: the file read through the JPEG stream to its end.
  hostrt::JpegFrame frame;
  {
    const hostrt::FileState opened(::fileno(f));
    const auto stream = hostrt::OpenJpegStream(path, ::fileno(f), (long double)fs::file_size(path), opened);
    ASSERT_NE(stream, nullptr);
    char buffer[4096];
    while (stream->read(buffer, sizeof(buffer)) > 0)
    {
    }
    frame = hostrt::JpegStreamFrame(*stream);
  }
  std::fclose(f);
  EXPECT_EQ(frame.marker, 0xC9);
  EXPECT_EQ(hostrt::LeastBytes("jpeg", head, 30000, 30000, frame, {}), 0.0L);
  frame.marker = 0xC0;
  EXPECT_EQ(hostrt::LeastBytes("jpeg", head, 30000, 30000, frame, {}), 3750.0L * 3750 / 8);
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
      {"truncated TIFF as logo", TruncatedTiff(), logo, logoSaid, "truncated TIFF file (a strip of"},
      {"folder as logo", Folder(), logo, logoSaid, "Is a directory"},
      {"volume as logo", (kData / "volume_2_slices.dds").string(), logo, logoSaid, "a volume image of 2 slices"},
      {"IEND out of place as mask", (kData / "png_iend_out_of_place.png").string(), mask, maskSaid,
       "PNG read error: IEND: out of place"},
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
    // No library prints a line of its own.
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.rfind("rendering ", 0) == 0 || line.rfind("--- Pantor360Cam: ", 0) == 0 ||
                  line.rfind("cannot read image ", 0) == 0)
          << line;
  }
}

// A JPEG mask shortened, rewritten with another picture or grown by another program while the render reads it:
// the render goes on, the picture read whole or the mask's fallback taken with one reason; never a signal (the
// mapped file ended the program with SIGBUS). The change is made as soon as the host first reads the file, as
// inotify tells, so it meets the read somewhere along the picture: either answer is right.
TEST_F(BadFilesTest, AJpegChangedWhileItIsReadGivesOneReason)
{
  // A noisy picture of 3000 x 3000 pixels: megabytes of JPEG, a moment to decode.
  const std::string noise = Path("noise.ppm"), big = Path("big.jpg"), mask = Path("mask.jpg");
  {
    std::ofstream ppm(noise, std::ios::binary);
    ppm << "P6\n3000 3000\n255\n";
    std::string row(3 * 3000, '\0');
    uint32_t state = 1;
    for (int y = 0; y < 3000; ++y)
    {
      for (char& c : row)
        c = char((state = state * 1664525u + 1013904223u) >> 24);
      ppm.write(row.data(), std::streamsize(row.size()));
    }
  }
  ASSERT_EQ(std::system(("cjpeg -quality 95 '" + noise + "' >'" + big + "'").c_str()), 0);
  const std::string small = (kData / "formats" / "rgb.jpg").string();
  const struct
  {
    const char* what;
    std::function<void()> change;
  } rows[] = {
      {"shortened", [&] { fs::resize_file(mask, 1000); }},
      {"rewritten with a small picture", [&] { fs::copy_file(small, mask, fs::copy_options::overwrite_existing); }},
      {"grown", [&] { std::ofstream(mask, std::ios::binary | std::ios::app) << std::string(1 << 20, 'x'); }},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    fs::copy_file(big, mask, fs::copy_options::overwrite_existing);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, mask.c_str(), IN_ACCESS), 0);
    std::thread changer([&] {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 60000) == 1)
        row.change();
    });
    const HostRun r = Host("render --demo fulldome --size 16x16 --set effect." + std::to_string(PANTOR360CAM_MASK) +
                           "=" + std::to_string(PANTOR360CAM_MASK_IMAGE) + " --set 'effect." +
                           std::to_string(PANTOR360CAM_MASK_FILE) + "=\"" + mask + "\"' -o " + Path("out.png"));
    changer.join();
    ::close(watch);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.err);
    int reasons = 0;
    for (std::string line; std::getline(lines, line);)
    {
      reasons += line.rfind("cannot read image " + mask + ": ", 0) == 0;
      EXPECT_TRUE(line.rfind("rendering ", 0) == 0 || line.rfind("--- Pantor360Cam: Mask file ", 0) == 0 ||
                  line.rfind("cannot read image " + mask + ": ", 0) == 0)
          << line;
    }
    EXPECT_LE(reasons, 1) << r.err;
    // The reason is the change, not what the JPEG library or a check made of a file cut short or other.
    if (reasons == 1)
    {
      EXPECT_NE(r.err.find("cannot read image " + mask + ": the file changed while it was read\n"), std::string::npos)
          << r.err;
    }
  }
}

// Another program changes what is said about a picture while it is read, once the reader has begun: a change of
// its permissions, names or access time leaves its bytes, and the picture reads as it is (such a change was taken
// for a write); a rewrite of its last 4 MB in place, after the reader's first few reads of a megabyte or with its
// modification time set back, fails the read, or gives the picture as it was or as it became, never one made of
// both (an uncompressed picture was read half old, half new). So does a PNG rewritten while the PNG library
// reads it, whose error leaves nothing for the leak check of a sanitizer build (the library lost its error's text).
TEST_F(BadFilesTest, OnlyAWriteWhileAPictureIsReadChangesIt)
{
  const std::string header = "P6\n2000 2000\n255\n";
  std::string pixels(size_t(2000) * 2000 * 3, '\0');
  uint32_t state = 11;
  for (char& c : pixels)
    c = char((state = state * 1664525u + 1013904223u) >> 24);
  const std::string other(4u << 20, 'x');
  std::string rewritten = pixels;
  rewritten.replace(rewritten.size() - other.size(), other.size(), other);
  // The same pixels as a PNG of one data chunk, so that the checks' few reads of its chunks come before the
  // library's many: rows of a filter byte (none) and their pixels, deflated.
  std::string png;
  {
    std::string rows;
    for (size_t y = 0; y < 2000; ++y)
      rows += '\0' + pixels.substr(y * 2000 * 3, 2000 * 3);
    uLongf size = compressBound(uLong(rows.size()));
    std::string deflated(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                        reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 1),
              Z_OK);
    deflated.resize(size);
    const auto chunk = [&](const std::string& type, const std::string& data) {
      const auto number = [](uint32_t n) {
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
      };
      const std::string typed = type + data;
      png += number(uint32_t(data.size())) + typed +
             number(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    png = "\x89PNG\r\n\x1a\n";
    chunk("IHDR", std::string("\0\0\x07\xd0\0\0\x07\xd0\x08\x02\0\0\0", 13));
    chunk("IDAT", deflated);
    chunk("IEND", "");
  }
  const auto rewriteTail = [&](const std::string& p) {
    struct stat st = {};
    const int fd = ::open(p.c_str(), O_WRONLY);
    if (fd < 0 || ::fstat(fd, &st) != 0 ||
        ::pwrite(fd, other.data(), other.size(), off_t(st.st_size) - off_t(other.size())) != ssize_t(other.size()))
      ADD_FAILURE() << "cannot rewrite " << p;
    return std::make_pair(fd, st);
  };
  const struct
  {
    const char* what;
    std::function<void(const std::string&)> change;
    bool written;
    int afterReads = 1;  // the reader's reads before the change
    bool isPng = false;
  } rows[] = {
      {"its permissions changed", [](const std::string& p) { ::chmod(p.c_str(), 0600); }, false},
      {"renamed and renamed back",
       [](const std::string& p) {
         ::rename(p.c_str(), (p + ".moved").c_str());
         ::rename((p + ".moved").c_str(), p.c_str());
       },
       false},
      {"linked and unlinked",
       [](const std::string& p) {
         ::link(p.c_str(), (p + ".link").c_str());
         ::unlink((p + ".link").c_str());
       },
       false},
      {"its access time set",
       [](const std::string& p) {
         const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
         ::utimensat(AT_FDCWD, p.c_str(), times, 0);
       },
       false},
      {"rewritten in place, its modification time set back",
       [&](const std::string& p) {
         const auto [fd, st] = rewriteTail(p);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ::futimens(fd, times);
         ::close(fd);
       },
       true},
      {"rewritten in place after six reads", [&](const std::string& p) { ::close(rewriteTail(p).first); }, true, 6},
      {"a PNG rewritten in place as its library reads it", [&](const std::string& p) { ::close(rewriteTail(p).first); },
       true, 20, true},
  };
  hostrt::FloatImage before, after, image;
  std::string error;
  ASSERT_TRUE(hostrt::ReadImage(Text("after.ppm", header + rewritten), after, &error)) << error;
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const std::string path = row.isPng ? Text("noise.png", png) : Text("noise.ppm", header + pixels);
    ASSERT_TRUE(hostrt::ReadImage(path, before, &error)) << error;
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_ACCESS), 0);
    // The change comes with the reader's first reads (each read of the file an event), while megabytes are still
    // to be read.
    std::thread changer([&] {
      for (int reads = 0; reads < row.afterReads;)
      {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1)
          return;
        char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got; at += ssize_t(sizeof(inotify_event) + ((inotify_event*)(events + at))->len))
          ++reads;
      }
      row.change(path);
    });
    const bool read = hostrt::ReadImage(path, image, &error);
    changer.join();
    ::close(watch);
    if (!row.written)
    {
      ASSERT_TRUE(read) << error;
      EXPECT_TRUE(image.rgba == before.rgba);
    }
    else if (read)
      EXPECT_TRUE(image.rgba == before.rgba || image.rgba == after.rgba) << "a picture of old and new bytes";
    else
    {
      // The PNG library's words on the read it saw end follow the reason.
      const std::string reason = "cannot read image " + path + ": the file changed while it was read";
      EXPECT_EQ(row.isPng ? error.substr(0, reason.size()) : error, reason);
    }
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
// The plug-in's resource files, damaged as a user or a translator may leave them: the module does not start,
// and the reason names the file. Commands that need the module stop with that reason as their one line.
TEST_F(BadFilesTest, ResourceFilesThatCannotBeReadFailTheStartWithTheirReason)
{
  const fs::path built = fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23";
  const std::string tag = "res/description/PantorTag.json", effect = "res/description/Pantor360Cam.json";
  const std::string tagText = Bytes(built / tag);
  const auto write = [](const std::string& text) {
    return [text](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << text; };
  };
  const auto fifo = [](const fs::path& f) { fs::remove(f), ::mkfifo(f.c_str(), 0600); };
  // The tag's description with one more element at its end.
  const auto tagWith = [&](const std::string& element) {
    return write(tagText.substr(0, tagText.rfind(']')) + "," + element + "]}");
  };
  std::string chain, nested = "1";
  for (int i = 1; i <= 20000; ++i)
    chain += std::string(i > 1 ? "," : "") + "{\"id\": " + std::to_string(100000 + i) +
             ", \"type\": \"group\", \"parent\": " + std::to_string(i > 1 ? 100000 + i - 1 : 0) + "}";
  for (int i = 0; i < 20000; ++i)
    nested = "[" + nested + "]";
  const struct
  {
    const char* what;
    std::string file;  // inside the plug-in folder
    std::function<void(const fs::path&)> spoil;
    bool opening;        // the file could not be opened: "cannot read <what> FILE: <reason>"
    const char* reason;  // after the file's name
  } rows[] = {
      {"cut description", tag, write(tagText.substr(0, tagText.size() / 2)), false,
       "not valid JSON: [json.exception.parse_error.101]"},
      {"FIFO as description", tag, fifo, true, "not a regular file"},
      {"folder as description", effect, [](const fs::path& f) { fs::remove(f), fs::create_directory(f); }, true,
       "Is a directory"},
      {"missing description", effect, [](const fs::path& f) { fs::remove(f); }, true, "No such file or directory"},
      {"name of the wrong type", tag, tagWith(R"({"id": 9, "type": "bool", "name": 5})"), false,
       "\"name\" of element 9 must be a text"},
      {"parent beyond 32 bits", tag, tagWith(R"({"id": 9, "type": "bool", "parent": 1e300})"), false,
       "\"parent\" of element 9 must be a group's ID"},
      {"20000 nested groups", tag, tagWith(chain), false, "element 100258: groups nested deeper than 256 levels"},
      {"20000 nested lists", tag, tagWith(R"({"id": 9, "type": "bool", "x": )" + nested + "}"), false,
       "[0][0]: nested deeper than 256 levels"},
      {"FIFO as string table", "res/strings.json", fifo, true, "not a regular file"},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.what);
    const fs::path copy = dir / "plugins" / "pantor360camr23";
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy.parent_path());
    fs::copy(built, copy, fs::copy_options::recursive);
    row.spoil(copy / row.file);
    const bool table = row.file == "res/strings.json";
    const std::string file =
        (row.opening ? table ? "cannot read string table " : "cannot read description " : "") + (copy / row.file).string();

    const HostRun info = Host("info --plugins " + copy.string());
    EXPECT_EQ(info.status, 1);
    const size_t line = info.out.find(table ? "  resource: failed (" + file + ": " : "  start: failed (" + file + ": ");
    ASSERT_NE(line, std::string::npos) << info.out;
    EXPECT_NE(info.out.find(row.reason, line), std::string::npos) << info.out;

    const HostRun describe = Host("describe --demo fulldome tag --plugins " + copy.string());
    EXPECT_EQ(describe.status, 1);
    EXPECT_EQ(describe.err.rfind("pantorhost: " + (copy / "pantor360camr23.so").string() + ": the plug-in's " +
                                     (table ? "string resource" : "start") + " failed (" + file + ": ",
                                 0),
              0u)
        << describe.err;
    EXPECT_NE(describe.err.find(row.reason), std::string::npos) << describe.err;
    EXPECT_EQ(std::count(describe.err.begin(), describe.err.end(), '\n'), 1) << describe.err;
  }
}

// An entry of the Examples folder that is no file: the host's loading refuses it with the reason, the command
// answers false, and nothing waits for a writer.
TEST_F(BadFilesTest, AnExampleThatIsAFifoIsRefused)
{
  const fs::path copy = dir / "plugins" / "pantor360camr23";
  fs::create_directories(copy.parent_path());
  fs::copy(fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23", copy, fs::copy_options::recursive);
  const std::string pipe = (copy / "Examples" / "Zz.json").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const HostRun menu = Host("command --plugins " + copy.string() + " --new 'Pantor360Cam Examples'");
  const size_t at = menu.out.find(": \"Zz.json");
  ASSERT_NE(at, std::string::npos) << menu.out;
  const std::string entry = menu.out.substr(menu.out.rfind(' ', at) + 1, at - menu.out.rfind(' ', at) - 1);
  const HostRun r = Host("command --plugins " + copy.string() + " --new 'Pantor360Cam Examples' --sub " + entry);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read scene file " + pipe + ": not a regular file\n"), std::string::npos) << r.err;
}
}  // namespace

namespace
{
// A shown size that the description format allows but no picture can have: describe --bitmaps names the
// picture it cannot draw and why, instead of leaving it out.
TEST_F(BadFilesTest, AGroupPictureNoMemoryHoldsIsRefusedWithItsSize)
{
  const fs::path copy = dir / "plugins" / "pantor360camr23";
  fs::create_directories(copy.parent_path());
  fs::copy(fs::path(PANTOR_PLUGINS_DIR) / "pantor360camr23", copy, fs::copy_options::recursive);
  const fs::path file = copy / "res" / "description" / "Pantor360Cam.json";
  std::string text = Bytes(file);
  const std::string button = "{\"id\": " + std::to_string(PANTOR360CAM_GRID_FIRST) + ", \"type\": \"bitmapbutton\"";
  ASSERT_NE(text.find(button), std::string::npos);
  text.insert(text.find(button) + button.size(), ", \"size\": 65536, \"size_y\": 65536");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  const HostRun r = Host("describe --demo cubemap effect --plugins " + copy.string() + " --bitmaps " + Path("bitmaps"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pantorhost: cannot draw " + Path("bitmaps") + "/layout-preview.png: 3 x 6 cells of "
                        "65536 x 65536 pixels make a picture of 393226 x 196612 pixels, which needs ", 0),
            0u)
      << r.err;
}
}  // namespace
