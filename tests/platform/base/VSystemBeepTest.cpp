#include "platform/base/VSystem.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<int> sRung{ 0 };

} // namespace

TEST(VSystemBeep, EveryBeepIsCountedAndRingsTheInstalledBell)
{
	const sLONG8 before = VSystem::GetBeepCount();
	VSystem::SetBell(nullptr);
	VSystem::Beep();
	EXPECT_EQ(VSystem::GetBeepCount(), before + 1) << "counted without a display";
	VSystem::SetBell([] { ++sRung; });
	VSystem::Beep();
	VSystem::Beep();
	VSystem::SetBell(nullptr);
	EXPECT_EQ(sRung.load(), 2);
	EXPECT_EQ(VSystem::GetBeepCount(), before + 3);
}
