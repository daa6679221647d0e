// Paragraph styles: indents, spacing, alignment, line spacing, border,
// background, tabs and options, with copying, comparing, matching and
// likeness, and their CSS.
#pragma once

#include <memory>

#include "richtext/engine/style/RVBorders.h"
#include "richtext/engine/style/RVInfos.h"

class TCustomRVParaInfo : public TCustomRVInfo {
public:
    explicit TCustomRVParaInfo(TCollection* Collection);

    int32_t FirstIndent = 0;
    int32_t LeftIndent = 0;
    int32_t RightIndent = 0;
    int32_t SpaceBefore = 0;
    int32_t SpaceAfter = 0;
    TRVAlignment Alignment = rvaLeft;
    int32_t LineSpacing = 100;
    TRVLineSpacingType LineSpacingType = rvlsPercent;
    TRVParaOptions Options = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;

    TRVBorder& Border() { return FBorder; }
    const TRVBorder& Border() const { return FBorder; }
    void SetBorder(TRVBorder& Value) { FBorder.Assign(&Value); }
    TRVBackgroundRect& Background() { return FBackground; }
    const TRVBackgroundRect& Background() const { return FBackground; }
    void SetBackground(TRVBackgroundRect& Value) { FBackground.Assign(&Value); }
    TRVTabInfos& Tabs() { return FTabs; }
    const TRVTabInfos& Tabs() const { return FTabs; }
    void SetTabs(TRVTabInfos& Value) { FTabs.Assign(&Value); }

    void Assign(TPersistent* Source) override;
    // Line spacing other than single.
    bool HasLineSpacing() const;
    // What a box takes between a list item's indents, which are its
    // level's, and its text on the left or the right: the side's offset
    // and its line where it is drawn; 0 without a box. Other readers put
    // the text of a boxed item that far past its indents, and of that item
    // alone.
    int ListBoxRoom(bool Right) const;
    void CopyProperties(const TCustomRVParaInfo& Source, TRVParaInfoProperties Props);
    bool SameAs(const TCustomRVInfo& Value, bool SkipReferences, bool SkipIds) const override;
    virtual bool SameExcept(const TCustomRVParaInfo& Value, TRVParaInfoProperties Ignored) const;
    int Likeness(const TCustomRVInfo& Value) const override;
    virtual void WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const;
    virtual void ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key);

    void WriteCss(TStream& Stream, const TCustomRVParaInfo* Parent, bool SkipLeftIndents,
                  bool OmitLeftAlignment, bool Multiline) const;

private:
    TRVBorder FBorder;
    TRVBackgroundRect FBackground;
    TRVTabInfos FTabs;
};

class TParaInfo : public TCustomRVParaInfo {
public:
    explicit TParaInfo(TCollection* Collection);

    int32_t NextParaNo = -1;
    int32_t DefStyleNo = -1;
    TRVParaInfoProperties1 ModifiedProperties1 = 0;
    TRVParaInfoProperties2 ModifiedProperties2 = 0;

    void Assign(TPersistent* Source) override;
    bool SameAs(const TCustomRVInfo& Value, bool SkipReferences, bool SkipIds) const override;
    bool SameAsMapped(TCustomRVInfo& Value, const TRVIntegerList& Mapping) const override;
    bool SameExcept(const TCustomRVParaInfo& Value, TRVParaInfoProperties Ignored) const override;
    void WriteToIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) const override;
    void ReadFromIni(TCustomIniFile& Ini, const AnsiString& Section, const AnsiString& Key) override;
};

class TParaInfos : public TCustomRVInfos {
public:
    explicit TParaInfos(TPersistent* Owner, TItemFactory ItemFactory = nullptr);
    ~TParaInfos() override;

    TParaInfo* Add() { return static_cast<TParaInfo*>(TCollection::Add()); }
    // An index out of range gives the red-framed fallback style.
    TParaInfo* GetItem(int Index);
    TParaInfo* operator[](int Index) { return GetItem(Index); }
    void SetItem(int Index, TParaInfo* Value);
    int FindMatchingStyle(int BaseStyle, const TParaInfo& Style, TRVParaInfoProperties Mask);
    int FindStyleWithAlignment(int BaseStyle, TRVAlignment Alignment);

private:
    std::unique_ptr<TParaInfo> FFallbackItem;
};
