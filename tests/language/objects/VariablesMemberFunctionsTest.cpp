/*
 * Checks native member functions as JSON objects hold them: the properties and text they show,
 * what a clone keeps, and whether the table of collection functions agrees with its lookups.
 * MakeFunctionObject wraps a new function in an object that then owns it, and Names flattens a
 * property list into one string to compare. PushBody is empty because the tests only pass it on or
 * compare its address.
 */
#include "language/objects/VQzMemberFunctions.h"

#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VRefCountable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ulmo;

namespace {

void PushBody(VJSONArray*, CommandCallBlock&)
{
}

// An object whose implementation is a new member function (the object holds its reference).
VRefPtr<VJSONObject> MakeFunctionObject(VQzMemberFunction* inFunction)
{
	// False makes the pointer take over the object's creation reference instead of adding one.
	// Releasing the function's creation reference next leaves the object as its holder, so the raw
	// function pointer is usable only while the object lives.
	VRefPtr<VJSONObject> object(new VJSONObject(inFunction), false);
	inFunction->Release();
	return object;
}

std::string Names(const VJSONObject& inObject)
{
	std::vector<VString> names;
	inObject.GetPropertyNames(names);
	std::string joined;
	for (const VString& name : names)
		joined += (joined.empty() ? "" : ",") + name.ToUTF8();
	return joined;
}

} // namespace

TEST(VariablesMemberFunction, SeenAsAJSONObject)
{
	auto* function = new VQzMemberFunction(&PushBody, VString("push"), VString("j <== push : 1 : E ; { E }"));
	EXPECT_EQ(function->GetBody(), &PushBody);
	EXPECT_EQ(function->GetCommandNumber(), 0);
	EXPECT_TRUE(function->IsAnalysed());
	EXPECT_GT(function->GetSyntaxBuffer().GetDataSize(), 0u);
	EXPECT_GT(function->GetGrammarBuffer().GetDataSize(), 0u);
	VRefPtr<VJSONObject> object = MakeFunctionObject(function);

	VString description;
	object->GetDescription(description);
	EXPECT_EQ(description, VString("<<Native Function: push >>"));
	EXPECT_EQ(object->GetProperty(VString("name")).GetString(), VString("push"));
	EXPECT_EQ(object->GetProperty(VString("prototype")).GetString(), VString("j <== push : 1 : E ; { E }"));
	EXPECT_TRUE(object->GetProperty(VString("other")).IsUndefined());
	EXPECT_EQ(Names(*object), "name,prototype");

	// Never empty, never cleared; its text is the description itself, not quoted.
	object->SetPropertyAsLong(VString("own"), 3);
	EXPECT_FALSE(object->IsEmpty());
	EXPECT_FALSE(object->Clear());
	// The added property is listed after the two built-in ones and is still there after Clear
	// answered false.
	EXPECT_EQ(Names(*object), "name,prototype,own");
	VString text;
	VJSONWriter writer;
	EXPECT_EQ(writer.StringifyObject(object.Get(), text), VE_OK);
	EXPECT_EQ(text, VString("<<Native Function: push >>"));
}

TEST(VariablesMemberFunction, CloneKeepsNumberNameAndPrototypeButNotTheRoutine)
{
	struct Case {
		const char* what;
		// Carries the creation reference, which MakeFunctionObject gives up, so an entry can be
		// wrapped once only.
		VQzMemberFunction* function;
		int32_t number;
	};
	const Case cases[] = {
		{ "routine", new VQzMemberFunction(&PushBody, VString("pop"), VString("E <== pop : 1")), 0 },
		{ "number", new VQzMemberFunction(1234, VString("shift"), VString("E <== shift : 1")), 1234 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		VRefPtr<VJSONObject> object = MakeFunctionObject(c.function);
		object->SetPropertyAsLong(VString("own"), 7);
		VJSONCloner cloner(JSON_CLONER_CALL_IMPLEMENTATIONS);
		VJSONValue clone;
		ASSERT_EQ(cloner.CloneObject(object.Get(), clone), VE_OK);
		ASSERT_TRUE(clone.IsObject());
		VJSONObject* copy = clone.GetObject();
		ASSERT_NE(copy, object.Get());
		// The cast gives null for another type of implementation, and the assertion then stops the
		// test before copied is used.
		auto* copied = dynamic_cast<VQzMemberFunction*>(copy->GetImplementation());
		ASSERT_NE(copied, nullptr);
		EXPECT_NE(copied, c.function);
		// Null in both cases: the clone of the "routine" entry has neither body nor number (0),
		// while the other keeps 1234.
		EXPECT_EQ(copied->GetBody(), nullptr);
		EXPECT_EQ(copied->GetCommandNumber(), c.number);
		EXPECT_EQ(copied->GetName(), c.function->GetName());
		EXPECT_EQ(copied->GetPrototype(), c.function->GetPrototype());
		EXPECT_TRUE(copied->IsAnalysed());
		EXPECT_EQ(copy->GetProperty(VString("own")).GetNumber(), 7);
	}
}

TEST(VariablesMemberFunction, CollectionTableIsWholeAndConsistent)
{
	const int32_t count = CountCollectionMemberFunctions();
	// A fixed count, to be changed along with the table. Valid indexes run from 0 to 37, so -1 and
	// 38 both answer null.
	EXPECT_EQ(count, 38);
	EXPECT_EQ(GetCollectionMemberFunction(-1), nullptr);
	EXPECT_EQ(GetCollectionMemberFunction(count), nullptr);
	std::set<std::string> seen;
	for (int32_t i = 0; i < count; ++i) {
		const MemberFunctionPrototype* entry = GetCollectionMemberFunction(i);
		ASSERT_NE(entry, nullptr);
		SCOPED_TRACE(entry->fName);
		// The second member is false when the name was already in the set, so a duplicate entry
		// fails here.
		EXPECT_TRUE(seen.insert(entry->fName).second);
		EXPECT_EQ(FindCollectionMemberFunction(entry->fName), i);
		EXPECT_EQ(FindCollectionMemberFunction(VString(entry->fName)), i);
		// Each prototype names its own function and analyses.
		VString lineName;
		GetSyntaxLineName(VString(entry->fPrototype), lineName);
		EXPECT_EQ(lineName.ToUTF8(), entry->fName);
		VRefPtr<VQzMemberFunction> function(new VQzMemberFunction(&PushBody, VString(entry->fName), VString(entry->fPrototype)), false);
		EXPECT_TRUE(function->IsAnalysed());
	}
	EXPECT_EQ(FindCollectionMemberFunction("push"), 0);
	EXPECT_EQ(FindCollectionMemberFunction("fill"), count - 1);
	// A miss answers -1, since 0 is the index of "push".
	EXPECT_EQ(FindCollectionMemberFunction("OrderBy"), -1);
	EXPECT_EQ(FindCollectionMemberFunction(""), -1);
	EXPECT_EQ(FindCollectionMemberFunction(static_cast<const char*>(nullptr)), -1);
}
