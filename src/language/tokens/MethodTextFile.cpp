/*
 * Normalizes the line ends of UTF-8 bytes to CR before decoding them, for text in memory or read
 * from a file.
 */
#include "language/tokens/MethodTextFile.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace ulmo;

VString MethodTextFromBytes(std::string_view inBytes)
{
	std::string lines;
	lines.reserve(inBytes.size());
	for (size_t i = 0; i < inBytes.size(); ++i) {
		char c = inBytes[i];
		if (c == '\r' && i + 1 < inBytes.size() && inBytes[i + 1] == '\n')
			continue; // the CR of a CR LF: the LF ends the line
		lines += c == '\n' ? '\r' : c;
	}
	// Only one final line end is dropped: "a\n\n" becomes "a" and one CR, which is a line and an
	// empty line.
	if (!lines.empty() && lines.back() == '\r')
		lines.pop_back();
	VString text;
	text.FromUTF8(lines);
	return text;
}

bool ReadMethodTextFile(const std::filesystem::path& inPath, VString& outText)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (in.bad())
		return false;
	outText = MethodTextFromBytes(bytes);
	return true;
}
