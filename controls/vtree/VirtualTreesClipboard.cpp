// Clipboard formats and data transfer: the process-wide format registry, the
// tokens that name live trees, the tree's data object and the readers of its
// blocks, copy, cut and paste, and the insertion of transferred nodes.
#include "controls/vtree/VirtualTreesClipboard.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesDragDrop.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/WinBase.h"

namespace {

// Lower numbers come first in the list of offered formats, so the tree's own data at 50 precedes
// HTML at 80 and plain text at 100.
constexpr int32_t TreeDataPriority = 50;
// Formats registered for a tree class by name only follow the tree's own.
constexpr int32_t UserFormatPriority = 1000;

// The media need only share one bit: an entry offering a block or a stream matches a request for a
// block alone. The other fields must be equal, the target device included.
bool SameFormatEtc(const FORMATETC& A, const FORMATETC& B) {
    return A.cfFormat == B.cfFormat && A.ptd == B.ptd && A.dwAspect == B.dwAspect && A.lindex == B.lindex &&
           (A.tymed & B.tymed) != 0;
}

struct TTreeFormats {
    TClipFormat Data = 0;
    TClipFormat Reference = 0;
    TClipFormat Html = 0;
    TClipFormat Rtf = 0;
    TClipFormat RtfNoObjects = 0;
    TClipFormat Csv = 0;
};

// Registered once, on first need, as the first tree of the process would.
const TTreeFormats& TreeFormats() {
    // The initialiser runs inside the static's construction, so nothing it calls may come back to
    // TreeFormats. That is why Add and the RegisterTreeClipboardFormat functions leave that call
    // out, while the lookups make it.
    static const TTreeFormats formats = [] {
        TTreeFormats f;
        // The reference format is registered with the system only and not in the registry, so
        // FormatsForClass never lists it and GetData has to answer it separately.
        f.Reference = RegisterClipboardFormat(CFSTR_VTREFERENCE);
        f.Data =
            RegisterTreeClipboardFormat(CFSTR_VIRTUALTREE, TreeClassOf<TBaseVirtualTree>(), TreeDataPriority);
        const TVTTreeClassTest stringTree = TreeClassOf<TCustomVirtualStringTree>();
        f.Html = RegisterTreeClipboardFormat(CFSTR_HTML, stringTree, 80);
        f.RtfNoObjects = RegisterTreeClipboardFormat(CFSTR_RTFNOOBJS, stringTree, 84);
        f.Rtf = RegisterTreeClipboardFormat(CFSTR_RTF, stringTree, 85);
        f.Csv = RegisterTreeClipboardFormat(CFSTR_CSV, stringTree, 90);
        RegisterTreeClipboardFormat(CF_TEXT, stringTree, 100);
        RegisterTreeClipboardFormat(CF_UNICODETEXT, stringTree, 95);
        return f;
    }();
    return formats;
}

// Maps each token to its tree without owning it. TransferToken adds an entry and
// ShutDownDataTransfer removes it, so a tree must be shut down before it goes or its pointer would
// dangle here.
std::unordered_map<uint32_t, TBaseVirtualTree*>& LiveTrees() {
    static std::unordered_map<uint32_t, TBaseVirtualTree*> trees;
    return trees;
}

// Reads four bytes with the lowest first, whatever the machine's byte order: 01 02 00 00 gives 1 +
// 2 * 256 = 513.
uint32_t U32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

} // namespace

// ---- Format registry ---------------------------------------------------------------------

const TClipboardFormatEntry StandardClipboardFormatNames[16] = {
    {1, "Plain text"},
    {2, "Windows bitmap"},
    {3, "Windows metafile"},
    {4, "Symbolic link"},
    {5, "Data interchange format"},
    {6, "Tiff image"},
    {7, "OEM text"},
    {8, "DIB image"},
    {9, "Palette data"},
    {10, "Pen data"},
    {11, "Riff audio data"},
    {12, "Wav audio data"},
    {13, "Unicode text"},
    {14, "Enhanced metafile image"},
    {15, "File name(s)"},
    {16, "Locale descriptor"},
};

