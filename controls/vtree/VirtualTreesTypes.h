// The virtual tree's vocabulary: its node record, states, option sets,
// enums, small records, error texts and event signatures, which the tree,
// its parts and its users share.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/SysUtils.h"

// Supplies the plain data and callback types that a virtual tree control and its parts pass to
// each other. TSet packs enumerators into an integer, one bit each, so the order of an enumeration
// fixes the numbers that ToBits and FromBits exchange and the storage width limits how many
// members it may have. The node record links nodes through raw pointers and is laid out field by
// field to stay within 64 bytes, which ties its size to the state set, the check enumerations and
// the packed height. Class factories pair a type with the function that makes it. Events are
// std::function values, and a handler gives its answer by changing arguments passed by non-const
// reference.
class TCanvas; // the painting layer's canvas, which the tree paints on
class TCustomImageList;
class TPopupMenu;
namespace VTPrivate {
class TNodeStore;
}
struct TVTStreamImage;

// A Pascal-style set over an enumeration, member n being bit n.
template <class E, class Storage = uint64_t> class TSet {
public:
    constexpr TSet() = default;
    // Starts from the empty set and ORs the members in, so order and duplicates make no
    // difference. For node states, {vsInitDone, vsExpanded} sets bits 0 and 5 and gives 1 + 32 =
    // 33.
    constexpr TSet(std::initializer_list<E> Members) {
        for (E m : Members)
            FBits |= Bit(m);
    }
    // Takes the bits as they are, without checking them against the enumeration. A bit that
    // belongs to no member is kept and still counts in Empty and in comparisons.
    static constexpr TSet FromBits(Storage Bits) {
        TSet s;
        s.FBits = Bits;
        return s;
    }
    // The reverse of FromBits. The number depends on the position of each enumerator, so inserting
    // or reordering members changes the meaning of any value kept outside the program or written
    // as a literal.
    constexpr Storage ToBits() const { return FBits; }
    constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    // Adding a member that is already present changes nothing. Returning the set itself lets calls
    // be chained.
    constexpr TSet& Include(E m) {
        FBits |= Bit(m);
        return *this;
    }
    constexpr TSet& Exclude(E m) {
        // With 8-bit or 16-bit storage the complement is computed as an int, so the cast cuts it
        // back to the storage width. For bit 2 in a uint8_t, ~4 is -5, which becomes 0xFB and
        // clears just that bit.
        FBits &= Storage(~Bit(m));
        return *this;
    }
    // Union with another set of the same type; members present in both stay set once.
    constexpr TSet& operator+=(TSet o) {
        FBits |= o.FBits;
        return *this;
    }
    // Removes whatever o contains; members of o that are not in this set are ignored.
    constexpr TSet& operator-=(TSet o) {
        FBits &= Storage(~o.FBits);
        return *this;
    }
    // Both operands arrive by value, so the compound operator changes the copy a and the caller's
    // sets stay as they were. The same holds for the difference below.
    friend constexpr TSet operator+(TSet a, TSet b) { return a += b; }
    friend constexpr TSet operator-(TSet a, TSet b) { return a -= b; }
    // Intersection. The result of & on narrow storage is an int, hence the cast before FromBits.
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(Storage(a.FBits & b.FBits)); }
    friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }

private:
    // The 1 is widened to Storage before the shift, because a plain int could not reach the
    // members above bit 31 that a 64-bit set may hold. An enumeration must not have more members
    // than Storage has bits: in a uint8_t, member 8 would shift to 256 and be cut to 0, the empty
    // set.
    static constexpr Storage Bit(E m) { return Storage(Storage(1) << unsigned(m)); }
    Storage FBits = 0;
};

// ---- Node states and the node record -------------------------------------

enum TVirtualNodeState {
    // These fifteen states take bits 0 to 14 of a uint16_t, which leaves room for one more. A
    // wider set would enlarge the node record, which has no spare bytes when pointers take eight.
    vsInitDone,
    vsCheckChanging,
    vsCutCopyMarked,
    vsDisabled,
    vsBeingDeleted,
    vsExpanded,
    vsHasChildren,
    vsVisible,
    vsSelected,
    vsDataNeedsFree,
    vsNoVisibleChild,
    vsClearingChildren,
    vsMultiline,
    vsHeightMeasured,
    vsInToggle,
};
using TVirtualNodeStates = TSet<TVirtualNodeState, uint16_t>;

// A separate, smaller numbering from the node states: ivsExpanded is 1 while vsExpanded is 5. The
// bits of one set therefore cannot be copied into the other and have to be translated member by
// member.
enum TVirtualNodeInitState { ivsDisabled, ivsExpanded, ivsHasChildren, ivsMultiline, ivsSelected };
using TVirtualNodeInitStates = TSet<TVirtualNodeInitState, uint8_t>;

struct TVirtualNode;
using PVirtualNode = TVirtualNode*;
using TNodeArray = std::vector<PVirtualNode>;

