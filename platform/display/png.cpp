#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/display.h"

namespace {

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file != nullptr) fclose(file);
  }
};

bool WriteRows(FILE* file, const Framebuffer& screen) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(screen.width) * 3);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, screen.width, screen.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < screen.height; ++y) {
    const uint32_t* source = screen.pixels + static_cast<size_t>(y) * screen.width;
    for (int x = 0; x < screen.width; ++x) {
      row[x * 3] = static_cast<png_byte>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool SaveFramebufferPng(const Framebuffer& screen, const std::string& path) {
  if (screen.pixels == nullptr || screen.width <= 0 || screen.height <= 0) return false;
  FileCloser closer{fopen(path.c_str(), "wb")};
  if (closer.file == nullptr) return false;
  if (!WriteRows(closer.file, screen)) return false;
  bool ok = fflush(closer.file) == 0 && !ferror(closer.file);
  ok = fclose(closer.file) == 0 && ok;
  closer.file = nullptr;
  return ok;
}
