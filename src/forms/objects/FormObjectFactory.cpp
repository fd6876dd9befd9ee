// The kind of running object each description gets.

#include "forms/objects/VFormObject.h"
#include "language/datasources/VDataSource.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/VFormObject_GroupBox.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObject_Shape.h"
#include "forms/objects/VFormObject_StaticText.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/objects/VFormObject_Subform_page.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/VFromObject_StaticPicture.h"
#include "forms/standins/VFormGrid.h"

#include "platform/base/VValueBag.h"

namespace {

// Kinds whose behaviour comes with their own Parts: drawn by the painter of their class,
// no click and no focus.
class VFormObject_Generic final : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
	// Indicators show their value on the default range; the other kinds their plain widget.
	VIObj MakeWidgetPaintObject() const override
	{
		VIObj object = VFormObject::MakeWidgetPaintObject();
		if (object.fAppearance == kVIProgressIndicator || object.fAppearance == kVIRuler || object.fAppearance == kVIDial) {
			int32_t value = 0;
			if (fSource && fSource->GetLong(value) != 0)
				value = 0;
			fThermo.fValue = value;
			object.fThermoInfo = &fThermo;
		}
		object.fScrollInfo = &fScroll;
		return object;
	}

private:
	mutable VI_ThermoRulerInfoBlock fThermo;
	mutable VI_ScrollBarInfoBlock fScroll{ 0, 100, 10, 0 };
};

} // namespace

std::unique_ptr<VFormObject> MakeGenericObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	return std::make_unique<VFormObject_Generic>(inContext, inDescription, inPage, inSource);
}

std::unique_ptr<VFormObject> MakeFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	RecordHeader* header = GetRecordHeader(inDescription);
	ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	switch (header ? header->fKind : 0) {
		case kRecordKindShape:
		case kRecordKindRoundRect:
		case kRecordKindOval:
		case kRecordKindLine: return std::make_unique<VFormObject_Shape>(inContext, inDescription, inPage, inSource);
		case kRecordKindStaticText: return std::make_unique<VFormObject_StaticText>(inContext, inDescription, inPage, inSource);
		case kRecordKindStaticPicture: return std::make_unique<VFromObject_StaticPicture>(inContext, inDescription, inPage, inSource);
		case kRecordKindGroupBox: return std::make_unique<VFormObject_GroupBox>(inContext, inDescription, inPage, inSource);
		case kRecordKindSubform:
			// A subform with a list form shows the related records in it.
			if (record && record->fParts && record->fParts->GetListForm().IsEmpty())
				return std::make_unique<VFormObject_Subform_page>(inContext, inDescription, inPage, inSource);
			return std::make_unique<VFormObject_Subform_list>(inContext, inDescription, inPage, inSource);
		case kRecordKindListBox: {
			// Arrays (kind 34), records of a selection or a set, or a collection (data kind 3).
			if (record && record->fListBoxKind == 34)
				return std::make_unique<VFormGrid_Array>(inContext, inDescription, inPage, inSource, GridMakeOption{});
			const ulmo::VValueBag* bag = record && record->fParts ? record->fParts->fBag.Get() : nullptr;
			if (bag && bag->GetLongOrDefault("data_kind", 0) == 3)
				return std::make_unique<VFormGrid>(inContext, inDescription, inPage, inSource);
			return std::make_unique<VFormGrid_Field>(inContext, inDescription, inPage, inSource, GridMakeOption{});
		}
		case kRecordKindVariable:
			switch (record ? record->fObjectType : 255) {
				case 0:
				case 1:
					if ((record->fOptions & kObjectOptionStyledText) != 0)
						return std::make_unique<VFormObject_TextEdit_MultiStyle>(inContext, inDescription, inPage, inSource);
					return std::make_unique<VFormObject_TextEdit>(inContext, inDescription, inPage, inSource);
				case 2:
				case 3:
				case 4:
				case 18:
				case 19:
				case 20:
				case 28: return std::make_unique<VFormObject_Control>(inContext, inDescription, inPage, inSource);
				case 21:
				case 24:
				case 26: return std::make_unique<VFormObject_PopUpMenu>(inContext, inDescription, inPage, inSource);
				case 11: return std::make_unique<VFormObject_Plugin>(inContext, inDescription, inPage, inSource);
				case 23: return std::make_unique<VFormObject_Tree>(inContext, inDescription, inPage, inSource);
				default: break;
			}
			break;
		default: break;
	}
	return MakeGenericObject(inContext, inDescription, inPage, inSource);
}
