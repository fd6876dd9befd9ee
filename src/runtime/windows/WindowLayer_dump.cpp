// The window layer: the debugging description of the server's windows and the emulation's
// window records.

#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"

#include <string>

using namespace ulmo;

namespace {

// The native class every server window has.
constexpr const char* kNativeWindowClass = "QzPanesWindow";

const char* Bool(bool inValue) { return inValue ? "true" : "false"; }

} // namespace

// A null window still gives a line, with only the current process number, so a caller can pass on
// a failed lookup unchecked. An empty prefix leaves out the ": " as well.
VString DescribeWindowForDump(const VString& inPrefix, const VWindow* inWindow)
{
	std::string line;
	if (!inPrefix.IsEmpty())
		line.append(inPrefix.ToUTF8()).append(": ");
	// Read once, so that both kinds of line report the same moment.
	const sLONG current = CurrentProcessNumber.load();
	if (!inWindow) {
		line.append("WindowRef=NULL, CurrentPID=").append(std::to_string(current)).append("\n");
		return VString(line);
	}
	VString title;
	inWindow->GetTitle(title);
	line.append("WindowRef=").append(std::to_string(inWindow->GetNativeHandle()));
	line.append(", title=").append(title.ToUTF8());
	line.append(", visible=").append(Bool(inWindow->IsVisible()));
	line.append(", active=").append(Bool(IsNativeWindowActive(inWindow)));
	line.append(", ClassName=").append(kNativeWindowClass);
	line.append(", WindowPID=").append(std::to_string(GetWindowProcess(inWindow)));
	line.append(", CurrentPID=").append(std::to_string(current));
	// Tests a single style bit; TestWindowPopupFlags also accepts the type-ahead and drop-down
	// list styles.
	line.append(", IsCombo=").append(Bool((inWindow->GetStyle() & kWindowComboListStyle) != 0));
	line.append("\n");
	return VString(line);
}

VString DumpWindowLists(bool inVisibleOnly)
{
	VString text("========== GUI window list ==========\n");
	// The condition declares the window, so the loop ends at the iterator's first null. Child
	// windows are listed in both modes; the flag only adds the visibility filter.
	for (VWindowListIterator iterator(inVisibleOnly ? (VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren) : VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next())
		text += DescribeWindowForDump(VString(), window);
	text += "========== Emulation window list ==========\n";
	for (WindowRecord* record = EmuGetFirstWindow(); record; record = record->fNextWindow) {
		if (inVisibleOnly && !record->fVisible)
			continue;
		// A record that has no server window converts to null and shows up as a "WindowRef=NULL"
		// line instead of being dropped. A window that has a record appears in both lists.
		text += DescribeWindowForDump(VString(), MakeWindowFromMacWindow(record));
	}
	return text;
}
