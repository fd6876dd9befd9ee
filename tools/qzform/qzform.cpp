// qzform: JSON form descriptions from the command line, for tests and for people working on
// them.
//   qzform dump FORM.json [--project DIR]   the form's information, header and records as JSON
//   qzform dump FORM.json --bags            the list boxes' description bags as one XML document
//   qzform dump FORM.json --as-form         the records written back as a form description
//   qzform convert TABLE VALUE              one conversion of the property vocabulary
//   qzform source METHOD EXPR [--write JSON] [--flags N]   the data source of an expression
//                                           after a method's run, read (and written) as JSON
//   qzform grid cell JSON                   a list box cell value of that JSON form (grid.cpp)
//   qzform grid source [--array] [--structure S.QzB] TEXT   the column data source of a text
//   qzform grid load VIEW.xml [--save OUT.xml] | qzform grid new [--save OUT.xml]   a list
//                                           box's grid view as JSON (gridview.cpp)
//   qzform listbox FORM.json NAME [--vars V.json] [--settings S.json] [--save-settings OUT.json]
//                  [--size W H] [--scroll X Y] [--describe] [--png OUT.png] [--calls]
//                  [--sql FILE QUERY] [--elements]   a list
//                                           box of the form, opened with those arrays, as
//                                           JSON, drawn (gridlistbox.cpp)
//   qzform context --app APP.QzB [--table T] FORM [--page N] [--event CODE] [--at X,Y]
//                                           the form loaded into a form context, as JSON
//   qzform sheet [OUT.png] [--pdf OUT.pdf] [--calls]   every widget drawn in the classic look
//   qzform render FORM.json OUT.png [--page N] [--values V.json] [--calls]   the running form
//   qzform run FORM.json SCRIPT.json [--png OUT.png] [--calls] [--rects] [--values V.json]   a script of clicks, keys and text played
//                                           on the running form of variables (run.cpp lists the
//                                           steps; a form of fields wants --app)
//   qzform run --app APP.QzB --table T [--add|--modify|--dialog] [--geometry] FORM SCRIPT...   the same as
//                                           record input (or a dialog) in the application, a run
//                                           for each script, one after the other; with
//                                           --geometry the window opens where the memorized
//                                           geometry says and saves it when it closes
//   qzform show FORM.json [--values V.json] [--capture OUT.png] [--events N] [--wait-ms MS]
//                                           the form on the display, its events printed live
//   qzform compile APP.QzB FORM             a stored form (FORM: its FOQz number) compiled,
//                                           printed as dump prints a form
//   qzform copy APP.QzB FORM OUT            the stored form read and written back as FORM "LAYO"
//   qzform variables APP.QzB FORM           the variables its objects declare, as JSON (stored.cpp)
//   qzform layout LAYOUT.json APP.QzB FORM [--swap]   a form of chunks written as text (each
//                                           member by role), read and written back by the
//                                           layout kinds, stored as FOQz FORM (--swap: in the
//                                           other byte order)
//   qzform layout --dump APP.QzB FORM       the stored form as that text (layout.cpp)
//   qzform filter FILTER [--kind N] [--app APP.QzB] STEP...   an entry filter's template, then typing,
//                                           deleting and selecting through it (filter.cpp)
//   qzform render APP.QzB FORM OUT.png --picture [--selection A,B] [--margin N] [--page N]
//                  [--display-mode 0|1|2]   a picture of the stored form's page or selection,
//                                           its objects shown as they run, their texts
//                                           localized, or their sources
//   qzform batch DIR                        commands read from standard input, a JSON array of
//                                           arguments a line, each run as its own program would
//                                           run, its output in DIR/stdout and DIR/stderr, its
//                                           status printed a line each (batch.cpp)
// VALUE is JSON text: a property's value for the tables named after a property, an object
// of properties for the others ("qzform convert list" lists them). Exit status: 0 done,
// 1 no form or no conversion, 2 a command-line error.

