#pragma once

// Shows the user the text of an import's log when it holds problems ("FDDetails"). The dialog
// is a form, above the database: the application's forms install it; where no one can be
// shown anything the log stays in its file, whose path the tools print.

#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

class IImportDetailsViewer {
public:
	virtual ~IImportDetailsViewer() = default;
	virtual void ShowDetails(const ulmo::VString& inText) = 0;
};

class VImportDetailsInFile : public IImportDetailsViewer {
public:
	void ShowDetails(const ulmo::VString&) override {}
};

ulmo::VServiceSlot<IImportDetailsViewer>& ImportDetailsViewerSlot();
