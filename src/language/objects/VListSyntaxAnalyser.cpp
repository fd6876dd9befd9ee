/*
 * Locates and extracts the name in a command syntax line held as a Pascal string, whose byte 0 is
 * the length. FindSyntaxLineName narrows the range from both ends without copying; the
 * GetSyntaxLineName overloads turn that range into text, and the one taking a text line converts
 * it to a Pascal buffer first.
 */
#include "language/objects/VListSyntaxAnalyser.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(uBYTE inChar)
{
	return inChar == ' ' || inChar == '\t';
}

} // namespace

bool FindSyntaxLineName(const uBYTE* inPascalLine, int32_t& outStart, int32_t& outLength)
{
	outStart = 1;
	outLength = 0;
	int32_t end = inPascalLine[0];
	if (end == 0)
		return false;
	const uBYTE* s = inPascalLine;
	// The comment goes first, then everything from the first ":".
	for (int32_t i = 1; i < end; ++i)
		if (s[i] == '/' && s[i + 1] == '/') {
			end = i - 1;
			break;
		}
	for (int32_t i = 1; i <= end; ++i)
		if (s[i] == ':') {
			end = i - 1;
			break;
		}
	while (end > 0 && IsBlank(s[end]))
		--end;
	int32_t start = 1;
	for (int32_t i = 1; i <= end; ++i) {
		if (s[i] != '<')
			continue;
		int32_t j = i + 1;
		int equals = 0;
		while (j <= end && equals < 2) {
			if (s[j] == '=')
				++equals;
			else if (!IsBlank(s[j]))
				break;
			++j;
		}
		// Blanks may stand between the signs, and a "<" without two "=" is passed over. In "L <==
		// Sum : Math" end is 9 and j is 6; skipping the blank then gives start 7, length 3.
		if (equals == 2) {
			start = j;
			break;
		}
	}
	while (start <= end && IsBlank(s[start]))
		++start;
	outStart = start;
	outLength = end >= start ? end - start + 1 : 0;
	return true;
}

void GetSyntaxLineName(const uBYTE* inPascalLine, ulmo::VString& outName)
{
	outName.Clear();
	int32_t start = 0, length = 0;
	if (FindSyntaxLineName(inPascalLine, start, length) && length > 0)
		outName.FromBlock(inPascalLine + start, size_t(length), ulmo::VTC_MacOSAnsi);
}

void SyntaxLineToPascal(const ulmo::VString& inLine, uBYTE* outPascal)
{
	ulmo::VSize n = inLine.ToBlock(outPascal, 256, ulmo::VTC_MacOSAnsi, false, true);
	if (n == 0)
		outPascal[0] = 0;
}

void GetSyntaxLineName(const ulmo::VString& inLine, ulmo::VString& outName)
{
	uBYTE pascal[256];
	SyntaxLineToPascal(inLine, pascal);
	GetSyntaxLineName(pascal, outName);
}
