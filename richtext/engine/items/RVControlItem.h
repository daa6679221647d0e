// The item that hosts a live control of the toolkit inside a document: its
// size, queries and properties, its place on screen, its marks, its
// printed picture; and how the engine reaches controls, which belong to
// the toolkit.
#pragma once

#include <memory>

#include "richtext/engine/items/RVItem.h"

// What control items ask of a control. The viewer's library installs the
// toolkit's; without one a control item keeps its control but cannot show,
// move or picture it.
class TRVControlAccess {
public:
    virtual ~TRVControlAccess() = default;
    virtual TRect Bounds(TComponent* Control) const = 0;
    virtual void SetBounds(TComponent* Control, int Left, int Top, int Width, int Height) = 0;
    virtual bool Visible(TComponent* Control) const = 0;
    virtual void SetVisible(TComponent* Control, bool Value) = 0;
    virtual bool HasParent(TComponent* Control) const = 0;
    // Parent: the control showing the document, or nil to take it away.
    virtual void SetParent(TComponent* Control, TObject* Parent) = 0;
    // Whether a control showing a document hosts any control; placing
    // waits for the first.
    virtual bool HasChildren(TObject* Parent) const = 0;
    // The control's top from its tag, as the document's scroller keeps it.
    virtual void MoveToTag(TComponent* Control) = 0;
    // A windowed control with its tab stop on that can take the focus.
    virtual bool Focusable(TComponent* Control) const = 0;
    virtual void SetFocus(TComponent* Control) = 0;
    // A picture of the control at its size, or nil.
    virtual std::unique_ptr<TBitmap> Picture(TComponent* Control) = 0;
};
extern TRVControlAccess* RVControls;

// A printing control whose print component may picture hosted controls
// itself; the item asks it before the toolkit.
class IRVControlPrinting {
public:
    virtual ~IRVControlPrinting() = default;
    // False when nobody here pictures controls; else Picture is the
    // program's picture of Control, nil to print nothing.
    virtual bool PrintComponent(TComponent* Control, std::unique_ptr<TBitmap>& Picture) = 0;
};

// What happens to a hosted control, for the document's owner.
enum TRVControlAction : uint8_t {
    rvcaAfterRVFLoad,
    rvcaDestroy,
    rvcaMoveToUndoList,
    rvcaMoveFromUndoList,
    rvcaDestroyInUndoList,
    rvcaBeforeRVFSave,
    rvcaAfterRVFSave
};

class TRVControlItemInfo : public TRVRectItemInfo {
public:
    explicit TRVControlItemInfo(TCustomRVData* RVData);
    // Frees the control.
    ~TRVControlItemInfo() override;
    TRVItemClass ClassType() const override { return TRVItemClass::Of<TRVControlItemInfo>(); }

    bool Resizable = false;
    bool Visible = true;
    // Owned. Its Left is the item's x + Spacing, its Tag the item's y +
    // Spacing in the view; the scroller keeps Top from Tag.
    std::unique_ptr<TComponent> Control;
    // 1..100: the control's width follows the document's width in percent.
    int32_t PercentWidth = 0;

    bool OwnsControl(const TComponent* AControl) const { return AControl && AControl == Control.get(); }
    void ReceiveFocus() override;

    int GetImageWidth(TRVStyle*) const override;
    int GetImageHeight(TRVStyle*) const override;
    int GetWidth(TRVStyle* RVStyle) const override { return GetImageWidth(RVStyle) + 2 * Spacing; }
    int GetHeight(TRVStyle* RVStyle) const override { return GetImageHeight(RVStyle) + 2 * Spacing; }
    int GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas,
                    TCustomRVData* RVData) const override;
    bool GetBoolValue(TRVItemBoolQuery Query) const override;
    bool GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const override;
    void AssignProperties(const TCustomRVItemInfo& Source) override;
    bool SetExtraIntProperty(int Code, int Value) override;
    bool GetExtraIntProperty(int Code, int& Value) const override;
    void PlaceAt(int X, int Y, bool Move) override;
    void AdjustToDocWidth(int DocWidth, TRVDrawLineInfo& DrawItem, bool ItemFlagB, bool ItemFlagA,
                          TCanvas& Canvas, TCustomRVData* RVData, const TRVScreenDeviceResolution* Resolution,
                          bool Printing, int& Descent, int& HShift) override;
    void Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates State, TRVStyle& RVStyle,
               TRVDrawLineInfo* DrawItem) override;
    bool PrintToBitmap(TBitmap& Bitmap, bool Preview, TRVColorMode ColorMode, int PartIndex,
                       TRVDrawLineInfo* DrawItem, TObject* APrintingControl) override;
    std::unique_ptr<TRVDrawLineInfo>
    CreatePrintingDrawItem(TCustomRVData* RVData, const TRVScreenDeviceResolution& Resolution) override;
    // Defined beside the document data: the control joins the document's
    // control, leaves it for an undo list and comes back.
    void Inserting(TCustomRVData* RVData, AnsiString& Text, bool Safe) override;
    void MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) override;
    void MovingFromUndoList(int ItemNo, TCustomRVData* RVData) override;

    // Text, HTML and RTF (each beside its writer): what the document's
    // owner answers for the control (OnSaveComponentToFile), else nothing.
    AnsiString AsText(int LineWidth, TCustomRVData* RVData, const AnsiString& Text, const AnsiString& Path,
                      bool TextOnly, bool Unicode) const override;
    void SaveToHTML(TStream& Stream, TCustomRVData* RVData, int ItemNo, const AnsiString& Text,
                    const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                    TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS, TRVList& Bullets) override;
    void SaveRTF(TStream& Stream, const AnsiString& Path, TCustomRVData* RVData, int ItemNo,
                 const AnsiString& Text, int Level, TRVRTFTables& Tables) override;

    // RVF (defined beside the RVF writer).
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& Stream) const override;
    void SaveRVF(TStream& Stream, TCustomRVData* RVData, int ItemNo, int ParaNo, const AnsiString& Name,
                 bool ForceContinue) override;
    bool ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo, int LineCount,
                     AnsiString& Name, bool& NextLineBinary) override;

private:
    void SetControlVisible(bool Value);
    // While RVF is read: the class line named a class the stream can make.
    bool ControlClassKnown = false;
};
