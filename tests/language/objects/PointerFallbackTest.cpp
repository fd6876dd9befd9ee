// What pointers answer before the language installs its contexts (the values floor alone):
// plain names only, fields and tables without names, nothing they designate reachable.

#include "PointerFixtures.h"

#include "values/PointerContexts.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VJSONWriter.h"

using namespace ulmo;

namespace {

PointerRef Variable(uint8_t inKind, const std::string& inName, uint32_t inOwner = 0, int32_t inIndex1 = -1)
{
	// Bytes returns a pointer into this string's storage, so the string has to stay alive until
	// the call returns.
	std::string name = Pascal(inName);
	return Adopt(MakeBoundVariablePointer(inKind, Bytes(name), inIndex1, -1, inOwner));
}

class PointersWithoutLanguage : public ::testing::Test {
protected:
	// While a test runs the slot holds null, so GetPointerContexts() has to answer without the
	// language's implementation.
	StServiceInstaller<IPointerContexts> fNone{ PointerContextsSlot(), nullptr };
};

TEST_F(PointersWithoutLanguage, ResolveAndWriteOnlyPlainNames)
{
	struct Case {
		const char* what;
		PointerRef pointer;
		const char* text;
		bool resolves;
	} cases[] = {
		{ "a local element", Variable(kPointerLocal, "v", 0, 2), "->$v{2}", true },
		{ "an interprocess variable", Variable(kPointerInterprocess, "shared"), "-><>shared", true },
		// A compiled context's coded name: byte 1 at most 7, five bytes or more.
		{ "a coded name", Variable(kPointerProcess, std::string("\x02") + "abcd", 7, 3), "n/a", false },
		{ "a field", Adopt(VQzPointer::MakeField(3, 2)), "->[]", false },
		{ "a table", Adopt(VQzPointer::MakeField(3, 0)), "->[]", false },
	};
	for (const Case& c : cases) {
		VString text;
		GetPointerContexts().GetText(*c.pointer, nullptr, text, true);
		EXPECT_EQ(text.ToUTF8(), c.text) << c.what;
		uint8_t kind = 0;
		VString name;
		// Index1 starts at 0, so the -1 expected after a failure can only have been written by
		// Resolve.
		int32_t index1 = 0, index2 = 0;
		uint32_t owner = 0;
		EXPECT_EQ(c.pointer->Resolve(nullptr, &kind, name, &index1, &index2, &owner), c.resolves) << c.what;
		// A failed Resolve still writes its outputs. The coded case was made with index 3 and
		// owner 7, so the -1 and 0 here show that nothing of an unreadable pointer leaks to the
		// caller.
		if (!c.resolves) {
			EXPECT_TRUE(name.IsEmpty()) << c.what;
			EXPECT_EQ(kind, kPointerProcess) << c.what;
			EXPECT_EQ(index1, -1) << c.what;
			EXPECT_EQ(owner, 0u) << c.what;
		}
	}
}

TEST_F(PointersWithoutLanguage, VariablesAreTheSameByKindAndPlainName)
{
	// Each temporary PointerRef lives to the end of the full expression, so the raw pointers from
	// Get() stay valid during the comparison. Owners 0 and 9 don't make the variables different.
	EXPECT_TRUE(ArePointersEqual(nullptr, Variable(kPointerProcess, "v").Get(), Variable(kPointerProcess, "v", 9).Get())) << "no storage to tell owners apart";
	EXPECT_FALSE(ArePointersEqual(nullptr, Variable(kPointerProcess, "v").Get(), Variable(kPointerLocal, "v").Get()));
	EXPECT_FALSE(ArePointersEqual(nullptr, Variable(kPointerProcess, "v").Get(), Variable(kPointerProcess, "w").Get()));
	EXPECT_FALSE(ArePointersEqual(nullptr, Variable(kPointerProcess, "v", 0, 1).Get(), Variable(kPointerProcess, "v", 0, 2).Get()));
	// This name can't be resolved here, so even two pointers with identical bytes don't count as
	// the same variable.
	const std::string coded = std::string("\x02") + "abcd";
	EXPECT_FALSE(ArePointersEqual(nullptr, Variable(kPointerProcess, coded).Get(), Variable(kPointerProcess, coded).Get()));
}

TEST_F(PointersWithoutLanguage, JSONHasTheirTextAndNoStoredFieldIsRead)
{
	PointerRef pointer = Variable(kPointerProcess, "vCount");
	VRefPtr<VJSONObject> object(MakeJSONObjectFromPointer(pointer.Get()), false);
	VString text;
	VJSONWriter plain;
	ASSERT_EQ(plain.StringifyValue(VJSONValue(object.Get()), text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "\"->vCount\"");
	// A well-formed payload names a table no structure has.
	const uint8_t payload[6] = { 0, 0, 1, 0, 1, 0 };
	// Starts as an error so that VE_OK proves the reader set it. The bytes are two zeros, then
	// table 1 and field 1, low byte first; the null result is an answer, not a refusal of the
	// form.
	VError err = VE_BAD_OBJECT_PAYLOAD;
	EXPECT_EQ(ReadPointerFromJSONBuffer(payload, 6, err), nullptr);
	EXPECT_EQ(err, VE_OK);
}

} // namespace
