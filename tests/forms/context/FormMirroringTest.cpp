// A form shown in a window laid out right to left: each object takes the mirrored place of its
// own in the window (drawn as it is, its text readable), clicks find it there, and its text
// aligned left shows aligned right and the other way round. A left-to-right window, and a
// subform's context inside the form, keep the places as they are.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormComposition.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

const char* const kMirroredForm = R"({"pages": [{"objects": {
	"box": {"type": "rectangle", "fill": "#FF0000", "left": 10, "top": 10, "width": 100, "height": 40},
	"left": {"type": "text", "text": "Left", "textAlign": "left", "left": 10, "top": 80, "width": 200, "height": 20},
	"right": {"type": "text", "text": "Right", "textAlign": "right", "left": 10, "top": 110, "width": 200, "height": 20},
	"centre": {"type": "text", "text": "Centre", "textAlign": "center", "left": 10, "top": 140, "width": 200, "height": 20}}}]})";

constexpr int16_t kWidth = 400;

class FormMirroringTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kMirroredForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fWindow = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, kWidth, 200), VRect::FromSize(0, 0, kWidth, 200), 0);
		fEntry.SetWindow(fWindow);
	}
	void TearDown() override
	{
		fEntry.SetWindow(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject* Object(const char* inName) { return fContext.FindReferencedFormObject(VString(inName)); }
	void SetMirrored(bool inMirrored)
	{
		const uint32_t style = fWindow->GetStyle();
		fWindow->SetStyle(inMirrored ? style | kWindowLayoutRTLStyle : style & ~uint32_t(kWindowLayoutRTLStyle));
	}
	// The form drawn into the window's back buffer; whether the pixel is the box's red.
	bool IsRedAt(double inX, double inY)
	{
		{
			std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
			fEntry.Draw(context.get(), VRegion(VRect::FromSize(0, 0, kWidth, 200)));
		}
		return fWindow->GetBackBuffer().GetPixel(sLONG(inX), sLONG(inY)) == VColor::FromRGB(0xFF0000);
	}
	// Where the text of a static text starts, drawn alone.
	double TextLeft(const char* inName)
	{
		VRecordingGraphicContext recording;
		Object(inName)->Draw(recording, 1);
		for (const VDrawCall& call : recording.GetCalls())
			if (call.fOperation == "DrawText")
				return call.fArguments.at(0);
		ADD_FAILURE() << inName << " drew no text";
		return -1;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	VWindow* fWindow = nullptr;
};

} // namespace

TEST_F(FormMirroringTest, ObjectsTakeTheMirroredPlacesOfTheirsAndClicksFindThemThere)
{
	const MacRect box = Object("box")->GetRect();
	EXPECT_FALSE(fContext.IsMirroredInWindow());
	EXPECT_EQ(Object("box")->GetWindowQDRect().fLeft, 10);
	EXPECT_TRUE(IsRedAt(50, 30));
	EXPECT_FALSE(IsRedAt(kWidth - 50, 30));

	SetMirrored(true);
	EXPECT_EQ(fContext.GetMirrorWidth(), int32_t(kWidth));
	const MacRect placed = Object("box")->GetWindowQDRect();
	EXPECT_EQ(placed.fLeft, kWidth - 110);
	EXPECT_EQ(placed.fRight, kWidth - 10);
	EXPECT_EQ(placed.fTop, box.fTop) << "the vertical place stays";
	EXPECT_TRUE(IsRedAt(kWidth - 50, 30));
	EXPECT_FALSE(IsRedAt(50, 30));
	// A click at the box's mirrored place (its first and last pixels too) is in the box.
	for (int16_t x : { int16_t(kWidth - 110), int16_t(kWidth - 50), int16_t(kWidth - 11) }) {
		int16_t formX = x, formY = 30;
		fContext.ConvertPointFromWindow(formX, formY);
		EXPECT_TRUE(Object("box")->ContainsPoint(formX, formY)) << x << " -> " << formX;
	}
	int16_t outsideX = int16_t(kWidth - 10), outsideY = 30;
	fContext.ConvertPointFromWindow(outsideX, outsideY);
	EXPECT_FALSE(Object("box")->ContainsPoint(outsideX, outsideY));

	SetMirrored(false);
	EXPECT_TRUE(IsRedAt(50, 30)) << "back in place with the window's direction";
}

TEST_F(FormMirroringTest, TextAlignedLeftShowsAlignedRightInAMirroredWindow)
{
	struct Row {
		const char* fObject;
		sWORD fShown;
		sWORD fMirrored;
	};
	const Row rows[] = { { "left", 8, 9 }, { "right", 9, 8 }, { "centre", 11, 11 } };
	std::vector<double> starts;
	for (const Row& row : rows) {
		EXPECT_EQ(Object(row.fObject)->MakeWidgetPaintObject().fTextAlign, row.fShown) << row.fObject;
		starts.push_back(TextLeft(row.fObject));
	}
	SetMirrored(true);
	for (size_t i = 0; i < std::size(rows); ++i) {
		EXPECT_EQ(Object(rows[i].fObject)->MakeWidgetPaintObject().fTextAlign, rows[i].fMirrored) << rows[i].fObject;
		const double start = TextLeft(rows[i].fObject);
		if (rows[i].fShown == 11)
			EXPECT_EQ(start, starts[i]) << "centred stays centred";
		else
			EXPECT_NE(start, starts[i]) << rows[i].fObject << " moved to the other edge";
	}
	// The left text now ends at the right edge, the right one starts at the left.
	EXPECT_GT(TextLeft("left"), 100);
	EXPECT_LT(TextLeft("right"), 20);
}
