/*
 * Holds one list box cell as either an owned toolkit value (fValue) or a retained JSON object
 * (fObject), with at most one of the two set. The getters, setters, comparisons and conversions
 * test which form is present and then go to the toolkit value or to the object's "value" property.
 * For a JSON cell, the "valueType" text is looked up in a table that gives both a grid type and a
 * toolkit kind, and these select how the value is read, compared, bounded and displayed. The
 * range, entry filter and lists also come from the object, and ConfigureDisplayer hands the filter
 * and lists to a displayer.
 */
#include "forms/listbox/cells/VGridCellValue.h"

#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/localization/XliffDefaults.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

// A row with VK_EMPTY has a grid type but no toolkit kind. Code that switches on GetValueType
// still handles such cells, while code that switches on GetKind treats them as having no value
// kind.
struct ValueTypeName {
	const char* fName;
	GridValueType fType;
	ValueKind fKind;
};

// "valueType" texts with their grid type and toolkit kind.
constexpr ValueTypeName kValueTypeNames[] = {
	{ "text", kGridText, VK_STRING },
	{ "boolean", kGridBoolean, VK_BOOLEAN },
	{ "integer", kGridLongInteger, VK_LONG },
	{ "real", kGridReal, VK_REAL },
	{ "date", kGridDate, VK_TIME },
	{ "time", kGridTime, VK_DURATION },
	{ "color", kGridColor, VK_EMPTY },
	{ "event", kGridEvent, VK_EMPTY },
	{ "linedash", kGridLineDash, VK_EMPTY },
};

// The returned pointer refers to the static table, so callers neither free it nor need the object
// to outlive it. A missing, non-text or unlisted "valueType" gives null, which GetKind and
// GetValueType turn into VK_EMPTY and kGridNoType.
const ValueTypeName* FindValueTypeName(const VJSONObject& inObject)
{
	const VJSONValue type = inObject.GetProperty(VString("valueType"));
	if (!type.IsString())
		return nullptr;
	for (const ValueTypeName& entry : kValueTypeNames)
		if (type.EqualsString(VString(entry.fName)))
			return &entry;
	return nullptr;
}

const char* ValueTypeNameOfKind(ValueKind inKind)
{
	// Without the VK_EMPTY test, an empty value would match the first row of that kind and be
	// named "color". Kinds without a row, such as VK_LONG8, give null.
	for (const ValueTypeName& entry : kValueTypeNames)
		if (entry.fKind == inKind && inKind != VK_EMPTY)
			return entry.fName;
	return nullptr;
}

// The toolkit value's content as JSON: a date's ISO text, a duration's milliseconds.
VJSONValue JSONOfValue(const VValueSingle& inValue)
{
	// Null is tested before the kind, so a null date or text becomes JSON null and not a converted
	// default.
	if (inValue.IsNull())
		return VJSONValue(JSON_null);
	switch (inValue.GetValueKind()) {
		case VK_BOOLEAN:
			return VJSONValue(inValue.GetBoolean());
		case VK_TIME: {
			VJSONValue date;
			date.SetTime(static_cast<const VTime&>(inValue));
			return date;
		}
		case VK_STRING: {
			VString text;
			inValue.GetString(text);
			return VJSONValue(text);
		}
		// Both callers first check that the kind has a name in the table, so what arrives here is
		// a long, a real or a duration.
		default:
			return VJSONValue(inValue.GetReal());
	}
}

// Compares with < alone and does not subtract, so operands far apart cannot overflow. A NaN is
// neither smaller nor bigger and therefore yields 0.
template <class T>
int32_t Order(T inA, T inB)
{
	return inA < inB ? -1 : (inB < inA ? 1 : 0);
}

// A result other than smaller, bigger or equal becomes kGridCellsUnordered, so callers must not
// take every negative answer for "smaller".
int32_t OrderOf(CompareResult inResult)
{
	return inResult == CR_SMALLER ? -1 : (inResult == CR_BIGGER ? 1 : (inResult == CR_EQUAL ? 0 : kGridCellsUnordered));
}

