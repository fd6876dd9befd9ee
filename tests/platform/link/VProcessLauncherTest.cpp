// The process launcher as programs use it: command lines split without a shell, the child's
// environment, input, both outputs drained together, waits and the table of children not
// waited for; and the desktop opener over a recording xdg-open.

#include "platform/link/VArgumentSplitter.h"
#include "platform/link/VShellServices.h"
#include "platform/link/VEnvironmentVariables.h"
#include "platform/link/VProcessLauncher.h"
#include "platform/base/VFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

// One line to split. Where fOK is false the expected list is empty, so nothing split before the
// unclosed quote may remain.
struct SplitCase {
	const char* fLine;
	bool fOK;
	std::vector<std::string> fArguments;
};

// Runs one child to its end and returns what it wrote to standard output. Shutdown comes before
// GetOutput because it is the call that waits for the child. A null inVariables sets neither
// variables nor a dropped prefix, and a null outAnswer discards the exit answer.
std::string RunChild(std::vector<std::string> inArguments, const std::string& inInput = "", VEnvironmentVariables* inVariables = nullptr, sLONG* outAnswer = nullptr)
{
	VProcessLauncher launcher;
	launcher.SetArguments(std::move(inArguments));
	launcher.SetInput(inInput);
	launcher.SetCollectOutput(true);
	if (inVariables) {
		launcher.SetEnvironmentVariables(*inVariables);
		launcher.SetDroppedVariablePrefix("_Qz_OPTION_");
	}
	// EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
	// a string cannot do.
	EXPECT_EQ(launcher.Start(), 0);
	sLONG answer = launcher.Shutdown();
	if (outAnswer)
		*outAnswer = answer;
	return launcher.GetOutput().ToString();
}

std::filesystem::path TempFolder(const char* inName)
{
	// The process number keeps runs at the same time apart, and the removal clears what an earlier
	// process with the same number may have left.
	std::filesystem::path folder = std::filesystem::temp_directory_path() / (std::string(inName) + "_" + std::to_string(::getpid()));
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder);
	return folder;
}

} // namespace

TEST(ArgumentSplitter, RulesOfTheCommandLine)
{
	// Quoted runs that touch are joined, so 'it''s' gives its. Empty quotes add nothing to a word
	// they touch but make an empty argument when they stand alone: x'' "" '' gives three
	// arguments. A backslash escapes outside quotes, stays literal inside single quotes, and is
	// kept at the end of the line. Shell operators and variables are plain text.
	const SplitCase cases[] = {
		{ "a b\tc", true, { "a", "b", "c" } },
		{ "  lead  and trail  ", true, { "lead", "and", "trail" } },
		{ "'a b' \"c d\"", true, { "a b", "c d" } },
		{ "'it''s'", true, { "its" } },
		{ "x'' \"\" ''", true, { "x", "", "" } },
		{ "a\\ b", true, { "a b" } },
		{ "'a\\b'", true, { "a\\b" } },
		{ "\"a\\\"b\"", true, { "a\"b" } },
		{ "end\\", true, { "end\\" } },
		{ "$(rm -rf /) `id` ; | & > *", true, { "$(rm", "-rf", "/)", "`id`", ";", "|", "&", ">", "*" } },
		{ "\"$HOME\" '~'", true, { "$HOME", "~" } },
		{ "one\ntwo", true, { "one", "two" } },
		{ "'open", false, {} },
		{ "\"open", false, {} },
		{ "", true, {} },
	};
	for (const SplitCase& c : cases) {
		// The stale entry shows that the list is replaced and not appended to, on failure as well.
		std::vector<std::string> arguments = { "stale" };
		EXPECT_EQ(SplitCommandLine(c.fLine, arguments), c.fOK) << c.fLine;
		EXPECT_EQ(arguments, c.fArguments) << c.fLine;
	}
}

