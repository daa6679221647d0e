// Drawing lines: the drawing-item list with its pending-deletion gap and
// its blocks, the text of a piece, and the wavy underline of a misspelled word.
#include <gtest/gtest.h>

#include <random>

#include "platform/testing/TestCanvases.h"
#include "richtext/engine/RVTestData.h"
#include "richtext/engine/lines/DLines.h"
#include "richtext/engine/lines/RVWordPaint.h"

namespace {

// A list of Count drawing items whose ItemNo are 0, 1, 2 ...
void Fill(TRVDrawLines& Lines, int Count) {
    for (int i = 0; i < Count; ++i)
        Lines.Add(std::make_unique<TRVDrawLineInfo>(0, 0, 0, 0, i, false));
}

// A slot of the gap holds a null pointer and is given as -1, a number Fill does not hand out, so
// pending slots show up in the comparison.
std::vector<int> ItemNos(const TRVDrawLines& Lines) {
    std::vector<int> out;
    for (int i = 0; i < Lines.Count(); ++i)
        out.push_back(Lines[i] ? Lines[i]->ItemNo : -1);
    return out;
}

TEST(RVDrawLinesTest, TheGapIsFilledBeforeTheListGrows) {
    struct Case {
        const char* Name;
        int First, Last;
        std::vector<int> Inserted;
        std::vector<int> Slots; // -1: a slot of the gap
        std::vector<int> After;
    } cases[] = {
        {"fewer new items than freed",
         5,
         7,
         {50, 60},
         {0, 1, 2, 3, 4, 50, 60, -1, 8, 9},
         {0, 1, 2, 3, 4, 50, 60, 8, 9}},
        {"more new items than freed",
         5,
         6,
         {50, 60, 70},
         {0, 1, 2, 3, 4, 50, 60, 70, 7, 8, 9},
         {0, 1, 2, 3, 4, 50, 60, 70, 7, 8, 9}},
        {"as many", 0, 1, {50, 60}, {50, 60, 2, 3, 4, 5, 6, 7, 8, 9}, {50, 60, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        TRVDrawLines lines;
        EXPECT_EQ(lines.PendingDeleteStart, -1);
        Fill(lines, 10);
        // In the first case slots 5 to 7 are freed, 50 and 60 fill slots 5 and 6, and slot 7 stays
        // empty until the deletion is applied, which leaves nine items. In the second two slots
        // are freed for three items, so the third pushes 7, 8 and 9 along and the list grows to
        // eleven.
        lines.MarkForDeletion(c.First, c.Last);
        EXPECT_EQ(lines.PendingDeleteCount, c.Last - c.First + 1) << c.Name;
        int at = c.First;
        for (int itemNo : c.Inserted)
            lines.Insert(at++, std::make_unique<TRVDrawLineInfo>(0, 0, 0, 0, itemNo, false));
        // Compared before the pending deletion is applied, while slots left over from the gap are
        // still counted.
        EXPECT_EQ(ItemNos(lines), c.Slots) << c.Name;
        lines.ApplyPendingDeletion();
        EXPECT_EQ(lines.PendingDeleteCount, 0);
        EXPECT_EQ(ItemNos(lines), c.After) << c.Name;
    }
}

TEST(RVDrawLinesTest, DeletingBesideTheGapWidensIt) {
    TRVDrawLines lines;
    Fill(lines, 6);
    lines.MarkForDeletion(3, 4);
    lines.Delete(2); // just before the gap: joins it
    EXPECT_EQ(lines.PendingDeleteStart, 2);
    EXPECT_EQ(lines.PendingDeleteCount, 3);
    lines.Delete(0); // elsewhere: an ordinary delete that moves the gap along
    EXPECT_EQ(lines.PendingDeleteStart, 1);
    // The slots now hold item 1, three pending ones and item 5; applying the deletion closes the
    // gap between the two.
    lines.ApplyPendingDeletion();
    EXPECT_EQ(ItemNos(lines), (std::vector<int>{1, 5}));
    try {
        // Two items are left, so 2 is the first index out of range. FAIL is reached only if
        // GetItem returns instead of throwing.
        lines.GetItem(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
}

// Long lists span many blocks: random inserts, deletes, gaps and shifts
// must leave what a plain array would hold, also across block edges and
// for items added after a shift.
TEST(RVDrawLinesTest, ALongListActsAsOneArray) {
    struct TSlot {
        int ItemNo, Top;
    };
    // The seed is fixed, so a failing step comes up again on the next run.
    std::mt19937 rng(20261212);
    // Gives 0 to N - 1. An N of 0 or less is raised to 1, which avoids a division by zero and
    // yields 0.
    auto below = [&](int N) { return int(rng() % unsigned(std::max(N, 1))); };
    TRVDrawLines lines;
    std::vector<TSlot> model;
    int next = 0;
    auto make = [&](TSlot S) { return std::make_unique<TRVDrawLineInfo>(0, S.Top, 0, 0, S.ItemNo, false); };
    for (int i = 0; i < 3000; ++i) {
        lines.Add(make({next, i}));
        model.push_back({next++, i});
    }
    // The counts are compared first, so that no index runs past the model, and a null slot ends
    // the check before it is dereferenced. A failed ASSERT leaves only this lambda, not the loop
    // of steps.
    auto agree = [&](int Step) {
        ASSERT_EQ(lines.Count(), int(model.size())) << Step;
        for (int i = 0; i < lines.Count(); ++i) {
            ASSERT_NE(lines[i], nullptr) << Step << " at " << i;
            ASSERT_EQ(lines[i]->ItemNo, model[std::size_t(i)].ItemNo) << Step << " at " << i;
            ASSERT_EQ(lines[i]->Top, model[std::size_t(i)].Top) << Step << " at " << i;
        }
    };
    for (int step = 0; step < 400; ++step) {
        int count = int(model.size());
        switch (rng() % 5) {
        case 0: { // a burst of inserts, as a paragraph that grows
            int at = below(count + 1);
            // Between 1 and 1200 items go in at the same index, so each pushes the earlier ones
            // down and the burst ends up in reverse order. An index equal to the count appends.
            for (int k = below(1200); k >= 0; --k) {
                lines.Insert(at, make({next, -next}));
                model.insert(model.begin() + at, {next, -next});
                ++next;
            }
            break;
        }
        case 1: { // single deletes, a run of them now and then
            int at = below(count);
            // Steps divisible by 7 delete up to 900 items, the others one. The index stays put
            // because the items behind move up into it, and the run stops when it reaches the end.
            for (int k = step % 7 ? 0 : below(900); k >= 0 && at < int(model.size()); --k) {
                lines.Delete(at);
                model.erase(model.begin() + at);
            }
            break;
        }
        case 2: { // a gap refilled with fewer or more items
            // There is always an item to mark here: the list is topped up at the end of any step
            // that leaves fewer than 50.
            int first = below(count), last = std::min(count - 1, first + below(1100));
            lines.MarkForDeletion(first, last);
            // The model drops the marked items at once, while the list keeps their slots until
            // ApplyPendingDeletion; the two are comparable again only after that call.
            model.erase(model.begin() + first, model.begin() + last + 1);
            int at = first;
            for (int k = below(1300); k > 0; --k, ++at) {
                lines.Insert(at, make({next, next}));
                model.insert(model.begin() + at, {next, next});
                ++next;
            }
            lines.ApplyPendingDeletion();
            break;
        }
        case 3: { // everything below moves; a later read sees it
            // Tops move by -20 to 20 and item numbers by -2 to 2, from the chosen item to the end
            // of the list.
            int from = below(count), dy = below(41) - 20, di = below(5) - 2;
            lines.Shift(from, dy, di);
            for (std::size_t i = std::size_t(from); i < model.size(); ++i) {
                model[i].Top += dy;
                model[i].ItemNo += di;
            }
            break;
        }
        default:
            lines.Add(make({next, next}));
            model.push_back({next, next});
            ++next;
            break;
        }
        // Reading the whole list only now and then lets many changes pile up between two checks; a
        // list that has become short is checked before it is refilled.
        if (step % 25 == 0 || model.size() < 50) agree(step);
        if (model.size() < 50)
            for (int i = 0; i < 2000; ++i) {
                lines.Add(make({next, i}));
                model.push_back({next++, i});
            }
    }
    agree(-1);
}

TEST(RVDrawLinesTest, TheTextOfAPieceIsItsItemsCharacters) {
    TTestRVData data;
    data.AddTextItem("abcdefgh", 0, 0);
    data.AddRawUnicodeTextTag(WideToRawUnicode(u"\u0436\u0437\u0438"), 0, 0, 0);
    TRVDrawLines lines;
    auto piece = std::make_unique<TRVDrawLineInfo>(0, 0, 40, 14, 0, true);
    // Offsets count from 1, so five characters from the third of "abcdefgh" are "cdefg".
    piece->Offs = 3;
    piece->Length = 5;
    lines.Add(std::move(piece));
    auto wide = std::make_unique<TRVDrawLineInfo>(0, 0, 16, 14, 1, true);
    // Offsets and lengths count characters, not bytes: the two characters from the second are four
    // bytes of the raw Unicode text.
    wide->Offs = 2;
    wide->Length = 2;
    lines.Add(std::move(wide));
    EXPECT_EQ(lines.GetDrawItemText(0, *data.ItemList), "cdefg");
    // The part is counted within the piece, not within the item, and a length past its end is cut:
    // the third character of "cdefg" on gives "efg", though 10 were asked for.
    EXPECT_EQ(lines.GetDrawItemTextPart(0, *data.ItemList, 3, 10), "efg");
    EXPECT_EQ(lines.GetDrawItemText(1, *data.ItemList), WideToRawUnicode(u"\u0437\u0438"));
}

TEST(RVWordPaintTest, TheWavyLineRunsAlongTheBottom) {
    TRVStyle style(nullptr);
    style.LiveSpellingColor = clBlue;
    struct Case {
        // The line zigzags in steps of 2 between the bottom and 2 above it, and its last stroke
        // reaches out to the right edge: a width of 6 gives 10 to 12 and then 12 to 16. A width of
        // 1 gives no line.
        TRect R;
        std::vector<AnsiString> Lines;
    } cases[] = {
        {{10, 0, 13, 20}, {"Line 10,18-13,20 pen=FF0000"}},
        {{10, 0, 16, 20}, {"Line 10,18-12,20 pen=FF0000", "Line 12,20-16,18 pen=FF0000"}},
        {{10, 0, 11, 20}, {}},
    };
    for (const Case& c : cases) {
        TRecordingCanvas canvas;
        // A pen colour other than the spelling colour shows whether the painter puts back what it
        // found.
        canvas.Pen()->SetColor(clGreen);
        TRVWordMisspellPainter painter(1, 3);
        painter.Paint(canvas, c.R, style, nullptr);
        EXPECT_EQ(canvas.Log, c.Lines) << c.R.Right - c.R.Left;
        EXPECT_EQ(canvas.Pen()->Color(), clGreen);
    }
    // Past 1024 points the line is closed at the right edge.
    TRecordingCanvas canvas;
    TRVWordMisspellPainter painter(1, 3);
    painter.Paint(canvas, TRect{0, 0, 5000, 10}, style, nullptr);
    // 1024 points make 1023 strokes: 1022 of 2 pixels each reach 2044, and the last one spans the
    // rest to 5000.
    ASSERT_EQ(canvas.Log.size(), 1023u);
    EXPECT_EQ(canvas.Log.back(), "Line 2044,8-5000,10 pen=FF0000");
}

} // namespace
