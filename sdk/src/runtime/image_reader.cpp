// The host's one reader of image files: checks before OpenImageIO reads, then the first picture as floats.
#include "image_reader.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <sys/mman.h>  // memfd_create
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "c4d_string.h"
#include "image_checks.h"
#include "host_bitmaps.h"
#include "host_render.h"
#include "jpeg_stream.h"
#include "memory_size.h"
#include "regular_file.h"
#include "stored_samples.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
std::atomic<unsigned long long> g_memoryLimit{0};  // 0: the machine's memory
constexpr size_t kValuesPerRead = size_t(1) << 20;
// The reason of a read that another program's write to the file made unsound.
constexpr const char* kChangedWhileRead = "the file changed while it was read";

// The lines of a library's text that say something, without the blanks that end them.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
      line.pop_back();
    if (!line.empty())
      lines.push_back(std::move(line));
  }
  return lines;
}

// OpenImageIO's reason in one line: its messages may span several lines.
std::string OneLine(const std::string& text)
{
  // Each line once: a reader may record the library's words and then its own, the same.
  std::string one;
  for (const std::string& line : Lines(text))
    if (one.find(line) == std::string::npos)
      one += (one.empty() ? "" : " ") + line;
  return one.empty() ? "unknown error" : one;
}

// The size of an open file in bytes.
long double FileBytes(std::FILE* f)
{
  struct stat st;
  return ::fstat(::fileno(f), &st) == 0 ? (long double)st.st_size : 0;
}

// A file as OpenImageIO reads it: a megabyte at most at a time, each time checking whether the render was asked
// to stop and whether another program changed the file since it was opened (FileState). When either happened,
// the read gives nothing more, for good: the library's read fails, and the picture with it, within a moment,
// never a picture made of the old bytes and the new.
class StoppableFileReader final : public Filesystem::IOProxy
{
public:
  StoppableFileReader(const std::string& path, int fd, long double bytes, const FileState& opened)
      : IOProxy(path, Read), _fd(fd), _size(int64_t(bytes)), _state(opened)
  {
  }
  const char* proxytype() const override { return "stoppable file"; }
  size_t size() const override { return size_t(_size); }
  size_t read(void* buf, size_t size) override
  {
    const size_t got = pread(buf, size, m_pos);
    m_pos += int64_t(got);
    return got;
  }
  size_t pread(void* buf, size_t size, int64_t offset) override
  {
    size_t done = 0;
    while (done < size && offset >= 0 && offset < _size && !Stopped())
    {
      const size_t want = size_t(std::min<int64_t>({int64_t(size - done), _size - offset, int64_t(1) << 20}));
      const ssize_t got = ::pread(_fd, static_cast<char*>(buf) + done, want, off_t(offset));
      if (got < 0 && errno == EINTR)
        continue;
      // Bytes read while another program writes the file may be some old, some new: they count only when the file
      // is still as it was after they were read (a write changes its times before its bytes).
      if (got <= 0 || Stopped())
        break;
      done += size_t(got);
      offset += got;
    }
    return done;
  }

  // Whether the file changed while it was read: some readers take a read cut short for the file's end and
  // answer true, the rest of their picture left as it was.
  bool Changed() const { return _changed; }

private:
  bool Stopped()
  {
    _changed = _changed || (!_stopped && _state.Changed(_fd));
    _stopped = _stopped || _changed || RenderInterruption() != 0;
    return _stopped;
  }

  int _fd;
  int64_t _size;
  const FileState& _state;
  bool _stopped = false, _changed = false;
};

