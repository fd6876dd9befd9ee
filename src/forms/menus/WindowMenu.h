#pragma once

// The design menus' Window menu (1601): below its five fixed items, the open windows grouped
// by kind and sorted by title, a separator before the groups of forms, object libraries,
// processes, searches and user windows; a table gives each item from 7 on its window.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/emulation/MacMenus.h"
#include "runtime/windows/WindowSeams.h"

#include <vector>

namespace ulmo {
class VWindow;
}
class VQzWindowState;

class VWindowMenuInfo {
public:
	VWindowMenuInfo(const VQzWindowState& inState, ulmo::sLONG inReference);
	virtual ~VWindowMenuInfo() = default;
	VWindowMenuInfo(const VWindowMenuInfo&) = default;
	VWindowMenuInfo& operator=(const VWindowMenuInfo&) = default;

	ulmo::VWindow* GetWindow() const { return fWindow.Get(); }
	const ulmo::VString& GetTitle() const { return fTitle; }
	ulmo::sLONG GetReference() const { return fReference; }
	ulmo::OsType GetKind() const { return fKind; }

private:
	ulmo::VRefPtr<ulmo::VWindow> fWindow;
	ulmo::VString fTitle;
	ulmo::sLONG fReference = 0;
	ulmo::OsType fKind = 0;
};

// 1 ("NSTR") to 12 ("SRCH"), 13 for any other kind.
ulmo::sLONG GetWindowKindRank(ulmo::OsType inKind);
// By kind rank, then by title.
bool CompareWindowMenuInfo(const VWindowMenuInfo& inA, const VWindowMenuInfo& inB);

// Lists the application's visible (or collapsed) windows of a kind other than 0 and "TABL"
// (dialogs are not listed) in the design Window menu; its four window commands are enabled
// when a window is listed and inDatabaseOpen. Nothing before the design menus are built.
void BuildWindowMenu(bool inDatabaseOpen);
// The window reference of each item from 7 on, 0 for a separator.
const std::vector<ulmo::sLONG>& GetWindowMenuReferences();
// The check mark of a listed window's item; nothing for a reference not listed.
void SetWindowItemChecked(ulmo::sLONG inReference, bool inChecked);
// A listed window's item takes the window's title again (a window gone keeps the old one).
void UpdateWindowItemTitle(ulmo::sLONG inReference);
// A window retitled by the language: its item follows.
class VWindowMenuTitles : public IWindowTitles {
public:
	void WindowTitleChanged(ulmo::sLONG inReference) override { UpdateWindowItemTitle(inReference); }
};

// The window of the item comes to the front; false for an item of no window still there.
bool SelectWindowMenuItem(ulmo::sLONG inItem);
