// Pointers to variables seen through language contexts: owners, equality across processes,
// names, reading and writing through them.

#include "PointerFixtures.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// Works with two contexts, fA and fB, that stand for two processes: pointers are made against one
// of them and then compared, printed, read or written, mostly with fA as the caller. Made lets the
// context choose the owner, while Bound sets the owner id directly, for owners that Made would not
// give. An index of -1 means none, so the pointer names the whole variable; 0 is an index of its
// own, the selected element number of an array. Most tests set their variables first and then go
// through a table of cases.
PointerRef Made(PointerContext* inContext, uint8_t inKind, const std::string& inName, int32_t inIndex1 = -1, int32_t inIndex2 = -1)
{
	return Adopt(MakePointerFromDescription(inKind, VString(inName.c_str()), inIndex1, inIndex2, inContext));
}

// Passes the owner id straight in, where Made would have the context pick it: 0 stands for
// whichever context makes the later call, and an id no context has gives a pointer whose owner
// can't be found. The name goes in as bytes with their length in front.
PointerRef Bound(uint8_t inKind, const std::string& inName, uint32_t inOwner, int32_t inIndex1 = -1)
{
	std::string name = Pascal(inName);
	return Adopt(MakeBoundVariablePointer(inKind, Bytes(name), inIndex1, -1, inOwner));
}

// Starts from INT32_MIN, a number no case expects, so a conversion that leaves the value unset
// can't pass for a right answer.
int32_t LongOf(const LanguageValue& inCell)
{
	int32_t value = INT32_MIN;
	LanguageValueToLong(inCell, &value, false);
	return value;
}

TEST_F(PointerContextTest, TheContextChoosesTheOwner)
{
	// If the two ids were equal, the owner checks below could not tell which context was used.
	ASSERT_NE(fA->GetID(), fB->GetID());
	struct Case {
		PointerContext* context;
		uint8_t kind;
		uint32_t owner;
	} cases[] = {
		{ fA, kPointerProcess, fA->GetID() },
		{ fB, kPointerProcess, fB->GetID() },
		{ fB, kPointerInterprocess, fB->GetID() },
		// Locals belong to the running method, which the pointer names by 0 here.
		{ fA, kPointerLocal, 0 },
	};
	for (const Case& c : cases) {
		PointerRef pointer = Made(c.context, c.kind, "v", 2);
		ASSERT_TRUE(pointer);
		EXPECT_EQ(pointer->GetOwnerID(), c.owner) << int(c.kind);
		EXPECT_EQ(pointer->GetIndex1(), 2);
	}
	// A kind outside the three variable kinds, or an empty name, gives a null pointer rather than
	// one that fails later.
	EXPECT_EQ(Made(fA, 3, "v"), nullptr);
	EXPECT_EQ(Made(fA, kPointerProcess, ""), nullptr);

	// A context that binds pointers itself: locals to the running method's stack entry.
	fB->fEntrySerial = 4711;
	// Only the local changes owner: with the serial set to 4711 it takes that number, while the
	// process variable keeps the context's id.
	EXPECT_EQ(Made(fB, kPointerLocal, "v")->GetOwnerID(), 4711u);
	EXPECT_EQ(Made(fB, kPointerProcess, "v")->GetOwnerID(), fB->GetID());
}

