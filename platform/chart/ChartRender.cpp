// The chart's picture: the panel, the title, the legend and the bottom
// axis's grid drawn here, the axes, value grid and series by Qt Charts, then
// the marks and the bottom axis's ticks and texts over them.
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "platform/canvas/QtCanvasSupport.h"
#include "platform/chart/Chart.h"

namespace {
// Pixels: the padding inside the legend and the marks, and the room left between neighbouring
// parts of the picture.
constexpr int Gap = 4;
constexpr int CheckBoxSize = 10;
constexpr int SymbolWidth = 16;
constexpr int EntrySpacing = 12;
// For QColor::darker, where 100 leaves a colour as it is, so 135 gives the darker shade of a bar's
// border and of its gradient's lower end.
constexpr int DarkerPercent = 135;

// Per cent of transparency turned into Qt's alpha from 0 to 255: 0 gives 255, 25 gives 255 * 75 /
// 100 = 191, 100 gives 0. The clamp keeps percentages outside 0 to 100 within what setAlpha
// accepts.
QColor WithTransparency(TColor Color, int Transparency) {
    QColor c = QtColor(Color);
    c.setAlpha(std::clamp(255 * (100 - Transparency) / 100, 0, 255));
    return c;
}

// The texts of a label, one a line when the axis shows several lines.
std::vector<QString> LabelLines(const AnsiString& Label, bool MultiLine) {
    QString text = QtString(Label);
    // The pair goes first: replaced one by one, "\r\n" would become two breaks and leave an empty
    // line between the texts.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    if (!MultiLine) return {text.replace('\n', ' ')};
    std::vector<QString> lines;
    // An empty text splits into one empty line, so callers get at least one line and reckon a
    // line's height for it.
    for (const QString& line : text.split('\n'))
        lines.push_back(line);
    return lines;
}

struct TLegendEntry {
    // The index in FSeries, not among the entries: series kept out of the legend leave gaps. It
    // finds both the series to draw and its place in LegendBoxes.
    int Series;
    QString Text;
    // The whole entry in pixels: check box if shown, symbol, gaps and title.
    int Width;
};

// Where the values and the places of the points lie in the plot.
struct TPlotMapping {
    // In pixels of the picture, already moved by the chart's position in the scene.
    QRectF Plot;
    double YMin, YMax;
    int Places;
    // A place's centre lies half a place in. With 4 places on a plot 400 wide starting at 0, place
    // 0 lies at 50 and place 3 at 350; fractions are allowed, so -0.5 is the left edge.
    double X(double Place) const { return Plot.left() + (Place + 0.5) * Plot.width() / Places; }
    double Y(double Value) const {
        // Pixels grow downwards, values upwards: with a range of 0 to 10, the bottom at 300 and a
        // height of 200, the value 5 lies at 200. An empty range puts everything on the bottom
        // instead of dividing by zero.
        return YMax > YMin ? Plot.bottom() - (Value - YMin) / (YMax - YMin) * Plot.height() : Plot.bottom();
    }
};
} // namespace

// One drawing of the chart, its steps in the order they run: the panel and
// the title, the legend's room, the places of the points and the room of
// the bottom axis's texts, the axes, grid and series laid out and drawn by
// Qt Charts, then the value texts, marks, bottom texts and legend over them.
class TChart::TRendering {
public:
    // The initializers build on one another: the metrics need their font, LineHeight the metrics,
    // RowHeight the line height. Members are initialized in the order they are declared below, so
    // that order must be kept.
    TRendering(const TChart& Chart, QImage& Image, std::vector<TRect>* LegendBoxes)
        : C(Chart), W(Image.width()), H(Image.height()), LegendBoxes(LegendBoxes), Painter(&Image),
          TextFont(QtFont(Chart.Font())), Metrics(TextFont), LineHeight(Metrics.height()),
          RowHeight(LineHeight + Chart.FLegend.VertSpacing),
          LabelsFont(QtFont(Chart.FBottomAxis.LabelsFont())), LabelsMetrics(LabelsFont) {
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setRenderHint(QPainter::TextAntialiasing);
    }

