// The print dialog run for real through its shipped form on a headless desk: it shows the
// record's copies and range, offers the preview as a ticked or clear box while a viewer can
// show previews and as a text otherwise, and an accept writes the choices into the current
// print record and the process's preview flags.

#include "support/AnsweredDialogs.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

// What the dialog showed and what the process's flags were after it.
struct Seen {
	bool fBox = false, fBoxTicked = false, fText = false;
	std::string fTextValue;
	bool fPreviewInEffect = false, fPreviewRequested = false;
};

class PrintSettingsDialogs : public AnsweredDialogFixture {
protected:
	void SetUp() override
	{
		AnsweredDialogFixture::SetUp();
		fOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
		std::filesystem::create_directories(fFolder.Path("viewer"));
		std::filesystem::create_directories(fFolder.Path("none"));
		qztest::WriteFile(fFolder.Path("viewer") + "/xdg-open", "#!/bin/sh\nexit 0\n");
		std::filesystem::permissions(fFolder.Path("viewer") + "/xdg-open", std::filesystem::perms::owner_all);
		InitDefaultPrintRecord();
	}
	void TearDown() override
	{
		::setenv("PATH", fOldPath.c_str(), 1);
		InitDefaultPrintRecord();
		AnsweredDialogFixture::TearDown();
	}
	void UseViewer(bool inThere) { ::setenv("PATH", fFolder.Path(inThere ? "viewer" : "none").c_str(), 1); }

	// The print dialog of a process whose preview is requested, answered by the key after the
	// edits.
	bool Run(bool inOffer, const char* inKey, const std::function<void(VQzDialog*)>& inEdits, Seen& outSeen)
	{
		return RunAnswered(
			[&] {
				VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
				manager.SetPreviewRequested(true);
				const bool accepted = manager.DoPrintJobDialog(inOffer);
				outSeen.fPreviewInEffect = manager.IsPreviewInEffect();
				outSeen.fPreviewRequested = manager.IsPreviewRequested();
				manager.SetPreviewRequested(false);
				return accepted;
			},
			[&](VQzDialog* inDialog) {
				outSeen.fBox = inDialog->IsObjectVisible("cbPreview", false);
				outSeen.fBoxTicked = inDialog->GetLongVariable("cbPreview") == 1;
				outSeen.fText = inDialog->IsObjectVisible("tPreviewOff", false);
				outSeen.fTextValue = inDialog->GetTextVariable("tPreviewOff").ToUTF8();
				if (inEdits)
					inEdits(inDialog);
			},
			inKey);
	}

	qztest::TempFolder fFolder { "qz-print-dialogs" };
	std::string fOldPath;
};

} // namespace

TEST_F(PrintSettingsDialogs, TheBoxShowsTheRequestedPreviewAndAnAcceptWritesTheChoices)
{
	UseViewer(true);
	Seen seen;
	EXPECT_TRUE(Run(true, "Return",
		[](VQzDialog* inDialog) {
			EXPECT_EQ(inDialog->GetRealVariable("vCopies"), 1);
			EXPECT_EQ(inDialog->GetLongVariable("rAllPages"), 1);
			inDialog->SetRealVariable("vCopies", 3);
			inDialog->SetLongVariable("rAllPages", 0);
			inDialog->SetLongVariable("rRange", 1);
			inDialog->SetRealVariable("vFrom", 2);
			inDialog->SetRealVariable("vTo", 4);
			inDialog->SetLongVariable("cbPreview", 0);
		},
		seen));
	EXPECT_TRUE(seen.fBox);
	EXPECT_TRUE(seen.fBoxTicked) << "the process asked for the preview";
	EXPECT_FALSE(seen.fText);
	EXPECT_FALSE(seen.fPreviewInEffect) << "the box was cleared";
	EXPECT_FALSE(seen.fPreviewRequested);
	VRefPtr<VPrintSettings> settings = CreatePrintSettingsFromPrintRecord();
	ASSERT_TRUE(settings);
	EXPECT_EQ(settings->GetCopies(), 3);
	EXPECT_EQ(settings->GetFirstPage(), 2);
	EXPECT_EQ(settings->GetLastPage(), 4);

	// Shown again: the range the record holds; a cancel changes nothing.
	Seen again;
	EXPECT_FALSE(Run(true, "Escape",
		[](VQzDialog* inDialog) {
			EXPECT_EQ(inDialog->GetLongVariable("rRange"), 1);
			EXPECT_EQ(inDialog->GetRealVariable("vFrom"), 2);
			inDialog->SetRealVariable("vCopies", 7);
		},
		again));
	EXPECT_TRUE(again.fPreviewInEffect == false && again.fPreviewRequested) << "a cancel leaves the request as it was";
	EXPECT_EQ(CreatePrintSettingsFromPrintRecord()->GetCopies(), 3);
}

TEST_F(PrintSettingsDialogs, WithoutAViewerATextStandsForTheBoxAndThePreviewStaysAsAsked)
{
	struct Case {
		bool fViewer, fOffer;
		bool fBox, fText, fPreviewAfter;
	};
	const Case cases[] = {
		{ false, true, false, true, true },
		{ true, true, true, false, true },
		{ true, false, false, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "viewer " << c.fViewer << " offered " << c.fOffer);
		UseViewer(c.fViewer);
		Seen seen;
		EXPECT_TRUE(Run(c.fOffer, "Return", {}, seen));
		EXPECT_EQ(seen.fBox, c.fBox);
		EXPECT_EQ(seen.fText, c.fText);
		EXPECT_EQ(seen.fTextValue, c.fText ? "Print preview disabled: no viewer can show previews" : "");
		EXPECT_EQ(seen.fPreviewInEffect, c.fPreviewAfter);
		EXPECT_EQ(seen.fPreviewRequested, c.fPreviewAfter);
	}
}
