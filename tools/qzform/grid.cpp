// qzform grid: list box grid views and their parts from the command line.
//   qzform grid cell JSON   a cell value of that JSON form: its grid value type, toolkit
//                           kind, whether it is null, scalar, numeric and in its range, its
//                           range message, its entry filter and its display text (a default
//                           format)

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstdio>

using namespace ulmo;

namespace qzform {

namespace {

int DescribeCell(const std::string& inJSON, std::ostream& outStream)
{
	VJSONValue parsed;
	if (VJSONImporter::ParseUTF8(inJSON, parsed) != VE_OK || !parsed.IsObject()) {
		std::fprintf(stderr, "qzform: a cell wants a JSON object\n");
		return 1;
	}
	VGridCellValue cell(parsed.GetObject());
	nlohmann::ordered_json out;
	out["type"] = int32_t(cell.GetValueType());
	out["kind"] = int32_t(cell.GetKind());
	out["null"] = cell.IsNull();
	out["scalar"] = cell.IsScalar();
	out["numeric"] = cell.IsNumeric();
	out["inRange"] = cell.IsInRange();
	VString message;
	if (cell.GetRangeMessage(message))
		out["message"] = message.ToUTF8();
	VString filter;
	cell.GetEntryFilter(filter);
	out["filter"] = filter.ToUTF8();
	VString text;
	cell.FormatForDisplay(text, VGridFormat());
	out["text"] = text.ToUTF8();
	VString label;
	if (cell.GetLabel(label))
		out["label"] = label.ToUTF8();
	outStream << out.dump() << "\n";
	return 0;
}

} // namespace

int Grid(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	if (inArgs.size() == 2 && inArgs[0] == "cell") {
		// The range messages' texts come from the program's localization.
		if (!StartRuntime()) {
			std::fprintf(stderr, "qzform: cannot start the runtime (grammar file or texts missing)\n");
			return 1;
		}
		return DescribeCell(inArgs[1], outStream);
	}
	throw UsageError("usage: qzform grid cell JSON");
}

} // namespace qzform
