#pragma once

// Regional settings of a dialect: its collator and the conventions texts follow.

#include "platform/base/VCollator.h"

namespace ulmo {

class VIntlMgr {
public:
	explicit VIntlMgr(DialectCode inDialect);
	~VIntlMgr();
	VIntlMgr(const VIntlMgr&) = delete;
	VIntlMgr& operator=(const VIntlMgr&) = delete;

	// The process-wide manager, made on first use.
	static VIntlMgr* GetDefaultMgr();

	DialectCode GetDialectCode() const { return fDialect; }
	VCollator* GetCollator() const { return fCollator.get(); }
	UniChar GetWildChar() const { return fCollator->GetWildChar(); }

private:
	DialectCode fDialect;
	std::unique_ptr<VCollator> fCollator;
};

}	// namespace ulmo
