#pragma once

// A data source of a temporary ODBC configuration: an odbcinst.ini naming the SQLite ODBC
// driver and an odbc.ini with the DSN "shop" on a database file of the folder, both named by
// ODBCSYSINI and ODBCINI for this process and the programs it starts. Tests skip, saying so,
// when the driver is not installed.

#include "support/MethodCases.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// The leak checker's pause, present only in sanitizer builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace qztest {

// The SQLite ODBC driver's library, or an empty text when none is installed.
inline std::string FindSQLiteODBCDriver()
{
	namespace fs = std::filesystem;
	std::error_code ec;
	for (const fs::path& folder : { fs::path("/usr/lib/x86_64-linux-gnu/odbc"), fs::path("/usr/lib/aarch64-linux-gnu/odbc"), fs::path("/usr/lib/odbc"), fs::path("/usr/local/lib") })
		if (fs::exists(folder / "libsqlite3odbc.so", ec))
			return (folder / "libsqlite3odbc.so").string();
	return {};
}

class SQLiteODBCSource {
public:
	// inTrace: the driver manager traces every call into Trace(); inOptions: lines added to
	// the DSN's section ("Timeout=2000\n").
	explicit SQLiteODBCSource(bool inTrace = false, const std::string& inOptions = "")
		: fFolder("qz-odbc")
		, fDriver(FindSQLiteODBCDriver())
	{
		if (fDriver.empty())
			return;
		std::ofstream instOut(fFolder.Path("odbcinst.ini"));
		if (inTrace)
			instOut << "[ODBC]\nTrace=Yes\nTraceFile=" << Trace() << "\n\n";
		instOut << "[SQLite3]\nDescription=SQLite3\nDriver=" << fDriver << "\n";
		instOut.close();
		std::ofstream(fFolder.Path("odbc.ini")) << "[shop]\nDriver=SQLite3\nDatabase=" << Database() << "\n"
												<< inOptions;
		setenv("ODBCSYSINI", fFolder.GetPath().c_str(), 1);
		setenv("ODBCINI", fFolder.Path("odbc.ini").c_str(), 1);
		// The SQLite ODBC driver keeps blocks of each connection it never frees, allocated where
		// the leak checker cannot name them: leaks are not checked while it is in use, here and
		// in the programs the tests start.
		const char* sanitizer = getenv("ASAN_OPTIONS");
		fSanitizerOptions = sanitizer ? sanitizer : "";
		fHadSanitizerOptions = sanitizer != nullptr;
		setenv("ASAN_OPTIONS", (fSanitizerOptions + ":detect_leaks=0").c_str(), 1);
		if (__lsan_disable) {
			__lsan_disable();
			// Its calls run beside the task too, on the worker that serves them: that worker's
			// leaks go unchecked from then on.
			static const bool sWorkerUnchecked = [] {
				ulmo::RunBesideTask([] { __lsan_disable(); });
				return true;
			}();
			(void)sWorkerUnchecked;
		}
	}
	~SQLiteODBCSource()
	{
		unsetenv("ODBCSYSINI");
		unsetenv("ODBCINI");
		if (fDriver.empty())
			return;
		if (fHadSanitizerOptions)
			setenv("ASAN_OPTIONS", fSanitizerOptions.c_str(), 1);
		else
			unsetenv("ASAN_OPTIONS");
		if (__lsan_enable)
			__lsan_enable();
	}
	SQLiteODBCSource(const SQLiteODBCSource&) = delete;
	SQLiteODBCSource& operator=(const SQLiteODBCSource&) = delete;

	bool HasDriver() const { return !fDriver.empty(); }
	std::string Database() const { return fFolder.Path("shop.db"); }
	std::string Trace() const { return fFolder.Path("trace.log"); }
	const TempFolder& Folder() const { return fFolder; }

	// What the sqlite3 shell prints for the statements on the data source's file.
	std::string Sqlite(const std::string& inStatements) const
	{
		return RunCommand("sqlite3 -batch " + Quote(Database()) + " " + Quote(inStatements) + " 2>&1").fOutput;
	}

private:
	TempFolder fFolder;
	std::string fDriver;
	std::string fSanitizerOptions;
	bool fHadSanitizerOptions = false;
};

#define QZ_SKIP_WITHOUT_ODBC_DRIVER(inSource) \
	if (!(inSource).HasDriver())              \
	GTEST_SKIP() << "no SQLite ODBC driver is installed (libsqliteodbc): the ODBC checks need one"

