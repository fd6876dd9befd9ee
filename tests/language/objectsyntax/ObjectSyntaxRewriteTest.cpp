// Trees written back as tokens, the rewrite of object notation into command calls, and the
// compiler errors of a conversion that fails.

#include "ObjectSyntaxSupport.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"
#include "language/objectsyntax/VQzParseTreeNode.h"
#include "language/parser/CodeTestSupport.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Turns source into a tree, rewrites object notation into command calls and compares a text form
// of the tokens written back. Rewrite takes the whole path for a method through TransformTokens;
// RewriteLine does the steps for one line itself: parse, transform, write back. In the expected
// strings " | " stands between lines and "Unparsed" between statements that share a line. Other
// tests build trees or token lines by hand where source text is not enough. Rewrite adds its
// compiler errors to fErrors, which is not cleared between calls of one test.
class ObjectSyntaxRewriteTest : public CodeTest {
protected:
	// The lines rewritten and written back, buffers separated by " | ".
	std::string Rewrite(std::initializer_list<const char*> inLines)
	{
		VRefPtr<VQzTokens> tokens(TokenizeMethod(inLines), false);
		// The result is null when the conversion fails, which DescribeTokens shows as "null".
		VRefPtr<VQzTokens> result(fParser.TransformTokens(VString("m"), tokens.Get(), tokens->GetCount(), &fErrors), false);
		return DescribeTokens(result.Get());
	}
	// One line of text rewritten as a single line.
	std::string RewriteLine(const char* inText)
	{
		VQzParseTreeNode* root = fParser.ParseText(VString(inText));
		if (!root)
			return "null";
		VQzObjectSyntaxToCommandsTransform transform(1, fParser);
		// A reference to the slot and not a copy of the pointer, since the transform may put
		// another node at the root: in $o.a:=1 the assignment gives way to a command call. The
		// tokens are then written from the slot, not from the earlier root.
		VQzParseTreeNode*& slot = fParser.GetConfig()->GetRootSlot();
		EXPECT_TRUE(transform.Transform(slot));
		VRefPtr<VQzTokens> result(fParser.TreeToTokens(slot, 1), false);
		return DescribeTokens(result.Get());
	}

	VQzParser fParser;
	ACompilerErrorList fErrors;
};

