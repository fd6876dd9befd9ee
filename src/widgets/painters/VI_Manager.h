#pragma once

// The process's widget painters: a screen painter (classic, or themed where the desktop has
// visual styles) and the printer painter. Created by the core application before any form is
// drawn and destroyed by its quit sequence.

#include "widgets/painters/GCVI_Handler.h"

#include <cstdint>
#include <memory>

class VFormContext;

class VI_Manager {
public:
	virtual ~VI_Manager();

	// Creates the manager once (a second call keeps the first); its painters are initialised.
	static VI_Manager* Create();
	// Null before Create and after Destroy.
	static VI_Manager* Get();
	// Releases both painters and frees the manager.
	static void Destroy();

	GCVI_Handler& GetScreenPainter() const { return *fScreen; }
	GCVI_Handler& GetPrinterPainter() const { return *fPrinter; }
	// The look code of the painter, of the screen painter for null, 6 for the marker -1.
	ulmo::sLONG GetLookCode(const GCVI_Handler* inPainter) const;
	// The screen painter's pictures, then the printer painter's.
	void LoadPictures();
	// Both painters read the system colours again.
	void UpdatePainters();

private:
	VI_Manager();

	std::unique_ptr<GCVI_Handler> fScreen;
	std::unique_ptr<GCVI_Handler> fPrinter;
};

// The printer painter for look code 7, the screen painter for any other; null without a manager.
GCVI_Handler* GetWidgetPainter(ulmo::sWORD inLookCode);
// The font of a font theme (1 "normal", 2 "main", 3 "additional") as the screen painter gives
// it for a form; form contexts carry no painter of their own yet, so every form shares the
// manager's. False (the font untouched) for another theme or without a manager.
bool RetainThemeFont(VFormContext* inContext, ulmo::sLONG inTheme, ulmo::VFont& outFont);
// Whether the screen draws with visual styles now: never on Linux (VSystem::IsXP is false).
bool IsThemedDrawing();
// The marker standing for "no particular painter".
inline GCVI_Handler* const kVIPainterMarker = reinterpret_cast<GCVI_Handler*>(intptr_t(-1));

// Device-context checks. Painters draw on graphic contexts, never on borrowed device contexts,
// so nothing here is checked: the switches keep their state (the remembered flag, and whether
// the check is handed to the emulation layer) for the callers that turn them.
void EnableHDCChecks(bool inOn);
// Withdraws the check from the emulation layer; Resume hands it back only when it is enabled.
void SuspendHDCChecks();
void ResumeHDCChecks();
bool AreHDCChecksEnabled();
bool AreHDCChecksHandedOver();
