// The object-syntax grammar and its driver: the trees of statements and blocks, the lexer's
// delivery of member tokens, error recovery and its parse errors, and the limits of nesting.

#include "ObjectSyntaxSupport.h"
#include "language/parser/CodeTestSupport.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Sends source lines through the tokenizer and the object-syntax parser, then compares a text form
// of the tree, each node's name followed by its children in parentheses, with a literal. Parse
// does this for whole methods and can also collect the parse errors; other tests call the parser
// for single lines, or a VQzParserConfig directly to watch the token stream. Errors and messages
// are read through GetConfig() after a parse and belong to that parse, so they must be looked at
// before the parser is used again.
class ObjectSyntaxParseTest : public CodeTest {
protected:
	// The method's tree, or "null"; the parse errors as "code@line".
	std::string Parse(std::initializer_list<const char*> inLines, std::string* outErrors = nullptr)
	{
		VRefPtr<VQzTokens> tokens(TokenizeMethod(inLines), false);
		EXPECT_TRUE(tokens);
		VQzParseTreeNode* root = fParser.ParseMethodTokens(tokens.Get());
		if (outErrors) {
			// Cleared first, so a caller may reuse one string for several parses.
			outErrors->clear();
			for (const VQzParseError& error : fParser.GetConfig()->GetParseErrors())
				*outErrors += std::to_string(error.fCode) + "@" + std::to_string(error.fNode ? error.fNode->GetLine() : -1) + " ";
		}
		return DescribeTree(root);
	}

	VQzParser fParser;
};

// One source method and the tree it must give. The line lists live as long as the table that holds
// them.
struct TreeCase {
	const char* fName;
	std::initializer_list<const char*> fLines;
	const char* fTree;
};

TEST_F(ObjectSyntaxParseTest, StatementsAndBlocksBuildTheirTrees)
{
	// The trees show how operators group. $x+$y*$z is op3(op0(x y) z), so 1, 2 and 3 would give 9
	// and not 7. $x&$y<$z groups as op4(op8(x y) z), since "&" and "<" share one level and go left
	// to right. Blocks put their body after their operands: a For has its step as fourth child and
	// the body as fifth.
	const TreeCase cases[] = {
		// One level for every arithmetic operator, comparisons below it, unary above it.
		{ "arithmetic left to right", { "$r:=$x+$y*$z" }, "List(:=!(r op3(op0(x y) z)))" },
		{ "comparison lowest", { "$r:=$x=$y+$z" }, "List(:=!(r op6(x op0(y z))))" },
		{ "and with comparison", { "$r:=$x&$y<$z" }, "List(:=!(r op4(op8(x y) z)))" },
		{ "unary first", { "$r:=-$x+$y" }, "List(:=!(r op0(op1(x) y)))" },
		{ "member assignment", { "$obj.prop:=1" }, "List(:=!(Access(obj .prop) 1))" },
		{ "element then member call", { "$c[1].f($x;2)" }, "List(Call!(Access(Index(c 1) .f) Args(x 2)))" },
		{ "call without arguments", { "$o.f()" }, "List(Call!(Access(o .f)))" },
		{ "trailing semicolon leaves no node", { "text_length(\"a\");" }, "List(cmd16!(Args(\"a\")))" },
		{ "command with empty parentheses", { "object_new()" }, "List(cmd300!)" },
		{ "empty line", { "" }, "List(EOL!)" },
		{ "comment line", { "// note" }, "List(List!(List(Comment) EOL))" },
		{ "if else", { "If ($a=1)", "$b:=1", "Else", "$b:=2", "End if" },
			"List(If!(OpenParen(op6(a 1)) List(:=!(b 1)) List(:=!(b 2))))" },
		{ "parenthesised call condition loses its parentheses", { "If (text_length($t))", "End if" }, "List(If!(cmd16(Args(t)) List))" },
		{ "repeat", { "Repeat", "$i:=$i+1", "Until ($i>3)" }, "List(Repeat!(List(:=!(i op0(i 1))) OpenParen(op5(i 3))))" },
		{ "while", { "While ($i<3)", "$i:=$i+1", "End while" }, "List(While!(OpenParen(op4(i 3)) List(:=!(i op0(i 1)))))" },
		{ "for with step", { "For ($i;1;9;2)", "End for" }, "List(For!(i 1 9 2 List))" },
		{ "case of", { "Case of", ": ($a=1)", "$b:=1", "Else", "$b:=2", "End case" },
			"List(CaseOf!(List(EOL!) List(CaseBranch(OpenParen(op6(a 1)) List(:=!(b 1)))) List(:=!(b 2))))" },
		{ "for each with until", { "For each ($v;$c) Until ($v>2)", "$s:=$v", "End for each" },
			"List(ForEach!(v c Until(OpenParen(op5(v 2))) List(:=!(s v))))" },
		{ "use", { "Use ($s)", "$s.n:=1", "End use" }, "List(Use!(s List(:=!(Access(s .n) 1)) EndUse))" },
	};
	for (const TreeCase& c : cases) {
		std::string errors;
		EXPECT_EQ(Parse(c.fLines, &errors), c.fTree) << c.fName;
		// Recovery also yields a tree, so a matching tree alone would not show that the lines
		// parsed without errors.
		EXPECT_EQ(errors, "") << c.fName;
	}
}

