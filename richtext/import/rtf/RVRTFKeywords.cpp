// The control-word table in source order, its one sort and its lookup.
#include "richtext/import/rtf/RVRTFKeywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

// Builds a record for a word that stands for one byte. The byte travels in the slot that other
// kinds use for a property or destination index, so a reader of the table must look at the kind
// before it uses that slot. Being constexpr, the record is made at compile time, and its keyword
// is a view of a string literal, which lives as long as the program.
constexpr TRVRTFsymbol Ch(std::string_view K, int32_t Byte) {
    // Default and flag stay 0 because these words take no value. "par", "sect" and the keys that
    // are a real line feed or carriage return all carry 10, so a backslash at the end of a source
    // line gives the same record contents as \par, while "line" carries 13 to stay distinct from
    // them.
    return {K, 0, 0, rtf_kwd_Char, Byte, rtf_tgt_Other};
}
// Builds a record for a character that has both a UTF-16 unit and a one-byte form. Unit comes
// before Byte in the arguments, and both are plain int32_t, so swapping them would compile without
// complaint.
constexpr TRVRTFsymbol Uc(std::string_view K, int32_t Unit, int32_t Byte) {
    // The unit takes the slot where property words keep their default, and the byte takes the
    // index slot. "lquote" thus holds 0x2018 and 145. Where code page 1252 lacks the character,
    // the byte is a plain stand-by: "_" pairs 0x2011 with an ordinary hyphen, and "emspace" pairs
    // 0x2003 with 32, a normal space.
    return {K, Unit, 0, rtf_kwd_UnicodeChar, Byte, rtf_tgt_Other};
}
// Builds a record for a word that names the destination of its group. Index is one of the idest
// values, and many words may share one: "author", "info" and "xe" all carry idestSkip. Listing
// such a word keeps it apart from an unknown one, for which the lookup gives -1.
constexpr TRVRTFsymbol Ds(std::string_view K, int32_t Index) {
    return {K, 0, 0, rtf_kwd_Destination, Index, rtf_tgt_Other};
}
// Builds a record for the control words that change how the input after them is read, and so fit
// neither a character nor a property: \bin is followed by raw bytes, \' by two hex digits, and \*
// marks a destination that a reader may pass over.
constexpr TRVRTFsymbol Sp(std::string_view K, int32_t Index) {
    return {K, 0, 0, rtf_kwd_Special, Index, rtf_tgt_Other};
}
// A property word with its default; U: the default always replaces the parameter.
constexpr TRVRTFsymbol Pr(std::string_view K, int32_t Default, int32_t Index,
                          TRVRTFKeywordTarget Target = rtf_tgt_Other) {
    // Flag 0 lets a number written after the word count, and Default serves when there is none.
    // That is why "b" is listed this way with 1: \b means 1, yet \b0 can still turn bold off.
    // Target falls back to rtf_tgt_Other, so rows for characters and paragraphs must name theirs.
    return {K, Default, 0, rtf_kwd_Property, Index, Target};
}
// Suits families of words that each pick one fixed value of a shared property. "ql", "qr", "qc"
// and "qj" all lead to ipropAlignment with 0, 1, 2 and 3, so the word alone decides and a stray
// number after it must not.
constexpr TRVRTFsymbol U(std::string_view K, int32_t Default, int32_t Index,
                         TRVRTFKeywordTarget Target = rtf_tgt_Other) {
    // The 1 in the third slot is the sole difference from a record made by Pr. "ul" and "ulnone"
    // show the two side by side on ipropUnderline: the first may be given a number, the second
    // stands for 0 whatever follows it.
    return {K, Default, 1, rtf_kwd_Property, Index, Target};
}
// Short names that keep the rows of the table on one line each. They mark whether a property
// belongs to character or paragraph formatting; row and cell borders are marked as paragraph words
// too, next to the paragraph borders whose line types they share.
constexpr TRVRTFKeywordTarget C = rtf_tgt_Char, P = rtf_tgt_Para;

