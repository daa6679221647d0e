// The header: mouse scripts for resizing, reordering, clicking and fitting,
// hot tracking on the manual clock, the sort settings, and the header stream
// with its round trip and the streams it refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "TreeHarness.h"

namespace {

// The handlers set in the constructor capture this fixture's address, so an instance must stay
// where it was built and not be copied or moved. Member order matters too: View comes first
// because Tree is constructed from it, and Log is destroyed after Tree, so an event raised while
// the tree goes down still finds the vector alive.
struct THeaderFixture {
    TTestView View;
    std::vector<std::string> Log;
    TTestTree Tree{View};

    // Columns 40, 60 and 80 wide, the header visible; three top-level nodes
    // whose longest first-column text is ten characters.
    THeaderFixture() {
        Tree.Header()->SetOptions(Tree.Header()->Options() + TVTHeaderOptions{hoVisible});
        for (int width : {40, 60, 80})
            Tree.Header()->Columns()->Add()->SetWidth(width);
        Tree.SetRootNodeCount(3);
        Tree.TextOf = TextsByPath(Tree, {{"0", "abc"}, {"1", "abcdefghij"}, {"2", "ab"}});
        // The handlers are attached only after the columns have their widths, so building the
        // fixture leaves Log empty and a script's expected log starts with its first event. A
        // click that carries ssDouble gets the suffix "dbl", which tells it from a plain one.
        Tree.OnHeaderClick = [this](TVTHeader*, TColumnIndex c, TMouseButton, TShiftState s, int, int) {
            Log.push_back("click " + std::to_string(c) + (s & ssDouble ? " dbl" : ""));
        };
        Tree.OnHeaderDblClick = [this](TVTHeader*, TColumnIndex c, TMouseButton, TShiftState, int, int) {
            Log.push_back("dblclick " + std::to_string(c));
        };
        Tree.OnHeaderDragged = [this](TVTHeader*, TColumnIndex c, int from) {
            Log.push_back("dragged " + std::to_string(c) + " from " + std::to_string(from));
        };
        Tree.OnHeaderDraggedOut = [this](TVTHeader*, TColumnIndex c, TPoint) {
            Log.push_back("draggedout " + std::to_string(c));
        };
        // Notifications with a negative column index are dropped, so the expected logs list real
        // columns only.
        Tree.OnColumnResize = [this](TVTHeader*, TColumnIndex c) {
            if (c >= 0) Log.push_back("resize " + std::to_string(c));
        };
        Tree.OnHeaderMouseDown = [this](TVTHeader*, TMouseButton, TShiftState, int, int) {
            Log.push_back("down");
        };
        Tree.OnHeaderMouseUp = [this](TVTHeader*, TMouseButton, TShiftState, int, int) {
            Log.push_back("up");
        };
    }

    // One mouse or key event of a script: "down X", "move X", "up X [Y]",
    // "dbl X", "cursor X" or "esc"; Y is -5 (inside the header) unless given.
    void Run(const std::string& Event) {
        std::istringstream in(Event);
        std::string kind;
        // The default y survives because reading x in "down 40" already reaches the end of the
        // stream; the next extraction then fails before it stores anything. "up 150 300" does
        // replace it, with a point far below the header. A trailing word that is not a number
        // would store 0 instead.
        int x = 0, y = -5;
        in >> kind >> x;
        in >> y;
        TVTHeader* header = Tree.Header();
        const TPoint p{x, y};
        // Mouse events go straight to the header's handlers, while "esc" enters through the tree's
        // key handler, as the header gets its cancel from there. A misspelt event word fails the
        // test instead of being skipped.
        if (kind == "down")
            header->HandleMouseDown(TMouseButton::mbLeft, 0, p);
        else if (kind == "move")
            header->HandleMouseMove(0, p);
        else if (kind == "up")
            header->HandleMouseUp(TMouseButton::mbLeft, 0, p, false);
        else if (kind == "dbl")
            header->HandleDblClick(TMouseButton::mbLeft, 0, p);
        else if (kind == "cursor")
            header->HandleSetCursor(p);
        else if (kind == "esc")
            Tree.WMKeyDown(VK_ESCAPE, 0);
        else
            ADD_FAILURE() << "unknown event " << Event;
    }

