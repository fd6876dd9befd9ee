// Compiled lines on fields, objects and collections against the walk: properties, member
// calls, pushes, paths, and texts compared.

#include "CompiledMethodFixture.h"

namespace {

// The fields of a test table: [People]Name a text, [People]Age a real, [People]Gone not there.
class VPeopleFields : public IFieldAccess {
public:
	ErrorOr<void> ReadField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, LanguageValue& outValue) override
	{
		++sFieldReads;
		if (inTable != 1 || inField > 2)
			return VFailure(MakeLanguageError(kErrorInvalidExpression));
		if (inField == 1)
			SetLanguageValueFromString(VString("Ann"), outValue);
		else
			SetRealValue(outValue, 42);
		return {};
	}
	// Texts into Name and numbers into Age are written (logged); another kind is refused (-2),
	// [People]Gone is not there.
	ErrorOr<void> WriteField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, int32_t inElement, const LanguageValue& inValue) override
	{
		++sFieldWriteTries;
		if (inTable != 1 || inField > 2)
			return VFailure(MakeLanguageError(kErrorUnavailable));
		const bool text = inValue.fKind == lkUnicodeText || inValue.fKind == lkTextHandle;
		if (inField == 1 ? !text : (inValue.fKind != lkReal && inValue.fKind != lkLongInteger))
			return VFailure(VE_DBQZ_FIELD_WRONG_KIND);
		VString shown;
		double number = 0;
		if (text)
			LanguageValueToString(inValue, shown);
		else if (LanguageValueToReal(inValue, &number, false))
			shown.FromLong(int32_t(number));
		sFieldWrites.push_back(std::to_string(inField) + "@" + std::to_string(inElement) + "=" + shown.ToUTF8());
		return {};
	}
	static inline int sFieldWriteTries = 0;
	static inline std::vector<std::string> sFieldWrites;
};

// [People]Name read as one shared text, its buffer counted by the tests.
class VSharedName : public IFieldAccess {
public:
	ErrorOr<void> ReadField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, LanguageValue& outValue) override
	{
		SetLanguageValueFromString(sName, outValue);
		return {};
	}
	ErrorOr<void> WriteField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, int32_t, const LanguageValue&) override
	{
		return VFailure(MakeLanguageError(kErrorUnavailable));
	}
	static inline VString sName = VString("Ann and Bob, a text of its own buffer");
};

} // namespace

// Fields read in expressions through the table's current record, in assignments, conditions,
// command arguments and element indexes: what the walk leaves, each field read once a use;
// a field that cannot be read goes to the walk, which raises its error.
TEST_F(CompiledMethodTest, FieldsInCompiledLines)
{
	fDatabase.AddTable(1, VString("People"));
	fDatabase.AddField(1, 1, VString("Name"));
	fDatabase.AddField(1, 2, VString("Age"));
	fDatabase.AddField(1, 3, VString("Gone"));
	static VPeopleFields sPeople;
	IFieldAccess* saved = FieldAccessSlot().Install(&sPeople);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		int fReads[2]; // the field reads of the run, walked and compiled
	};
	// The variables exist before the lines that read fields: a first assignment is the walk's.
	const Case cases[] = {
		{ "$n:=\"\"\n$a:=0\n$n:=[People]Name+\"!\"\n$a:=[People]Age*2+[People]Age\nIf ([People]Age>3)\n$b:=1\nEnd if", {}, { 4, 4 } },
		{ "$k:=0\n$k:=text_length([People]Name)\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+[People]Name\nEnd for", {}, { 4, 4 } },
		// The compiled read fails and the walk reads the field again to raise the error.
		{ "$g:=1\n$g:=[People]Gone+1\n$after:=1", {}, { 1, 2 } },
		{ "$m:=[People]Age+f(1)", { "1: variable before a call" }, { 1, 1 } },
	};
	AddMethod("f", "$0:=$1");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool inCompiled) {
			sFieldReads = 0;
			Run(c.fText);
			EXPECT_EQ(sFieldReads, c.fReads[inCompiled]);
		});
		ExpectSameBothWays(c.fText);
	}
	FieldAccessSlot().Install(saved);
}

// A command line leaves its registers for the run's end to clear: a call line after it,
// which clears only its own, must not forget them. The field's text buffer is shared with the
// register that read it, so a register left holding it keeps one reference past the run.
TEST_F(CompiledMethodTest, RegistersACommandLineLeavesAreClearedPastALaterCall)
{
	fDatabase.AddTable(1, VString("People"));
	fDatabase.AddField(1, 1, VString("Name"));
	static VSharedName sShared;
	IFieldAccess* saved = FieldAccessSlot().Install(&sShared);
	AddMethod("f", "$0:=$1");
	AddMethod("g", "$0:=1");
	AddMethod("h", "alert_show([People]Name)\n$0:=f($1)+\"-\"");
	// A line that stores a call's value clears its own registers alone: the mark of the
	// command line's stays, and a register of its own holding the field's text is cleared too.
	const char* const texts[] = {
		"alert_show([People]Name)\ng",
		"alert_show([People]Name)\nf(1)",
		"$n:=0\nalert_show([People]Name+\"!\")\nf(2)\n$n:=1",
		"For ($i;1;3)\nalert_show([People]Name)\nf($i)\nEnd for",
		"alert_show([People]Name)\n$t:=f(\"a\")",
		"alert_show([People]Name)\n$t:=f(\"a\")+\"b\"",
		"alert_show([People]Name)\n$n:=g+1",
		"$t:=h(\"a\")",
		"$t:=f([People]Name)+\"!\"\n$t:=\"\"",
		"$t:=f([People]Name)\n$t:=\"\"",
		"For ($i;1;3)\n$t:=f([People]Name)\n$n:=h($t)\nEnd for\n$t:=\"\"",
		"For ($i;1;3)\nalert_show([People]Name)\n$t:=f(\"x\")+value_to_text($i)\nEnd for",
	};
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		BothWays([&](bool) {
			EXPECT_EQ(Run(text), 0);
			EXPECT_EQ(VString::GetBufferRefCount(VSharedName::sName.GetCPointer()), 1);
		});
	}
	FieldAccessSlot().Install(saved);
}

// Fields written by assignments: the same writes both ways, in order; a write the field access
// refuses goes to the walk, which raises its error (tried once more), a value the operations do
// not take too; a method call in the value, a subfield or an element are the walk's.
TEST_F(CompiledMethodTest, FieldAssignmentsInCompiledLines)
{
	fDatabase.AddTable(1, VString("People"));
	fDatabase.AddField(1, 1, VString("Name"));
	fDatabase.AddField(1, 2, VString("Age"));
	fDatabase.AddField(1, 3, VString("Gone"));
	static VPeopleFields sPeople;
	IFieldAccess* saved = FieldAccessSlot().Install(&sPeople);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		std::vector<std::string> fWrites;
		int fTries[2]; // walked, compiled
	};
	const Case cases[] = {
		{ "$n:=2\n[People]Name:=\"Bob\"+value_to_text($n)\n[People]Age:=$n*1.5\n$after:=1", {}, { "1@-1=Bob2", "2@-1=3" }, { 2, 2 } },
		{ "For ($i;1;3)\n[People]Age:=[People]Age+$i\nEnd for", {}, { "2@-1=43", "2@-1=44", "2@-1=45" }, { 3, 3 } },
		// Refused, not there, a value that fails: the walk's errors, nothing written.
		{ "[People]Name:=5\n$after:=1", {}, {}, { 1, 2 } },
		{ "[People]Gone:=\"x\"+text_substring(\"ab\";2)\n$after:=1", {}, {}, { 1, 2 } },
		{ "[People]Age:=1+\"x\"\n$after:=1", {}, {}, { 0, 0 } },
		{ "$s:=\"a\"\n[People]Name:=$s+$missing\n$after:=1", {}, {}, { 0, 0 } },
		{ "[People]Name:=f(\"x\")\n[People]Name{2}:=\"y\"", { "1: method call in a field assignment", "2: statement FieldRef" }, { "1@-1=x", "1@3=y" }, { 2, 2 } },
	};
	AddMethod("f", "$0:=$1");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool inCompiled) {
			VPeopleFields::sFieldWriteTries = 0;
			VPeopleFields::sFieldWrites.clear();
			Run(c.fText);
			EXPECT_EQ(VPeopleFields::sFieldWrites, c.fWrites);
			EXPECT_EQ(VPeopleFields::sFieldWriteTries, c.fTries[inCompiled]);
		});
		ExpectSameBothWays(c.fText);
	}
	FieldAccessSlot().Install(saved);
}

