// Writes the short fixed corpus of the picture readers' fuzz targets into
// <corpus folder>/bmp_reader, <corpus folder>/dib_reader (the same bitmaps
// without their file header) and <corpus folder>/jpeg_reader: small
// pictures of every kind the readers take, and a few they must refuse.
// Built on demand (target make_picture_corpus), never run by the tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;

// Stores the low byte first, whatever the host's byte order, and overwrites in place instead of
// appending, so the buffer is sized before any field is put: 0x1234 becomes 34 12.
void Put16(std::string& S, std::size_t At, unsigned V) {
    S[At] = char(V), S[At + 1] = char(V >> 8);
}
void Put32(std::string& S, std::size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S[At + i] = char(V >> (8 * i));
}

// A BMP file: a 14-byte file header, an information header of InfoSize
// bytes, then Extra (masks or palette) and the rows.
std::string Bmp(int Width, int Height, int BitCount, uint32_t Compression, const std::string& Extra,
                int InfoSize = 40, int Colors = 0) {
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 words, so 16 bytes. The sign of a dimension plays no part in the sizes.
    const std::size_t rowBytes = ((std::size_t(Width < 0 ? -Width : Width) * BitCount + 31) / 32) * 4;
    const std::size_t rows = rowBytes * std::size_t(Height < 0 ? -Height : Height);
    std::string file(14 + std::size_t(InfoSize), '\0');
    file[0] = 'B', file[1] = 'M';
    // At this point file holds the headers alone, so its size plus Extra is where the pixels
    // start. For 5 by 3 at 24 bits that offset is 54 and the total 54 + 48 = 102.
    Put32(file, 2, uint32_t(file.size() + Extra.size() + rows));
    Put32(file, 10, uint32_t(file.size() + Extra.size()));
    Put32(file, 14, uint32_t(InfoSize));
    Put32(file, 18, uint32_t(Width));
    // A negative height marks rows stored top down; -2 goes out as 0xFFFFFFFE.
    Put32(file, 22, uint32_t(Height));
    Put16(file, 26, 1);
    Put16(file, 28, unsigned(BitCount));
    Put32(file, 30, Compression);
    Put32(file, 46, uint32_t(Colors));
    // A fixed pattern, so every run writes the same bytes; the odd factor makes it pass through
    // all 256 values before it repeats.
    std::string pixels(rows, '\0');
    for (std::size_t i = 0; i < rows; ++i)
        pixels[i] = char(i * 37 + 11);
    return file + Extra + pixels;
}

// Four bytes an entry, the last zero. The braces build the string from a list of characters, which
// keeps that zero; entry 1 is 13, 7, 254, 0.
std::string Palette(int Count) {
    std::string p;
    for (int i = 0; i < Count; ++i)
        p += std::string{char(i * 13), char(i * 7), char(255 - i), 0};
    return p;
}

std::string Masks(uint32_t R, uint32_t G, uint32_t B) {
    std::string m(12, '\0');
    Put32(m, 0, R), Put32(m, 4, G), Put32(m, 8, B);
    return m;
}

// main fills this by position, so the order of the fields matters. Components must agree with
// Space, and Restart counts MCUs between markers, 0 for none.
struct TJpegKind {
    int Components = 3;
    J_COLOR_SPACE Space = JCS_RGB;
    bool Progressive = false;
    int Restart = 0;
    bool Subsampled = false;
    bool Arithmetic = false;
};

