// The clipboard through the layer: formats registered by name, blocks and
// text on the in-memory clipboard, data objects rendered on demand and
// withdrawn with their owner, and the checked readers of blocks.
#include <gtest/gtest.h>

#include "platform/gui/Clipbrd.h"
#include "platform/testing/MemoryClipboard.h"

namespace {
// A data object that renders its text only when asked, counting the
// renderings, and tells when it is released.
class TLazyText : public IDataObject {
public:
    // The counter belongs to the caller and must outlive the object, which adds to it in its
    // destructor. A test that does not follow the release passes nothing.
    explicit TLazyText(int* Released = nullptr) : FReleased(Released) {}
    ~TLazyText() override {
        if (FReleased) ++*FReleased;
    }
    int Renders = 0;

    HRESULT GetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium) override {
        // Asking the query first means that a refused request neither touches the medium nor
        // counts as a rendering.
        if (HRESULT r = QueryGetData(FormatEtcIn); r != S_OK) return r;
        ++Renders;
        // tymed tells the reader which member of the medium is in use, so the two are set
        // together. Each call makes a fresh block.
        Medium.tymed = TYMED_HGLOBAL;
        Medium.hGlobal = std::make_shared<TBytes>(UnicodeTextBlock(u"Привет"));
        return S_OK;
    }
    HRESULT QueryGetData(const FORMATETC& FormatEtc) override {
        // The format is checked before the medium, so a request wrong in both gets the format
        // error. tymed is a set of bits: a caller may allow several media, and one match is
        // enough.
        if (FormatEtc.cfFormat != CF_UNICODETEXT) return DV_E_FORMATETC;
        return FormatEtc.tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
    }
    HRESULT EnumFormatEtc(uint32_t Direction, std::shared_ptr<IEnumFORMATETC>& Enum) override {
        if (Direction != DATADIR_GET) return E_NOTIMPL;
        Enum = std::make_shared<TEnumFormatEtcList>(std::vector<FORMATETC>{MakeFormatEtc(CF_UNICODETEXT)});
        return S_OK;
    }

private:
    int* FReleased;
};

TBytes Bytes(std::initializer_list<int> Values) {
    TBytes bytes;
    for (int v : Values)
        bytes.push_back(uint8_t(v));
    return bytes;
}
} // namespace

TEST(ClipboardFormatTest, NamesGetStableNumbersWhateverTheirCase) {
    const char* names[] = {"Virtual Tree Data", "ZoroZudo Format",        "Rich Text Format",
                           "HTML Format",       "UniformResourceLocator", "Virtual Tree Reference"};
    std::vector<TClipFormat> formats;
    for (const char* name : names) {
        TClipFormat f = RegisterClipboardFormat(name);
        // Registered formats have numbers from 0xC000 up, apart from the predefined ones. Each new
        // number is also compared with the earlier ones, so two names cannot share one.
        EXPECT_GE(f, 0xC000) << name;
        EXPECT_EQ(GetClipboardFormatName(f), name);
        EXPECT_EQ(RegisterClipboardFormat(AnsiUpperCase(name)), f) << "letter case does not matter";
        EXPECT_EQ(std::count(formats.begin(), formats.end(), f), 0) << name;
        formats.push_back(f);
    }
    EXPECT_EQ(RegisterClipboardFormat(""), 0);
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "") << "predefined formats have no registered name";
    EXPECT_EQ(GetClipboardFormatName(0xFFFF), "");
}

