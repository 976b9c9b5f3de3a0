// Parameters of the stand-in tag and render effect: a small plug-in module of the tests that registers
// under the camera tag's and the render effect's IDs, so that pantorhost's node names find its nodes.
#pragma once

enum : int
{
  STANDIN_GROUP_MAIN = 1000,     // group, opened by default
  STANDIN_SHOW_EXTRA = 1001,     // Bool: shows STANDIN_EXTRA
  STANDIN_MODE = 1002,           // Int32: 0 plain, 1 fancy; enables STANDIN_AMOUNT
  STANDIN_EXTRA = 1003,          // Float, hidden unless STANDIN_SHOW_EXTRA
  STANDIN_AMOUNT = 1004,         // Float, enabled in the fancy mode only
  STANDIN_SHARED = 1005,         // Bool kept by the render effect (STANDIN_EFFECT_SWITCH)
  STANDIN_HISTORY = 1006,        // String: what the host did to the tag, in order, "; " between
  STANDIN_ACTIVE = 1007,         // Bool: the icon shows "pantortag.tif" when on, "pantortag_off.tif" when off
  STANDIN_ROWS = 1008,           // Int32: the grid's rows that are shown
  STANDIN_ASK = 1010,            // button: asks a yes/no question; yes sets the fancy mode and tells so
  STANDIN_BANNER = 1011,         // bitmap button: a 20 x 5 picture shown at 40 x 10
  STANDIN_GROUP_GRID = 1020,     // group "Cell grid", 3 columns
  STANDIN_CELL_FIRST = 1021,     // 9 bitmap buttons, row by row; cell k is a square of StandInCellColor(k)
  STANDIN_CELL_EMPTY = 1025,     // the middle cell's picture is empty
  STANDIN_CELL_LAST = 1029,

  STANDIN_EFFECT_SWITCH = 1023,  // render effect: Bool

  STANDIN_GRID_COLUMNS = 3,
  STANDIN_CELL_SIZE = 8,
};

// The colour of grid cell k (0 to 8) in 0..255: red, green and blue steps that tell every cell apart.
inline void StandInCellColor(int k, int* r, int* g, int* b)
{
  *r = 40 + 25 * k;
  *g = 200 - 20 * k;
  *b = (k % 3) * 100;
}
