// A command's syntax buffer read node by node.

#include "language/interpreter/CommandSyntax.h"

#include "language/interpreter/CommandCalls.h"
#include "values/tokens/TokenFormat.h"

namespace command_syntax {

// Returns false only when the provider does not know the command. A known command whose buffer is
// absent or malformed still answers true, with a count of 0.
bool LookUpCommandSyntax(int16_t inCommand, const uBYTE** outSyntax, int32_t* outCount, bool* outAvailable)
{
	const uBYTE* syntax = nullptr;
	int32_t size = 0;
	*outAvailable = true;
	*outCount = 0;
	if (!CommandSyntaxProviderSlot().Get().GetCommandSyntax(inCommand, &syntax, &size, outAvailable))
		return false;
	if (syntax && size >= kSyntaxHeaderBytes) {
		int32_t count = CellGet<int16_t>(syntax, 0);
		// The nodes must fit the buffer: 3 nodes need 4 + 12 * 3 = 40 bytes, so a size of 39
		// leaves the count at 0.
		if (count >= 0 && kSyntaxHeaderBytes + kSyntaxNodeBytes * count <= size)
			*outCount = count;
	}
	*outSyntax = syntax;
	return true;
}

uBYTE OperatorForItem(uBYTE inItem, uBYTE inCode)
{
	switch (inItem) {
		case 23: return OpMultiply;
		case 24: return OpGreater;
		// This item accepts either < or >, and any other given code reads as OpLess.
		case 25: return OpLess;
		case 26: return OpGreaterOrEqual;
		case 27: return OpLessOrEqual;
		case 28: return OpNotEqual;
		case 29: return OpAnd;
		case 30: return OpOr;
		case 31: return OpEqual;
		case 32: return OpPlusMinus;
		case 33: return inCode == OpLess || inCode == OpGreater ? inCode : uBYTE(OpLess);
		case 35: return OpModulo;
		default: return 255;
	}
}

} // namespace command_syntax
