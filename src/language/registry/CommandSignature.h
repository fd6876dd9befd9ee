#pragma once

// A signature string ("[result <==] name : theme [: parameters] [// comment]") analysed the
// way the catalogue keeps it: the syntax analysis gives the name, the theme and the syntax
// buffer; the grammar analysis gives the grammar buffer with the result kind.

#include "language/objects/VListSyntaxAnalyser.h"

struct CommandSignature {
	ulmo::VString fName; // empty for none or a name beginning with "@"
	int32_t fTheme = 0;
	VSyntaxBuffer fSyntax;
	VSyntaxBuffer fGrammar; // empty when the line is no command
};

// Analyses the line; false when it describes no command (no name and no parameter), in which
// case only the syntax part is filled. A memory failure also answers false.
bool AnalyseCommandSignature(const ulmo::VString& inLine, CommandSignature& outSignature);

// Header fields of the two buffers; 0 for a buffer too short to hold them.
int16_t GetSyntaxNodeCount(const VSyntaxBuffer& inSyntax);
int16_t GetGrammarNodeCount(const VSyntaxBuffer& inGrammar);
int16_t GetGrammarResultKind(const VSyntaxBuffer& inGrammar);
int16_t GetGrammarResultLength(const VSyntaxBuffer& inGrammar);
// The language kind of the grammar's result (lkReal, lkLongInteger, lkUnicodeText, lkBoolean,
// lkDate, lkTime); lkUndefined for no result or any other.
uBYTE GetGrammarResultLanguageKind(const VSyntaxBuffer& inGrammar);

// A syntax that takes no parameter (a header of two zeros), for numbers without a command.
const uBYTE* GetEmptyCommandSyntax();