// A node's total height: 48 bits in three 16-bit words, so that it fits
// beside the small fields and the record stays one cache line. 65535 pixels
// times the 2^32 - 1 nodes a tree can count still fit.
class TNodeTotalHeight {
public:
    // Leaves the words unset, so that the type stays trivial and the node record can be copied as
    // raw bytes. Value initialisation with empty braces gives zero.
    TNodeTotalHeight() = default;
    // Stores the lowest 16 bits first and drops everything from bit 48 up. A height of 70000 is
    // 65536 + 4464 and becomes the words 4464, 1, 0. The conversion is implicit so that ordinary
    // integer results can be assigned to a height.
    constexpr TNodeTotalHeight(uint64_t Value)
        : FWords{uint16_t(Value), uint16_t(Value >> 16), uint16_t(Value >> 32)} {}
    // Each word is widened to 64 bits before it is shifted; a uint16_t would otherwise be promoted
    // to a 32-bit int, for which a shift by 32 is undefined. The words 4464, 1, 0 give back 70000.
    constexpr operator uint64_t() const {
        return uint64_t(FWords[0]) | uint64_t(FWords[1]) << 16 | uint64_t(FWords[2]) << 32;
    }
    // Works on the unpacked 64-bit value so that carries pass between the words: 65535 + 1 turns
    // the words 65535, 0, 0 into 0, 1, 0.
    constexpr TNodeTotalHeight& operator+=(uint64_t Value) { return *this = uint64_t(*this) + Value; }
    // Value must not exceed the height held. The arithmetic is unsigned, so a larger one would
    // wrap round to a huge total modulo 2^48 instead of going negative.
    constexpr TNodeTotalHeight& operator-=(uint64_t Value) { return *this = uint64_t(*this) - Value; }

private:
    // Three 16-bit words need an alignment of only 2, where a uint64_t would commonly take eight
    // bytes and an alignment of 8.
    uint16_t FWords[3];
};
// The offsets in the node record depend on both numbers, so a change of representation stops the
// build here.
static_assert(sizeof(TNodeTotalHeight) == 6 && alignof(TNodeTotalHeight) == 2);

// The fields have no initialisers, so a record must be zeroed or filled before it is read. It owns
// nothing: the links are plain pointers, and a bytewise copy still points at the parent, siblings
// and children of the original. Whoever copies, moves or frees a node has to repair the links
// around it.
struct TVirtualNode {
    uint32_t Index;
    uint32_t ChildCount;
    // Sixteen bits limit a single node to 65535 pixels, the figure on which the range of the
    // packed total height is based.
    uint16_t NodeHeight;
    // Two bytes wide, since the set is stored in a uint16_t; the fields around it are ordered so
    // that no padding arises.
    TVirtualNodeStates States;
    uint8_t Align;
    // The two check fields share one byte and hold plain integers from 0 to 15. A reader casts
    // them back to their enumerations, and a larger value would lose its upper bits when stored.
    uint8_t CheckState : 4; // a TCheckState
    uint8_t CheckType : 4;  // a TCheckType
    // Starts at offset 14, which an alignment of 2 permits, and ends at 20, where the four-byte
    // TotalCount fits exactly. The pointers then begin at 24 without padding.
    TNodeTotalHeight TotalHeight;
    uint32_t TotalCount;
    // Because the root's link is not a node, a walk upwards has to recognise the hidden root and
    // stop there before it follows Parent once more.
    PVirtualNode Parent; // for the hidden root: the owning tree, never dereferenced as a node
    PVirtualNode PrevSibling;
    PVirtualNode NextSibling;
    PVirtualNode FirstChild;
    PVirtualNode LastChild;
};
// Keeps raw byte copies of a record legal. A member with its own copy constructor or destructor,
// such as a string, would break this.
static_assert(std::is_trivially_copyable_v<TVirtualNode>);
// With eight-byte pointers the small fields take 24 bytes and the five links 40, which is exactly
// 64. Another field therefore fits only if something else shrinks.
static_assert(sizeof(TVirtualNode) <= 64, "a node record fills one cache line at most");

// ---- Tree states and option sets ------------------------------------------

enum TVirtualTreeState {
    // The 52 states run up to bit 51, so their set uses the default 64-bit storage. Several can be
    // set together, and the state change event reports a transition as two such sets, Enter and
    // Leave.
    tsCancelHintAnimation,
    tsChangePending,
    tsCheckPropagation,
    tsCollapsing,
    tsToggleFocusedSelection,
    tsClearPending,
    tsClipboardFlushing,
    tsCopyPending,
    tsCutPending,
    tsDrawSelPending,
    tsDrawSelecting,
    tsEditing,
    tsEditPending,
    tsExpanding,
    tsHint,
    tsInAnimation,
    tsIncrementalSearching,
    tsIncrementalSearchPending,
    tsIterating,
    tsKeyCheckPending,
    tsLeftButtonDown,
    tsLeftDblClick,
    tsMouseCheckPending,
    tsMiddleButtonDown,
    tsMiddleDblClick,
    tsNeedScale,
    tsNeedRootCountUpdate,
    tsOLEDragging,
    tsOLEDragPending,
    tsPainting,
    tsRightButtonDown,
    tsRightDblClick,
    tsPopupMenuShown,
    tsScrolling,
    tsScrollPending,
    tsSizing,
    tsStopValidation,
    tsStructureChangePending,
    tsSynchMode,
    tsThumbTracking,
    tsUpdateHiddenChildrenNeeded,
    tsUpdating,
    tsUseCache,
    tsUserDragObject,
    tsUseThemes,
    tsValidating,
    tsValidationNeeded,
    tsVCLDragging,
    tsVCLDragPending,
    tsWheelPanning,
    tsWheelScrolling,
    tsWindowCreating,
};
using TVirtualTreeStates = TSet<TVirtualTreeState>;

