// The tree in component streams: what a round trip keeps, the legacy option
// names of older files, an inherited form's columns, and damaged streams.
#include <cstring>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "controls/vtree/VirtualTreesCheck.h"
#include "controls/vtree/VirtualTreesClipboard.h"
#include "controls/vtree/VirtualTreesFormStream.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ControlImage.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A stream built by hand, as older or damaged files hold it.
class TFormBytes {
public:
    TFormBytes() {
        // The length is given explicitly, so the four bytes are taken as they are. The literal is
        // in two parts because a hex escape reads on as long as hex digits follow, and the 'C'
        // would have been drawn into it.
        FOut.assign("\xA7"
                    "CS\x01",
                    4);
    }
    TFormBytes& U8(uint8_t V) {
        FOut += char(V);
        return *this;
    }
    // Writes the low byte first: 1 becomes 01 00 00 00. Counts and string lengths in this layout
    // are written through it.
    TFormBytes& U32(uint32_t V) {
        for (int i = 0; i < 4; ++i)
            FOut += char(V >> (8 * i));
        return *this;
    }
    // The value is made unsigned before it is shifted, so a negative number goes out as its two's
    // complement. -1 becomes eight FF bytes.
    TFormBytes& I64(int64_t V) {
        for (int i = 0; i < 8; ++i)
            FOut += char(uint64_t(V) >> (8 * i));
        return *this;
    }
    // The length goes first as four bytes and no terminator follows, so a text may hold zero
    // bytes.
    TFormBytes& Str(const std::string& S) {
        U32(uint32_t(S.size()));
        FOut += S;
        return *this;
    }
    // Builds a mask of 64 bits in which element b is bit b % 8 of byte b / 8; element 40 is the
    // lowest bit of byte 5. Elements must lie between 0 and 63. An empty list writes eight zero
    // bytes, which is an empty set and not the same as no record.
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
    // Count is written as given and not compared with the records, so it has to match what the
    // caller put into Props.
    TFormBytes b;
    b.Str("TVirtualStringTree").U32(Count);
    // Props began with the four signature bytes its constructor writes. They are cut off because b
    // already has them, and a second signature would be read as part of the first record. The four
    // zero bytes at the end are the number of children.
    return b.Bytes() + Props.Bytes().substr(4) + std::string(4, '\0');
}

// Turns the tree's state into one line of text, so that two trees can be compared and a difference
// shows in the failure message. A round trip is only checked for what is listed here or in the
// second description, so a newly stored property needs an entry in one of them.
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
    // Columns are taken by index and print their position as well, so a column that was moved but
    // read back in its old place shows up as a difference.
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

// Captions run "Column A", "Column B" and so on, one letter per column, so that columns which
// change places can be told apart.
void FormAddColumns(TVirtualStringTree& T, int Count) {
    for (int i = 0; i < Count; ++i)
        T.Header()->Columns()->Add()->SetText(u"Column " + WideString(1, char16_t(u'A' + i)));
}

TEST(TreeFormStream, RoundTripKeepsEachProperty) {
    struct Case {
        const char* Name;
        std::function<void(TVirtualStringTree&)> Change;
    };
    // Each case moves the tree away from its defaults in one area, so a failure names the group of
    // properties that was lost.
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
             // A reader leaves a property at its default when the file does not mention it. A set
             // that was emptied must therefore be written as an empty set, or its default elements
             // would come back.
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
             // The third column moves to the front, giving the positions 1, 2 and 0 by index.
             // Index and position now differ, so a stream that mixed up the two would fail.
             T.Header()->Columns()->GetItem(2)->SetPosition(0);
         }},
        {"main and sort column",
         [](TVirtualStringTree& T) {
             // The columns come first, because the main, sort and auto-size settings refer to them
             // by index.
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
             // The drag cursor of a new tree is crDrag, so crDefault is a change here and has to
             // be written despite its name.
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
        // Guards the case itself: a change that the description did not show would make the
        // comparisons below pass without testing anything.
        ASSERT_NE(expected, defaults);
        const std::string written = WriteTreeForm(&tree);
        std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(written);
        EXPECT_EQ(FormDescribe(*read), expected);
        // Writing the tree that was read has to give the same bytes. This also catches differences
        // the description does not list, such as a default written on the second pass.
        EXPECT_EQ(WriteTreeForm(read.get()), written);
        EXPECT_EQ(CheckTreeInvariants(*read, true), "");
    }
}

TEST(TreeFormStream, DefaultsAreNotWritten) {
    TVirtualStringTree tree(nullptr);
    const std::string bytes = WriteTreeForm(&tree);
    // Looks for the bare names in the raw bytes. A default that was written would show up here
    // although it would do no harm to a round trip.
    for (const char* name : {"WideDefaultText", "WideText", "WideHint", "DragCursor", "DragMode", "DragType"})
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
}

TEST(TreeFormStream, DragValuesAreReadOrRefused) {
    struct Case {
        const char* Name;
        const char* Property;
        // As wide as the integer in the stream, so that values beyond a property's own range can
        // be written and tested.
        int64_t Value;
        bool Refused;
        TVTDragType Type;
        TDragMode Mode;
        TCursor Cursor;
    };
    constexpr auto manual = TDragMode::dmManual;
    // Values outside an enumeration are refused, not cut down to the nearest name. The cursor 1 <<
    // 40 does not fit in 32 bits, and cut to them it would become 0, a valid cursor; so the range
    // has to be checked before the value is narrowed.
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
        // All three properties are compared in each case, so a record that changed one of the
        // other two would fail as well.
        EXPECT_EQ(tree->DragType, c.Type);
        EXPECT_EQ(tree->DragMode(), c.Mode);
        EXPECT_EQ(tree->DragCursor(), c.Cursor);
    }
}

