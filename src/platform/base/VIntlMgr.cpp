#include "platform/base/VIntlMgr.h"

namespace ulmo {

VIntlMgr::VIntlMgr(DialectCode inDialect) : fDialect(inDialect), fCollator(std::make_unique<VCollator>(inDialect))
{
}

VIntlMgr::~VIntlMgr() = default;

VIntlMgr* VIntlMgr::GetDefaultMgr()
{
	static VIntlMgr* sDefault = new VIntlMgr(DC_ENGLISH_US);
	return sDefault;
}

}	// namespace ulmo
