#pragma once

// What the spell checker's tests stand on: a process whose product folder keeps the user's
// words, and the application's dictionary folder (a database's own) at a path.

#include "platform/base/VProcess.h"
#include "platform/base/VString.h"
#include "platform/panes/VSpellChecker.h"

#include <string>

namespace qztest {

class SpellTestProcess : public ulmo::VProcess {
protected:
	void DoQuit() override {}
};

class FolderApplication final : public ulmo::ISpellChecker_ApplicationIntf {
public:
	bool GetDictionaryFolderPath(ulmo::VString& outPath) override
	{
		outPath = ulmo::VString(fPath.c_str());
		return !fPath.empty();
	}
	std::string fPath;
};

} // namespace qztest
