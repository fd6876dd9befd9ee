#pragma once

// Where a dialog's window opens when its caller gives no rectangle: the bounds its form's
// geometry file keeps for the current user.

#include "forms/descriptions/VFormGeometry.h"

#include "platform/base/VRefCountable.h"

class DialQzRec;
class VFormContext;

struct VStoredDialogRect {
	GeometryRect fRect; // the window's content, as the geometry file keeps it
	bool fMaximized = false;
	int32_t fMaximizedX = 0;
	int32_t fMaximizedY = 0;
	// For the dialog's form context: only when the record's geometry flag asks for it.
	ulmo::VRefPtr<VFormGeometry> fGeometry;
};

// The stored bounds of the record's form (loaded in inForm, whose header gives the stamp the
// file must carry) in the record's database; a form of fixed width or height keeps its own
// (GetDialogFormSize). A geometry saved maximized goes to the form only with the geometry
// flag and while the window area is the one it was maximized in. False when the file holds
// no bounds for the form as it is now.
bool ComputeStoredDialogRect(const DialQzRec& inRecord, const VFormContext& inForm, VStoredDialogRect& outRect);
// Whether the record's form has a geometry file at all: the form need not be loaded for a
// dialog that was never stored.
bool HasStoredDialogGeometry(const DialQzRec& inRecord);
