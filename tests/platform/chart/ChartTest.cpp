// The chart: series and points read back, bars of their own colours in a
// rendered picture, marks, the legend's check boxes, the picture saved as a
// 24-bit BMP, and the chart on a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "platform/chart/Chart.h"
#include "platform/gui/Forms.h"
#include "support/QtWaits.h"
#include "support/TestSupport.h"

namespace {
// The stens' colours of the profile chart.
constexpr TColor Low = 0xB0FFFF, Middle = 0xBFFFBF, High = 0xBBBBFF;

bool Near(TColor A, TColor B, int Tolerance = 6) {
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

// The smallest rectangle around the pixels of Color; empty when none has it.
TRect Extent(const TBitmap& Bitmap, TColor Color) {
    TRect r{Bitmap.Width(), Bitmap.Height(), 0, 0};
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            if (Bitmap.Pixel(x, y) == Color) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.IsEmpty() ? TRect() : r;
}

int CountNear(const TBitmap& Bitmap, const TRect& R, TColor Color, int Tolerance = 6) {
    int n = 0;
    for (int y = std::max(0, R.Top); y < std::min(Bitmap.Height(), R.Bottom); ++y)
        for (int x = std::max(0, R.Left); x < std::min(Bitmap.Width(), R.Right); ++x)
            n += Near(Bitmap.Pixel(x, y), Color, Tolerance);
    return n;
}

// A profile chart as the results window sets it up: stens 0 to 10 on the
// left, a bar a scale.
struct TProfile {
    TChart Chart{nullptr};
    TBarSeries* Bars = new TBarSeries(&Chart);
    TProfile() {
        Chart.Legend().Visible = false;
        Chart.Title().Visible = false;
        Chart.LeftAxis().SetMinMax(0, 10);
        Chart.LeftAxis().Increment = 1;
        Chart.BottomAxis().LabelsAngle = 90;
        Chart.BottomAxis().LabelsMultiLine = true;
        Chart.BottomAxis().LabelsSize = 120;
        Bars->SetParentChart(&Chart);
        Bars->SetTitle("Обследуемый"_cp);
        Bars->SetShowInLegend(false);
        Bars->SetBarWidthPercent(50);
    }
};
} // namespace

TEST(ChartTest, SeriesKeepTheirPointsLabelsAndColours) {
    TChart chart(nullptr);
    auto* bars = new TBarSeries(&chart);
    bars->SetParentChart(&chart);
    bars->AddXY(0, 3, "Scale\r\none", Low);
    bars->Add(6, "Two", Middle);
    bars->Add(9.5);
    ASSERT_EQ(bars->Count(), 3);
    EXPECT_EQ(bars->XValue(1), 1.0) << "a point added without X takes the next place";
    EXPECT_EQ(bars->YValue(2), 9.5);
    EXPECT_EQ(bars->Label(0), "Scale\r\none");
    EXPECT_EQ(bars->ValueColor(0), Low);
    EXPECT_EQ(bars->ValueColor(2), bars->Color()) << "a point without a colour takes its series'";
    EXPECT_EQ(bars->Color(), TChart::AutoSeriesColor(0));
    bars->Clear();
    EXPECT_EQ(bars->Count(), 0);
    EXPECT_THROW(bars->Points(0), EListError);

    // Lines of a window, owned by it: each its own colour, and gone from
    // the chart when freed.
    TComponent owner(nullptr);
    std::vector<TLineSeries*> lines;
    for (int i = 0; i < 8; ++i) {
        lines.push_back(new TLineSeries(&owner));
        lines.back()->SetParentChart(&chart);
    }
    EXPECT_EQ(chart.SeriesCount(), 9);
    for (int i = 1; i < 8; ++i)
        EXPECT_NE(lines[std::size_t(i)]->Color(), lines[std::size_t(i - 1)]->Color()) << i;
    delete lines[0];
    EXPECT_EQ(chart.SeriesCount(), 8);
    EXPECT_EQ(chart.Series(1), lines[1]);
    {
        TChart brief(nullptr);
        lines[1]->SetParentChart(&brief);
        EXPECT_EQ(brief.SeriesCount(), 1);
    }
    EXPECT_EQ(lines[1]->ParentChart(), nullptr) << "a chart freed lets its series go";
}

TEST(ChartTest, BarsAreDrawnInTheirOwnColoursAtTheirHeights) {
    TProfile p;
    const double stens[] = {3, 6, 9};
    const TColor colors[] = {Low, Middle, High};
    for (int i = 0; i < 3; ++i)
        p.Bars->AddXY(i, stens[i], "Шкала "_cp + IntToStr(i), colors[i]);
    auto picture = p.Chart.CreateBitmap(630, 504);
    ASSERT_EQ(picture->Width(), 630);
    ASSERT_EQ(picture->Height(), 504);
    EXPECT_EQ(picture->Pixel(0, 0), clWhite) << "on a white background";
    EXPECT_EQ(picture->Pixel(629, 503), clWhite);
    TRect bars[3];
    for (int i = 0; i < 3; ++i) {
        bars[i] = Extent(*picture, colors[i]);
        ASSERT_FALSE(bars[i].IsEmpty()) << i;
    }
    // Side by side, left to right, equally wide, standing on one line.
    EXPECT_LT(bars[0].Right, bars[1].Left);
    EXPECT_LT(bars[1].Right, bars[2].Left);
    EXPECT_NEAR(bars[0].Width(), bars[2].Width(), 2);
    EXPECT_NEAR(bars[0].Bottom, bars[2].Bottom, 2);
    // Heights as the values, 3, 6 and 9: three units apart, the first
    // three units high (less its frame).
    const int threeUnits = bars[1].Height() - bars[0].Height();
    EXPECT_GT(threeUnits, 50);
    EXPECT_NEAR(bars[2].Height() - bars[1].Height(), threeUnits, 2);
    EXPECT_NEAR(bars[0].Height(), threeUnits, 3);
    EXPECT_LT(bars[2].Bottom, 504 - 120) << "the texts below keep their room";

    // Shaded bars begin in their colour at the top and darken downwards.
    p.Bars->SetBarStyle(TBarStyle::bsRectGradient);
    auto shaded = p.Chart.CreateBitmap(630, 504);
    const int x = (bars[2].Left + bars[2].Right) / 2;
    EXPECT_TRUE(Near(shaded->Pixel(x, bars[2].Top + 2), High, 12));
    EXPECT_LT(GetRValue(shaded->Pixel(x, bars[2].Bottom - 3)), GetRValue(High) - 30);
}

TEST(ChartTest, TheValueAxisTextsTakeTheirSetWidthAndTheTicksTheirLength) {
    struct TCase {
        int Width, Tick;
    } cases[] = {{18, 2}, {40, 2}, {18, 6}};
    std::vector<int> plotLeft;
    for (const TCase& c : cases) {
        TProfile p;
        p.Bars->AddXY(0, 5, "A", Middle);
        p.Chart.BackWall().Color = clAqua;
        p.Chart.LeftAxis().LabelsWidth = c.Width;
        p.Chart.LeftAxis().TickLength = c.Tick;
        auto picture = p.Chart.CreateBitmap(400, 400);
        TRect wall = Extent(*picture, clAqua);
        ASSERT_FALSE(wall.IsEmpty());
        plotLeft.push_back(wall.Left);
        // A tick at every sten: dark pixels just left of the axis line.
        const int y = (wall.Top + wall.Bottom) / 2;
        int dark = 0;
        for (int x = wall.Left - 1 - c.Tick; x < wall.Left - 1; ++x)
            for (int dy = -(wall.Height() / 20); dy <= wall.Height() / 20; ++dy)
                dark += GetRValue(picture->Pixel(x, y + dy)) < 100;
        EXPECT_GE(dark, c.Tick) << c.Width << "/" << c.Tick;
        // The texts lie inside their width.
        EXPECT_GT(CountNear(*picture,
                            {wall.Left - 1 - c.Tick - c.Width, wall.Top - 8, wall.Left - 1 - c.Tick,
                             wall.Bottom + 8},
                            clBlack, 60),
                  10);
    }
    EXPECT_EQ(plotLeft[1] - plotLeft[0], 22);
    EXPECT_EQ(plotLeft[2] - plotLeft[0], 4);
}

TEST(ChartTest, TheLegendsFrameIsLoweredOrRaisedWithAShadowWhenAsked) {
    auto legendPicture = [](bool Lowered, bool Shadow) {
        TProfile p;
        p.Chart.Legend().Visible = true;
        p.Chart.Legend().Alignment = TLegendAlignment::laBottom;
        p.Chart.Legend().BevelLowered = Lowered;
        p.Chart.Legend().Shadow = Shadow;
        p.Bars->SetShowInLegend(true);
        p.Bars->AddXY(0, 5, "A", Middle);
        return p.Chart.CreateBitmap(400, 400);
    };
    auto plain = legendPicture(true, false);
    auto shadowed = legendPicture(true, true);
    auto raised = legendPicture(false, false);
    // The legend stands in the bottom quarter, below the axis texts.
    const TRect bottom{0, 330, 400, 400};
    // The shadow: a grey band below and right of the frame.
    EXPECT_GT(CountNear(*shadowed, bottom, RGB(128, 128, 128), 2),
              CountNear(*plain, bottom, RGB(128, 128, 128), 2) + 20);
    // Lowered and raised frames differ, and only in the legend.
    int differ = 0, differAbove = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            (y >= 330 ? differ : differAbove) += raised->Pixel(x, y) != plain->Pixel(x, y);
    EXPECT_GT(differ, 20);
    EXPECT_EQ(differAbove, 0);
}

TEST(ChartTest, MarksStandAboveTheBars) {
    TProfile p;
    p.Bars->AddXY(0, 4, "A", Low);
    p.Bars->AddXY(1, 8, "B", High);
    auto plain = p.Chart.CreateBitmap(400, 400);
    TRect bar = Extent(*plain, High);
    ASSERT_FALSE(bar.IsEmpty());
    TSeriesMarks& marks = p.Bars->Marks();
    marks.Visible = true;
    marks.BackColor = 0xCCFFFF;
    marks.Transparency = 24;
    marks.ArrowLength = 6;
    auto marked = p.Chart.CreateBitmap(400, 400);
    TRect above{bar.Left - 20, bar.Top - 40, bar.Right + 20, bar.Top};
    // The mark's background lets a quarter of the white through.
    EXPECT_EQ(CountNear(*plain, above, 0xD9FFFF), 0);
    EXPECT_GT(CountNear(*marked, above, 0xD9FFFF), 20);
}

TEST(ChartTest, TheLegendsCheckBoxesSwitchLinesOnAndOff) {
    TForm form(nullptr);
    form.SetBounds(20, 20, 520, 420);
    auto* chart = new TChart(&form);
    chart->SetParent(&form);
    chart->SetBounds(0, 0, 500, 400);
    chart->Legend().Alignment = TLegendAlignment::laBottom;
    chart->Legend().CheckBoxes = true;
    chart->Legend().FontSeriesColor = true;
    chart->Gradient().Visible = true;
    chart->Gradient().EndColor = 0xFFFFF0;
    chart->BackWall().Transparent = true;
    chart->LeftAxis().SetMinMax(0, 10);
    TLineSeries* lines[2];
    for (int i = 0; i < 2; ++i) {
        lines[i] = new TLineSeries(&form);
        lines[i]->SetParentChart(chart);
        lines[i]->SetTitle(i ? "B" : "A");
        lines[i]->LinePen()->SetWidth(2);
        lines[i]->Pointer().Visible = true;
        for (int test = 0; test < 3; ++test)
            lines[i]->Add(2 + 3 * i + test, "0" + IntToStr(test + 1) + ".02.2024");
    }
    form.Show();
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    QApplication::processEvents();
    const TColor second = lines[1]->Color();
    QImage shown = chart->Widget()->grab().toImage();
    auto countShown = [&](const QImage& Image) {
        int n = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += Near(RGB(Image.pixelColor(x, y).red(), Image.pixelColor(x, y).green(),
                              Image.pixelColor(x, y).blue()),
                          second, 10);
        return n;
    };
    EXPECT_GT(countShown(shown), 50) << "the window shows the second line";

    // Its legend entry: a click switches it off, in the window and in the
    // pictures made from the chart.
    int entry = -1;
    TPoint hit;
    for (int y = 300; y < 400 && entry < 0; ++y)
        for (int x = 0; x < 500 && entry < 0; ++x)
            if (chart->LegendSeriesAt(x, y) == 1) entry = 1, hit = {x + 2, y + 2};
    ASSERT_EQ(entry, 1);
    QTest::mouseClick(chart->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(hit.X, hit.Y));
    QApplication::processEvents();
    EXPECT_FALSE(lines[1]->Active());
    EXPECT_LT(countShown(chart->Widget()->grab().toImage()), 5);
    auto picture = chart->CreateBitmap(500, 400);
    EXPECT_EQ(CountNear(*picture, {0, 0, 500, 300}, second), 0);
    EXPECT_GT(CountNear(*picture, {0, 0, 500, 300}, lines[0]->Color()), 50);
    QTest::mouseClick(chart->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(hit.X, hit.Y));
    EXPECT_TRUE(lines[1]->Active());
}

// The bottom axis's grid: lines through the places, or, centred, on the
// borders between them; read across the wall between two value lines.
TEST(ChartTest, TheBottomGridRunsThroughThePlacesOrBetweenThem) {
    for (bool centred : {false, true}) {
        SCOPED_TRACE(centred ? "centred" : "through the places");
        TProfile p;
        for (int k = 0; k < 4; ++k)
            p.Bars->AddXY(k, 0, "");
        p.Chart.BackWall().Color = clAqua;
        p.Chart.BottomAxis().GridCentered = centred;
        auto picture = p.Chart.CreateBitmap(400, 400);
        const TRect wall = Extent(*picture, clAqua);
        ASSERT_FALSE(wall.IsEmpty());
        const int y = wall.Top + wall.Height() * 11 / 20;
        std::vector<int> lines;
        for (int x = wall.Left + 2; x < wall.Right - 2; ++x)
            if (picture->Pixel(x, y) != clAqua && (lines.empty() || x > lines.back() + 1)) lines.push_back(x);
        const double place = wall.Width() / 4.0;
        std::vector<double> expected;
        for (int k = 0; k < 4; ++k)
            if (!centred || k > 0) expected.push_back(wall.Left + (centred ? k : k + 0.5) * place);
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i], expected[i], 2) << i;
    }
}