void ReplaceFirst(VString& ioText, const char* inPlaceholder, const VString& inValue)
{
	ioText.Exchange(VString(inPlaceholder), inValue, 1, 1);
}

} // namespace

GridValueType GridValueTypeOfToolkitKind(ValueKind inKind)
{
	switch (inKind) {
		case VK_STRING: return kGridText;
		case VK_BOOLEAN: return kGridBoolean;
		case VK_WORD: return kGridInteger;
		case VK_LONG: return kGridLongInteger;
		case VK_LONG8: return kGridLong8;
		case VK_REAL: return kGridReal;
		case VK_TIME: return kGridDate;
		case VK_DURATION: return kGridTime;
		case VK_IMAGE: return kGridPicture;
		case VK_BLOB: return kGridBlob;
		default: return kGridNoType;
	}
}

// An array kind gives the type of its elements: lkLongArray and lkLongInteger both answer
// kGridLongInteger, so a column and a single value are typed alike.
GridValueType GridValueTypeOfLanguageKind(int32_t inLanguageKind)
{
	switch (inLanguageKind) {
		case lkPascalText: case lkTextHandle: case lkTextArray: case lkFixedTextArray:
		case lkFixedPascalText: case lkUnicodeText: case lkUnicodeTextArray:
			return kGridText;
		case lkBoolean: case lkBooleanArray: return kGridBoolean;
		case lkInteger: case lkIntegerArray: return kGridInteger;
		case lkLongInteger: case lkLongArray: return kGridLongInteger;
		case lkInt64: case lkInt64Array: return kGridLong8;
		case lkReal: case lkRealArray: return kGridReal;
		case lkDate: case lkDateArray: return kGridDate;
		case lkTime: case lkTimeArray: return kGridTime;
		case lkLegacyPicture: case lkPicture: case lkPictureArray: return kGridPicture;
		case lkBlob: case lkBlobArray: return kGridBlob;
		case lkObject: case lkObjectArray: return kGridObject;
		default: return kGridNoType;
	}
}

// Not an exact inverse of GridValueTypeOfLanguageKind: the several text kinds fold into kGridText,
// and kGridText comes back as lkUnicodeText.
int32_t LanguageKindOfGridValueType(GridValueType inType)
{
	switch (inType) {
		case kGridText: return lkUnicodeText;
		case kGridBoolean: return lkBoolean;
		case kGridLongInteger: return lkLongInteger;
		case kGridLong8: return lkInt64;
		case kGridReal: return lkReal;
		case kGridDate: return lkDate;
		case kGridTime: return lkTime;
		case kGridPicture: return lkPicture;
		case kGridBlob: return lkBlob;
		default: return lkUndefined;
	}
}

// Small integers widen here: VK_WORD becomes lkLongInteger, whereas GridValueTypeOfToolkitKind
// keeps it apart as kGridInteger.
int32_t LanguageKindOfToolkitKind(ValueKind inKind)
{
	switch (inKind) {
		case VK_BOOLEAN: return lkBoolean;
		case VK_BYTE: case VK_WORD: case VK_LONG: case VK_TEXT: return lkLongInteger;
		case VK_LONG8: return lkInt64;
		case VK_REAL: case VK_FLOAT: return lkReal;
		case VK_TIME: return lkDate;
		case VK_DURATION: return lkTime;
		case VK_STRING: case VK_UUID: return lkUnicodeText;
		case VK_BLOB: return lkBlob;
		case VK_IMAGE: return lkPicture;
		default: return lkUndefined;
	}
}

// The cell owns its own clone, which the destructor deletes; the caller keeps inValue.
VGridCellValue::VGridCellValue(const VValueSingle& inValue)
	: fValue(inValue.CloneSingle())
{
}

VGridCellValue::VGridCellValue(VJSONObject* inObject)
	: fObject(inObject)
{
	if (fObject)
		fObject->Retain();
}