TEST_F(ObjectSyntaxParseTest, NodesKeepTheLineOfTheirToken)
{
	VRefPtr<VQzTokens> tokens(TokenizeMethod({ "$a:=1", "", "If ($a=1)", "  $b:=2", "End if" }), false);
	VQzParseTreeNode* root = fParser.ParseMethodTokens(tokens.Get());
	ASSERT_TRUE(root);
	// The empty line counts: the children are the assignment, the empty line and the If block.
	ASSERT_EQ(root->CountChildren(), 3);
	EXPECT_EQ(root->GetChild(0)->GetLine(), 1);
	EXPECT_EQ(root->GetChild(1)->GetLine(), 2);
	const VQzParseTreeNode* test = root->GetChild(2);
	EXPECT_EQ(test->GetLine(), 3);
	EXPECT_EQ(test->GetChild(1)->GetChild(0)->GetLine(), 4);
	// The root holds the number of records of the whole parse, and a node further down gives the
	// same number through GetRootTokenCount.
	EXPECT_EQ(root->GetTokenCount(), fParser.GetConfig()->CountRecords());
	EXPECT_EQ(GetRootTokenCount(test->GetChild(1)), root->GetTokenCount());
}

TEST_F(ObjectSyntaxParseTest, ErrorsAreRecoveredAtTheirStatement)
{
	struct ErrorCase {
		const char* fName;
		std::initializer_list<const char*> fLines;
		const char* fTree;
		const char* fErrors;
	};
	// What stays in the tree depends on where the fault is. A broken statement is replaced by an
	// EOL node, a broken condition by Unparsed with its block kept, and a variable called as a
	// function keeps its full tree and is only reported, with code 17. In each case the line is
	// that of the faulty statement, and the statements after it are still parsed.
	const ErrorCase cases[] = {
		// The If keeps a placeholder for its condition; the rest of the method parses.
		{ "if missing its parenthesis", { "$a:=1", "If ($a=1", "  $b:=2", "End if", "$c:=3" },
			"List(:=!(a 1) If!(Unparsed List(:=!(b 2))) :=!(c 3))", "0@2 " },
		{ "statement that does not parse", { "$a:=", "$b:=1" }, "List(EOL! :=!(b 1))", "0@1 " },
		{ "unparsed line token", { "$a:=1", "$b:=(", "$c:=2" }, "List(:=!(a 1) EOL! :=!(c 2))", "0@2 " },
		{ "case condition", { "Case of", ": ($a=", "$b:=1", "End case" }, "List(CaseOf!(List(EOL!) List(CaseBranch(Unparsed List(:=!(b 1))))))", "0@2 " },
		{ "variable called as a function", { "$r:=$v(1)" }, "List(:=!(r v(Args(1))))", "17@1 " },
	};
	for (const ErrorCase& c : cases) {
		std::string errors;
		EXPECT_EQ(Parse(c.fLines, &errors), c.fTree) << c.fName;
		EXPECT_EQ(errors, c.fErrors) << c.fName;
	}
}

