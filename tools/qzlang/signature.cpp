// qzlang signature 'LINE': a signature line as the catalogue analyses it. A line that is
// no command prints "no command"; otherwise the name ("(none)" for a line whose name is
// empty or begins with "@"), the theme, the result kind of the grammar buffer, and one line
// per parameter node: its syntax kind, whether it is optional, and its links (next,
// alternative, repetition; "-" for none).

#include "language/registry/CommandSignature.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int16_t Field16(const uBYTE* inBytes, int32_t inOffset)
{
	int16_t value = 0;
	std::memcpy(&value, inBytes + inOffset, 2);
	return value;
}

std::string Link(int32_t inValue, int32_t inNone)
{
	return inValue == inNone || inValue <= 0 ? std::string("-") : std::to_string(inValue);
}

} // namespace

int RunSignatureCommand(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: qzlang signature 'LINE'\n");
		return 2;
	}
	CommandSignature signature;
	if (!AnalyseCommandSignature(ulmo::VString(argv[1]), signature)) {
		std::printf("no command\n");
		return 0;
	}
	std::printf("name: %s\n", signature.fName.IsEmpty() ? "(none)" : signature.fName.ToUTF8().c_str());
	std::printf("theme: %d\n", signature.fTheme);
	std::printf("result: %d", GetGrammarResultKind(signature.fGrammar));
	if (int16_t length = GetGrammarResultLength(signature.fGrammar))
		std::printf(" length %d", length);
	std::printf("\n");
	const int16_t count = GetSyntaxNodeCount(signature.fSyntax);
	std::printf("parameters: %d\n", count);
	const auto* bytes = static_cast<const uBYTE*>(signature.fSyntax.GetDataPtr());
	for (int16_t i = 0; i < count && signature.fSyntax.GetDataSize() >= size_t(kSyntaxHeaderSize + kSyntaxNodeSize * (i + 1)); ++i) {
		const uBYTE* node = bytes + kSyntaxHeaderSize + kSyntaxNodeSize * i;
		uint16_t loop = 0;
		std::memcpy(&loop, node + 10, 2);
		std::printf("%d: kind %d%s next %s alternative %s repeat %s\n", i + 1, node[0], node[4] ? " optional" : "", Link(Field16(node, 8), -1).c_str(), Link(Field16(node, 2), -1).c_str(), Link(loop, kNoLoopLink).c_str());
	}
	return 0;
}