// Texts that would crowd their neighbour are left out when a separation is
// set; with room, or without a separation, every place has its text.
TEST(ChartTest, BottomTextsTooCloseToTheLastOneDrawnAreLeftOut) {
    struct TCase {
        const char* Name;
        int Places, Separation;
        bool Thinned;
    } cases[] = {
        {"room for all", 4, 1, false},
        {"crowded, a separation", 40, 1, true},
        {"crowded, no separation", 40, -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProfile p;
        for (int k = 0; k < c.Places; ++k)
            p.Bars->AddXY(k, 0, "HHHH");
        // Large enough that texts at every place would run into each other.
        p.Chart.BottomAxis().LabelsFont()->SetSize(14);
        p.Chart.BackWall().Color = clAqua;
        p.Chart.BottomAxis().LabelsSeparation = c.Separation;
        auto picture = p.Chart.CreateBitmap(400, 400);
        const TRect wall = Extent(*picture, clAqua);
        ASSERT_FALSE(wall.IsEmpty());
        // Runs of columns with ink below the plot: one a text, unless texts
        // overlap.
        std::vector<std::pair<int, int>> runs;
        for (int x = wall.Left; x < wall.Right; ++x) {
            bool ink = false;
            for (int yy = wall.Bottom + 3; yy < 400 && !ink; ++yy)
                ink = GetRValue(picture->Pixel(x, yy)) < 100;
            if (!ink) continue;
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.emplace_back(x, x);
        }
        TBitmap measure;
        measure.Canvas()->SetFont(p.Chart.BottomAxis().LabelsFont());
        const int lineHeight = measure.Canvas()->TextHeight("H");
        if (c.Thinned) {
            EXPECT_GT(int(runs.size()), 1);
            EXPECT_LT(int(runs.size()), c.Places);
            for (const auto& r : runs)
                EXPECT_LE(r.second - r.first + 1, lineHeight) << "no two texts overlap";
        } else if (c.Places == 4) {
            EXPECT_EQ(int(runs.size()), 4);
        } else {
            EXPECT_LT(int(runs.size()), 3) << "every text drawn, into one another";
        }
    }
}

// Minor ticks of the bottom axis hang below it between the places, as long
// as asked; read at a quarter and three quarters of the way between two.
TEST(ChartTest, TheBottomAxisMinorTicksHangBetweenThePlaces) {
    struct TCase {
        int Count, Length;
    } cases[] = {{0, 4}, {3, 4}, {3, 8}};
    std::vector<int> ink;
    for (const TCase& c : cases) {
        TProfile p;
        for (int k = 0; k < 2; ++k)
            p.Bars->AddXY(k, 0, "");
        p.Chart.BackWall().Color = clAqua;
        p.Chart.BottomAxis().MinorTickCount = c.Count;
        p.Chart.BottomAxis().MinorTickLength = c.Length;
        auto picture = p.Chart.CreateBitmap(400, 400);
        const TRect wall = Extent(*picture, clAqua);
        ASSERT_FALSE(wall.IsEmpty());
        const double place = wall.Width() / 2.0;
        int dark = 0;
        for (double at : {0.75, 1.25}) {
            const int x = int(wall.Left + at * place);
            // Below the axis line.
            for (int y = wall.Bottom + 2; y < wall.Bottom + 16; ++y)
                for (int dx = -1; dx <= 1; ++dx)
                    dark += !Near(picture->Pixel(x + dx, y), clWhite, 20);
        }
        ink.push_back(dark);
    }
    EXPECT_EQ(ink[0], 0) << "no minor ticks by default";
    EXPECT_GE(ink[1], 2 * 2);
    EXPECT_GE(ink[2], ink[1] + 2 * 3) << "longer ticks";
}

// The bottom axis's offsets keep room inside the wall before the first and
// after the last place: the wall stays as wide, the points move inwards.
TEST(ChartTest, TheBottomAxisOffsetsKeepRoomBesideThePoints) {
    struct TCase {
        int Before, After;
    } cases[] = {{0, 0}, {30, 30}, {50, 10}};
    int wallWidth = -1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Before) + "/" + std::to_string(c.After));
        TChart chart(nullptr);
        chart.Legend().Visible = false;
        chart.BackWall().Color = clAqua;
        chart.LeftAxis().SetMinMax(0, 10);
        chart.LeftAxis().LabelsWidth = 18;
        chart.BottomAxis().MinimumOffset = c.Before;
        chart.BottomAxis().MaximumOffset = c.After;
        auto* line = new TLineSeries(&chart);
        line->SetParentChart(&chart);
        line->SetSeriesColor(clRed);
        line->LinePen()->SetWidth(3);
        for (int k = 0; k < 3; ++k)
            line->AddXY(k, 5);
        auto picture = chart.CreateBitmap(400, 300);
        const TRect wall = Extent(*picture, clAqua), drawn = Extent(*picture, clRed);
        ASSERT_FALSE(wall.IsEmpty());
        ASSERT_FALSE(drawn.IsEmpty());
        if (wallWidth < 0) wallWidth = wall.Width();
        EXPECT_NEAR(wall.Width(), wallWidth, 1) << "the wall keeps its width";
        const double place = (wall.Width() - c.Before - c.After) / 3.0;
        EXPECT_NEAR(drawn.Left, wall.Left + c.Before + place / 2, 3);
        EXPECT_NEAR(drawn.Right, wall.Right - c.After - place / 2, 3);
    }
}

