// Lists of the HTML importer: opening and closing "ul" and "ol", list
// items with their kinds and numbers, list styles with a level per nesting
// depth, and the markers that start list paragraphs.
#include "richtext/engine/style/RVListInfo.h"
#include "richtext/import/html/rvhtmlimport_p.h"

// Keeps a stack of open lists in the current container and turns each item into a marker in two
// steps: the item tag works out kind and number and leaves them pending, and AddListMarker later
// uses them. With EnforceListLevels, opening a list adds a level to a style shared by the whole
// nest; without it, levels are looked up or added when a marker is placed. Closing the outermost
// list releases the style, so the next list does not continue it.
void THtmlImportRun::SetUpLevel(TRVListLevel& Level, int Kind, int Depth) {
    Level.FirstIndent = 0;
    // Depth 1 puts the marker at 24 and the text at 48, depth 2 at 48 and 72. AddListMarker
    // searches by the same 24 per depth, so the two must change together.
    Level.MarkerIndent = 24 * Depth;
    Level.LeftIndent = 24 * Depth + 24;
    // Needs a level already in its collection, since its index goes into the format: index 0 gives
    // "%0:s.". Numbered kinds keep this format; the others replace it.
    Level.FormatString = "%" + std::to_string(Level.Index()) + ":s.";
    Level.Font().SetSize(I.DefaultFontSize);
    switch (Kind) {
    case 0:
        Level.ListType = rvlstBullet;
        Level.FormatString.clear();
        break;
    // Discs and circles in the text's own face: a face of their own costs
    // every printed or exported file another embedded font.
    case 1:
        Level.ListType = rvlstBullet;
        Level.Font().SetName(I.DefaultFontName);
        Level.FormatString = "\x95";
        break;
    case 2:
        Level.ListType = rvlstBullet;
        Level.Font().SetName(I.DefaultFontName);
        Level.FormatString = "o";
        break;
    case 3:
        Level.ListType = rvlstBullet;
        Level.Font().SetName("Wingdings");
        Level.Font().Charset = 2;
        Level.FormatString = "\xA7";
        break;
    default: {
        static const TRVListType numbered[] = {rvlstDecimal, rvlstLowerAlpha, rvlstUpperAlpha,
                                               rvlstLowerRoman, rvlstUpperRoman};
        // Kind 4 picks entry 0, decimal, and kind 8 entry 4, upper roman; kinds beyond 8 are held
        // at 8.
        Level.ListType = numbered[std::clamp(Kind, 4, 8) - 4];
    }
    }
}

namespace {

// Whether a level shows the marker of a list kind.
bool LevelOfKind(const TRVListLevel& Level, int Kind) {
    // The reverse of SetUpLevel: the marker strings must equal those set there, and the numbered
    // types must follow rvlstDecimal in the order of its array.
    switch (Kind) {
    case 0:
        return Level.FormatString.empty();
    case 1:
        return Level.ListType == rvlstBullet && Level.FormatString == "\x95";
    case 2:
        return Level.ListType == rvlstBullet && Level.FormatString == "o";
    case 3:
        return Level.ListType == rvlstBullet && Level.FormatString == "\xA7";
    default:
        return Level.ListType == TRVListType(rvlstDecimal + std::clamp(Kind, 4, 8) - 4);
    }
}

} // namespace

void THtmlImportRun::OpenList(bool Ordered, int Kind, int Start) {
    TContainerDataType& c = Top();
    c.Lists.push_back({uint8_t(Ordered ? 1 : 0), uint8_t(Kind), Start});
    if (I.EnforceListLevels) {
        if (c.ListStyle < 0) {
            Style.ListStyles().Add()->Standard = false;
            c.ListStyle = Style.ListStyles().Count() - 1;
        }
        TRVListLevelCollection& levels = Style.ListStyles()[c.ListStyle]->Levels();
        if (levels.Count() < HtmlMaxListLevels) {
            TRVListLevel& level = *levels.Add();
            // The new level is already counted, so the first one gets depth 1.
            SetUpLevel(level, Kind, levels.Count());
        } else if (!WarnedCaps) {
            WarnedCaps = true;
            Warn("lists nested too deep; the deepest share a level");
        }
    } else if (Style.ListStyles().Count() > 0) {
        // If the sheet has no list style, the number stays unset and AddListMarker creates one.
        c.ListStyle = 0;
    }
}

