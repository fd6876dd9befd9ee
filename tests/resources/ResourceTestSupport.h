#pragma once

// Stores of pseudo-resources in temporary folders for the resource tests.

#include "support/TempFolder.h"

#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <gtest/gtest.h>

#include <string>

namespace restest {

using qztest::RunSQLite3;

constexpr ResType Type(const char (&inCode)[5])
{
	return ulmo::MakeOsType(inCode);
}

inline ulmo::VRefPtr<ulmo::VFile> FileAt(const std::string& inPath)
{
	return ulmo::VRefPtr<ulmo::VFile>(new ulmo::VFile(ulmo::VString(inPath.c_str())), false);
}

inline std::string Bytes(MemHandle inHandle)
{
	return inHandle ? std::string(*inHandle, size_t(GetMemHandleSize(inHandle))) : std::string("<null>");
}

// A folder with a manager and stores made and opened in it; whatever is still open is
// closed without a flush when it goes.
class Stores {
public:
	Stores()
		: fFolder("qz-resources")
	{}
	virtual ~Stores()
	{
		while (CPseudoResContainer* top = fManager.GetTopContainer())
			delete top;
	}

	std::string Path(const std::string& inName = "App.QzB") const { return fFolder.Path(inName); }

	// A new store, closed cleanly, ready to be opened.
	void MakeStore(const std::string& inName = "App.QzB")
	{
		CPseudoResManager manager;
		CPseudoResDBQz* store = manager.CreateDBContainer(FileAt(Path(inName)).Get(), 0, 0, false);
		ASSERT_NE(store, nullptr);
		store->CloseAndDelete(true);
	}

	CPseudoResDBQz* Open(const std::string& inName = "App.QzB", bool inReadOnly = false)
	{
		return fManager.OpenDBQz(FileAt(Path(inName)).Get(), nullptr, inReadOnly);
	}

	CPseudoResDBQz* MakeAndOpen(const std::string& inName = "App.QzB")
	{
		MakeStore(inName);
		return Open(inName);
	}

	static int16_t Add(CPseudoResContainer* inStore, ResType inType, ulmo::sLONG inID, const std::string& inBytes, const char* inName = "")
	{
		VResourceInfo info(ulmo::VString(inName), ulmo::VTime::Now());
		return inStore->AddResourceData(inBytes.data(), ulmo::sLONG(inBytes.size()), inType, inID, &info, nullptr, true);
	}

	qztest::TempFolder fFolder;
	CPseudoResManager fManager;
};

class StoreFixture : public ::testing::Test, public Stores {};

} // namespace restest
