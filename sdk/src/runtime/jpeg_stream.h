// A JPEG file as OpenImageIO's JPEG reader reads it: read a piece at a time, its metadata segments left out, its
// scans no longer than their pictures can take, nothing after its end, and stopped with the render.
#pragma once

#include <OpenImageIO/filesystem.h>

#include <memory>
#include <string>

#include "image_checks.h"
#include "regular_file.h"

namespace hostrt
{
// The reader of the JPEG file open as fd, which held the given bytes when it was checked; null, with errno set,
// when the stream cannot be made. The file, and the state it was in when it was opened, from which its changes
// count, stay the caller's, to keep until the reader is gone.
std::unique_ptr<OIIO::Filesystem::IOProxy> OpenJpegStream(const std::string& path, int fd, long double bytes,
                                                           const FileState& opened);
// The first frame header of the stream's file, the picture's own (metadata segments, and a thumbnail's frame in
// them, left out): read ahead of the JPEG library before it reads, the stream then back at its start, or the one
// the stream handed it; none (marker 0) where the file has none before its first scan, or for a reader that is
// no JPEG stream.
JpegFrame JpegStreamFrame(OIIO::Filesystem::IOProxy& reader);
}  // namespace hostrt
