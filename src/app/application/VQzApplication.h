#pragma once

// The desktop application object: the command line, the preferences and the choice of what
// to open at start-up over the core application. Opening a database is not built yet: a run
// with nothing to open, or with something to open, tells so and ends with status 2.

#include "app/application/VQzCoreApplication.h"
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

protected:
	bool InitPreferences() override;

private:
	std::vector<std::string> fArgs;
	ulmo::VRefPtr<ulmo::VJSONObject> fStartupOptions;
};
