// The RTF reader's tokenizer and parser: buffered input and a look ahead
// through a frame's text, control words and their dispatch, groups and the state stack, text collection and
// emission, Unicode, hidden text and table-level synchronisation.
#include "richtext/import/rtf/RVRTFReader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVFuncs.h"
#include "richtext/import/rtf/RVRTFKeywords.h"

namespace {

// Turns a stream of RTF bytes into calls of the owner's event handlers. ParseRtfStream resets
// everything and runs MainLoop, which sends each byte on as a control word, a group's start or
// end, or a character. Characters of the normal destination gather in FPendingText or
// FPendingUnicode, and Emit fires them before the formatting they were read under changes;
// characters of other destinations go to DestinationChar. FState is the state of the current group
// and FStack holds those of the groups around it. FNextPosition remembers how the next text fired
// joins the text before it, and FTableLevel how many tables are open.
constexpr int BufferSize = 4096;
// Keywords are at most 32 letters; longer ones are kept no further.
constexpr int MaxKeywordLength = 64;
// Streams up to this many bytes are parsed without progress reports.
constexpr int64_t ProgressThreshold = 20480;

bool IsLetter(uint8_t Ch) {
    return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z');
}
bool IsDigit(uint8_t Ch) {
    return Ch >= '0' && Ch <= '9';
}
// Gives -1 for anything but a hex digit; the callers tell a broken escape by it.
int HexDigit(uint8_t Ch) {
    if (Ch >= '0' && Ch <= '9') return Ch - '0';
    if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
    if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
    return -1;
}

} // namespace

TRVRTFReader::TRVRTFReader(TComponent* AOwner) : TComponent(AOwner) {}

TRVRTFReader::~TRVRTFReader() = default;

// ---------------------------------------------------------------- reading bytes

bool TRVRTFReader::ReadByteAfterBuffer(uint8_t& Byte) {
    // The byte given back is served from FLastChar, so the buffer index need not step back.
    if (FPushedBack) {
        FPushedBack = false;
        Byte = FLastChar;
        return true;
    }
    if (FBufferIndex >= FBufferLength) {
        if (FStreamPos >= FStreamSize) return false;
        // Reported before each refill, from the position reached so far: a stream of 40960 bytes
        // read from its start reports 0, then 10 after the first 4096 bytes.
        if (FProgress) OnProgress(this, rvprtfprRunning, uint8_t(FStreamPos * 100 / FStreamSize));
        int64_t want = std::min<int64_t>(BufferSize, FStreamSize - FStreamPos);
        int64_t got = FStream->Read(FBuffer.get(), want);
        if (got <= 0) {
            // The stream ended before its size said: that is the end.
            FStreamSize = FStreamPos;
            return false;
        }
        // A read may bring fewer bytes than asked for; the buffer's length is what came, and the
        // next refill goes on from there.
        FStreamPos += got;
        FBufferLength = int(got);
        FBufferIndex = 0;
    }
    Byte = FLastChar = FBuffer[std::size_t(FBufferIndex++)];
    return true;
}

// A look ahead, which leaves the parse where it was: the innermost frame's
// text, to the end of its group, for the ends of its cells and rows.
int64_t TRVRTFReader::LastCellEndAhead(int Depth) {
    // Stays -1 when no cell or row end is found before the frame's group closes or the bytes run
    // out.
    int64_t last = -1;
    if (!FStream) return last;
    // The bytes the parse has in hand, then the stream's, which is put
    // back where the parse goes on.
    int64_t at = InputOffset();
    std::size_t index = std::size_t(FBufferIndex);
    bool pushed = FPushedBack;
    const int64_t streamAt = FStreamPos;
    std::vector<uint8_t> more;
    std::size_t moreIndex = 0;
    int64_t streamPos = FStreamPos;
    TScopeGuard restore([&] {
        // Runs on every way out, also when a read throws. The seek is left out when the buffer
        // alone was enough.
        if (streamPos != streamAt) FStream->SetPosition(streamAt);
    });
    auto next = [&](uint8_t& Byte) {
        // The allowance is shared by all look aheads of one parse, so many frames cannot make the
        // work grow with the square of the input. Once it is spent, the scan ends with what it has
        // found so far.
        if (FLookAheadLeft <= 0) return false;
        --FLookAheadLeft;
        ++at;
        if (pushed) {
            pushed = false;
            Byte = FLastChar;
            return true;
        }
        if (index < std::size_t(FBufferLength)) {
            Byte = FBuffer[index++];
            return true;
        }
        if (moreIndex >= more.size()) {
            if (streamPos >= FStreamSize) return false;
            more.resize(std::size_t(std::min<int64_t>(BufferSize, FStreamSize - streamPos)));
            const int64_t got = FStream->Read(more.data(), int64_t(more.size()));
            if (got <= 0) return false;
            more.resize(std::size_t(got));
            streamPos += got;
            moreIndex = 0;
        }
        Byte = more[moreIndex++];
        return true;
    };
    // The depth of the group of a note or a frame inside, whose cells are
    // its own; -1 outside one.
    int skipFrom = -1;
    uint8_t ch = 0;
    bool have = next(ch);
    while (have) {
        if (ch == '{') {
            ++Depth;
        } else if (ch == '}') {
            // Depth goes below 0 at the brace that closes the frame's own group, where its text
            // ends.
            if (--Depth < 0) break;
            if (Depth < skipFrom) skipFrom = -1;
        } else if (ch == '\\') {
            // The offset has already moved past the backslash, so the word begins one before it.
            const int64_t word = at - 1;
            if (!(have = next(ch))) break;
            // A backslash before anything but a letter takes that character with it: \{ and \} go
            // straight to the read at the end of the loop and leave Depth alone.
            if (IsLetter(ch)) {
                char keyword[MaxKeywordLength + 1];
                int length = 0;
                while (have && IsLetter(ch)) {
                    if (length < MaxKeywordLength) keyword[length++] = char(ch);
                    have = next(ch);
                }
                int64_t param = 0;
                if (have && ch == '-') have = next(ch);
                while (have && IsDigit(ch)) {
                    // Capped at the stream's size, so a long row of digits can neither overflow
                    // nor make the skip of binary data run on.
                    param = std::min<int64_t>(param * 10 + (ch - '0'), FStreamSize);
                    have = next(ch);
                }
                const std::string_view name(keyword, std::size_t(length));
                if (name == "bin") {
                    // Its bytes follow the blank after the word.
                    for (int64_t i = 0; have && i < param; ++i)
                        have = next(ch);
                    // For \bin3 abc} the loop starts on the blank and ends on c; this read moves
                    // on to the brace.
                    if (have) have = next(ch);
                } else if (name == "footnote" || name == "shptxt") {
                    // A note or frame inside another one does not move the mark, so skipping lasts
                    // until the outer one's group closes.
                    if (skipFrom < 0) skipFrom = Depth;
                } else if (skipFrom < 0 &&
                           (name == "cell" || name == "nestcell" || name == "row" || name == "nestrow")) {
                    last = word;
                }
                // The blank that ends a word is part of it.
                if (have && ch == ' ') have = next(ch);
                // The byte in hand is the first one after the word and not yet looked at; the read
                // at the end of the loop would lose it.
                continue;
            }
        }
        have = next(ch);
    }
    return last;
}

