// The commands about the machine and other programs as methods call them (qzlang run):
// external programs with their options, digests against the coreutils tools, the Mac and
// Windows character sets in a database of Mac texts, and the small system commands. The
// event log is read back through a capturing sink in the process.

#include "language/commands/MethodRun.h"
#include "language/commands/ShippedCatalogTest.h"
#include "values/LanguageArray.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"
#include "platform/base/VFolder.h"
#include "platform/win/EventLog.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using Case = qztest::MethodCase;

// Runs a command line through the shell and returns what it writes to standard output. Standard
// error is not collected and the exit status is dropped, so a command that fails or can't be
// started shows up as an empty or short string, which callers have to check.
std::string Shell(const std::string& inCommand)
{
	std::string output;
	// Has to come before popen, because a child process takes its environment when it starts.
	qztest::UseProcessFolderHomeWhereUnset();
	FILE* pipe = popen(inCommand.c_str(), "r");
	if (!pipe)
		return output;
	char buffer[4096];
	size_t count;
	// The append uses the count read, not the buffer size, so a short last block and zero bytes
	// come through unchanged: 5000 bytes can arrive as 4096 and then 904.
	while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, count);
	pclose(pipe);
	return output;
}

} // namespace

// The options are set as environment variables with reserved names before the launch. The cases
// check that such a name steers the launch yet is not visible to the child, while an ordinary
// variable reaches one launch and is gone at the next.
TEST(ExternalProcessCommands, LaunchOptionsAndParameters)
{
	// In the large wait, 9223372036854775 seconds times 1000 is 9223372036854775000, only 807
	// below the largest signed 64-bit number, so adding almost any start time in milliseconds
	// would overflow. In the 20 MB case the shell stays alive until its background writer ends; a
	// launcher that read one pipe to its end before the other would leave that writer blocked on a
	// full pipe, and neither side would finish. The UTF-8 case prints five bytes that make four
	// characters.
	qztest::RunMethodCases({
		{ "variables set once apply to one launch only",
			"environment_variable_set(\"QZ_ONCE\";\"set\")\nexternal_process_launch(\"/bin/sh -c 'printf %s \\\"${QZ_ONCE-none}\\\"'\";\"\";$a)\n"
			"external_process_launch(\"/bin/sh -c 'printf %s \\\"${QZ_ONCE-none}\\\"'\";\"\";$b)",
			{ "$a=set", "$b=none" } },
		{ "options are not passed as variables",
			"environment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"true\")\nexternal_process_launch(\"/bin/sh -c 'printf %s \\\"${_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS-absent}\\\"'\";\"\";$a)",
			{ "$a=absent", "OK=1" } },
		{ "false returns at once and leaves the outputs",
			"$o:=\"before\"\nenvironment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"false\")\nexternal_process_launch(\"echo hi\";\"\";$o)",
			{ "$o=before", "OK=1" } },
		{ "05 does not read back as 5: the launch waits for the end",
			"environment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"05\")\nexternal_process_launch(\"/bin/sh -c 'sleep 0.2; printf done'\";\"\";$o)",
			{ "$o=done", "OK=1" } },
		{ "a number of seconds that runs out fails the launch",
			"OK:=1\nenvironment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"1\")\nexternal_process_launch(\"sleep 5\";\"\";$o)",
			{ "OK=0" } },
		{ "a number of seconds too large for milliseconds is a long wait",
			"environment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"9223372036854775\")\nexternal_process_launch(\"printf x\";\"\";$o)",
			{ "$o=x", "OK=1" } },
		{ "the working directory option",
			"environment_variable_set(\"_Qz_OPTION_CURRENT_DIRECTORY\";\"/\")\nenvironment_variable_set(\"_Qz_OPTION_HIDE_CONSOLE\";\"true\")\nexternal_process_launch(\"pwd\";\"\";$o)",
			{ "$o=/\n", "OK=1" } },
		{ "a long second parameter takes the process id and nothing else",
			"variable_declare_long($pid)\nexternal_process_launch(\"true\";$pid)\n$positive:=$pid>0",
			{ "$positive=True", "OK=1" } },
		{ "a parameter of another kind is refused before anything starts",
			"external_process_launch(\"true\";1.5)", { "<>err=8" }, { "OK=1" } },
		{ "an empty command line", "OK:=1\nexternal_process_launch(\"\")", { "OK=0" } },
		{ "a quote left open", "OK:=1\nexternal_process_launch(\"echo 'open\")", { "OK=0" } },
		{ "a program that is not there", "OK:=1\nexternal_process_launch(\"/no/such/program\";\"\";$o)", { "OK=0" } },
		{ "a non-zero status fails and keeps the output",
			"OK:=1\nexternal_process_launch(\"/bin/sh -c 'printf partial; exit 2'\";\"\";$o)", { "$o=partial", "OK=0" } },
		{ "a BLOB takes input and output as bytes",
			"text_encode_to_blob(\"caf\xC3\xA9\";\"UTF-8\";$in)\nvariable_declare_blob($out)\nexternal_process_launch(\"cat\";$in;$out)\n$t:=value_type_code($out)\n$back:=text_decode_from_blob($out;\"UTF-8\")",
			{ "$t=30", "$back=caf\xC3\xA9", "OK=1" } },
		{ "UTF-8 output is read as text", "external_process_launch(\"printf 'caf\\303\\251'\";\"\";$o)\n$n:=text_length($o)", { "$n=4" } },
		{ "20 MB on both pipes at once completes",
			"external_process_launch(\"/bin/sh -c 'head -c 20000000 /dev/zero >&2 & head -c 20000000 /dev/zero; wait'\";\"\";$o;$e)\n"
			"$no:=text_length($o)\n$ne:=text_length($e)",
			{ "$no=20000000", "$ne=20000000", "OK=1" } },
	});
}

