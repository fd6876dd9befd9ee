// Pointers inside JSON values: written as text or as what they designate, cloned, and
// pointers made from a variable's text.

#include "PointerFixtures.h"

#include "language/parser/CodeTestSupport.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONWriter.h"

using namespace ulmo;

namespace {

// The false argument makes the VRefPtr take over the reference the maker returns instead of adding
// one, as it does for the new VJSONObject further down.
VRefPtr<VJSONObject> ObjectOf(VQzPointer* inPointer)
{
	return VRefPtr<VJSONObject>(MakeJSONObjectFromPointer(inPointer), false);
}

// Adopt takes over the reference from the maker. The second index is always -1 here, and -1 in
// inIndex1 means the variable itself: vCount made with the default reads "->vCount", while list
// made with 2 reads "->list{2}".
PointerRef Made(PointerContext* inContext, uint8_t inKind, const char* inName, int32_t inIndex1 = -1)
{
	return Adopt(MakePointerFromDescription(inKind, VString(inName), inIndex1, -1, inContext));
}

TEST_F(PointerContextTest, WrittenAsTextOrAsWhatTheyDesignate)
{
	fA->SetLong(kPointerProcess, "vCount", 42);
	// Element indexes in pointers start at 1, so index 2 on { 5, 6 } designates 6.
	fA->SetLongArray(kPointerProcess, "list", { 5, 6 });
	struct Case {
		const char* what;
		PointerRef pointer;
		const char* plain; // any JSON writer
		const char* own; // the language's writer on process A
	} cases[] = {
		{ "a variable", Made(fA, kPointerProcess, "vCount"), "\"->vCount\"", "42" },
		{ "an element", Made(fA, kPointerProcess, "list", 2), "\"->list{2}\"", "6" },
		{ "a variable that doesn't exist", Made(fA, kPointerLocal, "none"), "\"->$none\"", "undefined" },
	};
	// The same object goes through both writers. The plain one has no context, so it can only
	// quote the pointer's text, and that works even when the variable doesn't exist. The other
	// looks the variable up in fA and writes its value; finding none is still a success, written
	// as undefined.
	for (const Case& c : cases) {
		VRefPtr<VJSONObject> object = ObjectOf(c.pointer.Get());
		VString text;
		VJSONWriter plain;
		ASSERT_EQ(plain.StringifyValue(VJSONValue(object.Get()), text), VE_OK) << c.what;
		EXPECT_EQ(text.ToUTF8(), c.plain) << c.what;
		VJSONWriterQz own(fA, 0);
		ASSERT_EQ(own.StringifyValue(VJSONValue(object.Get()), text), VE_OK) << c.what;
		EXPECT_EQ(text.ToUTF8(), c.own) << c.what;
	}
}

// vSelf holds a pointer to vSelf, so each step of following it gives the same pointer again.
// Writing and resolving must both end with an error instead of recursing without end.
TEST_F(PointerContextTest, AVariablePointingToItselfIsNotFollowedForever)
{
	// The refusals push their errors here, not on the task's context.
	StErrorContextInstaller errors(false);
	PointerRef self = Made(fA, kPointerProcess, "vSelf");
	LanguageValue cell{};
	cell.fKind = lkPointer;
	SetCellReference(cell, self.Get());
	const std::string name = Pascal("vSelf");
	// The cell is stored through the same kind and name that self was made with, which closes the
	// loop.
	ASSERT_EQ(fA->SetVariableValue(kPointerProcess, Bytes(name), 0, cell, 0, nullptr, nullptr), 0);
	VRefPtr<VJSONObject> object = ObjectOf(self.Get());
	VString text;
	VJSONWriterQz own(fA, 0);
	EXPECT_NE(own.StringifyValue(VJSONValue(object.Get()), text), VE_OK);
	VJSONClonerQz resolving(fA, 1);
	VJSONValue clone;
	EXPECT_NE(resolving.CloneValue(VJSONValue(object.Get()), clone), VE_OK);
}

TEST_F(PointerContextTest, ClonesShareThePointerOrResolveIt)
{
	fA->SetLong(kPointerProcess, "vCount", 42);
	PointerRef pointer = Made(fA, kPointerProcess, "vCount");
	VRefPtr<VJSONObject> object = ObjectOf(pointer.Get());
	object->SetPropertyAsLong(VString("extra"), 1);

	// Neither of these cloners follows the pointer: the base one, told to call the
	// implementations, and the language's one with 0 as its last argument. The casts give both the
	// one type that the braced list needs.
	for (VJSONCloner* cloner : { static_cast<VJSONCloner*>(new VJSONCloner(JSON_CLONER_CALL_IMPLEMENTATIONS)), static_cast<VJSONCloner*>(new VJSONClonerQz(fA, 0)) }) {
		VJSONValue clone;
		ASSERT_EQ(cloner->CloneValue(VJSONValue(object.Get()), clone), VE_OK);
		ASSERT_NE(clone.GetObject(), nullptr);
		// The clone is a new JSON object around the same VQzPointer. Properties added to the
		// object, like extra, are copied too.
		EXPECT_NE(clone.GetObject(), object.Get());
		EXPECT_EQ(GetPointerFromJSONObject(clone.GetObject()), pointer.Get());
		sLONG extra = 0;
		EXPECT_TRUE(clone.GetObject()->GetPropertyAsLong(VString("extra"), extra));
		EXPECT_EQ(extra, 1);
		delete cloner;
	}

	// With 1 the clone is the designated value itself, so the result is the number 42 and no
	// longer an object that could carry extra.
	VJSONClonerQz resolving(fA, 1);
	VJSONValue value;
	ASSERT_EQ(resolving.CloneValue(VJSONValue(object.Get()), value), VE_OK);
	ASSERT_TRUE(value.IsNumber());
	EXPECT_EQ(value.GetNumber(), 42);

	// Nothing designated: the process gets the data-source error.
	StErrorContextInstaller errors(false);
	PointerRef missing = Made(fA, kPointerProcess, "vNone");
	VRefPtr<VJSONObject> missingObject = ObjectOf(missing.Get());
	VJSONValue none;
	EXPECT_NE(resolving.CloneValue(VJSONValue(missingObject.Get()), none), VE_OK);
	EXPECT_EQ(fA->GetLanguageErrorCode(), 48);
	// Clears the 48 that the failed clone left on fA.
	SetLanguageErrorCode(fA, 0);
}

TEST_F(PointerContextTest, JSONObjectsOfDescriptors)
{
	uint8_t descriptor[kPointerRecordSize];
	// The pointer made here is released at the end of this statement, so the object made next can
	// rest only on the bytes of the descriptor.
	Made(fB, kPointerInterprocess, "board", 3)->ToDescriptor(descriptor);
	VRefPtr<VJSONObject> object(MakeJSONObjectForPointer(descriptor), false);
	VQzPointer* pointer = GetPointerFromJSONObject(object.Get());
	ASSERT_NE(pointer, nullptr);
	// The object holds the only reference, which also shows that GetPointerFromJSONObject adds
	// none: its result must not be released by the caller.
	EXPECT_EQ(pointer->GetRefCount(), 1);
	EXPECT_EQ(pointer->GetOwnerID(), fB->GetID());
	EXPECT_EQ(pointer->GetIndex1(), 3);
	EXPECT_EQ(object->getClassName(), VString("Pointer"));
	EXPECT_FALSE(object->IsEmpty());

	// A zeroed record describes no pointer, so no object is made for it.
	uint8_t empty[kPointerRecordSize] = {};
	EXPECT_EQ(MakeJSONObjectForPointer(empty), nullptr);
	VRefPtr<VJSONObject> plain(new VJSONObject, false);
	EXPECT_EQ(GetPointerFromJSONObject(plain.Get()), nullptr);
	EXPECT_EQ(GetPointerFromJSONObject(nullptr), nullptr);
}

// --- Pointers from text

class PointerTextTest : public CodeTest {
protected:
	void SetUp() override
	{
		CodeTest::SetUp();
		fContext = new PointerContext(fHarness.fHostRoot, fHarness.fBase.Get(), &fInterprocess);
	}
	void TearDown() override
	{
		// The context was built on the harness and on the address of fInterprocess, so it is
		// released while both still exist. It is counted, hence Release and not delete.
		fContext->Release();
		CodeTest::TearDown();
	}