// Variables that exist are equal when they are the same variable, even if the owner ids differ, as
// for "shared" made from fA and from fB. Variables not yet made are compared by name, kind and
// process, where vNew and VNEW match. Indexes must agree in either case, and an existing variable
// never equals one not yet made.
TEST_F(PointerContextTest, EqualityAcrossProcesses)
{
	fA->SetLong(kPointerProcess, "vCount", 1);
	fB->SetLong(kPointerProcess, "vCount", 2);
	fA->SetLong(kPointerProcess, "vOther", 3);
	fA->SetLong(kPointerLocal, "vCount", 4);
	fA->SetLong(kPointerInterprocess, "shared", 5);
	// Used on both sides of one case with identical bytes and owner, and still expected to be
	// unequal.
	const std::string coded = std::string("\x05\x03\x10\x20\x30\x40", 6);
	struct Case {
		const char* what;
		PointerRef a, b;
		bool equal;
	} cases[] = {
		{ "one variable twice", Made(fA, kPointerProcess, "vCount"), Made(fA, kPointerProcess, "vCount"), true },
		{ "the same variable by owner id and by the calling context", Made(fA, kPointerProcess, "vCount"), Bound(kPointerProcess, "vCount", 0), true },
		{ "two processes' variables of one name", Made(fA, kPointerProcess, "vCount"), Made(fB, kPointerProcess, "vCount"), false },
		{ "two variables of one process", Made(fA, kPointerProcess, "vCount"), Made(fA, kPointerProcess, "vOther"), false },
		{ "a local and a process variable of one name", Made(fA, kPointerLocal, "vCount"), Made(fA, kPointerProcess, "vCount"), false },
		{ "an interprocess variable from two processes", Made(fA, kPointerInterprocess, "shared"), Made(fB, kPointerInterprocess, "shared"), true },
		{ "elements of one array", Made(fA, kPointerProcess, "vCount", 1), Made(fA, kPointerProcess, "vCount", 1), true },
		{ "other elements", Made(fA, kPointerProcess, "vCount", 1), Made(fA, kPointerProcess, "vCount", 2), false },
		{ "an element and the whole", Made(fA, kPointerProcess, "vCount", 1), Made(fA, kPointerProcess, "vCount"), false },
		{ "not yet made, names alike for the collator", Made(fA, kPointerProcess, "vNew"), Made(fA, kPointerProcess, "VNEW"), true },
		{ "not yet made, other names", Made(fA, kPointerProcess, "vNew"), Made(fA, kPointerProcess, "vNewer"), false },
		{ "not yet made, in two processes", Made(fA, kPointerProcess, "vNew"), Made(fB, kPointerProcess, "vNew"), false },
		{ "not yet made, other kinds", Made(fA, kPointerProcess, "vNew"), Made(fA, kPointerInterprocess, "vNew"), false },
		{ "one exists, the other not", Made(fA, kPointerProcess, "vCount"), Made(fA, kPointerProcess, "vNew"), false },
		{ "coded names never compare by name", Bound(kPointerProcess, coded, 0), Bound(kPointerProcess, coded, 0), false },
		{ "an owner that no longer exists", Bound(kPointerProcess, "vNew", 0x7FFFFC00), Made(fA, kPointerProcess, "vNew"), false },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(ArePointersEqual(fA, c.a.Get(), c.b.Get()), c.equal) << c.what;
		// The answer must not depend on the order of the two pointers, so each case runs both ways
		// round.
		EXPECT_EQ(ArePointersEqual(fA, c.b.Get(), c.a.Get()), c.equal) << c.what << " (swapped)";
	}
}

// The text starts with -> and then marks the kind: $ for a local, <> for an interprocess variable,
// nothing for a process variable. Each index given follows in braces, so "list" with index 3
// becomes ->$list{3}, and an index of -1 adds nothing.
TEST_F(PointerContextTest, TextAndNamesThroughTheContext)
{
	struct Case {
		PointerRef pointer;
		const char* text;
	} cases[] = {
		{ Made(fA, kPointerLocal, "list", 3), "->$list{3}" },
		{ Made(fB, kPointerInterprocess, "board", 2, 5), "->"
														 "<>board{2}{5}" },
		{ Made(fB, kPointerProcess, "vTotal"), "->vTotal" },
	};
	for (const Case& c : cases) {
		VString text;
		GetPointerText(c.pointer.Get(), fA, text);
		EXPECT_EQ(text.ToUTF8(), c.text);
	}
	// These start with values the pointer doesn't have, so each check below proves that Resolve
	// wrote its output.
	uint8_t kind = 9;
	VString name;
	int32_t index1 = 0, index2 = 0;
	uint32_t owner = 0;
	ASSERT_TRUE(cases[1].pointer->Resolve(fA, &kind, name, &index1, &index2, &owner));
	EXPECT_EQ(kind, kPointerInterprocess);
	EXPECT_EQ(name, VString("board"));
	EXPECT_EQ(index1, 2);
	EXPECT_EQ(index2, 5);
	// Resolved by fA, the pointer still reports fB, the context it was made against; the caller
	// doesn't take its place.
	EXPECT_EQ(owner, fB->GetID());
}