// Covers the answers of the wait command: 0 for a process that is not a waitable child, 3 when the
// time runs out, 2 when the process has ended.
TEST(ExternalProcessCommands, WaitingForAProcess)
{
	// The calls on $pid depend on their order. The launch must not block, or the sleep would be
	// over before the first wait. The 50 ms wait must leave the child waitable, because the next
	// call, with -1, still has to answer 2. That answer uses the process up, so the last call gets
	// 0, as for a stranger.
	qztest::RunMethodCases({
		{ "a number that is not our child answers 0 at once", "$r:=_Qz_WAIT FOR EXTERNAL PROCESS(1;1000)\n$s:=_Qz_WAIT FOR EXTERNAL PROCESS(-5;0)", { "$r=0", "$s=0" } },
		{ "a time-out that runs out answers 3",
			"variable_declare_long($pid)\nenvironment_variable_set(\"_Qz_OPTION_BLOCKING_EXTERNAL_PROCESS\";\"false\")\nexternal_process_launch(\"sleep 2\";$pid)\n$r:=_Qz_WAIT FOR EXTERNAL PROCESS($pid;50)\n$e:=_Qz_WAIT FOR EXTERNAL PROCESS($pid;-1)\n$again:=_Qz_WAIT FOR EXTERNAL PROCESS($pid;0)",
			{ "$r=3", "$e=2", "$again=0" } },
	});
}

