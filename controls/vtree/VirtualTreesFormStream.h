// The string tree in component streams (form files): its published
// properties, its header, its options and its columns.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "controls/vtree/VirtualStringTree.h"
#include "platform/rtl/ComponentStreams.h"

// The option names of older form files, read from their "Options" property;
// each maps to the option of the same name with "to" for "vo".
enum TOldVTOption {
    voAcceptOLEDrop,
    voAnimatedToggle,
    voAutoDropExpand,
    voAutoExpand,
    voAutoScroll,
    voAutoSort,
    voAutoSpanColumns,
    voAutoTristateTracking,
    voCheckSupport,
    voDisableDrawSelection,
    voEditable,
    voExtendedFocus,
    voFullRowSelect,
    voGridExtensions,
    voHideFocusRect,
    voHideSelection,
    voHotTrack,
    voInitOnSave,
    voLevelSelectConstraint,
    voMiddleClickSelect,
    voMultiSelect,
    voRightClickSelect,
    voPopupMode,
    voShowBackground,
    voShowButtons,
    voShowDropmark,
    voShowHorzGridLines,
    voShowRoot,
    voShowTreeLines,
    voShowVertGridLines,
    voSiblingSelectConstraint,
    voToggleOnDblClick,
};

// Registers the tree's, its options', header's and columns' classes.
void RegisterVirtualTreeClasses();

// The reader's entry point: the string tree a stream holds. A damaged
// stream, one of another class or one that reads to an unsound tree raises
// EReadError and leaves nothing.
std::unique_ptr<TVirtualStringTree> ReadTreeForm(std::string_view Bytes, TComponent* Parent = nullptr);

// With Ancestor (the tree of the form this one inherits from), the columns
// are left out when they are the same as the ancestor's.
std::string WriteTreeForm(TVirtualStringTree* Tree, TVirtualStringTree* Ancestor = nullptr);
