// The tree in component streams: what a round trip keeps, the legacy option
// names of older files, an inherited form's columns, and damaged streams.
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "controls/vtree/VirtualTreesCheck.h"
#include "controls/vtree/VirtualTreesFormStream.h"
#include "platform/gui/ControlImage.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A stream built by hand, as older or damaged files hold it.
class TFormBytes {
public:
    TFormBytes() {
        FOut.assign("\xA7"
                    "CS\x01",
                    4);
    }
    TFormBytes& U8(uint8_t V) {
        FOut += char(V);
        return *this;
    }
    TFormBytes& U32(uint32_t V) {
        for (int i = 0; i < 4; ++i)
            FOut += char(V >> (8 * i));
        return *this;
    }
    TFormBytes& I64(int64_t V) {
        for (int i = 0; i < 8; ++i)
            FOut += char(uint64_t(V) >> (8 * i));
        return *this;
    }
    TFormBytes& Str(const std::string& S) {
        U32(uint32_t(S.size()));
        FOut += S;
        return *this;
    }
    TFormBytes& Set(std::initializer_list<int> Bits) {
        uint8_t bytes[8] = {};
        for (int b : Bits)
            bytes[b / 8] |= uint8_t(1 << (b % 8));
        U8(5).U8(8);
        FOut.append(reinterpret_cast<const char*>(bytes), 8);
        return *this;
    }
    const std::string& Bytes() const { return FOut; }

private:
    std::string FOut;
};

// A tree stream with the given property records (Count of them) and no children.
std::string FormTreeStream(uint32_t Count, const TFormBytes& Props) {
    TFormBytes b;
    b.Str("TVirtualStringTree").U32(Count);
    return b.Bytes() + Props.Bytes().substr(4) + std::string(4, '\0');
}

std::string FormDescribe(TVirtualStringTree& T) {
    std::ostringstream s;
    TStringTreeOptions* o = T.TreeOptions();
    s << T.DefaultNodeHeight() << ' ' << T.Indent() << ' ' << T.Margin() << ' ' << T.TextMargin() << ' '
      << T.AnimationDuration() << ' ' << T.SelectionCurveRadius() << " opt " << o->PaintOptions().ToBits()
      << ' ' << unsigned(o->AnimationOptions().ToBits()) << ' ' << o->AutoOptions().ToBits() << ' '
      << o->SelectionOptions().ToBits() << ' ' << o->MiscOptions().ToBits() << ' '
      << unsigned(o->StringOptions().ToBits()) << " text " << WideToUtf8(T.DefaultText());
    s << " drag " << T.DragType << ' ' << int(T.DragMode()) << ' ' << T.DragCursor();
    TVTHeader* h = T.Header();
    s << " header " << h->Height() << ' ' << h->Options().ToBits() << ' ' << h->Style() << ' '
      << h->SortDirection() << ' ' << h->SortColumn() << ' ' << h->MainColumn() << ' ' << h->AutoSizeIndex()
      << ' ' << h->Background() << ' ' << h->ParentFont();
    TVirtualTreeColumns* c = h->Columns();
    for (int i = 0; i < c->Count(); ++i) {
        TVirtualTreeColumn* col = c->GetItem(i);
        s << " [" << WideToUtf8(col->Text()) << '|' << WideToUtf8(col->Hint) << ' ' << col->Width() << ' '
          << col->Position() << ' ' << col->Options().ToBits() << ' ' << col->Alignment() << ' '
          << col->BiDiMode() << ' ' << col->Color() << ' ' << col->ImageIndex() << ' ' << col->Layout() << ' '
          << col->Margin() << ' ' << col->Spacing() << ' ' << col->MinWidth() << ' ' << col->MaxWidth() << ' '
          << col->Style() << ' ' << col->Tag << ']';
    }
    return s.str();
}

void FormAddColumns(TVirtualStringTree& T, int Count) {
    for (int i = 0; i < Count; ++i)
        T.Header()->Columns()->Add()->SetText(u"Column " + WideString(1, char16_t(u'A' + i)));
}

