// celdor-decode-icon: decodes the window's default icon to raw pixels compiled into the program.
//
//   celdor-decode-icon --name NAME INPUT.png OUTPUT.cpp
//
// The output is 32x32 pixels, 4 bytes each in the order red, green, blue, alpha (straight alpha),
// rows top to bottom: 4096 bytes. Any other size of input is refused rather than scaled.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_output.hpp"

int main(int argc, char** argv) try {
  if (argc != 5 || std::string(argv[1]) != "--name")
    throw std::runtime_error("usage: celdor-decode-icon --name NAME INPUT.png OUTPUT.cpp");
  const std::string name = argv[2], input = argv[3], output = argv[4];

  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(input.c_str(), &error);
  if (!pixbuf) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot decode " + input + ": " + message);
  }
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  if (width != 32 || height != 32 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
    throw std::runtime_error(input + " must be a 32x32 RGB(A) image with 8 bits a sample");

  const bool has_alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<unsigned char> rgba;
  rgba.reserve(std::size_t{32} * 32 * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * channels;
      rgba.insert(rgba.end(), {p[0], p[1], p[2], has_alpha ? p[3] : guchar{0xff}});
    }
  }
  g_object_unref(pixbuf);

  std::string source = "// Generated from " + input +
                       " by celdor-decode-icon; do not edit.\n#include <cstddef>\n\nnamespace celdor::generated {\n";
  source += celdor::tools::byte_array_definition(name, rgba);
  source += "}  // namespace celdor::generated\n";
  celdor::tools::write_if_changed(output, source);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "celdor-decode-icon: " << e.what() << '\n';
  return 1;
}