	ContextHarness fHarness;
	PointerContext::Table fInterprocess;
	PointerContext* fContext = nullptr;
};

TEST_F(PointerTextTest, VariableTextsMakePointers)
{
	// An empty text is no error, it just gives no pointer. An expression, an index left open and a
	// quoted index are malformed references, and they give no pointer either.
	struct Case {
		const char* text;
		int16_t error;
		const char* pointerText; // null: no pointer
	} cases[] = {
		{ "vTotal", 0, "->vTotal" },
		{ "$list{3}", 0, "->$list{3}" },
		{ "<>board{2}{5}", 0, "->"
							  "<>board{2}{5}" },
		{ "", 0, nullptr },
		{ "1+2", kErrorMalformedReference, nullptr },
		{ "$list{", kErrorMalformedReference, nullptr },
		{ "$list{\"a\"}", kErrorMalformedReference, nullptr },
	};
	for (const Case& c : cases) {
		// The odd start value shows that the call writes the error even when it is 0.
		int16_t error = 12345;
		PointerRef pointer = Adopt(MakePointerFromText(fContext, VString(c.text), &error));
		EXPECT_EQ(error, c.error) << c.text;
		if (!c.pointerText) {
			EXPECT_EQ(pointer.Get(), nullptr) << c.text;
			continue;
		}
		ASSERT_TRUE(pointer) << c.text;
		VString text;
		GetPointerText(pointer.Get(), fContext, text);
		EXPECT_EQ(text.ToUTF8(), c.pointerText);
	}
	int16_t error = 0;
	PointerRef process = Adopt(MakePointerFromText(fContext, VString("vTotal"), &error));
	// A pointer to a process variable belongs to the context that was passed in.
	EXPECT_EQ(process->GetOwnerID(), fContext->GetID());
}

} // namespace
