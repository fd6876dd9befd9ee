/*
 * Owns the one pair of screen and printer painters and hands them to the drawing code. Create
 * builds and initialises them, GetWidgetPainter picks one by look code, and Destroy releases them
 * before freeing the manager. Without a manager, Get and GetWidgetPainter return null, so callers
 * must check. The device-context switches are two separate flags that don't touch the painters.
 */
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VSystem.h"
#include "widgets/painters/GCVI_Handler_Printer.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"
#include "widgets/painters/GCVI_Handler_WindowsTheme.h"

using namespace ulmo;

namespace {

VI_Manager* sWidgetManager = nullptr;
bool sHDCChecksOn = false;
bool sHDCChecksHandedOver = false;

} // namespace

VI_Manager::VI_Manager()
{
	// Linux has no visual styles (VSystem::IsXP answers false): the classic painter draws the
	// screen.
	if (VSystem::IsXP())
		fScreen = std::make_unique<GCVI_Handler_WindowsTheme>();
	else
		fScreen = std::make_unique<GCVI_Handler_WindowsClassic>();
	fPrinter = std::make_unique<GCVI_Handler_Printer>();
	fScreen->Init();
	fPrinter->Init();
}

VI_Manager::~VI_Manager() = default;

VI_Manager* VI_Manager::Create()
{
	if (sWidgetManager == nullptr)
		sWidgetManager = new VI_Manager();
	return sWidgetManager;
}

VI_Manager* VI_Manager::Get()
{
	return sWidgetManager;
}

void VI_Manager::Destroy()
{
	if (sWidgetManager == nullptr)
		return;
	// Release comes before the delete, since the unique_ptr members destroy the painters along
	// with the manager.
	sWidgetManager->fScreen->Release();
	sWidgetManager->fPrinter->Release();
	delete sWidgetManager;
	sWidgetManager = nullptr;
}

sLONG VI_Manager::GetLookCode(const GCVI_Handler* inPainter) const
{
	// The marker is tested before the pointer is used: it is -1, not an object.
	if (inPainter == kVIPainterMarker)
		return 6;
	return (inPainter != nullptr ? inPainter : fScreen.get())->GetLookCode();
}

void VI_Manager::LoadPictures()
{
	fScreen->LoadPictures();
	fPrinter->LoadPictures();
}

void VI_Manager::UpdatePainters()
{
	fScreen->Init();
	fPrinter->Init();
}

GCVI_Handler* GetWidgetPainter(sWORD inLookCode)
{
	if (sWidgetManager == nullptr)
		return nullptr;
	return inLookCode == 7 ? &sWidgetManager->GetPrinterPainter() : &sWidgetManager->GetScreenPainter();
}

bool RetainThemeFont(VFormContext*, sLONG inTheme, VFont& outFont)
{
	GCVI_Handler* painter = GetWidgetPainter(0);
	if (painter == nullptr || inTheme < 1 || inTheme > 3)
		return false;
	// The theme is only checked for its range; 1, 2 and 3 all ask for the same font.
	outFont = painter->RetainFont(kVIPlainArea, 0, 0, 2);
	return true;
}

void EnableHDCChecks(bool inOn)
{
	sHDCChecksOn = inOn;
	sHDCChecksHandedOver = inOn;
}

void SuspendHDCChecks()
{
	sHDCChecksHandedOver = false;
}

void ResumeHDCChecks()
{
	// Copies the remembered flag, so one resume undoes any number of suspends.
	sHDCChecksHandedOver = sHDCChecksOn;
}

bool AreHDCChecksEnabled()
{
	return sHDCChecksOn;
}

bool AreHDCChecksHandedOver()
{
	return sHDCChecksHandedOver;
}

bool IsThemedDrawing()
{
	if (!VSystem::IsXP() || sWidgetManager == nullptr)
		return false;
	const auto* themed = dynamic_cast<const GCVI_Handler_WindowsTheme*>(&sWidgetManager->GetScreenPainter());
	return themed != nullptr && themed->IsThemed();
}
