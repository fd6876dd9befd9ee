// qzform listbox FORM.json NAME [--vars V.json] [--settings S.json] [--save-settings OUT.json]
// [--size W H] [--scroll X Y] [--prop N[=V]]... [--describe] [--png OUT.png] [--calls]: the list
// box NAME of the
// form, opened headless with the arrays of V.json set first as process variables (see
// WithOpenForm), its settings member
// S.json read (the bounds and the column layout), resized to W by H and scrolled to X, Y when
// asked, its settings member written to OUT.json, and printed as JSON: its class, rows (the
// grid view's row count and the data rows), the selection array (name, size, elements), the
// row control array (name, size), each column (position, names of column, header and footer,
// left and width in its pane, limits, visibility, the array's name and size), whether headers
// show, the header, footer and row heights, the visible row capacity, each row's top and
// height ("rowGeometry"), the rows' "contentHeight", each column's "shownLeft" (where its pane
// shows it in the list box), the filler column, the column resizing mode, the locked pane's
// width and the scroll position. --describe adds the list box's description ("description").
// --png writes the form's window as it shows then, --calls prints its draw calls after the JSON
// (one JSON object a line). Each --prop N reads property N of the list box, --prop N=V sets it
// to V (a number, else a text) and reads it back, in order, after the settings and before the
// size: "props" lists each number, its "result" when set and its "value".
// --sql FILE QUERY loads the query's result on the SQLite database
// FILE into the list box first (given again, the next result after it); --elements adds each
// language column's array ("elements": its kind and elements) and the headers' "titles".

#include "QzForm.h"

#include "forms/context/VFormContext.h"
#include "forms/listbox/ListBoxStateJSON.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/listbox/model/VGridModel.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace ulmo;

namespace qzform {

namespace {

using ojson = nlohmann::ordered_json;

struct ListBoxOptions {
	bool fDescribe = false;
	bool fResize = false;
	int16_t fWidth = 0, fHeight = 0;
	bool fScroll = false;
	int32_t fScrollX = 0, fScrollY = 0;
	std::string fSettings;
	std::string fSaveSettings;
	std::string fPNG;
	bool fCalls = false;
	std::vector<std::pair<std::string, std::string>> fQueries;
	bool fElements = false;
	// Number, and the value to set when given.
	std::vector<std::pair<int32_t, std::optional<std::string>>> fProps;
};

ojson PropertyValueToJSON(const VValueSingle* inValue)
{
	if (!inValue)
		return nullptr;
	if (const auto* text = dynamic_cast<const VString*>(inValue))
		return text->ToUTF8();
	return inValue->GetLong();
}

// Each property read, or set and read back.
ojson ApplyProperties(VFormGrid& ioListBox, const ListBoxOptions& inOptions)
{
	ojson props = ojson::array();
	VGridPropertiesList& list = ioListBox.GetModel().GetPropertiesList();
	for (const auto& [number, value] : inOptions.fProps) {
		ojson entry = { { "number", number } };
		if (value) {
			std::unique_ptr<VValueSingle> given;
			try {
				size_t used = 0;
				const int32_t parsed = std::stoi(*value, &used);
				if (used == value->size())
					given = std::make_unique<VLong>(parsed);
			} catch (const std::exception&) {
			}
			if (!given)
				given = std::make_unique<VString>(value->c_str());
			entry["result"] = list.SetProperty(number, nullptr, *given);
		}
		entry["value"] = PropertyValueToJSON(list.GetProperty(number, nullptr).get());
		props.push_back(entry);
	}
	return props;
}

// The list box's rectangle takes the size, its top left corner staying; the grid view follows.
void ResizeListBox(VFormGrid& ioListBox, int16_t inWidth, int16_t inHeight)
{
	MacRect rect = ioListBox.GetRect();
	rect.fRight = int16_t(rect.fLeft + inWidth);
	rect.fBottom = int16_t(rect.fTop + inHeight);
	ioListBox.SetQDRect(rect);
	ioListBox.BoundsChanged();
}

ojson ListBoxToJSON(const VFormGrid& inListBox, bool inDescribe, bool inElements)
{
	VRefPtr<VJSONObject> state(DescribeListBoxState(inListBox, inDescribe), false);
	VString text;
	if (VJSONValue(state.Get()).Stringify(text) != VE_OK)
		return nullptr;
	ojson out = ojson::parse(text.ToUTF8());
	const VGridView* grid = inListBox.GetGridView();
	if (inElements) {
		ojson elements = ojson::array();
		for (int32_t i = 1;; ++i) {
			ojson column = ColumnElementsToJSON(inListBox, i);
			if (column.is_null())
				break;
			elements.push_back(column);
		}
		out["elements"] = elements;
		ojson titles = ojson::array();
		for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i)
			titles.push_back(grid->GetGridHeader(i)->GetTitle().ToUTF8());
		out["titles"] = titles;
	}
	return out;
}

} // namespace