// The formats the host reads, in OpenImageIO's names, told by the file's first bytes; Targa, which has no
// signature, by the file's suffix. Empty for any other file: OpenImageIO is never left to try each of its
// readers on a file, since some end the program on a damaged one (the assertions of the RLA and DPX readers)
// and others read videos and volumes. PSD is left out too: its reader allocates whatever a section claims.
std::string FormatOf(const FileHead& fileHead, const std::string& path)
{
  const unsigned char* head = fileHead.bytes;
  static const struct
  {
    const char* signature;
    size_t length;
    const char* format;
  } kinds[] = {
      {"\x89PNG", 4, "png"},      {"\xff\xd8\xff", 3, "jpeg"}, {"II*\0", 4, "tiff"}, {"MM\0*", 4, "tiff"},
      {"II+\0", 4, "tiff"},       {"MM\0+", 4, "tiff"},        {"v/1\x01", 4, "openexr"}, {"#?", 2, "hdr"},
      {"BM", 2, "bmp"},           {"DDS ", 4, "dds"},           {"GIF8", 4, "gif"},
  };
  for (const auto& kind : kinds)
    if (std::memcmp(head, kind.signature, kind.length) == 0)
      return kind.format;
  if (head[0] == 'P' && ((head[1] >= '1' && head[1] <= '6') || head[1] == 'f' || head[1] == 'F'))
    return "pnm";
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
    return "webp";
  if (Filename(path.c_str()).CheckSuffix("tga"))
    return "targa";
  return "";
}

// A picture of scanlines, read as stored about a million values at a time (a row at a time when a row holds
// more) and converted here. OpenImageIO's converting read sizes its buffer by what the file claims: TIFF strips
// of more rows than the picture has made it take gigabytes for a picture of two rows. Its TIFF reader does the
// same when asked for several rows (petabytes for a damaged strip size), so a TIFF is read a row at a time, each
// row with all its channels: rowsAtOnce 1. A rowsAtOnce of more reads that many rows at a time, each with all its
// channels; 0 reads the kept channels about a million values at a time, in a whole number of rowsAMultiple.
bool ReadScanlines(ImageInput& in, const ImageSpec& spec, int rowsAtOnce, int channels, float* values,
                   int rowsAMultiple = 1)
{
  const size_t rowValues = size_t(spec.width) * size_t(channels);
  const size_t multiple = size_t(std::max(rowsAMultiple, 1));
  const int rowsPerRead =
      rowsAtOnce > 0 ? rowsAtOnce
                     : int(std::min(std::max(kValuesPerRead / rowValues / multiple, size_t(1)) * multiple,
                                    size_t(spec.height)));
  const size_t pixelBytes = rowsAtOnce > 0 ? spec.pixel_bytes(true) : spec.pixel_bytes(0, channels, true);
  const size_t rowBytes = size_t(spec.width) * pixelBytes;
  if (pixelBytes == 0)
    return false;
  std::vector<unsigned char> stored(rowBytes * size_t(rowsPerRead));
  for (int y = 0; y < spec.height; y += rowsPerRead)
  {
    const int rows = std::min(rowsPerRead, spec.height - y);
    // A render asked to stop stops its pictures too.
    if (RenderInterruption() != 0)
      return false;
    if (!(rowsAtOnce == 1 ? in.read_native_scanline(0, 0, spec.y + y, spec.z, stored.data())
          : rowsAtOnce > 0 ? in.read_native_scanlines(0, 0, spec.y + y, spec.y + y + rows, spec.z, stored.data())
                           : in.read_native_scanlines(0, 0, spec.y + y, spec.y + y + rows, spec.z, 0, channels,
                                                      stored.data())))
      return false;
    float* out = values + size_t(y) * rowValues;
    const stride_t outPixel = stride_t(channels * sizeof(float)), outRow = stride_t(rowValues * sizeof(float));
    if (spec.channelformats.empty() && pixelBytes == size_t(channels) * spec.format.size())
    {
      if (!convert_pixel_values(spec.format, stored.data(), TypeDesc::FLOAT, out, int(rowValues * size_t(rows))))
        return false;
      continue;
    }
    // Channels of several types (an EXR of half and float channels), or more channels than are kept (a TIFF row
    // as stored): each kept channel converted from its own type and place in the pixel.
    size_t offset = 0;
    for (int c = 0; c < channels; ++c)
    {
      const TypeDesc type = spec.channelformat(c);
      if (!convert_image(1, spec.width, rows, 1, stored.data() + offset, type, stride_t(pixelBytes),
                         stride_t(rowBytes), AutoStride, out + c, TypeDesc::FLOAT, outPixel, outRow, AutoStride))
        return false;
      offset += type.size();
    }
  }
  return true;
}

