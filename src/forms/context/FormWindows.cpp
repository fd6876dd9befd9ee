/*
 * Reads a form's settings and paints one of its pages without opening a window. Both jobs load the
 * form into a temporary VFormContext on the stack, read or draw from it and let it go on return,
 * so they work on a form of their own. The settings function copies sizes, flags and title out;
 * the picture function draws into its own image and encodes that.
 */
#include "forms/context/FormWindows.h"

#include "forms/context/VFormContext.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VRegion.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IFormWindowOpener, VNoFormWindowOpener, FormWindowOpenerSlot);

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, VString* outTitle)
{
	return ComputeFormWindowSettings(inContext, inTable, inForm, outWidth, outHeight, outPages, outFixedWidth, outFixedHeight, outTitle, nullptr);
}

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, VString* outTitle, VFormGeometrySettings* outGeometry)
{
	// Zeroed before the load, so a form that fails to load gives 0 by 0; the optional outputs are
	// written only on success.
	outWidth = outHeight = 0;
	VFormContext context(inContext ? inContext->GetDatabase() : nullptr, inContext, inTable, false);
	// A false from LoadForm is not enough to give up: the call fails only when the context holds
	// no form afterwards either.
	if (!context.LoadForm(inForm, VString(), true, false, 0) && !context.HasForm())
		return false;
	context.GetContentExtent(outWidth, outHeight);
	FormHeaderRecord* form = GetFormHeader(context.GetFormRecord());
	if (outPages)
		*outPages = context.GetPageCount();
	if (outFixedWidth)
		*outFixedWidth = form->fFixedWidth != 0;
	if (outFixedHeight)
		*outFixedHeight = form->fFixedHeight != 0;
	if (outTitle)
		*outTitle = form->fHeader.fName ? *form->fHeader.fName : VString();
	if (outGeometry) {
		outGeometry->fMemorizeGeometry = form->fMemorizeGeometry != 0;
		outGeometry->fGeometryStamp = form->fGeometryStamp;
	}
	return true;
}

bool MakeFormPagePicture(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t inPage, VPicture& outPicture)
{
	VFormContext context(inContext ? inContext->GetDatabase() : nullptr, inContext, inTable, false);
	if (!context.LoadForm(inForm, VString(), true, false, 0) && !context.HasForm())
		return false;
	// Page 0 and the last page both count: with 3 pages, 0 to 3 pass and 4 is refused.
	if (inPage < 0 || inPage > context.GetPageCount())
		return false;
	context.SetCurrentPage(inPage);
	int32_t width = 0;
	int32_t height = 0;
	context.GetContentExtent(width, height);
	if (!VImage::FitsLimits(width, height))
		return false;
	VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return false;
	context.SetWindowSize(int16_t(width), int16_t(height));
	{
		// The inner block ends this graphic context before the image is encoded below.
		VImageGraphicContext graphics(*image);
		context.Draw(&graphics, VRegion(VRect::FromSize(0, 0, width, height)));
	}
	return outPicture.SetImage(*image, VPictureCodec::GetPNGCodec()) == VE_OK;
}
