#include "ValueFormSamples.h"

#include "values/LanguageArray.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace ulmo;

// The caller owns the returned reference and must release it or hand it to a cell.
VJSONObject* NewSampleObject()
{
	auto* object = new VJSONObject;
	object->SetProperty(VString("name"), VJSONValue(VString("Ada")));
	object->SetProperty(VString("n"), VJSONValue(Real(42)));
	auto* inner = new VJSONArray;
	inner->Push(VJSONValue(true));
	inner->Push(VJSONValue(JSON_null));
	object->SetProperty(VString("list"), VJSONValue(inner));
	// The property keeps a reference of its own, so the one from new is given back. Without this
	// the inner array would never be freed.
	inner->Release();
	return object;
}

VJSONArray* NewSampleCollection()
{
	auto* array = new VJSONArray;
	array->Push(VJSONValue(Real(1.25)));
	array->Push(VJSONValue(VString("two")));
	VJSONObject* object = NewSampleObject();
	array->Push(VJSONValue(object));
	// The array holds the object now, and the reference from NewSampleObject is dropped for the
	// same reason as in that function.
	object->Release();
	return array;
}

namespace {

void Sample(uBYTE inKind, LanguageValue& outCell)
{
	MakeSampleValue(inKind, 1, outCell);
}

} // namespace

const std::vector<ValueFormSample>& ValueFormSamples()
{
	// The list stores functions and not finished cells, so each fMake call builds a fresh value
	// that the caller owns. The list itself is built once, on the first call. Names need care when
	// changed, since MakeKindSample finds its entries by them.
	static const std::vector<ValueFormSample> samples = {
		{ "real", [](LanguageValue& c) { MakeRealCell(c, -1234.5625); } },
		{ "text", [](LanguageValue& c) { Sample(lkTextHandle, c); } },
		{ "empty_text", [](LanguageValue& c) { MakeTextHandleCell(c, ""); } },
		{ "picture", [](LanguageValue& c) { Sample(lkPicture, c); } },
		{ "date", [](LanguageValue& c) { Sample(lkDate, c); } },
		{ "undefined", [](LanguageValue& c) { Sample(lkUndefined, c); } },
		{ "null", [](LanguageValue& c) { Sample(lkNull, c); } },
		{ "boolean", [](LanguageValue& c) { Sample(lkBoolean, c); } },
		{ "integer", [](LanguageValue& c) { Sample(lkInteger, c); } },
		{ "long", [](LanguageValue& c) { MakeLongCell(c, -100001); } },
		{ "time", [](LanguageValue& c) { Sample(lkTime, c); } },
		{ "two_dim", [](LanguageValue& c) { Sample(lkTwoDimArray, c); } },
		{ "real_array", [](LanguageValue& c) { Sample(lkRealArray, c); } },
		{ "integer_array", [](LanguageValue& c) { Sample(lkIntegerArray, c); } },
		{ "long_array", [](LanguageValue& c) { Sample(lkLongArray, c); } },
		{ "date_array", [](LanguageValue& c) { Sample(lkDateArray, c); } },
		{ "text_array", [](LanguageValue& c) { Sample(lkTextArray, c); } },
		{ "picture_array", [](LanguageValue& c) { Sample(lkPictureArray, c); } },
		{ "fixed_text_array", [](LanguageValue& c) { Sample(lkFixedTextArray, c); } },
		{ "boolean_array", [](LanguageValue& c) { Sample(lkBooleanArray, c); } },
		{ "pointer_record", [](LanguageValue& c) { Sample(lkPointerRecord, c); } },
		{ "fixed_text", [](LanguageValue& c) { Sample(lkFixedPascalText, c); } },
		{ "int64", [](LanguageValue& c) { Sample(lkInt64, c); } },
		{ "blob", [](LanguageValue& c) { Sample(lkBlob, c); } },
		{ "blob_array", [](LanguageValue& c) { Sample(lkBlobArray, c); } },
		{ "time_array", [](LanguageValue& c) { Sample(lkTimeArray, c); } },
		{ "unicode_text", [](LanguageValue& c) { Sample(lkUnicodeText, c); } },
		{ "unicode_array", [](LanguageValue& c) { Sample(lkUnicodeTextArray, c); } },
		{ "object", [](LanguageValue& c) {
			 // The whole cell is wiped first because SetCellReference follows with just the kind
			 // set; whatever the cell held before is not released.
			 std::memset(&c, 0, sizeof(c));
			 c.fKind = lkObject;
			 SetCellReference(c, NewSampleObject());
		 } },
		{ "null_object", [](LanguageValue& c) {
			 std::memset(&c, 0, sizeof(c));
			 c.fKind = lkObject;
		 } },
		{ "object_array", [](LanguageValue& c) {
			 MakeLanguageArrayValue(c, lkObjectArray, 0, 2);
			 // The new object's reference is written straight into the element and belongs to the
			 // array from then on, so there is no Release here. Just element 1 of the two is given
			 // an object.
			 CellSet<IRefCountable*>(GetArrayElementAddress(c, 1), 0, NewSampleObject());
		 } },
		{ "variable_pointer", [](LanguageValue& c) {
			 std::memset(&c, 0, sizeof(c));
			 c.fKind = lkPointer;
			 SetCellReference(c, VQzPointer::MakeVariable(0, VString("vTotal"), 3, -1));
		 } },
		{ "field_pointer", [](LanguageValue& c) {
			 std::memset(&c, 0, sizeof(c));
			 c.fKind = lkPointer;
			 SetCellReference(c, VQzPointer::MakeField(2, 5));
		 } },
		{ "collection", [](LanguageValue& c) {
			 std::memset(&c, 0, sizeof(c));
			 c.fKind = lkCollection;
			 SetCellReference(c, NewSampleCollection());
		 } },
	};
	return samples;
}