TEST(ClipboardTest, TextAndBlocksRoundTripAndTextFormatsStandInForEachOther) {
    // The in-memory clipboard is put in place before the first access, so the test works on it and
    // not on the desktop's clipboard.
    TMemoryClipboard memory;
    TClipboard* clipboard = Clipboard();
    clipboard->SetAsText("Тестируемые"_cp);
    EXPECT_EQ(clipboard->AsText(), "Тестируемые"_cp);
    // Fatal because the next line dereferences the block, which is null for a format the clipboard
    // does not have.
    ASSERT_TRUE(clipboard->HasFormat(CF_UNICODETEXT)) << "plain text stands in for Unicode text";
    EXPECT_EQ(UnicodeTextFromBlock(*clipboard->GetAsHandle(CF_UNICODETEXT)), u"Тестируемые");

    // Only Unicode text written, as a copy with both text options does.
    clipboard->SetBlock(CF_UNICODETEXT, UnicodeTextBlock(u"Группы"));
    EXPECT_TRUE(clipboard->HasFormat(CF_TEXT));
    EXPECT_EQ(clipboard->AsText(), "Группы"_cp);
    // The format actually written comes first, followed by the one derived from it.
    EXPECT_EQ(clipboard->Formats(), (std::vector<TClipFormat>{CF_UNICODETEXT, CF_TEXT}));

    // A batch reaches the clipboard as one content and replaces what was
    // there; a later single write replaces the batch.
    TClipFormat rvf = RegisterClipboardFormat("ZoroZudo Format");
    TClipFormat rtf = RegisterClipboardFormat("Rich Text Format");
    // Earlier writes have counted already, so the batch is measured as a difference: two blocks
    // between Open and Close raise the counter by just one.
    int writes = memory.Writes;
    clipboard->Open();
    clipboard->Clear();
    std::string native = "native document";
    // The block starts with its own length in four bytes, low byte first, so these 15 characters
    // are preceded by 15, 0, 0, 0 and the reader knows where they end.
    clipboard->SetBlock(rvf, MakeSizedBlock(native.data(), native.size()));
    clipboard->SetBlock(rtf, TextBlock("{\\rtf1 x}"));
    EXPECT_TRUE(clipboard->HasFormat(rvf)) << "a batch reads what it wrote";
    clipboard->Close();
    EXPECT_EQ(memory.Writes, writes + 1);
    EXPECT_FALSE(clipboard->HasFormat(CF_TEXT));
    EXPECT_EQ(clipboard->Formats(), (std::vector<TClipFormat>{rvf, rtf}));
    auto payload = ReadSizedBlock(*clipboard->GetAsHandle(rvf));
    ASSERT_TRUE(payload);
    EXPECT_EQ(std::string(payload->begin(), payload->end()), native);
    clipboard->SetAsText("x");
    EXPECT_FALSE(clipboard->HasFormat(rvf));
    clipboard->Clear();
    EXPECT_TRUE(clipboard->Formats().empty());
    EXPECT_EQ(clipboard->GetAsHandle(CF_TEXT), nullptr);
}

TEST(ClipboardTest, BlockReadersCheckEveryLengthAgainstTheBlock) {
    // A block needs four length bytes and at least that many bytes after them. Length 1 before two
    // bytes yields the first and ignores the rest, while length 3 before two is refused. A zero
    // length is valid and gives an empty payload. With 0xFFFFFFFF, adding the four bytes in 32
    // bits would wrap to 3 and seem to fit the block of 5, so the comparison must not overflow.
    struct {
        TBytes Block;
        bool Read;
        TBytes Payload;
    } cases[] = {
        {Bytes({}), false, {}},
        {Bytes({2, 0, 0}), false, {}},
        {Bytes({0, 0, 0, 0}), true, {}},
        {Bytes({2, 0, 0, 0, 'a', 'b'}), true, Bytes({'a', 'b'})},
        {Bytes({1, 0, 0, 0, 'a', 'b'}), true, Bytes({'a'})},
        {Bytes({3, 0, 0, 0, 'a', 'b'}), false, {}},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), false, {}},
    };
    for (const auto& c : cases) {
        auto payload = ReadSizedBlock(c.Block);
        ASSERT_EQ(payload.has_value(), c.Read) << c.Block.size();
        if (payload) {
            EXPECT_EQ(*payload, c.Payload);
        }
    }
    EXPECT_EQ(TextFromBlock(Bytes({'a', 'b'})), "ab") << "no terminating zero";
    EXPECT_EQ(TextFromBlock(Bytes({'a', 0, 'b'})), "a");
    EXPECT_EQ(UnicodeTextFromBlock(Bytes({'a', 0, 'b'})), u"a") << "an odd last byte is no character";
    // Bytes are read in pairs: 'a' with 0 is a character, the zero pair ends the text, and the 'b'
    // after it is not returned.
    EXPECT_EQ(UnicodeTextFromBlock(Bytes({'a', 0, 0, 0, 'b', 0})), u"a");
}

TEST(ClipboardTest, ADataObjectIsRenderedOnDemandAndWithdrawnWithItsOwner) {
    TMemoryClipboard memory;
    int released = 0;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto lazy = std::make_shared<TLazyText>(&released);
    // The shared pointer is moved into the clipboard below, so this plain pointer is valid only
    // while the clipboard keeps the object. It is not used after the owner goes.
    TLazyText* object = lazy.get();
    ASSERT_EQ(OleSetClipboard(std::move(lazy), owner.get()), S_OK);
    EXPECT_EQ(object->Renders, 0) << "nothing is rendered before a reader asks";
    EXPECT_EQ(OleIsCurrentClipboard(object), S_OK);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(Clipboard()->AsText(), "Привет"_cp);
    // Asking for the format did not render anything; only reading the text did, and exactly once.
    EXPECT_EQ(object->Renders, 1);

    owner.reset();
    EXPECT_EQ(released, 1) << "the owner's content is withdrawn and released";
    std::shared_ptr<IDataObject> content;
    // Withdrawn content leaves a clipboard that can still be opened and simply offers no formats.
    ASSERT_EQ(OleGetClipboard(content), S_OK);
    EXPECT_TRUE(OfferedFormats(*content).empty());

    // Replacing the content releases the object before it; a flushed
    // content no longer needs its source nor its owner.
    auto second = std::make_unique<TComponent>(nullptr);
    ASSERT_EQ(OleSetClipboard(std::make_shared<TLazyText>(&released)), S_OK);
    ASSERT_EQ(OleSetClipboard(std::make_shared<TLazyText>(&released), second.get()), S_OK);
    // The first release came with the owner, and the second comes as this new object replaces the
    // one set just before it. Flushing releases the third.
    EXPECT_EQ(released, 2);
    ASSERT_EQ(OleFlushClipboard(), S_OK);
    EXPECT_EQ(released, 3);
    second.reset();
    // The text was rendered into the clipboard by the flush, so it survives both its source and
    // its owner.
    EXPECT_EQ(Clipboard()->AsText(), "Привет"_cp);
}

