// The parts a paragraph style owns: side values and flags, the border, the
// background rectangle and the sorted tab stops.
#pragma once

#include "platform/canvas/Graphics.h"
#include "platform/rtl/Collections.h"
#include "richtext/engine/style/RVStyleTypes.h"
#include "richtext/engine/text/RVFuncs.h"

// Holds the values of a paragraph style as small objects that can be assigned, compared and stored
// in an ini section. The border and the background contain their side objects by value, hand them
// out by reference, and take new values by copying into the objects they already have. Where a
// paragraph property set is passed, comparing reads it as what to ignore and copying as what to
// copy. Tab stops sit in a collection whose order follows their positions, so a position is
// changed through its setter and not directly.
class TCustomIniFile;

class TRVRect : public TPersistent {
public:
    // The members are declared left, right, top, bottom, but AsRect and the side flags of the
    // methods go left, top, right, bottom; match sides by name, not by place.
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;

    void Assign(TPersistent* Source) override;
    TRVRect& CopySides(const TRVRect& Source, bool WithLeft, bool WithTop, bool WithRight, bool WithBottom);
    void SetAll(int Value);
    bool IsEqual(const TRVRect& Value) const;
    bool IsEqualEx(const TRVRect& Value, bool IgnoreLeft, bool IgnoreTop, bool IgnoreRight,
                   bool IgnoreBottom) const;
    int Likeness(const TRVRect& Value, int Weight) const;
    // Packs four side values, not a place on a canvas: sides of 5 left and right and 2 top and
    // bottom give {5, 2, 5, 2}, whose right equals its left.
    TRect AsRect() const { return TRect{Left, Top, Right, Bottom}; }
    // Each side of R raised to at least this one's.
    void RaiseRect(TRect& R) const;
    void ExpandRect(TRect& R) const;
    void ExpandRectToDevice(TRect& R, const TRVScreenDeviceResolution& Resolution) const;
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);
};

void ScaleRect(TRect& R, int MulX, int DivX, int MulY, int DivY);

class TRVBooleanRect : public TPersistent {
public:
    // The argument wins over the member initialisers below because SetAll runs after them. Being
    // explicit, it also keeps a plain bool from turning into four flags unnoticed.
    explicit TRVBooleanRect(bool Value = true) { SetAll(Value); }
    bool Left = true;
    bool Right = true;
    bool Top = true;
    bool Bottom = true;

    void Assign(TPersistent* Source) override;
    void SetAll(bool Value);
    void SetValues(bool ALeft, bool ATop, bool ARight, bool ABottom);
    void CopySides(const TRVBooleanRect& Source, bool WithLeft, bool WithTop, bool WithRight,
                   bool WithBottom);
    bool IsEqual(const TRVBooleanRect& Value) const;
    bool IsEqualToValues(bool ALeft, bool ATop, bool ARight, bool ABottom) const;
    bool IsAll(bool Value) const;
    bool IsEqualEx(const TRVBooleanRect& Value, bool IgnoreLeft, bool IgnoreTop, bool IgnoreRight,
                   bool IgnoreBottom) const;
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);
};

class TRVBorder : public TPersistent {
public:
    int32_t Width = 1;
    int32_t InternalWidth = 1;
    TColor Color = clWindowText;
    // A new border has a width and a colour but fails IsVisible because of this value; setting
    // another style is enough to make it pass.
    TRVBorderStyle Style = rvbNone;

    // Gives the member itself, so a change made through the reference takes effect in this border
    // at once. The reference lasts no longer than the border.
    TRVBooleanRect& VisibleBorders() { return FVisibleBorders; }
    const TRVBooleanRect& VisibleBorders() const { return FVisibleBorders; }
    // Copies the four flags into the existing member, so references handed out earlier stay valid
    // and Value remains the caller's.
    void SetVisibleBorders(const TRVBooleanRect& Value) {
        FVisibleBorders.CopySides(Value, true, true, true, true);
    }
    TRVRect& BorderOffsets() { return FBorderOffsets; }
    const TRVRect& BorderOffsets() const { return FBorderOffsets; }
    void SetBorderOffsets(const TRVRect& Value) { FBorderOffsets.CopySides(Value, true, true, true, true); }

