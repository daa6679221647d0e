// The PDF document writer: objects, pages, cross-reference and trailer, and
// its checker.
#include "platform/canvas/PdfDocument.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/rtl/FileNames.h"

namespace {
// A length in points, short: no trailing zeros.
std::string PdfNumber(double V) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", V);
    std::string s = buf;
    // The point stops the stripping, so zeros of the whole part stay: 100.0000 becomes 100. and
    // then 100, while 595.2800 becomes 595.28.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
} // namespace

// Levels outside 0 to 9 are clamped, so zlib's -1 for its default level ends up as 0 and stores
// streams unpacked.
TPdfDocument::TPdfDocument(int CompressionLevel) : FLevel(std::clamp(CompressionLevel, 0, 9)) {}

// Closes the file but does not finish it: without an earlier Finish it has no page tree, table or
// trailer.
TPdfDocument::~TPdfDocument() {
    Close();
}

// Error 0 sets misuse apart from a failure of the system, which carries an errno.
void TPdfDocument::Check(bool Condition, const char* What) const {
    if (!Condition) throw EPdfWrite(AnsiString("PDF document used out of order: ") + What, 0);
}

void TPdfDocument::Open(const std::string& FileName) {
    Check(!FFile && !FFinished, "opened twice");
    IgnoreFileSizeSignal();
    std::FILE* file = std::fopen(FileName.c_str(), "wb");
    if (!file) throw EPdfWrite("Cannot create " + FileName, errno);
    Start(file, FileName);
}

void TPdfDocument::Open(int Fd, const std::string& FileName) {
    Check(!FFile && !FFinished, "opened twice");
    IgnoreFileSizeSignal();
    // A descriptor of the document's own, which its stream closes.
    const int own = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!file) {
        // Saved first, because closing the descriptor may change errno.
        const int error = errno;
        if (own >= 0) ::close(own);
        throw EPdfWrite("Cannot write " + FileName, error);
    }
    Start(file, FileName);
    // The caller's descriptor, not the duplicate, is remembered: it still works for reading back
    // after Finish has closed the stream.
    FDescriptor = Fd;
}

void TPdfDocument::Start(std::FILE* File, const std::string& FileName) {
    FFile = File;
    FFileName = FileName;
    // A larger buffer: pages arrive as a few big writes.
    std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
    // The binary comment tells transfer programs the file is not text.
    Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Both get their numbers now, 1 and 2 in a new document, because every page refers to them
    // before either is written.
    FPageTree = Reserve();
    FResources = Reserve();
}

// FAt is counted here instead of asked of the file, so every byte must pass through this method or
// later object offsets would be wrong.
void TPdfDocument::Put(std::string_view Data) {
    if (Data.empty()) return;
    if (std::fwrite(Data.data(), 1, Data.size(), FFile) != Data.size()) {
        // EIO stands in when errno is 0, since 0 in EPdfWrite means misuse.
        const int error = errno ? errno : EIO;
        throw EPdfWrite("Cannot write " + FFileName, error);
    }
    FAt += (long long)Data.size();
}

// The number is the list's new length, so object N has its offset at index N - 1; -1 marks it as
// not written.
int TPdfDocument::Reserve() {
    FOffsets.push_back(-1);
    return int(FOffsets.size());
}

std::string TPdfDocument::Ref(int Number) {
    FReferenced.push_back(Number);
    return std::to_string(Number) + " 0 R";
}

// The offset is taken before the number is put, so it points at the first digit of "N 0 obj". The
// header is 15 bytes, so the first object written starts at 15.
void TPdfDocument::Begin(int Number) {
    Check(FFile && !FFinished, "object outside an open document");
    Check(Number >= 1 && Number <= int(FOffsets.size()), "object number not reserved");
    Check(FOffsets[std::size_t(Number - 1)] < 0, "object written twice");
    FOffsets[std::size_t(Number - 1)] = FAt;
    Put(std::to_string(Number));
    Put(" 0 obj\n");
}

void TPdfDocument::WriteObject(int Number, std::string_view Body) {
    Begin(Number);
    Put(Body);
    Put("\nendobj\n");
}

void TPdfDocument::WriteStream(int Number, std::string_view Dict, std::string_view Data, bool Compress) {
    if (Compress)
        WritePackedStream(Number, Dict, Packed(Data));
    else
        WriteRaw(Number, Dict, Data, false);
}

// Data must come from Packed at this document's level: the filter entry is chosen by the level
// alone, not by looking at the bytes.
void TPdfDocument::WritePackedStream(int Number, std::string_view Dict, std::string_view Data) {
    WriteRaw(Number, Dict, Data, FLevel > 0);
}