TClipboardFormatList& ClipboardFormatRegistry() {
    static TClipboardFormatList registry;
    return registry;
}

void TClipboardFormatList::Add(const AnsiString& Description, TVTTreeClassTest TreeClass, int32_t Priority,
                               const FORMATETC& FormatEtc) {
    FList.push_back({Description, std::move(TreeClass), Priority, FormatEtc});
    // The sort is stable, so entries of equal priority stay in the order of their registration.
    // Duplicates are kept as separate entries.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const TClipboardFormatListEntry& A, const TClipboardFormatListEntry& B) {
                         return A.Priority < B.Priority;
                     });
}

// Fills Formats in priority order, dropping what it held. A null AllowedFormats means no filter,
// whereas an empty list lets nothing through.
void TClipboardFormatList::FormatsForClass(const TBaseVirtualTree* Tree, TFormatEtcArray& Formats,
                                           const TStrings* AllowedFormats) const {
    Formats.clear();
    for (const TClipboardFormatListEntry& entry : FList)
        if (entry.TreeClass && entry.TreeClass(Tree) &&
            (!AllowedFormats || AllowedFormats->IndexOf(entry.Description) >= 0))
            Formats.push_back(entry.FormatEtc);
}

// Searches from the back, so of several entries with the same description the one with the highest
// priority number, and among equals the latest, is found. Format is left alone when there is no
// match. The result points into FList, and a later Add can move entries, so don't keep it.
const TClipboardFormatListEntry* TClipboardFormatList::FindByDescription(const AnsiString& Description,
                                                                         TClipFormat& Format) const {
    TreeFormats();
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if (SameText(it->Description, Description)) {
            Format = it->FormatEtc.cfFormat;
            return &*it;
        }
    return nullptr;
}

bool RegisterTreeClipboardFormat(TClipFormat Format, TVTTreeClassTest TreeClass, int32_t Priority) {
    if (Format == 0) return false;
    AnsiString description;
    // The table holds the formats 1 to 16 in order, so format 13 is found at index 12, "Unicode
    // text". Zero was turned away above, which keeps the index from going below the start.
    if (Format <= std::size(StandardClipboardFormatNames))
        description = StandardClipboardFormatNames[Format - 1].Description;
    else
        description = GetClipboardFormatName(Format);
    ClipboardFormatRegistry().Add(description, std::move(TreeClass), Priority, MakeFormatEtc(Format));
    return true;
}

TClipFormat RegisterTreeClipboardFormat(const AnsiString& Description, TVTTreeClassTest TreeClass,
                                        int32_t Priority, uint32_t Tymed, const DVTARGETDEVICE* TargetDevice,
                                        uint32_t Aspect, int32_t LIndex) {
    TClipFormat format = RegisterClipboardFormat(Description);
    // A name the system won't register adds no entry, and the caller sees 0.
    if (format == 0) return 0;
    ClipboardFormatRegistry().Add(Description, std::move(TreeClass), Priority,
                                  FORMATETC{format, TargetDevice, Aspect, LIndex, Tymed});
    return format;
}

void RegisterVTClipboardFormat(const AnsiString& Description, TVTTreeClassTest IsOfClass) {
    // Brings in the built-in formats first, so that the registry is complete before a user's entry
    // joins it.
    TreeFormats();
    RegisterTreeClipboardFormat(Description, std::move(IsOfClass), UserFormatPriority);
}

TClipFormat TreeDataFormat() {
    return TreeFormats().Data;
}

TClipFormat TreeReferenceFormat() {
    return TreeFormats().Reference;
}

TClipFormat HTMLFormat() {
    return TreeFormats().Html;
}

TClipFormat RTFFormat() {
    return TreeFormats().Rtf;
}

