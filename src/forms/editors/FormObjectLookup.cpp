/*
 * Finds form objects by pointer or name, and works out their joint bounds, alignment code or
 * refresh. A reference made by MakeCommandObjectRef filters a VFormObjectIterator, which is walked
 * to the first list box or through all matches. The default bounds are one value shared by all
 * callers, returned when nothing matches.
 */
#include "forms/editors/FormObjectLookup.h"

#include "forms/context/VFormContext.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/VFormObjectIterator.h"

#include <algorithm>

using namespace ulmo;

namespace {

MacRect sDefaultObjectsBounds;

} // namespace

VFormObjectRef* MakeCommandObjectRef(VFormContext* inContext, VQzPointer* inPointer, const VString& inName)
{
	// The pointer wins when both are given; the name still goes along with it.
	if (inPointer)
		return new VFormObjectRef(inPointer, inName, inContext ? inContext->GetLanguageContext() : nullptr);
	return new VFormObjectRef(inName, false);
}

VFormObjectRef* FindListBoxByReference(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, VFormGrid*& outListBox)
{
	VFormObjectRef* reference = MakeCommandObjectRef(inContext, inPointer, inName);
	outListBox = nullptr;
	if (!inContext)
		return reference;
	// The walk stops at the first list box; matching objects of other kinds are passed over.
	for (VFormObjectIterator it(inContext, reference); it.Current() && !outListBox; it.NextFormObject())
		outListBox = dynamic_cast<VFormGrid*>(it.CurrentObject());
	return reference;
}

void GetObjectsBounds(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, MacRect& outRect)
{
	// Starts inside out so that the first rectangle sets the edges; the matched flag keeps these
	// starting limits from reaching the caller.
	MacRect bounds{ 32767, 32767, -32767, -32767 };
	bool matched = false;
	if (inContext) {
		VRefPtr<VFormObjectRef> reference(MakeCommandObjectRef(inContext, inPointer, inName), false);
		for (VFormObjectIterator it(inContext, reference.Get()); it.Current(); it.NextFormObject()) {
			VFormObject* object = it.CurrentObject();
			if (!object)
				continue;
			const MacRect rect = object->GetRect();
			bounds.fTop = std::min(bounds.fTop, rect.fTop);
			bounds.fLeft = std::min(bounds.fLeft, rect.fLeft);
			bounds.fBottom = std::max(bounds.fBottom, rect.fBottom);
			bounds.fRight = std::max(bounds.fRight, rect.fRight);
			matched = true;
		}
	}
	outRect = matched ? bounds : sDefaultObjectsBounds;
}

void SetDefaultObjectsBounds(const MacRect& inRect) { sDefaultObjectsBounds = inRect; }

MacRect GetDefaultObjectsBounds() { return sDefaultObjectsBounds; }

void GetObjectStateCode(VFormObject& inObject, bool inVertical, int32_t& ioCode)
{
	switch (inVertical ? inObject.GetVerticalAlignment() : inObject.GetHorizontalAlignment()) {
		case kFontJustAutomatic: ioCode = 1; break;
		case kFontJustLeft: ioCode = 2; break;
		case kFontJustRight: ioCode = 4; break;
		case kFontJustCenter: ioCode = 3; break;
		case kFontJustFull: ioCode = 5; break;
		default: break;
	}
}

void RefreshListBoxFieldOrObject(VFormObject& ioObject, bool, const VFormObjectRef&)
{
	// Only a field list box rereads its rows; other list boxes take the second branch like any
	// object.
	if (auto* listBox = dynamic_cast<VFormGrid_Field*>(&ioObject))
		listBox->RefreshRows();
	else
		ioObject.DataSourceChanged();
}
