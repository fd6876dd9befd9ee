// The printing form context: the marker chain of a list form and its area codes, markers
// moved by methods, the objects that follow them, the page geometry, and areas drawn on a
// page at the print origin.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/objects/VFormObject.h"
#include "forms/printing/VPrintingFormContext.h"
#include "forms/printing/VPrintingSelection.h"
#include "values/LanguageConversions.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// One form shape with the order its slots must take. In the chains below, slot 1 comes first and
// 0, the footer, last; header levels run from 13, the detail is 2 and breaks run from 3, so slot
// numbers do not rise along the page.
struct ChainCase {
	int32_t fBreaks, fHeaders;
	// The slots from the header down to the footer.
	std::vector<int32_t> fChain;
	// Area codes and the slot each gives (-1: none).
	std::vector<std::pair<int32_t, int32_t>> fCodes;
};

TEST(MarkerChain, AreaCodesAndNeighboursFollowTheFormsOrder)
{
	// Break codes count up from the footer towards the detail, against the slot order: with two
	// breaks 300 gives slot 4 and 301 slot 3, with ten 309 gives slot 3. Header codes follow the
	// slots, 201 giving 13. A code past the form's own count gives -1.
	const ChainCase cases[] = {
		{ 0, 0, { 1, 2, 0 }, { { 0, 2 }, { 100, 0 }, { 200, 1 }, { 201, -1 }, { 300, -1 }, { 150, -1 } } },
		{ 2, 2, { 1, 13, 14, 2, 3, 4, 0 }, { { 201, 13 }, { 202, 14 }, { 203, -1 }, { 300, 4 }, { 301, 3 }, { 302, -1 }, { 299, -1 } } },
		{ 1, 0, { 1, 2, 3, 0 }, { { 300, 3 }, { 301, -1 }, { 201, -1 } } },
		{ 10, 10, { 1, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0 }, { { 210, 22 }, { 300, 12 }, { 309, 3 } } },
	};
	for (const ChainCase& c : cases) {
		const std::string what = std::to_string(c.fBreaks) + " breaks, " + std::to_string(c.fHeaders) + " header levels";
		EXPECT_EQ(PreviousMarkerIndex(c.fChain.front(), c.fBreaks, c.fHeaders), -1) << what;
		EXPECT_EQ(NextMarkerIndex(c.fChain.back(), c.fBreaks, c.fHeaders), -1) << what;
		// Starts at 1 because each step checks one adjacent pair in both directions; the two ends
		// were checked above.
		for (size_t n = 1; n < c.fChain.size(); ++n) {
			EXPECT_EQ(PreviousMarkerIndex(c.fChain[n], c.fBreaks, c.fHeaders), c.fChain[n - 1]) << what << ", slot " << c.fChain[n];
			EXPECT_EQ(NextMarkerIndex(c.fChain[n - 1], c.fBreaks, c.fHeaders), c.fChain[n]) << what << ", slot " << c.fChain[n - 1];
		}
		// The slots the form does not use have no neighbours.
		for (int32_t slot = -1; slot <= kMarkerSlots; ++slot) {
			// The loop also tries -1 and kMarkerSlots, so slots out of range must give -1 just as
			// unused ones do.
			if (std::find(c.fChain.begin(), c.fChain.end(), slot) != c.fChain.end())
				continue;
			EXPECT_EQ(PreviousMarkerIndex(slot, c.fBreaks, c.fHeaders), -1) << what << ", slot " << slot;
			EXPECT_EQ(NextMarkerIndex(slot, c.fBreaks, c.fHeaders), -1) << what << ", slot " << slot;
		}
		for (const auto& [code, slot] : c.fCodes)
			EXPECT_EQ(AreaCodeToMarkerIndex(code, c.fBreaks, c.fHeaders), slot) << what << ", code " << code;
	}
}

TEST(PrintGeometry, AreasStayInsideThePrintableAreaAndPositionsInsideTheMarkers)
{
	const MacRect printable{ 36, 36, 806, 559 }; // top, left, bottom, right
	// The four numbers are left, top, width and bottom, measured from the printable area's corner:
	// top 36 + 100 = 136, bottom 36 + 120 = 156, right 36 + 200 = 236.
	const MacRect inside = SetPrintAreaRect(printable, 0, 100, 200, 120);
	EXPECT_EQ(inside, (MacRect{ 136, 36, 156, 236 }));
	// The whole width of an area reaches the right edge; below the bottom it is cut there.
	EXPECT_EQ(SetPrintAreaRect(printable, 0, 760, 30000, 800), (MacRect{ 796, 36, 806, 559 }));
	// The limit has to apply before the value is narrowed to 16 bits: 70000 cut to its low bits
	// would be 4464, which looks like a valid position.
	const std::pair<int32_t, int16_t> positions[] = { { -5, 0 }, { 0, 0 }, { 250, 250 }, { 32000, 32000 }, { 40000, 32000 }, { 70000, 32000 } };
	for (const auto& [given, kept] : positions)
		EXPECT_EQ(ClampMarkerPosition(given), kept) << given;
}

