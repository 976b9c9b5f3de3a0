/*
 * Fills a column-by-row grid of cube-face cells for the chosen layout and sets gridSize to its
 * width and height in cells. Every cell is reset first, so cells a layout does not name keep their
 * reset value. The crosses place fixed faces shifted by the cross-rotation setting. The strips and
 * grids take each of six slots' faces from settings, and the single face, which a preview always
 * uses, comes from the tag or the settings.
 */
#include "cubemap_layout.h"

#include "tpantortag.h"
#include "vppantor360cam.h"

void FillCubemapLayout(const BaseContainer& settings, Bool preview, const BaseContainer* tag, LayoutGrid& cells,
                       Vector& gridSize)
{
  gridSize = Vector(0.0, 0.0, 0.0);
  for (auto& column : cells)
    for (ImageArea& cell : column)
      cell = ImageArea();

  // The rotation is reduced to 0..3 even for negative values: -1 gives 3, and 6 gives 2.
  const Int32 r = ((settings.GetInt32(PANTOR360CAM_CUBEMAP_CROSS_ROTATION, 1) % 4) + 4) % 4;
  const Int32 layout = preview ? Int32(PANTOR360CAM_LAYOUT_SINGLE_FACE)
                               : settings.GetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);

  static constexpr Int32 kCellIds[6] = {PANTOR360CAM_CUBEMAP_CELL1, PANTOR360CAM_CUBEMAP_CELL2,
                                        PANTOR360CAM_CUBEMAP_CELL3, PANTOR360CAM_CUBEMAP_CELL4,
                                        PANTOR360CAM_CUBEMAP_CELL5, PANTOR360CAM_CUBEMAP_CELL6};
  // The slot defaults are right, left, up, down, front and back, in slot order.
  static constexpr Int32 kCellDefaults[6] = {PANTOR360CAM_FACE_RIGHT, PANTOR360CAM_FACE_LEFT, PANTOR360CAM_FACE_UP,
                                             PANTOR360CAM_FACE_DOWN,  PANTOR360CAM_FACE_FRONT, PANTOR360CAM_FACE_BACK};
  const auto cellFace = [&](Int32 n) { return settings.GetInt32(kCellIds[n], kCellDefaults[n]); };

  switch (layout)
  {
    case PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL:
      // Up, front and down in column r; the belt of row 1 turns right from front
      gridSize = Vector(4.0, 3.0, 0.0);
      // Example r = 1: up, front and down fill column 1, rows 0 to 2. Right goes to (2, 1), back
      // to (3, 1), and left wraps to (0, 1).
      cells[r][0].face = PANTOR360CAM_FACE_UP;
      cells[r][1].face = PANTOR360CAM_FACE_FRONT;
      cells[r][2].face = PANTOR360CAM_FACE_DOWN;
      cells[(r + 1) % 4][1].face = PANTOR360CAM_FACE_RIGHT;
      cells[(r + 2) % 4][1].face = PANTOR360CAM_FACE_BACK;
      cells[(r + 3) % 4][1].face = PANTOR360CAM_FACE_LEFT;
      break;

    case PANTOR360CAM_LAYOUT_CROSS_VERTICAL:
      // Left, front and right in row r; the belt of column 1 turns down from front, back upside down
      gridSize = Vector(3.0, 4.0, 0.0);
      cells[0][r].face = PANTOR360CAM_FACE_LEFT;
      cells[1][r].face = PANTOR360CAM_FACE_FRONT;
      cells[2][r].face = PANTOR360CAM_FACE_RIGHT;
      cells[1][(r + 1) % 4].face = PANTOR360CAM_FACE_DOWN;
      cells[1][(r + 2) % 4].face = PANTOR360CAM_FACE_BACK;
      // Only the back cell gets a rotation.
      cells[1][(r + 2) % 4].rotation = 180;
      cells[1][(r + 3) % 4].face = PANTOR360CAM_FACE_UP;
      break;

    case PANTOR360CAM_LAYOUT_STRIP_HORIZONTAL:
      gridSize = Vector(6.0, 1.0, 0.0);
      for (Int32 n = 0; n < 6; ++n)
        cells[n][0].face = cellFace(n);
      break;

    case PANTOR360CAM_LAYOUT_GRID_3X2:
      gridSize = Vector(3.0, 2.0, 0.0);
      // Row by row: slots 0 to 2 fill row 0, and slots 3 to 5 fill row 1.
      for (Int32 n = 0; n < 6; ++n)
        cells[n % 3][n / 3].face = cellFace(n);
      break;

    case PANTOR360CAM_LAYOUT_STRIP_VERTICAL:
      gridSize = Vector(1.0, 6.0, 0.0);
      for (Int32 n = 0; n < 6; ++n)
        cells[0][n].face = cellFace(n);
      break;

    case PANTOR360CAM_LAYOUT_GRID_2X3:
      gridSize = Vector(2.0, 3.0, 0.0);
      // Column by column: slots 0 to 2 fill column 0, and slots 3 to 5 fill column 1.
      for (Int32 n = 0; n < 6; ++n)
        cells[n / 3][n % 3].face = cellFace(n);
      break;

    case PANTOR360CAM_LAYOUT_SINGLE_FACE:
    {
      gridSize = Vector(1.0, 1.0, 0.0);
      // A preview with a tag shows the tag's preview face. Otherwise, including a null tag, the
      // settings' single face is used.
      const Int32 face = preview && tag ? tag->GetInt32(PANTORTAG_PREVIEW_FACE, PANTOR360CAM_FACE_FRONT)
                                        : settings.GetInt32(PANTOR360CAM_CUBEMAP_SINGLE_FACE, PANTOR360CAM_FACE_FRONT);
      // An out-of-range face leaves the cell as reset, while the grid stays 1 x 1.
      if (face >= 0 && face < kCubeFaceCount)
        cells[0][0].face = face;
      break;
    }

    default: break;  // unknown layout: empty grid
  }
}