TEST(EnvironmentVariables, MergedOverTheInheritedOnes)
{
	VEnvironmentVariables variables;
	variables.SetEnvironmentVariable(VString("PATH"), VString("/mine"));
	variables.SetEnvironmentVariable(VString("NEW"), VString("v=1"));
	variables.SetEnvironmentVariable(VString("_Qz_OPTION_X"), VString("no"));
	variables.SetEnvironmentVariable(VString("BAD=NAME"), VString("no"));
	variables.SetEnvironmentVariable(VString(""), VString("no"));
	// Ends with a null pointer, as environ does. PATH gives way to the value set above, HOME
	// passes through, and the entry with the dropped prefix and the one without "=" disappear.
	const char* inherited[] = { "PATH=/usr/bin", "HOME=/h", "_Qz_OPTION_Y=no", "NOEQUALS", nullptr };
	std::vector<std::string> merged = variables.MakeEnvironment(inherited, "_Qz_OPTION_");
	// The comparison is exact, so it also fixes the order: by name, with HOME before NEW before
	// PATH. The prefix drops variables set here as well as inherited ones, and an empty name or
	// one containing "=" is left out. A value may contain "=".
	EXPECT_EQ(merged, (std::vector<std::string>{ "HOME=/h", "NEW=v=1", "PATH=/mine" }));
	VString value;
	EXPECT_TRUE(variables.Get(VString("NEW"), value));
	EXPECT_EQ(value.ToUTF8(), "v=1");
	variables.Clear();
	EXPECT_TRUE(variables.IsEmpty());
}

TEST(ProcessLauncher, ArgumentsAndEnvironmentReachTheChildUnchanged)
{
	VProcessLauncher launcher;
	// No shell runs here, so ";" and "echo" are two more arguments for printf. printf repeats its
	// format until the arguments run out, so five arguments print five bracketed texts.
	ASSERT_TRUE(launcher.CreateArgumentsFromFullCommandLine(VString("printf '[%s]' 'a;b' '$(id)' \"q'q\" ; echo")));
	launcher.SetCollectOutput(true);
	ASSERT_EQ(launcher.Start(), 0);
	EXPECT_EQ(launcher.Shutdown(), 0);
	EXPECT_EQ(launcher.GetOutput().ToString(), "[a;b][$(id)][q'q][;][echo]");

	VEnvironmentVariables variables;
	variables.SetEnvironmentVariable(VString("QZ_GREETING"), VString("hi $USER; `x`"));
	variables.SetEnvironmentVariable(VString("_Qz_OPTION_SECRET"), VString("kept back"));
	// The shell does not scan the result of a quoted expansion again, so the backquotes arrive as
	// text. The form with "-unset" prints "unset" only if the variable does not exist; one passed
	// on empty would print nothing.
	EXPECT_EQ(RunChild({ "/bin/sh", "-c", "printf '%s|%s' \"$QZ_GREETING\" \"${_Qz_OPTION_SECRET-unset}\"" }, "", &variables), "hi $USER; `x`|unset");
}

TEST(ProcessLauncher, InputIsGivenOrEmptyNeverOurs)
{
	EXPECT_EQ(RunChild({ "cat" }, "fed in"), "fed in");
	// Without input the child reads /dev/null at once, whatever our standard input is.
	EXPECT_EQ(RunChild({ "/bin/sh", "-c", "wc -c" }), "0\n");
	// Three megabytes are far more than a pipe holds by default, so the input cannot be written in
	// one go before the child starts reading. wc must count all 3145728 bytes.
	std::string large(3 * 1024 * 1024, 'x');
	EXPECT_EQ(RunChild({ "wc", "-c" }, large), std::to_string(large.size()) + "\n");
}

TEST(ProcessLauncher, OnlyTheStandardDescriptorsAreInherited)
{
	// A descriptor of ours without close-on-exec still does not reach the child.
	int opened = ::open("/dev/null", O_RDONLY);
	ASSERT_GE(opened, 0);
	// Well above what ls opens for itself.
	int leaked = ::fcntl(opened, F_DUPFD, 50);
	::close(opened);
	// F_DUPFD returns the lowest free number from 50 up, and the copy has its close-on-exec flag
	// clear, so an exec alone would pass it on.
	ASSERT_GE(leaked, 50);
	std::string listing = RunChild({ "/bin/sh", "-c", "ls /proc/self/fd" });
	::close(leaked);
	std::istringstream lines(listing);
	std::vector<std::string> fds;
	for (std::string line; std::getline(lines, line);)
		fds.push_back(line);
	// 0, 1, 2 and the descriptor ls opens to list the folder.
	EXPECT_LE(fds.size(), 4u) << listing;
	// The count above could still fit if the leaked descriptor took the place of another, so its
	// number is looked for as well.
	EXPECT_EQ(std::find(fds.begin(), fds.end(), std::to_string(leaked)), fds.end()) << listing;
}

