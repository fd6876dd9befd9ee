/*
 * Each test starts from a structure file written and closed through a manager of its own, then
 * opened again through fManager with a VQzDatabase laid over the same store. Open and Close work
 * as a pair on fStore and fDatabase, and a change to read-only goes through both. The database is
 * dropped before the store it was given is closed.
 */
#pragma once

// A new structure file in a temporary folder, its resource store open, and a database object
// over it, for the tests of the database object.

#include "support/TempFolder.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dbotest {

class StructureFixture : public ::testing::Test {
protected:
	StructureFixture()
		: fFolder("qz-dbo")
	{}

	void SetUp() override
	{
		{
			CPseudoResManager manager;
			CPseudoResDBQz* store = manager.CreateDBContainer(File().Get(), 0, 0, false);
			ASSERT_NE(store, nullptr);
			store->CloseAndDelete(true);
		}
		Open(false);
	}

	void TearDown() override { Close(); }

	ulmo::VRefPtr<ulmo::VFile> File() const { return ulmo::VRefPtr<ulmo::VFile>(new ulmo::VFile(ulmo::VString(Path().c_str())), false); }
	std::string Path() const { return fFolder.Path("App.QzB"); }

	void Open(bool inReadOnly)
	{
		fStore = fManager.OpenDBQz(File().Get(), nullptr, inReadOnly);
		// A failed assertion returns from Open alone, before a database is made, so fDatabase
		// stays empty.
		ASSERT_NE(fStore, nullptr);
		fDatabase = std::make_unique<VQzDatabase>(fStore->GetResourceDatabase());
		fDatabase->SetResourceContainer(fStore);
	}

	void Close()
	{
		fDatabase.reset();
		if (fStore)
			fStore->CloseAndDelete(true);
		fStore = nullptr;
	}

	void ReopenReadOnly()
	{
		Close();
		Open(true);
	}

	qztest::TempFolder fFolder;
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	std::unique_ptr<VQzDatabase> fDatabase;
};

} // namespace dbotest