TEST_F(ObjectSyntaxParseTest, MessagesNameTheSymbolsAndTheLine)
{
	std::string errors;
	Parse({ "$a:=1", "If ($a=1", "End if" }, &errors);
	const auto& messages = fParser.GetConfig()->GetMessages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].fText, "syntax error, unexpected EOL");
	EXPECT_EQ(messages[0].fLine, 2);

	// A line the tokenizer could not read is a syntax error wherever it is.
	Parse({ "$a:=$o." }, &errors);
	ASSERT_EQ(fParser.GetConfig()->GetMessages().size(), 1u);
	EXPECT_EQ(fParser.GetConfig()->GetMessages()[0].fText, "syntax error, unexpected ERRCHAR");
	EXPECT_EQ(errors, "0@1 ");
	// Up to four expected symbols are named.
	Parse({ "$a:=1", "Use $s", "End use" }, &errors);
	ASSERT_FALSE(fParser.GetConfig()->GetMessages().empty());
	EXPECT_EQ(fParser.GetConfig()->GetMessages()[0].fText, "syntax error, unexpected LOCALVAR, expecting PARENG");
	EXPECT_EQ(fParser.GetConfig()->GetMessages()[0].fLine, 2);
}

TEST_F(ObjectSyntaxParseTest, AbandonedParsesGiveNoTree)
{
	// A block left open reaches the end of the input while recovering.
	EXPECT_EQ(Parse({ "If ($a=1)", "$b:=1" }), "null");
	// An empty list of parse errors does not mean success: here only the null tree and the
	// messages show the failure.
	EXPECT_TRUE(fParser.GetConfig()->GetParseErrors().empty());
	EXPECT_FALSE(fParser.GetConfig()->GetMessages().empty());
}

TEST_F(ObjectSyntaxParseTest, NestingBeyondTheStackIsRefused)
{
	// Each open parenthesis takes room on the parser's stack until it is closed. Depth 50 fits and
	// 250 does not, so the limit lies between them.
	for (int depth : { 50, 250 }) {
		std::string line = "$a:=" + std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
		VQzParseTreeNode* root = fParser.ParseText(VString(line.c_str()));
		if (depth == 50) {
			EXPECT_TRUE(root);
			continue;
		}
		EXPECT_FALSE(root);
		const auto& messages = fParser.GetConfig()->GetMessages();
		ASSERT_FALSE(messages.empty());
		// The refusal is looked for in the last message, since others may stand before it.
		EXPECT_EQ(messages.back().fText, "memory exhausted");
	}
	// No closing parentheses are needed, as the stack runs out while the opening ones are read.
	// The result 2 is the value Bison-style parsers return for exhausted memory.
	VQzParserConfig config(VString("$a:=" + std::string(250, '(') + "1"), nullptr, kTermStartLine);
	EXPECT_EQ(ParseObjectSyntax(config), 2);
}

TEST_F(ObjectSyntaxParseTest, MemberTokensReachTheGrammarInTwoSteps)
{
	VRefPtr<VQzTokens> tokens(TokenizeMethod({ "$o.a" }), false);
	VQzParserConfig config(tokens.Get(), nullptr, kTermStartMethod);
	std::vector<std::pair<int32_t, std::string>> delivered;
	// Seven calls for five symbols before the end: the last two show that asking again after the
	// end just repeats kTermEnd.
	for (int i = 0; i < 7; ++i) {
		// A marker that is never dereferenced. It tells a node set to null apart from one
		// NextToken left alone, which is why the marker is compared before DescribeTree may be
		// called.
		VQzParseTreeNode* node = reinterpret_cast<VQzParseTreeNode*>(1);
		int32_t terminal = config.NextToken(node);
		delivered.emplace_back(terminal, node == reinterpret_cast<VQzParseTreeNode*>(1) ? "kept" : DescribeTree(node));
	}
	// The dot comes without a node; the name follows as a member terminal of its own, whose node
	// reads ".a".
	const std::vector<std::pair<int32_t, std::string>> expected = {
		{ kTermStartMethod, "null" },
		{ kTermLocalVar, "o" },
		{ kTermDot, "null" },
		{ kTermTokenMember, ".a" },
		{ kTermEOL, "EOL" },
		{ kTermEnd, "kept" },
		{ kTermEnd, "kept" },
	};
	EXPECT_EQ(delivered, expected);
}