TEST(ExternalProcessCommands, UrlOpenHandsOnOnlyWhatItMay)
{
	// The process id in the name keeps test processes that run at the same time out of each
	// other's folders.
	std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_url_open_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	std::filesystem::path record = folder / "record";
	{
		// The stream lives in its own block so that the script is flushed and closed before it is
		// run. Linux refuses to execute a file that is still open for writing.
		std::ofstream script(folder / "xdg-open");
		// Writes the number of arguments, then each argument on its own line. An address that had
		// been split at its space would give a count of 2 instead of 1. It appends, because
		// several handler runs share the record.
		script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << record.string() << "'\n";
	}
	// Without the execute permission the search through PATH would pass over this script and go on
	// to a real handler.
	std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
	// OK is copied into a variable of its own after each call, since the next call overwrites it.
	// The $(id) in the first address would be replaced if a shell ever expanded it, so finding it
	// literally in the record shows that none did.
	std::string method =
		"url_open(\"https://example.com/a b?x=$(id);y\")\n$web:=OK\n"
		"url_open(\"mailto:someone@example.com?subject=a b\")\n$mail:=OK\n"
		"url_open(\"https://example.com/a b\";*)\n$raw:=OK\n"
		"url_open(\"javascript:alert(1)\")\n$script:=OK\n"
		"url_open(\"file:///no/such/file\")\n$missing:=OK\n"
		"url_open(\"https://example.com\";\"relative-app\")\n$app:=OK\n"
		"url_open(\"file://"
		+ record.string() + "x\")\n$file:=OK\n";
	// The file must exist before the run: a file address that leads nowhere clears OK, as the
	// $missing step shows.
	std::ofstream(record.string() + "x") << "document";
	// The quoted EOF stops the shell from expanding $web or $(id) inside the method. The line
	// break put in front of the output lets the search below match whole lines, the first one
	// included.
	std::string result = "\n" + Shell("PATH='" + folder.string() + "':\"$PATH\" " + std::string(QZ_QZLANG_PATH) + " run /dev/stdin <<'EOF'\n" + method + "EOF\n");
	for (const char* line : { "$web=1", "$mail=1", "$raw=1", "$script=0", "$missing=0", "$app=0", "$file=1" })
		EXPECT_NE(result.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in " << result;
	// The handler runs without being waited for: give it a moment to write.
	std::string recorded;
	// Four accepted addresses at two lines each make eight lines. The file is read again from the
	// start every 10 ms, up to 300 times, so the wait ends after about 3 seconds even if a handler
	// never writes.
	for (int i = 0; i < 300; ++i) {
		std::ifstream in(record);
		recorded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		if (std::count(recorded.begin(), recorded.end(), '\n') >= 8)
			break;
		usleep(10000);
	}
	// The leading 1 is the recorded argument count, so an address with a space must have arrived
	// in one piece. The web address gets %20 for its space, while the mailto address and the one
	// passed with the star keep theirs.
	for (const std::string& expected : { std::string("https://example.com/a%20b?x=$(id);y"), std::string("mailto:someone@example.com?subject=a b"), std::string("https://example.com/a b"), record.string() + "x" })
		EXPECT_NE(recorded.find("1\n" + expected + "\n"), std::string::npos) << expected << " in " << recorded;
	// Removed only after the record has been read, because the handlers may still be running from
	// this folder until then.
	std::filesystem::remove_all(folder);
}

// Compares the command's digests, for a text and for a BLOB of the same characters, with those of
// the command line tools on a file holding the same bytes.
TEST(SystemUtilityCommands, DigestsMatchTheCoreutilsTools)
{
	std::filesystem::path file = std::filesystem::temp_directory_path() / ("qz_digest_" + std::to_string(::getpid()));
	// The accented letter is two bytes in UTF-8, so a digest taken over another encoding of the
	// text would not match the file's.
	const std::string text = "caf\xC3\xA9 and more";
	std::ofstream(file, std::ios::binary) << text;
	// Pairs the command's algorithm code with the tool that computes the same digest. Code 2 is
	// left out because it is refused for texts, as checked below.
	const std::pair<int, const char*> tools[] = { { 0, "md5sum" }, { 1, "sha1sum" }, { 3, "sha256sum" }, { 4, "sha512sum" } };
	for (const auto& [code, tool] : tools) {
		std::string expected = Shell(std::string(tool) + " '" + file.string() + "'").substr(0, std::string::npos);
		// The tools print the digest, spaces and the file name, so the part before the first space
		// is the digest. If a tool is not installed the output is empty and the assertion stops
		// the test, rather than letting an empty digest be searched for.
		expected = expected.substr(0, expected.find(' '));
		ASSERT_FALSE(expected.empty()) << tool;
		std::string c = std::to_string(code);
		std::string output = qztest::RunMethod("$t:=digest_generate(\"" + text + "\";" + c + ")\ntext_encode_to_blob(\"" + text + "\";\"UTF-8\";$b)\n$b2:=digest_generate($b;" + c + ")");
		EXPECT_NE(output.find("$t=" + expected + "\n"), std::string::npos) << tool << output;
		EXPECT_NE(output.find("$b2=" + expected + "\n"), std::string::npos) << tool << output;
	}
	std::filesystem::remove(file);
	// The two refusals differ: code 2 raises error 8, while code 5 raises error 59.
	qztest::RunMethodCases({
		{ "code 2 is refused for texts", "$d:=digest_generate(\"secret\";2)", { "<>err=8" } },
		{ "code 5 is refused", "$d:=digest_generate(\"abc\";5)", { "<>err=59" } },
	});
}

// Checks the conversions twice: with a database of Mac texts, where they change the characters,
// and in Unicode mode, where they must not.
TEST(SystemUtilityCommands, MacAndWindowsCharacterSets)
{
	// In the Mac set 201 is the ellipsis and 128 is A umlaut. The ellipsis grows to three
	// characters, so the result has four and the umlaut, now 196, is the fourth. The loop leaves
	// out 133, the Windows ellipsis, which comes back as three full stops and so can't equal the
	// single character it started from.
	qztest::RunMethodCases({
							   { "the ellipsis becomes three full stops, A umlaut is C4",
								   "$w:=text_mac_to_windows(text_from_character_code(201)+text_from_character_code(128))\n$a:=text_character_code($w[[4]])\n$n:=text_length($w)\n$p:=text_substring($w;1;3)",
								   { "$a=196", "$n=4", "$p=..." } },
							   { "every byte comes back after both directions, except the Windows ellipsis",
								   "$bad:=0\nFor ($i;128;255)\n$c:=text_from_character_code($i)\n$back:=text_mac_to_windows(text_windows_to_mac($c))\nIf ($i#133)\nIf ($back#$c)\n$bad:=$bad+1\nEnd if\nEnd if\nEnd for\n$e:=text_mac_to_windows(text_windows_to_mac(text_from_character_code(133)))",
								   { "$bad=0", "$e=..." } },
						   },
		"--mac");
	// Run without the --mac option, so the same two commands must hand the text back as it was.
	qztest::RunMethodCases({
		{ "texts are unchanged in Unicode mode", "$w:=text_mac_to_windows(\"\xE2\x80\xA6\xC3\x84\")\n$m:=text_windows_to_mac($w)", { "$w=\xE2\x80\xA6\xC3\x84", "$m=\xE2\x80\xA6\xC3\x84" } },
	});
}

// The first case compares differences, not absolute ticks, and delays the process in between so
// that the first counter has time to move. The refused allocation asks for 2000 times 1000000
// bytes, which is 2000000000 and above the 1073741824 bytes of 1 GB.
TEST(SystemUtilityCommands, SmallCommands)
{
	qztest::RunMethodCases({
		{ "ticks are counts that go forward", "$a:=system_tick_count\n$b:=system_current_ticks\nprocess_delay(process_current;2)\n$ok:=((system_tick_count-$a)>0)&((system_current_ticks-$b)>=0)", { "$ok=True" } },
		{ "one interface language", "_Qz GET USER UI LANGUAGES($l)\n$n:=array_size($l)\n$dash:=text_find(\"-\";$l{1})>0", { "$n=1", "$dash=True" } },
		{ "allocation test of nothing sets nothing", "$o:=Test Mem(0;100)", { "$o=undefined" } },
		{ "allocation test above 1 GB is refused", "$o:=Test Mem(2000;1000000)", { "<>err=53" } },
		{ "the single-window switch answers 0", "$r:=_Qz ENABLE SDI(1)", { "$r=0" } },
	});
}

// The times vary from run to run, so the output is matched up to the allocationTime key and no
// figure after it is compared. The absence of stoppedAt tells that the ten allocations ran
// through.
TEST(SystemUtilityCommands, AllocationTestReportsItsFigures)
{
	std::string output = qztest::RunMethod("$o:=Test Mem(10;100)");
	EXPECT_NE(output.find("$o={\"nbAllocs\":10,\"sizePerAlloc\":100,\"allocationTime\":"), std::string::npos) << output;
	EXPECT_NE(output.find("\"totalTime\":"), std::string::npos) << output;
	EXPECT_EQ(output.find("stoppedAt"), std::string::npos) << output;
}

// Most answers here depend on the machine, so the cases check what holds on any of them: a length
// above zero, a number of rows, a closing slash, an order between figures.
TEST(SystemInfoCommands, MachineAndApplication)
{
	// For bit 128 the rows are free, allocated and used memory, and free must equal allocated less
	// used. The 20000 texts have 46 fixed characters plus one to five digits, 1008894 characters
	// in total, so used memory must grow by more than 1000000 even at one byte a character. The
	// array has to stay alive until the second reading.
	qztest::RunMethodCases({
		{ "kind 6 of the system folders is empty", "$f:=system_folder_path(6)\n$d:=system_folder_path(3)\n$n:=text_length($d)>0", { "$f=", "$n=True" } },
		{ "the build number goes to the variable", "$v:=application_version_get($b)\n$w:=application_version_get($b2;*)\n$l:=text_length($w)\n$positive:=$b>0", { "$positive=True", "$l=8" } },
		{ "known format kinds", "system_format_get(0;$dec)\n$ok:=OK\nsystem_format_get(15;$day)\n$n:=text_length($day)", { "$ok=1", "$n=1" } },
		{ "memory statistics bit 1 gives eight rows of count 0",
			"memory_statistics_get(1;$names;$values;$counts)\n$n:=array_size($names)\n$c:=array_size($counts)\n$sum:=values_sum($counts)",
			{ "$n=8", "$c=8", "$sum=0" } },
		{ "memory statistics of no bit gives no row", "memory_statistics_get(0;$names;$values;$counts)\n$n:=array_size($names)", { "$n=0" } },
		{ "memory statistics bit 128: the allocator's used memory, within the allocated, grows with live texts",
			"memory_statistics_get(128;$names;$values;$counts)\n$before:=$values{3}\n$whole:=($values{3}<=$values{2})&($values{1}=($values{2}-$values{3}))\n"
			"array_declare_text($big;20000)\nFor ($i;1;20000)\n$big{$i}:=\"a text long enough to need a block of its own \"+value_to_text($i)\nEnd for\n"
			"memory_statistics_get(128;$names;$values;$counts)\n$grew:=$values{3}>($before+1000000)\n$inside:=$values{3}<=$values{2}\n$n:=array_size($names)\n$first:=$names{1}",
			{ "$n=3", "$first=Emulation Free Memory", "$whole=True", "$grew=True", "$inside=True" } },
		{ "the third parameter, 0 when absent", "$a:=legacy_third_parameter(1;2)\n$b:=legacy_third_parameter", { "$a=0", "$b=0" } },
		{ "a temporary folder ends with a slash", "$t:=temporary_folder_path\n$slash:=text_substring($t;text_length($t);1)", { "$slash=/" } },
		{ "the application folder of an unknown kind", "OK:=1\n$p:=application_folder_path(100)", { "$p=", "OK=0" } },
		{ "host and user names are not empty", "$h:=text_length(system_host_name)>0\n$u:=text_length(system_user_name)>0", { "$h=True", "$u=True" } },
	});
}

// Covers commands that report on the language itself: formula text, features, selectors and the
// list of allowed methods.
TEST(DeveloperCommands, FormulasFeaturesSelectorsAndAllowedMethods)
{
	// An object is created before the Qjso selector is asked, so that its count can't be zero. The
	// allowed methods come back as Alpha, Tax, Calc@: a plain sort would put Calc@ second, but
	// names with the @ wildcard follow the exact ones.
	qztest::RunMethodCases({
		{ "formula text comes back normalised, the echo into the variable",
			"$a:=formula_text_parse(\"1 +  2*3\")\n$b:=formula_text_parse(\"text_length( \\\"ab\\\" )\";$echo)\n$e:=formula_text_parse(\"\")",
			{ "$a=1+2*3", "$b=text_length(\"ab\")", "$e=" } },
		{ "features by name and by number",
			"$n:=_Qz With feature(\"VULMOSCRIBE_ENABLE_EX_URLS\")\n$m:=_Qz With feature(87189)\n$one:=_Qz With feature(1)\n$other:=_Qz With feature(\"VULMOSCRIBE\")",
			{ "$n=True", "$m=True", "$one=False", "$other=False" } },
		{ "selectors: too short, the JSON counts, an unknown one",
			"$short:=system_selector_query(\"Qjs\";$v0)\n$o:=object_create(\"a\";1)\n$code:=system_selector_query(\"Qjso\";$objects)\n$some:=$objects>0\n"
			"$thread:=system_selector_query(\"Qthr\";$preemptive)\n$unknown:=system_selector_query(\"zzzz\";$v)",
			{ "$short=-1", "$code=0", "$some=True", "$thread=0", "$preemptive=0", "$unknown=-5551" } },
		{ "allowed methods: exact names sorted, then the patterns",
			"array_declare_text($names;3)\n$names{1}:=\"Tax\"\n$names{2}:=\"Calc@\"\n$names{3}:=\"Alpha\"\nallowed_methods_set($names)\n"
			"array_declare_text($back;0)\nallowed_methods_get($back)\n$n:=array_size($back)\n$first:=$back{1}\n$second:=$back{2}\n$third:=$back{3}",
			{ "$n=3", "$first=Alpha", "$second=Tax", "$third=Calc@" } },
		{ "the success flag cleared", "OK:=1\nsuccess_flag_clear", { "OK=0" } },
	});
}

// The machine's description against the system's own tools: hostname, nproc, /proc/meminfo
// and /proc/uptime (an uptime past 49.7 days must not wrap).
TEST(SystemInfoCommands, MachineDescriptionMatchesTheSystem)
{
	// The leading line break lets every line, the first included, be matched between two line
	// breaks.
	std::string output = "\n" + qztest::RunMethod(
		"$o:=system_info_get\n$machine:=$o.machineName\n$threads:=$o.cpuThreads\n$memory:=$o.physicalMemory\n$uptime:=$o.uptime\n"
		"$cores:=$o.cores>0\n"
		"$f:=legacy_constant_false\n$t:=legacy_constant_true\n"
		"$platform:=-1\n$version:=-1\nsystem_platform_get($platform)\nsystem_platform_get($p2;$version;$cpu)\n$hasVersion:=$version>0\n", {}, "--dot");
	// Matching the whole line keeps a number from passing as the beginning of a longer one: 16
	// threads would not be found in a line that says 160.
	auto expect = [&](const std::string& inLine) { EXPECT_NE(output.find("\n" + inLine + "\n"), std::string::npos) << inLine << " in" << output; };
	std::string host = Shell("hostname");
	// Strips the trailing line break. If the output is empty, find_last_not_of gives npos, adding
	// 1 wraps it to 0, and the erase leaves an empty string.
	host.erase(host.find_last_not_of('\n') + 1);
	expect("$machine=" + host);
	// Going through a number drops the tool's line break. Empty output makes stol throw, which
	// fails the test instead of comparing with nothing.
	expect("$threads=" + std::to_string(std::stol(Shell("nproc --all"))));
	// The kernel gives MemTotal in units of 1024 bytes, so physicalMemory is expected in the same
	// unit and not in bytes.
	expect("$memory=" + std::to_string(std::stoll(Shell("awk '/^MemTotal:/ {print $2}' /proc/meminfo"))));
	for (const char* line : { "$cores=True", "$f=False", "$t=True", "$p2=3", "$cpu=586", "$hasVersion=True", "$platform=3" })
		expect(line);
	size_t at = output.find("\n$uptime=");
	ASSERT_NE(at, std::string::npos) << output;
	// The searched text, line break included, is 9 characters long, so the number starts at that
	// offset; stod stops at the end of the line.
	double uptime = std::stod(output.substr(at + 9));
	// Read after the method has run, so it is slightly ahead of the method's figure; the tolerance
	// of 2 seconds covers that gap. A 32-bit count of milliseconds starts again after 4294967296
	// ms, about 49.7 days, and would be far outside it.
	double system = std::stod(Shell("cut -d' ' -f1 /proc/uptime"));
	EXPECT_NEAR(uptime, system, 2.0);
}

namespace {

// Bodies called through the shipped catalogue's table on the harness's host database and
// components, with the event log read back through this fixture as its sink.
class SystemCommandBodyTest : public ShippedCatalogTest, public IEventLogSink {
protected:
	void SetUp() override
	{
		ShippedCatalogTest::SetUp();
		// From here on the event log writes into this object, which is why TearDown takes the sink
		// away again: the fixture is destroyed after its test, and the log would keep a dangling
		// pointer.
		SetEventLogSink(this);
	}
	void TearDown() override { SetEventLogSink(nullptr); }
	void WriteEntry(EEventLogType inType, uint32_t inCode, const std::string& inText) override { fEntries.push_back({ inType, inCode, inText }); }

	// Empties the shared result and marks it undefined before the call, so that a value left by
	// the previous command can't pass for this one's answer.
	void RunFresh(int32_t inCommand, std::vector<LanguageValue*> inParameters)
	{
		ClearLanguageValue(fResult);
		fResult.fKind = lkUndefined;
		Run(inCommand, std::move(inParameters));
	}
	std::string ResultText() { return BlockCellText(fResult); }

	// The fixture folder's localization (English and French) for the host and a component.
	void UseLocalization()
	{
		VRefPtr<VFolder> folder(new VFolder(VString((std::string(QZ_FIXTURES_DIR) + "/localization/").c_str())), false);
		VRefPtr<VQzLocalizationManager> host(CreateLocalizationManager(nullptr, kDialectEnglishUS, folder.Get()), false);
		// A second manager on the same folder, not the host's own one, so that a test which finds
		// both in the same language shows that the change was carried over to the component.
		VRefPtr<VQzLocalizationManager> component(CreateLocalizationManager(nullptr, kDialectEnglishUS, folder.Get()), false);
		ASSERT_TRUE(host && component);
		fHarness.fHost.SetLocalizationManager(host.Get());
		fHarness.fComponents[0].SetLocalizationManager(component.Get());
	}

	struct Entry {
		EEventLogType fType;
		uint32_t fCode;
		std::string fText;
	};
	// Entries in the order they were written. Each test gets a new fixture, so the list starts
	// empty.
	std::vector<Entry> fEntries;
};

} // namespace

// Five calls leave three entries: a text alone and destination 0 reach the event log, while
// destinations 2 and 3 do not. The third parameter is the importance, 1 for a warning and 2 for an
// error.
TEST_F(SystemCommandBodyTest, EventLogOneEntryACallAtTheImportancesLevel)
{
	RunFresh(667, { &Text("just text") });
	RunFresh(667, { &Long(0), &Text("warned\r\nforged: entry"), &Long(1) });
	RunFresh(667, { &Long(0), &Text("failed"), &Long(2) });
	RunFresh(667, { &Long(2), &Text("request log: none yet") });
	RunFresh(667, { &Long(3), &Text("debug log: none yet") });
	ASSERT_EQ(fEntries.size(), 3u);
	EXPECT_EQ(fEntries[0].fCode, 0x40000008u);
	EXPECT_EQ(fEntries[0].fText, "just text");
	EXPECT_EQ(fEntries[1].fCode, 0x80000006u);
	EXPECT_EQ(fEntries[1].fType, eEventLogWarning);
	// The line break inside the text is stored as the four visible characters \r\n, so one call
	// can't look like two entries in the log.
	EXPECT_EQ(fEntries[1].fText, "warned\\r\\nforged: entry");
	EXPECT_EQ(fEntries[2].fType, eEventLogError);
	EXPECT_TRUE(TakeErrors().empty());
}

// Destination 1 writes to standard output, so the output is captured around both calls.
TEST_F(SystemCommandBodyTest, EventLogDebuggerOutputIsStandardOutput)
{
	::testing::internal::CaptureStdout();
	RunFresh(667, { &Long(1), &Text("total: 42") });
	RunFresh(667, { &Long(1), &Text("two\nlines"), &Long(2) });
	// One real line break ends each message, while the one inside the second message is written as
	// a backslash and an n. The importance passed with it leaves no trace in the output.
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), "total: 42\ntwo\\nlines\n");
	EXPECT_TRUE(fEntries.empty()) << "nothing goes to the event log";
	EXPECT_TRUE(TakeErrors().empty());
}

