/*
 * Builds a form description as JSON text from a field list, writes it to a new file and loads that
 * file as a form. CreateTableForm drives the rest: it checks the name and template, has
 * BuildTableFormDescription lay out the objects, and hands the saved file to
 * LoadProjectFormByPath. The text is assembled by hand from small helpers, so every caption, name
 * and source must pass through WizardQuoted or be a plain fixed word. A file that cannot be fully
 * written or loaded is removed again.
 */
#include "forms/descriptions/TableFormWizard.h"

#include "database/application/FormServices.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VRefCountable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace ulmo;

namespace {

// The template's geometry, in pixels.
constexpr int32_t kWizardMargin = 10;
constexpr int32_t kWizardRowStep = 30;
constexpr int32_t kWizardLabelWidth = 120;
constexpr int32_t kWizardInputWidth = 240;
constexpr int32_t kWizardColumnWidth = 120;
// A column's width of 120 plus a gap of 10.
constexpr int32_t kWizardColumnStep = 130;
constexpr int32_t kWizardLineHeight = 20;
constexpr int32_t kWizardButtonWidth = 70;
constexpr int32_t kWizardButtonHeight = 24;
constexpr int32_t kWizardMinWidth = 320;
// The list forms' markers: the header, one row, no break, the footer.
constexpr int32_t kWizardHeaderMarker = 30;
// The row's inputs start 3 below the header marker and are 20 high, so they run from 33 to 53 and
// end above this marker.
constexpr int32_t kWizardBodyMarker = 56;
// The footer buttons start 8 below the body marker and are 24 high, so they run from 64 to 88 and
// end above this marker.
constexpr int32_t kWizardFooterMarker = 94;

// Gives a JSON string literal, quotes included. A failed conversion gives an empty literal, which
// keeps the surrounding text valid JSON.
std::string WizardQuoted(const VString& inText)
{
	VString quoted;
	if (VJSONValue(inText).Stringify(quoted) != VE_OK)
		return "\"\"";
	return quoted.ToUTF8();
}

// One member of an "objects" object. Only the name is quoted here; inProperties goes in as it is
// and must already be JSON members without a trailing comma.
std::string WizardObject(const std::string& inName, const std::string& inProperties, int32_t inLeft, int32_t inTop, int32_t inWidth, int32_t inHeight)
{
	return "\t\t\t" + WizardQuoted(VString(inName.c_str())) + ": {" + inProperties + ", \"left\": " + std::to_string(inLeft) + ", \"top\": " + std::to_string(inTop) +
		   ", \"width\": " + std::to_string(inWidth) + ", \"height\": " + std::to_string(inHeight) + "}";
}

// The name doubles as the caption. Name and action go between the quotes unescaped, so pass only
// words without quotes or backslashes.
std::string WizardButton(const char* inName, const char* inAction, int32_t inLeft, int32_t inTop)
{
	return WizardObject(inName, std::string("\"type\": \"button\", \"text\": \"") + inName + "\", \"action\": \"" + inAction + "\"", inLeft, inTop, kWizardButtonWidth, kWizardButtonHeight);
}

// The brackets join the text before quoting, so table and field form one literal such as
// "[People]Name".
std::string WizardSource(const TableFormField& inField)
{
	return WizardQuoted(VString("[") + inField.fTable + VString("]") + inField.fField);
}

// Any other kind gets the detail layout. The range is not checked here but in FindFormTemplate.
bool IsWizardListKind(int32_t inKind)
{
	return inKind == 2 || inKind == 4;
}

} // namespace

// inName is the pattern and "Default" the text it is matched against, so "Def@" finds the template
// too.
int32_t FindFormTemplate(int32_t inKind, const VString& inName)
{
	if (inKind < kFirstTableFormKind || inKind > kLastTableFormKind)
		return -1;
	// One template a kind, numbered 1.
	return VString("Default").EqualToString_Like(inName) ? 1 : -1;
}

bool IsValidTableFormName(const VString& inName)
{
	const VIndex length = inName.GetLength();
	// Only a leading dot is refused: "a.b" passes, ".a" does not.
	if (length < 1 || length > 31 || inName.GetUniChar(1) == u'.')
		return false;
	// Character positions count from 1, hence the inclusive upper bound.
	for (VIndex i = 1; i <= length; ++i) {
		const UniChar c = inName.GetUniChar(i);
		if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':')
			return false;
	}
	return true;
}