// The result shares nothing with the other cell, unlike Clone, which shares the JSON object. As an
// example, a VK_LONG holding 5 copied with kCopyAsObject becomes an object with "valueType"
// "integer" and "value" 5; with kCopyKeepForm it stays a toolkit value.
VGridCellValue::VGridCellValue(const VGridCellValue& inOther, CopyMode inMode)
{
	const bool asObject = inMode == kCopyAsObject || inOther.fObject;
	if (!asObject) {
		if (inOther.fValue)
			fValue = inOther.fValue->CloneSingle();
		return;
	}
	if (inOther.fObject) {
		VJSONCloner cloner;
		VJSONValue copy;
		// When cloning fails, both pointers stay null and the new cell is empty.
		if (cloner.CloneObject(inOther.fObject, copy) == VE_OK && copy.GetObject()) {
			fObject = copy.GetObject();
			// The local JSON value goes away at the end of this block, so the cell takes its own
			// reference for the destructor to release.
			fObject->Retain();
		}
		return;
	}
	if (!inOther.fValue)
		return;
	// No Retain here: the reference that comes with creation is the one the destructor releases.
	// If the kind has no name, the object stays without properties and the cell answers
	// kGridNoType.
	fObject = new VJSONObject();
	if (const char* name = ValueTypeNameOfKind(inOther.fValue->GetValueKind())) {
		fObject->SetProperty(VString("valueType"), VJSONValue(name));
		fObject->SetProperty(VString("value"), JSONOfValue(*inOther.fValue));
	}
}

VGridCellValue::~VGridCellValue()
{
	delete fValue;
	if (fObject)
		fObject->Release();
}

VGridCellValue* VGridCellValue::Clone() const
{
	// Both cells then hold the same object, so a setter called on one changes what the other
	// reads.
	if (fObject)
		return new VGridCellValue(fObject);
	return fValue ? new VGridCellValue(*fValue) : new VGridCellValue();
}

VJSONValue VGridCellValue::GetProperty(const char* inName) const
{
	return fObject ? fObject->GetProperty(VString(inName)) : VJSONValue();
}

bool VGridCellValue::GetBoolean() const
{
	if (fObject) {
		const VJSONValue value = GetProperty("value");
		// A nonzero number counts as true, fractions included: 0.5 is true here although GetLong
		// reads it as 0.
		return value.IsNumber() ? value.GetNumber() != 0 : value.GetBool();
	}
	return fValue && fValue->GetBoolean();
}

int32_t VGridCellValue::GetLong() const
{
	if (fObject) {
		const VJSONValue value = GetProperty("value");
		// Truncates toward zero, so 3.7 gives 3 and -3.7 gives -3. A JSON boolean reads as 1 or 0.
		return value.IsNumber() ? int32_t(std::trunc(value.GetNumber())) : (value.GetBool() ? 1 : 0);
	}
	return fValue ? fValue->GetLong() : 0;
}

int64_t VGridCellValue::GetLong8() const
{
	if (fObject) {
		const VJSONValue value = GetProperty("value");
		return value.IsNumber() ? int64_t(std::trunc(value.GetNumber())) : (value.GetBool() ? 1 : 0);
	}
	return fValue ? fValue->GetLong8() : 0;
}

double VGridCellValue::GetReal() const
{
	if (fObject) {
		const VJSONValue value = GetProperty("value");
		return value.IsNumber() ? value.GetNumber() : (value.GetBool() ? 1 : 0);
	}
	return fValue ? fValue->GetReal() : 0;
}

void VGridCellValue::GetString(VString& outText) const
{
	if (fObject)
		GetProperty("value").GetString(outText);
	else if (fValue)
		fValue->GetString(outText);
	else
		outText.Clear();
}

// Differs from GetString for JSON cells holding something other than text: a "value" of 12 leaves
// outText empty here.
void VGridCellValue::GetText(VString& outText) const
{
	if (fObject) {
		const VJSONValue value = GetProperty("value");
		if (value.IsString())
			value.GetString(outText);
		else
			outText.Clear();
	} else if (fValue) {
		fValue->GetString(outText);
	} else {
		outText.Clear();
	}
}

