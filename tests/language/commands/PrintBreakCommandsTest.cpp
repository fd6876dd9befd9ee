// The break level and the subtotal of a print run are refused outside printing (1004, 1007);
// the accumulated fields and the break levels are set at any time.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintBreakCommands, LevelAndSubtotalOnlyWhilePrinting)
{
	qztest::RunMethodCases({
		{ "a subtotal", "<>err:=0\n$v:=3\n$s:=print_subtotal($v)\n$after:=1", { "<>err=1007", "$after=1" } },
		{ "the level", "<>err:=0\n$l:=print_break_level_get\n$after:=1", { "<>err=1004", "$after=1" } },
		{ "the settings", "<>err:=0\n$v:=3\nprint_break_level_set(1;1)\nprint_fields_accumulate($v)\n$after:=1", { "<>err=0", "$after=1" } },
	});
}

} // namespace
