#include "database/opening/XMLBagFile.h"

using namespace ulmo;

VValueBag* ReadXMLBagFile(const VFile& inFile, const VString& inRootElementName)
{
	VString text;
	if (!inFile.Exists() || inFile.GetContentAsString(text, VTC_UTF_8, eCRM_NONE) != VE_OK)
		return nullptr;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString message;
	if (bag->LoadFromXML(text, inRootElementName, &message) != VE_OK)
		return nullptr;
	return bag.Forget();
}