    // Each placing step cuts its room off Area, so the chart gets what title, legend and bottom
    // texts leave. What must lie behind the series is painted before Scene.render, what must lie
    // over them after it.
    void Run() {
        PaintPanel();
        PlaceTitle();
        PlaceLegend();
        FindPlaces();
        MeasureBottomLabels();
        BuildChart();
        FitPlot();
        // Taken after FitPlot, which may still move the plot and widen the value range. Qt gives
        // the plot area in the chart's own coordinates, so the chart's position is added.
        Map = TPlotMapping{Chart->plotArea().translated(Chart->pos()), YMin, YMax, Places};
        if (C.FBottomAxis.Visible) DrawBottomGrid();
        ExtendIntoOffsets();
        // Source and target are the same rectangle, so a scene unit is a pixel and what Map
        // reckons meets what Qt Charts draws.
        Scene.render(&Painter, QRectF(ChartRect), QRectF(ChartRect));
        if (OwnValueLabels) DrawValueLabels();
        DrawMarks();
        if (C.FBottomAxis.Visible) {
            DrawBottomMinorTicks();
            DrawBottomLabels();
        }
        if (!Rows.empty()) DrawLegend();
    }

private:
    void PaintPanel() {
        if (C.FGradient.Visible) {
            QLinearGradient panel(0, 0, 0, H);
            panel.setColorAt(0, QtColor(C.FGradient.StartColor));
            panel.setColorAt(1, QtColor(C.FGradient.EndColor));
            Painter.fillRect(0, 0, W, H, panel);
        } else {
            Painter.fillRect(0, 0, W, H, QtColor(C.Color()));
        }
        // Multiplied before dividing, as whole numbers would otherwise lose the percentage. A
        // QRect's right edge is its last pixel, hence the 1 taken off below: with W = 400 and
        // margins of 3, the area runs from 12 to 387 and is 376 wide.
        Area = QRect(W * C.MarginLeft / 100, H * C.MarginTop / 100, 0, 0);
        Area.setRight(W - 1 - W * C.MarginRight / 100);
        Area.setBottom(H - 1 - H * C.MarginBottom / 100);
    }

    void PlaceTitle() {
        Painter.setFont(TextFont);
        if (!C.FTitle.Visible || C.FTitle.Text.empty()) return;
        Painter.setPen(QtColor(C.Font()->Color()));
        Painter.drawText(QRect(Area.left(), Area.top(), Area.width(), LineHeight), Qt::AlignCenter,
                         QtString(C.FTitle.Text));
        Area.setTop(Area.top() + LineHeight + Gap);
    }

    // The legend's entries, in rows at the bottom or in a column at the
    // right; the area gives up their room.
    void PlaceLegend() {
        // Inactive series get entries as well; otherwise a series switched off by its check box
        // could not be switched on again there.
        std::vector<TLegendEntry> entries;
        if (C.FLegend.Visible)
            for (std::size_t i = 0; i < C.FSeries.size(); ++i)
                if (C.FSeries[i]->ShowInLegend()) {
                    QString text = QtString(C.FSeries[i]->Title());
                    int width = (C.FLegend.CheckBoxes ? CheckBoxSize + Gap : 0) + SymbolWidth + Gap +
                                Metrics.horizontalAdvance(text);
                    entries.push_back({int(i), text, width});
                }
        // Rows stays empty then, which tells Run to draw no legend, and Area keeps its full size.
        if (entries.empty()) return;
        if (C.FLegend.Alignment == TLegendAlignment::laBottom)
            PlaceLegendRows(entries);
        else
            PlaceLegendColumn(entries);
    }

    void PlaceLegendRows(const std::vector<TLegendEntry>& Entries) {
        int used = 0;
        for (const TLegendEntry& e : Entries) {
            // A row is opened for the first entry and whenever the next one no longer fits. An
            // entry wider than the area still gets a row of its own.
            if (Rows.empty() || (used + e.Width > Area.width() - 2 * Gap && !Rows.back().empty())) {
                // The entries left over are dropped: they are not drawn, and their rectangles in
                // LegendBoxes stay empty.
                if (C.FLegend.MaxNumRows > 0 && int(Rows.size()) == C.FLegend.MaxNumRows) break;
                Rows.emplace_back();
                used = 0;
            }
            Rows.back().push_back(e);
            // The spacing is counted in advance for the next entry. With 200 pixels of room and
            // entries of 90, the second ends at 102 + 90 = 192 and fits; the third would end at
            // 204 + 90 = 294 and starts a new row.
            used += e.Width + EntrySpacing;
        }
        int widest = 0;
        for (auto& row : Rows) {
            // One spacing less than there are entries: two entries of 90 give -12 + 102 + 102 =
            // 192, the width the row really takes when drawn.
            int width = -EntrySpacing;
            for (auto& e : row)
                width += e.Width + EntrySpacing;
            widest = std::max(widest, width);
        }
        int height = int(Rows.size()) * RowHeight + Gap;
        // Centred at the bottom of the area by its widest row, with Gap as padding on both sides.
        Legend = QRect(Area.left() + (Area.width() - widest) / 2 - Gap, Area.bottom() - height,
                       widest + 2 * Gap, height);
        Area.setBottom(Legend.top() - Gap);
    }

