// The program's idle round serves every modal loop: while the colour panel or a drag waits for
// input, the main task's messages (the control channel's commands among them) still run.

#include "app/scheduler/VQzModalLoopIdle.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// The program's round, given up after a bound so that a loop it fails to serve ends the test.
class BoundedProgramIdle {
public:
	BoundedProgramIdle()
		: fIdle([this] { return ++fRounds < kRounds && fProgram.IdleModalLoop(); })
	{}
	int GetRounds() const { return fRounds; }
	static constexpr int kRounds = 100;

private:
	VQzModalLoopIdle fProgram;
	int fRounds = 0;
	StModalLoopIdle fIdle;
};

template <class F>
void PostToMain(F inFunction)
{
	VRefPtr<VMessage> message(new VFunctionMessage<F>(std::move(inFunction)), false);
	ASSERT_EQ(message->PostTo(VTask::GetMain()), VE_OK);
}

class ModalLoopIdle : public ::testing::Test {
protected:
	void SetUp() override { VWindowMgr::Get().Reset(); }
	void TearDown() override { VWindowMgr::Get().Reset(); }
};

} // namespace

TEST_F(ModalLoopIdle, TheColourPanelRunsTheMainTasksMessagesWhileItWaits)
{
	BoundedProgramIdle idle;
	bool ran = false;
	PostToMain([&ran] {
		ran = true;
		VColorPanel::Get().Dismiss();
	});
	VColorPanel::Get().SetPalette({ VColor::FromRGB(0xFF0000), VColor::FromRGB(0x00FF00) });
	VColor answer;
	EXPECT_FALSE(VColorPanel::Get().RunModal(VColor::FromRGB(0x808080), { 20, 20 }, nullptr, answer));
	EXPECT_TRUE(ran);
	EXPECT_LT(idle.GetRounds(), BoundedProgramIdle::kRounds) << "the message that ends the panel never ran";
}

TEST_F(ModalLoopIdle, ADragRunsTheMainTasksMessagesWhileItWaits)
{
	VWindowMgr& server = VWindowMgr::Get();
	VRect content = VRect::FromSize(100, 100, 200, 100);
	VWindow* window = server.NewWindow(content, content, 0);
	server.ShowWindow(window, true);
	BoundedProgramIdle idle;
	bool ran = false;
	PostToMain([&ran, &server] {
		ran = true;
		server.InjectKey(27);
	});
	const VPoint start{ 150, 150 };
	server.InjectMouseDown(start);
	VMouseEvent down;
	down.fGlobal = start;
	down.fWhere = window->GlobalToLocal(start);
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
	EXPECT_EQ(drag->DoDragDrop(window, down, kDragEffectCopy, nullptr), kDragEffectNone);
	EXPECT_TRUE(ran);
	EXPECT_LT(idle.GetRounds(), BoundedProgramIdle::kRounds) << "the Escape that cancels the drag never came";
}