void VGridCellValue::GetTime(VTime& outTime) const
{
	if (fValue) {
		outTime.FromValue(*fValue);
		return;
	}
	// A JSON date may be held as a text or as a date value, so both are tried. If neither fits,
	// outTime is cleared so that the caller's earlier content does not remain.
	const VJSONValue value = GetProperty("value");
	if (value.IsString())
		outTime.FromJSONString(value.GetString());
	else if (!value.GetTime(outTime))
		outTime.Clear();
}

// The JSON number is taken as milliseconds, matching what JSONOfValue writes: 90000 is one minute
// and thirty seconds.
void VGridCellValue::GetDuration(VDuration& outDuration) const
{
	if (fValue)
		outDuration.FromValue(*fValue);
	else
		outDuration.SetMilliseconds(int64_t(GetProperty("value").GetNumber()));
}

int32_t VGridCellValue::GetUnitReference() const
{
	return int32_t(std::trunc(GetProperty("unitReference").GetNumber()));
}

bool VGridCellValue::GetLabel(VString& outLabel) const
{
	// No toolkit kind maps to kGridEvent, so passing this test implies a JSON cell. Otherwise
	// outLabel is left as it was.
	if (GetValueType() != kGridEvent)
		return false;
	GetProperty("label").GetString(outLabel);
	return true;
}

// Color, event and line dash cells answer VK_EMPTY although GetValueType names them. CompareByKind
// therefore finds them unordered and ToLanguageValue refuses them.
ValueKind VGridCellValue::GetKind() const
{
	if (fValue)
		return fValue->GetValueKind();
	if (!fObject)
		return VK_EMPTY;
	const ValueTypeName* type = FindValueTypeName(*fObject);
	return type ? type->fKind : VK_EMPTY;
}

GridValueType VGridCellValue::GetValueType() const
{
	if (fValue)
		return GridValueTypeOfToolkitKind(fValue->GetValueKind());
	if (!fObject)
		return kGridNoType;
	const ValueTypeName* type = FindValueTypeName(*fObject);
	return type ? type->fType : kGridNoType;
}

bool VGridCellValue::IsNull() const
{
	if (fObject)
		return GetProperty("value").IsNull();
	return !fValue || fValue->IsNull();
}

bool VGridCellValue::CanBeEvaluated() const { return fValue && !fValue->IsNull(); }

bool VGridCellValue::IsScalar() const
{
	const GridValueType type = GetValueType();
	// The range test depends on the numeric order of GridValueType, from kGridText (1) to
	// kGridTime (8). A type inserted between them would become scalar without any change here.
	return (type >= kGridText && type <= kGridTime) || type == kGridColor || type == kGridLineDash;
}

bool VGridCellValue::IsNumeric() const
{
	const GridValueType type = GetValueType();
	return type == kGridInteger || type == kGridLongInteger || type == kGridReal;
}

const VValueSingle* VGridCellValue::GetValueSingle() const
{
	return fValue;
}

// Handles the grid types that the "valueType" table can produce. A color is made as a long and a
// line dash as text; an event has no toolkit value and gives null.
VValueSingle* VGridCellValue::MakeVValue() const
{
	if (fValue)
		return fValue->CloneSingle();
	if (!fObject)
		return nullptr;
	switch (GetValueType()) {
		case kGridText:
		case kGridLineDash: {
			auto* text = new VString();
			GetString(*text);
			return text;
		}
		case kGridBoolean:
			return new VBoolean(GetBoolean());
		case kGridLongInteger:
		case kGridColor:
			return new VLong(GetLong());
		case kGridReal:
			return new VReal(GetReal());
		case kGridDate: {
			auto* time = new VTime();
			GetTime(*time);
			return time;
		}
		case kGridTime: {
			auto* duration = new VDuration();
			GetDuration(*duration);
			return duration;
		}
		default:
			return nullptr;
	}
}

