#include "platform/panes/XWinUxTheme.h"

namespace ulmo {

namespace {

XWinUxTheme* sInstalledTheme = nullptr;

} // namespace

XWinUxTheme& XWinUxTheme::Get()
{
	static XWinUxTheme sSystemTheme;
	return sInstalledTheme != nullptr ? *sInstalledTheme : sSystemTheme;
}

void XWinUxTheme::Install(XWinUxTheme* inTheme)
{
	sInstalledTheme = inTheme;
}

} // namespace ulmo