// Object properties read as operands and written by assignments: what the walk leaves and
// raises, paths through objects, missing properties, a path through what is no object,
// collections and member calls (the walk's), the object changed between reads.
TEST_F(CompiledMethodTest, ObjectPropertiesInCompiledLines)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("f", "$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$o:=object_new(\"a\";1;\"b\";\"x\";\"c\";object_new(\"d\";2.5;\"A\";3))\n$s:=$o.b+\"!\"+value_to_text($o.a)\n$n:=$o.c.d*2+$o.c.A\nIf ($o.a=1)\n$y:=$o.c.d\nEnd if", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$m:=0\n$m:=$o.missing\n$u:=$o.missing.deep\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"b\";\"x\")\n$bad:=$o.b.x\n$after:=1", { "1: operand Command" } },
		{ "$t:=\"x\"\n$bad:=$t.length\n$after:=1", {} },
		{ "$o:=object_new(\"l\";collection_create(1;2;3))\n$k:=$o.l.length+1\n$f:=$o.l[1]\n$g:=$o.l.indexOf(2)", { "1: operand Command" } },
		// Elements and properties by index: numbers rounded as the walk rounds them, a half
		// refused, past the end, below 0, a text on an object, a number on an object, a text on
		// a collection (the walk's), paths on through an element.
		{ "$c:=collection_create(5;6;7)\n$n:=0\nFor ($i;0;$c.length-1)\n$n:=$n+$c[$i]*$c[$c.length-1-$i]\nEnd for\n$r:=$c[1.4]+$c[0.6]", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[2.5]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[3]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[-1]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[\"length\"]+$c[\"x\"]\n$after:=1", {} },
		// A path that ends on an object or a collection is the walk's: the operations move only
		// numbers, booleans and texts on (the value is then read again through what it names).
		{ "$o:=object_new(\"x\";object_new(\"y\";1))\n$x:=$o.x\n$c:=collection_create(1)\n$c:=$o.x\n$first:=$c.y\n$z:=$o.x.y+$x.y\n$o.x.y:=5\n$w:=$x.y", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1;\"l\";collection_create(object_new(\"x\";\"y\")))\n$k:=\"a\"\n$s:=$o[$k]+$o[\"l\"].length\n$t:=$o.l[0].x+$o[\"l\"][0][\"x\"]\n$u:=$o[0]\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"n\";0)\n$sum:=0\nFor ($i;1;4)\n$sum:=$sum+$o.n\n$o:=object_new(\"n\";$i)\nEnd for", { "1: operand Command", "5: operand Command" } },
		{ "$list:=object_new(\"rows\";object_new(\"first\";\"r1\"))\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+$list.rows.first+\",\"\nEnd for", { "1: operand Command" } },
		// Properties written: new and replaced, through a path, the value's own reads of the
		// object, an undefined value (the walk removes the property), paths through what is no
		// object (the walk's errors), a collection's element and a method call (the walk's).
		{ "$o:=object_new(\"a\";1;\"c\";object_new(\"d\";2))\n$o.b:=\"x\"+value_to_text($o.a)\n$o.a:=$o.a+1\n$o.c.d:=$o.c.d*10\n$o.c.e:=$o.b=\"x1\"\n$n:=$o.a+$o.c.d", { "1: operand Command" } },
		{ "$o:=object_new(\"n\";0)\nFor ($i;1;5)\n$o.n:=$o.n+$i\nEnd for\n$n:=$o.n", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1;\"b\";2)\n$o.a:=$missing\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$o.a.b:=2\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$o.z.b:=2\n$after:=1", { "1: operand Command" } },
		{ "$t:=\"x\"\n$t.b:=2\n$after:=1", {} },
		{ "$o:=object_new(\"l\";collection_create(1;2))\n$o.l[1]:=5\n$o.k:=f(1)\n$o.a[[1]]:=\"x\"", { "1: operand Command", "3: method call in a path assignment", "4: object path" } },
		// A collection's member functions called on their own lines: values of every kind,
		// arguments the member's syntax converts or refuses (the walk's errors), no such member,
		// no collection, an empty argument list; a method call in the first argument (made
		// before the member, once) and in a later one (the walk's).
		{ "$c:=collection_create(0)\nFor ($i;1;5)\n$c.push($i*2;\"t\"+value_to_text($i))\nEnd for\n$c.insert(1;\"x\")\n$c.push(object_new(\"a\";1))\n$s:=json_text_from_value($c)", { "6: operand Command" } },
		{ "$c:=collection_create(3;1;2)\n$c.insert(\"x\";1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.nosuch(1)\n$after:=1", {} },
		{ "$t:=\"x\"\n$t.push(1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.push()\n$c.push(f(1))\n$c.sort()\n$c.insert(0;f(2))\n$s:=json_text_from_value($c)", { "5: method call in a member's arguments" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
}

// Objects and collections as values of compiled lines: made by their commands inside
// expressions (a member's arguments included), shared between variables by reference, read at
// the end of a path, and collections' member functions called inside expressions; errors the
// walk raises (an odd count of pairs, a name that is no text, no collection, no such member,
// arguments the member refuses) and lines the walk takes over after a member call ran, which
// it does not make again.
TEST_F(CompiledMethodTest, ObjectValuesAndMemberCallsInCompiledLines)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("sum", "$0:=$1+$2");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// The objects workload's shape.
		{ "$c:=collection_create\nFor ($i;1;20)\n$c.push(object_create(\"id\";$i;\"name\";\"n\"+value_to_text($i%7);\"score\";($i*7919)%13))\nEnd for\n$n:=0\n$sum:=0\n"
		  "For each ($o;$c)\nIf ($o.score>5)\n$n:=$n+1\n$sum:=$sum+$o.id\nEnd if\nEnd for each\n$top:=$c.orderBy(\"score desc\")\n$best:=$top[0].id\n$k:=$c.length",
			{} },
		// References shared: a change through one variable is seen through the other; a path
		// ending on an object; the same object assigned again.
		{ "$o:=object_create(\"a\";1)\n$p:=$o\n$p.a:=5\n$x:=$o.a\n$q:=object_create(\"in\";$o;\"l\";collection_create(1;2))\n$q.in.a:=7\n$y:=$o.a\n$r:=$q.in\n$z:=$r.a\n$o:=$o\n$w:=$o.a+$q.l.length",
			{} },
		{ "$c:=collection_create(1;\"a\";object_create(\"k\";2))\n$d:=$c\n$d.push(3)\n$n:=$c.length\n$e:=$c[2]\n$m:=$e.k\n$c:=5\n$f:=$d.length", {} },
		// The makers' arguments refused: an odd count of pairs, a name that is no text.
		{ "$o:=object_create(\"a\";1;\"b\")\n$after:=1", {} },
		{ "$o:=object_create(1;2)\n$after:=1", {} },
		{ "$c:=collection_create\n$c.push(object_create(\"a\";1;\"b\"))\n$c.push(object_create(2;\"x\"))\n$n:=$c.length", {} },
		// Member calls in expressions: results through their JSON form, a real compared.
		{ "$c:=collection_create(5;6;7)\n$i:=$c.indexOf(6)\n$j:=$c.indexOf(6)*10+$c.length\nIf ($c.indexOf(7)=2)\n$y:=1\nEnd if\n$s:=$c.join(\"-\")+\"!\"", {} },
		// No collection, no such member, arguments the member refuses: the walk's errors.
		{ "$t:=\"x\"\n$n:=$t.indexOf(1)\n$after:=1", {} },
		{ "$n:=$missing.indexOf(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$n:=$o.indexOf(1)\n$after:=1", {} },
		{ "$c:=collection_create(1)\n$n:=$c.nosuch(1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$r:=$c.insert(\"x\";1)\n$after:=1", {} },
		// The member ran, then the line goes to the walk: it takes the result, not a second call.
		{ "$c:=collection_create(1)\n$n:=$c.push(5)+1\n$k:=$c.length", {} },
		{ "$c:=collection_create(1;3)\n$n:=$c.indexOf(3)+text_length(\"ab\")+\"x\"\n$k:=$c.length", {} },
		{ "$c:=collection_create(1)\n$n:=sum(1;2)+$c.push(2).length\n$k:=$c.length", { "2: path after a member call" } },
		// Results a member gives: collections, reals and booleans kept as they are, longs
		// through their JSON form, as the walk takes them.
		{ "$c:=collection_create(object_create(\"k\";4);object_create(\"k\";1.5))\n$d:=collection_create(object_create(\"k\";4))\n$s:=$c.sum(\"k\")*2\n"
		  "$a:=$c.average(\"k\")\n$e:=$c.equal($d)\n$g:=$c.slice(1)\n$g.push(7)\n$i:=$d.indexOf(3)+0.5\n$k:=$c.length+$g.length", {} },
		// A member line whose arguments' commands ran before the member refused them: the walk
		// calls the member and takes the commands' results.
		{ "$c:=collection_create(1)\n$c.insert(object_create(\"a\";1);1)\n$k:=$c.length", {} },
		// A variable read before the call: compiled, the member called when it changes nothing.
		{ "$c:=collection_create(1;2)\n$a:=1\n$n:=$a+$c.indexOf(2)", {} },
		// In a command's first argument: made before the command; left to the walk: a path after it.
		{ "$c:=collection_create(1;2)\n$n:=text_length($c.join(\",\"))", {} },
		{ "$c:=collection_create(1;2)\n$n:=$c.orderBy(\"x\").length", { "2: path after a member call" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What the lines leave, both ways.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[0].fText), 0);
		EXPECT_EQ(Local("k"), "20") << Local("c") << " " << Local("top") << " " << Local("i") << " " << Local("n");
		EXPECT_EQ(Local("best"), Local("top").substr(7, Local("top").find(',') - 7));
		ASSERT_EQ(Run(cases[1].fText), 0);
		EXPECT_EQ(Local("x") + Local("y") + Local("z") + Local("w"), "5779");
		Run(cases[12].fText);
		EXPECT_EQ(Local("k"), "2") << "one push";
	});
}

