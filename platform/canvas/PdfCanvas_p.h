// What the PDF canvas's sources share: the page being drawn and the state
// its content holds, the faces embedded and the pictures written.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/canvas/QtCanvas.h"

// A face embedded and a canvas font drawn with it; Qt types are only named
// in the text's source.
struct TPdfFace;
struct TPdfFont;

struct TPdfCanvas::TImpl {
    explicit TImpl(int PixelsPerInch);
    ~TImpl();
    // What the faces hold for the document that ended.
    void ForgetDocumentFonts();
    // Measures exactly as the Qt canvas.
    TQtCanvas Measure;

    TPdfDocument* Document = nullptr;
    double WidthPt = 0, HeightPt = 0;
    std::string Page;
    bool PageStarted = false;
    // The clip in force on the page: a q ... Q around everything drawn in it.
    bool ClipOpen = false;
    std::optional<TRect> Clip;
    // What the content has set since the last Q; clNone: not set.
    TColor Fill = clNone, Stroke = clNone;
    double LineWidth = -1;
    std::string Dash = "[]0";

    std::map<std::string, std::unique_ptr<TPdfFace>> Faces;
    std::map<std::tuple<AnsiString, int, TFontStyles, int>, std::unique_ptr<TPdfFont>> Fonts;
    int NextResource = 0;
    // Pictures written: the image's key, part and transparent colour give
    // the object drawn.
    using TImageKey = std::tuple<int64_t, int, int, int, int, TColor>;
    std::map<TImageKey, int> Images;
    // Bitmap brushes written as tiling patterns: the image's key and the
    // logical-to-device map they were drawn under.
    std::map<std::tuple<int64_t, double, double, double, double>, int> Patterns;
    // Their streams, packed, written with the page that first draws them:
    // the file is written only when a page or the document ends.
    struct TPendingStream {
        int Object;
        std::string Dict, Data;
    };
    std::vector<TPendingStream> PendingStreams;
    // A picture's samples as they are packed.
    std::string Pixels, Alpha;
    // Packed samples kept from document to document, by the pixels they
    // hold: a picture printed again, or another with the same pixels, is
    // not packed again. The oldest go first past a few megabytes.
    struct TPackedPicture {
        bool Translucent = false;
        std::string Pixels, Alpha;
    };
    using TPictureSum = std::tuple<uint64_t, uint64_t, int, int, int, int>;
    std::map<TPictureSum, TPackedPicture> PackedPictures;
    std::deque<TPictureSum> PackedOrder;
    std::size_t PackedBytes = 0;
    // The sum of an image already summed: its key and part as in Images.
    std::map<std::tuple<int64_t, int, int, int, int>, TPictureSum> PictureSums;

    void ResetPageState() {
        ClipOpen = false;
        Clip.reset();
        Fill = Stroke = clNone;
        LineWidth = -1;
        Dash = "[]0";
    }
};

// The tiling pattern of a bitmap brush drawn under the device map Ox, Oy,
// Sx, Sy; 0 when the bitmap is empty.
int PdfPatternObject(TPdfCanvas::TImpl& d, TBitmap* Bitmap, double Ox, double Oy, double Sx, double Sy,
                     int PixelsPerInch);

// Numbers in content streams: short, no exponent.
void PdfPut(std::string& Out, double V);