// Without a set width for its texts, the value axis stands at the wall's
// edge also when the bottom axis keeps room before the first place, not
// beside the first point; its texts lie left of it.
TEST(ChartTest, TheValueAxisStandsAtTheWallsEdgeBesideTheBottomOffsets) {
    for (int before : {0, 40}) {
        SCOPED_TRACE(before);
        TChart chart(nullptr);
        chart.Legend().Visible = false;
        chart.BackWall().Color = clAqua;
        chart.BottomAxis().MinimumOffset = before;
        auto* line = new TLineSeries(&chart);
        line->SetParentChart(&chart);
        line->SetSeriesColor(clRed);
        for (int k = 0; k < 3; ++k)
            line->AddXY(k, 5 + k);
        auto picture = chart.CreateBitmap(400, 300);
        const TRect wall = Extent(*picture, clAqua);
        ASSERT_FALSE(wall.IsEmpty());
        // A vertical line: a column not of the wall's colour through most of
        // the wall's height.
        auto vertical = [&](int X) {
            int drawn = 0;
            for (int y = wall.Top + 2; y < wall.Bottom - 2; ++y)
                drawn += !Near(picture->Pixel(X, y), clAqua, 30);
            return drawn > (wall.Height() - 4) * 9 / 10;
        };
        bool atEdge = false;
        for (int x = wall.Left - 3; x <= wall.Left; ++x)
            atEdge = atEdge || vertical(x);
        EXPECT_TRUE(atEdge) << "the axis at the wall's edge";
        for (int x = wall.Left + 2; x <= wall.Left + before + 2; ++x)
            EXPECT_FALSE(vertical(x)) << "a line inside the wall at " << x - wall.Left;
        // The texts, dark, left of the wall.
        EXPECT_GT(
            CountNear(*picture, {wall.Left - 40, wall.Top - 8, wall.Left - 2, wall.Bottom + 8}, clBlack, 90),
            10);
    }
}

TEST(ChartTest, ThePictureSavesAsA24BitBmp) {
    TTempFolder folder;
    TProfile p;
    p.Bars->AddXY(0, 5, "A", Middle);
    auto picture = p.Chart.CreateBitmap(630, 504);
    const std::string file = folder.Path() + "TmpLuvChart.bmp";
    picture->SaveToFile(file);
    std::string bytes = ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8, 24) << "bits a pixel";
    TBitmap back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Width(), 630);
    EXPECT_EQ(Extent(back, Middle), Extent(*picture, Middle));
}