// Command 1009 answers the current language, 991 looks up a string and 1104 chooses the language.
// The steps build on each other: the calls without a manager must come first, and the later
// lookups depend on the language chosen before them.
TEST_F(SystemCommandBodyTest, LocalizationLanguageAndStrings)
{
	// Without a manager: empty answers, OK false.
	RunFresh(1009, {});
	EXPECT_EQ(ResultText(), "");
	RunFresh(991, { &Text("Hello") });
	EXPECT_EQ(ResultText(), "");
	EXPECT_EQ(fContext->GetLong("OK"), 0);

	UseLocalization();
	RunFresh(1009, {});
	EXPECT_EQ(ResultText(), "en-US");
	RunFresh(991, { &Text("Hello") });
	EXPECT_EQ(ResultText(), "Hello");
	EXPECT_EQ(fContext->GetLong("OK"), 1);
	RunFresh(1104, { &Text("fr-FR") });
	EXPECT_EQ(fContext->GetLong("OK"), 1);
	RunFresh(1009, { &Long(1) });
	EXPECT_EQ(ResultText(), "fr-FR");
	RunFresh(991, { &Text("Hello") });
	EXPECT_EQ(ResultText(), "Bonjour");
	// The component followed the host.
	ASSERT_TRUE(fHarness.fComponents[0].GetLocalizationManager());
	// Only the host's language was set through the command, yet both managers must now give the
	// same dialect.
	EXPECT_EQ(fHarness.fComponents[0].GetLocalizationManager()->GetDialectCode(), fHarness.fHost.GetLocalizationManager()->GetDialectCode());
	// The database's own language drops the choice.
	RunFresh(1104, { &Text("en-US") });
	RunFresh(1009, { &Long(1) });
	EXPECT_EQ(ResultText(), "en-US");
	// A missing key gives an empty text with OK at 0, so a caller can tell it from a string that
	// is found.
	RunFresh(991, { &Text("NoSuchKey") });
	EXPECT_EQ(ResultText(), "");
	EXPECT_EQ(fContext->GetLong("OK"), 0);
	RunFresh(1104, { &Text("not a language") });
	EXPECT_EQ(fContext->GetLong("OK"), 0);
	EXPECT_TRUE(TakeErrors().empty());
}

