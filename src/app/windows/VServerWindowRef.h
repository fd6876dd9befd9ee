#pragma once

// A weak reference to a window of the server: it answers the window only while the server
// still has that very window (a later window at the same address has another handle).

#include "platform/panes/VWindow.h"

class VServerWindowRef {
public:
	VServerWindowRef() = default;
	explicit VServerWindowRef(ulmo::VWindow* inWindow) { Set(inWindow); }
	void Set(ulmo::VWindow* inWindow)
	{
		fWindow = inWindow;
		fHandle = inWindow ? inWindow->GetNativeHandle() : 0;
	}
	ulmo::VWindow* Get() const
	{
		if (!fWindow || !ulmo::VWindowMgr::Get().IsWindow(fWindow) || fWindow->GetNativeHandle() != fHandle)
			return nullptr;
		return fWindow;
	}

private:
	ulmo::VWindow* fWindow = nullptr;
	uintptr_t fHandle = 0;
};
