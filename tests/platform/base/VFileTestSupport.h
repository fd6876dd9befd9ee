/*
 * Makes a uniquely named folder before each test and gives short helpers to reach files and
 * folders in it by relative name. SetUp fills fRoot for the helpers that use the standard library
 * and fFolder for those that build VFile and VFolder objects. Environment changes made through
 * SetEnv and UnsetEnv are recorded first, so that TearDown can undo them before it removes the
 * folder.
 */
#pragma once

// A fresh temporary folder for a test, removed with everything in it afterwards.

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VStringPrinter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>
#include <ostream>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "qz-files-XXXXXX").string();
		// mkdtemp creates the folder and replaces the X's in pattern itself, so the real name can
		// be read from it afterwards. A fatal failure here keeps the test body from running.
		ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
		// The trailing slash makes this a folder path.
		fFolder = ulmo::VRefPtr<ulmo::VFolder>::Make(ulmo::VString(std::string_view(fRoot + "/")));
	}
	void TearDown() override
	{
		for (auto it = fSavedEnv.rbegin(); it != fSavedEnv.rend(); ++it) {
			if (it->second)
				::setenv(it->first.c_str(), it->second->c_str(), 1);
			else
				::unsetenv(it->first.c_str());
		}
		// Errors go into ec instead of being thrown, so trouble in the clean-up does not fail the
		// test.
		std::error_code ec;
		// Locked folders of a test must not stop the clean-up.
		for (auto it = std::filesystem::recursive_directory_iterator(fRoot, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
			if (it->is_directory(ec))
				std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
		std::filesystem::remove_all(fRoot, ec);
	}

	// Environment changes last for the test only.
	void SetEnv(const char* inName, const std::string& inValue)
	{
		// Has to come before the change, or the new value would be remembered as the original.
		Remember(inName);
		::setenv(inName, inValue.c_str(), 1);
	}
	void UnsetEnv(const char* inName)
	{
		Remember(inName);
		::unsetenv(inName);
	}

	std::string Native(const char* inRelative) const { return fRoot + "/" + inRelative; }
	ulmo::VRefPtr<ulmo::VFile> File(const char* inRelative) const { return ulmo::VRefPtr<ulmo::VFile>::Make(*fFolder, ulmo::VString(inRelative)); }
	ulmo::VRefPtr<ulmo::VFolder> Folder(const char* inRelative) const { return ulmo::VRefPtr<ulmo::VFolder>::Make(*fFolder, ulmo::VString(inRelative)); }
	void Write(const char* inRelative, const std::string& inBytes) const
	{
		// The temporary stream closes at the end of the statement, so the bytes can be read by the
		// next one. Earlier content is replaced.
		std::ofstream(Native(inRelative), std::ios::binary) << inBytes;
	}
	// A missing file also reads as an empty string, so tests that care must check existence
	// separately.
	std::string Read(const char* inRelative) const
	{
		std::ifstream in(Native(inRelative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	// Keeps the first value seen for a name. Setting a variable twice in one test therefore still
	// restores what it was before the test.
	void Remember(const char* inName)
	{
		for (const auto& saved : fSavedEnv)
			if (saved.first == inName)
				return;
		const char* value = std::getenv(inName);
		// The value is copied because a later setenv may invalidate the pointer from getenv.
		// nullopt records that the variable was not set, which differs from set but empty:
		// TearDown unsets it again.
		fSavedEnv.emplace_back(inName, value ? std::optional<std::string>(value) : std::nullopt);
	}

	std::vector<std::pair<std::string, std::optional<std::string>>> fSavedEnv;
	std::string fRoot;
	ulmo::VRefPtr<ulmo::VFolder> fFolder;
	// Errors the tests provoke stay here.
	ulmo::StErrorContextInstaller fErrors = ulmo::StErrorContextInstaller(false);
};