// The format's name in a reason.
std::string FormatName(const std::string& format)
{
  static const std::map<std::string, std::string> names = {
      {"png", "PNG"}, {"jpeg", "JPEG"}, {"tiff", "TIFF"}, {"openexr", "OpenEXR"}, {"hdr", "Radiance HDR"},
      {"bmp", "BMP"}, {"dds", "DDS"},   {"gif", "GIF"},   {"pnm", "PNM"},         {"webp", "WebP"},
      {"targa", "Targa"}};
  const auto found = names.find(format);
  return found == names.end() ? format : found->second;
}

// libtiff's word for a strip or tile cut short, "Read error at scanline 4294967295; got 4052 bytes, expected
// 4254", said as what it means for the file; any other reason as it is.
std::string TiffReason(const std::string& reason)
{
  // "... got N bytes, expected M" after "Read error at scanline", "Read error on strip" or "Read error at row".
  const size_t error = reason.find("Read error "), got = reason.find("; got ", error);
  const size_t expected = reason.find(" bytes, expected ", got);
  if (error == std::string::npos || got == std::string::npos || expected == std::string::npos)
    return reason;
  const auto number = [&](size_t at) { return reason.substr(at, reason.find_first_not_of("0123456789", at) - at); };
  const std::string held = number(got + 6), wanted = number(expected + 17);
  if (held.empty() || wanted.empty())
    return reason;
  const bool tile = reason.find("tile", error) < got;
  return "truncated TIFF file (" + std::string(tile ? "a tile" : "a strip") + " of " + wanted +
         " bytes runs past the file's end, which holds " + held + " of them)";
}

// Standard error taken aside while a library reads a picture: the PNG library prints its errors there before
// it gives up ("libpng error: IEND: out of place"), and others their warnings. Their words belong in the
// host's one line, or nowhere when the picture reads; one picture is read at a time meanwhile.
class LibraryWords
{
public:
  LibraryWords() : _lock(Mutex())
  {
    std::fflush(stderr);
    _file = ::memfd_create("library words", MFD_CLOEXEC);
    _saved = _file >= 0 ? ::dup(STDERR_FILENO) : -1;
    if (_saved < 0 || ::dup2(_file, STDERR_FILENO) < 0)
      Restore();
  }
  ~LibraryWords()
  {
    Restore();
    if (_file >= 0)
      ::close(_file);
  }

  // What the libraries printed, on one line; standard error is the caller's again.
  std::string Take()
  {
    Restore();
    if (_file < 0)
      return "";
    char text[1024];
    const ssize_t got = ::pread(_file, text, sizeof text - 1, 0);
    ::close(_file);
    _file = -1;
    return got > 0 ? std::string(text, size_t(got)) : "";
  }

private:
  static std::mutex& Mutex()
  {
    static std::mutex mutex;
    return mutex;
  }
  void Restore()
  {
    if (_saved < 0)
      return;
    std::fflush(stderr);
    ::dup2(_saved, STDERR_FILENO);
    ::close(_saved);
    _saved = -1;
  }

  std::lock_guard<std::mutex> _lock;
  int _file = -1, _saved = -1;
};

// What a picture takes once read: its floats, and the bitmap's colours and alpha made from them.
long double PictureNeed(long double width, long double height, int channels)
{
  return width * height * (long double)(channels + 4) * sizeof(float);
}

// The reason a picture is refused for its size; a tile width of 0 for a picture of scanlines.
std::string TooLarge(long double width, long double height, long double tileWidth, long double tileHeight,
                     long double need, unsigned long long limit)
{
  auto count = [](long double n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0Lf", n);
    return std::string(text);
  };
  const std::string tiles = tileWidth > 0 ? " in tiles of " + count(tileWidth) + " x " + count(tileHeight) : "";
  return count(width) + " x " + count(height) + " pixels" + tiles + " need " + ByteText(need) +
         ", more than the " + ByteText((long double)limit) + " available";
}

