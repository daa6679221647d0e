// The report of the results and dynamics windows behind one seam: a window
// hands it the report HTML, and the report is shown and saved as RTF; the
// rich-text family's print actions print its editor and print component.
// The windows know nothing else of how that is done.
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/Controls.h"

class TCustomZoroZudoEdit;
class TRVGraphic;
class TRVPrint;

class TReportView {
public:
    virtual ~TReportView() = default;

    // The control that shows the report; the window places it. It belongs
    // to the owner the view was made with.
    virtual TWinControl* Control() = 0;
    // Replaces the report by Html (CP1251). The pictures it names are read
    // now: their files may go afterwards. Pages made of the old report are
    // dropped first, so no preview or printout draws its items.
    virtual void ShowHtml(const AnsiString& Html) = 0;
    // A picture the next ShowHtml takes from memory where its HTML names
    // FileName, instead of reading that file back.
    virtual void HandPicture(const AnsiString& FileName, std::unique_ptr<TRVGraphic> Picture) = 0;
    // A picture of Width x Height that the next ShowHtml lays out where its
    // HTML names FileName, and that Draw fills once it is needed: right
    // after the first paint that leaves it out of view, before a paint that
    // shows it, and before the report is saved, printed or handled by the
    // user. The window shows without waiting for the drawing.
    virtual void HandPictureLater(const AnsiString& FileName, int Width, int Height,
                                  std::function<std::unique_ptr<TBitmap>()> Draw) = 0;
    // Draws now the pictures still waiting.
    virtual void FinishPictures() = 0;
    // Called once waiting pictures have been drawn, where a window may show
    // a box: before FinishPictures returns, or, when a paint or the user's
    // input drew them, from a message posted then.
    std::function<void()> OnPicturesDrawn;
    // An empty report.
    virtual void Clear() = 0;
    virtual bool Empty() const = 0;
    // The report's text, paragraphs ended by CR LF.
    virtual AnsiString Text() = 0;
    // Writes the whole report as RTF with the printed page's paper and
    // margins; false when it could not be written (an existing file is then
    // kept as it was), and Error says in Russian which file and why.
    virtual bool SaveRtf(const AnsiString& FileName, AnsiString& Error) = 0;
    // For the rich-text family's print actions: the read-only editor that
    // holds the report, and the print component that pages it.
    virtual TCustomZoroZudoEdit& Editor() = 0;
    virtual TRVPrint& Printout() = 0;
};

// The report view of this program, its control owned by Owner.
TReportView* CreateReportView(TComponent* Owner);
