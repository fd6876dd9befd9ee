#pragma once

// The file dialogs the document getters open for an empty path. The forms install the
// program's own ("FileDialog"); until then, headless, every dialog answers as cancelled.

#include "runtime/ServiceSlot.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

class IDocumentDialogs {
public:
	// The open dialog, or with inForSaving the save dialog, over the kinds (a ';' list of
	// types or extensions, empty for every document). True with the chosen path when the user
	// confirmed.
	virtual bool ChooseDocument(bool inForSaving, const ulmo::VString& inKinds, ulmo::VFilePath& outPath) = 0;

protected:
	~IDocumentDialogs() = default;
};

// Headless: nothing is chosen.
class VCancelledDocumentDialogs : public IDocumentDialogs {
public:
	bool ChooseDocument(bool inForSaving, const ulmo::VString& inKinds, ulmo::VFilePath& outPath) override;
};

ulmo::VServiceSlot<IDocumentDialogs>& DocumentDialogsSlot();
