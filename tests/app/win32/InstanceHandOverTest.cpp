// The running-instance hand-over: the command line's paths, the message bounds, the socket's
// privacy and peer check, and what the running instance opens of what it is handed.

#include "app/win32/InstanceHandOver.h"
#include "database/opening/ApplicationOpener.h"
#include "database/opening/DatabaseShortcut.h"
#include "platform/base/VFilePath.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// Checks the hand-over from both ends: path splitting and message framing by themselves, then a
// real listener on a Unix socket in a temporary runtime folder, then what a receiving target is
// told to open. The socket tests send through ActivateRunningInstance, which answers 1 when a
// running instance took the message and 0 when none was reached. Messages arrive through a
// callback that stores them under a mutex, so a test waits for the number it expects before it
// reads them.
TEST(HandOverPaths, SplitsOnSpacesAndQuotes)
{
	struct Case {
		const char* line;
		std::vector<std::string> paths;
	};
	// Empty quotes give no path, an unclosed quote drops the rest of the line with "/c" in it, and
	// a quote in the middle of a word is an ordinary character.
	const Case cases[] = {
		{ "", {} },
		{ "   ", {} },
		{ "/a/b.QzB", { "/a/b.QzB" } },
		{ "  /a  /b ", { "/a", "/b" } },
		{ "\"/my base/x.QzB\" /c", { "/my base/x.QzB", "/c" } },
		{ "\"\" /c \"\"", { "/c" } },
		{ "/a \"/unclosed b /c", { "/a" } },
		{ "/a\"b", { "/a\"b" } },
	};
	for (const Case& c : cases)
		EXPECT_EQ(SplitHandOverPaths(c.line), c.paths) << "[" << c.line << "]";
}

TEST(HandOverMessage, RoundTripsAndRefusesMalformedOnes)
{
	// Starts at a value other than the one expected, so the check below shows that parsing has set
	// it.
	uint32_t kind = 99;
	std::string bytes;
	ASSERT_TRUE(ParseHandOverMessage(MakeHandOverMessage(kHandOverCommandLine, "/x y"), kind, bytes));
	EXPECT_EQ(kind, kHandOverCommandLine);
	EXPECT_EQ(bytes, "/x y");

	std::string good = MakeHandOverMessage(kHandOverCommandLine, "abc");
	EXPECT_FALSE(ParseHandOverMessage(good.substr(0, 7), kind, bytes)); // short header
	EXPECT_FALSE(ParseHandOverMessage(good.substr(0, good.size() - 1), kind, bytes)); // length beyond the bytes
	EXPECT_FALSE(ParseHandOverMessage(good + "d", kind, bytes)); // trailing bytes
	// The limit covers header and body together: this body brings the message to exactly
	// kHandOverMaxMessage, and one more byte is refused.
	std::string longest(kHandOverMaxMessage - kHandOverHeaderSize, 'p');
	EXPECT_TRUE(ParseHandOverMessage(MakeHandOverMessage(1, longest), kind, bytes));
	EXPECT_FALSE(ParseHandOverMessage(MakeHandOverMessage(1, longest + "p"), kind, bytes));
}

