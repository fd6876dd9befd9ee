#pragma once

// Helpers shared by the test suites: a temporary folder and the sqlite3 command-line tool.

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qztest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
	// inParent: where the folder goes (the system's temporary folder when empty).
	explicit TempFolder(const std::string& inPrefix = "qz-test", const std::filesystem::path& inParent = {})
	{
		std::random_device device;
		std::filesystem::path parent = inParent.empty() ? std::filesystem::temp_directory_path() : inParent;
		fPath = parent / (inPrefix + "-" + std::to_string(getpid()) + "-" + std::to_string(device()));
		std::filesystem::create_directories(fPath);
	}
	~TempFolder()
	{
		std::error_code ec;
		std::filesystem::remove_all(fPath, ec);
	}
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	std::string Path(const std::string& inName) const { return (fPath / inName).string(); }
	const std::filesystem::path& GetPath() const { return fPath; }

	// Every file of the folder (not its subfolders) by name, with its bytes: two snapshots
	// compare equal when nothing was made, removed or written.
	std::map<std::string, std::string> Snapshot() const
	{
		std::map<std::string, std::string> files;
		for (auto& entry : std::filesystem::directory_iterator(fPath)) {
			if (!entry.is_regular_file())
				continue;
			std::ifstream in(entry.path(), std::ios::binary);
			files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
		return files;
	}

private:
	std::filesystem::path fPath;
};

// Runs `sqlite3 -batch FILE SQL` and answers its output, errors included. Arguments go to
// the tool as they are: no shell in between. The engine's collations are loaded first, so
// that text indexes can be checked and written.
inline std::string RunSQLite3(const std::string& inFile, const std::string& inSQL)
{
	int out[2];
	if (pipe(out) != 0)
		return "pipe failed";
	pid_t pid = fork();
	if (pid == 0) {
		dup2(out[1], 1);
		dup2(out[1], 2);
		close(out[0]);
		close(out[1]);
#ifdef QZ_COLLATION_EXTENSION
		execlp("sqlite3", "sqlite3", "-batch", "-cmd", ".load " QZ_COLLATION_EXTENSION, inFile.c_str(), inSQL.c_str(), (char*)nullptr);
#else
		execlp("sqlite3", "sqlite3", "-batch", inFile.c_str(), inSQL.c_str(), (char*)nullptr);
#endif
		_exit(127);
	}
	close(out[1]);
	std::string result;
	std::array<char, 4096> buffer;
	ssize_t n;
	while ((n = read(out[0], buffer.data(), buffer.size())) > 0)
		result.append(buffer.data(), size_t(n));
	close(out[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	return result;
}

} // namespace qztest
