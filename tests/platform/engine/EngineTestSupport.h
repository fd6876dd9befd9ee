#pragma once

// Temporary folders and the sqlite3 command-line tool for the engine's tests.

#include <filesystem>
#include <string>

namespace enginetest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
	TempFolder();
	~TempFolder();
	std::string Path(const std::string& inName) const { return (fPath / inName).string(); }

private:
	std::filesystem::path fPath;
};

// Runs `sqlite3 -batch FILE SQL` and answers its standard output (errors included).
std::string RunSQLite3(const std::string& inFile, const std::string& inSQL);

}	// namespace enginetest