TEST(ProcessLauncher, BothPipesDrainTogether)
{
	// 20 MB on each at once: reading one pipe to its end first would stall the child.
	VProcessLauncher launcher;
	// The first head runs in the background and fills standard error while the second fills
	// standard output. The final wait keeps the shell alive until the background one has finished,
	// so both sizes are complete.
	launcher.SetArguments({ "/bin/sh", "-c", "head -c 20000000 /dev/zero >&2 & head -c 20000000 /dev/zero; wait" });
	launcher.SetCollectOutput(true);
	launcher.SetCollectError(true);
	ASSERT_EQ(launcher.Start(), 0);
	EXPECT_EQ(launcher.Shutdown(), 0);
	EXPECT_EQ(launcher.GetOutput().GetSize(), 20000000u);
	EXPECT_EQ(launcher.GetError().GetSize(), 20000000u);
}

TEST(ProcessLauncher, LargeOutputsComeBackInOrder)
{
	// Several collecting blocks, with lines cut across their ends.
	std::string expected;
	// Builds what seq prints, 2688895 bytes in all. Each line is different, so a block that is
	// lost, repeated or out of place changes the result.
	for (int i = 1; i <= 400000; ++i)
		expected += std::to_string(i) + "\n";
	EXPECT_EQ(RunChild({ "seq", "1", "400000" }), expected);
}

TEST(ProcessLauncher, FailuresAndAnswers)
{
	VProcessLauncher missing;
	missing.SetArguments({ "/no/such/program" });
	// A program that cannot be executed is reported by Start itself as an errno value, not later
	// as the exit code of a child. Shutdown then answers -1.
	EXPECT_EQ(missing.Start(), ENOENT);
	EXPECT_EQ(missing.Shutdown(), -1);

	VProcessLauncher empty;
	// A line of blanks holds no arguments. The call says so, and a Start made all the same is
	// refused with EINVAL.
	EXPECT_FALSE(empty.CreateArgumentsFromFullCommandLine(VString("   ")));
	EXPECT_EQ(empty.Start(), EINVAL);

	sLONG answer = 0;
	RunChild({ "/bin/sh", "-c", "exit 3" }, "", nullptr, &answer);
	EXPECT_EQ(answer, 3);
	// A child ended by a signal has no exit code, so the answer is -1, the same as for a program
	// that did not start.
	RunChild({ "/bin/sh", "-c", "kill -9 $$" }, "", nullptr, &answer);
	EXPECT_EQ(answer, -1);

	std::filesystem::path folder = TempFolder("qz_launch_dir");
	VProcessLauncher inFolder;
	// pwd prints the folder the child runs in, so the output must be the folder given below plus a
	// newline.
	inFolder.SetArguments({ "pwd" });
	inFolder.SetDefaultDirectory(VString(folder.string().c_str()));
	inFolder.SetCollectOutput(true);
	ASSERT_EQ(inFolder.Start(), 0);
	EXPECT_EQ(inFolder.Shutdown(), 0);
	EXPECT_EQ(inFolder.GetOutput().ToString(), folder.string() + "\n");
	std::filesystem::remove_all(folder);
}

TEST(ProcessLauncher, WaitsOnlyForItsOwnChildren)
{
	// A number that is no child of ours is neither waited for nor signalled.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(::getpid(), 50), eProcessUnknown);
	EXPECT_EQ(VProcessLauncher::WaitForProcess(1, 0), eProcessUnknown);
	// For waitpid -1 means any child, so this number has to be turned away as unknown and not
	// treated as a process.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(-1, 0), eProcessUnknown);

	// The table is shared by all launchers of the process, so the counts are compared with this
	// starting value and not with zero.
	size_t before = VProcessLauncher::CountKeptChildren();
	VProcessLauncher launcher;
	launcher.SetArguments({ "sleep", "0.3" });
	// With a wait of 0, Shutdown returns 0 while the child still sleeps, and the child goes into
	// the table of kept children.
	launcher.SetWaitClosingChildProcess(0);
	ASSERT_EQ(launcher.Start(), 0);
	EXPECT_EQ(launcher.Shutdown(), 0);
	pid_t pid = launcher.GetProcessID();
	EXPECT_EQ(VProcessLauncher::CountKeptChildren(), before + 1);
	// A timeout of 0 just looks. This relies on the lines since Start taking less than the child's
	// 0.3 seconds.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(pid, 0), eProcessRunning);
	// The limit is five seconds, ample for the rest of the sleep. Reporting the end also removes
	// the child from the table, which the next two checks show.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(pid, 5000), eProcessEnded);
	// Reported once, then forgotten.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(pid, 0), eProcessUnknown);
	EXPECT_EQ(VProcessLauncher::CountKeptChildren(), before);
}