TEST_F(ObjectSyntaxRewriteTest, CodeWithoutObjectNotationComesBackLineForLine)
{
	struct Case {
		std::initializer_list<const char*> fLines;
		const char* fTokens;
	};
	// Lines and buffers match one for one, the empty line included. If ($a=1) is written with two
	// pairs of parentheses, one from the keyword and one from the OpenParen node around the
	// condition.
	const Case cases[] = {
		{ { "$a:=1+2", "", "$b:=text_length(\"x\")" }, "a := 1 op0 2 |  | b := cmd16 OpenParen \"x\" CloseParen" },
		// Closing keywords are written by their block; a parenthesised operator condition
		// keeps its own pair inside the keyword's.
		{ { "If ($a=1)", "$b:=1", "Else", "$b:=2", "End if" },
			"If OpenParen OpenParen a op6 1 CloseParen CloseParen | b := 1 | Else | b := 2 | EndIf" },
		{ { "While (text_length($t)>0)", "End while" }, "While OpenParen OpenParen cmd16 OpenParen t CloseParen op5 0 CloseParen CloseParen | EndWhile" },
		{ { "Repeat", "$i:=$i+1", "Until ($i>3)" }, "Repeat | i := i op0 1 | Until OpenParen OpenParen i op5 3 CloseParen CloseParen" },
		{ { "For ($i;1;9)", "End for" }, "For OpenParen i Semicolon 1 Semicolon 9 CloseParen | EndFor" },
		{ { "Case of", ": ($a=1)", "$b:=1", "End case" }, "CaseOf | CaseBranch OpenParen OpenParen a op6 1 CloseParen CloseParen | b := 1 | EndCase" },
		// An end-of-line comment goes; a comment line stays.
		{ { "$a:=1  // one", "// two" }, "a := 1 | Comment" },
		{ { "object_new()" }, "cmd300" },
		{ { "$a{2}:=$s[[1]]" }, "a OpenBrace 2 CloseBrace := s OpenCharIndex 1 CloseCharIndex" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Rewrite(c.fLines), c.fTokens) << *c.fLines.begin();
	// The list gathers errors over all the cases, so this one check covers them all.
	EXPECT_TRUE(fErrors.GetErrors().empty());
}

TEST_F(ObjectSyntaxRewriteTest, ObjectNotationBecomesCommandCalls)
{
	struct Case {
		const char* fLine;
		const char* fTokens;
	};
	// The command depends on how an access is used: cmd1496 reads, cmd1497 sets, cmd1498 calls for
	// a result and cmd1500 calls as a statement. For $o.a.b:=1 the inner read of "a" becomes the
	// first argument of the call that sets "b" to 1. Member names turn into text literals, while
	// indexes stay expressions.
	const Case cases[] = {
		// The inner access is read, the outer one set.
		{ "$o.a.b:=1", "cmd1497 OpenParen cmd1496 OpenParen o Semicolon \"a\" CloseParen Semicolon \"b\" Semicolon 1 CloseParen" },
		{ "$o.f($y;2)", "cmd1500 OpenParen o Semicolon \"f\" Semicolon y Semicolon 2 CloseParen" },
		{ "$x:=$o.f($y;2)", "x := cmd1498 OpenParen o Semicolon \"f\" Semicolon y Semicolon 2 CloseParen" },
		// A plain target keeps its target; only the value is rewritten.
		{ "$x:=$c[1]+$o.n", "x := cmd1496 OpenParen c Semicolon 1 CloseParen op0 cmd1496 OpenParen o Semicolon \"n\" CloseParen" },
		{ "$c[$i]:=20", "cmd1497 OpenParen c Semicolon i Semicolon 20 CloseParen" },
		{ "$o.s[[2]]:=\"x\"", "cmd1591 OpenParen o Semicolon \"s\" Semicolon 2 Semicolon \"x\" CloseParen" },
		// A call of a call's result keeps both calls.
		{ "$o.f(1)(2)", "cmd1500 OpenParen cmd1498 OpenParen o Semicolon \"f\" Semicolon 1 CloseParen Semicolon \"\" Semicolon 2 CloseParen" },
		{ "$n:=$o.list[0].count", "n := cmd1496 OpenParen cmd1496 OpenParen cmd1496 OpenParen o Semicolon \"list\" CloseParen Semicolon 0 CloseParen Semicolon \"count\" CloseParen" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(RewriteLine(c.fLine), c.fTokens) << c.fLine;
}

TEST_F(ObjectSyntaxRewriteTest, BlocksBecomeStatementsOnTheirLines)
{
	// Asking for a number uses it up, so the loop gets the next one: if the call returns 7, the
	// first loop uses 8 and the second 9. The names are worked out here because the counter runs
	// on and has no fixed start.
	int32_t first = NextAutoIteratorNumber() + 1;
	std::string iterator = "_Qz_auto_iter_" + std::to_string(first);
	// Three source lines must give three buffers so that line numbers still match. The statements
	// that set up the iterator therefore share the line of the loop header, and the one that
	// clears it shares the line of EndWhile.
	EXPECT_EQ(Rewrite({ "For each ($v;$c;1;3)", "$s:=$v", "End for each" }),
		"cmd1216 OpenParen " + iterator + " CloseParen Unparsed " + iterator + " := cmd1510 OpenParen c Semicolon 1 Semicolon 3 CloseParen Unparsed "
			+ "While OpenParen cmd1511 OpenParen " + iterator + " Semicolon v CloseParen CloseParen | s := v | EndWhile Unparsed " + iterator + " := cmd1517");
	// Numbers go on across parses.
	std::string next = "_Qz_auto_iter_" + std::to_string(first + 1);
	// The loop's own condition is joined by op8 behind the call that fetches the next element,
	// within one While.
	EXPECT_EQ(Rewrite({ "For each ($v;$c) While ($v<3)", "End for each" }),
		"cmd1216 OpenParen " + next + " CloseParen Unparsed " + next + " := cmd1510 OpenParen c CloseParen Unparsed "
			+ "While OpenParen cmd1511 OpenParen " + next + " Semicolon v CloseParen op8 OpenParen v op4 3 CloseParen CloseParen | EndWhile Unparsed " + next + " := cmd1517");
	// Until is tested after the body, so the loop becomes a Repeat inside an If. The If makes the
	// first fetch, and the Until line tests the condition before it fetches again. Only fragments
	// are compared, so the iterator's number is not needed.
	std::string until = Rewrite({ "For each ($v;$c) Until ($v>2)", "End for each" });
	EXPECT_NE(until.find("If OpenParen cmd1511"), std::string::npos) << until;
	EXPECT_NE(until.find("Unparsed Repeat | Until OpenParen OpenParen v op5 2 CloseParen op9 cmd34 OpenParen cmd1511"), std::string::npos) << until;

	// Use blocks have a counter of their own, which is also one step ahead after the call. The
	// variable gets its value on the opening line and is passed to cmd1530 on the closing one.
	int32_t mutex = NextAutoMutexNumber() + 1;
	std::string variable = "_Qz_auto_mutex_" + std::to_string(mutex);
	EXPECT_EQ(Rewrite({ "Use ($s)", "$s.n:=1", "End use" }),
		"cmd1216 OpenParen " + variable + " CloseParen Unparsed " + variable + " := cmd1529 OpenParen s CloseParen | "
			+ "cmd1497 OpenParen s Semicolon \"n\" Semicolon 1 CloseParen | cmd1530 OpenParen " + variable + " CloseParen");
}

TEST_F(ObjectSyntaxRewriteTest, AssertionsGetTheirConditionAsText)
{
	// Builds cmd1129($a=1), or the same with "why" as second argument, directly from tokens. The
	// caller disposes the buffer.
	auto line = [](bool inTwoArguments) {
		VQzFormulaBuilder builder;
		uBYTE a[] = { 1, 'a' };
		builder.AppendCommandToken(kCommandAssertionCheck);
		builder.AppendSimpleToken(TokenOpenParen);
		builder.AppendVariableReference(0, a, -1, -1);
		builder.AppendOperatorToken(OpEqual);
		builder.AppendRealLiteral(1);
		if (inTwoArguments) {
			builder.AppendSimpleToken(TokenSemicolon);
			builder.AppendTextLiteral(VString("why"));
		}
		builder.AppendSimpleToken(TokenCloseParen);
		return builder.MakeFormulaHandle();
	};
	for (bool two : { false, true }) {
		MemHandle buffer = line(two);
		VQzParseTreeNode* root = fParser.ParseLineTokens(buffer);
		ASSERT_TRUE(root);
		VQzObjectSyntaxToCommandsTransform transform(1, fParser);
		transform.Transform(fParser.GetConfig()->GetRootSlot());
		// With one argument the transform adds the source text of the condition, "$a=1", as the
		// second; a message already given is left alone.
		EXPECT_EQ(DescribeTree(fParser.GetConfig()->GetRoot()), two ? "cmd1129!(Args(op6(a 1) \"why\"))" : "cmd1129!(Args(op6(a 1) \"$a=1\"))");
		DisposeMemHandle(buffer);
	}
}

TEST_F(ObjectSyntaxRewriteTest, SequencesShareOneLine)
{
	// The comma operator runs the parse first and then takes the config it left in the parser,
	// which is used only to make nodes.
	VQzParserConfig& config = *(fParser.ParseText(VString("$a:=1")), fParser.GetConfig());
	VQzParseTreeNode* sequence = config.MakeNode(kNodeSequence);
	for (int i = 0; i < 3; ++i) {
		TokenRecord name(TokenLocalVariable);
		ConvertToPascalUTF8(VString(std::string(1, char('a' + i)).c_str()), name.PascalAt(2), 256);
		VQzParseTreeNode* assignment = config.MakeNode(TokenAssign);
		// The right side is a bare literal record with nothing set, which is described as "".
		AddChildren(assignment, { config.MakeNode(name), config.MakeNode(TokenRecord(TokenLiteral)) });
		assignment->SetParent(sequence);
	}
	std::vector<TokenRecord> records;
	EmitTreeTokens(sequence, records, false, false, true);
	int sequences = 0, ends = 0;
	for (const TokenRecord& record : records) {
		sequences += record.Kind() == kNodeSequence;
		ends += record.Kind() == TokenEnd;
	}
	// Separators stand only between statements, so three assignments have two of them, and a
	// single end token closes the whole line.
	EXPECT_EQ(sequences, 2);
	EXPECT_EQ(ends, 1);
	VRefPtr<VQzTokens> tokens(fParser.TreeToTokens(sequence, 2), false);
	EXPECT_EQ(DescribeTokens(tokens.Get()), "a := \"\" Unparsed b := \"\" Unparsed c := \"\"");
}

TEST_F(ObjectSyntaxRewriteTest, HeadersOnlyKeepEveryOperand)
{
	// A header without its block. Its last child is the step 2 and not a body, and it must still
	// be written as an operand.
	VQzParseTreeNode* root = fParser.ParseText(VString("For ($i;1;9;2)"));
	ASSERT_TRUE(root);
	VRefPtr<VQzTokens> tokens(fParser.TreeToTokens(root, 1), false);
	EXPECT_EQ(DescribeTokens(tokens.Get()), "For OpenParen i Semicolon 1 Semicolon 9 Semicolon 2 CloseParen");
	VString text;
	fParser.TreeToText(fParser.ParseText(VString("$o.f(1)")), text, 1);
	EXPECT_EQ(text.ToUTF8(), "$of(1)");
}

TEST_F(ObjectSyntaxRewriteTest, FailedConversionsBecomeCompilerErrorsAtTheirLines)
{
	fErrors.SetCurrentContext(VString("compiling"));
	EXPECT_EQ(Rewrite({ "$a:=1", "$b:=", "$c:=2", "$d:=(", "$e:=3" }), "null");
	ASSERT_EQ(fErrors.GetErrors().size(), 2u);
	EXPECT_EQ(fErrors.GetErrors()[0].GetLine(), 2);
	EXPECT_EQ(fErrors.GetErrors()[1].GetLine(), 4);
	EXPECT_EQ(fErrors.GetErrors()[0].GetMethod().ToUTF8(), "m");
	// The context set before the rewrite is stored in each error, so it has to be set first.
	EXPECT_EQ(fErrors.GetErrors()[0].GetContext().ToUTF8(), "compiling");
	EXPECT_TRUE(fErrors.GetErrors()[0].IsError());
	EXPECT_TRUE(fErrors.HasErrors());

	// A parse abandoned without a recorded error gives one error at the line reached.
	ACompilerErrorList abandoned;
	VRefPtr<VQzTokens> open(TokenizeMethod({ "If ($a=1)", "$b:=1" }), false);
	EXPECT_FALSE(fParser.TransformTokens(VString("m"), open.Get(), open->GetCount(), &abandoned));
	ASSERT_EQ(abandoned.GetErrors().size(), 1u);
	EXPECT_EQ(abandoned.GetErrors()[0].GetLine(), 3);

	// Without a list the failure is only the null result.
	EXPECT_FALSE(fParser.TransformTokens(VString("m"), open.Get(), open->GetCount(), nullptr));
}

} // namespace

// These nodes are made without a config and are owned by the unique pointers of the test; the
// links between them own nothing.
TEST(ParseTreeWalk, TraverseTreeVisitsEachNodeBeforeItsChildrenInOrder)
{
	auto node = [](uBYTE inKind) {
		TokenRecord token;
		token.Clear();
		token.SetKind(inKind);
		return std::make_unique<VQzParseTreeNode>(token, 1);
	};
	auto root = node(1), left = node(2), leftChild = node(3), right = node(4);
	AddChildren(left.get(), { leftChild.get() });
	AddChildren(root.get(), { left.get(), right.get() });
	std::vector<int> order;
	auto record = [&order](const VQzParseTreeNode* inNode) { order.push_back(inNode->Kind()); };
	TraverseTree(record, root.get());
	// The kinds number the nodes in the expected order. Node 3 is a child of 2, so a walk level by
	// level would give 1, 2, 4, 3 instead.
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3, 4 }));
	order.clear();
	// A null root is allowed and the callback is not called.
	TraverseTree(record, static_cast<const VQzParseTreeNode*>(nullptr));
	EXPECT_TRUE(order.empty());
}
