// The Qt side of data transfer, headless: this program's data objects on
// Qt's clipboard as MIME types, another program's data read back as
// clipboard formats, and Qt's drag events reaching a registered target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/DropFiles.h"
#include "platform/gui/Forms.h"

namespace {
// Checks the bridge between this program's data objects and clipboard formats and Qt's QMimeData
// and drag events. The clipboard tests put content on one side and read it on the other: a
// TBlockDataObject set through OleSetClipboard comes out as MIME types, and a QMimeData on Qt's
// clipboard comes out through Clipboard(). The last test sends drag events straight to a widget
// and reads what a TRecordingTarget noted. The clipboard is shared by the process, so the fixture
// empties it after a test.
struct QtDataTransferTest : ::testing::Test {
    void SetUp() override {
        Application->Initialize();
        if (!QGuiApplication::clipboard()) GTEST_SKIP() << "no clipboard on this platform";
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
    const TClipFormat Html = RegisterClipboardFormat("HTML Format");
    const TClipFormat Rtf = RegisterClipboardFormat("Rich Text Format");
    const TClipFormat TreeData = RegisterClipboardFormat("Virtual Tree Data");
};

std::string AsString(const TBytes& Bytes) {
    return std::string(Bytes.begin(), Bytes.end());
}

// The HTML format's envelope: a header of byte offsets, then the HTML.
TBytes Envelope(const std::string& Html, long Start, long End) {
    char header[128];
    // Padding the offsets to eight digits keeps the header at 13 + 20 + 18 = 51 bytes, so a caller
    // can measure it with zeros first and then build it again with the real offsets.
    int n = std::snprintf(header, sizeof header, "Version:1.0\r\nStartHTML:%08ld\r\nEndHTML:%08ld\r\n", Start,
                          End);
    std::string block = std::string(header, std::size_t(n)) + Html;
    return TBytes(block.begin(), block.end());
}

// Notes what a drag brings and answers with a chosen effect. A test sets Answer before it sends an
// event and reads the public fields afterwards; FData ties a drop to the enter before it.
class TRecordingTarget : public IDropTarget {
public:
    uint32_t Answer = DROPEFFECT_COPY;
    std::vector<std::string> Calls;
    std::vector<TPoint> Points;
    unsigned Keys = 0;
    std::string Dropped;

    HRESULT DragEnter(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                      uint32_t& Effect) override {
        FData = Data;
        return Record("enter", KeyState, Pt, Effect);
    }
    HRESULT DragOver(unsigned KeyState, const TPoint& Pt, uint32_t& Effect) override {
        return Record("over", KeyState, Pt, Effect);
    }
    HRESULT DragLeave() override {
        Calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                 uint32_t& Effect) override {
        if (auto text = GetDataBytes(*Data, CF_TEXT)) Dropped = TextFromBlock(*text);
        EXPECT_EQ(Data, FData) << "the drop brings the data the enter brought";
        return Record("drop", KeyState, Pt, Effect);
    }

private:
    // Effect comes in as the effects the source allows and goes out as those the target also
    // accepts: copy and move offered, 1 | 2, with copy answered, 1, leaves 1. With no common bit
    // it goes out as DROPEFFECT_NONE.
    HRESULT Record(const char* Call, unsigned KeyState, const TPoint& Pt, uint32_t& Effect) {
        Calls.push_back(Call);
        Points.push_back(Pt);
        Keys = KeyState;
        Effect &= Answer;
        return S_OK;
    }
    std::shared_ptr<IDataObject> FData;
};
} // namespace

TEST_F(QtDataTransferTest, ADataObjectOfThisProgramIsOfferedAsMimeTypes) {
    auto data = std::make_shared<TBlockDataObject>();
    data->SetBlock(CF_UNICODETEXT, UnicodeTextBlock(u"Отчёт"));
    std::string html = "<html><body><b>x</b></body></html>", rtf = "{\\rtf1 x}";
    // The envelope's offsets point at the HTML after the header.
    long start = long(Envelope(html, 0, 0).size() - html.size());
    // The header is 51 bytes and the HTML 34, so the offsets are 51 and 85, and 85 is also the
    // size of the block.
    data->SetBlock(Html, Envelope(html, start, start + long(html.size())));
    data->SetBlock(Rtf, TBytes(rtf.begin(), rtf.end()));
    // The length is passed because the data holds a zero byte, at which a C string would end.
    data->SetBlock(TreeData, MakeSizedBlock("\1\2\0\3", 4));
    ASSERT_EQ(OleSetClipboard(data), S_OK);

    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QString::fromUtf8("Отчёт"));
    EXPECT_EQ(mime->html().toStdString(), html);
    EXPECT_EQ(mime->data("text/rtf").toStdString(), rtf);
    QByteArray tree = mime->data("application/x-luvora-clipboard;format=\"Virtual Tree Data\"");
    EXPECT_EQ(TBytes(tree.begin(), tree.end()), MakeSizedBlock("\1\2\0\3", 4)) << "byte for byte";

