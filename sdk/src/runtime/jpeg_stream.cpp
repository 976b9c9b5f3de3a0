// A JPEG file handed to OpenImageIO's JPEG reader as a stream that the host makes as the reader asks for it.
//
// OpenImageIO's JPEG reader takes a file only as memory or as a C FILE, which it gives to the JPEG library's
// stdio source. A file mapped into memory ends the program with SIGBUS when another program shortens it while
// it is read, and the JPEG library reads all of whatever follows a damaged picture (gigabytes of zeros, each
// page mapped in) without a way to stop it. So the reader gets a FILE whose bytes come from this stream: the
// file is read a megabyte at most at a time, each time checking that the render was not asked to stop and that
// the file was not changed since it was opened; either ends the stream, and the JPEG library then says the
// file ended early. On the way the stream
// - leaves out the metadata segments (APP1 to APP13, APP15 and comments), with any stray bytes before them:
//   OpenImageIO decodes the Exif, XMP, IPTC and ICC blocks in them by the sizes the blocks claim and reads past
//   the segment when a block claims more than it holds. The JFIF (APP0) and Adobe (APP14) segments, from which
//   the JPEG library takes the colour model, stay (the first few before the first scan), and so does every other
//   segment;
// - hands over one 0xFF for a run of fill bytes, which the JPEG library takes as one;
// - starts each scan in a read of its own, the rest of the read before it fill bytes, so that the JPEG library
//   comes back to the stream, and to its check for a stop, before it decodes each scan;
// - ends a scan's entropy-coded data where it holds more bytes than the blocks of the scan can take in any
//   valid file, ends at a scan more than the frame's components can have, and ends after the end-of-image
//   marker: what follows a picture (a phone's video, or garbage) is never read.
#include "jpeg_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "host_render.h"
#include "image_checks.h"
#include "regular_file.h"

namespace hostrt
{
namespace
{
// The bytes read from the file at a time.
constexpr size_t kWindow = size_t(1) << 20;
// Stray bytes before a marker: the JPEG library skips them with a warning, which fails the read, and the stream
// leaves them out before a metadata segment. Up to this many are looked through (and handed over as zeros
// before a segment that stays); more end the stream, as a file that ends there.
constexpr int64_t kMostStray = int64_t(1) << 20;

// The most bytes a scan's entropy-coded data takes for each 8 x 8 block it covers (each sample, for the lossless
// codings), generously: Huffman coding spends at most a 16-bit code and 16 extra bits on each of a block's 64
// coefficients and its end of block, byte stuffing doubles that, and a restart marker with its padding may
// follow each block. Arithmetic coding spends at most 15 bits on each of its binary decisions, of which a
// coefficient takes at most 34: allowed twice over, with stuffing.
constexpr int64_t kHuffmanBlock = 2 * 65 * 4 + 4;
constexpr int64_t kHuffmanSample = 2 * 4 + 4;
constexpr int64_t kArithmeticBlock = 16384;
constexpr int64_t kArithmeticSample = 256;
// And for each scan whatever its size: the coder's last bytes.
constexpr int64_t kScanSlack = 1024;
// The scans a frame may have for each of its components: a progressive frame codes each of a component's 64
// coefficients in a first scan and at most 13 refinements of it (a sequential frame a component in one scan).
// The JPEG library decodes each scan over the whole picture, however few bytes it holds: thousands of scans of
// a few bytes each took a minute, each megabyte of them a few seconds.
constexpr int64_t kScansPerComponent = 64 * 14;
// The JFIF (APP0) and Adobe (APP14) segments handed over before the first scan, the rest left out as metadata:
// the JPEG library keeps each APPn segment in a list that it walks to its end to add the next one.
constexpr int kMostColourSegments = 8;

// The metadata segments that the stream leaves out.
bool MetadataMarker(int code)
{
  return (code >= 0xE1 && code <= 0xED) || code == 0xEF || code == 0xFE;
}

// The markers that stand alone, without a length: SOI, EOI, the restart markers and TEM.
bool LoneMarker(int code)
{
  return code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7) || code == 0x01;
}

// The most entropy-coded bytes of the scan whose header's content (after its length) is given: for each of its
// components, the blocks (samples) of that component in the frame's MCUs, the edges' padding counted.
int64_t ScanBytes(const JpegFrame& frame, const unsigned char* s, size_t size)
{
  const bool lossless = frame.Lossless();
  const bool arithmetic = frame.marker >= 0xC9;
  const int64_t side = lossless ? 1 : 8;
  const int64_t perUnit = lossless ? (arithmetic ? kArithmeticSample : kHuffmanSample)
                                   : (arithmetic ? kArithmeticBlock : kHuffmanBlock);
  const auto [maxH, maxV] = frame.MostSampling();
  const int64_t across = (frame.width + side * maxH - 1) / (side * maxH);
  const int64_t down = (frame.height + side * maxV - 1) / (side * maxV);
  int64_t units = 0;
  for (size_t i = 0; size > 0 && i < s[0] && 1 + 2 * i < size; ++i)
    for (const JpegFrame::Component& c : frame.components)
      if (c.id == s[1 + 2 * i])
      {
        units += across * c.h * down * c.v;
        break;
      }
  return units * perUnit + kScanSlack;
}

// The stream: the file's bytes as the JPEG library is to see them, made as it reads.
class JpegStream
{
public:
  JpegStream(int fd, int64_t bytes, const FileState& opened) : _fd(fd), _size(bytes), _state(opened) {}

