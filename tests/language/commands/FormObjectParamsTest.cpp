// The designation that leads a form object command's parameters, read with a running index:
// the star marker and a name, or a variable or field cell.

#include "forms/objects/VFormObject.h"
#include "forms/commands/FormObjectParams.h"
#include "language/registry/CallBlockHarness.h"
#include "language/registry/CommandCallBlock.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class FormObjectParamsTest : public CallBlockTest {
protected:
	LanguageValue& Star()
	{
		MakeOperatorReferenceCell(fStar, 3);
		return fStar;
	}
	~FormObjectParamsTest() override { ClearLanguageValue(fStar); }
	LanguageValue fStar;
};

} // namespace

TEST_F(FormObjectParamsTest, TheStarAndANameOrACellAdvanceTheRunningIndex)
{
	LanguageValue& variable = VarRef("vName");
	const struct {
		const char* fCase;
		std::vector<LanguageValue*> fParameters;
		int32_t fStart;
		int32_t fNext;
		const LanguageValue* fCell;
		const char* fName;
	} kCases[] = {
		{ "star and name", { &Star(), &Text("bOK"), &Long(5) }, 0, 2, nullptr, "bOK" },
		{ "a variable", { &variable, &Long(5) }, 0, 1, &variable, "" },
		{ "after a leading parameter", { &Long(1), &Star(), &Text("b@") }, 1, 3, nullptr, "b@" },
		{ "the star without its name", { &Star() }, 0, 2, nullptr, "" },
	};
	for (const auto& item : kCases) {
		CommandCallBlock& block = Call(item.fParameters);
		int32_t index = item.fStart;
		const LanguageValue* cell = &fStar;
		VString name("stale");
		GetParamObjectOrName(block, index, cell, name);
		EXPECT_EQ(index, item.fNext) << item.fCase;
		EXPECT_EQ(cell, item.fCell) << item.fCase;
		if (!item.fCell) {
			EXPECT_EQ(name, VString(item.fName)) << item.fCase;
		}
		EXPECT_TRUE(TakeErrors().empty()) << item.fCase;
	}
}

// Without a form running for the process there is nothing to designate in; the index still
// moves past the designation.
TEST_F(FormObjectParamsTest, NoCurrentFormDesignatesNothing)
{
	CommandCallBlock& block = Call({ &Star(), &Text("@"), &Long(5) });
	EXPECT_EQ(GetCommandFormContext(block), nullptr);
	int32_t index = 0;
	VFormObject* first = reinterpret_cast<VFormObject*>(&index);
	EXPECT_EQ(FindFormObjectByParams(block, first, index), nullptr);
	EXPECT_EQ(first, nullptr);
	EXPECT_EQ(index, 2);
	index = 0;
	EXPECT_EQ(GetParamFormObject(block, index), nullptr);
	EXPECT_EQ(index, 2);
	index = 0;
	int calls = 0;
	ForEachDesignatedFormObject(block, index, [&](VFormObject&, bool, const VFormObjectRef&) { ++calls; });
	EXPECT_EQ(calls, 0);
	EXPECT_EQ(index, 2);
}
