/*
 * Keeps the component's process-wide debugging flags in an atomic any thread may read or set,
 * throws errors with at most one named text parameter, and makes document objects.
 */
#include "document/VQuillonComponent.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<sLONG> sDebugFlags{ 0 };

} // namespace

void VQuillonComponent::SetDebugFlags(sLONG inFlags)
{
	sDebugFlags = inFlags;
}

sLONG VQuillonComponent::GetDebugFlags()
{
	return sDebugFlags;
}

VError VQuillonComponent::PushError(sLONG inNumber, OsType inSignature, const char* inParameterName, const VString& inParameterValue)
{
	if (!inParameterName)
		return vThrowError(MakeVError(inSignature, inNumber));
	VValueBag bag;
	bag.SetString(inParameterName, inParameterValue);
	return vThrowError(MakeVError(inSignature, inNumber), bag);
}

VQuillonDocumentObject* VQuillonComponent::NewDocumentObject(const VDocParagraph* inFragment, const VDocText* inImages)
{
	// The fragment's references only name their pictures, so the images are copied in as a second
	// step; without a fragment inImages is ignored.
	auto* document = inFragment ? new VQuillonDocumentObject(*inFragment) : new VQuillonDocumentObject();
	if (inFragment && inImages)
		document->GetDocument().CopyImagesFor(*inFragment, *inImages);
	return document;
}
