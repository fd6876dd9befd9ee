#pragma once

// The desktop application object: the command line, the preferences and the choice of what
// to open at start-up over the core application. Opening a database is not built yet: a run
// with nothing to open, or with something to open, tells so and ends with status 2.

#include "app/application/VQzCoreApplication.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"

#include <string>
#include <vector>

namespace ulmo {
class VCommandLineParser;
}

class VQzApplication : public VQzCoreApplication {
public:
	VQzApplication(int inArgc, const char* const* inArgv, const VQzNeighbours& inNeighbours = GetStandInNeighbours());
	~VQzApplication() override;

	bool Init(ulmo::uLONG inFlags) override;
	// Ends the run loop too (the run loop of opened databases is not built yet).
	void RequestQuit() override;

	// Registers the options and parses: 0, 2 when the version (or the help) was printed and
	// the program stops, or the parser's error code.
	ulmo::sLONG DoParseCommandLine(ulmo::VCommandLineParser& ioParser);
	// "structure", "data", "custom-dialog" and "custom-dialog-param" as the command line gave
	// them; null until a successful parse.
	ulmo::VJSONObject* GetStartupOptions() const { return fStartupOptions.Get(); }

	// Runs after a successful Init and before the run loop (tests watch or break the run).
	static void SetAfterInitHook(void (*inHook)());

	// The files of one major version in the product's preferences folder: the preferences,
	// the shortcuts and the folders of favorites and of window bounds. A missing current file
	// is carried forward from the newest older one (see InitPreferences).
	static constexpr const char* kPreferencesFileName = "Qz Preferences v17.QzPreferences";
	static constexpr const char* kShortcutsFileName = "Qz Shortcuts v17.xml";
	static constexpr const char* kFavoritesFolderName = "Favorites v17";
	static constexpr const char* kWindowBoundsFolderName = "Qz Window Bounds v17";
	// The preferences file in the preferences folder (made when missing); null without folder.
	ulmo::VFile* RetainPreferencesFile() const;
	ulmo::VString GetShortcutsFileName() const override { return ulmo::VString(kShortcutsFileName); }
	ulmo::VFolder* RetainWindowBoundsFolder(const ulmo::VFolder& inParent) const override;
	// The dialect "KeyboardMapping.xml" of the resources (or of the extensions folder) forces:
	// its first element "ForceDialect" (any case) holding a decimal number; -2 when there is none.
	ulmo::DialectCode ReadKeyboardMappingDialect() const;

protected:
	// Carries the preference, shortcut and favorite files forward from older versions, then
	// reads the preferences over the program's defaults.
	bool InitPreferences() override;
	// Writes the preferences back when they changed.
	void FlushPreferences() override;

private:
	std::vector<std::string> fArgs;
	ulmo::VRefPtr<ulmo::VJSONObject> fStartupOptions;
	ulmo::VRefPtr<ulmo::VFile> fPreferencesFile;
};
