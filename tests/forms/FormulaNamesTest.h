#pragma once

// Tests whose formula texts parse against names of their own: the runtime started for the
// suite, a list of code names (dot syntax on) the host's while each test runs. The texts the
// start loads are unloaded after the suite, for the suites that run after it in its process.

#include "app/ProgramEntry.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VRefCountable.h"

#include <gtest/gtest.h>

class FormulaNamesTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sPreviousTexts = ulmo::VRefPtr<VQzLocalizationManager>(GetApplicationLocalizationManager());
		ASSERT_TRUE(StartRuntime());
	}
	static void TearDownTestSuite()
	{
		SetApplicationLocalizationManager(sPreviousTexts.Get());
		sPreviousTexts = nullptr;
	}
	void SetUp() override
	{
		fCode.SetAcceptsDotSyntax(true);
		fPreviousCode = GetHostCodeDatabase();
		SetHostCodeDatabase(&fCode);
	}
	void TearDown() override { SetHostCodeDatabase(fPreviousCode); }

	VListCodeDatabase fCode;
	ICodeDatabase* fPreviousCode = nullptr;
	static inline ulmo::VRefPtr<VQzLocalizationManager> sPreviousTexts;
};