// At level 0 the result is the caller's own data, otherwise a view of FPacked, which the next call
// overwrites.
std::string_view TPdfDocument::Packed(std::string_view Data) {
    if (FLevel == 0) return Data;
    // The bound is zlib's worst case, so data that does not shrink still fits.
    uLongf size = compressBound(uLong(Data.size()));
    if (FPacked.size() < size) FPacked.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(FPacked.data()), &size,
                  reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()), FLevel) != Z_OK)
        throw EPdfWrite("Cannot compress a PDF stream", ENOMEM);
    return {FPacked.data(), size};
}

void TPdfDocument::WriteRaw(int Number, std::string_view Dict, std::string_view Body, bool Deflated) {
    Begin(Number);
    Put("<<");
    Put(Dict);
    Put("/Length ");
    // The length covers the body only; the line break put before endstream is not counted.
    Put(std::to_string(Body.size()));
    if (Deflated) Put("/Filter/FlateDecode");
    Put(">>\nstream\n");
    Put(Body);
    Put("\nendstream\nendobj\n");
}

// The content goes out before the page object that refers to it. The page joins FPages only after
// both writes went through, so a failed page is not listed.
void TPdfDocument::AddPage(double WidthPt, double HeightPt, std::string_view Content) {
    const int content = Reserve();
    WriteStream(content, "", Content);
    const int page = Reserve();
    WriteObject(page, "<</Type/Page/Parent " + Ref(FPageTree) + "/MediaBox[0 0 " + PdfNumber(WidthPt) + " " +
                          PdfNumber(HeightPt) + "]/Resources " + Ref(FResources) + "/Contents " +
                          Ref(content) + ">>");
    FPages.push_back(page);
}