int ListBox(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	std::string vars;
	ListBoxOptions options;
	std::vector<std::string> files;
	const auto number = [&](size_t inAt) {
		try {
			return std::stoi(inArgs[inAt]);
		} catch (const std::exception&) {
			throw UsageError("not a number: " + inArgs[inAt]);
		}
	};
	for (size_t i = 1; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--vars" && i + 1 < inArgs.size()) {
			vars = inArgs[++i];
		} else if (inArgs[i] == "--describe") {
			options.fDescribe = true;
		} else if (inArgs[i] == "--size" && i + 2 < inArgs.size()) {
			options.fResize = true;
			options.fWidth = int16_t(std::clamp(number(i + 1), 1, 32767));
			options.fHeight = int16_t(std::clamp(number(i + 2), 1, 32767));
			i += 2;
		} else if (inArgs[i] == "--settings" && i + 1 < inArgs.size()) {
			options.fSettings = inArgs[++i];
		} else if (inArgs[i] == "--save-settings" && i + 1 < inArgs.size()) {
			options.fSaveSettings = inArgs[++i];
		} else if (inArgs[i] == "--png" && i + 1 < inArgs.size()) {
			options.fPNG = inArgs[++i];
		} else if (inArgs[i] == "--prop" && i + 1 < inArgs.size()) {
			const std::string& text = inArgs[++i];
			const size_t equal = text.find('=');
			std::string head = text.substr(0, equal);
			int32_t property = 0;
			try {
				size_t used = 0;
				property = std::stoi(head, &used);
				if (used != head.size())
					throw UsageError("not a property number: " + head);
			} catch (const std::invalid_argument&) {
				throw UsageError("not a property number: " + head);
			} catch (const std::out_of_range&) {
				throw UsageError("not a property number: " + head);
			}
			options.fProps.emplace_back(property, equal == std::string::npos ? std::nullopt : std::optional<std::string>(text.substr(equal + 1)));
		} else if (inArgs[i] == "--calls") {
			options.fCalls = true;
		} else if (inArgs[i] == "--sql" && i + 2 < inArgs.size()) {
			options.fQueries.emplace_back(inArgs[i + 1], inArgs[i + 2]);
			i += 2;
		} else if (inArgs[i] == "--elements") {
			options.fElements = true;
		} else if (inArgs[i] == "--scroll" && i + 2 < inArgs.size()) {
			options.fScroll = true;
			options.fScrollX = number(i + 1);
			options.fScrollY = number(i + 2);
			i += 2;
		}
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
		if (!options.fSettings.empty()) {
			std::ifstream in(options.fSettings);
			const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			VJSONValue settings;
			if (!in || VJSONImporter::ParseUTF8(text, settings) != VE_OK || !settings.IsObject()) {
				std::fprintf(stderr, "qzform: %s holds no settings\n", options.fSettings.c_str());
				return 1;
			}
			listBox->ReadSettingsJSON(*settings.GetObject());
		}
		for (const auto& [file, query] : options.fQueries)
			if (LoadSQLResult(*listBox, file, query) != 0)
				return 1;
		const ojson props = ApplyProperties(*listBox, options);
		if (options.fResize)
			ResizeListBox(*listBox, options.fWidth, options.fHeight);
		if (options.fScroll)
			listBox->ScrollView(options.fScrollX, options.fScrollY, false);
		if (!options.fSaveSettings.empty()) {
			VRefPtr<VJSONObject> member(new VJSONObject, false);
			listBox->WriteSettingsJSON(*member);
			VString text;
			std::ofstream out(options.fSaveSettings);
			if (VJSONValue(member.Get()).Stringify(text) != VE_OK || !(out << text.ToUTF8() << '\n')) {
				std::fprintf(stderr, "qzform: cannot write %s\n", options.fSaveSettings.c_str());
				return 1;
			}
		}
		ojson out = ListBoxToJSON(*listBox, options.fDescribe, options.fElements);
		if (!options.fProps.empty())
			out["props"] = props;
		outStream << out.dump(1, '\t') << std::endl;
		return 0;
	}, options.fPNG, options.fCalls ? &outStream : nullptr);
}

} // namespace qzform