TEST(TreeFormStream, RoundTripKeepsEachProperty) {
    struct Case {
        const char* Name;
        std::function<void(TVirtualStringTree&)> Change;
    };
    const Case cases[] = {
        {"node height", [](TVirtualStringTree& T) { T.SetDefaultNodeHeight(31); }},
        {"indent and margins",
         [](TVirtualStringTree& T) {
             T.SetIndent(40);
             T.SetMargin(9);
             T.SetTextMargin(11);
         }},
        {"animation and curve",
         [](TVirtualStringTree& T) {
             T.SetAnimationDuration(333);
             T.SetSelectionCurveRadius(5);
         }},
        {"option sets",
         [](TVirtualStringTree& T) {
             TStringTreeOptions* o = T.TreeOptions();
             o->SetPaintOptions({toShowButtons, toHotTrack, toStaticBackground});
             o->SetAnimationOptions({toAnimatedToggle});
             o->SetAutoOptions({toAutoSort, toAutoBidiColumnOrdering});
             o->SetSelectionOptions({toMultiSelect, toFullRowSelect});
             o->SetMiscOptions({toEditable, toReportMode});
             o->SetStringOptions({toShowStaticText});
         }},
        {"emptied option sets",
         [](TVirtualStringTree& T) {
             TStringTreeOptions* o = T.TreeOptions();
             o->SetPaintOptions({});
             o->SetAutoOptions({});
             o->SetMiscOptions({});
             o->SetStringOptions({});
         }},
        {"default text", [](TVirtualStringTree& T) { T.SetDefaultText(u"\u0423\u0437\u0435\u043b"); }},
        {"header",
         [](TVirtualStringTree& T) {
             TVTHeader* h = T.Header();
             h->SetHeight(24);
             h->SetOptions({hoVisible, hoShowSortGlyphs, hoAutoResize});
             h->SetStyle(hsFlatButtons);
             h->SetBackground(clRed);
             h->SetParentFont(true);
         }},
        {"columns with captions and hints",
         [](TVirtualStringTree& T) {
             FormAddColumns(T, 3);
             TVirtualTreeColumn* c = T.Header()->Columns()->GetItem(1);
             c->Hint = u"\u0421\u043f\u0440\u0430\u0432\u043a\u0430";
             c->SetWidth(120);
             c->SetAlignment(taRightJustify);
             c->SetOptions(DefaultColumnOptions - TVTColumnOptions{coResizable});
             c->SetColor(clYellow);
             c->SetImageIndex(2);
             c->SetLayout(blGlyphTop);
             c->SetMargin(6);
             c->SetSpacing(2);
             c->SetMinWidth(20);
             c->SetMaxWidth(500);
             c->SetStyle(vsOwnerDraw);
             c->Tag = 77;
         }},
        {"moved columns",
         [](TVirtualStringTree& T) {
             FormAddColumns(T, 3);
             T.Header()->Columns()->GetItem(2)->SetPosition(0);
         }},
        {"main and sort column",
         [](TVirtualStringTree& T) {
             FormAddColumns(T, 3);
             T.Header()->SetMainColumn(2);
             T.Header()->SetSortColumn(1);
             T.Header()->SetSortDirection(sdDescending);
             T.Header()->SetAutoSizeIndex(1);
         }},
        {"drag type", [](TVirtualStringTree& T) { T.DragType = dtVCL; }},
        {"drag mode and cursor",
         [](TVirtualStringTree& T) {
             T.SetDragMode(TDragMode::dmAutomatic);
             T.SetDragCursor(crNoDrop);
         }},
        {"every drag property",
         [](TVirtualStringTree& T) {
             T.DragType = dtVCL;
             T.SetDragMode(TDragMode::dmAutomatic);
             T.SetDragCursor(crDefault);
         }},
    };
    TVirtualStringTree fresh(nullptr);
    const std::string defaults = FormDescribe(fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVirtualStringTree tree(nullptr);
        c.Change(tree);
        const std::string expected = FormDescribe(tree);
        ASSERT_NE(expected, defaults);
        const std::string written = WriteTreeForm(&tree);
        std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(written);
        EXPECT_EQ(FormDescribe(*read), expected);
        EXPECT_EQ(WriteTreeForm(read.get()), written);
        EXPECT_EQ(CheckTreeInvariants(*read, true), "");
    }
}

TEST(TreeFormStream, DefaultsAreNotWritten) {
    TVirtualStringTree tree(nullptr);
    const std::string bytes = WriteTreeForm(&tree);
    for (const char* name : {"WideDefaultText", "WideText", "WideHint", "DragCursor", "DragMode", "DragType"})
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
}