    void PlaceLegendColumn(const std::vector<TLegendEntry>& Entries) {
        int widest = 0;
        for (const TLegendEntry& e : Entries) {
            // One entry a row, so DrawLegend can treat both alignments alike. MaxNumRows is not
            // applied to a column.
            Rows.push_back({e});
            widest = std::max(widest, e.Width);
        }
        Legend = QRect(Area.right() - widest - 2 * Gap, Area.top(), widest + 2 * Gap,
                       int(Rows.size()) * RowHeight + Gap);
        Area.setRight(Legend.left() - Gap);
    }

    // The places of the points, the values' range, and the texts the bottom
    // axis shows at the places.
    void FindPlaces() {
        bool anyValue = false;
        for (const TChartSeries* s : C.FSeries) {
            if (!s->Active()) continue;
            for (int i = 0; i < s->Count(); ++i) {
                // The highest rounded X decides: points at 0, 1 and 2 give 3 places, a point at
                // 2.6 rounds to 3 and gives 4. Negative X values add no place, and without points
                // the initial 1 remains.
                Places = std::max(Places, int(std::lround(s->XValue(i))) + 1);
                // The range is made to take in 0 to 1: the values 3 and 7 give 0 to 7, -2 and 5
                // give -2 to 5, 0.2 and 0.5 give 0 to 1. Bars thus keep their zero line on an
                // automatic axis.
                YLow = anyValue ? std::min(YLow, s->YValue(i)) : std::min(0.0, s->YValue(i));
                YHigh = anyValue ? std::max(YHigh, s->YValue(i)) : std::max(1.0, s->YValue(i));
                anyValue = true;
            }
        }
        Labels.assign(static_cast<std::size_t>(Places), AnsiString());
        for (const TChartSeries* s : C.FSeries)
            if (s->Active())
                for (int i = 0; i < s->Count(); ++i) {
                    long place = std::lround(s->XValue(i));
                    // The first text that is not empty wins, in the order of the series; later
                    // series only fill places still without one.
                    if (place >= 0 && place < Places && Labels[std::size_t(place)].empty())
                        Labels[std::size_t(place)] = s->Label(i);
                }
    }

    void MeasureBottomLabels() {
        const TChartAxis& axis = C.FBottomAxis;
        if (axis.Visible) {
            // A set size is taken as it is, even if the texts need more.
            if (axis.LabelsSize > 0) {
                LabelsRoom = axis.LabelsSize;
            } else {
                for (const AnsiString& label : Labels) {
                    std::vector<QString> lines = LabelLines(label, axis.LabelsMultiLine);
                    int across = int(lines.size()) * LabelsMetrics.height();
                    int along = 0;
                    for (const QString& line : lines)
                        along = std::max(along, LabelsMetrics.horizontalAdvance(line));
                    // The deepest text decides. Turned texts need the length of their longest
                    // line, level ones their lines' heights: two lines of 14 pixels need 28 + 4 =
                    // 32.
                    LabelsRoom = std::max(LabelsRoom, (axis.LabelsAngle == 90 ? along : across) + Gap);
                }
            }
        }
        ChartRect = Area;
        // LabelsRoom is still 0 when the bottom axis is hidden, and the chart then reaches down to
        // the area's edge.
        ChartRect.setBottom(Area.bottom() - LabelsRoom);
    }

    // Axes, grid and series.
    void BuildChart() {
        Chart = new QChart;
        // From here on the scene owns the chart and frees it with the rendering.
        Scene.addItem(Chart);
        Chart->legend()->hide();
        Chart->setBackgroundVisible(false);
        Chart->setMargins(QMargins(0, 0, 0, 0));
        Chart->layout()->setContentsMargins(0, 0, 0, 0);
        Chart->setPlotAreaBackgroundVisible(!C.FBackWall.Transparent);
        Chart->setPlotAreaBackgroundBrush(QtColor(C.FBackWall.Color));
        XAxis = new QBarCategoryAxis;
        // The categories are bare numbers because QBarCategoryAxis wants them unique, while the
        // points' texts may repeat or be empty. DrawBottomLabels writes the real texts.
        for (int i = 0; i < Places; ++i)
            XAxis->append(QString::number(i));
        XAxis->setLabelsVisible(false);
        // Its grid is drawn here, through the places or between them.
        XAxis->setGridLineVisible(false);
        XAxis->setVisible(C.FBottomAxis.Visible);
        MakeValueAxis();
        // Both axes must belong to the chart before AddBars and AddLine attach their series to
        // them.
        Chart->addAxis(XAxis, Qt::AlignBottom);
        Chart->addAxis(YAxis, Qt::AlignLeft);
        for (const TChartSeries* s : C.FSeries) {
            if (!s->Active()) continue;
            if (auto* bars = dynamic_cast<const TBarSeries*>(s))
                AddBars(*bars);
            else if (auto* line = dynamic_cast<const TLineSeries*>(s))
                AddLine(*line);
        }
        // Laid out at once, as no event loop runs here to do it later, and FitPlot and Map need
        // the real plot area.
        Chart->setGeometry(QRectF(ChartRect));
        Chart->layout()->activate();
    }

