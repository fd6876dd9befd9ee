#pragma once

// The folder a fuzz target keeps its files in: made under /tmp on first use and removed, with
// what it holds, when the run ends.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace scratch_detail {

inline char sFolder[128];

inline void RemoveFolder()
{
	std::error_code ignored;
	std::filesystem::remove_all(sFolder, ignored);
}

} // namespace scratch_detail

// inPrefix names the target ("qz-fuzz-archive"); one folder a program.
inline const std::filesystem::path& ScratchFolder(const char* inPrefix)
{
	static const std::filesystem::path sPath = [inPrefix] {
		std::string pattern = std::string("/tmp/") + inPrefix + "-XXXXXX";
		if (pattern.size() >= sizeof(scratch_detail::sFolder) || !::mkdtemp(pattern.data()))
			std::abort();
		std::strcpy(scratch_detail::sFolder, pattern.c_str());
		std::atexit(scratch_detail::RemoveFolder);
		return std::filesystem::path(pattern);
	}();
	return sPath;
}