// Command 1105 turns a relative name into a full path, looking in the folder of the current
// language first, and answers an empty text for whatever it refuses or can't find.
TEST_F(SystemCommandBodyTest, LocalizedDocumentsStayInTheResourcesFolder)
{
	UseLocalization();
	const std::string folder = std::string(QZ_FIXTURES_DIR) + "/localization/";
	// A backslash counts as a separator. Both names with two dots would resolve to the existing
	// en.lproj/notes.txt, so their empty answers come from the steps out of the folder and not
	// from a missing file.
	const std::pair<const char*, std::string> cases[] = {
		{ "notes.txt", folder + "en.lproj/notes.txt" },
		{ "english.txt", folder + "en.lproj/english.txt" },
		{ "en.lproj/app.xlf", folder + "en.lproj/app.xlf" },
		{ "en.lproj\\app.xlf", folder + "en.lproj/app.xlf" },
		{ "missing.txt", "" },
		{ "../localization/en.lproj/notes.txt", "" },
		{ "en.lproj/../../localization/en.lproj/notes.txt", "" },
		{ "/etc/passwd", "" },
		{ "\\etc\\passwd", "" },
		{ "", "" },
	};
	for (const auto& [relative, expected] : cases) {
		RunFresh(1105, { &Text(relative) });
		EXPECT_EQ(ResultText(), expected) << relative;
	}
	// After this choice the same bare name must lead to the French folder, although the English
	// file still exists.
	RunFresh(1104, { &Text("fr-FR") });
	RunFresh(1105, { &Text("notes.txt") });
	EXPECT_EQ(ResultText(), folder + "fr.lproj/notes.txt");
	// Not in French: the database's own language answers.
	RunFresh(1105, { &Text("english.txt") });
	EXPECT_EQ(ResultText(), folder + "en.lproj/english.txt");
}

