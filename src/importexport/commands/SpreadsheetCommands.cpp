// Documents of the older spreadsheet plug-in converted into an object describing them.

#include "importexport/spreadsheet/PlexonConverter.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VMemoryBuffer.h"

using namespace ulmo;

namespace {

// The BLOB parameter's document as an object; no object when the BLOB cannot be read.
void SpreadsheetLegacyConvert(CommandCallBlock& ioBlock)
{
	PlexonTokenBuffer buffer;
	if (!GetParamBlobToBuffer(ioBlock, 1, buffer)) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	VRefPtr<VJSONObject> result(ConvertPlexonDocument(buffer.GetDataPtr(), buffer.GetDataSize(), GetCommandContext(ioBlock)), false);
	SetResultObject(ioBlock, result.Get());
}

} // namespace

const CommandRow kSpreadsheetRows[] = {
	{ 1528, &SpreadsheetLegacyConvert, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(SpreadsheetCommands, kSpreadsheetRows);