// An object made by its command takes its pairs as the walk does: a name given again keeps
// its first place with its last value, whether it shares the first one's text buffer or not,
// among names of the same length, empty ones, and past the count at which objects index their
// names; texts, objects and collections shared with the variables they came from, a text
// changed after it went in left as it was there.
TEST_F(CompiledMethodTest, ObjectsMadeByTheirCommandTakeEachPairAsTheWalkDoes)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		const char* fJSON; // $o
	};
	const Case cases[] = {
		{ "$o:=object_create(\"a\";1;\"b\";2;\"a\";3)", "{\"a\":3,\"b\":2}" },
		{ "$o:=object_create(\"ab\";\"x\";\"cd\";2;\"ab\";(1=1);\"ef\";1.5)", "{\"ab\":true,\"cd\":2,\"ef\":1.5}" },
		{ "$o:=object_create(\"\";1;\"x\";2;\"\";3)", "{\"\":3,\"x\":2}" },
		{ "$n:=\"a\"+\"b\"\n$o:=object_create($n;1;\"ab\";2;\"AB\";3)", "{\"ab\":2,\"AB\":3}" },
		{ "$o:=object_create(\"p1\";1;\"p2\";2;\"p3\";3;\"p4\";4;\"p5\";5;\"p6\";6;\"p7\";7;\"p8\";8;\"p9\";9;\"p10\";10;\"p11\";11;\"p12\";12;\"p13\";13;\"p2\";0;\"p1\";\"z\")",
			"{\"p1\":\"z\",\"p2\":0,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p9\":9,\"p10\":10,\"p11\":11,\"p12\":12,\"p13\":13}" },
		{ "$s:=\"v\"\n$in:=object_create(\"k\";1)\n$l:=collection_create(1)\n$o:=object_create(\"s\";$s;\"in\";$in;\"l\";$l)\n$s:=$s+\"w\"\n$in.k:=5\n$l.push(2)",
			"{\"s\":\"v\",\"in\":{\"k\":5},\"l\":[1,2]}" },
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(\"k\";\"v\"+value_to_text($i);\"k\";$i))\nEnd for\n$o:=object_create(\"c\";$c)",
			"{\"c\":[{\"k\":1},{\"k\":2},{\"k\":3}]}" },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, std::vector<std::pair<std::string, std::string>>{ { "o", c.fJSON } });
}

namespace {

// An object's own member function: the sum of its number arguments and of the receiver's
// elements (none for an object's member).
void PlusBody(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	double sum = inReceiver ? 1000 : 0;
	for (int32_t n = 0; n < ioBlock.count; ++n) {
		double value = 0;
		LanguageValueToReal(*ioBlock.params[n], &value, false);
		sum += value;
	}
	ioBlock.result->fKind = lkReal;
	CellSet<double>(ioBlock.result, 2, sum);
}

// The push member's answer while the test below has it answer another body.
VQzMemberFunction* sSwappedPush = nullptr;

VQzMemberFunction* FindSwappableMember(const VString& inName)
{
	if (sSwappedPush && inName.EqualToStringRaw(VString("push")))
		return sSwappedPush;
	return FindCollectionMember(inName);
}

} // namespace