    std::shared_ptr<IDataObject> content;
    ASSERT_EQ(OleGetClipboard(content), S_OK);
    EXPECT_EQ(content, data) << "this program reads its own object back, not a copy";

    // Offsets beyond the block are refused: no HTML rather than bytes from
    // elsewhere.
    auto broken = std::make_shared<TBlockDataObject>();
    broken->SetBlock(Html, Envelope(html, start, start + 1000));
    ASSERT_EQ(OleSetClipboard(broken), S_OK);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->html().isEmpty());
}

TEST_F(QtDataTransferTest, AnotherProgramsDataBecomesClipboardFormats) {
    // setMimeData hands the object to the clipboard, which deletes it later, so it is created with
    // new and not freed here.
    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8("Группа 1"));
    mime->setHtml("<p>Группа</p>");
    mime->setData("text/rtf", "{\\rtf1 g}");
    // A four-byte length, low byte first, then that many bytes: 2, then "ab". The size 6 is given
    // because the length itself contains zero bytes.
    mime->setData("application/x-luvora-clipboard;format=\"ZoroZudo Format\"", QByteArray("\2\0\0\0ab", 6));
    QGuiApplication::clipboard()->setMimeData(mime);

    TClipboard* clipboard = Clipboard();
    EXPECT_EQ(clipboard->AsText(), "Группа 1"_cp);
    EXPECT_EQ(UnicodeTextFromBlock(*clipboard->GetAsHandle(CF_UNICODETEXT)), u"Группа 1");
    EXPECT_EQ(AsString(*clipboard->GetAsHandle(Rtf)), "{\\rtf1 g}");
    auto native = ReadSizedBlock(*clipboard->GetAsHandle(RegisterClipboardFormat("ZoroZudo Format")));
    ASSERT_TRUE(native);
    EXPECT_EQ(AsString(*native), "ab");

    // The HTML arrives in the envelope, its offsets pointing at it.
    std::string envelope = TextFromBlock(*clipboard->GetAsHandle(Html));
    // Reads the number after a header key. stoul takes decimal digits up to the line end, so the
    // padding zeros do no harm: "00000051" gives 51.
    auto offset = [&](const char* Key) {
        return std::stoul(envelope.substr(envelope.find(Key) + strlen(Key)));
    };
    std::size_t from = offset("StartHTML:"), to = offset("EndHTML:");
    // substr shortens a length that runs past the end, so an EndHTML that is too large could still
    // give the right text below; this check catches it.
    ASSERT_LE(to, envelope.size());
    // The offsets count bytes of UTF-8, not characters: the six Cyrillic letters take 12 bytes and
    // the whole fragment 19.
    EXPECT_EQ(envelope.substr(from, to - from), std::string("<p>Группа</p>"));
}

