#pragma once

// A named activity the program is busy with (a form shown, a long operation): while one
// lives the process counts as active and is not to be put to sleep or idled by the system.
// Tokens register themselves for as long as they live; the registry answers what is going on.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

class VActivityToken : public IRefCountable {
public:
	explicit VActivityToken(const VString& inName);
	VActivityToken(const VActivityToken&) = delete;
	VActivityToken& operator=(const VActivityToken&) = delete;

	const VString& GetName() const { return fName; }

	// The names of the living tokens, oldest first.
	static std::vector<VString> GetLiveActivityNames();
	static size_t CountLiveActivities();

protected:
	~VActivityToken() override;

private:
	const VString fName;
};

} // namespace ulmo
