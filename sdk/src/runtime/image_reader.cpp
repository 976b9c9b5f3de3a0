// The host's one reader of image files: checks before OpenImageIO reads, then the first picture as floats.
#include "image_reader.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <sys/mman.h>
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
#include "host_bitmaps.h"
#include "host_render.h"
#include "jpeg_stream.h"
#include "memory_size.h"
#include "regular_file.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
std::atomic<unsigned long long> g_memoryLimit{0};  // 0: the machine's memory
constexpr size_t kValuesPerRead = size_t(1) << 20;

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

// The unsigned number of the given bytes at b, least significant first (the byte order of OpenEXR, DDS and BMP).
uint32_t LittleEndian(const unsigned char* b, int bytes = 4)
{
  uint32_t n = 0;
  for (int i = bytes - 1; i >= 0; --i)
    n = n << 8 | b[i];
  return n;
}

// The first bytes of a file, as many as the longest header the checks below look at (a DDS header's 128); zeros
// after a shorter file's bytes.
struct FileHead
{
  unsigned char bytes[128];
  size_t size;  // the bytes the file holds of them
};

FileHead FirstBytes(std::FILE* f)
{
  FileHead head;
  std::rewind(f);
  head.size = std::fread(head.bytes, 1, sizeof head.bytes, f);
  std::memset(head.bytes + head.size, 0, sizeof head.bytes - head.size);
  return head;
}

// Whether a SIGINT or SIGTERM asked the render to stop: the reason to fail with, in the render's words.
bool Stopped(std::string* why)
{
  const int signal = RenderInterruption();
  if (signal != 0)
    *why = InterruptionText(signal);
  return signal != 0;
}

// The size of an open file in bytes.
long double FileBytes(std::FILE* f)
{
  struct stat st;
  return ::fstat(::fileno(f), &st) == 0 ? (long double)st.st_size : 0;
}

// What a PNG file's chunks hold of its picture.
struct PngData
{
  long double compressed = 0;  // the IDAT chunks' bytes
};

// A PNG file's chunks, walked by their lengths: false with the reason at the first chunk that cannot be one (its
// type not four letters, its length past 2 GB or past the file's end), or when the file ends before its last
// chunk (IEND). The PNG library leaves a truncated file by a long jump through OpenImageIO's C++ frames, which
// loses memory; such a file is refused before it is opened.
bool PngChunksSound(std::FILE* f, long double fileBytes, PngData* data, std::string* why)
{
  std::rewind(f);
  unsigned char head[8];
  if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
  {
    *why = "damaged PNG file (its signature is cut or altered)";
    return false;
  }
  const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  for (long double at = 8;; )
  {
    if (Stopped(why))
      return false;
    if (std::fread(head, 1, 8, f) != 8)
    {
      *why = "truncated PNG file (it ends before its IEND chunk)";
      return false;
    }
    const unsigned long length =
        (unsigned long)head[0] << 24 | (unsigned long)head[1] << 16 | (unsigned long)head[2] << 8 | head[3];
    const std::string type(head + 4, head + 8);
    const std::string place = std::to_string((long long)at);
    if (!std::all_of(head + 4, head + 8, letter))
    {
      *why = "damaged PNG file (the chunk at byte " + place + " has no type of four letters)";
      return false;
    }
    if (length > 0x7fffffffUL)
    {
      *why = "damaged PNG file (its chunk " + type + " at byte " + place + " claims " + std::to_string(length) +
             " bytes; a chunk holds at most 2 GB)";
      return false;
    }
    // The chunk's data and check sum must be in the file.
    if (at + 12 + (long double)length > fileBytes)
    {
      *why = "truncated PNG file (its chunk " + type + " at byte " + place + " claims " + std::to_string(length) +
             " bytes, more than the file holds)";
      return false;
    }
    if (type == "IEND")
    {
      if (length == 0)
        return true;
      *why = "damaged PNG file (its IEND chunk holds " + std::to_string(length) + " bytes; it holds none)";
      return false;
    }
    if (type == "IDAT")
      data->compressed += (long double)length;
    at += 12 + (long double)length;
    if (::fseeko(f, off_t(at), SEEK_SET) != 0)
    {
      *why = std::strerror(errno);
      return false;
    }
  }
}

