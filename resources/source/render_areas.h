// The areas of a render: the letterboxed preview frame, the eyes' parts of the frame, the cube faces'
// blocks of an eye and the pixel rectangle of a channel. Pixel positions as in image_area.h.
#pragma once

#include "c4d_basictypes.h"
#include "c4d_vector.h"
#include "cubemap_layout.h"
#include "image_area.h"

// An area back to no rectangle, no face, no turn and no flips; its camera matrix and name stay.
void ResetArea(ImageArea& area);

// The area narrowed to the aspect ratio (width / height) by equal margins on both sides, or on top and
// bottom; a margin is half the pixel surplus, rounded down. The area unchanged when its aspect is ratio.
ImageRect LetterboxRect(const ImageRect& area, Float ratio);

// The part of the whole area that eye area i of eyeCount covers: with splitWidth columns
// i * (W div eyeCount) to (i + 1) * (W div eyeCount) - 1, with splitHeight the same for rows,
// otherwise the whole area. The parts count from column and row 0.
ImageRect EyePartRect(const ImageRect& area, Int32 i, Int32 eyeCount, Bool splitWidth, Bool splitHeight);

// The six face areas of an eye area, all reset first. For a cubemap, face area k is a copy of the k-th
// cell that holds a face, the cells taken row by row, with the cell's block of the eye area as its
// rectangle, counted from the eye area's top-left corner. Otherwise face area 0 is face 0 over the
// whole eye area.
void LayoutFaceAreas(Bool cubemap, const LayoutGrid& cells, const Vector& gridSize, const ImageRect& eyeArea,
                     ImageArea (&faces)[kCubeFaceCount]);

// The pixel rectangle of a channel: the face's rectangle moved by the eye area's first corner.
ImageRect ChannelRect(const ImageRect& face, const ImageRect& eye);
