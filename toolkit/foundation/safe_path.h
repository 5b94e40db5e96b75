#pragma once
// Book identifiers and names come from the books themselves. Before one of them becomes part of a
// file-system path it must be a single component that cannot leave its folder.
#include <string_view>

// True for a non-empty text other than "." and ".." that holds no "/" and no NUL.
bool wpj_isSafePathComponent(std::string_view text);