namespace {

// A missing reference yields "none", which is not valid JSON and so cannot be mistaken for the
// text of an object or array. The casts require real JSON objects; the TestObject of the general
// fixtures must not come here.
std::string JSONText(IRefCountable* inReference, bool inCollection)
{
	if (!inReference)
		return "none";
	VJSONValue value;
	if (inCollection)
		value.SetArray(static_cast<VJSONArray*>(inReference));
	else
		value.SetObject(static_cast<VJSONObject*>(inReference));
	VString text;
	return value.Stringify(text) == VE_OK ? text.ToUTF8() : std::string("<not stringified>");
}

} // namespace

// A value read back from its stored form holds new object instances, which SameContent would call
// different. Objects, collections and object arrays are therefore compared by their JSON text, and
// the remaining kinds go on to SameContent.
bool SameValue(const LanguageValue& inA, const LanguageValue& inB)
{
	if (inA.fKind != inB.fKind)
		return false;
	switch (inA.fKind) {
		case lkObject: return JSONText(GetCellReference(inA), false) == JSONText(GetCellReference(inB), false);
		case lkCollection: return JSONText(GetCellReference(inA), true) == JSONText(GetCellReference(inB), true);
		case lkObjectArray: {
			if (GetArrayCount(inA) != GetArrayCount(inB))
				return false;
			// Element 0 is included, so the loop runs once more than the count.
			for (int32_t i = 0; i <= GetArrayCount(inA); ++i)
				if (JSONText(CellGet<IRefCountable*>(GetArrayElementAddress(inA, i), 0), false) != JSONText(CellGet<IRefCountable*>(GetArrayElementAddress(inB, i), 0), false))
					return false;
			return true;
		}
		default:
			break;
	}
	// SameContent does not look at the current element, so two arrays with equal elements but
	// different selections are told apart here.
	if (IsArrayKind(inA.fKind) && GetArrayCurrent(inA) != GetArrayCurrent(inB))
		return false;
	return SameContent(inA, inB);
}

std::string FixturePath(const std::string& inName)
{
	return std::string(QZ_FIXTURES_DIR) + "/values/" + inName;
}

// Binary mode keeps line endings and other bytes as they are on disk. A file that cannot be opened
// gives an empty string and no error.
std::string ReadFileBytes(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::ostringstream out;
	out << in.rdbuf();
	return out.str();
}

void MakeKindSample(uBYTE inKind, LanguageValue& outCell)
{
	// These three kinds need real JSON values, since MakeSampleValue would put TestObject
	// instances into them. Other kinds use variant 2, where the named samples use variant 1.
	const char* named = inKind == lkObject ? "object"
		: inKind == lkCollection           ? "collection"
		: inKind == lkObjectArray          ? "object_array"
										   : nullptr;
	if (!named) {
		MakeSampleValue(inKind, 2, outCell);
		return;
	}
	for (const ValueFormSample& sample : ValueFormSamples())
		if (sample.fName == named)
			sample.fMake(outCell);
}

// Makes an empty cell of a kind, with the same widths as the samples: 9 for array elements and 20
// for a single fixed text. An array returns the status of its creation; other kinds cannot fail
// and return kLvOK.
int32_t MakeTypedCell(uBYTE inKind, LanguageValue& outCell)
{
	std::memset(&outCell, 0, sizeof(outCell));
	if (IsArrayKind(inKind))
		return MakeLanguageArrayValue(outCell, inKind, 9, 0);
	outCell.fKind = inKind;
	if (inKind == lkFixedPascalText)
		CellSet<int16_t>(&outCell, kFixedWidthOffset, 20);
	return kLvOK;
}