IMAGERESULT Fail(IMAGERESULT result, const std::string& path, const std::string& reason, std::string* why)
{
  if (why)
    *why = CannotReadImage(path, reason);
  return result;
}
// What the checks before the library learnt of a file.
struct Header
{
  const std::string& path;
  const std::string& format;
  const FileHead& head;
  long double fileBytes;
  PngData png;
  TiffLayout tiff;
  unsigned long long limit;
};

// The picture read by its format's reader through reader, refused when its file is too short for the pixels it
// claims or the pixels would not fit the memory limit, before anything is allocated for them.
IMAGERESULT ReadWithLibrary(const Header& file, Filesystem::IOProxy& reader, ReadPixels* out, std::string* why)
{
  const std::string& path = file.path;
  const std::string& format = file.format;
  const unsigned long long limit = file.limit;
  // A failed read of an interrupted render fails for the interruption (one of a file another program changed
  // meanwhile is told by the caller, ReadImagePixels).
  const auto failed = [&](IMAGERESULT result, const std::string& reason) {
    const int signal = RenderInterruption();
    return signal ? Fail(IMAGERESULT::FILEERROR, path, InterruptionText(signal), why)
                  : Fail(result, path, format == "tiff" ? TiffReason(reason) : reason, why);
  };
  // A file too short for the pixels it claims: PNG counts its compressed data, the others the whole file.
  const auto tooShort = [&](long double width, long double height, long double least) {
    const long double held = format == "png" ? file.png.compressed : file.fileBytes;
    return held < least ? Fail(IMAGERESULT::FILESTRUCTURE, path,
                               "truncated " + FormatName(format) + " file (" + std::to_string((long long)width) +
                                   " x " + std::to_string((long long)height) + " pixels take at least " +
                                   ByteText(least) + (format == "png" ? " of image data" : "") + ", more than its " +
                                   ByteText(held) + ")",
                               why)
                        : IMAGERESULT::OK;
  };
  // A JPEG's floor and its picture's memory need only its frame header, and are checked before OpenImageIO opens
  // the file: it starts the decompression as it opens, and for a progressive frame the JPEG library then takes
  // the coefficients of the whole picture and reads every scan (12 GB and seconds for a header of 65500 x 65500
  // pixels in 434 bytes). The picture counts a channel a component, three at most (CMYK is read as RGB).
  if (format == "jpeg")
  {
    const JpegFrame frame = JpegStreamFrame(reader);
    const long double width = (long double)frame.width, height = (long double)frame.height;
    const IMAGERESULT shortFile = tooShort(width, height, LeastBytes(format, file.head, 0, 0, frame, file.tiff));
    if (shortFile != IMAGERESULT::OK)
      return shortFile;
    const long double need = PictureNeed(width, height, int(std::min<size_t>(frame.components.size(), 3)));
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path, TooLarge(width, height, 0, 0, need, limit), why);
  }
  try
  {
    // Colours as the file stores them: the alpha is kept apart, straight.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    Filesystem::IOProxy* proxy = &reader;
    config.attribute("oiio:ioproxy", TypeDesc::PTR, &proxy);
    auto in = ImageInput::create(format, false, &config);
    if (!in)
      return failed(IMAGERESULT::WRONGTYPE, OneLine(OIIO::geterror()));
    ImageSpec opened;
    if (!in->open(path, opened, config))
      return failed(IMAGERESULT::WRONGTYPE, OneLine(in->geterror()));
    // The caller's threads do the work; OpenImageIO starts none of its own for one picture.
    in->threads(1);
    const ImageSpec& spec = in->spec();
    if (spec.deep)
      return Fail(IMAGERESULT::FILESTRUCTURE, path, "deep images are not read", why);
    if (spec.depth > 1)
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "a volume image of " + std::to_string(spec.depth) + " slices; only flat images are read", why);
    if (spec.width <= 0 || spec.height <= 0 || spec.depth < 1 || spec.nchannels <= 0)
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "no pixels (" + std::to_string(spec.width) + " x " + std::to_string(spec.height) + " x " +
                      std::to_string(spec.nchannels) + " channels)",
                  why);

    const int channels = std::min(spec.nchannels, 4);
    long double need = PictureNeed(spec.width, spec.height, channels);
    // A tiled picture is read a row of tiles at a time, each tile whole as stored and as floats: tiles far larger
    // than the picture cost what they claim.
    // OpenImageIO keeps a file's unsigned tile sizes in ints: a side past 2^31 is negative there.
    const auto side = [](int n) { return (long double)uint32_t(n); };
    const long double tileWidth = side(spec.tile_width), tileHeight = side(spec.tile_height);
    if (spec.tile_width != 0)
    {
      const long double across = std::ceil((long double)spec.width / tileWidth) * tileWidth;
      need += across * std::max(tileHeight, 1.0L) * std::max(side(spec.tile_depth), 1.0L) *
              ((long double)spec.pixel_bytes(true) + (long double)channels * sizeof(float));
    }
    // OpenImageIO's TIFF reader gives samples of 64 bits (doubles) as zeros, but where it reads whole strips of two
    // rows or more at once: such a picture is read in one read of all its rows, which count as stored too, and one
    // in tiles or of one row is refused.
    const bool wideSamples = format == "tiff" && spec.format.size() == 8;
    if (wideSamples && (spec.tile_width != 0 || spec.height < 2))
      return Fail(IMAGERESULT::WRONGTYPE, path,
                  std::string("a TIFF of 64-bit samples ") + (spec.tile_width ? "in tiles" : "of one row") +
                      ", which the TIFF reader reads as zeros",
                  why);
    if (wideSamples)
      need += (long double)spec.height * (long double)spec.scanline_bytes(true);
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path, TooLarge(spec.width, spec.height, tileWidth, tileHeight, need, limit),
                  why);

    // The other formats' floors, by the picture's sizes (a JPEG's was checked before it was opened).
    const IMAGERESULT shortFile =
        format == "jpeg" ? IMAGERESULT::OK
                         : tooShort(spec.width, spec.height,
                                    LeastBytes(format, file.head, spec.width, spec.height, JpegFrame(), file.tiff));
    if (shortFile != IMAGERESULT::OK)
      return shortFile;

    ReadPixels read;
    read.width = spec.width;
    read.height = spec.height;
    read.channels = channels;
    read.values.resize(size_t(spec.width) * size_t(spec.height) * size_t(channels));
    // A TIFF is read a row at a time, but for one whose planes are stored apart: libtiff reads a compressed
    // strip's rows only in their order, and a row at a time takes each plane's strip in turn. Several rows are
    // read at once only where its strips hold no more rows than the picture has, so that OpenImageIO's buffer
    // for a strip is no larger than the picture, and whole strips at a time: a read that ended inside a strip
    // went back into it for the next (the file refused: "does not support random access").
    const bool planes = format == "tiff" && file.tiff.read && file.tiff.planar == 2 &&
                        file.tiff.width == spec.width && file.tiff.height == spec.height &&
                        file.tiff.rowsPerStrip <= (long double)spec.height;
    const bool ok = spec.tile_width
                        ? in->read_image(0, 0, 0, channels, TypeDesc::FLOAT, read.values.data())
                        : ReadScanlines(*in, spec, wideSamples ? spec.height : format == "tiff" && !planes ? 1 : 0,
                                        channels, read.values.data(), planes ? int(file.tiff.rowsPerStrip) : 1);
    // A reader may record an error (a strip or tile missing from a cut file) and still answer true, its pixels
    // left black: the picture is unreadable all the same. So may one whose read the file's change cut short.
    if (!ok || in->has_error() || RenderInterruption())
      return failed(IMAGERESULT::FILEERROR, OneLine(in->geterror()));
    const auto* stoppable = dynamic_cast<const StoppableFileReader*>(&reader);
    if (stoppable && stoppable->Changed())
      return Fail(IMAGERESULT::FILEERROR, path, kChangedWhileRead, why);
    // (Before the reader closes, which may clear its picture's spec.)
    if (!MeantSamples(format, file.head, file.tiff, spec, &read))
      return failed(IMAGERESULT::FILEERROR, "");
    if (!in->close())
      return failed(IMAGERESULT::FILEERROR, OneLine(in->geterror()));
    *out = std::move(read);
    return IMAGERESULT::OK;
  }
  catch (const std::bad_alloc&)
  {
    return Fail(IMAGERESULT::OUTOFMEMORY, path, "out of memory", why);
  }
  catch (const std::length_error&)
  {
    // A size the reader took from the file and could not hold: the library's words are the C++ library's.
    return Fail(IMAGERESULT::FILESTRUCTURE, path,
                "damaged " + FormatName(format) + " file (sizes its reader cannot hold)", why);
  }
  catch (const std::exception& e)
  {
    return failed(IMAGERESULT::FILEERROR, OneLine(e.what()));
  }
}

