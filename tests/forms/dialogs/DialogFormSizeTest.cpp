// The extent of an object chain: an empty chain, lines by either end, page containers and
// descriptions no running object shows left out, the running objects' own edges.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/FormPageObjects.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialogFormSize.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class DialogFormSizeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Edges", nullptr, ParseObject(R"({"pages": [{"objects": {
			"bOK": {"type": "button", "text": "OK", "left": 150, "top": 10, "width": 60, "height": 20}}}]})").Get()), false);
		VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
		ASSERT_TRUE(info && fContext.LoadForm(*info, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
	}
	void TearDown() override { DisposeRecordChain(fChain); }

	// A description of the kind over the rectangle, put at the end of the chain.
	void Append(MemHandle inRecord)
	{
		MemHandle* link = &fChain;
		while (*link)
			link = &GetRecordHeader(*link)->fNext;
		*link = inRecord;
	}
	void AppendObject(uint8_t inKind, MacRect inRect)
	{
		MemHandle record = NewObjectDescriptionRecord(inKind);
		ASSERT_TRUE(record);
		NewObjectRecordFields(record).fRect = inRect;
		Append(record);
	}

	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	MemHandle fChain = nullptr;
};

} // namespace

TEST_F(DialogFormSizeTest, AnEmptyChainReachesOne)
{
	EXPECT_EQ(GetObjectsRightEdge(fContext, nullptr), 1);
	EXPECT_EQ(GetObjectsBottomEdge(fContext, nullptr), 1);
}

TEST_F(DialogFormSizeTest, LinesCountByEitherEndAndOnlyShownObjectsCount)
{
	// A line drawn leftwards and upwards: its left and top are the far ends.
	AppendObject(kRecordKindLine, MacRect{ 70, 40, 10, 20 });
	// A text no running object shows, and a page container: neither counts.
	AppendObject(kRecordKindStaticText, MacRect{ 0, 0, 900, 500 });
	Append(NewRuntimeFormRecord(0));
	EXPECT_EQ(GetObjectsRightEdge(fContext, fChain), 40);
	EXPECT_EQ(GetObjectsBottomEdge(fContext, fChain), 70);
}

TEST_F(DialogFormSizeTest, ARunningObjectCountsByItsRectangle)
{
	MemHandle page = GetPageObjects(fContext.GetFormRecord(), 1);
	ASSERT_TRUE(page && fContext.GetObjectOf(page));
	EXPECT_EQ(GetObjectsRightEdge(fContext, page), 210);
	EXPECT_EQ(GetObjectsBottomEdge(fContext, page), 30);
}

TEST_F(DialogFormSizeTest, TheDialogFormSizeTakesItsPropertiesOrWhatItShows)
{
	FormHeaderRecord* form = GetFormHeader(fContext.GetFormRecord());
	ASSERT_TRUE(form);
	struct Case {
		int16_t fWidthProperty, fHeightProperty, fWidth, fHeight;
	};
	// Sizes of 0 or less (none given, or a margin) are the shown objects' edges.
	for (const Case& c : { Case{ -1, -1, 210, 30 }, Case{ 300, 0, 300, 30 }, Case{ -20, 120, 210, 120 }, Case{ 400, 250, 400, 250 } }) {
		form->fFormWidth = c.fWidthProperty;
		form->fFormHeight = c.fHeightProperty;
		int16_t width = 0, height = 0;
		ASSERT_TRUE(GetDialogFormSize(fContext, width, height));
		EXPECT_EQ(width, c.fWidth) << c.fWidthProperty;
		EXPECT_EQ(height, c.fHeight) << c.fHeightProperty;
	}
	VFormContext empty{ nullptr, nullptr, nullptr, false };
	int16_t width = 0, height = 0;
	EXPECT_FALSE(GetDialogFormSize(empty, width, height));
}
