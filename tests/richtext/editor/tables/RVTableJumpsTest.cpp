// Hyperlink numbers around tables: the host's links and its cells' links
// number in document order, also after a partial re-format of the host.
#include <gtest/gtest.h>

#include "TableTestData.h"
#include "richtext/engine/layout/CRVFDataCheck.h"

namespace {

// "h0" [ "c0" | "c1 c2" ] "h1" "h2": a host with links before and after a
// table whose cells hold links.
struct TJumpsFixture : TTableFixture {
    int LinkStyle = 0;
    TRVTableItemInfo* Table = nullptr;

    TJumpsFixture() {
        Style->TextStyles().Add()->Jump = true;
        LinkStyle = Style->TextStyles().Count() - 1;
        Host.AddTextItem("h0", LinkStyle, 0);
        Table = &AddTable(1, 2);
        TRVTableCellData& first = *Table->GetCell(0, 0);
        first.Clear();
        first.AddTextItem("c0", LinkStyle, 0);
        TRVTableCellData& second = *Table->GetCell(0, 1);
        second.Clear();
        second.AddTextItem("c1", LinkStyle, 0);
        second.AddTextItem(" ", 0, -1);
        second.AddTextItem("c2", LinkStyle, -1);
        Host.AddTextItem("h1", LinkStyle, 0);
        Host.AddTextItem("h2", LinkStyle, 0);
        Host.Format();
    }

    // The numbers of the host's links, and where each cell's links start.
    std::vector<int> HostNumbers() const {
        std::vector<int> out;
        for (int i = 0; i < Host.ItemCount(); ++i)
            if (Host.GetItemStyle(i) == LinkStyle) out.push_back(Host.LiveItem(i).JumpID);
        return out;
    }
    std::vector<int> CellBases() const {
        return {Table->CellJumpBase(*Table->GetCell(0, 0)), Table->CellJumpBase(*Table->GetCell(0, 1))};
    }
};

} // namespace

TEST(RVTableJumps, LinksNumberInDocumentOrder) {
    for (bool areas : {true, false}) {
        SCOPED_TRACE(areas ? "with hyperlink areas" : "numbers only");
        TJumpsFixture f;
        if (!areas) {
            f.Host.Flags &= ~rvflUseJumps;
            f.Host.Format();
        }
        EXPECT_EQ(f.HostNumbers(), (std::vector<int>{0, 4, 5}));
        EXPECT_EQ(f.CellBases(), (std::vector<int>{1, 2}));
        EXPECT_EQ(f.Host.JumpCount, 6);

        // A link put in before the table moves the table's and the later
        // links' numbers on by one, re-formatting only its paragraph.
        auto link = std::make_unique<TRVTextItemInfo>(&f.Host);
        link->StyleNo = f.LinkStyle;
        link->ParaNo = 0;
        link->ItemOptions = ioContinuesParagraph;
        int first = 0;
        ASSERT_TRUE(f.Host.GetItemFirstDrawItem(0, first));
        f.Host.ItemList->InsertObject(1, "new", std::move(link));
        f.Host.FormatParasOfDrawItems(first, first, false, 1);
        EXPECT_EQ(f.HostNumbers(), (std::vector<int>{0, 1, 5, 6}));
        EXPECT_EQ(f.CellBases(), (std::vector<int>{2, 3}));
        EXPECT_EQ(f.Host.JumpCount, 7);

        // So does one put in after the table, before "h2" only.
        link = std::make_unique<TRVTextItemInfo>(&f.Host);
        link->StyleNo = f.LinkStyle;
        link->ParaNo = 0;
        link->ItemOptions = ioContinuesParagraph;
        int h1 = 0;
        ASSERT_TRUE(f.Host.GetItemFirstDrawItem(3, h1));
        f.Host.ItemList->InsertObject(4, "new", std::move(link));
        f.Host.FormatParasOfDrawItems(h1, h1, false, 1);
        EXPECT_EQ(f.HostNumbers(), (std::vector<int>{0, 1, 5, 6, 7}));
        EXPECT_EQ(f.CellBases(), (std::vector<int>{2, 3}));
        EXPECT_EQ(f.Host.JumpCount, 8);
        EXPECT_EQ(CheckFormattedInvariants(f.Host), "");
        EXPECT_EQ(CheckTableInvariants(*f.Table), "");
    }
}
