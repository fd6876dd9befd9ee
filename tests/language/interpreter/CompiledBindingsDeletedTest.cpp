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
