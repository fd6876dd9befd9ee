#include "database/application/ApplicationPlugins.h"

namespace {

// Without the plug-in host: no plug-ins, nothing to fail on, and every application has its
// (empty) list.
class VNoApplicationPlugins : public IApplicationPlugins {
public:
	bool LoadPlugins(VQzDatabase&, ulmo::VString&) override { return true; }
	void UnloadPlugins(VQzDatabase&) override {}
	int32_t CountPlugins(const VQzDatabase&) override { return 0; }
};

} // namespace

ulmo::VServiceSlot<IApplicationPlugins>& ApplicationPluginsSlot()
{
	static ulmo::VServiceSlotWith<IApplicationPlugins, VNoApplicationPlugins> slot("IApplicationPlugins");
	return slot;
}
