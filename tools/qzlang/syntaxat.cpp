// qzlang [--names FILE] syntax-at METHOD LINE COLUMN: the check of a method's line (LINE from
// 1) and the command in effect at a cursor of it (COLUMN from 0; past the line's end is its
// end), as lines: "message", the number of the line's message in string list 872 (0 when the
// line is well built) and its text; "command", the command's number and name (0 for none);
// "syntax", that command's syntax text; "argument", the number of the argument at the cursor,
// whether a value is expected there ("1"/"0") and its choices ("|" between them).

#include "app/ProgramEntry.h"
#include "design/language/ArgumentSyntax.h"
#include "design/language/LineChecks.h"
#include "language/parser/CParser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using ulmo::VString;

bool ReadNumberArgument(const char* inName, const char* inText, long inLeast, long& outValue);
bool StartAndReadMethodLine(const char* inPath, long inLine, VString& outLine);

int RunSyntaxAtCommand(int argc, char** argv, VListCodeDatabase& ioDatabase)
{
	if (argc != 4) {
		std::fprintf(stderr, "usage: qzlang [--names FILE] syntax-at METHOD LINE COLUMN\n");
		return 2;
	}
	long lineNumber = 0, column = 0;
	if (!ReadNumberArgument("LINE", argv[2], 1, lineNumber) || !ReadNumberArgument("COLUMN", argv[3], 0, column))
		return 2;
	VString line;
	if (!StartAndReadMethodLine(argv[1], lineNumber, line))
		return 1;
	column = std::min(column, long(line.GetLength()));
	const VLegacyLanguage& catalog = GetLanguageCatalogue();
	CParser parser(true, &ioDatabase, false, &catalog);
	parser.Parse(0, line);
	// The cursor as an offset of the echoed text: the whole line's when it is at the end.
	const int32_t cursor = column >= line.GetLength() ? parser.GetEchoedText().GetLength() : int32_t(column);
	const VLineCheck check = CheckParsedLine(parser, cursor);
	std::printf("message\t%d\t%s\n", int(check.fMessage), GetLineCheckText(check.fMessage).ToUTF8().c_str());
	VString name;
	if (check.fCommand > 0)
		catalog.GetCommandName(check.fCommand, name);
	std::printf("command\t%d\t%s\n", int(check.fCommand), name.ToUTF8().c_str());
	std::printf("syntax\t%s\n", check.fCommand > 0 ? GetCommandSyntaxText(catalog, check.fCommand).ToUTF8().c_str() : "");
	const VSyntaxAtCursor argument = GetSyntaxAtCursor(catalog, VString(line.View().substr(0, size_t(column))), 0, &ioDatabase);
	std::printf("argument\t%d\t%d\t%s\n", int(argument.fArgument), argument.fValueExpected ? 1 : 0, argument.fText.ToUTF8().c_str());
	return 0;
}
