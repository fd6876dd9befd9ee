#pragma once

// What the core application calls of the areas around it that are not built yet, one
// interface per area. The program's start-up installs the real implementations as the areas
// land; until then the stand-ins (GetStandInNeighbours) answer as a headless program
// without those areas: no windows, painters, menus, plug-ins or editors. Tests install their
// own to watch the start-up and shutdown order or to make a step fail.

#include "platform/base/VTypes.h"

class VQzDatabase;

// The window manager of the process: the core application owns it from Init to its end.
class IQzWindowManager {
public:
	virtual ~IQzWindowManager() = default;
	virtual ulmo::sLONG CountVisibleWindows() const = 0;
	// The window commands of the core application ('WAIF' cascade, 'WBAF' expand, 'WMIA'
	// collapse all, 'WMIN' collapse the front one, 'cALL' close the current process's
	// windows after their forms end data entry); true when handled.
	virtual bool ExecuteWindowCommand(ulmo::OsType inCode) = 0;
};

// Processes and workers: the window manager and the progress manager.
class IQzProcessServices {
public:
	virtual ~IQzProcessServices() = default;
	// A new window manager, or null when none can be made (start-up then fails).
	virtual IQzWindowManager* CreateWindowManager() = 0;
	virtual void DeleteProgressManager() = 0;
};

// Database opening: the internal dialogs database and its built-in dialogs.
class IQzDialogServices {
public:
	virtual ~IQzDialogServices() = default;
	// Null when it cannot be opened; the service owns it until CloseInternalDialogsDatabase.
	virtual VQzDatabase* OpenInternalDialogsDatabase() = 0;
	virtual void CloseInternalDialogsDatabase(VQzDatabase* inDatabase) = 0;
	// The built-in confirmation dialog of an XLIFF key; true when confirmed.
	virtual bool Confirm(const char* inXliffKey) = 0;
};

// Form objects: the font and colour panels' picker delegate.
class IQzFormObjectServices {
public:
	virtual ~IQzFormObjectServices() = default;
	virtual void InstallPickerDelegate() = 0;
	virtual void RemovePickerDelegate() = 0;
	virtual void HideFontAndColorPanels() = 0;
};

// Text form objects: the names of the text style context menu.
class IQzTextObjectServices {
public:
	virtual ~IQzTextObjectServices() = default;
	virtual void RegisterTextStyleMenuNames() = 0;
	virtual void ClearTextStyleNameLists() = 0;
};

// Widget drawing: the painter manager and the drawing-context checks.
class IQzWidgetServices {
public:
	virtual ~IQzWidgetServices() = default;
	virtual void SetDrawingContextChecks(bool inOn) = 0;
	virtual void CreatePainterManager() = 0;
	virtual void UpdatePainters() = 0;
	virtual void DeletePainterManager() = 0;
};

// Printing: the system colours the printing code converts.
class IQzPrintingServices {
public:
	virtual ~IQzPrintingServices() = default;
	virtual void LoadSystemColors() = 0;
};

// Resources: byte-swap templates and the pseudo-resource manager.
class IQzResourceServices {
public:
	virtual ~IQzResourceServices() = default;
	// 0 or an error code (start-up then fails).
	virtual ulmo::VError LoadByteSwapTemplates() = 0;
	virtual void CreatePseudoResManager() = 0;
};

// Menus: the per-process menu bar manager.
class IQzMenuServices {
public:
	virtual ~IQzMenuServices() = default;
	virtual void DeleteTreeMenuManager() = 0;
};

// The server connection: its floating toolbar.
class IQzConnectionServices {
public:
	virtual ~IQzConnectionServices() = default;
	virtual void DeleteFloatingToolbar() = 0;
};

// Pictures: the codecs and handle allocator given to the picture library.
class IQzPictureServices {
public:
	virtual ~IQzPictureServices() = default;
	virtual void InitPictureLibrary() = 0;
};

// The plug-in host's spell-checker bridge and the spell checker's dialog.
class IQzSpellServices {
public:
	virtual ~IQzSpellServices() = default;
	virtual void StartSpellChecking() = 0;
	virtual void StopSpellChecking() = 0;
};

// The method editor and the form editor.
class IQzEditorServices {
public:
	virtual ~IQzEditorServices() = default;
	// The syntax settings and the form editor re-read the preferences.
	virtual void ApplyPreferences() = 0;
	virtual void ShowClipboardWindow() = 0;
};

// The set the core application calls; every member is set.
struct VQzNeighbours {
	IQzProcessServices* fProcesses;
	IQzDialogServices* fDialogs;
	IQzFormObjectServices* fFormObjects;
	IQzTextObjectServices* fTextObjects;
	IQzWidgetServices* fWidgets;
	IQzPrintingServices* fPrinting;
	IQzResourceServices* fResources;
	IQzMenuServices* fMenus;
	IQzConnectionServices* fConnection;
	IQzPictureServices* fPictures;
	IQzSpellServices* fSpelling;
	IQzEditorServices* fEditors;
};

// The stand-ins of a headless program without those areas (one process-wide set).
const VQzNeighbours& GetStandInNeighbours();
