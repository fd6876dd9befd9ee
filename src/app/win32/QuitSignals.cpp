/*
 * Turns a termination signal into a quit on the main task in three steps. The handler writes the
 * signal number as one byte to a pipe, the watcher thread reads it, and a message posted to the
 * main task executes the command. The pipe, the thread and the saved actions are static, so only
 * one installed VQzQuitSignals may exist at a time.
 */
#include "app/win32/QuitSignals.h"

#include "runtime/windows/VQzCommand.h"
#include "app/application/VQzCoreApplication.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace ulmo;

namespace {

int sPipe[2] = { -1, -1 };
std::thread sWatcher;
struct sigaction sPreviousTerm;
struct sigaction sPreviousInt;
struct sigaction sPreviousHup;

// No signal has the number 0, so this byte cannot be taken for SIGHUP (1), SIGINT (2) or SIGTERM
// (15).
constexpr char kStopWatching = 0;

void QuitSignalHandler(int inSignal)
{
	// The write can change errno, which the interrupted code may still have to test.
	int saved = errno;
	char byte = char(inSignal);
	ssize_t ignored = write(sPipe[1], &byte, 1);
	(void)ignored;
	errno = saved;
}

void AskForQuit()
{
	// A quit under way (its waits, the wind-down) is asked to end without waiting further.
	if (VQzCoreApplication::IsWindingDown() || VQzCoreApplication::IsQuitting()) {
		VQzCoreApplication::RequestForcedEnd();
		return;
	}
	auto quit = [] {
		if (VQzCoreApplication* application = VQzCoreApplication::Get()) {
			VQzCommand command;
			command.fCode = MakeOsType("QUIT");
			command.fLongParameter = -1;
			application->ExecuteCommand(command);
		}
	};
	VRefPtr<VMessage> message(new VFunctionMessage<decltype(quit)>(quit), false);
	if (message->PostTo(VTask::GetMain()) != VE_OK)
		VQzCoreApplication::RequestForcedEnd();
}

void Watch()
{
	for (;;) {
		char byte = kStopWatching;
		ssize_t count = read(sPipe[0], &byte, 1);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0 || byte == kStopWatching)
			return;
		AskForQuit();
	}
}

} // namespace

VQzQuitSignals::VQzQuitSignals()
{
	if (pipe2(sPipe, O_CLOEXEC) != 0)
		return;
	sWatcher = std::thread(Watch);
	struct sigaction action {};
	action.sa_handler = QuitSignalHandler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGTERM, &action, &sPreviousTerm);
	sigaction(SIGINT, &action, &sPreviousInt);
	// The end of the session (a log-out, a closed terminal) quits as a shutdown does.
	sigaction(SIGHUP, &action, &sPreviousHup);
	fInstalled = true;
}

VQzQuitSignals::~VQzQuitSignals()
{
	if (!fInstalled)
		return;
	// The handlers go first so that none writes to a closed pipe, and the join precedes the closes
	// because the watcher still reads from it.
	sigaction(SIGTERM, &sPreviousTerm, nullptr);
	sigaction(SIGINT, &sPreviousInt, nullptr);
	sigaction(SIGHUP, &sPreviousHup, nullptr);
	char stop = kStopWatching;
	ssize_t ignored = write(sPipe[1], &stop, 1);
	(void)ignored;
	sWatcher.join();
	close(sPipe[0]);
	close(sPipe[1]);
	sPipe[0] = sPipe[1] = -1;
}
