// The checks of an image file's own fields before a library reads it: the walks of its headers and chunks,
// each against its format, and the least bytes a file of the format can hold its pixels in. They read the file,
// never a library's picture of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hostrt
{
// The unsigned number of the given bytes at b, least significant first (the byte order of OpenEXR, DDS and BMP).
uint32_t LittleEndian(const unsigned char* b, int bytes = 4);

// The first bytes of a file, as many as the longest header the checks look at (a DDS header's 128); zeros after
// a shorter file's bytes.
struct FileHead
{
  unsigned char bytes[128];
  size_t size;  // the bytes the file holds of them
};

FileHead FirstBytes(std::FILE* f);

// What a PNG file's chunks hold of its picture.
struct PngData
{
  long double compressed = 0;  // the IDAT chunks' bytes
};

// A PNG file's chunks, walked by their lengths: false with the reason at the first chunk that cannot be one (its
// type not four letters, its length past 2 GB or past the file's end), or when the file ends before its last
// chunk (IEND).
bool PngChunksSound(std::FILE* f, long double fileBytes, PngData* data, std::string* why);

// What the first part of an OpenEXR file says of its size, as OpenEXR takes it.
struct ExrSize
{
  long double width = 0, height = 0;
  int channels = 0;
  long double pixelBytes = 0;  // all channels, as stored
  long double blockPixels = 0;  // a block of lines, or a tile
  long double tileWidth = 0, tileHeight = 0;  // 0: scanlines
};

// An OpenEXR file's headers, walked as OpenEXR reads them: false with the reason when an attribute claims more
// bytes than the file holds, or when its value takes other bytes than it claims. The first part's size goes to
// `firstPart`.
bool ExrHeaderSound(std::FILE* f, std::string* why, ExrSize* firstPart);

// A DirectDraw Surface's header: false with the reason when OpenImageIO's reader cannot be given it (a channel
// mask of 0, more than 32 bits a pixel, more than 32 mipmap levels).
bool DdsHeaderSound(const FileHead& head, std::string* why);

// Whether a BMP file's pixels are compressed by run lengths (RLE8 or RLE4), which the host does not read.
bool BmpRunLength(const FileHead& head);
// The size of a BMP file's header where OpenImageIO's reader does not read a header of that size (OS/2's second,
// of 16 to 64 bytes, among them); 0 where it does.
uint32_t BmpHeaderUnread(const FileHead& head);
// Whether a BMP file's pixels have a fourth byte that its header gives no meaning: 32 bits a pixel, and no alpha
// mask (uncompressed, or bit fields of red, green and blue alone). Writers put an alpha there, or nothing.
bool BmpFourthByteUnmasked(const FileHead& head);

// What a JPEG file's frame header (SOF) says of its picture: the coding, the size and each component's
// sampling factors.
struct JpegFrame
{
  unsigned char marker = 0;  // 0: none met before the first scan
  int64_t width = 0, height = 0;
  struct Component
  {
    int id, h, v;
  };
  std::vector<Component> components;  // none when the header is too short for those it claims

  // Whether the frame codes samples (SOF3, 7, 11 and 15) rather than 8 x 8 blocks.
  bool Lossless() const { return marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF; }
  // The largest sampling factors of its components, across and down: the blocks (samples) of an MCU's sides.
  struct Sampling
  {
    int across, down;
  };
  Sampling MostSampling() const;
};

// Whether a marker starts a frame header: SOF0 to SOF15, but DHT, JPG and DAC.
bool JpegFrameMarker(int code);
// The frame header whose content (after its length) is given, with its marker.
JpegFrame ReadJpegFrame(unsigned char marker, const unsigned char* content, size_t size);

// What a TIFF file's first image directory says of how its pixels are stored; `read` false when the directory
// could not be read whole.
struct TiffLayout
{
  bool read = false;
  long double width = 0, height = 0;
  uint32_t samples = 1, bits = 1;  // a pixel's samples, and a sample's bits (the fewest any sample has)
  uint32_t compression = 1, photometric = 0, planar = 1;
  // What the first extra sample (after the colour's) is: 0 unspecified, 1 an alpha the colours are multiplied by,
  // 2 a straight alpha.
  uint32_t extraSample = 0;
  long double rowsPerStrip = 0xffffffff;  // the rows of a strip (of one plane where planes are stored apart)
  long double tileWidth = 0, tileHeight = 0;  // 0: strips
};

// The first image directory of a TIFF file (classic or BigTIFF, either byte order), read from the file.
TiffLayout TiffFirstImage(std::FILE* f, long double fileBytes);

// The least bytes a file of the format can hold a picture of width x height pixels in (for PNG: its image data),
// from the file's own fields; 0 where no bound is known for certain.
long double LeastBytes(const std::string& format, const FileHead& head, long double width, long double height,
                       const JpegFrame& jpeg, const TiffLayout& tiff);
}  // namespace hostrt