TEST(TreeFormStream, DragValuesAreReadOrRefused) {
    struct Case {
        const char* Name;
        const char* Property;
        int64_t Value;
        bool Refused;
        TVTDragType Type;
        TDragMode Mode;
        TCursor Cursor;
    };
    constexpr auto manual = TDragMode::dmManual;
    const Case cases[] = {
        {"drag type of the controls", "DragType", 1, false, dtVCL, manual, crDrag},
        {"drag type beyond its names", "DragType", 2, true, dtOLE, manual, crDrag},
        {"negative drag type", "DragType", -1, true, dtOLE, manual, crDrag},
        {"automatic drag mode", "DragMode", 1, false, dtOLE, TDragMode::dmAutomatic, crDrag},
        {"drag mode beyond its names", "DragMode", 7, true, dtOLE, manual, crDrag},
        {"no-drop cursor", "DragCursor", crNoDrop, false, dtOLE, manual, crNoDrop},
        {"cursor beyond an integer", "DragCursor", int64_t(1) << 40, true, dtOLE, manual, crDrag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormBytes props;
        props.Str(c.Property).U8(1).I64(c.Value);
        const std::string bytes = FormTreeStream(1, props);
        if (c.Refused) {
            EXPECT_THROW(ReadTreeForm(bytes), EReadError);
            continue;
        }
        std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(bytes);
        EXPECT_EQ(tree->DragType, c.Type);
        EXPECT_EQ(tree->DragMode(), c.Mode);
        EXPECT_EQ(tree->DragCursor(), c.Cursor);
    }
}

TEST(TreeFormStream, LegacyOptionsFillTheOptionSets) {
    // A file of an older tree: the options in one set of old names, an
    // unknown name among them, a caption as 8-bit text.
    TFormBytes props;
    props.Str("Options").Set({voMultiSelect, voShowRoot, voEditable, voAnimatedToggle, voAutoSort, 40});
    props.Str("Columns").U8(8).U32(1).U32(2).Str("Position").U8(1).I64(0).Str("WideText").U8(3).Str("Name");
    std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(FormTreeStream(2, props));
    TStringTreeOptions* o = tree->TreeOptions();
    EXPECT_EQ(o->SelectionOptions(), TVTSelectionOptions{toMultiSelect});
    EXPECT_EQ(o->PaintOptions(), TVTPaintOptions{toShowRoot});
    EXPECT_EQ(o->MiscOptions(), TVTMiscOptions{toEditable});
    EXPECT_EQ(o->AnimationOptions(), TVTAnimationOptions{toAnimatedToggle});
    EXPECT_EQ(o->AutoOptions(), TVTAutoOptions{toAutoSort});
    ASSERT_EQ(tree->Header()->Columns()->Count(), 1);
    EXPECT_EQ(tree->Header()->Columns()->GetItem(0)->Text(), u"Name");

    // A value that is not a set leaves the options alone.
    TFormBytes notSet;
    notSet.Str("Options").U8(1).I64(3);
    std::unique_ptr<TVirtualStringTree> kept = ReadTreeForm(FormTreeStream(1, notSet));
    TVirtualStringTree fresh(nullptr);
    EXPECT_EQ(FormDescribe(*kept), FormDescribe(fresh));
}

TEST(TreeFormStream, InheritedFormWritesColumnsOnlyWhenTheyDiffer) {
    TVirtualStringTree ancestor(nullptr);
    FormAddColumns(ancestor, 2);
    TVirtualStringTree tree(nullptr);
    FormAddColumns(tree, 2);
    EXPECT_EQ(WriteTreeForm(&tree, &ancestor).find("Columns"), std::string::npos);
    EXPECT_NE(WriteTreeForm(&tree).find("Columns"), std::string::npos);

    tree.Header()->Columns()->GetItem(1)->SetWidth(90);
    std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(WriteTreeForm(&tree, &ancestor));
    EXPECT_EQ(FormDescribe(*read), FormDescribe(tree));
}

TEST(TreeFormStream, DamagedStreamsAreRefusedOrReadSound) {
    struct Case {
        const char* Name;
        uint32_t Count;
        std::function<void(TFormBytes&)> Props;
        bool Refused;
    };
    const Case cases[] = {
        {"columns not a collection", 1, [](TFormBytes& p) { p.Str("Columns").U8(1).I64(2); }, true},
        {"caption of the wrong kind", 1,
         [](TFormBytes& p) { p.Str("Columns").U8(8).U32(1).U32(1).Str("WideText").U8(1).I64(5); }, true},
        {"unknown column property", 1,
         [](TFormBytes& p) { p.Str("Columns").U8(8).U32(1).U32(1).Str("Bogus").U8(1).I64(5); }, true},
        {"option bits outside the set", 1,
         [](TFormBytes& p) {
             p.Str("TreeOptions").U8(7).U32(1).Str("MiscOptions");
             p.Set({40});
         },
         true},
        {"positions that clash", 1,
         [](TFormBytes& p) {
             p.Str("Columns").U8(8).U32(3);
             for (int i = 0; i < 3; ++i)
                 p.U32(1).Str("Position").U8(1).I64(7);
         },
         false},
        {"main and sort column beyond the columns", 3,
         [](TFormBytes& p) {
             p.Str("Header").U8(7).U32(2).Str("MainColumn").U8(1).I64(9).Str("SortColumn").U8(1).I64(12);
             p.Str("Columns").U8(8).U32(1).U32(0);
             p.Str("Options").Set({voShowRoot});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormBytes props;
        c.Props(props);
        const std::string bytes = FormTreeStream(c.Count, props);
        if (c.Refused) {
            EXPECT_THROW(ReadTreeForm(bytes), EReadError);
            continue;
        }
        std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(bytes);
        EXPECT_EQ(CheckTreeInvariants(*tree, true), "");
        EXPECT_NO_THROW(ReadTreeForm(WriteTreeForm(tree.get())));
    }

    // Every cut of a written tree is refused whole.
    TVirtualStringTree tree(nullptr);
    FormAddColumns(tree, 2);
    tree.Header()->Columns()->GetItem(0)->Hint = u"hint";
    const std::string whole = WriteTreeForm(&tree);
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_THROW(ReadTreeForm(whole.substr(0, n)), EReadError) << n;

    // A stream of another class is no tree.
    RegisterControlClasses();
    TButton button(nullptr);
    EXPECT_THROW(ReadTreeForm(WriteComponent(&button)), EReadError);
}

} // namespace