// What the first part of an OpenEXR file says of its size, as OpenEXR takes it.
struct ExrSize
{
  long double width = 0, height = 0;
  int channels = 0;
  long double pixelBytes = 0;  // all channels, as stored
  long double blockPixels = 0;  // a block of lines, or a tile
  long double tileWidth = 0, tileHeight = 0;  // 0: scanlines
};

// The bytes of the attribute types whose value OpenEXR reads at a fixed size, whatever size the file gives; 0
// for the others (texts, lists, and types it does not know, read by the size the file gives).
size_t ExrFixedSize(const std::string& type)
{
  static const std::map<std::string, size_t> sizes = {
      {"box2i", 16},   {"box2f", 16},   {"chromaticities", 32}, {"compression", 1}, {"double", 8},
      {"envmap", 1},   {"float", 4},    {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
      {"m33f", 36},    {"m33d", 72},    {"m44f", 64},           {"m44d", 128},      {"rational", 8},
      {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8},             {"v2f", 8},         {"v2d", 16},
      {"v3i", 12},     {"v3f", 12},     {"v3d", 24},            {"deepImageState", 1},
  };
  const auto found = sizes.find(type);
  return found == sizes.end() ? 0 : found->second;
}

// Lines that OpenEXR keeps together for each compression: none, RLE, ZIPS, ZIP, PIZ, PXR24, B44, B44A, DWAA, DWAB.
long double ExrLinesPerBlock(unsigned char compression)
{
  static const int lines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
  return compression < std::size(lines) ? lines[compression] : 1;
}

// A channel list's entries (a name and its zero, then the pixel type (0 uint, 1 half, 2 float) and 12 bytes more),
// ended by an empty name: the number of bytes they take, or 0 when the value ends first.
size_t ExrChannels(const std::vector<unsigned char>& value, ExrSize* size)
{
  int channels = 0;
  long double pixelBytes = 0;
  size_t at = 0;
  while (at < value.size() && value[at] != 0)
  {
    while (at < value.size() && value[at] != 0)
      ++at;
    if (at + 17 > value.size())
      return 0;
    const uint32_t type = LittleEndian(&value[at + 1]);
    channels += 1;
    pixelBytes += type == 1 ? 2 : 4;
    at += 17;
  }
  if (at >= value.size())
    return 0;
  size->channels = channels;
  size->pixelBytes = pixelBytes;
  return at + 1;
}

// An OpenEXR file's headers, walked as OpenEXR reads them: false with the reason when an attribute claims more
// bytes than the file holds (OpenEXR allocates what it claims: 2 GB for a file of 600 bytes), or when its value
// takes other bytes than it claims. OpenEXR reads such a value by its type and the next attribute from where the
// value ended, so its picture is not the one the header's sizes describe: a channel list one byte longer than
// it claimed made a picture 20 million pixels wide, and gigabytes taken for its lines. The first part's size
// goes to `firstPart`.
bool ExrHeaderSound(std::FILE* f, std::string* why, ExrSize* firstPart)
{
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 4, SEEK_SET);
  unsigned char version[4] = {0, 0, 0, 0};
  const bool multipart = std::fread(version, 1, 4, f) == 4 && (version[1] & 0x10) != 0;
  // A name or type: up to 255 characters and the closing zero.
  auto readText = [&](std::string* text) {
    text->clear();
    for (int c; (c = std::fgetc(f)) != EOF;)
    {
      if (c == 0)
        return true;
      if (text->size() == 255)
        return false;
      text->push_back(char(c));
    }
    return false;
  };
  auto damaged = [&](const std::string& reason) {
    *why = "damaged OpenEXR file (" + reason + ")";
    return false;
  };
  auto int32 = [](const unsigned char* b) { return (long double)int32_t(LittleEndian(b)); };
  bool sound = true;
  std::string name, type;
  std::vector<unsigned char> value;
  long double linesPerBlock = 1;
  int part = 0;
  // Headers (one, or several ended by an empty one), each a list of attributes ended by an empty name.
  for (bool headers = true; sound && headers;)
  {
    if (!readText(&name))
    {
      sound = damaged(std::feof(f) ? "its header is cut" : "a name in its header is longer than 255 bytes");
      break;
    }
    if (name.empty())
    {
      ++part;
      headers = multipart && std::ftell(f) < size && std::fgetc(f) != 0 && std::fseek(f, -1, SEEK_CUR) == 0;
      continue;
    }
    unsigned char bytes[4];
    if (!readText(&type) || std::fread(bytes, 1, 4, f) != 4)
    {
      sound = damaged("its header is cut");
      break;
    }
    const long double length = int32(bytes);
    const size_t fixed = ExrFixedSize(type);
    if (length < 0 || length > size - std::ftell(f))
      sound = damaged("its attribute \"" + name + "\" claims " + std::to_string((long long)length) +
                      " bytes, more than the file holds");
    else if (fixed && length != fixed)
      sound = damaged("its attribute \"" + name + "\" of type " + type + " claims " +
                      std::to_string((long long)length) + " bytes, not " + std::to_string(fixed));
    else if (type == "chlist" || type == "preview" || (part == 0 && fixed))
    {
      value.resize(size_t(length));
      if (std::fread(value.data(), 1, value.size(), f) != value.size())
      {
        sound = damaged("its header is cut");
        break;
      }
      ExrSize read;
      if (type == "chlist" && ExrChannels(value, &read) != value.size())
        sound = damaged("its channel list \"" + name + "\" claims " + std::to_string(value.size()) +
                        " bytes and holds others");
      else if (type == "preview" &&
               (value.size() < 8 || (long double)value.size() != 8 + 4 * int32(&value[0]) * int32(&value[4])))
        sound = damaged("its preview \"" + name + "\" claims " + std::to_string(value.size()) +
                        " bytes and holds others");
      else if (part > 0)
        continue;
      else if (name == "channels" && type == "chlist")
      {
        firstPart->channels = read.channels;
        firstPart->pixelBytes = read.pixelBytes;
      }
      else if (name == "dataWindow" && type == "box2i")
      {
        firstPart->width = int32(&value[8]) - int32(&value[0]) + 1;
        firstPart->height = int32(&value[12]) - int32(&value[4]) + 1;
      }
      else if (name == "compression" && type == "compression")
        linesPerBlock = ExrLinesPerBlock(value[0]);
      else if (name == "tiles" && type == "tiledesc")
      {
        firstPart->tileWidth = (long double)uint32_t(int64_t(int32(&value[0])));
        firstPart->tileHeight = (long double)uint32_t(int64_t(int32(&value[4])));
      }
    }
    else
      std::fseek(f, long(length), SEEK_CUR);
  }
  firstPart->blockPixels = firstPart->tileWidth > 0 ? firstPart->tileWidth * firstPart->tileHeight
                                                    : firstPart->width * linesPerBlock;
  return sound;
}