// A tree stream of the current layout with the given property records.
std::string CurrentFormTreeStream(const std::string& Props) {
    // One length byte before the text, unlike the four bytes of the older layout. Names given to
    // it must stay below 256 characters.
    auto text = [](const std::string& S) { return char(S.size()) + S; };
    // The signature, the class name and an empty component name come before the properties. Of the
    // two zero bytes at the end, the first closes the list of properties and the second the list
    // of children.
    return "TPF0" + text("TVirtualStringTree") + text("") + Props + std::string(2, '\0');
}

// Writes a set by the names of its elements and ends it with an empty name. "Style" with "fsBold"
// gives 05 "Style", 0B, 06 "fsBold", 00. An empty set is the marker with the closing zero directly
// behind it.
std::string CurrentFormSet(const std::string& Name, std::initializer_list<const char*> Members) {
    std::string s = char(Name.size()) + Name + '\x0B';
    for (std::string m : Members)
        s += char(m.size()) + m;
    return s + '\0';
}

// Covers the five sets that the old "Options" property fills. The string options are left out,
// since none of the old names tested here sets them.
std::string FormOptionSets(TVirtualStringTree& T) {
    TStringTreeOptions* o = T.TreeOptions();
    std::ostringstream s;
    s << o->PaintOptions().ToBits() << ' ' << unsigned(o->AnimationOptions().ToBits()) << ' '
      << o->AutoOptions().ToBits() << ' ' << o->SelectionOptions().ToBits() << ' '
      << o->MiscOptions().ToBits();
    return s.str();
}

// Forms write a cursor by its name; a file may hold the name or the number.
TEST(TreeFormStream, CursorsAreReadByNameOrNumber) {
    auto record = [](const std::string& Name, const std::string& Value) {
        return CurrentFormTreeStream(char(Name.size()) + Name + Value);
    };
    // A name used as a value: the byte 07, a length byte and the characters.
    auto ident = [](const std::string& Name) { return '\x07' + std::string(1, char(Name.size())) + Name; };
    // EB is 235 unsigned and 235 - 256 = -21 as a signed byte, the number of crHandPoint.
    const std::string minus21 = "\x02\xEB"; // a one-byte integer
    using TRead = TCursor (*)(TVirtualStringTree&);
    const TRead cursor = [](TVirtualStringTree& T) { return T.Cursor(); };
    const TRead drag = [](TVirtualStringTree& T) { return T.DragCursor(); };
    // HotCursor is a plain field and not an accessor, so its value is converted to the type the
    // other two readers return.
    const TRead hot = [](TVirtualStringTree& T) { return TCursor(T.HotCursor); };
    struct TCase {
        const char* What;
        std::string Bytes;
        TRead Read;
        bool Refused;
        TCursor Expected;
    };
    // Names are matched without regard to case. A name that belongs to another kind of constant is
    // refused just like an invented one, so "clRed" does not slip through as a cursor.
    const TCase cases[] = {
        {"Cursor by name", record("Cursor", ident("crHandPoint")), cursor, false, crHandPoint},
        {"a name in other case", record("Cursor", ident("CRIBEAM")), cursor, false, crIBeam},
        {"DragCursor by name", record("DragCursor", ident("crMultiDrag")), drag, false, crMultiDrag},
        {"HotCursor by name", record("HotCursor", ident("crHandPoint")), hot, false, crHandPoint},
        {"Cursor by number", record("Cursor", minus21), cursor, false, crHandPoint},
        {"a name no cursor has", record("Cursor", ident("crPointy")), cursor, true, 0},
        {"a colour's name", record("HotCursor", ident("clRed")), hot, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Refused) {
            EXPECT_THROW(ReadTreeForm(c.Bytes), EReadError);
            continue;
        }
        std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(c.Bytes);
        EXPECT_EQ(c.Read(*tree), c.Expected);
    }

    // Written by name where the cursor has one, by number where not.
    TVirtualStringTree tree(nullptr);
    tree.SetCursor(crHandPoint);
    tree.SetDragCursor(crNoDrop);
    // 5 has no cursor name here, so it has to go through the file as a number. The other two
    // cursors must appear in the bytes under their names.
    tree.HotCursor = 5;
    const std::string bytes = WriteTreeForm(&tree);
    EXPECT_NE(bytes.find("crHandPoint"), std::string::npos);
    EXPECT_NE(bytes.find("crNoDrop"), std::string::npos);
    std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(bytes);
    EXPECT_EQ(read->Cursor(), crHandPoint);
    EXPECT_EQ(read->DragCursor(), crNoDrop);
    EXPECT_EQ(read->HotCursor, 5);
}