TEST(ProcessLauncher, AWaitThatRunsOutKeepsTheChild)
{
	VProcessLauncher launcher;
	launcher.SetArguments({ "sleep", "5" });
	// 100 ms against a sleep of five seconds, so the wait is bound to run out first.
	launcher.SetWaitClosingChildProcess(100);
	ASSERT_EQ(launcher.Start(), 0);
	EXPECT_EQ(launcher.Shutdown(), -1);
	// Shutdown answers -1 for other failures too; this flag tells a timeout apart from them.
	EXPECT_TRUE(launcher.HasTimedOut());
	pid_t pid = launcher.GetProcessID();
	// Running out of time does not kill the child: it is kept and can still be waited for by
	// number. The test then kills it and collects it.
	EXPECT_EQ(VProcessLauncher::WaitForProcess(pid, 0), eProcessRunning);
	::kill(pid, SIGKILL);
	EXPECT_EQ(VProcessLauncher::WaitForProcess(pid, 5000), eProcessEnded);
}

TEST(DesktopOpen, TheTargetArrivesAsOneArgument)
{
	std::filesystem::path folder = TempFolder("qz_xdg_open");
	std::filesystem::path record = folder / "record";
	std::filesystem::path opener = folder / "xdg-open";
	{
		// The inner block closes the script before it is run, since Linux refuses to execute a
		// file that is open for writing.
		std::ofstream script(opener);
		// The script records its argument count and then each argument. It writes to a temporary
		// name and renames it at the end, so once the record exists it is complete.
		script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string() << "'\n";
	}
	std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
	const char* oldPath = std::getenv("PATH");
	// Copied into a string because a later setenv may invalidate the pointer that getenv returned.
	std::string savedPath = oldPath ? oldPath : "";
	::setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);

	// The space, "&", "$(id)" and ";" would each be split or interpreted if the address passed
	// through a shell.
	const std::string url = "https://example.com/a b?q=1&r=$(id);x";
	int err = ShellOpen(url);
	::setenv("PATH", savedPath.c_str(), 1);
	// PATH is already restored here, so leaving the test at this point does not affect the tests
	// that follow.
	ASSERT_EQ(err, 0);
	// The opener runs without being waited for, so the record is polled for up to 500 times 10 ms,
	// five seconds.
	for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	std::ifstream in(record);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_EQ(text.str(), "1\n" + url + "\n");

	// An application must be given by an absolute path and be executable; the first two calls each
	// break one of these and give -54. An empty target gives -50.
	EXPECT_EQ(ShellOpen(url, "relative/app"), -54);
	EXPECT_EQ(ShellOpen(url, (folder / "record").string()), -54); // not executable
	EXPECT_EQ(ShellOpen(""), -50);
	// Relative entries of the search path, "." among them, are passed over. The absolute folder at
	// the end is the one that matches, and without it the result is empty.
	EXPECT_EQ(FindExecutableOnPath("xdg-open", (".:relative:" + folder.string()).c_str()), opener.string());
	EXPECT_EQ(FindExecutableOnPath("xdg-open", ".:relative"), "");
	std::filesystem::remove_all(folder);
}

