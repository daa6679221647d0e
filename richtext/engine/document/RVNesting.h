// How deep documents nest inside items of other documents (a table's cells,
// a note's body): the one depth the program's readers take and its editor
// makes, and how deep a document lies and an item's documents reach.
#pragma once

#include "richtext/engine/document/CRVData.h"

// A document of its own lies at depth 0; a table's cell and a note's body
// one deeper than the document that holds their item. Nothing deeper than
// this is read or made: each level takes the writers, the readers and the
// layout a few kilobytes of stack, and this keeps a document far inside
// what the stack holds, also in a sanitized build, while no real document
// nests tables nearly so deep.
inline constexpr int RVMaxNestingDepth = 32;

// How deep Data lies, counted through its parents (through an in-place
// editor to the cell it edits). A note's body counts from the document its
// parent answers, the main one: no editor edits inside a note.
int RVNestingDepth(const TCustomRVData& Data);

// How many levels of documents Item holds: 0 for an item without any, 1
// for a table of plain cells or a note, one more for each table or note
// inside them. The walk stops past Limit levels and answers Limit + 1, so
// that it never goes deeper than the caller takes.
int RVItemNestingDepth(const TCustomRVItemInfo& Item, int Limit = RVMaxNestingDepth);
// The most of the same over items First .. Last of Data (all: -1 for Last).
int RVItemsNestingDepth(const TCustomRVData& Data, int First = 0, int Last = -1,
                        int Limit = RVMaxNestingDepth);

// Whether Item can go into Data: its documents stay within the depth.
bool RVNestingFits(const TCustomRVData& Data, const TCustomRVItemInfo& Item);

// For the checkers: empty when Data and every document inside it lie within
// the depth, else the fault.
AnsiString RVCheckNestingDepth(const TCustomRVData& Data);