TClipFormat RTFNoObjectsFormat() {
    return TreeFormats().RtfNoObjects;
}

TClipFormat CSVFormat() {
    return TreeFormats().Csv;
}

// ---- Tokens and block readers ------------------------------------------------------------

uint32_t TBaseVirtualTree::TransferToken() {
    // The token is handed out on first need and then kept; 0 stands for none. The loop passes over
    // 0 and tokens still in use, so after 0xFFFFFFFF the counter wraps to 0 and moves on to 1 or
    // the next free number.
    if (FTransferToken == 0) {
        static uint32_t last = 0;
        auto& trees = LiveTrees();
        do
            ++last;
        while (last == 0 || trees.count(last));
        FTransferToken = last;
        trees[last] = this;
    }
    return FTransferToken;
}

// Returns null for a token that was never given out or whose tree has shut down, so a data object
// that outlives its tree does no harm by asking.
TBaseVirtualTree* TreeFromTransferToken(uint32_t Token) {
    auto& trees = LiveTrees();
    auto it = trees.find(Token);
    return it == trees.end() ? nullptr : it->second;
}

// The process id comes first and the token starts at byte 4. A block that is too short gives no
// value; bytes beyond the reference are ignored.
std::optional<TVTTreeReference> ReadTreeReferenceBlock(const TBytes& Block) {
    if (Block.size() < TreeReferenceSize) return std::nullopt;
    return TVTTreeReference{U32(Block.data()), U32(Block.data() + 4)};
}

TBytes MakeTreeReferenceBlock(const TVTTreeReference& Reference) {
    TBytes block(TreeReferenceSize);
    // Writes both numbers lowest byte first, as U32 reads them: token 258 becomes 02 01 00 00 in
    // bytes 4 to 7.
    for (int i = 0; i < 4; ++i) {
        block[size_t(i)] = uint8_t(Reference.ProcessId >> (8 * i));
        block[size_t(4 + i)] = uint8_t(Reference.Token >> (8 * i));
    }
    return block;
}

// A block carries its length ahead of the nodes, and ReadSizedBlock takes that off. If it yields
// nothing, the error is raised here and not returned.
TVTStreamImage ReadTreeDataBlock(const TBytes& Block) {
    std::optional<TBytes> sequence = ReadSizedBlock(Block);
    if (!sequence) RaiseTreeError(SStreamTooSmall, ecStreamTooSmall);
    return ReadTreeStream(std::move(*sequence), TVTStreamKind::NodeSequence);
}

// ---- The data object ---------------------------------------------------------------------

TVTDataObject::TVTDataObject(TBaseVirtualTree* AOwner, bool AForClipboard)
    : FOwnerToken(AOwner->TransferToken()), FForClipboard(AForClipboard) {
    AOwner->GetNativeClipboardFormats(FFormats);
}

TVTDataObject::~TVTDataObject() {
    TBaseVirtualTree* owner = Owner();
    // A copy made since owns the marks now; only the tree's last copy or cut ends them.
    if (FForClipboard && owner && !owner->TreeStates().Contains(tsClipboardFlushing) &&
        !owner->HoldsClipboardData()) {
        // An exception leaving a destructor would end the program.
        try {
            owner->CancelClipboardMarks();
        } catch (...) {
            // A state-change handler failed while the clipboard let go of the object.
        }
    }
}

int TVTDataObject::FindFormatEtc(const FORMATETC& FormatEtc) const {
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (SameFormatEtc(FFormats[i], FormatEtc)) return int(i);
    return -1;
}

// Looks by clipboard format alone, whatever the aspect or medium. The pointer leads into
// FStoredMediums, so use it before another medium is added.
STGMEDIUM* TVTDataObject::FindInternalStgMedium(TClipFormat Format) {
    for (auto& [format, medium] : FStoredMediums)
        if (format == Format) return &medium;
    return nullptr;
}

