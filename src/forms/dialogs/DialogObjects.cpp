#include "forms/dialogs/DialogObjects.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/text/StyledEntryText.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource_variable.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "values/LanguageValue.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/VQzColor.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewRow.h"
#include "widgets/treeview/VTreeViewSelection.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <cstring>
#include <string>

using namespace ulmo;

namespace {

constexpr size_t kVariableNameLength = 255;
constexpr size_t kObjectNameLength = 31;
constexpr size_t kExtraTextLength = 255;
constexpr size_t kPascalLength = 255;

VString DesignationName(const char* inName, bool inByVariable)
{
	return VString(CutDialogName(inName, inByVariable ? kVariableNameLength : kObjectNameLength).c_str());
}

template <class Apply>
void ForEachDialogObject(const DialQzRec* inRecord, const char* inName, bool inByVariable, Apply inApply)
{
	for (VFormObject* object : FindDialogObjects(GetRunningDialogEntry(inRecord), inName, inByVariable))
		inApply(*object);
}

VString PascalUTF8(const uBYTE* inText)
{
	VString text;
	if (inText)
		text.FromUTF8(reinterpret_cast<const char*>(inText + 1), inText[0]);
	return text;
}

// A one-byte title outside the texts' ranges, or four bytes from a 0: a code, not a text.
bool IsRawTitleCode(const uBYTE* inTitle)
{
	if (inTitle[0] == 1)
		return !((inTitle[1] >= 32 && inTitle[1] <= 100) || inTitle[1] >= 132);
	return inTitle[0] == 4 && inTitle[1] == 0;
}

VFormObject_Control* FocusedControl(const DialQzRec* inRecord)
{
	const saisierec* entry = GetRunningDialogEntry(inRecord);
	return entry && !entry->IsClosed() ? dynamic_cast<VFormObject_Control*>(entry->GetCurrentObject()) : nullptr;
}

// The dialog variable for one call; null without a context or a name.
VRefPtr<VDataSource_DialQz> DialogVariable(const DialQzRec* inRecord, const char* inName)
{
	VDBLanguageContext* context = inRecord ? inRecord->GetLanguageContext() : nullptr;
	if (!context || !inName || !*inName)
		return VRefPtr<VDataSource_DialQz>();
	return VRefPtr<VDataSource_DialQz>(new VDataSource_DialQz(context, inName), false);
}

bool IsDefined(VDataSource& inVariable)
{
	StLanguageValue cell;
	return inVariable.GetValue(*cell) == 0 && cell->fKind != lkUndefined;
}

// The focused control; without one the text is cleared.
VFormObject_Control* FocusedControlOrClear(const DialQzRec* inRecord, VString& outText)
{
	VFormObject_Control* focused = FocusedControl(inRecord);
	if (!focused)
		outText.Clear();
	return focused;
}

} // namespace

// --- Designations

VDialQzObjectRef::VDialQzObjectRef(const char* inName, bool inByVariable)
	: VFormObjectRef(DesignationName(inName, inByVariable), inByVariable)
{}

VDialQzObjectRef::~VDialQzObjectRef() = default;

VDialQzObjectRef* NewDialogObjectRef(const char* inName, bool inByVariable) { return new VDialQzObjectRef(inName, inByVariable); }

std::vector<VFormObject*> FindDialogObjects(const saisierec* inEntry, const char* inName, bool inByVariable)
{
	std::vector<VFormObject*> found;
	const VFormContext* form = inEntry && inName && *inName && !inEntry->IsClosed() ? inEntry->GetFormContext() : nullptr;
	if (!form)
		return found;
	VRefPtr<VDialQzObjectRef> reference(NewDialogObjectRef(inName, inByVariable), false);
	for (VFormObjectIterator it(form, reference.Get()); it.Current(); it.NextFormObject())
		if (VFormObject* object = it.CurrentObject())
			found.push_back(object);
	return found;
}

// --- By object name

VFormObject* GetDialogObject(const DialQzRec* inRecord, const char* inName)
{
	std::vector<VFormObject*> found = FindDialogObjects(GetRunningDialogEntry(inRecord), inName, false);
	return found.empty() ? nullptr : found.front();
}

void ShowDialogObjectByName(DialQzRec* inRecord, const char* inName, bool inVisible)
{
	ForEachDialogObject(inRecord, inName, false, [inVisible](VFormObject& ioObject) { ioObject.SetHidden(!inVisible); });
}

