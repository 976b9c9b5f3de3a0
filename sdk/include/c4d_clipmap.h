// GeClipMap: a drawing canvas with its own bitmap, for text in the host's fonts.
#pragma once

#include "c4d_basecontainer.h"
#include "c4d_bitmap.h"

// The host's default fonts (GeClipMap::GetDefaultFont).
enum class GE_FONT_DEFAULT : Int32
{
  SYSTEM = 0,      // the proportional font of the host's interface
  MONOSPACED = 1,  // the fixed-width font
};

// Entries of a font description (a BaseContainer).
enum : Int32
{
  FONT_DESCRIPTION_NAME = 1,  // String: the family name
  FONT_DESCRIPTION_FILE = 2,  // String: the font file
};

// A canvas of pixels, opaque black when made, that draws text in a colour and a font. Positions are pixels
// from the top-left corner. Drawing happens between BeginDraw and EndDraw; EndDraw puts it into the bitmap.
class GeClipMap
{
public:
  static GeClipMap* Alloc();
  static void Free(GeClipMap*& map);

  GeClipMap();
  ~GeClipMap();
  GeClipMap(const GeClipMap&) = delete;
  GeClipMap& operator=(const GeClipMap&) = delete;

  // A black canvas of w x h pixels; bits 24, or 32 with an opaque alpha channel (the bitmap's internal one).
  // Colour white, font the system font at 12 pixels.
  IMAGERESULT Init(Int32 w, Int32 h, Int32 bits);

  void BeginDraw();
  void EndDraw();

  // The colour of what is drawn next, components 0..255.
  void SetColor(Int32 r, Int32 g, Int32 b, Int32 a = 255);

  // Fills font_description with the host's default font of the kind; false when that font is not there.
  static Bool GetDefaultFont(GE_FONT_DEFAULT type, BaseContainer* font_description);
  // Text from now on in the described font, font_size pixels to the em (0 or less keeps the current size);
  // false, with the font unchanged, when the font cannot be loaded.
  Bool SetFont(const BaseContainer* font_description, Float font_size);

  // The advance width of text in the current font, in whole pixels.
  Int32 GetTextWidth(const String& text);
  // The height of a line of text: the font's ascent plus its descent, in whole pixels.
  Int32 GetTextHeight();
  // Draws one line of text (UTF-8) with its line box's top-left corner at (x, y): the baseline lies the
  // font's ascent below y.
  void TextAt(Int32 x, Int32 y, const String& text);

  // The canvas's bitmap as of the last EndDraw (or Init), owned by the clip map; null before Init.
  BaseBitmap* GetBitmap();

private:
  struct Canvas;
  Canvas* _canvas;
};