// The application's folders come from the structure of the command's database, or of the
// host with the star; the success flag tells whether there is one.
TEST_F(SystemCommandBodyTest, ApplicationFoldersOfTheDatabaseOrTheHost)
{
	qztest::TempFolder temp("qz-folders");
	// The closing slash is part of the answer the command gives, and the expected subfolders below
	// are built by appending to it.
	const std::string app = temp.Path("App") + "/";
	const std::string other = temp.Path("Other") + "/";
	std::filesystem::create_directories(app);
	std::filesystem::create_directories(other);
	fHarness.fHost.SetStructureFilePath(VString((app + "App.QzB").c_str()));
	// A second database to serve as host. It is local to the test, so the global pointer must be
	// set back before it goes out of scope.
	VQzDatabase host(nullptr);
	host.SetStructureFilePath(VString((other + "Other.QzB").c_str()));
	VQzDatabase* saved = VQzDatabase::GetHostDatabase();
	LanguageValue star;
	// Builds the cell that a method passes when it writes the star as a parameter.
	MakeOperatorReferenceCell(star, 3);

	// An empty path stands for no folder, and the expected OK is derived from it: 0 when empty,
	// otherwise 1.
	struct Case {
		int32_t fKind;
		bool fStar;
		std::string fPath;
	};
	auto run = [&](const std::vector<Case>& inCases) {
		for (const Case& c : inCases) {
			SCOPED_TRACE(std::to_string(c.fKind) + (c.fStar ? " *" : ""));
			// OK starts at -1, a value that is never expected, so the check fails if the command
			// leaves the flag untouched.
			Var("OK", Long(-1));
			if (c.fStar)
				RunFresh(485, { &Long(c.fKind), &star });
			else
				RunFresh(485, { &Long(c.fKind) });
			EXPECT_EQ(ResultText(), c.fPath);
			EXPECT_EQ(fContext->GetLong("OK"), c.fPath.empty() ? 0 : 1);
		}
	};
	run({
		{ 4, false, app },
		{ 5, false, app },
		{ 6, false, app + "Resources/" },
		{ 7, false, app + "Logs/" },
		// Not remote; no data file; kind 1 names no folder; an unknown kind.
		{ 3, false, "" },
		{ 9, false, "" },
		{ 1, false, "" },
		{ 100, false, "" },
	});
	// The test made only the application folder itself, so finding these two shows that asking for
	// kinds 6 and 7 creates them.
	EXPECT_TRUE(std::filesystem::is_directory(app + "Resources"));
	EXPECT_TRUE(std::filesystem::is_directory(app + "Logs"));

	VQzDatabase::SetHostDatabase(&host);
	// With the two databases now different, the star must lead to the host's folder, and the same
	// kind without it still to that of the command's own database.
	run({ { 4, true, other }, { 4, false, app }, { 6, true, other + "Resources/" } });
	fHarness.fHost.SetApplicationRemote(true);
	// Kind 3 gave nothing above; it names the folder once the application is remote.
	run({ { 3, false, app } });
	fHarness.fHost.SetApplicationRemote(false);
	VQzDatabase::SetHostDatabase(saved);
	EXPECT_TRUE(TakeErrors().empty());
}

