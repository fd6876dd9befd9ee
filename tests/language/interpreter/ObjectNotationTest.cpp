// Object notation: reading members and elements of objects and collections, and writing
// through a path in a statement line.

#include "support/LanguageServiceDoubles.h"
#include "EvalHarness.h"

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/ObjectNotation.h"
#include "language/interpreter/Statements.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Puts five named cells into the harness: "person" and "list" over real data, "noObject" and
// "noList" of the same kinds but with a null reference, and the number "count". fObject and
// fCollection point at the data behind the first two cells, so a test can run a line and then look
// at its effect directly; the fixture does not release them.
struct ObjectNotation : ::testing::Test {
	EvalHarness fHarness;
	VJSONObject* fObject = nullptr;
	VJSONArray* fCollection = nullptr;

	void SetUp() override
	{
		fObject = new VJSONObject;
		fObject->SetProperty("name", VJSONValue("Ada"));
		fObject->SetProperty("age", VJSONValue(Real(36)));
		auto* inner = new VJSONObject;
		inner->SetProperty("x", VJSONValue(Real(1)));
		fObject->SetProperty("inner", VJSONValue(inner));
		// The property value keeps the inner object alive, so the reference that came from new is
		// given up here.
		inner->Release();
		fCollection = new VJSONArray;
		// The elements are 10, 20 and 30 at indexes 0, 1 and 2; the expected values and index
		// errors below depend on this.
		for (int i = 0; i < 3; ++i)
			fCollection->Push(VJSONValue(Real(10 * (i + 1))));
		LanguageValue object;
		object.fKind = lkObject;
		object.fMode = 0;
		SetCellReference(object, fObject);
		fHarness.SetCell("person", object);
		LanguageValue collection;
		collection.fKind = lkCollection;
		collection.fMode = 0;
		SetCellReference(collection, fCollection);
		fHarness.SetCell("list", collection);
		LanguageValue noObject;
		noObject.fKind = lkObject;
		noObject.fMode = 0;
		SetCellReference(noObject, nullptr);
		fHarness.SetCell("noObject", noObject);
		LanguageValue noList;
		noList.fKind = lkCollection;
		noList.fMode = 0;
		SetCellReference(noList, nullptr);
		fHarness.SetCell("noList", noList);
		fHarness.SetLong("count", 4);
	}
};

} // namespace

TEST_F(ObjectNotation, ReadingMembersAndElements)
{
	struct Case {
		const char* fExpression;
		int16_t fError;
		double fReal; // when no text is given
		const char* fText;
	};
	// A fractional index goes to the nearest element: 1.2 reads index 1 (20) and 1.5 reads index 2
	// (30), while 2.5 is refused with a different error than the whole index 3. An object can be
	// read by position as well, so person[0] is its first property, "Ada". A null object or
	// collection still answers a member name or length without an error, but not an index.
	const Case cases[] = {
		{ "person.name", 0, 0, "Ada" },
		{ "person[\"name\"]", 0, 0, "Ada" },
		{ "person.age + 1", 0, 37, nullptr },
		{ "person.inner.x", 0, 1, nullptr },
		{ "person.missing", 0, 0, "" },
		{ "person.missing.deeper", 0, 0, "" },
		{ "person[0]", 0, 0, "Ada" },
		{ "person[5]", kErrorNoPropertyAtIndex, 0, "" },
		{ "person.name(1)", kErrorNotFunction, 0, "" },
		{ "person[boolean]", kErrorBadObjectMember, 0, "" },
		{ "list.length", 0, 3, nullptr },
		{ "list[1]", 0, 20, nullptr },
		{ "list[1.2]", 0, 20, nullptr },
		{ "list[1.5]", 0, 30, nullptr },
		{ "list[2.5]", kErrorBadIndex, 0, "" },
		{ "list[0-1]", kErrorBadIndex, 0, "" },
		{ "list[3]", kErrorIndexBeyondCount, 0, "" },
		{ "list.sum", kErrorNoCollectionFunction, 0, "" },
		{ "list.sum(1)", kErrorNotFunction, 0, "" },
		{ "noList.length", 0, 0, nullptr },
		{ "noList[0]", kErrorNullCollection, 0, "" },
		{ "noObject.name", 0, 0, "" },
		{ "noObject[0]", kErrorNullObjectPath, 0, "" },
		{ "count.x", kErrorNotObject, 0, "" },
		{ "person.missing(1)", kErrorNotFunction, 0, "" },
		{ "person.missing.deeper(1)", kErrorNotObject, 0, "" },
	};
	for (const Case& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), c.fError) << c.fExpression;
		// A row that expects an error checks the number alone; its other columns are not read.
		if (c.fError != 0)
			continue;
		if (c.fText)
			EXPECT_EQ(CellText(*value), c.fText) << c.fExpression;
		else
			EXPECT_DOUBLE_EQ(CellReal(*value), c.fReal) << c.fExpression;
	}
}

