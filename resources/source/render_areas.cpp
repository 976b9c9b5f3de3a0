/*
 * Computes the pixel rectangles of a render: the letterboxed frame, each eye's part of it, the
 * cube faces laid over an eye's blocks, and a face moved into frame coordinates. Every rectangle
 * returned goes through MakeRect, so its derived fields match its corners.
 */
#include "render_areas.h"

#include <algorithm>

namespace
{
// A rectangle with the given corners and its derived fields.
ImageRect MakeRect(const Vector& start, const Vector& end)
{
  ImageRect r;
  r.start = start;
  r.end = end;
  // Without this the derived fields would still describe the default rectangle.
  r.Update();
  return r;
}
}  // namespace

void ResetArea(ImageArea& area)
{
  area.rect = ImageRect();
  area.face = PANTOR360CAM_FACE_NONE;
  area.rotation = 0;
  area.flipX = false;
  area.flipY = false;
}

ImageRect LetterboxRect(const ImageRect& area, Float ratio)
{
  // Margins: half the surplus as a single-precision value, truncated
  const Int32 w = area.width;
  const Int32 h = area.height;
  Int32 dx = 0;
  Int32 dy = 0;
  // Example: 1920 by 1080 at ratio 1 gives dx = 0.5 * (1920 - 1080) = 420 on each side; equal
  // aspects leave both margins at 0.
  if (area.aspect > ratio)
    dx = Int32(0.5f * float(w - Int32(h * ratio)));
  else if (area.aspect < ratio)
    dy = Int32(0.5f * float(h - Int32(w / ratio)));

  return MakeRect(area.start + Vector(dx, dy, 0.0), area.end - Vector(dx, dy, 0.0));
}

ImageRect EyePartRect(const ImageRect& area, Int32 i, Int32 eyeCount, Bool splitWidth, Bool splitHeight)
{
  ImageRect part = area;
  // With no eyes the whole area comes back, which also keeps the divisions below from dividing by
  // zero.
  if (eyeCount <= 0)
    return part;
  if (splitWidth)
  {
    // A width of 1921 over 2 eyes gives 960, so eye 1 spans columns 960 to 1919 and column 1920
    // falls in no part.
    const Int32 w = area.width / eyeCount;
    part.start.x = Float(i * w);
    part.end.x = Float((i + 1) * w - 1);
  }
  if (splitHeight)
  {
    const Int32 h = area.height / eyeCount;
    part.start.y = Float(i * h);
    part.end.y = Float((i + 1) * h - 1);
  }
  part.Update();
  return part;
}

void LayoutFaceAreas(Bool cubemap, const LayoutGrid& cells, const Vector& gridSize, const ImageRect& eyeArea,
                     ImageArea (&faces)[kCubeFaceCount])
{
  for (ImageArea& face : faces)
    ResetArea(face);

  if (!cubemap)
  {
    faces[0].rect = MakeRect(eyeArea.start, eyeArea.end);
    faces[0].face = 0;
    return;
  }

  // Occupied cells in row-major order, each over its block of the eye area
  const Int32 columns = std::min(Int32(gridSize.x), kLayoutGridSide);
  const Int32 rows = std::min(Int32(gridSize.y), kLayoutGridSide);
  // An eye width of 1200 over 4 columns gives fx = 300, so cell 1 spans columns 300 to 599.
  const Float fx = Float(eyeArea.width) / Float(columns);
  const Float fy = Float(eyeArea.height) / Float(rows);
  Int32 k = 0;
  for (Int32 r = 0; r < rows; ++r)
    for (Int32 c = 0; c < columns && k < kCubeFaceCount; ++c)
    {
      const ImageArea& cell = cells[c][r];
      // Empty cells are skipped, so k counts only cells that hold a face.
      if (cell.face < 0)
        continue;
      faces[k] = cell;
      faces[k].rect = MakeRect(Vector(Int32(c * fx), Int32(r * fy), 0.0),
                               Vector(Int32((c + 1) * fx - 1.0), Int32((r + 1) * fy - 1.0), 0.0));
      ++k;
    }
}

ImageRect ChannelRect(const ImageRect& face, const ImageRect& eye)
{
  return MakeRect(face.start + eye.start, face.end + eye.start);
}
