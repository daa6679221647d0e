// A PDF file written as it is drawn: numbered objects written once each,
// pages with their content streams, the cross-reference table and the
// trailer; and the checker that reads back what was written.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FaultList.h"

// The file could not be written; Error is the system's errno, 0 when the
// document was used out of order.
class EPdfWrite : public Exception {
public:
    EPdfWrite(const AnsiString& Message, int AError) : Exception(Message), Error(AError) {}
    int Error;
};

// Objects are numbered from 1 when reserved and written in any order after
// that; a page is written whole when its content is. Lengths on a page are
// points, with the origin at the bottom left, as in every PDF file.
class TPdfDocument {
public:
    // zlib's levels: 0 stores streams as they are.
    explicit TPdfDocument(int CompressionLevel);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Creates or empties FileName and writes the header.
    void Open(const std::string& FileName);
    // Writes the header into Fd, an empty file open for writing that stays
    // its maker's to close, named FileName: a file a umask made read-only
    // cannot be opened again by its name, nor one whose path is past the
    // system's limit. The checker reads it back through Fd while it is open.
    void Open(int Fd, const std::string& FileName);
    bool IsOpen() const { return FFile != nullptr; }
    bool Finished() const { return FFinished; }

    // A number for an object written later.
    int Reserve();
    // "N 0 R", the number counted as referenced.
    std::string Ref(int Number);
    // Writes object Number whole: Body is what stands between "obj" and
    // "endobj".
    void WriteObject(int Number, std::string_view Body);
    // A stream object: Dict holds the entries other than its length and
    // filter; Data is compressed unless Compress is false.
    void WriteStream(int Number, std::string_view Dict, std::string_view Data, bool Compress = true);
    // A stream whose data Packed gave: compressed unless the document
    // stores streams as they are.
    void WritePackedStream(int Number, std::string_view Dict, std::string_view Data);
    // Data as WriteStream would write it, in a buffer the document keeps
    // and reuses (valid until the next call): large pictures then take no
    // fresh memory from the system each time.
    std::string_view Packed(std::string_view Data);
    // A page of WidthPt x HeightPt whose content is Content, drawing with
    // the resources object Resources().
    void AddPage(double WidthPt, double HeightPt, std::string_view Content);
    // The one resources dictionary all pages share, written by whoever
    // draws before Finish.
    int Resources() const { return FResources; }
    int PageCount() const { return int(FPages.size()); }
    int ObjectCount() const { return int(FOffsets.size()); }

    // Writes the page tree, the information with Title (UTF-16), the
    // catalogue, the cross-reference table and the trailer, and closes the
    // file. Raises when an object reserved or referenced was never written.
    void Finish(std::u16string_view Title);
    // Closes the file as it is.
    void Close();
    // Hands what is buffered to the file, so that it can be read back.
    void Flush() const;
    // The same for a printer that reports each page's failure at that page:
    // raises EPdfWrite when the system refuses the bytes.
    void Push();

    int CompressionLevel() const { return FLevel; }
    const std::string& FileName() const { return FFileName; }
    // The descriptor the document was opened on; -1 for one opened by name.
    int Descriptor() const { return FDescriptor; }
    // Where each object starts in the file, -1 for one not written yet.
    const std::vector<long long>& Offsets() const { return FOffsets; }
    const std::vector<int>& Referenced() const { return FReferenced; }
    const std::vector<int>& Pages() const { return FPages; }
    // The page tree's number and, once finished, where the table starts.
    int PageTree() const { return FPageTree; }
    long long XrefOffset() const { return FXref; }

    // Text in a PDF string of its own: UTF-16BE with its mark, in hex.
    static std::string TextString(std::u16string_view Text);

private:
    void Start(std::FILE* File, const std::string& FileName);
    void Put(std::string_view Data);
    void Begin(int Number);
    void WriteRaw(int Number, std::string_view Dict, std::string_view Body, bool Deflated);
    void Check(bool Condition, const char* What) const;

    std::FILE* FFile = nullptr;
    std::string FPacked;
    std::string FFileName;
    int FDescriptor = -1;
    int FLevel;
    long long FAt = 0;
    std::vector<long long> FOffsets;
    std::vector<int> FReferenced;
    std::vector<int> FPages;
    int FPageTree = 0;
    int FResources = 0;
    long long FXref = -1;
    bool FFinished = false;
};

// Faults of a document: objects referenced but never written (once
// finished), numbers out of range, offsets that do not point at their
// object in the file, a page tree that does not count the pages, a
// cross-reference table that is not where the trailer says.
void CheckPdfDocument(const TPdfDocument& Document, TFaultList& Faults);
// Raises EInvariantBroken with the faults found.
void VerifyPdfDocument(const TPdfDocument& Document);