// ---------------------------------------------------------------- the parse

void TRVRTFReader::Clear() {
    // A reader can parse one stream after another, so whatever an earlier parse left, also one
    // that failed halfway, is dropped before the first byte is read.
    FStyleSheet.clear();
    FFontList.Clear();
    FColorList.clear();
    FListTable.clear();
    FListOverrideTable.clear();
    FStack.Clear();
    FState.Reset();
    FState.Destination = rtfd_Normal;
    FState.InputState = rtfis_Normal;
    FPendingText.clear();
    FPendingUnicode.clear();
    FNextPosition = rtf_ts_NewPara;
    FPushedBack = false;
    FPicture.reset();
    FObject.reset();
    FOldNumbering.reset();
    FCodePage = DefCodePage;
    FPendingSkip = 0;
    FDepth = 0;
    FTableLevel = 0;
    FForceEmit = false;
    FMarkHidden = false;
    FBinaryCount = 0;
    FLastParam = 0;
    FSkipDestinationIfUnknown = false;
    FHexDigits = FHexValue = 0;
    FObjectNibble = -1;
    FBookmarkName.clear();
    FFieldPicture.reset();
    FFieldPictureInserted = false;
    FIncludedFiles.clear();
    FDefFontNumber = 0;
    FDefFontIndex = -1;
    FHeaderY = FFooterY = 720;
    FRowHeading = false;
    // Only filled in when it is 0; a resolution set beforehand is kept.
    if (PixelsPerInch == 0) PixelsPerInch = GetScreenPixelsPerInchY();
    FPictureInserted = FObjectInserted = false;
    FPictureOfShape = false;
    FShapes.clear();
    FShapeName.clear();
    FShapeValue.clear();
    FUnshownShapes = 0;
    FFrameEndedParagraph = FFrameParagraphBegun = false;
    FTableBox.reset();
    FTableBoxOfFrame = false;
    FRowBox.reset();
    FTableBoxes.clear();
    FShapePixels = 0;
    FRowAlignment = 0;
    FRowAlignmentSet = false;
    FSectionNumberingLevel = 0;
}

// Parses from the stream's current position. An exception from the stream or a handler becomes
// rtf_ec_Exception, and the clean-up after the try block runs whether or not the parse succeeded.
TRVRTFErrorCode TRVRTFReader::ParseRtfStream(TStream& Stream) {
    TRVRTFErrorCode result = rtf_ec_OK;
    try {
        FStream = &Stream;
        FStreamSize = Stream.Size();
        FStreamPos = Stream.Position();
        Clear();
        FBuffer = std::make_unique<uint8_t[]>(BufferSize);
        FBufferLength = FBufferIndex = 0;
        // Twice what is left of the stream plus one buffer: 10000 bytes left allow 24096 bytes of
        // look ahead for the whole parse.
        FLookAheadLeft = 2 * std::max<int64_t>(FStreamSize - FStreamPos, 0) + BufferSize;
        FProgress = FStreamSize > ProgressThreshold && OnProgress;
        if (FProgress) OnProgress(this, rvprtfprStarting, 0);
        result = MainLoop();
    } catch (...) {
        result = rtf_ec_Exception;
    }
    FBuffer.reset();
    FStream = nullptr;
    // The closing report is made after a failed parse too. If the handler throws here, an earlier
    // error code is kept rather than overwritten.
    if (FProgress) {
        try {
            OnProgress(this, rvprtfprEnding, 0);
        } catch (...) {
            if (result == rtf_ec_OK) result = rtf_ec_Exception;
        }
    }
    // What the handlers were given is theirs; nothing else outlives the parse.
    FPicture.reset();
    FObject.reset();
    FFieldPicture.reset();
    FIncludedFiles.clear();
    return result;
}

