#pragma once

// Who the current user is, for plug-ins that ask (selector 400): the application's own query,
// which it installs at its start. Without it (a tool that runs no application) no user: 0.

#include "platform/base/VServiceSlot.h"
#include "platform/base/VTypes.h"

class IPluginUserQuery {
public:
	virtual ulmo::sLONG GetCurrentUserNumber() = 0;

protected:
	~IPluginUserQuery() = default;
};

class VNoPluginUserQuery : public IPluginUserQuery {
public:
	ulmo::sLONG GetCurrentUserNumber() override { return 0; }
};

ulmo::VServiceSlot<IPluginUserQuery>& PluginUserQuerySlot();
