// qzform: JSON form descriptions from the command line, for tests and for people working on
// them.
//   qzform dump FORM.json [--project DIR]   the form's information, header and records as JSON
//   qzform dump FORM.json --bags            the list boxes' description bags as one XML document
//   qzform dump FORM.json --as-form         the records written back as a form description
//   qzform convert TABLE VALUE              one conversion of the property vocabulary
//   qzform source METHOD EXPR [--write JSON] [--flags N]   the data source of an expression
//                                           after a method's run, read (and written) as JSON
//   qzform context --app APP.QzB [--table T] FORM [--page N] [--event CODE] [--at X,Y]
//                                           the form loaded into a form context, as JSON
//   qzform sheet [OUT.png] [--pdf OUT.pdf] [--calls]   every widget drawn in the classic look
//   qzform render FORM.json OUT.png [--page N] [--values V.json] [--calls]   the running form
//   qzform run FORM.json SCRIPT.json [--png OUT.png]   a script of clicks, keys and text played
//                                           on the running form (run.cpp lists the steps)
//   qzform run --app APP.QzB --table T [--add|--modify|--dialog] FORM SCRIPT   the same as
//                                           record input (or a dialog) in the application
//   qzform show FORM.json [--values V.json] [--capture OUT.png] [--events N] [--wait-ms MS]
//                                           the form on the display, its events printed live
// VALUE is JSON text: a property's value for the tables named after a property, an object
// of properties for the others ("qzform convert list" lists them). Exit status: 0 done,
// 1 no form or no conversion, 2 a command-line error.

#include "QzForm.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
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
				auto number = [&](const std::string& inText) {
					size_t used = 0;
					int value = 0;
					try {
						value = std::stoi(inText, &used);
					} catch (const std::exception&) {
						used = 0;
					}
					if (used == 0 || used != inText.size())
						throw qzform::UsageError("a number is wanted, not " + inText);
					return value;
				};
				if (args[i] == "--app" && i + 1 < args.size())
					options.fApplication = args[++i];
				else if (args[i] == "--table" && i + 1 < args.size())
					options.fTable = args[++i];
				else if (args[i] == "--page" && i + 1 < args.size())
					options.fPage = number(args[++i]);
				else if (args[i] == "--event" && i + 1 < args.size())
					options.fEvent = number(args[++i]);
				else if (args[i] == "--at" && i + 1 < args.size()) {
					std::string point = args[++i];
					size_t comma = point.find(',');
					if (comma == std::string::npos)
						throw qzform::UsageError("--at wants X,Y");
					options.fX = number(point.substr(0, comma));
					options.fY = number(point.substr(comma + 1));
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
					size_t used = 0;
					const std::string& text = args[++i];
					try {
						flags = uint32_t(std::stoul(text, &used, 0));
					} catch (const std::exception&) {
						used = 0;
					}
					if (used == 0 || used != text.size())
						throw qzform::UsageError("--flags wants a number");
					hasFlags = true;
				} else {
					throw qzform::UsageError("unknown option " + args[i]);
				}
			}
			return qzform::Source(args[1], args[2], hasWrite ? &write : nullptr, hasFlags ? &flags : nullptr, std::cout);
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
				else if (args[i] == "--page" && i + 1 < args.size()) {
					size_t used = 0;
					try {
						page = std::stoi(args[++i], &used);
					} catch (const std::exception&) {
						used = 0;
					}
					if (used == 0 || used != args[i].size())
						throw qzform::UsageError("--page wants a number");
				} else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::Render(args[1], args[2], page, values, calls, std::cout);
		}
		if (args.size() >= 3 && args[0] == "run") {
			std::string png;
			qzform::RunEntryOptions entry;
			std::vector<std::string> files;
			for (size_t i = 1; i < args.size(); ++i) {
				if (args[i] == "--png" && i + 1 < args.size())
					png = args[++i];
				else if (args[i] == "--app" && i + 1 < args.size())
					entry.fApplication = args[++i];
				else if (args[i] == "--table" && i + 1 < args.size())
					entry.fTable = args[++i];
				else if (args[i] == "--add" || args[i] == "--modify" || args[i] == "--dialog")
					entry.fMode = args[i].substr(2);
				else if (args[i].rfind("--", 0) != 0)
					files.push_back(args[i]);
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			if (files.size() != 2)
				throw qzform::UsageError("run wants FORM and SCRIPT");
			if (!entry.fApplication.empty()) {
				entry.fForm = files[0];
				entry.fScript = files[1];
				return qzform::RunEntry(entry, std::cout);
			}
			return qzform::Run(files[0], files[1], png, std::cout);
		}
		if (args.size() >= 2 && args[0] == "show") {
			std::string values, capture;
			long events = 0, waitMs = 60000;
			auto count = [&](const std::string& inText) {
				size_t used = 0;
				long value = 0;
				try {
					value = std::stol(inText, &used);
				} catch (const std::exception&) {
					used = 0;
				}
				if (used == 0 || used != inText.size())
					throw qzform::UsageError("a number is wanted, not " + inText);
				return value;
			};
			for (size_t i = 2; i < args.size(); ++i) {
				if (args[i] == "--values" && i + 1 < args.size())
					values = args[++i];
				else if (args[i] == "--capture" && i + 1 < args.size())
					capture = args[++i];
				else if (args[i] == "--events" && i + 1 < args.size())
					events = count(args[++i]);
				else if (args[i] == "--wait-ms" && i + 1 < args.size())
					waitMs = count(args[++i]);
				else
					throw qzform::UsageError("unknown option " + args[i]);
			}
			return qzform::Show(args[1], values, capture, events, waitMs, std::cout);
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
		throw qzform::UsageError("usage: qzform dump FORM.json [--project DIR] [--bags | --as-form] | qzform source METHOD EXPR [--write JSON] [--flags N] | qzform convert TABLE VALUE | qzform sheet OUT.png [--pdf OUT.pdf] [--calls]");
	} catch (const qzform::UsageError& e) {
		std::fprintf(stderr, "qzform: %s\n", e.what());
		return 2;
	}
}
