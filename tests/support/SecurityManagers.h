#pragma once

// A users and groups manager a test makes itself. The tokens a manager issues retain it and
// it keeps the list of them, so whoever owns a manager lets go of that list first (as the
// database does when it lets go of its manager): this reference does so as it goes.

#include "security/VSecurityManager.h"

namespace qztest {

class ManagerRef : public ulmo::VRefPtr<VSecurityManager> {
public:
	using ulmo::VRefPtr<VSecurityManager>::VRefPtr;
	ManagerRef(ulmo::VRefPtr<VSecurityManager>&& inManager)
		: ulmo::VRefPtr<VSecurityManager>(std::move(inManager))
	{}
	ManagerRef(ManagerRef&&) = default;
	ManagerRef& operator=(ManagerRef&&) = default;
	~ManagerRef()
	{
		if (VSecurityManager* manager = Get())
			manager->ReleaseTokens();
	}
};

} // namespace qztest
