// qzform grid load, qzform grid new: a list box's grid view from its "view" settings.
//   qzform grid load VIEW.xml [--save OUT.xml] [--cells N]
//                                  the grid view that the "view" element builds, as JSON
//                                  (settings with the row style sources, then each column with
//                                  its widths, limits, flags, events, data source, style
//                                  sources, styles, header and footer with their variables);
//                                  --save writes the view's settings back as a "view"
//                                  element; --cells adds each source's cells 1 to N as their
//                                  display texts (null for no cell)
//   qzform grid new [--save OUT.xml]             the same for a grid view built without
//                                                settings

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>

using namespace ulmo;

namespace qzform {

namespace {

std::string ColorText(const VGridDynamicColor& inColor)
{
	char rgba[16];
	const VColor& color = inColor.GetColor();
	std::snprintf(rgba, sizeof rgba, "#%02X%02X%02X%02X", unsigned(color.fRed), unsigned(color.fGreen), unsigned(color.fBlue), unsigned(color.fAlpha));
	return rgba;
}

nlohmann::ordered_json GridLineToJSON(bool inVisible, const VGridDynamicColor& inColor)
{
	nlohmann::ordered_json line;
	line["visible"] = inVisible;
	line["code"] = int32_t(inColor.GetCode());
	line["rgba"] = ColorText(inColor);
	return line;
}

nlohmann::ordered_json DynamicColorToJSON(const VGridDynamicColor& inColor)
{
	return { { "code", int32_t(inColor.GetCode()) }, { "rgba", ColorText(inColor) } };
}

nlohmann::ordered_json FontToJSON(const VGridFont* inFont)
{
	if (!inFont)
		return nullptr;
	nlohmann::ordered_json font;
	font["name"] = inFont->GetName().ToUTF8();
	font["size"] = inFont->GetSize();
	font["face"] = inFont->GetFace();
	font["automatic"] = inFont->GetAutomatic();
	font["style_sheet"] = inFont->GetStyleSheet();
	font["h_alignment"] = inFont->GetHorizontalAlignment();
	font["v_alignment"] = inFont->GetVerticalAlignment();
	font["color"] = DynamicColorToJSON(inFont->GetColor());
	return font;
}

nlohmann::ordered_json FormatToJSON(const VGridFormat* inFormat)
{
	if (!inFormat)
		return nullptr;
	nlohmann::ordered_json format;
	format["alpha"] = inFormat->GetAlphaFormat().ToUTF8();
	format["numeric"] = inFormat->GetNumericFormat().ToUTF8();
	format["date"] = inFormat->GetDateFormat();
	format["time"] = inFormat->GetTimeFormat();
	format["picture"] = inFormat->GetPictureFormat();
	format["boolean"] = inFormat->GetBooleanKind();
	format["true_text"] = inFormat->GetTrueText().ToUTF8();
	format["false_text"] = inFormat->GetFalseText().ToUTF8();
	format["blank_if_null"] = inFormat->GetBlankIfNull();
	return format;
}

nlohmann::ordered_json BackColorToJSON(const VGridColor* inColor)
{
	if (!inColor)
		return nullptr;
	return { { "even", DynamicColorToJSON(inColor->GetEvenColor()) }, { "odd", DynamicColorToJSON(inColor->GetOddColor()) } };
}

nlohmann::ordered_json StylesToJSON(const VGridCellDisplayer& inDisplayer)
{
	nlohmann::ordered_json styles;
	styles["font"] = FontToJSON(inDisplayer.GetFont());
	styles["format"] = FormatToJSON(inDisplayer.GetFormat());
	styles["back_color"] = BackColorToJSON(inDisplayer.GetBackColor());
	return styles;
}

nlohmann::ordered_json VariableToJSON(const VGridVariable& inVariable)
{
	VString name;
	inVariable.GetStoredName(name);
	return { { "scope", int32_t(inVariable.GetScope()) }, { "name", name.ToUTF8() } };
}

nlohmann::ordered_json StyleSourcesToJSON(const VGridStyleSources& inSources, size_t inCount)
{
	nlohmann::ordered_json sources = nlohmann::ordered_json::object();
	for (size_t i = 0; i < inCount; ++i)
		if (VGridData* source = inSources.Get(i))
			sources[VGridStyleSources::kKeys[i]] = DescribeGridSource(source);
	return sources;
}

// The display texts of cells 1 to the count, in the column's format (the default one without).
nlohmann::ordered_json CellsToJSON(const VGridColumn& inColumn, int32_t inCount)
{
	nlohmann::ordered_json cells = nlohmann::ordered_json::array();
	const VGridFormat* own = inColumn.GetCellDisplayer().GetFormat();
	const VGridFormat format = own ? *own : VGridFormat();
	for (int32_t row = 1; row <= inCount; ++row) {
		std::unique_ptr<VGridCellValue> cell(inColumn.GetData() ? inColumn.GetData()->GetCellValue(row, 0) : nullptr);
		if (!cell) {
			cells.push_back(nullptr);
			continue;
		}
		VString text;
		cell->FormatForDisplay(text, format);
		cells.push_back(text.ToUTF8());
	}
	return cells;
}

nlohmann::ordered_json ColumnToJSON(const VGridColumn& inColumn, int32_t inCells)
{
	nlohmann::ordered_json column;
	column["name"] = inColumn.GetName().ToUTF8();
	column["width"] = int32_t(inColumn.GetWidth());
	column["default_width"] = int32_t(inColumn.GetDefaultWidth());
	double minWidth = 0;
	double maxWidth = 0;
	inColumn.GetLimits(minWidth, maxWidth);
	column["min_width"] = int32_t(minWidth);
	column["max_width"] = int32_t(maxWidth);
	column["resizable"] = inColumn.IsResizable();
	column["visible"] = inColumn.GetVisible();
	column["enterable"] = inColumn.IsEnterable();
	column["contextual_menu"] = inColumn.HasContextualMenu();
	column["format_kind"] = inColumn.GetFormatKind();
	column["script"] = inColumn.GetScript();
	nlohmann::ordered_json events = nlohmann::ordered_json::array();
	for (int32_t bit = 0; bit < 64; ++bit)
		if (inColumn.GetEventMask() & (uint64_t(1) << bit))
			events.push_back(bit);
	column["events"] = events;
	VString text;
	inColumn.GetDefaultValuesText(text);
	column["default_values"] = text.ToUTF8();
	column["source"] = DescribeGridSource(inColumn.GetData());
	if (inCells > 0)
		column["cells"] = CellsToJSON(inColumn, inCells);
	column["style_sources"] = StyleSourcesToJSON(inColumn.GetStyleSources(), VGridStyleSources::kColumnCount);
	column["styles"] = StylesToJSON(inColumn.GetCellDisplayer());
	column["entry_filter"] = inColumn.GetCellDisplayer().GetEntryFilter().ToUTF8();
	nlohmann::ordered_json header;
	header["name"] = inColumn.GetHeader()->GetName().ToUTF8();
	header["title"] = inColumn.GetHeader()->GetTitle().ToUTF8();
	inColumn.GetHeader()->GetIconName(text);
	header["icon"] = { { "source", inColumn.GetHeader()->GetIconSource() }, { "location", inColumn.GetHeader()->GetIconLocation() }, { "name", text.ToUTF8() } };
	header["variable"] = VariableToJSON(*inColumn.GetHeader()->GetVariable());
	column["header"] = header;
	nlohmann::ordered_json footer;
	footer["name"] = inColumn.GetFooter()->GetName().ToUTF8();
	footer["content"] = inColumn.GetFooter()->GetContentKind();
	footer["value_kind"] = inColumn.GetFooter()->GetFooterValueKind();
	footer["variable"] = VariableToJSON(*inColumn.GetFooter()->GetVariable());
	footer["styles"] = StylesToJSON(inColumn.GetFooter()->GetDisplayer());
	column["footer"] = footer;
	return column;
}

nlohmann::ordered_json GridViewToJSON(const VGridView& inView, int32_t inCells)
{
	nlohmann::ordered_json settings;
	settings["columns"] = inView.GetColumnCount();
	settings["toolkit_columns"] = inView.GetCellColsList().size();
	settings["selection"] = int32_t(inView.GetCellSelectionMode());
	settings["sortable"] = inView.IsSortable();
	settings["moveable_rows"] = inView.CanMoveRows();
	settings["focusable"] = inView.IsFocusable();
	settings["fixed_columns"] = inView.GetFixedColumnCount();
	settings["locked_columns"] = inView.GetLockedColumnCount();
	settings["hierarchical"] = inView.IsHierarchical();
	settings["transparent"] = inView.IsTransparent();
	settings["go_to_page"] = inView.GoesToPage();
	settings["memorize_value"] = inView.IsValueMemorized();
	settings["quick_report_features"] = inView.AreQuickReportFeaturesEnabled();
	settings["column_resizing"] = inView.GetColumnResizing();
	settings["row_height"] = inView.GetDefaultRowHeight();
	settings["header_height"] = int32_t(inView.GetColHeaderHeight());
	settings["footer_height"] = int32_t(inView.GetColFooterHeight());
	settings["show_headers"] = inView.IsColHeadersVisible();
	settings["show_footers"] = inView.IsColFootersVisible();
	settings["h_scrollbar_mode"] = inView.GetHScrollbarMode();
	settings["v_scrollbar_mode"] = inView.GetVScrollbarMode();
	settings["horizontal_lines"] = GridLineToJSON(inView.HasHorizontalLines(), inView.GetHorizontalLineColor());
	settings["vertical_lines"] = GridLineToJSON(inView.IsVerticalGridVisible(), inView.GetVerticalLineColor());
	VGridColor back;
	inView.GetBackColor(back);
	settings["back_color"] = { { "even", ColorText(back.GetEvenColor()) }, { "odd", ColorText(back.GetOddColor()) } };
	settings["style_sources"] = StyleSourcesToJSON(inView.GetStyleSources(), VGridStyleSources::kViewCount);
	nlohmann::ordered_json columns = nlohmann::ordered_json::array();
	for (int32_t position = 1; position <= inView.GetColumnCount(); ++position)
		columns.push_back(ColumnToJSON(*inView.GetGridColumn(position), inCells));
	nlohmann::ordered_json out;
	out["settings"] = settings;
	out["columns"] = columns;
	return out;
}

bool ReadViewBag(const std::string& inPath, VValueBag& outBag)
{
	std::ifstream file(inPath, std::ios::binary);
	if (!file) {
		std::fprintf(stderr, "qzform: cannot read %s\n", inPath.c_str());
		return false;
	}
	std::ostringstream text;
	text << file.rdbuf();
	VString xml;
	xml.FromUTF8(text.str().data(), text.str().size());
	VString message;
	if (outBag.LoadFromXML(xml, VString("view"), &message) != VE_OK) {
		std::fprintf(stderr, "qzform: %s is no \"view\" element: %s\n", inPath.c_str(), message.ToUTF8().c_str());
		return false;
	}
	return true;
}

bool WriteViewBag(const VGridView& inView, const std::string& inPath)
{
	VValueBag saved;
	inView.SaveToBag(saved);
	VString xml;
	saved.DumpXML(xml, VString("view"), true);
	std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
	file << xml.ToUTF8();
	if (!file.flush()) {
		std::fprintf(stderr, "qzform: cannot write %s\n", inPath.c_str());
		return false;
	}
	return true;
}

// Whether a source element (a "kind" attribute and its child) is a field or an expression.
bool IsFormulaSource(const VValueBag* inSource)
{
	if (!inSource)
		return false;
	const sLONG kind = inSource->GetLongOrDefault("kind", kGridDataArray);
	return kind == kGridDataField || kind == kGridDataExpression;
}

// Whether a "data_style" element holds a formula source.
bool HoldsFormulaStyles(const VValueBag& inBag)
{
	const VValueBag* styles = inBag.GetUniqueElement("data_style");
	return styles && std::any_of(std::begin(VGridStyleSources::kKeys), std::end(VGridStyleSources::kKeys), [&](const char* inKey) { return IsFormulaSource(styles->GetUniqueElement(inKey)); });
}

// Whether the view's or a column's sources hold formulas: fields or expressions.
bool HoldsFormulas(const VValueBag& inView)
{
	if (HoldsFormulaStyles(inView))
		return true;
	for (VIndex i = 1; i <= inView.GetElementsCount("column"); ++i) {
		const VValueBag* column = inView.GetNthElement("column", i);
		if (column && (IsFormulaSource(column->GetUniqueElement("datasource")) || HoldsFormulaStyles(*column)))
			return true;
	}
	return false;
}

} // namespace

int GridView(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	const char* usage = "usage: qzform grid load VIEW.xml [--save OUT.xml] [--cells N] | qzform grid new [--save OUT.xml]";
	const bool load = !inArgs.empty() && inArgs[0] == "load";
	const size_t first = load ? 2 : 1;
	if (inArgs.empty() || (load && inArgs.size() < 2))
		throw UsageError(usage);
	std::string savePath;
	int32_t cells = 0;
	for (size_t i = first; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--save" && i + 1 < inArgs.size())
			savePath = inArgs[++i];
		else if (load && inArgs[i] == "--cells" && i + 1 < inArgs.size())
			cells = std::clamp(std::atoi(inArgs[++i].c_str()), 0, 100000);
		else
			throw UsageError(usage);
	}
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (load && !ReadViewBag(inArgs[1], *bag))
		return 1;
	// Fields and expressions parse their texts: only then does the language start.
	VListCodeDatabase names;
	const bool parses = load && HoldsFormulas(*bag);
	if (parses) {
		if (!StartRuntime()) {
			std::fprintf(stderr, "qzform: cannot start the language (grammar file or texts missing)\n");
			return 1;
		}
		names.SetAcceptsDotSyntax(true);
		SetHostCodeDatabase(&names);
	}
	int status = 0;
	{
		VGridView view(nullptr, nullptr, 0);
		if (load)
			view.LoadFromBag(*bag);
		if (!savePath.empty() && !WriteViewBag(view, savePath))
			status = 1;
		else
			outStream << GridViewToJSON(view, cells).dump() << "\n";
	}
	if (parses)
		SetHostCodeDatabase(nullptr);
	return status;
}

} // namespace qzform
