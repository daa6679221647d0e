// The style sheet in component streams (form files): its published
// properties, its text, paragraph and list styles and its style templates,
// and the form reader's entry point.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/ComponentStreams.h"
#include "richtext/engine/style/RVStyle.h"

// Registers the style sheet's class, so that a stream can make it.
void RegisterRVStyleClasses();

// The reader's entry point: the style sheet a stream holds, its style
// templates linked to their parents (Loaded; a template that would close a
// loop becomes a root). A damaged stream, one of another class, a value a
// property refuses, or one that reads to an unsound style sheet (a style
// naming a style it lacks, two templates of one id) raises EReadError and
// leaves nothing.
std::unique_ptr<TRVStyle> ReadStyleForm(std::string_view Bytes, TComponent* Parent = nullptr);

// The style sheet as a stream: its properties that differ from a new
// style sheet's, every style's that differ from a new style's.
std::string WriteStyleForm(TRVStyle* Style);
