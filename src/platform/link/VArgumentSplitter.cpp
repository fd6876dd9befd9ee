/*
 * Cuts a command line into arguments in one pass over its characters; the open quote and the
 * argument being built are the state carried along. Quotes are dropped but do not end an argument,
 * so a"b c"d gives the single argument "ab cd".
 */
#include "platform/link/VArgumentSplitter.h"

namespace ulmo {

namespace {

bool IsBlank(char inChar)
{
	return inChar == ' ' || inChar == '\t' || inChar == '\r' || inChar == '\n';
}

} // namespace

bool SplitCommandLine(std::string_view inLine, std::vector<std::string>& outArguments)
{
	outArguments.clear();
	std::string current;
	bool inArgument = false; // an argument was begun, even an empty quoted one
	char quote = 0;
	for (size_t i = 0; i < inLine.size(); ++i) {
		char c = inLine[i];
		if (quote == '\'') {
			if (c == '\'')
				quote = 0;
			else
				current += c;
			continue;
		}
		if (c == '\\') {
			inArgument = true;
			if (i + 1 < inLine.size())
				current += inLine[++i];
			else
				current += c;
			continue;
		}
		if (quote == '"') {
			if (c == '"')
				quote = 0;
			else
				current += c;
			continue;
		}
		if (c == '\'' || c == '"') {
			quote = c;
			inArgument = true;
		} else if (IsBlank(c)) {
			if (inArgument)
				outArguments.push_back(std::move(current));
			// The move leaves the string with unspecified contents, so it is emptied before the
			// next argument is built in it.
			current.clear();
			inArgument = false;
		} else {
			current += c;
			inArgument = true;
		}
	}
	if (quote != 0) {
		outArguments.clear();
		return false;
	}
	if (inArgument)
		outArguments.push_back(std::move(current));
	return true;
}

} // namespace ulmo
