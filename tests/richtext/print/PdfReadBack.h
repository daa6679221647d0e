// Printing into a PDF file through the layer's printer and reading the file
// back with poppler's tools: their output, the page count, a rendered page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include "platform/canvas/Graphics.h"
#include "platform/gui/Printers.h"
#include "support/TestSupport.h"

// The standard output of a command, or nothing when it cannot run or fails.
inline std::optional<std::string> PdfToolOutput(const std::string& Command) {
    int status = -1;
    std::string out = ShellOutput(Command, &status);
    return status == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// The page count pdfinfo reads from a PDF file, or -1.
inline int PdfPageCount(const std::string& Pdf) {
    std::optional<std::string> info = PdfToolOutput("pdfinfo '" + Pdf + "'");
    std::smatch m;
    if (!info || !std::regex_search(*info, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
}

// A picture of poppler's tools in binary PPM: its size and RGB bytes.
struct TRenderedPdfPage {
    int Width = 0, Height = 0;
    std::string Rgb;
    TColor At(int X, int Y) const {
        std::size_t i = (std::size_t(Y) * std::size_t(Width) + std::size_t(X)) * 3;
        return RGB(uint8_t(Rgb[i]), uint8_t(Rgb[i + 1]), uint8_t(Rgb[i + 2]));
    }
};

// Nothing when Ppm is not a whole binary PPM of 8-bit samples.
inline std::optional<TRenderedPdfPage> ReadPpm(const std::string& Ppm) {
    TRenderedPdfPage page;
    int max = 0, used = 0;
    if (std::sscanf(Ppm.c_str(), "P6 %d %d %d%n", &page.Width, &page.Height, &max, &used) != 3 || max != 255)
        return std::nullopt;
    if (std::size_t(used) >= Ppm.size()) return std::nullopt;
    page.Rgb = Ppm.substr(std::size_t(used) + 1);
    if (page.Rgb.size() < std::size_t(page.Width) * std::size_t(page.Height) * 3) return std::nullopt;
    return page;
}

// The first page of a PDF rendered at some resolution.
inline std::optional<TRenderedPdfPage> RenderFirstPdfPage(const std::string& Pdf, int Dpi) {
    std::optional<std::string> ppm =
        PdfToolOutput("pdftoppm -f 1 -l 1 -r " + std::to_string(Dpi) + " '" + Pdf + "'");
    return ppm ? ReadPpm(*ppm) : std::nullopt;
}

// The layer's printer writes into a PDF file in a folder of its own while
// this lives; the printer set before comes back after.
class TPdfPrinter {
public:
    explicit TPdfPrinter(const std::string& Name = "report.pdf")
        : Pdf(Folder.Path() + Name), FPrevious(SetPrinter(nullptr)) {
        Printer()->SetFileName(Pdf);
    }
    ~TPdfPrinter() {
        Printer()->SetFileName("");
        SetPrinter(FPrevious);
    }
    TPdfPrinter(const TPdfPrinter&) = delete;
    TPdfPrinter& operator=(const TPdfPrinter&) = delete;
    TTempFolder Folder;
    std::string Pdf;

private:
    TPrinter* FPrevious;
};
