#pragma once

// A log written as numbered text files, base + "_" + number + ".txt" in one folder: when the
// current file reaches its size limit, writing continues in the next number, and only the
// newest files are kept when a count is set.

#include "platform/base/VString.h"

#include <cstdio>
#include <string>

namespace ulmo {

class VSplitableLogFile {
public:
	static constexpr sLONG8 kDefaultSizeLimit = 10 * 1024 * 1024;

	// inFolder is a POSIX path; the folder is made when the file is opened.
	VSplitableLogFile(const VString& inFolder, const VString& inBaseName, sLONG inNumber = 1);
	~VSplitableLogFile();
	VSplitableLogFile(const VSplitableLogFile&) = delete;
	VSplitableLogFile& operator=(const VSplitableLogFile&) = delete;

	// Opens the file of the current number for appending. With inStartNew, writing starts in
	// a file of its own: numbers whose file already holds something are passed over, unless
	// inOverwrite, which empties the file of the current number instead.
	[[nodiscard]] VError Open(bool inStartNew, bool inOverwrite = false);
	void Close();
	bool IsOpened() const { return fFile != nullptr; }
	void Flush();

	// Call before writing: when the current file has reached the size limit, it is closed and
	// writing goes on in the next number (older files beyond the count kept are deleted).
	// True when that happened, so that the caller can write its header again.
	bool CheckLogSize();
	// Appends UTF-8 text as it is; the caller writes its own line ends.
	[[nodiscard]] VError Write(const VString& inText);
	[[nodiscard]] VError Write(std::string_view inUTF8);
	[[nodiscard]] VError Write(const char* inUTF8) { return Write(std::string_view(inUTF8 ? inUTF8 : "")); }
	// The stdio stream of the current file, null while closed.
	FILE* GetFile() const { return fFile; }

	void SetSizeLimit(sLONG8 inBytes) { fSizeLimit = inBytes > 0 ? inBytes : kDefaultSizeLimit; }
	sLONG8 GetSizeLimit() const { return fSizeLimit; }
	// 0 keeps every file.
	void SetMaxFilesToKeep(sLONG inCount);
	sLONG GetMaxFilesToKeep() const { return fMaxFilesToKeep; }

	sLONG GetNumber() const { return fNumber; }
	void GetFileName(sLONG inNumber, VString& outName) const;
	// Full path of the file of the current number.
	void GetCurrentPath(VString& outPath) const;

private:
	std::string PathOf(sLONG inNumber) const;
	[[nodiscard]] VError OpenNumber(bool inTruncate);
	void DeleteOldFiles();

	std::string fFolder;
	std::string fBaseName;
	sLONG fNumber;
	sLONG8 fSizeLimit = kDefaultSizeLimit;
	sLONG fMaxFilesToKeep = 0;
	FILE* fFile = nullptr;
};

} // namespace ulmo
