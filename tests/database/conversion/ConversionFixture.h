#pragma once

// The fixture of the conversion tests: a folder of the test's own, old structures written into
// it by the fixture writer, and the standard dialogs recording each alert's text (every
// question refused).

#include "runtime/dialogs/StandardDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class RecordingDialogs : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString&) override { fAlerts.push_back(inText.ToUTF8()); }
	bool ShowConfirmDialogWithTitles(const ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override { return false; }
	bool RequestTextDialog(const ulmo::VString&, ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override { return false; }
	std::vector<std::string> fAlerts;
};

class ConversionFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		fFolder = std::filesystem::temp_directory_path() / ("qz_convert_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(fFolder);
		std::filesystem::create_directories(fFolder);
		fPrevious = StandardDialogsSlot().Install(&fDialogs);
	}
	void TearDown() override
	{
		StandardDialogsSlot().Install(fPrevious);
		std::filesystem::remove_all(fFolder);
	}

	// An old structure of the writer's variant; with inCompanion its resources in the ".rsr".
	std::string Write(const std::string& inVariant, const std::string& inName = "Old.QzB", bool inCompanion = false)
	{
		std::string path = (fFolder / inName).string();
		std::string command = "python3 " QZ_FIXTURES_DIR "/conversion/write_old_structure.py '" + path + "' " + inVariant + (inCompanion ? " --rsr" : "");
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return path;
	}

	std::filesystem::path fFolder;
	RecordingDialogs fDialogs;
	IStandardDialogs* fPrevious = nullptr;
};
