#include "platform/panes/VDisplay.h"

#include "platform/panes/VWindow.h"

namespace ulmo {

bool VDisplay::GetScreenRect(VRect& outRect, size_t inScreen)
{
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (inScreen >= screens.size())
		return false;
	outRect = screens[inScreen];
	return true;
}

} // namespace ulmo