  int64_t Size() const { return _size; }
  int64_t Position() const { return _emitted; }

  // The stream's next bytes, at most size of them: none at its end.
  size_t Read(unsigned char* out, size_t size)
  {
    size_t done = 0;
    while (done < size)
    {
      if (_zeros > 0)
      {
        const size_t n = size_t(std::min<int64_t>(_zeros, int64_t(size - done)));
        std::memset(out + done, 0, n);
        _zeros -= int64_t(n);
        done += n;
        continue;
      }
      if (_held < _pending.size())
      {
        // A scan starts a read of its own: the rest of this one is fill bytes, which the JPEG library skips before
        // the marker. It reads ahead a few kilobytes at a time and decodes each scan over the whole picture before
        // it reads on, so a hundred scans of a few bytes each, read at once, kept it seconds from the next read
        // and its check whether the render was asked to stop.
        if (_held == 0 && done > 0 && _pending.size() > 1 && _pending[1] == 0xDA)
        {
          std::memset(out + done, 0xFF, size - done);
          done = size;
          break;
        }
        const size_t n = std::min(size - done, _pending.size() - _held);
        std::memcpy(out + done, _pending.data() + _held, n);
        _held += n;
        done += n;
        continue;
      }
      _pending.clear();
      _held = 0;
      if (_part == Part::End)
        break;
      if (_part == Part::Scan)
        done += ScanData(out + done, size - done);
      else
        NextMarker();
    }
    _emitted += int64_t(done);
    return done;
  }

  // To the given place in the stream: its start, where it is, or its end (as a FILE's size is found). A file that
  // changed, or a render asked to stop, ends the stream for good.
  bool Seek(int64_t to)
  {
    if (to == _emitted)
      return true;
    if (to == 0)
    {
      Rewind();
      return true;
    }
    if (to < _size)
      return false;
    _part = Part::End;
    _pending.clear();
    _zeros = 0;
    _emitted = to;
    return true;
  }

  // The first frame header, read ahead of the JPEG library while it has read nothing (the segments up to the
  // first frame header or scan, then the stream back at its start); after that, the one it was handed.
  JpegFrame FirstFrame()
  {
    if (_emitted != 0)
      return _frame;
    while (_part == Part::Markers && _frame.marker == 0)
      NextMarker();
    const JpegFrame frame = _frame;
    Rewind();
    return frame;
  }

