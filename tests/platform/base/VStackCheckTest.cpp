#include "TaskTestSupport.h"
#include "ValueTestStream.h"

#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VStackCheck.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;
using ulmo::testing::VectorStream;

namespace {

// The smallest stack a fiber can be given.
constexpr VSize kSmallStack = 32 * 1024;
constexpr int kLevels = kJSONMaxDepth - 1; // within the nesting every reader accepts

std::string NestedJSON(int inLevels, bool inObjects)
{
	std::string text;
	for (int i = 0; i < inLevels; ++i)
		text += inObjects ? "{\"k\":" : "[";
	text += "1";
	for (int i = 0; i < inLevels; ++i)
		text += inObjects ? "}" : "]";
	return text;
}

VRefPtr<VValueBag> NestedBag(int inLevels)
{
	VRefPtr<VValueBag> root(new VValueBag, false);
	VValueBag* bag = root.Get();
	for (int i = 0; i < inLevels; ++i)
		bag = bag->AddNewElement("e");
	bag->SetLong("leaf", 1);
	return root;
}

// Runs the operation on a fiber (of the smallest stack by default) and answers its result.
VError RunOnSmallFiber(const std::function<VError()>& inOperation, VSize inStack = kSmallStack)
{
	VError result = VE_OK;
	auto fiber = StartTask(
		eTaskStyleFiber, [&](VTask*) { result = inOperation(); return 0; }, inStack);
	EXPECT_TRUE(fiber->WaitForDeath(kLongWait));
	return result;
}

} // namespace

// Nesting that a thread's stack holds is refused with the reader's or writer's own error on a
// fiber of 32 KB, instead of running over the stack's guard page.
TEST(VStackCheck, RecursiveReadersAndWritersFailCleanlyOnASmallFiber)
{
	std::string deepArrays = NestedJSON(kLevels, false);
	std::string deepObjects = NestedJSON(kLevels, true);
	VJSONValue deepValue;
	ASSERT_EQ(VJSONImporter::ParseUTF8(deepObjects, deepValue), VE_OK);
	VJSONBinaryWriter binary;
	ASSERT_EQ(binary.WriteValue(deepValue), VE_OK);
	VRefPtr<VValueBag> deepBag = NestedBag(kLevels);
	VectorStream bagBytes;
	ASSERT_EQ(bagBytes.OpenWriting(), VE_OK);
	ASSERT_EQ(deepBag->WriteToStream(&bagBytes), VE_OK);
	std::string deepXML;
	for (int i = 0; i < kLevels; ++i)
		deepXML += "<e>";
	for (int i = 0; i < kLevels; ++i)
		deepXML += "</e>";

	struct Case {
		const char* what;
		std::function<VError()> operation;
		VError expected;
	};
	const Case cases[] = {
		{ "JSON arrays read", [&] { VJSONValue v; return VJSONImporter::ParseUTF8(deepArrays, v); }, VE_JSON_TOO_DEEP },
		{ "JSON objects read", [&] { VJSONValue v; return VJSONImporter::ParseUTF8(deepObjects, v); }, VE_JSON_TOO_DEEP },
		{ "JSON written", [&] { VString text; return VJSONWriter().StringifyValue(deepValue, text); }, VE_JSON_TOO_DEEP },
		{ "JSON cloned", [&] { VJSONValue copy; return VJSONCloner().CloneValue(deepValue, copy); }, VE_JSON_TOO_DEEP },
		{ "JSON compared", [&] { VJSONValue copy; (void)VJSONImporter::ParseUTF8(deepObjects, copy); return deepValue.DeepEqualTo(copy, VCompareOptions()) ? VE_OK : VE_JSON_TOO_DEEP; }, VE_JSON_TOO_DEEP },
		{ "JSON binary written", [&] { return VJSONBinaryWriter().WriteValue(deepValue); }, VE_JSON_TOO_DEEP },
		{ "JSON binary read", [&] { VJSONValue v; return VJSONBinaryImporter(binary.GetData(), binary.GetSize()).Parse(v); }, VE_JSON_TOO_DEEP },
		{ "bag written", [&] { VectorStream out; (void)out.OpenWriting(); return deepBag->WriteToStream(&out); }, VE_VALUE_CANNOT_BE_SERIALIZED },
		{ "bag read", [&] { VectorStream in(bagBytes.Bytes()); (void)in.OpenReading(); VValueBag bag; return bag.ReadFromStream(&in); }, VE_STREAM_BAD_DATA },
		// Not recursive: the element stack is the reader's own.
		{ "bag XML read", [&] { VValueBag bag; return bag.LoadFromXML(VString(deepXML.c_str())); }, VE_OK },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.operation(), VE_OK) << c.what << " on the main stack";
		EXPECT_EQ(RunOnSmallFiber(c.operation), c.expected) << c.what;
	}
}

// The check leaves room for the work itself: a few levels run where the stack holds them.
TEST(VStackCheck, ShallowNestingStillRunsOnASmallFiber)
{
	EXPECT_EQ(RunOnSmallFiber([] {
		VJSONValue v;
		return VJSONImporter::ParseUTF8(NestedJSON(3, true), v);
	},
				  kSmallStack + VSize(kRecursionStackReserve)),
		VE_OK);
	EXPECT_TRUE(HasStackForRecursion());
}
