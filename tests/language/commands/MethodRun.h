#pragma once

// Running small methods through qzlang run, as the command tests do: a method text with an
// error method that keeps the last error in <>err, and tables of cases whose output must
// hold whole lines.

#include "support/MethodCases.h"

#include <string>
#include <vector>

namespace qztest {

// The qzlang command line with these arguments; standard error is kept with the output.
std::string RunQzlang(const std::string& inArguments);

// Runs the method text with the error method "Catch" (<>err:=Error) installed first and the
// text parameters given; inOptions go before "run" (--mac).
std::string RunMethod(const std::string& inText, const std::vector<std::string>& inArguments = {}, const std::string& inOptions = "");

class TempFolder;

// Writes each method text into the folder as mN.qz, the error method "Catch" installed first;
// answers their paths, quoted, each after a space: the files of a qzlang run --each.
std::string WriteMethodFiles(const TempFolder& inFolder, const std::vector<std::string>& inTexts);

// Runs every row in one qzlang run --each.
void RunMethodCases(const std::vector<MethodCase>& inCases, const std::string& inOptions = "");

} // namespace qztest
