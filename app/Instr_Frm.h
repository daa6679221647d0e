// The instruction window: the instruction from the rich-text file beside
// the program, its pictures too, and one button that goes on to the
// questionnaire.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "util/JvAppRegistryStorage.h"
#include "util/JvFormPlacement.h"

class TZoroZudoEdit;
class TRVStyle;
class TCustomRVItemInfo;
class TCustomRVData;
class TRVTableItemInfo;

class TInstr_Form : public TForm {
public:
    explicit TInstr_Form(TComponent* AOwner);
    ~TInstr_Form() override;

    // Read only; the rich-text family reads the file, pictures and all.
    TZoroZudoEdit* Instr_RichEdit;
    TRVStyle* Instr_RVStyle;
    TButton* BeginTesting_But;
    TJvAppRegistryStorage* Instr_AppStorage;
    TJvFormStorage* Instr_FormStorage;

    // Loads the instruction file; a missing file, one too large, one that
    // cannot be read or one read only in part is told in the box, above
    // what of it was read.
    void FormCreate(TObject* Sender);
    void BeginTesting_ButClick(TObject* Sender);

private:
    // Reads Bytes into the box after what it holds; the reader's result,
    // and the drawing shapes it could not show.
    int ReadInstruction(const std::string& Bytes, int& UnshownShapes);
    // Notice in bold as a paragraph of its own after what the box holds.
    void AddNotice(const AnsiString& Notice);

    // The sizes the file gave the box's pictures and tables, in its tables'
    // cells too, which they take back when the box is wide enough.
    struct TOwnSize {
        int ImageWidth = 0, ImageHeight = 0; // a picture's
        int BestWidth = 0;                   // a table's
        bool operator==(const TOwnSize&) const = default;
    };
    std::unordered_map<const TCustomRVItemInfo*, TOwnSize> FOwnSizes;
    // An item's size as it is now.
    static TOwnSize SizeOf(const TCustomRVItemInfo& Item);
    bool FFitting = false;
    // The box's sizes being handled, and whether another came meanwhile.
    int FSizing = 0;
    bool FSizedAgain = false;
    void KeepWideItems();
    // Pictures and tables wider than their room are shrunk to it (a
    // picture keeps its proportions), the others keep their own size, at
    // every depth of tables; true when a size changed.
    bool FitWideItems();
    // Fits the items of Data, whose lines are Width wide.
    void FitItemsIn(TCustomRVData& Data, int Width);
    // Fits a table that does not fit Room, and what its cells hold.
    void FitTable(TRVTableItemInfo& Table, int Room);
    // Gives the kept items of Data, at every depth, their own sizes, or,
    // Small, no width of their own.
    void GiveOwnSizes(TCustomRVData& Data, bool Small);
    // Runs Copy with the items at the sizes the file gave them, so that a
    // copy carries the document's sizes, as a save does; the sizes fitted
    // to the box come back before anything is painted.
    void CopyAtOwnSizes(const std::function<void()>& Copy);
    void GiveFittedSizesBack();
    std::vector<std::pair<TCustomRVItemInfo*, TOwnSize>> FFittedSizes;
};

// The instruction file beside the program.
AnsiString InstructionFileName();

// Shows the instruction with ButtonCaption on its button; answers how the
// window was closed (mrOk by the button, mrCancel by the close box).
int ShowInstruction(const AnsiString& ButtonCaption);
