#pragma once

// A one-byte Mac character set of a script of its own in which the ASCII byte 'A' reads as 'Z':
// for the readers that take ASCII bytes as themselves only where the application's set does.
// Its table lives in a temporary folder for the object's lifetime.

#include "runtime/text/VUniToMacConverter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class ShiftedMacCharset {
public:
	static constexpr int32_t kScript = 77;
	ShiftedMacCharset()
	: fPath(std::filesystem::temp_directory_path() / ("qz-layout-ucvt-" + std::to_string(::getpid())))
	{
		std::filesystem::create_directories(fPath);
		std::vector<uBYTE> file = BuildRomanTableFile();
		PutBE32(file, 8, uint32_t(kScript));
		// The Unicode of 'A' in the table to Unicode (after the 44-byte header and its own 12).
		const size_t toUnicode = 44 + 12 + 2 * 'A';
		file[toUnicode] = 0;
		file[toUnicode + 1] = 'Z';
		std::ofstream(fPath / "shifted.ucvt", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
		SetConverterTableFolder(fPath);
		fConverter = NewUniToMacConverter(kScript);
	}
	~ShiftedMacCharset()
	{
		if (fConverter)
			fConverter->Release();
		SetConverterTableFolder({});
		std::error_code ec;
		std::filesystem::remove_all(fPath, ec);
	}
	ShiftedMacCharset(const ShiftedMacCharset&) = delete;
	ShiftedMacCharset& operator=(const ShiftedMacCharset&) = delete;
	// Null when the table could not be read.
	VUniToMacConverter* Get() const { return fConverter; }

private:
	static void PutBE32(std::vector<uBYTE>& ioBytes, size_t inAt, uint32_t inValue)
	{
		for (int i = 0; i < 4; ++i)
			ioBytes[inAt + size_t(i)] = uBYTE(inValue >> (24 - 8 * i));
	}
	std::filesystem::path fPath;
	VUniToMacConverter* fConverter = nullptr;
};