void THtmlImportRun::CloseList(bool Ordered) {
    TContainerDataType& c = Top();
    // Searches from the innermost list outwards and drops the match with everything inside it:
    // closing "ul" over an open "ul" and "ol" closes both. Without a match the stack is unchanged.
    for (std::size_t i = c.Lists.size(); i-- > 0;)
        if (c.Lists[i].Ordered == (Ordered ? 1 : 0)) {
            c.Lists.resize(i);
            // What follows a nested list in its item starts a line of that item.
            c.ItemHasText = c.ItemHasMarker;
            break;
        }
    if (c.Lists.empty()) c.ListStyle = -1;
    c.PendingKind = 0;
    if (c.Lists.empty()) c.ItemHasMarker = c.ItemHasText = false;
}

void THtmlImportRun::ListItemTag() {
    Flush();
    TContainerDataType& c = Top();
    int kind = 1;
    int number = HtmlNumber(HtmlAttribute(Parser.Attributes, "value"), 0);
    if (!c.Lists.empty()) {
        TContainerIndentType& list = c.Lists.back();
        kind = list.Kind;
        // A value of 5 numbers this item 5 and the next one 6; a missing value or one below 1
        // takes the counter. The counter stops at INT32_MAX instead of overflowing.
        if (number < 1)
            number = list.Counter;
        else
            list.Counter = number;
        if (list.Counter < INT32_MAX) ++list.Counter;
    }
    // A type on the item overrides the list's kind for this item only.
    kind = HtmlListKind(HtmlAttribute(Parser.Attributes, "type"), kind);
    c.PendingKind = uint8_t(kind);
    c.PendingNumber = number;
    c.ListPending = true;
    c.ItemHasMarker = c.ItemHasText = false;
    ParaMark = -1;
}

void THtmlImportRun::AddListMarker() {
    if (!CurData) return;
    MarkerWithoutText = true;
    if (HeadingDepth == 0) KeepHeading = false;
    TContainerDataType& c = Top();
    if (c.ListStyle < 0) {
        Style.ListStyles().Add()->Standard = false;
        c.ListStyle = Style.ListStyles().Count() - 1;
    }
    TRVListLevelCollection& levels = Style.ListStyles()[c.ListStyle]->Levels();
    int level = -1;
    if (I.EnforceListLevels) {
        // Two open lists and three levels give min(1, 2) = 1. With no open list the result is -1,
        // and no marker is added.
        level = std::min(int(c.Lists.size()) - 1, levels.Count() - 1);
    } else {
        int indent = 24 * int(c.Lists.size());
        // Both indent and kind must match, so lists of different kinds at one depth get separate
        // levels.
        for (int i = 0; i < levels.Count() && level < 0; ++i)
            if (levels[i]->MarkerIndent == indent && LevelOfKind(*levels[i], c.PendingKind)) level = i;
        if (level < 0) {
            // An existing style that has levels is not extended; its first level serves instead.
            if (I.UseExistingStyles && levels.Count() > 0) {
                level = 0;
            } else if (levels.Count() < HtmlMaxListLevels) {
                SetUpLevel(*levels.Add(), c.PendingKind, int(c.Lists.size()));
                level = levels.Count() - 1;
            } else {
                level = levels.Count() - 1;
            }
        }
    }
    if (level < 0) return;
    c.ItemHasMarker = true;
    c.ItemHasText = false;
    CurData->ApplyListMarker(-1, c.ListStyle, level, c.PendingNumber, true, c.ParaStyle);
}