// Member functions called with arguments, on their own lines and in expressions, compiled:
// every argument kind and count the members' syntaxes take or refuse, variables of each scope
// as receivers, a member after variables read on its line (called when it changes nothing,
// else the walk runs the line and calls it once), collections shared between variables and
// shared ones outside Use, receivers that are no collection, objects whose property holds a
// member function (and objects whose property holds none). Each compiled as the walk runs it.
TEST_F(CompiledMethodTest, MemberCallsWithArgumentsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	// A process variable holding an object with a member function "plus".
	{
		auto* holder = new ulmo::VJSONObject;
		auto* function = new ulmo::VJSONObject(new VQzMemberFunction(&PlusBody, VString("plus"), VString("R <== plus : 0 : R' ; { R }")));
		function->GetImplementation()->Release();
		holder->SetProperty(VString("plus"), ulmo::VJSONValue(function));
		holder->SetPropertyAsString(VString("name"), VString("n"));
		function->Release();
		LanguageValue cell{ lkObject, 0, {} };
		SetCellReference(cell, holder);
		uBYTE name[256];
		MakeVariableName(VString("fns"), name);
		VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
		ASSERT_EQ(process->StoreVariable(fContext->GetCollator(), name, &cell), 0);
		// A shared collection (1;2), and a variable declared a long.
		ulmo::VJSONArray* shared = ulmo::VJSONArray::NewShared();
		shared->Push(ulmo::VJSONValue(1.0));
		shared->Push(ulmo::VJSONValue(2.0));
		LanguageValue sharedCell{ lkCollection, 0, {} };
		SetCellReference(sharedCell, shared);
		MakeVariableName(VString("shc"), name);
		ASSERT_EQ(process->StoreVariable(fContext->GetCollator(), name, &sharedCell), 0);
		MakeVariableName(VString("lng"), name);
		ASSERT_EQ(process->DeclareVariable(fContext->GetCollator(), name, lkLongInteger, 0), 0);
	}
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// Pushes and inserts of every kind, in a loop; searches after reads on their lines.
		{ "$c:=collection_create\nFor ($i;1;30)\n$c.push(\"w\"+value_to_text($i%4))\n$c.push($i;$i*2.5;$i>10)\n$c.insert(0;$i%3)\n$c.unshift(object_create(\"k\";$i))\nEnd for\n"
		  "$n:=0\n$s:=\"\"\nFor ($i;1;12)\n$w:=\"w\"+value_to_text($i%5)\n$n:=$n+$c.indexOf($w)\n$n:=$n*2+$c.indexOf($i;3)-$c.lastIndexOf($i%3)\n$s:=$s+$c.slice($i;$i+2).join(\",\")\nEnd for",
			{ "14: path after a member call" } },
		{ "$c:=collection_create(3;1;2;3)\n$a:=2\n$n:=$a+$c.indexOf($a)\n$t:=\"<\"+$c.join(\"-\")+\">\"\n$d:=$c.distinct()\n$m:=$a*$c.sum()+$c.max()\n$b:=($c.indexOf(3;1)=3)", {} },
		// Receivers of every scope: a process and an interprocess variable.
		{ "pc:=collection_create(1)\npc.push(2;3)\n<>ic:=collection_create\n<>ic.push(\"a\")\n$n:=pc.indexOf(3)+<>ic.indexOf(\"a\")\n$k:=pc.length+<>ic.length", {} },
		// After reads, a member that changes its collection: the walk runs the line, once.
		{ "$c:=collection_create(1;2;3)\n$a:=1\n$n:=$a+$c.pop()\n$m:=$a+$c.push(9).length\n$k:=$c.length", { "4: path after a member call" } },
		// ... and lines the walk takes over past the call (a real stored into a declared long):
		// it reads the length again, so only a member that changed nothing was called before.
		{ "$c:=collection_create(1;2;3)\nlng:=$c.length+$c.pop()\n$n:=lng\nlng:=$c.length+$c.indexOf(2)\n$m:=lng\nlng:=$c.length+$c.shift()\n$k:=$c.length+lng", {} },
		{ "$c:=collection_create(1;2)\n$a:=5\n$r:=$a+$c.remove(0;1).length\n$x:=$a\n$r:=$x+$c.insert(0;7)\n$k:=$c.length+$c[0]", { "3: path after a member call" } },
		// Results of every kind: texts, reals, booleans, collections and objects (the very object
		// the collection held, changed through the result).
		{ "$c:=collection_create(object_create(\"a\";1);object_create(\"a\";2);\"t\";1.5;True)\n$t:=$c.join(\"|\")\n$o:=$c.pop()\n$o:=$c.slice(0;1)\n$e:=$c.pop()\n"
		  "$e.a:=5\n$x:=$c.indexOf(\"t\")\n$d:=$c.slice(0;1)\n$b:=$c.lastIndexOf(1.5)>0\n$k:=$c.length", {} },
		// A collection two variables share: changed through one, seen through the other.
		{ "$c:=collection_create\n$d:=$c\n$d.push(1;2)\n$c.insert(1;\"x\")\n$n:=$c.indexOf(\"x\")+$d.length", {} },
		// Arguments refused: of the wrong kind, too few, too many; the walk's errors.
		{ "$c:=collection_create(3;1;2)\n$c.insert(\"x\";1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.insert()\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.remove(\"a\")\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$n:=$c.indexOf(1;2;3)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$a:=1\n$n:=$a+$c.slice(\"a\";\"b\").length\n$after:=1", { "3: path after a member call" } },
		{ "$c:=collection_create(3;1;2)\n$a:=1\n$n:=$a+$c.indexOf(1;2;3)\n$after:=1", {} },
		// No collection: a text, nothing, a number; no such member.
		{ "$t:=\"x\"\n$t.push(1)\n$after:=1", {} },
		{ "$missing.push(1)\n$after:=1", {} },
		{ "$n:=1\n$a:=2\n$m:=$a+$n.indexOf(1)\n$after:=1", {} },
		{ "$c:=collection_create\n$c.nosuch(1;2)\n$after:=1", {} },
		// A shared collection changed outside Use; read, it answers.
		{ "shc.push(3)\n$after:=1", {} },
		{ "$n:=shc.indexOf(2)\n$a:=1\n$m:=$a+shc.indexOf(1)+shc.length", {} },
		// An object's own member function, on its line and in expressions; a property that
		// holds none, a member the object does not have.
		{ "fns.plus(1;2)\n$n:=fns.plus(1;2;3)\n$a:=10\n$m:=$a+fns.plus($a;0.5)\n$x:=fns.plus(\"a\")\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.a(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$n:=$o.a(1)\n$after:=1", {} },
		{ "$n:=fns.name(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.push(1)\n$after:=1", {} },
		// Members of what a path reaches, on their lines: properties and elements on the way, an
		// index in a variable; every step the walk refuses (no object on the way, a missing
		// property, an index past the end, below 0, a half or a text on a collection, an index on
		// an object); a command in an index stays with the walk.
		{ "$o:=object_create(\"list\";collection_create(1))\n$o.list.push(2;3)\n$o.list.insert(0;\"a\")\n$n:=$o.list.length\n"
		  "$c:=collection_create(collection_create(1);object_create(\"l\";collection_create))\n$c[0].push(5)\n$c[1].l.push($n)\n$i:=1\n$c[$i].l.push(9)\n$h:=object_create(\"f\";fns)\n$h.f.plus(1;2)\n"
		  "$k:=$c[0].length+$c[1].l.length\n$t:=$o.list.join(\",\")", { "5: operand Command" } },
		// ... and in expressions: a member that changes nothing called, one that changes its
		// collection left to the walk; a path to nothing, a member the collection does not have.
		{ "$o:=object_create(\"list\";collection_create(3;4;5))\n$n:=$o.list.indexOf(4)\n$t:=$o.list.join(\"-\")+\"!\"\n$a:=1\n$m:=$a+$o.list.indexOf(5)\n$x:=$o.list.pop()\n"
		  "$k:=$o.list.length\n$c:=collection_create\n$c[0]:=collection_create(1;2)\n$j:=$c[0].indexOf(2)+$c[0].sum()*$c[0].max()", {} },
		{ "$o:=object_create(\"list\";collection_create(3))\n$n:=$o.missing.indexOf(1)\n$m:=$o.list.nosuch(1)\n$i:=$o.list[0].indexOf(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.a.push(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.missing.push(1)\n$after:=1", {} },
		{ "$c:=collection_create(collection_create)\n$c[5].push(1)\n$c[-1].push(1)\n$c[0.5].push(1)\n$c[\"x\"].push(1)\n$c[0].push(2)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";collection_create)\n$o[0].push(1)\n$o.a.nosuch(1)\n$o.a.push(7)\n$after:=1", {} },
		{ "$c:=collection_create(collection_create)\n$c[text_length(\"a\")-1].push(1)\n$k:=$c[0].length", { "2: call in a member's path" } },
		// A member call in the first argument of a member line: made before it, once (one that
		// changes its collection only with nothing read before it); in a later one, the walk's.
		{ "$c:=collection_create(4;5)\n$d:=collection_create\n$d.push($c.indexOf(5))\n$d.insert($c.indexOf(5))\n$d.push($c.pop())\n$d.insert(0;$c.indexOf(4))\n$k:=$d.length+$c.length", { "6: member call in a member's arguments" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What some of the lines leave, both ways: the members ran once each.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[3].fText), 0);
		EXPECT_EQ(Local("n"), "4");
		EXPECT_EQ(Local("k"), "3") << "one pop, one push";
		ASSERT_EQ(Run(cases[20].fText), 0);
		EXPECT_EQ(Local("n"), "6");
		EXPECT_EQ(Local("m"), "20.5");
	});
}

// Elements pushed are the values themselves, taken from the call's own cells: a local pushed is
// copied (changed after, the element stays); made texts, numbers, booleans and objects pushed,
// one or several at a time; a member's result taken or dropped; elements and properties stored.
// Read back through For each and the elements.
TEST_F(CompiledMethodTest, ElementsPushedAreTheValuesThemselves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		std::vector<std::pair<const char*, const char*>> fLeft; // local, value
	};
	const Case cases[] = {
		// A local text pushed, then changed in place by appends: the elements keep their texts.
		{ "$t:=\"ab\"\n$c:=collection_create\n$c.push($t)\n$t:=$t+\"c\"\n$c.push($t;$t+\"!\")\n$t:=$t+\"d\"\n$c.unshift($t)\n$c.insert(1;$t)\n$t:=\"\"\n$j:=$c.join(\",\")", {},
			{ { "j", "abcd,abcd,ab,abc,abc!" }, { "t", "" } } },
		// Made texts, numbers, booleans and objects, several to a push; elements read back.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"w\"+value_to_text($i);$i*1.5;$i>1;object_create(\"k\";$i))\nEnd for\n"
		  "$n:=$c.length\n$a:=$c[0]+$c[4]+$c[8]\n$r:=$c[1]+$c[5]+$c[9]\n$b:=$c[6]\n$k:=$c[11].k", {},
			{ { "n", "12" }, { "a", "w1w2w3" }, { "r", "9" }, { "b", "True" }, { "k", "3" } } },
		// The result taken, as the collection itself, or dropped; pushes through it change it.
		{ "$c:=collection_create\n$d:=$c.push(1)\n$d.push(2)\n$n:=$c.push(3).length\n$c.push(4)\n$j:=$c.join(\",\")", { "4: path after a member call" },
			{ { "n", "3" }, { "j", "1,2,3,4" } } },
		// For each over texts, numbers and objects pushed, compared and summed.
		{ "$c:=collection_create\nFor ($i;1;20)\n$c.push(\"w\"+value_to_text($i%7))\nEnd for\n$n:=0\nFor each ($t;$c)\nIf ($t=\"w3\")\n$n:=$n+1\nEnd if\nEnd for each\n"
		  "$o:=collection_create\nFor ($i;1;5)\n$o.push(object_create(\"v\";$i))\nEnd for\n$s:=0\nFor each ($e;$o)\n$s:=$s+$e.v\nEnd for each\n"
		  "$a:=collection_create\nFor ($i;0;9)\n$a[$i]:=($i*37)%10\nEnd for\n$m:=0\nFor each ($v;$a)\n$m:=$m+$v\nEnd for each", {},
			{ { "n", "3" }, { "s", "15" }, { "m", "45" } } },
		// Elements and properties stored, and stores that fail: a division by zero in the value
		// or the index, an index below 0, a variable that holds nothing; the line after runs.
		{ "$c:=collection_create\n$o:=object_create\nFor ($i;0;3)\n$c[$i]:=\"t\"+value_to_text($i)\n$o.a:=$i*2\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($o.a)", {},
			{ { "j", "t0,t1,t2,t3/6" } } },
	};
	const char* const failing[] = { "$c:=collection_create\n$z:=0\n$c[0]:=1/$z\n$after:=1", "$c:=collection_create\n$z:=0\n$c[1/$z]:=1\n$after:=1",
		"$c:=collection_create\n$c[-1]:=1\n$after:=1", "$o:=object_create\n$o.a:=$missing\n$after:=1", "$c:=collection_create\n$c[$missing]:=1\n$after:=1" };
	for (const char* text : failing)
		ExpectSameBothWays(text);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
		BothWays([&](bool) {
			ASSERT_EQ(Run(c.fText), 0);
			for (const auto& [local, value] : c.fLeft)
				EXPECT_EQ(Local(local), value) << local;
		});
	}
}

