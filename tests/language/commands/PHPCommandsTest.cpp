// The PHP commands as methods call them, against Debian's php-cgi started by the pool on its
// default loopback port: arguments sent as JSON, results stored by the variable's kind, the
// options for one call or for all, and the full answer with PHP's errors. Each row's method
// names the test's scripts by "DIR/", replaced by their folder.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Row {
	const char* fName;
	std::string fMethod;
	std::vector<std::string> fLines;
	std::vector<std::string> fAbsent = {};
};

// Runs the rows in one qzlang run, "DIR/" in their methods naming the folder.
void RunRows(const qztest::TempFolder& inFolder, std::vector<Row>& ioRows)
{
	const std::string dir = inFolder.GetPath().string();
	std::vector<qztest::MethodCase> cases;
	for (Row& row : ioRows) {
		for (size_t at = row.fMethod.find("DIR/"); at != std::string::npos; at = row.fMethod.find("DIR/", at + dir.size()))
			row.fMethod.replace(at, 3, dir);
		cases.push_back({ row.fName, row.fMethod.c_str(), row.fLines, row.fAbsent });
	}
	qztest::RunMethodCases(cases);
}

// The time zone of the tool runs while it lives.
class StZone {
public:
	explicit StZone(const char* inZone)
	{
		if (const char* old = std::getenv("TZ"))
			fOld = old;
		setenv("TZ", inZone, 1);
	}
	~StZone()
	{
		if (fOld)
			setenv("TZ", fOld->c_str(), 1);
		else
			unsetenv("TZ");
	}
	StZone(const StZone&) = delete;
	StZone& operator=(const StZone&) = delete;

private:
	std::optional<std::string> fOld;
};

TEST(PHPCommandsTest, RunsScriptsAndFunctionsAsMethodsCallThem)
{
	qztest::TempFolder folder("qz-php-commands");
	qztest::WriteFile(folder.GetPath() / "hello.php", "<?php echo 'hello';\n");
	qztest::WriteFile(folder.GetPath() / "args.php", "<?php\nfunction qz_args() { return json_encode(func_get_args()); }\n");
	qztest::WriteFile(folder.GetPath() / "log.php", "<?php error_log('logged'); echo 'body';\n");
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
	RunRows(folder, rows);
}

// Dates go to PHP as the toolkit's JSON form of their local midnight (Central European time
// here, one hour ahead of UTC in winter and two in summer) and come back from XML date-times
// as their UTC day; pointers lead to any kind of value; times come back as their local time of
// day.
TEST(PHPCommandsTest, DatesTimesAndPointersGoBothWays)
{
	StZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
	qztest::TempFolder folder("qz-php-dates");
	qztest::WriteFile(folder.GetPath() / "args.php", "<?php\nfunction qz_args() { return json_encode(func_get_args()); }\n"
													 "function qz_echo($v) { return $v; }\n"
													 "function qz_days() { return json_encode(['2019-11-20T00:00:00Z', '2024-02-29T23:30:00Z']); }\n");
	std::vector<Row> rows = {
		{ "a date, and pointers to a real, a date and a date array",
			"$d:=!2019-11-20!\n$r:=2.5\narray_declare_date($days;2)\n$days{1}:=!2019-11-20!\n$days{2}:=!2024-07-02!\n"
			"$ok:=php_script_run(\"DIR/args.php\";\"qz_args\";$json;$d;->$r;->$d;->$days;?10:30:00?)\n",
			{ "$ok=True", "$json=[\"2019-11-19T23:00:00.000Z\",2.5,\"2019-11-19T23:00:00.000Z\",[\"2019-11-19T23:00:00.000Z\",\"2024-07-01T22:00:00.000Z\"],\"10:30:00\"]" } },
		{ "a pointer to a text or a boolean", "$t:=\"é\"\n$b:=1=1\n$ok:=php_script_run(\"DIR/args.php\";\"qz_args\";$json;->$t;->$b)\n",
			{ "$ok=True", "$json=[\"\\u00e9\",true]" } },
		{ "a date result is the UTC day of an XML date-time",
			"variable_declare_date($day)\n$ok:=php_script_run(\"DIR/args.php\";\"qz_echo\";$day;\"2019-11-20T00:00:00Z\")\n"
			"variable_declare_date($late)\n$ok2:=php_script_run(\"DIR/args.php\";\"qz_echo\";$late;\"2024-02-29T23:30:00Z\")\n",
			{ "$ok=True", "$day=2019-11-20", "$ok2=True", "$late=2024-02-29" } },
		{ "a time result is the local time of day of an XML date-time, or a time's text",
			"variable_declare_time($at)\n$ok:=php_script_run(\"DIR/args.php\";\"qz_echo\";$at;\"2024-01-15T11:00:00Z\")\n$s:=value_to_text($at)\n"
			"variable_declare_time($plain)\n$ok2:=php_script_run(\"DIR/args.php\";\"qz_echo\";$plain;\"08:15:00\")\n$s2:=value_to_text($plain)\n",
			{ "$ok=True", "$s=12:00:00", "$ok2=True", "$s2=08:15:00" } },
		{ "a date array from XML date-times",
			"array_declare_date($got;0)\n$ok:=php_script_run(\"DIR/args.php\";\"qz_days\";$got)\n$n:=array_size($got)\n$first:=$got{1}\n$second:=$got{2}\n",
			{ "$ok=True", "$n=2", "$first=2019-11-20", "$second=2024-02-29" } },
		{ "a pointer to a picture does not go", "variable_declare_picture($p)\n$ok:=php_script_run(\"DIR/args.php\";\"qz_args\";$json;->$p)\n",
			{ "$ok=False" } },
	};
	RunRows(folder, rows);
}

} // namespace