// Copy tells the direction: true duplicates a block that comes in, false shares a stored block
// with a reader. Streams are shared either way. The tymed is set last, so a failure leaves
// Destination empty.
HRESULT TVTDataObject::StgMediumIncRef(const STGMEDIUM& Source, STGMEDIUM& Destination, bool Copy) {
    Destination = STGMEDIUM{};
    switch (Source.tymed) {
    case TYMED_HGLOBAL:
        if (Copy) {
            HGLOBAL block = Source.hGlobal ? GlobalBlock(Source.hGlobal->data(), Source.hGlobal->size())
                                           : GlobalAlloc(GMEM_ZEROINIT, 0);
            if (!block) return E_OUTOFMEMORY;
            Destination.hGlobal = std::move(block);
            Destination.pUnkForRelease = Source.pUnkForRelease;
        } else {
            Destination.hGlobal = Source.hGlobal;
            // The block stays while the reader holds it, whatever becomes of this object.
            Destination.pUnkForRelease = weak_from_this().lock();
        }
        break;
    case TYMED_ISTREAM:
        Destination.pstm = Source.pstm;
        Destination.pUnkForRelease = Source.pUnkForRelease;
        break;
    default:
        return DV_E_TYMED;
    }
    Destination.tymed = Source.tymed;
    return S_OK;
}

HRESULT TVTDataObject::GetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium) {
    Medium = STGMEDIUM{};
    try {
        TBaseVirtualTree* owner = Owner();
        // Answered ahead of the offered formats, since the reference isn't among them. During a
        // flush it is refused, so what stays on the clipboard doesn't name a live tree.
        if (FormatEtcIn.cfFormat == TreeReferenceFormat()) {
            if (!owner || owner->TreeStates().Contains(tsClipboardFlushing)) return E_FAIL;
            TBytes block = MakeTreeReferenceBlock({GetCurrentProcessId(), FOwnerToken});
            Medium.hGlobal = GlobalBlock(block.data(), block.size());
            if (!Medium.hGlobal) return E_OUTOFMEMORY;
            Medium.tymed = TYMED_HGLOBAL;
            return S_OK;
        }
        // Asked first for its precise error code; FindFormatEtc could only tell that there is no
        // match.
        if (HRESULT r = QueryGetData(FormatEtcIn); FAILED(r)) return r;
        int index = FindFormatEtc(FormatEtcIn);
        // Offered in all but its target device: nothing here renders that.
        if (index < 0) return DV_E_FORMATETC;
        // A stored medium goes before the owner's rendering and works even without an owner. A
        // slot left empty by a failed SetData counts as not stored.
        if (STGMEDIUM* stored = FindInternalStgMedium(FFormats[size_t(index)].cfFormat);
            stored && stored->tymed != TYMED_NULL)
            return StgMediumIncRef(*stored, Medium, false);
        if (!owner) return E_FAIL;
        HRESULT r = owner->RenderOLEData(FormatEtcIn, Medium, FForClipboard);
        if (FAILED(r)) Medium = STGMEDIUM{};
        // Callers expect a result code, so no exception from the rendering or its handlers may get
        // past this method.
        return r;
    } catch (...) {
        Medium = STGMEDIUM{};
        return E_FAIL;
    }
}

// The same format may be offered more than once, so a mismatch only notes its reason and the
// search goes on. If none fits, the reason from the last entry of that format is returned;
// DV_E_CLIPFORMAT means the format isn't offered at all.
HRESULT TVTDataObject::QueryGetData(const FORMATETC& FormatEtc) {
    HRESULT result = DV_E_CLIPFORMAT;
    for (const FORMATETC& offered : FFormats) {
        if (offered.cfFormat != FormatEtc.cfFormat) continue;
        if ((offered.tymed & FormatEtc.tymed) == 0)
            result = DV_E_TYMED;
        else if (offered.dwAspect != FormatEtc.dwAspect)
            result = DV_E_DVASPECT;
        else if (offered.lindex != FormatEtc.lindex)
            result = DV_E_LINDEX;
        else
            return S_OK;
    }
    return result;
}