// One record per control word, spelt without its backslash and with its letter case kept. A row
// may be added anywhere, since SortedTable orders a copy, but RVRTFKeywordCount has to grow with
// it. The order here matters only between rows with the same keyword, where the first one wins, as
// with the two "pnuld" rows. A position in this array is not the index that FindRtfKeyword gives.
constexpr std::array<TRVRTFsymbol, RVRTFKeywordCount> SourceTable{{
    // characters
    Ch("par", 10),
    Ch("sect", 10),
    Ch("\n", 10),
    Ch("\r", 10),
    Ch("line", 13),
    Ch("tab", 9),
    Ch("~", 160),
    Ch("bullet", 149),
    Ch("{", '{'),
    Ch("}", '}'),
    Ch("\\", '\\'),
    // Unicode characters with their code-page 1252 bytes
    Uc("lquote", 0x2018, 145),
    Uc("rquote", 0x2019, 146),
    Uc("ldblquote", 0x201C, 147),
    Uc("rdblquote", 0x201D, 148),
    Uc("endash", 0x2013, 150),
    Uc("emdash", 0x2014, 151),
    Uc("emspace", 0x2003, 32),
    Uc("enspace", 0x2002, 32),
    Uc("qmspace", 0x2005, 32),
    Uc("-", 0x00AD, 173),
    Uc("_", 0x2011, '-'),
    // specials
    Sp("bin", ispecBin),
    Sp("'", ispecHex),
    Sp("*", ispecSkipDest),
    // destinations
    Ds("shp", idestShape),
    Ds("shpinst", idestShapeInstance),
    Ds("sn", idestShapeName),
    Ds("sv", idestShapeValue),
    Ds("shptxt", idestShapeText),
    Ds("shpgrp", idestShapeGroup),
    Ds("shprslt", idestShapeResult),
    Ds("shppict", idestShpPict),
    Ds("zorozudotablebox", idestTableBox),
    Ds("nonshppict", idestNonShpPict),
    Ds("pict", idestPict),
    Ds("fonttbl", idestFontTable),
    Ds("stylesheet", idestStyleSheet),
    Ds("colortbl", idestColorTable),
    Ds("bkmkstart", idestBookmarkStart),
    Ds("field", idestField),
    Ds("fldinst", idestFieldInstruction),
    Ds("fldrslt", idestFieldResult),
    Ds("nesttableprops", idestNestTableProps),
    Ds("header", idestHeader),
    Ds("footer", idestFooter),
    Ds("footnote", idestFootnote),
    Ds("pntxta", idestNumberingTextAfter),
    Ds("pntxtb", idestNumberingTextBefore),
    Ds("pn", idestOldNumbering),
    Ds("listtable", idestListTable),
    Ds("list", idestList),
    Ds("listname", idestListName),
    Ds("listlevel", idestListLevel),
    Ds("leveltext", idestLevelText),
    Ds("levelnumbers", idestLevelNumbers),
    Ds("listoverridetable", idestListOverrideTable),
    Ds("listoverride", idestListOverride),
    Ds("lfolevel", idestListOverrideLevel),
    Ds("object", idestObject),
    Ds("objdata", idestObjectData),
    Ds("result", idestObjectResult),
    Ds("upr", idestUnicodePair),
    Ds("ud", idestUnicodeText),
    // skipped groups
    Ds("nonesttables", idestSkip),
    Ds("author", idestSkip),
    Ds("buptim", idestSkip),
    Ds("comment", idestSkip),
    Ds("creatim", idestSkip),
    Ds("doccomm", idestSkip),
    Ds("footerf", idestSkip),
    Ds("footerl", idestSkip),
    Ds("footerr", idestSkip),
    Ds("ftncn", idestSkip),
    Ds("ftnsep", idestSkip),
    Ds("ftnsepc", idestSkip),
    Ds("headerf", idestSkip),
    Ds("headerl", idestSkip),
    Ds("headerr", idestSkip),
    Ds("info", idestSkip),
    Ds("keywords", idestSkip),
    Ds("operator", idestSkip),
    Ds("printim", idestSkip),
    Ds("private1", idestSkip),
    Ds("revtim", idestSkip),
    Ds("rxe", idestSkip),
    Ds("subject", idestSkip),
    Ds("tc", idestSkip),
    Ds("title", idestSkip),
    Ds("txe", idestSkip),
    Ds("xe", idestSkip),
    Ds("pntext", idestSkip),
    Ds("listtext", idestSkip),
    // character formatting
    Pr("b", 1, ipropBold, C),
    Pr("i", 1, ipropItalic, C),
    Pr("strike", 1, ipropStrike, C),
    Pr("ul", 1, ipropUnderline, C),
    U("ulnone", 0, ipropUnderline, C),
    Pr("uld", 3, ipropUnderlineType, C),
    Pr("uldash", 5, ipropUnderlineType, C),
    Pr("uldashd", 9, ipropUnderlineType, C),
    Pr("uldashdd", 11, ipropUnderlineType, C),
    Pr("uldb", 2, ipropUnderlineType, C),
    Pr("ulldash", 7, ipropUnderlineType, C),
    Pr("ulth", 1, ipropUnderlineType, C),
    Pr("ulthd", 4, ipropUnderlineType, C),
    Pr("ulthdash", 6, ipropUnderlineType, C),
    Pr("ulthdashd", 10, ipropUnderlineType, C),
    Pr("ulthdashdd", 12, ipropUnderlineType, C),
    Pr("ulthldash", 8, ipropUnderlineType, C),
    Pr("ulc", 0, ipropUnderlineColor, C),
    Pr("charscalex", 100, ipropCharScaleX, C),
    Pr("expndtw", 0, ipropCharSpacing, C),
    U("sub", 1, ipropSubSuper, C),
    U("super", 2, ipropSubSuper, C),
    U("nosupersub", 0, ipropSubSuper, C),
    Pr("up", 6, ipropUp, C),
    Pr("dn", 6, ipropDown, C),
    Pr("caps", 1, ipropAllCaps, C),
    Pr("fs", 24, ipropFontSize, C),
    Pr("cf", 0, ipropTextColor, C),
    Pr("chcbpat", 0, ipropBackColor, C),
    Pr("highlight", 0, ipropHighlight, C),
    Pr("lang", 0, ipropLanguage, C),
    Pr("plain", 0, ipropPlain, C),
    Pr("f", 0, ipropFont, C),
    Pr("af", 0, ipropAssociatedFont, C),
    Pr("v", 1, ipropHidden, C),
    Pr("fcharset", 0, ipropFontCharset, C),
    // paragraph formatting
    Pr("sl", 240, ipropLineSpacing, P),
    Pr("slmult", 1, ipropLineSpacingMulti, P),
    Pr("li", 0, ipropLeftIndent, P),
    Pr("ri", 0, ipropRightIndent, P),
    Pr("fi", 0, ipropFirstIndent, P),
    Pr("lin", 0, ipropStartIndent, P),
    Pr("rin", 0, ipropEndIndent, P),
    U("rtlpar", 1, ipropParaRightToLeft, P),
    U("ltrpar", 0, ipropParaRightToLeft, P),
    U("ql", 0, ipropAlignment, P),
    U("qr", 1, ipropAlignment, P),
    U("qc", 2, ipropAlignment, P),
    U("qj", 3, ipropAlignment, P),
    Pr("pard", 0, ipropParaReset, P),
    Pr("sb", 0, ipropSpaceBefore, P),
    Pr("sa", 0, ipropSpaceAfter, P),
    U("brdrnone", 0, ipropBorderType, P),
    U("brdrs", 1, ipropBorderType, P),
    U("brdrth", 2, ipropBorderType, P),
    U("brdrsh", 3, ipropBorderType, P),
    U("brdrdb", 4, ipropBorderType, P),
    U("brdrdot", 5, ipropBorderType, P),
    U("brdrdash", 6, ipropBorderType, P),
    U("brdrhair", 7, ipropBorderType, P),
    U("brdrdashsm", 8, ipropBorderType, P),
    U("brdrdashd", 9, ipropBorderType, P),
    U("brdrdashdd", 10, ipropBorderType, P),
    U("brdrtriple", 11, ipropBorderType, P),
    U("brdrtnthsg", 12, ipropBorderType, P),
    U("brdrthtnsg", 13, ipropBorderType, P),
    U("brdrtnthtnsg", 14, ipropBorderType, P),
    U("brdrtnthmg", 15, ipropBorderType, P),
    U("brdrthtnmg", 16, ipropBorderType, P),
    U("brdrtnthtnmg", 17, ipropBorderType, P),
    U("brdrtnthlg", 18, ipropBorderType, P),
    U("brdrthtnlg", 19, ipropBorderType, P),
    U("brdrtnthtnlg", 20, ipropBorderType, P),
    U("brdrwavy", 21, ipropBorderType, P),
    U("brdrwavydb", 22, ipropBorderType, P),
    U("brdrdashdotstr", 23, ipropBorderType, P),
    U("brdremboss", 24, ipropBorderType, P),
    U("brdrengrave", 24, ipropBorderType, P),
    U("brdrinset", 26, ipropBorderType, P),
    U("brdroutset", 27, ipropBorderType, P),
    U("brdrl", 0, ipropParaBorderSide, P),
    U("brdrt", 1, ipropParaBorderSide, P),
    U("brdrr", 2, ipropParaBorderSide, P),
    U("brdrb", 3, ipropParaBorderSide, P),
    U("box", 4, ipropParaBorderSide, P), // RVRTFAllSides
    Pr("brdrw", 1, ipropBorderWidth, P),
    Pr("brdrcf", 0, ipropBorderColor, P),
    Pr("brsp", 0, ipropBorderSpace, P),
    U("brdrbtw", 1, ipropBorderBetween, P),
    Pr("cbpat", 0, ipropParaBackColor, P),
    Pr("cfpat", 0, ipropParaPatternColor, P),
    Pr("shading", 0, ipropParaShading, P),
    U("keep", 1, ipropKeepTogether, P),
    U("keepn", 1, ipropKeepWithNext, P),
    // a frame's place and size: a positioned paragraph, when one is not 0
    Pr("absw", 0, ipropPositioned, P),
    Pr("absh", 0, ipropPositioned, P),
    Pr("posx", 0, ipropPositioned, P),
    Pr("posy", 0, ipropPositioned, P),
    Pr("dxfrtext", 0, ipropPositioned, P),
    Pr("dfrmtxtx", 0, ipropPositioned, P),
    Pr("dfrmtxty", 0, ipropPositioned, P),
    U("posxc", 1, ipropPositioned, P),
    U("posxi", 1, ipropPositioned, P),
    U("posxo", 1, ipropPositioned, P),
    U("posxr", 1, ipropPositioned, P),
    U("posxl", 1, ipropPositioned, P),
    U("posyt", 1, ipropPositioned, P),
    U("posyc", 1, ipropPositioned, P),
    U("posyb", 1, ipropPositioned, P),
    U("posyin", 1, ipropPositioned, P),
    U("posyout", 1, ipropPositioned, P),
    U("phmrg", 1, ipropPositioned, P),
    U("phpg", 1, ipropPositioned, P),
    U("phcol", 1, ipropPositioned, P),
    U("pvmrg", 1, ipropPositioned, P),
    U("pvpg", 1, ipropPositioned, P),
    U("pvpara", 1, ipropPositioned, P),
    Pr("tx", 0, ipropTabPosition, P),
    U("tqr", 1, ipropTabAlign, P),
    U("tqc", 2, ipropTabAlign, P),
    U("tqdec", 3, ipropTabAlign, P),
    U("tldot", 1, ipropTabLeader, P),
    U("tlmdot", 2, ipropTabLeader, P),
    U("tlhyph", 3, ipropTabLeader, P),
    U("tlul", 4, ipropTabLeader, P),
    U("tlth", 4, ipropTabLeader, P),
    U("tleq", 5, ipropTabLeader, P),
    Pr("jclisttab", 0, ipropListTab, P),
    Pr("ls", 1, ipropListOverride, P),
    Pr("ilvl", 1, ipropListLevel, P),
    U("trbrdrl", 0, ipropRowBorderSide, P),
    U("trbrdrt", 1, ipropRowBorderSide, P),
    U("trbrdrr", 2, ipropRowBorderSide, P),
    U("trbrdrb", 3, ipropRowBorderSide, P),
    U("clbrdrl", 0, ipropCellBorderSide, P),
    U("clbrdrt", 1, ipropCellBorderSide, P),
    U("clbrdrr", 2, ipropCellBorderSide, P),
    U("clbrdrb", 3, ipropCellBorderSide, P),
    Pr("absnoovrlp", 0, ipropNoTableClosing, P),
    // section, document and the rest
    Pr("deflang", 0, ipropDefLanguage),
    Pr("cols", 1, ipropColumns),
    Pr("pgnx", 0, ipropPageNumberX),
    Pr("pgny", 0, ipropPageNumberY),
    Pr("headery", 720, ipropHeaderY),
    Pr("footery", 720, ipropFooterY),
    Pr("paperw", 12240, ipropPaperWidth),
    Pr("paperh", 15840, ipropPaperHeight),
    Pr("margl", 1800, ipropLeftMargin),
    Pr("margr", 1800, ipropRightMargin),
    Pr("margt", 1440, ipropTopMargin),
    Pr("margb", 1440, ipropBottomMargin),
    Pr("pgnstart", 1, ipropPageNumberStart),
    U("sbknone", 0, ipropSectionBreak),
    U("sbkcol", 1, ipropSectionBreak),
    U("sbkeven", 2, ipropSectionBreak),
    U("sbkodd", 3, ipropSectionBreak),
    U("sbkpage", 4, ipropSectionBreak),
    U("pgndec", 0, ipropPageNumberFormat),
    U("pgnucrm", 1, ipropPageNumberFormat),
    U("pgnlcrm", 2, ipropPageNumberFormat),
    U("pgnucltr", 3, ipropPageNumberFormat),
    U("pgnlcltr", 4, ipropPageNumberFormat),
    U("facingp", 1, ipropFacingPages),
    U("margmirror", 1, ipropMirrorMargins),
    U("landscape", 1, ipropLandscape),
    Pr("viewscale", 100, ipropViewScale),
    Pr("viewzk", 0, ipropViewZoomKind),
    Pr("sectd", 0, ipropSectionReset),
    Pr("deff", 0, ipropDefFont),
    U("chbrdr", 0, ipropCharBorder),
    Pr("ansicpg", 0, ipropAnsiCodePage),
    // The character sets of the header, for files without \ansicpg.
    U("ansi", 1252, ipropAnsiCodePage),
    U("mac", 10000, ipropAnsiCodePage),
    U("pc", 437, ipropAnsiCodePage),
    U("pca", 850, ipropAnsiCodePage),
    Pr("u", 0, ipropUnicode),
    Pr("uc", 1, ipropUnicodeSkip),
    Pr("page", 0, ipropPage),
    Pr("pagebb", 1, ipropPageBreakBefore),
    Pr("red", 0, ipropRed),
    Pr("green", 0, ipropGreen),
    Pr("blue", 0, ipropBlue),
    U("fnil", 0, ipropFontFamily),
    U("froman", 1, ipropFontFamily),
    U("fswiss", 2, ipropFontFamily),
    U("fmodern", 3, ipropFontFamily),
    U("fscript", 4, ipropFontFamily),
    U("fdecor", 5, ipropFontFamily),
    U("ftech", 6, ipropFontFamily),
    U("fbidi", 7, ipropFontFamily),
    Pr("s", 0, ipropStyleNumber),
    Pr("cs", 0, ipropCharStyleNumber),
    Pr("ds", 0, ipropSectionStyleNumber),
    Pr("sbasedon", 0, ipropStyleBasedOn),
    Pr("snext", 0, ipropStyleNext),
    Pr("additive", 0, ipropStyleAdditive),
    Pr("shidden", 0, ipropStyleHidden),
    Pr("picw", 0, ipropPicWidth),
    Pr("pich", 0, ipropPicHeight),
    Pr("shpleft", 0, ipropShapeLeft),
    Pr("shptop", 0, ipropShapeTop),
    Pr("shpright", 0, ipropShapeRight),
    Pr("shpbottom", 0, ipropShapeBottom),
    Pr("picscalex", 100, ipropPicScaleX),
    Pr("picscaley", 100, ipropPicScaleY),
    Pr("picwgoal", 0, ipropPicGoalWidth),
    Pr("pichgoal", 0, ipropPicGoalHeight),
    Pr("wbmwidthbytes", 0, ipropPicWidthBytes),
    Pr("wbmbitspixel", 1, ipropPicBitsPixel),
    Pr("wbmplanes", 1, ipropPicPlanes),
    U("emfblip", 0, ipropPicType),
    U("pngblip", 1, ipropPicType),
    U("jpegblip", 2, ipropPicType),
    U("macpict", 3, ipropPicType),
    U("pmmetafile", 4, ipropPicType),
    U("dibitmap", 6, ipropPicType),
    U("wbitmap", 7, ipropPicType),
    Pr("wmetafile", 1, ipropPicWmf),
    Pr("picbmp", 1, ipropPicBmp),
    U("objemb", 0, ipropObjectType),
    U("objlink", 1, ipropObjectType),
    U("objautlink", 2, ipropObjectType),
    U("objsub", 3, ipropObjectType),
    U("objpub", 4, ipropObjectType),
    U("objicemb", 5, ipropObjectType),
    U("objhtml", 6, ipropObjectType),
    U("objocx", 7, ipropObjectType),
    Pr("objw", 0, ipropObjectWidth),
    Pr("objh", 0, ipropObjectHeight),
    Pr("pnlvl", 1, ipropPnLevel),
    U("pnlvlblt", 11, ipropPnLevel),
    U("pnlvlbody", 10, ipropPnLevel),
    Pr("pnhang", 1, ipropPnHanging),
    U("pndec", 1, ipropPnType),
    U("pnlcltr", 2, ipropPnType),
    U("pnucltr", 3, ipropPnType),
    U("pnlcrm", 4, ipropPnType),
    U("pnucrm", 5, ipropPnType),
    Pr("pnb", 1, ipropPnBold),
    Pr("pni", 1, ipropPnItalic),
    Pr("pnul", 1, ipropPnUnderline),
    Pr("pnuld", 1, ipropPnUnderline),
    Pr("pnuld", 1, ipropPnUnderline),
    Pr("pnuldash", 1, ipropPnUnderline),
    Pr("pnuldashd", 1, ipropPnUnderline),
    Pr("pnuldashdd", 1, ipropPnUnderline),
    Pr("pnulhair", 1, ipropPnUnderline),
    Pr("pnulth", 1, ipropPnUnderline),
    Pr("pnulwave", 1, ipropPnUnderline),
    Pr("pnuldb", 1, ipropPnUnderline),
    Pr("pnulw", 1, ipropPnUnderline),
    U("pnulnone", 0, ipropPnUnderline),
    Pr("pnstrike", 1, ipropPnStrike),
    Pr("pncf", 0, ipropPnColor),
    Pr("pnf", 0, ipropPnFont),
    Pr("pnfs", 0, ipropPnFontSize),
    Pr("pnindent", 0, ipropPnIndent),
    Pr("pnsp", 0, ipropPnSpace),
    U("pnql", 0, ipropPnAlign),
    U("pnqr", 1, ipropPnAlign),
    U("pnqc", 2, ipropPnAlign),
    Pr("pnstart", 1, ipropPnStart),
    Pr("pnseclvl", 1, ipropPnSectionLevel),
    Pr("listid", 0, ipropListId),
    Pr("listsimple", 1, ipropListSimple),
    Pr("levelstartat", 1, ipropLevelStartAt),
    Pr("levelnfc", 0, ipropLevelNfc),
    Pr("leveljc", 0, ipropLevelJc),
    Pr("levelold", 1, ipropLevelOld),
    Pr("levelindent", 0, ipropLevelIndent),
    Pr("levelspace", 0, ipropLevelSpace),
    Pr("levelfollow", 0, ipropLevelFollow),
    Pr("levellegal", 1, ipropLevelLegal),
    Pr("levelnorestart", 1, ipropLevelNoRestart),
    Pr("listoverridecount", 0, ipropListOverrideCount),
    Pr("listoverridestartat", 1, ipropListOverrideStartAt),
    Pr("ftnalt", 0, ipropEndNote),
    Pr("chftn", 0, ipropNoteCharacter),
    // tables
    U("row", 0, ipropRowEnd),
    U("nestrow", 1, ipropRowEnd),
    U("cell", 0, ipropCellEnd),
    U("nestcell", 1, ipropCellEnd),
    Pr("intbl", 0, ipropInTable),
    Pr("itap", 1, ipropTableLevel),
    U("lastrow", 0, ipropLastRow),
    Pr("trowd", 0, ipropRowReset),
    U("trql", 0, ipropRowAlign),
    U("trqr", 1, ipropRowAlign),
    U("trqc", 2, ipropRowAlign),
    Pr("trgaph", 0, ipropRowGap),
    Pr("trleft", 0, ipropRowLeft),
    Pr("trrh", 0, ipropRowHeight),
    Pr("trhdr", 0, ipropRowHeading),
    Pr("trpaddl", 0, ipropRowPaddingLeft),
    Pr("trpaddr", 0, ipropRowPaddingRight),
    Pr("trpaddt", 0, ipropRowPaddingTop),
    Pr("trpaddb", 0, ipropRowPaddingBottom),
    Pr("trpaddfl", 0, ipropRowPaddingUnitLeft),
    Pr("trpaddfr", 0, ipropRowPaddingUnitRight),
    Pr("trpaddft", 0, ipropRowPaddingUnitTop),
    Pr("trpaddfb", 0, ipropRowPaddingUnitBottom),
    Pr("trspdl", 0, ipropRowSpacingLeft),
    Pr("trspdr", 0, ipropRowSpacingRight),
    Pr("trspdt", 0, ipropRowSpacingTop),
    Pr("trspdb", 0, ipropRowSpacingBottom),
    Pr("trspdfl", 0, ipropRowSpacingUnitLeft),
    Pr("trspdfr", 0, ipropRowSpacingUnitRight),
    Pr("trspdft", 0, ipropRowSpacingUnitTop),
    Pr("trspdfb", 0, ipropRowSpacingUnitBottom),
    Pr("trwWidth", 0, ipropRowWidth),
    Pr("trftsWidth", 0, ipropRowWidthUnit),
    U("clvmgf", 1, ipropCellVMerge),
    U("clvmrg", 2, ipropCellVMerge),
    U("clmgf", 1, ipropCellHMerge),
    U("clmrg", 2, ipropCellHMerge),
    Pr("clwWidth", 0, ipropCellWidth),
    Pr("clftsWidth", 0, ipropCellWidthUnit),
    Pr("clcbpat", 0, ipropCellBackColor),
    Pr("clcbpatraw", 0, ipropCellBackColor),
    Pr("clcfpat", 0, ipropCellPatternColor),
    Pr("clshdng", 0, ipropCellShading),
    // As word processors write and read them, \clpadl is the top padding
    // and \clpadt the left one; their units (\clpadf*) are taken as twips
    // whatever they say, as LibreOffice takes them.
    Pr("clpadl", 0, ipropCellPaddingTop),
    Pr("clpadt", 0, ipropCellPaddingLeft),
    Pr("clpadr", 0, ipropCellPaddingRight),
    Pr("clpadb", 0, ipropCellPaddingBottom),
    U("clvertalt", 0, ipropCellVAlign),
    U("clvertalc", 2, ipropCellVAlign),
    U("clvertalb", 1, ipropCellVAlign),
    Pr("cellx", 0, ipropCellRight),
    Pr("zorozudocbw", 0, ipropEngineCellWidth),
    Pr("zorozudocbh", 0, ipropEngineCellHeight),
    Pr("zorozudotbw", 0, ipropEngineRowWidth),
    Pr("zorozudotph", 0, ipropEngineRowHPadding),
    Pr("zorozudotpv", 0, ipropEngineRowVPadding),
}};

