// What an item asks of the document that holds it, declared beside the items
// so that their members need not know the document, which implements it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/canvas/PictureStore.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/style/RVStyleTypes.h"

class TObject;
class TRVStyle;
enum TRVControlAction : uint8_t;

// The characters that separate words unless the document's owner sets
// others: blank . ; , : ( ) { } " / \ < > ! ? [ ], the code-page 1251
// typographic quotes, - + * =, the no-break space and the low double quote.
inline constexpr std::string_view RVDefaultDelimiters = " .;,:(){}\"/\\<>!?[]\x91\x92\x93\x94-+*=\xA0\x84";

class TRVItemHost {
public:
    virtual ~TRVItemHost() = default;
    virtual TRVStyle* GetRVStyle() const = 0;
    virtual uint16_t GetFlags() const = 0;
    // The text note references show.
    virtual AnsiString GetNoteText() const = 0;
    // The control hosted controls join; nil without one.
    virtual TObject* GetParentControl() const = 0;
    virtual void DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                              TCustomRVData* RVData) = 0;
    virtual void NotifyControlAction(TCustomRVData* RVData, TRVControlAction Action, TCustomRVItemInfo* Item,
                                     int ItemNo) = 0;
    // Named apart from the document's own members, which stay direct calls
    // on its hot paths.
    virtual const AnsiString& HostedItemText(int ItemNo) const = 0;
    virtual bool IsWordDelimiter(char16_t Ch) const = 0;
    virtual TRVBiDiMode HostedParaBiDiMode(int ParaNo) const = 0;
    // A list marker or a numbered sequence item leaves the document's
    // numbering for the undo list, or comes back to it at ItemNo.
    virtual void MarkerLeavesNumbering(TCustomRVItemInfo* Item) = 0;
    virtual void MarkerJoinsNumbering(int ItemNo) = 0;
    virtual void SequenceLeavesNumbering(TCustomRVItemInfo* Item) = 0;
    virtual void SequenceJoinsNumbering(int ItemNo) = 0;
    // The store of the pictures of the whole document (its outer root's),
    // within its budget.
    virtual TPictureStore PictureStore() const = 0;
};

// The host a document is; nil for nil.
TRVItemHost* ItemHostOf(TCustomRVData* RVData);
const TRVItemHost* ItemHostOf(const TCustomRVData* RVData);
