/*
 * Checks that Beep counts with or without an installed bell, and that the bell rings only within
 * its installer's scope.
 */
#include "platform/base/VSystem.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

class CountingBell : public ISystemBell {
public:
	void Ring() override { ++fRung; }
	std::atomic<int> fRung{ 0 };
};

} // namespace

TEST(VSystemBeep, EveryBeepIsCountedAndRingsTheInstalledBell)
{
	// Earlier beeps may already be counted, so differences are compared: 1 + 2 + 1 = 4.
	const sLONG8 before = VSystem::GetBeepCount();
	VSystem::Beep();
	EXPECT_EQ(VSystem::GetBeepCount(), before + 1);
	CountingBell bell;
	{
		StServiceInstaller<ISystemBell> installed(SystemBellSlot(), &bell);
		VSystem::Beep();
		VSystem::Beep();
	}
	VSystem::Beep();
	EXPECT_EQ(bell.fRung.load(), 2) << "the installed bell rings, and only while installed";
	EXPECT_EQ(VSystem::GetBeepCount(), before + 4);
}
