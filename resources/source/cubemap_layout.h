// The cubemap layouts: which cube face sits in which cell of a 6 x 6 grid, and how it is turned.
//
// Cells are indexed [column][row]; column 0 is the left, row 0 the top. Cell [c][r] stands for the block
// of an eye area that starts c / columns of its width from the left and r / rows of its height from the
// top (render_areas.h places it).
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_basictypes.h"
#include "c4d_vector.h"
#include "image_area.h"

constexpr Int32 kLayoutGridSide = 6;
using LayoutGrid = ImageArea[kLayoutGridSide][kLayoutGridSide];

// Fills the grid and its size (columns, rows, 0) from the render effect's settings: the layout
// (PANTOR360CAM_CUBEMAP_LAYOUT), the belt rotation of the crosses (PANTOR360CAM_CUBEMAP_CROSS_ROTATION,
// taken mod 4), the six cells of the strips and grids (PANTOR360CAM_CUBEMAP_CELL1 to CELL6, stored as read)
// and the face of the single-face layout (PANTOR360CAM_CUBEMAP_SINGLE_FACE).
// In preview the layout is always the single face, and that face is the tag's PANTORTAG_PREVIEW_FACE when
// a tag container is given. Entries missing from a container read as their defaults (layout 0, rotation 1,
// cells 1, 0, 3, 2, 5, 4, single face 5, preview face 5).
// Every cell is reset to a new ImageArea first; an unknown layout leaves them all empty and the size 0 x 0,
// a single face outside 0..5 leaves the 1 x 1 grid's cell empty.
void FillCubemapLayout(const BaseContainer& settings, Bool preview, const BaseContainer* tag, LayoutGrid& cells,
                       Vector& gridSize);