// Every record is filled: a short list would leave empty ones at the end.
static_assert([] {
    // Too many rows already fail to compile, as the array has a fixed size, so this loop has to
    // catch only too few. Rows left out are value-initialised and have an empty keyword: with the
    // count one higher than the rows written, the last record is empty and the build stops here.
    for (const TRVRTFsymbol& r : SourceTable)
        if (r.Keyword.empty()) return false;
    // Together with the fixed array size, reaching this point proves that the number of rows
    // equals RVRTFKeywordCount, which the loops and the slot table rely on.
    return true;
}());

// Sorted by keyword as bytes, once for the process.
const std::array<TRVRTFsymbol, RVRTFKeywordCount>& SortedTable() {
    // A function-local static is built on the first call, and the language makes other threads
    // wait until it is done. Its source is a compile-time constant, so a call made while other
    // globals are still being initialised works as well.
    static const std::array<TRVRTFsymbol, RVRTFKeywordCount> sorted = [] {
        // The source table is constexpr and cannot be reordered, so the sort works on a copy. Only
        // the records are copied; their keywords go on viewing the same string literals.
        auto table = SourceTable;
        // Stability is what keeps equal keywords in source order, and KeywordSlots depends on it
        // to let the first of them win; std::sort could swap them. Comparison is by unsigned byte,
        // with a prefix before the longer word: the line feed key comes first, punctuation such as
        // "'" and "*" before the letters, and "b" before "bin".
        std::stable_sort(table.begin(), table.end(),
                         [](const TRVRTFsymbol& A, const TRVRTFsymbol& B) { return A.Keyword < B.Keyword; });
        return table;
    }();
    // The reference stays valid and the order fixed for the rest of the run, so an index into this
    // table may be kept and used later within the same process. Adding a keyword shifts the
    // indexes behind it, so they should not be stored anywhere that outlives the build.
    return sorted;
}