// A cell of a real, an integer or a text.
struct BreakValue {
	// Ignored when fText is set, which is why the text rows below give 0 here.
	uBYTE fKind;
	double fNumber;
	const char* fText;
	void Fill(LanguageValue& outCell) const
	{
		if (fText) {
			SetLanguageValueFromString(VString(fText), outCell);
			return;
		}
		// The number is written in the width its kind calls for: a double for lkReal, 16 bits for
		// any other kind, so fNumber must then fit an int16_t.
		InitLanguageValue(fKind, 0, outCell);
		if (fKind == lkReal)
			CellSet<double>(&outCell, kValueOffset, fNumber);
		else
			CellSet<int16_t>(&outCell, kValueOffset, int16_t(fNumber));
	}
};

TEST(PrintBreaks, SortedValuesBreakOnlyWhenTheyDiffer)
{
	// The tolerance for reals lies between 0.0000001, which counts as equal, and 0.001, which does
	// not. It also holds across number kinds, while a text never equals a number here, even "3"
	// and 3.
	const struct {
		const char* fWhat;
		BreakValue fKept, fValue;
		bool fEqual;
	} cases[] = {
		{ "reals a millionth apart", { lkReal, 1.0000001, nullptr }, { lkReal, 1.0000002, nullptr }, true },
		{ "reals a thousandth apart", { lkReal, 1.001, nullptr }, { lkReal, 1.002, nullptr }, false },
		{ "an integer and a real of its value", { lkInteger, 3, nullptr }, { lkReal, 3.0000001, nullptr }, true },
		{ "texts of another case", { 0, 0, "Lyon" }, { 0, 0, "LYON" }, true },
		{ "texts with and without accents", { 0, 0, "Orl\u00E9ans" }, { 0, 0, "Orleans" }, true },
		{ "other texts", { 0, 0, "Lyon" }, { 0, 0, "Paris" }, false },
		{ "a text and a number", { 0, 0, "3" }, { lkReal, 3, nullptr }, false },
	};
	for (const auto& c : cases) {
		StLanguageValue kept, value;
		c.fKept.Fill(kept.Get());
		c.fValue.Fill(value.Get());
		EXPECT_EQ(AreBreakValuesEqual(kept.Get(), value.Get()), c.fEqual) << c.fWhat;
		// Equality must not depend on which value was kept and which is new, so each pair is
		// compared both ways.
		EXPECT_EQ(AreBreakValuesEqual(value.Get(), kept.Get()), c.fEqual) << c.fWhat << ", the other way";
	}
}

TEST(ValueBag, ReadsAnAttributeAsItsLow16Bits)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// 70000 is 65536 + 4464, so the low 16 bits read back as 4464.
	bag->SetLong("big", 70000);
	bag->SetLong("negative", -2);
	bag->SetString("text", VString("12"));
	const struct {
		const char* fKey;
		bool fFound;
		sWORD fValue;
	} cases[] = { { "big", true, 4464 }, { "negative", true, -2 }, { "text", true, 12 }, { "missing", false, 0 } };
	for (const auto& c : cases) {
		// 77 is none of the expected results, so the missing key shows that the call sets the
		// value to 0 even when it returns false.
		sWORD value = 77;
		EXPECT_EQ(bag->ReadBagAttributeInt16(c.fKey, value), c.fFound) << c.fKey;
		EXPECT_EQ(value, c.fValue) << c.fKey;
	}
}

