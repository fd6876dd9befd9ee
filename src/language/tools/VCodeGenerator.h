#pragma once

// The text of a method built line by line in the language's own names: comments, command
// calls, assignments of command results and of string literals. Lines end with a line feed.
// Arguments and variable names are zero-terminated texts in the Mac character set.

#include "platform/base/VString.h"

#include <cstdint>
#include <initializer_list>

class VLegacyLanguage;

class VCodeGenerator {
public:
	// Command names from the catalogue given, the program's by default.
	VCodeGenerator();
	explicit VCodeGenerator(const VLegacyLanguage& inCatalog)
		: fCatalog(inCatalog)
	{}

	void GetCode(ulmo::VString& outCode) const { outCode = fCode; }

	void AppendMacText(const char* inText);
	// With inWidth > 0 a longer text is cut every inWidth characters, the pieces joined by
	// "\"+\"" (the end of a string literal, the operator, the start of the next).
	void AppendText(const ulmo::VString& inText, int32_t inWidth = 0);
	// The command's name in the running language.
	void AppendCommandName(int32_t inCommand);
	void AppendNumber(int64_t inNumber);
	void AppendNewline();
	// "// ", the text and a line feed.
	void AppendComment(const ulmo::VString& inText);
	// The name, then "(" the arguments separated by ";" ")" when there are any (a null one
	// leaves its place empty), and a line feed.
	void AppendCall(int32_t inCommand, std::initializer_list<const char*> inArguments);
	// "VARIABLE:=" and the call.
	void AppendAssignmentCall(int32_t inCommand, const char* inVariable, std::initializer_list<const char*> inArguments);
	// "VARIABLE:=\"TEXT\"" and a line feed, the text cut every 80 characters; not escaped.
	void AppendStringAssignment(const char* inVariable, const ulmo::VString& inText);

	static constexpr int32_t kStringLiteralWidth = 80;

private:
	const VLegacyLanguage& fCatalog;
	ulmo::VString fCode;
};
