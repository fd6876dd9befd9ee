// Command signature lines from untrusted bytes through both analyses: never a crash, an
// over-read or a node count the buffers do not hold.
#include "language/registry/CommandSignature.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	ulmo::VString line(std::string_view(reinterpret_cast<const char*>(data), size));
	CommandSignature signature;
	if (AnalyseCommandSignature(line, signature)) {
		if (signature.fSyntax.GetDataSize() < size_t(kSyntaxHeaderSize + kSyntaxNodeSize * GetSyntaxNodeCount(signature.fSyntax)))
			std::abort();
		if (signature.fGrammar.GetDataSize() < size_t(kGrammarHeaderSize + kGrammarNodeSize * GetGrammarNodeCount(signature.fGrammar)))
			std::abort();
	}
	return 0;
}
