// Rectangles of the output image: the frame, the stereo eyes, the cube faces and the layout grid.
//
// Pixel positions are columns from the left and rows from the top, held as Floats;
// a rectangle includes both of its end pixels.
#pragma once

#include "c4d_basictypes.h"
#include "c4d_matrix.h"
#include "c4d_string.h"
#include "c4d_vector.h"
#include "c4d_videopost.h"

// A pixel rectangle. Only the two corners are set directly; Update derives the rest.
struct ImageRect
{
  Vector start;       // x1, y1 of the first pixel; z = 0
  Vector end;         // x2, y2 of the last pixel (inclusive); z = 0
  Vector size;        // (width, height, 0)
  Vector centre;      // centre of the pixel block; z = 0
  Int32 width = 0;    // pixel count across
  Int32 height = 0;   // pixel count down
  Float aspect = 0.0; // width / height, 0 when the height is 0
  Float radius = 0.0; // half the smaller side
  Int32 minSide = 0;  // the smaller of width and height

  // Recomputes size, centre, width, height, aspect, radius and minSide from the corners.
  void Update();

  // The rectangle from its first pixel (x1, y1) to its last (x2, y2), with the derived values.
  static ImageRect FromCorners(Float x1, Float y1, Float x2, Float y2)
  {
    ImageRect r;
    r.start = Vector(x1, y1, 0.0);
    r.end = Vector(x2, y2, 0.0);
    r.Update();
    return r;
  }
};

// The corner squares of an area that lie outside its image circle (radius half the smaller side): the side of
// each square, and the bottom-right one, where a fisheye frame carries its logo.
struct ImageCircleCorners
{
  Float size = 0.0;
  ImageRect bottomRight;
};
ImageCircleCorners CornersOutsideImageCircle(const ImageRect& area);

// The cube face an area renders; also the index of the face images.
enum CubeFace : Int32
{
  PANTOR360CAM_FACE_NONE = -1,  // no face: no ray; its image is index 6
  PANTOR360CAM_FACE_LEFT = 0,   // looks along -X
  PANTOR360CAM_FACE_RIGHT = 1,  // +X
  PANTOR360CAM_FACE_DOWN = 2,   // -Y
  PANTOR360CAM_FACE_UP = 3,     // +Y
  PANTOR360CAM_FACE_BACK = 4,   // -Z
  PANTOR360CAM_FACE_FRONT = 5,  // +Z
};

// Number of cube faces; the face images hold one more, for the cell without a face.
constexpr Int32 kCubeFaceCount = 6;

// One area of the output image: an eye, a cube face or a cell of the layout grid.
// It begins with the host's stereo camera record (camera matrix m, two offsets that stay 0, name), so that
// the eye-camera query can write an eye area's camera and its name ("0", "1") in place.
struct ImageArea : StereoCameraInfo
{
  ImageRect rect;                       // the area's pixel rectangle
  Int32 face = PANTOR360CAM_FACE_NONE;  // face areas and grid cells: CubeFace; eye areas: 0 left, 1 right
  Int32 rotation = 0;                   // 0, 90, 180 or 270
  Bool flipX = false;                   // mirror u
  Bool flipY = false;                   // mirror v

  // (u, v) across the area -> (u, v) after the area's flips and then its turn.
  // Turns give w = 0; any rotation other than 90, 180 or 270 leaves the vector as flipped.
  Vector TransformUV(Vector uv) const
  {
    if (flipX)
      uv.x = 1.0 - uv.x;
    if (flipY)
      uv.y = 1.0 - uv.y;
    switch (rotation)
    {
      case 90: return Vector(uv.y, 1.0 - uv.x, 0.0);
      case 180: return Vector(1.0 - uv.x, 1.0 - uv.y, 0.0);
      case 270: return Vector(1.0 - uv.y, uv.x, 0.0);
      default: return uv;
    }
  }
};