// A listener over a private runtime folder of the test's own, with what it received.
class HandOverSocket : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* previous = std::getenv("XDG_RUNTIME_DIR");
		// Copied, since setenv may invalidate the pointer from getenv; the flag beside it tells an
		// unset variable from an empty one, so that TearDown can restore either.
		fPreviousRuntime = previous ? previous : "";
		fHadRuntime = previous != nullptr;
		chmod(fRuntime.GetPath().c_str(), 0700);
		setenv("XDG_RUNTIME_DIR", fRuntime.GetPath().c_str(), 1);
		// Asked for after the variable is set, because the socket's path lies under that folder.
		fPath = GetHandOverSocketPath(kFolder);
		ASSERT_FALSE(fPath.empty());
	}
	void TearDown() override
	{
		// The listener's callback uses fMutex, fChanged and fReceived, which are declared after it
		// and so destroyed before it; closing it here ends its work while they still exist.
		fListener.Close();
		if (fHadRuntime)
			setenv("XDG_RUNTIME_DIR", fPreviousRuntime.c_str(), 1);
		else
			unsetenv("XDG_RUNTIME_DIR");
	}

	bool OpenListener(VInstanceHandOverListener& ioListener)
	{
		return ioListener.Open(fPath, [this](uint32_t inKind, const std::string& inBytes) {
			std::lock_guard<std::mutex> lock(fMutex);
			fReceived.emplace_back(inKind, inBytes);
			fChanged.notify_all();
		});
	}

	// Waits for the n-th message (bounded, so that a lost one fails instead of hanging).
	bool WaitForMessages(size_t inCount)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		// The count is the total since the test began, so messages that came before the wait are
		// included and cannot be missed.
		return fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fReceived.size() >= inCount; });
	}

	// Sends raw bytes as another program could, then a well-formed marker message: the
	// listener serves connections in turn, so once the marker came the raw one was dealt with.
	void SendRawThenMarker(const std::string& inRaw)
	{
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", fPath.c_str());
		ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		size_t done = 0;
		while (done < inRaw.size()) {
			// One send may take only part of the bytes, hence the loop. The listener may close an
			// overlong message early; MSG_NOSIGNAL makes that an error return, which ends the
			// loop, instead of a SIGPIPE that would end the test program.
			ssize_t count = send(fd, inRaw.data() + done, inRaw.size() - done, MSG_NOSIGNAL);
			if (count <= 0)
				break;
			done += size_t(count);
		}
		close(fd);
		ASSERT_EQ(ActivateRunningInstance(kFolder, "marker"), 1);
	}

	static constexpr const char* kFolder = "/opt/qz-test-installation";
	qztest::TempFolder fRuntime{ "qz-handover" };
	std::string fPreviousRuntime;
	bool fHadRuntime = false;
	std::string fPath;
	VInstanceHandOverListener fListener;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<std::pair<uint32_t, std::string>> fReceived;
};

