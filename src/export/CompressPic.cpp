/*
 * Re-encodes a picture file as a JPEG, resized if asked. CompressPic reads the whole file, decodes
 * names containing ".bmp" with ReadBmp and everything else with libjpeg, stretches to the
 * requested size by nearest pixel, encodes at a quality clamped to 1..100 and writes the result
 * atomically. libjpeg errors longjmp back to the setjmp branch of DecodeJpeg or EncodeJpeg; that
 * branch destroys the libjpeg state and returns false.
 */
#include <strings.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "core/AtomicFile.h"
#include "export/BmpReader.h"
#include "export/ItemExpentTools.h"

namespace vistrel {
namespace {

// libjpeg reports errors by calling error_exit, which must not return: jump back instead.
struct TJpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

// The cast works because Mgr is the first member of TJpegError and info->err points at it.
void JumpOnError(j_common_ptr info) { longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }

// Drops libjpeg's warning and trace messages so nothing is printed.
void Silent(j_common_ptr, int) {}

bool DecodeJpeg(const std::string& data, TRgbImage& image, std::string* why) {
  jpeg_decompress_struct info;
  TJpegError err;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JumpOnError;
  err.Mgr.emit_message = Silent;
  // setjmp returns nonzero only when JumpOnError jumps here; the rest of the decode is then
  // abandoned.
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // With TRUE, a stream that holds only tables and no image counts as an error and takes the jump.
  jpeg_read_header(&info, TRUE);
  // The header alone is read: nothing the size decides is allocated yet.
  if (std::string refusal = PictureSizeRefusal(info.image_width, info.image_height);
      !refusal.empty()) {
    if (why) *why = std::move(refusal);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Requesting RGB output makes grayscale sources produce three bytes per pixel as well, which
  // matches TRgbImage.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.Width = static_cast<int>(info.output_width);
  image.Height = static_cast<int>(info.output_height);
  image.Rgb.resize(static_cast<size_t>(image.Width) * image.Height * 3);
  // Reads each scanline straight into its own row of image.Rgb.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &image.Rgb[static_cast<size_t>(info.output_scanline) * image.Width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool EncodeJpeg(const TRgbImage& image, int quality, std::string& out) {
  jpeg_compress_struct info;
  TJpegError err;
  // Declared before setjmp so the failure branch can free whatever jpeg_mem_dest has allocated by
  // then.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JumpOnError;
  err.Mgr.emit_message = Silent;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto row =
        const_cast<JSAMPROW>(&image.Rgb[static_cast<size_t>(info.next_scanline) * image.Width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // jpeg_mem_dest owns buffer and size, which are final after jpeg_finish_compress; the bytes are
  // copied out and the buffer is released with std::free.
  out.assign(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

// The picture drawn stretched over `width` x `height` (nearest pixel).
TRgbImage Stretch(const TRgbImage& source, int width, int height) {
  TRgbImage out;
  out.Width = width;
  out.Height = height;
  out.Rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // The source row is y * source.Height / height, computed in 64 bits: shrinking 100 rows to 50
    // maps y = 10 to row 20.
    const int sy = static_cast<int>(static_cast<long long>(y) * source.Height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * source.Width / width);
      std::memcpy(&out.Rgb[(static_cast<size_t>(y) * width + x) * 3],
                  &source.Rgb[(static_cast<size_t>(sy) * source.Width + sx) * 3], 3);
    }
  }
  return out;
}

bool ContainsNoCase(const std::string& text, const char* word) {
  // strcasestr ignores case and matches anywhere in the name, so both "A.BMP" and "x.bmp.jpg" go
  // to ReadBmp.
  return strcasestr(text.c_str(), word) != nullptr;
}

}  // namespace

bool TItemExpentTools::CompressPic(const std::string& filename, const std::string& outFileName,
                                   int pressQuality, int width, int height, std::string* why) {
  try {
    std::string data;
    if (!ReadWholeFile(filename, data)) return false;
    TRgbImage image;
    const bool decoded =
        ContainsNoCase(filename, ".bmp") ? ReadBmp(data, image, why) : DecodeJpeg(data, image, why);
    if (!decoded) return false;
    // The picture is stretched only when both sizes are positive, within kMaxPicturePixels and
    // different from the picture's own size; otherwise it keeps its size.
    if (width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxPicturePixels &&
        (width != image.Width || height != image.Height))
      image = Stretch(image, width, height);
    std::string jpeg;
    if (!EncodeJpeg(image, std::clamp(pressQuality, 1, 100), jpeg)) return false;
    return WriteFileAtomically(outFileName, jpeg);
  } catch (const std::exception&) {
    return false;  // out of memory for a huge picture: the caller copies it instead
  }
}

}  // namespace vistrel