TEST(ClipboardTest, AClipboardThatCannotBeOpenedFailsEveryAccess) {
    TMemoryClipboard memory;
    Clipboard()->SetAsText("kept");
    memory.Locked = true;
    std::shared_ptr<IDataObject> content;
    EXPECT_EQ(OleGetClipboard(content), CLIPBRD_E_CANT_OPEN);
    EXPECT_EQ(OleSetClipboard(std::make_shared<TLazyText>()), CLIPBRD_E_CANT_OPEN);
    EXPECT_THROW(Clipboard()->AsText(), EClipboardException);
    EXPECT_THROW(Clipboard()->SetAsText("lost"), EClipboardException);
    memory.Locked = false;
    // Neither refused write changed anything: the text from before the lock is still there.
    EXPECT_EQ(Clipboard()->AsText(), "kept");
}

TEST(DataObjectTest, EnumeratorAndQueriesAnswerAsTheInterfaceSays) {
    std::vector<FORMATETC> seven(7, MakeFormatEtc(CF_TEXT));
    TEnumFormatEtcList walk(seven);
    FORMATETC records[10];
    uint32_t fetched = 0;
    // A short batch still succeeds: 10 are asked for, 7 are left, and the count tells how many
    // records are filled. S_FALSE comes once nothing is left.
    EXPECT_EQ(walk.Next(10, records, &fetched), S_OK);
    EXPECT_EQ(fetched, 7u);
    EXPECT_EQ(walk.Next(10, records, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    TEnumFormatEtcList three(std::vector<FORMATETC>(3, MakeFormatEtc(CF_TEXT)));
    EXPECT_EQ(three.Skip(4), S_FALSE) << "too far: the position stays";
    // All three can still be skipped, which shows that the failed skip of 4 did not move the
    // position.
    EXPECT_EQ(three.Skip(3), S_OK);
    // The count may be null here, where a single record is requested.
    EXPECT_EQ(three.Next(1, records, nullptr), S_FALSE);

    TBlockDataObject data;
    data.SetBlock(CF_TEXT, TextBlock("abc"));
    // Each refused query differs from an acceptable one in a single field, so its answer shows
    // which field was checked.
    struct {
        FORMATETC Query;
        HRESULT Answer;
    } queries[] = {
        {MakeFormatEtc(CF_TEXT), S_OK},
        {MakeFormatEtc(CF_TEXT, TYMED_ISTREAM), S_OK},
        {MakeFormatEtc(CF_UNICODETEXT), DV_E_FORMATETC},
        {MakeFormatEtc(CF_TEXT, TYMED_GDI), DV_E_TYMED},
        {{CF_TEXT, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, 2, TYMED_HGLOBAL}, DV_E_LINDEX},
    };
    for (const auto& q : queries)
        EXPECT_EQ(data.QueryGetData(q.Query), q.Answer);
    STGMEDIUM medium;
    // The text was stored as a memory block and is asked for as a stream, so the object converts
    // it on the way out.
    ASSERT_EQ(data.GetData(MakeFormatEtc(CF_TEXT, TYMED_ISTREAM), medium), S_OK);
    ASSERT_EQ(medium.tymed, TYMED_ISTREAM);
    EXPECT_EQ(MediumBytes(medium), TextBlock("abc"));
    // The medium is reused, so its kind is changed along with its content. The final true hands
    // the medium over to the object, and the new two bytes replace "abc" with no terminating zero
    // added.
    medium.hGlobal = GlobalBlock("xy", 2);
    medium.tymed = TYMED_HGLOBAL;
    ASSERT_EQ(data.SetData(MakeFormatEtc(CF_TEXT), medium, true), S_OK);
    EXPECT_EQ(*data.Block(CF_TEXT), Bytes({'x', 'y'}));
}
