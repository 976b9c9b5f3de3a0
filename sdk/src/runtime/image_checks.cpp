// The checks of an image file's own fields before a library reads it: each format's headers and chunks walked as
// the format lays them out, and the least bytes a file of the format can hold its pixels in.
#include "image_checks.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "host_render.h"

namespace hostrt
{
// The unsigned number of the given bytes at b, least significant first (the byte order of OpenEXR, DDS and BMP).
uint32_t LittleEndian(const unsigned char* b, int bytes)
{
  uint32_t n = 0;
  for (int i = bytes - 1; i >= 0; --i)
    n = n << 8 | b[i];
  return n;
}

FileHead FirstBytes(std::FILE* f)
{
  FileHead head;
  std::rewind(f);
  head.size = std::fread(head.bytes, 1, sizeof head.bytes, f);
  std::memset(head.bytes + head.size, 0, sizeof head.bytes - head.size);
  return head;
}

namespace
{
// Whether a SIGINT or SIGTERM asked the render to stop: the reason to fail with, in the render's words.
bool Stopped(std::string* why)
{
  const int signal = RenderInterruption();
  if (signal != 0)
    *why = InterruptionText(signal);
  return signal != 0;
}
}  // namespace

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

namespace
{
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
}  // namespace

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

uint32_t BmpHeaderUnread(const FileHead& head)
{
  // Windows' headers of 40, 52, 56, 108 and 124 bytes, and OS/2's first of 12. OS/2's second (16 to 64 bytes) and
  // any other size leave the picture's size unset in OpenImageIO's reader, which then reads whatever its memory
  // held: a reason of random numbers, or pixels of a random size.
  if (head.size < 18)
    return 0;  // cut before its header's size: the library says so
  const uint32_t size = LittleEndian(head.bytes + 14);
  for (const uint32_t read : {12u, 40u, 52u, 56u, 108u, 124u})
    if (size == read)
      return 0;
  return size;
}

bool BmpFourthByteUnmasked(const FileHead& head)
{
  // The bits a pixel at 28 and the compression at 30 of a Windows header; the alpha mask, where there is one, at
  // 66: in the header from 56 bytes on, or after the masks of red, green and blue that follow a header of 40
  // bytes with compression 6 (bit fields with alpha). OS/2's header of 12 bytes has no 32-bit pixels.
  if (head.size < 34 || BmpHeaderUnread(head) != 0 || LittleEndian(head.bytes + 14) == 12 ||
      LittleEndian(head.bytes + 28, 2) != 32)
    return false;
  const uint32_t header = LittleEndian(head.bytes + 14), compression = LittleEndian(head.bytes + 30);
  const bool masked = compression == 6 || (compression == 3 && header >= 56);
  return !masked || (head.size >= 70 && LittleEndian(head.bytes + 66) == 0);
}

bool JpegFrameMarker(int code)
{
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

JpegFrame::Sampling JpegFrame::MostSampling() const
{
  Sampling most{1, 1};
  for (const Component& c : components)
    most = {std::max(most.across, c.h), std::max(most.down, c.v)};
  return most;
}

JpegFrame ReadJpegFrame(unsigned char marker, const unsigned char* s, size_t size)
{
  // Precision, height, width, the number of components, then three bytes each: id, sampling factors, table.
  JpegFrame frame;
  frame.marker = marker;
  if (size < 6)
    return frame;
  frame.height = s[1] << 8 | s[2];
  frame.width = s[3] << 8 | s[4];
  if (size < 6 + 3 * size_t(s[5]))
    return frame;
  for (size_t c = 0; c < s[5]; ++c)
    frame.components.push_back({s[6 + 3 * c], std::max(s[7 + 3 * c] >> 4, 1), std::max(s[7 + 3 * c] & 15, 1)});
  return frame;
}

namespace
{
// The blocks (or, lossless, the samples) of the frame's component with the fewest, each component sampled as
// its factors say; 0 for a frame without components.
long double FewestJpegUnits(const JpegFrame& frame)
{
  const auto [maxH, maxV] = frame.MostSampling();
  const long double side = frame.Lossless() ? 1 : 8;
  const long double width = (long double)frame.width, height = (long double)frame.height;
  long double fewest = 0;
  for (const JpegFrame::Component& c : frame.components)
  {
    const long double units =
        std::ceil(std::ceil(width * c.h / maxH) / side) * std::ceil(std::ceil(height * c.v / maxV) / side);
    fewest = &c == &frame.components.front() ? units : std::min(fewest, units);
  }
  return fewest;
}
}  // namespace

namespace
{
// A TIFF file's bytes and numbers, in the byte order its first two bytes give: "II" least significant first,
// "MM" most significant first.
struct TiffBytes
{
  std::FILE* f;
  long double fileBytes;
  bool little = true;

  // n bytes at the given place, all within the file.
  bool Read(long double at, unsigned char* to, size_t n) const
  {
    return at >= 0 && at + (long double)n <= fileBytes && ::fseeko(f, off_t(at), SEEK_SET) == 0 &&
           std::fread(to, 1, n, f) == n;
  }
  uint64_t Number(const unsigned char* b, int bytes) const
  {
    uint64_t n = 0;
    for (int i = 0; i < bytes; ++i)
      n = n << 8 | b[little ? bytes - 1 - i : i];
    return n;
  }
};

// The tags of the first image directory that say how its pixels are stored.
enum : uint64_t
{
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kPlanarConfiguration = 284,
  kTileWidth = 322,
  kTileLength = 323,
  kExtraSamples = 338,
};
}  // namespace

// The header gives the place of the first directory: 4 bytes in a classic TIFF (version 42), 8 in a BigTIFF
// (version 43, whose header also says that places take 8 bytes). A directory is a count of entries (2 bytes, or
// 8), then the entries: a tag, a type, a count of values, and the values themselves where they fit in the
// entry's last 4 (or 8) bytes, else their place. The tags read here are whole numbers of any size, signed or not
// (BYTE, SHORT, LONG, LONG8 and their signed kinds), a negative one unreadable, as libtiff takes them. A tag met
// twice counts once, the first time, as libtiff takes it.
TiffLayout TiffFirstImage(std::FILE* f, long double fileBytes)
{
  TiffLayout layout;
  TiffBytes tiff{f, fileBytes};
  unsigned char header[16];
  if (!tiff.Read(0, header, 8) || !((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M')))
    return layout;
  tiff.little = header[0] == 'I';
  const uint64_t version = tiff.Number(header + 2, 2);
  const bool big = version == 43;
  if (!big && version != 42)
    return layout;
  if (big && (!tiff.Read(0, header, 16) || tiff.Number(header + 4, 2) != 8 || tiff.Number(header + 6, 2) != 0))
    return layout;
  const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
  const long double directory = (long double)(big ? tiff.Number(header + 8, 8) : tiff.Number(header + 4, 4));
  unsigned char countField[8];
  if (!tiff.Read(directory, countField, size_t(countBytes)))
    return layout;
  const uint64_t count = tiff.Number(countField, countBytes);
  if (count == 0 || count > 65535)
    return layout;
  std::vector<unsigned char> entries(size_t(count) * size_t(entryBytes));
  if (!tiff.Read(directory + countBytes, entries.data(), entries.size()))
    return layout;

  // The values of an entry, at most `most` of them: none when its type is not one of whole numbers, or when one of
  // them is negative.
  const auto values = [&](const unsigned char* entry, uint64_t most) {
    std::vector<uint64_t> read;
    const uint64_t type = tiff.Number(entry + 2, 2), n = tiff.Number(entry + 4, big ? 8 : 4);
    // BYTE 1, SHORT 3, LONG 4, LONG8 16; SBYTE 6, SSHORT 8, SLONG 9, SLONG8 17.
    const bool sign = type == 6 || type == 8 || type == 9 || type == 17;
    const int size = type == 1 || type == 6    ? 1
                     : type == 3 || type == 8  ? 2
                     : type == 4 || type == 9  ? 4
                     : type == 16 || type == 17 ? 8
                                                : 0;
    if (size == 0 || n == 0 || n > most)
      return read;
    std::vector<unsigned char> bytes(size_t(n) * size_t(size));
    const unsigned char* field = entry + (big ? 12 : 8);
    if (bytes.size() <= size_t(valueBytes))
      std::memcpy(bytes.data(), field, bytes.size());
    else if (!tiff.Read((long double)tiff.Number(field, valueBytes), bytes.data(), bytes.size()))
      return read;
    for (size_t at = 0; at < bytes.size(); at += size_t(size))
    {
      const uint64_t value = tiff.Number(&bytes[at], size);
      if (sign && value >> (8 * size - 1))
        return std::vector<uint64_t>();
      read.push_back(value);
    }
    return read;
  };
  std::map<uint64_t, std::vector<uint64_t>> tags;
  for (uint64_t e = 0; e < count; ++e)
  {
    const unsigned char* entry = &entries[size_t(e) * size_t(entryBytes)];
    const uint64_t tag = tiff.Number(entry, 2);
    // What the first extra sample is says how the colours are to be read, not how the pixels are stored: one
    // that cannot be read here leaves it unspecified.
    if (tag == kExtraSamples && !tags.count(tag))
    {
      const std::vector<uint64_t> kinds = values(entry, 65535);
      tags[tag] = kinds.empty() ? std::vector<uint64_t>{0} : kinds;
      continue;
    }
    const bool wanted = tag == kImageWidth || tag == kImageLength || tag == kBitsPerSample || tag == kCompression ||
                        tag == kPhotometric || tag == kSamplesPerPixel || tag == kPlanarConfiguration ||
                        tag == kRowsPerStrip || tag == kTileWidth || tag == kTileLength;
    if (!wanted || tags.count(tag))
      continue;
    // A pixel's samples are at most 65535: so are BitsPerSample's values.
    tags[tag] = values(entry, tag == kBitsPerSample ? 65535 : 1);
    if (tags[tag].empty())
      return layout;  // a tag that says how the pixels are stored, and that cannot be read here
  }
  const auto one = [&](uint64_t tag, uint64_t otherwise) {
    const auto found = tags.find(tag);
    return found == tags.end() ? otherwise : found->second[0];
  };
  if (!tags.count(kImageWidth) || !tags.count(kImageLength))
    return layout;
  layout.width = (long double)one(kImageWidth, 0);
  layout.height = (long double)one(kImageLength, 0);
  layout.samples = uint32_t(std::min<uint64_t>(one(kSamplesPerPixel, 1), 65535));
  layout.compression = uint32_t(std::min<uint64_t>(one(kCompression, 1), 0xffffffff));
  layout.photometric = uint32_t(std::min<uint64_t>(one(kPhotometric, 0xffffffff), 0xffffffff));
  layout.planar = uint32_t(std::min<uint64_t>(one(kPlanarConfiguration, 1), 0xffffffff));
  layout.rowsPerStrip = (long double)one(kRowsPerStrip, 0xffffffff);
  layout.extraSample = uint32_t(std::min<uint64_t>(one(kExtraSamples, 0), 0xffffffff));
  if (tags.count(kTileWidth) && tags.count(kTileLength))
  {
    layout.tileWidth = (long double)one(kTileWidth, 0);
    layout.tileHeight = (long double)one(kTileLength, 0);
  }
  // One number for every sample, or one for each: the fewest is counted for all of them.
  const auto bits = tags.find(kBitsPerSample);
  layout.bits = bits == tags.end()
                    ? 1
                    : uint32_t(std::min<uint64_t>(*std::min_element(bits->second.begin(), bits->second.end()),
                                                  0xffffffff));
  layout.read = true;
  return layout;
}

// The least bytes each format spends on a picture's pixels, as its own layout and coding allow: uncompressed data
// the exact size (rows padded as the format pads them, the last one perhaps not), compressed data the best case of
// its coding. A layout or a coding that allows a smaller file than counted here has no floor (0): GIF, WebP and
// OpenEXR, TIFF in codings other than none, PackBits, LZW and Deflate, and YCbCr TIFF (subsampled chroma takes
// fewer samples), Targa's Huffman codings, JPEG in arithmetic, differential and hierarchical codings, DDS in
// formats other than DXT1 to DXT5 and BC4 and BC5.
long double LeastBytes(const std::string& format, const FileHead& head, long double width, long double height,
                       const JpegFrame& jpeg, const TiffLayout& tiff)
{
  const unsigned char* b = head.bytes;
  const long double pixels = width * height;
  const auto ceilDiv = [](long double n, long double d) { return std::ceil(n / d); };
  if (format == "png")
  {
    // The image data before Deflate: a filter byte and the pixels of each row, rows packed to whole bytes. The
    // rows are counted without their filter bytes: an interlaced picture's seven passes, which hold each pixel
    // once, each pass row with a filter byte of its own, never take fewer bytes than that. Deflate codes at best
    // 258 bytes (a match of the longest length) in two bits: one for the length's code and one for the
    // distance's (1032:1). A pixel's bits are the bit depth times the samples of its colour type: grey, RGB,
    // palette index, grey and alpha, RGBA.
    static const int samples[] = {1, 0, 3, 1, 2, 0, 4};
    const int bits = b[24] * (b[25] < std::size(samples) ? samples[b[25]] : 1);
    return height * ceilDiv(width * bits, 8) / 1032;
  }
  if (format == "jpeg")
  {
    // Huffman-coded frames (baseline, extended and progressive DCT, lossless): a component's first scan codes the
    // DC difference of each of its blocks (in a progressive frame too), each in a Huffman code of a bit at least,
    // and a lossless scan each sample's difference the same way. At least one component is coded: a bit a block
    // of the component with the fewest. The arithmetic coder spends far less than a bit on a block of a flat
    // picture (a grey picture of 30000 x 30000 pixels in 107 bytes); differential frames are not read.
    if (jpeg.marker >= 0xC0 && jpeg.marker <= 0xC3)
      return FewestJpegUnits(jpeg) / 8;
    return 0;
  }
  if (format == "bmp")
  {
    // Rows padded to four bytes, the last one perhaps not; the headers, the palette and the pixels' place
    // (bfOffBits) are not counted. The bits a pixel are at 24 in OS/2's header of 12 bytes, at 28 in Windows'
    // headers, the only others read (BmpHeaderUnread), whose compression at 30 is none (0) or bit fields (3, and 6
    // with alpha) where a floor is set.
    const uint32_t header = LittleEndian(b + 14);
    const uint32_t compression = header == 12 ? 0 : LittleEndian(b + 30);
    const long double bits = header == 12 ? LittleEndian(b + 24, 2) : LittleEndian(b + 28, 2);
    if (head.size < 34 || BmpHeaderUnread(head) != 0 || (compression != 0 && compression != 3 && compression != 6))
      return 0;
    return ceilDiv(width * bits, 32) * 4 * (height - 1) + ceilDiv(width * bits, 8);
  }
  if (format == "targa")
  {
    // After the header of 18 bytes: the image ID (its length at 0), a colour map where its type (at 1) is 1,
    // counted for colour-mapped pictures only (types 1 and 9), its entries' bits rounded up to bytes; then the
    // pixels (their bits at 16, 15 taking two bytes). Types 1 to 3 are stored as they are; 9 to 11 in packets
    // of up to 128 pixels, a run in its header byte and one pixel (counted as if packets ran on across rows, as
    // some writers make them).
    const long double pixel = ceilDiv(b[16], 8);
    const bool mapped = (b[2] == 1 || b[2] == 9) && b[1] == 1;
    const long double start = 18 + b[0] + (mapped ? LittleEndian(b + 5, 2) * ceilDiv(b[7], 8) : 0);
    if (b[2] >= 1 && b[2] <= 3)
      return start + pixels * pixel;
    if (b[2] >= 9 && b[2] <= 11)
      return start + ceilDiv(pixels, 128) * (1 + pixel);
    return 0;
  }
  if (format == "hdr")
  {
    // A scanline is flat (four bytes a pixel), in the newer runs (a header of four bytes and each channel in
    // runs of up to 127 values in two bytes), or in the older runs, which take the least: four bytes (1, 1, 1,
    // n) repeat the pixel before n times, and each such group straight after another counts in units 256 times
    // larger, so that g groups cover at most 256^g - 1 pixels. Runs start again at each scanline.
    long double groups = 1;
    for (long double covered = 255; covered < width; covered = covered * 256 + 255)
      ++groups;
    return height * 4 * groups;
  }
  if (format == "pnm")
  {
    // The header: the kind, the sizes and (but for bitmaps) the largest value, each after blanks or comments,
    // then one blank. Not within the first bytes: counted as none.
    const char kind = char(b[1]);
    const int fields = kind == '1' || kind == '4' ? 2 : 3;
    size_t at = 2;
    long double largest = 0;  // the last field's number: the largest value, for the kinds that have one
    for (int field = 0; field < fields && at < head.size; ++field)
    {
      while (at < head.size && (std::isspace(b[at]) || b[at] == '#'))
        if (b[at++] == '#')
          while (at < head.size && b[at] != '\n')
            ++at;
      largest = 0;
      // A comment may follow a field without a blank: "23#x 1000" is 23, and a comment.
      for (bool number = true; at < head.size && !std::isspace(b[at]) && b[at] != '#'; ++at)
        if ((number = number && std::isdigit(b[at])))
          largest = largest * 10 + (b[at] - '0');
    }
    const long double start = at < head.size ? at + 1 : 0;
    const long double samples = pixels * (kind == '3' || kind == '6' || kind == 'F' ? 3 : 1);
    switch (kind)
    {
      case '1': return start + pixels;  // a digit a pixel, blanks between them or not
      case '2': case '3': return start + 2 * samples - 1;  // a digit a value at least, blanks between them
      case '4': return start + ceilDiv(width, 8) * height;  // rows packed to whole bytes
      case '5': case '6': return start + samples * (largest > 255 ? 2 : 1);  // two bytes a value past 255
      default: return start + samples * 4;  // PFM: floats
    }
  }
  if (format == "tiff")
  {
    // The first directory's own fields, as stored: a palette picture a sample of its index a pixel, however
    // many channels its colours give. Strips and tiles may share their bytes (a flat picture may name one strip
    // for all of them), so only one of them is sure to be in the file: the largest strip (its rows, the picture's
    // if fewer) or a tile, of one plane when the samples are stored in planes of their own (2), rows padded to
    // whole bytes. Best cases: PackBits a run of 128 bytes in two; LZW a code of at least 9 bits for one string
    // of its table, each entry a byte longer than one before it, so no longer than the table's entries (4096,
    // and 5119 in libtiff's decoder): less than 8192 bytes a byte; Deflate 1032:1 as for PNG.
    if (!tiff.read || tiff.width != width || tiff.height != height || tiff.photometric == 6)
      return 0;
    const bool tiled = tiff.tileWidth > 0;
    const long double rows = tiled ? tiff.tileHeight : std::min(tiff.rowsPerStrip, height);
    const long double across = tiled ? tiff.tileWidth : width;
    const long double samples = tiff.planar == 2 ? 1 : tiff.samples;
    const long double stored = rows * ceilDiv(across * samples * (long double)tiff.bits, 8);
    switch (tiff.compression)
    {
      case 1: return stored;
      case 32773: return stored / 64;
      case 5: return stored / 8192;
      case 8: case 32946: return stored / 1032;
      default: return 0;
    }
  }
  if (format == "dds")
  {
    // After the header of 128 bytes, the first face's largest level, of the size the header gives (OpenImageIO
    // shows a cube map as its six faces one above the other, and a cube map may hold fewer): blocks of 4 x 4
    // pixels of 8 bytes (DXT1, BC4) or 16 (DXT2 to DXT5, BC5), or pixels of the bits the header gives, rows in
    // whole bytes.
    static const char* const blocks[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "ATI1",
                                         "ATI2", "BC4U", "BC4S", "BC5U", "BC5S"};
    const long double faceWidth = LittleEndian(b + 0x10), faceHeight = LittleEndian(b + 0x0C);
    if (LittleEndian(b + 0x50) & 0x4)
    {
      const bool known = std::any_of(std::begin(blocks), std::end(blocks),
                                     [&](const char* code) { return std::memcmp(b + 0x54, code, 4) == 0; });
      return known ? 128 + ceilDiv(faceWidth, 4) * ceilDiv(faceHeight, 4) * 8 : 0;
    }
    return 128 + ceilDiv(faceWidth * LittleEndian(b + 0x58), 8) * faceHeight;
  }
  return 0;
}
}  // namespace hostrt
