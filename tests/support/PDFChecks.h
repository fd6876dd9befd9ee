#pragma once

// What poppler's tools read in a PDF file: its page count and size, and its text.

#include "support/ShellRun.h"

#include <string>

namespace qztest {

struct PDFInfo {
	int fPages = -1; // -1: not a PDF pdfinfo reads
	std::string fPageSize; // as pdfinfo gives it: "595.28 x 841.89 pts (A4)"
};

inline PDFInfo ReadPDFInfo(const std::string& inPath)
{
	PDFInfo info;
	CommandResult result = RunCommand("pdfinfo " + Quote(inPath) + " 2>/dev/null");
	if (result.fStatus != 0)
		return info;
	std::istringstream lines(result.fOutput);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("Pages:", 0) == 0)
			info.fPages = std::stoi(line.substr(6));
		else if (line.rfind("Page size:", 0) == 0)
			info.fPageSize = line.substr(line.find_first_not_of(' ', 10));
	}
	return info;
}

inline std::string ReadPDFText(const std::string& inPath)
{
	return RunCommand("pdftotext " + Quote(inPath) + " - 2>/dev/null").fOutput;
}

} // namespace qztest