enum TVTPaintOption {
    // Eighteen options reach bit 17, which is why this set has 32-bit storage while the other
    // option sets manage with 16 or 8.
    toHideFocusRect,
    toHideSelection,
    toHotTrack,
    toPopupMode,
    toShowBackground,
    toShowButtons,
    toShowDropmark,
    toShowHorzGridLines,
    toShowRoot,
    toShowTreeLines,
    toShowVertGridLines,
    toThemeAware,
    toUseBlendedImages,
    toGhostedIfUnfocused,
    toFullVertGridLines,
    toAlwaysHideSelection,
    toUseBlendedSelection,
    toStaticBackground,
};
using TVTPaintOptions = TSet<TVTPaintOption, uint32_t>;

enum TVTAnimationOption { toAnimatedToggle };
using TVTAnimationOptions = TSet<TVTAnimationOption, uint8_t>;

enum TVTAutoOption {
    // Fourteen options occupy bits 0 to 13 of a uint16_t, so two more fit before the storage has
    // to be widened.
    toAutoDropExpand,
    toAutoExpand,
    toAutoScroll,
    toAutoScrollOnExpand,
    toAutoSort,
    toAutoSpanColumns,
    toAutoTristateTracking,
    toAutoHideButtons,
    toAutoDeleteMovedNodes,
    toDisableAutoscrollOnFocus,
    toAutoChangeScale,
    toAutoFreeOnCollapse,
    toDisableAutoscrollOnEdit,
    toAutoBidiColumnOrdering,
};
using TVTAutoOptions = TSet<TVTAutoOption, uint16_t>;

enum TVTSelectionOption {
    toDisableDrawSelection,
    toExtendedFocus,
    toFullRowSelect,
    toLevelSelectConstraint,
    toMiddleClickSelect,
    toMultiSelect,
    toRightClickSelect,
    toSiblingSelectConstraint,
    toCenterScrollIntoView,
    toSimpleDrawSelection,
};
using TVTSelectionOptions = TSet<TVTSelectionOption, uint16_t>;

enum TVTMiscOption {
    toAcceptOLEDrop,
    toCheckSupport,
    toEditable,
    toFullRepaintOnResize,
    toGridExtensions,
    toInitOnSave,
    toReportMode,
    toToggleOnDblClick,
    toWheelPanning,
    toReadOnly,
    toVariableNodeHeight,
    toFullRowDrag,
};
using TVTMiscOptions = TSet<TVTMiscOption, uint16_t>;

// ---- Small vocabularies ----------------------------------------------------

using TColumnIndex = int32_t;
// Negative, so it cannot be confused with a zero-based column index. It is also the initial column
// of the hit, paint and hint records below.
constexpr TColumnIndex NoColumn = -1;
// A second negative value, distinct from NoColumn, so code that tests for a missing column must
// decide whether it means one of them or both.
constexpr TColumnIndex InvalidColumn = -2;

enum TVTNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };
enum TChangeReason {
    crIgnore,
    crAccumulated,
    crChildAdded,
    crChildDeleted,
    crNodeAdded,
    crNodeCopied,
    crNodeMoved
};
enum TVTUpdateState { usBegin, usBeginSynch, usSynch, usUpdate, usEnd, usEndSynch };
enum TSortDirection { sdAscending, sdDescending };
enum TVTNodeAlignment { naFromBottom, naFromTop, naProportional };

// Window timers of a tree; the last one times the steps of an animation.
constexpr unsigned ExpandTimer = 1, EditTimer = 2, HeaderTimer = 3, ScrollTimer = 4, ChangeTimer = 5,
                   StructureChangeTimer = 6, SearchTimer = 7, AnimationTimer = 8;

// One position-cache entry per 2000 visible nodes.
constexpr uint32_t CacheThreshold = 2000;

// The default of DefaultNodeHeight, and what a height of 0 becomes.
constexpr uint32_t StandardNodeHeight = 18;
// NodeDataSize before the owner was asked for it (once, when the first node is made).
constexpr int UnsettledNodeDataSize = -1;

// Pairs a node with its vertical position. The position has 64 bits because it sums node heights:
// 240 million nodes of 18 pixels already reach 4,320,000,000, beyond the range of a uint32_t. The
// node is not owned, so an entry must not be used once its node has been freed or moved.
struct TCacheEntry {
    PVirtualNode Node;
    uint64_t AbsoluteTop;
};
using TCache = std::vector<TCacheEntry>;

// ---- Columns, header, hit testing, checks, search and scrolling: vocabularies -----------

using TColumnPosition = uint32_t;

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

