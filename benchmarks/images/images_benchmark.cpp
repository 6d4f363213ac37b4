// Loading pictures of 4 megapixels, against the bare decoding libraries.
#include "benchmark.h"
#include "support/pictures/picture_files.h"

#include <morvane/image.h>

#include <memory>
#include <random>

#include <jpeglib.h>
#include <png.h>

namespace {

constexpr int side = 2000;
constexpr int runs = 3;

Sketch Streaks()
{
    std::minstd_rand random;
    std::string letters;
    while (letters.size() < side * side)
        letters.append(1 + random() % 12, "RGBYKW"[random() % 6]);
    letters.resize(side * side);
    return {side, side, letters};
}

void Load(const std::string& file)
{
    const ImagePtr picture{
        graphicfilterlist::Create().loadimagedata(nullptr, file.data(), file.size(), ImageFlag::DropSource, nullptr)};
    if (!picture)
        std::abort();
}

void DecodePng(const std::string& file)
{
    png_image shape{};
    shape.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&shape, file.data(), file.size());
    shape.format = PNG_FORMAT_BGRA;
    const auto pixels = std::make_unique_for_overwrite<char[]>(PNG_IMAGE_SIZE(shape));
    png_image_finish_read(&shape, nullptr, pixels.get(), 0, nullptr);
}

void DecodeJpeg(const std::string& file)
{
    jpeg_decompress_struct state{};
    jpeg_error_mgr errors{};
    state.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&state);
    jpeg_mem_src(&state, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&state, TRUE);
    jpeg_start_decompress(&state);
    const auto pixels = std::make_unique_for_overwrite<JSAMPLE[]>(side * side * 3);
    while (state.output_scanline < state.output_height) {
        JSAMPROW row = &pixels[state.output_scanline * side * 3];
        jpeg_read_scanlines(&state, &row, 1);
    }
    jpeg_destroy_decompress(&state);
}

} // namespace

int main()
{
    const Sketch sketch = Streaks();
    const std::string png = PngFile(sketch, false), jpeg = JpegFile(sketch), gif = GifFile(side, side, {{sketch}});
    Compare(
        "Loading a PNG / libpng", 1.3, [&] { Load(png); }, [&] { DecodePng(png); }, runs);
    Compare(
        "Loading a JPEG / libjpeg", 1.3, [&] { Load(jpeg); }, [&] { DecodeJpeg(jpeg); }, runs);
    Compare(
        "Loading a GIF / loading the PNG", 2, [&] { Load(gif); }, [&] { Load(png); }, runs);
}
