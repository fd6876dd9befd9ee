#pragma once

// Starts a program with its own arguments, as posix_spawn does: no shell reads the command
// line, so an argument holding blanks, quotes or ';' stays one argument as given.

#include "platform/base/VString.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VProcessLauncher;
}

class XWinShellLaunchHelper {
public:
	// 0 runs the program itself; no other mode is known.
	void SetLaunchMode(ulmo::sLONG inMode) { fLaunchMode = inMode; }
	void SetProgram(const ulmo::VString& inPath) { fProgram = inPath.ToUTF8(); }
	void SetWorkingDirectory(const ulmo::VString& inPath) { fDirectory = inPath; }
	// Start waits for the program's end when set (the default).
	void SetWaitForTerminationEnabled(bool inWait) { fWait = inWait; }
	// Kept for the callers: the program gets no terminal nor window of ours either way.
	void SetShowWindowEnabled(bool inShow) { fShowWindow = inShow; }
	void AddArgument(const ulmo::VString& inArgument) { fArguments.push_back(inArgument.ToUTF8()); }
	// An option and its value, two arguments.
	void AddArgument(const ulmo::VString& inOption, const ulmo::VString& inValue);

	const std::string& GetProgram() const { return fProgram; }
	const std::vector<std::string>& GetArguments() const { return fArguments; }
	const ulmo::VString& GetWorkingDirectory() const { return fDirectory; }
	bool IsWaitForTerminationEnabled() const { return fWait; }
	bool IsShowWindowEnabled() const { return fShowWindow; }

	// A launcher of the program with the arguments and settings (null without a program or in
	// an unknown mode); it waits for the end at its Shutdown only when waiting is enabled.
	std::unique_ptr<ulmo::VProcessLauncher> MakeProcessLauncher() const;
	// Starts the program (and waits for it when enabled): false when it could not start or,
	// waited for, ended with a status other than 0.
	bool Start();

private:
	ulmo::sLONG fLaunchMode = 0;
	std::string fProgram;
	ulmo::VString fDirectory;
	std::vector<std::string> fArguments;
	bool fWait = true;
	bool fShowWindow = true;
};
