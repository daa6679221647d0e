// The print component's OnPrintComponent: the program's picture of a hosted
// control is printed instead of the toolkit's, and a nil one prints
// nothing.
#include <gtest/gtest.h>

#include "platform/gui/StdCtrls.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/items/RVControlItem.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/print/control/RVPrint.h"

namespace {

// Checks whose picture of a hosted control ends up on paper, and how a viewer's background reaches
// the printout. The first test puts a stub in the global control access, prints a button's item
// onto a white bitmap and reads two pixels: the colour at the centre tells whether the program,
// the toolkit or nobody supplied the picture. The second test gives a viewer a background, assigns
// its document to a print component and compares the objects and sizes held on both sides.
std::unique_ptr<TBitmap> Filled(int Width, int Height, TColor Color) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    bitmap->Canvas()->Brush()->SetColor(Color);
    bitmap->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}

// The toolkit pictures every control as a lime 20 x 10.
class TLimeControls : public TRVControlAccess {
public:
    TRect Bounds(TComponent*) const override { return Rect(0, 0, 20, 10); }
    void SetBounds(TComponent*, int, int, int, int) override {}
    bool Visible(TComponent*) const override { return true; }
    void SetVisible(TComponent*, bool) override {}
    bool HasParent(TComponent*) const override { return false; }
    void SetParent(TComponent*, TObject*) override {}
    bool HasChildren(TObject*) const override { return false; }
    void MoveToTag(TComponent*) override {}
    bool Focusable(TComponent*) const override { return false; }
    void SetFocus(TComponent*) override {}
    // The size equals the one Bounds reports, and lime is used by no handler below, so a lime
    // pixel can come only from here.
    std::unique_ptr<TBitmap> Picture(TComponent*) override { return Filled(20, 10, clLime); }
};

TEST(RVPrintComponentTest, TheProgramsPictureOfAControlIsPrintedInsteadOfTheToolkits) {
    TLimeControls toolkit;
    TRVControlAccess* saved = RVControls;
    // The global now points at a local object, so it has to be put back before the test returns.
    // The checks in between are EXPECTs, which carry on after a failure and still reach the
    // restoring line.
    RVControls = &toolkit;
    struct TCase {
        const char* Name;
        bool Handler;
        TColor Given; // clNone: the handler gives no picture
        bool FromPrintout;
        bool Printed;
        TColor Centre;
    } cases[] = {
        {"the program's picture", true, clRed, true, true, clRed},
        {"no picture from the program: nothing", true, clNone, true, false, clWhite},
        {"no handler: the toolkit's", false, clNone, true, true, clLime},
        {"not printed by a print component: the toolkit's", true, clRed, false, true, clLime},
    };
    for (const TCase& c : cases) {
        TRVPrint print(nullptr);
        TRVControlItemInfo item(nullptr);
        item.Control = std::make_unique<TButton>(nullptr);
        std::vector<TControl*> asked;
        if (c.Handler)
            print.OnPrintComponent = [&](TCustomRVPrint* Sender, TControl* PrintMe,
                                         std::unique_ptr<TBitmap>& ComponentImage) {
                EXPECT_EQ(Sender, &print);
                asked.push_back(PrintMe);
                // For clNone the image is left as it came in, which stands for a program that
                // answers the event without giving a picture.
                if (c.Given != clNone) ComponentImage = Filled(30, 10, c.Given);
            };
        // A 30 x 10 picture centred on this 40 x 20 bitmap covers x 5 to 34 and y 5 to 14; the
        // toolkit's 20 x 10 covers x 10 to 29. Pixel (20, 10) is inside both and (2, 10) outside
        // both.
        std::unique_ptr<TBitmap> bitmap = Filled(40, 20, clWhite);
        bool printed = item.PrintToBitmap(*bitmap, false, rvcmColor, -1, nullptr,
                                          c.FromPrintout ? print.PrintableRV.get() : nullptr);
        EXPECT_EQ(printed, c.Printed) << c.Name;
        EXPECT_EQ(bitmap->Pixel(20, 10), c.Centre) << c.Name;
        EXPECT_EQ(bitmap->Pixel(2, 10), clWhite) << c.Name << ": the picture is centred";
        // Comparing the whole vector also proves that the handler ran exactly once. In the last
        // case a handler is set but must stay unasked, because the item gets no printout to reach
        // it through.
        if (c.Handler && c.FromPrintout) {
            EXPECT_EQ(asked, std::vector<TControl*>{static_cast<TControl*>(
                                 dynamic_cast<TButton*>(item.Control.get()))})
                << c.Name;
        } else {
            EXPECT_TRUE(asked.empty()) << c.Name;
        }
    }
    RVControls = saved;
}

TEST(RVPrintComponentTest, AViewersBackgroundPictureIsItsDocumentsAndThePrintoutTakesACopy) {
    TZoroZudo viewer(nullptr);
    EXPECT_EQ(viewer.RVData()->GetBackground(), &viewer.Background());
    EXPECT_EQ(viewer.BackgroundStyle(), bsNoBitmap);
    TRVBitmapImage picture(2, 2);
    picture.Fill(clRed);
    viewer.SetBackgroundBitmap(&picture);
    viewer.SetBackgroundStyle(bsCentered);
    ASSERT_TRUE(viewer.BackgroundBitmap());
    EXPECT_NE(viewer.BackgroundBitmap(), &picture) << "a copy";
    EXPECT_TRUE(viewer.RedrawOnScroll) << "a centred picture stands still";

    TRVPrint print(nullptr);
    print.AssignSource(*viewer.RVData());
    // This reference is read again after the second AssignSource, so the printout has to keep the
    // same background object and change its contents.
    TRVBackground& printed = *print.PrintableRV->Background;
    EXPECT_EQ(printed.Style, bsCentered);
    ASSERT_TRUE(printed.GetImage());
    EXPECT_NE(printed.GetImage(), viewer.BackgroundBitmap());
    EXPECT_EQ(printed.GetImage()->Width(), 2);
    EXPECT_EQ(print.PrintableRV->RVData().GetPrintBackground(), &printed);

    // A viewer without a picture leaves none from an earlier source.
    viewer.SetBackgroundBitmap(nullptr);
    viewer.SetBackgroundStyle(bsNoBitmap);
    print.AssignSource(*viewer.RVData());
    EXPECT_FALSE(printed.HasVisibleImage());
}

} // namespace
