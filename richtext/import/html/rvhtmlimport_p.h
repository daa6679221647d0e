// What the sources of the HTML importer share: one import's working
// records (containers, lists, the current font) and the pass over the
// tokens, whose members the sources define by concern.
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "richtext/engine/items/RVGraphic.h"
#include "richtext/import/html/rvhtmlimport.h"

// The code page a page declares for itself (a byte order mark, or the
// charset of a meta element in its first 1024 bytes); 0 when none is
// declared or known.
unsigned HtmlDeclaredCodePage(std::string_view Html);

// ASCII letters lowered; the rest as it is.
AnsiString HtmlLower(std::string_view Text);
// A whole text as a signed decimal number, else Default.
int HtmlNumber(const AnsiString& Text, int Default);

// Caps that keep hostile input from growing the document without end.
inline constexpr int HtmlMaxContainers = 64;
inline constexpr int HtmlMaxListLevels = 32;
inline constexpr int HtmlMaxSpan = 64;
inline constexpr int HtmlMaxTableCells = 100000;
inline constexpr int64_t HtmlMaxPictureFile = int64_t(64) << 20;

// One open list.
struct TContainerIndentType {
    uint8_t Ordered = 0;
    uint8_t Kind = 1;
    int Counter = 1;
};

enum TContainerKind : uint8_t { ckDocument, ckTable, ckRow, ckCell };

class THtmlTable;
class TRVTableItemInfo;

// One open container: the document, a table, a row or a cell.
struct TContainerDataType {
    std::vector<int> Alignments;
    std::vector<int> Paras;
    std::vector<int> TextStyles;
    std::vector<TContainerIndentType> Lists;
    TContainerKind Kind = ckDocument;
    int SavedStyle = 0;
    int ParaStyle = 0;
    int ListStyle = -1;
    uint8_t VAlign = 1;
    TColor Color = clNone;
    uint8_t PendingKind = 0;
    int PendingNumber = 0;
    bool ListPending = false;
    // The open list item has its marker, and text after it.
    bool ItemHasMarker = false;
    bool ItemHasText = false;
    // A table waiting for its closing tag, and the data that receives items.
    std::unique_ptr<THtmlTable> Table;
    TCustomRVData* Data = nullptr;
    // Of a table, row or cell container: the table it belongs to.
    THtmlTable* OwnTable = nullptr;

    TContainerDataType();
    ~TContainerDataType();
};

struct TFontState {
    AnsiString Name;
    int Size = 12;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
};

struct TParaClass {
    AnsiString Align;
    int Style = 0;
};

class THtmlImportRun {
public:
    THtmlImportRun(TRvHtmlImporter& Importer, std::string_view Html);
    ~THtmlImportRun();
    void Run();

private:
    // ---- the pass with its table of tags, and the page's and the blocks'
    // tags (rvhtmlimport.cpp)
    void HandleTag(const AnsiString& Name);
    void SkipTo(const char* Closing);
    void Warn(const AnsiString& Text);
    void UpdateSelection();
    void TitleTag();
    void BodyTag();
    void ParagraphEndTag();
    void DivTag();
    void CenterTag();
    void DivEndTag();
    void BreakTag();
    void FontEndTag();
    void SpanEndTag();
    void PreTag();
    void PreEndTag();
    void HorizontalLineTag();
    void BulletListTag();
    void NumberedListTag();
    void ListEndTag(bool Ordered);
    // The page's "style" element.
    void StyleElementTag();
    void UnknownTag(const AnsiString& Name);

