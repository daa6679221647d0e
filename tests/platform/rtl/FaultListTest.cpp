// The checkers' fault list and VERIFY.
#include "platform/rtl/FaultList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks that a fault list keeps texts up to its limit, each prefixed with the nested places
// entered, and that VERIFY throws in checking builds but leaves its condition unevaluated in
// others.
TEST(FaultListTest, KeepsTheFirstFaultsTheLimitAllowsAndTellsWhereNestedOnesLie) {
    struct Case {
        const char* Name;
        int Limit;
        std::vector<std::string> Faults;
        std::string Text;
        bool Full;
    };
    const Case cases[] = {
        {"none", 3, {}, "", false},
        {"one", 3, {"a"}, "a", false},
        {"up to the limit", 3, {"a", "b", "c"}, "a; b; c", true},
        {"past the limit", 2, {"a", "b", "c", "d"}, "a; b", true},
    };
    for (const Case& c : cases) {
        TFaultList faults(c.Limit);
        for (const std::string& f : c.Faults)
            faults.Add(f);
        EXPECT_EQ(faults.Text(), c.Text) << c.Name;
        EXPECT_EQ(faults.Full(), c.Full) << c.Name;
        EXPECT_EQ(faults.Empty(), c.Faults.empty()) << c.Name;
        // The count goes on past the limit: four faults with a limit of 2 give the text "a; b" but
        // a count of 4.
        EXPECT_EQ(faults.Count(), int(c.Faults.size())) << c.Name;
    }

    TFaultList faults(5);
    faults.Add("top");
    AnsiString outer = faults.Enter("item 2");
    faults.Add("a");
    AnsiString inner = faults.Enter("cell 0");
    faults.Add("b");
    // Each Leave takes what its own Enter returned, innermost first: c is again under "item 2: ",
    // and d has no prefix.
    faults.Leave(inner);
    faults.Add("c");
    faults.Leave(outer);
    faults.Add("d");
    EXPECT_EQ(faults.Text(), "top; item 2: a; item 2: cell 0: b; item 2: c; d");
}

TEST(FaultListTest, VerifyNamesFileLineAndConditionOnlyInCheckingBuilds) {
    int evaluated = 0;
    auto broken = [&] {
        ++evaluated;
        return false;
    };
    if (!CheckingBuild) {
        VERIFY(broken());
        EXPECT_EQ(evaluated, 0) << "a build without checks never evaluates the condition";
        return;
    }
    VERIFY(!broken());
    // VERIFY reports its own line, two below this one; a line added between them breaks the
    // expected message.
    const int line = __LINE__ + 2;
    try {
        VERIFY(broken());
        FAIL() << "a broken condition passed";
    } catch (const EInvariantBroken& e) {
        EXPECT_EQ(e.Message, "Precondition broken: " + std::string(__FILE__) + ":" + std::to_string(line) +
                                 ": broken()");
    }
    // Once for the condition that held, once for the broken one.
    EXPECT_EQ(evaluated, 2);
}