// A variable compared by "=" or "#" with a text constant, holding every kind in turn (a text of
// the same or another length or case, a pattern's match, a number, a boolean, nothing yet, an
// object, a collection, a pointer), in If, While, Until and Case of; each compared with the walk,
// with and without an error method (the kinds a text is not compared with raise there).
TEST_F(CompiledMethodTest, VariablesComparedWithTextConstantsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const values[] = { "\"w7\"", "\"W7\"", "\"w70\"", "\"\"", "\"w\"", "7", "True", "object_create(\"a\";1)", "collection_create(\"w7\")", "->$n" };
	for (const char* value : values) {
		const std::string set = std::string("$t:=") + value + "\n";
		const std::string methods[] = {
			set + "$n:=0\nIf ($t=\"w7\")\n$n:=1\nEnd if\nIf ($t#\"w7\")\n$n:=$n+2\nEnd if\n$after:=$n",
			set + "$n:=0\nWhile ($t#\"x@\")\n$n:=$n+1\n$t:=\"x\"+value_to_text($n)\nEnd while\n$after:=$n",
			set + "$n:=0\nRepeat\n$n:=$n+1\nUntil ($t=\"w7\") | ($n>2)\n$after:=$n",
			set + "Case of\n: ($t=\"w\")\n$r:=1\n: ($t=\"w7\")\n$r:=2\nElse\n$r:=3\nEnd case\n$after:=$r",
		};
		for (const std::string& text : methods) {
			ExpectSameBothWays(text);
			if (HasFatalFailure())
				return;
		}
	}
	// A variable made by the loop, missing before its first line; texts of each kind in turn.
	ExpectSameBothWays("$n:=0\nFor ($i;1;6)\nIf ($i>2)\n$u:=\"w\"+value_to_text($i%4)\nEnd if\nIf ($u=\"w3\")\n$n:=$n+1\nEnd if\nEnd for\n$after:=$n");
	ExpectSameBothWays("$c:=collection_create(\"w7\";7;\"W7\";True;\"w\";\"w77\")\n$n:=0\nFor each ($t;$c)\nIf ($t#\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$after:=$n");
}