  // The file's own bytes at offset, read as the stream reads them: for a reader that looks at the first bytes.
  size_t FileBytes(void* out, size_t size, int64_t offset)
  {
    size_t done = 0;
    while (done < size && offset >= 0 && offset < _size)
    {
      if (!Fill(offset))
        break;
      const size_t n = size_t(std::min<int64_t>(int64_t(size - done), _windowAt + int64_t(_window.size()) - offset));
      std::memcpy(static_cast<unsigned char*>(out) + done, &_window[size_t(offset - _windowAt)], n);
      done += n;
      offset += int64_t(n);
    }
    return done;
  }

private:
  enum class Part
  {
    Markers,  // between segments
    Scan,     // in a scan's entropy-coded data
    End,
  };

  // The stream at its start, as before its first byte (a file that changed ends it for good).
  void Rewind()
  {
    _at = 0;
    _part = _changed ? Part::End : Part::Markers;
    _pending.clear();
    _held = 0;
    _zeros = 0;
    _frame = JpegFrame();
    _scanLeft = 0;
    _scans = 0;
    _colourSegments = 0;
    _emitted = 0;
  }

  // Whether the window holds the file's byte at `at`, read when it did not: false at the file's end, and for
  // good when the render was asked to stop or the file changed since it was opened (FileState).
  bool Fill(int64_t at)
  {
    if (at >= _windowAt && at < _windowAt + int64_t(_window.size()))
      return true;
    if (_changed || at < 0 || at >= _size)
      return false;
    _changed = RenderInterruption() != 0 || _state.Changed(_fd);
    if (_changed)
      return false;
    _window.resize(kWindow);
    ssize_t got;
    do
      got = ::pread(_fd, _window.data(), size_t(std::min<int64_t>(int64_t(kWindow), _size - at)), off_t(at));
    while (got < 0 && errno == EINTR && RenderInterruption() == 0);
    _window.resize(got > 0 ? size_t(got) : 0);
    _windowAt = at;
    // A read that fails, or finds the file shorter than it was, ends the stream as a changed file does; so does a
    // change while it read, which may have left it some old bytes and some new (a write changes the file's times
    // before its bytes).
    _changed = got <= 0 || _state.Changed(_fd);
    return !_changed;
  }

  // The file's byte at `at`, or -1 past its end.
  int Byte(int64_t at) { return Fill(at) ? _window[size_t(at - _windowAt)] : -1; }

  // The first place from `at` on, before `before`, that holds value (or, with other, holds anything else); -1
  // when none does.
  int64_t Find(int64_t at, unsigned char value, bool other = false, int64_t before = INT64_MAX)
  {
    for (; at < before && Fill(at); at = _windowAt + int64_t(_window.size()))
    {
      const unsigned char* from = &_window[size_t(at - _windowAt)];
      const unsigned char* end = from + std::min<int64_t>(_windowAt + int64_t(_window.size()), before) - at;
      const unsigned char* found = other ? std::find_if(from, end, [&](unsigned char b) { return b != value; })
                                         : static_cast<const unsigned char*>(std::memchr(from, value, size_t(end - from)));
      if (found && found != end)
        return at + (found - from);
    }
    return -1;
  }

  // The file's bytes from `at` on, as many as it holds of count, after what is pending.
  void Take(int64_t at, int64_t count)
  {
    for (const int64_t end = at + count; at < end && Fill(at);)
    {
      const int64_t n = std::min(end, _windowAt + int64_t(_window.size())) - at;
      const unsigned char* from = &_window[size_t(at - _windowAt)];
      _pending.insert(_pending.end(), from, from + n);
      at += n;
    }
  }

