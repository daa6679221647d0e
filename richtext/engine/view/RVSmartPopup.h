// The smart popup: the look and behaviour a viewer keeps for it, and the
// small button the root document shows at one corner of an item, which
// opens a menu or tells the application when clicked.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"

class TCustomImageList;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomZoroZudo;
class TRVSmartPopupButton;

enum TRVSmartPopupType : uint8_t { rvsptDropDown, rvsptShowDialog, rvsptSimple };
// The corner of the item where the button sits.
enum TRVSmartPopupPosition : uint8_t { rvsppTopLeft, rvsppTopRight, rvsppBottomRight, rvsppBottomLeft };

// Shift+Ctrl+Down.
inline constexpr TShortCut RVDefaultSmartPopupShortCut = 24616;

class TRVSmartPopupProperties : public TPersistent {
public:
    TRVSmartPopupProperties() = default;
    // Copies everything but the button from another properties object.
    void Assign(TPersistent* Source) override;

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor HoverColor() const { return FHoverColor; }
    void SetHoverColor(TColor Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor HoverLineColor() const { return FHoverLineColor; }
    void SetHoverLineColor(TColor Value);
    const AnsiString& Hint() const { return FHint; }
    // Also the shown button's hint.
    void SetHint(const AnsiString& Value);
    // The menu a drop-down button opens.
    TPopupMenu* Menu() const { return FMenu; }
    void SetMenu(TPopupMenu* Value);
    // Read when the button is created, clicked and placed.
    TShortCut ShortCut = RVDefaultSmartPopupShortCut;
    TRVSmartPopupType ButtonType = rvsptDropDown;
    TRVSmartPopupPosition Position = rvsppBottomRight;
    // The viewer that made these properties, and its button while shown.
    TCustomZoroZudo* Control = nullptr;
    TRVSmartPopupButton* Button = nullptr;

private:
    void Repaint();
    int FImageIndex = 0;
    TCustomImageList* FImageList = nullptr;
    TPopupMenu* FMenu = nullptr;
    TColor FColor = clWindow;
    TColor FHoverColor = clInfoBk;
    TColor FLineColor = clHighlight;
    TColor FHoverLineColor = clInfoText;
    AnsiString FHint;
};

// The button: a small square with the image of the properties (and an arrow
// for a drop-down), drawn in the hover colours while the mouse is over it.
class TRVSmartPopupButton : public TCustomControl {
public:
    TRVSmartPopupButton(TCustomZoroZudo& Viewer, TRVSmartPopupProperties& Properties);
    ~TRVSmartPopupButton() override;
    TRVSmartPopupProperties& Properties() const { return *FProperties; }
    // Frees the button; while its click runs (a handler may edit, which hides
    // it) it lets go of the properties and is freed once the event returned.
    void Release();
    // The item the button belongs to, the document that holds it and its
    // index there when last placed (checked against the item before use).
    TCustomRVData* RVData = nullptr;
    TCustomRVItemInfo* Item = nullptr;
    int ItemNo = -1;
    bool Hovered() const { return FHovered; }
    // The viewer's OnSmartPopupClick; a drop-down then shows the menu below
    // the button.
    void Click() override;
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;

private:
    TCustomZoroZudo& FViewer;
    // Nil once released.
    TRVSmartPopupProperties* FProperties;
    bool FHovered = false;
    bool FClicking = false;
};