TEST(TreeFormStream, LegacyOptionsFillTheOptionSets) {
    // Older files hold the old names as bits, files of the current layout as
    // names; either way each old name sets its option and the rest are off.
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Refused;
        // The options expected on a fresh tree; none where they stay as made.
        std::function<void(TStringTreeOptions*)> Options;
    };
    // What five of the old names mean in the current sets: one option in each of them. Each set is
    // assigned as a whole, so the defaults it started with are gone, which is what the reader has
    // to do too.
    auto multiSelectRootEditSort = [](TStringTreeOptions* o) {
        o->SetPaintOptions({toShowRoot});
        o->SetAnimationOptions({toAnimatedToggle});
        o->SetAutoOptions({toAutoSort});
        o->SetSelectionOptions({toMultiSelect});
        o->SetMiscOptions({toEditable});
    };
    auto bits = [](std::initializer_list<int> Members) {
        TFormBytes props;
        props.Str("Options").Set(Members);
        return FormTreeStream(1, props);
    };
    auto names = [](std::initializer_list<const char*> Members) {
        return CurrentFormTreeStream(CurrentFormSet("Options", Members));
    };
    // An old "Options" that is present but empty switches everything off, the defaults of a new
    // tree included. That differs from a file without the property, where the defaults stay.
    auto empty = [](TStringTreeOptions* o) {
        o->SetPaintOptions({});
        o->SetAnimationOptions({});
        o->SetAutoOptions({});
        o->SetSelectionOptions({});
        o->SetMiscOptions({});
    };
    TFormBytes notSet;
    // An integer where a set belongs. This value is passed over without an error, so the tree is
    // expected to keep the options it was made with.
    notSet.Str("Options").U8(1).I64(3);
    const Case cases[] = {
        // Bits beyond the old names are left out, as older builds did.
        {"older layout's bits",
         bits({voMultiSelect, voShowRoot, voEditable, voAnimatedToggle, voAutoSort, 40}), false,
         multiSelectRootEditSort},
        {"current layout's names",
         names({"voMultiSelect", "voShowRoot", "voEditable", "voAnimatedToggle", "voAutoSort"}), false,
         multiSelectRootEditSort},
        {"names after the published options",
         CurrentFormTreeStream(CurrentFormSet("TreeOptions.PaintOptions", {"toHotTrack"}) +
                               CurrentFormSet("Options", {"voFullRowSelect", "voShowButtons"})),
         false,
         [](TStringTreeOptions* o) {
             // "toHotTrack", which the file sets just before, is not expected here. The old
             // property replaces the five sets as a whole and adds nothing to what was read
             // earlier, so only the button option is left in the paint options.
             o->SetPaintOptions({toShowButtons});
             o->SetAnimationOptions({});
             o->SetAutoOptions({});
             o->SetSelectionOptions({toFullRowSelect});
             o->SetMiscOptions({});
         }},
        {"an unknown name", names({"voShowRoot", "voShowRooted"}), true, nullptr},
        {"a name of the current options", names({"toShowRoot"}), true, nullptr},
        {"older layout's empty set", bits({}), false, empty},
        {"current layout's empty set", names({}), false, empty},
        {"a value that is no set", FormTreeStream(1, notSet), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Refused) {
            EXPECT_THROW(ReadTreeForm(c.Bytes), EReadError);
            continue;
        }
        std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(c.Bytes);
        // The expectation starts from a new tree and not from a list of defaults, so the test
        // keeps working when a default changes.
        TVirtualStringTree expected(nullptr);
        if (c.Options) c.Options(expected.TreeOptions());
        EXPECT_EQ(FormOptionSets(*tree), FormOptionSets(expected));
    }

    // An older tree's caption as 8-bit text.
    TFormBytes props;
    // One column with two properties: position 0, and a caption stored as 8-bit text under the
    // name of the wide caption. The reader has to accept it and widen it.
    props.Str("Columns").U8(8).U32(1).U32(2).Str("Position").U8(1).I64(0).Str("WideText").U8(3).Str("Name");
    std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(FormTreeStream(1, props));
    ASSERT_EQ(tree->Header()->Columns()->Count(), 1);
    EXPECT_EQ(tree->Header()->Columns()->GetItem(0)->Text(), u"Name");
}

