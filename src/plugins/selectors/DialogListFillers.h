#pragma once

// The list fillers of the dialogs plug-ins drive: each makes the named variable of the
// dialog's language context an empty text array, then appends its strings (element 1
// selected when there is one). Nothing for a record without a language context.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VTypes.h"

#include <string>
#include <vector>

class DialQzRec;

// The pieces of a text of Mac characters, each at most 255 bytes, by mode: 0 a piece a line
// (a longer line goes on in the next piece), 1 a line's text up to its first TAB, 2 a piece a
// column of the first line (n TABs make n + 1 columns) holding that column of every line in
// turn, each followed by a TAB, 3 the TAB-separated columns of the first line; any other mode
// none. Lines end with CR or LF; after a piece of modes 0 and 1, characters below 32 are
// passed over.
std::vector<std::string> SplitTextLines(const char* inText, size_t inLength, ulmo::sLONG inMode);
// The pieces of the handle's text (SplitTextLines).
void FillArrayWithTextLines(DialQzRec* inRecord, const char* inName, MemHandle inText, ulmo::sLONG inMode);
// The names of the tables the host structure shows (virtual names with inVirtual).
void FillArrayWithTableNames(DialQzRec* inRecord, const char* inName, bool inVirtual);
// The names (at most 31 characters) of table inTable's fields, leaving out those whose type
// is one of inExcludedTypes; with inVirtual their virtual names, fields at position 0 and
// invisible ones left out.
void FillArrayWithFieldNames(DialQzRec* inRecord, const char* inName, ulmo::sWORD inTable, bool inVirtual, const std::string& inExcludedTypes);
// The texts of menu inMenu's items, in order: the emulation's menu of that ID when the current
// menu list has one, else the menu made from the program's menu resources for the time of
// the reading; none without either.
void FillArrayWithMenuItems(DialQzRec* inRecord, const char* inName, ulmo::sLONG inMenu);
// The strings of the resource data of a 'TXT#' resource: a 16-bit count (most significant
// byte first), then NUL-terminated strings of Mac characters; a string running past the end
// ends the list with those read before it.
std::vector<std::string> ReadTextListResource(const char* inData, size_t inLength);
// The strings of the host database's 'TXT#' resource of that number (none without one).
void FillArrayWithTextResource(DialQzRec* inRecord, const char* inName, ulmo::sLONG inNumber);
