// The PHP commands as methods call them, against Debian's php-cgi started by the pool on its
// default loopback port: arguments sent as JSON, results stored by the variable's kind, the
// options for one call or for all, and the full answer with PHP's errors. Each row's method
// names the test's scripts by "DIR/", replaced by their folder.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PHPCommandsTest, RunsScriptsAndFunctionsAsMethodsCallThem)
{
	qztest::TempFolder folder("qz-php-commands");
	qztest::WriteFile(folder.GetPath() / "hello.php", "<?php echo 'hello';\n");
	qztest::WriteFile(folder.GetPath() / "args.php", "<?php\nfunction qz_args() { return json_encode(func_get_args()); }\n");
	qztest::WriteFile(folder.GetPath() / "log.php", "<?php error_log('logged'); echo 'body';\n");
	struct Row {
		const char* fName;
		std::string fMethod;
		std::vector<std::string> fLines;
		std::vector<std::string> fAbsent = {};
	};
	std::vector<Row> rows = {
		{ "a real, a text and a pointer to a text array arrive as a JSON array",
			"array_declare_text($arr;2)\n$arr{1}:=\"a\"\n$arr{2}:=\"b\"\n$ok:=php_script_run(\"DIR/args.php\";\"qz_args\";$json;1.5;\"t\";->$arr)\n",
			{ "$ok=True", "$json=[1.5,\"t\",[\"a\",\"b\"]]" } },
		{ "a function without script", "$ok:=php_script_run(\"\";\"strtoupper\";$upper;\"abc\")\n", { "$ok=True", "$upper=ABC" } },
		{ "a long variable takes the number", "$n:=0\n$ok:=php_script_run(\"\";\"strlen\";$n;\"four\")\n", { "$n=4" } },
		{ "a script's body", "$ok:=php_script_run(\"DIR/hello.php\";\"\";$hello)\n", { "$ok=True", "$hello=hello" } },
		{ "a missing script", "$ok:=php_script_run(\"DIR/missing.php\";\"\";$none)\n", {}, { "$ok=True" } },
		{ "the raw result for the next call only",
			"php_option_set(2;1;*)\n$a:=php_script_run(\"DIR/hello.php\";\"\";$raw)\n$b:=php_script_run(\"DIR/hello.php\";\"\";$plain)\n$header:=text_find(\"Content-type\";$raw)=1\n",
			{ "$header=True", "$plain=hello" } },
		{ "a time-out of -5 reads 30000", "php_option_set(3;-5)\nphp_option_get(3;$timeout)\n", { "$timeout=30000" } },
		{ "a permanent value cancels a next-call one", "php_option_set(3;500;*)\nphp_option_set(3;2000)\nphp_option_get(3;$kept)\n", { "$kept=2000" } },
		{ "option 1 reads up to its colon", "php_option_set(1;\"first:second\")\nphp_option_get(1;$text)\n", { "$text=first" } },
		{ "PHP's log makes the call false and is listed",
			"$ok:=php_script_run(\"DIR/log.php\";\"\";$body)\narray_declare_text($names;0)\narray_declare_text($values;0)\n"
			"php_response_get($full;$names;$values)\n$first:=$names{1}\n$logged:=text_find(\"logged\";$values{1})>0\n",
			{ "$ok=False", "$full=body", "$first=X-QzPHP-Error-php-interpreter", "$logged=True" } },
		{ "the count of running scripts is the body",
			"$ok:=php_script_run(\"\";\"count_of_running_scripts\";$count)\nphp_response_get($countBody)\n", { "$ok=True", "$countBody=0" } },
	};
	const std::string dir = folder.GetPath().string();
	std::vector<qztest::MethodCase> cases;
	for (Row& row : rows) {
		for (size_t at = row.fMethod.find("DIR/"); at != std::string::npos; at = row.fMethod.find("DIR/", at + dir.size()))
			row.fMethod.replace(at, 3, dir);
		cases.push_back({ row.fName, row.fMethod.c_str(), row.fLines, row.fAbsent });
	}
	qztest::RunMethodCases(cases);
}

} // namespace
