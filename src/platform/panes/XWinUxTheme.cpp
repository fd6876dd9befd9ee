/*
 * Hands out the process's theme, either the installed one or a default built on first use, and
 * maps theme names to class strings through a table that must keep the order of eUxThemeName.
 */
#include "platform/panes/XWinUxTheme.h"

#include <iterator>

namespace ulmo {

namespace {

XWinUxTheme* sInstalledTheme = nullptr;

constexpr const char* kUxThemeClassNames[] = {
	"BUTTON", "TOOLBAR", "HEADER", "TAB", "SCROLLBAR", "TRACKBAR", "PROGRESS", "EDIT",
	"COMBOBOX", "WINDOW", "TREEVIEW", "EXPLORERBAR", "SPIN", "TEXTSTYLE", "TASKDIALOG"
};

} // namespace

const char* GetUxThemeClassName(eUxThemeName inName)
{
	const auto index = static_cast<size_t>(inName);
	return index < std::size(kUxThemeClassNames) ? kUxThemeClassNames[index] : "";
}

XWinUxTheme& XWinUxTheme::Get()
{
	static XWinUxTheme sSystemTheme;
	return sInstalledTheme != nullptr ? *sInstalledTheme : sSystemTheme;
}

// Keeps the pointer without owning it, so the theme must outlive its installation.
void XWinUxTheme::Install(XWinUxTheme* inTheme)
{
	sInstalledTheme = inTheme;
}

} // namespace ulmo
