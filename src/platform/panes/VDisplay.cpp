/*
 * Answers questions about screens from the window server's current list, and keeps the colour
 * depths set through it in one process-wide vector. No real display mode changes here: a depth
 * that was set is only what the getter answers afterwards.
 */
#include "platform/panes/VDisplay.h"

#include "platform/panes/VWindow.h"

#include <algorithm>
#include <vector>

namespace ulmo {

namespace {

constexpr sLONG kDefaultDepth = 32;

// The depths set, by screen; a screen past the end shows the default.
std::vector<sLONG>& SetDepths()
{
	static std::vector<sLONG> sDepths;
	return sDepths;
}

} // namespace

size_t VDisplay::GetScreensCount() { return VWindowMgr::Get().GetScreens().size(); }

bool VDisplay::GetScreenRect(VRect& outRect, size_t inScreen)
{
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (inScreen >= screens.size())
		return false;
	outRect = screens[inScreen];
	return true;
}

bool VDisplay::GetScreenColorDepth(sLONG& outDepth, size_t inScreen)
{
	if (inScreen >= GetScreensCount())
		return false;
	const std::vector<sLONG>& depths = SetDepths();
	// The vector may be shorter than the screen list: after only screen 1 is set to 16 it holds 32
	// and 16, and screen 2 still answers 32.
	outDepth = inScreen < depths.size() ? depths[inScreen] : kDefaultDepth;
	return true;
}

bool VDisplay::SetScreenColorDepth(sLONG inDepth, size_t inScreen)
{
	constexpr sLONG kDepths[] = { 1, 2, 4, 8, 16, 24, 32 };
	if (inScreen >= GetScreensCount() || std::find(std::begin(kDepths), std::end(kDepths), inDepth) == std::end(kDepths))
		return false;
	std::vector<sLONG>& depths = SetDepths();
	if (depths.size() <= inScreen)
		depths.resize(inScreen + 1, kDefaultDepth);
	depths[inScreen] = inDepth;
	return true;
}

void VDisplay::ResetScreenColorDepths() { SetDepths().clear(); }

} // namespace ulmo
