// GeClipMap: a cairo image surface with its BaseBitmap; fonts read with FreeType from the host's font folder.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "c4d_clipmap.h"
#include "c4d_memory.h"
#include "utf8.h"

namespace
{
struct DefaultFont
{
  const char* family;
  const char* file;  // in the host's font folder
};

// Indexed by GE_FONT_DEFAULT.
constexpr DefaultFont kDefaultFonts[] = {
    {"DejaVu Sans", "DejaVuSans.ttf"},
    {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
};

constexpr double kInitialFontSize = 12.0;

// The cairo face of a font file, loaded once and kept for the life of the process: cairo's caches may hold
// on to a face after every canvas that used it is gone. Null when the file cannot be read as a font.
cairo_font_face_t* LoadFontFace(const std::string& file)
{
  static std::mutex mutex;
  static FT_Library library = nullptr;
  static std::map<std::string, cairo_font_face_t*> faces;

  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = faces.find(file); it != faces.end())
    return it->second;
  if (!library && FT_Init_FreeType(&library) != 0)
  {
    library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0)
    return nullptr;
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    return nullptr;
  }
  faces.emplace(file, cairoFace);
  return cairoFace;
}

std::string DefaultFontFile(GE_FONT_DEFAULT type)
{
  return std::string(PANTOR_FONT_DIR) + "/" + kDefaultFonts[Int32(type)].file;
}

// The text with every byte that does not start a well-formed UTF-8 sequence of a Unicode scalar value replaced
// by '?', so that cairo never sees an invalid string (which would stop all further drawing on the canvas).
std::string ValidUtf8(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();)
  {
    const size_t length = text[i] == '\0' ? 0 : hostrt::Utf8SequenceAt(text, i);
    if (length > 0)
    {
      out.append(text, i, length);
      i += length;
    }
    else
    {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}
}  // namespace

struct GeClipMap::Canvas
{
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  BaseBitmap* bitmap = nullptr;
  cairo_font_face_t* face = nullptr;  // not owned (see LoadFontFace)
  double fontSize = kInitialFontSize;

  ~Canvas() { Release(); }

  void Release()
  {
    if (cr)
      cairo_destroy(cr);
    if (surface)
      cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
    BaseBitmap::Free(bitmap);
  }

  void ApplyFont()
  {
    if (!cr || !face)
      return;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, fontSize);
  }

  // The surface's pixels into the bitmap: premultiplied ARGB words to straight 8-bit alpha, red, green, blue.
  void Sync()
  {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
    std::vector<UChar> row(size_t(w) * 4);
    for (Int32 y = 0; y < h; ++y)
    {
      for (Int32 x = 0; x < w; ++x)
      {
        std::uint32_t word;
        std::memcpy(&word, data + size_t(y) * size_t(stride) + size_t(x) * 4, sizeof word);
        const std::uint32_t a = word >> 24;
        UChar* p = &row[size_t(x) * 4];
        p[0] = UChar(a);
        for (int c = 0; c < 3; ++c)
        {
          const std::uint32_t v = (word >> (16 - 8 * c)) & 0xFF;
          p[c + 1] = UChar(a == 0 ? 0 : (v * 255 + a / 2) / a);
        }
      }
      bitmap->SetPixelCnt(0, y, w, row.data(), 4, COLORMODE::ARGB, PIXELCNT::NONE);
    }
  }
};

GeClipMap* GeClipMap::Alloc()
{
  GeClipMap* map = NewObjClear<GeClipMap>();
  if (map && !map->_canvas)
    DeleteObj(map);
  return map;
}

void GeClipMap::Free(GeClipMap*& map)
{
  DeleteObj(map);
}

GeClipMap::GeClipMap() : _canvas(new (std::nothrow) Canvas) {}

GeClipMap::~GeClipMap()
{
  delete _canvas;
}

