#pragma once

// Shared set-up of the runtime services' tests: the application's localization over the
// shipped English texts and the English (United States) regional settings for the current
// task. Nothing is installed for the areas above: tests install their own stand-ins for a
// scope (StServiceInstaller).

#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ulmo {
inline void PrintTo(const VString& inString, std::ostream* outStream)
{
	*outStream << '"' << inString.ToUTF8() << '"';
}
} // namespace ulmo

class RuntimeServicesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!sEnglish)
			sEnglish = ulmo::VIntlMgr::Create(1033);
		ulmo::VTask::GetCurrent()->SetIntlManager(sEnglish);
		ulmo::VRefPtr<ulmo::VFolder> share(RetainApplicationResourcesFolder(), false);
		ASSERT_TRUE(share) << "QZ_SHARE_DIR names no folder";
		ulmo::VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(nullptr, kDialectEnglishUS, share.Get()), false);
		SetApplicationLocalizationManager(manager.Get());
	}
	void TearDown() override
	{
		SetApplicationLocalizationManager(nullptr);
		ulmo::VTask::GetCurrent()->SetIntlManager(nullptr);
	}

	static ulmo::VString ListText(ulmo::sLONG inList, ulmo::sLONG inIndex)
	{
		ulmo::VString text;
		EXPECT_TRUE(GetApplicationLocalizationManager()->LookupListString(inList, inIndex, text)) << "list " << inList << " item " << inIndex;
		return text;
	}

private:
	static inline ulmo::VIntlMgr* sEnglish = nullptr; // kept for the whole run
};