    void MakeValueAxis() {
        const TChartAxis& axis = C.FLeftAxis;
        YAxis = new QValueAxis;
        YMin = axis.Automatic ? YLow : axis.Minimum;
        YMax = axis.Automatic ? YHigh : axis.Maximum;
        // Qt needs a range with some height, so equal or reversed limits give one unit above the
        // lower: 5 to 5 becomes 5 to 6.
        if (YMax <= YMin) YMax = YMin + 1;
        YAxis->setRange(YMin, YMax);
        // Rounds the range to handy tick values, and so only where neither the limits nor the
        // increment were set. It may change both ends, which is why they are read back below.
        if (axis.Automatic && axis.Increment <= 0) YAxis->applyNiceNumbers();
        YMin = YAxis->min();
        YMax = YAxis->max();
        if (axis.Increment > 0) {
            YAxis->setTickType(QValueAxis::TicksDynamic);
            // The ticks count from the lowest value rather than from zero: from 1 with an
            // increment of 2 they fall on 1, 3, 5. DrawValueLabels and ExtendIntoOffsets count in
            // the same way and must stay in step.
            YAxis->setTickAnchor(YMin);
            YAxis->setTickInterval(axis.Increment);
            YAxis->setLabelFormat(axis.Increment == std::floor(axis.Increment) ? "%.0f" : "%.2f");
        }
        YAxis->setMinorTickCount(axis.MinorTickCount);
        // Texts of a set width and ticks of a set length are drawn here.
        OwnValueLabels = axis.Visible && axis.LabelsWidth > 0;
        // Kept before FitPlot widens the range, so that texts drawn here do not run on into the
        // offsets.
        LabelsLow = YMin;
        LabelsHigh = YMax;
        if (OwnValueLabels) {
            // Only the texts and the line go; the axis stays visible for its grid, which Qt Charts
            // still draws.
            YAxis->setLabelsVisible(false);
            YAxis->setLineVisible(false);
        }
        YAxis->setLabelsFont(QtFont(axis.LabelsFont()));
        YAxis->setLabelsColor(QtColor(axis.LabelsFont()->Color()));
        YAxis->setVisible(axis.Visible);
    }

    // One set a bar, so that each bar has its own colour.
    void AddBars(const TBarSeries& Bars) {
        auto* series = new QStackedBarSeries;
        for (int i = 0; i < Bars.Count(); ++i) {
            long place = std::lround(Bars.XValue(i));
            if (place < 0 || place >= Places) continue;
            auto* set = new QBarSet(QString());
            // A stacked set holds a value for each place, and zeros add no height: with 3 places,
            // a point of 5 at place 1 gives 0, 5, 0. Two points of one series at the same place
            // are stacked.
            for (int j = 0; j < Places; ++j)
                set->append(j == place ? Bars.YValue(i) : 0.0);
            QColor color = QtColor(Bars.ValueColor(i));
            if (Bars.BarStyle() == TBarStyle::bsRectGradient) {
                QLinearGradient shade(0, 0, 0, 1);
                // In this mode 0 to 1 spans the bar itself, so the shading runs from top to bottom
                // whatever the bar's height.
                shade.setCoordinateMode(QGradient::ObjectMode);
                shade.setColorAt(0, color);
                shade.setColorAt(1, color.darker(DarkerPercent));
                set->setBrush(shade);
            } else {
                set->setBrush(color);
            }
            set->setPen(QPen(color.darker(DarkerPercent), 1));
            series->append(set);
        }
        // Qt takes the width as a fraction of a category: 70 per cent becomes 0.7.
        series->setBarWidth(Bars.BarWidthPercent() / 100.0);
        Chart->addSeries(series);
        series->attachAxis(XAxis);
        series->attachAxis(YAxis);
    }

