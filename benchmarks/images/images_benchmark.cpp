// Loading pictures of 4 megapixels, against the bare decoding libraries.
#include "benchmark.h"
#include "support/pictures/picture_files.h"

#include <morvane/image.h>

#include <memory>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// At 2000 by 2000 a picture has 4,000,000 pixels. Each decoder and PixelsOf turn down a picture of
// another size, so the sketch and these checks must change together.
constexpr int side = 2000;
constexpr int runs = 3;

// The generator keeps its default seed, so each run of the benchmark draws the same picture.
Sketch Streaks()
{
    std::minstd_rand random;
    std::string letters;
    while (letters.size() < side * side)
        letters.append(1 + random() % 12, "RGBYKW"[random() % 6]);
    // The last streak may overshoot by up to 11 letters; the sketch needs exactly one letter a
    // pixel.
    letters.resize(side * side);
    return {side, side, letters};
}

ImagePtr Load(const std::string& file)
{
    return ImagePtr{
        graphicfilterlist::Create().loadimagedata(nullptr, file.data(), file.size(), ImageFlag::DropSource, nullptr)};
}

// Pixels as 0xRRGGBB, the top row first; empty when the picture was not whole.
using Pixels = std::vector<std::uint32_t>;

// As the picture draws itself at its own size.
Pixels PixelsOf(image* picture)
{
    if (!picture || picture->width != side || picture->height != side)
        return {};
    BITMAPINFO info{};
    // The negative height puts the top row first in memory, the order in which the decoders give
    // their rows.
    info.bmiHeader = {sizeof info.bmiHeader, side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !dc)
        return {};
    const HGDIOBJ old = SelectObject(dc, bitmap);
    picture->drawat(dc, 0, 0, side, side);
    // GDI may batch drawing calls, so the bits are complete only after the flush. They belong to
    // the bitmap and must be copied before it is deleted.
    GdiFlush();
    Pixels pixels(static_cast<const std::uint32_t*>(bits), static_cast<const std::uint32_t*>(bits) + side * side);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // The fourth byte of a 32-bit BI_RGB pixel carries no colour and may hold anything, so it must
    // not take part in the comparison.
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// Both decoders answer four bytes a pixel, blue first, or nothing.
std::unique_ptr<std::uint8_t[]> DecodePng(const std::string& file)
{
    png_image shape{};
    shape.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&shape, file.data(), file.size());
    // Set after the header is read, since that call fills in a format of its own, and before
    // PNG_IMAGE_SIZE, which depends on it.
    shape.format = PNG_FORMAT_BGRA;
    auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(PNG_IMAGE_SIZE(shape));
    const bool whole =
        png_image_finish_read(&shape, nullptr, pixels.get(), 0, nullptr) && shape.width == side && shape.height == side;
    return whole ? std::move(pixels) : nullptr;
}

// Gives three bytes a pixel, red first, as JpegPixels unpacks them.
std::unique_ptr<JSAMPLE[]> DecodeJpeg(const std::string& file)
{
    jpeg_decompress_struct state{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the decompressor is created, because creation
    // already reports through it.
    state.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&state);
    jpeg_mem_src(&state, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&state, TRUE);
    jpeg_start_decompress(&state);
    auto pixels = std::make_unique_for_overwrite<JSAMPLE[]>(side * side * 3);
    while (state.output_scanline < state.output_height) {
        // Reading a row advances output_scanline, which both ends the loop and places the next
        // row: row 1 starts at byte 6000.
        JSAMPROW row = &pixels[state.output_scanline * side * 3];
        jpeg_read_scanlines(&state, &row, 1);
    }
    const bool whole = state.output_width == side && state.output_height == side && state.output_components == 3;
    jpeg_destroy_decompress(&state);
    return whole ? std::move(pixels) : nullptr;
}

Pixels PngPixels(const std::string& file)
{
    const auto bytes = DecodePng(file);
    Pixels pixels;
    // A failed decode leaves the result empty, which CompareLoading takes as wrong.
    for (int pixel = 0; bytes && pixel < side * side; ++pixel) {
        const std::uint8_t* bgra = &bytes[4 * pixel];
        // Bytes 10, 20, 30, FF become 0x302010; alpha is dropped.
        pixels.push_back(bgra[2] << 16 | bgra[1] << 8 | bgra[0]);
    }
    return pixels;
}

Pixels JpegPixels(const std::string& file)
{
    const auto bytes = DecodeJpeg(file);
    Pixels pixels;
    for (int pixel = 0; bytes && pixel < side * side; ++pixel) {
        const JSAMPLE* rgb = &bytes[3 * pixel];
        pixels.push_back(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
    return pixels;
}

// Times loading against decoding, then checks the last picture that each side made against the other's.
void CompareLoading(const char* what, double goal, const std::string& file, auto decode, auto decodedPixels)
{
    ImagePtr loaded;
    // Both results live outside the timed lambdas, so the last run's pictures are still there to
    // check.
    decltype(decode()) decoded;
    Compare(
        what, goal, [&] { loaded = Load(file); }, [&] { decoded = decode(); },
        [&] {
            // Unpacking to Pixels happens only here, outside the timing. Without the test for
            // empty, two failures would compare as equal.
            const Pixels expected = decodedPixels();
            return decoded && !expected.empty() && PixelsOf(loaded.get()) == expected;
        },
        runs);
}

} // namespace

int main()
{
    const Sketch sketch = Streaks();
    const std::string png = PngFile(sketch, false), jpeg = JpegFile(sketch), gif = GifFile(side, side, {{sketch}});
    CompareLoading(
        "Loading a PNG / libpng", 1.3, png, [&] { return DecodePng(png); }, [&] { return PngPixels(png); });
    // JPEG is lossy, so the expected pixels come from libjpeg's decoding and not from the sketch;
    // the match must be exact.
    CompareLoading(
        "Loading a JPEG / libjpeg", 1.3, jpeg, [&] { return DecodeJpeg(jpeg); }, [&] { return JpegPixels(jpeg); });
    // The GIF holds the same pixels as the PNG.
    CompareLoading(
        "Loading a GIF / loading the PNG", 2, gif, [&] { return Load(png); },
        [&] { return PixelsOf(Load(png).get()); });
}
