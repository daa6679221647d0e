// What the PDF canvas's sources share: the page being drawn and the state
// its content holds, the faces embedded and the pictures written. Qt types
// are only named here; the sources include them.
#pragma once

#include <QFont>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/canvas/PdfCanvas.h"
#include "platform/canvas/PdfDocument.h"
#include "platform/canvas/PdfFontFile.h"
#include "platform/canvas/QtCanvas.h"

// One face as the document embeds it. What it holds for a document (its
// object, the glyphs drawn) is forgotten at the next document.
struct TPdfFace {
    QRawFont Raw;
    TTrueTypeTables Tables;
    TTrueTypeInfo Info;
    // TrueType outlines that can be embedded; a face without them is drawn
    // as outlines, with invisible text for copying.
    bool Embeddable = false;
    std::string BaseName;
    bool Italic = false;
    // In the document being drawn.
    int Object = 0;
    int Resource = 0;
    std::vector<bool> Used;
    std::map<uint32_t, std::u16string> Unicode;
};

// A glyph and the face it comes from, for the characters the first face
// lacks.
struct TPdfGlyph {
    TPdfFace* Face = nullptr;
    uint32_t Glyph = 0;
};

// One canvas font: its face, size and what is synthesised for it.
struct TPdfFont {
    QFont Font;
    QRawFont Raw;
    TPdfFace* Face = nullptr;
    double PixelSize = 0;
    // Horizontal stretch of a font of its own width.
    double Stretch = 1;
    bool SynthBold = false;
    bool SynthItalic = false;
    // Lines along the text, from the baseline down, device pixels.
    double UnderlinePos = 0, StrikeOutPos = 0, LineWidth = 1;
    // The first face's glyph of each character, made on first use.
    std::array<std::unique_ptr<std::array<uint32_t, 256>>, 256> Glyphs;
    std::map<std::u16string, TPdfGlyph> Fallbacks;
};

struct TPdfCanvas::TImpl {
    explicit TImpl(int PixelsPerInch) : Measure(static_cast<QPainter*>(nullptr), PixelsPerInch) {}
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
    std::map<std::tuple<int64_t, int, int, int, int, TColor>, int> Images;
    // Their streams, written with the page that first draws them: the file
    // is written only when a page or the document ends.
    struct TPendingStream {
        int Object;
        std::string Dict, Data;
    };
    std::vector<TPendingStream> PendingStreams;

    void ResetPageState() {
        ClipOpen = false;
        Clip.reset();
        Fill = Stroke = clNone;
        LineWidth = -1;
        Dash = "[]0";
    }
};

// Numbers in content streams: short, no exponent.
void PdfPut(std::string& Out, double V);
