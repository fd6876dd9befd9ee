// Readers of form-level properties: pages, markers, the form method and table references.

#include "forms/descriptions/VJSONForm.h"

#include "database/access/StructureAccess.h"
#include "forms/descriptions/JSONFormInternal.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "database/application/VMethodInfo_resource.h"
#include "platform/base/VJSONArray.h"

#include <cmath>

using namespace ulmo;

// The index in the result is the page number, with page 0 first and a null entry for a page
// without objects.
void CollectPages(const VJSONObject& inForm, std::vector<VRefPtr<VJSONObject>>& outPages)
{
	VJSONValue pages = inForm.GetProperty("pages");
	if (pages.IsUndefined()) {
		VJSONValue objects = inForm.GetProperty("objects");
		if (objects.IsObject()) {
			// Without "pages", the form's own objects become page 1 behind an empty page 0. With
			// neither property the result stays empty and is not padded.
			outPages.emplace_back();
			outPages.emplace_back(objects.GetObject());
		}
		return;
	}
	if (const VJSONArray* array = pages.GetArray()) {
		for (const VJSONValue& page : *array) {
			VJSONObject* objects = nullptr;
			if (const VJSONObject* pageObject = page.GetObject())
				objects = pageObject->GetProperty("objects").GetObject();
			// A page without objects is added as null too, so the pages after it keep their
			// numbers.
			outPages.emplace_back(objects);
		}
	}
	while (outPages.size() < 2)
		outPages.emplace_back();
}

namespace {

// A number truncated to an integer; false for another kind.
bool ReadTruncated(const VJSONValue& inValue, sWORD& outValue)
{
	if (!inValue.IsNumber())
		return false;
	double number = std::trunc(inValue.GetNumber());
	// Clamped before the cast, as converting a double beyond the integer's range is undefined.
	// 12.9 gives 12 and -3.7 gives -3.
	outValue = std::isfinite(number) ? sWORD(sLONG(std::fmax(std::fmin(number, 2147483647.0), -2147483648.0))) : 0;
	return true;
}

} // namespace

// Slot 0 is the footer, 1 the first header, 2 the body, 3 to 12 the breaks and 13 to 22 the
// further headers.
void VJSONForm::ReadMarkers(const VJSONObject& inObject, sWORD& outBreakCount, sWORD& outHeaderCount, sWORD outSlots[kFormMarkerSlots]) const
{
	for (int32_t i = 0; i < kFormMarkerSlots; ++i)
		outSlots[i] = 0;
	outBreakCount = 0;
	outHeaderCount = 0;
	ReadTruncated(inObject.GetProperty("markerBody"), outSlots[2]);
	ReadTruncated(inObject.GetProperty("markerFooter"), outSlots[0]);

	VJSONValue breaks = inObject.GetProperty("markerBreak");
	if (ReadTruncated(breaks, outSlots[3])) {
		outBreakCount = 1;
	} else if (const VJSONArray* array = breaks.GetArray()) {
		sWORD count = 0;
		for (const VJSONValue& element : *array) {
			if (count == 10)
				break;
			// Elements that are no numbers are skipped without a gap: [100, "x", 200] fills slots
			// 3 and 4 and counts 2.
			if (ReadTruncated(element, outSlots[3 + count]))
				++count;
		}
		outBreakCount = count;
	}

	VJSONValue headers = inObject.GetProperty("markerHeader");
	if (ReadTruncated(headers, outSlots[1])) {
		outHeaderCount = 0;
	} else if (const VJSONArray* array = headers.GetArray()) {
		size_t count = std::min<size_t>(array->GetCount(), 11);
		if (count > 0) {
			// Here positions are kept. [50, 60, 70] puts 50 in slot 1, 60 in 13 and 70 in 14; the
			// count is 2, as the first header is not counted.
			ReadTruncated(array->GetNth(0), outSlots[1]);
			for (size_t i = 1; i < count; ++i)
				ReadTruncated(array->GetNth(i), outSlots[12 + i]);
			outHeaderCount = sWORD(count - 1);
		}
	}
}

// Zero stands for no method: none named, no database, or no match.
sLONG VJSONForm::ReadMethodReference(const VJSONObject& inObject) const
{
	VString name;
	if (!inObject.GetPropertyAsString("method", name) || name.IsEmpty())
		return 0;
	// Named, whether or not this form has a database to look it up in.
	NoteDatabaseLookup();
	if (!fDatabase)
		return 0;
	VRefPtr<VMethodInfo_resource> method(fDatabase->FindMethodByName(name), false);
	return method ? method->GetMethodID() : 0;
}

sWORD VJSONForm::FindTableNumber(const VJSONObject& inObject, const VString& inProperty) const
{
	VJSONValue value = inObject.GetProperty(inProperty);
	if (value.IsString() || value.IsNumber())
		NoteDatabaseLookup();
	if (!fDatabase)
		return 0;
	sWORD slots = fDatabase->CountTableSlots();
	if (value.IsString()) {
		VString wanted = value.GetString();
		VString name;
		for (sWORD table = 1; table <= slots; ++table) {
			// Slots may be empty, so the count is no guarantee of a table.
			VDBQzTableProxy* proxy = fDatabase->GetTableProxy(table);
			if (!proxy)
				continue;
			GetTableName(proxy, name);
			if (name.EqualToStringRaw(wanted))
				return table;
		}
		return 0;
	}
	if (value.IsNumber()) {
		double number = value.GetNumber();
		// Only a whole number naming an occupied slot is taken; 2.5 and 0 give 0.
		if (number == std::trunc(number) && number >= 1 && number <= slots && fDatabase->GetTableProxy(sWORD(number)))
			return sWORD(number);
	}
	return 0;
}