TEST_F(PointerContextTest, ReadingThroughPointers)
{
	fA->SetLong(kPointerProcess, "vCount", 11);
	fB->SetLong(kPointerProcess, "vCount", 22);
	// Elements count from 1, so index 2 reads 6 and index 4 is past the end. Index 0 reads the
	// selected element number, which is 0 in this new array, and not an element.
	fA->SetLongArray(kPointerLocal, "list", { 5, 6, 7 });
	fA->SetLong(kPointerInterprocess, "shared", 33);
	struct Case {
		const char* what;
		PointerRef pointer;
		int16_t error;
		// Compared only when the expected error is 0; the failing cases leave it at 0 as a filler.
		int32_t value;
	} cases[] = {
		{ "a process variable", Made(fA, kPointerProcess, "vCount"), 0, 11 },
		{ "another process's variable", Made(fB, kPointerProcess, "vCount"), 0, 22 },
		{ "an interprocess variable made elsewhere", Made(fB, kPointerInterprocess, "shared"), 0, 33 },
		{ "an element", Made(fA, kPointerLocal, "list", 2), 0, 6 },
		{ "the selected element number", Made(fA, kPointerLocal, "list", 0), 0, 0 },
		{ "past the end", Made(fA, kPointerLocal, "list", 4), kErrorParenthesisExpected, 0 },
		{ "a row of a one-dimensional array", Made(fA, kPointerLocal, "list", 1, 1), kErrorIncompatibleArguments, 0 },
		{ "an element of a long", Made(fA, kPointerProcess, "vCount", 1), kErrorIncompatibleArguments, 0 },
		{ "a variable that doesn't exist", Made(fA, kPointerProcess, "vNone"), kErrorUndefinedValue, 0 },
		{ "a field", Adopt(VQzPointer::MakeField(1, 1)), kErrorUndefinedValue, 0 },
	};
	for (const Case& c : cases) {
		StLanguageValue value;
		// A failed read must leave the cell undefined, so a caller that misses the error code
		// still gets no stale value.
		EXPECT_EQ(ReadThroughPointer(fA, c.pointer.Get(), *value), c.error) << c.what;
		if (c.error == 0)
			EXPECT_EQ(LongOf(*value), c.value) << c.what;
		else
			EXPECT_EQ(value->fKind, lkUndefined) << c.what;
	}
	StLanguageValue none;
	// The pointer is one that reads well through fA, so the error comes from the null context
	// alone.
	EXPECT_EQ(ReadThroughPointer(nullptr, cases[0].pointer.Get(), *none), kErrorUndefinedValue);
}