// The structure file of the command's database, or of the host with the star; not the
// executable that runs it.
TEST_F(SystemCommandBodyTest, StructureFilePathIsTheStructures)
{
	// These paths need not exist: the command hands back the stored path as it stands.
	fHarness.fHost.SetStructureFilePath(VString("/apps/Shop.qzbase/Shop.QzB"));
	VQzDatabase host(nullptr);
	host.SetStructureFilePath(VString("/apps/Other/Other.QzB"));
	VQzDatabase* saved = VQzDatabase::GetHostDatabase();
	LanguageValue star;
	MakeOperatorReferenceCell(star, 3);
	RunFresh(489, {});
	EXPECT_EQ(ResultText(), "/apps/Shop.qzbase/Shop.QzB");
	VQzDatabase::SetHostDatabase(&host);
	RunFresh(489, { &star });
	EXPECT_EQ(ResultText(), "/apps/Other/Other.QzB");
	// Asked while another database is the host, so an answer taken from the host by mistake would
	// show here.
	RunFresh(489, {});
	EXPECT_EQ(ResultText(), "/apps/Shop.qzbase/Shop.QzB");
	VQzDatabase::SetHostDatabase(saved);
	// No structure at all: no path, rather than another file's.
	fHarness.fHost.SetStructureFilePath(VString());
	RunFresh(489, {});
	EXPECT_EQ(ResultText(), "");
	EXPECT_TRUE(TakeErrors().empty());
}

