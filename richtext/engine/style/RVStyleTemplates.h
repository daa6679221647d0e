// Style templates: named, inheritable sets of text and paragraph properties
// that an editor applies to a copy of a style, and their collection.
#pragma once

#include <memory>
#include <vector>

#include "richtext/engine/style/RVFontInfo.h"
#include "richtext/engine/style/RVListInfo.h"
#include "richtext/engine/style/RVParaInfo.h"

class TRVStyleTemplate;
class TRVStyleTemplateCollection;

// The parts of a template carry no style sheet identity: the setters of the
// base properties refuse.
class TRVSTFontInfo : public TCustomRVFontInfo {
public:
    explicit TRVSTFontInfo(TRVStyleTemplate* Owner) : TCustomRVFontInfo(nullptr), FOwner(Owner) {}
    TRVStyleTemplate* GetOwner() const { return FOwner; }
    [[noreturn]] void SetBaseStyleNo(int32_t);
    [[noreturn]] void SetStyleName(const AnsiString&);
    [[noreturn]] void SetStandard(bool);
    [[noreturn]] void SetStyleTemplateId(TRVStyleTemplateId);

private:
    TRVStyleTemplate* FOwner;
};

class TRVSTParaInfo : public TCustomRVParaInfo {
public:
    explicit TRVSTParaInfo(TRVStyleTemplate* Owner) : TCustomRVParaInfo(nullptr), FOwner(Owner) {}
    TRVStyleTemplate* GetOwner() const { return FOwner; }
    [[noreturn]] void SetBaseStyleNo(int32_t);
    [[noreturn]] void SetStyleName(const AnsiString&);
    [[noreturn]] void SetStandard(bool);
    [[noreturn]] void SetStyleTemplateId(TRVStyleTemplateId);

private:
    TRVStyleTemplate* FOwner;
};

class TRVSTListInfo : public TRVListInfo {
public:
    explicit TRVSTListInfo(TRVStyleTemplate* Owner) : TRVListInfo(nullptr), FOwner(Owner) {}
    TRVStyleTemplate* GetOwner() const { return FOwner; }
    [[noreturn]] void SetBaseStyleNo(int32_t);
    [[noreturn]] void SetStyleName(const AnsiString&);
    [[noreturn]] void SetStandard(bool);
    [[noreturn]] void SetStyleTemplateId(TRVStyleTemplateId);

private:
    TRVStyleTemplate* FOwner;
};

class TRVStyleTemplate : public TCollectionItem {
public:
    explicit TRVStyleTemplate(TCollection* Collection);
    ~TRVStyleTemplate() override;

    TRVSTFontInfo& TextStyle() { return *FTextStyle; }
    const TRVSTFontInfo& TextStyle() const { return *FTextStyle; }
    TRVSTParaInfo& ParaStyle() { return *FParaStyle; }
    const TRVSTParaInfo& ParaStyle() const { return *FParaStyle; }
    TRVFontInfoProperties ValidTextProperties = 0;
    TRVParaInfoProperties1 ValidParaProperties1 = 0;
    TRVParaInfoProperties2 ValidParaProperties2 = 0;

    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& Value);
    // Drawn when first asked for, unique in the collection.
    TRVStyleTemplateId Id() const;
    TRVStyleTemplateId ParentId() const { return FParentId; }
    // Raises EZoroZudoError when the template would become its own
    // ancestor; it is then left without a parent.
    void SetParentId(TRVStyleTemplateId Value);
    TRVStyleTemplate* Parent() const { return FParent; }
    const std::vector<TRVStyleTemplate*>& Children() const { return FChildren; }

    // The id as streams carry it; setting it is for readers only.
    void SetIdProp(TRVStyleTemplateId Value) { FId = Value; }

    void Assign(TPersistent* Source) override;
    AnsiString DisplayName() const override { return FName; }

    // TextStyle takes the properties of this template and its ancestors,
    // then of the paragraph's template, then of "Normal" (or text style 0).
    void ApplyToTextStyle(TCustomRVFontInfo& TextStyle, const TCustomRVParaInfo* ParaStyle,
                          bool OverrideModified);
    void ApplyToParaStyle(TCustomRVParaInfo& ParaStyle, bool OverrideModified);

private:
    friend class TRVStyleTemplateCollection;
    TRVStyleTemplateCollection* Templates() const;
    // In a collection of a style sheet that is not being read.
    bool Linked() const;
    void MakeUniqueName();
    void AddChild(TRVStyleTemplate* Child);
    void RemoveChild(TRVStyleTemplate* Child);
    TRVFontInfoProperties ApplyTextChain(TCustomRVFontInfo& TextStyle, TRVFontInfoProperties Props) const;
    TRVParaInfoProperties ApplyParaChain(TCustomRVParaInfo& ParaStyle, TRVParaInfoProperties Props) const;

    std::unique_ptr<TRVSTFontInfo> FTextStyle;
    std::unique_ptr<TRVSTParaInfo> FParaStyle;
    // Kept with the template, used by nothing yet.
    std::unique_ptr<TRVSTListInfo> FListStyle;
    AnsiString FName;
    mutable TRVStyleTemplateId FId = 0;
    TRVStyleTemplateId FParentId = -1;
    TRVStyleTemplate* FParent = nullptr;
    std::vector<TRVStyleTemplate*> FChildren;
};

class TRVStyleTemplateCollection : public TOwnedCollection {
public:
    // Owner: the style sheet, or nil.
    explicit TRVStyleTemplateCollection(TPersistent* Owner);
    ~TRVStyleTemplateCollection() override;

    AnsiString DefStyleName = "Style %d";
    TRVStyleTemplate* Add() { return static_cast<TRVStyleTemplate*>(TCollection::Add()); }
    TRVStyleTemplate* GetItem(int Index) const { return static_cast<TRVStyleTemplate*>(Items(Index)); }
    TRVStyleTemplate* operator[](int Index) const { return GetItem(Index); }
    int IndexOfId(TRVStyleTemplateId Id) const;
    TRVStyleTemplate* NormalStyleTemplate() const { return FNormalStyleTemplate; }

    void Assign(TPersistent* Source) override;
    // Copies Source's templates; with CopyIds they keep Source's ids,
    // otherwise they get new ones and the same parent structure.
    void AssignTemplates(TRVStyleTemplateCollection& Source, bool CopyIds);
    // TextStyle back to what "Normal" (or text style 0) gives.
    void ResetTextStyle(TCustomRVFontInfo& TextStyle, const TCustomRVParaInfo* ParaStyle);
    void ResetParaStyle(TCustomRVParaInfo& ParaStyle);
    // Links every template to the parent its ParentId names.
    void UpdateParentReferences();

private:
    friend class TRVStyleTemplate;
    TRVStyleTemplate* FindById(TRVStyleTemplateId Id) const;
    int32_t FNameCounter = 0;
    TRVStyleTemplate* FNormalStyleTemplate = nullptr;
};