  // The next marker and its segment: the stray bytes before it as zeros, the marker after one fill byte, and its
  // segment as the file holds it; a metadata segment and the stray bytes before it are left out. The stream ends
  // where the file does.
  void NextMarker()
  {
    // A render asked to stop ends the stream at the next marker too: the JPEG library may spend a while on each
    // segment and scan of a megabyte read.
    if (RenderInterruption() != 0)
    {
      _changed = true;
      _part = Part::End;
      return;
    }
    // Stray bytes, then the fill bytes 0xFF before the marker's code; 0xFF 0x00 here is stray too.
    int64_t fill = -1, code = -1;
    for (int64_t at = _at;;)
    {
      fill = Find(at, 0xFF, false, _at + kMostStray + 1);
      code = fill < 0 ? -1 : Find(fill, 0xFF, true);
      if (code < 0 || Byte(code) != 0x00)
        break;
      at = code + 1;
    }
    const int marker = code < 0 ? -1 : Byte(code);
    const int64_t stray = std::max<int64_t>((fill < 0 ? std::min(_size, _at + kMostStray + 1) : fill) - _at, 0);
    const bool colour = marker == 0xE0 || marker == 0xEE;
    if (marker >= 0 && (MetadataMarker(marker) || (colour && (_scans > 0 || _colourSegments == kMostColourSegments))))
    {
      // The segment's length counts its own two bytes; the JPEG library takes a smaller one as no data.
      const int high = Byte(code + 1), low = Byte(code + 2);
      if (low < 0)
        _part = Part::End;
      else
        _at = code + 1 + std::max(high << 8 | low, 2);
      return;
    }
    if (stray > kMostStray || marker < 0)
    {
      // No marker follows, or none soon enough.
      _part = Part::End;
      return;
    }
    if (marker == 0xDA && ++_scans > kScansPerComponent * int64_t(std::max<size_t>(_frame.components.size(), 1)))
    {
      // More scans than the frame's components can have.
      _part = Part::End;
      return;
    }
    _colourSegments += colour;
    _zeros = stray;
    _pending = {0xFF, (unsigned char)marker};
    _at = code + 1;
    if (marker == 0xD9)
      _part = Part::End;  // nothing after the end of the picture
    if (LoneMarker(marker))
      return;
    const int high = Byte(_at), low = Byte(_at + 1);
    const int64_t length = low < 0 ? 0 : std::max(high << 8 | low, 2);
    Take(_at, length);
    if (low < 0 || int64_t(_pending.size()) < 2 + length)
    {
      // The file ends within the segment's length or its content: the library is handed what there is.
      _part = Part::End;
      return;
    }
    _at += length;
    const unsigned char* content = _pending.data() + 4;
    const size_t size = size_t(length - 2);
    if (JpegFrameMarker(marker) && _frame.marker == 0)
      _frame = ReadJpegFrame((unsigned char)marker, content, size);
    if (marker == 0xDA)
    {
      _scanLeft = ScanBytes(_frame, content, size);
      _part = Part::Scan;
    }
  }

  // A scan's entropy-coded data into out, as far as the next marker other than a restart marker, or the most the
  // scan's blocks take: then the stream ends.
  size_t ScanData(unsigned char* out, size_t size)
  {
    if (!Fill(_at))
    {
      _part = Part::End;
      return 0;
    }
    const unsigned char* from = &_window[size_t(_at - _windowAt)];
    const size_t held = size_t(_windowAt + int64_t(_window.size()) - _at);
    const auto* ff = static_cast<const unsigned char*>(std::memchr(from, 0xFF, held));
    const size_t data = ff ? size_t(ff - from) : held;
    if (data > 0)
    {
      const size_t n = size_t(std::min<int64_t>(int64_t(std::min(data, size)), _scanLeft));
      if (n == 0)
        _part = Part::End;
      std::memcpy(out, from, n);
      _at += int64_t(n);
      _scanLeft -= int64_t(n);
      return n;
    }
    // A 0xFF, perhaps the first of a run of fill bytes: a stuffed zero or a restart marker after it belongs to the
    // data, any other marker ends it.
    const int64_t code = Find(_at, 0xFF, true);
    const int next = code < 0 ? -1 : Byte(code);
    if (next < 0 || ((next == 0x00 || (next >= 0xD0 && next <= 0xD7)) && _scanLeft < 2))
      _part = Part::End;
    else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
    {
      _pending = {0xFF, (unsigned char)next};
      _scanLeft -= 2;
      _at = code + 1;
    }
    else
    {
      _part = Part::Markers;
      _at = code - 1;
    }
    return 0;
  }