// Command 1001 lists the component names, 492 tells whether the database is compiled and 494 gives
// the kind of application, which goes from 1 to 4 once the host is remote.
TEST_F(SystemCommandBodyTest, ComponentsAndApplication)
{
	fHarness.fComponents[0].SetComponentName(VString("first"));
	fHarness.fComponents[1].SetComponentName(VString("second"));
	RunFresh(1001, { &VarRef("names") });
	const LanguageValue& names = VarValue("names");
	ASSERT_EQ(GetLanguageArraySize(names), 2);
	VString name;
	// Language arrays count from 1, so element 2 is the second component.
	GetTextArrayElement(names, 2, name);
	EXPECT_EQ(name.ToUTF8(), "second");
	RunFresh(492, {});
	EXPECT_EQ(fResult.fPayload[0], 0);
	fHarness.fHost.SetCompiled(true);
	RunFresh(492, {});
	// The kind is checked as well, because RunFresh left the result undefined: the command itself
	// must have made it a Boolean.
	EXPECT_EQ(fResult.fKind, lkBoolean);
	EXPECT_EQ(fResult.fPayload[0], 1);
	RunFresh(494, {});
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 1);
	fHarness.fHost.SetApplicationRemote(true);
	RunFresh(494, {});
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 4);
	EXPECT_TRUE(TakeErrors().empty());
}