    void AddLine(const TLineSeries& Line) {
        auto* series = new QLineSeries;
        // A bar category axis has its categories at 0, 1, 2 and so on, so X serves as the position
        // directly. Unlike a bar's, it is not rounded, and a point at 1.5 lies between two places.
        for (int i = 0; i < Line.Count(); ++i)
            series->append(Line.XValue(i), Line.YValue(i));
        series->setPen(QPen(QtColor(Line.Color()), std::max(1, Line.LinePen()->Width())));
        if (Line.Pointer().Visible) {
            series->setPointsVisible(true);
            // The sizes are taken as reaching out from the centre, and the larger one counts for
            // both directions: 4 and 4 give a marker of 2 * 4 + 1 = 9 pixels.
            series->setMarkerSize(2 * std::max(Line.Pointer().HorizSize, Line.Pointer().VertSize) + 1);
        }
        Chart->addSeries(series);
        series->attachAxis(XAxis);
        series->attachAxis(YAxis);
    }

    // The plot makes room for value texts drawn here and for the offsets.
    void FitPlot() {
        const TChartAxis& axis = C.FLeftAxis;
        if (OwnValueLabels) {
            QRectF plot = Chart->plotArea();
            // Room for the text, the tick and the axis line: 40 + 4 + 1 = 45 for a width of 40 and
            // ticks of 4. DrawValueLabels goes back by the same amounts, so its texts start at the
            // chart's left edge.
            const double left = axis.LabelsWidth + std::max(axis.TickLength, 0) + 1;
            Chart->setPlotArea(QRectF(left, plot.top(), plot.right() - left, plot.height()));
            Chart->layout()->activate();
        }
        // The offsets keep room beyond the lowest and highest value.
        if (axis.MinimumOffset > 0 || axis.MaximumOffset > 0) {
            // The pixels left for the values themselves. With a height of 220, a range of 0 to 10
            // and a MaximumOffset of 20, 200 pixels carry 10 units, so 20 pixels are worth 1 and
            // the axis ends at 11. Offsets that use up the whole height are ignored.
            double room = Chart->plotArea().height() - axis.MinimumOffset - axis.MaximumOffset;
            if (room > 0) {
                double perPixel = (YMax - YMin) / room;
                YMin -= axis.MinimumOffset * perPixel;
                YMax += axis.MaximumOffset * perPixel;
                YAxis->setRange(YMin, YMax);
                Chart->layout()->activate();
            }
        }
        // Taken after the value offsets and before the bottom axis's, so it covers the room where
        // no series is drawn.
        Wall = Chart->plotArea().translated(Chart->pos());
        // The bottom axis's offsets: room inside the wall before the first
        // place and after the last, where the series are not drawn.
        const TChartAxis& bottom = C.FBottomAxis;
        const int before = std::max(bottom.MinimumOffset, 0), after = std::max(bottom.MaximumOffset, 0);
        // The offsets are dropped when they would leave less than a pixel for a place.
        if ((before > 0 || after > 0) && Wall.width() - before - after >= Places) {
            const QRectF plot = Chart->plotArea();
            Chart->setPlotArea(
                QRectF(plot.left() + before, plot.top(), plot.width() - before - after, plot.height()));
            Chart->layout()->activate();
        }
        if ((OwnValueLabels || C.FBottomAxis.Visible || before > 0 || after > 0) &&
            !C.FBackWall.Transparent) {
            // The plot's own background stays where the plot first lay, and
            // would cover the bottom axis's grid drawn before the series.
            Chart->setPlotAreaBackgroundVisible(false);
            Painter.fillRect(Wall, QtColor(C.FBackWall.Color));
        }
    }

    // The value grid and the bottom axis's line go on through the room the
    // bottom axis's offsets keep beside the series.
    void ExtendIntoOffsets() {
        const QRectF& plot = Map.Plot;
        // Without offsets the wall and the plot are the same, and Qt Charts has drawn or will draw
        // the lines in full.
        if (Wall.left() >= plot.left() && Wall.right() <= plot.right()) return;
        Painter.save();
        Painter.setRenderHint(QPainter::Antialiasing, false);
        auto sides = [&](double y) {
            if (Wall.left() < plot.left()) Painter.drawLine(QPointF(Wall.left(), y), QPointF(plot.left(), y));
            if (Wall.right() > plot.right())
                Painter.drawLine(QPointF(plot.right(), y), QPointF(Wall.right(), y));
        };
        if (YAxis->isGridLineVisible() && YAxis->gridLinePen().style() != Qt::NoPen) {
            Painter.setPen(YAxis->gridLinePen());
            const TChartAxis& axis = C.FLeftAxis;
            // The distance Qt uses: the set increment, or the range divided evenly among its
            // ticks, so 5 ticks over 0 to 10 lie 2.5 apart.
            const double step =
                axis.Increment > 0 ? axis.Increment : (YMax - YMin) / std::max(YAxis->tickCount() - 1, 1);
            const double first = axis.Increment > 0 ? LabelsLow : YMin;
            // The thousandth of a step at both ends absorbs rounding, which could otherwise lose
            // the line at the very edge. Each value comes from k * step, so errors do not add up.
            for (int k = 0; step > 0 && first + k * step <= YMax + step / 1000; ++k)
                if (first + k * step >= YMin - step / 1000) sides(Map.Y(first + k * step));
        }
        if (C.FBottomAxis.Visible) {
            Painter.setPen(XAxis->linePen());
            sides(plot.bottom());
        }
        Painter.restore();
    }

