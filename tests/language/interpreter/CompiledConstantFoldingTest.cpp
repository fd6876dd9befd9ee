// Constants folded when a method is compiled: the folded lines leave what the walk leaves (longs
// that wrap, divisions of longs into reals, quotients and remainders by 0, signs, reals), and
// fold to the operations expected; what the folding must leave alone (texts, comparisons,
// registers read again, command lines) stays as the compiler made it.

#include "CompiledMethodFixture.h"

namespace {

// The operations of a line's value (its fEnd for a For) once compiled.
size_t OperationsOf(const std::string& inText, int32_t inLine, bool inEnd = false)
{
	const std::shared_ptr<const CompiledMethod> method = CompileMethodText(inText);
	if (!method)
		return 0;
	const CompiledLine& line = method->GetLine(inLine);
	return (inEnd ? line.fEnd : line.fValue).fOperations.size();
}

} // namespace

TEST_F(CompiledMethodTest, FoldedConstantsLeaveWhatTheWalkLeaves)
{
	struct Case {
		const char* fText;
		int32_t fLine; // the line looked at, its value (or a For's end)
		bool fEnd;
		size_t fOperations; // once folded
	};
	const Case cases[] = {
		{ "$x:=60*60", 1, false, 1 },
		{ "$x:=2147483647+1", 1, false, 1 }, // wraps as the walk wraps
		{ "$x:=7/2\n$y:=7\\2\n$z:=-7%3", 1, false, 1 }, // a real quotient of longs
		{ "$x:=7\\0+(5%0)\n$y:=1/0", 1, false, 1 }, // quotients and remainders by 0 give 0
		{ "$x:=-7%3*2", 1, false, 1 }, // the sign of the first operand applied first
		{ "$x:=1.5*2-0.25+(3.5%2)", 1, false, 1 }, // a real's remainder rounds it first
		{ "$y:=2\n$y:=$y+(60*60)", 2, false, 2 }, // the parenthesis's register gone
		{ "$y:=2\n$x:=$y*(2+3)-(4*5)+(-2)", 2, false, 4 }, // a signed load keeps its register
		{ "$y:=2\n$x:=$y-(2-5)", 2, false, 2 }, // minus a negative constant
		{ "$y:=2\n$x:=(2*3)+$y", 2, false, 2 },
		{ "$n:=0\nFor ($i;1;2*3)\n$n:=$n+$i\nEnd for", 2, true, 1 },
		{ "$n:=0\nIf ((2*3)=6)\n$n:=1\nEnd if", 2, false, 2 },
		{ "array_declare_long($a;4)\n$a{1+1}:=2*2\n$x:=$a{2}", 2, false, 1 },
		// Left as they are: texts, comparisons, numbers combined with a variable first.
		{ "$x:=\"a\"+\"b\"", 1, false, 2 },
		{ "$x:=1<2", 1, false, 2 },
		{ "$y:=2\n$x:=$y*2*3", 2, false, 3 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
		EXPECT_EQ(OperationsOf(c.fText, c.fLine, c.fEnd), c.fOperations);
	}
}

// A folded update of a variable takes the update's road, in a loop, and every kind of line
// around the folding keeps its value: a command's arguments, a Case of, a While.
TEST_F(CompiledMethodTest, FoldedConstantsInLoopsAndCommands)
{
	ExpectSameAndLeavesTwice("$t:=0\nFor ($i;1;10)\n$t:=$t+(60*60)\nEnd for", std::vector<std::pair<std::string, std::string>>{ { "t", "36000" } });
	ExpectEachSameBothWays(std::vector<std::string>{
		"$s:=value_to_text(2*3)+value_to_text(7/2)",
		"$i:=0\nWhile ($i<(2*5))\n$i:=$i+(1*1)\nEnd while",
		"$x:=5\nCase of\n: ($x=(10/2))\n$r:=\"five\"\nElse\n$r:=\"other\"\nEnd case",
		"$x:=2147483647\n$y:=$x+(1*1)\n$z:=$x*(2*1)",
	});
}
