// Process and interprocess variables a compiled run holds bound, deleted from their tables
// while it runs (as a closing form's variables go from its process's table): each later read
// finds the variable missing, or made again elsewhere, as the walk does.

#include "CompiledMethodFixture.h"

// alert_show("drop";PATTERN) deletes the process variables the pattern matches,
// alert_show("idrop";PATTERN) the interprocess ones; a variable made right after the deletion
// may take the memory of the one deleted.
TEST_F(CompiledMethodTest, VariablesDeletedUnderABoundRunLeaveWhatTheWalkLeaves)
{
	fOnBlock = [this](CommandCallBlock& ioBlock) {
		VString which;
		VString pattern;
		if (ioBlock.count < 2 || !LanguageValueToString(*ioBlock.params[0], which) || !LanguageValueToString(*ioBlock.params[1], pattern))
			return;
		const uBYTE scope = which == VString("drop") ? kProcessScope : which == VString("idrop") ? kInterprocessScope : 0;
		if (scope == 0)
			return;
		uBYTE pascal[256];
		MakeVariableName(pattern, pascal);
		VQzVariables* const table = fInterpreted->GetScopeVariables(scope, 0);
		ASSERT_NE(table, nullptr);
		table->RemoveVariables(fContext->GetCollator(), pascal);
	};
	const std::vector<std::string> texts = {
		// Read in a sum, deleted (then missing: the walk's error), made again, deleted with
		// another by a pattern and made again.
		"pv:=1\npw:=2\n$s:=0\nFor ($i;1;6)\n$s:=$s+pv+pw\nIf ($i=2)\nalert_show(\"drop\";\"pv\")\npx:=50\nEnd if\nIf ($i=3)\npv:=7\nEnd if\nIf ($i=4)\nalert_show(\"drop\";\"p@\")\npx:=60\npw:=5\npv:=3\nEnd if\nEnd for\n$z1:=pv\n$z2:=pw\n",
		// A text compared and appended, deleted and made again on every turn.
		"pt:=\"a\"\n$t:=\"\"\nFor ($i;1;5)\nIf (pt=\"a\")\n$t:=$t+pt\nEnd if\nalert_show(\"drop\";\"pt\")\npu:=\"b\"+value_to_text($i)\npt:=\"a\"+value_to_text($i)\n$t:=$t+pt+pu\nEnd for\n",
		// An array read by element and by size, deleted and declared again larger.
		"array_declare_long(pa;3)\npa{1}:=4\n$s:=0\nFor ($i;1;5)\n$s:=$s+pa{1}+array_size(pa)\nIf ($i=2)\nalert_show(\"drop\";\"pa\")\narray_declare_long(pb;2)\narray_declare_long(pa;6)\npa{1}:=9\nEnd if\nEnd for\n",
		// An interprocess number updated in place, deleted under the loop and made again.
		"<>iv:=1\n$s:=0\nFor ($i;1;6)\n<>iv:=<>iv+1\n$s:=$s+<>iv\nIf ($i%2=0)\nalert_show(\"idrop\";\"<>iv\")\n<>iw:=100\n<>iv:=$i*10\nEnd if\nEnd for\n$z1:=<>iv\n",
		// Deleted and made again between two reads of one turn.
		"pv:=1\n$s:=0\nFor ($i;1;4)\n$s:=$s+pv\nalert_show(\"drop\";\"pv\")\npy:=$i\npv:=$i*2\n$s:=$s+pv\nEnd for\n",
	};
	ExpectEachSameBothWays(texts);
	fOnBlock = nullptr;
}

// An insertion sort's lines (a While over an element compared with a local, an element copied
// to the next one, the local put back) while what they read changes under them: the compared
// local changing kind between turns, the array resized smaller and declared again of another
// kind inside the loop, and the array or the local deleted under the bound run.
TEST_F(CompiledMethodTest, SortLinesWhoseOperandsChangeUnderTheRun)
{
	fOnBlock = [this](CommandCallBlock& ioBlock) {
		VString which;
		VString pattern;
		if (ioBlock.count < 2 || !LanguageValueToString(*ioBlock.params[0], which) || !LanguageValueToString(*ioBlock.params[1], pattern) || which != VString("drop"))
			return;
		uBYTE pascal[256];
		MakeVariableName(pattern, pascal);
		VQzVariables* const table = fInterpreted->GetScopeVariables(kProcessScope, 0);
		ASSERT_NE(table, nullptr);
		table->RemoveVariables(fContext->GetCollator(), pascal);
	};
	// The sort's body, the array pa, the element in pv; BEFORE runs at the start of each outer
	// turn, INSIDE at each step of the While.
	auto sort = [](const std::string& inBefore, const std::string& inInside) {
		return "array_declare_long(pa;8)\nFor ($i;1;8)\npa{$i}:=($i*7919)%13\nEnd for\n$steps:=0\nFor ($i;2;8)\n" + inBefore + "pv:=pa{$i}\n$j:=$i-1\nWhile ($j>0) & (pa{$j}>pv)\n" + inInside +
			"pa{$j+1}:=pa{$j}\n$j:=$j-1\n$steps:=$steps+1\nEnd while\npa{$j+1}:=pv\nEnd for\n$s:=\"\"\nFor ($i;1;array_size(pa))\n$s:=$s+value_to_text(pa{$i})+\",\"\nEnd for\n";
	};
	// Unchanged, the sort sorts.
	EXPECT_NE(RunOnce(sort("", ""), true, false).Text().find(" 1,2,3,4,6,8,10,12,"), std::string::npos);
	const std::vector<std::string> texts = {
		sort("", ""),
		// The compared local a real, then a text (the comparison fails as in the walk), then a
		// long again.
		sort("If ($i=4)\npa{$i}:=pa{$i}+0.5\nEnd if\n", "If ($steps=3)\npv:=pv*1.5\nEnd if\nIf ($steps=6)\npv:=\"x\"\nEnd if\nIf ($steps=7)\npv:=2\nEnd if\n"),
		// The array resized smaller inside the loop (later indexes past its end), then declared
		// again as reals and as texts.
		sort("If ($i=6)\narray_declare_long(pa;5)\nEnd if\n", ""),
		sort("", "If ($steps=4)\narray_declare_real(pa;8)\nFor ($k;1;8)\npa{$k}:=9-$k+0.25\nEnd for\nEnd if\nIf ($steps=9)\narray_declare_text(pa;8)\nEnd if\n"),
		// The array deleted under the loop and declared again; the local deleted and made again,
		// then deleted and left missing.
		sort("If ($i=5)\nalert_show(\"drop\";\"pa\")\narray_declare_long(pb;3)\narray_declare_long(pa;9)\npa{2}:=7\nEnd if\n", ""),
		sort("", "If ($steps=2)\nalert_show(\"drop\";\"pv\")\npw:=1\npv:=3\nEnd if\nIf ($steps=8)\nalert_show(\"drop\";\"pv\")\nEnd if\n"),
	};
	ExpectEachSameBothWays(texts);
	fOnBlock = nullptr;
}