TEST(TreeFormStream, InheritedFormWritesColumnsOnlyWhenTheyDiffer) {
    TVirtualStringTree ancestor(nullptr);
    FormAddColumns(ancestor, 2);
    TVirtualStringTree tree(nullptr);
    FormAddColumns(tree, 2);
    // The ancestor has equal columns in another object, so they have to be compared by content.
    // Without an ancestor, as in the next line, there is nothing to inherit and the columns are
    // written.
    EXPECT_EQ(WriteTreeForm(&tree, &ancestor).find("Columns"), std::string::npos);
    EXPECT_NE(WriteTreeForm(&tree).find("Columns"), std::string::npos);

    tree.Header()->Columns()->GetItem(1)->SetWidth(90);
    // Only the second column differs, yet reading into a new tree without the ancestor has to
    // restore both. The collection is therefore written whole and not just the column that
    // changed.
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
    // A value of the wrong kind or an unknown name ends in a refusal. Values of the right kind
    // that contradict each other are read and brought into order, and those cases go on to the
    // invariant check.
    const Case cases[] = {
        {"columns not a collection", 1, [](TFormBytes& p) { p.Str("Columns").U8(1).I64(2); }, true},
        {"caption of the wrong kind", 1,
         [](TFormBytes& p) { p.Str("Columns").U8(8).U32(1).U32(1).Str("WideText").U8(1).I64(5); }, true},
        {"unknown column property", 1,
         [](TFormBytes& p) { p.Str("Columns").U8(8).U32(1).U32(1).Str("Bogus").U8(1).I64(5); }, true},
        {"option bits outside the set", 1,
         [](TFormBytes& p) {
             p.Str("TreeOptions").U8(7).U32(1).Str("MiscOptions");
             // Bit 40 is refused here, whereas the old "Options" set drops it. The leniency
             // towards unknown bits holds for the old names only.
             p.Set({40});
         },
         true},
        {"positions that clash", 1,
         [](TFormBytes& p) {
             // Three columns that all claim position 7, which is also beyond the last place. After
             // reading, the positions have to be in order again, and the invariant check looks for
             // that.
             p.Str("Columns").U8(8).U32(3);
             for (int i = 0; i < 3; ++i)
                 p.U32(1).Str("Position").U8(1).I64(7);
         },
         false},
        {"main and sort column beyond the columns", 3,
         [](TFormBytes& p) {
             // The header asks for columns 9 and 12 before the file has given any, and then only
             // one column follows. The indexes can thus be judged only once the columns are known.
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
        // A tree repaired while reading must also give a stream that can be read again, so the
        // repair may not leave values the reader would refuse.
        EXPECT_NO_THROW(ReadTreeForm(WriteTreeForm(tree.get())));
    }

    // Every cut of a written tree is refused whole.
    TVirtualStringTree tree(nullptr);
    FormAddColumns(tree, 2);
    tree.Header()->Columns()->GetItem(0)->Hint = u"hint";
    const std::string whole = WriteTreeForm(&tree);
    // Starts with the empty string and stops one byte short of the whole, so the last cut lacks
    // only the final byte. A reader that took the end of the data for the end of a list would
    // accept some of these.
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_THROW(ReadTreeForm(whole.substr(0, n)), EReadError) << n;

    // A stream of another class is no tree.
    RegisterControlClasses();
    TButton button(nullptr);
    // The button's stream is sound in itself, and its class is registered before it is written.
    // The refusal therefore comes from the class and not from damage.
    EXPECT_THROW(ReadTreeForm(WriteComponent(&button)), EReadError);
}

} // namespace

namespace {

// What the first description leaves out: the tree's looks and behaviour
// values, its colours, fonts, scroll bars, clipboard formats, references
// and top-level nodes.
std::string FormDescribeMore(TVirtualStringTree& T) {
    std::ostringstream s;
    s << T.AccessibleName() << ' ' << T.Alignment() << ' ' << T.AutoExpandDelay << ' ' << T.AutoScrollDelay
      << ' ' << T.AutoScrollInterval << ' ' << T.BackgroundOffsetX() << ' ' << T.BackgroundOffsetY() << ' '
      << T.BottomSpace() << ' ' << T.ChangeDelay << ' ' << T.DefaultPasteMode << ' ' << T.DragHeight << ' '
      << T.DragWidth << ' ' << T.DragImageKind << ' ' << unsigned(T.DragOperations.ToBits()) << ' '
      << T.EditDelay << ' ' << T.HintAnimation << ' ' << T.HintMode << ' ' << T.HotCursor << ' '
      << T.IncrementalSearch() << ' ' << T.IncrementalSearchDirection << ' ' << T.IncrementalSearchStart
      << ' ' << T.IncrementalSearchTimeout << ' ' << T.NodeDataSize() << ' ' << T.WantTabs;
    s << " look " << int(T.BevelKind()) << ' ' << int(T.BevelInner()) << ' ' << int(T.BevelOuter()) << ' '
      << T.BevelEdges() << ' ' << T.BevelWidth() << ' ' << T.BiDiMode() << ' ' << int(T.BorderStyle()) << ' '
      << T.BorderWidth() << ' ' << T.ButtonFillMode() << ' ' << T.ButtonStyle() << ' ' << T.CheckImageKind()
      << ' ' << T.Color() << ' ' << T.Ctl3D() << ' ' << T.DrawSelectionMode << ' ' << T.LineMode() << ' '
      << T.LineStyle() << ' ' << T.NodeAlignment() << ' ' << T.ParentColor() << ' '
      << unsigned(T.SelectionBlendFactor);
    s << " colours";
    // Goes through the colours by index up to the class's own count, so a colour added to the
    // class is covered without a change here.
    for (int i = 0; i < TVTColors::Count; ++i)
        s << ' ' << T.Colors()->GetColor(i);
    TScrollBarOptions* b = T.ScrollBarOptions();
    s << " bars " << b->AlwaysVisible() << ' ' << b->ScrollBars() << ' ' << b->ScrollBarStyle() << ' '
      << b->HorizontalIncrement << ' ' << b->VerticalIncrement;
    s << " font " << T.ParentFont() << ' ' << T.Font()->Name() << ' ' << T.Font()->Height() << ' '
      << T.Font()->Color() << ' ' << T.Font()->Style();
    const TVTHeaderFont& h = T.Header()->Font();
    s << " header font " << h.Name << ' ' << h.Height << ' ' << h.Color << ' ' << unsigned(h.Style);
    s << " formats";
    // Prints the formats in list order, so a list that came back rearranged counts as a
    // difference.
    for (int i = 0; i < T.ClipboardFormats()->Count(); ++i)
        s << ' ' << T.ClipboardFormats()->Strings(i);
    s << " nodes " << T.GetRootNodeCount();
    s << " control " << int(T.Align()) << ' ' << T.Anchors() << ' ' << int(T.DragKind()) << ' ' << T.Enabled()
      << ' ' << T.HelpContext() << ' ' << T.Hint() << ' ' << T.TabStop() << ' ' << T.Visible();
    const TSizeConstraints& c = *T.Constraints();
    s << " form values " << c.MinWidth() << ' ' << c.MinHeight() << ' ' << c.MaxWidth() << ' '
      << c.MaxHeight() << ' ' << T.Cursor() << ' ' << T.ParentShowHint() << ' ' << T.ShowHint() << ' '
      << T.ParentBiDiMode() << ' ' << T.ParentCtl3D();
    return s.str();
}

} // namespace

// Every published property of the tree goes through a form file and back.
TEST(TreeFormStream, LooksBehaviourColoursFontsAndNodesRoundTrip) {
    struct Case {
        const char* Name;
        std::function<void(TVirtualStringTree&)> Change;
    };
    const Case cases[] = {
        {"colours",
         [](TVirtualStringTree& T) {
             T.SetColor(clInfoBk);
             // Colours are set by index, and only three of them, so the others must come back at
             // their defaults.
             T.Colors()->SetColor(6, clGrayText); // UnfocusedSelectionColor
             T.Colors()->SetColor(10, clHighlight);
             T.Colors()->SetColor(14, clRed);
         }},
        {"the tree's font",
         [](TVirtualStringTree& T) {
             T.Font()->SetName("Courier New");
             T.Font()->SetHeight(-15);
             T.Font()->SetColor(clNavy);
             T.Font()->SetStyle(1 | 4); // bold, underlined
         }},
        {"the header's font",
         [](TVirtualStringTree& T) {
             T.Header()->SetFont({clMaroon, -13, "Arial", 0, 2});
         }},
        {"styles",
         [](TVirtualStringTree& T) {
             T.SetButtonStyle(bsTriangle);
             T.SetButtonFillMode(fmShaded);
             T.SetLineStyle(lsSolid);
             T.SetLineMode(lmBands);
             T.SetCheckImageKind(ckXP);
             T.DrawSelectionMode = smBlendedRectangle;
             T.SetNodeAlignment(naFromTop);
             T.SetAlignment(taCenter);
         }},
        {"frame and bevel",
         [](TVirtualStringTree& T) {
             T.SetBorderStyle(TBorderStyle::bsNone);
             T.SetBorderWidth(3);
             T.SetBevelKind(TBevelKind::bkSoft);
             T.SetBevelInner(TBevelCut::bvLowered);
             T.SetBevelOuter(TBevelCut::bvNone);
             T.SetBevelEdges(beLeft | beBottom);
             T.SetBevelWidth(2);
             T.SetCtl3D(false);
             T.SetBiDiMode(bdRightToLeft);
         }},
        {"behaviour values",
         [](TVirtualStringTree& T) {
             T.SetAccessibleName("Тестируемые"_cp);
             T.AutoExpandDelay = 300;
             T.AutoScrollDelay = 400;
             T.AutoScrollInterval = 7;
             T.ChangeDelay = 50;
             T.DefaultPasteMode = amInsertAfter;
             T.DragHeight = 100;
             T.DragWidth = 90;
             T.DragImageKind = diMainColumnOnly;
             T.DragOperations = {doLink};
             T.EditDelay = 500;
             T.HintAnimation = hatFade;
             T.HintMode = hmTooltip;
             T.HotCursor = -21;
             T.SetIncrementalSearch(isVisibleOnly);
             T.IncrementalSearchDirection = sdBackward;
             T.IncrementalSearchStart = ssLastHit;
             T.IncrementalSearchTimeout = 2500;
             T.WantTabs = true;
             T.SelectionBlendFactor = 64;
             T.SetBackgroundOffsetX(5);
             // Negative on purpose: the offset must keep its sign through the file.
             T.SetBackgroundOffsetY(-7);
             T.SetBottomSpace(30);
         }},
        {"scroll bars",
         [](TVirtualStringTree& T) {
             TScrollBarOptions* b = T.ScrollBarOptions();
             b->SetAlwaysVisible(true);
             b->SetScrollBars(ssVertical);
             b->SetScrollBarStyle(sbmFlat);
             b->HorizontalIncrement = 7;
             b->VerticalIncrement = 40;
         }},
        {"clipboard formats",
         [](TVirtualStringTree& T) {
             T.ClipboardFormats()->Add(CFSTR_VIRTUALTREE);
             T.ClipboardFormats()->Add(CFSTR_CSV);
         }},
        {"the control's own",
         [](TVirtualStringTree& T) {
             T.SetAlign(TAlign::alClient);
             T.SetAnchors(akLeft | akRight | akBottom);
             T.SetDragKind(TDragKind::dkDock);
             T.SetEnabled(false);
             T.SetHelpContext(42);
             T.SetHint("Список тестируемых"_cp);
             T.SetTabStop(false);
             T.SetVisible(false);
         }},
        {"the control's values a form stores",
         [](TVirtualStringTree& T) {
             // Only one minimum and one maximum are set. The other two limits have to come back
             // unset and not take over a value from their neighbours.
             T.Constraints()->SetMinWidth(120);
             T.Constraints()->SetMaxHeight(400);
             T.SetCursor(crHandPoint);
             T.SetShowHint(true);
             T.SetParentBiDiMode(false);
             T.SetParentCtl3D(false);
         }},
        {"hints not the parent's, shown or not", [](TVirtualStringTree& T) { T.SetParentShowHint(false); }},
        {"top-level nodes with their data size",
         [](TVirtualStringTree& T) {
             // The data size is set before the nodes exist. Both values end up in the same file
             // and are read back together.
             T.SetNodeDataSize(12);
             T.SetRootNodeCount(5);
         }},
    };
    TVirtualStringTree fresh(nullptr);
    const std::string defaults = FormDescribeMore(fresh);
    const std::string defaultBytes = WriteTreeForm(&fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVirtualStringTree tree(nullptr);
        c.Change(tree);
        const std::string expected = FormDescribeMore(tree);
        ASSERT_NE(expected, defaults);
        const std::string written = WriteTreeForm(&tree);
        // A change has to make the file longer than that of a default tree, because defaults are
        // not written. This shows that the value is in the file at all, apart from what the reader
        // does with it.
        EXPECT_GT(written.size(), defaultBytes.size());
        std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(written);
        EXPECT_EQ(FormDescribeMore(*read), expected);
        // The first description is compared too, so a property read into the wrong place shows up
        // even when the changed area looks right.
        EXPECT_EQ(FormDescribe(*read), FormDescribe(tree));
        EXPECT_EQ(WriteTreeForm(read.get()), written);
        EXPECT_EQ(CheckTreeInvariants(*read, true), "");
    }
    for (const char* name : {"RootNodeCount",
                             "Colors",
                             "Font",
                             "Images",
                             "PopupMenu",
                             "ClipboardFormats",
                             "ScrollBarOptions",
                             "BorderStyle",
                             "BevelKind",
                             "ButtonStyle",
                             "AccessibleName",
                             "Constraints",
                             "Cursor",
                             "ShowHint",
                             "ParentShowHint",
                             "ParentBiDiMode",
                             "ParentCtl3D",
                             "BiDiMode",
                             "Ctl3D",
                             "TabOrder",
                             "Action"}) {
        // As a property's name is written, alone or at the end of a path
        // ("Header.Images"), so that a set's element ("hoShowImages") does not count.
        EXPECT_EQ(defaultBytes.find(char(std::strlen(name)) + std::string(name)), std::string::npos)
            << "a default tree writes no " << name;
        // Looks for the name at the end of a path such as "Header.Font", where no length byte
        // stands directly before the last part and the search above would not find it.
        EXPECT_EQ(defaultBytes.find('.' + std::string(name)), std::string::npos)
            << "a default tree writes no " << name;
    }
}

// A form file's top-level nodes are made once it is read, also where the
// same file makes the tree read-only; a count or data size asking more
// memory than a form may is refused before anything is made.
TEST(TreeFormStream, RootNodeCountMakesTheTopLevelNodesOrIsRefused) {
    struct Case {
        const char* Name;
        std::function<void(TFormBytes&)> Props;
        uint32_t Count;
        // The expected number of nodes also marks a refusal, so one field decides which way a case
        // goes.
        int Nodes; // top-level nodes read; -1 refused
    };
    // Writes the read-only option as a nested record. It is shared by two cases that differ only
    // in whether it comes before or after the node count.
    auto readOnly = [](TFormBytes& p) {
        p.Str("TreeOptions").U8(7).U32(1).Str("MiscOptions");
        p.Set({9}); // toReadOnly
    };
    // The nodes must be made even if the option that forbids changes has already been read, so the
    // count cannot simply be applied where it stands. In the same way the memory is judged from
    // count and size together: two nodes of 1 << 30 bytes ask for 2 GiB and are refused in either
    // order, while that size without nodes asks for nothing and is read.
    const Case cases[] = {
        {"five", [](TFormBytes& p) { p.Str("RootNodeCount").U8(1).I64(5); }, 1, 5},
        {"five in a read-only tree",
         [&](TFormBytes& p) {
             p.Str("RootNodeCount").U8(1).I64(5);
             readOnly(p);
         },
         2, 5},
        {"read-only first",
         [&](TFormBytes& p) {
             readOnly(p);
             p.Str("RootNodeCount").U8(1).I64(5);
         },
         2, 5},
        {"beyond the memory a form may ask",
         [](TFormBytes& p) { p.Str("RootNodeCount").U8(1).I64(4000000000); }, 1, -1},
        {"a data size beyond it, after the count",
         [](TFormBytes& p) {
             p.Str("RootNodeCount").U8(1).I64(2);
             p.Str("NodeDataSize").U8(1).I64(1 << 30);
         },
         2, -1},
        {"a data size beyond it, before the count",
         [](TFormBytes& p) {
             p.Str("NodeDataSize").U8(1).I64(1 << 30);
             p.Str("RootNodeCount").U8(1).I64(2);
         },
         2, -1},
        {"a large data size without nodes", [](TFormBytes& p) { p.Str("NodeDataSize").U8(1).I64(1 << 30); },
         1, 0},
        {"a negative count", [](TFormBytes& p) { p.Str("RootNodeCount").U8(1).I64(-1); }, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormBytes props;
        c.Props(props);
        const std::string bytes = FormTreeStream(c.Count, props);
        if (c.Nodes < 0) {
            EXPECT_THROW(ReadTreeForm(bytes), EReadError);
            continue;
        }
        std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(bytes);
        EXPECT_EQ(uint32_t(c.Nodes), tree->GetRootNodeCount());
        int counted = 0;
        // Counts the nodes by walking along the siblings, because the stored count alone would not
        // show that the nodes were made and linked. The walk starts with the variant that does not
        // initialise nodes.
        for (PVirtualNode n = tree->GetFirstNoInit(); n; n = tree->GetNextSibling(n))
            ++counted;
        EXPECT_EQ(c.Nodes, counted);
        EXPECT_EQ(CheckTreeInvariants(*tree, true), "");
    }
}

// Image lists and menus are written by name and found again among the
// components of the form the tree is read into; a name that the form does
// not hold, or one of another kind, leaves the slot empty.
TEST(TreeFormStream, ImagesAndMenusAreReferredToByName) {
    struct Case {
        const char* Name;
        // The names the form read into gives what it holds; Swapped: the
        // component of the images' name is a menu and the other a list.
        const char* ImagesName;
        const char* MenuName;
        bool Swapped;
        // The images and the menu are looked up separately, so one may be found while the other
        // slot stays empty.
        bool ImagesFound, MenuFound;
    };
    const Case cases[] = {
        {"both found", "Icons", "ColumnsMenu", false, true, true},
        {"found in any letter case", "ICONS", "columnsmenu", false, true, true},
        {"the images missing", "Other", "ColumnsMenu", false, false, true},
        {"names of the other kind", "Icons", "ColumnsMenu", true, false, false},
    };
    TForm source(nullptr);
    auto* icons = new TImageList(&source);
    icons->SetName("Icons");
    auto* menu = new TPopupMenu(&source);
    menu->SetName("ColumnsMenu");
    // Has no name, so a file could not refer to it. Writing it would leave a reference that no
    // form could resolve.
    auto* unnamed = new TImageList(&source);
    // Declared after the form and so destroyed before it, while the image lists and the menu it
    // refers to still exist. Those belong to the form, which deletes them.
    TVirtualStringTree tree(&source);
    tree.SetImages(icons);
    tree.SetStateImages(icons);
    tree.SetCustomCheckImages(unnamed);
    tree.Header()->SetImages(icons);
    tree.Header()->SetPopupMenu(menu);
    tree.SetPopupMenu(menu);
    const std::string bytes = WriteTreeForm(&tree);
    EXPECT_EQ(bytes.find("CustomCheckImages"), std::string::npos) << "a component without a name is left out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm target(nullptr);
        // Found by the name, whichever kind the component has.
        auto make = [&](const char* Name, bool Images) -> TComponent* {
            TComponent* made = Images ? static_cast<TComponent*>(new TImageList(&target))
                                      : static_cast<TComponent*>(new TPopupMenu(&target));
            made->SetName(Name);
            return made;
        };
        // Swapped turns the kinds round and keeps the names. The lookup by name then succeeds, and
        // only a check of the component's kind can keep a menu out of the image slot.
        TComponent* images = make(c.ImagesName, !c.Swapped);
        TComponent* popup = make(c.MenuName, c.Swapped);
        // Declared after the target form, so the tree goes before the components it refers to. The
        // form passed here is where the names are looked up.
        std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(bytes, &target);
        EXPECT_EQ(read->Images(), c.ImagesFound ? images : nullptr);
        EXPECT_EQ(read->StateImages(), c.ImagesFound ? images : nullptr);
        EXPECT_EQ(read->Header()->Images(), c.ImagesFound ? images : nullptr);
        EXPECT_EQ(read->Referenced(vrPopupMenu), c.MenuFound ? popup : nullptr);
        EXPECT_EQ(read->Referenced(vrHeaderPopupMenu), c.MenuFound ? popup : nullptr);
        EXPECT_EQ(read->CustomCheckImages(), nullptr);
        // The tree lets go of what it found when that goes first.
        delete images;
        // Deleting the list must clear the tree's pointer to it, or the tree would go on using
        // freed memory. Where the list was not found the slot was empty before, and the check
        // holds as well.
        EXPECT_EQ(read->Images(), nullptr);
    }
}

// A font height beyond reason, or a font of the wrong shape, is refused.
TEST(TreeFormStream, FontsOfTheWrongShapeAreRefused) {
    struct Case {
        const char* Name;
        std::function<void(TFormBytes&)> Font;
        bool Refused;
    };
    // Each case writes the number of parts and then one part. Only the first is accepted, which is
    // why the check at the end of the loop can expect -20 outright.
    const Case cases[] = {
        {"a sound height", [](TFormBytes& p) { p.U32(1).Str("Height").U8(1).I64(-20); }, false},
        {"a height beyond reason", [](TFormBytes& p) { p.U32(1).Str("Height").U8(1).I64(1 << 30); }, true},
        {"an unknown part", [](TFormBytes& p) { p.U32(1).Str("Pitch").U8(1).I64(1); }, true},
        {"a name of the wrong kind", [](TFormBytes& p) { p.U32(1).Str("Name").U8(1).I64(1); }, true},
        {"a style beyond its names", [](TFormBytes& p) { p.U32(1).Str("Style").Set({5}); }, true},
    };
    // The same fonts go through both places that store one. The tree's font and the header's are
    // different types, so a check made for one does not cover the other.
    for (bool header : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (header ? ", the header's" : ", the tree's"));
            TFormBytes props;
            // The header's font is one record nested in the header's list, so the stream still has
            // a single record at the top and the count of 1 holds for both.
            if (header) props.Str("Header").U8(7).U32(1);
            props.Str("Font").U8(7);
            c.Font(props);
            const std::string bytes = FormTreeStream(1, props);
            if (c.Refused) {
                EXPECT_THROW(ReadTreeForm(bytes), EReadError);
                continue;
            }
            std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(bytes);
            EXPECT_EQ(header ? tree->Header()->Font().Height : tree->Font()->Height(), -20);
        }
    }

    // The current layout names a style's elements.
    struct StyleCase {
        const char* Name;
        std::initializer_list<const char*> Names;
        bool Refused;
        unsigned Style;
    };
    // The elements combine into a mask, and an empty set gives 0. One unknown name refuses the
    // font even when a valid name stands before it.
    const StyleCase styles[] = {
        {"italic and struck out", {"fsItalic", "fsStrikeOut"}, false, fsItalic | fsStrikeOut},
        {"no style", {}, false, 0},
        {"a style the font lacks", {"fsBold", "fsHeavy"}, true, 0},
    };
    for (bool header : {false, true}) {
        for (const StyleCase& c : styles) {
            SCOPED_TRACE(std::string(c.Name) + (header ? ", the header's" : ", the tree's"));
            const std::string font = header ? "Header.Font" : "Font";
            // In the current layout the header's font is reached by a path in the property name,
            // not by a nested record as in the older one. The zero byte at the end closes the
            // font's own list of parts.
            const std::string bytes = CurrentFormTreeStream(char(font.size()) + font + '\x10' +
                                                            CurrentFormSet("Style", c.Names) + '\0');
            if (c.Refused) {
                EXPECT_THROW(ReadTreeForm(bytes), EReadError);
                continue;
            }
            std::unique_ptr<TVirtualStringTree> tree = ReadTreeForm(bytes);
            EXPECT_EQ(header ? unsigned(tree->Header()->Font().Style) : tree->Font()->Style(), c.Style);
        }
    }
}

