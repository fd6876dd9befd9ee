/*
 * Carries a form's geometry between the running form, its window and the file kept for that form.
 * On opening, OpenFormWindowGeometry reads the file and gives the bounds; once the window exists,
 * AttachFormWindowGeometry hands the same geometry to the context, which applies it to its page,
 * objects and data sources. On closing, the current state is built into a new object and written,
 * provided the context's save flag is set, as the opening does. The form header's stamp ties both
 * ends: written on saving, expected on loading.
 */
#include "forms/context/FormWindowGeometry.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormGeometryFile.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/objects/FormObjectsGeometry.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/records/FormRecords.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VWindow.h"

#include <cmath>

using namespace ulmo;

namespace {

// The JSON value's own kind: what the source converts it to when it has none.
constexpr uBYTE kOwnValueKind = 12;

// Width and height are rounded by themselves, not taken from rounded edges: left 0.4 and right
// 10.8 give left 0 and width 10, though the right edge alone would round to 11.
GeometryRect RoundedBounds(const VRect& inRect) { return { int32_t(std::lround(inRect.fLeft)), int32_t(std::lround(inRect.fTop)), int32_t(std::lround(inRect.GetWidth())), int32_t(std::lround(inRect.GetHeight())) }; }

// The content rectangle as windows are opened with it: inside the MDI frame, in the frame's
// content coordinates.
GeometryRect WindowContentBounds(const VWindow& inWindow)
{
	VRect content = inWindow.GetContentRect();
	if (const VWindow* client = GetMDIClientWindow(); client && client != &inWindow && inWindow.IsDescendantOf(client))
		content = content.Offset(-client->GetContentRect().fLeft, -client->GetContentRect().fTop);
	return RoundedBounds(content);
}

} // namespace

// --- The context's side

void VFormContext::SetGeometry(VFormGeometry* inGeometry)
{
	// Kept even when no form is loaded yet; in that case nothing is applied here.
	fGeometry = VRefPtr<VFormGeometry>(inGeometry);
	if (fForm && fGeometry)
		ApplyGeometry();
}

void VFormContext::ApplyGeometry()
{
	if (VJSONObject* description = fGeometry->GetJSON())
		if (FormHeaderRecord* header = GetFormHeader(fForm))
			ReadFormSizeProperties(*description, *header);
	// A stored page outside 1 to the page count falls back to 1: with three pages, 0 and 4 both
	// give page 1. Without a stored page the current one stays.
	int32_t page = 0;
	if (fGeometry->ReadPage(page)) {
		if (page < 1 || page > GetPageCount())
			page = 1;
		SetCurrentPage(page);
	}
	ApplyGeometryToObjects(*fGeometry, *this);
	// Memorized values go back into their sources.
	for (VFormObjectIterator it(this, nullptr); it.Current(); it.NextFormObject()) {
		VFormObject* object = it.CurrentObject();
		VJSONValue value;
		if (object && object->MemorizesValue() && object->GetDataSource() && object->GetSavedValue(value))
			(void)object->GetDataSource()->SetJSONValue(value, kOwnValueKind);
	}
	MarkExtentChanged();
}

// --- The file

VJSONObject* BuildFormGeometryJSON(const VFormContext& inContext, const VWindow* inWindow, bool inForceObjects)
{
	const FormHeaderRecord* header = GetFormHeader(inContext.GetFormRecord());
	const bool objects = inForceObjects || (header && header->fMemorizeGeometry != 0);
	VJSONObject* result = objects ? BuildObjectsGeometryJSON(&inContext) : new VJSONObject;
	if (header)
		WriteFormSizeProperties(*result, *header);
	GeometryRect bounds;
	VPoint maximizedAt;
	VRect restore;
	// The point and the restore rectangle are read further down only when this is true.
	const bool maximized = inWindow && GetMaximizedInfos(inWindow, &maximizedAt, &restore);
	if (maximized)
		bounds = RoundedBounds(restore); // the rectangle it is restored to
	else if (inWindow)
		bounds = WindowContentBounds(*inWindow);
	else {
		const MacRect frame = inContext.GetFormFrameRect();
		bounds = { frame.fLeft, frame.fTop, frame.fRight - frame.fLeft, frame.fBottom - frame.fTop };
	}
	WriteBoundsAndMaximized(*result, bounds, maximized, maximized ? int32_t(std::lround(maximizedAt.fX)) : 0, maximized ? int32_t(std::lround(maximizedAt.fY)) : 0);
	VRect area;
	if (maximized && GetAvailableWindowArea(GetWindowScreenIndex(inWindow), area))
		WriteGeometryScreen(*result, RoundedBounds(area));
	// Without a header the stamp written is 0.
	result->SetProperty("geometryStamp", VJSONValue(Real(header ? header->fGeometryStamp : 0u)));
	return result;
}