#include "QzForm.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A whole command-line argument as a number in inBase (0: C's prefixes), else a usage error.
long NumberArgument(const std::string& inText, int inBase = 10)
{
	size_t used = 0;
	long value = 0;
	try {
		value = std::stol(inText, &used, inBase);
	} catch (const std::exception&) {
		used = 0;
	}
	if (used == 0 || used != inText.size())
		throw qzform::UsageError("a number is wanted, not " + inText);
	return value;
}

// Every command with its arguments, a line each.
constexpr const char* kUsage =
	"usage: qzform dump FORM.json [--project DIR] [--bags | --as-form]\n"
	"       qzform context --app APP.QzB FORM [--table T] [--page N] [--event N] [--at X,Y]\n"
	"       qzform source METHOD EXPR [--write JSON] [--flags N]\n"
	"       qzform grid cell JSON | grid source [--array] [--structure S.QzB] TEXT\n"
	"       qzform grid load VIEW.xml [--save OUT.xml] [--cells N] | grid new [--save OUT.xml]\n"
	"       qzform design FORM.json (NAME | --new NAME) STEP...\n"
	"       qzform listbox FORM.json NAME [--vars V.json] [--settings S.json] [--save-settings OUT.json] [--size W H] [--scroll X Y] [--prop N[=V]]... [--describe] [--png OUT.png] [--calls] [--sql FILE QUERY] [--elements]\n"
	"       qzform convert TABLE VALUE | convert list\n"
	"       qzform sheet OUT.png [--pdf OUT.pdf] [--calls]\n"
	"       qzform render FORM.json OUT.png [--values V.json] [--page N] [--calls]\n"
	"       qzform render APP.QzB FORM OUT.png --picture [--selection A,B] [--margin N] [--page N] [--display-mode 0|1|2]\n"
	"       qzform run FORM.json SCRIPT.json [--png OUT.png] [--values V.json] [--calls] [--rects]\n"
	"       qzform run --app APP.QzB --table T --add|--modify|--dialog FORM.json SCRIPT.json... [--calls] [--rects] [--geometry]\n"
	"       qzform show FORM.json [--values V.json] [--capture OUT.png] [--events N] [--wait-ms MS]\n"
	"       qzform filter FILTER [--kind N] [--app APP.QzB] STEP...\n"
	"       qzform compile APP.QzB FORM | copy APP.QzB FORM OUT | variables APP.QzB FORM\n"
	"       qzform layout LAYOUT.json APP.QzB FORM [--swap] | layout --dump APP.QzB FORM\n"
	"       qzform batch DIR\n";