// The return code tells an empty cell from an unsupported kind. With no value at all outCell is
// left alone, while a JSON kind without conversion sets it to lkUndefined.
int32_t VGridCellValue::ToLanguageValue(LanguageValue& outCell) const
{
	if (!fObject) {
		if (!fValue)
			return kLvConversionFailed;
		return SetLanguageValueFromVValue(*fValue, outCell);
	}
	// The JSON form read by kind into the toolkit value of that kind, then converted as one.
	std::unique_ptr<VValueSingle> value;
	switch (GetKind()) {
		case VK_BOOLEAN: value = std::make_unique<VBoolean>(GetBoolean()); break;
		case VK_LONG: value = std::make_unique<VLong>(GetLong()); break;
		case VK_REAL: value = std::make_unique<VReal>(GetReal()); break;
		case VK_TIME: {
			auto time = std::make_unique<VTime>();
			GetTime(*time);
			value = std::move(time);
			break;
		}
		case VK_DURATION: {
			auto duration = std::make_unique<VDuration>();
			GetDuration(*duration);
			value = std::move(duration);
			break;
		}
		case VK_STRING: {
			VString text;
			GetString(text);
			// Text skips the intermediate toolkit value and the shared conversion at the end, so
			// this case returns directly.
			SetLanguageValueFromString(text, outCell);
			return kLvOK;
		}
		default:
			outCell.fKind = lkUndefined;
			return kLvWrongKind;
	}
	return SetLanguageValueFromVValue(*value, outCell);
}

void VGridCellValue::FormatForDisplay(VString& ioText, const VGridFormat& inFormat) const
{
	switch (GetValueType()) {
		case kGridText:
		case kGridColor:
			GetString(ioText);
			break;
		case kGridBoolean:
			ioText = inFormat.GetBooleanText(GetBoolean());
			break;
		case kGridInteger:
		case kGridLongInteger:
		case kGridLong8:
			FormatIntegerWithDisplayFormat(nullptr, GetLong8(), inFormat.GetNumericFormat(), ioText);
			break;
		case kGridReal:
			FormatRealWithDisplayFormat(nullptr, GetReal(), inFormat.GetNumericFormat(), ioText);
			break;
		case kGridDate: {
			VTime time;
			GetTime(time);
			// A null date, or one whose year, month or day is zero, leaves ioText as the caller
			// passed it. Callers that want a blank must clear the text beforehand.
			if (!time.IsNull() && time.GetYear() != 0 && time.GetMonth() != 0 && time.GetDay() != 0)
				FormatVTimeAsDate(time, inFormat.GetDateFormat(), ioText, false);
			break;
		}
		case kGridTime: {
			VDuration duration;
			GetDuration(duration);
			FormatDurationText(duration.ConvertToMilliseconds(), inFormat.GetTimeFormat(), ioText);
			break;
		}
		default:
			break;
	}
}

// Dereferences fObject without a test, so callers must have checked it. "valueType" is not
// touched: SetReal(2.5) on an "integer" cell stores 2.5, the cell stays an integer, and GetLong
// reads 2.
void VGridCellValue::SetJSONValue(const VJSONValue& inValue)
{
	fObject->SetProperty(VString("value"), inValue);
}

// Like the other typed setters, does nothing on an empty cell, because there is no form to write
// into. SetVValue is the way to fill one.
void VGridCellValue::SetBoolean(bool inValue)
{
	if (fObject)
		SetJSONValue(VJSONValue(inValue));
	else if (fValue)
		fValue->FromBoolean(inValue);
}

void VGridCellValue::SetLong(int32_t inValue)
{
	if (fObject)
		SetJSONValue(VJSONValue(Real(inValue)));
	else if (fValue)
		fValue->FromLong(inValue);
}

void VGridCellValue::SetReal(double inValue)
{
	if (fObject)
		SetJSONValue(VJSONValue(inValue));
	else if (fValue)
		fValue->FromReal(inValue);
}

void VGridCellValue::SetString(const VString& inText)
{
	if (fObject)
		SetJSONValue(VJSONValue(inText));
	else if (fValue)
		fValue->FromString(inText);
}

void VGridCellValue::SetUnitReference(int32_t inReference)
{
	if (fObject)
		fObject->SetProperty(VString("unitReference"), VJSONValue(Real(inReference)));
}

