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
// when the stream cannot be made. The file stays the caller's to close, after the reader is gone. Its changes
// count from the state given (taken as the file was opened), or from now.
std::unique_ptr<OIIO::Filesystem::IOProxy> OpenJpegStream(const std::string& path, int fd, long double bytes,
                                                           std::unique_ptr<FileState> opened = nullptr);
// The first frame header of the stream's file, the picture's own (metadata segments, and a thumbnail's frame in
// them, left out): read ahead of the JPEG library before it reads, the stream then back at its start, or the one
// the stream handed it; none (marker 0) where the file has none before its first scan, or for a reader that is
// no JPEG stream.
JpegFrame JpegStreamFrame(OIIO::Filesystem::IOProxy& reader);

// Whether another program has changed the stream's file by now since it was opened, which ends the stream; false
// for a reader that is no JPEG stream.
bool JpegStreamFileChanged(const OIIO::Filesystem::IOProxy& reader);
}  // namespace hostrt
