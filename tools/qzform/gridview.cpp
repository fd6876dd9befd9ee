// qzform grid load, qzform grid new: a list box's grid view from its "view" settings.
//   qzform grid load VIEW.xml [--save OUT.xml]   the grid view that the "view" element
//                                                builds, as JSON (settings, then each column
//                                                with its widths, limits, flags, events,
//                                                header and footer); --save writes the view's
//                                                settings back as a "view" element
//   qzform grid new [--save OUT.xml]             the same for a grid view built without
//                                                settings

#include "QzForm.h"

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VValueBag.h"

#include <cstdio>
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

nlohmann::ordered_json ColumnToJSON(const VGridColumn& inColumn)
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
	nlohmann::ordered_json header;
	header["name"] = inColumn.GetHeader()->GetName().ToUTF8();
	header["title"] = inColumn.GetHeader()->GetTitle().ToUTF8();
	inColumn.GetHeader()->GetIconName(text);
	header["icon"] = { { "source", inColumn.GetHeader()->GetIconSource() }, { "location", inColumn.GetHeader()->GetIconLocation() }, { "name", text.ToUTF8() } };
	column["header"] = header;
	nlohmann::ordered_json footer;
	footer["name"] = inColumn.GetFooter()->GetName().ToUTF8();
	footer["content"] = inColumn.GetFooter()->GetContentKind();
	footer["value_kind"] = inColumn.GetFooter()->GetFooterValueKind();
	column["footer"] = footer;
	return column;
}

nlohmann::ordered_json GridViewToJSON(const VGridView& inView)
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
	settings["vertical_lines"] = GridLineToJSON(inView.HasVerticalLines(), inView.GetVerticalLineColor());
	VGridColor back;
	inView.GetBackColor(back);
	settings["back_color"] = { { "even", ColorText(back.GetEvenColor()) }, { "odd", ColorText(back.GetOddColor()) } };
	nlohmann::ordered_json columns = nlohmann::ordered_json::array();
	for (int32_t position = 1; position <= inView.GetColumnCount(); ++position)
		columns.push_back(ColumnToJSON(*inView.GetGridColumn(position)));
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

} // namespace

int GridView(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	const char* usage = "usage: qzform grid load VIEW.xml [--save OUT.xml] | qzform grid new [--save OUT.xml]";
	const bool load = !inArgs.empty() && inArgs[0] == "load";
	const size_t first = load ? 2 : 1;
	if (inArgs.empty() || (load && inArgs.size() < 2))
		throw UsageError(usage);
	std::string savePath;
	for (size_t i = first; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--save" && i + 1 < inArgs.size())
			savePath = inArgs[++i];
		else
			throw UsageError(usage);
	}
	VGridView view(nullptr, nullptr, 0);
	if (load) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		if (!ReadViewBag(inArgs[1], *bag))
			return 1;
		view.LoadFromBag(*bag);
	}
	if (!savePath.empty() && !WriteViewBag(view, savePath))
		return 1;
	outStream << GridViewToJSON(view).dump() << "\n";
	return 0;
}

} // namespace qzform
