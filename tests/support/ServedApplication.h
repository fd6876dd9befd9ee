#pragma once

// An application source folder built with qzapp into a temporary folder, its web folder
// copied beside the structure, and served with qzapp serve on a loopback port the system
// chooses until the object ends; asked with curl, every request bounded in time.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qztest {

class ServedApplication {
public:
	// inSource: the fixture folder (structure.xml, methods, settings, WebFolder); inName the
	// structure's base name. inPrepare runs on the built package before serving.
	template <typename Prepare>
	ServedApplication(const std::filesystem::path& inSource, const std::string& inName, Prepare&& inPrepare)
	{
		namespace fs = std::filesystem;
		CommandResult built = RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(inSource.string()) + " " + Quote(fFolder.Path("out")) + " 2>&1");
		if (built.fStatus != 0) {
			ADD_FAILURE() << built.fOutput;
			return;
		}
		// The build copies the web folder into the package.
		fPackage = fs::path(fFolder.Path("out")) / (inName + ".qzbase");
		inPrepare(fPackage);
		Start((fPackage / (inName + ".QzB")).string());
	}
	~ServedApplication() { Stop(); }
	ServedApplication(const ServedApplication&) = delete;
	ServedApplication& operator=(const ServedApplication&) = delete;

	bool IsServing() const { return fPort > 0; }
	const std::filesystem::path& GetPackage() const { return fPackage; }
	std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fPort) + inPath; }
	// curl's output for the arguments, at most 10 seconds.
	std::string Curl(const std::string& inArguments) const { return RunCommand("curl -s --max-time 10 " + inArguments).fOutput; }

	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		int status = 0;
		for (int i = 0; i < 300; ++i) {
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fPid = -1;
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		kill(fPid, SIGKILL);
		waitpid(fPid, &status, 0);
		fPid = -1;
	}

private:
	void Start(const std::string& inStructure)
	{
		int out[2];
		if (pipe(out) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
		posix_spawn_file_actions_addclose(&actions, out[0]);
		const char* argv[] = { QZ_QZAPP_PATH, "serve", inStructure.c_str(), "--listen", "127.0.0.1:0", nullptr };
		if (posix_spawn(&fPid, QZ_QZAPP_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(out[1]);
		// "listening on 127.0.0.1:PORT", within 20 seconds.
		std::string line;
		pollfd wait{ out[0], POLLIN, 0 };
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (fPid > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			if (poll(&wait, 1, 200) > 0) {
				char buffer[256];
				ssize_t n = read(out[0], buffer, sizeof(buffer));
				if (n <= 0)
					break;
				line.append(buffer, size_t(n));
			}
		}
		close(out[0]);
		size_t colon = line.rfind(':');
		if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
			fPort = std::atoi(line.c_str() + colon + 1);
		else
			ADD_FAILURE() << "qzapp serve said: " << line;
	}

	TempFolder fFolder{ "qz-served" };
	std::filesystem::path fPackage;
	pid_t fPid = -1;
	int fPort = 0;
};

} // namespace qztest
