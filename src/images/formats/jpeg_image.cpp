// JPEG pictures are decoded into a BMP file in memory and shown as such.
#include "images/formats/dib_image.h"
#include "images/formats/formats.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

constexpr int paletteColours = 256;
constexpr int dotsPerCentimetre = 2;

// NUMCOLORS is -1 on displays deeper than 8 bits, so that value means no palette, not a small
// number of colours.
bool DisplayHasPalette()
{
    const int colours = GetDeviceCaps(WindowDC{}.get(), NUMCOLORS);
    return colours != -1 && colours <= paletteColours;
}

// One run of the library. It reports an error by jumping out of the call, so each member function that calls it
// sets the jump target first and keeps no object that needs a destructor across the call.
class JpegDecoder : Pinned {
public:
    explicit JpegDecoder(Bytes bytes) : bytes{bytes}
    {
        // The library's defaults go in first because they would overwrite the two handlers set
        // below. All this precedes jpeg_create_decompress, which can itself report an error and
        // which preserves err and client_data.
        state.err = jpeg_std_error(&errors);
        state.client_data = this;
        errors.error_exit = JpegErrorExit;
        errors.output_message = [](j_common_ptr) {};
    }
    // The state starts zeroed, so destroying it does nothing if no decompressor was ever created.
    ~JpegDecoder() { jpeg_destroy_decompress(&state); }

    std::optional<SIZE> JpegReadSize();
    OwnedGlobal JpegToBmp();

private:
    [[noreturn]] static void JpegErrorExit(j_common_ptr state)
    {
        std::longjmp(static_cast<JpegDecoder*>(state->client_data)->onError, 1);
    }

    bool Start(bool quantise);
    DibPicture Shape() const;
    bool ReadRows(std::uint8_t* pixels, std::size_t stride);

    Bytes bytes;
    jpeg_decompress_struct state{};
    jpeg_error_mgr errors{};
    std::jmp_buf onError{};
};

// Also the first step of JpegToBmp: it leaves the header read in state, ready for Start.
std::optional<SIZE> JpegDecoder::JpegReadSize()
{
    if (setjmp(onError))
        return std::nullopt;
    jpeg_create_decompress(&state);
    // The library reads from this memory without copying it, so the bytes must stay valid until
    // decoding ends.
    jpeg_mem_src(&state, bytes.data(), bytes.size());
    jpeg_read_header(&state, TRUE);
    return SIZE{static_cast<LONG>(state.image_width), static_cast<LONG>(state.image_height)};
}

bool JpegDecoder::Start(bool quantise)
{
    if (setjmp(onError))
        return false;
    // Reading the header has chosen a default output space. CMYK pictures are turned away here, as
    // only grey and RGB are handled below.
    if (state.out_color_space != JCS_GRAYSCALE && state.out_color_space != JCS_RGB)
        return false;
    // When quantising, the output stays RGB because Shape reads the colour map as red, green,
    // blue. Otherwise the rows go straight into the bitmap, which stores blue first.
    if (quantise) {
        state.quantize_colors = TRUE;
        state.desired_number_of_colors = paletteColours;
    } else if (state.out_color_space == JCS_RGB) {
        state.out_color_space = JCS_EXT_BGR;
    }
    jpeg_start_decompress(&state);
    return state.actual_number_of_colors <= paletteColours;
}

DibPicture JpegDecoder::Shape() const
{
    // Valid only after Start, which sets the output fields. One component, grey or quantised,
    // gives 8 bits per pixel; three give 24.
    DibPicture picture{DibHeader(state.output_width, state.output_height, 8 * state.output_components)};
    if (state.density_unit == dotsPerCentimetre) {
        // The bitmap header counts pixels per metre, so 28 dots per centimetre become 2800.
        picture.info.header.biXPelsPerMeter = state.X_density * 100;
        picture.info.header.biYPelsPerMeter = state.Y_density * 100;
    }
    const int colours = state.colormap ? state.actual_number_of_colors : picture.Colours().size();
    for (int index = 0; index < colours; ++index) {
        const auto channel = [&](int component) -> BYTE {
            // Without a colour map the index is its own grey level, so entry 128 is (128, 128,
            // 128). A quantised grey picture has a single map row, used for all three channels.
            return state.colormap ? state.colormap[state.out_color_components == 1 ? 0 : component][index] : index;
        };
        picture.Colours()[index] = {channel(2), channel(1), channel(0), 0};
    }
    return picture;
}

bool JpegDecoder::ReadRows(std::uint8_t* pixels, std::size_t stride)
{
    if (setjmp(onError))
        return false;
    while (state.output_scanline < state.output_height) {
        // Bitmap rows run bottom-up: with a height of 100, scanline 0 goes to row 99 and scanline
        // 99 to row 0.
        JSAMPROW row = pixels + (state.output_height - 1 - state.output_scanline) * stride;
        jpeg_read_scanlines(&state, &row, 1);
    }
    jpeg_finish_decompress(&state);
    return true;
}

OwnedGlobal JpegDecoder::JpegToBmp()
{
    if (!JpegReadSize() || !Start(DisplayHasPalette()))
        return {};
    const DibPicture shape = Shape();
    // Owners may live here because errors during decoding jump back into ReadRows, not past this
    // function.
    OwnedGlobal file = shape.NewBmpFile();
    const LockedGlobal locked{file.get()};
    if (!locked || !ReadRows(locked.data() + shape.PixelOffset(), DibStride(shape.Width(), shape.BitCount())))
        return {};
    return file;
}

DibImage* LoadSizeOnly(Bytes bytes, std::uint16_t flags)
{
    const std::optional size = JpegDecoder{bytes}.JpegReadSize();
    return size ? DibImage::createsized(size->cx, size->cy, flags) : nullptr;
}

DibImage* LoadDecoded(ImageHost* window, Bytes bytes, std::uint16_t flags)
{
    OwnedGlobal file = JpegDecoder{bytes}.JpegToBmp();
    DibImage* picture = DibImage::LoadAs<DibImage>(window, LockedGlobal{file.get()}.bytes(), flags);
    // The picture is built from the bytes first; only on success does it take over the memory that
    // holds them.
    if (picture)
        picture->setdib(std::move(file));
    return picture;
}

image* JpegLoadFromMemory(ImageHost* window, const void* data, std::uint32_t size, std::uint16_t flags, graphictarget*)
{
    const Bytes bytes = BytesAt(data, size);
    DibImage* picture = flags & ImageFlag::Empty ? LoadSizeOnly(bytes, flags) : LoadDecoded(window, bytes, flags);
    if (picture)
        picture->setext(".jpg");
    return picture;
}

} // namespace

void JpegRegister(graphicfilterlist& list)
{
    // Only this entry has the memory loader, so loadimagedata tries the JPEG decoder once and not
    // once per extension.
    list.addfilter(".JPG", LoadByName<JpegLoadFromMemory>, JpegLoadFromMemory);
    for (const char* extension : {".JPEG", ".JPE", ".JFIF"})
        list.addfilter(extension, LoadByName<JpegLoadFromMemory>, nullptr);
}
