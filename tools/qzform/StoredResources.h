#pragma once

// An application's resources opened for the stored-form commands (stored.cpp, layout.cpp).

#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <string>

namespace qzform {

// The resources of an application's structure file, closed (and written when fFlush is set)
// with the object.
struct StoredResources {
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	bool fFlush = false;
	StoredResources() = default;
	StoredResources(const StoredResources&) = delete;
	StoredResources& operator=(const StoredResources&) = delete;
	~StoredResources()
	{
		if (fStore)
			fStore->CloseAndDelete(fFlush);
	}
	// False, said on stderr, when the file is missing or does not open.
	bool Open(const std::string& inApplication, bool inReadOnly);
};

// FORM, the number of a form's FOQz resource; a usage error for any other text.
ulmo::sLONG StoredFormNumber(const std::string& inForm);

} // namespace qzform
