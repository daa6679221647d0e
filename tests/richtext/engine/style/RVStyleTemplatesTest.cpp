// Style templates: names, the "Normal" role, parent links and cycles, and
// what applying a template chain gives a text or paragraph style.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/style/RVStyleTemplates.h"
#include "richtext/engine/text/RVErrors.h"

namespace {

class RVStyleTemplatesTest : public ::testing::Test {
protected:
    // A new sheet for every test, owned by the fixture. The template pointers the tests hold
    // belong to its collection and end with it.
    std::unique_ptr<TRVStyle> FStyle = std::make_unique<TRVStyle>(nullptr);
    TRVStyleTemplateCollection& Templates() { return FStyle->StyleTemplates(); }
    // N templates in the style sheet, named T0, T1, ...
    std::vector<TRVStyleTemplate*> Make(int N) {
        std::vector<TRVStyleTemplate*> made;
        for (int i = 0; i < N; ++i) {
            made.push_back(Templates().Add());
            // Replaces the name that Add made up, so no template from here bears a name of the
            // default pattern or "Normal".
            made.back()->SetName("T" + std::to_string(i));
        }
        return made;
    }
};

TEST_F(RVStyleTemplatesTest, NewTemplatesGetFreeNamesFromThePattern) {
    TRVStyleTemplate* first = Templates().Add();
    TRVStyleTemplate* second = Templates().Add();
    EXPECT_EQ(first->Name(), "Style 1");
    EXPECT_EQ(second->Name(), "Style 2");
    // A name taken by hand is skipped.
    Templates().Add()->SetName("Style 4");
    // The names in use are now 1, 2 and 4. The next one is 5 although 3 is free, so gaps in the
    // numbering are not filled.
    EXPECT_EQ(Templates().Add()->Name(), "Style 5");
    // A pattern that ignores the number still gives distinct names.
    Templates().DefStyleName = "Heading";
    // The declarators are evaluated from left to right, so a is the first template made with the
    // new pattern and takes the bare word. The second has to differ from it.
    AnsiString a = Templates().Add()->Name(), b = Templates().Add()->Name();
    EXPECT_EQ(a, "Heading");
    EXPECT_NE(b, a);
}

// The role follows the name at once: each rename or deletion below changes the answer of
// NormalStyleTemplate without any further call.
TEST_F(RVStyleTemplatesTest, TheTemplateNamedNormalIsTheFallback) {
    auto t = Make(2);
    EXPECT_EQ(Templates().NormalStyleTemplate(), nullptr);
    t[1]->SetName("Normal");
    EXPECT_EQ(Templates().NormalStyleTemplate(), t[1]);
    t[1]->SetName("normal");
    EXPECT_EQ(Templates().NormalStyleTemplate(), nullptr) << "the name is case-sensitive";
    t[0]->SetName("Normal");
    EXPECT_EQ(Templates().NormalStyleTemplate(), t[0]);
    // Delete takes an index, so the template is asked for its current one. The other template is
    // still called "normal" and does not step in.
    Templates().Delete(t[0]->Index());
    EXPECT_EQ(Templates().NormalStyleTemplate(), nullptr);
}

TEST_F(RVStyleTemplatesTest, ParentLinksThatWouldCloseACycleAreRefused) {
    // Links are set in order as (child, parent) indexes; the last one is
    // the one checked.
    struct Case {
        const char* Name;
        std::vector<std::pair<int, int>> Links;
        bool Refused;
    } cases[] = {
        {"own parent", {{0, 0}}, true},
        {"two in a ring", {{1, 0}, {0, 1}}, true},
        {"three in a ring", {{1, 0}, {2, 1}, {0, 2}}, true},
        {"a chain", {{1, 0}, {2, 1}, {3, 2}}, false},
        {"siblings", {{1, 0}, {2, 0}}, false},
        {"moved under a sibling", {{1, 0}, {2, 0}, {2, 1}}, false},
    };
    for (const Case& c : cases) {
        // Each case needs templates without links. Replacing the sheet destroys the templates of
        // the case before, so t is made anew right after it.
        FStyle = std::make_unique<TRVStyle>(nullptr);
        auto t = Make(4);
        // Sets every link but the last. Writing i + 1 < size avoids subtracting from an unsigned
        // size.
        for (std::size_t i = 0; i + 1 < c.Links.size(); ++i)
            t[c.Links[i].first]->SetParentId(t[c.Links[i].second]->Id());
        auto [child, parent] = c.Links.back();
        if (c.Refused) {
            EXPECT_THROW(t[child]->SetParentId(t[parent]->Id()), EZoroZudoError) << c.Name;
            // In each refused case the child of the last link is template 0, which had no parent
            // before. So -1 and nullptr show that the failed call left nothing half set.
            EXPECT_EQ(t[child]->ParentId(), -1) << c.Name;
            EXPECT_EQ(t[child]->Parent(), nullptr) << c.Name;
        } else {
            t[child]->SetParentId(t[parent]->Id());
            EXPECT_EQ(t[child]->Parent(), t[parent]) << c.Name;
        }
        // Every link stands in its parent's children, and only there.
        for (TRVStyleTemplate* x : t) {
            for (TRVStyleTemplate* y : t) {
                // Counting to exactly one also catches a child listed twice. In "moved under a
                // sibling", template 2 must have left the list of 0 when it entered that of 1.
                bool listed = std::count(y->Children().begin(), y->Children().end(), x) == 1;
                EXPECT_EQ(listed, x->Parent() == y) << c.Name;
            }
        }
    }
}

TEST_F(RVStyleTemplatesTest, DeletingAParentMakesItsChildrenRoots) {
    auto t = Make(3);
    t[1]->SetParentId(t[0]->Id());
    t[2]->SetParentId(t[0]->Id());
    Templates().Delete(t[0]->Index());
    for (TRVStyleTemplate* child : {t[1], t[2]}) {
        // The stored id is reset along with the pointer, so no child keeps naming a template that
        // is gone.
        EXPECT_EQ(child->ParentId(), -1);
        EXPECT_EQ(child->Parent(), nullptr);
    }
}

TEST_F(RVStyleTemplatesTest, IdsAreUniqueAndAnUnknownParentIdStaysUnresolved) {
    auto t = Make(50);
    std::set<TRVStyleTemplateId> ids;
    for (TRVStyleTemplate* x : t) {
        // Ids are positive, which leaves -1 free to mean no parent.
        EXPECT_GT(x->Id(), 0);
        ids.insert(x->Id());
    }
    EXPECT_EQ(ids.size(), t.size());
    // Looks for the smallest positive number that is no template's id.
    TRVStyleTemplateId unknown = 1;
    while (ids.count(unknown))
        ++unknown;
    // An id that names no template is kept and no exception is raised, as with the refused cycles.
    // The link just stays empty.
    t[0]->SetParentId(unknown);
    EXPECT_EQ(t[0]->ParentId(), unknown);
    EXPECT_EQ(t[0]->Parent(), nullptr);
}

TEST_F(RVStyleTemplatesTest, StoredParentIdsAreLinkedAfterLoadingAndACycleIsBroken) {
    // Without a style sheet nothing is linked until asked.
    TRVStyleTemplateCollection loose(nullptr);
    std::vector<TRVStyleTemplate*> t;
    for (int i = 0; i < 4; ++i) {
        t.push_back(loose.Add());
        // The ids are fixed at 10 to 13 so that the parent ids below can name templates by number,
        // as stored data would.
        t.back()->SetIdProp(10 + i);
    }
    t[1]->SetParentId(10);
    // This ring is not refused here, since without a style sheet SetParentId just records the
    // number. UpdateParentReferences turns the numbers into pointers and has to cope with the
    // ring.
    t[2]->SetParentId(13); // 2 -> 3 -> 2: damaged stored links
    t[3]->SetParentId(12);
    EXPECT_EQ(t[1]->Parent(), nullptr);
    loose.UpdateParentReferences();
    EXPECT_EQ(t[1]->Parent(), t[0]);
    // One link of the ring is dropped, so every chain ends.
    EXPECT_TRUE(t[2]->Parent() == nullptr || t[3]->Parent() == nullptr);
    for (TRVStyleTemplate* x : t) {
        int steps = 0;
        // The limit of ten steps turns an unbroken ring into a failed check instead of an endless
        // loop. With four templates a proper chain has at most four steps.
        for (TRVStyleTemplate* up = x; up && steps < 10; up = up->Parent())
            ++steps;
        EXPECT_LT(steps, 10);
    }
}

// The text and paragraph parts of a template are full style objects, but name, base style,
// Standard flag and template id have no place in them. Their setters raise an exception.
TEST_F(RVStyleTemplatesTest, TheBasePropertiesOfTemplatePartsAreRefused) {
    TRVStyleTemplate* t = Templates().Add();
    EXPECT_THROW(t->TextStyle().SetStyleName("x"), EZoroZudoError);
    EXPECT_THROW(t->TextStyle().SetBaseStyleNo(1), EZoroZudoError);
    EXPECT_THROW(t->ParaStyle().SetStandard(false), EZoroZudoError);
    EXPECT_THROW(t->ParaStyle().SetStyleTemplateId(3), EZoroZudoError);
}

// Normal: size 14; Base (under nothing): font "Times New Roman", bold;
// Heading (under Base): size 20, not bold. Text style 0 is the default
// 10-point Arial in clWindowText. What neither the chain nor "Normal"
// defines stays as it was; style 0 fills in only without "Normal".
class RVStyleTemplatesApplyTest : public RVStyleTemplatesTest {
protected:
    TRVStyleTemplate *FNormal, *FBase, *FHeading;
    void SetUp() override {
        FNormal = Templates().Add();
        FNormal->SetName("Normal");
        FNormal->TextStyle().Size = 14;
        // The mask decides which values count. Without this bit the size 14 above would be ignored
        // when the template is applied.
        FNormal->ValidTextProperties = RVFontProp(rvfiSize);
        FBase = Templates().Add();
        FBase->TextStyle().FontName = "Times New Roman";
        FBase->TextStyle().Style = fsBold;
        FBase->ValidTextProperties = RVFontProp(rvfiFontName) | RVFontProp(rvfiBold);
        FHeading = Templates().Add();
        FHeading->SetParentId(FBase->Id());
        FHeading->TextStyle().Size = 20;
        // A zero style together with the bold bit in the mask means "not bold". Leaving the bit
        // out would let Base's bold through.
        FHeading->TextStyle().Style = 0;
        FHeading->ValidTextProperties = RVFontProp(rvfiSize) | RVFontProp(rvfiBold);
    }
    // A text style that differs from style 0 everywhere the tests look.
    static void Scramble(TFontInfo& S) {
        // Sets values that none of the three templates uses, so each check can tell an untouched
        // property from one that was filled in.
        S.FontName = "Courier New";
        S.Size = 9;
        S.Style = fsItalic;
        S.Color = clRed;
    }
};

TEST_F(RVStyleTemplatesApplyTest, TheChainThenNormalThenStyleZeroFillTheStyle) {
    TFontInfo s(nullptr);
    Scramble(s);
    FHeading->ApplyToTextStyle(s, nullptr, true);
    EXPECT_EQ(s.Size, 20);                    // the template
    EXPECT_EQ(s.Style, fsItalic);             // bold off by the template over its parent
    EXPECT_EQ(s.FontName, "Times New Roman"); // the parent
    EXPECT_EQ(s.Color, clRed);                // defined nowhere: "Normal" stands for style 0
    EXPECT_EQ(s.StyleTemplateId, FHeading->Id());

    // Base defines no size: Normal's is taken.
    Scramble(s);
    // Base turns bold on, and italic, which no template defines, stays from before; hence both.
    // The size 9 gives way to 14, because the chain leaves it open and "Normal" defines it.
    FBase->ApplyToTextStyle(s, nullptr, true);
    EXPECT_EQ(s.Size, 14);
    EXPECT_EQ(s.Style, fsBold | fsItalic);
}

TEST_F(RVStyleTemplatesApplyTest, EmptyTemplateGivesNormalOrStyleZero) {
    TRVStyleTemplate* empty = Templates().Add();
    TFontInfo s(nullptr);
    Scramble(s);
    empty->ApplyToTextStyle(s, nullptr, true);
    EXPECT_EQ(s.Size, 14);
    // "Normal" defines the size alone, so the font name is left as it was and is not taken from
    // style 0.
    EXPECT_EQ(s.FontName, "Courier New");
    EXPECT_EQ(s.StyleTemplateId, empty->Id());
    // Without Normal every property comes from style 0.
    FNormal->SetName("Plain");
    Scramble(s);
    empty->ApplyToTextStyle(s, nullptr, true);
    EXPECT_EQ(s.Size, 10);
    EXPECT_EQ(s.Style, 0);
    EXPECT_EQ(s.Color, clWindowText);
}

TEST_F(RVStyleTemplatesApplyTest, PropertiesChangedByHandSurviveUnlessOverridden) {
    struct Case {
        bool OverrideModified;
        int32_t Size;
        TRVFontInfoProperties ModifiedAfter;
    } cases[] = {{false, 9, RVFontProp(rvfiSize)}, {true, 20, 0}};
    for (const Case& c : cases) {
        TFontInfo s(nullptr);
        Scramble(s);
        s.ModifiedProperties = RVFontProp(rvfiSize);
        FHeading->ApplyToTextStyle(s, nullptr, c.OverrideModified);
        EXPECT_EQ(s.Size, c.Size) << c.OverrideModified;
        EXPECT_EQ(s.ModifiedProperties, c.ModifiedAfter) << c.OverrideModified;
        EXPECT_EQ(s.FontName, "Times New Roman");
    }
}

TEST_F(RVStyleTemplatesApplyTest, TextTakesItsParagraphTemplatesTextProperties) {
    TRVStyleTemplate* quote = Templates().Add();
    quote->TextStyle().Color = clGreen;
    // Both colour and size are defined, so the test shows two outcomes: the colour gets through
    // because Heading has none, while the size 30 loses to Heading's 20.
    quote->ValidTextProperties = RVFontProp(rvfiColor) | RVFontProp(rvfiSize);
    quote->TextStyle().Size = 30;
    TParaInfo para(nullptr);
    para.StyleTemplateId = quote->Id();
    TFontInfo s(nullptr);
    Scramble(s);
    FHeading->ApplyToTextStyle(s, &para, true);
    EXPECT_EQ(s.Color, clGreen); // the paragraph's template
    EXPECT_EQ(s.Size, 20);       // the text's own template wins
}

TEST_F(RVStyleTemplatesApplyTest, ParagraphStylesTakeTheChainToo) {
    FNormal->ParaStyle().SpaceAfter = 6;
    FNormal->ValidParaProperties1 = uint32_t(RVParaProp(rvpiSpaceAfter));
    FBase->ParaStyle().Alignment = rvaCenter;
    FBase->ValidParaProperties1 = uint32_t(RVParaProp(rvpiAlignment));
    FHeading->ParaStyle().Options = rvpaoKeepWithNext;
    // The second mask holds the higher property bits shifted down by 27, so this bit has to be
    // moved before it is stored. The two masks above take theirs unshifted.
    FHeading->ValidParaProperties2 = uint16_t(RVParaProp(rvpiKeepWithNext) >> 27);
    TParaInfo p(nullptr);
    p.LeftIndent = 40;
    p.Alignment = rvaRight;
    p.ModifiedProperties1 = uint32_t(RVParaProp(rvpiLeftIndent));
    // False means that properties marked as modified are respected. The alignment is not marked,
    // so rvaRight gives way to the centring from Base.
    FHeading->ApplyToParaStyle(p, false);
    EXPECT_EQ(p.Alignment, rvaCenter);
    EXPECT_TRUE(p.Options & rvpaoKeepWithNext);
    EXPECT_EQ(p.SpaceAfter, 6);
    EXPECT_EQ(p.LeftIndent, 40) << "changed by hand";
    EXPECT_EQ(p.StyleTemplateId, -1) << "only an overriding application records the template";
}

TEST_F(RVStyleTemplatesApplyTest, ResettingWithoutNormalCopiesStyleZero) {
    TFontInfo s(nullptr);
    Scramble(s);
    s.ModifiedProperties = RVFontProp(rvfiColor);
    s.StyleTemplateId = 5;
    // Renaming takes the role away, so the reset falls back to text style 0. It clears the marks
    // and the template id too, and the colour marked as changed by hand is not spared.
    FNormal->SetName("Plain");
    Templates().ResetTextStyle(s, nullptr);
    EXPECT_EQ(s.FontName, "Arial");
    EXPECT_EQ(s.Color, clWindowText);
    EXPECT_EQ(s.ModifiedProperties, 0u);
    EXPECT_EQ(s.StyleTemplateId, -1);
}

TEST_F(RVStyleTemplatesApplyTest, CopiesKeepTheParentStructure) {
    for (bool copyIds : {false, true}) {
        TRVStyle other(nullptr);
        other.StyleTemplates().AssignTemplates(Templates(), copyIds);
        TRVStyleTemplateCollection& copy = other.StyleTemplates();
        ASSERT_EQ(copy.Count(), 3);
        EXPECT_EQ(copy[2]->Name(), FHeading->Name());
        // The parent must be the copied template, not the one in the source collection. This has
        // to hold also when the copies get new ids, where the stored parent id cannot simply be
        // carried over.
        EXPECT_EQ(copy[2]->Parent(), copy[1]) << copyIds;
        EXPECT_EQ(copy[0]->Parent(), nullptr);
        EXPECT_EQ(copy.NormalStyleTemplate(), copy[0]);
        // The ids are equal exactly when copyIds is true.
        EXPECT_EQ(copy[1]->Id() == FBase->Id(), copyIds);
        EXPECT_EQ(copy[2]->TextStyle().Size, 20);
        EXPECT_EQ(copy[2]->ValidTextProperties, FHeading->ValidTextProperties);
    }
}

} // namespace