IMAGERESULT GeClipMap::Init(Int32 w, Int32 h, Int32 bits)
{
  if (w <= 0 || h <= 0 || (bits != 24 && bits != 32))
    return IMAGERESULT::PARAM_ERROR;
  Canvas& c = *_canvas;
  c.Release();

  c.bitmap = BaseBitmap::Alloc();
  if (!c.bitmap || c.bitmap->Init(w, h) != IMAGERESULT::OK || (bits == 32 && !c.bitmap->AddChannel(true, true)))
  {
    c.Release();
    return IMAGERESULT::OUTOFMEMORY;
  }
  c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  c.cr = cairo_create(c.surface);
  if (cairo_status(c.cr) != CAIRO_STATUS_SUCCESS)
  {
    c.Release();
    return IMAGERESULT::OUTOFMEMORY;
  }

  // Opaque black, then white text in the system font, outlines unhinted so that sizes scale evenly
  cairo_set_source_rgba(c.cr, 0.0, 0.0, 0.0, 1.0);
  cairo_paint(c.cr);
  cairo_set_source_rgba(c.cr, 1.0, 1.0, 1.0, 1.0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(c.cr, options);
  cairo_font_options_destroy(options);
  c.face = LoadFontFace(DefaultFontFile(GE_FONT_DEFAULT::SYSTEM));
  c.fontSize = kInitialFontSize;
  c.ApplyFont();

  c.Sync();
  return IMAGERESULT::OK;
}

void GeClipMap::BeginDraw() {}

void GeClipMap::EndDraw()
{
  if (_canvas->cr)
    _canvas->Sync();
}

void GeClipMap::SetColor(Int32 r, Int32 g, Int32 b, Int32 a)
{
  if (!_canvas->cr)
    return;
  auto unit = [](Int32 v) { return double(std::clamp(v, 0, 255)) / 255.0; };
  cairo_set_source_rgba(_canvas->cr, unit(r), unit(g), unit(b), unit(a));
}

Bool GeClipMap::GetDefaultFont(GE_FONT_DEFAULT type, BaseContainer* font_description)
{
  if (!font_description || (type != GE_FONT_DEFAULT::SYSTEM && type != GE_FONT_DEFAULT::MONOSPACED))
    return false;
  const std::string file = DefaultFontFile(type);
  if (!LoadFontFace(file))
    return false;
  *font_description = BaseContainer();
  font_description->SetString(FONT_DESCRIPTION_NAME, String(kDefaultFonts[Int32(type)].family));
  font_description->SetString(FONT_DESCRIPTION_FILE, String(file));
  return true;
}

Bool GeClipMap::SetFont(const BaseContainer* font_description, Float font_size)
{
  if (!font_description)
    return false;
  cairo_font_face_t* face = LoadFontFace(font_description->GetString(FONT_DESCRIPTION_FILE).GetStd());
  if (!face)
    return false;
  _canvas->face = face;
  if (font_size > 0.0)
    _canvas->fontSize = font_size;
  _canvas->ApplyFont();
  return true;
}

Int32 GeClipMap::GetTextWidth(const String& text)
{
  if (!_canvas->cr || !_canvas->face)
    return 0;
  cairo_text_extents_t extents;
  cairo_text_extents(_canvas->cr, ValidUtf8(text.GetStd()).c_str(), &extents);
  return Int32(std::lround(extents.x_advance));
}

Int32 GeClipMap::GetTextHeight()
{
  if (!_canvas->cr || !_canvas->face)
    return 0;
  cairo_font_extents_t extents;
  cairo_font_extents(_canvas->cr, &extents);
  return Int32(std::lround(extents.ascent + extents.descent));
}

void GeClipMap::TextAt(Int32 x, Int32 y, const String& text)
{
  if (!_canvas->cr || !_canvas->face)
    return;
  cairo_font_extents_t extents;
  cairo_font_extents(_canvas->cr, &extents);
  cairo_move_to(_canvas->cr, double(x), double(y) + extents.ascent);
  cairo_show_text(_canvas->cr, ValidUtf8(text.GetStd()).c_str());
}

BaseBitmap* GeClipMap::GetBitmap()
{
  return _canvas->bitmap;
}