enum TVTColumnOption {
    coAllowClick,
    coDraggable,
    coEnabled,
    coParentBidiMode,
    coParentColor,
    coResizable,
    coShowDropMark,
    coVisible,
    coAutoSpring,
    coFixed,
};
using TVTColumnOptions = TSet<TVTColumnOption, uint16_t>;
// Names the first eight options, bits 0 to 7, with the value 255. coAutoSpring and coFixed stay
// off unless they are asked for, and an option added to the enumeration later does not join the
// default by itself.
constexpr TVTColumnOptions DefaultColumnOptions{coAllowClick,  coDraggable, coEnabled,      coParentBidiMode,
                                                coParentColor, coResizable, coShowDropMark, coVisible};

// These enumerators share the global scope and the vs prefix with the node states, so a new name
// must be unique across both. The types stay distinct: a node state set does not accept vsText,
// although its value equals that of vsInitDone.
enum TVirtualTreeColumnStyle { vsText, vsOwnerDraw };
enum TVTHeaderColumnLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

enum TVTHeaderOption {
    hoAutoResize,
    hoColumnResize,
    hoDblClickResize,
    hoDrag,
    hoHotTrack,
    hoOwnerDraw,
    hoRestrictDrag,
    hoShowHint,
    hoShowImages,
    hoShowSortGlyphs,
    hoVisible,
    hoAutoSpring,
};
using TVTHeaderOptions = TSet<TVTHeaderOption, uint16_t>;
enum TVTHeaderStyle { hsThickButtons, hsFlatButtons, hsPlates, hsXPStyle };
// Six states fit the uint8_t behind THeaderStates, with two bits to spare.
enum THeaderState { hsAutoSizing, hsDragging, hsDragPending, hsLoading, hsTracking, hsTrackPending };
using THeaderStates = TSet<THeaderState, uint8_t>;

// The cursor the header shows over a column edge.
constexpr TCursor crHeaderSplit = 63;

enum THitPosition {
    // Positions are collected in a set because one point can match several. hpOnItem together with
    // hpOnItemLabel, for example, sets bits 3 and 6, which is 8 + 64 = 72.
    hpAbove,
    hpBelow,
    hpNowhere,
    hpOnItem,
    hpOnItemButton,
    hpOnItemCheckbox,
    hpOnItemLabel,
    hpOnItemLeft,
    hpOnItemRight,
    hpOnNormalIcon,
    hpOnStateIcon,
    hpToLeft,
    hpToRight,
};
using THitPositions = TSet<THitPosition, uint16_t>;

// A fresh record describes no hit: no node, no column and an empty set of positions. The empty set
// is not the same as a set containing hpNowhere, so a test for one does not cover the other.
struct THitInfo {
    PVirtualNode HitNode = nullptr;
    THitPositions HitPositions;
    TColumnIndex HitColumn = NoColumn;
};

// ctNone is 0, so a zeroed node record has no check type.
enum TCheckType { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
// Normal and pressed states alternate, so each pressed state is its normal one plus 1:
// csMixedNormal is 4 and csMixedPressed is 5. A zeroed node record reads as csUncheckedNormal.
enum TCheckState {
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed
};
// The largest values today are 4 and 5. The check looks at the last enumerator of each list, so a
// new one added at the end must also be named here.
static_assert(ctButton < 16 && csMixedPressed < 16, "both fit the node record's four-bit fields");
enum TCheckImageKind {
    ckLightCheck,
    ckDarkCheck,
    ckLightTick,
    ckDarkTick,
    ckFlat,
    ckXP,
    ckCustom,
    ckSystem,
    ckSystemFlat
};

// The numbers differ from those of TVTImageInfoIndex further down: ikState is 2 but iiState is 1.
// A kind must be translated before it is used to index the image slots of a paint record.
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };

// The zero value is isAll, not isNone, so a zeroed setting searches instead of switching the
// search off.
enum TVTIncrementalSearch { isAll, isNone, isInitializedOnly, isVisibleOnly };
enum TVTSearchDirection { sdForward, sdBackward };
enum TVTSearchStart { ssAlwaysStartOver, ssLastHit, ssFocusedNode };

enum TScrollBarStyle { sbmRegular, sbmFlat, sbm3D };
using TVTScrollIncrement = uint16_t;

enum TScrollDirection { sdLeft, sdUp, sdRight, sdDown };
using TScrollDirections = TSet<TScrollDirection, uint8_t>;

enum TScrollUpdateOption { suoRepaintHeader, suoRepaintScrollbars, suoScrollClientArea, suoUpdateNCArea };
using TScrollUpdateOptions = TSet<TScrollUpdateOption, uint8_t>;
// Contains all four options, bits 0 to 3, with the value 15. A caller that wants less can subtract
// members from it.
constexpr TScrollUpdateOptions DefaultScrollUpdateFlags{suoRepaintHeader, suoRepaintScrollbars,
                                                        suoScrollClientArea, suoUpdateNCArea};

// Scroll bars and scroll requests, numbered as the platform numbers them.
namespace VTScroll {
constexpr int Horizontal = 0, Vertical = 1;
constexpr int LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5, Top = 6,
              Bottom = 7, EndScroll = 8;
} // namespace VTScroll