// Runs until the outermost group closes, the bytes end or something fails. An error returns at
// once, without FinishParse, so text still pending is not fired then.
TRVRTFErrorCode TRVRTFReader::MainLoop() {
    uint8_t ch;
    while (ReadByte(ch)) {
        if (FDepth < 0) return rtf_ec_StackUnderflow;
        TRVRTFErrorCode r = rtf_ec_OK;
        // Tested before the special characters, because inside binary data a brace or a backslash
        // is just a byte.
        if (FState.InputState == rtfis_Binary) {
            r = ParseChar(ch);
        } else if (ch == '\\') {
            r = ParseKeyword();
        } else if (ch == 10 || ch == 13) {
            // Raw line breaks in RTF only lay out the source; breaks in the text come from control
            // words.
            continue;
        } else if (ch == '{') {
            FPendingSkip = 0;
            r = PushState();
        } else if (ch == '}') {
            FPendingSkip = 0;
            r = PopState();
            // Anything after the closing brace of the outermost group is left unread.
            if (r == rtf_ec_OK && FDepth == 0) break;
        } else if (FState.InputState == rtfis_Normal) {
            if (FPendingSkip > 0) {
                --FPendingSkip;
                continue;
            }
            // Plain text of the document goes straight from the buffer.
            if (!FPushedBack && JoinsPendingText(ch)) {
                FPendingText += char(ch);
                // The first byte passed JoinsPendingText. Nothing in a run of plain bytes can
                // change the state that test looks at, so the rest need only be checked for bytes
                // with a meaning of their own.
                int i = FBufferIndex;
                while (i < FBufferLength) {
                    uint8_t b = FBuffer[std::size_t(i)];
                    if (b < 32 || b == '\\' || b == '{' || b == '}') break;
                    ++i;
                }
                FPendingText.append(reinterpret_cast<const char*>(FBuffer.get()) + FBufferIndex,
                                    std::size_t(i - FBufferIndex));
                FBufferIndex = i;
                continue;
            }
            r = ParseChar(ch);
        } else if (FState.InputState == rtfis_Hex) {
            int digit = HexDigit(ch);
            if (digit < 0) return rtf_ec_InvalidHex;
            // Digits come one byte at a time, high one first: e then 9 gives 14 * 16 + 9 = 233.
            FHexValue = FHexValue * 16 + digit;
            if (++FHexDigits == 2) {
                uint8_t value = uint8_t(FHexValue);
                FHexValue = FHexDigits = 0;
                FState.InputState = rtfis_Normal;
                // An escape counts as one character of a skip, so the count goes down only after
                // both digits.
                if (FPendingSkip > 0)
                    --FPendingSkip;
                else
                    r = ParseChar(value);
            }
        } else {
            return rtf_ec_Assertion;
        }
        if (r != rtf_ec_OK) return r;
    }
    return FinishParse();
}

// First must have passed JoinsPendingText already, with the buffer index just after its digits.
// Further \'hh escapes are taken as long as all four bytes of one are in the buffer; one that is
// cut off, broken or not plain text is left untouched for the normal path.
void TRVRTFReader::JoinHexRun(uint8_t First) {
    // A word of such characters joins the pending text in one go.
    char run[64];
    std::size_t length = 0;
    run[length++] = char(First);
    while (FBufferIndex + 3 < FBufferLength && FBuffer[std::size_t(FBufferIndex)] == '\\' &&
           FBuffer[std::size_t(FBufferIndex + 1)] == '\'') {
        const int high = HexDigit(FBuffer[std::size_t(FBufferIndex + 2)]);
        const int low = HexDigit(FBuffer[std::size_t(FBufferIndex + 3)]);
        if (high < 0 || low < 0) break;
        const auto value = uint8_t(high << 4 | low);
        if (!JoinsPendingText(value)) break;
        // Flushed when full, so a run of any length fits the small local array.
        if (length == sizeof run) {
            FPendingText.append(run, length);
            length = 0;
        }
        run[length++] = char(value);
        FBufferIndex += 4;
        FLastChar = FBuffer[std::size_t(FBufferIndex - 1)];
    }
    FPendingText.append(run, length);
}

// True when all CollectText would do with Ch is append it: no Unicode text waits to be fired
// first, the open tables already match the paragraph's level, and Ch is not a control code. The
// level is capped as in SyncTableLevel, or paragraphs nested deeper than the limit would never
// match.
bool TRVRTFReader::JoinsPendingText(uint8_t Ch) const {
    return FState.Destination == rtfd_Normal && FPendingUnicode.empty() &&
           FTableLevel == std::min(FState.Para().EffectiveTableLevel(), RVRTFMaxTableLevel) && Ch >= 32 &&
           Ch != 127 && !(TabsAsItems && Ch == 9);
}

// Reached both after the last closing brace and when the bytes run out. Pending text is fired
// first, then frames are ended from the innermost outwards, and the tables still open come last.
TRVRTFErrorCode TRVRTFReader::FinishParse() {
    // Text read before the input ended is kept where it was read, also
    // when groups are still open.
    TRVRTFErrorCode result = rtf_ec_OK;
    if (!FPendingText.empty() || !FPendingUnicode.empty()) result = CollectText(0, false, false);
    UpdateMarker();
    // The boxes and tables of frames whose text the input cut short end
    // with it.
    for (auto shape = FShapes.rbegin(); shape != FShapes.rend(); ++shape)
        if (shape->TextRead && shape->TextDepth >= 0) {
            EndFrameTables(*shape);
            EndFrameBox(*shape);
            shape->TextDepth = -1;
        }
    for (int i = 0; i < FTableLevel; ++i)
        FireTable(rvf_tbl_TableForcedEnd);
    if (!FColorList.empty()) FColorList.pop_back();
    // Unbalanced braces are reported in preference to an error from firing the last text.
    if (FDepth < 0) return rtf_ec_StackUnderflow;
    if (FDepth > 0) return rtf_ec_UnmatchedBrace;
    return result;
}

