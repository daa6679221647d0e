// The instruction window: the instruction from the rich-text file beside
// the program, its pictures too, and one button that goes on to the
// questionnaire.
#pragma once

#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "util/JvAppRegistryStorage.h"
#include "util/JvFormPlacement.h"

class TZoroZudoEdit;
class TRVStyle;
class TCustomRVItemInfo;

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
    // Notice in bold as the box's first paragraph.
    void AddNotice(const AnsiString& Notice);

    // The sizes the file gave the box's pictures and tables, which they
    // take back when the box is wide enough.
    struct TWideItem {
        int ItemNo;
        TCustomRVItemInfo* Item;
        int ImageWidth, ImageHeight; // a picture's
        int BestWidth;               // a table's
    };
    std::vector<TWideItem> FWideItems;
    bool FFitting = false;
    void KeepWideItems();
    // Pictures and tables wider than the box are shrunk to its width (a
    // picture keeps its proportions), the others keep their own size; true
    // when a size changed.
    bool FitWideItems();
};

// The instruction file beside the program.
AnsiString InstructionFileName();

// Shows the instruction with ButtonCaption on its button; answers how the
// window was closed (mrOk by the button, mrCancel by the close box).
int ShowInstruction(const AnsiString& ButtonCaption);