    void DrawValueLabels() {
        const TChartAxis& axis = C.FLeftAxis;
        const QFont valueFont = QtFont(axis.LabelsFont());
        const QFontMetrics valueMetrics(valueFont);
        Painter.setFont(valueFont);
        // The line stands just left of the wall, in the pixel FitPlot kept for it.
        const double axisX = Wall.left() - 1, tick = std::max(axis.TickLength, 0);
        Painter.setPen(QPen(QColor(Qt::black), 1));
        Painter.drawLine(QPointF(axisX, Wall.top()), QPointF(axisX, Wall.bottom()));
        // Without an increment the range is cut into fifths: 0 to 10 gives the texts 0, 2, 4, 6, 8
        // and 10.
        const double step = axis.Increment > 0 ? axis.Increment : (LabelsHigh - LabelsLow) / 5;
        // Decides the decimals of all texts together: a step of 2 writes 4, a step of 2.5 writes
        // 7.50.
        const bool whole = step == std::floor(step);
        for (int k = 0; step > 0 && LabelsLow + k * step <= LabelsHigh + step / 1000; ++k) {
            const double value = LabelsLow + k * step;
            const double y = Map.Y(value);
            Painter.setPen(QPen(QColor(Qt::black), 1));
            if (tick > 0) Painter.drawLine(QPointF(axisX - tick, y), QPointF(axisX, y));
            Painter.setPen(QtColor(axis.LabelsFont()->Color()));
            const int lh = valueMetrics.height();
            Painter.drawText(QRectF(axisX - tick - axis.LabelsWidth, y - lh / 2.0, axis.LabelsWidth, lh),
                             Qt::AlignRight | Qt::AlignVCenter,
                             whole ? QString::number(value, 'f', 0) : QString::number(value, 'f', 2));
        }
    }