// "$c.push(...)" once the member kept for the line is Push: values of every kind, made for the
// call or read, several at once; a variable whose collection changes, that holds no collection
// any more, that shares its collection; a shared collection; arguments that fail. Each compared
// with the walk, with and without an error method.
TEST_F(CompiledMethodTest, PushesOnAKeptMemberLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const methods[] = {
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(\"w\"+value_to_text($i%3);$i;$i>2;object_create(\"k\";$i);collection_create($i))\nEnd for\n$j:=$c.length\n$t:=$c[5]+$c[15]\n$k:=$c[8].k+$c[19][0]",
		"$c:=collection_create\n$p:=->$i\nFor ($i;1;3)\n$c.push($p;$missing)\nEnd for\n$j:=$c.length\n$t:=value_type_code($c[0])+value_type_code($c[1])",
		"$c:=collection_create\nFor ($i;1;6)\n$c.push($i)\nIf ($i=3)\n$d:=$c\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=$c.join(\",\")+\"/\"+$d.join(\",\")",
		"$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\nIf ($i=2)\n$c:=7\nEnd if\nEnd for\n$after:=$c",
		"$c:=collection_create\n$d:=$c\nFor ($i;1;3)\n$d.push($i*1.5)\n$c.push(-$i)\nEnd for\n$j:=$c.join(\",\")",
		"$s:=shared_collection_create(1)\nFor ($i;1;3)\n$s.push($i)\nEnd for\n$after:=$s.length",
		"$c:=collection_create\n$z:=0\nFor ($i;1;3)\n$c.push($i;1/($z*$i))\nEnd for\n$after:=$c.length",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(\"w\"+value_to_text($i);$missing+1)\nEnd for\n$after:=$c.length",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push($c.length)\nEnd for\n$j:=$c.join(\",\")",
		// The push the last line of its loop, which takes the loop's step: steps up and down, a
		// counter the body changes, of another kind, declared a long, nested loops.
		"$c:=collection_create\nFor ($i;1;10;3)\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;5;1;-2)\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;1;8)\n$i:=$i+1\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;1;4)\nIf ($i=2)\n$i:=\"x\"\nEnd if\n$c.push(1)\nEnd for\n$after:=$c.length",
		"variable_declare_long($i)\n$c:=collection_create\nFor ($i;1;4)\n$c.push($i/2)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($k;1;3)\nFor ($i;1;2)\n$c.push($k*10+$i)\nEnd for\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)+value_to_text($k)",
		"$c:=collection_create\n$z:=0\nFor ($i;1;4)\n$c.push(1/($z*($i-3)+$i-3))\nEnd for\n$after:=$c.length+$i",
		// Values of commands and element reads alone, which leave the collection unheld while
		// they are evaluated, on locals, process and interprocess variables; property reads and
		// member calls among the values, which hold it.
		"array_declare_text($a;3)\n$a{2}:=\"y\"\n$c:=collection_create\nFor ($i;1;3)\n$c.push($a{$i}+value_to_text($i);object_create(\"k\";\"v\"+value_to_text($i);\"e\";$a{$i}))\nEnd for\n$j:=json_text_from_value($c)",
		"pc:=collection_create\n<>ic:=collection_create\nFor ($i;1;3)\npc.push(\"p\"+value_to_text($i))\n<>ic.push(\"i\"+value_to_text($i*2);pc.length)\nEnd for\n$j:=pc.join(\",\")+<>ic.join(\",\")",
		"$o:=object_create(\"k\";2)\n$c:=collection_create\nFor ($i;1;3)\n$c.push($o.k+$i;$o.missing)\nIf ($i=2)\n$o:=5\nEnd if\nEnd for\n$j:=json_text_from_value($c)",
		"$c:=collection_create(1)\n$d:=collection_create(7;8;9)\nFor ($i;1;3)\n$c.push($d.pop();value_to_text($c.length))\nEnd for\n$j:=json_text_from_value($c)+$d.join(\",\")",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
}

// Member calls on a variable's own collection whose values run no code, which leave the
// collection unheld while they are evaluated: members of each kind after such values, and
// members that call a method back which replaces the variable's collection (held then, each
// ordering the one it was called on) or leaves it alone.
TEST_F(CompiledMethodTest, MembersAfterValuesThatRunNoCodeLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("replace", "pc:=collection_create(9;value_to_text($1.value))\n$1.result:=($1.value<$1.value2)");
	AddMethod("less", "$1.result:=($1.value<$1.value2)");
	const char* const methods[] = {
		"pc:=collection_create(3;1;2)\npc.sort(\"replace\")\n$j:=json_text_from_value(pc)",
		"pc:=collection_create(3;1;2)\n$d:=pc\npc.sort(\"replace\")\n$j:=json_text_from_value(pc)+json_text_from_value($d)",
		"$c:=collection_create(3;1;2)\n$c.sort(\"less\")\n$j:=json_text_from_value($c)",
		"pc:=collection_create\nFor ($i;1;4)\npc.push(object_create(\"k\";\"p\"+value_to_text($i%3);\"n\";$i%2))\npc.insert(0;\"i\"+value_to_text($i))\npc.unshift($i*2)\nEnd for\npc.remove(1;2)\n$j:=json_text_from_value(pc)",
		"$c:=collection_create\nFor ($i;1;5)\n$c.push(object_create(\"k\";$i;\"t\";\"v\"+value_to_text($i)))\nIf ($i=3)\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=json_text_from_value($c)",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(\"k\";1/($i-2)))\nEnd for\n$j:=json_text_from_value($c)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
}

// Numbers stored by a number index into a collection: indexes inside, at and past the end
// (the gap filled with nulls), whole and rounded reals, refused indexes and targets (below 0,
// booleans, shared collections, objects, what holds no collection), values that change the
// element's kind; each compared with the walk, with and without an error method.
TEST_F(CompiledMethodTest, NumbersStoredByIndexLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const methods[] = {
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=$i*$i\nEnd for\n$c[2]:=$c[2]+0.5\n$j:=$c.join(\",\")",
		"$c:=collection_create(\"a\";\"b\")\n$c[4]:=7\n$c[1]:=$c.length>3\n$n:=$c.length\n$j:=$c.join(\",\")\n$t:=value_type_code($c[2])",
		"$c:=collection_create\n$x:=2.5\n$c[$x]:=1\n$c[$x-1.0000001]:=2\n$c[0.49]:=3\n$j:=$c.join(\",\")\n$n:=$c.length",
		"$c:=collection_create(1)\n$c[-1]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[-0.4]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[True]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[1/0]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[0]:=1/0\n$after:=$c.join(\",\")",
		"$s:=shared_collection_create(1)\n$s[0]:=2\n$after:=$s.length",
		"$o:=object_create\n$o[0]:=2\n$after:=1",
		"$c:=1\n$c[0]:=2\n$after:=$c",
		"$c:=collection_create\nFor ($i;0;9)\n$c[9-$i]:=$i\nIf ($i=4)\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=$c.join(\",\")",
		"$c:=collection_create\n$d:=$c\nFor ($i;0;3)\n$d[$i]:=$i+0.25\nEnd for\n$j:=$c.join(\",\")",
		"$c:=collection_create\n$c[$missing]:=1\n$after:=$c.length",
		"$c:=collection_create\n$c[0]:=$missing\n$after:=$c.length\n$t:=value_type_code($c[0])",
		// Stores that fail after others took the number path, the line bound only then.
		"$c:=collection_create\nFor ($i;0;5)\n$c[3-$i]:=$i\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=6/(3-$i)\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=$i\nIf ($i=2)\n$c:=\"x\"\nEnd if\nEnd for\n$after:=$c",
		// The store the last line of its loop, which takes the loop's step.
		"$c:=collection_create\nFor ($i;9;0;-4)\n$c[$i]:=$i\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;0;6)\n$i:=$i+1\n$c[$i]:=$i\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;0;3)\nIf ($i=1)\n$i:=boolean_true\nEnd if\n$c[0]:=1\nEnd for\n$after:=$c.length",
		"variable_declare_long($i)\n$c:=collection_create\nFor ($i;0;3)\n$c[$i]:=$i/2\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($k;0;2)\nFor ($i;0;1)\n$c[$k*2+$i]:=$k\nEnd for\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)+value_to_text($k)",
		// Values and indexes led by parentheses.
		"$c:=collection_create\nFor ($i;0;4)\n$c[($i*3)%5]:=(($i*37)%10-(2-$i))*2\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\n$u:=\"x\"\nFor ($i;0;2)\n$c[$i]:=($i*$u)%3\nEnd for\n$after:=$c.join(\",\")",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
	// What the compiled store leaves, read back.
	BothWays([&](bool) {
		ASSERT_EQ(Run("$c:=collection_create\nFor ($i;0;4)\n$c[$i*2]:=($i*37)%10\nEnd for\n$j:=$c.join(\",\")\n$n:=$c.length"), 0);
		EXPECT_EQ(Local("j"), "0,null,7,null,4,null,1,null,8");
		EXPECT_EQ(Local("n"), "9");
	});
}

// A text made for the call moves into the element it becomes; constants, variables and elements
// read back keep their own texts, run after run.
TEST_F(CompiledMethodTest, TextsMadeForACallMoveIntoTheirElements)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		std::vector<std::pair<const char*, const char*>> fLeft; // local, value
	};
	const Case cases[] = {
		// A constant pushed again and again, an element read back and appended to.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"k\")\nEnd for\n$t:=$c[1]\n$t:=$t+\"x\"\n$j:=$c.join(\",\")", { { "j", "k,k,k" }, { "t", "kx" } } },
		// Made texts pushed, unshifted and inserted; the empty text; a variable pushed then grown.
		{ "$c:=collection_create\n$v:=\"v\"\nFor ($i;1;2)\n$c.push(\"p\"+value_to_text($i);$v)\n$c.unshift(\"u\"+value_to_text($i))\n$c.insert(1;\"i\"+value_to_text($i))\n"
		  "$v:=$v+\"+\"\nEnd for\n$c.push(\"\"+\"\")\n$j:=$c.join(\",\")\n$n:=$c.length",
			{ { "j", "u2,i2,u1,i1,p1,v,p2,v+," }, { "v", "v++" }, { "n", "9" } } },
		// Elements read by For each, then the loop variable grown: the elements stay.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"e\"+value_to_text($i))\nEnd for\n$s:=\"\"\nFor each ($t;$c)\n$t:=$t+\"!\"\n$s:=$s+$t\nEnd for each\n$j:=$c.join(\",\")",
			{ { "s", "e1!e2!e3!" }, { "j", "e1,e2,e3" } } },
		// Made texts, a constant and a variable as object_create's values; the variable grown
		// after, the property of a made text grown in place.
		{ "$v:=\"v\"\nFor ($i;1;2)\n$o:=object_create(\"a\";\"k\";\"b\";\"m\"+value_to_text($i);\"c\";$v;\"d\";$v+\"!\")\n$v:=$v+\"+\"\nEnd for\n"
		  "$o.b:=$o.b+\"x\"\n$j:=$o.a+$o.b+$o.c+$o.d\n$p:=object_create(\"a\";\"k\").a",
			{ { "j", "km2xv+v+!" }, { "v", "v++" }, { "p", "k" } } },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, c.fLeft);
	// A shared collection changed outside Use: the member's error, reported as the walk reports it.
	ExpectSameBothWays("$s:=shared_collection_create\n$s.push(\"a\"+\"b\")\n$after:=1");
}

// Objects made by object_create and pushed into collections: properties of every kind, names
// given twice, more pairs than an object's first room, names from variables; made objects moved
// into their collection, objects of variables shared with it, the collection dropped while an
// element is kept elsewhere.
TEST_F(CompiledMethodTest, ObjectsMadeAndPushedKeepTheirProperties)
{
	fDatabase.SetAcceptsDotSyntax(true);
	std::string many = "$o:=object_create(";
	for (int i = 0; i < 64; ++i) // as many pairs as a call takes, the last four names again
		many += std::string(i ? ";" : "") + "\"p" + std::to_string(i % 60) + "\";" + std::to_string(i);
	many += ")\n$n:=$o.p59+$o.p3+$o.p0+$o.p40";
	const std::string readBack = "\n$j:=$o.t+\"|\"+$o.v+\"|\"+value_to_text($o.n)+\"|\"+value_to_text($o.i)+\"|\"+value_to_text($o.o.x)+\"|\"+$o.c.join(\",\")\n"
								 "$bt:=0\nIf ($o.b)\n$bt:=1\nEnd if\nIf ($o.f)\n$bt:=$bt+10\nEnd if";
	struct Case {
		std::string fText;
		std::vector<std::pair<const char*, std::string>> fLeft; // local, value
	};
	const Case cases[] = {
		{ "$v:=\"w\"\n$o:=object_create(\"t\";\"a\"+\"b\";\"v\";$v;\"n\";1.5;\"i\";7;\"b\";(1=1);\"f\";(1=2);\"o\";object_create(\"x\";1);\"c\";collection_create(1;\"a\"))\n"
		  "$v:=$v+\"!\"" + readBack,
			{ { "j", "ab|w|1.5|7|1|1,a" }, { "bt", "1" }, { "v", "w!" } } },
		// A name given twice takes its last value; an odd last name is left out.
		{ "$o:=object_create(\"a\";1;\"b\";\"two\";\"a\";object_create(\"in\";3);\"c\")\n$k:=$o.a.in\n$b:=$o.b", { { "k", "3" }, { "b", "two" } } },
		{ many, { { "n", "222" } } },
		// A value of a kind the pairs before it did not take as it stands (a date), the pairs
		// after it set as any, a name of the first pairs given again there.
		{ "$o:=object_create(\"a\";1;\"b\";\"x\"+\"y\";\"d\";!2024-02-29!;\"c\";2.5;\"a\";\"z\")\n$j:=$o.a+$o.b+value_to_text($o.c)\n$p:=object_create(\"a\";1;\"b\";2;\"a\";3)\n$q:=value_to_text($p.a)+value_to_text($p.b)",
			{ { "j", "zxy2.5" }, { "q", "32" } } },
		// Names from variables and made texts; a name differing only by case is another one.
		{ "$k:=\"key\"\n$o:=object_create($k;1;\"k\"+\"ey\";2;\"Key\";3)\n$j:=value_to_text($o.key)+value_to_text($o.Key)", { { "j", "23" } } },
		// An object of a variable pushed twice is one object, changed through any of its holders.
		{ "$o:=object_create(\"a\";1)\n$c:=collection_create\n$c.push($o;$o)\n$o.a:=2\n$c[1].b:=\"x\"\n$j:=value_to_text($c[0].a)+$c[0].b+value_to_text($c[1].a)\n$r:=$o.b",
			{ { "j", "2x2" }, { "r", "x" } } },
		// Made objects and collections pushed in a loop, one kept when the collection is dropped.
		{ "$c:=collection_create\nFor ($i;1;5)\n$c.push(object_create(\"i\";$i;\"l\";collection_create($i;$i*2));collection_create($i))\nEnd for\n"
		  "$keep:=$c[2]\n$n:=$c.length\n$c:=collection_create\n$j:=value_to_text($keep.i)+\"/\"+$keep.l.join(\",\")",
			{ { "j", "2/2,4" }, { "n", "10" } } },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, c.fLeft);
	// A name that is no text, undefined values, a shared object given a plain value: the errors
	// as the walk reports them.
	ExpectSameBothWays("$o:=object_create(1;2)\n$after:=1");
	ExpectSameBothWays("$e:=object_create\n$o:=object_create(\"u\";$e.none;\"v\";1)\n$after:=1");
	ExpectSameBothWays("$e:=object_create\n$c:=collection_create(1)\n$c.push(\"x\";$e.none)\n$after:=$c.length");
	ExpectSameBothWays("$o:=shared_object_create(\"a\";object_create(\"b\";1))\n$after:=1");
}

// Member functions called at the end of paths (properties, elements by constant and variable
// index, nested), read members (".length") and the paths that fail on the way: a property
// missing or holding a number, an index past the end, a name on a collection.
TEST_F(CompiledMethodTest, MemberCallsOnPathsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const std::string start = "$o:=object_create(\"items\";collection_create;\"n\";1)\n$o.items.push(object_create(\"inner\";collection_create))\n";
	const char* const bodies[] = {
		"For ($i;1;5)\n$o.items.push(\"w\"+value_to_text($i))\n$o.items[0].inner.push($i;$i*2)\nEnd for\n$j:=$o.items[0].inner.join(\",\")\n$n:=$o.items.length+$o.items[0].inner.length\n$k:=$o.items.indexOf(\"w3\")",
		"$x:=0\nFor ($i;1;3)\n$o.items[$x].inner.unshift(\"u\"+value_to_text($i))\n$o.items[$x].inner.insert(1;$i)\nEnd for\n$j:=$o.items[$x].inner.join(\"|\")",
		"$o.none.push(1)\n$after:=1",
		"$o.n.push(1)\n$after:=1",
		"$o.items[5].inner.push(1)\n$after:=1",
		"$o.items.inner.push(1)\n$after:=1",
		"$o.items.push(1)\n$o.items.remove(0)\n$m:=$o.items.length\n$o.items[0].push(2)\n$after:=1",
	};
	for (const char* body : bodies)
		ExpectSameBothWays(start + body);
	ExpectCompiledLeaves(start + bodies[0], "j", "1,2,2,4,3,6,4,8,5,10");
	ExpectCompiledLeaves(start + bodies[0], "k", "3");
	ExpectCompiledLeaves(start + bodies[1], "j", "u3|3|u2|2|u1|1");
}

// A member function looked up once and kept for the next calls of a run, looked up again when
// the finder's answers change (a new generation) or another finder is installed, in the middle
// of a run; not kept from a finder that keeps no generation.
TEST_F(CompiledMethodTest, MemberFunctionsKeptWhileTheirFinderAnswersTheSame)
{
	fDatabase.SetAcceptsDotSyntax(true);
	static VCollectionMemberDouble sSwappable{ &FindSwappableMember, NewCommandSyntaxGeneration() };
	static VCollectionMemberDouble sUnkept{ &FindSwappableMember };
	VRefPtr<VQzMemberFunction> unshift(new VQzMemberFunction(&CollectionMembers::Unshift, VString("push"), VString("j <== push : 1 : E ; { E }")), false);
	const std::string text = "$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\n$d:=$c.push($i*10)\nalert_show(\"swap\")\nEnd for";
	struct Case {
		const char* fWhat;
		ICollectionMemberFinder* fFinder;
		std::function<void(int)> fSwap; // at the alert of the loop's turn
		const char* fLeft;
	};
	const Case cases[] = {
		{ "nothing changes", &sSwappable, [](int) {}, "[1,10,2,20,3,30,4,40]" },
		{ "answers renewed after the second turn", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 2) {
					sSwappedPush = unshift.Get();
					sSwappable.Renew();
				}
			},
			"[40,4,30,3,1,10,2,20]" },
		{ "answers changed, the generation kept: the kept member goes on", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 2)
					sSwappedPush = unshift.Get();
			},
			nullptr },
		{ "another finder after the first turn", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 1) {
					sSwappedPush = unshift.Get();
					CollectionMemberFinderSlot().Install(&sUnkept);
				}
			},
			"[40,4,30,3,20,2,1,10]" },
		{ "a finder that keeps nothing", &sUnkept,
			[&](int inTurn) {
				if (inTurn == 3)
					sSwappedPush = unshift.Get();
			},
			"[40,4,1,10,2,20,3,30]" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		for (bool compiled : { false, true }) {
			SCOPED_TRACE(compiled ? "compiled" : "walked");
			sSwappedPush = nullptr;
			CollectionMemberFinderSlot().Install(c.fFinder);
			int turn = 0;
			fOnAlert = [&](const std::string&) { c.fSwap(++turn); };
			ASSERT_EQ(RunOnce(text, compiled, false).fCode, 0);
			fOnAlert = nullptr;
			if (c.fLeft)
				EXPECT_EQ(Local("c"), c.fLeft);
			else if (!compiled)
				EXPECT_EQ(Local("c"), "[40,4,30,3,1,10,2,20]") << "the walk looks it up at each call";
			else
				EXPECT_EQ(Local("c"), "[1,10,2,20,3,30,4,40]") << "kept under its generation";
		}
	}
	sSwappedPush = nullptr;
	CollectionMemberFinderSlot().Install(&sCollectionMembers);
}

