// The lines the compiler runs in place or fuses with their comparison: an assignment that
// appends to or updates its own variable, a condition of two operands or of a text constant, an
// If on a property, the runs of a Case of's branches. Each form is taken where it serves and left
// where it would read the target it writes, and every line leaves what the walk leaves.

#include "CompiledMethodFixture.h"

namespace {

// What the compiler made of one line.
struct Form {
	CompiledLineKind fKind = CompiledLineKind::kNothing;
	bool fAppends = false; // fAppendsToTarget
	bool fUpdatesNumber = false;
	bool fComparesText = false; // fComparesTextConstant
	bool fTextBranches = false; // a Case of with runs of text branches
	bool fNumberBranches = false; // a Case of with runs of number branches
};

Form FormOf(const std::string& inText, int32_t inLine)
{
	const std::shared_ptr<const CompiledMethod> method = CompileMethodText(inText);
	if (!method) {
		ADD_FAILURE() << "does not compile";
		return {};
	}
	const CompiledLine& line = method->GetLine(inLine);
	return { line.fKind, line.fAppendsToTarget, line.fUpdatesNumber, line.fComparesTextConstant, line.fTextBranchesAt != 0, line.fNumberBranchesAt != 0 };
}

// One method text and what its line fLine is compiled as.
struct Case {
	std::string fText;
	int32_t fLine;
	Form fForm;
};

class CompiledFusedLinesTest : public CompiledMethodTest {
protected:
	// Each case leaves what the walk leaves, its line compiled as the case says.
	void ExpectForms(const std::vector<Case>& inCases)
	{
		for (const Case& c : inCases) {
			SCOPED_TRACE(c.fText);
			ExpectSameBothWays(c.fText);
			if (HasFatalFailure())
				return;
			const Form form = FormOf(c.fText, c.fLine);
			EXPECT_EQ(form.fKind, c.fForm.fKind);
			EXPECT_EQ(form.fAppends, c.fForm.fAppends);
			EXPECT_EQ(form.fUpdatesNumber, c.fForm.fUpdatesNumber);
			EXPECT_EQ(form.fComparesText, c.fForm.fComparesText);
			EXPECT_EQ(form.fTextBranches, c.fForm.fTextBranches);
			EXPECT_EQ(form.fNumberBranches, c.fForm.fNumberBranches);
		}
	}
};

} // namespace

TEST_F(CompiledFusedLinesTest, LinesUpdatingTheirOwnVariableRunInPlaceOnlyWhereTheyMay)
{
	using K = CompiledLineKind;
	ExpectForms({
		{ "$t:=\"ab\"\n$t:=$t+\"c\"\n$t:=$t+value_to_text(1)", 2, { K::kAssignVariable, true } },
		{ "$t:=\"ab\"\n$u:=\"x\"\n$t:=$t+$u", 3, { K::kUpdateVariable, true } }, // appends, or adds numbers
		{ "$t:=\"pi\"", 1, { K::kAssignVariable, true } }, // a text constant stored in one step
		// The value reads the target again: no append in place.
		{ "$t:=\"ab\"\n$t:=$t+$t", 2, { K::kAssignVariable } },
		{ "$t:=\"ab\"\n$t:=$t+($t+\"c\")", 2, { K::kAssignVariable } },
		{ "$t:=\"ab\"\n$t:=\"c\"+$t", 2, { K::kAssignVariable } },
		{ "$n:=5\n$n:=$n*3\n$n:=$n-2.5", 2, { K::kAssignVariable, false, true } },
		{ "$n:=5\n$m:=2\n$n:=$n-$m", 3, { K::kUpdateVariable } },
		// By itself, by a negated variable, by a division: the general road.
		{ "$n:=5\n$n:=$n-$n", 2, { K::kAssignVariable } },
		{ "$n:=5\n$m:=2\n$n:=$n-(-$m)", 3, { K::kAssignVariable } },
		{ "$n:=5\n$n:=$n-(-2)", 2, { K::kAssignVariable, false, true } }, // the constant -2 once folded
		{ "$n:=5\n$n:=$n/2", 2, { K::kAssignVariable } },
		{ "$n:=5\n$m:=$n+1", 2, { K::kAssignVariable } }, // another variable's value
	});
}

TEST_F(CompiledFusedLinesTest, ComparisonsFusedWithTheirBranch)
{
	fDatabase.SetAcceptsDotSyntax(true);
	using K = CompiledLineKind;
	const std::string object = "$o:=object_new(\"a\";3;\"b\";\"x\")\n$least:=2\n";
	const std::string members = object + "If ($o.a<5)\n$r:=1\nEnd if\nIf ($o.a>=$least)\n$r:=$r+1\nEnd if\nIf ($o.a)\n$r:=$r+1\nEnd if";
	const std::string texts = "$s:=\"b\"\n$r:=0\nCase of\n: ($s=\"a\")\n$r:=1\n: ($s#\"b\")\n$r:=2\nElse\n$r:=3\nEnd case";
	const std::string numbers = "$r:=\"\"\nFor ($i;1;7)\nCase of\n: ($i%3=0)\n$r:=$r+\"f\"\n: ($i<2)\n$r:=$r+\"s\"\n: ($i>=6.5)\n$r:=$r+\"l\"\nEnd case\nEnd for";
	ExpectForms({
		{ "$s:=\"a\"\nIf ($s=\"a\")\n$r:=1\nEnd if", 2, { K::kIf, false, false, true } },
		{ "$s:=\"a\"\nIf ($s#\"b\")\n$r:=1\nEnd if", 2, { K::kIf, false, false, true } },
		// A text constant first, or an ordering: two operands, no text constant.
		{ "$s:=\"a\"\nIf (\"a\"=$s)\n$r:=1\nEnd if", 2, { K::kIf } },
		{ "$s:=\"a\"\nIf ($s<\"b\")\n$r:=1\nEnd if", 2, { K::kIf } },
		{ object + "If ($o.a<5)\n$r:=1\nEnd if", 3, { K::kIfMemberCompared } },
		{ members, 6, { K::kIfMemberCompared } },
		{ members, 9, { K::kIfMembers } }, // a property alone: no comparison to fuse
		{ texts, 3, { K::kCaseOf, false, false, false, true } },
		{ numbers, 3, { K::kCaseOf, false, false, false, false, true } },
	});
}