// The target device makes no difference to the data, so the canonical form is the request without
// it.
HRESULT TVTDataObject::GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) {
    Out = In;
    Out.ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT TVTDataObject::SetData(const FORMATETC& FormatEtc, STGMEDIUM& Medium, bool Release) {
    STGMEDIUM* destination = nullptr;
    // A format not offered yet joins the list, so that QueryGetData and GetData find it
    // afterwards. For a known one the earlier medium is released and its slot used again.
    int index = FindFormatEtc(FormatEtc);
    if (index < 0) {
        FFormats.push_back(FormatEtc);
    } else {
        destination = FindInternalStgMedium(FFormats[size_t(index)].cfFormat);
        if (destination) ReleaseStgMedium(*destination);
    }
    if (!destination) {
        FStoredMediums.emplace_back(FormatEtc.cfFormat, STGMEDIUM{});
        destination = &FStoredMediums.back().second;
    }
    // With Release set the medium passes to this object, and the caller must not release it.
    // Otherwise the caller keeps its own and a copy is stored.
    if (Release) {
        *destination = Medium;
        return S_OK;
    }
    HRESULT result = StgMediumIncRef(Medium, *destination, true);
    // A copy must not keep this object alive through itself.
    if (destination->pUnkForRelease.get() == static_cast<const void*>(this))
        destination->pUnkForRelease.reset();
    return result;
}

HRESULT TVTDataObject::EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) {
    Enum = nullptr;
    // Only reading is enumerated here; for the other direction the caller is sent to the system's
    // registration.
    if (Direction != DATADIR_GET) return OLE_S_USEREG;
    Enum = std::make_shared<TEnumFormatEtc>(FFormats);
    return S_OK;
}

// ---- The tree's formats and rendering ----------------------------------------------------

void TBaseVirtualTree::GetNativeClipboardFormats(TFormatEtcArray& Formats) {
    TreeFormats();
    ClipboardFormatRegistry().FormatsForClass(this, Formats, FClipboardFormats.get());
    DoGetUserClipboardFormats(Formats);
}

void TBaseVirtualTree::DoGetUserClipboardFormats(TFormatEtcArray& Formats) {
    if (OnGetUserClipboardFormats) OnGetUserClipboardFormats(this, Formats);
}

// Without a handler, or with one that leaves the result alone, the request fails.
HRESULT TBaseVirtualTree::DoRenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium,
                                          bool ForClipboard) {
    HRESULT result = E_FAIL;
    if (OnRenderOLEData) OnRenderOLEData(this, FormatEtcIn, Medium, ForClipboard, result);
    return result;
}

std::shared_ptr<IDataObject> TBaseVirtualTree::DoCreateDataObject() {
    std::shared_ptr<IDataObject> data;
    if (OnCreateDataObject) OnCreateDataObject(this, data);
    return data;
}

