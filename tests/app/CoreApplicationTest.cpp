// The core application: its start-up and shutdown through the neighbouring areas, the quit
// request, the core commands, the graphics mode, the cache size and the wind-down of tasks.

#include "runtime/windows/VQzCommand.h"
#include "app/application/VQzCoreApplication.h"
#include "platform/engine/DBQzProgress.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VTask.h"
#include "platform/win/EventLog.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

// Records every call of the core application into its neighbours; steps can be made to fail.
class RecordingNeighbours : public IQzProcessServices, public IQzDialogServices, public IQzFormObjectServices, public IQzTextObjectServices, public IQzWidgetServices, public IQzPrintingServices, public IQzResourceServices, public IQzMenuServices, public IQzConnectionServices, public IQzPictureServices, public IQzSpellServices, public IQzEditorServices, public IQzWindowManager {
public:
	// Calls in the order they came. Tests clear the list between phases so that each comparison
	// covers just one of them.
	std::vector<std::string> fCalls;
	// The switches that make a step fail or a question be refused; set them before the call they
	// should affect. Their defaults let the start-up go through.
	VError fByteSwapError = VE_OK;
	bool fNoWindowManager = false;
	bool fConfirm = true;
	// Lent to the application by address. It belongs to this object, so closing it records the
	// call and deletes nothing.
	VQzDatabase fDialogs{ nullptr };
	// One object plays all twelve services, each pointer converting to its own interface. The
	// window manager is not among them: the application asks for it through CreateWindowManager.
	VQzNeighbours fSet{ this, this, this, this, this, this, this, this, this, this, this, this };

	void Note(const char* inCall) { fCalls.emplace_back(inCall); }

	IQzWindowManager* CreateWindowManager() override
	{
		Note("CreateWindowManager");
		// The application deletes its window manager, so it gets a small heap object of its own.
		// Handing out this object, which lives on the test's stack, would end in deleting it.
		return fNoWindowManager ? nullptr : new Forwarder(*this);
	}
	void DeleteProgressManager() override { Note("DeleteProgressManager"); }
	VQzDatabase* OpenInternalDialogsDatabase() override
	{
		Note("OpenInternalDialogsDatabase");
		return &fDialogs;
	}
	void CloseInternalDialogsDatabase(VQzDatabase* inDatabase) override
	{
		// The database handed back must be the very one that was lent by
		// OpenInternalDialogsDatabase.
		EXPECT_EQ(inDatabase, &fDialogs);
		Note("CloseInternalDialogsDatabase");
	}
	bool Confirm(const char* inKey) override
	{
		fCalls.push_back(std::string("Confirm ") + inKey);
		return fConfirm;
	}
	void InstallPickerDelegate() override { Note("InstallPickerDelegate"); }
	void RemovePickerDelegate() override { Note("RemovePickerDelegate"); }
	void HideFontAndColorPanels() override { Note("HideFontAndColorPanels"); }
	void RegisterTextStyleMenuNames() override { Note("RegisterTextStyleMenuNames"); }
	void ClearTextStyleNameLists() override { Note("ClearTextStyleNameLists"); }
	void SetDrawingContextChecks(bool) override { Note("SetDrawingContextChecks"); }
	void CreatePainterManager() override { Note("CreatePainterManager"); }
	void UpdatePainters() override { Note("UpdatePainters"); }
	void DeletePainterManager() override { Note("DeletePainterManager"); }
	void LoadSystemColors() override { Note("LoadSystemColors"); }
	VError LoadByteSwapTemplates() override
	{
		Note("LoadByteSwapTemplates");
		return fByteSwapError;
	}
	void CreatePseudoResManager() override { Note("CreatePseudoResManager"); }
	void DeleteTreeMenuManager() override { Note("DeleteTreeMenuManager"); }
	void DeleteFloatingToolbar() override { Note("DeleteFloatingToolbar"); }
	void InitPictureLibrary() override { Note("InitPictureLibrary"); }
	void StartSpellChecking() override { Note("StartSpellChecking"); }
	void StopSpellChecking() override { Note("StopSpellChecking"); }
	void ApplyPreferences() override { Note("ApplyPreferences"); }
	void ShowClipboardWindow() override { Note("ShowClipboardWindow"); }
	sLONG CountVisibleWindows() const override { return 0; }
	bool ExecuteWindowCommand(OsType inCode) override
	{
		// Unpacks the four characters from the highest byte down and adds a terminating zero, so
		// the code for "WMIN" is recorded as "Window WMIN".
		char code[5] = { char(inCode >> 24), char(inCode >> 16), char(inCode >> 8), char(inCode), 0 };
		fCalls.push_back(std::string("Window ") + code);
		return true;
	}

private:
	// The window manager the application owns and deletes.
	class Forwarder : public IQzWindowManager {
	public:
		explicit Forwarder(RecordingNeighbours& inOwner)
			: fOwner(inOwner)
		{}
		sLONG CountVisibleWindows() const override { return fOwner.CountVisibleWindows(); }
		bool ExecuteWindowCommand(OsType inCode) override { return fOwner.ExecuteWindowCommand(inCode); }

