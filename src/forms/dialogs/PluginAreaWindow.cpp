#include "forms/dialogs/PluginAreaWindow.h"

#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowPlacement.h"
#include "runtime/windows/WindowLayer.h"


using namespace ulmo;

namespace {

constexpr const char* kAreaObjectName = "zone";
constexpr sLONG kAreaFormSide = 400;

VRefPtr<VJSONObject> MakeAreaFormDescription(const VString& inAreaName)
{
	VRefPtr<VJSONObject> area(new VJSONObject, false);
	area->SetPropertyAsString(VString("type"), VString("plugin"));
	area->SetPropertyAsString(VString("pluginAreaKind"), inAreaName);
	area->SetPropertyAsString(VString("dataSource"), VString("__zone__"));
	area->SetPropertyAsString(VString("borderStyle"), VString("none"));
	area->SetPropertyAsString(VString("sizingX"), VString("grow"));
	area->SetPropertyAsString(VString("sizingY"), VString("grow"));
	area->SetPropertyAsString(VString("stroke"), VString("black"));
	area->SetPropertyAsString(VString("fill"), VString("white"));
	area->SetPropertyAsLong(VString("left"), 0);
	area->SetPropertyAsLong(VString("top"), 0);
	area->SetPropertyAsLong(VString("width"), kAreaFormSide);
	area->SetPropertyAsLong(VString("height"), kAreaFormSide);
	VRefPtr<VJSONObject> objects(new VJSONObject, false);
	objects->SetProperty(VString(kAreaObjectName), VJSONValue(area.Get()));
	VRefPtr<VJSONObject> page(new VJSONObject, false);
	page->SetProperty(VString("objects"), VJSONValue(objects.Get()));
	VRefPtr<VJSONArray> pages(new VJSONArray, false);
	pages->Push(VJSONValue(VRefPtr<VJSONObject>(new VJSONObject, false).Get())); // page 0: none
	pages->Push(VJSONValue(page.Get()));
	VRefPtr<VJSONObject> form(new VJSONObject, false);
	form->SetPropertyAsLong(VString("width"), kAreaFormSide);
	form->SetPropertyAsLong(VString("height"), kAreaFormSide);
	form->SetProperty(VString("pages"), VJSONValue(pages.Get()));
	return form;
}

// The first plug-in area of the context's form.
VFormObject_Plugin* FindFirstPluginArea(const VFormContext* inContext)
{
	for (VFormObjectIterator it(inContext, nullptr); it.Current(); it.NextFormObject())
		if (auto* area = dynamic_cast<VFormObject_Plugin*>(it.CurrentObject()))
			return area;
	return nullptr;
}

} // namespace

VFormInfo* BuildPluginAreaForm(const VString& inAreaName)
{
	VRefPtr<VJSONForm> description(new VJSONForm(nullptr, nullptr, VString(kAreaObjectName), nullptr, MakeAreaFormDescription(inAreaName).Get()), false);
	return description->MakeFormInfo(0);
}

VFormObject_Plugin* OpenPluginAreaWindow(VDBLanguageContext* inContext, const VString& inAreaName, const VRect& inRect, const VString& inTitle, sLONG inType, uint32_t inFlags,
	const VQzWindowPlacement* inPlacement, sLONG inOption)
{
	if (!inContext || PluginHostSlot().Get().FindPluginCommandByName(inAreaName) < 1)
		return nullptr;
	VRefPtr<VFormInfo> form(BuildPluginAreaForm(inAreaName), false);
	if (!form)
		return nullptr;
	// The placement decides only for a rectangle left empty; a window needs a size to open at,
	// the form's until the placement gives its own.
	const bool placed = inPlacement && (inRect.GetWidth() <= 0 || inRect.GetHeight() <= 0);
	VRect rect = inRect;
	if (placed)
		rect = VRect::FromSize(0, 0, kAreaFormSide, kAreaFormSide);
	else if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0)
		return nullptr;
	DialQzRec* record = CreateDialogRecord(nullptr, inContext);
	record->SetForm(*form, VString(kAreaObjectName));
	// The dialog owns the record; the list of open dialogs holds it while its window is open.
	VRefPtr<VQzDialog> dialog(new VQzDialog(record, nullptr), false);
	if (!dialog->OpenWithParentInRect(inType, nullptr, inOption, rect)) {
		dialog->Close(false);
		return nullptr;
	}
	dialog->SetTitle(inTitle);
	VWindow* window = dialog->GetWindow();
	// The dialog opens at the form's size; the area grows or shrinks with its window.
	if (placed && window)
		FormWindowOpenerSlot().Get().PlaceWindow(window, *inPlacement, (inFlags & kPluginAreaWindowFitFlag) != 0);
	else if (window)
		ResizeWindow(window, rect.GetWidth(), rect.GetHeight(), false);
	saisierec* entry = StartDialogInLoop(*dialog, true) ? record->GetEntry() : nullptr;
	VFormObject_Plugin* area = entry ? FindFirstPluginArea(entry->GetFormContext()) : nullptr;
	if (!area) {
		dialog->Close(false);
		return nullptr;
	}
	if (window)
		(void)ActivateWindow(window, false);
	return area;
}
