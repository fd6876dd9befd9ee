#include "language/registry/CommandTable.h"

#include <algorithm>

namespace {

// The commands of the grammar whose bodies are not written yet: called, they raise the
// undefined command's error. 311, 367 and 782 do nothing.
const CommandRow kUnwrittenRows[] = {
	{ 93 }, { 148 }, { 281 },
	{ 311, &EmptyCommandBody, kCommandPreemptive },
	{ 367, &EmptyCommandBody, 0 }, { 495, nullptr, kCommandPreemptive | kCommandSideEffectFree },
	{ 782, &EmptyCommandBody, 0 },
	{ 1017 }, { 1054 }, { 1055 }, { 1056 },
	{ 1108 }, { 1109 },
	{ 1133, nullptr, kCommandPreemptive }, { 1134, nullptr, kCommandPreemptive },
	{ 1135, nullptr, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(UnwrittenCommands, kUnwrittenRows);

std::vector<const CommandRow*> GetCommandTableRows()
{
	std::vector<const CommandRow*> rows;
	for (const VCommandRows* set : VCommandRows::GetSets())
		for (const CommandRow& row : set->GetRows())
			rows.push_back(&row);
	std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) { return a->fNumber < b->fNumber; });
	return rows;
}