// The order matters: the page tree needs the full list of pages, the reference check needs the
// tree, information and catalogue written, and the table needs every offset.
void TPdfDocument::Finish(std::u16string_view Title) {
    Check(FFile && !FFinished, "finished outside an open document");
    std::string kids;
    for (int page : FPages) {
        if (!kids.empty()) kids += ' ';
        kids += Ref(page);
    }
    WriteObject(FPageTree, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(FPages.size()) + ">>");
    const int info = Reserve();
    WriteObject(info, "<</Title " + TextString(Title) + "/Producer " + TextString(u"luvora") + ">>");
    const int catalog = Reserve();
    WriteObject(catalog, "<</Type/Catalog/Pages " + Ref(FPageTree) + ">>");
    // Ref has noted each number it gave out, so a page whose resources object was never written is
    // caught here, before the table is put.
    for (int number : FReferenced)
        if (number < 1 || number > int(FOffsets.size()) || FOffsets[std::size_t(number - 1)] < 0)
            throw EPdfWrite("PDF object " + std::to_string(number) + " is referenced but never written", 0);
    FXref = FAt;
    // One more than the objects, because entry 0 heads the list of free numbers and belongs to no
    // object.
    std::string table = "xref\n0 " + std::to_string(FOffsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (long long offset : FOffsets) {
        // Each entry must be exactly 20 bytes, as readers find a row by its number: offset 15
        // gives ten digits, 0000000015, then the generation, n, a space and the line break.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
        table += entry;
    }
    table += "trailer\n<</Size " + std::to_string(FOffsets.size() + 1) + "/Root " + Ref(catalog) + "/Info " +
             Ref(info) + ">>\nstartxref\n" + std::to_string(FXref) + "\n%%EOF\n";
    Put(table);
    // The member is cleared first, so that if closing fails and raises, the destructor does not
    // close the same stream again.
    std::FILE* file = std::exchange(FFile, nullptr);
    // Closing writes out what is still buffered, so a full disk may show only here; FFinished then
    // stays false.
    if (std::fclose(file) != 0) throw EPdfWrite("Cannot write " + FFileName, errno ? errno : EIO);
    FFinished = true;
}

// Does nothing on a second call, and ignores a failure to write the last buffered bytes.
void TPdfDocument::Close() {
    if (FFile) std::fclose(std::exchange(FFile, nullptr));
}

void TPdfDocument::Flush() const {
    if (FFile) std::fflush(FFile);
}

void TPdfDocument::Push() {
    // Cleared so that an error left by some earlier call is not reported as this one's.
    errno = 0;
    if (FFile && std::fflush(FFile) != 0) throw EPdfWrite("Cannot write " + FFileName, errno ? errno : EIO);
}

// Each UTF-16 unit becomes four hex digits, high byte first: "A" gives <FEFF0041>. A surrogate
// pair goes out as its two units, and no character needs escaping.
std::string TPdfDocument::TextString(std::u16string_view Text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "<FEFF";
    for (char16_t c : Text)
        for (int shift : {12, 8, 4, 0})
            s += digits[(c >> shift) & 0xF];
    return s + ">";
}

namespace {
// The document's file as written so far: through the descriptor it was
// opened on, else by its name.
bool ReadBack(const TPdfDocument& Document, std::string& Bytes) {
    if (Document.Descriptor() < 0) {
        std::ifstream in(Document.FileName(), std::ios::binary);
        if (!in) return false;
        Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    char buffer[65536];
    for (off_t at = 0;;) {
        // Reading at a given position leaves the file position alone; the document's stream writes
        // through a duplicate that shares it.
        const ssize_t n = ::pread(Document.Descriptor(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        Bytes.append(buffer, std::size_t(n));
        at += n;
    }
}
} // namespace

// Works on an unfinished document too: references still to be written are then no fault, and the
// tree and table are not looked at.
void CheckPdfDocument(const TPdfDocument& Document, TFaultList& Faults) {
    const auto& offsets = Document.Offsets();
    const int count = int(offsets.size());
    for (int number : Document.Referenced()) {
        if (number < 1 || number > count) {
            Faults.Add("reference to object " + IntToStr(number) + " of " + IntToStr(count));
        } else if (Document.Finished() && offsets[std::size_t(number - 1)] < 0) {
            Faults.Add("object " + IntToStr(number) + " referenced but not written");
        }
    }
    for (int page : Document.Pages())
        if (page < 1 || page > count || offsets[std::size_t(page - 1)] < 0)
            Faults.Add("page object " + IntToStr(page) + " not written");
    // Without a name the document was never opened, so there are only numbers to check.
    if (Document.FileName().empty()) return;
    // Up to 64 KB may still wait in the stream's buffer, and objects there would seem to be
    // missing from the file.
    Document.Flush();
    std::string bytes;
    if (!ReadBack(Document, bytes)) {
        Faults.Add("the file cannot be read back");
        return;
    }
    for (int i = 0; i < count && !Faults.Full(); ++i) {
        const long long at = offsets[std::size_t(i)];
        if (at < 0) continue;
        const std::string head = std::to_string(i + 1) + " 0 obj";
        // The offset is tested first because compare throws when it starts past the end of the
        // string.
        if (at > (long long)bytes.size() || bytes.compare(std::size_t(at), head.size(), head) != 0)
            Faults.Add("object " + IntToStr(i + 1) + " is not at offset " + IntToStr(int(at)));
    }
    if (!Document.Finished()) return;
    // The page tree counts the pages written.
    const long long tree = offsets[std::size_t(Document.PageTree() - 1)];
    // The closing brackets belong to the match, so that a count of 1 is not found in a count of
    // 12.
    const std::string count_ = "/Count " + std::to_string(Document.Pages().size()) + ">>";
    const std::size_t end = bytes.find("endobj", std::size_t(tree));
    // Searches back from the end of the tree object; a match that lies before its start belongs to
    // another object and does not count.
    if (end == std::string::npos || bytes.rfind(count_, end) == std::string::npos ||
        bytes.rfind(count_, end) < std::size_t(tree))
        Faults.Add("the page tree does not count " + IntToStr(int(Document.Pages().size())) + " pages");
    const std::string start = "startxref\n" + std::to_string(Document.XrefOffset()) + "\n%%EOF";
    if (bytes.compare(std::size_t(Document.XrefOffset()), 5, "xref\n") != 0 ||
        bytes.find(start, std::size_t(Document.XrefOffset())) == std::string::npos)
        Faults.Add("the trailer does not point at the cross-reference table");
    // Every entry of the table gives its object's offset, 20 bytes each.
    const std::size_t first = bytes.find("65535 f \n", std::size_t(Document.XrefOffset()));
    for (int i = 0; first != std::string::npos && i < count && !Faults.Full(); ++i) {
        // The marker ending entry 0 is 9 bytes long and rows follow it directly: object 3, at i =
        // 2, has its row at first + 49.
        const std::size_t row = first + 9 + std::size_t(i) * 20;
        if (row + 10 > bytes.size() || std::strtoll(bytes.substr(row, 10).c_str(), nullptr, 10) !=
                                           std::max(0LL, offsets[std::size_t(i)]))
            Faults.Add("cross-reference entry " + IntToStr(i + 1) + " is wrong");
    }
}

void VerifyPdfDocument(const TPdfDocument& Document) {
    // At most eight faults are gathered, enough for the message without listing every object of a
    // broken file.
    TFaultList faults(8);
    CheckPdfDocument(Document, faults);
    if (!faults.Empty()) throw EInvariantBroken("PDF document: " + faults.Text());
}
