// The form's menu bar: the bar its description names ("menuBar": a stored bar's name or
// number) joins the process's bar while the form's input runs, and leaves when it closes.

#include "forms/entry/saisierec.h"

#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/ProcessNumbers.h"
#include "language/context/VDBLanguageContext.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/windows/VWindowStack.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstdlib>

using namespace ulmo;

namespace {

// The number ("Qz_id") of the database's stored bar of that name; 0 when none.
sLONG StoredMenuBarNumber(VQzDatabase* inDatabase, const VString& inName)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	CPseudoResContainer* container = inDatabase ? inDatabase->GetResourceContainer() : nullptr;
	VMenuList* list = manager ? manager->FindStructureList(inDatabase) : nullptr;
	if (!container || !list || inName.IsEmpty())
		return 0;
	const sLONG resource = container->GetResourceIDByName(kMenuBarBagResType, inName);
	VTreeMenu* bar = resource != 0 ? manager->FindMenuBar(list->GetMenuBarNameByNumber(resource)) : nullptr;
	return bar ? bar->GetID() : 0;
}

sLONG FormMenuBarNumber(const VFormContext& inContext)
{
	VJSONForm* form = inContext.GetFormInfo().GetJSONForm();
	VJSONObject* description = form ? form->GetDescription() : nullptr;
	if (!description)
		return 0;
	const VJSONValue bar = description->GetProperty(VString("menuBar"));
	if (bar.IsNumber())
		return sLONG(bar.GetNumber());
	return bar.IsString() ? StoredMenuBarNumber(inContext.GetDatabase(), bar.GetString()) : 0;
}

} // namespace

void saisierec::InstallFormMenuBar(bool inWithWindowTest)
{
	if (!fContext)
		return;
	fMenuBarNumber = FormMenuBarNumber(*fContext);
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return;
	if (inWithWindowTest) {
		VDBLanguageContext* language = fContext->GetLanguageContext();
		VWindowStack* stack = language ? language->GetWindowStack() : nullptr;
		if (!stack || stack->GetFrontWindow() != fWindow)
			return;
	}
	const sLONG number = std::abs(fMenuBarNumber);
	// Copied afresh from the stored bar unless another process shows it already.
	const bool reload = !inWithWindowTest && number != 0 && !manager->IsMenuBarNumberInUse(number);
	SetProcessFormMenuBar(number, VString(), reload, false, -1, fContext->GetDatabase());
}

void saisierec::ReleaseFormMenuBar()
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!manager)
		return;
	const sLONG number = std::abs(fMenuBarNumber);
	if (number != 0 && manager->GetProcessMenuBars(-1).fFormSource.GetNumber() == number)
		SetProcessFormMenuBar(0, VString(), false, false, -1, fContext ? fContext->GetDatabase() : nullptr);
	// The form whose event opened this one shows its own bar again.
	saisierec* outer = fContext ? GetRunningEntry(fContext->GetLanguageContext()) : nullptr;
	if (outer && outer != this && !outer->IsClosed())
		outer->InstallFormMenuBar(false);
}

bool saisierec::HandleMenuCommand(int32_t inCommand, bool)
{
	const int32_t menu = int32_t(uint32_t(inCommand) >> 16);
	if (menu == 0 || !fContext)
		return true;
	// A dialog built as a form: its controller's menu operation, else onMenuSelect.
	if (fDelegate)
		return fDelegate->OnMenuCommand(fDialog, int16_t(menu), int16_t(inCommand & 0xFFFF)) || DispatchMenuSelect(inCommand, VString(), nullptr) != 0;
	// The item runs only once the current object committed what was typed (unless it runs
	// without validating).
	VTreeMenuManager* manager = PeekTreeMenuManager();
	VTreeMenuItem* item = nullptr;
	if (manager) {
		VProcessMenuBars& bars = manager->GetProcessMenuBars(CurrentProcessNumber.load());
		for (VTreeMenu* bar : { bars.fFormWorking.GetMenu(), bars.fProcessWorking.GetMenu() })
			if (!item && bar)
				item = bar->FindItemOfMenuCommand(inCommand);
	}
	if (item && item->GetExecuteWithoutValidating() != 0)
		return false;
	return !CommitCurrentValue();
}
