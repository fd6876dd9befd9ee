// Paint objects made from description records: kind, rectangle, texts, flags, colours, painter.

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/WidgetPaintObject.h"
#include "widgets/painters/FormObjectKind.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Builds description records in memory, turns each into a paint object with MakeWidgetPaintObject
// and compares the fields that come out. Two table-driven tests cover how the record kind and the
// object type choose the widget kind and appearance class; the third follows one filled-in record
// through geometry, text, flags, colours and painter. Each record lives in a RecordHolder, which
// creates it and disposes of it at scope end, so no test frees one by hand. Only the painter
// checks need VI_Manager, which has to exist before a record with a non-zero look is converted.
struct RecordHolder {
	explicit RecordHolder(uint8_t inKind)
		: fHandle(NewObjectDescriptionRecord(inKind))
	{}
	~RecordHolder() { DisposeDescriptionRecord(fHandle); }
	// Dereferences without a check, so the handle has to be non-null; the table tests assert that
	// first. The reference is good only while the holder lives.
	ObjectDescriptionRecord& Get() const { return *GetObjectRecord(fHandle); }
	// Owned: the destructor disposes of it, so a holder stays a single local and is not copied.
	MemHandle fHandle;
};

TEST(WidgetPaintObjectTest, VariablesTakeTheirTypeStaticsTheirKind)
{
	// For a variable the expected widget kind is the type (25 gives 25); for the other kinds it is
	// the record kind itself, with the type left at 0.
	const struct {
		uint8_t fKind, fType;
		sBYTE fWidgetKind;
		sWORD fAppearance;
	} cases[] = {
		{ kRecordKindVariable, 2, 2, kVIPushButton },
		{ kRecordKindVariable, 25, 25, kVIComboBox },
		{ kRecordKindVariable, 0, 0, kVIFieldFrame },
		{ kRecordKindShape, 0, kRecordKindShape, kVIRectangle },
		{ kRecordKindRoundRect, 0, kRecordKindRoundRect, kVIRoundRectangle },
		{ kRecordKindOval, 0, kRecordKindOval, kVIOval },
		{ kRecordKindLine, 0, kRecordKindLine, kVILine },
		{ kRecordKindGroupBox, 0, kRecordKindGroupBox, kVIGroupBox },
		{ kRecordKindStaticText, 0, kRecordKindStaticText, kVIFieldFrame },
		{ kRecordKindListBox, 0, kRecordKindListBox, kVIFieldFrame },
	};
	for (const auto& test : cases) {
		// A new record for each case, so no field set by one case reaches the next.
		RecordHolder holder(test.fKind);
		ASSERT_NE(holder.fHandle, nullptr);
		holder.Get().fObjectType = test.fType;
		const VIObj object = MakeWidgetPaintObject(holder.Get());
		// The int casts make a failure print numbers; a uint8_t would be streamed as a character.
		EXPECT_EQ(object.fWidgetKind, test.fWidgetKind) << int(test.fKind) << "/" << int(test.fType);
		EXPECT_EQ(object.fAppearance, test.fAppearance) << int(test.fKind) << "/" << int(test.fType);
	}
}

// Each variable kind's appearance class; kinds without a class of their own (and kinds the
// table does not list) are framed fields.
TEST(WidgetPaintObjectTest, VariableKindsToAppearanceClasses)
{
	using K = FormObjectKind;
	const struct {
		// An int, so it prints as a number and needs narrowing where it is stored and compared
		// below.
		int fKind;
		sWORD fAppearance;
	} cases[] = {
		{ StoredKind(K::kButton), kVIPushButton },
		{ StoredKind(K::kDefaultButton), kVIPushButton },
		{ StoredKind(K::kRadioButton), kVIRadioButton },
		{ StoredKind(K::kCheckBox), kVICheckBox },
		{ StoredKind(K::kPopUpMenu), kVIPopUpMenu },
		{ StoredKind(K::kHighlightButton), kVIHighlightButton },
		{ StoredKind(K::kRadioPicture), kVIRadioPicture },
		{ StoredKind(K::kProgressIndicator), kVIProgressIndicator },
		{ StoredKind(K::kRuler), kVIRuler },
		{ StoredKind(K::kThermometer), kVIDial },
		{ StoredKind(K::kTabControl), kVITabControl },
		{ StoredKind(K::kThreeDButton), kVIBevelButton },
		{ StoredKind(K::kThreeDCheckBox), kVIBevelButton },
		{ StoredKind(K::kThreeDRadioButton), kVIBevelButton },
		{ StoredKind(K::kDropDownList), kVIPopUpDropDown },
		{ StoredKind(K::kDropDownListOfNumbers), kVIPopUpDropDown },
		{ StoredKind(K::kButtonGrid), kVIButtonGrid },
		{ StoredKind(K::kComboBox), kVIComboBox },
		{ StoredKind(K::kDropDownListOfTexts), kVIComboBox },
		{ StoredKind(K::kPictureButton), kVIPictureButton },
		{ StoredKind(K::kSplitter), kVISplitter },
		{ StoredKind(K::kScrollBar), kVIScrollBar },
		{ StoredKind(K::kEnterableInput), kVIFieldFrame },
		{ StoredKind(K::kPicturePopUpMenu), kVIFieldFrame },
		{ StoredKind(K::kStyledDocumentArea), kVIFieldFrame },
		{ 15, kVIFieldFrame },
		{ 31, kVIFieldFrame },
		{ 200, kVIFieldFrame },
	};
	for (const auto& test : cases) {
		RecordHolder holder(kRecordKindVariable);
		ASSERT_NE(holder.fHandle, nullptr);
		holder.Get().fObjectType = uint8_t(test.fKind);
		const VIObj object = MakeWidgetPaintObject(holder.Get());
		// The expected value goes through the same narrowing as the field's type, so a kind such
		// as 200 still compares equal.
		EXPECT_EQ(object.fWidgetKind, sBYTE(test.fKind));
		EXPECT_EQ(object.fAppearance, test.fAppearance) << test.fKind;
	}
}

