// The merge of a frame's channel pictures (cube faces, stereo eyes) into the output image.
//
// Channel c = e * faceCount + f is the picture rendered for face area f of eye area e. Each output pixel
// comes from the channel whose rectangle (the face area moved by its eye area's first corner) holds it,
// the first face in order winning; pixels of no face are black. A is the colour so found through eye area 0,
// B through eye area 1. One eye: the output is A. Two eyes, by the stereo mode: side by side (or over-under)
// A inside eye area 0, else B inside eye area 1, else black; interlaced B on odd rows, odd columns or the
// odd squares of a checkerboard, else A; anaglyph a colour matrix pair applied to A and B (for a fisheye only
// inside the image circle, A outside it). Pixel positions as in image_area.h; colours are copied and combined
// as floats, never clamped.
#pragma once

#include "c4d_basictypes.h"
#include "image_area.h"

class BaseBitmap;

// Everything of the render effect that the merge reads, copied when the merge is asked for.
struct MergeSettings
{
  Int32 channelCount = 0;      // channels rendered for the frame: eyeCount * faceCount
  Int32 faceCount = 0;         // face areas per eye, 1 to 6
  Int32 eyeCount = 0;          // eye areas, 1 or 2
  Bool editorPreview = false;  // a render into the editor view: the host merges
  Bool fisheye = false;        // fisheye projection: the anaglyph only inside the image circle
  ImageRect currentArea;       // the area of the frame's last render pass (the whole frame for a fisheye)
  ImageRect eyeAreas[2];       // eye area 0 is the left or top part; its channels give A
  ImageRect faceAreas[kCubeFaceCount];  // relative to an eye area's first corner
  Bool sideBySide = false;     // the stereo mode flags, tested in this order
  Bool interlaced = false;
  Bool anaglyph = false;
  Int32 interlacePattern = 0;  // PANTOR360CAM_INTERLACE: 1 columns, 2 checkerboard, any other rows
  Int32 anaglyphMethod = 0;    // PANTOR360CAM_ANAGLYPH_METHOD: 0 by scheme, 1 red-green, any other black
  Int32 anaglyphScheme = 0;    // PANTOR360CAM_ANAGLYPH_SCHEME: 1 colour, 2 half colour, 3 optimised, 4 grey,
                               // any other true anaglyph
  Float anaglyphGamma = 0.0;   // optimised pair only: red = pow(red, 1 / gamma) when gamma > 1
};

// Merges source[0] to source[channelCount - 1] (RGB) into dest. False, with dest untouched, when there are
// fewer than two channels, in editor preview (the host merges then), when count is below the channel count or
// a source is missing, and, with a console line, when dest differs in size from source 0 ("Merge error: source
// size [W/H] != dest [w/h]"), when source i differs from source 0 ("Merge error: channel [i] size differ
// [w/h]") or when the working buffer cannot be allocated ("Merge error: out of memory!"). True when dest holds
// the merged image. The work per output pixel does not grow with the channel count: which channel feeds
// each run of a row is worked out once for each band of rows between rectangle edges. The rows are shared out
// in bands over the host's threads (GeParallelFor); the sources are only read, each band writes its own rows.
Bool MergeChannels(const MergeSettings& settings, BaseBitmap* dest, const BaseBitmap* const* source, Int32 count);
