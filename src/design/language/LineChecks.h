#pragma once

// The check of a parsed line that the method editor shows: a word left unparsed, a keyword out
// of place, parentheses, braces or character indexes that do not pair, as the number of the
// message in string list 872 (0: the line is well built); and the command the cursor is in.

#include "platform/base/VString.h"

class CParser;

constexpr ulmo::sLONG kLineCheckMessages = 872;

struct VLineCheck {
	ulmo::sLONG fMessage = 0; // an item of list 872, 0 for none
	int32_t fCommand = 0; // the command in effect at the cursor, 0 for none
};

// Walks the parser's tokens once; inCursor is an offset in the echoed text (0: no cursor).
VLineCheck CheckParsedLine(const CParser& inParser, int32_t inCursor);
// The message's text of the localization files; empty for 0.
ulmo::VString GetLineCheckText(ulmo::sLONG inMessage);
