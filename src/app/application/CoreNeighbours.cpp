#include "app/application/CoreNeighbours.h"

#include "app/application/VQzApplicationWindows.h"
#include "app/usermode/ClipboardWindow.h"
#include "app/windows/ApplicationToolbar.h"
#include "forms/menus/VTreeMenuManager.h"
#include "resources/VSwapMgr.h"
#include "widgets/painters/VI_Manager.h"

namespace {

class VStandInNeighbours : public IQzProcessServices, public IQzDialogServices, public IQzFormObjectServices, public IQzTextObjectServices, public IQzWidgetServices, public IQzPrintingServices, public IQzResourceServices, public IQzMenuServices, public IQzConnectionServices, public IQzPictureServices, public IQzSpellServices, public IQzEditorServices {
public:
	IQzWindowManager* CreateWindowManager() override { return new VQzApplicationWindows; }
	void DeleteProgressManager() override {}
	// No built-in dialogs exist yet; the internal dialogs database comes with them.
	VQzDatabase* OpenInternalDialogsDatabase() override { return nullptr; }
	void CloseInternalDialogsDatabase(VQzDatabase*) override {}
	// Headless runs have no one to ask: a quit asked for is a quit confirmed.
	bool Confirm(const char*) override { return true; }
	void InstallPickerDelegate() override {}
	void RemovePickerDelegate() override {}
	void HideFontAndColorPanels() override {}
	void RegisterTextStyleMenuNames() override {}
	void ClearTextStyleNameLists() override {}
	void SetDrawingContextChecks(bool inOn) override { EnableHDCChecks(inOn); }
	void CreatePainterManager() override
	{
		VI_Manager::Create();
		VI_Manager::Get()->LoadPictures();
	}
	void UpdatePainters() override
	{
		if (VI_Manager* manager = VI_Manager::Get())
			manager->UpdatePainters();
	}
	void DeletePainterManager() override { VI_Manager::Destroy(); }
	void LoadSystemColors() override {}
	ulmo::VError LoadByteSwapTemplates() override { return ::LoadByteSwapTemplates(); }
	void CreatePseudoResManager() override {}
	void DeleteTreeMenuManager() override { ::DeleteTreeMenuManager(); }
	void DeleteFloatingToolbar() override { SetToolbar(nullptr); }
	void InitPictureLibrary() override {}
	void StartSpellChecking() override {}
	void StopSpellChecking() override {}
	void ApplyPreferences() override {}
	void ShowClipboardWindow() override { ::ShowClipboardWindow(); }
};

} // namespace

const VQzNeighbours& GetStandInNeighbours()
{
	static VStandInNeighbours sStandIns;
	static const VQzNeighbours sSet{ &sStandIns, &sStandIns, &sStandIns, &sStandIns, &sStandIns, &sStandIns,
		&sStandIns, &sStandIns, &sStandIns, &sStandIns, &sStandIns, &sStandIns };
	return sSet;
}