    // Behind the series, in the value grid's pen.
    void DrawBottomGrid() {
        const QPen pen = YAxis->gridLinePen();
        if (pen.style() == Qt::NoPen) return;
        Painter.save();
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setPen(pen);
        const QRectF& plot = Map.Plot;
        for (int k = 0; k < Places; ++k) {
            // Centred lines lie on the inner borders between the places.
            if (C.FBottomAxis.GridCentered && k == 0) continue;
            // With 4 places on a plot 400 wide, lines through the places lie at 50, 150, 250 and
            // 350, centred ones at 100, 200 and 300.
            const double x = C.FBottomAxis.GridCentered ? Map.X(k - 0.5) : Map.X(k);
            Painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        Painter.restore();
    }

    // Evenly between the ticks of two neighbouring places, down from the axis.
    void DrawBottomMinorTicks() {
        const TChartAxis& axis = C.FBottomAxis;
        if (axis.MinorTickCount <= 0 || axis.MinorTickLength <= 0) return;
        Painter.save();
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setPen(QPen(XAxis->linePen().color(), 1));
        const double y = Map.Plot.bottom();
        for (int k = 0; k + 1 < Places; ++k)
            for (int m = 1; m <= axis.MinorTickCount; ++m) {
                // A count of 3 parts the way to the next place into quarters: k + 0.25, k + 0.5
                // and k + 0.75. The outer loop ends one place early, as the last has no neighbour
                // to its right.
                const double x = Map.X(k + double(m) / (axis.MinorTickCount + 1));
                Painter.drawLine(QPointF(x, y), QPointF(x, y + axis.MinorTickLength));
            }
        Painter.restore();
    }

    // The marks above the points.
    void DrawMarks() {
        Painter.setFont(TextFont);
        for (const TChartSeries* s : C.FSeries) {
            const TSeriesMarks& marks = s->Marks();
            if (!s->Active() || !marks.Visible) continue;
            for (int i = 0; i < s->Count(); ++i) {
                QString text = marks.Style == TMarksStyle::smsValue ? QtString(FloatToStr(s->YValue(i)))
                                                                    : QtString(s->Label(i));
                // A value outside a fixed range is marked at the plot's edge, while its text still
                // shows the value itself.
                QPointF top(Map.X(s->XValue(i)), Map.Y(std::clamp(s->YValue(i), YMin, YMax)));
                QPointF end(top.x(), top.y() - marks.ArrowLength);
                Painter.setPen(QPen(QColor(Qt::darkGray), 1));
                Painter.drawLine(top, end);
                int boxWidth = Metrics.horizontalAdvance(text) + 2 * Gap, boxHeight = LineHeight + 2;
                QRectF box(end.x() - boxWidth / 2.0, end.y() - boxHeight, boxWidth, boxHeight);
                Painter.fillRect(box, WithTransparency(marks.BackColor, marks.Transparency));
                // The frame takes the arrow's grey pen, so the text's colour may be set only after
                // it.
                Painter.drawRect(box);
                Painter.setPen(QtColor(C.Font()->Color()));
                Painter.drawText(box, Qt::AlignCenter, text);
            }
        }
    }

    // The bottom axis's texts, below their places.
    void DrawBottomLabels() {
        const TChartAxis& axis = C.FBottomAxis;
        Painter.setFont(LabelsFont);
        Painter.setPen(QtColor(axis.LabelsFont()->Color()));
        const int lh = LabelsMetrics.height();
        // The right edge of the last text drawn, along the axis.
        double lastRight = -1e9;
        for (int k = 0; k < Places; ++k) {
            std::vector<QString> lines = LabelLines(Labels[std::size_t(k)], axis.LabelsMultiLine);
            const double x = Map.X(k), y = Map.Plot.bottom() + Gap;
            if (axis.LabelsSeparation >= 0) {
                double size = 0;
                if (axis.LabelsAngle == 90)
                    size = int(lines.size()) * lh;
                else
                    for (const QString& line : lines)
                        size = std::max<double>(size, LabelsMetrics.horizontalAdvance(line));
                if (size <= 0) continue;
                // For texts 40 wide and a separation of 25, a text at 50 ends at 70 and the next
                // must start at 80 or beyond: one at 80 would start at 60 and is left out, one at
                // 110 starts at 90 and is drawn. A text left out does not move lastRight.
                if (x - size / 2 < lastRight + size * axis.LabelsSeparation / 100.0) continue;
                lastRight = x + size / 2;
            }
            if (axis.LabelsAngle == 90) {
                // Turned to read upwards, ending just below the axis.
                Painter.save();
                Painter.translate(x, y);
                // After the turn, x runs up the picture and y to the right. The box from
                // -LabelsRoom to just short of 0 therefore hangs below the axis, and aligning
                // right brings the text's end up to it.
                Painter.rotate(-90);
                // Centres the lines on the place: two lines of 14 pixels start at -14 and 0.
                double across = -int(lines.size()) * lh / 2.0;
                for (const QString& line : lines) {
                    Painter.drawText(QRectF(-LabelsRoom, across, LabelsRoom - Gap / 2.0, lh),
                                     Qt::AlignRight | Qt::AlignVCenter, line);
                    across += lh;
                }
                Painter.restore();
            } else {
                double down = y;
                // A level text is centred in the width of one place.
                const double room = Map.Plot.width() / Places;
                for (const QString& line : lines) {
                    Painter.drawText(QRectF(x - room / 2, down, room, lh), Qt::AlignHCenter | Qt::AlignTop,
                                     line);
                    down += lh;
                }
            }
        }
    }

    // The legend last, over everything.
    void DrawLegend() {
        const TChartLegend& legend = C.FLegend;
        Painter.setFont(TextFont);
        // Before the legend's own ground, which then covers all but the shifted edge; a
        // transparent legend lets the shadow show through.
        if (legend.Shadow) Painter.fillRect(Legend.translated(3, 3), QColor(Qt::darkGray));
        Painter.fillRect(Legend, WithTransparency(legend.Color, legend.Transparency));
        // The bevel: dark above and left when lowered, below and right when raised.
        const QColor dark(Qt::gray), light(Qt::white);
        for (int i = 0; i < legend.BevelWidth; ++i) {
            // Each round draws one pixel further in, so BevelWidth frames lie inside one another.
            const QRect edge = Legend.adjusted(i, i, -i, -i);
            Painter.setPen(legend.BevelLowered ? dark : light);
            Painter.drawLine(edge.topLeft(), edge.topRight());
            Painter.drawLine(edge.topLeft(), edge.bottomLeft());
            Painter.setPen(legend.BevelLowered ? light : dark);
            Painter.drawLine(edge.bottomLeft(), edge.bottomRight());
            Painter.drawLine(edge.topRight(), edge.bottomRight());
        }
        int y = Legend.top() + Gap / 2;
        for (const auto& row : Rows) {
            int x = Legend.left() + Gap;
            for (const TLegendEntry& e : row) {
                DrawLegendEntry(e, x, y);
                // The same step as in PlaceLegendRows, so the row ends where it was measured to
                // end.
                x += e.Width + EntrySpacing;
            }
            y += RowHeight;
        }
    }

    // The check box, the series' symbol and its title.
    void DrawLegendEntry(const TLegendEntry& E, int X, int Y) {
        const TChartSeries* s = C.FSeries[std::size_t(E.Series)];
        const QColor color = QtColor(s->Color());
        const int middle = Y + LineHeight / 2;
        int left = X;
        if (C.FLegend.CheckBoxes) {
            QRect box(left, middle - CheckBoxSize / 2, CheckBoxSize, CheckBoxSize);
            Painter.fillRect(box, Qt::white);
            Painter.setPen(QColor(Qt::darkGray));
            Painter.drawRect(box);
            if (s->Active()) {
                Painter.setPen(QPen(QColor(Qt::black), 2));
                Painter.drawPolyline(
                    QPolygon({QPoint(box.left() + 2, middle), QPoint(box.left() + 4, box.bottom() - 2),
                              QPoint(box.right() - 2, box.top() + 2)}));
            }
            left += CheckBoxSize + Gap;
        }
        if (dynamic_cast<const TLineSeries*>(s)) {
            Painter.setPen(QPen(color, 2));
            Painter.drawLine(left, middle, left + SymbolWidth, middle);
            Painter.setBrush(color);
            Painter.drawEllipse(QPointF(left + SymbolWidth / 2.0, middle), 2.5, 2.5);
            // The next entry's check box is framed with drawRect, which would fill it with a brush
            // left set.
            Painter.setBrush(Qt::NoBrush);
        } else {
            Painter.fillRect(QRect(left + 2, middle - 5, SymbolWidth - 4, 10), color);
        }
        left += SymbolWidth + Gap;
        Painter.setPen(C.FLegend.FontSeriesColor ? color : QtColor(C.Font()->Color()));
        Painter.drawText(QRect(left, Y, E.Width, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, E.Text);
        // The whole entry, with its box, symbol and title, in pixels of the picture. Callers that
        // need no entries pass nullptr.
        if (LegendBoxes) (*LegendBoxes)[std::size_t(E.Series)] = Bounds(X, Y, E.Width, LineHeight);
    }

    const TChart& C;
    const int W, H;
    std::vector<TRect>* LegendBoxes;
    QPainter Painter;
    const QFont TextFont;
    const QFontMetrics Metrics;
    const int LineHeight;
    const int RowHeight;
    const QFont LabelsFont;
    const QFontMetrics LabelsMetrics;
    // What is left of the picture for the next part.
    QRect Area;
    std::vector<std::vector<TLegendEntry>> Rows;
    QRect Legend;
    // At least 1, as Map.X divides by it.
    int Places = 1;
    // The range shown when no active series has a point.
    double YLow = 0, YHigh = 1;
    std::vector<AnsiString> Labels;
    int LabelsRoom = 0;
    QRect ChartRect;
    // The back wall: the plot before the bottom axis's offsets narrow it.
    QRectF Wall;
    // The scene owns the chart, the chart its axes and series.
    QGraphicsScene Scene;
    QChart* Chart = nullptr;
    QBarCategoryAxis* XAxis = nullptr;
    QValueAxis* YAxis = nullptr;
    double YMin = 0, YMax = 1;
    bool OwnValueLabels = false;
    // The value texts' range, before the offsets widen the axis.
    double LabelsLow = 0, LabelsHigh = 1;
    // Holds zeros until Run fills it after FitPlot; its X must not be used earlier, with no places
    // to divide by.
    TPlotMapping Map{};
};

void TChart::Render(TBitmap& Bitmap, std::vector<TRect>* LegendBoxes) const {
    // Qt's fonts and graphics scene need the application object, even when the picture goes to a
    // file.
    EnsureGuiApplication();
    auto* image = static_cast<QImage*>(Bitmap.Image());
    image->fill(Qt::white);
    // Sized before the early return and before drawing: DrawLegendEntry writes by series index,
    // and entries of an earlier drawing must not remain.
    if (LegendBoxes) LegendBoxes->assign(FSeries.size(), TRect());
    // A painter cannot work on an empty image.
    if (image->width() <= 0 || image->height() <= 0) return;
    // The temporary ends with this statement, and its painter with it, so the image is free for
    // others to use once Render returns.
    TRendering(*this, *image, LegendBoxes).Run();
}