// Metafiles go out under the types that name them and come in from those
// and from the office program's own, their files byte for byte.
TEST_F(QtDataTransferTest, MetafilesTravelAsTheirFiles) {
    const std::string emf = " EMF-file", wmf = "WMF-file";
    auto data = std::make_shared<TBlockDataObject>();
    data->SetBlock(CF_ENHMETAFILE, TBytes(emf.begin(), emf.end()));
    data->SetBlock(CF_METAFILEPICT, TBytes(wmf.begin(), wmf.end()));
    ASSERT_EQ(OleSetClipboard(data), S_OK);
    const QMimeData* own = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(own->data("image/x-emf").toStdString(), emf);
    EXPECT_EQ(own->data("image/x-wmf").toStdString(), wmf);

    for (const char* emfType :
         {"image/x-emf", "application/x-openoffice-emf;windows_formatname=\"Image EMF\""}) {
        auto* mime = new QMimeData;
        mime->setData(emfType, QByteArray::fromStdString(emf));
        mime->setData("image/wmf", QByteArray::fromStdString(wmf));
        QGuiApplication::clipboard()->setMimeData(mime);
        TClipboard* clipboard = Clipboard();
        ASSERT_TRUE(clipboard->HasFormat(CF_ENHMETAFILE)) << emfType;
        EXPECT_EQ(AsString(*clipboard->GetAsHandle(CF_ENHMETAFILE)), emf);
        EXPECT_EQ(AsString(*clipboard->GetAsHandle(CF_METAFILEPICT)), wmf);
    }
}

TEST_F(QtDataTransferTest, AnotherProgramsPictureAndFilesBecomeABitmapAndADropOfFiles) {
    QImage image(3, 2, QImage::Format_ARGB32);
    // Blue everywhere except for a red and a transparent pixel in opposite corners, so swapped
    // rows, swapped columns or swapped colour channels would change a value checked below.
    image.fill(QColor(0, 0, 255));
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(2, 1, QColor(0, 0, 0, 0));
    auto* mime = new QMimeData;
    mime->setImageData(image);
    mime->setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl("https://example.org/c.png"),
                   QUrl::fromLocalFile(QString::fromUtf8("/tmp/Отчёт.bmp"))});
    QGuiApplication::clipboard()->setMimeData(mime);

    TClipboard* clipboard = Clipboard();
    for (TClipFormat f : {CF_DIB, CF_BITMAP, CF_HDROP})
        EXPECT_TRUE(clipboard->HasFormat(f)) << f;
    // QMimeData gives URLs as text when it is asked for text, so the text format cannot be offered
    // on the strength of that answer.
    EXPECT_FALSE(clipboard->HasFormat(CF_TEXT)) << "the files' addresses are no text to paste";
    HGLOBAL dib = clipboard->GetAsHandle(CF_BITMAP);
    ASSERT_TRUE(dib);
    EXPECT_EQ(*dib, *clipboard->GetAsHandle(CF_DIB)) << "the bitmap stands in for the bitmap without header";
    auto at = [&](std::size_t At, int Bytes) {
        uint32_t v = 0;
        for (int i = 0; i < Bytes; ++i)
            v |= uint32_t((*dib)[At + std::size_t(i)]) << (8 * i);
        return v;
    };
    // A header of 40 bytes, then two rows: three pixels of three bytes make 9, padded to 12
    // because the rows of a bitmap end on a four-byte boundary. That is 64 bytes.
    ASSERT_EQ(dib->size(), 40u + 2 * 12);
    EXPECT_EQ(at(0, 4), 40u);
    EXPECT_EQ(at(4, 4), 3u);
    // A positive height means that the bottom row is stored first, so pixel (x, y) starts at 40 +
    // (1 - y) * 12 + x * 3.
    EXPECT_EQ(at(8, 4), 2u) << "rows from the bottom up";
    EXPECT_EQ(at(14, 2), 24u);
    // Blue-green-red: the top row comes last, a transparent pixel is white.
    EXPECT_EQ(at(40 + 12, 3), 0xFF0000u) << "red top left";
    EXPECT_EQ(at(40 + 6, 3), 0xFFFFFFu) << "transparent bottom right";
    EXPECT_EQ(at(40 + 3, 3), 0x0000FFu) << "blue";
    EXPECT_EQ(FileNamesFromDropBlock(*clipboard->GetAsHandle(CF_HDROP)),
              (std::vector<AnsiString>{"/tmp/a b.png", "/tmp/Отчёт.bmp"_cp}))
        << "local files only, named in the program's code page";

    // Another content replaces the one read before.
    auto* text = new QMimeData;
    text->setText("plain");
    QGuiApplication::clipboard()->setMimeData(text);
    // The TClipboard pointer is the one fetched before the change, so it must notice the new
    // content by itself and drop the old formats.
    EXPECT_FALSE(clipboard->HasFormat(CF_BITMAP));
    EXPECT_FALSE(clipboard->HasFormat(CF_HDROP));
    EXPECT_EQ(clipboard->AsText(), "plain");
}