// ---------------------------------------------------------------- control words

TRVRTFErrorCode TRVRTFReader::ParseKeyword() {
    FLastParam = 0;
    uint8_t ch;
    if (!ReadByte(ch)) return rtf_ec_EndOfFile;
    char keyword[MaxKeywordLength + 1];
    int length = 0;
    if (!IsLetter(ch)) {
        // \'hh in the document's own groups: both digits straight from the
        // buffer when they are there.
        if (ch == '\'' && !OnTranslateKeyword && FState.Destination != rtfd_Skip && !FPushedBack &&
            FBufferIndex + 1 < FBufferLength) {
            // With a keyword handler set, the escape goes the long way round, so that the handler
            // gets to see it.
            int high = HexDigit(FBuffer[std::size_t(FBufferIndex)]);
            int low = HexDigit(FBuffer[std::size_t(FBufferIndex + 1)]);
            if (high >= 0 && low >= 0) {
                FBufferIndex += 2;
                FLastChar = FBuffer[std::size_t(FBufferIndex - 1)];
                // Dispatch clears this flag for each keyword; this shortcut passes it by and has
                // to do the same.
                FSkipDestinationIfUnknown = false;
                if (FPendingSkip > 0) {
                    --FPendingSkip;
                    return rtf_ec_OK;
                }
                const auto value = uint8_t(high << 4 | low);
                if (JoinsPendingText(value)) {
                    JoinHexRun(value);
                    return rtf_ec_OK;
                }
                return ParseChar(value);
            }
        }
        // A control symbol is a single character and takes no number, so no delimiter is read
        // after it.
        keyword[0] = char(ch);
        int index = FindRtfKeyword(std::string_view(keyword, 1));
        if (OnTranslateKeyword) {
            bool done = false;
            if (TRVRTFErrorCode r = TranslateKeyword(AnsiString(1, char(ch)), 0, false, done); r || done)
                return r;
        }
        return Dispatch(index, 0, false);
    }
    bool tooLong = false;
    bool more = true;
    while (more && IsLetter(ch)) {
        // A word that is too long is still read to its end, so that its tail does not turn up as
        // text.
        if (length < MaxKeywordLength)
            keyword[length++] = char(ch);
        else
            tooLong = true;
        more = ReadByte(ch);
    }
    bool negative = false;
    if (more && ch == '-') {
        negative = true;
        more = ReadByte(ch);
    }
    bool fParam = false;
    int64_t value = 0;
    if (more && IsDigit(ch)) {
        fParam = true;
        while (more && IsDigit(ch)) {
            // Saturates instead of wrapping: a huge number stays huge.
            value = std::min<int64_t>(value * 10 + (ch - '0'), int64_t(INT32_MAX) + 1);
            more = ReadByte(ch);
        }
    }
    // A blank that ends the word belongs to it and is swallowed; any other byte is given back to
    // be read as input of its own.
    if (more && ch != ' ') PushBack();
    int param = 0;
    // The two ends differ by one: -2147483648 is kept as it is, while 2147483648 becomes
    // 2147483647.
    if (fParam)
        param = negative ? int(-std::min<int64_t>(value, int64_t(INT32_MAX) + 1))
                         : int(std::min<int64_t>(value, INT32_MAX));
    FLastParam = param;
    std::string_view word(keyword, std::size_t(length));
    if (OnTranslateKeyword) {
        bool done = false;
        if (TRVRTFErrorCode r = TranslateKeyword(AnsiString(word), param, fParam, done); r || done) return r;
    }
    // A word that was cut short is not looked up but treated as unknown.
    return Dispatch(tooLong ? -1 : FindRtfKeyword(word), param, fParam);
}