// A DirectDraw Surface's header: false with the reason when an uncompressed format leaves the bit mask of a
// channel it uses at 0, on which OpenImageIO's reader never returns, or gives more than 32 bits a pixel, which it
// copies into four bytes; or when it claims more mipmap levels than a picture can have (32, for sides of 32
// bits): OpenImageIO walks each level for each face of a cube map, two billion of them for a picture of 4 x 4.
bool DdsHeaderSound(const FileHead& head, std::string* why)
{
  const unsigned char* header = head.bytes;
  if (head.size < sizeof head.bytes)
    return true;  // a cut header: OpenImageIO says so itself
  enum : uint32_t
  {
    // The header's flags
    kMipmapCount = 0x20000,
    // The pixel format's flags
    kAlphaPixels = 0x1,
    kAlpha = 0x2,
    kFourCC = 0x4,
    kRgb = 0x40,
    kLuminance = 0x20000,
  };
  const uint32_t mipmaps = LittleEndian(header + 0x1c);
  if ((LittleEndian(header + 0x08) & kMipmapCount) && mipmaps > 32)
  {
    *why = "damaged DDS file (" + std::to_string(mipmaps) + " mipmap levels; a picture has at most 32)";
    return false;
  }
  // Pixel format: flags, the FourCC, the bits of a pixel, then the masks of red, green, blue and alpha.
  const uint32_t flags = LittleEndian(header + 0x50);
  if (flags & kFourCC)
    return true;
  // OpenImageIO copies each uncompressed pixel into four bytes.
  const uint32_t bits = LittleEndian(header + 0x58);
  if (bits > 32)
  {
    *why = "damaged DDS file (" + std::to_string(bits) + " bits a pixel; an uncompressed pixel has at most 32)";
    return false;
  }
  // OpenImageIO reads red, green and blue when the format says RGB, and also when it gives alpha pixels
  // without luminance.
  const bool luminance = (flags & kLuminance) != 0;
  const bool rgb = (flags & kRgb) != 0 || ((flags & kAlphaPixels) && !luminance);
  const bool alpha = (flags & (kAlphaPixels | kAlpha)) != 0;
  const auto mask = [&](int at) { return LittleEndian(header + at); };
  const bool set = (!(rgb || luminance) || mask(0x5c) != 0) && (!rgb || (mask(0x60) != 0 && mask(0x64) != 0)) &&
                   (!alpha || mask(0x68) != 0);
  if (!set)
    *why = "damaged DDS file (a channel of its pixel format has no bits)";
  return set;
}