// One command, as the program runs it.
int RunCommand(const std::vector<std::string>& args)
{
	if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	qzform::InstallWebEngineForTests();
	try {
		if (args.size() >= 2 && args[0] == "dump") {
			std::string project;
			qzform::DumpMode mode = qzform::DumpMode::kJSON;
			for (size_t i = 2; i < args.size(); ++i) {
				if (args[i] == "--bags")
					mode = qzform::DumpMode::kBags;
				else if (args[i] == "--as-form")
					mode = qzform::DumpMode::kAsForm;
				else if (args[i] == "--project" && i + 1 < args.size())
					project = args[++i];
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::Dump(args[1], project, std::cout, mode);
		}
		if (args.size() >= 2 && args[0] == "context") {
			qzform::ContextOptions options;
			for (size_t i = 1; i < args.size(); ++i) {
				if (args[i] == "--app" && i + 1 < args.size())
					options.fApplication = args[++i];
				else if (args[i] == "--table" && i + 1 < args.size())
					options.fTable = args[++i];
				else if (args[i] == "--page" && i + 1 < args.size())
					options.fPage = int32_t(NumberArgument(args[++i]));
				else if (args[i] == "--event" && i + 1 < args.size())
					options.fEvent = int32_t(NumberArgument(args[++i]));
				else if (args[i] == "--at" && i + 1 < args.size()) {
					std::string point = args[++i];
					size_t comma = point.find(',');
					if (comma == std::string::npos)
						throw qzform::UsageError("--at wants X,Y");
					options.fX = int32_t(NumberArgument(point.substr(0, comma)));
					options.fY = int32_t(NumberArgument(point.substr(comma + 1)));
					options.fHasPoint = true;
				} else if (args[i].rfind("--", 0) != 0 && options.fForm.empty())
					options.fForm = args[i];
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			if (options.fApplication.empty() || options.fForm.empty())
				throw qzform::UsageError("context wants --app APP.QzB and a form");
			return qzform::Context(options, std::cout);
		}
		if (args.size() >= 2 && args[0] == "grid" && (args[1] == "load" || args[1] == "new"))
			return qzform::GridView(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
		if (!args.empty() && args[0] == "listbox")
			return qzform::ListBox(args, std::cout);
		if (!args.empty() && args[0] == "design")
			return qzform::Design(args, std::cout);
		if (!args.empty() && args[0] == "grid")
			return qzform::Grid(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
		if (args.size() == 2 && args[0] == "convert" && args[1] == "list")
			return qzform::ListTables(std::cout);
		if (args.size() == 3 && args[0] == "convert")
			return qzform::Convert(args[1], args[2], std::cout);
		if (args.size() >= 3 && args[0] == "source") {
			std::string write;
			uint32_t flags = 0;
			bool hasWrite = false, hasFlags = false;
			for (size_t i = 3; i < args.size(); ++i) {
				if (args[i] == "--write" && i + 1 < args.size()) {
					write = args[++i];
					hasWrite = true;
				} else if (args[i] == "--flags" && i + 1 < args.size()) {
					flags = uint32_t(NumberArgument(args[++i], 0));
					hasFlags = true;
				} else {
					throw qzform::UsageError("unknown option " + args[i]);
				}
			}
			return qzform::Source(args[1], args[2], hasWrite ? &write : nullptr, hasFlags ? &flags : nullptr, std::cout);
		}
		if (args.size() == 3 && args[0] == "compile")
			return qzform::CompileStored(args[1], args[2], std::cout);
		if (!args.empty() && args[0] == "layout")
			return qzform::Layout(args, std::cout);
		if (args.size() == 3 && args[0] == "variables")
			return qzform::VariablesStored(args[1], args[2], std::cout);
		if (args.size() == 4 && args[0] == "copy")
			return qzform::CopyStored(args[1], args[2], args[3]);
		if (args.size() >= 4 && args[0] == "render" && std::find(args.begin(), args.end(), "--picture") != args.end()) {
			qzform::RenderOptions options;
			options.fApplication = args[1];
			options.fForm = args[2];
			options.fOut = args[3];
			for (size_t i = 4; i < args.size(); ++i) {
				if (args[i] == "--picture")
					continue;
				if (args[i] == "--margin" && i + 1 < args.size())
					options.fMargin = int32_t(NumberArgument(args[++i]));
				else if (args[i] == "--page" && i + 1 < args.size())
					options.fPage = int32_t(NumberArgument(args[++i]));
				else if (args[i] == "--display-mode" && i + 1 < args.size()) {
					options.fDisplayMode = int32_t(NumberArgument(args[++i]));
					if (options.fDisplayMode < 0 || options.fDisplayMode > 2)
						throw qzform::UsageError("--display-mode is 0, 1 or 2");
				} else if (args[i] == "--selection" && i + 1 < args.size()) {
					std::string list = args[++i];
					for (size_t start = 0; start <= list.size();) {
						size_t comma = list.find(',', start);
						if (comma == std::string::npos)
							comma = list.size();
						if (comma > start)
							options.fSelection.push_back(list.substr(start, comma - start));
						start = comma + 1;
					}
				} else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::RenderStored(options);
		}
		if (args.size() >= 3 && args[0] == "render") {
			std::string values;
			int32_t page = 1;
			bool calls = false;
			for (size_t i = 3; i < args.size(); ++i) {
				if (args[i] == "--calls")
					calls = true;
				else if (args[i] == "--values" && i + 1 < args.size())
					values = args[++i];
				else if (args[i] == "--page" && i + 1 < args.size())
					page = int32_t(NumberArgument(args[++i]));
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::Render(args[1], args[2], page, values, calls, std::cout);
		}
		if (args.size() >= 3 && args[0] == "run") {
			std::string png, values;
			bool calls = false;
			bool rects = false;
			qzform::RunEntryOptions entry;
			std::vector<std::string> files;
			for (size_t i = 1; i < args.size(); ++i) {
				if (args[i] == "--png" && i + 1 < args.size())
					png = args[++i];
				else if (args[i] == "--values" && i + 1 < args.size())
					values = args[++i];
				else if (args[i] == "--app" && i + 1 < args.size())
					entry.fApplication = args[++i];
				else if (args[i] == "--table" && i + 1 < args.size())
					entry.fTable = args[++i];
				else if (args[i] == "--calls")
					calls = entry.fCalls = true;
				else if (args[i] == "--rects")
					rects = entry.fRects = true;
				else if (args[i] == "--geometry")
					entry.fGeometry = true;
				else if (args[i] == "--add" || args[i] == "--modify" || args[i] == "--dialog")
					entry.fMode = args[i].substr(2);
				else if (args[i].rfind("--", 0) != 0)
					files.push_back(args[i]);
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			if (!entry.fApplication.empty() && files.size() >= 2) {
				entry.fForm = files[0];
				entry.fScripts.assign(files.begin() + 1, files.end());
				return qzform::RunEntry(entry, std::cout);
			}
			if (files.size() != 2)
				throw qzform::UsageError("run wants FORM and SCRIPT");
			return qzform::Run(files[0], files[1], png, calls, rects, std::cout, values);
		}
		if (args.size() >= 2 && args[0] == "show") {
			std::string values, capture;
			long events = 0, waitMs = 60000;
			for (size_t i = 2; i < args.size(); ++i) {
				if (args[i] == "--values" && i + 1 < args.size())
					values = args[++i];
				else if (args[i] == "--capture" && i + 1 < args.size())
					capture = args[++i];
				else if (args[i] == "--events" && i + 1 < args.size())
					events = NumberArgument(args[++i]);
				else if (args[i] == "--wait-ms" && i + 1 < args.size())
					waitMs = NumberArgument(args[++i]);
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::Show(args[1], values, capture, events, waitMs, std::cout);
		}
		if (args.size() >= 2 && args[0] == "filter") {
			int32_t kind = 2;
			std::string application;
			std::vector<std::string> steps;
			for (size_t i = 2; i < args.size(); ++i) {
				if (args[i] == "--kind" && i + 1 < args.size())
					kind = int32_t(NumberArgument(args[++i]));
				else if (args[i] == "--app" && i + 1 < args.size())
					application = args[++i];
				else
					steps.push_back(args[i]);
			}
			if (application.empty())
				return qzform::Filter(args[1], kind, steps, std::cout);
			return qzform::RunInApplication(application, std::string(), [&](VQzDatabase_application_impl*, VDBLanguageContext* inLanguage, VDBQzTableProxy*) {
				return qzform::Filter(args[1], kind, steps, std::cout, inLanguage);
			});
		}
		if (!args.empty() && args[0] == "sheet") {
			std::string png, pdf;
			bool calls = false;
			for (size_t i = 1; i < args.size(); ++i) {
				if (args[i] == "--calls")
					calls = true;
				else if (args[i] == "--pdf" && i + 1 < args.size())
					pdf = args[++i];
				else if (png.empty() && !args[i].starts_with("--"))
					png = args[i];
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			if (png.empty() && pdf.empty() && !calls)
				throw qzform::UsageError("usage: qzform sheet OUT.png [--pdf OUT.pdf] [--calls]");
			return qzform::Sheet(png, pdf, calls, std::cout);
		}
		std::fputs(kUsage, stderr);
		return 2;
	} catch (const qzform::UsageError& e) {
		std::fprintf(stderr, "qzform: %s\n", e.what());
		return 2;
	}
}

} // namespace

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	if (args.size() == 2 && args[0] == "batch")
		return qzform::Batch(args[1], RunCommand);
	return RunCommand(args);
}