// The error method keeping the error's number in <>err and the error stack in <>codes,
// <>components and <>texts.
constexpr const char* kCatchWithStack = "<>err:=Error\narray_declare_long(<>codes;0)\narray_declare_text(<>components;0)\narray_declare_text(<>texts;0)\n"
										"error_stack_to_arrays(<>codes;<>components;<>texts)\n";

// Runs the methods in one qzlang run --each, the error method "Catch" (by default
// <>err:=Error) set first in each.
inline std::string RunODBCMethods(const std::vector<std::string>& inMethods, const std::string& inCatch = "<>err:=Error\n")
{
	TempFolder folder("qz-odbc-methods");
	std::ofstream(folder.Path("catch.qz")) << inCatch;
	std::string files;
	for (size_t i = 0; i < inMethods.size(); ++i) {
		const std::string path = folder.Path("m" + std::to_string(i + 1) + ".qz");
		std::ofstream(path) << "error_method_set(\"Catch\")\n" << inMethods[i] << "\n";
		files += " " + Quote(path);
	}
	return RunCommand(Quote(QZ_QZLANG_PATH) + " run --each --method Catch=" + Quote(folder.Path("catch.qz")) + files + " 2>&1").fOutput;
}

// Table "wide" of 1,300 rows, more than the rows of two fetches of bound columns: i from 1, r a
// quarter of i, v "v" and i, d a day after 2019-12-31 for each i, note "note i" and i on 80
// digits; r, v, d and note are NULL on some rows, and every 250th v is longer than its 8
// characters. The SQL creates it on SQLite.
constexpr const char* kWideTable = "CREATE TABLE wide (i integer, r double, v varchar(8), d date, note text);"
								   "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 1300) INSERT INTO wide SELECT k,"
								   " CASE WHEN k % 97 = 0 THEN NULL ELSE k * 0.25 END,"
								   " CASE WHEN k % 250 = 0 THEN printf('%0300d', k) WHEN k % 89 = 0 THEN NULL ELSE 'v' || k END,"
								   " CASE WHEN k % 101 = 0 THEN NULL ELSE date('2019-12-31', '+' || k || ' days') END,"
								   " CASE WHEN k % 113 = 0 THEN NULL ELSE 'note ' || k || ' ' || printf('%080d', k) END FROM n;";

// Loads of table "wide" into arrays (after inLogin), each in a qzlang run: every array must
// print as the first line inShell answers for inArrayQuery(column) ("$i=[1;2;...]", a NULL as
// an empty text, a zero date or 0), whether the column is bound, cut or read unbound, and
// across two loads.
inline void ExpectWideTableLoads(const std::string& inLogin, const std::function<std::string(const std::string&)>& inArrayQuery,
	const std::function<std::string(const std::string&)>& inShell)
{
	auto arrayLine = [&](const std::string& inColumn) {
		const std::string printed = inShell(inArrayQuery(inColumn));
		return printed.substr(0, printed.find('\n'));
	};
	const std::string declare = inLogin + "array_declare_long($i;0)\narray_declare_real($r;0)\narray_declare_text($v;0)\narray_declare_date($d;0)\narray_declare_text($note;0)\n";
	const std::string methods[] = {
		declare + "sql_statement_run(\"SELECT i, r, d FROM wide ORDER BY i\";$i;$r;$d)\nsql_rows_load(-1)\n$r1:=$r{1}\n$r97:=$r{97}\n$r1300:=$r{1300}\n",
		declare + "sql_statement_run(\"SELECT i, v FROM wide ORDER BY i\";$i;$v)\nsql_rows_load(-1)\n",
		declare + "sql_statement_run(\"SELECT note, i, v FROM wide ORDER BY i\";$note;$i;$v)\nsql_rows_load(-1)\n",
		declare + "sql_statement_run(\"SELECT i, d FROM wide ORDER BY i\";$i;$d)\nsql_rows_load(700)\n$first:=array_size($i)\n$open:=sql_end_of_result\n"
				  "sql_rows_load(-1)\n$end:=sql_end_of_result\n",
	};
	const std::vector<MethodCase> cases = {
		{ "fixed-size columns", methods[0].c_str(), { arrayLine("i"), arrayLine("d"), "$r1=0.25", "$r97=0", "$r1300=325" } },
		{ "short texts, some longer than their size", methods[1].c_str(), { arrayLine("i"), arrayLine("v") } },
		{ "a long text before bound columns", methods[2].c_str(), { arrayLine("note"), arrayLine("i"), arrayLine("v") } },
		{ "two loads", methods[3].c_str(), { "$first=700", "$open=False", "$end=True", arrayLine("i"), arrayLine("d") } },
	};
	ExpectMethodCases(cases, [](const std::vector<std::string>& inMethods) { return RunODBCMethods(inMethods); });
}

} // namespace qztest
