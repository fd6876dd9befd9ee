#pragma once

// What the method editor shows of a command's syntax: the whole command's syntax text, and,
// for the argument being typed, the choices its syntax allows there (the tables for a table
// argument, the operator of an operator argument), separated by "|".

#include "platform/base/VString.h"

class ICodeDatabase;
class CParser;
class VLegacyLanguage;

// A constant token's reference: its theme and its index in it (0 and 0 for none).
struct VConstantReference {
	int16_t fTheme = 0;
	int16_t fIndex = 0;
};

// The localized "cmd" text of the command, else the items of its syntax as the syntax lines
// write them, the kinds named: "text_length ( text )". With inNumbered "(N) " comes first.
// Empty for a number without a command.
ulmo::VString GetCommandSyntaxText(const VLegacyLanguage& inCatalog, int32_t inCommand, bool inNumbered = false);

// The choices of argument inArgument (from 1) of a catalogue command; empty for an argument
// whose syntax offers none (a value of a kind), for the result (0) and past the last one.
ulmo::VString GetCommandSyntaxForArgument(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, int32_t inCommand, int32_t inArgument,
	VConstantReference inConstant);

struct VSyntaxAtCursor {
	ulmo::VString fText; // the argument's choices
	bool fValueExpected = false;
	int32_t fCommand = 0; // the command whose argument it is (a plug-in's in the high 16 bits)
	int32_t fArgument = 0; // as GetCommandSyntaxForArgument takes it
};

// Parses the line up to the cursor (a line of fewer than 3 characters gives nothing) and
// answers the syntax of the argument the cursor is in. Null database: the host's.
VSyntaxAtCursor GetSyntaxAtCursor(const VLegacyLanguage& inCatalog, const ulmo::VString& inLine, int16_t inDefaultTable, const ICodeDatabase* inDatabase);
// The walk of GetSyntaxAtCursor over a parsed line.
VSyntaxAtCursor GetSyntaxOfParsedLine(const VLegacyLanguage& inCatalog, const CParser& inParser, const ICodeDatabase* inDatabase);
