// A style sheet that differs from a new one in every part its stored form
// holds: the sheet's own properties, text, paragraph and list styles with
// tabs, borders and a marker font, style templates with a parent, and an
// invalid picture of its own. Shared by the form's tests and the corpus of
// its fuzz target.
#pragma once

#include <memory>

#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"

inline std::unique_ptr<TRVStyle> MakeStyleFormSample() {
    auto style = std::make_unique<TRVStyle>(nullptr);
    style->SetName("ReportStyle");
    style->SelColor = clRed;
    style->SelectionMode = rvsmParagraph;
    style->UseSound = false;
    style->DefCodePage = 1251;
    style->DefTabWidth = 30;
    TFontInfo& hebrew = *style->TextStyles().Add();
    hebrew.StyleName = "Hebrew";
    hebrew.FontName = "DejaVu Sans";
    hebrew.Charset = 177;
    hebrew.BiDiMode = rvbdRightToLeft;
    hebrew.Unicode = true;
    hebrew.NextStyleNo = 0;
    hebrew.SubSuperScriptType = rvsssSuperScript;
    TParaInfo& para = *style->ParaStyles().Add();
    para.StyleName = "Indented";
    para.LeftIndent = 24;
    para.Alignment = rvaRight;
    para.Border().Style = rvbSingle;
    para.Border().Width = 2;
    para.Tabs().Add()->SetPosition(100);
    para.Tabs().Add()->SetPosition(40);
    para.NextParaNo = 1;
    TRVListInfo& list = *style->ListStyles().Add();
    list.StyleName = "Numbered";
    TRVListLevel& level = *list.Levels().Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    level.Font().SetName("Courier New");
    // A level of no number with nothing after its marker, as RTF gives one.
    TRVListLevel& unnumbered = *list.Levels().Add();
    unnumbered.FormatString = "Step :";
    unnumbered.NoNumber = true;
    unnumbered.MarkerFollow = rvmfNothing;
    TRVStyleTemplate& normal = *style->StyleTemplates().Add();
    normal.SetName("Normal");
    normal.ValidTextProperties = 1 << rvfiFontName;
    normal.TextStyle().FontName = "Times New Roman";
    TRVStyleTemplate& heading = *style->StyleTemplates().Add();
    heading.SetName("Heading");
    heading.SetParentId(normal.Id());
    heading.ValidParaProperties1 = 1;
    heading.ParaStyle().FirstIndent = 12;
    style->SetInvalidPicture(MakeInvalidPicture(16).get());
    return style;
}
