/*
 * Finds a process's XML objects through its language context. The settings are built here on first
 * request and stored in a context slot, while the manager is obtained from the context or root,
 * which is given a factory function for it.
 */
#include "xml/dom/ProcessXMLObjects.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"

#include <memory>

namespace {

class VXMLSettingsAttachment final : public IContextAttachment {
public:
	VXMLSettings fSettings;
};

ulmo::IRefCountable* MakeXMLManager()
{
	return new VXMLMgr;
}

} // namespace

VXMLSettings* GetXMLSettings(VDBLanguageContext& inContext)
{
	// The slot holds nothing but the settings this file puts there.
	auto* held = static_cast<VXMLSettingsAttachment*>(inContext.GetXMLSettingsSlot());
	if (!held) {
		auto made = std::make_unique<VXMLSettingsAttachment>();
		// The raw pointer is taken before the move, since made is empty once the context owns the
		// object.
		held = made.get();
		inContext.SetXMLSettingsSlot(std::move(made));
	}
	return &held->fSettings;
}

VXMLMgr* GetXMLManager(VDBLanguageContext& inContext)
{
	return static_cast<VXMLMgr*>(inContext.GetXMLManager(&MakeXMLManager));
}

VXMLMgr* GetXMLManager(VDBLanguageRoot& inRoot)
{
	return static_cast<VXMLMgr*>(inRoot.GetXMLManager(&MakeXMLManager));
}
