// A called method's locals and pointer arguments across many calls from a compiled run,
// against the walk: locals made in other orders and of other kinds from call to call, what
// they held let go between calls, pointers followed while the value stored calls methods or
// the pointer parameter is changed, and errors in the callee with and without an error method.

#include "WalkAgreement.h"

#include "../objects/VariablesTestSupport.h"

#include "platform/base/VCollator.h"
#include "platform/base/VJSONObject.h"

#include <functional>

namespace {

using variables_test::Join;
using variables_test::MakeBoolean;
using variables_test::MakeCollection;
using variables_test::MakeLong;
using variables_test::MakeObject;
using variables_test::MakePascalText;
using variables_test::Name;
using variables_test::ReadVariable;
using variables_test::TableHolder;

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	// Locals made in the order of the lines on some calls, the other way on others.
	{ "order", "If ($1%2=0)\n  $b:=$1\n  $a:=$1*10\nElse\n  $a:=$1*10\n  $b:=$1\nEnd if\n$0:=$a+$b\n" },
	// A local of a number on some calls, of a text or a boolean on others.
	{ "kinds", "Case of\n  : ($1%3=0)\n    $v:=$1\n  : ($1%3=1)\n    $v:=\"t\"+value_to_text($1)\n  Else\n    $v:=($1>4)\nEnd case\n$0:=value_to_text($v)\n" },
	// Reads a local before it is made on the calls that make it late.
	{ "late", "$u:=value_is_undefined($x)\nIf ($1>1)\n  $x:=$1\nEnd if\n$0:=value_to_text($u)+value_to_text($x)\n" },
	// Declares its local on even calls only: an odd call's local is not declared, and takes a
	// real after a text.
	{ "redecl", "If ($1%2=0)\n  variable_declare_long($v)\n  $v:=$1\nElse\n  $v:=\"a\"\n  $v:=$1/2\nEnd if\n$0:=value_to_text($v)\n" },
	// Texts made before and after an object, all let go at the call's end.
	{ "mixed", "$t:=\"p\"+value_to_text($1)\n$o:=object_create(\"k\";$1)\n$u:=$t+\"!\"\n$0:=$u+value_to_text(value_type_code($o))\n" },
	// Counts the parameters it was given and makes its locals from that count.
	{ "count", "$p:=method_parameter_count\n$q:=$p*2\n$r:=$q+1\n$0:=$p+$q+$r\n" },
	// Stores through a pointer a value that calls methods, one of them through the same pointer.
	{ "addcall", "$1->:=$1->+twice($2)+peek($1)\n" },
	{ "twice", "$0:=$1*2\n" },
	{ "peek", "$0:=$1->\n" },
	// Changes its pointer parameter between the stores.
	{ "swap", "$1->:=$1->+1\n$1:=$2\n$1->:=$1->+10\n" },
	// A pointer to its own local, handed back to the caller (which follows it once it ended).
	{ "ownptr", "$mine:=$1\n$0:=->$mine\n" },
	// A local made, then the error: the next call starts with none.
	{ "failing", "$made:=$1\n$0:=$made+\"x\"\n" },
	// Follows four pointers in turn, each line two of them.
	{ "four", "$1->:=$1->+1\n$2->:=$2->+$1->\n$3->:=$3->+$2->\n$4->:=$4->+$3->+$1->\n" },
	// Hands a pointer to its own local down, at each level of a recursion.
	{ "rsum", "$acc:=0\nIf ($1>0)\n  rsum($1-1;->$acc)\nEnd if\n$2->:=$2->+$acc+$1\n" },
	{ "recur", "$depth:=$1\nIf ($1>0)\n  $0:=recur($1-1)+$depth\nElse\n  $0:=$depth\nEnd if\n" },
};