TEST_F(ObjectNotation, WritingThroughAPath)
{
	EXPECT_EQ(fHarness.Execute("person.city := \"Paris\""), 0);
	EXPECT_EQ(fObject->GetProperty("city").GetString().ToUTF8(), "Paris");
	EXPECT_EQ(fHarness.Execute("person.inner.x := 5"), 0);
	// Reading back through the outer object shows that the write reached the nested object itself
	// and not a copy of it.
	EXPECT_EQ(fObject->GetProperty("inner").GetObject()->GetProperty("x").GetNumber(), 5);
	EXPECT_EQ(fHarness.Execute("person.name := nothingHere"), 0) << "an undefined value removes the property";
	EXPECT_FALSE(fObject->HasProperty("name"));
	// Double brackets address one character and count from 1, so only the "P" of "Paris" is
	// replaced.
	EXPECT_EQ(fHarness.Execute("person.city[[1]] := \"M\""), 0);
	EXPECT_EQ(fObject->GetProperty("city").GetString().ToUTF8(), "Maris");

	EXPECT_EQ(fHarness.Execute("list[5] := 1"), 0) << "writing past the end grows the collection";
	// Writing index 5 of a collection of three gives six elements, with null in the gap. The count
	// is asserted so that the reads below do not go past the end.
	ASSERT_EQ(fCollection->GetCount(), 6u);
	EXPECT_TRUE(fCollection->GetNth(3).IsNull());
	EXPECT_EQ(fCollection->GetNth(5).GetNumber(), 1);
	// Unlike an object, which loses the property, a collection keeps the element's place, so the
	// later indexes do not shift.
	EXPECT_EQ(fHarness.Execute("list[0] := nothingHere"), 0);
	EXPECT_TRUE(fCollection->GetNth(0).IsNull()) << "an undefined value is stored as null";
}

TEST_F(ObjectNotation, PathErrors)
{
	struct Case {
		const char* fLine;
		int16_t fError;
	};
	// Some paths that can be read are refused as targets, among them list.length and person[0]. A
	// wrong call also has its own error when it stands as a line: person.name(1) gives
	// kErrorNotMemberFunction here and kErrorNotFunction inside an expression.
	const Case cases[] = {
		{ "person.name", kErrorPathWithoutTarget },
		{ "list.length := 1", kErrorLengthAssigned },
		{ "list.name := 1", kErrorCollectionByName },
		{ "list[0-1] := 1", kErrorBadIndex },
		{ "person[0] := 1", kErrorNoPropertyAtIndex },
		{ "person.age{1} := 1", kErrorBraceAfterPath },
		{ "person.name.first := 1", kErrorNotObject },
		{ "noObject.name := 1", kErrorNullObjectPath },
		{ "noList[0] := 1", kErrorNullCollection },
		{ "count.x := 1", kErrorNotObject },
		{ "person.name(1)", kErrorNotMemberFunction },
	};
	for (const Case& c : cases)
		EXPECT_EQ(fHarness.Execute(c.fLine), c.fError) << c.fLine;
	EXPECT_EQ(fObject->GetProperty("age").GetNumber(), 36) << "a refused write leaves the object";
}