// Open addressing over the sorted table, filled in its order so that a
// keyword listed twice finds its first record: about one comparison a
// lookup, where a binary search took several.
constexpr std::size_t KeywordSlotCount = 1024;
// At most half the slots are filled, which allows up to 512 keywords. This keeps the chains short
// and guarantees the free slots that end every probe. The slot count must also be a power of two,
// because the code masks with the count minus 1 instead of dividing; the next size up is 2048.
static_assert(KeywordSlotCount >= 2 * RVRTFKeywordCount);

// FNV-1a over the bytes of the keyword, in 32 bits. Filling and lookup both call it, so a change
// here keeps them in step. For "b" the low ten bits of the result are 485, and that is the slot
// where its probe starts.
uint32_t KeywordHash(std::string_view Keyword) {
    uint32_t h = 2166136261u;
    // The cast to uint8_t comes before the widening: where char is signed, a byte of 0x80 or more
    // would otherwise spread its sign over the upper bits and hash differently from platform to
    // platform. The multiplication wraps modulo 2^32, which is well defined for unsigned numbers.
    for (char c : Keyword)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// Maps a hash to an index in the sorted table. Slots hold indexes rather than records, so this
// array and SortedTable belong together and neither may be reordered alone. An int16_t is wide
// enough, as the assertion above limits indexes to 511.
const std::array<int16_t, KeywordSlotCount>& KeywordSlots() {
    // Building this calls SortedTable, which is then built first if it was not yet. The dependency
    // runs one way only; a call back from there into this function during its initialisation would
    // be an error.
    static const std::array<int16_t, KeywordSlotCount> slots = [] {
        std::array<int16_t, KeywordSlotCount> s;
        // A local std::array of integers starts with indeterminate values, so the marker for a
        // free slot must be written first. It is -1 because 0 is a real index, that of the line
        // feed key.
        s.fill(-1);
        const auto& table = SortedTable();
        // Ascending order is essential here: of two equal keywords, the lower index is placed
        // first and so lies earlier on the chain that they share.
        for (int i = 0; i < RVRTFKeywordCount; ++i) {
            // The mask keeps the low ten bits of the hash, a number from 0 to 1023, as the
            // preferred slot.
            std::size_t at = KeywordHash(table[std::size_t(i)].Keyword) & (KeywordSlotCount - 1);
            // Linear probing: a taken slot sends the keyword on to the next one, and after slot
            // 1023 the mask wraps round to 0, since 1024 & 1023 is 0. Equal keywords are not
            // detected, so the second takes a slot of its own that no lookup stops at.
            while (s[at] >= 0)
                at = (at + 1) & (KeywordSlotCount - 1);
            s[at] = int16_t(i);
        }
        return s;
    }();
    return slots;
}

} // namespace

