#pragma once

// The host windows' side of opening a form's window (OpenFormWindow): a document window of
// the form's size titled by the form, placed on the screen (inside the MDI frame when there is
// one), with its state for the calling process. The type's window definitions and the stored
// geometry of forms are not read yet: every form window is a plain document window.

#include "forms/context/FormWindows.h"

class VFormWindowOpener : public IFormWindowOpener {
public:
	ulmo::sLONG OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore) override;
};
