// The list box passing its settings on: to another list box (CopyFrom, the editor's default
// list box), to another document (its sub-objects registered there), to its own font, and
// into the record the forms run from.

#include "forms/layout/listbox/VLayoutGrid.h"

#include "forms/layout/LayoutObjectDefaults.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"

#include <algorithm>

using namespace ulmo;

// A null source stands for the default list box stored under kIFF_GDTL. A source of another kind,
// the list box itself, or a missing view gives false before anything has been changed.
bool VLayoutGrid::CopyFrom(const LayoutObject* inSource)
{
	const auto* source = dynamic_cast<const VLayoutGrid*>(inSource ? inSource : GetObjectDefault(kIFF_GDTL));
	VGridView* view = GetGridView();
	if (!source || source == this || !view)
		return false;
	CopyAttributes(source);
	fDataKind = source->fDataKind;
	fExtendsSingleColumnVisible = source->fExtendsSingleColumnVisible;
	fDrawScrollbarWhenLinked = source->fDrawScrollbarWhenLinked;
	fSingleClickEdit = source->fSingleClickEdit;
	fHideEmptyRows = source->fHideEmptyRows;
	fDragColumn = source->fDragColumn;
	// Tested after fDataKind has been taken over, so it asks for the source's kind. For the other
	// kinds this list box keeps its own value.
	if (fDataKind == kDataArrays)
		fSelectWithElement0 = source->fSelectWithElement0;
	fHidden = source->fHidden;
	fVisibilityMode = source->fVisibilityMode;
	if (VGridView* other = source->GetGridView())
		view->CopySettingsFrom(*other);
	InvalidateContent();
	return true;
}

// The source is the other list box's first item of the kind, whatever inIndex says. The index
// picks the target here, and 0 or less means the first.
bool VLayoutGrid::CopySubObjectAttributes(const VLayoutGrid& inOther, int32_t inKind, int32_t inIndex)
{
	VGridSubObject* target = FindSubObject(inKind, std::max(1, inIndex));
	const VGridSubObject* source = inOther.FindSubObject(inKind, 1);
	if (!target || !source)
		return false;
	target->CopyFrom(*source);
	InvalidateContent();
	return true;
}

bool VLayoutGrid::MakeDefaultTemplate() const
{
	return PutObjectDefault(*this);
}

namespace {

constexpr ResType kMethodResourceType = MakeOsType("CCQz");

// Method 0 means no method, so it is never looked up. A resource of size 0 counts as absent.
bool DocumentHoldsMethod(const VLayoutDocument* inDocument, int32_t inMethod)
{
	CPseudoResContainer* container = inDocument ? inDocument->GetContainer() : nullptr;
	return inMethod != 0 && container && container->GetResourceSize(kMethodResourceType, inMethod) > 0;
}

} // namespace

// With a null document the names stay as they are and each column's method reference becomes 0,
// since DocumentHoldsMethod answers false.
void VLayoutGrid::RegisterSubObjects(VLayoutDocument* inDocument)
{
	// Names already given out in this pass, handed to MakeObjectNameUnique so that two sub-objects
	// registered together cannot end up with the same one.
	std::vector<VString> used;
	for (const auto& member : GetMembers()) {
		auto* object = dynamic_cast<VGridSubObject*>(member.get());
		if (!object)
			continue;
		object->SetDocument(inDocument);
		const VString name = object->GetItemName();
		if (inDocument && !name.IsEmpty()) {
			const VString unique = inDocument->MakeObjectNameUnique(name, object, &used);
			used.push_back(unique);
			object->SetItemName(unique);
		}
		if (object->GetSubObjectKind() != VGridSubObject::kColumn)
			continue;
		// A method the other document's resources do not hold is not the column's there.
		const int32_t method = object->GetMethodNumber();
		SetColumnMethodReference(object->GetColumnIndex(), DocumentHoldsMethod(inDocument, method) ? method : 0);
	}
}

// Carries the grid font into the object's font spec and the object's line colour back into the
// grid font. A style sheet takes precedence: with one set, name, size and face are not copied.
void VLayoutGrid::SyncGridFont()
{
	VGridView* view = GetGridView();
	if (!view)
		return;
	VGridFont font;
	view->GetFont(font);
	VLayoutObjectFontSpec& spec = GetFontSpec();
	if (font.GetStyleSheet() != VGridFont::kNoStyleSheet) {
		spec.SetStyleSheet(font.GetStyleSheet());
	} else {
		if (!font.GetName().IsEmpty())
			spec.fName = font.GetName();
		if (font.GetSize() > 0)
			spec.fSize = uint16_t(font.GetSize());
		// Bold is 1, italic 2 and underline 4, so bold with underline gives 5. The mask 7 makes
		// cleared styles count too.
		spec.SetFace(uint16_t((font.IsBold() ? 1 : 0) | (font.IsItalic() ? 2 : 0) | (font.IsUnderline() ? 4 : 0)), 7);
	}
	// An older description's grid font colour is the object's text colour.
	VLayoutObjectDrawingSpec& drawing = GetDrawingSpec();
	// The colour travels from font to object once. After the flag drops, the object's line colour
	// is the one that rules, as the lines below show.
	if (fLegacyFontColorPending) {
		VQzColor color;
		font.GetQzColor(color);
		drawing.SetLineColor(color);
		fLegacyFontColorPending = false;
	}
	font.SetColor(VGridDynamicColor(drawing.GetLineColor()));
	view->SetGridFont(font, VGridFont::kCopyColor);
}

// Gives null without a view or when no record can be made. The -17 passed to CompleteUpgrade has
// bit 0x10 clear, so sub-object names are kept and footers still pending stay pending.
MemHandle VLayoutGrid::MakeLegacyRecord() const
{
	if (!GetGridView())
		return nullptr;
	// A conversion still pending reaches the first column before the description is taken.
	const_cast<VLayoutGrid*>(this)->CompleteUpgrade(-17);
	MemHandle h = NewPlacedRecord(kRecordKindListBox);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fMethodReference = GetMethodNumber();
	record.fEvents = fEvents;
	record.fBorder = int16_t(GetBorderStyle());
	record.fListBoxKind = fDataKind == kDataArrays ? 34 : 35;
	if (fHidden)
		record.fHeader.fFlags |= kRecordFlagHidden;
	record.fDragDrop.fDragEnabled = fDraggable;
	record.fDragDrop.fDropEnabled = fDroppable;
	record.fParts->fVariableName = GetVariableText();
	// The record adopts the bag below, so it is not released here.
	VValueBag* bag = new VValueBag;
	VString kind;
	(void)WriteDescription(*bag, kind);
	record.fParts->fBag.Adopt(bag);
	return h;
}