    void Assign(TPersistent* Source) override;
    bool IsEqual(const TRVBorder& Value) const;
    // Ignored and Props are paragraph property sets; only the border's own
    // members count.
    bool IsEqualEx(const TRVBorder& Value, TRVParaInfoProperties Ignored) const;
    // Props names what to take over, the opposite sense of the set given to IsEqualEx; pass the
    // complement when going from one to the other.
    void CopyProperties(const TRVBorder& Source, TRVParaInfoProperties Props);
    int GetTotalWidth() const;
    // Not rvbNone and a colour to draw with.
    bool IsVisible() const { return Style != rvbNone && Color != clNone; }
    // Draws around the paragraph rectangle Rect of a device canvas.
    void Draw(const TRect& Rect, TCanvas& Canvas, const TRVScreenDeviceResolution& Resolution,
              TRVColorMode ColorMode) const;
    // Draws around the paragraph rectangle Rect on the screen.
    void DrawUnscaled(const TRect& Rect, TCanvas& Canvas) const;
    int Likeness(const TRVBorder& Value) const;
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);

private:
    // R comes by value, so changing it here cannot reach the caller's rectangle. The line sizes
    // are arguments, separate from the Width and InternalWidth members, so that they can be given
    // in the units of the canvas.
    void DoDraw(TRect R, TCanvas& Canvas, int LineWidth, int Step, int Internal,
                TRVColorMode ColorMode) const;
    TRVBooleanRect FVisibleBorders;
    TRVRect FBorderOffsets;
};

class TRVBackgroundRect : public TPersistent {
public:
    TColor Color = clNone;
    TRVRect& BorderOffsets() { return FBorderOffsets; }
    const TRVRect& BorderOffsets() const { return FBorderOffsets; }
    void SetBorderOffsets(const TRVRect& Value) { FBorderOffsets.CopySides(Value, true, true, true, true); }

    void Assign(TPersistent* Source) override;
    // Names differ from those in TRVRect: ExpandRect there is the unscaled form, while ExpandRect
    // of this class goes to ExpandRectToDevice and needs a resolution.
    void ExpandRectUnscaled(TRect& R) const { FBorderOffsets.ExpandRect(R); }
    void ExpandRect(TRect& R, const TRVScreenDeviceResolution& Resolution) const {
        FBorderOffsets.ExpandRectToDevice(R, Resolution);
    }
    void Draw(const TRect& Rect, TCanvas& Canvas, TRVColorMode ColorMode) const;
    bool IsEqual(const TRVBackgroundRect& Value) const;
    bool IsEqualEx(const TRVBackgroundRect& Value, TRVParaInfoProperties Ignored) const;
    void CopyProperties(const TRVBackgroundRect& Source, TRVParaInfoProperties Props);
    int Likeness(const TRVBackgroundRect& Value) const;
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);

private:
    TRVRect FBorderOffsets;
};

class TRVTabInfo : public TCollectionItem {
public:
    explicit TRVTabInfo(TCollection* Collection) : TCollectionItem(Collection) {}
    TRVTabAlign Align = rvtaLeft;
    AnsiString Leader;
    // Setting a position can move the tab within its list, so an index taken before SetPosition
    // may name another tab afterwards; keep the pointer instead.
    int32_t Position() const { return FPosition; }
    // Keeps the owning list sorted by position.
    void SetPosition(int32_t Value);

    void Assign(TPersistent* Source) override;
    bool IsEqual(const TRVTabInfo& Value) const;
    int Likeness(const TRVTabInfo& Value) const;
    AnsiString DisplayName() const override;
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);

private:
    int32_t FPosition = 0;
};

class TRVTabInfos : public TOwnedCollection {
public:
    explicit TRVTabInfos(TPersistent* Owner);
    // The cast is unchecked and relies on this collection creating TRVTabInfo items. A new tab
    // starts at position 0 until SetPosition gives it its place.
    TRVTabInfo* Add() { return static_cast<TRVTabInfo*>(TCollection::Add()); }
    // A bad index raises the list error.
    TRVTabInfo* GetItem(int Index) const { return static_cast<TRVTabInfo*>(Items(Index)); }
    TRVTabInfo* operator[](int Index) const { return GetItem(Index); }
    void Assign(TPersistent* Source) override;
    bool IsEqual(const TRVTabInfos& Value) const;
    int Likeness(const TRVTabInfos& Value) const;
    void SortTabs();
    void SaveToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    void LoadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);
};