// The picture behind the nodes goes through a form file and back; a
// picture of a class this program does not know leaves the tree without one.
TEST(TreeFormStream, TheBackgroundPictureRoundTrips) {
    TVirtualStringTree tree(nullptr);
    // Five by three with a red diagonal from the top left corner. Width and height differ and the
    // pattern is not symmetric, so a picture read back mirrored, upside down or with its sides
    // exchanged fails.
    TBitmap picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetPixel(x, y, x == y ? clRed : clAqua);
    tree.SetBackground(&picture);
    const std::string bytes = WriteTreeForm(&tree);
    std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(bytes);
    // Asserted and not just expected, since the comparisons that follow call through this pointer,
    // and the pixel loops rely on the size being right.
    ASSERT_NE(read->Background(), nullptr);
    ASSERT_EQ(read->Background()->Width(), 5);
    ASSERT_EQ(read->Background()->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(read->Background()->Pixel(x, y), picture.Pixel(x, y)) << x << "," << y;

    std::string unknown = bytes;
    // The new class name is as long as the old one. The length byte before it and the sizes around
    // it stay valid, so the reader meets an unknown class and not a damaged stream.
    unknown.replace(unknown.find("TBitmap"), 7, "TJunkPc");
    EXPECT_EQ(ReadTreeForm(unknown)->Background(), nullptr);
    // A second trip from the tree that was read, to show that it holds the picture itself and can
    // write it again.
    EXPECT_EQ(ReadTreeForm(WriteTreeForm(read.get()))->Background()->Width(), 5);
}

// On a form, the tree's action is named like its menus and found among the
// form's components; its place in the tab order comes back with it, and
// the size limits hold the size the form file gives.
TEST(TreeFormStream, ActionTabOrderAndSizeLimitsOnAForm) {
    TForm source(nullptr);
    auto* action = new TAction(&source);
    action->SetName("RefreshAction");
    auto* first = new TButton(&source);
    first->SetParent(&source);
    // Created between two buttons, so its place in the tab order is 1 until it is set to 0 below.
    // The written value then differs from the order in which the controls were made.
    auto* tree = new TVirtualStringTree(&source);
    tree->SetParent(&source);
    auto* last = new TButton(&source);
    last->SetParent(&source);
    tree->SetTabOrder(0);
    tree->SetAction(action);
    tree->Constraints()->SetMaxWidth(150);
    // The limit of 150 is set before the size, so the width of 300 is cut down at once and the
    // file holds a width that agrees with the limit.
    tree->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(tree->Width(), 150) << "held by its limit";
    const std::string bytes = WriteTreeForm(tree);

    for (bool found : {true, false}) {
        SCOPED_TRACE(found ? "the action found" : "no such action");
        TForm target(nullptr);
        // Stays null when the form has no such action. The comparison below then expects an empty
        // slot, so both runs share the same checks.
        TAction* named = nullptr;
        if (found) {
            named = new TAction(&target);
            named->SetName("RefreshAction");
        }
        // The two buttons already hold the places 0 and 1 when the tree is read, so the tree has
        // to be put in front of them to get its place 0 back.
        auto* before = new TButton(&target);
        before->SetParent(&target);
        auto* after = new TButton(&target);
        after->SetParent(&target);
        std::unique_ptr<TVirtualStringTree> read = ReadTreeForm(bytes, &target);
        EXPECT_EQ(read->Action(), named);
        EXPECT_EQ(read->TabOrder(), 0);
        EXPECT_EQ(read->Constraints()->MaxWidth(), 150);
        EXPECT_EQ(read->Width(), 150);
        // Tries a larger width after reading. The limit must still be in force on the new tree;
        // having the right width in the file would not show that.
        read->SetBounds(0, 0, 500, 200);
        EXPECT_EQ(read->Width(), 150);
    }
}