// A list form of two header levels and two breaks: header 0-30, levels 30-40 and 40-50,
// detail 50-70, breaks 70-80 and 80-90, footer 90-120; a band shape in each of the header
// and the detail, and objects about the detail marker that move, grow or stay.
class PrintingFormTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		// The first number of markerHeader is the header's own marker and the others are its
		// levels. Each marker is the bottom of its area, and the next area starts there.
		const std::string form = R"({"markerHeader": [30, 40, 50], "markerBody": 70, "markerBreak": [80, 90], "markerFooter": 120,
			"pages": [{"objects": {}}, {"objects": {
			"head": {"type": "rectangle", "left": 0, "top": 2, "width": 40, "height": 20, "fill": "#FF0000", "stroke": "transparent"},
			"body": {"type": "rectangle", "left": 0, "top": 52, "width": 40, "height": 16, "fill": "#0000FF", "stroke": "transparent"},
			"mover": {"type": "rectangle", "left": 50, "top": 60, "width": 10, "height": 20, "sizingY": "move"},
			"grower": {"type": "rectangle", "left": 70, "top": 60, "width": 10, "height": 20, "sizingY": "grow"},
			"stayer": {"type": "rectangle", "left": 90, "top": 60, "width": 10, "height": 20},
			"below": {"type": "rectangle", "left": 110, "top": 75, "width": 10, "height": 10}}}]})";
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(form).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		Load();
	}
	// A context of its own for the form.
	void Load()
	{
		// Marker moves change the context, so a fresh one brings back the form's own positions;
		// fInfo is reused for each load.
		fHeld = std::make_unique<VPrintingFormContext>(nullptr, nullptr, nullptr);
		fHeld->LoadForm(*fInfo, VString(), true, false, 0);
		ASSERT_TRUE(fHeld->HasForm());
	}
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// The name must be one of the form's objects, as the lookup's result is used without a check.
	MacRect RectOf(const char* inName) { return Context().FindReferencedFormObject(VString(inName))->GetRect(); }
	std::vector<int16_t> Markers()
	{
		std::vector<int16_t> markers;
		// The chain order for two breaks and two header levels, so the values read from the top of
		// the form to its bottom.
		for (int32_t slot : { 1, 13, 14, 2, 3, 4, 0 })
			markers.push_back(Context().GetMarker(slot));
		return markers;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VPrintingFormContext& Context() { return *fHeld; }

	// Declared after fInfo and fJSONForm, so it is destroyed before the form data it was loaded
	// from.
	std::unique_ptr<VPrintingFormContext> fHeld;
};

TEST_F(PrintingFormTest, TheFormsMarkersAndLevelsAreRead)
{
	EXPECT_EQ(Context().GetBreakLevelCount(), 2);
	EXPECT_EQ(Context().GetHeaderLevelCount(), 2);
	EXPECT_EQ(Markers(), (std::vector<int16_t>{ 30, 40, 50, 70, 80, 90, 120 }));
	// An area's top is the marker before it: none for the header, hence 0, level 2 at 50 for the
	// detail, and the last break at 90 for the footer.
	EXPECT_EQ(Context().GetAreaTop(kHeaderMarker), 0);
	EXPECT_EQ(Context().GetAreaTop(kDetailMarker), 50);
	EXPECT_EQ(Context().GetAreaTop(kFooterMarker), 90);
}

struct MoveCase {
	const char* fWhat;
	int32_t fCode, fPosition;
	bool fWithFollowing;
	std::vector<int16_t> fMarkers; // header, levels 1 and 2, detail, breaks 1 and 2, footer
};

TEST_F(PrintingFormTest, MarkersMovedByMethodsStayInTheirPlace)
{
	// A marker moved alone stays between its neighbours, so the detail asked to 200 stops at 80.
	// With the following markers only the upper neighbour limits it, and the rest shift by the
	// distance really moved: level 1 asked to 0 stops at 30, 10 less than before, so 50 becomes 40
	// and 120 becomes 110.
	const MoveCase cases[] = {
		{ "the detail beyond the next marker", 0, 200, false, { 30, 40, 50, 80, 80, 90, 120 } },
		{ "the detail above its area's top", 0, 10, false, { 30, 40, 50, 50, 80, 90, 120 } },
		{ "the footer has no next marker", 100, 40000, false, { 30, 40, 50, 70, 80, 90, 32000 } },
		{ "a negative footer stops at its area's top", 100, -70000, false, { 30, 40, 50, 70, 80, 90, 90 } },
		{ "the detail and the markers below it", 0, 75, true, { 30, 40, 50, 75, 85, 95, 125 } },
		{ "a header level and the markers below it, raised to its area's top", 201, 0, true, { 30, 30, 40, 60, 70, 80, 110 } },
		{ "the last break, code 300", 300, 100, false, { 30, 40, 50, 70, 80, 100, 120 } },
		{ "the markers below cut at the limit", 100, 33000, true, { 30, 40, 50, 70, 80, 90, 32000 } },
	};
	for (const MoveCase& c : cases) {
		Load();
		const int32_t slot = AreaCodeToMarkerIndex(c.fCode, 2, 2);
		ASSERT_TRUE(Context().MoveMarker(slot, c.fPosition, c.fWithFollowing)) << c.fWhat;
		EXPECT_EQ(Markers(), c.fMarkers) << c.fWhat;
	}
	// AreaCodeToMarkerIndex gives -1 for a code without an area, so such a result passed straight
	// on is refused.
	EXPECT_FALSE(Context().MoveMarker(-1, 10, false));
	EXPECT_FALSE(Context().MoveMarker(kMarkerSlots, 10, true));
}

