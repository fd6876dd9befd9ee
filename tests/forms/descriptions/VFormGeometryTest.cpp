// Memorized form geometry: the file's object read into a geometry with its subforms, and the
// size rules, bounds and constraints read and written.

#include "forms/descriptions/VFormGeometry.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Reads short JSON texts into VFormGeometry objects and header records, and writes sizes and
// bounds back to JSON. Parse supplies the input objects; a geometry receives one through SetJSON
// and then answers for named objects, the page, subforms and bounds. The free functions carry the
// same kind of data between a form header and a plain JSON object. Missing keys are treated
// differently from one property to the next, so outputs are preset to show whether they were reset
// or left alone.
VRefPtr<VJSONObject> Parse(const char* inText)
{
	VJSONValue value;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inText, value), VE_OK);
	// The result needs its own reference, because the local value that holds the parsed tree is
	// destroyed on return.
	return VRefPtr<VJSONObject>(value.GetObject());
}

TEST(FormGeometry, ObjectsPageAndSubforms)
{
	// The text is uneven: "Odd" is a number where an object is expected, "bounds" has no height,
	// and there is no "maximized" key.
	VRefPtr<VJSONObject> file = Parse(R"({"objects":{"vName":{"bounds":{"left":1,"top":2,"width":3,"height":4},"value":"x"}},"page":2,
		"subforms":{"Lines":{"objects":{"inner":{"hidden":true}},"page":1},"Odd":7},"bounds":{"left":10,"top":20,"width":500}})");
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	geometry->SetJSON(file.Get());
	ASSERT_NE(geometry->GetObjectJSON(VString("vName")), nullptr);
	EXPECT_EQ(geometry->GetObjectJSON(VString("vname")), nullptr); // names compare exactly
	int32_t page = 0;
	EXPECT_TRUE(geometry->ReadPage(page));
	EXPECT_EQ(page, 2);
	VFormGeometry* lines = geometry->GetSubformGeometry(VString("Lines"));
	ASSERT_NE(lines, nullptr);
	EXPECT_NE(lines->GetObjectJSON(VString("inner")), nullptr);
	// A member that is no object gives a child without description.
	ASSERT_NE(geometry->GetSubformGeometry(VString("Odd")), nullptr);
	EXPECT_EQ(geometry->GetSubformGeometry(VString("Odd"))->GetJSON(), nullptr);
	// Setting null removes the child, so the next lookup finds nothing, unlike "Odd", whose child
	// exists without a description.
	geometry->SetSubformGeometry(VString("Lines"), nullptr);
	EXPECT_EQ(geometry->GetSubformGeometry(VString("Lines")), nullptr);

	GeometryRect bounds;
	bool maximized = true;
	int32_t x = 5, y = 5;
	ASSERT_TRUE(geometry->ReadBoundsAndMaximized(bounds, &maximized, &x, &y, nullptr));
	// A side missing from "bounds" reads as 0, not as an error.
	EXPECT_EQ(bounds, (GeometryRect{ 10, 20, 500, 0 }));
	EXPECT_FALSE(maximized);
	// Without "maximized" the position is reset: x goes from 5 to 0. In a maximized form a missing
	// coordinate keeps its old value instead.
	EXPECT_EQ(x, 0);

	// Without "bounds" nothing is restored.
	VRefPtr<VFormGeometry> none(new VFormGeometry, false);
	// A "bounds" that is not an object counts as missing, so the read fails and the rectangle
	// keeps its ones.
	none->SetJSON(Parse(R"({"page":3,"bounds":4})").Get());
	GeometryRect untouched{ 1, 1, 1, 1 };
	EXPECT_FALSE(none->ReadBoundsAndMaximized(untouched, &maximized, nullptr, nullptr, nullptr));
	EXPECT_EQ(untouched, (GeometryRect{ 1, 1, 1, 1 }));
}

TEST(FormGeometry, MaximizedConstraintsIntoTheBag)
{
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	// An empty "bounds" object is enough for the read to succeed and go on to the maximized state.
	geometry->SetJSON(Parse(R"({"bounds":{},"maximized":true,"maximizedX":-4,"maximizedConstraints":{"minWidth":100}})").Get());
	GeometryRect bounds;
	bool maximized = false;
	int32_t x = 0, y = 9;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	ASSERT_TRUE(geometry->ReadBoundsAndMaximized(bounds, &maximized, &x, &y, bag.Get()));
	EXPECT_TRUE(maximized);
	EXPECT_EQ(x, -4);
	EXPECT_EQ(y, 9); // missing: unchanged
	sLONG value = -1;
	EXPECT_TRUE(bag->GetLong(VString("minWidth"), value));
	EXPECT_EQ(value, 100);
	EXPECT_TRUE(bag->GetLong(VString("maxWidth"), value));
	// Missing maximums are stored as 0, while a missing minimum is not stored at all, as minHeight
	// shows below.
	EXPECT_EQ(value, 0);
	EXPECT_FALSE(bag->AttributeExists(VString("minHeight")));
	EXPECT_TRUE(bag->GetLong(VString("maxHeight"), value));
	EXPECT_EQ(value, 0);
}

TEST(FormGeometry, SizeRulesRoundTrip)
{
	MemHandle record = NewRuntimeFormRecord(1);
	// This reference points into the record, so it must not be used once the record has been
	// disposed of at the end.
	FormHeaderRecord& header = *GetFormHeader(record);
	header.fFormWidth = -5;
	header.fFormHeight = 300;
	header.fMinWidth = 100;
	header.fMaxHeight = 900;
	header.fFixedWidth = 1;
	*header.fSizeAnchor = VString("anchor");
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	WriteFormSizeProperties(*object, header);
	WriteBoundsAndMaximized(*object, GeometryRect{ 1, 2, 500, 300 }, false, 7, 8);
	// The normal state is expressed by leaving the key out, not by writing false.
	EXPECT_FALSE(object->HasProperty(VString("maximized")));
	bool resize = true;
	EXPECT_TRUE(object->GetPropertyAsBool(VString("resizeX"), resize));
	// The JSON states the opposite of the header: fFixedWidth 1 is written as "resizeX" false.
	// Starting from true proves that the key was read.
	EXPECT_FALSE(resize);

	// A second, fresh record is filled, so the values checked below must have travelled through
	// the JSON object.
	MemHandle other = NewRuntimeFormRecord(1);
	FormHeaderRecord& read = *GetFormHeader(other);
	ReadFormSizeProperties(*object, read);
	EXPECT_EQ(read.fFormWidth, -5);
	EXPECT_EQ(read.fFormHeight, 300);
	EXPECT_EQ(read.fMinWidth, 100);
	EXPECT_EQ(read.fMaxHeight, 900);
	EXPECT_EQ(read.fFixedWidth, 1);
	EXPECT_EQ(read.fFixedHeight, 0);
	EXPECT_EQ(read.fSizeAnchor->ToUTF8(), "anchor");
	// A file without "sizeObjectAnchor" clears the anchor.
	ReadFormSizeProperties(*Parse("{}"), read);
	EXPECT_TRUE(read.fSizeAnchor->IsEmpty());
	EXPECT_EQ(read.fFormWidth, -5); // missing keys leave the rest
	GeometryRect bounds;
	// The bounds share one object with the size rules and are still read back intact.
	ASSERT_TRUE(ReadGeometryBounds(*object, bounds));
	EXPECT_EQ(bounds, (GeometryRect{ 1, 2, 500, 300 }));
	DisposeFormHeaderRecord(record);
	DisposeFormHeaderRecord(other);
}

} // namespace
