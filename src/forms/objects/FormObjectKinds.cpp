// The table of form-object kinds.

#include "forms/objects/FormObjectKinds.h"

#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/DrawingObject.h"
#include "forms/layout/LayoutTypeCodes.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormObject_GroupBox.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormObject_Picture.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObject_MonitorGraph.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "forms/objects/VFormObject_Shape.h"
#include "forms/objects/VFormObject_StaticText.h"
#include "forms/objects/VFormObject_TabControl.h"
#include "forms/objects/VFormObject_WebView.h"
#include "forms/objects/VFormObject_Subform_list.h"
#include "forms/objects/VFormObject_Subform_page.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/VFromObject_StaticPicture.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VValueBag.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "widgets/painters/VIObj.h"
#include "widgets/painters/VQzColor.h"

#include "platform/base/VAssert.h"

#include <array>

namespace {

template <class T>
std::unique_ptr<VFormObject> Make(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	return std::make_unique<T>(inContext, inDescription, inPage, inSource);
}

std::unique_ptr<VFormObject> MakeInput(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (record && record->fValueKind == kValueKindPicture)
		return Make<VFormObject_Picture>(inContext, inDescription, inPage, inSource);
	if (record && (record->fOptions & kObjectOptionStyledText) != 0)
		return Make<VFormObject_TextEdit_MultiStyle>(inContext, inDescription, inPage, inSource);
	return Make<VFormObject_TextEdit>(inContext, inDescription, inPage, inSource);
}

// A subform with a list form shows the related records in it.
std::unique_ptr<VFormObject> MakeSubform(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (record && record->fParts && record->fParts->GetListForm().IsEmpty())
		return Make<VFormObject_Subform_page>(inContext, inDescription, inPage, inSource);
	return Make<VFormObject_Subform_list>(inContext, inDescription, inPage, inSource);
}

// Arrays (list box kind 34); otherwise records of a selection or a set, or the elements of a
// collection.
std::unique_ptr<VFormObject> MakeListBox(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (record && record->fListBoxKind == 34) {
		// List boxes of one link id form a link group.
		GridMakeOption option;
		const ulmo::VValueBag* bag = record->fParts ? record->fParts->fBag.Get() : nullptr;
		if (const ulmo::VValueBag* properties = bag ? bag->GetUniqueElement("object_properties") : nullptr) {
			option.fLinkKey = properties->GetLongOrDefault("linkID", -1);
			option.fLinked = option.fLinkKey != -1;
		}
		return std::make_unique<VFormGrid_Array>(inContext, inDescription, inPage, inSource, option);
	}
	return std::make_unique<VFormGrid_Field>(inContext, inDescription, inPage, inSource, GridMakeOption{});
}

constexpr FormObjectMaker kGeneric = MakeGenericObject;

constexpr FormObjectKindRow Record(uint8_t inRecordKind, const char* inType, int16_t inObjectType, int16_t inAppearance, FormObjectMaker inMake)
{
	return { inRecordKind, kNoVariableKind, inType, inObjectType, inAppearance, 0, inMake };
}

constexpr FormObjectKindRow Variable(FormObjectKind inKind, const char* inType, int16_t inObjectType, int16_t inAppearance, int16_t inLayoutTypeCode, FormObjectMaker inMake, const FormObjectDefaults* inDefaults = nullptr, uint8_t inTraits = kKindTraitNone)
{
	return { kRecordKindVariable, int16_t(StoredKind(inKind)), inType, inObjectType, inAppearance, inLayoutTypeCode, inMake, inDefaults, inTraits };
}

constexpr uint8_t kAsButton = kKindTraitButton;

// The readers' defaults: value kind, drawing read (fill, stroke), font, border read (its
// default), painter.
constexpr int16_t kAutoBack = kColorCodeAutomaticBackground;
constexpr int16_t kAutoFore = kColorCodeAutomaticForeground;
constexpr FormObjectDefaults kInput { kValueKindText, true, kAutoBack, kAutoFore, ReaderFont::kStyledWithAlignment, true, 6, true };
constexpr FormObjectDefaults kButtons { kValueKindLong, true, kAutoBack, kAutoFore, ReaderFont::kStyled, false, 0, true };
constexpr FormObjectDefaults kDropDown { kValueKindTextArrayDefault, true, kAutoBack, kAutoFore, ReaderFont::kStyled, false, 0, true };
constexpr FormObjectDefaults kCombo { kValueKindTextArray, true, kAutoBack, kAutoFore, ReaderFont::kStyled, false, 0, true };
constexpr FormObjectDefaults kHierarchicalList { kValueKindLong, true, kAutoBack, kAutoFore, ReaderFont::kStyled, true, 6, true };
constexpr FormObjectDefaults kTabControl { kValueKindLong, false, 0, 0, ReaderFont::kStyled, false, 0, true };
constexpr FormObjectDefaults kPlugin { kValueKindLong, true, kAutoBack, kAutoFore, ReaderFont::kStyledWithAlignment, true, 6, false };
constexpr FormObjectDefaults kSplitter { kValueKindLong, true, kColorCodeTransparent, kAutoFore, ReaderFont::kDefault, true, 5, false };
constexpr FormObjectDefaults kIndicator { kValueKindLong, true, kAutoBack, kAutoFore, ReaderFont::kStyledWithAlignment, true, 0, false };
constexpr FormObjectDefaults kPlain { kValueKindLong, false, 0, 0, ReaderFont::kDefault, true, 0, false };

using K = FormObjectKind;

constexpr FormObjectKindRow kRows[] = {
	// record kind or variable kind, "type", object type code, appearance, (variables) layout type code, class, (variables form files name) defaults, traits
	Record(kRecordKindShape, "rectangle", 31, kVIRectangle, Make<VFormObject_Shape>),
	Record(kRecordKindRoundRect, "rectangle", 33, kVIRoundRectangle, Make<VFormObject_Shape>),
	Record(kRecordKindOval, "oval", 34, kVIOval, Make<VFormObject_Shape>),
	Record(kRecordKindLine, "line", 32, kVILine, Make<VFormObject_Shape>),
	Record(kRecordKindStaticText, "text", 1, kVIFieldFrame, Make<VFormObject_StaticText>),
	Record(kRecordKindStaticPicture, "picture", 2, kVIFieldFrame, Make<VFromObject_StaticPicture>),
	Record(kRecordKindLibraryPicture, nullptr, 2, kVIFieldFrame, Make<VFromObject_StaticPicture>),
	Record(kRecordKindGroupBox, "groupBox", 30, kVIGroupBox, Make<VFormObject_GroupBox>),
	Record(kRecordKindSubform, "subform", 39, kVIFieldFrame, MakeSubform),
	Record(kRecordKindListBox, "listbox", 7, kVIFieldFrame, MakeListBox),
	Record(kRecordKindWebArea, "webArea", 40, kVIFieldFrame, Make<VFormObject_WebView>),
	Record(kRecordKindStyledDocument, "quillon", 41, kVIFieldFrame, Make<VFormObject_Quillon>),
	Record(kRecordKindComponentArea, "plugin", 38, kVIFieldFrame, MakeComponentArea),
	Record(kRecordKindSpreadsheet, "tabu", 0, kVIFieldFrame, kGeneric),
	Record(kRecordKindMatrix, nullptr, 35, kVIFieldFrame, kGeneric),
	Variable(K::kEnterableInput, "input", 3, kVIFieldFrame, kLayoutTypeInput, MakeInput, &kInput),
	Variable(K::kNonEnterableInput, "input", 3, kVIFieldFrame, kLayoutTypeInput, MakeInput, &kInput),
	Variable(K::kButton, "button", 15, kVIPushButton, kLayoutTypeButton, Make<VFormObject_Control>, &kButtons, kAsButton),
	Variable(K::kRadioButton, "radio", 22, kVIRadioButton, kLayoutTypeRadioButton, Make<VFormObject_Control>, &kButtons),
	Variable(K::kCheckBox, "checkbox", 25, kVICheckBox, kLayoutTypeCheckBox, Make<VFormObject_Control>, &kButtons),
	Variable(K::kPopUpMenu, nullptr, 13, kVIPopUpMenu, kLayoutTypePopUpMenu, kGeneric),
	Variable(K::kScrollableArea, nullptr, 0, kVIFieldFrame, kLayoutTypeScrollableArea, kGeneric),
	Variable(K::kInvisibleButton, "button", 18, kVIFieldFrame, kLayoutTypeInvisibleButton, kGeneric, &kButtons, kAsButton),
	Variable(K::kHighlightButton, nullptr, 17, kVIHighlightButton, kLayoutTypeThreeDButton, kGeneric, nullptr, kAsButton),
	Variable(K::kRadioPicture, nullptr, 24, kVIRadioPicture, kLayoutTypeRadioPicture, kGeneric),
	Variable(K::kDial, nullptr, 29, kVIFieldFrame, kLayoutTypeDial, kGeneric),
	Variable(K::kPluginArea, "plugin", 38, kVIFieldFrame, kLayoutTypePluginArea, Make<VFormObject_Plugin>, &kPlugin),
	Variable(K::kProgressIndicator, "progress", 29, kVIProgressIndicator, kLayoutTypeProgressIndicator, kGeneric, &kIndicator),
	Variable(K::kRuler, "ruler", 28, kVIRuler, kLayoutTypeRuler, kGeneric, &kIndicator),
	Variable(K::kThermometer, nullptr, 27, kVIDial, kLayoutTypeThermometer, kGeneric),
	Variable(K::kTabControl, "tab", 37, kVITabControl, kLayoutTypeTabControl, Make<VFormObject_TabControl>, &kTabControl),
	Variable(K::kPicturePopUpMenu, "picturePopup", 14, kVIFieldFrame, kLayoutTypePicturePopUpMenu, kGeneric, &kPlain),
	Variable(K::kThreeDButton, "button", 16, kVIBevelButton, kLayoutTypeHighlightButton, Make<VFormObject_Control>, &kButtons, kAsButton),
	Variable(K::kThreeDCheckBox, "checkbox", 26, kVIBevelButton, kLayoutTypeThreeDCheckBox, Make<VFormObject_Control>, &kButtons),
	Variable(K::kThreeDRadioButton, "radio", 23, kVIBevelButton, kLayoutTypeThreeDRadioButton, Make<VFormObject_Control>, &kButtons),
	Variable(K::kDropDownList, "dropdown", 12, kVIPopUpDropDown, kLayoutTypePopUpMenu, Make<VFormObject_PopUpMenu>, &kDropDown),
	Variable(K::kButtonGrid, "buttonGrid", 20, kVIButtonGrid, kLayoutTypeButtonGrid, kGeneric, &kPlain),
	Variable(K::kHierarchicalList, "list", 6, kVIFieldFrame, kLayoutTypeHierarchicalList, Make<VFormObject_Tree>, &kHierarchicalList),
	Variable(K::kDropDownListOfNumbers, "dropdown", 12, kVIPopUpDropDown, kLayoutTypeDropDownList, Make<VFormObject_PopUpMenu>, &kDropDown),
	Variable(K::kComboBox, "combo", 11, kVIComboBox, kLayoutTypeComboBox, kGeneric, &kCombo),
	Variable(K::kDropDownListOfTexts, "dropdown", 12, kVIComboBox, kLayoutTypePopUpMenu, Make<VFormObject_PopUpMenu>, &kDropDown),
	Variable(K::kPictureButton, "pictureButton", 20, kVIPictureButton, kLayoutTypePictureButton, kGeneric, &kPlain, kAsButton),
	Variable(K::kDefaultButton, "button", 15, kVIPushButton, kLayoutTypeButton, Make<VFormObject_Control>, &kButtons, kAsButton),
	Variable(K::kSplitter, "splitter", 36, kVISplitter, kLayoutTypeSplitter, kGeneric, &kSplitter),
	Variable(K::kHierarchicalPopUpMenu, nullptr, 0, kVIFieldFrame, kLayoutTypeHierarchicalPopUpMenu, kGeneric),
	Variable(K::kScrollBar, nullptr, 0, kVIScrollBar, kLayoutTypeStepper, kGeneric),
	Variable(K::kStyledDocumentArea, nullptr, 41, kVIFieldFrame, kLayoutTypeStyledDocumentArea, kGeneric),
};

// Row positions by record kind and by variable kind (-1: none), made from the table.
constexpr size_t kVariableKinds = 64;
using RowIndex = std::array<int8_t, 256 + kVariableKinds>;

constexpr RowIndex MakeRowIndex()
{
	RowIndex index{};
	index.fill(-1);
	for (size_t i = 0; i < std::size(kRows); ++i) {
		const FormObjectKindRow& row = kRows[i];
		index[row.fVariableKind == kNoVariableKind ? row.fRecordKind : 256 + size_t(row.fVariableKind)] = int8_t(i);
	}
	return index;
}

constexpr RowIndex kRowIndex = MakeRowIndex();
static_assert(std::size(kRows) < 128);

} // namespace

std::span<const FormObjectKindRow> GetFormObjectKindRows()
{
	return kRows;
}

const FormObjectDefaults& GetFormObjectDefaults(FormObjectKind inKind)
{
	const FormObjectKindRow* row = FindFormObjectKind(inKind);
	QZ_ASSERT(row && row->fDefaults);
	return *row->fDefaults;
}

const FormObjectKindRow* FindFormObjectKind(uint8_t inRecordKind, int32_t inVariableKind)
{
	size_t slot = inRecordKind;
	if (inRecordKind == kRecordKindVariable) {
		if (inVariableKind < 0 || size_t(inVariableKind) >= kVariableKinds)
			return nullptr;
		slot = 256 + size_t(inVariableKind);
	}
	const int8_t position = kRowIndex[slot];
	return position < 0 ? nullptr : &kRows[size_t(position)];
}
