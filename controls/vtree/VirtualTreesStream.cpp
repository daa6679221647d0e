// The tree stream: the checked reader of streams and node sequences, the
// writer of node records, loading a whole tree apart from the one it
// replaces, and moving nodes into another tree through node records.
#include "controls/vtree/VirtualTreesStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "controls/vtree/VirtualTreesStore_p.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/ScopeGuard.h"

using VTPrivate::CheckNormalForm;
using VTPrivate::MaxNodeHeight;

namespace {

// Six 16-bit units. SaveToStream puts the stream version in place of unit 3, and ReadTreeStream
// compares units 0, 1, 2 and 5, so a differing unit 4 is accepted.
constexpr uint16_t Magic[6] = {0x2045, 0x0056, 0x0054, 0, 0x0020, 0x2046};
// A chunk starts with a 32-bit type and a 32-bit size; the size leaves out these eight bytes.
constexpr size_t ChunkHeaderSize = 8;
// Child count and height take 4 bytes each, then states, alignment, check state and check type one
// byte each: 4 + 4 + 4 = 12.
constexpr size_t BaseFieldsV1 = 12;
// The states take two bytes here, so the named fields end at byte 13; the writer leaves the last
// four bytes zero and the reader steps over them.
constexpr size_t BaseFieldsV2 = 17;
// The writer leaves out the states that belong to a running tree only.
constexpr uint16_t WrittenStatesMask = 0xDDE9;
// A version-1 state byte: its high bit stands for a selected node.
constexpr uint16_t V1SelectedBit = 0x80;

// Put together byte by byte, low byte first, so the result depends neither on the machine's byte
// order nor on the alignment of P.
uint16_t U16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}
uint32_t U32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
int32_t I32(const uint8_t* P) {
    return int32_t(U32(P));
}

void PutU16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
void PutU32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}
void WriteU32(TStream& Stream, uint32_t V) {
    uint8_t b[4];
    PutU32(b, V);
    Stream.WriteBuffer(b, 4);
}
void WriteChunkHeader(TStream& Stream, int32_t Type, int32_t Size) {
    uint8_t b[ChunkHeaderSize];
    PutU32(b, uint32_t(Type));
    PutU32(b + 4, uint32_t(Size));
    Stream.WriteBuffer(b, ChunkHeaderSize);
}

[[noreturn]] void MissingAnchor() {
    RaiseTreeError(SCorruptStream1, ecCorruptStream1);
}
[[noreturn]] void BadNodeEnd() {
    RaiseTreeError(SCorruptStream2, ecCorruptStream2);
}

// Reads the records of a stream into an image; every size is checked against
// what is left of the input and of the chunk that holds it.
class TStreamParser {
public:
    // Keeps a raw pointer into Image.Data, so the image's bytes may not be replaced or resized
    // while the parser is in use.
    explicit TStreamParser(TVTStreamImage& Image) : FImage(Image), FData(Image.Data.data()) {}

