// Error commands: installing the method that handles the errors of the process.

#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/values/LanguageConversions.h"

using namespace ulmo;

namespace {

// The named method runs for each error of the process; an empty name stops that.
void ErrorMethodSet(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || ioBlock.count < 1)
		return;
	VString name;
	LanguageValueToString(*ioBlock.params[0], name);
	context->SetErrorMethodName(name);
	context->SetCatchErrors(name.IsEmpty() ? 0 : 1);
}

}	// namespace

void RegisterErrorCommands(VLegacyLanguage& ioCatalog)
{
	static const CommandBodyRow kRows[] = {
		{ 155, &ErrorMethodSet, 0 },
	};
	RegisterCommandBodies(ioCatalog, kRows);
}
