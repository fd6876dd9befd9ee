// Formula token blocks from untrusted bytes: rendered in the old syntax and built into a tree
// whose translation is emitted, as they stand and swapped from the other byte order. Nothing
// is read past the block, and a tree that builds always emits a formula beginning with "=".
#include "importexport/spreadsheet/PlexonFormula.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ulmo;

namespace {

void RenderAndTranslate(const std::vector<uint8_t>& inBlock, const PlexonCellMap& inCells)
{
	VString old;
	RenderOldFormula(inBlock.data(), inBlock.size(), old, 3, 5);
	const VPlexonASTBuilder builder(inBlock.data(), inBlock.size(), nullptr, 5, 3);
	if (!builder.GetRoot())
		return;
	VString text;
	EmitFormula(builder, text, nullptr, inCells, nullptr);
	if (text.GetLength() < 1 || text.GetCPointer()[0] != '=')
		__builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
		return 0;
	PlexonCellMap cells;
	const EPlexonValueType types[] = { EPlexonValueType::kString, EPlexonValueType::kDate, EPlexonValueType::kHour, EPlexonValueType::kOther };
	for (sLONG column = 1; column <= 4; ++column)
		cells[{ column, 1 }].fValueType = types[column - 1];
	std::vector<uint8_t> block(data, data + size);
	RenderAndTranslate(block, cells);
	SwapFormulaBlock(block.data(), block.size());
	RenderAndTranslate(block, cells);
	return 0;
}