// Keys the tree handles beyond those the platform layer names.
namespace VTKey {
constexpr uint16_t Apps = 0x5D, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Divide = 0x6F, F2 = 0x71;
} // namespace VTKey

// A rectangle in absolute tree coordinates, whose vertical extent may pass 2^31.
struct TVTRect64 {
    // Horizontal edges stay int and only the vertical ones are 64 bits wide: 120 million nodes of
    // 18 pixels reach 2,160,000,000, past the int limit of 2,147,483,647. Converting to a TRect
    // therefore needs the vertical offset taken off first.
    int Left = 0;
    int64_t Top = 0;
    int Right = 0;
    int64_t Bottom = 0;
    friend bool operator==(const TVTRect64&, const TVTRect64&) = default;
};

// Bytes of a header stream.
using TVTBytes = std::vector<uint8_t>;

// Names alone are enough for the pointers, event signatures and class aliases in this header. Code
// that creates or destroys such objects through a class value needs the full definitions.
class TVirtualTreeColumn;
class TVirtualTreeColumns;
class TVTHeader;
class TCustomVirtualTreeOptions;
class TBaseVirtualTree;

// A class of a part the tree makes, as a class factory answers it: which
// class it is and how an object of it is made for its owner.
template <class TBase, class TOwnerArg> class TVTClass {
public:
    // Captures the type and a way to build it in one copyable value. TDerived must be
    // constructible from the owner argument, and its unique_ptr must convert to one of TBase.
    // Since the object is later deleted through TBase, that class needs a virtual destructor.
    template <class TDerived> static TVTClass Of() {
        // The lambda captures nothing, which is what lets it convert to the plain function pointer
        // TMake.
        return TVTClass(typeid(TDerived), [](TOwnerArg Owner) -> std::unique_ptr<TBase> {
            return std::make_unique<TDerived>(Owner);
        });
    }
    // Builds a new object on each call and returns it as an owning pointer.
    std::unique_ptr<TBase> Create(TOwnerArg Owner) const { return FMake(Owner); }
    const std::type_info& Type() const { return *FType; }
    // Whether Object is of exactly this class.
    bool IsClassOf(const TBase& Object) const { return typeid(Object) == *FType; }
    // Compares the type_info objects and not their addresses, because one type may have several
    // type_info objects when a program consists of several modules. FMake needs no comparison, as
    // Of derives it from the same type.
    friend bool operator==(const TVTClass& A, const TVTClass& B) { return *A.FType == *B.FType; }

private:
    using TMake = std::unique_ptr<TBase> (*)(TOwnerArg);
    // Private, so that Of is the way to obtain a value and the type and the maker belong together.
    TVTClass(const std::type_info& Type, TMake Make) : FType(&Type), FMake(Make) {}
    // A pointer instead of a reference, so that class values can be assigned. It refers to an
    // object that lives until the program ends.
    const std::type_info* FType;
    TMake FMake;
};
using TVTHeaderClass = TVTClass<TVTHeader, TBaseVirtualTree*>;
// A column adds itself to the collection it is made for, which owns it.
using TVirtualTreeColumnClass = TVTClass<TVirtualTreeColumn, TCollection*>;
using TVirtualTreeColumnsClass = TVTClass<TVirtualTreeColumns, TVTHeader*>;
using TTreeOptionsClass = TVTClass<TCustomVirtualTreeOptions, TBaseVirtualTree*>;
class TVTHeader;
class TVTColors;
class TScrollBarOptions;
class TClipboardFormats;
using TColumnsArray = std::vector<TVirtualTreeColumn*>;

// ---- Errors ----------------------------------------------------------------

class EVirtualTreeError : public Exception {
public:
    using Exception::Exception;
};

// Raises EVirtualTreeError with Code as its help context.
[[noreturn]] void RaiseTreeError(const AnsiString& Message, int Code);

// Text and code are separate arguments of RaiseTreeError, and no table joins them. A new message
// needs a code at the same place in the list below, as SClipboardFailed, the eighth text, goes
// with 2007.
inline constexpr const char* SEditLinkIsNil = "Edit link must not be nil.";
inline constexpr const char* SWrongMoveError = "Target node cannot be a child node of the node to be moved.";
inline constexpr const char* SWrongStreamFormat = "Unable to load tree structure, the format is wrong.";
inline constexpr const char* SWrongStreamVersion = "Unable to load tree structure, the version is unknown.";
inline constexpr const char* SStreamTooSmall = "Unable to load tree structure, not enough data available.";
inline constexpr const char* SCorruptStream1 = "Stream data corrupt. A node's anchor chunk is missing.";
inline constexpr const char* SCorruptStream2 =
    "Stream data corrupt. Unexpected data after node's end position.";
inline constexpr const char* SClipboardFailed = "Clipboard operation failed.";

// The codes raised with the messages above, in their order.
enum TVTErrorCode {
    // Each number is written out, so inserting a code does not shift the others, which matters
    // where a handler or a help file tells errors apart by the help context.
    ecEditLinkIsNil = 2000,
    ecWrongMove = 2001,
    ecWrongStreamFormat = 2002,
    ecWrongStreamVersion = 2003,
    ecStreamTooSmall = 2004,
    ecCorruptStream1 = 2005,
    ecCorruptStream2 = 2006,
    ecClipboardFailed = 2007,
};