std::string BuildTableFormDescription(const std::vector<TableFormField>& inFields, int32_t inKind, int32_t)
{
	std::vector<std::string> objects;
	const int32_t count = int32_t(inFields.size());
	int32_t width = 0;
	int32_t height = 0;
	std::string markers;
	if (IsWizardListKind(inKind)) {
		for (int32_t i = 0; i < count; ++i) {
			// Lefts are 10, 140, 270 and so on.
			const int32_t left = kWizardMargin + i * kWizardColumnStep;
			// Numbered names stay unique when fields of two tables share a name, as the members of
			// one JSON object must.
			const std::string name = "Field" + std::to_string(i + 1);
			objects.push_back(WizardObject(name + "_title", "\"type\": \"text\", \"text\": " + WizardQuoted(inFields[size_t(i)].fField), left, 6, kWizardColumnWidth, kWizardLineHeight));
			objects.push_back(WizardObject(name, "\"type\": \"input\", \"dataSource\": " + WizardSource(inFields[size_t(i)]) + ", \"enterable\": false", left, kWizardHeaderMarker + 3, kWizardColumnWidth, kWizardLineHeight));
		}
		// Three fields give 10 + 3 * 130 = 400; two would give 270 and are raised to 320 so that
		// the three buttons fit.
		width = std::max(kWizardMinWidth, kWizardMargin + count * kWizardColumnStep);
		const int32_t buttons = kWizardBodyMarker + 8;
		// The buttons are placed from the right edge. At width 400, Done is at 320, Delete at 240
		// and Add at 160.
		const int32_t right = width - kWizardMargin - kWizardButtonWidth;
		objects.push_back(WizardButton("Add", "addSubrecord", right - 2 * (kWizardButtonWidth + kWizardMargin), buttons));
		objects.push_back(WizardButton("Delete", "deleteSubrecord", right - kWizardButtonWidth - kWizardMargin, buttons));
		objects.push_back(WizardButton("Done", "accept", right, buttons));
		height = kWizardFooterMarker + kWizardMargin;
		markers = "\t\"markerHeader\": " + std::to_string(kWizardHeaderMarker) + ",\n\t\"markerBody\": " + std::to_string(kWizardBodyMarker) + ",\n\t\"markerBreak\": " +
				  std::to_string(kWizardBodyMarker) + ",\n\t\"markerFooter\": " + std::to_string(kWizardFooterMarker) + ",\n";
	} else {
		for (int32_t i = 0; i < count; ++i) {
			const int32_t top = kWizardMargin + i * kWizardRowStep;
			const std::string name = "Field" + std::to_string(i + 1);
			objects.push_back(WizardObject(name + "_label", "\"type\": \"text\", \"text\": " + WizardQuoted(inFields[size_t(i)].fField), kWizardMargin, top, kWizardLabelWidth, kWizardLineHeight));
			objects.push_back(WizardObject(name, "\"type\": \"input\", \"dataSource\": " + WizardSource(inFields[size_t(i)]), 2 * kWizardMargin + kWizardLabelWidth, top, kWizardInputWidth, kWizardLineHeight));
		}
		width = 3 * kWizardMargin + kWizardLabelWidth + kWizardInputWidth;
		// The buttons follow the last row after one more margin. Two fields have their rows at 10
		// and 40, the buttons at 80 and a form height of 80 + 24 + 10 = 114.
		const int32_t buttons = kWizardMargin + count * kWizardRowStep + kWizardMargin;
		const int32_t right = width - kWizardMargin - kWizardButtonWidth;
		objects.push_back(WizardButton("Cancel", "cancel", right - kWizardButtonWidth - kWizardMargin, buttons));
		objects.push_back(WizardButton("OK", "accept", right, buttons));
		height = buttons + kWizardButtonHeight + kWizardMargin;
	}
	// The first entry of "pages" stays empty and all objects go into the second. A detail form has
	// an empty markers text, so its marker keys are absent.
	std::string text = "{\n\t\"width\": " + std::to_string(width) + ",\n\t\"height\": " + std::to_string(height) + ",\n" + markers + "\t\"pages\": [\n\t\t{\"objects\": {}},\n\t\t{\"objects\": {\n";
	// JSON allows no comma after the last member.
	for (size_t i = 0; i < objects.size(); ++i)
		text += objects[i] + (i + 1 < objects.size() ? ",\n" : "\n");
	text += "\t\t}}\n\t]\n}\n";
	return text;
}

VFormInfo* CreateTableForm(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const std::vector<TableFormField>& inFields, int32_t inKind, int32_t inTemplate, const VString& inName)
{
	// The test for a template below 1 matters: FindFormTemplate answers -1 for a bad kind, and a
	// passed -1 would otherwise match it.
	if (!inDatabase || !inTable || inFields.empty() || !IsValidTableFormName(inName) || inTemplate < 1 || FindFormTemplate(inKind, VString("Default")) != inTemplate)
		return nullptr;
	VRefPtr<VFolder> root(RetainDefaultFormFolder(inDatabase), false);
	if (!root)
		return nullptr;
	VString rootPath;
	root->GetPath(rootPath);
	const std::filesystem::path folder = std::filesystem::path(rootPath.ToUTF8()) / "Forms";
	const std::string fileName = inName.ToUTF8() + ".json";
	const std::filesystem::path file = folder / fileName;
	std::error_code ec;
	std::filesystem::create_directories(folder, ec);
	// The error code is tested rather than the result of create_directories, which is also false
	// when the folder already exists.
	if (ec || std::filesystem::exists(file, ec))
		return nullptr;
	{
		// The inner block closes the stream before the form is loaded from the same file.
		std::ofstream out(file, std::ios::binary);
		out << BuildTableFormDescription(inFields, inKind, inTemplate);
		// A failed open also ends here, since the stream then stays in its failed state. The file
		// is closed before it is removed because some platforms refuse to delete an open file.
		if (!out.flush()) {
			out.close();
			std::filesystem::remove(file, ec);
			return nullptr;
		}
	}
	VString path("Forms/");
	path += inName;
	path += VString(".json");
	// The loader gets the path relative to the project folder. If it fails, the file goes too, or
	// a second try with the same name would be refused as existing.
	VFormInfo* form = LoadProjectFormByPath(inDatabase, inTable, nullptr, path);
	if (!form)
		std::filesystem::remove(file, ec);
	return form;
}