// A reason with what the libraries printed while they read: each line that it does not already say, after it.
std::string WithLibraryWords(std::string reason, const std::string& words)
{
  for (std::string line : Lines(words))
  {
    // "libpng error: IEND: out of place" is said when the reason holds "IEND: out of place".
    const size_t colon = line.find(": ");
    const std::string said = colon == std::string::npos ? line : line.substr(colon + 2);
    if (reason.find(line) != std::string::npos || reason.find(said) != std::string::npos)
      continue;
    std::replace_if(line.begin(), line.end(), [](char c) { return (unsigned char)c < 32 || c == 127; }, ' ');
    reason += "; " + line;
  }
  return reason;
}
}  // namespace

void SetImageMemoryLimit(unsigned long long bytes)
{
  g_memoryLimit = bytes;
}

unsigned long long ImageMemoryLimit()
{
  const unsigned long long limit = g_memoryLimit;
  return limit ? limit : MachineMemory();
}

std::string CannotReadImage(const std::string& path, const std::string& reason)
{
  return "cannot read image " + path + ": " + reason;
}

namespace
{
// The picture of the file open as f, from the checks of its own fields to the library's read; the file's state as
// it was opened goes with it to the readers, which end when it changes.
IMAGERESULT ReadOpenedFile(const std::string& path, std::FILE* f, const FileState& opened, ReadPixels* out,
                           std::string* why)
{
  // The checks read the file opened here, not the path again.
  const FileHead head = FirstBytes(f);
  const std::string format = FormatOf(head, path);
  if (format.empty())
    return Fail(IMAGERESULT::WRONGTYPE, path,
                "not a picture in a format the host reads (PNG, JPEG, TIFF, OpenEXR, Radiance HDR, BMP, DDS, GIF, "
                "PNM, WebP, or Targa named .tga)",
                why);
  const long double fileBytes = FileBytes(f);

  // Headers that claim more than the file holds are refused before a library allocates what they claim.
  std::string damage;
  ExrSize exr;
  PngData png;
  if ((format == "png" && !PngChunksSound(f, fileBytes, &png, &damage)) ||
      (format == "openexr" && !ExrHeaderSound(f, &damage, &exr)) ||
      (format == "dds" && !DdsHeaderSound(head, &damage)))
    return Fail(RenderInterruption() ? IMAGERESULT::FILEERROR : IMAGERESULT::FILESTRUCTURE, path, damage, why);
  if (format == "bmp" && BmpRunLength(head))
    return Fail(IMAGERESULT::WRONGTYPE, path,
                "a BMP compressed by run lengths (RLE8 or RLE4), which the host does not read", why);
  if (const uint32_t header = format == "bmp" ? BmpHeaderUnread(head) : 0)
    return Fail(IMAGERESULT::WRONGTYPE, path,
                "a BMP header of " + std::to_string(header) +
                    " bytes (OS/2's second, or another size), which the host does not read",
                why);
  const unsigned long long limit = ImageMemoryLimit();
  if (format == "openexr" && exr.width > 0 && exr.height > 0)
  {
    // OpenEXR takes two buffers of a block of lines, or of a tile, as it opens the file: a picture too large is
    // refused before, not after OpenEXR has taken gigabytes for it.
    const long double need =
        PictureNeed(exr.width, exr.height, std::min(exr.channels, 4)) + 2 * exr.blockPixels * exr.pixelBytes;
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path,
                  TooLarge(exr.width, exr.height, exr.tileWidth, exr.tileHeight, need, limit), why);
  }
  if (format == "gif")
  {
    // OpenImageIO's GIF reader lays each frame on a canvas of the screen's size, four bytes a pixel counted in
    // an int, as it opens the file.
    const long double width = LittleEndian(head.bytes + 6, 2), height = LittleEndian(head.bytes + 8, 2);
    const long double need = PictureNeed(width, height, 4) + width * height * 4;
    if (width * height * 4 > (long double)std::numeric_limits<int>::max())
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "damaged GIF file (a screen of " + std::to_string((long)width) + " x " +
                      std::to_string((long)height) + " pixels; the GIF reader takes at most " +
                      std::to_string(std::numeric_limits<int>::max() / 4) + " pixels)",
                  why);
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path, TooLarge(width, height, 0, 0, need, limit), why);
  }

  // Each file through a reader that stops with the render; a JPEG through a stream that also leaves out its
  // metadata segments and ends with its picture (jpeg_stream.h).
  std::unique_ptr<Filesystem::IOProxy> reader;
  if (format == "jpeg")
  {
    reader = OpenJpegStream(path, ::fileno(f), fileBytes, opened);
    if (!reader)
      return Fail(IMAGERESULT::FILEERROR, path, std::strerror(errno), why);
  }
  else
    reader = std::make_unique<StoppableFileReader>(path, ::fileno(f), fileBytes, opened);

  // The libraries' words on standard error go into the reason, or nowhere when the picture reads.
  const TiffLayout tiff = format == "tiff" ? TiffFirstImage(f, fileBytes) : TiffLayout();
  const Header checked{path, format, head, fileBytes, png, tiff, limit};
  IMAGERESULT result;
  std::string words;
  {
    LibraryWords library;
    result = ReadWithLibrary(checked, *reader, out, why);
    words = library.Take();
  }
  if (result != IMAGERESULT::OK && why)
    *why = WithLibraryWords(*why, words);
  return result;
}
}  // namespace

IMAGERESULT ReadImagePixels(const std::string& path, ReadPixels* out, std::string* why)
{
  // Only regular files: a FIFO or a device would block the reader or never end, a folder has no picture.
  ReadFile file;
  {
    std::string reason;
    int error = 0;
    file = OpenRegularFile(path, &reason, &error);
    if (!file)
      return Fail(error == ENOENT || error == ENOTDIR ? IMAGERESULT::NOTEXISTING : IMAGERESULT::FILEERROR, path,
                  reason, why);
  }
  // Changes count from here: the checks and the library read the file as it was when it was opened, or it fails
  // as changed. A refusal of a file that another program changed meanwhile is for the change, whatever a check
  // or the library made of the bytes it met (a file cut short may end a read before the reader looked); but for
  // a render asked to stop, which gives the reason.
  const FileState opened(::fileno(file.get()));
  const IMAGERESULT result = ReadOpenedFile(path, file.get(), opened, out, why);
  if (result != IMAGERESULT::OK && RenderInterruption() == 0 && opened.Changed(::fileno(file.get())))
    return Fail(IMAGERESULT::FILEERROR, path, kChangedWhileRead, why);
  return result;
}
}  // namespace hostrt