    // The record at Pos, which must end by End; returns where it ends.
    size_t Record(size_t Pos, size_t End, uint32_t Level) {
        // Record and Base call each other once per level of nesting, so this limit also bounds the
        // stack that a deeply nested input can use.
        if (Level > MaxStreamNodeLevels) BadNodeEnd();
        // Pos never passes End, so the unsigned difference cannot wrap; with eight bytes known to
        // be there, the subtraction in the size check below cannot wrap either.
        if (End - Pos < ChunkHeaderSize) MissingAnchor();
        int32_t type = I32(FData + Pos), size = I32(FData + Pos + 4);
        if (type != AnchorChunk || size < 0 || size_t(size) > End - Pos - ChunkHeaderSize) MissingAnchor();
        const size_t anchorEnd = Pos + ChunkHeaderSize + size_t(size);
        // The node is kept as an index, not a reference: nested records append to Nodes and may
        // move its storage. It is appended before its children, which gives the parent-first order
        // that BuildFromImage relies on.
        const size_t index = FImage.Nodes.size();
        FImage.Nodes.emplace_back();
        // Each chunk is checked to end within the anchor, so the loop stops exactly at anchorEnd.
        // An anchor of size 0 is accepted and yields a node without base data.
        for (size_t at = Pos + ChunkHeaderSize; at < anchorEnd;) {
            if (anchorEnd - at < ChunkHeaderSize) BadNodeEnd();
            int32_t chunkType = I32(FData + at), chunkSize = I32(FData + at + 4);
            if (chunkSize < 0 || size_t(chunkSize) > anchorEnd - at - ChunkHeaderSize) BadNodeEnd();
            const size_t body = at + ChunkHeaderSize, bodyEnd = body + size_t(chunkSize);
            // Base descends into the child records; other chunks are just noted by offset and
            // size, and their content is looked at when the node is built.
            if (chunkType == BaseChunk)
                Base(index, body, bodyEnd, Level);
            else
                FImage.Nodes[index].Chunks.push_back({chunkType, body, size_t(chunkSize)});
            at = bodyEnd;
        }
        return anchorEnd;
    }

private:
    void Base(size_t Index, size_t Body, size_t BodyEnd, uint32_t Level) {
        // HasBase is stored before the children are read, so a second base chunk in the same
        // record is refused here rather than replacing the first.
        if (FImage.Nodes[Index].HasBase) BadNodeEnd();
        const bool v1 = FImage.Version == 1;
        const size_t fields = v1 ? BaseFieldsV1 : BaseFieldsV2;
        if (BodyEnd - Body < fields) BadNodeEnd();
        const uint8_t* p = FData + Body;
        TVTStreamNode node;
        node.HasBase = true;
        node.ChildCount = U32(p);
        uint32_t height = U32(p + 4);
        uint16_t states;
        if (v1) {
            states = p[8];
            states |= (states & V1SelectedBit) ? uint16_t(1u << vsSelected) : uint16_t(1u << vsVisible);
            node.Align = p[9];
            node.CheckState = p[10];
            node.CheckType = p[11];
        } else {
            states = U16(p + 8);
            node.Align = p[10];
            node.CheckState = p[11];
            node.CheckType = p[12];
        }
        // The height is 32 bits wide in the stream but 16 in the node, so it is capped before the
        // cast could cut off its upper bits.
        node.NodeHeight = uint16_t(std::min(height, MaxNodeHeight));
        node.States = TVirtualNodeStates::FromBits(states) * PersistentNodeStates;
        // The flags follow the child count, not the stored states, so a node cannot claim children
        // that have no records, nor be expanded without any.
        if (node.ChildCount > 0)
            node.States.Include(vsHasChildren);
        else
            node.States.Exclude(vsHasChildren).Exclude(vsExpanded);
        // The byte comes from the input and may lie outside the enumeration, so it is checked
        // before it is cast to TCheckState.
        node.CheckState = node.CheckState > csMixedPressed
                              ? uint8_t(csUncheckedNormal)
                              : uint8_t(CheckNormalForm(TCheckState(node.CheckState)));
        if (node.CheckType > ctButton) node.CheckType = ctNone;
        // Every child record takes at least its anchor's header.
        if (node.ChildCount > (BodyEnd - Body - fields) / ChunkHeaderSize) BadNodeEnd();
        // Chunks that stood before the base chunk were already noted in the old entry; they are
        // carried over before that entry is overwritten.
        node.Chunks = std::move(FImage.Nodes[Index].Chunks);
        FImage.Nodes[Index] = std::move(node);
        // The child records lie inside the base chunk, right behind its fixed fields. Each call
        // returns where the next record starts.
        size_t child = Body + fields;
        for (uint32_t i = 0, count = FImage.Nodes[Index].ChildCount; i < count; ++i)
            child = Record(child, BodyEnd, Level + 1);
        // The children must fill the body to its last byte; bytes left over mean that the count
        // and the records disagree.
        if (child != BodyEnd) BadNodeEnd();
    }

    TVTStreamImage& FImage;
    const uint8_t* FData;
};

} // namespace

