/*
 * Finds the window bounds stored for a dialog's form and adapts them to the form as it is loaded
 * now. The lookup goes from the record's database and form name to a geometry file, then through
 * the form header, whose stamp and fixed-size flags decide what is used. The result is built in a
 * local structure and copied out last, so a false return leaves the caller's rectangle as it was.
 */
#include "forms/dialogs/DialogWindowRect.h"

#include "database/application/FormGeometryFile.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogFormSize.h"
#include "forms/records/FormRecords.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VFile.h"

#include <cmath>

using namespace ulmo;

namespace {

// Whether some screen's window area is the one a maximized geometry was saved in: a window
// maximized elsewhere would not fit its stored objects here.
bool IsCurrentMaximizedArea(const GeometryRect& inScreen)
{
	VRect area;
	// The saved area is in whole numbers, so each screen's is rounded before the exact comparison:
	// a left edge of 99.6 matches a stored 100.
	for (size_t screen = 0; GetAvailableWindowArea(screen, area); ++screen) {
		const GeometryRect rounded{ int32_t(std::lround(area.fLeft)), int32_t(std::lround(area.fTop)), int32_t(std::lround(area.GetWidth())), int32_t(std::lround(area.GetHeight())) };
		if (rounded == inScreen)
			return true;
	}
	return false;
}

} // namespace

bool HasStoredDialogGeometry(const DialQzRec& inRecord)
{
	VRefPtr<VFile> file(GetFormGeometryFile(inRecord.GetDatabase(), 0, inRecord.GetFormName()), false);
	return file && file->Exists();
}

bool ComputeStoredDialogRect(const DialQzRec& inRecord, const VFormContext& inForm, VStoredDialogRect& outRect)
{
	const FormHeaderRecord* header = GetFormHeader(inForm.GetFormRecord());
	if (!header)
		return false;
	VRefPtr<VFile> file(GetFormGeometryFile(inRecord.GetDatabase(), 0, inRecord.GetFormName()), false);
	if (!file)
		return false;
	VRefPtr<VFormGeometry> geometry(LoadFormGeometryFile(file.Get(), header->fGeometryStamp), false);
	VStoredDialogRect stored;
	if (!geometry || !geometry->ReadBoundsAndMaximized(stored.fRect, &stored.fMaximized, &stored.fMaximizedX, &stored.fMaximizedY, nullptr))
		return false;
	// The bounds are returned whatever the option says; only the geometry itself is withheld. One
	// that was not maximized needs no screen test.
	if (inRecord.GetGeometryOption() != 0) {
		GeometryRect screen;
		if (!stored.fMaximized || (geometry->ReadScreen(screen) && IsCurrentMaximizedArea(screen)))
			stored.fGeometry = geometry;
	}
	// An empty stored rectangle stays empty. Otherwise only the fixed dimension is replaced: 500
	// by 300 stored for a form fixed at 400 wide gives 400 by 300.
	if (stored.fRect.fWidth > 0 && stored.fRect.fHeight > 0) {
		int16_t width = 0, height = 0;
		if (GetDialogFormSize(inForm, width, height)) {
			if (header->fFixedWidth)
				stored.fRect.fWidth = width;
			if (header->fFixedHeight)
				stored.fRect.fHeight = height;
		}
	}
	outRect = stored;
	return true;
}