  int _fd;
  int64_t _size;
  const FileState& _state;
  bool _changed = false;
  // The window of the file last read, and where it starts.
  std::vector<unsigned char> _window;
  int64_t _windowAt = 0;

  Part _part = Part::Markers;
  int64_t _at = 0;       // the file's next byte to look at
  int64_t _emitted = 0;  // the stream's bytes so far
  // Bytes made ready for the stream: zeros for stray bytes, then a marker and its segment.
  int64_t _zeros = 0;
  std::vector<unsigned char> _pending;
  size_t _held = 0;  // of them, those already handed over
  JpegFrame _frame;
  int64_t _scanLeft = 0;  // the bytes the current scan's data may still take
  int64_t _scans = 0;     // the scans so far
  int _colourSegments = 0;  // the JFIF and Adobe segments handed over
};

// The C library's view of the stream, for the JPEG library's stdio source.
ssize_t CookieRead(void* stream, char* buf, size_t size)
{
  return ssize_t(static_cast<JpegStream*>(stream)->Read(reinterpret_cast<unsigned char*>(buf), size));
}

int CookieSeek(void* cookie, off64_t* offset, int whence)
{
  auto* stream = static_cast<JpegStream*>(cookie);
  const int64_t base = whence == SEEK_CUR ? stream->Position() : whence == SEEK_END ? stream->Size() : 0;
  if (!stream->Seek(base + *offset))
  {
    errno = EINVAL;
    return -1;
  }
  *offset = stream->Position();
  return 0;
}

// OpenImageIO's file proxy over the stream's FILE, which the JPEG reader hands to the JPEG library. Its reads go
// through the FILE; a read at an offset (the reader's look at the file's first bytes) reads the file itself,
// since the FILE has no file descriptor for the proxy's own.
class JpegStreamFile final : public OIIO::Filesystem::IOFile
{
public:
  JpegStreamFile(const std::string& path, std::unique_ptr<JpegStream> stream, std::FILE* file)
      : IOFile(file, Read), _stream(std::move(stream)), _file(file)
  {
    m_filename = path;
  }
  ~JpegStreamFile() override
  {
    m_file = nullptr;
    std::fclose(_file);
  }
  JpegStreamFile(const JpegStreamFile&) = delete;
  JpegStreamFile& operator=(const JpegStreamFile&) = delete;

  size_t pread(void* buf, size_t size, int64_t offset) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return _stream->FileBytes(buf, size, offset);
  }
  size_t size() const override { return size_t(_stream->Size()); }
  JpegFrame FirstFrame() { return _stream->FirstFrame(); }

private:
  std::unique_ptr<JpegStream> _stream;
  std::FILE* _file;
};
}  // namespace

std::unique_ptr<OIIO::Filesystem::IOProxy> OpenJpegStream(const std::string& path, int fd, long double bytes,
                                                           const FileState& opened)
{
  auto stream = std::make_unique<JpegStream>(fd, int64_t(bytes), opened);
  const cookie_io_functions_t functions = {CookieRead, nullptr, CookieSeek, nullptr};
  std::FILE* file = ::fopencookie(stream.get(), "r", functions);
  if (!file)
    return nullptr;
  return std::make_unique<JpegStreamFile>(path, std::move(stream), file);
}

JpegFrame JpegStreamFrame(OIIO::Filesystem::IOProxy& reader)
{
  auto* file = dynamic_cast<JpegStreamFile*>(&reader);
  return file ? file->FirstFrame() : JpegFrame();
}
}  // namespace hostrt
