/*
 * Keeps the main window's content rectangle in the user preferences and applies it when the window
 * is placed. Reading and saving both start by reloading the preferences from their file, so a save
 * builds on what the file holds now, and then replaces the copy kept by the settings levels. A
 * read yields either stored bounds or a default placement, and PlaceApplicationWindow tells the
 * two apart by whether the rectangle is empty. Rectangles are global content coordinates; the
 * frame is worked out only when the window is moved.
 */
#include "app/windows/WindowPlacement.h"

#include "app/windows/WindowBoundsPreferences.h"
#include "database/application/VQzDatabase_application.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VWindow.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr const char* kMainWindowBoundsName = "main";
constexpr double kTinyChange = 0.000001;

// The open application's user preferences as one level: read again from their file (the
// copy the open read when there is no file yet or it does not read). Null without an open
// application.
VRefPtr<VPreferences> LoadApplicationPreferences(VQzDatabase_application_impl*& outDatabase)
{
	outDatabase = GetDatabaseApplicationImpl();
	if (!outDatabase)
		return {};
	VSettingsLevels& levels = outDatabase->GetSettingsLevels();
	VRefPtr<VPreferences> preferences(new VPreferences, false);
	StErrorContextInstaller silent(false);
	VFile* file = levels.GetUserPreferencesFile();
	if (!file || !file->Exists() || preferences->Load(file->GetPath().GetNativePath()) != VE_OK) {
		// The bag is cloned so that a later write to these preferences leaves the levels' own copy
		// alone until it is replaced. With no copy either, an empty bag still gives the caller a
		// non-null result.
		const VValueBag* copy = levels.GetUserPreferences();
		VRefPtr<VValueBag> bag(copy ? copy->Clone() : new VValueBag, false);
		preferences->SetBag(bag.Get());
	}
	return preferences;
}

// Moves and resizes the window so that its global content rectangle becomes the one given
// (no redraw, the order kept).
void SetWindowContentRectGlobal(VWindow* inWindow, const VRect& inContent)
{
	const VRect content = GetWindowContentRectGlobal(inWindow);
	const double dx = inContent.fLeft - content.fLeft;
	const double dy = inContent.fTop - content.fTop;
	const double dWidth = inContent.GetWidth() - content.GetWidth();
	const double dHeight = inContent.GetHeight() - content.GetHeight();
	// Differences of rounding size count as none, so a window already in place gets no SetFrame.
	if (std::fabs(dx) <= kTinyChange && std::fabs(dy) <= kTinyChange && std::fabs(dWidth) <= kTinyChange && std::fabs(dHeight) <= kTinyChange)
		return;
	// The frame takes the content's differences, which keeps the borders as they are: content 600
	// wide at left 100, wanted 700 wide at left 120, moves the frame by 20 and then its right edge
	// by 100 more.
	VRect frame = inWindow->GetFrame().Offset(dx, dy);
	frame.fRight += dWidth;
	frame.fBottom += dHeight;
	inWindow->SetFrame(frame);
}

} // namespace

void GetMainWindowSavedBounds(VRect& outRect, VQzWindowPlacement& outPlacement)
{
	outPlacement.Reset();
	outRect = VRect();
	VQzDatabase_application_impl* database = nullptr;
	VRefPtr<VPreferences> preferences = LoadApplicationPreferences(database);
	VRect stored;
	if (preferences && ReadWindowBoundsPreference(*preferences, VString(kMainWindowBoundsName), stored)) {
		outRect = stored;
		return;
	}
	const float width = 600;
	const float height = 450;
	// Nothing is stored: outRect stays the default rectangle, and the caller works from this
	// placement of 600 by 450 instead.
	outPlacement.Set(0, 0, 40, 40);
	outPlacement.SetWidth(&width);
	outPlacement.SetHeight(&height);
}

VQzDatabase* SaveMainWindowBounds(const VWindow* inWindow)
{
	// Without a window nothing is written; the result still tells whether an application is open.
	if (!inWindow) {
		VQzDatabase_application_impl* database = nullptr;
		return LoadApplicationPreferences(database) ? database : nullptr;
	}
	return SaveMainWindowContentRect(GetWindowContentRectGlobal(inWindow));
}

VQzDatabase* SaveMainWindowContentRect(const VRect& inContent)
{
	VQzDatabase_application_impl* database = nullptr;
	VRefPtr<VPreferences> preferences = LoadApplicationPreferences(database);
	if (!preferences)
		return nullptr;
	WriteWindowBoundsPreference(*preferences, VString(kMainWindowBoundsName), inContent);
	VSettingsLevels& levels = database->GetSettingsLevels();
	VFile* file = levels.GetUserPreferencesFile();
	{
		// A failed save is passed over, and the levels' copy below is updated all the same.
		StErrorContextInstaller silent(false);
		if (file)
			(void)preferences->Save(file->GetPath().GetNativePath());
	}
	// The open's copy follows, so that the next reads see the bounds without the file too.
	levels.SetUserPreferences(preferences->GetBag(), file);
	return database;
}

void PlaceApplicationWindow(VWindow* inWindow)
{
	if (!inWindow)
		return;
	VQzWindowPlacement placement;
	VRect saved;
	GetMainWindowSavedBounds(saved, placement);
	if (!saved.IsEmpty()) {
		SetWindowContentRectGlobal(inWindow, saved);
		// Saved bounds may date from another screen arrangement, hence the fit after they are set.
		FitWindowToScreen(inWindow, true, false);
		return;
	}
	float width = 0;
	float height = 0;
	if (placement.GetWidth(width) && placement.GetHeight(height)) {
		// The size is set first, with the top left corner kept, so that PlaceWindowOnScreen works
		// on the window at its new size.
		const VRect content = GetWindowContentRectGlobal(inWindow);
		SetWindowContentRectGlobal(inWindow, VRect::FromSize(content.fLeft, content.fTop, width, height));
	}
	PlaceWindowOnScreen(inWindow, placement.GetHorizontalCode(), placement.GetVerticalCode(), placement.GetHorizontalOffset(), placement.GetVerticalOffset());
}