// Members kept from a catalogue's finder, the catalogue changed between two calls of a run:
// "push" registered again with another body, the members cleared and registered again, and
// another member registered (the kept "push" still the one the walk finds).
TEST_F(CompiledMethodTest, MemberFunctionsKeptAcrossACatalogueChangedMidRun)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Catalogue : VLegacyLanguage {
		using VLegacyLanguage::Clear;
	};
	struct CatalogueFinder : ICollectionMemberFinder {
		explicit CatalogueFinder(Catalogue& inCatalogue)
			: fCatalogue(inCatalogue)
		{}
		VQzMemberFunction* FindMemberFunction(const VString& inName) override { return fCatalogue.FindMemberFunction(inName); }
		uint64_t GetMemberGeneration() override { return fCatalogue.GetMemberGeneration(); }
		Catalogue& fCatalogue;
	};
	const VString pushSignature(FindCollectionMember(VString("push"))->GetPrototype());
	const std::string text = "$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\n$d:=$c.push($i*10)\nalert_show(\"swap\")\nEnd for";
	struct Case {
		const char* fWhat;
		std::function<void(Catalogue&)> fChange; // at the alert of the second turn
		const char* fLeft;
	};
	const Case cases[] = {
		{ "push registered again as another body", [&](Catalogue& ioCatalogue) { ioCatalogue.RegisterMemberFunction(&CollectionMembers::Unshift, VString("push"), pushSignature); }, "[40,4,30,3,1,10,2,20]" },
		{ "the members cleared and push registered again as another body",
			[&](Catalogue& ioCatalogue) {
				ioCatalogue.Clear();
				ioCatalogue.RegisterMemberFunction(&CollectionMembers::Unshift, VString("push"), pushSignature);
			},
			"[40,4,30,3,1,10,2,20]" },
		{ "another member registered", [&](Catalogue& ioCatalogue) { ioCatalogue.RegisterMemberFunction(&CollectionMembers::Shift, VString("shift"), VString("shift")); }, "[1,10,2,20,3,30,4,40]" },
	};
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		for (bool compiled : { false, true }) {
			SCOPED_TRACE(compiled ? "compiled" : "walked");
			Catalogue catalogue;
			catalogue.RegisterMemberFunction(&CollectionMembers::Push, VString("push"), pushSignature);
			CatalogueFinder finder(catalogue);
			StServiceInstaller<ICollectionMemberFinder> installed(CollectionMemberFinderSlot(), &finder);
			int turn = 0;
			fOnAlert = [&](const std::string&) {
				if (++turn == 2)
					c.fChange(catalogue);
			};
			ASSERT_EQ(RunOnce(text, compiled, false).fCode, 0);
			fOnAlert = nullptr;
			EXPECT_EQ(Local("c"), c.fLeft);
		}
	}
}

