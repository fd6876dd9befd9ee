#include "forms/context/FormWindows.h"

#include "forms/context/VFormContext.h"
#include "forms/records/FormRecords.h"
#include "language/context/VDBLanguageContext.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IFormWindowOpener, VNoFormWindowOpener, FormWindowOpenerSlot);

bool ComputeFormWindowSettings(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, int32_t& outWidth, int32_t& outHeight, int32_t* outPages, bool* outFixedWidth, bool* outFixedHeight, VString* outTitle)
{
	outWidth = outHeight = 0;
	VFormContext context(inContext ? inContext->GetDatabase() : nullptr, inContext, inTable, false);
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
	return true;
}