// Whether a BMP file's pixels are compressed by run lengths (RLE8 or RLE4). OpenImageIO's reader of these writes
// outside its buffers: three channels a pixel into rows of one when the palette is grey, and a stray pointer
// when the compression does not fit the pixels. The host does not read them.
bool BmpRunLength(const FileHead& head)
{
  const unsigned char* header = head.bytes;
  if (head.size < 34 || LittleEndian(header + 14) < 40)
    return false;  // a header cut before the compression, or an OS/2 one without compression
  enum : uint32_t
  {
    kRle8 = 1,
    kRle4 = 2,
  };
  const uint32_t compression = LittleEndian(header + 30);
  return compression == kRle8 || compression == kRle4;
}

// A part of a file: where it starts, and its bytes.
struct FilePiece
{
  long double offset, bytes;
};

// What a JPEG file's frame header (SOF) says of its picture: the coding, and the 8 x 8 blocks of all its
// components (samples, for the lossless codings).
struct JpegFrame
{
  unsigned char marker = 0;  // 0: none met before the first scan
  long double units = 0;
};

// The blocks (or, lossless, the samples) of a frame header's components, each sampled as its factors say.
long double JpegUnits(unsigned char marker, const std::vector<unsigned char>& frame)
{
  if (frame.size() < 6)
    return 0;
  const long double height = frame[1] << 8 | frame[2], width = frame[3] << 8 | frame[4];
  const size_t components = frame[5];
  if (frame.size() < 6 + 3 * components)
    return 0;
  int maxH = 1, maxV = 1;
  for (size_t c = 0; c < components; ++c)
  {
    maxH = std::max(maxH, frame[7 + 3 * c] >> 4);
    maxV = std::max(maxV, frame[7 + 3 * c] & 15);
  }
  const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
  const long double side = lossless ? 1 : 8;
  long double units = 0;
  for (size_t c = 0; c < components; ++c)
  {
    const int h = std::max(frame[7 + 3 * c] >> 4, 1), v = std::max(frame[7 + 3 * c] & 15, 1);
    units += std::ceil(std::ceil(width * h / maxH) / side) * std::ceil(std::ceil(height * v / maxV) / side);
  }
  return units;
}

