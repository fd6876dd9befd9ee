#include "plugins/selectors/SelectorSupport.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

VDBLanguageContext* GetCallLanguageContext(const PluginCall& inCall)
{
	if (inCall.fFrame)
		return inCall.fFrame->GetLanguageContext();
	if (calcblock* frame = GetCurrentFrame())
		return frame->GetLanguageContext();
	// A plug-in called where no code runs (a host selector, an area's event): its context.
	VQzPluginContext* plugin = VQzPluginContext::GetCurrent();
	return plugin ? plugin->GetLanguageContext() : nullptr;
}

VDBTableContext* GetCallTableContext(const PluginCall& inCall, int16_t inTable)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || inTable < 1 || inTable > database->CountTableSlots() || !database->GetTableProxy(inTable))
		return nullptr;
	VDBLanguageContext* context = GetCallLanguageContext(inCall);
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	return base ? base->GetTableContextByNumber(inTable, true) : nullptr;
}

VString GetUniText(const uint16_t* inText)
{
	int32_t length = 0;
	while (length < 255 && inText[length] != 0)
		++length;
	return VString(reinterpret_cast<const UniChar*>(inText), length);
}

void SetUniText(const VString& inText, uint16_t* outText)
{
	const int32_t length = std::clamp(inText.GetLength(), 0, 255);
	std::memcpy(outText, inText.GetCPointer(), size_t(length) * sizeof(uint16_t));
	outText[length] = 0;
}
