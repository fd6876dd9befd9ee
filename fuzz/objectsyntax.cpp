// Token streams from untrusted bytes through the object-syntax parser driver: every buffer
// parsed alone and the whole method parsed, rewritten and written back. Never a crash, a
// cycle in a tree or a write past the parser's stacks.
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzParser.h"
#include "values/tokens/VQzTokens.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inBytes, size_t inSize)
{
	VQzTokens* tokens = MakeTokensFromStream(inBytes, int32_t(inSize));
	if (!tokens)
		return 0;
	VQzParser parser;
	for (int32_t i = 1; i <= tokens->GetCount(); ++i) {
		if (VQzParseTreeNode* root = parser.ParseLineTokens(tokens->GetBuffer(i))) {
			MemHandle line = parser.BuildLineFormula(root);
			DisposeMemHandle(line);
		}
	}
	ACompilerErrorList errors;
	VQzTokens* result = parser.TransformTokens(ulmo::VString("fuzz"), tokens, tokens->GetCount(), &errors);
	if (result) {
		ulmo::VString text;
		VQzParser::TokensToLogText(result, text);
		result->Release();
	}
	tokens->Release();
	return 0;
}