void GetDialogObjectRect(const DialQzRec* inRecord, const char* inName, MacRect& outRect)
{
	VFormObject* object = GetDialogObject(inRecord, inName);
	outRect = object ? object->GetWindowQDRect() : MacRect();
}

void GetDialogObjectFormRect(const DialQzRec* inRecord, const char* inName, MacRect& outRect)
{
	VFormObject* object = GetDialogObject(inRecord, inName);
	const ObjectDescriptionRecord* record = object ? object->GetRecord() : nullptr;
	outRect = record ? record->fRect : MacRect();
}

void SetDialogObjectColorsByName(DialQzRec* inRecord, const char* inName, const VQzColor& inForeground, const VQzColor& inForeground2, const VQzColor& inBackground, const VQzColor& inBackground2)
{
	const VQzColor colors[4] = { inForeground, inForeground2, inBackground, inBackground2 };
	ForEachDialogObject(inRecord, inName, false, [&colors](VFormObject& ioObject) { ioObject.SetColors(colors); });
}

// --- By variable

void ShowDialogObject(DialQzRec* inRecord, const char* inVariable, bool inVisible)
{
	ForEachDialogObject(inRecord, inVariable, true, [inVisible](VFormObject& ioObject) { ioObject.SetHidden(!inVisible); });
}

void SetDialogObjectTitle(DialQzRec* inRecord, const char* inName, bool inByVariable, const VString& inTitle)
{
	ForEachDialogObject(inRecord, inName, inByVariable, [&inTitle](VFormObject& ioObject) { ioObject.SetTitle(inTitle); });
}

void SetDialogObjectPascalTitle(DialQzRec* inRecord, const char* inName, bool inByVariable, const uBYTE* inTitle)
{
	if (inTitle)
		SetDialogObjectTitle(inRecord, inName, inByVariable, PascalUTF8(inTitle));
}

void SetDialogObjectTitleUTF8(DialQzRec* inRecord, const char* inVariable, const uBYTE* inTitle)
{
	if (!inTitle)
		return;
	if (IsRawTitleCode(inTitle)) {
		SetDialogObjectPascalTitle(inRecord, inVariable, true, inTitle);
		return;
	}
	VString title;
	(void)CopyMacTextToString(inTitle + 1, inTitle[0], title);
	SetDialogObjectTitle(inRecord, inVariable, true, title);
}

void SetDialogObjectFont(DialQzRec* inRecord, const char* inVariable, uBYTE inStyle, const VString& inFontName, uint16_t inSize, sLONG inAlignment)
{
	ForEachDialogObject(inRecord, inVariable, true, [&](VFormObject& ioObject) {
		if (!inFontName.IsEmpty())
			ioObject.SetFontName(inFontName);
		ioObject.SetFontSize(inSize);
		ioObject.SetFontStyle(inStyle);
		ioObject.SetHorizontalAlignment(inAlignment);
	});
}

void SetDialogObjectColors(DialQzRec* inRecord, const char* inVariable, const VQzColor& inForeground, const VQzColor& inForeground2, const VQzColor& inBackground, const VQzColor& inBackground2)
{
	const VQzColor colors[4] = { inForeground, inForeground2, inBackground, inBackground2 };
	ForEachDialogObject(inRecord, inVariable, true, [&colors](VFormObject& ioObject) { ioObject.SetColors(colors); });
}

void SetDialogObjectEnterable(DialQzRec* inRecord, const char* inVariable, bool inEnterable)
{
	ForEachDialogObject(inRecord, inVariable, true, [inEnterable](VFormObject& ioObject) { ioObject.SetEnterable(inEnterable); });
}

void SetDialogObjectExtraText(DialQzRec* inRecord, const char* inVariable, const VString& inText)
{
	VString text(inText);
	if (text.GetLength() > VIndex(kExtraTextLength))
		text.Truncate(kExtraTextLength);
	ForEachDialogObject(inRecord, inVariable, true, [&text](VFormObject& ioObject) { ioObject.SetHelpTip(text); });
}

