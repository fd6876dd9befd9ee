// What a running object memorizes in its form's geometry file: its rectangle, whether it is
// hidden and, when it memorizes it, its value; and how it takes them back.

#include "forms/objects/VFormObject.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/FormObjectsGeometry.h"
#include "forms/objects/VFormObjectIterator.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

using namespace ulmo;

namespace {

// Goes by the font's name alone; a null record, one without parts or one without a font counts as
// no password.
bool IsPasswordText(const ObjectDescriptionRecord* inRecord)
{
	const VLayoutObjectFontSpec* font = inRecord && inRecord->fParts ? inRecord->fParts->fFontSpec.get() : nullptr;
	return font && font->fName == VString("%password");
}

} // namespace

// Gates only the writing of "value": GetSavedValue does not ask it, so a value found in a kept
// member is returned whatever the flag says now.
bool VFormObject::MemorizesValue() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	// A password's text never goes into a file in the clear.
	return record && (record->fHeader.fFlags & kRecordFlagMemorizeValue) != 0 && !IsPasswordText(record);
}

void VFormObject::WriteBoundsJSON(VJSONObject& ioMember) const
{
	// Written only when true, which matches KeepGeometryJSON: a member without "hidden" leaves the
	// object's visibility alone.
	if (fHidden)
		ioMember.SetPropertyAsBool("hidden", true);
	// The file holds left, top, width and height, not four edges: left 10, top 20, right 110,
	// bottom 50 goes in as 10, 20, 100, 30.
	WriteGeometryBounds(ioMember, { fRect.fLeft, fRect.fTop, fRect.fRight - fRect.fLeft, fRect.fBottom - fRect.fTop });
}

void VFormObject::WriteValueJSON(VJSONObject& ioMember) const
{
	VJSONValue value;
	// Without a source, or when it reports an error, "value" is left out and GetSavedValue later
	// answers false.
	if (fSource && fSource->GetJSONValue(value) == 0)
		ioMember.SetProperty("value", value);
}

void VFormObject::WriteSettingsJSON(VJSONObject& ioMember) const
{
	WriteBoundsJSON(ioMember);
	if (MemorizesValue())
		WriteValueJSON(ioMember);
}

void VFormObject::WriteGeometry(VJSONObject& ioObjects, VJSONObject& ioSubforms) const
{
	// The name is the key in both objects, so a nameless object is skipped together with the form
	// inside it.
	if (GetName().IsEmpty())
		return;
	VRefPtr<VJSONObject> member(new VJSONObject, false);
	WriteSettingsJSON(*member);
	ioObjects.SetProperty(GetName(), VJSONValue(member.Get()));
	// The recursion descends through nested subforms: BuildObjectsGeometryJSON calls WriteGeometry
	// again for each inner object.
	if (const VFormContext* inner = GetInnerFormContext()) {
		VRefPtr<VJSONObject> nested(BuildObjectsGeometryJSON(inner), false);
		ioSubforms.SetProperty(GetName(), VJSONValue(nested.Get()));
	}
}

void VFormObject::KeepGeometryJSON(VJSONObject* inMember)
{
	// The new member is retained before the old one is released, so passing the member already
	// held cannot destroy it. Null just drops the old one.
	VJSONObject* previous = fGeometryMember;
	fGeometryMember = RetainRefCountable(inMember);
	ReleaseRefCountable(&previous);
	if (!fGeometryMember)
		return;
	VJSONValue hidden = fGeometryMember->GetProperty("hidden");
	if (hidden.IsBool() && hidden.GetBool())
		SetHidden(true);
}

bool VFormObject::GetSavedValue(VJSONValue& outValue) const
{
	outValue.SetUndefined();
	if (!fGeometryMember)
		return false;
	outValue = fGeometryMember->GetProperty("value");
	return !outValue.IsUndefined();
}

void VFormObject::ApplyGeometryJSON(const VJSONObject& inMember)
{
	GeometryRect bounds;
	// Without readable bounds the object keeps its present rectangle.
	if (!ReadGeometryBounds(inMember, bounds))
		return;
	// QuickDraw order is top, left, bottom, right: left 10, top 20, width 100, height 30 becomes
	// 20, 10, 50, 110.
	SetQDRect({ int16_t(bounds.fTop), int16_t(bounds.fLeft), int16_t(bounds.fTop + bounds.fHeight), int16_t(bounds.fLeft + bounds.fWidth) });
}

void VFormObject::ApplyStoredGeometry(VFormGeometry& inGeometry)
{
	// Reads the member that KeepGeometryJSON stored, so that call has to come first, as in
	// ApplyGeometryToObjects.
	if (fGeometryMember)
		ReadSettingsJSON(*fGeometryMember);
	// A subform absent from "subforms" keeps its inner objects as designed.
	VFormContext* inner = GetInnerFormContext();
	VFormGeometry* child = inner && !GetName().IsEmpty() ? inGeometry.GetSubformGeometry(GetName()) : nullptr;
	if (child)
		ApplyGeometryToObjects(*child, *inner);
}

// --- The objects of a context

VJSONObject* BuildObjectsGeometryJSON(const VFormContext* inContext)
{
	// The caller owns the result, also for a null context, which gives an object with no
	// properties.
	auto* result = new VJSONObject;
	if (!inContext)
		return result;
	VRefPtr<VJSONObject> objects(new VJSONObject, false);
	VRefPtr<VJSONObject> subforms(new VJSONObject, false);
	for (VFormObjectIterator it(inContext, nullptr); it.Current(); it.NextFormObject()) {
		if (const VFormObject* object = it.CurrentObject())
			object->WriteGeometry(*objects, *subforms);
	}
	result->SetProperty("objects", VJSONValue(objects.Get()));
	if (subforms->GetCount() > 0)
		result->SetProperty("subforms", VJSONValue(subforms.Get()));
	result->SetPropertyAsLong("page", inContext->GetCurrentPage());
	return result;
}

void ApplyGeometryToObjects(VFormGeometry& inGeometry, VFormContext& ioContext)
{
	for (VFormObjectIterator it(&ioContext, nullptr); it.Current(); it.NextFormObject()) {
		VFormObject* object = it.CurrentObject();
		if (!object)
			continue;
		object->KeepGeometryJSON(inGeometry.GetObjectJSON(object->GetName()));
		object->ApplyStoredGeometry(inGeometry);
	}
}