	private:
		// A reference, so the recorder must outlive the application. The tests declare the
		// recorder first, which makes it the last of the two to be destroyed.
		RecordingNeighbours& fOwner;
	};
};

// A core application with preferences, as the editions are.
class TestApplication : public VQzCoreApplication {
public:
	using VQzCoreApplication::VQzCoreApplication;
	bool fPreferencesFail = false;

	// The quit request is made before the run starts, so the loop ends at once and Run goes on to
	// the shutdown, whose calls the test then compares.
	void RunToTheEnd()
	{
		QuitAsynchronously();
		Run();
	}

protected:
	bool InitPreferences() override { return !fPreferencesFail; }
	// A task left by another test must not end the test program.
	void EndWithTasksPending(const std::string& inMessage) override { ADD_FAILURE() << inMessage; }
};

// The array reference of length 5 makes the compiler refuse a code that is not exactly four
// characters and a zero. The defaults leave unused parameters at zero or empty.
VQzCommand Command(const char (&inCode)[5], sLONG inLong = 0, sWORD inShort = 0, const char* inText = "")
{
	VQzCommand command;
	command.fCode = MakeOsType(inCode);
	command.fLongParameter = inLong;
	command.fShortParameter = inShort;
	command.fText = VString(inText);
	return command;
}