TEST_F(ObjectSyntaxParseTest, LinesAreReadUpToTheirFirstEnd)
{
	VQzFormulaBuilder builder;
	uBYTE a[] = { 1, 'a' };
	uBYTE b[] = { 1, 'b' };
	builder.AppendVariableReference(0, a, -1, -1);
	// An end token in the middle of the buffer: what follows it, the variable b, must not reach
	// the tree.
	builder.AppendToken(TokenRecord(TokenEnd));
	builder.AppendVariableReference(0, b, -1, -1);
	MemHandle buffer = builder.MakeFormulaHandle();
	ASSERT_TRUE(buffer);
	// A snapshot of the bytes, because the same handle is parsed twice and must not change.
	std::vector<uBYTE> before = HandleBytes(buffer);
	EXPECT_EQ(DescribeTree(fParser.ParseLineTokens(buffer)), "a!");
	// The caller's buffer stays whole and usable.
	EXPECT_EQ(HandleBytes(buffer), before);
	EXPECT_EQ(DescribeTree(fParser.ParseLineTokens(buffer)), "a!");
	DisposeMemHandle(buffer);
}

TEST_F(ObjectSyntaxParseTest, TextOfSeveralLinesIsOneLine)
{
	EXPECT_TRUE(fParser.ParseText(VString("$a:=1")));
	// Two statements on one line do not parse.
	fParser.ParseText(VString("$a:=1\r$b:=2"));
	EXPECT_FALSE(fParser.GetConfig()->GetParseErrors().empty());
	// A line break within an expression does not end it: the two parts read as 1+2. Text is parsed
	// as a single line, so no List stands around the statement.
	EXPECT_EQ(DescribeTree(fParser.ParseText(VString("$a:=1+\r2"))), ":=!(a op0(1 2))");
}

TEST_F(ObjectSyntaxParseTest, AnEmptyMethodIsOneEmptyLine)
{
	// Null tokens are accepted and give the same tree as a method with one empty line, so the
	// caller still gets a root.
	EXPECT_EQ(DescribeTree(fParser.ParseMethodTokens(nullptr)), "List(EOL!)");
}

TEST(ObjectSyntaxTreeTest, LinksMoveAndNeverMakeCycles)
{
	// The config makes the nodes, and the test deletes none of them.
	VQzParserConfig config(VString(), nullptr, kTermStartLine);
	VQzParseTreeNode* a = config.MakeNode(kNodeList);
	VQzParseTreeNode* b = config.MakeNode(kNodeList);
	VQzParseTreeNode* c = config.MakeNode(TokenAssign);
	EXPECT_EQ(config.GetMostRecentNode(), c);
	AddChildren(a, { b, c });
	EXPECT_EQ(c->IndexInParent(), 1);
	// Setting a parent moves the node: c leaves a, where it had index 1, and becomes child 0 of b.
	c->SetParent(b);
	EXPECT_EQ(a->CountChildren(), 1);
	EXPECT_EQ(c->IndexInParent(), 0);
	// A node never becomes the child of its own descendant.
	a->SetParent(c);
	EXPECT_EQ(a->GetParent(), nullptr);
	EXPECT_EQ(CountNodes(a), 3);
	VQzParseTreeNode* copy = a->CloneTree(config);
	EXPECT_EQ(CountNodes(copy), 3);
	EXPECT_NE(copy->GetChild(0), b);
	// The first argument is the destination: the first child of b, which is c, moves into the
	// copy.
	MoveFirstChild(copy, b);
	EXPECT_EQ(b->CountChildren(), 0);
	EXPECT_EQ(c->GetParent(), copy);
	// The former children are unlinked in both directions, so b has no parent and its index is -1.
	a->ClearChildren();
	EXPECT_EQ(b->GetParent(), nullptr);
	EXPECT_EQ(b->IndexInParent(), -1);
}

} // namespace
