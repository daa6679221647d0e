// The shared helpers of the tree tests.
#include "TreeHarness.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/gui/ImgList.h"

std::string CheckInvariants(TBaseVirtualTree& Tree, bool DenseIndexes) {
    return CheckTreeInvariants(Tree, DenseIndexes);
}

// Each path entry counts sibling steps from the first child, starting at zero, so {0, 2} is the
// third child of the first top-level node. An empty path gives the root node itself, and a
// position past the last sibling gives nullptr.
PVirtualNode At(TBaseVirtualTree& Tree, std::initializer_list<int> Path) {
    PVirtualNode node = Tree.RootNode();
    for (int index : Path) {
        PVirtualNode child = node->FirstChild;
        for (int i = 0; child && i < index; ++i)
            child = child->NextSibling;
        if (!child) return nullptr;
        node = child;
    }
    return node;
}

std::string PathOf(TTestTree& Tree, PVirtualNode Node) {
    return NodePath(Tree, Node);
}

void RunScript(TTestTree& Tree, const std::vector<TStep>& Steps) {
    for (const TStep& step : Steps) {
        SCOPED_TRACE(step.Name);
        step.Do(Tree);
        // The checker runs before the step's own Expect, so a broken structure is reported first.
        // The trace names the step for failures inside Do and Expect as well.
        EXPECT_EQ("", CheckInvariants(Tree, step.DenseIndexes)) << "after " << step.Name;
        // The model works on its nodes alone: no step may make a window.
        EXPECT_FALSE(static_cast<const TWinControl&>(Tree).HandleAllocated()) << "after " << step.Name;
        if (step.Expect) step.Expect(Tree);
    }
}

// The handlers keep pointers to this log and to Tree, so the log must stay in place while the tree
// can still raise events. Attaching replaces handlers set earlier for the same events.
void TEventLog::Attach(TTestTree& Tree) {
    auto name = [&Tree](PVirtualNode n) {
        return n ? PathOf(static_cast<TTestTree&>(Tree), n) : std::string("nil");
    };
    Tree.OnInitNode = [this, name](TBaseVirtualTree*, PVirtualNode, PVirtualNode n, TVirtualNodeInitStates&) {
        Lines.push_back("init " + name(n));
    };
    Tree.OnFreeNode = [this](TBaseVirtualTree*, PVirtualNode) { Lines.push_back("free"); };
    Tree.OnChange = [this, name](TBaseVirtualTree*, PVirtualNode n) { Lines.push_back("change " + name(n)); };
    Tree.OnStructureChange = [this, name](TBaseVirtualTree*, PVirtualNode n, TChangeReason r) {
        Lines.push_back("structure " + name(n) + " " + std::to_string(int(r)));
    };
    Tree.OnUpdating = [this](TBaseVirtualTree*, TVTUpdateState s) {
        Lines.push_back("updating " + std::to_string(int(s)));
    };
    Tree.OnExpanded = [this, name](TBaseVirtualTree*, PVirtualNode n) {
        Lines.push_back("expanded " + name(n));
    };
    Tree.OnCollapsed = [this, name](TBaseVirtualTree*, PVirtualNode n) {
        Lines.push_back("collapsed " + name(n));
    };
    Tree.OnExpanding = [this, name](TBaseVirtualTree*, PVirtualNode n, bool&) {
        Lines.push_back("expanding " + name(n));
    };
    Tree.OnFocusChanged = [this, name](TBaseVirtualTree*, PVirtualNode n, TColumnIndex) {
        Lines.push_back("focus " + name(n));
    };
}

// A line shorter than Prefix does not match, and an empty Prefix counts each line. "change 0" also
// counts "change 0.1" and "change 01".
int TEventLog::Count(const std::string& Prefix) const {
    return int(std::count_if(Lines.begin(), Lines.end(),
                             [&](const std::string& l) { return l.compare(0, Prefix.size(), Prefix) == 0; }));
}

// Timers fire in order of their due time, and the lower ID goes first on a tie. With intervals of
// 30 and 50 started at 0, advancing by 100 fires at 30, 50, 60, 90 and 100.
void TTestView::Advance(TBaseVirtualTree& Tree, uint64_t Milliseconds) {
    const uint64_t target = Now + Milliseconds;
    while (true) {
        auto next = FTimers.end();
        for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
            if (it->second.Due <= target && (next == FTimers.end() || it->second.Due < next->second.Due))
                next = it;
        if (next == FTimers.end()) break;
        Now = next->second.Due;
        // The timer is armed again before its handler runs, so that a kill or restart inside the
        // handler has the last word. The smallest interval is 1, otherwise a zero interval would
        // keep this loop from ending.
        next->second.Due = Now + std::max(1u, next->second.Interval);
        Tree.WMTimer(next->first);
    }
    Now = target;
}

TCustomImageList* FakeImages() {
    // A real list: the tree follows the end of the lists it shows.
    static TImageList images(nullptr);
    return &images;
}

std::function<WideString(PVirtualNode, TColumnIndex)> TextsByPath(TTestTree& Tree,
                                                                  std::map<std::string, std::string> Texts) {
    return [&Tree, Texts](PVirtualNode Node, TColumnIndex Column) {
        std::string key = PathOf(Tree, Node);
        // Column 0 and "no column" (-1) share the bare path; column 2 of node 0.1 has the key
        // "0.1/2".
        if (Column > 0) key += "/" + std::to_string(Column);
        auto it = Texts.find(key);
        return it == Texts.end() ? WideString() : Utf8ToWide(it->second);
    };
}

void SearchByPrefix(TTestTree& Tree) {
    Tree.OnIncrementalSearch = [&Tree](TBaseVirtualTree*, PVirtualNode Node, const WideString& Text,
                                       int& Result) {
        WideString cell = Tree.TextOf ? Tree.TextOf(Node, 0) : WideString();
        auto lower = [](WideString S) {
            for (char16_t& c : S)
                if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            return S;
        };
        // 0 reports a match and 1 a miss. Only A to Z are folded, and an empty search text matches
        // each node.
        Result = lower(cell).compare(0, Text.size(), lower(Text)) == 0 ? 0 : 1;
    };
}

void AddColumns(TTestTree& Tree, int Count, int Width) {
    for (int i = 0; i < Count; ++i)
        Tree.Header()->Columns()->Add()->SetWidth(Width);
}