// What each opening hands to its opener: one argument each, in the order of the calls.
TEST(ShellServices, URLsAndDocumentsArriveAsTheirOpenersExpect)
{
	std::filesystem::path folder = TempFolder("qz_shell_services");
	std::filesystem::path record = folder / "record";
	for (const char* name : { "xdg-open", "app" }) {
		std::ofstream script(folder / name);
		// Each script appends one line with its own name and its arguments joined by spaces, so
		// the record shows which opener was chosen and in what order.
		script << "#!/bin/sh\nprintf '%s %s\\n' '" << name << "' \"$*\" >> '" << record.string() << "'\n";
	}
	std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
	std::filesystem::permissions(folder / "app", std::filesystem::perms::owner_all);
	std::filesystem::path document = folder / "a document.txt";
	std::ofstream(document) << "text";
	const char* oldPath = std::getenv("PATH");
	std::string savedPath = oldPath ? oldPath : "";
	::setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);

	const std::string app = (folder / "app").string();
	struct Case {
		int16_t fResult;
		std::string fLine; // what the opener records; empty: nothing is opened
	};
	std::vector<Case> expected;
	std::vector<int16_t> results;
	// The opening has already been made when this body starts, because it is evaluated as the
	// argument. The loop then waits until the record holds as many lines as expected so far: after
	// the third call, three newlines. Without it two openers could write in either order.
	auto run = [&](int16_t inResult, const std::string& inLine) {
		results.push_back(inResult);
		expected.push_back({ 0, inLine });
		// One at a time: the openers run unwaited for.
		for (int i = 0; i < 500; ++i) {
			std::ifstream in(record);
			std::string text((std::istreambuf_iterator<char>(in)), {});
			if (size_t(std::count(text.begin(), text.end(), '\n')) >= expected.size())
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	};
	run(OpenURLWithShell("example.com/a b", false), "xdg-open http://example.com/a b");
	run(OpenURLWithShell("example.com/a b", true), "xdg-open http://example.com/a%20b");
	run(OpenURLWithShell("mailto:ada@example.com", true), "xdg-open mailto:ada@example.com");
	run(OpenURLWithShell("tel:+331234", false), "xdg-open tel:+331234");
	run(OpenURLWithShell("ftp://example.com/x", false), "xdg-open ftp://example.com/x");
	run(OpenURLWithShell("https://example.com", false, app), "app https://example.com");
	// An application that does not exist does not make the opening fail: the address goes to
	// xdg-open instead.
	run(OpenURLWithShell("https://example.com/q", false, (folder / "no-such-app").string()), "xdg-open https://example.com/q");
	VRefPtr<VFile> file(new VFile(VString(document.string().c_str())), false);
	VRefPtr<VFile> missing(new VFile(VString((folder / "missing.txt").string().c_str())), false);
	// The document is handed over as a file URL, so the space in its name arrives as "%20".
	run(OpenFileWithShell(*file), "xdg-open file://" + folder.string() + "/a%20document.txt");
	// This call answers with a bool, so it bypasses the helper above, and its line is added by
	// hand. The loop at the end waits for it.
	EXPECT_TRUE(GetShellServices().OpenURL("example.org", false));
	expected.push_back({ 0, "xdg-open http://example.org" });
	EXPECT_EQ(&GetShellServices(), &GetShellServices());
	// A missing document is refused before any opener runs: no line is expected for it, and an
	// extra one would break the final comparison.
	EXPECT_EQ(OpenFileWithShell(*missing), -43);
	EXPECT_EQ(GetShellServices().OpenDocument(*missing), -43);
	::setenv("PATH", "/nonexistent", 1);
	EXPECT_EQ(OpenURLWithShell("https://example.com", false), -43) << "no xdg-open";
	::setenv("PATH", savedPath.c_str(), 1);

	for (int16_t result : results)
		EXPECT_EQ(result, 0);
	std::string text;
	// Waits for the line of the last opening, then the whole record is compared, order included.
	for (int i = 0; i < 500; ++i) {
		std::ifstream in(record);
		text.assign(std::istreambuf_iterator<char>(in), {});
		if (size_t(std::count(text.begin(), text.end(), '\n')) >= expected.size())
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	std::string wanted;
	for (const Case& c : expected)
		wanted += c.fLine + "\n";
	EXPECT_EQ(text, wanted);
	std::filesystem::remove_all(folder);
}

TEST(ShellServices, LaunchErrorsBecomeFileErrors)
{
	// Several errno values share one result: ENOENT and ENOTDIR both give -43, while EACCES, EPERM
	// and ETXTBSY give -54. Success stays 0.
	const std::pair<int, int16_t> cases[] = {
		{ 0, 0 }, { ENOENT, -43 }, { ENOTDIR, -43 }, { EACCES, -54 }, { EPERM, -54 }, { ETXTBSY, -54 },
		{ ENOMEM, -108 }, { ENOEXEC, -50 }, { EINVAL, -50 }, { EIO, -1 },
	};
	for (const auto& [err, result] : cases)
		EXPECT_EQ(ShellResultToError(err), result) << err;
}