void SetDialogObjectEntryLimit(DialQzRec* inRecord, const char* inVariable, bool inMaximum, const EntryLimit& inLimit)
{
	ForEachDialogObject(inRecord, inVariable, true, [inMaximum, &inLimit](VFormObject& ioObject) {
		ObjectDescriptionRecord* record = dynamic_cast<VFormObject_Control*>(&ioObject) ? ioObject.GetRecord() : nullptr;
		if (!record || (!record->fEntryControl && !(record->fEntryControl = NewEntryControlHandle())))
			return;
		EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		(inMaximum ? fields.fMaximum : fields.fMinimum) = inLimit;
		SetEntryControlFields(record->fEntryControl, fields);
	});
}

void SetDialogPageObjectsEnterable(DialQzRec* inRecord, sLONG inPage, bool inEnterable)
{
	const saisierec* entry = GetRunningDialogEntry(inRecord);
	VFormContext* form = entry && !entry->IsClosed() ? entry->GetFormContext() : nullptr;
	if (!form || inPage < 0 || inPage > form->GetPageCount())
		return;
	for (VFormObject* object : form->GetAllObjects()) {
		if (object->GetPage() != inPage)
			continue;
		auto* control = dynamic_cast<VFormObject_Control*>(object);
		if (control && control->IsInput()) {
			control->SetEnterable(inEnterable);
			VQzColor colors[4];
			control->GetColors(colors);
			colors[2] = colors[3] = inEnterable ? VQzColor::White() : VQzColor(kColorCodeAutomaticBackground, kRGBAWhite);
			control->SetColors(colors);
		} else {
			object->SetEnabled(inEnterable);
		}
		object->InvalidateCache();
	}
}

// --- Enabling by variable

bool IsDialogObjectEnabled(const DialQzRec* inRecord, const char* inVariable)
{
	VRefPtr<VDataSource_DialQz> variable = DialogVariable(inRecord, inVariable);
	return variable && IsDefined(*variable) && !variable->GetStateFlag();
}

bool EnableDialogObject(DialQzRec* inRecord, const char* inVariable, bool inEnable)
{
	VRefPtr<VDataSource_DialQz> variable = DialogVariable(inRecord, inVariable);
	if (!variable || !IsDefined(*variable))
		return false;
	// The attribute is the lock: set when disabled.
	if (variable->GetStateFlag() == !inEnable)
		return true;
	variable->SetStateFlag(!inEnable);
	ForEachDialogObject(inRecord, inVariable, true, [inEnable](VFormObject& ioObject) { ioObject.SetEnabled(inEnable); });
	return true;
}

void ApplyDialogVariableLocks(const DialQzRec* inRecord)
{
	const saisierec* entry = GetRunningDialogEntry(inRecord);
	const VFormContext* form = entry && !entry->IsClosed() ? entry->GetFormContext() : nullptr;
	if (!form)
		return;
	for (VFormObject* object : form->GetAllObjects()) {
		const ObjectDescriptionRecord* record = object->GetRecord();
		if (!record || !record->fParts || record->fParts->fVariableName.IsEmpty())
			continue;
		VRefPtr<VDataSource_DialQz> variable = DialogVariable(inRecord, record->fParts->fVariableName.ToUTF8().c_str());
		if (variable && variable->GetStateFlag())
			object->SetEnabled(false);
	}
}

// --- The object with the focus

bool GetFocusedObjectStyledText(const DialQzRec* inRecord, VString& outText)
{
	VFormObject_Control* focused = FocusedControlOrClear(inRecord, outText);
	if (!focused)
		return false;
	if (!focused->IsStyledText())
		return false;
	if (const VStyledTextEditView* view = focused->GetEditView())
		outText = GetStyledStorageText(*view, false);
	else if (VDataSource* source = focused->GetDataSource())
		outText = ReadStyledValueText(*source);
	else
		outText.Clear();
	return true;
}

bool GetFocusedObjectText(const DialQzRec* inRecord, VString& outText)
{
	VFormObject_Control* focused = FocusedControlOrClear(inRecord, outText);
	if (!focused)
		return false;
	if (!focused->IsEditing())
		outText = focused->GetDisplayText();
	else
		outText = focused->IsStyledText() ? GetStyledPlainText(focused->GetEntryText()) : focused->GetEntryText();
	return true;
}

MemHandle GetFocusedObjectTextHandle(const DialQzRec* inRecord)
{
	VString text;
	(void)GetFocusedObjectText(inRecord, text);
	MemHandle handle = nullptr;
	if (!text.IsEmpty() && NewMacTextHandleFromString(text, &handle) == 0 && handle)
		return handle;
	return NewMemHandle(0);
}