// Parses the whole input into an image without touching a tree, so a corrupt stream raises an
// error before anything has changed. A file has a header to check; a node sequence is bare records
// up to the end of the bytes.
TVTStreamImage ReadTreeStream(TVTBytes Bytes, TVTStreamKind Kind) {
    TVTStreamImage image;
    image.Data = std::move(Bytes);
    const uint8_t* data = image.Data.data();
    const size_t size = image.Data.size();
    size_t pos = 0;
    // A node sequence stores no count, so this limit is never reached and the end of the data
    // stops the loop.
    uint64_t count = UINT64_MAX;
    if (Kind == TVTStreamKind::File) {
        if (size < VTTreeStreamHeaderSize) RaiseTreeError(SStreamTooSmall, ecStreamTooSmall);
        for (int unit : {0, 1, 2, 5})
            if (U16(data + 2 * unit) != Magic[unit]) RaiseTreeError(SWrongStreamFormat, ecWrongStreamFormat);
        image.Version = U16(data + 6);
        if (image.Version < 1 || image.Version > VTTreeStreamVersion)
            RaiseTreeError(SWrongStreamVersion, ecWrongStreamVersion);
        pos = VTTreeStreamHeaderSize;
        // From version 2 on, a 32-bit count of top-level records follows the header, so the tree
        // may be followed by other data. In version 1 the records run on to the end of the stream.
        if (image.Version >= 2) {
            if (size - pos < 4) RaiseTreeError(SStreamTooSmall, ecStreamTooSmall);
            count = U32(data + pos);
            pos += 4;
        } else {
            count = INT32_MAX;
        }
    }
    TStreamParser parser(image);
    // If the bytes end between two records before the count is used up, the image simply holds
    // fewer nodes: a count of 5 with three records gives three. A record cut short raises an
    // error.
    while (pos < size && count > 0) {
        --count;
        // The index the next record will get. If the first record has two children, it takes
        // indices 0 to 2, and the second top-level entry is 3.
        image.TopLevel.push_back(image.Nodes.size());
        pos = parser.Record(pos, size, 1);
    }
    image.Consumed = pos;
    return image;
}

// ---- Memory streams ----------------------------------------------------------------------

int64_t TVTMemoryStream::Read(void* Buffer, int64_t Count) {
    // Seek may leave the position beyond the end, which makes the difference negative; the inner
    // maximum turns that into a read of 0 bytes. A negative Count reads nothing as well.
    int64_t n = std::clamp<int64_t>(Count, 0, std::max<int64_t>(0, int64_t(FBytes.size()) - FPosition));
    if (n > 0) std::memcpy(Buffer, FBytes.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

// Overwrites in place and grows the buffer only past its end. The patching of sizes and counts
// depends on this: a write in the middle leaves what follows as it was.
int64_t TVTMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    if (FPosition + Count > int64_t(FBytes.size())) {
        // Grows by half again at least, so that many small writes stay linear.
        size_t wanted = size_t(FPosition + Count);
        // With a capacity of 100, a need for 101 bytes reserves 150, while a need for 400 reserves
        // just 400.
        if (wanted > FBytes.capacity()) FBytes.reserve(std::max(wanted, FBytes.capacity() * 3 / 2));
        FBytes.resize(wanted);
    }
    std::memcpy(FBytes.data() + FPosition, Buffer, size_t(Count));
    FPosition += Count;
    return Count;
}

// An unknown origin or a target before the start leaves the position alone; a target past the end
// is allowed. The result is the position in force, whether it moved or not.
int64_t TVTMemoryStream::Seek(int64_t Offset, int Origin) {
    int64_t base = Origin == soBeginning ? 0
                   : Origin == soCurrent ? FPosition
                   : Origin == soEnd     ? int64_t(FBytes.size())
                                         : -1;
    if (base >= 0 && base + Offset >= 0) FPosition = base + Offset;
    return FPosition;
}

// Shrinking pulls the position back to the new end. WriteChunks uses this to take off a user chunk
// that stayed empty.
void TVTMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) return;
    FBytes.resize(size_t(NewSize));
    FPosition = std::min(FPosition, NewSize);
}

// Hands over the buffer without copying it and leaves an empty stream at position 0, ready for use
// again.
TVTBytes TVTMemoryStream::TakeBytes() {
    FPosition = 0;
    return std::exchange(FBytes, {});
}