// The metadata segments of a JPEG file before its first scan: APP1 to APP13, APP15 and comments. OpenImageIO
// decodes the Exif, XMP, IPTC and ICC blocks in them by the sizes the blocks claim, and reads past the segment when
// a block claims more than the segment holds (an IPTC block of 200 bytes in a segment of 40). The host reads no
// metadata, so these segments, with any stray bytes before them, are made segments that no one reads. The JFIF
// (APP0) and Adobe (APP14) segments, from which the JPEG library takes the colour model, stay, and so does every
// other byte: the JPEG library, which skips stray bytes between segments as this walk does, meets the markers it
// would meet in the file. The walk reads the segments' headers, not the file: from the first scan
// on, nothing is read. The first frame header goes to frame.
bool JpegMetadata(std::FILE* f, long double fileBytes, std::vector<FilePiece>* metadata, JpegFrame* frame,
                  std::string* why)
{
  long double at = 2;
  std::vector<unsigned char> segment, stray;
  while (at < fileBytes)
  {
    if (::fseeko(f, off_t(at), SEEK_SET) != 0)
    {
      *why = std::strerror(errno);
      return false;
    }
    // Stray bytes, looked through a block at a time, then the fill bytes 0xFF before the marker's code. Past a
    // megabyte of them the walk ends, as the JPEG stream does (jpeg_stream.cpp): gigabytes of zeros after a
    // cut file are not looked through.
    long double code = at;
    int c = EOF;
    for (size_t block = 256; code - at <= (1 << 20); block = std::min<size_t>(4 * block, 1 << 20))
    {
      if (Stopped(why))
        return false;
      stray.resize(block);
      const size_t got = std::fread(stray.data(), 1, block, f);
      const auto* ff = static_cast<const unsigned char*>(std::memchr(stray.data(), 0xFF, got));
      if (ff == nullptr)
      {
        code += (long double)got;
        if (got < block)
          break;
        continue;
      }
      code += (long double)(ff - stray.data());
      if (::fseeko(f, off_t(code + 1), SEEK_SET) != 0)
      {
        *why = std::strerror(errno);
        return false;
      }
      c = 0xFF;
      break;
    }
    for (; c == 0xFF; c = getc_unlocked(f))
      ++code;
    if (c == EOF)
      break;
    const unsigned char marker = (unsigned char)c;
    long double end = code + 1;
    // 0x00 after 0xFF is a stuffed byte, not a marker; TEM and the restart markers have no length.
    const bool alone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    if (marker == 0xDA || marker == 0xD8 || marker == 0xD9)
      end = fileBytes;  // the first scan (or a second start, or the end): the rest stays as it is
    else if (!alone)
    {
      // The length counts its own two bytes; the JPEG library takes a smaller one as no data.
      const int high = getc_unlocked(f), low = high == EOF ? EOF : getc_unlocked(f);
      const size_t length = low == EOF ? 0 : size_t(high) << 8 | size_t(low);
      end = std::min(fileBytes, end + (long double)std::max<size_t>(length, 2));
      // The first frame header: the picture's size and coding.
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof && frame->marker == 0 && length > 2)
      {
        segment.resize(length - 2);
        segment.resize(std::fread(segment.data(), 1, segment.size(), f));
        frame->marker = marker;
        frame->units = JpegUnits(marker, segment);
      }
    }
    if ((marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE)
      metadata->push_back({at, end - at});
    at = end;
  }
  return true;
}

// A file as OpenImageIO reads it: a megabyte at most at a time, each time checking whether the render was asked
// to stop. When it was, the read gives nothing more: the library's read fails, and the picture with it, within a
// moment.
class StoppableFileReader final : public Filesystem::IOProxy
{
public:
  StoppableFileReader(const std::string& path, int fd, long double bytes)
      : IOProxy(path, Read), _fd(fd), _size(int64_t(bytes))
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
    while (done < size && offset >= 0 && offset < _size && RenderInterruption() == 0)
    {
      const size_t want = size_t(std::min<int64_t>({int64_t(size - done), _size - offset, int64_t(1) << 20}));
      const ssize_t got = ::pread(_fd, static_cast<char*>(buf) + done, want, off_t(offset));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        break;
      done += size_t(got);
      offset += got;
    }
    return done;
  }