TEST_F(HandOverSocket, SecondStartHandsItsCommandLineOver)
{
	EXPECT_EQ(ActivateRunningInstance(kFolder, "/a.QzB"), 0) << "no instance runs yet";
	ASSERT_TRUE(OpenListener(fListener));

	struct stat info {};
	// lstat does not follow a link, so this looks at the entry at the path itself.
	ASSERT_EQ(lstat(fPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISSOCK(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	ASSERT_EQ(stat((fRuntime.GetPath() / "qz").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);

	EXPECT_EQ(ActivateRunningInstance(kFolder, "\"/my base/a.QzB\""), 1);
	// An empty command line goes over as kHandOverActivate without bytes, as the second message
	// below shows.
	EXPECT_EQ(ActivateRunningInstance(kFolder, ""), 1);
	ASSERT_TRUE(WaitForMessages(2));
	EXPECT_EQ(fReceived[0], std::make_pair(kHandOverCommandLine, std::string("\"/my base/a.QzB\"")));
	EXPECT_EQ(fReceived[1], std::make_pair(kHandOverActivate, std::string()));

	// Another installation has a socket of its own: nothing runs there.
	EXPECT_NE(GetHandOverSocketPath("/opt/other"), fPath);
	EXPECT_EQ(ActivateRunningInstance("/opt/other", "/a.QzB"), 0);

	// While the first listens, a second listener on the same socket is refused.
	VInstanceHandOverListener second;
	EXPECT_FALSE(OpenListener(second));

	// Closing removes the socket; the next start starts.
	fListener.Close();
	EXPECT_NE(lstat(fPath.c_str(), &info), 0);
	EXPECT_EQ(ActivateRunningInstance(kFolder, "/a.QzB"), 0);
}

TEST_F(HandOverSocket, StaleSocketIsReplacedButOtherFilesAreNot)
{
	{
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", fPath.c_str());
		ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		close(fd); // bound, never listened: what a crashed instance leaves
	}
	// Closing the descriptor left the socket's file on disk with nobody behind it; opening has to
	// get past that leftover, and the next line shows that the new socket is reached.
	ASSERT_TRUE(OpenListener(fListener));
	EXPECT_EQ(ActivateRunningInstance(kFolder, "/x"), 1);
	// Closing removes the socket, which frees the path for the ordinary file written next.
	fListener.Close();

	std::ofstream(fPath) << "not a socket";
	EXPECT_FALSE(OpenListener(fListener));
	std::ifstream kept(fPath);
	std::string text;
	std::getline(kept, text);
	EXPECT_EQ(text, "not a socket");
}

TEST_F(HandOverSocket, MalformedAndOverlongMessagesAreDropped)
{
	ASSERT_TRUE(OpenListener(fListener));
	// The body alone is as long as a whole message may be, so the header takes it over the limit.
	SendRawThenMarker(MakeHandOverMessage(kHandOverCommandLine, std::string(kHandOverMaxMessage, 'x')));
	SendRawThenMarker("\x00\x00\x00\x01\x00\x00\x00\x09short");
	ASSERT_TRUE(WaitForMessages(2));
	std::lock_guard<std::mutex> lock(fMutex);
	ASSERT_EQ(fReceived.size(), 2u);
	EXPECT_EQ(fReceived[0].second, "marker");
	EXPECT_EQ(fReceived[1].second, "marker");
}

TEST_F(HandOverSocket, OtherUsersAreClosedUnread)
{
	if (getuid() != 0)
		GTEST_SKIP() << "needs root to connect as another user";
	ASSERT_TRUE(OpenListener(fListener));
	// The child leaves through _exit on each of its ways out, so it neither goes on with the
	// remaining tests nor runs the parent's exit handlers. Its codes tell the steps apart: 2 for
	// the change of user, 3 for the connection.
	pid_t child = fork();
	if (child == 0) {
		// Another user's effective id (what the peer check sees), with the file system id
		// kept so that only the peer check can refuse it.
		if (setresuid(65534, 65534, 0) != 0)
			_exit(2);
		// Changing the effective id moved the file system id with it; the saved id, left at 0,
		// allows it back. Without this the private folder would already stop the connection.
		setfsuid(0);
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", fPath.c_str());
		if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
			_exit(3);
		std::string message = MakeHandOverMessage(kHandOverCommandLine, "/intruder");
		// The result does not matter: the listener may close the connection before or after the
		// bytes are sent.
		ssize_t sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
		(void)sent;
		close(fd);
		_exit(0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	// Code 0 means that the connection itself succeeded, so the missing message is not due to a
	// failed connect.
	ASSERT_EQ(WEXITSTATUS(status), 0);
	ASSERT_EQ(ActivateRunningInstance(kFolder, "marker"), 1);
	ASSERT_TRUE(WaitForMessages(1));
	std::lock_guard<std::mutex> lock(fMutex);
	// Exactly one message, the marker sent after the child had ended: the child's own would have
	// come before it.
	ASSERT_EQ(fReceived.size(), 1u);
	EXPECT_EQ(fReceived[0].second, "marker");
}

TEST(HandOverFolder, RefusesARuntimeFolderOthersCanEnter)
{
	qztest::TempFolder runtime("qz-handover-open");
	std::filesystem::create_directory(runtime.GetPath() / "qz");
	// Set explicitly, since the mode of a new folder depends on the umask. With 0755 others can
	// enter, and the path comes back empty.
	chmod((runtime.GetPath() / "qz").c_str(), 0755);
	const char* previous = std::getenv("XDG_RUNTIME_DIR");
	std::string saved = previous ? previous : "";
	setenv("XDG_RUNTIME_DIR", runtime.GetPath().c_str(), 1);
	EXPECT_EQ(GetHandOverSocketPath("/opt/qz"), "");
	// Without a socket path nothing is handed over, and the answer is the same as when no instance
	// runs.
	EXPECT_EQ(ActivateRunningInstance("/opt/qz", "/a.QzB"), 0);
	if (previous)
		setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
	else
		unsetenv("XDG_RUNTIME_DIR");
}

// Records what the running instance was asked to do.
class RecordingTarget : public IHandOverTarget {
public:
	void ActivateFrame() override { ++fActivations; }
	bool HasOpenDatabase() override { return fOpen; }
	// Keeps the last call's paths only, while switches are collected over all calls.
	void DropFiles(const std::vector<std::string>& inPaths) override { fDropped = inPaths; }
	void SwitchDatabase(VApplicationOpenRequest* inRequest) override
	{
		fSwitches.push_back(inRequest->fStructure.GetPath().ToUTF8());
	}

	bool fOpen = false;
	int fActivations = 0;
	std::vector<std::string> fDropped;
	std::vector<std::string> fSwitches;
};

TEST(HandOverReceipt, OpensOnlyExistingFilesOfTheKnownKinds)
{
	qztest::TempFolder folder("qz-handover-files");
	std::string structure = folder.Path("Shop.QzB");
	std::string compiled = folder.Path("Shop.qzc");
	std::string other = folder.Path("notes.txt");
	for (const std::string& path : { structure, compiled, other })
		std::ofstream(path) << "x";
	// A folder with a structure file's extension, to show that the name alone is not enough.
	std::filesystem::create_directory(folder.Path("Base.QzB"));
	std::string shortcut = folder.Path("Open.QzLink");
	{
		VDatabaseShortcut link;
		link.SetStructureFile(VFilePath(VString(structure.c_str())));
		ASSERT_TRUE(link.Write(VFilePath(VString(shortcut.c_str()))));
	}
	std::string brokenShortcut = folder.Path("Broken.QzLink");
	std::ofstream(brokenShortcut) << "<other/>";

	struct Case {
		uint32_t kind;
		std::string line;
		int answer;
		std::vector<std::string> switches;
	};
	// The answer tells whether the line held a path, not whether something opened: a missing file
	// still gives 1 with no switch, while a blank line, an activation or the unknown kind 7 gives
	// 0. A shortcut switches to the structure it names and not to its own path.
	const Case cases[] = {
		{ kHandOverActivate, structure, 0, {} },
		{ 7, structure, 0, {} },
		{ kHandOverCommandLine, "   ", 0, {} },
		{ kHandOverCommandLine, structure + " " + other, 1, { structure } },
		{ kHandOverCommandLine, compiled, 1, { compiled } },
		{ kHandOverCommandLine, "\"" + shortcut + "\"", 1, { structure } },
		{ kHandOverCommandLine, other + " " + structure, 1, {} }, // only the first path counts
		{ kHandOverCommandLine, folder.Path("Missing.QzB"), 1, {} },
		{ kHandOverCommandLine, folder.Path("Base.QzB"), 1, {} }, // a folder, not a file
		{ kHandOverCommandLine, brokenShortcut, 1, {} },
	};
	for (const Case& c : cases) {
		// A new target for each case, so the counts start from zero.
		RecordingTarget target;
		EXPECT_EQ(ReceiveHandOver(c.kind, c.line, target), c.answer) << c.line;
		// The frame is brought forward once in each case, even when nothing can be opened.
		EXPECT_EQ(target.fActivations, 1) << c.line;
		EXPECT_EQ(target.fSwitches, c.switches) << c.line;
		EXPECT_TRUE(target.fDropped.empty()) << c.line;
	}

	// With a database open, every path is dropped on it and nothing switches.
	RecordingTarget open;
	open.fOpen = true;
	// The second path does not exist and is dropped all the same: the check for existing files
	// applies only when no database is open.
	EXPECT_EQ(ReceiveHandOver(kHandOverCommandLine, structure + " \"/no such\"", open), 1);
	EXPECT_EQ(open.fDropped, (std::vector<std::string>{ structure, "/no such" }));
	EXPECT_TRUE(open.fSwitches.empty());
}

} // namespace
