// Files converted by the office program, for tests that check what another
// word processor makes of ours.
#pragma once

#include <string>

// Whether Name is a program on the path.
bool HasProgram(const std::string& Name);

// Converts Name (in Folder, or a full path) into Format, soffice's
// --convert-to argument, writing into OutDir (Folder when empty). Options go
// before it (an input filter). The office program runs with the profile
// Profile kept in the build tree, since making one takes most of the time.
// Returns the empty string when the converted file was made, else what the
// office program said.
std::string ConvertByOffice(const std::string& Folder, const std::string& Name, const std::string& Format,
                            const std::string& Profile, const std::string& Options = "",
                            const std::string& OutDir = "");
