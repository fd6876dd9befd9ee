#pragma once

// qzapp build SRC OUT: an application's files from its source folder (build.cpp).
// qzapp extract APP.QzB DIR: the source folder back from a built structure (extract.cpp).
// Both answer the tool's exit status: 0 done, 1 refused (the reason on standard error), 2 a
// wrong command line.

#include "platform/base/VString.h"

#include <functional>
#include <string>
#include <vector>

int CommandBuild(const std::vector<std::string>& inArgs);
int CommandExtract(const std::vector<std::string>& inArgs);

namespace qzapp {

// Why a build or an extraction stops.
struct Refusal {
	std::string fMessage;
};

ulmo::VString Text(const std::string& inUTF8);
// Runs a command's body: a refusal or a file-system error is written on standard error and
// answers 1; otherwise 0.
int RunBody(const std::function<void()>& inBody);

}	// namespace qzapp