// ---- The view the model talks to ---------------------------------------------

// A piece of an animation: Area (client coordinates; the header lies above
// 0) shows the window's picture of Source moved by Shift, and Fill paints
// what the moved picture leaves uncovered.
struct TVTSlide {
    TRect Area;
    TRect Source;
    // Client coordinates grow downwards, so a shift with a vertical part of -18 shows the picture
    // one standard node height further up.
    TPoint Shift;
    // Calling an empty std::function throws, so Fill must be set or tested before use. Anything it
    // captures by reference has to live as long as the slide is in use.
    std::function<void(TCanvas* Canvas, const TRect& R)> Fill;
};

class TBaseVirtualTree;
class TVTDragManager;
// Handlers receive this interface, like IVTEditLink below, in a shared_ptr passed by reference, so
// they can supply their own object and keep a share in it.
class IVTDragManager;
class TVTDragImage;
class IVTEditLink;

// What a drag may do with the nodes; an empty set allows all three.
// The components a tree and its header refer to, as a form file names them.
enum TVTReference {
    vrImages,
    vrStateImages,
    vrCustomCheckImages,
    vrPopupMenu,
    vrHeaderImages,
    vrHeaderPopupMenu,
    vrAction
};

// As set bits the three are 1, 2 and 4, the values OLE gives its copy, move and link effects.
// Reordering them would end that match.
enum TDragOperation { doCopy, doMove, doLink };
using TDragOperations = TSet<TDragOperation, uint8_t>;

// Accessibility events the tree raises for its client object.
namespace VTAccessibleEvent {
// These are the platform's own event numbers, so they cannot be renumbered freely.
constexpr unsigned Focus = 0x8005, Selection = 0x8006, StateChange = 0x800A, LocationChange = 0x800B,
                   NameChange = 0x800C, ValueChange = 0x800E;
} // namespace VTAccessibleEvent

// ---- Painting, hints and the window: vocabularies -----------------------------------------

class TBitmap;
class TFont;

// One indentation level of a node line: which line pieces it shows.
enum TVTLineType : uint8_t {
    // ltNone is 0, so entries added by resizing a TLineImage start out without lines. The one-byte
    // base type keeps that array small.
    ltNone,
    ltBottomRight,
    ltTopDown,
    ltTopDownRight,
    ltRight,
    ltTopRight,
    ltLeft,
    ltLeftBottom
};
using TLineImage = std::vector<TVTLineType>;

enum TVTLineMode { lmNormal, lmBands };
enum TVTLineStyle { lsCustomStyle, lsDotted, lsSolid };
enum TVTButtonStyle { bsRectangle, bsTriangle };
enum TVTButtonFillMode { fmTreeColor, fmWindowColor, fmShaded, fmTransparent };
enum TVTDrawSelectionMode { smDottedRectangle, smBlendedRectangle };
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
// The erase event passes this by reference beside ItemColor, so a handler can set the colour and
// the way it is applied together.
enum TItemEraseAction { eaColor, eaDefault, eaNone };
enum TVTDragImageKind { diComplete, diMainColumnOnly, diNoImage };
enum TVTDragType { dtOLE, dtVCL };

// What one PaintTree run draws; bit numbers are fixed, callers pass bytes.
enum TVTInternalPaintOption {
    // Eight options fill the uint8_t completely, so a ninth would need wider storage. The presets
    // below are written as numbers, which ties them to this order.
    poBackground,
    poColumnColor,
    poDrawFocusRect,
    poDrawSelection,
    poDrawDropMark,
    poGridLines,
    poMainOnly,
    poSelectedOnly
};
using TVTInternalPaintOptions = TSet<TVTInternalPaintOption, uint8_t>;
// The control's own painting, the client print message, and drag images.
constexpr TVTInternalPaintOptions WindowPaintOptions = TVTInternalPaintOptions::FromBits(63);
// 61 is 63 without bit 1, so it leaves out poColumnColor and keeps the background, focus
// rectangle, selection, drop mark and grid lines. Neither preset sets poMainOnly or
// poSelectedOnly, bits 6 and 7.
constexpr TVTInternalPaintOptions PrintPaintOptions = TVTInternalPaintOptions::FromBits(61);

// These values index the ImageInfo array of TVTPaintInfo, so their order and number must agree
// with it.
enum TVTImageInfoIndex { iiNormal, iiState, iiCheck, iiOverlay };

struct TVTImageInfo {
    // -1 stands for no image, since 0 is a valid index into an image list.
    int Index = -1;
    int XPos = 0;
    int YPos = 0;
    bool Ghosted = false;
    // Borrowed from its owner; the record does not free it.
    TCustomImageList* Images = nullptr;
};