// The two forms behave differently. A toolkit cell passes the new content to the value it already
// holds, while a JSON cell also changes its "valueType" to the incoming kind and keeps its other
// properties, such as "min" and "max".
void VGridCellValue::SetFromVValue(const VValueSingle& inValue)
{
	if (!fObject) {
		if (fValue)
			fValue->FromValue(inValue);
		return;
	}
	const char* name = ValueTypeNameOfKind(inValue.GetValueKind());
	// Leaving before the first write keeps "valueType" and "value" consistent: a kind that has no
	// name changes neither.
	if (!name)
		return;
	fObject->SetProperty(VString("valueType"), VJSONValue(name));
	SetJSONValue(JSONOfValue(inValue));
}

// Ownership passes to the cell in both cases, so the caller must not delete inValue afterwards,
// nor use it unless the cell was empty.
void VGridCellValue::SetVValue(VValueSingle* inValue)
{
	if (IsEmpty())
		fValue = inValue;
	else
		delete inValue;
}

// This cell's kind decides how both sides are read, so operand order can matter across kinds. An
// integer cell of 2 equals a JSON real of 2.7, read as 2, but the real cell compared with the
// integer is bigger. CompareToSameKind rejects such pairs first.
int32_t VGridCellValue::CompareByKind(const VGridCellValue& inOther, const VCompareOptions& inOptions) const
{
	switch (GetKind()) {
		case VK_BOOLEAN: return Order(GetBoolean(), inOther.GetBoolean());
		case VK_LONG: return Order(GetLong(), inOther.GetLong());
		case VK_LONG8: return Order(GetLong8(), inOther.GetLong8());
		case VK_REAL: return Order(GetReal(), inOther.GetReal());
		case VK_TIME: {
			VTime mine, theirs;
			GetTime(mine);
			inOther.GetTime(theirs);
			return OrderOf(mine.CompareTo(theirs, inOptions.IsDiacritical()));
		}
		case VK_DURATION: {
			VDuration mine, theirs;
			GetDuration(mine);
			inOther.GetDuration(theirs);
			return OrderOf(mine.CompareTo(theirs));
		}
		case VK_STRING: {
			VString mine, theirs;
			GetString(mine);
			inOther.GetString(theirs);
			return OrderOf(mine.CompareTo(theirs, inOptions.IsDiacritical()));
		}
		default:
			return kGridCellsUnordered;
	}
}

int32_t VGridCellValue::CompareTo(const VGridCellValue& inOther, const VCompareOptions& inOptions) const
{
	// Two toolkit values compare directly. As soon as one side is JSON, both are read through the
	// getters, which work for either form.
	if (fValue && inOther.fValue && !fObject && !inOther.fObject)
		return OrderOf(fValue->CompareTo(*inOther.fValue, inOptions.IsDiacritical()));
	return CompareByKind(inOther, inOptions);
}

int32_t VGridCellValue::CompareToSameKind(const VGridCellValue& inOther, const VCompareOptions& inOptions) const
{
	if (GetKind() != inOther.GetKind())
		return kGridCellsUnordered;
	return CompareTo(inOther, inOptions);
}

// The cell's type selects the type of the bound, so it can be compared with the value in the same
// type. An undefined property means no bound, and outValue is then null.
bool VGridCellValue::GetBound(const char* inName, VValueSingle*& outValue) const
{
	outValue = nullptr;
	const VJSONValue bound = GetProperty(inName);
	if (bound.IsUndefined())
		return false;
	switch (GetValueType()) {
		case kGridDate: {
			auto* text = new VString();
			bound.GetString(*text);
			outValue = text;
			break;
		}
		case kGridReal:
			outValue = new VReal(bound.GetNumber());
			break;
		default:
			// The bound is truncated toward zero: 2.9 becomes 2 and -2.9 becomes -2.
			outValue = new VLong(int32_t(std::trunc(bound.GetNumber())));
			break;
	}
	return true;
}

bool VGridCellValue::GetMin(VValueSingle*& outValue) const
{
	return GetBound("min", outValue);
}

bool VGridCellValue::GetMax(VValueSingle*& outValue) const
{
	return GetBound("max", outValue);
}