TEST_F(PointerContextTest, A64BitVariableReadAsALongKeepsItsValue)
{
	// Equals 1099511627781, too large for 32 bits: cut down to a long, only the 5 would be left.
	// Storing a converted value back into the variable would therefore show.
	const int64_t big = (int64_t(1) << 40) + 5;
	fA->SetInt64(kPointerProcess, "vBig", big);
	PointerRef pointer = Made(fA, kPointerProcess, "vBig");
	StLanguageValue asLong;
	// The flag changes the kind of the cell handed back and nothing else; the variable must remain
	// a 64-bit integer with its full value.
	ASSERT_EQ(ReadThroughPointer(fA, pointer.Get(), *asLong, kPointerReadLong64AsLong), 0);
	EXPECT_EQ(asLong->fKind, lkLongInteger);
	LanguageValue* variable = fA->Find(kPointerProcess, "vBig");
	ASSERT_NE(variable, nullptr);
	EXPECT_EQ(variable->fKind, lkInt64);
	EXPECT_EQ(CellGet<int64_t>(variable, 2), big);
	StLanguageValue asIs;
	// Without the flag the value comes back in the variable's own kind.
	ASSERT_EQ(ReadThroughPointer(fA, pointer.Get(), *asIs), 0);
	EXPECT_EQ(asIs->fKind, lkInt64);
	EXPECT_EQ(CellGet<int64_t>(&*asIs, kValueOffset), big);
}

TEST_F(PointerContextTest, WritingThroughPointers)
{
	fA->SetLongArray(kPointerLocal, "list", { 5, 6, 7 });
	fB->SetLong(kPointerProcess, "vCount", 1);
	// A bare cell filled by hand: the kind first, then the number at kValueOffset, where readers
	// of a long look for it.
	LanguageValue nine{};
	nine.fKind = lkLongInteger;
	CellSet<int32_t>(&nine, kValueOffset, 9);

	EXPECT_EQ(WriteThroughPointer(fA, Made(fB, kPointerProcess, "vCount").Get(), nine), 0);
	EXPECT_EQ(LongOf(*fB->Find(kPointerProcess, "vCount")), 9);
	// fA makes the call but fB owns the variable, so the write must not create a vCount in fA.
	EXPECT_EQ(fA->Find(kPointerProcess, "vCount"), nullptr);

	EXPECT_EQ(WriteThroughPointer(fA, Made(fA, kPointerLocal, "list", 3).Get(), nine), 0);
	LanguageValue* list = fA->Find(kPointerLocal, "list");
	EXPECT_EQ(GetNumericArrayElementAsLong(*list, 3), 9);
	// Only the element the pointer names may change; its neighbour keeps the 6 it was set to.
	EXPECT_EQ(GetNumericArrayElementAsLong(*list, 2), 6);

	// Index 8 is past the three elements: the write is refused, and the size check at the end
	// shows the array was not grown to fit.
	EXPECT_EQ(WriteThroughPointer(fA, Made(fA, kPointerLocal, "list", 8).Get(), nine), kErrorParenthesisExpected);
	EXPECT_EQ(WriteThroughPointer(fA, Made(fB, kPointerProcess, "vCount", 1).Get(), nine), kErrorIncompatibleArguments);
	EXPECT_EQ(WriteThroughPointer(fA, Made(fA, kPointerLocal, "none", 1).Get(), nine), kErrorUndefinedValue);
	EXPECT_EQ(GetLanguageArraySize(*list), 3);
}

TEST_F(PointerContextTest, VariableCellsOfPointers)
{
	fB->SetLong(kPointerProcess, "vCount", 1);
	// Compares addresses, so the result must be the variable's own cell and not a copy with the
	// same value.
	EXPECT_EQ(GetPointerVariableCell(fA, Made(fB, kPointerProcess, "vCount").Get()), fB->Find(kPointerProcess, "vCount"));
	// fA has no vCount of its own: the lookup gives null and doesn't fall back on the variable of
	// that name in fB.
	EXPECT_EQ(GetPointerVariableCell(fA, Made(fA, kPointerProcess, "vCount").Get()), nullptr);
	EXPECT_EQ(GetPointerVariableCell(fA, Adopt(VQzPointer::MakeField(1, 1)).Get()), nullptr);
	// The pointer names fB as its owner, yet without a calling context nothing is looked up.
	EXPECT_EQ(GetPointerVariableCell(nullptr, Made(fB, kPointerProcess, "vCount").Get()), nullptr);
}

} // namespace
