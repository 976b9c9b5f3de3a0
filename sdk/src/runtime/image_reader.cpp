// The host's one reader of image files: checks before OpenImageIO reads, then the first picture as floats.
#include "image_reader.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "c4d_string.h"
#include "host_bitmaps.h"
#include "memory_size.h"
#include "regular_file.h"

using namespace OIIO;

namespace hostrt
{
namespace
{
std::atomic<unsigned long long> g_memoryLimit{0};  // 0: the machine's memory
constexpr size_t kValuesPerRead = size_t(1) << 20;

// OpenImageIO's reason in one line: its messages may span several lines.
std::string OneLine(std::string text)
{
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text.empty() ? "unknown error" : text;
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

// A PNG file's chunks, walked by their lengths: false with the reason when the file ends before its last
// chunk (IEND) or a chunk is longer than PNG allows. The PNG library leaves a truncated file by a long jump
// through OpenImageIO's C++ frames, which loses memory; such a file is refused before it is opened.
bool PngChunksComplete(std::FILE* f, std::string* why)
{
  std::rewind(f);
  unsigned char head[8];
  bool complete = false;
  *why = "truncated PNG file (it ends before its IEND chunk)";
  if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
    *why = "damaged PNG file (its signature is cut or altered)";
  else
    while (std::fread(head, 1, 8, f) == 8)
    {
      const unsigned long length =
          (unsigned long)head[0] << 24 | (unsigned long)head[1] << 16 | (unsigned long)head[2] << 8 | head[3];
      if (length > 0x7fffffffUL)
      {
        *why = "damaged PNG file (a chunk longer than 2 GB)";
        break;
      }
      if (std::memcmp(head + 4, "IEND", 4) == 0)
      {
        // IEND holds nothing but its check sum.
        complete = length == 0 && std::fread(head, 1, 4, f) == 4;
        break;
      }
      // The chunk's data and check sum must be in the file.
      if (std::fseek(f, long(length) + 3, SEEK_CUR) != 0 || std::fgetc(f) == EOF)
        break;
    }
  return complete;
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

// An open file from its start to its end: false with the system's reason when reading fails.
bool ReadAllBytes(std::FILE* f, std::vector<unsigned char>* bytes, std::string* why)
{
  std::rewind(f);
  unsigned char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0)
    bytes->insert(bytes->end(), block, block + got);
  if (std::ferror(f))
  {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

// A JPEG file's bytes without the metadata segments before its first scan: APP1 to APP13, APP15 and comments.
// OpenImageIO decodes the Exif, XMP, IPTC and ICC blocks in them by the sizes the blocks claim, and reads past
// the segment when a block claims more than the segment holds (an IPTC block of 200 bytes in a segment of 40).
// The host reads no metadata, so these segments are left out. The JFIF (APP0) and Adobe (APP14) segments, from
// which the JPEG library takes the colour model, stay, and so does every other byte: the JPEG library, which
// skips stray bytes between segments as this walk does, meets the markers it would meet in the file.
std::vector<unsigned char> JpegWithoutMetadata(const std::vector<unsigned char>& file)
{
  const size_t size = file.size();
  std::vector<unsigned char> kept(file.begin(), file.begin() + std::min<size_t>(size, 2));  // start of image
  size_t at = 2;
  while (at < size)
  {
    // Stray bytes, then the fill bytes 0xFF before the marker's code.
    size_t code = at;
    while (code < size && file[code] != 0xFF)
      ++code;
    while (code < size && file[code] == 0xFF)
      ++code;
    if (code >= size)
      break;
    const unsigned char marker = file[code];
    size_t end = code + 1;
    // 0x00 after 0xFF is a stuffed byte, not a marker; TEM and the restart markers have no length.
    const bool alone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
    if (marker == 0xDA || marker == 0xD8 || marker == 0xD9)
      end = size;  // the first scan (or a second start, or the end): the rest stays as it is
    else if (!alone)
    {
      // The length counts its own two bytes; the JPEG library takes a smaller one as no data.
      const size_t length = end + 2 <= size ? size_t(file[end]) << 8 | file[end + 1] : 0;
      end = std::min(size, end + std::max<size_t>(length, 2));
    }
    const bool metadata = (marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE;
    if (!metadata)
      kept.insert(kept.end(), file.begin() + at, file.begin() + end);
    at = end;
  }
  return kept;
}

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

  // Headers that claim more than the file holds are refused before a library allocates what they claim.
  std::string damage;
  ExrSize exr;
  if ((format == "png" && !PngChunksComplete(file.get(), &damage)) ||
      (format == "openexr" && !ExrHeaderSound(file.get(), &damage, &exr)) ||
      (format == "dds" && !DdsHeaderSound(head, &damage)))
    return Fail(IMAGERESULT::FILESTRUCTURE, path, damage, why);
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

  try
  {
    // Colours as the file stores them: the alpha is kept apart, straight.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    // A JPEG is read from memory, without its metadata segments.
    std::vector<unsigned char> jpeg;
    std::unique_ptr<Filesystem::IOMemReader> memory;
    if (format == "jpeg")
    {
      std::vector<unsigned char> bytes;
      std::string reason;
      if (!ReadAllBytes(file.get(), &bytes, &reason))
        return Fail(IMAGERESULT::FILEERROR, path, reason, why);
      jpeg = JpegWithoutMetadata(bytes);
      memory = std::make_unique<Filesystem::IOMemReader>(jpeg.data(), jpeg.size());
      Filesystem::IOProxy* proxy = memory.get();
      config.attribute("oiio:ioproxy", TypeDesc::PTR, &proxy);
    }
    file.reset();
    auto in = ImageInput::create(format, false, &config);
    if (!in)
      return Fail(IMAGERESULT::WRONGTYPE, path, OneLine(OIIO::geterror()), why);
    ImageSpec opened;
    if (!in->open(path, opened, config))
      return Fail(IMAGERESULT::WRONGTYPE, path, OneLine(in->geterror()), why);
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

    ReadPixels read;
    read.width = spec.width;
    read.height = spec.height;
    read.channels = channels;
    read.values.resize(size_t(spec.width) * size_t(spec.height) * size_t(channels));
    const bool ok = spec.tile_width ? in->read_image(0, 0, 0, channels, TypeDesc::FLOAT, read.values.data())
                                    : ReadScanlines(*in, spec, format == "tiff", channels, read.values.data());
    // A reader may record an error (a strip or tile missing from a cut file) and still answer true, its pixels
    // left black: the picture is unreadable all the same.
    if (!ok || in->has_error())
      return Fail(IMAGERESULT::FILEERROR, path, OneLine(in->geterror()), why);
    if (!in->close())
      return Fail(IMAGERESULT::FILEERROR, path, OneLine(in->geterror()), why);
    *out = std::move(read);
    return IMAGERESULT::OK;
  }
  catch (const std::bad_alloc&)
  {
    return Fail(IMAGERESULT::OUTOFMEMORY, path, "out of memory", why);
  }
  catch (const std::exception& e)
  {
    return Fail(IMAGERESULT::FILEERROR, path, OneLine(e.what()), why);
  }
}
}  // namespace hostrt
