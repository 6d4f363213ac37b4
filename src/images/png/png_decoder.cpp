/*
 * Recognises PNG data and decodes it with libpng straight into the caller's DIB. Run sets up
 * libpng, reads the information before the pixels and makes the DIB header; then it either stores
 * a copy of the file or reads the rows. libpng calls back for input, errors and warnings, and gets
 * the stream and the logger through its own pointers. Failures of the streams and of the set-up
 * are counted in the same logger, whose count decides the result.
 */
#include "images/png/png_decoder.h"

#include "foundation/support/scopes.h"
#include "images/dib/dib_picture.h"
#include "images/png/image_streams.h"

#include <png.h>

namespace {

constexpr std::size_t smallestPngFile = 57;
constexpr std::size_t signatureSize = 8;
constexpr const char* context = "PNG";

// Fail puts these values into the log text: TooShort gives "ERROR(-1)".
enum SetUpFailure { TooShort = -1, NoReadStructure = -3, NoInfoStructure = -4, NoDibHeader = 8 };

// One run of libpng. It reports an error by jumping back to Run, so nothing between there and libpng may need a
// destructor.
class PngDecoder : Pinned {
public:
    PngDecoder(Bytes bytes, DibHolder& dib) : input{bytes.data(), bytes.size(), &logger}, dib{dib} {}
    // Also clears up after an error jump, because Run's caller still owns the decoder. libpng
    // accepts pointers that are still null.
    ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }

    bool Run(bool headerOnly);

private:
    static void OnRead(png_structp png, png_bytep destination, std::size_t length);
    [[noreturn]] static void OnError(png_structp png, const char* message);
    static void OnWarning(png_structp png, const char* message);

    bool Fail(SetUpFailure failure);
    bool SetUp();
    bool MakeHeader();
    void KeepFile();
    void ReadPixels();

    // Must stay ahead of both streams: members are built in this order, and the input logs at once
    // when its data is null.
    ImageLogger logger{&NullLogSink};
    ImageInputStream input;
    ImageOutputStream output{&logger};
    DibHolder& dib;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void PngDecoder::OnRead(png_structp png, png_bytep destination, std::size_t length)
{
    if (!destination || length == 0)
        return;
    const std::uint8_t* bytes = static_cast<ImageInputStream*>(png_get_io_ptr(png))->Read(length);
    // Does not return: it ends in OnError, which jumps to Run. So the copy below never sees a null
    // source.
    if (!bytes)
        png_error(png, "Unexpected end of data");
    std::memcpy(destination, bytes, length);
}

void PngDecoder::OnError(png_structp png, const char* message)
{
    static_cast<ImageLogger*>(png_get_error_ptr(png))->Error(context, message);
    // libpng forbids an error handler to return, so the message is logged before the jump.
    png_longjmp(png, 1);
}

void PngDecoder::OnWarning(png_structp png, const char* message)
{
    static_cast<ImageLogger*>(png_get_error_ptr(png))->Warning(context, message);
}

bool PngDecoder::Fail(SetUpFailure failure)
{
    logger.ErrorCode(context, failure);
    return false;
}

bool PngDecoder::SetUp()
{
    if (input.Size() < signatureSize)
        return Fail(TooShort);
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &logger, OnError, OnWarning);
    if (!png)
        return Fail(NoReadStructure);
    info = png_create_info_struct(png);
    if (!info)
        return Fail(NoInfoStructure);
    png_set_read_fn(png, &input, OnRead);
    return true;
}

bool PngDecoder::MakeHeader()
{
    // Bits per pixel in the file: 8-bit RGBA gives 8 * 4 = 32, while 1-bit grey gives 1 and is
    // entered as 24. ReadPixels later sets 32 for every picture.
    const unsigned depth = png_get_bit_depth(png, info) * png_get_channels(png, info);
    if (!DIB_AllocHeader(&dib, nullptr, depth > 8 ? depth : 24))
        return Fail(NoDibHeader);
    dib.height = png_get_image_height(png, info);
    BITMAPINFOHEADER& header = *dib.Header();
    header = DibHeader(png_get_image_width(png, info), dib.height, dib.bitCount);
    // The resolution follows the assignment of the whole header, which would overwrite it.
    header.biXPelsPerMeter = png_get_x_pixels_per_meter(png, info);
    header.biYPelsPerMeter = png_get_y_pixels_per_meter(png, info);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR))
        dib.flags |= DibHolder::GreyTable;
    return true;
}

void PngDecoder::KeepFile()
{
    // The DIB gets its own copy, so the caller's bytes need not outlive the call. If memory runs
    // out, the stream logs an error and Run returns false.
    output.Write(input.Data(), input.Size());
    dib.bits = output.Detach(nullptr);
    dib.Header()->biCompression = BI_PNG;
    dib.Header()->biSizeImage = input.Size();
    dib.flags |= png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA ? DibHolder::HasAlpha : DibHolder::NoAlpha;
}

// libpng writes each row straight into its place in the DIB. A tRNS chunk gives the alpha bytes, yet only an image
// with an alpha channel of its own is drawn blended.
void PngDecoder::ReadPixels()
{
    // Read before png_read_update_info, which changes the colour type to that of the expanded
    // rows; a tRNS chunk would then look like an alpha channel.
    dib.flags |= png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA ? DibHolder::HasAlpha : DibHolder::NoAlpha;
    // Together these turn each PNG format into four bytes per pixel: blue, green, red, then alpha
    // or 0. A white pixel of a 1-bit grey image without tRNS becomes FF FF FF 00.
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_scale_16(png);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Gives 7 for an interlaced image and 1 otherwise. It has to come before the update, which
    // fixes the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    BITMAPINFOHEADER& header = *dib.Header();
    header.biBitCount = dib.bitCount = 32;
    const std::uint64_t size = DibStride(header.biWidth, header.biBitCount) * dib.height;
    // Grow reserves memory without moving the position, so the rows can be written directly once
    // Detach has handed the block to the DIB.
    if (!output.Grow(size))
        return;
    dib.bits = output.Detach(nullptr);
    header.biSizeImage = size;
    // Each pass goes over all rows again and adds its pixels to those already there, so the same
    // memory must serve every pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < dib.height; ++y)
            png_read_row(png, DIB_RowPointer(&dib, y), nullptr);
    }
    png_read_end(png, info);
}

bool PngDecoder::Run(bool headerOnly)
{
    if (!SetUp())
        return false;
    // Any libpng error after this point comes back here with a nonzero value. The jump buffer lies
    // in `png`, hence SetUp first.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (MakeHeader())
        headerOnly ? KeepFile() : ReadPixels();
    return logger.ErrorCount() == 0;
}

} // namespace

bool PngProbe(Bytes bytes)
{
    // The length test comes first, so that the signature is compared only where 8 bytes exist.
    return bytes.size() >= smallestPngFile && png_sig_cmp(bytes.data(), 0, signatureSize) == 0;
}

bool PngDecode(Bytes bytes, DibHolder* target, bool headerOnly)
{
    // The steps write straight into the target, so a false result may leave it partly filled.
    return target && PngDecoder{bytes, *target}.Run(headerOnly);
}
