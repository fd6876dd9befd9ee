#pragma once

// Pattern matching of the language's text cells (kinds 2 and 24) over the Mac text compare.

#include <cstdint>

struct LanguageValue;

// Two text cells compared as a pattern match: 0, 1 or 2, as CompareMacTexts answers.
int32_t CompareTextCellsLike(const LanguageValue& inCell1, const LanguageValue& inCell2);
// True when the text cell has no bytes or only '@' wildcards.
bool IsEmptyOrWildcardText(const LanguageValue& inCell);