    // Widths are listed by column index, not by screen position. Dragging column 0 to the end
    // therefore still gives 40, 60, 80; only the Positions list of a script shows the new order.
    std::vector<int> Widths() {
        std::vector<int> result;
        for (int i = 0; i < Tree.Header()->Columns()->Count(); ++i)
            result.push_back(Tree.Header()->Columns()->GetItem(i)->Width());
        return result;
    }
};

// Setup runs on a fresh fixture before the first event. Log, Widths and Positions are what must
// hold after the last one.
struct TMouseScript {
    const char* Name;
    std::function<void(THeaderFixture&)> Setup;
    std::vector<std::string> Events;
    std::vector<std::string> Log;
    std::vector<int> Widths;
    // Entry p is the index of the column shown at position p. {1, 2, 0} means that column 0 now
    // stands last.
    std::vector<TColumnIndex> Positions;
};

// The columns cover x 0 to 39, 40 to 99 and 100 to 179, so 40 is the edge between the first two. A
// drop is decided by the middle of the target: column 2 has its middle at 140, so 150 puts the
// dragged column behind it and 130 in front of it. In "dragged 2 from 2" the second number is the
// position before the drop.
TEST(VirtualTreeHeader, MouseScripts) {
    auto none = [](THeaderFixture&) {};
    // Two moves before a release are expected to give one resize entry, not two. A width below the
    // limit stops at 10. Escape keeps the width reached so far, 60, and later moves and the
    // release leave no trace in the log. Right to left, pulling the left edge towards smaller x
    // widens the column, here from 40 to 50.
    const std::vector<TMouseScript> scripts = {
        {"drag an edge wider",
         none,
         {"down 40", "move 45", "move 70", "up 70"},
         {"down", "resize 0", "up"},
         {70, 60, 80},
         {0, 1, 2}},
        {"drag an edge below the minimum",
         none,
         {"down 40", "move 41", "move 5", "up 5"},
         {"down", "resize 0", "up"},
         {10, 60, 80},
         {0, 1, 2}},
        {"press and release is a click",
         none,
         {"down 110", "up 110"},
         {"down", "click 2", "up"},
         {40, 60, 80},
         {0, 1, 2}},
        {"a move within the threshold is still a click",
         none,
         {"down 110", "move 113", "up 113"},
         {"down", "click 2", "up"},
         {40, 60, 80},
         {0, 1, 2}},
        {"drop on the right half of the third column",
         none,
         {"down 10", "move 149", "move 150", "up 150"},
         {"down", "dragged 0 from 0", "up"},
         {40, 60, 80},
         {1, 2, 0}},
        {"drop on the left half of the third column",
         none,
         {"down 10", "move 129", "move 130", "up 130"},
         {"down", "dragged 0 from 0", "up"},
         {40, 60, 80},
         {1, 0, 2}},
        {"drop on the left half of the first column",
         none,
         {"down 150", "move 6", "move 5", "up 5"},
         {"down", "dragged 2 from 2", "up"},
         {40, 60, 80},
         {2, 0, 1}},
        {"drop outside the window",
         none,
         {"down 10", "move 149", "move 150", "up 150 300"},
         {"down", "draggedout 0", "up"},
         {40, 60, 80},
         {0, 1, 2}},
        {"escape ends a drag",
         none,
         {"down 10", "move 149", "move 150", "esc", "up 150"},
         {"down"},
         {40, 60, 80},
         {0, 1, 2}},
        {"escape ends a resize",
         none,
         {"down 40", "move 45", "move 60", "esc", "move 90", "up 90"},
         {"down", "resize 0"},
         {60, 60, 80},
         {0, 1, 2}},
        {"an edge without the resize option is a press on the column",
         [](THeaderFixture& F) {
             // With resizing off, x = 40 is no longer an edge but the first pixel of column 1,
             // hence the click on 1 and not on 0.
             F.Tree.Header()->SetOptions(F.Tree.Header()->Options() - TVTHeaderOptions{hoColumnResize});
         },
         {"down 40", "up 40"},
         {"down", "click 1", "up"},
         {40, 60, 80},
         {0, 1, 2}},
        {"a refused drag stays a press",
         [](THeaderFixture& F) {
             // The move from 10 to 150 is far beyond the drag threshold, so only this veto keeps
             // the order unchanged. No click is expected either, just the press and the release.
             F.Tree.OnHeaderDragging = [](TVTHeader*, TColumnIndex, bool& A) { A = false; };
         },
         {"down 10", "move 150", "up 150"},
         {"down", "up"},
         {40, 60, 80},
         {0, 1, 2}},
        {"double click on an edge fits the column",
         [](THeaderFixture& F) {
             // The fitted width 82 comes from the longest text, "abcdefghij": ten characters of 6
             // pixels make 60, plus the indent of 18 and the margin of 4.
             F.Tree.Header()->SetOptions(F.Tree.Header()->Options() + TVTHeaderOptions{hoDblClickResize});
         },
         {"cursor 40", "dbl 40"},
         {"resize 0"},
         {82, 60, 80},
         {0, 1, 2}},
        {"double click on a button clicks twice over",
         [](THeaderFixture& F) {
             // The option is on here as well, but x = 110 lies ten pixels inside column 2, away
             // from both its edges. The double click thus reaches the button and is reported first
             // as a click with ssDouble, then as a double click.
             F.Tree.Header()->SetOptions(F.Tree.Header()->Options() + TVTHeaderOptions{hoDblClickResize});
         },
         {"cursor 110", "dbl 110"},
         {"click 2 dbl", "dblclick 2"},
         {40, 60, 80},
         {0, 1, 2}},
        {"right to left: the left edge is dragged",
         [](THeaderFixture& F) { F.Tree.SetBiDiMode(bdRightToLeft); },
         {"down 22", "move 20", "move 10", "up 10"},
         {"down", "resize 0", "up"},
         {50, 60, 80},
         {0, 1, 2}},
    };
    // Each script gets its own view and tree, so no width, order or option leaks into the next
    // one.
    for (const TMouseScript& s : scripts) {
        SCOPED_TRACE(s.Name);
        THeaderFixture f;
        s.Setup(f);
        for (const std::string& e : s.Events) {
            f.Run(e);
            // CheckInvariants returns a description of what is wrong, and an empty string means
            // consistent. Checking after every event names the step that broke the tree, not just
            // the script.
            EXPECT_EQ("", CheckInvariants(f.Tree)) << "after " << e;
        }
        EXPECT_EQ(s.Log, f.Log);
        EXPECT_EQ(s.Widths, f.Widths());
        EXPECT_EQ(s.Positions, f.Tree.Header()->Columns()->PositionToIndex());
        // Whatever way a script ends, by release, drop or Escape, the header must have left its
        // tracking and dragging states and given the mouse capture back. A state left behind would
        // make the next mouse move continue an old drag.
        EXPECT_TRUE(f.Tree.Header()->States().Empty());
        EXPECT_FALSE(f.View.Captured);
    }
}

TEST(VirtualTreeHeader, SplitCursorOnlyOverResizableEdges) {
    THeaderFixture f;
    EXPECT_TRUE(f.Tree.Header()->HandleSetCursor(TPoint{40, -5}));
    EXPECT_EQ(crHeaderSplit, f.View.ShownCursor);
    // Reset by hand, so that the last check of the test cannot be met or spoiled by the split
    // cursor shown above.
    f.View.ShownCursor = crDefault;
    EXPECT_FALSE(f.Tree.Header()->HandleSetCursor(TPoint{20, -5}));
    // The handler has the last word: at the same edge that gave the split cursor before, a cursor
    // set back to crDefault makes the call return false and leaves the view's cursor alone.
    f.Tree.OnGetHeaderCursor = [](TVTHeader*, TCursor& C) { C = crDefault; };
    EXPECT_FALSE(f.Tree.Header()->HandleSetCursor(TPoint{40, -5}));
    EXPECT_EQ(crDefault, f.View.ShownCursor);
}

TEST(VirtualTreeHeader, HotColumnClearsOneTimerTickAfterTheMouseLeaves) {
    THeaderFixture f;
    TVirtualTreeColumns* columns = f.Tree.Header()->Columns();
    // The view's Cursor is what the timer looks at later, while the point passed to
    // HandleHoverMove is the event itself. Both must be set to the same place, x = 50 in column 1,
    // or the first tick would find the mouse elsewhere.
    f.View.Cursor = TPoint{50, -5};
    f.Tree.Header()->HandleHoverMove(0, TPoint{50, -5});
    EXPECT_EQ(1, columns->HoverIndex);
    EXPECT_TRUE(f.View.TimerRunning(HeaderTimer));
    f.View.Advance(f.Tree, 50);
    EXPECT_EQ(1, columns->HoverIndex); // still over the header
    // The mouse leaves without any message to the header, so only the timer can notice. Ticks come
    // every 50 ms: the one at 50 found the mouse over the header, 49 ms more changes nothing, and
    // the tick at 100 clears the hot column and stops the timer.
    f.View.Cursor = TPoint{50, 40};
    f.View.Advance(f.Tree, 49);
    EXPECT_EQ(1, columns->HoverIndex);
    f.View.Advance(f.Tree, 1);
    EXPECT_EQ(NoColumn, columns->HoverIndex);
    EXPECT_FALSE(f.View.TimerRunning(HeaderTimer));
}

// With three columns the highest index is 2, and 7 or 9 falls back to it. The lower ends differ:
// the sort column may be absent, so -5 becomes NoColumn, while the main column stops at 0.
TEST(VirtualTreeHeader, SortAndMainColumnsAreClamped) {
    THeaderFixture f;
    TVTHeader* header = f.Tree.Header();
    header->SetSortColumn(7);
    EXPECT_EQ(2, header->SortColumn());
    header->SetSortColumn(-5);
    EXPECT_EQ(NoColumn, header->SortColumn());
    header->SetMainColumn(9);
    EXPECT_EQ(2, header->MainColumn());
    header->SetMainColumn(-3);
    EXPECT_EQ(0, header->MainColumn());
}

TEST(VirtualTreeHeader, SortSettingsSortTheTreeWithAutoSort) {
    THeaderFixture f;
    f.Tree.SetNodeDataSize(sizeof(TNodeRecord));
    // The key is the node's index at initialization and stays with the node when sorting moves it.
    // That is how the check at the end can tell that the former last node now comes first.
    f.Tree.OnInitNode = [](TBaseVirtualTree* T, PVirtualNode, PVirtualNode N, TVirtualNodeInitStates&) {
        T->GetNodeData<TNodeRecord>(N)->Key = int(N->Index);
    };
    f.Tree.OnCompareNodes = [](TBaseVirtualTree* T, PVirtualNode A, PVirtualNode B, TColumnIndex, int& R) {
        R = T->GetNodeData<TNodeRecord>(A)->Key - T->GetNodeData<TNodeRecord>(B)->Key;
    };
    f.Tree.TreeOptions()->SetAutoOptions(f.Tree.TreeOptions()->AutoOptions() + TVTAutoOptions{toAutoSort});
    // No sort is requested explicitly; with toAutoSort the two header setters have to reorder the
    // nodes themselves. Keys 0, 1, 2 in descending order put key 2 at the front.
    f.Tree.Header()->SetSortColumn(0);
    f.Tree.Header()->SetSortDirection(sdDescending);
    EXPECT_EQ(2, f.Tree.GetNodeData<TNodeRecord>(f.Tree.GetFirst())->Key);
    EXPECT_EQ("", CheckInvariants(f.Tree));
}

// ---- The header stream ----

// A header with everything set away from its defaults.
void Configure(TTestTree& Tree) {
    TVTHeader* header = Tree.Header();
    TVirtualTreeColumns* columns = header->Columns();
    for (int i = 0; i < 3; ++i) {
        TVirtualTreeColumn* c = columns->Add();
        // Each caption has five UTF-16 units, one of them outside ASCII, and each hint has four.
        // The byte offsets in the bad-stream test count on these lengths, 10 and 8 bytes, so
        // changing the texts means changing the offsets.
        c->SetText(u"Col\u0416" + std::u16string(1, char16_t(u'0' + i)));
        c->Hint = u"hint";
    }
    // The minimum has to drop first, because the default lower limit of 10 would not let a width
    // of 5 through.
    columns->GetItem(0)->SetMinWidth(0);
    columns->GetItem(0)->SetWidth(5);
    // Maximum, then minimum, then width: in this order 12000 and 15000 lie within the limits
    // already set when they arrive.
    columns->GetItem(1)->SetMaxWidth(20000);
    columns->GetItem(1)->SetMinWidth(12000);
    columns->GetItem(1)->SetWidth(15000);
    columns->GetItem(2)->SetOptions(columns->GetItem(2)->Options() + TVTColumnOptions{coAutoSpring, coFixed});
    columns->GetItem(2)->SetAlignment(taCenter);
    columns->GetItem(2)->SetColor(clRed);
    columns->GetItem(2)->Tag = 42;
    columns->GetItem(2)->SetImageIndex(3);
    columns->GetItem(2)->SetLayout(blGlyphBottom);
    columns->GetItem(2)->SetMargin(7);
    columns->GetItem(2)->SetSpacing(9);
    columns->GetItem(2)->SetStyle(vsOwnerDraw);
    columns->GetItem(2)->SetBiDiMode(bdRightToLeft);
    // Moving the first column to the end makes the stored position array differ from plain 0, 1,
    // 2, so a loader that ignored it would be noticed.
    columns->GetItem(0)->SetPosition(2);
    header->SetSortColumn(1);
    header->SetSortDirection(sdDescending);
    header->SetMainColumn(2);
    header->SetAutoSizeIndex(1);
    header->SetBackground(clYellow);
    header->SetHeight(25);
    header->SetStyle(hsXPStyle);
    header->SetOptions(TVTHeaderOptions{hoVisible, hoShowSortGlyphs, hoDrag, hoHotTrack});
    TVTHeaderFont font;
    font.Name = "Arial";
    font.Height = -13;
    font.Color = clNavy;
    font.Style = 3;
    font.Pitch = 2;
    header->SetFont(font);
}

// Besides producing test data, this serves as a snapshot: two headers, or one header before and
// after a call, are compared through their saved bytes.
TVTBytes Save(TTestTree& Tree) {
    TVTBytes bytes;
    Tree.Header()->SaveToStream(bytes);
    return bytes;
}

TEST(VirtualTreeHeader, StreamRoundTrip) {
    TTestView sourceView, targetView;
    TTestTree source(sourceView), target(targetView);
    Configure(source);
    TVTBytes bytes = Save(source);
    bytes.push_back(0xAB); // what follows the header stays unread
    size_t position = 0;
    target.Header()->LoadFromStream(bytes, position);
    // The loader advances the position by exactly what it consumed, so it ends on the extra byte,
    // where a caller would go on reading.
    EXPECT_EQ(bytes.size() - 1, position);
    EXPECT_EQ("", CheckInvariants(target));
    EXPECT_TRUE(target.Header()->Columns()->SameAs(*source.Header()->Columns()));
    EXPECT_EQ(1, target.Header()->SortColumn());
    EXPECT_EQ(sdDescending, target.Header()->SortDirection());
    EXPECT_EQ(2, target.Header()->MainColumn());
    EXPECT_EQ(25u, target.Header()->Height());
    EXPECT_EQ(source.Header()->Options(), target.Header()->Options());
    EXPECT_EQ(source.Header()->Font(), target.Header()->Font());
    // Widths of 5 and 15000 come through only if the loader judges them by the limits stored with
    // the column and not by a new column's defaults.
    EXPECT_EQ(5, target.Header()->Columns()->GetItem(0)->Width());
    EXPECT_EQ(15000, target.Header()->Columns()->GetItem(1)->Width());
    bytes.pop_back();
    // Saving the loaded header must give the same bytes again, which also covers settings that are
    // not compared one by one above.
    EXPECT_EQ(bytes, Save(target));
}

// Writes four bytes, lowest first: 17 becomes 11 00 00 00 in hex and -2 becomes FE FF FF FF. The
// cast to unsigned keeps the shift of a negative value well defined.
void PutInt(TVTBytes& S, int32_t V) {
    for (int i = 0; i < 4; ++i)
        S.push_back(uint8_t(uint32_t(V) >> (8 * i)));
}

TEST(VirtualTreeHeader, StreamWithoutVersionMarkConvertsOldOptions) {
    TVTBytes s;
    PutInt(s, 1); // one column, no marker: version -1
    PutInt(s, 0); // caption
    PutInt(s, 0); // hint
    // Nine integers of the column record, beginning with the width of 70 that is checked below.
    // Together with the options that follow, this old record holds ten integers after its strings,
    // where the current one holds thirteen.
    for (int32_t v : {70, 10, 10000, 0, -1, 0, 4, 4, 0})
        PutInt(s, v);
    // Worked through, the low four bits 0x0F stay, 0x70 shifted up by one gives 0xE0, and the sum
    // is the expected 0xEF with bit 4 clear.
    PutInt(s, 0x7F); // old options: bits 0-6
    PutInt(s, 0);    // position array
    for (int32_t v : {0, int32_t(clBtnFace), 17, 0, 0, 0, -11})
        PutInt(s, v);
    PutInt(s, 0); // font name
    PutInt(s, 0);
    PutInt(s, 0);
    TTestView view;
    TTestTree tree(view);
    tree.Header()->SetSortColumn(NoColumn);
    size_t position = 0;
    tree.Header()->LoadFromStream(s, position);
    EXPECT_EQ(s.size(), position);
    // An assertion that ends the test, since the lines below read column 0 and need it to exist.
    ASSERT_EQ(1, tree.Header()->Columns()->Count());
    // Bits 4-6 moved up to 5-7; parent colour stays off.
    EXPECT_EQ(TVTColumnOptions::FromBits(0xEF), tree.Header()->Columns()->GetItem(0)->Options());
    EXPECT_EQ(70, tree.Header()->Columns()->GetItem(0)->Width());
    EXPECT_EQ(NoColumn, tree.Header()->SortColumn());
    EXPECT_EQ("", CheckInvariants(tree));
}

// Spoil changes a copy of a valid stream in place and may also shorten it.
struct TBadStream {
    const char* Name;
    std::function<void(TVTBytes&)> Spoil;
};

// Offsets into the stream Configure makes: marker, version, count, then the
// first column's caption length.
constexpr size_t CountAt = 8, CaptionLengthAt = 12;

// Overwrites four bytes without changing the length, in the same byte order as PutInt. There must
// be four bytes from the offset on.
void Poke(TVTBytes& S, size_t At, int32_t V) {
    for (int i = 0; i < 4; ++i)
        S[At + size_t(i)] = uint8_t(uint32_t(V) >> (8 * i));
}

// The reverse of Poke. Each byte is widened to unsigned before its shift, so FF FF FF FF comes
// back as -1 with no signed shift on the way.
int32_t Peek(const TVTBytes& S, size_t At) {
    return int32_t(uint32_t(S[At]) | uint32_t(S[At + 1]) << 8 | uint32_t(S[At + 2]) << 16 |
                   uint32_t(S[At + 3]) << 24);
}

// Where the position array starts: after the count and the three column records.
size_t PositionsAt(const TVTBytes& S) {
    // The text lengths are read from the stream itself, so it must still be intact up to the
    // position array. With Configure's columns a record takes 4 + 10 for the caption, 4 + 8 for
    // the hint and 52 for the integers, 78 bytes in all, and the array starts at 12 + 3 * 78 =
    // 246.
    size_t at = CountAt + 4;
    for (int c = 0; c < 3; ++c) {
        at += 4 + 2 * size_t(Peek(S, at));
        at += 4 + 2 * size_t(Peek(S, at));
        at += 13 * 4;
    }
    return at;
}

TEST(VirtualTreeHeader, BadStreamsRaiseAndChangeNothing) {
    // Some offsets worked out: the first column's strings end at 38, so a cut at 40 splits its
    // first integer. The style is the fourth integer, at 38 + 12 = 50. The font name's length lies
    // 29 bytes before the end: itself, the five letters of "Arial" and five more integers. Valid
    // positions are 0 to 2, so 3 and -1 are just outside.
    const std::vector<TBadStream> cases = {
        {"empty", [](TVTBytes& S) { S.clear(); }},
        {"cut inside the columns", [](TVTBytes& S) { S.resize(40); }},
        {"cut before the last field", [](TVTBytes& S) { S.resize(S.size() - 2); }},
        {"a column count beyond the data", [](TVTBytes& S) { Poke(S, CountAt, 0x7FFFFFFF); }},
        {"a negative caption length", [](TVTBytes& S) { Poke(S, CaptionLengthAt, -2); }},
        {"a caption longer than the data", [](TVTBytes& S) { Poke(S, CaptionLengthAt, 0x40000000); }},
        {"a position twice", [](TVTBytes& S) { Poke(S, PositionsAt(S) + 4, Peek(S, PositionsAt(S))); }},
        {"a position beyond the columns", [](TVTBytes& S) { Poke(S, PositionsAt(S), 3); }},
        {"a negative position", [](TVTBytes& S) { Poke(S, PositionsAt(S), -1); }},
        {"an unknown column style", [](TVTBytes& S) { Poke(S, CaptionLengthAt + 4 + 10 + 4 + 8 + 12, 7); }},
        {"a font name longer than the data", [](TVTBytes& S) { Poke(S, S.size() - 6 * 4 - 5, 0x10000); }},
    };
    TTestView sourceView;
    TTestTree source(sourceView);
    Configure(source);
    const TVTBytes good = Save(source);
    for (const TBadStream& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestView view;
        TTestTree target(view);
        // The target gets a column and a sort setting of its own, since on an empty header a
        // loader that cleared first and failed later would go unnoticed.
        target.Header()->Columns()->Add()->SetText(u"kept");
        target.Header()->SetSortColumn(0);
        const TVTBytes before = Save(target);
        TVTBytes bad = good;
        c.Spoil(bad);
        size_t position = 0;
        EXPECT_THROW(target.Header()->LoadFromStream(bad, position), EVirtualTreeError);
        // A failed load also leaves the caller's position where it was, not at the place of the
        // error.
        EXPECT_EQ(0u, position);
        EXPECT_EQ(before, Save(target));
        EXPECT_EQ("", CheckInvariants(target));
    }
}

TEST(VirtualTreeHeader, EveryPrefixAndEveryByteFlipLoadsOrLeavesTheHeaderAlone) {
    TTestView sourceView;
    TTestTree source(sourceView);
    Configure(source);
    const TVTBytes good = Save(source);
    TTestView view;
    TTestTree target(view);
    // The full length is left out, as it would load. Every shorter prefix has to throw, so the
    // target stays as it was built through this whole loop.
    for (size_t length = 0; length < good.size(); ++length) {
        const TVTBytes before = Save(target);
        TVTBytes prefix(good.begin(), good.begin() + std::ptrdiff_t(length));
        size_t position = 0;
        EXPECT_THROW(target.Header()->LoadFromStream(prefix, position), EVirtualTreeError) << length;
        EXPECT_EQ(before, Save(target)) << length;
    }
    // A flipped byte may still give a valid header, for instance inside a caption, so either
    // outcome is accepted. After a successful load the target carries that header into the next
    // round, which is why the snapshot is taken anew each time.
    for (size_t at = 0; at < good.size(); ++at) {
        TVTBytes flipped = good;
        flipped[at] ^= 0xFF;
        const TVTBytes before = Save(target);
        size_t position = 0;
        // Only EVirtualTreeError is caught. Any other exception, such as a failed allocation for a
        // huge length, leaves the test body and fails it.
        try {
            target.Header()->LoadFromStream(flipped, position);
        } catch (const EVirtualTreeError&) {
            EXPECT_EQ(before, Save(target)) << at;
        }
        EXPECT_EQ("", CheckInvariants(target)) << at;
    }
}

} // namespace

