// The last row the user moved in a list box by dragging it: where it was and where it went.

#include "forms/commands/ListBoxParams.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/VQzPointer.h"

#include <utility>

namespace {

// listbox_last_row_move (list box; from; to): 0 and 0 before any move.
void ListBoxLastRowMove(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const std::pair<int32_t, int32_t> move = designation.First(std::pair<int32_t, int32_t>{ 0, 0 }, [](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		std::pair<int32_t, int32_t> last{ 0, 0 };
		inGrid.GetLastMove(2, last.first, last.second, &inRef);
		return last;
	});
	SetParamLong(ioBlock, designation.fNext, move.first);
	SetParamLong(ioBlock, designation.fNext + 1, move.second);
}

} // namespace

const CommandRow kListBoxMoveRows[] = {
	{ 837, &ListBoxLastRowMove, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListBoxMoveCommands, kListBoxMoveRows);