TEST(CoreApplication, StartsAndShutsDownThroughItsNeighboursInOrder)
{
	RecordingNeighbours neighbours;
	{
		// The inner block ends the application's life while the recorder still exists, so the
		// checks after it see what the destructor leaves behind.
		TestApplication application(neighbours.fSet);
		EXPECT_EQ(VQzCoreApplication::Get(), &application);
		ASSERT_TRUE(application.Init(0x4BD)) << application.GetStartupFailure();
		// The list is compared whole, so an additional, missing or moved call fails. The order
		// carries meaning: the painter manager is made before the window manager, and the dialogs
		// database opens after both.
		EXPECT_EQ(neighbours.fCalls, (std::vector<std::string>{ "InitPictureLibrary", "StartSpellChecking", "InstallPickerDelegate", "CreatePainterManager", "LoadByteSwapTemplates", "CreateWindowManager", "CreatePseudoResManager", "OpenInternalDialogsDatabase", "UpdatePainters", "RegisterTextStyleMenuNames" }));
		EXPECT_NE(application.GetWindowManager(), nullptr);
		EXPECT_NE(application.GetEngineManager(), nullptr);
		EXPECT_NE(application.GetLocalizationManager(), nullptr);
		EXPECT_NE(application.GetSystemConverter(), nullptr);
		// The database lent by the dialog services is found under its own name; an unknown name
		// gives null and not some default database.
		EXPECT_EQ(application.FindDatabaseByName(VString("/dialQz")), &neighbours.fDialogs);
		EXPECT_EQ(application.FindDatabaseByName(VString("/other")), nullptr);
		// The wish and the mode in force are kept apart: 3 was requested, 0 is used, and the note
		// gives the reason for the difference.
		EXPECT_EQ(application.GetRequestedGraphicsMode(), 3);
		EXPECT_EQ(application.GetGraphicsMode(), 0);
		EXPECT_STREQ(application.GetGraphicsModeNote(), "Direct2D not available");
		EXPECT_FALSE(application.IsRightToLeftInterface()) << "an English interface";
		// The engine's long work shows in the program's progress dialogs.
		ASSERT_TRUE(application.PrepareEngineProgress());
		// The function returns a reference already retained for the caller; false lets the pointer
		// take it over without counting again, so it is released once when the block ends.
		VRefPtr<VProgressIndicator> engine(RetainEngineProgressIndicator(), false);
		auto* shown = dynamic_cast<VQzProgressIndicator*>(engine.Get());
		ASSERT_NE(shown, nullptr);
		EXPECT_EQ(engine.Get(), application.GetEngineProgress());
		EXPECT_EQ(shown->GetDialogName().ToUTF8(), "Cadran_1");
		EXPECT_TRUE(shown->HasFlag(kProgressDelayedDialog));
		EXPECT_TRUE(shown->GetTitle().IsEmpty());
		{
			// Work that names nothing (an index without a name) shows the program's text.
			StEngineProgress work{ VString() };
			// The session exists as long as the work object above does, so the information has to
			// be read inside this block.
			VProgressSessionInfo info;
			engine->GetProgressInfo(info);
			ASSERT_NE(info.GetInfo(0), nullptr);
			EXPECT_EQ(info.GetInfo(0)->fMessage.ToUTF8(), "Building indexes...");
		}
		ASSERT_NE(VQzScheduler::Get(), nullptr) << "the start installs the main-task scheduler";
		ASSERT_NE(VQzTaskManager::Get(), nullptr);
		// A process runs as the scheduler's fiber: it starts, numbered 1, on the main thread.
		std::atomic<sLONG> ran{ 0 };
		// Only creates the process and returns its number; the routine has not necessarily run
		// yet. The atomic is captured by reference and must stay alive until the process has
		// ended.
		sLONG process = NewLanguageProcess([&](VQzTask*, IRefCountable*) { ran = 1; }, 512 * 1024, VString("Started process"), kApplicationProcessType, 0, nullptr);
		EXPECT_EQ(process, 1);
		// Drives the scheduler from this thread until no process is alive. Without it nothing
		// would run the routine here, and the check of the flag could come too early.
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		EXPECT_EQ(ran.load(), 1);

		// Drops the calls of the start-up, so the next comparison holds the shutdown alone.
		neighbours.fCalls.clear();
		application.RunToTheEnd();
		// The shutdown is not a plain mirror of the start-up: the dialogs database closes before
		// the picker delegate is removed and the spell checker stops, and the painter manager goes
		// after both.
		EXPECT_EQ(neighbours.fCalls, (std::vector<std::string>{ "ClearTextStyleNameLists", "HideFontAndColorPanels", "DeleteFloatingToolbar", "DeleteProgressManager", "CloseInternalDialogsDatabase", "RemovePickerDelegate", "StopSpellChecking", "DeletePainterManager", "DeleteTreeMenuManager" }));
		EXPECT_EQ(application.FindDatabaseByName(VString("/dialQz")), nullptr) << "closed";
		EXPECT_EQ(VQzScheduler::Get(), nullptr) << "the shutdown stops the scheduler";
		EXPECT_EQ(VQzTaskManager::Get(), nullptr);
	}
	EXPECT_EQ(VQzCoreApplication::Get(), nullptr);
	// The temporary pointer takes over whatever is returned, so the check would not leak a
	// reference even if an indicator were still registered.
	EXPECT_FALSE(VRefPtr<VProgressIndicator>(RetainEngineProgressIndicator(), false)) << "the engine lets the indicators go with the application";
}