bool SelectFocusedObjectText(DialQzRec* inRecord, sLONG inStart, sLONG inEnd)
{
	VFormObject_Control* focused = FocusedControl(inRecord);
	if (!focused || !focused->IsEditing())
		return false;
	focused->SelectRange(inStart, inEnd);
	return true;
}

uBYTE* GetPreviousFocusedObjectName(const DialQzRec* inRecord, uBYTE* outBuffer)
{
	if (!outBuffer)
		return nullptr;
	outBuffer[0] = 0;
	const saisierec* entry = GetRunningDialogEntry(inRecord);
	const VFormObject* previous = entry ? entry->GetPreviousObject() : nullptr;
	if (!previous)
		return outBuffer;
	const std::string name = CutDialogName(previous->GetName().ToUTF8().c_str(), kObjectNameLength);
	outBuffer[0] = uBYTE(name.size());
	std::memcpy(outBuffer + 1, name.data(), name.size());
	return outBuffer;
}

// --- Hierarchical lists

namespace {

// The named list's view and its first selected item; false without either.
bool FirstSelectedItem(const DialQzRec* inRecord, const char* inListName, VTreeViewArea*& outView, VRefPtr<VTreeItem>& outItem)
{
	auto* list = dynamic_cast<VFormObject_Tree*>(GetDialogObject(inRecord, inListName));
	outView = list ? list->GetTreeViewArea() : nullptr;
	outItem = outView ? outView->GetSelection().GetItem(1) : VRefPtr<VTreeItem>();
	return outItem != nullptr;
}

sLONG ItemAttribute(const VTreeItem* inItem, const char* inName)
{
	const VValueBag* bag = inItem ? inItem->GetBag() : nullptr;
	sLONG value = 0;
	return bag && bag->GetLong(inName, value) ? value : 0;
}

} // namespace

bool GetDialogHListSelection(const DialQzRec* inRecord, const char* inListName, DialogHListItemData* outData, sLONG* outRow, uBYTE* outText, sLONG* outSubList, sLONG* outIcon)
{
	VTreeViewArea* view = nullptr;
	VRefPtr<VTreeItem> item;
	const bool selected = FirstSelectedItem(inRecord, inListName, view, item);
	if (outRow)
		*outRow = selected ? view->GetRowOfItem(item.Get()) : 0;
	if (!selected)
		return false;
	if (outData)
		*outData = { item->GetUserData(), GetItemX(item.Get()), GetItemXl(item.Get()) };
	if (outText) {
		const std::string text = CutDialogName(item->GetTextRef().ToUTF8().c_str(), kPascalLength);
		outText[0] = uBYTE(text.size());
		std::memcpy(outText + 1, text.data(), text.size());
	}
	if (outSubList)
		*outSubList = item->HasSublist() ? item->PeekSublist()->GetListReference() : 0;
	if (outIcon)
		*outIcon = item->GetIconReference();
	return true;
}

bool GetDialogHListSelectionFrame(const DialQzRec* inRecord, const char* inListName, VRect& outFrame)
{
	outFrame = VRect();
	VTreeViewArea* view = nullptr;
	VRefPtr<VTreeItem> item;
	if (!FirstSelectedItem(inRecord, inListName, view, item))
		return false;
	VTreeViewRow row;
	view->LayoutRowOfItem(item.Get(), row, true);
	outFrame = view->FrameToHwnd(row.fRowRect);
	return true;
}

sLONG GetItemX(const VTreeItem* inItem) { return ItemAttribute(inItem, "X"); }

sLONG GetItemXl(const VTreeItem* inItem) { return ItemAttribute(inItem, "Xl"); }

// --- Names

bool EqualObjectName(const uBYTE* inPascalName, const char* inName)
{
	if (!inPascalName || !inName)
		return false;
	const VString name = PascalUTF8(inPascalName);
	const VString other(inName);
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	return collator ? collator->EqualString_Like(name.View(), other.View(), false) : name == other;
}

bool MatchObjectName(const uBYTE* inPascalName, const char* inName) { return EqualObjectName(inPascalName, inName); }

bool EqualPascalAndCName(const char* inName, const uBYTE* inPascalName)
{
	if (!inName || !inPascalName)
		return false;
	const size_t length = std::strlen(inName);
	return length == inPascalName[0] && std::memcmp(inName, inPascalName + 1, length) == 0;
}
