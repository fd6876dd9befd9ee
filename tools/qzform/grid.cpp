// qzform grid: list box grid views and their parts from the command line.
//   qzform grid cell JSON   a cell value of that JSON form: its grid value type, toolkit
//                           kind, whether it is null, scalar, numeric and in its range, its
//                           range message, its entry filter and its display text (a default
//                           format)
//   qzform grid source [--array] [--structure S.QzB] TEXT
//                           the column data source the text makes: its kind, and by kind the
//                           scope and name of the variable or array, the table and field, or
//                           whether the expression is valid, and the declared type; null for
//                           a text that makes none. The structure names the tables and fields

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "database/access/StructureAccess.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"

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

nlohmann::ordered_json DescribeGridSource(VGridData* inData)
{
	if (!inData)
		return nullptr;
	nlohmann::ordered_json out;
	out["kind"] = inData->GetDataKind();
	VString name;
	switch (inData->GetDataKind()) {
		case kGridDataArray: {
			auto* array = static_cast<VGridDataArray*>(inData);
			out["scope"] = array->GetLevelScope(0);
			array->GetLevelNameWithoutPrefix(name, 0);
			out["name"] = name.ToUTF8();
			break;
		}
		case kGridDataVariable: {
			VGridVariable* variable = static_cast<VGridDataVariable*>(inData)->GetVariable();
			out["scope"] = variable->GetScope();
			variable->GetStoredName(name);
			out["name"] = name.ToUTF8();
			break;
		}
		case kGridDataField: {
			int16_t field = -1;
			VDBQzTableProxy* table = static_cast<VGridDataField*>(inData)->GetTableAndField(field);
			out["table"] = table ? GetTableNumber(table) : 0;
			out["field"] = field;
			inData->GetDataName(name);
			out["name"] = name.ToUTF8();
			break;
		}
		case kGridDataExpression:
			out["valid"] = static_cast<VGridDataExpression*>(inData)->IsValid();
			out["name"] = static_cast<VGridDataExpression*>(inData)->GetText().ToUTF8();
			break;
		default: break;
	}
	out["declaredType"] = inData->GetDeclaredType();
	out["valueType"] = int32_t(inData->GetValueType());
	return out;
}

namespace {

int DescribeSourceText(const std::string& inText, bool inAsArray, std::ostream& outStream)
{
	VGridData* data = MakeGridDataFromText(VString(inText.c_str()), inAsArray);
	outStream << DescribeGridSource(data).dump() << "\n";
	if (data)
		data->Release();
	return 0;
}

int GridSource(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	bool asArray = false;
	std::string structure;
	std::string text;
	bool hasText = false;
	for (size_t i = 1; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--array")
			asArray = true;
		else if (inArgs[i] == "--structure" && i + 1 < inArgs.size())
			structure = inArgs[++i];
		else if (!hasText) {
			text = inArgs[i];
			hasText = true;
		} else
			throw UsageError("usage: qzform grid source [--array] [--structure S.QzB] TEXT");
	}
	if (!hasText)
		throw UsageError("usage: qzform grid source [--array] [--structure S.QzB] TEXT");
	if (!structure.empty())
		return RunInApplication(structure, std::string(), [&](VQzDatabase_application_impl*, VDBLanguageContext*, VDBQzTableProxy*) { return DescribeSourceText(text, asArray, outStream); });
	if (!StartRuntime()) {
		std::fprintf(stderr, "qzform: cannot start the language (grammar file or texts missing)\n");
		return 1;
	}
	VListCodeDatabase names;
	names.SetAcceptsDotSyntax(true);
	SetHostCodeDatabase(&names);
	const int status = DescribeSourceText(text, asArray, outStream);
	SetHostCodeDatabase(nullptr);
	return status;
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
	if (!inArgs.empty() && inArgs[0] == "source")
		return GridSource(inArgs, outStream);
	throw UsageError("usage: qzform grid cell JSON | qzform grid source [--array] [--structure S.QzB] TEXT");
}

} // namespace qzform
