// The internal command that checks the property list file (1339): the report as its result.

#include "app/application/VQzCoreApplication.h"
#include "design/forms/PropertyListCheck.h"
#include "forms/descriptions/FormPropertyLists.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VJSONValue.h"
#include "resources/VResourceChain.h"

using namespace ulmo;

namespace {

void CheckPropertyListCommand(CommandCallBlock& ioBlock)
{
	// The lists are set up first, because the next line reads the value they were loaded into.
	InitPropertyLists();
	const VJSONValue* value = GetPropertyListValue();
	const VQzCoreApplication* application = VQzCoreApplication::Get();
	const IResourceChain* resources = application ? application->GetResourceChain() : nullptr;
	// A property list without a value is checked as a default JSON value and a missing application
	// as null resources, so the command gives a report as its result in those cases too.
	SetResultString(ioBlock, CheckPropertyList(value ? *value : VJSONValue(), resources, nullptr));
}

const CommandRow kPropertyListRows[] = {
	{ 1339, &CheckPropertyListCommand, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(PropertyListCommands, kPropertyListRows);
