// qzlang [--names FILE] tips METHOD LINE COLUMN [--all]: the syntax tips of the word before a
// cursor of a method's text (LINE from 1, COLUMN from 0; past the line's end is its end), one a
// line: insert text, display text, kind and style class (tab-separated), the structure that of
// the names file.

#include "app/ProgramEntry.h"
#include "design/language/SyntaxTips.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "language/tokens/MethodTextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using ulmo::VString;

namespace {

const char* KindName(int16_t inKind)
{
	switch (inKind) {
	case kTipField: return "field";
	case kTipTable: return "table";
	case kTipMethod: return "method";
	case kTipCommand: return "command";
	case kTipKeyword: return "keyword";
	case kTipPluginCommand: return "plugin";
	case kTipConstant: return "constant";
	default: return "other";
	}
}

// Line inLine (from 1) of a text whose lines end with CR, LF or both (an empty line after the
// last break); false past the last, outCount then the text's count of lines.
bool GetMethodLine(const VString& inText, long inLine, VString& outLine, long& outCount)
{
	std::u16string_view text = inText.View();
	for (long line = 1;; ++line) {
		const size_t end = text.find_first_of(u"\r\n");
		if (line == inLine) {
			outLine = VString(text.substr(0, end));
			return true;
		}
		if (end == std::u16string_view::npos) {
			outCount = line;
			return false;
		}
		text.remove_prefix(end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1));
	}
}

} // namespace

// A whole number of at least inLeast written in decimal digits alone; otherwise false, and a
// line on standard error naming the argument and what it was given.
bool ReadNumberArgument(const char* inName, const char* inText, long inLeast, long& outValue)
{
	const std::string text = inText;
	errno = 0;
	const long value = text.empty() || text.find_first_not_of("0123456789") != std::string::npos ? -1 : std::strtol(text.c_str(), nullptr, 10);
	if (value < inLeast || errno == ERANGE) {
		std::fprintf(stderr, "qzlang: %s takes a whole number from %ld, not \"%s\"\n", inName, inLeast, inText);
		return false;
	}
	outValue = value;
	return true;
}

// The language started and line LINE of a method file (false, and a line on standard error,
// when either cannot be had).
bool StartAndReadMethodLine(const char* inPath, long inLine, VString& outLine)
{
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzlang: cannot start the language (grammar file or texts missing)\n");
		return false;
	}
	VString text;
	if (!ReadMethodTextFile(inPath, text)) {
		std::fprintf(stderr, "qzlang: cannot read %s\n", inPath);
		return false;
	}
	long lines = 0;
	if (!GetMethodLine(text, inLine, outLine, lines)) {
		std::fprintf(stderr, "qzlang: %s has %ld line%s, no line %ld\n", inPath, lines, lines == 1 ? "" : "s", inLine);
		return false;
	}
	return true;
}

int RunTipsCommand(int argc, char** argv, VListCodeDatabase& ioDatabase)
{
	const bool all = argc == 5 && std::string(argv[4]) == "--all";
	if (argc != 4 && !all) {
		std::fprintf(stderr, "usage: qzlang [--names FILE] tips METHOD LINE COLUMN [--all]\n");
		return 2;
	}
	long lineNumber = 0, column = 0;
	if (!ReadNumberArgument("LINE", argv[2], 1, lineNumber) || !ReadNumberArgument("COLUMN", argv[3], 0, column))
		return 2;
	VString line;
	if (!StartAndReadMethodLine(argv[1], lineNumber, line))
		return 1;
	column = std::min(column, long(line.GetLength()));
	const VString word = GetWordBeforeCursor(line, ulmo::sLONG(column));
	const VString beforeCursor(line.View().substr(0, size_t(column)));
	bool valueExpected = false;
	for (const CTipInfo& tip : GetTipsForLine(GetLanguageCatalogue(), &ioDatabase, word, beforeCursor, 0, valueExpected, false, all))
		std::printf("%s\t%s\t%s\t%d\n", tip.GetInsertText().ToUTF8().c_str(), tip.GetDisplayText().ToUTF8().c_str(), KindName(tip.GetKind()), int(tip.GetKind()));
	return 0;
}