private:
  int _fd;
  int64_t _size;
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
// row with all its channels.
bool ReadScanlines(ImageInput& in, const ImageSpec& spec, bool rowByRow, int channels, float* values)
{
  const size_t rowValues = size_t(spec.width) * size_t(channels);
  const int rowsPerRead =
      rowByRow ? 1 : int(std::clamp<size_t>(kValuesPerRead / rowValues, 1, size_t(spec.height)));
  const size_t pixelBytes = rowByRow ? spec.pixel_bytes(true) : spec.pixel_bytes(0, channels, true);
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
    if (!(rowByRow ? in.read_native_scanline(0, 0, spec.y + y, spec.z, stored.data())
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

// The least bytes a file of the format can hold the picture's pixels in; 0 where no useful bound is known (GIF,
// WebP and OpenEXR, and TIFF in codings other than none, PackBits, LZW and Deflate). Uncompressed data gives
// the exact size; compressed data the best case of its coding: a run of 128 pixels in a Targa packet, a run
// of 127 values of a Radiance HDR scanline's channel in two bytes, Deflate's 258 bytes in two bits (1032:1),
// LZW's ratio below 2048:1, a bit a block in a Huffman-coded JPEG and a bit for 16384 blocks in an
// arithmetic-coded one (two decisions a block, at most 32768 decisions a bit).
long double LeastBytes(const std::string& format, const FileHead& fileHead, const ImageSpec& spec,
                       const JpegFrame& jpeg)
{
  const unsigned char* head = fileHead.bytes;
  const long double width = spec.width, height = spec.height, pixels = width * height;
  const auto ceilDiv = [](long double n, long double d) { return std::ceil(n / d); };
  if (format == "png")
  {
    // The bits of a stored pixel: grey, RGB, palette, grey and alpha, RGBA.
    static const int samples[] = {1, 0, 3, 1, 2, 0, 4};
    const int bits = head[24] * (head[25] < std::size(samples) ? samples[head[25]] : 1);
    return height * ceilDiv(width * bits, 8) / 1032;
  }
  if (format == "jpeg")
  {
    const bool arithmetic = jpeg.marker >= 0xC9;
    return arithmetic ? jpeg.units / 16384 / 8 : jpeg.units / 8;
  }
  if (format == "bmp")
  {
    const uint32_t header = LittleEndian(head + 14), compression = header >= 40 ? LittleEndian(head + 30) : 0;
    const long double bits = header == 12 ? LittleEndian(head + 24, 2) : LittleEndian(head + 28, 2);
    if (fileHead.size < 34 || (compression != 0 && compression != 3 && compression != 6) || bits == 0)
      return 0;
    // Rows padded to four bytes, the last one perhaps not.
    return LittleEndian(head + 10) + ceilDiv(width * bits, 32) * 4 * (height - 1) + ceilDiv(width * bits, 8);
  }
  if (format == "targa")
  {
    const long double colourMap = head[1] ? LittleEndian(head + 5, 2) * ceilDiv(head[7], 8) : 0;
    const long double start = 18 + head[0] + colourMap, pixel = ceilDiv(head[16], 8);
    if (head[2] >= 1 && head[2] <= 3)
      return start + pixels * pixel;
    if (head[2] >= 9 && head[2] <= 11)
      return start + ceilDiv(pixels, 128) * (1 + pixel);
    return 0;
  }
  if (format == "hdr")
  {
    // A scanline is flat (four bytes a pixel) or, from 8 to 32767 pixels wide, in runs.
    const long double flat = 4 * width;
    const long double runs = width >= 8 && width <= 32767 ? 4 + 4 * 2 * ceilDiv(width, 127) : flat;
    return height * std::min(flat, runs);
  }
  if (format == "pnm")
  {
    // The header: the kind, the sizes and (but for bitmaps) the largest value, each after blanks or comments,
    // then one blank. Not within the first bytes: counted as none.
    const char kind = char(head[1]);
    const int fields = kind == '1' || kind == '4' ? 2 : 3;
    size_t at = 2;
    for (int field = 0; field < fields && at < fileHead.size; ++field)
    {
      while (at < fileHead.size && (std::isspace(head[at]) || head[at] == '#'))
        if (head[at++] == '#')
          while (at < fileHead.size && head[at] != '\n')
            ++at;
      while (at < fileHead.size && !std::isspace(head[at]))
        ++at;
    }
    const long double start = at < fileHead.size ? at + 1 : 0;
    const long double samples = pixels * (kind == '3' || kind == '6' || kind == 'F' ? 3 : 1);
    switch (kind)
    {
      case '1': return start + pixels;           // a digit a pixel
      case '2': case '3': return start + 2 * samples - 1;  // a digit and a blank a value
      case '4': return start + ceilDiv(width, 8) * height;
      case '5': case '6': return start + samples * (long double)spec.format.size();
      default: return start + samples * 4;     // PFM: floats
    }
  }
  if (format == "tiff")
  {
    const std::string coding = spec.get_string_attribute("compression", "none");
    const long double bits = spec.get_int_attribute("oiio:BitsPerSample", int(spec.format.size() * 8));
    const long double stored = height * ceilDiv(width * spec.nchannels * bits, 8);
    if (coding == "none")
      return stored;
    if (coding == "packbits")
      return stored / 64;
    if (coding == "lzw")
      return stored / 2048;
    if (coding == "zip")
      return stored / 1032;
    return 0;
  }
  if (format == "dds")
  {
    // Blocks of 4 x 4 pixels in at least 8 bytes, or pixels of the bits the header gives.
    if (LittleEndian(head + 0x50) & 0x4)
      return 128 + ceilDiv(width, 4) * ceilDiv(height, 4) * 8;
    return 128 + ceilDiv(width * LittleEndian(head + 0x58), 8) * height;
  }
  return 0;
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
    *why = "cannot read image " + path + ": " + reason;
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
  JpegFrame jpeg;
  unsigned long long limit;
};

// The picture read by its format's reader through reader, refused when its file is too short for the pixels it
// claims or the pixels would not fit the memory limit, before anything is allocated for them.
IMAGERESULT ReadWithLibrary(const Header& file, Filesystem::IOProxy& reader, ReadPixels* out, std::string* why)
{
  const std::string& path = file.path;
  const std::string& format = file.format;
  const unsigned long long limit = file.limit;
  // A failed read of an interrupted render fails for the interruption.
  const auto failed = [&](IMAGERESULT result, const std::string& reason) {
    const int signal = RenderInterruption();
    return signal ? Fail(IMAGERESULT::FILEERROR, path, InterruptionText(signal), why)
                  : Fail(result, path, format == "tiff" ? TiffReason(reason) : reason, why);
  };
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
    if (limit && need > (long double)limit)
      return Fail(IMAGERESULT::OUTOFMEMORY, path, TooLarge(spec.width, spec.height, tileWidth, tileHeight, need, limit),
                  why);

    // A file too short for the pixels it claims: PNG counts its compressed data, the others the whole file.
    const long double least = LeastBytes(format, file.head, spec, file.jpeg);
    const long double held = format == "png" ? file.png.compressed : file.fileBytes;
    if (held < least)
      return Fail(IMAGERESULT::FILESTRUCTURE, path,
                  "truncated " + FormatName(format) + " file (" + std::to_string(spec.width) + " x " +
                      std::to_string(spec.height) + " pixels take at least " + ByteText(least) +
                      (format == "png" ? " of image data" : "") + ", more than its " + ByteText(held) + ")",
                  why);

    ReadPixels read;
    read.width = spec.width;
    read.height = spec.height;
    read.channels = channels;
    read.values.resize(size_t(spec.width) * size_t(spec.height) * size_t(channels));
    const bool ok = spec.tile_width ? in->read_image(0, 0, 0, channels, TypeDesc::FLOAT, read.values.data())
                                    : ReadScanlines(*in, spec, format == "tiff", channels, read.values.data());
    // A reader may record an error (a strip or tile missing from a cut file) and still answer true, its pixels
    // left black: the picture is unreadable all the same.
    if (!ok || in->has_error() || RenderInterruption())
      return failed(IMAGERESULT::FILEERROR, OneLine(in->geterror()));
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

  // The checks read the file opened here, not the path again.
  const FileHead head = FirstBytes(file.get());
  const std::string format = FormatOf(head, path);
  if (format.empty())
    return Fail(IMAGERESULT::WRONGTYPE, path,
                "not a picture in a format the host reads (PNG, JPEG, TIFF, OpenEXR, Radiance HDR, BMP, DDS, GIF, "
                "PNM, WebP, or Targa named .tga)",
                why);
  const long double fileBytes = FileBytes(file.get());

  // Headers that claim more than the file holds are refused before a library allocates what they claim.
  std::string damage;
  ExrSize exr;
  PngData png;
  JpegFrame jpeg;
  std::vector<FilePiece> metadata;
  if ((format == "png" && !PngChunksSound(file.get(), fileBytes, &png, &damage)) ||
      (format == "openexr" && !ExrHeaderSound(file.get(), &damage, &exr)) ||
      (format == "dds" && !DdsHeaderSound(head, &damage)) ||
      (format == "jpeg" && !JpegMetadata(file.get(), fileBytes, &metadata, &jpeg, &damage)))
    return Fail(RenderInterruption() ? IMAGERESULT::FILEERROR : IMAGERESULT::FILESTRUCTURE, path, damage, why);
  if (format == "bmp" && BmpRunLength(head))
    return Fail(IMAGERESULT::WRONGTYPE, path,
                "a BMP compressed by run lengths (RLE8 or RLE4), which the host does not read", why);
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
    reader = OpenJpegStream(path, ::fileno(file.get()), fileBytes);
    if (!reader)
      return Fail(IMAGERESULT::FILEERROR, path, std::strerror(errno), why);
  }
  else
    reader = std::make_unique<StoppableFileReader>(path, ::fileno(file.get()), fileBytes);

  // The libraries' words on standard error go into the reason, or nowhere when the picture reads.
  const Header checked{path, format, head, fileBytes, png, jpeg, limit};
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
}  // namespace hostrt