std::string Jpeg(int Width, int Height, const TJpegKind& Kind) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal error, so no call below is checked for
    // failure.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(Width);
    info.image_height = JDIMENSION(Height);
    info.input_components = Kind.Components;
    info.in_color_space = Kind.Space;
    // Takes its defaults from in_color_space, which must be set by now, and resets the coding
    // settings, so quality, progression, restart and arithmetic coding come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 60, TRUE);
    if (Kind.Progressive) jpeg_simple_progression(&info);
    info.restart_interval = JDIMENSION(Kind.Restart);
    info.arith_code = Kind.Arithmetic ? TRUE : FALSE;
    // For RGB input the library halves the colour channels both ways by default; factors of 1 keep
    // them whole. Grey and CMYK need no change.
    if (!Kind.Subsampled && Kind.Components == 3)
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(Width) * std::size_t(Kind.Components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop and shifts the pattern from
    // row to row.
    while (info.next_scanline < info.image_height) {
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = (unsigned char)(x * 5 + info.next_scanline * 9);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Finishing has set buffer and size. The memory was allocated for the caller, so it outlives
    // the compressor and is freed here once copied.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

void Write(const fs::path& Folder, const char* Name, const std::string& Bytes) {
    std::ofstream(Folder / Name, std::ios::binary) << Bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path bmp = fs::path(argv[1]) / "bmp_reader", jpeg = fs::path(argv[1]) / "jpeg_reader";
    const fs::path dib = fs::path(argv[1]) / "dib_reader";
    fs::create_directories(bmp);
    fs::create_directories(jpeg);
    fs::create_directories(dib);

    Write(bmp, "rgb24", Bmp(5, 3, 24, 0, ""));
    Write(bmp, "rgb24_top_down", Bmp(3, -2, 24, 0, ""));
    Write(bmp, "rgb32", Bmp(2, 2, 32, 0, ""));
    Write(bmp, "rgb16_555", Bmp(3, 2, 16, 0, ""));
    Write(bmp, "bitfields16_565", Bmp(3, 2, 16, 3, Masks(0xF800, 0x07E0, 0x001F)));
    // A large information header holds the masks itself.
    std::string v5 = Bmp(2, 2, 32, 3, "", 124);
    // The masks sit right after the first 40 bytes of the information header: 14 + 40 = 54, then
    // 58 and 62, in the order red, green, blue.
    Put32(v5, 54, 0xFF0000), Put32(v5, 58, 0xFF00), Put32(v5, 62, 0xFF);
    Write(bmp, "bitfields32_v5", v5);
    Write(bmp, "paletted1", Bmp(9, 2, 1, 0, Palette(2)));
    // The pattern's first byte, 0x0B, holds the indices 0 and 11, so pixels point past the three
    // colours given.
    Write(bmp, "paletted4_few_colours", Bmp(5, 2, 4, 0, Palette(3), 40, 3));
    Write(bmp, "paletted8", Bmp(3, 3, 8, 0, Palette(256)));
    Write(bmp, "rle8_refused", Bmp(2, 2, 8, 1, Palette(256)));
    Write(bmp, "core_header_refused", Bmp(2, 2, 24, 0, "", 12));
    std::string cut = Bmp(4, 4, 24, 0, "");
    // The header still claims 102 bytes; 97 are written.
    Write(bmp, "rows_cut", cut.substr(0, cut.size() - 5));
    Write(bmp, "empty", "");
    // Runs once the folder above is complete, and takes whatever it holds, files of earlier runs
    // included. The empty file has no header to drop and is skipped.
    for (const auto& entry : fs::directory_iterator(bmp)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (file.size() > 14) Write(dib, entry.path().filename().string().c_str(), file.substr(14));
    }
    // Masks after a 40-byte header of 32-bit pixels, and a colour table
    // that a bitmap without a palette may carry: the pixels come after both.
    Write(dib, "bitfields32_masks_after_header", Bmp(2, 2, 32, 3, Masks(0xFF, 0xFF00, 0xFF0000)).substr(14));
    Write(dib, "rgb24_colour_table", Bmp(3, 2, 24, 0, Palette(2), 40, 2).substr(14));
    // The block has 40 + 16 = 56 bytes, while a table of 100000 colours would need 400000.
    Write(dib, "colours_beyond_block", Bmp(2, 2, 24, 0, "", 40, 100000).substr(14));

    Write(jpeg, "baseline", Jpeg(9, 7, {}));
    // With halved colour an MCU covers 16 by 16 pixels, so 17 columns spill into a second, mostly
    // padded one.
    Write(jpeg, "subsampled", Jpeg(17, 9, {3, JCS_RGB, false, 0, true, false}));
    Write(jpeg, "progressive", Jpeg(12, 10, {3, JCS_RGB, true, 0, true, false}));
    // Without subsampling an MCU is 8 by 8, so 24 by 16 makes six, with a marker between each two.
    Write(jpeg, "restart_markers", Jpeg(24, 16, {3, JCS_RGB, false, 1, false, false}));
    Write(jpeg, "grey", Jpeg(8, 8, {1, JCS_GRAYSCALE, false, 0, false, false}));
    Write(jpeg, "arithmetic", Jpeg(8, 8, {3, JCS_RGB, false, 0, false, true}));
    Write(jpeg, "cmyk", Jpeg(8, 8, {4, JCS_CMYK, false, 0, false, false}));
    const std::string whole = Jpeg(16, 16, {});
    Write(jpeg, "cut_short", whole.substr(0, whole.size() / 2));
    // Four bytes keep the FF D8 start that tells a JPEG, but no size or tables.
    Write(jpeg, "header_only", whole.substr(0, 4));
    std::printf("corpus written to %s\n", argv[1]);
    return 0;
}