TEST_F(PrintingFormTest, ObjectsBelowAMovedMarkerFollowItBySizing)
{
	// The marker at 70 cuts through the three objects at 60-80, so sizing decides: both edges
	// move, the bottom alone moves, or neither does. "below" starts at 75, under the marker, and
	// shifts by 10 without any sizing.
	ASSERT_TRUE(Context().MoveMarker(kDetailMarker, 80, true)); // 70 to 80
	EXPECT_EQ(RectOf("mover"), (MacRect{ 70, 50, 90, 60 }));
	EXPECT_EQ(RectOf("grower"), (MacRect{ 60, 70, 90, 80 }));
	EXPECT_EQ(RectOf("stayer"), (MacRect{ 60, 90, 80, 100 }));
	EXPECT_EQ(RectOf("below"), (MacRect{ 85, 110, 95, 120 }));
	EXPECT_EQ(RectOf("head"), (MacRect{ 2, 0, 22, 40 }));
	// A shrinking move never turns a growing object inside out.
	ASSERT_TRUE(Context().MoveMarker(kDetailMarker, 50, true)); // 80 to 50
	// The bottom goes from 90 to 60, exactly the top, which leaves a height of zero.
	EXPECT_EQ(RectOf("grower").fBottom, RectOf("grower").fTop);
	EXPECT_EQ(RectOf("below"), (MacRect{ 55, 110, 65, 120 }));
	// Objects made again from the form take the moves made.
	Context().ReloadForm();
	// The net move is 70 to 50, so the form's own tops shift by -20: 75 to 55 here and 60 to 40
	// for the mover.
	EXPECT_EQ(RectOf("below"), (MacRect{ 55, 110, 65, 120 }));
	EXPECT_EQ(RectOf("mover"), (MacRect{ 40, 50, 60, 60 }));
}

TEST_F(PrintingFormTest, AnAreaPrintsAtTheOriginClippedToItsBand)
{
	VRefPtr<VImage> page = VImage::Create(100, 200);
	page->Fill(kWhiteColor);
	VImageGraphicContext context(*page);
	Context().SetDrawingContext(&context);
	// The detail (50 to 70) at page y 100, 10 from the left.
	Context().SetPrintOrigin(10, 50);
	// The origin is added to form coordinates: the detail's 50-70 lands on page rows 100-120, and
	// pixel (20, 110) is form point (10, 60), inside "body".
	Context().PrintRect(MacRect{ 100, 10, 120, 110 }, nullptr);
	EXPECT_EQ(page->GetPixel(20, 110), VColor::FromRGB(0x0000FF)) << "the detail's shape at its place";
	// With this origin "head" would cover page rows 52-72, so only the clip to the band keeps row
	// 60 white.
	EXPECT_EQ(page->GetPixel(20, 60), kWhiteColor) << "the header's shape lies outside the band";
	EXPECT_EQ(page->GetPixel(5, 110), kWhiteColor) << "left of the origin";
	// An empty band, or one outside the page clip, draws nothing.
	Context().SetPrintOrigin(10, 0);
	Context().PrintRect(MacRect{ 5, 10, 5, 110 }, nullptr);
	Context().SetPageClipRegion(VRegion(VRect{ 0, 150, 100, 200 }));
	Context().PrintRect(MacRect{ 0, 10, 30, 110 }, nullptr);
	EXPECT_EQ(page->GetPixel(20, 10), kWhiteColor);
	// An empty region lifts the page clip rather than hiding everything, as the next print shows.
	Context().SetPageClipRegion(VRegion());
	Context().PrintRect(MacRect{ 0, 10, 30, 110 }, nullptr);
	EXPECT_EQ(page->GetPixel(20, 10), VColor::FromRGB(0xFF0000)) << "the header at the top of the page";
	// The context was handed over by address and is local to this test, so the form lets go of it
	// before it is destroyed.
	Context().ReleaseDrawingContext();
}

} // namespace
