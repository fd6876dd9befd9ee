#include "each.h"

#if defined(QZ_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int RunEachInChild(const std::vector<std::string>& inItems, const std::function<int(const std::string&)>& inRun)
{
	int status = 0;
	for (const std::string& item : inItems) {
		// Nothing buffered may reach the child, which would write it again.
		std::cout.flush();
		std::fflush(nullptr);
		pid_t child = fork();
		if (child < 0) {
			std::perror("qzlang: fork");
			return 1;
		}
		if (child == 0) {
			int code = inRun(item);
			std::cout.flush();
			std::fflush(nullptr);
			// The leak check a normal exit would make, but not the static destructors: they
			// free the language's catalogue, a copy of every page of it in each child.
#if defined(QZ_SANITIZE)
			__lsan_do_leak_check();
#endif
			_exit(code);
		}
		int wstatus = 0;
		while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR)
			;
		if (WIFEXITED(wstatus))
			std::printf("=== exit %d\n", WEXITSTATUS(wstatus));
		else
			std::printf("=== signal %d\n", WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
		if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
			status = 1;
	}
	std::fflush(stdout);
	return status;
}
