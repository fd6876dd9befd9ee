#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}
class VDBLanguageContext;
class VDBQzTableProxy;
class VFormContext;
class VFormGrid;
class VGridData;
class VQzDatabase;
class VQzDatabase_application_impl;

namespace qzform {

struct UsageError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

enum class DumpMode { kJSON, kBags, kAsForm };
int Dump(const std::string& inFormPath, const std::string& inProjectFolder, std::ostream& outStream, DumpMode inMode = DumpMode::kJSON);
int Convert(const std::string& inTable, const std::string& inValue, std::ostream& outStream);
int ListTables(std::ostream& outStream);
// The classic painter's contact sheet as a PNG, a PDF page and/or its calls as JSON lines.
int Sheet(const std::string& inPNG, const std::string& inPDF, bool inCalls, std::ostream& outStream);

// Runs a method text and reads (or writes, then reads) the data source of an expression;
// inWrite and inFlags are optional.
int Source(const std::string& inMethod, const std::string& inExpression, const std::string* inWrite, const uint32_t* inFlags, std::ostream& outStream);

// qzform grid SUBCOMMAND ...: list box grid views and their parts (grid.cpp lists them).
int Grid(const std::vector<std::string>& inArgs, std::ostream& outStream);
// A column data source as JSON: its kind, and by kind the variable's or array's scope and
// name, the table and field, or the expression's validity and text; its declared and value
// types. null without a source.
nlohmann::ordered_json DescribeGridSource(VGridData* inData);
// qzform grid load | new: a grid view built from a "view" element, or without one (gridview.cpp).
int GridView(const std::vector<std::string>& inArgs, std::ostream& outStream);

// qzform context: the application opened as the program opens it, the table's records
// selected (the first current), the form loaded into a form context of process 1.
struct ContextOptions {
	std::string fApplication;
	std::string fTable;
	std::string fForm;
	int32_t fPage = 1;
	int32_t fEvent = 0;
	bool fHasPoint = false;
	int32_t fX = 0;
	int32_t fY = 0;
};
int Context(const ContextOptions& inOptions, std::ostream& outStream);

// Opens APP in the application process of a headless run, as the program does (its start-up
// method run first, the structure's table and field names known to the parser), and calls
// inWork with the database, the process's language context and the table named (null for none
// or an unknown name). The work's status, or 1 when nothing opened.
using ApplicationWork = std::function<int(VQzDatabase_application_impl* inDatabase, VDBLanguageContext* inLanguage, VDBQzTableProxy* inTable)>;
int RunInApplication(const std::string& inApplication, const std::string& inTable, const ApplicationWork& inWork);

// Opens the form headless in a bare language context, the arrays written first as process
// variables (each name a JSON array, kind by its first value: text, long, real or boolean;
// or {"array": "text"|"long"|"real"|"boolean"|"date"|"picture", "values": [...]}), and calls
// the work with the form context. The work's status, or 1 when the form does not open.
using OpenFormWork = std::function<int(VFormContext& ioContext, VDBLanguageContext* inLanguage)>;
// After a work that answered 0, the form's window is written to inPNG (when not empty) and
// its draw calls to outCalls (when given), as JSON lines.
int WithOpenForm(const std::string& inForm, const nlohmann::ordered_json& inArrays, const OpenFormWork& inWork, const std::string& inPNG = std::string(),
	std::ostream* outCalls = nullptr);
// qzform design FORM.json (NAME | --new NAME) STEP...: a list box of a form definition as the
// form editor holds it (design.cpp). inArgs from "design" on.
int Design(const std::vector<std::string>& inArgs, std::ostream& outStream);
// qzform listbox FORM.json NAME ...: a list box of the running form as JSON (gridlistbox.cpp).
// --sql FILE QUERY loads a query's result into it first (sqlresult.cpp): 0 done, 1 when the
// database, the query or the list box refused; --elements prints each column's array.
int LoadSQLResult(VFormGrid& ioListBox, const std::string& inFile, const std::string& inQuery);
nlohmann::ordered_json ColumnElementsToJSON(const VFormGrid& inListBox, int32_t inColumn);
int ListBox(const std::vector<std::string>& inArgs, std::ostream& outStream);

// The form's running objects drawn into a PNG (values written first), with the draw calls
// as JSON lines when asked; a script of clicks, keys and text played on them.
int Render(const std::string& inForm, const std::string& inPNG, int32_t inPage, const std::string& inValues, bool inCalls, std::ostream& outStream);
// --calls prints the form's draw calls at the end as JSON lines before the report; --rects adds
// every object's rectangle ([left, top, right, bottom]) to it as "rects".
int Run(const std::string& inForm, const std::string& inScript, const std::string& inPNG, bool inCalls, bool inRects, std::ostream& outStream, const std::string& inValues = std::string());
// qzform run --app APP --table T (--add | --modify | --dialog): the form runs as record input
// of a new (or the current) record of the table, or as a dialog, in process 1 of the
// application; the script feeds it and each form event dispatched is printed as a JSON line
// before the end flags, the ending action and the values. Several scripts are as many runs of
// the form, one after the other in the same process, each printing its events and its report.
struct RunEntryOptions {
	std::string fApplication;
	std::string fTable;
	std::string fForm;
	std::vector<std::string> fScripts;
	std::string fMode = "add"; // "add", "modify" or "dialog"
	bool fCalls = false; // as run's --calls and --rects
	bool fRects = false;
	// The form's memorized geometry: restored on opening, saved when the window closes.
	bool fGeometry = false;
};
int RunEntry(const RunEntryOptions& inOptions, std::ostream& outStream);
// The form in a window on the display, its events printed live.
int Show(const std::string& inForm, const std::string& inValues, const std::string& inCapture, long inEvents, long inWaitMs, std::ostream& outStream);
// A form header and its records as qzform dump prints them ("header", "records").
nlohmann::ordered_json FormRecordToJSON(char** inHeader);
// Every field of an object description record; a bare header gives its kind and name.
nlohmann::ordered_json RecordToJSON(char** inRecord);

// Stored forms ("FOQz" resources of an application's structure, FORM the resource number):
// compiled and printed as dump prints them, or written back as FORM "LAYO" into a file.
int CompileStored(const std::string& inApplication, const std::string& inForm, std::ostream& outStream);
int CopyStored(const std::string& inApplication, const std::string& inForm, const std::string& inOut);
// qzform variables APP.QzB FORM: the variables the stored form's objects declare, as JSON.
int VariablesStored(const std::string& inApplication, const std::string& inForm, std::ostream& outStream);
// A picture of a page of a stored form (VLayoutDocument::RenderPicture), or of the objects
// named (with the margin), as a PNG.
struct RenderOptions {
	std::string fApplication;
	std::string fForm;
	std::string fOut;
	std::vector<std::string> fSelection;
	int32_t fMargin = 0;
	int32_t fPage = 1;
	int32_t fDisplayMode = 0;
};
int RenderStored(const RenderOptions& inOptions);
// qzform layout LAYOUT.json APP.QzB FORM [--swap] | qzform layout --dump APP.QzB FORM: a stored
// form written from its chunks' members as text, and printed back (layout.cpp). inArgs from
// "layout" on.
int Layout(const std::vector<std::string>& inArgs, std::ostream& outStream);

// qzform filter FILTER [--kind N] STEP...: the filter's template, then per step (type:TEXT
// key by key, paste:TEXT at once, delete the selection, select:A,B, text:TEXT set by code)
// the display text, the selection and the entered text, one JSON line each. With --app
// APP.QzB the filter is compiled in the application, where "|name" is one of its filters.
int Filter(const std::string& inFilter, int32_t inKind, const std::vector<std::string>& inSteps, std::ostream& outStream, VDBLanguageContext* inContext = nullptr);

// The header's records written back as a form description (page order, chain order).
// Data sources are written as normalised formulas: the language runtime must be started.
nlohmann::ordered_json HeaderToForm(VQzDatabase* inDatabase, char** inHeader);

// Attributes as members, elements as arrays of objects under their names.
nlohmann::ordered_json BagToJSON(const ulmo::VValueBag& inBag);

// Web areas under QZ_WEBENGINE=fake (webarea.cpp): an engine that loads nothing and keeps what
// it was asked (the URLs opened, its history, the bridge's answers), played by the steps
//   {"webLoad": "NAME"}                   the page's loading notices: begin, 50%, 100%, end
//   {"webGo": ["NAME", URL]}              the page moves to the URL (a link followed)
//   {"webCall": ["NAME", ORIGIN, PAYLOAD, TOP]}  page script of the origin calls the bridge
//   {"webFlood": ["NAME", COUNT]}         that many bridge calls at once
// and reported as "web": {NAME: {"opened", "current", "replies"}}.
void InstallWebEngineForTests();
bool PlayWebStep(VFormContext& ioContext, const std::string& inVerb, const nlohmann::json& inArgument);
nlohmann::json WebReports(VFormContext& inContext);

// qzform batch DIR: each line of standard input a command (a JSON array of its arguments), run
// by inCommand in a child forked before any ran, its output in DIR/stdout and DIR/stderr, its
// status printed (batch.cpp).
int Batch(const std::string& inFolder, const std::function<int(const std::vector<std::string>&)>& inCommand);

} // namespace qzform