// Bounded by FSize, so a handler that asks for more than its chunk holds gets a short read and
// never sees the next chunk.
int64_t TOLEMemoryStream::Read(void* Buffer, int64_t Count) {
    int64_t n = std::clamp<int64_t>(Count, 0, std::max<int64_t>(0, FSize - FPosition));
    if (n > 0) std::memcpy(Buffer, FMemory + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TOLEMemoryStream::Write(const void*, int64_t) {
    throw EStreamError(SCantWriteResourceStreamError);
}

int64_t TOLEMemoryStream::Seek(int64_t Offset, int Origin) {
    int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Origin == soEnd ? FSize : -1;
    if (base >= 0 && base + Offset >= 0) FPosition = base + Offset;
    return FPosition;
}

void TOLEMemoryStream::SetSize(int64_t) {
    throw EStreamError(SCantWriteResourceStreamError);
}

// ---- Writing -----------------------------------------------------------------------------

void TBaseVirtualTree::SaveToStream(TStream& Stream, PVirtualNode Node) {
    // Writes the header, the count of top-level records and the records. A null Node or the root
    // stands for the whole tree, and the root itself gets no record. The count is patched
    // afterwards, so the stream must allow going back.
    uint8_t header[VTTreeStreamHeaderSize];
    for (int unit = 0; unit < 6; ++unit)
        PutU16(header + 2 * unit, unit == 3 ? VTTreeStreamVersion : Magic[unit]);
    Stream.WriteBuffer(header, sizeof(header));
    if (Node && Node != FRoot) {
        WriteU32(Stream, 1);
        WriteNode(Stream, Node);
        return;
    }
    // The count is what was written, whatever initialising on the way did.
    const int64_t countPos = Stream.Position();
    WriteU32(Stream, 0);
    uint32_t written = 0;
    for (PVirtualNode run = FRoot->FirstChild; run; run = run->NextSibling, ++written)
        WriteNode(Stream, run);
    // The count already in the stream is 0 and the position is at the end, so there is nothing to
    // patch.
    if (written == 0) return;
    const int64_t end = Stream.Position();
    Stream.SetPosition(countPos);
    WriteU32(Stream, written);
    Stream.SetPosition(end);
}

void TBaseVirtualTree::WriteNode(TStream& Stream, PVirtualNode Node) {
    // Done before the record is started, because initialising may change the states and children
    // that WriteChunks is about to write.
    if (FOptions->MiscOptions().Contains(toInitOnSave)) {
        EnsureInitialized(Node);
        if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    }
    // The anchor goes out with size 0 and is patched once its content is known. A leaf without
    // user data has a base chunk of 8 + 17 = 25 bytes, so its anchor says 25 and the record takes
    // 33 bytes.
    const int64_t start = Stream.Position();
    WriteChunkHeader(Stream, AnchorChunk, 0);
    WriteChunks(Stream, Node);
    PatchChunkSize(Stream, start, Stream.Position());
}

void TBaseVirtualTree::WriteChunks(TStream& Stream, PVirtualNode Node) {
    const int64_t basePos = Stream.Position();
    // Header and fields go out in one write, so offsets here are eight more than in the reader:
    // the height is at 12, the states at 16. The chunk size at 4 and the child count at 8 stay
    // zero until they are patched.
    uint8_t base[ChunkHeaderSize + BaseFieldsV2] = {};
    PutU32(base, uint32_t(BaseChunk));
    PutU32(base + 12, Node->NodeHeight);
    PutU16(base + 16, uint16_t(Node->States.ToBits() & WrittenStatesMask));
    base[18] = Node->Align;
    base[19] = Node->CheckState;
    base[20] = Node->CheckType;
    Stream.WriteBuffer(base, sizeof(base));
    // Children go out only for an initialised node, and the count says how
    // many went out, so a reader always finds as many records as it is told.
    uint32_t children = 0;
    if (Node->States.Contains(vsInitDone))
        for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling, ++children)
            WriteNode(Stream, child);
    // Taken after the children, as their records belong to the base chunk and count in its size.
    const int64_t baseEnd = Stream.Position();
    if (children > 0) {
        Stream.SetPosition(basePos + int64_t(ChunkHeaderSize));
        WriteU32(Stream, children);
    }
    PatchChunkSize(Stream, basePos, baseEnd);

    // The header is written before it is known whether the owner has anything to save. If the
    // position has not moved past it, the header is taken off again, so a node without user data
    // carries no user chunk. The cut is made at the end of the stream, which is where the writer
    // has to stand.
    const int64_t userPos = Stream.Position();
    WriteChunkHeader(Stream, UserChunk, 0);
    DoSaveUserData(Node, Stream);
    if (Stream.Position() == userPos + int64_t(ChunkHeaderSize)) {
        Stream.SetPosition(userPos);
        Stream.SetSize(Stream.Size() - int64_t(ChunkHeaderSize));
    } else {
        PatchChunkSize(Stream, userPos, Stream.Position());
    }
}

// StartPos is the chunk's header, whose size field lies 4 bytes in. For a chunk from 100 to 133 it
// writes 33 - 8 = 25. The position ends at EndPos, so writing goes on behind the chunk.
void TBaseVirtualTree::PatchChunkSize(TStream& Stream, int64_t StartPos, int64_t EndPos) {
    Stream.SetPosition(StartPos + 4);
    WriteU32(Stream, uint32_t(EndPos - StartPos - int64_t(ChunkHeaderSize)));
    Stream.SetPosition(EndPos);
}

// The owner never gets to see the internal root; it is passed as null.
void TBaseVirtualTree::DoSaveUserData(PVirtualNode Node, TStream& Stream) {
    if (OnSaveNode) OnSaveNode(this, Node == FRoot ? nullptr : Node, Stream);
}

// ---- Reading -----------------------------------------------------------------------------

void TBaseVirtualTree::DoLoadUserData(PVirtualNode Node, TStream& Stream) {
    if (OnLoadNode) OnLoadNode(this, Node == FRoot ? nullptr : Node, Stream);
}

// False means the chunk type is not known here. An empty user chunk counts as handled without
// calling the owner. BuildFromImage passes a stream that starts at the chunk, so a position above
// 0 shows that the owner read something.
bool TBaseVirtualTree::ReadChunk(TStream& Stream, int, PVirtualNode Node, int ChunkType, int ChunkSize) {
    if (ChunkType != UserChunk) return false;
    if (ChunkSize <= 0) return true;
    DoLoadUserData(Node, Stream);
    return Stream.Position() > 0;
}

// The anchor's size covers the node's children and user data too, so one seek passes the whole
// subtree.
void TBaseVirtualTree::SkipStreamNode(TStream& Stream) {
    uint8_t header[ChunkHeaderSize];
    Stream.ReadBuffer(header, sizeof(header));
    int32_t size = I32(header + 4);
    if (I32(header) != AnchorChunk || size < 0 || size > Stream.Size() - Stream.Position()) MissingAnchor();
    Stream.Seek(size, soCurrent);
}

void TBaseVirtualTree::LoadFromFile(const AnsiString& FileName) {
    std::ifstream file(SystemFileName(FileName), std::ios::binary);
    if (!file) throw EStreamError("Cannot open file \"" + FileName + "\"");
    // The file is read whole before the tree is touched, so a failure to open or read it leaves
    // the nodes as they were.
    TVTBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw EReadError("Stream read error");
    TVTMemoryStream stream(std::move(bytes));
    LoadFromStream(stream);
}

void TBaseVirtualTree::LoadFromStream(TStream& Stream) {
    if (ReadOnly()) return;
    const int64_t start = Stream.Position();
    TVTBytes bytes(size_t(std::max<int64_t>(0, Stream.Size() - start)));
    // Read may deliver less than was asked for; the buffer is cut to what came, so the parser does
    // not take unfilled bytes for data.
    bytes.resize(size_t(std::max<int64_t>(0, Stream.Read(bytes.data(), int64_t(bytes.size())))));
    // Parsed before BeginUpdate, so a corrupt stream raises its error while the old nodes are
    // still in place.
    TVTStreamImage image = ReadTreeStream(std::move(bytes), TVTStreamKind::File);
    // All the remaining bytes were read, but the tree may end sooner; the stream is set right
    // behind it for whatever the caller stored next.
    Stream.SetPosition(start + int64_t(image.Consumed));
    {
        BeginUpdate();
        TScopeGuard end([&] { EndUpdate(); });
        ReplaceFromImage(image);
    }
    DoNodeCopied(nullptr);
}

// What has to change hands together when the tree's nodes are exchanged. The store frees itself,
// but Root is a plain allocation that must be freed by hand.
struct TBaseVirtualTree::TNodeSet {
    PVirtualNode Root = nullptr;
    std::unique_ptr<VTPrivate::TNodeStore> Store;
    uint32_t VisibleCount = 0;
};

// A second call with the same set undoes the first, which is how the loading code goes back to the
// old nodes.
void TBaseVirtualTree::SwapNodeSet(TNodeSet& Other) {
    std::swap(FRoot, Other.Root);
    std::swap(FNodeStore, Other.Store);
    std::swap(FVisibleCount, Other.VisibleCount);
}

void TBaseVirtualTree::DiscardNodeSet(TNodeSet& Staged, const TNodeArray& Completed) {
    // The owner frees what it loaded into the nodes it was given; the nodes
    // it never saw go with their blocks.
    SwapNodeSet(Staged);
    // Each node is freed through errors.Run, so one failing handler does not keep the others from
    // being called. Nothing is raised from here, as this also runs from a scope guard while
    // another exception is on its way.
    TFirstError errors;
    if (HandlesFreeNode())
        for (PVirtualNode node : Completed)
            if (node->States.Contains(vsInitDone) || node->States.Contains(vsDataNeedsFree))
                errors.Run([&] { DoFreeNode(node); });
    // The tree gets its own nodes back before the staged root and blocks are released; otherwise
    // FRoot and FNodeStore would go with them.
    SwapNodeSet(Staged);
    std::free(Staged.Root);
    Staged.Root = nullptr;
    Staged.Store.reset();
}

// Builds the new nodes aside, clears the old ones, then hangs the new ones under the existing
// root. If building fails, the old nodes are put back and the error goes on to the caller.
void TBaseVirtualTree::ReplaceFromImage(const TVTStreamImage& Image) {
    InterruptValidation();
    InvalidateCache();
    // The new nodes are built under a root and in a store of their own, while
    // the owner's handlers see them as the tree's: the old nodes stay aside.
    TNodeSet staged;
    staged.Store = std::make_unique<VTPrivate::TNodeStore>();
    SwapNodeSet(staged);
    TNodeArray completed;
    bool built = false;
    {
        // Runs when a handler or an allocation fails: the first swap gives the tree its old nodes
        // and puts the half-built ones into staged, where they are discarded.
        TScopeGuard unstage([&] {
            if (built) return;
            SwapNodeSet(staged);
            DiscardNodeSet(staged, completed);
        });
        FRoot = nullptr;
        InitRootNode(0);
        for (size_t record : Image.TopLevel) {
            PVirtualNode node = AllocateNode();
            InternalConnectNode(node, FRoot, amAddChildLast, this);
            // The selection is taken over once the nodes are the tree's.
            AddFromImage(Image, record, node, &completed, false);
        }
        // The old nodes are the tree's again, so that Clear below works on them; staged now holds
        // the finished new ones. Setting built disarms the guard.
        SwapNodeSet(staged);
        built = true;
    }

    TFirstError errors;
    // An error from a handler is held back until the tree is whole again; raised here, it would
    // skip the takeover and lose the staged root.
    errors.Run([&] { Clear(); });
    if (FRoot->FirstChild) {
        // The old nodes could not go: the tree keeps them.
        DiscardNodeSet(staged, completed);
        errors.RaiseIfAny();
        return;
    }
    // The old store is destroyed by this assignment, so it may happen only after Clear has removed
    // the old nodes.
    FNodeStore = std::move(staged.Store);
    PVirtualNode from = staged.Root;
    // Just the top-level nodes refer to the staged root; deeper nodes keep their parents, as the
    // nodes themselves do not move.
    for (PVirtualNode child = from->FirstChild; child; child = child->NextSibling)
        child->Parent = FRoot;
    if (from->FirstChild) FRoot->States.Include(vsHasChildren);
    FRoot->FirstChild = from->FirstChild;
    FRoot->LastChild = from->LastChild;
    FRoot->ChildCount = from->ChildCount;
    FRoot->TotalCount = from->TotalCount;
    FRoot->TotalHeight = from->TotalHeight;
    FVisibleCount = staged.VisibleCount;
    // The children have been handed over, so the bare root is all that is left to free. TNodeSet
    // does not free Root itself, so the stale pointer in staged does no harm.
    std::free(from);
    InvalidateCache();
    TakeOverLoadedSelection(FRoot);
    errors.RaiseIfAny();
}

size_t TBaseVirtualTree::BuildFromImage(const TVTStreamImage& Image, size_t Record, PVirtualNode Node,
                                        TNodeArray* Completed) {
    // Records are used up parent first, and the result is the index behind the subtree. For a node
    // at 4 with two leaves, the children take 5 and 6 and the call returns 7.
    const TVTStreamNode& record = Image.Nodes[Record++];
    // Without base data the node keeps the values it got when it was allocated, and it has no
    // children to build.
    if (record.HasBase) {
        Node->States = record.States;
        Node->NodeHeight = record.NodeHeight;
        // Just the node's own height for now; AddFromImage works out the totals once the subtree
        // is linked.
        Node->TotalHeight = record.NodeHeight;
        Node->Align = record.Align;
        Node->CheckState = record.CheckState;
        Node->CheckType = record.CheckType;
        for (uint32_t i = 0; i < record.ChildCount; ++i) {
            PVirtualNode child = AllocateNode();
            child->Parent = Node;
            child->PrevSibling = Node->LastChild;
            child->Index = Node->LastChild ? Node->LastChild->Index + 1 : 0;
            if (Node->LastChild)
                Node->LastChild->NextSibling = child;
            else
                Node->FirstChild = child;
            Node->LastChild = child;
            // Counted as it is linked, so that a failing handler leaves the
            // list and the count in step.
            ++Node->ChildCount;
            Record = BuildFromImage(Image, Record, child, Completed);
        }
    }
    // Chunks are read after the children are built, so the owner's load handler finds the node
    // with its whole subtree in place.
    for (const TVTStreamChunk& chunk : record.Chunks) {
        TOLEMemoryStream body(Image.Data.data() + chunk.Offset, chunk.Size);
        ReadChunk(body, Image.Version, Node, chunk.Type, int(chunk.Size));
    }
    // Reached only if the chunks were read without an error. Children enter the list before their
    // parent, and DiscardNodeSet frees nodes in that order.
    if (Completed) Completed->push_back(Node);
    return Record;
}

size_t TBaseVirtualTree::AddFromImage(const TVTStreamImage& Image, size_t Record, PVirtualNode Node,
                                      TNodeArray* Completed, bool TakeSelection) {
    // Node must already be connected to its parent. The values below are taken first because
    // building overwrites the node's states and height, and the adjustments need what the tree had
    // counted before.
    PVirtualNode parent = Node->Parent;
    const bool wasFullyVisible = IsFullyVisible(Node);
    const bool wasCounted = parent->States.Contains(vsExpanded) && Node->States.Contains(vsVisible);
    const int64_t oldHeight = Node->TotalHeight;
    size_t next;
    {
        // The tree around the node learns what it became, also when a handler
        // failed half way: what was linked by then counts.
        TScopeGuard settle([&] {
            FixupTotalCount(Node);
            FixupTotalHeight(Node);
            // The node itself was counted when it was connected, hence the - 1: a node that gained
            // two children has a total of 3 and adds 2 to its ancestors.
            AdjustTotalCount(parent, int64_t(Node->TotalCount) - 1, true);
            const bool counted = parent->States.Contains(vsExpanded) && Node->States.Contains(vsVisible);
            // Passes on the difference between what the node adds now and what it added before. A
            // visible node that grows from 18 to 54 adds 36; one that turns out hidden takes its
            // 18 away.
            AdjustTotalHeight(
                parent, (counted ? int64_t(Node->TotalHeight) : 0) - (wasCounted ? oldHeight : 0), true);
            // The node's old share is taken off first, then the node and its visible descendants
            // are counted afresh, as loading may have changed its visibility and expansion.
            if (wasFullyVisible) --FVisibleCount;
            if (IsFullyVisible(Node)) FVisibleCount += 1 + CountVisibleChildren(Node);
            PVirtualNode stop = NextAfterSubtree(Node);
            // Walks the new subtree without initialising nodes. The hidden-children flag depends
            // on the children, so it is worked out once they are all linked.
            for (PVirtualNode run = Node; run && run != stop; run = GetNextNoInit(run))
                if (run->FirstChild) DetermineHiddenChildrenFlag(run);
            if (parent != FRoot) DetermineHiddenChildrenFlag(parent);
            ClearTempCache();
        });
        next = BuildFromImage(Image, Record, Node, Completed);
    }
    // Comes after the guard has settled the counts, and is not reached if building failed.
    if (TakeSelection) TakeOverLoadedSelection(Node);
    return next;
}

size_t TBaseVirtualTree::InternalAddFromStream(const TVTStreamImage& Image, size_t Record,
                                               PVirtualNode Node) {
    return AddFromImage(Image, Record, Node, nullptr, true);
}

// Loaded nodes bring the selected flag from the stream but are not in the selection list. The
// flags are cleared and the nodes entered together, so flag and list agree. Without
// multi-selection the flags are just dropped.
void TBaseVirtualTree::TakeOverLoadedSelection(PVirtualNode Node) {
    const bool multi = FOptions->SelectionOptions().Contains(toMultiSelect);
    TNodeArray selected;
    PVirtualNode stop = Node == FRoot ? nullptr : NextAfterSubtree(Node);
    for (PVirtualNode run = Node == FRoot ? FRoot->FirstChild : Node; run && run != stop;
         run = GetNextNoInit(run)) {
        if (!run->States.Contains(vsSelected)) continue;
        int index;
        // A node that is already in the list keeps its flag and is not entered twice.
        if (multi && FindNodeInSelection(run, index, -1, -1)) continue;
        // Entered afresh below: a node that carries the flag is never entered.
        run->States.Exclude(vsSelected);
        if (multi) selected.push_back(run);
    }
    if (!selected.empty()) InternalAddToSelection(selected, int(selected.size()), true);
}

// ---- Moving into another tree ------------------------------------------------------------

void TBaseVirtualTree::MoveToTree(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode,
                                  bool ChildrenOnly, TBaseVirtualTree* TargetTree) {
    // The root has no siblings, so inserting before or after it turns into adding as its first or
    // last child.
    if (Target == TargetTree->FRoot) {
        if (Mode == amInsertBefore)
            Mode = amAddChildFirst;
        else if (Mode == amInsertAfter)
            Mode = amAddChildLast;
    }
    // The target is a node of the other tree: its own owner initialises it.
    if (Target != TargetTree->FRoot) {
        if (!Target->States.Contains(vsInitDone))
            TargetTree->InitNode(Target);
        else if (Target->States.Contains(vsHasChildren) && Target->ChildCount == 0)
            TargetTree->InitChildren(Target);
    }
    // The source tree may refuse the move; then no node is written, built or deleted.
    const bool doMove = DoNodeMoving(Source, Target == TargetTree->FRoot ? nullptr : Target);
    PVirtualNode moved = nullptr;
    if (doMove) {
        TVTMemoryStream stream;
        if (ChildrenOnly) {
            for (PVirtualNode child = Source->FirstChild; child; child = child->NextSibling)
                WriteNode(stream, child);
        } else {
            WriteNode(stream, Source);
        }
        // Going through the same checked reader means that nesting beyond the limit raises an
        // error here, before either tree has been changed.
        TVTStreamImage image = ReadTreeStream(stream.TakeBytes(), TVTStreamKind::NodeSequence);
        {
            TargetTree->BeginUpdate();
            TScopeGuard end([&] { TargetTree->EndUpdate(); });
            TargetTree->InterruptValidation();
            // Modes that put each node at the same place take the records from
            // the last, so that the nodes keep their order.
            std::vector<size_t> records = image.TopLevel;
            // Moving A, B, C as first children adds C, then B, then A, each in front of the last,
            // which leaves A, B, C.
            if (Mode == amAddChildFirst || Mode == amInsertAfter)
                std::reverse(records.begin(), records.end());
            for (size_t record : records) {
                PVirtualNode node = TargetTree->AllocateNode();
                // Must come before the records are added, since AddFromImage takes the parent from
                // the node.
                InternalConnectNode(node, Target, Mode, TargetTree);
                TargetTree->InternalAddFromStream(image, record, node);
                moved = node;
                // The node is the other tree's: its owner is told, as it
                // alone knows the node's data.
                TargetTree->DoNodeMoved(node);
            }
        }
        // Only what arrived completely leaves this tree.
        BeginUpdate();
        // The deletion runs in an update of its own, which the guard ends even if a handler fails
        // while the nodes are freed.
        TScopeGuard end([&] { EndUpdate(); });
        if (ChildrenOnly)
            DeleteChildren(Source, true);
        else
            DeleteNode(Source);
    }
    InvalidateCache();
    TargetTree->InvalidateCache();
    if (doMove) {
        // Repainting is left to the outer EndUpdate if a caller still holds an update open; the
        // two trees are checked separately, as each has its own count.
        if (FUpdateCount == 0) {
            ValidateCache();
            UpdateScrollBars(true);
            InvalidateView();
        }
        if (TargetTree->FUpdateCount == 0) {
            TargetTree->ValidateCache();
            TargetTree->UpdateScrollBars(true);
            TargetTree->InvalidateView();
            TargetTree->FView->UpdateWindow();
        }
        // With ChildrenOnly several nodes may have arrived, so null is passed rather than one of
        // them.
        TargetTree->StructureChange(ChildrenOnly ? nullptr : moved, crNodeMoved);
    }
    StructureChange(nullptr, crNodeMoved);
}
