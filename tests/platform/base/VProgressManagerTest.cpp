/*
 * Checks that VProgressManager lists an indicator's operation from its first BeginSession until
 * its last EndSession, or until the indicator itself is destroyed. The list is shared by the whole
 * process, so the tests look for one UUID and never rely on the list's size. Each
 * GetAllProgressInfo call returns a separate vector, which has to be fetched again to see a
 * change.
 */
#include "platform/base/VProgressManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

// The operation of the indicator in the manager's snapshot; null when it is not there.
const VProgressOperationInfo* Find(const std::vector<VProgressOperationInfo>& inOperations, const VProgressIndicator& inIndicator)
{
	// The result points into inOperations. Callers passing a temporary may only compare it with
	// null within the same expression.
	auto found = std::find_if(inOperations.begin(), inOperations.end(), [&inIndicator](const VProgressOperationInfo& inInfo) { return inInfo.fID == inIndicator.GetUUID(); });
	return found == inOperations.end() ? nullptr : &*found;
}

} // namespace

TEST(VProgressManager, AnOperationRunsFromItsOutermostSessionToItsEnd)
{
	VRefPtr<VProgressIndicator> sort(new VProgressIndicator, false);
	VRefPtr<VProgressIndicator> idle(new VProgressIndicator, false);
	EXPECT_EQ(Find(VProgressManager::Get().GetAllProgressInfo(), *sort), nullptr);

	sort->BeginSession(100, "Sorting");
	sort->BeginUndeterminedSession("Comparing");
	// Held in a named vector because info points into it for the checks that follow.
	std::vector<VProgressOperationInfo> running = VProgressManager::Get().GetAllProgressInfo();
	const VProgressOperationInfo* info = Find(running, *sort);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(Find(running, *idle), nullptr) << "an indicator without a session runs nothing";
	ASSERT_EQ(info->fSession.GetInfoCount(), 2);
	EXPECT_EQ(info->fSession.GetInfo(0)->fMessage.ToUTF8(), "Sorting");
	EXPECT_EQ(info->fSession.GetInfo(1)->fMessage.ToUTF8(), "Comparing");
	EXPECT_GE(info->fDurationMilliseconds, 0);

	sort->EndSession();
	EXPECT_NE(Find(VProgressManager::Get().GetAllProgressInfo(), *sort), nullptr) << "the inner session's end is not the operation's";
	sort->EndSession();
	EXPECT_EQ(Find(VProgressManager::Get().GetAllProgressInfo(), *sort), nullptr);

	// The same indicator, with the same UUID, can run a new operation after its first has ended.
	sort->BeginSession(10, "Again");
	EXPECT_NE(Find(VProgressManager::Get().GetAllProgressInfo(), *sort), nullptr);
}

TEST(VProgressManager, AnIndicatorThatGoesDuringASessionEndsItsOperation)
{
	VUUID id;
	{
		VRefPtr<VProgressIndicator> progress(new VProgressIndicator, false);
		// The UUID is kept because Find needs a live indicator, and this one is gone by the time
		// the list is read.
		id = progress->GetUUID();
		progress->BeginSession(5, "Left open");
	}
	std::vector<VProgressOperationInfo> running = VProgressManager::Get().GetAllProgressInfo();
	EXPECT_TRUE(std::none_of(running.begin(), running.end(), [&id](const VProgressOperationInfo& inInfo) { return inInfo.fID == id; }));
}
