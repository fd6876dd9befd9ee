// qzform listbox FORM.json NAME [--vars V.json] [--describe]: the list box NAME of the form,
// opened headless with the arrays of V.json set first as process variables (see WithOpenForm),
// as JSON: its class, rows (the grid view's row count and the data rows), the selection array
// (name, size, elements), the row control array (name, size), each column (position, names of column, header and footer, left and
// width in its pane, limits, visibility, the array's name and size), the header, footer and
// row heights, each row's top and height ("rowGeometry") and the rows' "contentHeight". --describe adds the list box's description ("description").

#include "QzForm.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstdio>
#include <fstream>

using namespace ulmo;

namespace qzform {

namespace {

using ojson = nlohmann::ordered_json;

ojson ArrayDataToJSON(const VGridData* inData)
{
	const auto* array = dynamic_cast<const VGridDataArray*>(inData);
	if (!array || array->GetLevelCount() == 0)
		return nullptr;
	VString name;
	array->GetDataName(name);
	return { { "name", name.ToUTF8() }, { "size", std::max(0, array->GetElementCount(true)) } };
}

ojson ListBoxToJSON(const VFormGrid& inListBox, bool inDescribe)
{
	ojson out;
	out["class"] = inListBox.GetClassName();
	out["rows"] = inListBox.GetRowCount();
	out["dataRows"] = inListBox.GetDataRowCount();
	if (const auto* arrays = dynamic_cast<const VFormGrid_Array*>(&inListBox)) {
		ojson selection = ArrayDataToJSON(arrays->GetSelectionData());
		if (!selection.is_null()) {
			ojson elements = ojson::array();
			for (int32_t row = 1; row <= selection["size"].get<int32_t>(); ++row) {
				bool value = false;
				(void)arrays->GetSelectionData()->GetBooleanElement(row, value);
				elements.push_back(value);
			}
			selection["elements"] = elements;
		}
		out["selection"] = selection;
		out["rowControl"] = ArrayDataToJSON(arrays->GetRowControlData());
	}
	const VGridView* grid = inListBox.GetGridView();
	ojson columns = ojson::array();
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		const VGridColumn* column = grid->GetGridColumn(i);
		double min = 0, max = 0;
		column->GetLimits(min, max);
		columns.push_back({ { "position", i },
			{ "name", column->GetName().ToUTF8() },
			{ "header", column->GetHeader()->GetName().ToUTF8() },
			{ "footer", column->GetFooter()->GetName().ToUTF8() },
			{ "left", grid->GetCellLeft(i) },
			{ "width", column->GetWidth() },
			{ "min", min },
			{ "max", max },
			{ "group", column->GetVGroup() },
			{ "visible", grid->IsColVisible(i) },
			{ "array", ArrayDataToJSON(column->GetData()) } });
	}
	out["columns"] = columns;
	out["headerHeight"] = inListBox.GetHeaderHeight();
	out["footerHeight"] = inListBox.GetFooterHeight();
	out["rowHeight"] = inListBox.GetRowHeight();
	// The top and height of each row in the cells' content (a hidden row has no height).
	ojson rows = ojson::array();
	for (int32_t row = 1; grid && row <= grid->GetCellRowCount(); ++row)
		rows.push_back({ grid->GetCVRowTop(row), grid->GetRowHeight(row) });
	out["rowGeometry"] = rows;
	if (grid)
		out["contentHeight"] = grid->GetCVRowTop(grid->GetCellRowCount() + 1);
	if (inDescribe) {
		VRefPtr<VJSONObject> description(new VJSONObject, false);
		inListBox.GetDescriptionJSON(*description);
		VString text;
		if (VJSONValue(description.Get()).Stringify(text) == VE_OK)
			out["description"] = ojson::parse(text.ToUTF8());
	}
	return out;
}

} // namespace

int ListBox(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	std::string vars;
	bool describe = false;
	std::vector<std::string> files;
	for (size_t i = 1; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--vars" && i + 1 < inArgs.size())
			vars = inArgs[++i];
		else if (inArgs[i] == "--describe")
			describe = true;
		else if (inArgs[i].rfind("--", 0) != 0)
			files.push_back(inArgs[i]);
		else
			throw UsageError("unknown option " + inArgs[i]);
	}
	if (files.size() != 2)
		throw UsageError("listbox wants FORM and NAME");
	ojson arrays = ojson::object();
	if (!vars.empty()) {
		std::ifstream in(vars);
		if (!in)
			throw UsageError("cannot read " + vars);
		arrays = ojson::parse(in);
	}
	const VString name(files[1].c_str());
	return WithOpenForm(files[0], arrays, [&](VFormContext& ioContext, VDBLanguageContext*) {
		auto* listBox = dynamic_cast<VFormGrid*>(ioContext.FindReferencedFormObject(name));
		if (!listBox) {
			std::fprintf(stderr, "qzform: no list box %s\n", files[1].c_str());
			return 1;
		}
		outStream << ListBoxToJSON(*listBox, describe).dump(1, '\t') << std::endl;
		return 0;
	});
}

} // namespace qzform
