// Pictures of a document a word processor wrote, on a real X server: a
// drawing of our own turned by an office program into a PNG picture and a
// Windows metafile, put into an HTML page that its word processor saves as
// RTF; the RTF inserted into an editor, shown, shown again in the print
// preview and printed into a PDF file, the metafile's text read back from
// it.
#include <gtest/gtest.h>

#include <fstream>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/import/RVRTFEditInsertion.h"
#include "richtext/print/control/PreviewRVFrm.h"
#include "richtext/print/control/RVPrint.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

// The drawing: shapes, the words "Привет, мир" and "Hello Latin", and a
// bitmap of four squares.
const char* Drawing = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="8cm" height="6cm" viewBox="0 0 800 600">
<rect x="40" y="40" width="300" height="160" fill="#3060c0" stroke="#000000" stroke-width="6"/>
<ellipse cx="560" cy="130" rx="180" ry="90" fill="#e03020" stroke="#004000" stroke-width="6"/>
<polygon points="60,560 200,280 340,560" fill="#20a040"/>
<text x="400" y="330" font-family="Liberation Sans" font-size="48" fill="#000000">Привет, мир</text>
<text x="400" y="400" font-family="Liberation Serif" font-size="48" fill="#000080">Hello Latin</text>
</svg>
)";

const char* Page = R"(<html><head><meta charset="utf-8"></head><body>
<p>Рисунок PNG: <img src="drawing.png" width="151" height="114"></p>
<p>Метафайл WMF: <img src="drawing.wmf"></p>
<p>Конец документа.</p>
</body></html>
)";

std::string gRtf, gPdf;
TZoroZudoEdit* gEditor = nullptr;
TfrmRVPreview* gPreview = nullptr;
TRVPrint* gPrint = nullptr;

// The word processor's RTF of the page; empty, the test failed, when a
// conversion made nothing.
std::string MakeRtf(const TTempFolder& Folder) {
    std::ofstream(Folder.Path() + "drawing.svg") << Drawing;
    std::ofstream(Folder.Path() + "page.html") << Page;
    if (!ConvertByOffice(Folder.Path(), "drawing.svg", "png") ||
        !ConvertByOffice(Folder.Path(), "drawing.svg", "wmf") ||
        !ConvertByOffice(Folder.Path(), "page.html", "rtf", "--infilter='HTML (StarWriter)'"))
        return {};
    return ReadFileBytes(Folder.Path() + "page.rtf");
}

int RunPicturesWindows() {
    TRVStyle style(nullptr);
    style.TextStyles().GetItem(0)->Unicode = true;
    TForm form(nullptr);
    form.SetCaption("Рисунки"_cp);
    form.SetBounds(20, 20, 760, 560);
    auto* editor = new TZoroZudoEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(&style);
    // Text in the document's Unicode style, whatever fonts the file names.
    if (auto* reader = dynamic_cast<TRVRTFEditInsertion*>(editor->RTFReadProperties()))
        reader->Properties.UnicodeMode = rvruOnlyUnicode;
    editor->FormatDocument();
    const std::string file = gPdf + ".rtf";
    std::ofstream(file, std::ios::binary) << gRtf;
    editor->InsertRTFFromFile(file);
    gEditor = editor;
    TRVPrint print(&form);
    print.AssignSource(*editor->RVData());
    print.FormatPages();
    gPrint = &print;
    TRVADialogSettings settings;
    settings.Language = RVALanguages().Get("Russian");
    TfrmRVPreview preview(nullptr, settings);
    preview.SetBounds(60, 60, 900, 700);
    preview.rvpp->SetRVPrint(&print);
    preview.actFirst->Execute();
    gPreview = &preview;
    Application->SetMainForm(&form);
    form.Show();
    Application->Run();
    gPreview = nullptr;
    gEditor = nullptr;
    gPrint = nullptr;
    return 0;
}

// The classes of the document's pictures in order.
std::vector<std::string> PictureClasses(TZoroZudoEdit& Editor) {
    std::vector<std::string> classes;
    TCustomRVData& data = *Editor.RVData();
    for (int i = 0; i < data.ItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(&data.LiveItem(i)))
            classes.push_back(picture->Image ? picture->Image->GraphicClassName() : "none");
    return classes;
}

TEST(PicturesOnScreen, AWordProcessorsPicturesAreShownPreviewedAndPrinted) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TTempFolder folder;
    if (!HasProgram("soffice"))
        GTEST_SKIP() << "soffice is missing: tools/test_packages.sh installs LibreOffice";
    gRtf = MakeRtf(folder);
    if (gRtf.empty()) return;
    ASSERT_NE(gRtf.find("\\pngblip"), std::string::npos);
    ASSERT_NE(gRtf.find("\\wmetafile8"), std::string::npos);
    RegisterRTFInsertion();
    gPdf = folder.Path() + "printed.pdf";
    TPrinter* previous = SetPrinter(nullptr);
    Printer()->SetFileName(gPdf);
    TScopeGuard restore([&] {
        Printer()->SetFileName("");
        SetPrinter(previous);
    });
    TScreenDriver driver;
    const int result = driver.Run(RunPicturesWindows, [](TScreenDriver& D) {
        TForm* form = D.WaitForWindow<TForm>("the document's window");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(D.OnGui<std::vector<std::string>>([] { return PictureClasses(*gEditor); }),
                  (std::vector<std::string>{"TPngImage", "TMetafile"}));
        D.Picture("document");
        D.OnGui([] { gPreview->Show(); });
        D.WaitForFocus("the preview", [] { return TScreenDriver::WindowId(gPreview); });
        EXPECT_GE(D.OnGui<int>([] { return gPrint->GetPagesCount(); }), 1);
        D.Picture("preview");
        D.OnGui([] { gPrint->Print("Рисунки", 1, false); });
        D.CloseWindow("the preview");
        D.CloseWindow("the document's window");
    });
    EXPECT_EQ(result, 0);
    // The metafile printed as a drawing: its words are text in the file.
    const std::string text = ShellOutput("pdftotext '" + gPdf + "' -");
    EXPECT_NE(text.find("Рисунок PNG"), std::string::npos) << text;
    EXPECT_NE(text.find("Привет, мир"), std::string::npos) << text;
    EXPECT_NE(text.find("Hello Latin"), std::string::npos) << text;
    if (const char* shots = std::getenv("LUVORA_PICTURES_PDF"))
        ShellOutput("cp '" + gPdf + "' '" + shots + "'");
}

} // namespace
