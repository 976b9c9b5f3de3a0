// The overlays of fisheye frames: a mask image over the frame, a logo in the bottom-right corner beside the
// image circle, and white texts (credits top left, document information top right, time code and frame
// number bottom left, the built-in logo's caption under the logo), blended into the render's RGBA buffer.
//
// The texts are laid out on a square canvas of the current area's smaller side S, which is stretched over the
// whole current area. Each block of text (the lines that lie close together) is drawn into a mask of its own
// size and blended into the block's rectangle alone. Pixel positions as in image_area.h.
#pragma once

#include <memory>
#include <string>

#include "c4d_basetime.h"
#include "c4d_basictypes.h"
#include "c4d_string.h"
#include "c4d_videopost.h"
#include "image_area.h"

class BaseBitmap;
class BaseThread;
class Render;
class VPBuffer;

// The built-in logo in the plug-in's resource folder, and the caption written under it.
inline constexpr const char* kBuiltInLogoFile = "Pantor360Cam.png";
inline constexpr const char* kLogoCaption = "Pantor 360 Cam";

// The text blocks of earlier overlay passes, kept so that a block whose lines, fonts and place are the same in
// the next pass (credits, document information, the caption) is blended again without being drawn. Owned by the
// render effect; used by one overlay pass at a time.
class OverlayTextCache
{
public:
  OverlayTextCache();
  ~OverlayTextCache();
  OverlayTextCache(const OverlayTextCache&) = delete;
  OverlayTextCache& operator=(const OverlayTextCache&) = delete;

  struct Blocks;
  std::unique_ptr<Blocks> blocks;
};

// What the overlay pass reads from the render effect, gathered at the closing of a render pass.
struct OverlaySettings
{
  Int32 maskMode = 2;          // PANTOR360CAM_MASK: 1 blends the mask image, any other value none
  Int32 logoMode = 2;          // PANTOR360CAM_LOGO: 0 built-in logo and caption, 1 the user's logo, 2 none
  Bool drawCredits = false;
  Bool drawDocInfo = false;
  Bool drawTime = false;
  Bool drawFrame = false;
  String creditsText;          // lines separated by line feeds
  Float creditsScale = 1.0;    // scales the size of the credits and the document information
  Filename documentName;       // its file part heads the document information
  Float frameRate = 0.0;
  BaseTime startTime, endTime;  // the document's time range
  BaseTime currentTime;        // the frame's time plus the effect's time offset
  ImageRect currentArea;       // the render pass's pixels
  Float minimumSide = 0.0;     // S: the current area's smaller side
  Float cornerSize = 0.0;      // N: the side of the corner square outside the image circle
  ImageRect logoCorner;        // the bottom-right corner square of the current area
  BaseBitmap* logo = nullptr;  // not owned; the first draw into a new size leaves its scaled copy in them
  BaseBitmap* mask = nullptr;
  OverlayTextCache* textCache = nullptr;  // not owned; null: every block is drawn
  BaseThread* thread = nullptr;  // not owned: the render's thread, asked between steps whether to stop; null: never
};

// The frame of time t at fps frames per second: trunc(floor(t.num * fps) / floor(t.den)).
Int32 FrameOfTime(const BaseTime& t, Float fps);

// The six lines of the document information, joined with line feeds; date is the line of the local time.
std::string DocumentInfoText(const OverlaySettings& settings, const std::string& date);

// Loads the logo and the mask for a frame sequence into bitmaps that were emptied before. The logo (modes
// 0 and 1) is read from logoFile; an unreadable file, or a logo 0 pixels wide or high, sets the logo mode
// to 2. The mask (mode 1) is read from maskFile; in editor preview, for an unreadable file, or for a mask 1
// pixel wide or high or less, the mask mode becomes 0 (black outside the image circle). An empty file name
// loads nothing. A file that cannot be read is named on the console.
void LoadOverlayImages(const Filename& logoFile, const Filename& maskFile, Bool editorPreview, BaseBitmap& logo,
                       BaseBitmap& mask, Int32& logoMode, Int32& maskMode);

// The overlay pass at the closing of a render pass: the mask over the current area, the logo in the logo
// area, then the texts. OUTOFMEMORY when something is to be drawn and the render has no RGBA buffer;
// USERBREAK when the render's thread asks the pass to stop, which it then does at the next row or step, the
// buffer part drawn; else OK. An overlay that cannot be drawn is left out.
RENDERRESULT DrawOverlays(const OverlaySettings& settings, Render* render);

// Blends bmp into the rectangle of a 32-bit RGBA buffer, scaled (bicubic) to the rectangle's size when the
// sizes differ; with keepScaled the scaled copy replaces bmp's content. The alpha a of a pixel is bmp's
// internal alpha (in steps of 1/255), else the alpha of its ARGB fetch (1): colour = a src + (1 - a) dst,
// alpha = max(a, dst alpha), in single precision; the rows are shared out over the host's threads. False, with the buffer untouched, without a buffer or
// bitmap, for an empty bitmap or a rectangle that is empty or leaves the buffer, and, with a console line,
// for a buffer that is not 32 bits with 4 components.
Bool BlendBitmapIntoBuffer(BaseBitmap* bmp, VPBuffer* buffer, const ImageRect& rect, Bool keepScaled);

// Scales the whole of bmp (bicubic) into the rectangle of layer; false for a rectangle that is empty or
// leaves the layer.
Bool ScaleBitmapIntoLayer(const BaseBitmap* bmp, BaseBitmap* layer, const ImageRect& rect);