// Locals of a callee over many calls, each call beginning with none: made in other orders,
// of kinds that change from call to call, read before they are made, counted, declared on
// some calls only, texts beside an object, and recursion where each call has its own.
TEST(CompiledCallLocals, CalleeLocalsAcrossCallsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\nFor ($i;1;9)\n  $n:=$n+order($i)\nEnd for\n", { "$n=495" } },
		{ "$s:=\"\"\nFor ($i;1;7)\n  $s:=$s+value_to_text(kinds($i))+\",\"\nEnd for\n", { "$s=t1,False,3,t4,True,6,t7," } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+late($i)+\",\"\nEnd for\n", { "$s=True,True2,True3,True4,True5," } },
		{ "$n:=0\nFor ($i;1;4)\n  $n:=$n+count($i)+count($i;2)+count\nEnd for\n", { "$n=72" } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+value_to_text(recur($i))+\",\"\nEnd for\n", { "$s=1,3,6,10,15," } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+redecl($i)+\",\"\nEnd for\n", { "$s=0.5,2,1.5,4,2.5," } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+mixed($i)+\",\"\nEnd for\n", { "$s=p1!38,p2!38,p3!38,p4!38," } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals", cases, kCallees);
}

// Pointer arguments to the caller's locals: the stored value calls methods (one following the
// same pointer), the parameter is pointed elsewhere between stores, four followed in turn, to
// each level's local of a recursion, to a process variable, a pointer to a callee's local that
// outlives its call, and an argument that is no pointer.
TEST(CompiledCallLocals, PointerArgumentsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=1\nFor ($i;1;6)\n  addcall(->$v;$i)\nEnd for\n", { "$v=304" } },
		{ "$a:=0\n$b:=0\nFor ($i;1;5)\n  swap(->$a;->$b)\nEnd for\n$c:=0\nswap(->$c;->$c)\n", { "$a=5", "$b=50", "$c=11" } },
		{ "$a:=0\n$b:=0\n$c:=0\n$d:=0\nFor ($i;1;5)\n  four(->$a;->$b;->$c;->$d)\n  four(->$d;->$c;->$b;->$a)\nEnd for\n", { "$a=167686", "$b=103634", "$c=80029", "$d=49462" } },
		{ "$total:=0\nFor ($i;1;3)\n  rsum(4;->$total)\nEnd for\n", { "$total=30" } },
		{ "<>pv:=1\nFor ($i;1;3)\n  addcall(-><>pv;$i)\nEnd for\n$v:=<>pv\n", { "$v=30" } },
		{ "$p:=ownptr(7)\n$r:=$p->\n", { "<>lines=4:-10718 " } },
		{ "$v:=0\nFor ($i;1;3)\n  If ($i=2)\n    addcall($w;1)\n  Else\n    addcall(->$v;$i)\n  End if\nEnd for\n", { "$v=10", "<>lines=1:56 " } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals-pointers", cases, kCallees);
}

// A callee that fails after making a local: with an error method each call fails on its line
// and the next call starts with no local; without one the run stops at the first.
TEST(CompiledCallLocals, ErrorsInTheCalleeAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\nFor ($i;1;3)\n  $r:=failing($i)\n  $n:=$n+1\nEnd for\n", { "$n=3" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals-errors", cases, kCallees);
	const std::vector<std::string> methods = {
		"$n:=0\nFor ($i;1;3)\n  $r:=failing($i)\n  $n:=$n+1\nEnd for\n$after:=1\n",
		"$v:=0\nFor ($i;1;4)\n  If ($i=3)\n    $s:=\"t\"\n    swap(->$v;->$s)\n  Else\n    swap(->$v;->$v)\n  End if\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-locals-stops", "s", methods, kCallees);
}

// A table of locals emptied after each use and made again from its kept records, each use
// making another subset in another order with values of other kinds: every use lists, counts
// and reads exactly the variables it made, in the sorted order, and each emptying lets go all
// they held (objects and collections too) and leaves none to be found.
TEST(CompiledCallLocals, LocalsMadeAgainFromKeptRecordsListOnlyTheLiveOnes)
{
	ulmo::VCollator collator{ ulmo::DC_ENGLISH_US };
	TableHolder table(true);
	const ulmo::sLONG objectsBefore = ulmo::VJSONObject::GetInstanceCount();
	using Maker = std::function<void(LanguageValue&)>;
	const Maker text = [](LanguageValue& outCell) { MakePascalText(outCell, "abc"); };
	const Maker number = [](LanguageValue& outCell) { MakeLong(outCell, 7); };
	const Maker object = [](LanguageValue& outCell) { MakeObject(outCell, "k", 1); };
	const Maker list = [](LanguageValue& outCell) { MakeCollection(outCell, { 1, 2 }); };
	const Maker yes = [](LanguageValue& outCell) { MakeBoolean(outCell, true); };
	struct Use {
		std::vector<std::pair<const char*, Maker>> fMade; // in the order made
		const char* fListed;
	};
	const std::vector<Use> uses = {
		{ { { "$t", text }, { "$n", number }, { "$o", object } }, "$n,$o,$t" },
		{ { { "$o", object }, { "$n", number } }, "$n,$o" },
		{ { { "$t", text }, { "$o", list }, { "$n", yes } }, "$n,$o,$t" },
		{ {}, "" },
		{ { { "$n", yes }, { "$o", object }, { "$t", text } }, "$n,$o,$t" },
		{ { { "$t", number } }, "$t" },
		{ { { "$o", list }, { "$t", text } }, "$o,$t" },
	};
	for (size_t n = 0; n < uses.size(); ++n) {
		SCOPED_TRACE("use " + std::to_string(n));
		const Use& use = uses[n];
		std::vector<std::string> expected;
		for (const auto& [name, make] : use.fMade) {
			LanguageValue value;
			make(value);
			LanguageValue copy;
			make(copy);
			// A text is stored in the table's text mode.
			expected.push_back(copy.fKind == lkPascalText ? "33:abc" : variables_test::Describe(copy));
			ClearLanguageValue(copy);
			ASSERT_EQ(table->StoreVariable(&collator, Name(name).Bytes(), &value), kVariableOK) << name;
		}
		std::vector<ulmo::VString> names;
		table->ListNames(names);
		EXPECT_EQ(Join(names), use.fListed);
		ASSERT_EQ(table->GetCount(), use.fMade.size());
		for (size_t i = 0; i < table->GetCount(); ++i)
			EXPECT_EQ(table->GetVariableAt(i)->GetName(), names[i]);
		EXPECT_EQ(table->GetVariableAt(table->GetCount()), nullptr);
		for (size_t i = 0; i < use.fMade.size(); ++i) {
			const char* const name = use.fMade[i].first;
			EXPECT_EQ(ReadVariable(*table, &collator, Name(name)), expected[i]) << name;
			EXPECT_EQ(table->FindVariable(&collator, Name(name).Bytes())->GetCounter(), 1u) << name;
		}
		for (const char* name : { "$n", "$o", "$t" }) {
			if (std::none_of(use.fMade.begin(), use.fMade.end(), [name](const auto& inMade) { return std::string(inMade.first) == name; })) {
				EXPECT_EQ(ReadVariable(*table, &collator, Name(name)), "missing") << name;
			}
		}
		table->RemoveAllVariables(&collator);
		EXPECT_EQ(table->GetCount(), 0u);
		EXPECT_EQ(ulmo::VJSONObject::GetInstanceCount(), objectsBefore) << "what the use held is let go";
		for (const char* name : { "$n", "$o", "$t" })
			EXPECT_EQ(table->FindVariable(&collator, Name(name).Bytes()), nullptr) << name;
		EXPECT_EQ(table->GetSpareCount(), 3u);
	}
}

} // namespace