// Following is checked in three phases: off at first, then on, when the tree's font is taken over
// at once and later changes arrive too, and finally ended by SetFont. The copy taken at the start
// serves as the font before the following and as the one that ends it.
TEST(VirtualTreeHeader, AHeaderWithParentFontFollowsTheTreesFont) {
    TTestView view;
    TTestTree tree{view};
    TVTHeader* header = tree.Header();
    const TVTHeaderFont own = header->Font();
    tree.Font()->SetName("Arial");
    EXPECT_EQ(own, header->Font()) << "without ParentFont the header keeps its font";

    header->SetParentFont(true);
    EXPECT_EQ("Arial", header->Font().Name) << "turning it on takes the tree's font";
    tree.Font()->SetHeight(-15);
    tree.Font()->SetColor(clRed);
    EXPECT_EQ(-15, header->Font().Height);
    EXPECT_EQ(clRed, header->Font().Color);

    // A font of its own ends the following.
    header->SetFont(own);
    // SetFont clears the flag by itself; nobody calls SetParentFont(false). The rename that
    // follows would otherwise reach the header again.
    EXPECT_FALSE(header->ParentFont());
    tree.Font()->SetName("Courier New");
    EXPECT_EQ(own, header->Font());
}

TEST(VirtualTreeHeader, ANewReadingDirectionRepaintsTheHeaderAndMayReverseTheColumns) {
    for (bool reorder : {false, true}) {
        SCOPED_TRACE(reorder ? "columns follow the direction" : "columns stay");
        THeaderFixture f;
        if (reorder)
            f.Tree.TreeOptions()->SetAutoOptions(f.Tree.TreeOptions()->AutoOptions() +
                                                 TVTAutoOptions{toAutoBidiColumnOrdering});
        // Counted after the options are set, so that only repaints caused by the new direction can
        // raise the number.
        const int repaints = f.View.HeaderRepaints;
        f.Tree.SetBiDiMode(bdRightToLeft);
        EXPECT_GT(f.View.HeaderRepaints, repaints);
        // Reversing three columns sends column 0 from position 0 to position 2; without the option
        // it keeps its place.
        EXPECT_EQ(reorder ? 2u : 0u, f.Tree.Header()->Columns()->GetItem(0)->Position());
    }
}
