#include "app/application/VQzFrameBounds.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ulmo;

namespace {

constexpr const char* kBoundsFileName = "MDI.json";

bool Intersect(const VQzScreenRect& inA, const VQzScreenRect& inB, VQzScreenRect& outIntersection)
{
	outIntersection = { std::max(inA.fLeft, inB.fLeft), std::max(inA.fTop, inB.fTop), std::min(inA.fRight, inB.fRight), std::min(inA.fBottom, inB.fBottom) };
	return outIntersection.fLeft < outIntersection.fRight && outIntersection.fTop < outIntersection.fBottom;
}

// A number of the file truncated to 32 bits; the default when it is none.
sLONG Member(const VJSONObject& inBounds, const char* inName, sLONG inDefault)
{
	VJSONValue value = inBounds.GetProperty(VString(inName));
	if (!value.IsNumber() || !std::isfinite(value.GetNumber()))
		return inDefault;
	double number = std::trunc(value.GetNumber());
	number = std::clamp(number, double(std::numeric_limits<sLONG>::min()), double(std::numeric_limits<sLONG>::max()));
	return sLONG(number);
}

// Whether a frame at the rectangle can still be reached: on a screen, its title strip and its
// client part on that screen's work area, and enough of the client part visible to grab.
bool IsReachable(const IQzFrameWindow& inFrame, const VQzScreenRect& inWanted, const VQzScreenRect& inClient)
{
	VQzScreenRect workArea;
	if (!inFrame.GetScreenWorkAreaOf(inWanted, workArea))
		return false;
	const sLONG caption = inFrame.GetCaptionHeight();
	VQzScreenRect strip{ inWanted.fLeft, inWanted.fTop, inWanted.fRight, inWanted.fTop + caption };
	VQzScreenRect stripArea, overlap;
	if (!inFrame.GetScreenWorkAreaOf(strip, stripArea) || !Intersect(strip, stripArea, overlap))
		return false;
	if (!Intersect(inClient, stripArea, overlap))
		return false;
	return overlap.Width() > 2 * caption && overlap.Height() > 2 * caption;
}

} // namespace

void ReadMDIBounds(IQzFrameWindow* inFrame, const VFolder* inBoundsFolder)
{
	if (!inFrame || inFrame->IsSingleWindowMode() || !inFrame->HasFrame())
		return;
	StErrorContextInstaller silent(false);
	VQzScreenRect fallback;
	if (!inFrame->GetWorkArea(fallback)) {
		sLONG width = 0, height = 0;
		inFrame->GetScreenSize(width, height);
		fallback = { 0, 0, width, height };
	}
	VQzScreenRect wanted = fallback;
	if (inBoundsFolder && inBoundsFolder->Exists()) {
		VRefPtr<VFile> file(new VFile(*inBoundsFolder, VString(kBoundsFileName)), false);
		VJSONValue root;
		VJSONObject* rootObject = nullptr;
		if (file->Exists() && VJSONImporter::ParseFile(*file, root) == VE_OK)
			rootObject = root.GetObject();
		VJSONValue bounds = rootObject ? rootObject->GetProperty(VString("bounds")) : VJSONValue();
		if (VJSONObject* object = bounds.GetObject()) {
			sLONG screenWidth = 0, screenHeight = 0;
			inFrame->GetScreenSize(screenWidth, screenHeight);
			sLONG left = Member(*object, "left", 0);
			sLONG top = Member(*object, "top", 0);
			sLONG width = Member(*object, "width", fallback.Width());
			sLONG height = Member(*object, "height", fallback.Height());
			if (width <= 0)
				width = screenWidth;
			if (height <= 0)
				height = screenHeight;
			wanted = { left, top, sLONG(int64_t(left) + width), sLONG(int64_t(top) + height) };
		}
	}
	inFrame->MoveFrame(wanted);
	if (!IsReachable(*inFrame, wanted, inFrame->GetClientRect()))
		wanted = fallback;
	inFrame->MoveFrame(wanted);
	inFrame->ShowFrame();
}

void WriteMDIBounds(IQzFrameWindow* inFrame, const VFolder* inBoundsFolder)
{
	if (!inFrame || inFrame->IsSingleWindowMode() || !inFrame->HasFrame() || !inBoundsFolder)
		return;
	StErrorContextInstaller silent(false);
	VQzScreenRect frame = inFrame->GetFrameRect();
	VRefPtr<VJSONObject> bounds(new VJSONObject, false);
	bounds->SetPropertyAsLong(VString("left"), frame.fLeft);
	bounds->SetPropertyAsLong(VString("top"), frame.fTop);
	bounds->SetPropertyAsLong(VString("width"), frame.Width());
	bounds->SetPropertyAsLong(VString("height"), frame.Height());
	VRefPtr<VJSONObject> root(new VJSONObject, false);
	root->SetProperty(VString("bounds"), VJSONValue(bounds.Get()));
	VRefPtr<VFile> file(new VFile(*inBoundsFolder, VString(kBoundsFileName)), false);
	VJSONWriter writer;
	(void)writer.StringifyValueToFile(VJSONValue(root.Get()), *file);
}