namespace {

// "sum": the receiver's numbers plus its argument. "first" on an object: its argument echoed.
void SumBody(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	// The receiver may be null and then adds nothing, so the result is the argument alone. That is
	// why person.plus(2) is expected to give 2.
	double sum = 0;
	if (inReceiver)
		for (const VJSONValue& value : *inReceiver)
			sum += value.GetNumber();
	double extra = 0;
	if (ioBlock.count > 0)
		LanguageValueToReal(*ioBlock.params[0], &extra, false);
	ioBlock.result->fKind = lkReal;
	CellSet<double>(ioBlock.result, 2, sum + extra);
}

// The finder is a plain function that gets only a name, so the function it hands out has to be
// reachable from file scope. It is set only while the member function test runs.
VQzMemberFunction* sSum = nullptr;

VQzMemberFunction* FindTestMember(const VString& inName)
{
	return inName.EqualToString(VString("sum"), true) ? sSum : nullptr;
}

VCollectionMemberDouble sTestMembers{ &FindTestMember };

} // namespace

TEST_F(ObjectNotation, MemberFunctionsAreCalledWithTheirReceiver)
{
	// The function exists before the finder is installed, so a lookup for "sum" cannot meet a null
	// sSum.
	sSum = new VQzMemberFunction(&SumBody, VString("sum"), VString("R <== sum : 0 : R'"));
	CollectionMemberFinderSlot().Install(&sTestMembers);
	auto* method = new VJSONObject(new VQzMemberFunction(&SumBody, VString("plus"), VString("R <== plus : 0 : R'")));
	// The new object holds the implementation from here on, so the reference that came from new is
	// dropped; the same is done with the object itself once it is stored as a property.
	method->GetImplementation()->Release();
	fObject->SetProperty("plus", VJSONValue(method));
	method->Release();

	struct Case {
		const char* fExpression;
		int16_t fError;
		double fReal;
	};
	// The receiver's 10 + 20 + 30 gives 60; with the argument 4 and the 1 added outside the call
	// it is 65.
	const Case cases[] = {
		{ "list.sum()", 0, 60 },
		{ "list.sum(4) + 1", 0, 65 },
		{ "person.plus(2)", 0, 2 },
		{ "list.sum(\"x\")", kErrorInvalidArgument, 0 },
		{ "list.other()", kErrorNotFunction, 0 },
	};
	for (const Case& c : cases) {
		StLanguageValue value;
		EXPECT_EQ(fHarness.Evaluate(c.fExpression, *value), c.fError) << c.fExpression;
		if (c.fError == 0) {
			EXPECT_DOUBLE_EQ(CellReal(*value), c.fReal) << c.fExpression;
		}
	}
	StLanguageValue function;
	EXPECT_EQ(fHarness.Evaluate("person.plus", *function), 0) << "without parentheses, the function object";
	EXPECT_EQ(function->fKind, lkObject);
	StLanguageValue nothing;
	// With a finder installed, naming a collection function without calling it gives an undefined
	// value and no error. Without one, as in ReadingMembersAndElements, the same expression gives
	// kErrorNoCollectionFunction.
	EXPECT_EQ(fHarness.Evaluate("list.sum", *nothing), 0);
	EXPECT_EQ(nothing->fKind, lkUndefined);

	EXPECT_EQ(fHarness.Execute("list.sum(1)"), 0) << "a call as a line";
	EXPECT_EQ(fHarness.Execute("person.plus(1)"), 0);
	EXPECT_EQ(fHarness.Execute("person.name(1)"), kErrorNotMemberFunction);
	EXPECT_EQ(fHarness.Execute("list.sum(1) := 2"), kErrorPathWithoutTarget);

	// The finder goes first, so that nothing can look up sSum after its release. The checks above
	// are all EXPECT, which lets a failed test still get here; an ASSERT would return early and
	// leave the finder installed for later tests.
	CollectionMemberFinderSlot().Install(nullptr);
	sSum->Release();
	sSum = nullptr;
}
