#pragma once

// A database whose project methods are given as text, for tests that run methods through
// the program's seams.

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "values/tokens/VQzTokens.h"

#include <gtest/gtest.h>

#include <vector>

class MethodDatabase : public VQzDatabase {
public:
	MethodDatabase()
		: VQzDatabase(nullptr)
	{}

	// The method made, borrowed from the database's list.
	VMethodInfo_resource* AddMethodText(const char* inName, const char* inText)
	{
		int32_t result = 0;
		fCode.emplace_back(TokenizeText(ulmo::VString(inText), 0, &result), false);
		EXPECT_TRUE(fCode.back()) << inText;
		ulmo::VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, ulmo::sLONG(fCode.size()), ulmo::VString(inName)), false);
		AddMethod(method.Get());
		return method.Get();
	}

	VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError) override
	{
		if (inMethodID < 1 || inMethodID > ulmo::sLONG(fCode.size()) || !fCode[size_t(inMethodID - 1)]) {
			*outError = kErrorNoMethod;
			return nullptr;
		}
		*outError = 0;
		return RetainRefCountable(fCode[size_t(inMethodID - 1)].Get());
	}

	// Runs its code with the interpreter as the open application, with a language context of
	// the test's own (no process). Call StopBeingHost before the database goes.
	void BecomeHost()
	{
		fRoot = ulmo::VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(this, nullptr)), false);
		ASSERT_TRUE(fRoot);
		SetLanguageRoot(fRoot.Get());
		VQzDatabase::SetHostDatabase(this);
		fBase = ulmo::VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = ulmo::VRefPtr<VDBLanguageContext>(CreateLanguageContext(fBase.Get(), nullptr), false);
		ASSERT_TRUE(fContext);
	}
	void StopBeingHost()
	{
		fContext = nullptr;
		VQzDatabase::SetHostDatabase(nullptr);
		SetLanguageRoot(nullptr);
	}
	VDBLanguageContext* GetTestContext() const { return fContext.Get(); }

private:
	std::vector<ulmo::VRefPtr<VQzTokens>> fCode;
	ulmo::VRefPtr<VDBLanguageRoot> fRoot;
	ulmo::VRefPtr<VDBBaseContext> fBase;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
};