// Elements and properties written through paths ("$c[i]:=", "$o["name"]:=", "$o.a.b[i]:="):
// collections grown to an index at or past their end, the edges of the indexes the walk reads
// (halves, below 0, texts on collections, numbers on objects), targets that are no collection
// or object (a text, nothing, a null property on the way), values that remove a property or
// replace the object they were read from, a collection two variables share written through one
// (and a copy that keeps its own), a shared collection outside Use, and commands in the index
// and the value; the walk's errors, with the error method going on after them.
TEST_F(CompiledMethodTest, ElementsAndPropertiesWrittenThroughPaths)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("f", "$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// The bench's shape: filled from its end, then read back.
		{ "$a:=collection_create\nFor ($i;0;9)\n$a[$i]:=($i*37)%10\nEnd for\n$s:=0\nFor each ($v;$a)\n$s:=$s+$v\nEnd for each", {} },
		// Past the end (nulls between), replaced, rounded indexes, values of every kind.
		{ "$c:=collection_create(1)\n$c[4]:=\"x\"\n$c[0]:=(1=1)\n$c[1.4]:=2.5\n$c[0.6]:=object_create(\"k\";1)\n$c[2]:=collection_create(3)\n$c[3]:=$missing\n$n:=$c.length", {} },
		{ "$c:=collection_create(1;2)\n$c[2.5]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[-1]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[\"x\"]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[(1=1)]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c.length:=5\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[0]:=$c\n$n:=$c.length\n$c[0]:=0", {} },
		// What is no collection or object: a text, a number, nothing, a path on through a
		// number, past the end on the way, a text on a collection on the way.
		{ "$t:=\"abc\"\n$t[0]:=1\n$after:=1", {} },
		{ "$n:=5\n$n[0]:=1\n$after:=1", {} },
		{ "$u[0]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[0].x:=1\n$after:=1", {} },
		{ "$c:=collection_create(collection_create(1))\n$c[3][0]:=1\n$after:=1", {} },
		{ "$c:=collection_create(collection_create(1))\n$c[\"a\"][0]:=1\n$after:=1", {} },
		// Objects by name: a text index, a number index (the walk's error), a property removed
		// by nothing, a path through a missing property, a value read from what it replaces.
		{ "$o:=object_create(\"a\";1)\n$k:=\"b\"\n$o[$k]:=2\n$o[\"c\"+$k]:=$o.a+$o[$k]\n$o[\"a\"]:=$missing", {} },
		{ "$o:=object_create(\"a\";1)\n$o[0]:=2\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.z[0]:=2\n$after:=1", {} },
		{ "$o:=object_create(\"a\";object_create(\"b\";object_create(\"c\";7)))\n$o.a:=$o.a.b\n$n:=$o.a.c\n$c:=collection_create(object_create(\"k\";collection_create(5)))\n$c[0]:=$c[0].k\n$m:=$c[0][0]", { "1: operand Command", "4: operand Command" } },
		// Nested paths: through objects and collections, by name and by index.
		{ "$o:=object_create(\"l\";collection_create(object_create(\"x\";1);collection_create(0)))\n$i:=1\nFor ($k;0;3)\n$o.l[$i][$k]:=$k*$k\nEnd for\n$o.l[0].x:=$o.l[1].length\n$o[\"l\"][0][\"y\"]:=\"z\"", { "1: operand Command" } },
		// Shared by two variables: written through one, seen through the other; a copy keeps its own.
		{ "$c:=collection_create(1;2)\n$d:=$c\n$d[0]:=9\n$d[3]:=4\n$e:=$c.copy()\n$c[1]:=8\n$n:=$c[0]+$c[1]+$c.length\n$m:=$d[1]\n$k:=$e.length", {} },
		{ "$o:=object_create(\"a\";collection_create(1))\n$l:=$o.a\n$o.a[1]:=2\n$n:=$l.length\n$o.a:=collection_create\n$l[0]:=5\n$m:=$o.a.length", {} },
		// Commands in the index and the value, and a failing one; a method call (the walk's).
		{ "$c:=collection_create\nFor ($i;1;5)\n$c[text_length(\"abc\")-3+$i]:=\"w\"+value_to_text($i%3)\nEnd for", {} },
		{ "$c:=collection_create\n$c[text_length(\"!\")]:=1\n$after:=1", {} },
		{ "$c:=collection_create\n$c[0]:=f(1)\n$c[f(0)]:=2", { "2: method call in a path assignment", "3: method call in a path assignment" } },
		// Members called without arguments, on their lines and in expressions; a member that
		// takes one, given none (the walk's error).
		{ "$c:=collection_create(3;1;2)\n$c.sort()\n$x:=$c.pop()\n$s:=$c.sum()+$c.max()\n$n:=$c.length\n$c.push()\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.nosuch()\n$after:=1", {} },
		// Negated literals: folded as the walk negates them.
		{ "$a:=-1\n$b:=-2.5*2\n$c:=-0\n$d:=-0.0\n$e:=-2147483647-1\n$f:=-$a\n$g:=--1", { "7: operand Operator" } },
		// Numbers and booleans over elements that hold a text, an object, a collection (held
		// elsewhere too), and at the end.
		{ "$c:=collection_create(\"x\";object_create(\"k\";1);collection_create(2);5)\n$o:=$c[1]\n$d:=$c[2]\nFor ($i;0;3)\n$c[$i]:=($i=1)\nEnd for\n$c[2]:=$i*1.5\n$c[$i+1]:=7\n$n:=$o.k+$d[0]", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What the lines leave, both ways.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[0].fText), 0);
		EXPECT_EQ(Local("a") + " " + Local("s"), "[0,7,4,1,8,5,2,9,6,3] 45");
		ASSERT_EQ(Run(cases[1].fText), 0);
		EXPECT_EQ(Local("c"), "[true,{\"k\":1},[3],null,\"x\"]");
		ASSERT_EQ(Run(cases[19].fText), 0);
		EXPECT_EQ(Local("n") + " " + Local("m") + " " + Local("k") + " " + Local("e"), "21 8 4 [9,2,null,4]");
		ASSERT_EQ(Run(cases[20].fText), 0);
		EXPECT_EQ(Local("n") + " " + Local("m") + " " + Local("l"), "2 0 [5,2]");
	});
}

// Texts compared in compiled lines as the walk compares them: the wildcard, case and accents,
// empty texts, every comparison, in conditions and in values.
TEST_F(CompiledMethodTest, TextsComparedInCompiledLines)
{
	const char* const texts[] = { "\"w7\"", "\"W7\"", "\"w@\"", "\"@7\"", "\"\"", "\"é\"", "\"e\"", "\"ab\"", "\"abc\"" };
	const char* const comparisons[] = { "=", "#", "<", ">", "<=", ">=" };
	// A method per left text; each answer kept in $r (which exists by then) and summed by the
	// lines that hold: $n tells which ones did, $m which ones the conditions found.
	for (const char* left : texts) {
		std::string text = std::string("$n:=0\n$m:=0\n$r:=(1=0)\n$l:=") + left + "\n";
		int line = 0;
		for (const char* right : texts)
			for (const char* comparison : comparisons) {
				const std::string number = std::to_string(++line);
				text += std::string("$r:=$l") + comparison + right + "\nIf ($r)\n$n:=$n+" + number + "\nEnd if\n";
				text += std::string("If ($l") + comparison + right + ")\n$m:=$m+" + number + "\nEnd if\n";
			}
		SCOPED_TRACE(left);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		ExpectSameBothWays(text);
	}
}

// A text compared with a text constant under the wildcard of its run: the constant a plain text
// under "@", a pattern once the wildcard is its character, then plain again; texts of other
// lengths, of other cases, with a combining accent, empty.
TEST_F(CompiledMethodTest, TextConstantComparedUnderTheWildcardOfItsRun)
{
	const std::string text = "$n:=0\n$c:=collection_create(\"w7\";\"w*\";\"wx7\";\"W*\";\"w\xCC\x81*\";\"e\xCC\x81\";\"\")\nFor each ($t;$c)\nIf ($t=\"w*\")\n$n:=$n+1\nEnd if\nIf ($t#\"w*\")\n$n:=$n+100\nEnd if\nEnd for each";
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	ulmo::VIntlMgr* manager = fContext->GetIntlManager();
	ulmo::VCollator& collator = *(manager ? manager : ulmo::VIntlMgr::GetDefaultMgr())->GetCollator();
	const UniChar wild = collator.GetWildChar();
	struct Wildcard {
		UniChar fChar;
		const char* fN; // "w*" and "W*" equal under "@", and "w\u0301*" without diacritics
	};
	for (const Wildcard& run : { Wildcard{ u'@', "403" }, Wildcard{ u'*', "205" }, Wildcard{ u'@', "403" } }) {
		collator.SetWildChar(run.fChar);
		BothWays([&](bool) {
			ASSERT_EQ(Run(text), 0);
			EXPECT_EQ(Local("n"), run.fN);
		});
	}
	collator.SetWildChar(wild);
}

// Pointers read as operands ("$p->") and written through: to locals, process variables and
// texts, the value changed between reads, a caller's local read and written by its callee, an
// ended run's local (the walk's error), elements, arrays, objects and what follows the pointer
// (the walk's).