// The handler may hand back text, which is parsed as characters of the current destination before
// the keyword itself takes effect. Done is set when the handler has turned the default action off;
// the caller then leaves out Dispatch.
TRVRTFErrorCode TRVRTFReader::TranslateKeyword(const AnsiString& Keyword, int Param, bool fParam,
                                               bool& Done) {
    AnsiString text;
    bool doDefault = true;
    OnTranslateKeyword(this, Keyword, Param, fParam, text, doDefault);
    for (char c : text)
        if (TRVRTFErrorCode r = ParseChar(uint8_t(c)); r) return r;
    Done = !doDefault;
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::Dispatch(int RecordIndex, int Param, bool fParam) {
    if (RecordIndex < 0) {
        // An unknown word after \* makes the rest of its group skipped. Without \* the word alone
        // is ignored and the group's text is still read. The destination returns to the outer
        // group's when the group closes.
        if (FSkipDestinationIfUnknown) FState.Destination = rtfd_Skip;
        FSkipDestinationIfUnknown = false;
        return rtf_ec_OK;
    }
    FSkipDestinationIfUnknown = false;
    const TRVRTFsymbol& rec = RtfKeywordRecord(RecordIndex);
    switch (rec.Kind) {
    case rtf_kwd_Char:
        if (FPendingSkip > 0) {
            --FPendingSkip;
            return rtf_ec_OK;
        }
        return ParseChar(uint8_t(rec.Index));
    case rtf_kwd_UnicodeChar:
        if (FPendingSkip > 0) {
            --FPendingSkip;
            return rtf_ec_OK;
        }
        // The Unicode value is used only where a handler can take it; otherwise the record's
        // single-byte character goes the usual way.
        if (FState.Destination == rtfd_Normal && OnNewUnicodeText) return UnicodeUnit(char16_t(rec.Default));
        return ParseChar(uint8_t(rec.Index));
    case rtf_kwd_Destination:
        return ChangeDestination(rec.Index, Param);
    case rtf_kwd_Property:
        // Some records carry a value of their own that holds even when the word comes with a
        // number.
        if (rec.UseDefault || !fParam) Param = rec.Default;
        // Text gathered so far was read under the old character formatting and has to be fired
        // before the property changes.
        if (FState.Destination == rtfd_Normal && rec.Target == rtf_tgt_Char)
            if (TRVRTFErrorCode r = EmitPending(true, false); r) return r;
        return ChangeProperty(rec.Index, Param, fParam);
    case rtf_kwd_Special:
        // \bin counts even in a skipped group: its bytes may look like braces and would upset the
        // group depth.
        if (FState.Destination == rtfd_Skip && rec.Index != ispecBin) return rtf_ec_OK;
        switch (rec.Index) {
        case ispecBin: {
            // Never more than what is left of the input.
            int64_t left = FStreamSize - FStreamPos + (FBufferLength - FBufferIndex) + (FPushedBack ? 1 : 0);
            FState.InputState = rtfis_Binary;
            FBinaryCount = std::min<int64_t>(FLastParam, left);
            return rtf_ec_OK;
        }
        case ispecHex:
            FState.InputState = rtfis_Hex;
            return rtf_ec_OK;
        case ispecSkipDest:
            FSkipDestinationIfUnknown = true;
            return rtf_ec_OK;
        }
        return rtf_ec_BadTable;
    }
    return rtf_ec_BadTable;
}

// ---------------------------------------------------------------- groups

TRVRTFErrorCode TRVRTFReader::PushState() {
    if (FDepth >= RVRTFMaxGroupDepth) return rtf_ec_StackOverflow;
    // The outer state is saved whole, and the new group always starts in normal input.
    FStack.Push(FState);
    FState.InputState = rtfis_Normal;
    ++FDepth;
    // Each group directly inside the style sheet is an entry; PopState stores the formatting the
    // group ended with in the sheet's last entry.
    if (FState.Destination == rtfd_StyleSheet) {
        NewStyleSheetEntry();
        FState.Destination = rtfd_StyleSheetEntry;
    }
    return rtf_ec_OK;
}

// The order matters. Whatever needs the ending group's formatting is done before the pop replaces
// FState, whatever changes the outer group comes after it, and FDepth goes down last because the
// shape checks compare with the depth of the group being closed.
TRVRTFErrorCode TRVRTFReader::PopState() {
    if (FStack.Empty()) return rtf_ec_StackUnderflow;
    if (FStack.Depth() == 1) {
        UpdateMarker();
        if (OnEndParsing) OnEndParsing(this);
    }
    TRVRTFDestination ending = FState.Destination;
    if (ending == rtfd_List && FStack.Top().Destination == rtfd_List && !FListTable.empty())
        FListTable.back().LevelsEnded = true;
    if (ending == rtfd_StyleSheetEntry && FStack.Top().Destination == rtfd_StyleSheet &&
        !FStyleSheet.empty()) {
        FStyleSheet.back().ParaProps = FState.Para();
        FStyleSheet.back().CharProps = FState.Char();
    }
    // The pop discards this group's state, so the instruction read here is written into the saved
    // state of the group outside, which is the one that lives on.
    if (ending == rtfd_FieldInstruction) {
        TRVRTFReaderState& saved = FStack.EditTop();
        saved.SetFieldInstruction(FState.FieldInstruction());
        saved.FieldResultHandled = FState.FieldResultHandled;
    }
    // Pending text goes out while its own formatting is still current. Tables are left as they
    // are; the next text decides which ones close.
    if (ending == rtfd_Normal)
        if (TRVRTFErrorCode r = CollectText(0, false, false); r) return r;
    if (!FShapes.empty() && FShapes.back().TextDepth == FDepth)
        if (TRVRTFErrorCode r = EndShapeText(); r) return r;
    if (ending != FStack.Top().Destination) {
        if (TRVRTFErrorCode r = EndDestination(ending); r) return r;
        // Copied once more, since the copy above was made before EndDestination ran.
        if (ending == rtfd_FieldInstruction) FStack.EditTop().FieldResultHandled = FState.FieldResultHandled;
    }
    TRVRTFHeaderFooterType hf = FState.HFType;
    if (hf != FStack.Top().HFType && (hf == rtf_hf_Header || hf == rtf_hf_Footer) && OnHeaderFooter) {
        // Tables of the header or footer are closed before the handler hears that it has ended.
        if (TRVRTFErrorCode r = SyncTableLevel(true); r) return r;
        bool supported = false;
        OnHeaderFooter(this, hf, false, supported);
    }
    // Both values are taken now, because the pop overwrites the state they are read from.
    bool footnoteEnds = FState.InFootnote && !FStack.Top().InFootnote;
    int outerTableLevel = FState.NoteOuterTableLevel;
    FState = FStack.Pop();
    // The finished numbering becomes the marker of the paragraph outside its group. Set before the
    // pop, it would be lost with the inner state.
    if (ending == rtfd_OldNumbering && FState.Destination != rtfd_OldNumbering && FOldNumbering) {
        TRVRTFParaProperties& para = FState.EditPara();
        if (!para.Marker) para.Marker.emplace();
        para.Marker->CopyFrom(*FOldNumbering, false);
        FOldNumbering.reset();
    }
    if (footnoteEnds) {
        // Closes the note's own tables from the innermost out, and stops if the handler declines
        // one.
        while (FTableLevel > 0 && FireTable(rvf_tbl_TableEnd))
            --FTableLevel;
        // The tables open around the note are still open; the next text
        // closes them when it is outside them.
        FTableLevel = outerTableLevel;
        if (OnNote) OnNote(this, rtf_ne_End, FNextPosition);
        // The paragraph that holds the note goes on after it, whatever its
        // own paragraphs ended with.
        FNextPosition = rtf_ts_ContinuePara;
        FFrameEndedParagraph = false;
    }
    if (!FShapes.empty() && FShapes.back().Depth == FDepth)
        if (TRVRTFErrorCode r = EndShape(); r) return r;
    --FDepth;
    return rtf_ec_OK;
}

// ---------------------------------------------------------------- characters and text

TRVRTFErrorCode TRVRTFReader::ParseChar(uint8_t Ch) {
    TRVRTFErrorCode r;
    if (FState.Destination == rtfd_Normal) {
        bool isBreak = (Ch == 10 || Ch == 13) && OnUpdateMarker;
        if (isBreak) UpdateMarker();
        r = CollectText(Ch, true, true);
        if (isBreak && r == rtf_ec_OK) UpdateMarker();
    } else {
        r = DestinationChar(Ch);
    }
    // Each byte of binary data is counted here whatever its destination. With a count of 3, the
    // third byte brings it to 0 and ends binary input.
    if (FState.InputState == rtfis_Binary && --FBinaryCount < 1) FState.InputState = rtfis_Normal;
    return r;
}

// Ch of 0 fires what is pending and adds nothing, 13 ends a line and 10 a paragraph. Any other
// character is appended.
TRVRTFErrorCode TRVRTFReader::CollectText(uint8_t Ch, bool SyncTables, bool AllowClosing) {
    if (SyncTables)
        if (TRVRTFErrorCode r = SyncTableLevel(AllowClosing); r) return r;
    // The text before the tab is fired first and then the tab by itself, so that the handler gets
    // it as a separate piece.
    if (TabsAsItems && Ch == 9) {
        if (TRVRTFErrorCode r = Emit(rtf_ts_ContinuePara, false); r) return r;
        FPendingText.assign(1, '\t');
        return Emit(rtf_ts_ContinuePara, false);
    }
    switch (Ch) {
    case 0:
        return Emit(rtf_ts_ContinuePara, false);
    case 13:
        return Emit(rtf_ts_NewLine, true);
    case 10: {
        if (TRVRTFErrorCode r = KeepEmptyItem(); r) return r;
        TRVRTFErrorCode r = Emit(rtf_ts_NewPara, true);
        // The frame's own paragraph, whose border a group of its text may
        // have set and ended with.
        if (TOpenShape* frame = FrameBeingRead();
            frame && frame->BoxOpen && FState.InFootnote == frame->InNote)
            frame->BoxParagraphEnded = true;
        return r;
    }
    default:
        // Unicode text that is waiting came earlier, so it is fired before the first byte joins
        // the other buffer.
        if (!FPendingUnicode.empty())
            if (TRVRTFErrorCode r = Emit(rtf_ts_ContinuePara, false); r) return r;
        FPendingText += char(Ch);
        return rtf_ec_OK;
    }
}

TRVRTFErrorCode TRVRTFReader::EmitPending(bool SyncTables, bool AllowClosing) {
    return CollectText(0, SyncTables, AllowClosing);
}

// An emission at the next-text position P; Q (when HasQ, else 0, which is
// rtf_ts_ContinuePara) becomes the next position.
TRVRTFErrorCode TRVRTFReader::Emit(TRVRTFPosition Q, bool HasQ) {
    if (!HasQ) Q = rtf_ts_ContinuePara;
    // Whether Q comes of a hidden mark; the text fired now is told of the
    // mark before it.
    const bool hiddenMark = Q != rtf_ts_ContinuePara && FState.Char().Hidden;
    // The text goes out with the position set by the mark before it, not by the one after it. For
    // a, a paragraph end, then b, the mark fires a and stores rtf_ts_NewPara, and b is later fired
    // with that.
    TRVRTFPosition p = FNextPosition;
    if (!FForceEmit && FPendingText.empty() && FPendingUnicode.empty()) {
        // Nothing to fire and no new paragraph or line waiting: it is enough to remember the mark
        // for the next text.
        if (p == rtf_ts_ContinuePara) {
            FNextPosition = Q;
            FMarkHidden = hiddenMark;
            FFrameEndedParagraph = false;
            return rtf_ec_OK;
        }
        // A mere flush leaves a waiting paragraph start in place for the text to come. With a
        // second mark the code goes on and fires an empty text, which makes the empty paragraph.
        if (!HasQ) return rtf_ec_OK;
        // The paragraph ended already with the text of a frame in it.
        if (FFrameEndedParagraph && Q == rtf_ts_NewPara) {
            FFrameEndedParagraph = false;
            return rtf_ec_OK;
        }
    }
    FNextPosition = Q;
    TRVRTFErrorCode r = FireText(p);
    FMarkHidden = hiddenMark;
    return r;
}

// Completes the paragraph's formatting just before its text is fired. It runs for each piece of
// text, but shading already blended and tabs already completed are passed over.
const TRVRTFParaProperties& TRVRTFReader::FinalisedPara() {
    FrameParagraphBorder();
    const TRVRTFParaProperties& para = FState.Para();
    if (para.Shading != 0 || (!para.Tabs.empty() && !para.TabsFinalised)) FState.EditPara().Finalise();
    if (const TRVRTFListLevel97* level = ListLevelOf(para)) {
        // Other word processors read the left indent of an item equal to
        // its level's as none where the item gives a first-line indent of
        // its own and no right indent: the item stands where they put it.
        const auto& words = para.IndentWords;
        // Example: the level has a left indent of 720 and a first-line indent of -360, the item
        // 720 and 0 with no right indent word; the item's left indent becomes 0.
        if (para.LeftIndent == level->LeftIndent && para.FirstIndent != level->FirstIndent &&
            !words[rtf_indent_Right].At && !words[rtf_indent_End].At && !para.RightToLeft)
            FState.EditPara().LeftIndent = 0;
    }
    return FState.Para();
}

// Goes from the paragraph's override to its list and on to the level, giving null where an index
// points outside its table. The level number is clamped first, yet a list may hold fewer levels
// than the limit, so the size is checked as well. The pointer leads into the list table and must
// not be kept while that changes.
const TRVRTFListLevel97* TRVRTFReader::ListLevelOf(const TRVRTFParaProperties& Para) const {
    if (Para.ListOverrideIndex < 0 || Para.ListOverrideIndex >= int(FListOverrideTable.size()))
        return nullptr;
    const int list = FListOverrideTable[std::size_t(Para.ListOverrideIndex)].ListIndex;
    if (list < 0 || list >= int(FListTable.size())) return nullptr;
    const std::vector<TRVRTFListLevel97>& levels = FListTable[std::size_t(list)].Levels;
    const int level = std::clamp(Para.ListLevel, 0, RVRTFMaxListLevels - 1);
    return level < int(levels.size()) ? &levels[std::size_t(level)] : nullptr;
}

TRVRTFErrorCode TRVRTFReader::FireText(TRVRTFPosition Position) {
    FinalisedPara();
    // The handlers get the pending texts themselves, which keep their
    // buffers for the next text.
    TRVRTFErrorCode result = rtf_ec_OK;
    try {
        // A forced emission with nothing pending goes to OnNewText with an empty string, even when
        // there is a Unicode handler.
        if (OnNewUnicodeText && !FPendingUnicode.empty())
            OnNewUnicodeText(this, FPendingUnicode, Position);
        else if (OnNewText)
            OnNewText(this, FPendingText, Position);
    } catch (...) {
        // An exception in a handler ends the parse through this code. The buffers are emptied
        // below all the same.
        result = rtf_ec_Aborted;
    }
    // Known to the handler: the words after a frame in a paragraph begun
    // before it go on with that paragraph.
    FFrameEndedParagraph = false;
    FPendingText.clear();
    FPendingUnicode.clear();
    return result;
}

TRVRTFErrorCode TRVRTFReader::SetHidden(bool Value) {
    if (Value == FState.Char().Hidden) return rtf_ec_OK;
    // With nothing pending, the empty text that is forced out below already counts as hidden.
    // Pending text was read as visible and is fired so, the property changing only afterwards.
    if (Value && FPendingText.empty() && FPendingUnicode.empty()) FState.EditChar().Hidden = true;
    // Turning hidden text on fires something even if nothing is pending; turning it off fires only
    // what is there.
    FForceEmit = Value;
    TRVRTFErrorCode r = Emit(rtf_ts_ContinuePara, false);
    FForceEmit = false;
    FState.EditChar().Hidden = Value;
    return r;
}

void TRVRTFReader::StartOwnParagraphs() {
    // The marker has to be brought up to date first, since the reset drops it.
    UpdateMarker();
    FState.EditPara().Reset();
}

TRVRTFErrorCode TRVRTFReader::KeepEmptyItem() {
    const TRVRTFParaProperties& para = FState.Para();
    // An item is numbered either by a list or by an old-style marker with a level above 0.
    const bool numbered = para.ListOverrideIndex >= 0 || (para.Marker && para.Marker->Level > 0);
    if (!numbered || FNextPosition != rtf_ts_NewPara || ParagraphGoesOn() || !FPendingText.empty() ||
        !FPendingUnicode.empty())
        return rtf_ec_OK;
    // Unforced, Emit would return early for want of text. The empty text leaves
    // rtf_ts_ContinuePara behind, so the paragraph end that follows only records its position and
    // does not fire a second empty paragraph.
    FForceEmit = true;
    TRVRTFErrorCode r = Emit(rtf_ts_ContinuePara, false);
    FForceEmit = false;
    return r;
}

// ---------------------------------------------------------------- Unicode

TRVRTFErrorCode TRVRTFReader::UnicodeUnit(char16_t Unit) {
    if (TRVRTFErrorCode r = SyncTableLevel(true); r) return r;
    // Bytes gathered earlier are fired first, which keeps the two kinds of text in the order they
    // were read.
    if (!FPendingText.empty())
        if (TRVRTFErrorCode r = Emit(rtf_ts_ContinuePara, false); r) return r;
    // A unit of 0 adds nothing to the text.
    if (Unit != 0) FPendingUnicode += Unit;
    return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::UnicodeChar(int Param) {
    // Modulo 65536, also for negative numbers, without signed overflow.
    auto unit = char16_t(uint32_t(Param) & 0xFFFF);
    switch (FState.Destination) {
    case rtfd_Normal:
        if (!OnNewUnicodeText) return rtf_ec_OK;
        FPendingSkip = FState.UnicodeSkip;
        return UnicodeUnit(unit);
    case rtfd_NumberingTextAfter:
    case rtfd_NumberingTextBefore:
        if (FOldNumbering && unit >= 0xF000 && unit <= 0xF0FF) {
            int font = FOldNumbering->FontIndex;
            if (font >= 0 && font < FFontList.Count() && SameText(FFontList.Items(font).Name, "Symbol")) {
                FPendingSkip = FState.UnicodeSkip;
                return ParseChar(uint8_t(unit & 0xFF));
            }
        }
        break;
    case rtfd_ShapeValue:
    case rtfd_ShapeText:
        FPendingSkip = FState.UnicodeSkip;
        ShapeUnicode(unit);
        return rtf_ec_OK;
    case rtfd_LevelText:
        FPendingSkip = FState.UnicodeSkip;
        if (!FListTable.empty() && !FListTable.back().Levels.empty()) {
            TRVRTFListLevel97& level = FListTable.back().Levels.back();
            if (level.LevelTextW.empty()) level.LevelTextW = RVCodePageToWide(FCodePage, level.LevelText);
            // The one length check governs both texts, so a unit is added to both or to neither.
            if (int(level.LevelTextW.size()) < RVRTFMaxNameLength) {
                level.LevelTextW += unit;
                level.LevelText += RVWideToCodePage(FCodePage, std::u16string_view(&unit, 1));
            }
        }
        return rtf_ec_OK;
    default:
        break;
    }
    if (FState.UnicodeSkip <= 0) return rtf_ec_OK;
    FPendingSkip = FState.UnicodeSkip;
    // Other destinations take bytes, so the unit is converted to the code page and parsed like
    // typed characters. The skip set above does not swallow them, as it is counted down where
    // input is read and not in ParseChar.
    AnsiString bytes = RVWideToCodePage(FCodePage, std::u16string_view(&unit, 1));
    for (char c : bytes)
        if (TRVRTFErrorCode r = ParseChar(uint8_t(c)); r) return r;
    return rtf_ec_OK;
}

// ---------------------------------------------------------------- tables and markers

TRVRTFErrorCode TRVRTFReader::SyncTableLevel(bool AllowClosing) {
    int level = std::min(FState.Para().EffectiveTableLevel(), RVRTFMaxTableLevel);
    while (FTableLevel < level) {
        // Fired before the level goes up, once for each level: from 0 to a paragraph at level 2
        // the events come with FTableLevel at 0 and then 1.
        FireTable(rvf_tbl_TableStart);
        ++FTableLevel;
    }
    // Closing stops when the handler declines; the table then stays open and is tried again at a
    // later call that allows closing.
    if (AllowClosing && !FState.Para().NoTableClosing)
        while (FTableLevel > level && FireTable(rvf_tbl_TableEnd))
            --FTableLevel;
    return rtf_ec_OK;
}

bool TRVRTFReader::FireTable(TRVRTFTableEventKind Kind) {
    FFrameEndedParagraph = false;
    UpdateMarker();
    // Starts as true, so with no handler, or one that leaves it alone, the event counts as
    // processed.
    bool processed = true;
    if (Kind == rvf_tbl_TableStart) FRowAlignmentSet = false;
    const bool ends = Kind == rvf_tbl_TableEnd || Kind == rvf_tbl_TableForcedEnd;
    std::optional<TRVRTFParaBorder>* saved = FTableLevel >= 0 && std::size_t(FTableLevel) < FTableBoxes.size()
                                                 ? &FTableBoxes[std::size_t(FTableLevel)]
                                                 : nullptr;
    // FTableLevel is still the outer level here. A box left in the new table's place by an earlier
    // table at that level is dropped.
    if (Kind == rvf_tbl_TableStart && std::size_t(FTableLevel + 1) < FTableBoxes.size())
        FTableBoxes[std::size_t(FTableLevel + 1)].reset();
    FTableBoxOfFrame = false;
    if (ends) {
        // A box from the frame goes before the one saved for this level. FTableBox is filled only
        // for the length of the handler's call and cleared after it.
        FTableBox = FrameTableBox();
        FTableBoxOfFrame = FTableBox.has_value();
        if (!FTableBox && saved) FTableBox = *saved;
    }
    if (OnTable) OnTable(this, Kind, processed);
    // A table end that the handler declined keeps its saved box for the next try.
    if (ends && processed && saved) saved->reset();
    // A table of a frame's text placed in its box: what follows goes on in it.
    if (FTableBoxOfFrame && processed)
        if (TOpenShape* frame = FrameBeingRead()) frame->BoxOpen = frame->BoxParagraphEnded = true;
    FTableBox.reset();
    FTableBoxOfFrame = false;
    return processed;
}

void TRVRTFReader::UpdateMarker() {
    if (!OnUpdateMarker) return;
    if (const TRVRTFParaProperties& para = FState.Para(); para.Marker) {
        const TRVRTFCharProperties& ch = FState.Char();
        const TRVRTFMarkerProperties& m = *para.Marker;
        // The underline stays the marker's own, while bold, italic and strikeout follow the text:
        // an underlined bold marker beside italic text becomes underlined italic.
        TFontStyles style = (m.FontStyle & fsUnderline) | (ch.Style & (fsBold | fsItalic | fsStrikeOut));
        bool changes = (!(m.Fixed & rtf_fixed_Color) && m.Color != ch.Color) ||
                       (!(m.Fixed & rtf_fixed_Font) && m.FontIndex != ch.FontIndex) ||
                       (!(m.Fixed & rtf_fixed_Size) && m.FontSize != ch.Size) || m.FontStyle != style;
        // The paragraph is opened for editing only when something differs; most calls find the
        // marker already in step.
        if (changes) {
            TRVRTFMarkerProperties& edit = *FState.EditPara().Marker;
            if (!(edit.Fixed & rtf_fixed_Color)) edit.Color = ch.Color;
            if (!(edit.Fixed & rtf_fixed_Font)) edit.FontIndex = ch.FontIndex;
            if (!(edit.Fixed & rtf_fixed_Size)) edit.FontSize = ch.Size;
            edit.FontStyle = style;
        }
    }
    // Called whether or not the marker changed, and also for a paragraph without one.
    OnUpdateMarker(this);
}

// Gives null when the character's font index lies outside the font list, so callers have to check.
const TRVRTFFont* TRVRTFReader::CurrentFont() const {
    int index = FState.Char().FontIndex;
    return index >= 0 && index < FFontList.Count() ? &FFontList.Items(index) : nullptr;
}