// Bounds are inclusive, and an absent one does not limit: with "min" 1 and "max" 10, 10 passes and
// 11 does not. Other types pass without their bounds being read.
bool VGridCellValue::IsInRange() const
{
	const GridValueType type = GetValueType();
	if (type != kGridLongInteger && type != kGridReal)
		return true;
	VValueSingle* min = nullptr;
	VValueSingle* max = nullptr;
	GetMin(min);
	GetMax(max);
	// GetMin and GetMax create new values, so these owners delete them on each return path; min
	// and max stay usable as plain pointers.
	std::unique_ptr<VValueSingle> minOwner(min), maxOwner(max);
	if (type == kGridLongInteger) {
		const int32_t value = GetLong();
		return !(min && value < min->GetLong()) && !(max && value > max->GetLong());
	}
	const double value = GetReal();
	return !(min && value < min->GetReal()) && !(max && value > max->GetReal());
}

// Does not look at the cell's value, only at which bounds exist, so callers decide with IsInRange
// whether the message applies.
bool VGridCellValue::GetRangeMessage(VString& outText) const
{
	VValueSingle* min = nullptr;
	VValueSingle* max = nullptr;
	GetMin(min);
	GetMax(max);
	std::unique_ptr<VValueSingle> minOwner(min), maxOwner(max);
	if (!min && !max)
		return false;
	VString minText, maxText;
	if (min)
		min->GetString(minText);
	if (max)
		max->GetString(maxText);
	if (min && max) {
		GetXliffStringOrDefault("ERR_LB_outOfRange", "The value must be between $1 and $2.", outText);
		ReplaceFirst(outText, "$1", minText);
		ReplaceFirst(outText, "$2", maxText);
	} else if (min) {
		GetXliffStringOrDefault("ERR_LB_tooLow", "The value must be $1 or more.", outText);
		ReplaceFirst(outText, "$1", minText);
	} else {
		GetXliffStringOrDefault("ERR_LB_tooHigh", "The value must be $1 or less.", outText);
		ReplaceFirst(outText, "$1", maxText);
	}
	return true;
}

void VGridCellValue::GetEntryFilter(VString& outFilter) const
{
	const GridValueType type = GetValueType();
	if (!fObject || (type != kGridLongInteger && type != kGridReal)) {
		outFilter.Clear();
		return;
	}
	VValueSingle* min = nullptr;
	GetMin(min);
	std::unique_ptr<VValueSingle> minOwner(min);
	// A minimum of 0 or more drops the minus sign from the filter. With a minimum of -5, or with
	// just a maximum, the minus sign stays.
	const bool positive = min && min->GetReal() >= 0;
	if (type == kGridLongInteger)
		outFilter = VString(positive ? "&\"0-9\"" : "&\"0-9;-\"");
	else
		outFilter = VString(positive ? "&\"0-9;.\"" : "&\"0-9;.;-\"");
}

// --- The cell's lists

namespace {

// A JSON number as a list reference: truncated, held within 32 bits.
int32_t ListReferenceOf(double inNumber)
{
	// NaN and infinities become 0, which ApplyList takes as no reference. The test comes first
	// because clamping does not remove a NaN, and converting one to an integer is undefined.
	if (!std::isfinite(inNumber))
		return 0;
	// Clamping before the cast keeps it within int32_t: 3000000000 becomes 2147483647, and -2.7
	// becomes -2.
	return int32_t(std::clamp(std::trunc(inNumber), -2147483648.0, 2147483647.0));
}

} // namespace

