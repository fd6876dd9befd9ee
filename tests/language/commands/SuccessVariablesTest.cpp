// OK and Document are the process's: a command sets them alike in the method that runs first
// and in the project methods it calls, at any depth, and the caller reads them after the
// return.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The called methods, each given the path of a file.
const char* const kCalled[][2] = {
	{ "Read_document", "blob_read_document($1;$b)\nevent_log_write(1;\"inside \"+value_to_text(OK))\n" },
	{ "Open_document", "$d:=document_open($1)\ndocument_close($d)\nevent_log_write(1;\"inside \"+Document)\n" },
	{ "Load_list", "$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_save_to_blob($l;$b)\nOK:=0\n$m:=list_load_from_blob($b)\nevent_log_write(1;\"inside \"+value_to_text(OK))\n" },
	{ "Outer", "Read_document($1)\nevent_log_write(1;\"outer \"+value_to_text(OK))\n" },
};

TEST(SuccessVariables, CommandsOfCalledMethodsSetTheProcesssOKAndDocument)
{
	qztest::TempFolder folder("qz-success");
	const std::string present = folder.Path("present.txt");
	std::ofstream(present) << "hello";
	const std::string missing = folder.Path("missing.txt");
	const std::vector<qztest::MethodCase> cases = {
		{ "a document read in a called method", "OK:=0\nRead_document($1)\n$after:=OK", { "inside 1", "$after=1" } },
		{ "a failure in a called method", "OK:=1\nRead_document($2)\n$after:=OK", { "<>err=-43", "inside 0", "$after=0" } },
		{ "a document opened in a called method", "Open_document($1)\n$after:=Document", { "inside " + present, "$after=" + present } },
		{ "a list loaded in a called method", "OK:=0\nLoad_list\n$after:=OK", { "inside 1", "$after=1" } },
		{ "two calls down", "OK:=0\nOuter($1)\n$after:=OK", { "inside 1", "outer 1", "$after=1" } },
		{ "the method run first, as before", "OK:=0\nblob_read_document($1;$b)\n$after:=OK", { "$after=1" } },
	};
	std::string methods = " --method Catch=" + qztest::Quote(folder.Path("catch.qz"));
	std::ofstream(folder.Path("catch.qz")) << "<>err:=Error\n";
	for (const auto& [name, text] : kCalled) {
		std::ofstream(folder.Path(std::string(name) + ".qz")) << text;
		methods += " --method " + std::string(name) + "=" + qztest::Quote(folder.Path(std::string(name) + ".qz"));
	}
	qztest::ExpectMethodCases(cases, [&](const std::vector<std::string>& inMethods) {
		return qztest::RunQzlang("run --each" + methods + qztest::WriteMethodFiles(folder, inMethods) + " -- " + qztest::Quote(present) + " " + qztest::Quote(missing));
	});
}

} // namespace