TEST(WidgetPaintObjectTest, RectangleTextsFlagsColoursAndPainter)
{
	RecordHolder holder(kRecordKindVariable);
	ObjectDescriptionRecord& record = holder.Get();
	record.fObjectType = 4;
	record.fRect = { 10, 20, 34, 120 }; // top, left, bottom, right
	record.fBorder = 3;
	record.fTextAngle = 90;
	record.fOptions = kObjectOptionThreeState | kObjectOptionDefaultButton;
	record.fParts->fText = VString("Remember me");
	auto drawing = std::make_unique<VLayoutObjectDrawingSpec>();
	drawing->SetFillColor(VQzColor(kColorCodePlain, VColor::FromRGB(0x336699)));
	drawing->SetLineWidth(2);
	// The move leaves the local pointer empty, so the colour and line width have to be set before
	// it.
	record.fParts->fDrawingSpec = std::move(drawing);
	record.fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>(VString("DejaVu Sans"), 12, 0, 11, 0, 0);
	VIObj object = MakeWidgetPaintObject(record);
	// The record's top 10, left 20, bottom 34, right 120 are reordered to left, top, right,
	// bottom. Width is 120 - 20 = 100 and height 34 - 10 = 24; four different numbers make a
	// swapped pair show.
	EXPECT_EQ(object.GetRect(), (VRect{ 20, 10, 120, 34 }));
	EXPECT_EQ(object.fWidth, 100);
	EXPECT_EQ(object.fHeight, 24);
	// The content rectangle equals the whole one here, even with border 3 and line width 2.
	EXPECT_EQ(object.GetContentRect(), (VRect{ 20, 10, 120, 34 }));
	EXPECT_EQ(object.fTitle, VString("Remember me"));
	EXPECT_EQ(object.fBorderStyle, 3);
	EXPECT_EQ(object.fTextAngle, 90);
	// Enabled is expected although no option asks for it; the other two flags come from the two
	// options set above.
	EXPECT_EQ(object.fFlags, kVIObjEnabled | kVIObjThreeState | kVIObjDefault);
	EXPECT_FALSE(object.fUseDefaultBack);
	EXPECT_EQ(object.fBackColor.GetColor(), VColor::FromRGB(0x336699));
	EXPECT_EQ(object.fLineWidth, 2);
	// The font spec's fourth argument, 11, is what arrives as the alignment.
	EXPECT_EQ(object.fTextAlign, 11);
	EXPECT_EQ(object.fPainter, nullptr); // look 0: the caller's painter

	// A look names the manager's painter: 7 the printer's.
	VI_Manager::Create();
	record.fPainterLook = 7;
	EXPECT_EQ(MakeWidgetPaintObject(record).fPainter, &VI_Manager::Get()->GetPrinterPainter());
	// The same record is converted again, so only the look differs between the two painter checks.
	record.fPainterLook = 3;
	EXPECT_EQ(MakeWidgetPaintObject(record).fPainter, &VI_Manager::Get()->GetScreenPainter());
	// Comes after the last painter comparison, since both expected addresses are obtained through
	// the manager.
	VI_Manager::Destroy();
}

} // namespace