// Gives the record for an index that FindRtfKeyword returned. The reference is to the shared
// constant table, so the caller neither owns nor frees it.
const TRVRTFsymbol& RtfKeywordRecord(int Index) {
    // at() checks the range. The -1 of a failed lookup becomes a huge size_t in the cast and
    // raises std::out_of_range instead of reading outside the table, but callers that expect
    // unknown words should test for -1 first.
    return SortedTable().at(std::size_t(Index));
}

// Gives the index in the sorted table, or -1 for an unknown word. The keyword must come without
// its backslash and without its numeric parameter: "fs" is found, "fs24" is not. Matching is exact
// by byte, so "trwWidth" is found and "trwwidth" is not.
int FindRtfKeyword(std::string_view Keyword) {
    // No record has an empty keyword, so the answer is known before any hashing, and the tables
    // need not be built for it.
    if (Keyword.empty()) return -1;
    const auto& table = SortedTable();
    const auto& slots = KeywordSlots();
    // The loop has no end condition of its own; it relies on the free slots that the size
    // assertion guarantees. Start and step must match those in KeywordSlots exactly, or the walk
    // would leave the chain on which the keyword was placed.
    for (std::size_t at = KeywordHash(Keyword) & (KeywordSlotCount - 1);;
         at = (at + 1) & (KeywordSlotCount - 1)) {
        int index = slots[at];
        // A free slot proves the word absent: filling would have used this slot before going
        // further, and nothing is ever removed that could leave a gap in a chain.
        if (index < 0) return -1;
        // Different keywords can share a slot or a stretch of a chain, so an occupied slot is only
        // a candidate until the text itself is compared. The first match ends the walk, which is
        // how "pnuld" yields the earlier of its two records.
        if (table[std::size_t(index)].Keyword == Keyword) return index;
    }
}
