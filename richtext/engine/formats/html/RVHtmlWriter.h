// The switches of the HTML writers that the program leaves off.
#pragma once

// The writer with font tags puts paragraphs in "p" instead of "div".
extern bool RVHtmlPlainParagraphsAsP;
// The CSS writer puts paragraphs in "div" instead of "p".
extern bool RVHtmlCssParagraphsAsDiv;