HRESULT TBaseVirtualTree::RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard) {
    Medium = STGMEDIUM{};
    // Only the tree's own data in a block or stream is written here; any other request goes to the
    // handler.
    if (FormatEtcIn.cfFormat != TreeDataFormat() || !(FormatEtcIn.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
        return DoRenderOLEData(FormatEtcIn, Medium, ForClipboard);
    TNodeArray nodes = ForClipboard ? GetSortedCutCopySet(true) : GetSortedSelection(true);
    TVTMemoryStream stream;
    for (PVirtualNode node : nodes)
        WriteNode(stream, node);
    // A request that takes a block gets one: copies of the clipboard's
    // content are blocks, and they keep the length before the nodes.
    if (FormatEtcIn.tymed & TYMED_HGLOBAL) {
        // An empty block is refused, so a reader never gets a length with no nodes behind it.
        if (stream.Bytes().empty()) return E_FAIL;
        TBytes block = MakeSizedBlock(stream.Bytes().data(), stream.Bytes().size());
        Medium.hGlobal = GlobalBlock(block.data(), block.size());
        if (!Medium.hGlobal) return E_OUTOFMEMORY;
        Medium.tymed = TYMED_HGLOBAL;
        return S_OK;
    }
    // The stream holds the bare nodes without a leading length, and InsertOLEData reads the two
    // media accordingly. Its position is set to the start for the reader.
    Medium.pstm = CreateStreamOnHGlobal(GlobalBlock(stream.Bytes().data(), stream.Bytes().size()));
    Medium.pstm->SetPosition(0);
    Medium.tymed = TYMED_ISTREAM;
    return S_OK;
}

TBaseVirtualTree* TBaseVirtualTree::GetTreeFromDataObject(IDataObject* DataObject) {
    if (!DataObject) return nullptr;
    STGMEDIUM medium;
    HRESULT result;
    try {
        // The data object may belong to another program, so an exception or failure simply means
        // that it comes from no tree known here.
        result =
            DataObject->GetData(MakeFormatEtc(TreeReferenceFormat(), TYMED_HGLOBAL | TYMED_ISTREAM), medium);
    } catch (...) {
        return nullptr;
    }
    if (result != S_OK) return nullptr;
    std::optional<TBytes> bytes = MediumBytes(medium);
    ReleaseStgMedium(medium);
    std::optional<TVTTreeReference> reference = bytes ? ReadTreeReferenceBlock(*bytes) : std::nullopt;
    // Tokens are counted separately in each process, so token 1 of another program could match a
    // tree here. The process id has to be compared before the token is looked up.
    if (!reference || reference->ProcessId != GetCurrentProcessId()) return nullptr;
    return TreeFromTransferToken(reference->Token);
}

// ---- Copy, cut and paste -----------------------------------------------------------------

void TBaseVirtualTree::MarkCutCopyNodes() {
    if (FSelectionCount == 0) return;
    // Disabled nodes stay unmarked, so CompleteCut leaves them in place unless a marked ancestor
    // takes them along.
    for (PVirtualNode node : GetSortedSelection(false))
        if (!node->States.Contains(vsDisabled)) node->States.Include(vsCutCopyMarked);
}

// The clipboard is set first: if that fails, the earlier copy and its marks stay as they are.
// Setting it can also destroy the previous data object, whose destructor may clear marks, so the
// new marks must come afterwards.
void TBaseVirtualTree::CopyToClipboard() {
    if (FSelectionCount == 0) return;
    auto data = std::make_shared<TVTDataObject>(this, true);
    if (OleSetClipboard(data, this) != S_OK) return;
    // The marks of an earlier copy go even while a reader still holds its data.
    CancelClipboardMarks();
    FClipboardData = data;
    MarkCutCopyNodes();
    DoStateChange({tsCopyPending});
    InvalidateView();
}

void TBaseVirtualTree::CutToClipboard() {
    if (FSelectionCount == 0 || ReadOnly()) return;
    auto data = std::make_shared<TVTDataObject>(this, true);
    if (OleSetClipboard(data, this) != S_OK) return;
    // The marks of an earlier copy go even while a reader still holds its data.
    CancelClipboardMarks();
    FClipboardData = data;
    MarkCutCopyNodes();
    DoStateChange({tsCutPending}, {tsCopyPending});
    InvalidateView();
}

void TBaseVirtualTree::CancelClipboardMarks() {
    // The walk over the tree is spared when neither state is set, as marks are only made together
    // with one of them.
    if (FStates.Contains(tsCopyPending) || FStates.Contains(tsCutPending))
        for (PVirtualNode run = GetFirstNoInit(); run; run = GetNextNoInit(run))
            run->States.Exclude(vsCutCopyMarked);
    DoStateChange({}, {tsCopyPending, tsCutPending});
}

void TBaseVirtualTree::CompleteCut() {
    if (!FStates.Contains(tsCutPending)) return;
    {
        BeginUpdate();
        TScopeGuard end([&] { EndUpdate(); });
        PVirtualNode run = GetFirstNoInit();
        while (run) {
            if (run->States.Contains(vsCutCopyMarked)) {
                // Deleting a node takes its subtree along, so the next node is looked up
                // beforehand and outside that subtree.
                PVirtualNode next = NextAfterSubtree(run);
                DeleteNode(run);
                run = next;
            } else {
                run = GetNextNoInit(run);
            }
        }
    }
    DoStateChange({}, {tsCutPending});
}

// Fails loudly when the clipboard can't be read, but returns false for a read-only tree or content
// that can't be inserted. The source is null when the data comes from another process.
bool TBaseVirtualTree::PasteFromClipboard() {
    if (ReadOnly()) return false;
    std::shared_ptr<IDataObject> data;
    if (FAILED(OleGetClipboard(data)) || !data) RaiseTreeError(SClipboardFailed, ecClipboardFailed);
    TBaseVirtualTree* source = GetTreeFromDataObject(data.get());
    bool result = InsertOLEData(source, data.get(), FFocusedNode, DefaultPasteMode,
                                source && source->FStates.Contains(tsCutPending));
    if (source) {
        if (source == this)
            DoStateChange({}, {tsCutPending});
        else
            source->CompleteCut();
    }
    return result;
}

bool TBaseVirtualTree::InsertOLEData(TBaseVirtualTree* Source, IDataObject* DataObject, PVirtualNode Target,
                                     TVTNodeAttachMode Mode, bool Optimized) {
    const FORMATETC request = MakeFormatEtc(TreeDataFormat(), TYMED_HGLOBAL | TYMED_ISTREAM);
    // Nodes inserted nowhere would stay unlinked in the tree's store.
    if (!DataObject || Mode == amNoWhere || DataObject->QueryGetData(request) != S_OK || ReadOnly())
        return false;
    BeginUpdate();
    TScopeGuard end([&] { EndUpdate(); });
    if (!Target) Target = FRoot;
    // The root has no siblings, so placing before or after it becomes placing as its first or last
    // child.
    if (Target == FRoot) {
        if (Mode == amInsertBefore)
            Mode = amAddChildFirst;
        else if (Mode == amInsertAfter)
            Mode = amAddChildLast;
    }
    if (Optimized && Source) {
        TNodeArray nodes = Source->FStates.Contains(tsOLEDragging) ? Source->FDragSelection
                                                                   : Source->GetSortedCutCopySet(true);
        // Before the target or as last child, nodes moved one by one keep their order. Otherwise
        // each lands right next to the target, so they go in reverse: moving C, B, A after T gives
        // T, A, B, C.
        if (Mode != amInsertBefore && Mode != amAddChildLast) std::reverse(nodes.begin(), nodes.end());
        for (PVirtualNode node : nodes)
            if (!HasAsParent(Target, node)) Source->MoveTo(node, Target, Mode, false);
        return true;
    }

    STGMEDIUM medium;
    if (DataObject->GetData(request, medium) != S_OK) return false;
    TScopeGuard release([&] { ReleaseStgMedium(medium); });
    TVTStreamImage image;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        image = ReadTreeDataBlock(*medium.hGlobal);
    } else if (medium.tymed == TYMED_ISTREAM && medium.pstm) {
        std::optional<TBytes> bytes = MediumBytes(medium);
        if (!bytes) return false;
        image = ReadTreeStream(std::move(*bytes), TVTStreamKind::NodeSequence);
    } else {
        return false;
    }
    const TChangeReason reason = Source == this ? crNodeCopied : crNodeAdded;
    for (size_t record : image.TopLevel) {
        PVirtualNode node = AllocateNode();
        // The node is linked before its content is read, so the handlers see it at its place in
        // the tree, and a refused one has to be deleted again.
        InternalConnectNode(node, Target, Mode, this);
        InternalAddFromStream(image, record, node);
        if (!DoNodeCopying(node, Target == FRoot ? nullptr : Target)) {
            // The refused node goes; the next one is placed as this one would
            // have been, never next to it.
            DeleteNode(node);
            continue;
        }
        DoNodeCopied(node);
        StructureChange(node, reason);
        // The next node follows this one, so that they keep their order.
        if (Mode == amInsertAfter || Mode == amAddChildFirst) {
            Target = node;
            Mode = amInsertAfter;
        }
    }
    return true;
}

// The tree refers to its data object weakly, so this stays true as long as anyone, the clipboard
// or a reader, keeps the object alive.
bool TBaseVirtualTree::HoldsClipboardData() const {
    return !FClipboardData.expired();
}

void TBaseVirtualTree::ReleaseClipboardContent() {
    std::shared_ptr<IDataObject> data = FClipboardData.lock();
    FClipboardData.reset();
    // The clipboard is emptied only while it still holds this tree's object, so that content put
    // there by others survives.
    if (data && OleIsCurrentClipboard(data.get()) == S_OK) OleSetClipboard(nullptr);
}

void TBaseVirtualTree::ShutDownDataTransfer() {
    UpdateDropRegistration(false);
    // An owner's manager is the owner's to let go.
    if (auto own = std::dynamic_pointer_cast<TVTDragManager>(FDragManager)) own->Detach();
    // The token goes before the clipboard's content is released, so that TreeFromTransferToken no
    // longer leads to a tree that is shutting down.
    if (FTransferToken != 0) LiveTrees().erase(FTransferToken);
    FTransferToken = 0;
    ReleaseClipboardContent();
    FDragSelection.clear();
}

// ---- Actions -----------------------------------------------------------------------------

bool TBaseVirtualTree::ExecuteAction(TBasicAction* Action) {
    if (TCustomControl::ExecuteAction(Action)) return true;
    if (dynamic_cast<TEditSelectAll*>(Action)) {
        SelectAll(false);
    } else if (dynamic_cast<TEditCopy*>(Action)) {
        CopyToClipboard();
    } else if (dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditPaste*>(Action) ||
               dynamic_cast<TEditDelete*>(Action)) {
        // On a read-only tree these actions count as handled though nothing happens, so they
        // aren't passed on to another control.
        if (ReadOnly()) return true;
        if (dynamic_cast<TEditCut*>(Action))
            CutToClipboard();
        else if (dynamic_cast<TEditPaste*>(Action))
            PasteFromClipboard();
        else
            DeleteSelectedNodes();
    } else {
        return false;
    }
    return true;
}

bool TBaseVirtualTree::UpdateAction(TBasicAction* Action) {
    auto* action = dynamic_cast<TCustomAction*>(Action);
    // A tree without the focus leaves the action's state to the inherited method.
    if (!action || !Focused()) return TCustomControl::UpdateAction(Action);
    const bool del = dynamic_cast<TEditDelete*>(Action);
    if (del || dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditCopy*>(Action)) {
        // Deleting needs only a selection, while cut and copy also need a format to offer: with
        // nodes selected and FClipboardFormats empty, delete is enabled and the other two are not.
        action->SetEnabled(FSelectionCount > 0 && (del || FClipboardFormats->Count() > 0));
    } else if (dynamic_cast<TEditPaste*>(Action)) {
        action->SetEnabled(true);
    } else if (dynamic_cast<TEditSelectAll*>(Action)) {
        action->SetEnabled(FOptions->SelectionOptions().Contains(toMultiSelect) && FVisibleCount > 0);
    } else {
        return TCustomControl::UpdateAction(Action);
    }
    return true;
}

// ---- Drag selection ----------------------------------------------------------------------

void TBaseVirtualTree::DropFromDragSelection(PVirtualNode Node) {
    if (FDragSelection.empty()) return;
    FDragSelection.erase(std::remove(FDragSelection.begin(), FDragSelection.end(), Node),
                         FDragSelection.end());
}