TEST(CoreApplication, AFailedStepStopsTheStartUpWithItsReason)
{
	struct Case {
		const char* fName;
		// A plain function pointer is enough, as the lambdas in the table capture nothing. Each
		// one changes a single switch, on the recorder or on the application.
		void (*fBreak)(RecordingNeighbours&, TestApplication&);
		const char* fReason;
		const char* fLastCall;
	};
	// The last call tells where each failure falls. The preferences are no recorded service, so
	// their case names the call just before them; the other two name the failing call itself.
	const Case cases[] = {
		{ "preferences", [](RecordingNeighbours&, TestApplication& ioApp) { ioApp.fPreferencesFail = true; }, "the preferences could not be read",
			"InstallPickerDelegate" },
		{ "byte swap", [](RecordingNeighbours& ioNeighbours, TestApplication&) { ioNeighbours.fByteSwapError = VE_UNKNOWN_ERROR; },
			"the resource byte-swap templates could not be loaded", "LoadByteSwapTemplates" },
		{ "window manager", [](RecordingNeighbours& ioNeighbours, TestApplication&) { ioNeighbours.fNoWindowManager = true; },
			"the window manager could not be made", "CreateWindowManager" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		RecordingNeighbours neighbours;
		TestApplication application(neighbours.fSet);
		// The switch must be set before Init, since the steps run inside it.
		c.fBreak(neighbours, application);
		EXPECT_FALSE(application.Init(0x4BD));
		EXPECT_EQ(application.GetStartupFailure(), c.fReason);
		ASSERT_FALSE(neighbours.fCalls.empty());
		EXPECT_EQ(neighbours.fCalls.back(), c.fLastCall) << "nothing after the failing step";
	}
}

TEST(CoreApplication, CoreCommandsAndActions)
{
	RecordingNeighbours neighbours;
	TestApplication application(neighbours.fSet);
	ASSERT_TRUE(application.Init(0x4BD)) << application.GetStartupFailure();
	EXPECT_FALSE(VQzCoreApplication::IsQuitting()) << "Init starts with the flags down";
	neighbours.fCalls.clear();

	// The parameter, given twice or changed, makes no difference to the flags, and a request made
	// while quitting is already under way is still reported as handled.
	for (sLONG parameter : { -1, -1, -2, 7 }) {
		EXPECT_TRUE(application.ExecuteCommand(Command("QUIT", parameter)));
		EXPECT_TRUE(VQzCoreApplication::IsQuitting());
		EXPECT_TRUE(VQzCoreApplication::IsQuitRequested());
	}
	// The short parameter selects the help: 1 is handled here, 2 is passed over so that another
	// part may take it.
	EXPECT_TRUE(application.ExecuteCommand(Command("HELP", 0, 1)));
	EXPECT_FALSE(application.ExecuteCommand(Command("HELP", 0, 2))) << "help beyond the product's is not the core's";
	EXPECT_TRUE(application.ExecuteCommand(Command("PHLP")));
	EXPECT_TRUE(application.ExecuteCommand(Command("CLIP")));
	// The code "StdA" carries its action in the text, so the same code is handled for
	// "showClipboard" and refused for "undo".
	EXPECT_TRUE(application.ExecuteCommand(Command("StdA", 0, 0, "showClipboard")));
	EXPECT_FALSE(application.ExecuteCommand(Command("StdA", 0, 0, "undo")));
	EXPECT_TRUE(application.ExecuteCommand(Command("WMIN")));
	EXPECT_TRUE(application.ExecuteCommand(Command("cALL")));
	EXPECT_FALSE(application.ExecuteCommand(Command("ABCD")));
	// Only the clipboard and window commands reach a neighbour. "CLIP" and "showClipboard" give
	// the two equal entries, and the refused commands leave none.
	EXPECT_EQ(neighbours.fCalls, (std::vector<std::string>{ "ShowClipboardWindow", "ShowClipboardWindow", "Window WMIN", "Window cALL" }));

	// The quit action asks first; a refusal is still handled.
	application.Init(0x4BD);
	// The second Init lowered the flags raised by the QUIT commands; without that, the refusal
	// below could not be told from a quit already under way.
	ASSERT_FALSE(VQzCoreApplication::IsQuitting());
	neighbours.fCalls.clear();
	neighbours.fConfirm = false;
	EXPECT_TRUE(application.HandleAction(VString("quit")));
	EXPECT_FALSE(VQzCoreApplication::IsQuitting());
	neighbours.fConfirm = true;
	EXPECT_TRUE(application.HandleAction(VString("quit")));
	EXPECT_TRUE(VQzCoreApplication::IsQuitting());
	// The question is put each time, also after an earlier refusal, and the refused action returns
	// true because it was dealt with.
	EXPECT_EQ(neighbours.fCalls, (std::vector<std::string>{ "Confirm SureToQuit", "Confirm SureToQuit" }));
	// The flags are the process's: the tests after this one start with no quit under way.
	VQzCoreApplication::ResetQuitFlags();
}

// The application's update request is handled by the core and kept in the event log, once
// for each request.
TEST(CoreApplication, AnUpdateRequestIsRecordedInTheEventLog)
{
	// Keeps the text and ignores type and code. It is a local object, so it has to be taken out of
	// the log again before the test ends.
	struct Sink : ulmo::IEventLogSink {
		std::vector<std::string> fEntries;
		void WriteEntry(ulmo::EEventLogType, uint32_t, const std::string& inText) override { fEntries.push_back(inText); }
	} sink;
	RecordingNeighbours neighbours;
	TestApplication application(neighbours.fSet);
	ASSERT_TRUE(application.Init(0x4BD)) << application.GetStartupFailure();
	// Installed after Init, so entries the start-up may write are not counted among those compared
	// below.
	ulmo::SetEventLogSink(&sink);
	EXPECT_TRUE(application.ExecuteCommand(Command("qZUp")));
	EXPECT_TRUE(application.ExecuteCommand(Command("qZUp")));
	// Differs from the handled code in its last letter alone: it must be refused and must add no
	// entry.
	EXPECT_FALSE(application.ExecuteCommand(Command("qZUq")));
	ulmo::SetEventLogSink(nullptr);
	EXPECT_EQ(sink.fEntries, (std::vector<std::string>{ "Application update requested", "Application update requested" }));
}

TEST(CoreApplication, GraphicsModesEndOnThePlainOneWithoutAcceleration)
{
	RecordingNeighbours neighbours;
	TestApplication application(neighbours.fSet);
	// The mode can be set without Init. Each of 0 to 5 is remembered as requested while the mode
	// in force falls back to 0.
	for (sLONG mode : { 0, 1, 2, 3, 4, 5 }) {
		application.SetGraphicsMode(mode);
		EXPECT_EQ(application.GetRequestedGraphicsMode(), mode);
		EXPECT_EQ(application.GetGraphicsMode(), 0) << mode;
	}
	application.SetGraphicsMode(7);
	EXPECT_EQ(application.GetRequestedGraphicsMode(), 7);
	EXPECT_EQ(application.GetGraphicsMode(), 7) << "above 5: kept as given";
	EXPECT_STREQ(application.GetGraphicsModeNote(), "");
}

TEST(CoreApplication, AdaptiveCacheSize)
{
	// Both units are 64-bit, so products such as 4000 * kMB, about 4.19 billion, do not overflow a
	// 32-bit signed integer.
	constexpr sLONG8 kMB = 1 << 20;
	constexpr sLONG8 kGB = sLONG8(1) << 30;
	struct Case {
		sLONG8 fMaximum, fMinimum, fReserved;
		sLONG fPercentage;
		sLONG8 fEngineMinimum, fPhysical;
		uLONG fExpected;
	};
	// Traced for the sixth row: 3 GB less the 1 GB reserve leaves 2147483648 bytes; divided by 100
	// that is 21474836, times 10 gives 214748360. Multiplying first would give 214748364. In the
	// seventh row the engine's 200 MB wins even over the maximum of 100 MB.
	const Case cases[] = {
		{ 400 * kMB, 100 * kMB, 0, 50, 0, 16 * kGB, uLONG(400 * kMB) }, // cut to the maximum
		{ 100 * kMB, 100 * kMB, 0, 50, 0, 16 * kGB, uLONG(100 * kMB) }, // maximum equal to minimum
		{ 400 * kMB, 100 * kMB, 2 * kGB, 50, 0, 1 * kGB, uLONG(100 * kMB) }, // memory below the reserve
		{ 400 * kMB, 100 * kMB, 1 * kGB, 50, 0, 1 * kGB, uLONG(100 * kMB) }, // memory equal to the reserve
		{ 400 * kMB, 100 * kMB, 0, 1, 0, 1 * kGB, uLONG(100 * kMB) }, // share below the minimum
		{ 4000 * kMB, 10 * kMB, 1 * kGB, 10, 0, 3 * kGB, uLONG(((2 * kGB) / 100) * 10) }, // truncated before the multiplication
		{ 100 * kMB, 10 * kMB, 0, 50, 200 * kMB, 16 * kGB, uLONG(200 * kMB) }, // the engine's floor
		{ 64 * kGB, 1 * kGB, 0, 100, 0, 32 * kGB, 2500000000u }, // above the cap: the cap, not 2^32-1
		{ 8 * kGB, 5 * kGB, 0, 100, 0, 4 * kGB, 2500000000u }, // a minimum above the cap
	};
	for (const Case& c : cases) {
		// The physical memory is passed in as a value, so the results do not depend on the machine
		// that runs the test.
		EXPECT_EQ(VQzCoreApplication::ComputeAdaptiveCacheSize(c.fMaximum, c.fMinimum, c.fReserved, c.fPercentage, c.fEngineMinimum, c.fPhysical), c.fExpected)
			<< c.fMaximum << " " << c.fMinimum << " " << c.fReserved << " " << c.fPercentage << " " << c.fPhysical;
	}
}

TEST(CoreApplication, TasksPendingMessage)
{
	EXPECT_EQ(VQzCoreApplication::FormatTasksPendingMessage({}), "");
	EXPECT_EQ(VQzCoreApplication::FormatTasksPendingMessage({ VString("A") }), "Task \"A\" is still running.");
	// The last name in the list is shown and the rest are counted: three tasks give "C" and 2
	// others. An empty list gives an empty text, which callers can read as nothing pending.
	EXPECT_EQ(VQzCoreApplication::FormatTasksPendingMessage({ VString("A"), VString("B"), VString("C") }), "Task \"C\" and 2 others are still running.");
}

TEST(CoreApplication, TheWindDownNamesTheLaterOfTwoTasksStillRunning)
{
	RecordingNeighbours neighbours;
	TestApplication application(neighbours.fSet);
	// The task routines hold references to these two atomics, so the tasks must have ended before
	// this function returns.
	std::atomic<bool> release{ false };
	std::atomic<int> started{ 0 }; // a task killed before its routine starts never runs it
	auto stubborn = [&](VTask*) -> sLONG {
		// Counted as the first act of the routine, so the count tells that the routine itself is
		// running and not just that the task was launched.
		++started;
		while (!release.load())
			usleep(1000); // ignores the kill
		return 0;
	};
	auto obedient = [&](VTask* inTask) -> sLONG {
		++started;
		while (!inTask->IsDying())
			usleep(1000);
		return 0;
	};
	std::vector<VRefPtr<VTask>> tasks;
	for (const char* name : { "first", "obedient", "second" }) {
		// The two lambdas have different types, so both arms are converted to TaskRunProc to give
		// the conditional one type. The false at the end lets the pointer take over the new task's
		// reference.
		tasks.emplace_back(new VTask(0, eTaskStylePreemptive, std::string(name) == "obedient" ? TaskRunProc(obedient) : TaskRunProc(stubborn)), false);
		tasks.back()->SetName(VString(name));
		ASSERT_TRUE(tasks.back()->Run());
	}
	// All three must be inside their routines before the wind-down kills them; otherwise a
	// stubborn task could die unstarted and the message would name fewer tasks.
	while (started.load() < 3)
		usleep(1000);
	// The obedient task ends when killed, so two remain. The one made later, "second", is named
	// and "first" is the 1 counted; the wording stays the same for one other.
	EXPECT_EQ(application.WindDownTasks(2, 100), "Task \"second\" and 1 others are still running.");
	EXPECT_EQ(tasks[1]->GetState(), TS_DEAD) << "the task that listens to the kill ended";
	// The state is lowered again even though the wind-down gave up with tasks still running.
	EXPECT_FALSE(VQzCoreApplication::IsWindingDown());

	// Lets the stubborn tasks leave their loops. Waiting for each death afterwards keeps the
	// captured atomics valid and leaves no task behind for other tests.
	release.store(true);
	for (const VRefPtr<VTask>& task : tasks)
		EXPECT_TRUE(task->WaitForDeath(5000));
	// With no task left, the same call returns an empty text, so an earlier failed wind-down does
	// not spoil a later one.
	EXPECT_EQ(application.WindDownTasks(1, 100), "");
}

} // namespace