void SaveFormGeometry(const VFormContext& inContext, const VWindow* inWindow, bool inForceObjects, const VFile* inFile)
{
	if (!inFile)
		return;
	// The false takes over the reference the builder returns, so the object is released on
	// leaving.
	VRefPtr<VJSONObject> geometry(BuildFormGeometryJSON(inContext, inWindow, inForceObjects), false);
	(void)SaveFormGeometry(geometry.Get(), inFile);
}

VFormGeometry* LoadFormGeometryFile(const VFile* inFile, uLONG inExpectedStamp)
{
	VRefPtr<VJSONObject> description(LoadFormGeometry(inFile, inExpectedStamp), false);
	if (!description)
		return nullptr;
	auto* geometry = new VFormGeometry;
	geometry->SetJSON(description.Get());
	VString path;
	inFile->GetPath(path);
	// AttachFormWindowGeometry later compares this path with that of the form's own file.
	geometry->SetSourcePath(path);
	return geometry;
}

// --- The window's opening and closing

namespace {

// The file is found by database, table number and form name, with 0 as the number of a form
// without a table. The caller releases the result.
VFile* RetainContextGeometryFile(const VFormContext& inContext)
{
	VString name;
	inContext.GetFormInfo().GetName(name);
	const sWORD table = inContext.GetTable() ? inContext.GetTable()->GetNumber() : 0;
	return GetFormGeometryFile(inContext.GetDatabase(), table, name);
}

} // namespace

VFormGeometry* OpenFormWindowGeometry(VFormContext& ioContext, GeometryRect& ioBounds)
{
	const FormHeaderRecord* header = GetFormHeader(ioContext.GetFormRecord());
	if (!header)
		return nullptr;
	// Set before the file is looked at, so that a first opening, with nothing to restore, still
	// saves on closing.
	ioContext.SetSavesGeometry(true);
	VRefPtr<VFile> file(RetainContextGeometryFile(ioContext), false);
	VRefPtr<VFormGeometry> geometry(LoadFormGeometryFile(file.Get(), header->fGeometryStamp), false);
	GeometryRect bounds;
	bool maximized = false;
	// Without bounds nothing at all is restored.
	if (!geometry || !geometry->ReadBoundsAndMaximized(bounds, &maximized, nullptr, nullptr, nullptr))
		return nullptr;
	// With 800 x 600 in the file and a fixed width of 500 given in ioBounds, the window opens at
	// 500 x 600, at the position from the file.
	if (header->fFixedWidth)
		bounds.fWidth = ioBounds.fWidth;
	if (header->fFixedHeight)
		bounds.fHeight = ioBounds.fHeight;
	ioBounds = bounds;
	// A second reference for the caller, since the local one is dropped on return.
	return RetainRefCountable(geometry.Get());
}

bool AttachFormWindowGeometry(VFormContext& ioContext, VFormGeometry* inGeometry, const VWindow& inWindow, const GeometryRect& inBounds)
{
	const FormHeaderRecord* header = GetFormHeader(ioContext.GetFormRecord());
	if (!inGeometry || !header || !header->fMemorizeGeometry)
		return false;
	const GeometryRect content = WindowContentBounds(inWindow);
	// Only the size counts, and it must match exactly; a window placed elsewhere still gets its
	// geometry.
	if (content.fWidth != inBounds.fWidth || content.fHeight != inBounds.fHeight)
		return false;
	// A geometry read from a file goes only to the form that file is kept for: a window opened
	// for one form gives nothing to another form shown in it.
	if (!inGeometry->GetSourcePath().IsEmpty()) {
		VRefPtr<VFile> own(RetainContextGeometryFile(ioContext), false);
		VString path;
		if (own)
			own->GetPath(path);
		// When the form has no file the path stays empty and can't match, so the geometry is
		// refused.
		if (path != inGeometry->GetSourcePath())
			return false;
	}
	ioContext.SetGeometry(inGeometry);
	return true;
}

void CloseFormWindowGeometry(const VFormContext& inContext, const VWindow* inWindow, bool inForceObjects)
{
	if (!inContext.SavesGeometry())
		return;
	VRefPtr<VFile> file(RetainContextGeometryFile(inContext), false);
	SaveFormGeometry(inContext, inWindow, inForceObjects, file.Get());
}