// The record the cell operations paint through; x in tree coordinates, y
// from 0 to the node's height.
struct TVTPaintInfo {
    TCanvas* Canvas = nullptr;
    TVTInternalPaintOptions PaintOptions;
    PVirtualNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    // Unsigned, so it has no value for a missing column. Its default of 0 is also a real position,
    // and Column has to be tested against NoColumn first.
    TColumnPosition Position = 0;
    TRect CellRect;
    TRect ContentRect;
    int NodeWidth = 0;
    TAlignment Alignment = taLeftJustify;
    TBiDiMode BidiMode = bdLeftToRight;
    TPoint BrushOrigin;
    // One slot for each TVTImageInfoIndex, so the check image is ImageInfo[iiCheck], slot 2. The
    // size is a literal and must grow along with that enumeration.
    TVTImageInfo ImageInfo[4];
};

// Header painting.
enum TVTDropMarkMode { dmmNone, dmmLeft, dmmRight };
// The query event gets a set of these by reference and can change it; the advanced paint event
// gets its set by value and can only read which elements it is to draw.
enum THeaderPaintElement { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = TSet<THeaderPaintElement, uint8_t>;

// Both header events receive this record by non-const reference, so a change a handler makes to a
// rectangle or a glyph position is visible to the caller afterwards.
struct THeaderPaintInfo {
    TCanvas* TargetCanvas = nullptr;
    TVirtualTreeColumn* Column = nullptr;
    TRect PaintRectangle;
    TRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool IsEnabled = false;
    bool ShowHeaderGlyph = false;
    bool ShowSortGlyph = false;
    bool ShowRightBorder = false;
    TVTDropMarkMode DropMark = dmmNone;
    TPoint GlyphPos;
    TPoint SortGlyphPos;
};

// Utility images (16 pixels square), by index.
namespace VTUtility {
// Descending comes before ascending, the reverse of TSortDirection, so adding a direction to
// SortDescending would pick the wrong arrow. The themed arrows lie two places after the plain
// ones.
constexpr int DropMarkLeft = 0, DropMarkRight = 1, SortDescending = 2, SortAscending = 3,
              ThemedSortDescending = 4, ThemedSortAscending = 5, HotBarLeft = 6, HotBarMiddle = 7,
              HotBarRight = 8;
} // namespace VTUtility

// Hints.
enum TVTHintMode { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum THintAnimationType { hatNone, hatFade, hatSlide, hatSystemDefault };
enum TVTTooltipLineBreakStyle { hlbDefault, hlbForceSingleLine, hlbForceMultiLine };

// Carries what a hint needs in one value. The two texts are held as strings of its own, while Tree
// and Node are plain pointers that may be followed only while both still exist.
struct TVTHintData {
    TBaseVirtualTree* Tree = nullptr;
    PVirtualNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    TRect HintRect;
    WideString DefaultHint;
    WideString HintText;
    TBiDiMode BidiMode = bdLeftToRight;
    TAlignment Alignment = taLeftJustify;
    TVTTooltipLineBreakStyle LineBreakStyle = hlbDefault;
};

// Events of painting, hints and the cursor.
using TVTPaintEvent = std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas)>;
using TVTBeforeItemPaintEvent = std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas,
                                                   PVirtualNode Node, TRect ItemRect, bool& CustomDraw)>;
using TVTBeforeItemEraseEvent =
    std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas, PVirtualNode Node, TRect ItemRect,
                       TColor& ItemColor, TItemEraseAction& EraseAction)>;
using TVTAfterItemEraseEvent =
    std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas, PVirtualNode Node, TRect ItemRect)>;
using TVTAfterItemPaintEvent = TVTAfterItemEraseEvent;
using TVTCellPaintEvent = std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas,
                                             PVirtualNode Node, TColumnIndex Column, TRect CellRect)>;
using TVTBackgroundPaintEvent =
    std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas, TRect R, bool& Handled)>;
using TVTGetLineStyleEvent = std::function<void(TBaseVirtualTree* Sender, std::vector<uint16_t>& Bits)>;
using TVTHeaderPaintEvent =
    std::function<void(TVTHeader* Sender, TCanvas* HeaderCanvas, TVirtualTreeColumn* Column, TRect R,
                       bool Hover, bool Pressed, TVTDropMarkMode DropMark)>;
using TVTHeaderPaintQueryElementsEvent =
    std::function<void(TVTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements)>;
using TVTAdvancedHeaderPaintEvent =
    std::function<void(TVTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)>;
using TVTGetCursorEvent = std::function<void(TBaseVirtualTree* Sender, TCursor& Cursor)>;

// ---- Events ------------------------------------------------------------------

using TVTChangeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTChangingEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, bool& Allowed)>;
using TVTCompareEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node1, PVirtualNode Node2,
                                           TColumnIndex Column, int& Result)>;
using TVTDragAllowedEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& Allowed)>;
using TVTFocusChangeEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column)>;
using TVTFocusChangingEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode OldNode, PVirtualNode NewNode,
                       TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed)>;
using TVTFreeNodeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTGetCellIsEmptyEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& IsEmpty)>;
using TVTGetNodeDataSizeEvent = std::function<void(TBaseVirtualTree* Sender, int& NodeDataSize)>;
using TVTHotNodeChangeEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode OldNode, PVirtualNode NewNode)>;
using TVTIncrementalSearchEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node,
                                                     const WideString& SearchText, int& Result)>;
using TVTInitChildrenEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, uint32_t& ChildCount)>;
using TVTInitNodeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode ParentNode,
                                            PVirtualNode Node, TVirtualNodeInitStates& InitialStates)>;
using TVTMeasureItemEvent =
    std::function<void(TBaseVirtualTree* Sender, TCanvas* TargetCanvas, PVirtualNode Node, int& NodeHeight)>;
using TVTNodeCopiedEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTNodeCopyingEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, PVirtualNode Target, bool& Allowed)>;
using TVTNodeMovedEvent = TVTNodeCopiedEvent;
using TVTNodeMovingEvent = TVTNodeCopyingEvent;
using TVTScrollEvent = std::function<void(TBaseVirtualTree* Sender, int DeltaX, int64_t DeltaY)>;
using TVTStateChangeEvent =
    std::function<void(TBaseVirtualTree* Sender, TVirtualTreeStates Enter, TVirtualTreeStates Leave)>;
using TVTStructureChangeEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TChangeReason Reason)>;
using TVTUpdatingEvent = std::function<void(TBaseVirtualTree* Sender, TVTUpdateState State)>;

// Events of the tree stream, data transfer and editing.
using TVTSaveNodeEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TStream& Stream)>;
using TFormatEtcArray = std::vector<FORMATETC>;
using TFormatArray = std::vector<TClipFormat>;
using TVTGetUserClipboardFormatsEvent =
    std::function<void(TBaseVirtualTree* Sender, TFormatEtcArray& Formats)>;
using TVTRenderOLEDataEvent = std::function<void(TBaseVirtualTree* Sender, const FORMATETC& FormatEtcIn,
                                                 STGMEDIUM& Medium, bool ForClipboard, HRESULT& Result)>;
using TVTDragOverEvent =
    std::function<void(TBaseVirtualTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                       TPoint Pt, TDropMode Mode, uint32_t& Effect, bool& Accept)>;
using TVTDragDropEvent = std::function<void(TBaseVirtualTree* Sender, TObject* Source,
                                            IDataObject* DataObject, const TFormatArray& Formats,
                                            TShiftState Shift, TPoint Pt, uint32_t& Effect, TDropMode Mode)>;
using TVTCreateDragManagerEvent =
    std::function<void(TBaseVirtualTree* Sender, std::shared_ptr<IVTDragManager>& DragManager)>;
using TVTCreateEditorEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node,
                                                TColumnIndex Column, std::shared_ptr<IVTEditLink>& EditLink)>;
using TVTEditChangingEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& Allowed)>;
using TVTEditChangeEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column)>;
using TVTEditCancelEvent = std::function<void(TBaseVirtualTree* Sender, TColumnIndex Column)>;
// A drag that starts may be handed an object of the owner's, which the tree
// frees; a drag that ends names its target (nil when dropped nowhere) at a
// point in client coordinates.
// A request for the context menu at a client point ((-1, -1) from the
// keyboard); Handled keeps the menu from showing.
using TVTContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TVTCreateDataObjectEvent =
    std::function<void(TBaseVirtualTree* Sender, std::shared_ptr<IDataObject>& DataObject)>;

// Events of columns, the header, checks, keys, pop-ups, images and scroll bars.
using TVTCheckChangingEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TCheckState& NewState, bool& Allowed)>;
using TVTColumnClickEvent =
    std::function<void(TBaseVirtualTree* Sender, TColumnIndex Column, TShiftState Shift)>;
using TVTHeaderNotifyEvent = std::function<void(TVTHeader* Sender, TColumnIndex Column)>;
using TVTHeaderClickEvent = std::function<void(TVTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                               TShiftState Shift, int X, int Y)>;
using TVTHeaderDraggedEvent = std::function<void(TVTHeader* Sender, TColumnIndex Column, int OldPosition)>;
using TVTHeaderDraggedOutEvent =
    std::function<void(TVTHeader* Sender, TColumnIndex Column, TPoint DropPosition)>;
using TVTHeaderDraggingEvent = std::function<void(TVTHeader* Sender, TColumnIndex Column, bool& Allowed)>;
using TVTHeaderMouseEvent =
    std::function<void(TVTHeader* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TVTHeaderMouseMoveEvent = std::function<void(TVTHeader* Sender, TShiftState Shift, int X, int Y)>;
using TVTGetHeaderCursorEvent = std::function<void(TVTHeader* Sender, TCursor& Cursor)>;
using TVTGetImageEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind,
                                            TColumnIndex Column, bool& Ghosted, int& ImageIndex)>;
using TVTGetImageExEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column,
                       bool& Ghosted, int& ImageIndex, TCustomImageList*& ImageList)>;
using TVTPopupEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                         TPoint P, bool& AskParent, TPopupMenu*& PopupMenu)>;
using TVTKeyActionEvent =
    std::function<void(TBaseVirtualTree* Sender, uint16_t& CharCode, TShiftState& Shift, bool& DoDefault)>;
using TVTHelpContextEvent =
    std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, int& HelpContext)>;
using TVTScrollbarShowEvent = std::function<void(TBaseVirtualTree* Sender, int Bar, bool Show)>;