bool VGridCellValue::ApplyList(const VGridView* inView, VGridCellDisplayer& ioDisplayer, int32_t inListMode) const
{
	if (!fObject)
		return false;
	struct Names {
		const char* fList;
		const char* fReference;
	};
	static constexpr Names kNames[] = {
		{ "choiceList", "choiceListReference" },
		{ "requiredList", "requiredListReference" },
		{ "unitsList", "unitsListReference" },
	};
	// The list mode is used as the index into kNames, so this stops the build if the mode
	// constants no longer match the row order.
	static_assert(VGridListDataProvider::kValuesChoice == 0 && VGridListDataProvider::kValuesRequired == 1 && VGridListDataProvider::kValuesUnits == 2);
	const Names& names = kNames[inListMode];
	const VJSONValue list = GetProperty(names.fList);
	// An inline list takes precedence over a reference. If the property exists but is not an
	// array, the answer is false and the reference is not tried; an empty array still counts as an
	// applied list.
	if (!list.IsUndefined()) {
		const VJSONArray* items = list.GetArray();
		if (!items)
			return false;
		VGridListDataProvider& provider = ioDisplayer.MakeListProvider();
		// Cleared first so that values from an earlier list do not mix with this cell's items.
		provider.ClearValues();
		provider.SetListMode(inListMode);
		for (const VJSONValue& item : *items) {
			VString text;
			item.GetString(text);
			provider.AddValue(text);
		}
		return true;
	}
	const VJSONValue reference = GetProperty(names.fReference);
	// The test is made on the truncated number, so 0.4 counts as no reference, just like 0. The
	// provider is requested after this point, when there is something to give it.
	if (!reference.IsNumber() || ListReferenceOf(reference.GetNumber()) == 0)
		return false;
	VGridListDataProvider& provider = ioDisplayer.MakeListProvider();
	const int32_t number = ListReferenceOf(reference.GetNumber());
	switch (inListMode) {
	case VGridListDataProvider::kValuesRequired: provider.SetRequiredListReference(inView, number); break;
	case VGridListDataProvider::kValuesUnits: provider.SetUnitsListReference(inView, number); break;
	default: provider.SetChoiceListReference(inView, number); break;
	}
	return true;
}

bool VGridCellValue::ApplyRequiredList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const
{
	if (!ApplyList(inView, ioDisplayer, VGridListDataProvider::kValuesRequired))
		return false;
	// Numbers may keep the chosen item's reference instead of its text.
	const GridValueType type = GetValueType();
	VString saveAs;
	GetProperty("saveAs").GetString(saveAs);
	if ((type == kGridInteger || type == kGridLongInteger || type == kGridReal) && saveAs == VString("reference"))
		ioDisplayer.SetSaveMode(VGridListDataProvider::kSaveReference);
	return true;
}

bool VGridCellValue::ApplyChoiceList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const
{
	return ApplyList(inView, ioDisplayer, VGridListDataProvider::kValuesChoice);
}

bool VGridCellValue::ApplyUnitsList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const
{
	return ApplyList(inView, ioDisplayer, VGridListDataProvider::kValuesUnits);
}

void VGridCellValue::ConfigureDisplayer(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const
{
	if (!fObject)
		return;
	// The choice list is a fallback for when no required list was applied. The units list is
	// independent of both and is tried in either case.
	if (!ApplyRequiredList(inView, ioDisplayer))
		(void)ApplyChoiceList(inView, ioDisplayer);
	(void)ApplyUnitsList(inView, ioDisplayer);
	// The button text and the filter are set even when empty, so that settings from an earlier
	// cell do not stay on the displayer.
	ioDisplayer.SetAlternateButtonText(GetProperty("alternateButton").IsTrue() ? VString("...") : VString());
	VString filter;
	GetEntryFilter(filter);
	ioDisplayer.SetEntryFilter(filter);
}

// Must be kept in step with ConfigureDisplayer and the methods it calls: a property read there but
// absent here would let differing cells share a shape. The minimum counts through the filter
// alone, so integer cells with minimums 1 and 5 can have equal shapes.
VString VGridCellValue::GetDisplayerShape() const
{
	static constexpr const char* kNames[] = { "choiceList", "choiceListReference", "requiredList", "requiredListReference", "unitsList", "unitsListReference",
		"saveAs", "alternateButton" };
	VString shape;
	shape.AppendLong(GetValueType());
	for (const char* name : kNames) {
		VString text;
		(void)GetProperty(name).Stringify(text);
		// The zero character separates the parts, so that "ab" followed by "c" does not read the
		// same as "a" followed by "bc".
		shape.AppendUniChar(0);
		shape.AppendString(text);
	}
	VString filter;
	GetEntryFilter(filter);
	shape.AppendUniChar(0);
	shape.AppendString(filter);
	return shape;
}
