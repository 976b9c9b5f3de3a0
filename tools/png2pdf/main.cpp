// png2pdf: turns a PNG picture into a one-page PDF of the same proportions, for groff's picture macro.
//   png2pdf <in.png> <out.pdf> <width in points>
// The page is written by hand in the plain form groff's PDF writer can embed: one image object (8-bit RGB,
// deflated, transparency laid over white) drawn over the whole page.
#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The picture's pixels as RGB rows, transparency composited over white.
std::vector<unsigned char> RgbOverWhite(cairo_surface_t* image)
{
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const cairo_format_t format = cairo_image_surface_get_format(image);
  std::vector<unsigned char> rgb;
  rgb.reserve(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
  {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
    {
      // Cairo keeps premultiplied ARGB (or opaque RGB) in native 32-bit words.
      const uint32_t p = row[x];
      const unsigned a = format == CAIRO_FORMAT_ARGB32 ? (p >> 24) & 0xff : 255;
      for (const int shift : {16, 8, 0})
        rgb.push_back(static_cast<unsigned char>(((p >> shift) & 0xff) + (255 - a)));
    }
  }
  return rgb;
}

bool WritePdf(const std::string& path, int w, int h, double pageW, double pageH, const std::vector<unsigned char>& rgb)
{
  uLongf packedSize = compressBound(uLong(rgb.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rgb.data(), uLong(rgb.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);

  char page[128];
  std::snprintf(page, sizeof(page), "q %.4f 0 0 %.4f 0 0 cm /Im0 Do Q\n", pageW, pageH);
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  char text[512];
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::snprintf(text, sizeof(text),
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.4f %.4f] /Resources << /XObject << /Im0 4 0 R >> >> "
                "/Contents 5 0 R >>",
                pageW, pageH);
  object(text);
  std::snprintf(text, sizeof(text),
                "<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                "/Filter /FlateDecode /Length %zu >>\nstream\n",
                w, h, packed.size());
  object(std::string(text) + std::string(packed.begin(), packed.end()) + "\nendstream");
  object("<< /Length " + std::to_string(std::string(page).size()) + " >>\nstream\n" + page + "endstream");

  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets)
  {
    std::snprintf(text, sizeof(text), "%010zu 00000 n \n", offset);
    pdf += text;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";

  // Written beside the target first, so that a failed run leaves no half-written PDF behind.
  const std::string partial = path + ".part";
  FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f)
    return false;
  const bool written = std::fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  if (std::fclose(f) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0)
  {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
  {
    std::fprintf(stderr, "usage: png2pdf <in.png> <out.pdf> <width in points>\n");
    return 2;
  }
  char* end = nullptr;
  const double width = std::strtod(argv[3], &end);
  if (!end || *end || !(width > 0.0))
  {
    std::fprintf(stderr, "png2pdf: the width must be a positive number: %s\n", argv[3]);
    return 2;
  }

  cairo_surface_t* image = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
  {
    std::fprintf(stderr, "png2pdf: %s: %s\n", argv[1], cairo_status_to_string(cairo_surface_status(image)));
    cairo_surface_destroy(image);
    return 1;
  }
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const std::vector<unsigned char> rgb = RgbOverWhite(image);
  cairo_surface_destroy(image);
  if (!WritePdf(argv[2], w, h, width, width * h / w, rgb))
  {
    std::fprintf(stderr, "png2pdf: %s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
