// The properties of styles, list styles and style templates, visited in
// one order by the writers and readers of their stored forms: the RVF style
// blocks and the style sheet's component stream. A visitor V has Reading
// and Int, Ranged, Bits, Str, WStr, Object, and List (writing) or ReadList
// (reading).
#pragma once

#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"

namespace rvstyleprops {

// Left and Right come before Top and Bottom. Callers run this inside an object of their own, so
// the same four names can occur several times in one style without clashing.
template <class V> void VisitRect(V& v, TRVRect& R) {
    v.Int("Left", R.Left);
    v.Int("Right", R.Right);
    v.Int("Top", R.Top);
    v.Int("Bottom", R.Bottom);
}

// The part shared by text, paragraph and list styles, visited before their own properties.
// Templates don't pass through here: VisitTemplate handles their name and ids itself.
template <class V> void VisitBase(V& v, TCustomRVInfo& S) {
    v.Int("BaseStyleNo", S.BaseStyleNo);
    v.Str("StyleName", S.StyleName);
    v.Int("Standard", S.Standard);
    v.Int("StyleTemplateId", S.StyleTemplateId);
}

// The properties a template's text part has too.
template <class V> void VisitFontProps(V& v, TCustomRVFontInfo& F) {
    // Ranged takes the lowest and highest value the property may hold, and Bits the mask of its
    // known flags. An enum value added past the upper end, or a new flag, has to widen the limit
    // given here as well.
    v.Ranged("Charset", F.Charset, 0, 255);
    v.Str("FontName", F.FontName);
    v.Int("Size", F.Size);
    v.Bits("Style", F.Style, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    v.Int("VShift", F.VShift);
    v.Int("Color", F.Color);
    v.Int("BackColor", F.BackColor);
    v.Int("HoverBackColor", F.HoverBackColor);
    v.Int("HoverColor", F.HoverColor);
    v.Bits("HoverEffects", F.HoverEffects, rvheUnderline);
    v.Bits("StyleEx", F.StyleEx, rvfsOverline | rvfsAllCaps);
    v.Int("Jump", F.Jump);
    v.Ranged("JumpCursor", F.JumpCursor, -32768, 32767);
    v.Int("CharScale", F.CharScale);
    v.Int("CharSpacing", F.CharSpacing);
    v.Ranged("BiDiMode", F.BiDiMode, rvbdUnspecified, rvbdRightToLeft);
    v.Ranged("SubSuperScriptType", F.SubSuperScriptType, rvsssNormal, rvsssSuperScript);
    // Doubling the highest flag and taking one away gives a mask of that bit and every bit below
    // it: were the flag 8, the mask would be 15. A protection flag added above rvprStickToBottom
    // needs this line changed.
    v.Bits("Protection", F.Protection, (rvprStickToBottom << 1) - 1);
    v.Bits("Options", F.Options, rvteoHTMLCode | rvteoRTFCode);
    v.Ranged("UnderlineType", F.UnderlineType, rvutNormal, rvutThickDashDotDotted);
    v.Int("UnderlineColor", F.UnderlineColor);
    v.Int("HoverUnderlineColor", F.HoverUnderlineColor);
}

template <class V> void VisitFont(V& v, TFontInfo& F) {
    VisitBase(v, F);
    VisitFontProps(v, F);
    v.Int("NextStyleNo", F.NextStyleNo);
    v.Int("Unicode", F.Unicode);
    v.Int("ModifiedProperties", F.ModifiedProperties);
}

// Declared ahead because VisitParaTail calls it before its definition further down.
template <class V> void VisitTabs(V& v, TRVTabInfos& Tabs);

// The properties before and after the paragraph style's own, which a
// template's paragraph part has too.
template <class V> void VisitParaHead(V& v, TCustomRVParaInfo& P) {
    v.Int("FirstIndent", P.FirstIndent);
    v.Int("LeftIndent", P.LeftIndent);
    v.Int("RightIndent", P.RightIndent);
    v.Int("SpaceBefore", P.SpaceBefore);
    v.Int("SpaceAfter", P.SpaceAfter);
    v.Ranged("Alignment", P.Alignment, rvaLeft, rvaJustify);
    v.Int("LineSpacing", P.LineSpacing);
    v.Ranged("LineSpacingType", P.LineSpacingType, rvlsPercent, rvlsSpaceBetween);
    v.Int("Options", P.Options);
    v.Ranged("BiDiMode", P.BiDiMode, rvbdUnspecified, rvbdRightToLeft);
}

// Each Object call hands its lambda a visitor for the nested object. The body must use that one (b
// or r), not the outer v, or the properties would land one level too high.
template <class V> void VisitParaTail(V& v, TCustomRVParaInfo& P) {
    v.Object("Border", [&](auto& b) {
        TRVBorder& border = P.Border();
        b.Int("Width", border.Width);
        b.Int("InternalWidth", border.InternalWidth);
        b.Int("Color", border.Color);
        b.Ranged("Style", border.Style, rvbNone, rvbThickOutside);
        b.Object("VisibleBorders", [&](auto& r) {
            TRVBooleanRect& sides = border.VisibleBorders();
            r.Int("Left", sides.Left);
            r.Int("Right", sides.Right);
            r.Int("Top", sides.Top);
            r.Int("Bottom", sides.Bottom);
        });
        b.Object("BorderOffsets", [&](auto& r) { VisitRect(r, border.BorderOffsets()); });
    });
    v.Object("Background", [&](auto& b) {
        b.Int("Color", P.Background().Color);
        b.Object("BorderOffsets", [&](auto& r) { VisitRect(r, P.Background().BorderOffsets()); });
    });
    VisitTabs(v, P.Tabs());
}

// The paragraph style's own numbers sit between the head and the tail, which is why the shared
// properties are split into two functions instead of one.
template <class V> void VisitPara(V& v, TParaInfo& P) {
    VisitBase(v, P);
    VisitParaHead(v, P);
    v.Int("NextParaNo", P.NextParaNo);
    v.Int("DefStyleNo", P.DefStyleNo);
    v.Int("ModifiedProperties1", P.ModifiedProperties1);
    v.Int("ModifiedProperties2", P.ModifiedProperties2);
    VisitParaTail(v, P);
}

// The position is reached through a getter and a setter, so a copy is visited and set back only if
// it changed. When writing, the copy stays equal and the tab is not touched.
template <class V> void VisitTab(V& v, TRVTabInfo& Tab) {
    int32_t position = Tab.Position();
    v.Int("Position", position);
    v.Ranged("Align", Tab.Align, rvtaLeft, rvtaCenter);
    v.Str("Leader", Tab.Leader);
    if (position != Tab.Position()) Tab.SetPosition(position);
}

template <class V> void VisitTabs(V& v, TRVTabInfos& Tabs) {
    // The branch must be constexpr: a writing visitor has no ReadList and a reading one no List,
    // so an ordinary if would not compile.
    if constexpr (V::Reading) {
        // Read in order; each position keeps the list sorted as it is set.
        v.ReadList(
            "Tabs", [&](int) { Tabs.Clear(); },
            [&](auto& r, int) {
                // The tab is held by pointer, not by index, since setting its position can move it
                // within the sorted list.
                TRVTabInfo* tab = Tabs.Add();
                VisitTab(r, *tab);
                // Two stops at one place are damage; the first stands.
                for (int j = 0; j < Tabs.Count(); ++j)
                    if (Tabs.GetItem(j) != tab && Tabs.GetItem(j)->Position() == tab->Position()) {
                        // After the delete, tab is dangling and the loop's test would still use
                        // it, so the break must follow at once. With stops read at 100, 200 and
                        // 100, the third one is deleted.
                        delete tab;
                        break;
                    }
            });
    } else {
        v.List("Tabs", Tabs.Count(), [&](auto& w, int i) { VisitTab(w, *Tabs.GetItem(i)); });
    }
}

// Name, height, style and colour go through copies, and a setter runs only for a value that
// differs, so writing never calls one. Charset is a plain field and is visited directly.
template <class V> void VisitMarkerFont(V& v, TRVMarkerFont& Font) {
    AnsiString name = Font.Name();
    int32_t height = Font.Height(), style = Font.Style(), color = Font.Color();
    v.Str("Name", name);
    v.Int("Height", height);
    v.Int("Style", style);
    v.Int("Color", color);
    v.Ranged("Charset", Font.Charset, 0, 255);
    if (name != Font.Name()) Font.SetName(name);
    if (height != Font.Height()) Font.SetHeight(height);
    if (style != int32_t(Font.Style())) Font.SetStyle(TFontStyles(style));
    if (color != int32_t(Font.Color())) Font.SetColor(TColor(color));
}

// The level's font is left to VisitList, because reading and writing treat it differently.
template <class V> void VisitLevel(V& v, TRVListLevel& L) {
    v.Ranged("ListType", L.ListType, rvlstBullet, rvlstUnicodeBullet);
    v.Int("StartFrom", L.StartFrom);
    v.Int("ImageIndex", L.ImageIndex);
    v.Str("FormatString", L.FormatString);
    v.WStr("FormatStringW", L.FormatStringW);
    v.Int("LeftIndent", L.LeftIndent);
    v.Int("FirstIndent", L.FirstIndent);
    v.Int("MarkerIndent", L.MarkerIndent);
    v.Ranged("MarkerAlignment", L.MarkerAlignment, rvmaLeft, rvmaCenter);
    v.Bits("Options", L.Options, rvloContinuous | rvloLevelReset | rvloLegalStyleNumbering);
    v.Ranged("MarkerFollow", L.MarkerFollow, rvmfTab, rvmfNothing);
    v.Int("NoNumber", L.NoNumber);
}

template <class V> void VisitList(V& v, TRVListInfo& L) {
    VisitBase(v, L);
    v.Int("OneLevelPreview", L.OneLevelPreview);
    if constexpr (V::Reading) {
        int32_t id = 0;
        v.Int("LstID", id);
        // Zero stands for no id: the list then keeps the one it has.
        if (id) L.SetListID(id);
        v.ReadList(
            "Levels",
            [&](int Count) {
                // All levels are created before the first is read, so that the item lambda can
                // fetch level i by index. A count of 3 gives levels 0 to 2, whatever the list held
                // before.
                L.Levels().Clear();
                for (int i = 0; i < Count; ++i)
                    L.Levels().Add();
            },
            [&](auto& r, int i) {
                TRVListLevel& level = *L.Levels().GetItem(i);
                VisitLevel(r, level);
                r.Object("Font", [&](auto& f) { VisitMarkerFont(f, level.Font()); });
            });
    } else {
        int32_t id = L.ListID();
        v.Int("LstID", id);
        v.List("Levels", L.Levels().Count(), [&](auto& w, int i) {
            TRVListLevel& level = *L.Levels().GetItem(i);
            VisitLevel(w, level);
            // Only a level with its own font gets a Font object. Font() is called inside the
            // lambda, after HasOwnFont has been asked.
            if (level.HasOwnFont()) w.Object("Font", [&](auto& f) { VisitMarkerFont(f, level.Font()); });
        });
    }
}

// The two halves of the paragraph properties a template defines.
constexpr uint32_t ValidPara1Mask = (1u << 27) - 1, ValidPara2Mask = (1u << 9) - 1;

// A template's own properties; its id travels as "IDProp".
template <class V>
void VisitTemplate(V& v, TRVStyleTemplate& T, AnsiString& Name, int32_t& Id, int32_t& ParentId) {
    // Name and both ids are the caller's variables, not fields of T. After reading, it is up to
    // the caller to apply them to the template.
    v.Str("Name", Name);
    v.Int("IDProp", Id);
    v.Int("ParentId", ParentId);
    v.Bits("ValidTextProperties", T.ValidTextProperties, AllTextStyleProperties);
    // The mask covers bits 0 to 26, and the one for the second half bits 0 to 8. A further
    // paragraph property needs its mask widened.
    v.Bits("ValidParaProperties1", T.ValidParaProperties1, ValidPara1Mask);
    v.Bits("ValidParaProperties2", T.ValidParaProperties2, ValidPara2Mask);
    // VisitFontProps is used instead of VisitFont, so the text part carries no base style, next
    // style or other fields that belong to a full text style.
    v.Object("TextStyle", [&](auto& f) { VisitFontProps(f, T.TextStyle()); });
    v.Object("ParaStyle", [&](auto& p) {
        VisitParaHead(p, T.ParaStyle());
        VisitParaTail(p, T.ParaStyle());
    });
}

} // namespace rvstyleprops
