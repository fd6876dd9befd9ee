// Errors raised inside a callee's member calls and property stores, which run without the
// callee's frame until something reads it: the error method sees the walk's error, method,
// line and line text, for a member in a value, a member line, a store refused after a call in
// its value, a shared collection or object changed outside its use.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	// Notes each error with its method, line and the line's text.
	{ "Note formula", "<>lines:=<>lines+value_to_text(Error)+\"@\"+Error method+\":\"+value_to_text(Error line)+\"=\"+Error formula+\" \"\n" },
	// A shared collection's member in a value, then as a line of its own, outside its use.
	{ "popped", "$c:=collection_create\n$c.push($1;2)\n$s:=shared_collection_create($1;2)\n$x:=$c.sum()+$s.pop()\n$s.clear()\n$0:=value_to_text($s.length)+value_to_text($x)\n" },
	// Members that run alone, their values given wrong.
	{ "joined", "$c:=collection_create\n$c.push($1;$2)\n$t:=$c.join($1)\n$n:=$c.indexOf($1;$2;$1)\n$0:=$t+value_to_text($n)\n" },
	// Properties stored after a call in their value: into a number, into a shared object.
	{ "stored", "$o:=5\n$o.a:=text_length($1)\n$s:=shared_object_create\n$s.b:=text_length($1)+1\n$p:=object_create\n$p.c:=text_length($1)\n$0:=json_text_from_value($p)+value_to_text($o)\n" },
	// A member that calls a method for each element, the method raising.
	{ "mapped", "$c:=collection_create\n$c.push($1;$2)\n$d:=$c.map(\"twice\")\n$0:=$d.join(\",\")\n" },
	{ "twice", "$1.result:=$1.value*2+text_substring($1.value;1)\n" },
};

TEST(CompiledMemberErrors, ErrorsInsideACalleesMembersAndStoresAreTheWalks)
{
	const std::vector<EdgeCase> cases = {
		{ "error_method_set(\"Note formula\")\n$r:=popped(1)+\"/\"+popped(3)\n",
			{ "$r=2/2", "<>lines=-10721@popped:4=$x:=$c.sum()+$s.pop() -10721@popped:5=$s.clear() -10721@popped:4=$x:=$c.sum()+$s.pop() -10721@popped:5=$s.clear() " } },
		{ "error_method_set(\"Note formula\")\n$r:=joined(\"a\";\"b\")+joined(1;2)\n",
			{ "<>lines=59@joined:4=$n:=$c.indexOf($1;$2;$1) 59@joined:3=$t:=$c.join($1) 58@joined:4=$n:=$c.indexOf($1;$2;$1) 15@joined:5=$0:=$t+value_to_text($n) 15@e1:4=$r:=joined (\"a\";\"b\")+joined (1;2) " } },
		{ "error_method_set(\"Note formula\")\n$r:=stored(\"ab\")+\"/\"+stored(\"xyz\")\n", { "$r={\"c\":2}5/{\"c\":3}5", "<>lines=-10716@stored:2=$o.a:=text_length($1) -10721@stored:4=$s.b:=text_length($1)+1 -10716@stored:2=$o.a:=text_length($1) -10721@stored:4=$s.b:=text_length($1)+1 " } },
		{ "error_method_set(\"Note formula\")\n$r:=mapped(1;\"a\")\n", { "$r=null,aaa", "<>lines=59@twice:1=$1.result:=$1.value*2+text_substring($1.value;1) " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-member-errors", cases, kCallees, true);
}

} // namespace
