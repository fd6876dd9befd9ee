// qzform batch DIR: many commands for the price of one program start. Each line of standard
// input is a JSON array of the arguments of one command; a child forked from this process,
// which has run nothing yet, runs it as `qzform ARGS...` would run, its standard input empty,
// its standard output and error written to DIR/stdout and DIR/stderr, and ends as that program
// would (exit handlers and the sanitizers' leak check included). Then one line on standard
// output: the command's exit status, or minus the signal that ended it. The end of input ends
// the batch.

#include "QzForm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qzform {

namespace {

// The file's descriptor placed at inTarget, or false.
bool OpenAt(const std::string& inPath, int inFlags, int inTarget)
{
	const int fd = open(inPath.c_str(), inFlags | O_CLOEXEC, 0644);
	if (fd < 0)
		return false;
	if (fd == inTarget) {
		// Kept open across the command: the descriptor is its own standard stream.
		return fcntl(fd, F_SETFD, 0) == 0;
	}
	const bool placed = dup2(fd, inTarget) == inTarget;
	close(fd);
	return placed;
}

// A child's end as a status: its exit status, or minus the signal that ended it.
int StatusOf(int inWaited)
{
	if (WIFEXITED(inWaited))
		return WEXITSTATUS(inWaited);
	if (WIFSIGNALED(inWaited))
		return -WTERMSIG(inWaited);
	return -1;
}

} // namespace

int Batch(const std::string& inFolder, const std::function<int(const std::vector<std::string>&)>& inCommand)
{
	const std::string out = inFolder + "/stdout", err = inFolder + "/stderr";
	std::string line;
	for (int c = std::getchar(); c != EOF; c = std::getchar()) {
		if (c != '\n') {
			line.push_back(char(c));
			continue;
		}
		std::vector<std::string> args;
		try {
			args = nlohmann::json::parse(line).get<std::vector<std::string>>();
		} catch (const std::exception&) {
			std::fprintf(stderr, "qzform: a batch line is a JSON array of arguments, not %s\n", line.c_str());
			return 2;
		}
		line.clear();
		// Nothing of this process's buffers goes to the child.
		std::fflush(stdout);
		std::fflush(stderr);
		const pid_t child = fork();
		if (child < 0) {
			std::perror("qzform: fork");
			return 1;
		}
		if (child == 0) {
			if (!OpenAt("/dev/null", O_RDONLY, 0) || !OpenAt(out, O_WRONLY | O_CREAT | O_TRUNC, 1) || !OpenAt(err, O_WRONLY | O_CREAT | O_TRUNC, 2))
				_exit(127);
			std::exit(inCommand(args));
		}
		int waited = 0;
		while (waitpid(child, &waited, 0) < 0) {
			if (errno != EINTR) {
				std::perror("qzform: waitpid");
				return 1;
			}
		}
		std::printf("%d\n", StatusOf(waited));
		std::fflush(stdout);
	}
	return 0;
}

} // namespace qzform
