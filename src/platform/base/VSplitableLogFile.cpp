#include "platform/base/VSplitableLogFile.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace ulmo {

namespace fs = std::filesystem;

VSplitableLogFile::VSplitableLogFile(const VString& inFolder, const VString& inBaseName, sLONG inNumber)
	: fFolder(inFolder.ToUTF8())
	, fBaseName(inBaseName.ToUTF8())
	, fNumber(inNumber < 1 ? 1 : inNumber)
{
}

VSplitableLogFile::~VSplitableLogFile() { Close(); }

std::string VSplitableLogFile::PathOf(sLONG inNumber) const
{
	return (fs::path(fFolder) / (fBaseName + "_" + std::to_string(inNumber) + ".txt")).string();
}

void VSplitableLogFile::GetFileName(sLONG inNumber, VString& outName) const
{
	outName = VString(fBaseName + "_" + std::to_string(inNumber) + ".txt");
}

void VSplitableLogFile::GetCurrentPath(VString& outPath) const { outPath = VString(PathOf(fNumber)); }

VError VSplitableLogFile::Open(bool inStartNew, bool inOverwrite)
{
	Close();
	std::error_code ec;
	fs::create_directories(fFolder, ec);
	if (inStartNew && !inOverwrite) {
		// An old log is never written over: take the first number without content.
		for (;;) {
			std::error_code sizeError;
			auto size = fs::file_size(PathOf(fNumber), sizeError);
			if (sizeError || size == 0)
				break;
			++fNumber;
		}
	}
	VError err = OpenNumber(inStartNew && inOverwrite);
	if (err == VE_OK)
		DeleteOldFiles();
	return err;
}

VError VSplitableLogFile::OpenNumber(bool inTruncate)
{
	fFile = fopen(PathOf(fNumber).c_str(), inTruncate ? "wb" : "ab");
	return fFile ? VE_OK : VE_LOG_CANNOT_OPEN;
}

void VSplitableLogFile::Close()
{
	if (fFile) {
		fclose(fFile);
		fFile = nullptr;
	}
}

void VSplitableLogFile::Flush()
{
	if (fFile)
		fflush(fFile);
}

bool VSplitableLogFile::CheckLogSize()
{
	if (!fFile)
		return false;
	long size = ftell(fFile);
	if (size < 0 || size < fSizeLimit)
		return false;
	Close();
	++fNumber;
	// A file left from an earlier run under the next number is not appended to.
	if (OpenNumber(true) != VE_OK)
		return false;
	DeleteOldFiles();
	return true;
}

VError VSplitableLogFile::Write(std::string_view inUTF8)
{
	if (!fFile)
		return VE_LOG_NOT_OPENED;
	if (!inUTF8.empty() && fwrite(inUTF8.data(), 1, inUTF8.size(), fFile) != inUTF8.size())
		return VE_LOG_CANNOT_WRITE;
	return VE_OK;
}

VError VSplitableLogFile::Write(const VString& inText) { return Write(inText.ToUTF8()); }

void VSplitableLogFile::SetMaxFilesToKeep(sLONG inCount)
{
	fMaxFilesToKeep = inCount > 0 ? inCount : 0;
	if (fFile)
		DeleteOldFiles();
}

void VSplitableLogFile::DeleteOldFiles()
{
	if (fMaxFilesToKeep <= 0)
		return;
	// Files of this log numbered below the kept range go; other files are left alone.
	std::error_code ec;
	const std::string prefix = fBaseName + "_";
	for (fs::directory_iterator it(fFolder, ec), end; !ec && it != end; it.increment(ec)) {
		std::string name = it->path().filename().string();
		if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - 4, 4, ".txt") != 0)
			continue;
		std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
		if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
			continue;
		sLONG number = std::stoi(digits);
		if (number <= fNumber - fMaxFilesToKeep) {
			std::error_code removeError;
			fs::remove(it->path(), removeError);
		}
	}
}

} // namespace ulmo
