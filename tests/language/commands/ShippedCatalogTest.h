/*
 * Fills one language catalogue for the whole suite and lets a test look a command up by number and
 * call its body directly with parameters it made. SetUp fails a test when the filling failed,
 * before the catalogue is used.
 */
#pragma once

// Command bodies called through the shipped catalogue's table (filled once a suite, in
// English) with hand-made call blocks on the call-block harness.

#include "language/registry/CallBlockHarness.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ShippedCatalogTest : public CallBlockTest {
protected:
	static void SetUpTestSuite()
	{
		ulmo::VRefPtr<ulmo::VFolder> resources(RetainApplicationResourcesFolder(), false);
		ulmo::VRefPtr<VQzLocalizationManager> english(resources ? CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()) : nullptr, false);
		sCatalog = std::make_unique<VLegacyLanguage>();
		// Without the resources folder no manager is made, and without a manager Fill is not
		// called, so sFilled ends up false.
		sFilled = english && sCatalog->Fill(english.Get(), true, resources.Get(), &RegisterProgramTables, english.Get());
	}
	static void TearDownTestSuite() { sCatalog.reset(); }
	void SetUp() override { ASSERT_TRUE(sFilled); }

	void Run(int32_t inCommand, std::vector<LanguageValue*> inParameters)
	{
		const VQzLanguageCommand* command = sCatalog->GetCommand(inCommand);
		// An ASSERT returns from Run alone: the test that called it goes on to its next statement.
		ASSERT_TRUE(command && command->GetBody()) << inCommand;
		command->GetBody()(Call(std::move(inParameters), inCommand));
	}

	static inline std::unique_ptr<VLegacyLanguage> sCatalog;
	static inline bool sFilled = false;
};