TEST_F(QtDataTransferTest, ALinkFromABrowserBecomesAnAddressWithItsShortcutsName) {
    const TClipFormat url = RegisterClipboardFormat("UniformResourceLocator");
    const TClipFormat group = RegisterClipboardFormat("FileGroupDescriptor");
    // One MIME type with its bytes, and the address and file name expected from them. In
    // _NETSCAPE_URL data the title follows the address after a line feed; in a text/uri-list,
    // lines starting with # are comments, and the first address counts.
    struct TLinkCase {
        const char* Name;
        const char* Mime;
        QByteArray Data;
        const char* Url;
        std::string Title; // empty: no descriptor
    } cases[] = {
        {"a link with its title", "_NETSCAPE_URL", "http://example.org/a\nThe page", "http://example.org/a",
         "The page.url"},
        {"a link alone", "_NETSCAPE_URL", "http://example.org/b", "http://example.org/b", ""},
        {"a list of addresses", "text/uri-list", "# comment\r\nhttp://example.org/c\r\nhttp://x/\r\n",
         "http://example.org/c", ""},
    };
    for (const TLinkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* mime = new QMimeData;
        mime->setData(c.Mime, c.Data);
        QGuiApplication::clipboard()->setMimeData(mime);
        TClipboard* clipboard = Clipboard();
        ASSERT_TRUE(clipboard->HasFormat(url));
        EXPECT_EQ(TextFromBlock(*clipboard->GetAsHandle(url)), c.Url);
        ASSERT_EQ(clipboard->HasFormat(group), !c.Title.empty());
        if (c.Title.empty()) continue;
        HGLOBAL descriptor = clipboard->GetAsHandle(group);
        // The name starts at byte 76, so "The page.url" with its 12 characters needs more than 88
        // bytes; the extra one is for the terminating zero, on which the string built next relies.
        ASSERT_GT(descriptor->size(), 76u + c.Title.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(descriptor->data()) + 76), c.Title);
    }
}

TEST_F(QtDataTransferTest, QtDragEventsReachTheRegisteredTarget) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* pane = new TCustomControl(&form);
    pane->SetParent(&form);
    pane->SetBounds(10, 20, 100, 50);
    auto target = std::make_shared<TRecordingTarget>();
    EXPECT_EQ(RegisterDragDrop(pane, target), DRAGDROP_E_INVALIDHWND) << "a drop target needs its window";
    pane->HandleNeeded();
    ASSERT_EQ(RegisterDragDrop(pane, target), S_OK);
    EXPECT_EQ(RegisterDragDrop(pane, target), DRAGDROP_E_ALREADYREGISTERED);
    QWidget* widget = pane->Widget();
    EXPECT_TRUE(widget->acceptDrops());

    // Unlike clipboard data, the MIME data of a drag event stays with the caller, so it lives on
    // the stack and has to outlast the three events.
    QMimeData mime;
    mime.setText("dragged");
    QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(target->Keys, MK_LBUTTON | MK_CONTROL);
    QPoint global = widget->mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(target->Points.back(), (TPoint{global.x(), global.y()})) << "points come in screen coordinates";

    target->Answer = DROPEFFECT_NONE;
    QDragMoveEvent refused(QPoint(7, 8), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &refused);
    EXPECT_FALSE(refused.isAccepted()) << "a target that would do nothing refuses the drop there";

    // The answer is set back first because a drop goes through the same mask as a move. The drop
    // below holds no button, since letting go is what drops.
    target->Answer = DROPEFFECT_COPY;
    QDropEvent drop(QPointF(9, 9), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(target->Dropped, "dragged");
    // No leave is expected after a drop, and no second enter after the refused move.
    EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "over", "drop"}));

    ASSERT_EQ(RevokeDragDrop(pane), S_OK);
    EXPECT_FALSE(widget->acceptDrops());
    EXPECT_EQ(RevokeDragDrop(pane), DRAGDROP_E_NOTREGISTERED);
}