    // ---- text, styles and containers (rvhtmlimportText.cpp)
    TContainerDataType& Top() { return *FContainers.back(); }
    void Flush();
    // False for blank text, which waits for the next.
    bool AddTextItem(const AnsiString& Text);
    void AddEmptyParagraph();
    int NextParaNo();
    int UnicodeStyleFor(int StyleNo, const WideString& Text);
    void CaptionTag(bool Opening);
    int HeadingPara(int Para);
    TRVTag LinkTag(int& StyleNo, AnsiString& Text);
    void SelectStyle(int Stack);
    void RestoreStyle(bool WithVShift);
    void FontFromStyle(int StyleNo, bool WithVShift);
    int FindTextStyle(const TFontState& Font, bool Jump, int VShift);
    // After styles changed in place.
    void ForgetStyleIndex();
    int ParaForAlignment(int Alignment);
    void PushAlignment(int Alignment, int ParaStyle);
    void PopAlignment();
    void PushContainer(TContainerKind Kind, int Alignment);
    void PopContainers(TContainerKind Kind);
    void StyleTag(TFontStyles Style, bool Add);
    void SubSuperTag(int VShift, bool Open);
    void FontTag();
    void SpanTag();
    void HeadingTag(int Level, bool Open);
    void LinkOpenTag();
    void LinkCloseTag();
    void ParagraphTag();

    // ---- lists (rvhtmlimportLists.cpp)
    void OpenList(bool Ordered, int Kind, int Start);
    void CloseList(bool Ordered);
    void ListItemTag();
    void AddListMarker();
    void SetUpLevel(TRVListLevel& Level, int Kind, int Depth);

    // ---- tables (rvhtmlimportTables.cpp)
    void LeaveCaption();
    void TableOpenTag();
    void SetTableBorders(TRVTableItemInfo& T, const AnsiString& Style);
    void RowTag();
    void CellTag(bool Header);
    bool TakeNextFreeCell(THtmlTable& T);
    void MergeSpannedCells(THtmlTable& T);
    void OpenCell(THtmlTable& T, bool Header);
    void CellEndTag(bool Header);
    void RowEndTag();
    void TableEndTag();
    bool InCell() const;
    // From a cell to between the cells of its table.
    void LeaveCell();
    void CloseTable();
    void CloseOpenTables();

    // ---- pictures (rvhtmlimportPictures.cpp)
    std::unique_ptr<TRVGraphic> LoadPicture(const AnsiString& Source, int Width, int Height, bool Substitute);
    void PictureTag();
    // BasePath in front of a relative path; ResolvePath does it only under
    // rvhtmloBasePathLinks.
    AnsiString WithBasePath(const AnsiString& Path) const;
    AnsiString ResolvePath(const AnsiString& Path) const;

    // ---- the style sheet of "style" elements (rvhtmlimportCss.cpp)
    void ReadCss(const AnsiString& Css);

    TRvHtmlImporter& I;
    TRVStyle& Style;
    THtmlParser Parser;
    std::vector<std::unique_ptr<TContainerDataType>> FContainers;
    TCustomRVData* CurData = nullptr;
    THtmlTable* CurTable = nullptr;
    int BaseStyle = 0;
    TFontState Font;
    int CurStyle = 0;
    int VShift = 0;
    int ParaMark = -1;
    // A heading keeps with what follows it on paper, and so do the blank
    // paragraphs between it and the next paragraph with content.
    int HeadingDepth = 0;
    bool KeepHeading = false;
    // A list item's marker is in and its text is not yet.
    bool MarkerWithoutText = false;
    // The next text begins a line of the list item it continues.
    bool LineBeforeNext = false;
    // The Unicode twin of each 8-bit text style that needed one.
    std::map<int, int> FUnicodeTwins;
    // A table's caption goes before the table; its data while it is read.
    bool InCaption = false;
    AnsiString Pending;
    bool LinkOpen = false;
    AnsiString LinkTarget;
    std::size_t LinkDepth = 0;
    TColor LinkColor = clNone;
    bool CssBackground = false;
    bool SelEndPassed = false;
    bool WarnedCaps = false;
    // Per import: text style per "rvts" class, alignment and style per "rvps" class.
    std::vector<int> SpanClasses;
    std::vector<TParaClass> ParaClasses;
    // The first text style of each font, jump flag and shift.
    using TStyleKey = std::tuple<AnsiString, int, TColor, bool, TFontStyles, int>;
    std::map<TStyleKey, int> FStyleIndex;
    int FIndexedStyles = 0;
    // Each file's picture, read and decoded once (nil when it could not
    // be): every picture that shows it shares its pixels.
    std::map<AnsiString, std::unique_ptr<TRVGraphic>> FPictureFiles;
};
