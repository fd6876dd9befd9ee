#include "platform/base/VTask.h"

#include "platform/base/IFiberScheduler.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTaskMgr.h"

#include <boost/context/fiber.hpp>
#include <boost/context/preallocated.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <pthread.h>
#include <string>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#if defined(QZ_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ulmo {

namespace ctx = boost::context;

__thread VTask* tCurrentTask __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

constexpr VSize kDefaultFiberStackSize = 512 * 1024;
constexpr VSize kMinimumStackSize = 32 * 1024;

std::atomic<VTaskID> sNextTaskID{ 1 };

// The library is loaded with the program, never opened later: its thread-locals can take the
// initial-exec model, read at a fixed offset from the thread pointer instead of through
// __tls_get_addr, which every switch and every GetCurrent would otherwise call.
#define QZ_FAST_TLS __attribute__((tls_model("initial-exec")))

// The cooperative task that just switched away, whose continuation the resumed side keeps.
QZ_FAST_TLS thread_local VTask* tSwitchFrom = nullptr;
// Processor time of the main thread is shared out among its cooperative tasks by windows of
// about a millisecond: reading the thread's clock costs a system call, too much for every
// switch. Within a window each task gets the share of its running time, counted in cycles of
// the processor's counter: a read of it costs a few instructions, where a clock read costs
// dozens, so that every slice can be counted.
constexpr sLONG8 kCPUWindowMicros = 1000;

uint64_t ReadCycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
	return __rdtsc();
#elif defined(__aarch64__)
	uint64_t count;
	asm volatile("mrs %0, cntvct_el0"
				 : "=r"(count));
	return count;
#else
	return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

struct CPUWindow {
	sLONG8 fStartWall = 0;
	sLONG8 fStartCPU = 0;
	uint64_t fLastCount = ReadCycleCounter(); // the counter at the last account
	// Retained tasks and their counts; each task's fShareIndex is its entry here.
	std::vector<std::pair<VTask*, uint64_t>> fShares;

	~CPUWindow()
	{
		for (const auto& share : fShares)
			share.first->Release();
	}
};
// The window is reached through a plain pointer: a thread-local with a destructor needs a
// guard that only the general model reaches. The holder frees it when the thread ends.
QZ_FAST_TLS thread_local CPUWindow* tCPUWindow = nullptr;
struct CPUWindowHolder {
	CPUWindow* fWindow = nullptr;
	~CPUWindowHolder()
	{
		tCPUWindow = nullptr;
		delete fWindow;
	}
};
thread_local CPUWindowHolder tCPUWindowHolder;

// Null once the thread's holder is gone: time spent in other thread-locals' destructors is
// not shared out.
CPUWindow* Window()
{
	if (CPUWindow* window = tCPUWindow)
		return window;
	static QZ_FAST_TLS thread_local bool tHolderMade = false;
	if (tHolderMade)
		return nullptr;
	tHolderMade = true;
	tCPUWindowHolder.fWindow = new CPUWindow;
	tCPUWindow = tCPUWindowHolder.fWindow;
	return tCPUWindow;
}

// The clock of the windows: the coarse monotonic clock, read from the vDSO without asking the
// hardware. Only the windows' length is measured with it, once a scheduler's pass.
sLONG8 CoarseMicros()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return sLONG8(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The keys' destructors, stored when a key is made and read without a lock: blocks that never
// move nor go, block b holding 64 << b keys, so that every key up to the largest VTaskDataKey
// has its entry. A key is handed out only once its destructor is stored.
class VTaskDataKeyTable {
public:
	VTaskDataKey Add(TaskDataDestructor inDestructor)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		const uint32_t index = fCount.load(std::memory_order_relaxed);
		if (index >= uint32_t(std::numeric_limits<VTaskDataKey>::max()))
			return 0;
		auto [block, offset] = Place(index);
		std::atomic<TaskDataDestructor>* entries = fBlocks[block].load(std::memory_order_relaxed);
		if (!entries) {
			entries = new std::atomic<TaskDataDestructor>[size_t(kFirstBlockSize) << block]();
			fBlocks[block].store(entries, std::memory_order_release);
		}
		entries[offset].store(inDestructor, std::memory_order_relaxed);
		fCount.store(index + 1, std::memory_order_release);
		return VTaskDataKey(index + 1);
	}

	// Null for a key not made (or made without one).
	TaskDataDestructor Find(VTaskDataKey inKey) const
	{
		if (inKey < 1 || uint32_t(inKey) > fCount.load(std::memory_order_acquire))
			return nullptr;
		auto [block, offset] = Place(uint32_t(inKey - 1));
		return fBlocks[block].load(std::memory_order_acquire)[offset].load(std::memory_order_relaxed);
	}

private:
	static constexpr uint32_t kFirstBlockSize = 64;
	static constexpr int kFirstBlockBits = std::bit_width(kFirstBlockSize); // 7

	// The block and the offset in it of a key's index.
	static std::pair<int, uint32_t> Place(uint32_t inIndex)
	{
		const uint64_t shifted = uint64_t(inIndex) + kFirstBlockSize;
		const int block = std::bit_width(shifted) - kFirstBlockBits;
		return { block, uint32_t(shifted - (uint64_t(kFirstBlockSize) << block)) };
	}

	static constexpr int kBlocks = 32 - kFirstBlockBits + 1; // indexes below 2^31
	std::mutex fMutex; // makers only
	std::atomic<uint32_t> fCount{ 0 };
	std::array<std::atomic<std::atomic<TaskDataDestructor>*>, kBlocks> fBlocks{};
};

// Never destroyed: tasks may still end while the program exits.
VTaskDataKeyTable& KeyTable()
{
	static VTaskDataKeyTable* const sTable = new VTaskDataKeyTable;
	return *sTable;
}

// Thrown by Exit, caught where the task's routine was called.
struct TaskExit {};

bool IsMainThread()
{
	// 0 unknown, 1 main, 2 another thread.
	static QZ_FAST_TLS thread_local uint8_t tIsMain = 0;
	if (tIsMain == 0)
		tIsMain = gettid() == getpid() ? 1 : 2;
	return tIsMain == 1;
}

sLONG8 ThreadCPUMicros()
{
	timespec ts;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
	return sLONG8(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// User and system time of a thread in microseconds, from the kernel's accounting.
bool ReadThreadTimes(sLONG inTid, sLONG8& outUser, sLONG8& outSystem)
{
	// Read with one system call into a buffer: the monitor reads every task's times each tick.
	char path[64];
	std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(inTid));
	int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	char stat[1024];
	ssize_t length = ::read(fd, stat, sizeof stat - 1);
	::close(fd);
	if (length <= 0)
		return false;
	stat[length] = 0;
	// Fields after the command name, which is in parentheses and may hold spaces: utime and
	// stime are fields 14 and 15 of the file, the 12th and 13th after the name.
	const char* cursor = std::strrchr(stat, ')');
	if (!cursor)
		return false;
	++cursor;
	for (int field = 0; field < 11; ++field) {
		while (*cursor == ' ')
			++cursor;
		while (*cursor && *cursor != ' ')
			++cursor;
	}
	char* end = nullptr;
	long long user = std::strtoll(cursor, &end, 10);
	if (end == cursor)
		return false;
	const char* next = end;
	long long system = std::strtoll(next, &end, 10);
	if (end == next)
		return false;
	static const long hz = sysconf(_SC_CLK_TCK);
	outUser = sLONG8(user) * 1000000 / hz;
	outSystem = sLONG8(system) * 1000000 / hz;
	return true;
}

inline void StartSwitch(void** ioFakeStack, const char* inBottom, VSize inSize)
{
#if defined(QZ_SANITIZE)
	__sanitizer_start_switch_fiber(ioFakeStack, inBottom, inSize);
#endif
}

inline void FinishSwitch(void* inFakeStack)
{
#if defined(QZ_SANITIZE)
	const void* bottom = nullptr;
	size_t size = 0;
	__sanitizer_finish_switch_fiber(inFakeStack, &bottom, &size);
#endif
}

// Fiber stacks with a guard page below. Under the sanitizer a stack's shadow is cleared before
// it is unmapped: the redzones of the frames it held would otherwise stay poisoned for whatever
// is mapped there next (SQLite's shared-memory index, whose first memset was then reported).
// The stacks of fibers that ended are kept, a few, for the next fibers of their size: a
// process made for each request would otherwise map, protect, fault in and unmap one each time.
class FiberStackPool {
public:
	static FiberStackPool& Get()
	{
		// Never destroyed: a fiber may end during the program's exit.
		static FiberStackPool* sPool = new FiberStackPool;
		return *sPool;
	}
	bool Take(VSize inSize, ctx::stack_context& outStack)
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (auto it = fStacks.begin(); it != fStacks.end(); ++it)
			if (it->size == inSize) {
				outStack = *it;
				fStacks.erase(it);
				return true;
			}
		return false;
	}
	// False when the pool is full: the caller unmaps the stack.
	bool Keep(const ctx::stack_context& inStack)
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fStacks.size() >= kMostKept)
			return false;
		fStacks.push_back(inStack);
		return true;
	}
private:
	static constexpr size_t kMostKept = 32;
	std::mutex fLock;
	std::vector<ctx::stack_context> fStacks;
};

class FiberStackAllocator {
public:
	explicit FiberStackAllocator(VSize inSize)
		: fStacks(inSize)
		, fSize(inSize)
	{}
	ctx::stack_context allocate()
	{
		ctx::stack_context stack;
		if (FiberStackPool::Get().Take(StackSize(), stack))
			return stack;
		return fStacks.allocate();
	}
	void deallocate(ctx::stack_context& ioStack) noexcept
	{
#if defined(QZ_SANITIZE)
		__asan_unpoison_memory_region(static_cast<char*>(ioStack.sp) - ioStack.size, ioStack.size);
#endif
		if (!FiberStackPool::Get().Keep(ioStack))
			fStacks.deallocate(ioStack);
	}

private:
	// The size of the stacks protected_fixedsize_stack maps for fSize: whole pages, a guard
	// page included.
	VSize StackSize() const
	{
		const VSize page = ctx::stack_traits::page_size();
		const VSize pages = (fSize + page - 1) / page;
		return (pages + 1) * page;
	}

	ctx::protected_fixedsize_stack fStacks;
	VSize fSize;
};

class VTaskErrorContexts final : public IErrorTaskContextProvider {
public:
	VErrorTaskContext* GetCurrentErrorTaskContext() override { return VTask::GetCurrent()->GetErrorContext(); }
};

VTaskErrorContexts sTaskErrorContexts;

// Errors go to the current task's contexts from the start, fibers included.
[[maybe_unused]] const bool sErrorProviderInstalled = (VTask::InstallErrorContextProvider(), true);

} // namespace

// The saved context of a cooperative task while another one runs.
struct VTask::FiberContext {
	ctx::fiber fContinuation;

	// On the side that was just resumed: keeps the continuation of the task that left.
	static void KeepContinuation(ctx::fiber&& inContinuation)
	{
		if (VTask* from = std::exchange(tSwitchFrom, nullptr))
			from->fFiber->fContinuation = std::move(inContinuation);
	}

	static ctx::fiber Main(VTask* inTask, ctx::fiber&& inCaller)
	{
		FinishSwitch(nullptr);
		KeepContinuation(std::move(inCaller));

		inTask->RunRoutine();

		VTask* next = inTask->fExitTarget;
		if (!next || next == inTask || !next->IsCooperative() || next->GetState() == TS_DEAD || !next->fFiber->fContinuation)
			next = VTask::GetMain();
		inTask->Die();
		// Its last slice is counted and shared out before it goes.
		FlushCPUAccounting();
		tCurrentTask = next;
		VErrorTaskContext::NoteTaskSwitch();
		tSwitchFrom = nullptr; // this task has nothing left to resume
		// The reference Run gave the fiber; the task may go now, its stack is not its own.
		inTask->Release();
		StartSwitch(nullptr, next->fStackBottom, next->fStackBytes);
		return std::move(next->fFiber->fContinuation);
	}
};

VTask::VTask(VSize inStackSize, ETaskStyle inStyle, TaskRunProc inRunProc)
	: fID(sNextTaskID++)
	, fStyle(inStyle == eTaskStyleMain ? eTaskStyleFiber : inStyle)
	, fStackSize(inStackSize == 0 ? (fStyle == eTaskStyleFiber ? kDefaultFiberStackSize : 0) : std::max(inStackSize, kMinimumStackSize))
	, fRunProc(std::move(inRunProc))
{
}

VTask::VTask(ETaskStyle inStyle, OsType inKind)
	: fID(sNextTaskID++)
	, fStyle(inStyle)
	, fStackSize(0)
{
	fKind.store(inKind);
	fState.store(TS_RUNNING);
	if (inStyle == eTaskStyleMain) {
		fSystemID.store(sLONG(getpid()));
		fFiber = std::make_unique<FiberContext>();
	}
}

VTask::~VTask()
{
	for (VMessage* message : fQueue)
		message->Release();
	// A fiber still suspended unwinds its stack here, while the rest of the task is whole.
	fFiber.reset();
}

// --- Life

bool VTask::Run()
{
	sLONG expected = TS_CREATING;
	if (IsMain() || !fState.compare_exchange_strong(expected, TS_RUN_PENDING))
		return false;

	if (IsFiber()) {
		if (!StartFiber()) {
			fState.store(TS_CREATING);
			return false;
		}
		Retain(); // the fiber's own, given back when it ends
		VTaskMgr::Get()->AddTask(this);
		VTaskMgr::Get()->WakeMainTask();
		return true;
	}

	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
	if (fStackSize != 0)
		pthread_attr_setstacksize(&attr, std::max<VSize>(fStackSize, PTHREAD_STACK_MIN));
	Retain(); // the thread's own
	VTaskMgr::Get()->AddTask(this);
	pthread_t thread;
	int err = pthread_create(&thread, &attr, &VTask::ThreadEntry, this);
	pthread_attr_destroy(&attr);
	if (err != 0) {
		VTaskMgr::Get()->RemoveTask(this);
		fState.store(TS_CREATING);
		Release();
		return false;
	}
	return true;
}

void* VTask::ThreadEntry(void* inTask)
{
	VTask* task = static_cast<VTask*>(inTask);
	tCurrentTask = task;
	task->fSystemID.store(sLONG(gettid()));
	task->RecordThreadStack();
	task->RunRoutine();
	task->Die();
	tCurrentTask = nullptr;
	task->Release();
	return nullptr;
}

void VTask::RunRoutine()
{
	sLONG expected = TS_RUN_PENDING;
	if (!fState.compare_exchange_strong(expected, TS_RUNNING))
		return; // killed before it started
	try {
		fExitCode = fRunProc ? fRunProc(this) : 0;
	} catch (const TaskExit&) {
	} catch (const ctx::detail::forced_unwind&) {
		throw;
	} catch (const std::exception& e) {
		fprintf(stderr, "task %d ended by an exception: %s\n", fID, e.what());
		fExitCode = -1;
	} catch (...) {
		fprintf(stderr, "task %d ended by an exception\n", fID);
		fExitCode = -1;
	}
}

void VTask::Die()
{
	// Data destructors run in the dying task when it ends by itself.
	std::vector<std::pair<TaskDataDestructor, void*>> toDestroy;
	{
		const VTaskDataKeyTable& keys = KeyTable();
		std::lock_guard<std::mutex> lock(fLock);
		for (auto& [key, value] : fData) {
			if (TaskDataDestructor destructor = value ? keys.Find(key) : nullptr)
				toDestroy.emplace_back(destructor, value);
		}
		fData.clear();
		for (size_t i = 0; i < kLockFreeDataKeys; ++i) {
			void* value = fLockFreeData[i].exchange(nullptr, std::memory_order_acq_rel);
			if (TaskDataDestructor destructor = value ? keys.Find(VTaskDataKey(i + 1)) : nullptr)
				toDestroy.emplace_back(destructor, value);
		}
	}
	for (auto& [destructor, value] : toDestroy)
		destructor(value);

	fState.store(TS_DEAD);
	AbortPendingMessages();
	// Out of the list before the death is told: who waited for it sees the list without it.
	// The caller keeps the task alive meanwhile.
	VTaskMgr::Get()->RemoveTask(this);
	fDead.store(1);
	fDeathPoint.Notify();
}

void VTask::Kill()
{
	if (IsMain())
		return;
	fDying.store(1);
	sLONG state = fState.load();
	while (state < TS_DYING) {
		if (fState.compare_exchange_weak(state, TS_DYING)) {
			if (state == TS_CREATING) {
				Die(); // never run: nothing will end it otherwise
				return;
			}
			break;
		}
	}
	SetMessageQueueEvent();
}

void VTask::Exit(VTask* inNextFiber)
{
	VTask* current = GetCurrent();
	if (current != this || IsMain()) {
		fprintf(stderr, "VTask::Exit called for task %d from task %d\n", fID, current->fID);
		std::abort();
	}
	fExitTarget = inNextFiber;
	throw TaskExit{};
}

bool VTask::WaitForDeath(sLONG inMilliseconds)
{
	if (fDead.load())
		return true;
	if (GetCurrent() == this || IsMain())
		return false;
	return fDeathPoint.WaitWhileEqual(fDead, 0, inMilliseconds);
}

// --- Identity

void VTask::SetName(const VString& inName)
{
	std::lock_guard<std::mutex> lock(fLock);
	fName = inName;
}

void VTask::GetName(VString& outName) const
{
	std::lock_guard<std::mutex> lock(fLock);
	outName = fName;
}

VString VTask::GetName() const
{
	VString name;
	GetName(name);
	return name;
}

VTask* VTask::GetMain() { return VTaskMgr::Get()->GetMainTask(); }

VTask* VTask::FindCurrent()
{
	if (VTask* task = tCurrentTask)
		return task;
	if (IsMainThread()) {
		VTask* main = GetMain();
		tCurrentTask = main;
		main->RecordThreadStack();
		return main;
	}
	return AdoptCurrentThread();
}

VTask* VTask::AdoptCurrentThread()
{
	// Ends with the thread: the holder's destructor runs at thread exit.
	struct Holder {
		VTask* fTask = nullptr;
		~Holder()
		{
			if (fTask) {
				fTask->Die();
				tCurrentTask = nullptr;
				fTask->Release();
			}
		}
	};
	thread_local Holder tHolder;
	if (!tHolder.fTask) {
		tHolder.fTask = new VTask(eTaskStylePreemptive, kTASK_KIND_ADOPTED);
		tHolder.fTask->fSystemID.store(sLONG(gettid()));
		tHolder.fTask->RecordThreadStack();
	}
	tCurrentTask = tHolder.fTask;
	return tHolder.fTask;
}

VIntlMgr* VTask::GetCurrentIntlManager()
{
	VIntlMgr* mgr = GetCurrent()->fIntlMgr.load();
	return mgr ? mgr : VIntlMgr::GetDefaultMgr();
}

// --- Errors

VErrorTaskContext* VTask::GetErrorContext()
{
	if (!fErrorContext) {
		fErrorContext = std::make_unique<VErrorTaskContext>();
		fErrorContext->SetTaskName(GetName());
	}
	return fErrorContext.get();
}

void VTask::InstallErrorContextProvider() { ErrorTaskContextProviderSlot().Install(&sTaskErrorContexts); }

VError VTask::PushError(VErrorBase* inError) { return GetErrorContext()->PushError(inError); }

VError VTask::PushRetainedError(VErrorBase* inError)
{
	VRefPtr<VErrorBase> error(inError, false);
	return GetErrorContext()->PushError(inError);
}

VError VTask::GetLastError() { return GetErrorContext()->GetLastError(); }

void VTask::FlushErrors() { GetErrorContext()->FlushErrors(); }

// --- Stacks and fibers

bool VTask::GetMainThreadStack(char*& outBottom, VSize& outBytes)
{
	// glibc's pthread_getattr_np reads /proc/self/maps for the main thread. The kernel puts the
	// program's file name last at the stack's top (a null pointer above it), and the stack may
	// grow from there down to the soft limit, below which nothing is mapped while that limit
	// is a sane one.
	constexpr rlim_t kSaneLimit = rlim_t(1) << 30;
	rlimit limit{};
	if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kSaneLimit)
		return false;
	const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
	if (!name)
		return false;
	const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
	const uintptr_t top = (uintptr_t(name) + std::strlen(name) + 1 + sizeof(void*) + page - 1) & ~(page - 1);
	const uintptr_t bytes = uintptr_t(limit.rlim_cur) & ~(page - 1);
	// The caller's frame must lie in that range (not so on another thread, or with a stack
	// the program moved).
	const uintptr_t frame = uintptr_t(__builtin_frame_address(0));
	if (bytes == 0 || frame >= top || top - frame >= bytes)
		return false;
	outBottom = reinterpret_cast<char*>(top - bytes);
	outBytes = VSize(bytes);
	return true;
}

void VTask::RecordThreadStack()
{
	if (fStackBottom)
		return;
	if (IsMainThread() && GetMainThreadStack(fStackBottom, fStackBytes))
		return;
	pthread_attr_t attr;
	if (pthread_getattr_np(pthread_self(), &attr) != 0)
		return;
	void* address = nullptr;
	size_t size = 0;
	size_t guard = 0;
	pthread_attr_getstack(&attr, &address, &size);
	pthread_attr_getguardsize(&attr, &guard);
	pthread_attr_destroy(&attr);
	// The guard page is inside the reported range for threads made by pthread_create.
	fStackBottom = static_cast<char*>(address) + guard;
	fStackBytes = size > guard ? size - guard : size;
}

bool VTask::StartFiber()
{
	try {
		FiberStackAllocator allocator(fStackSize);
		ctx::stack_context stack = allocator.allocate();
		// The allocator puts one guard page below the stack.
		VSize page = ctx::stack_traits::page_size();
		fStackBottom = static_cast<char*>(stack.sp) - stack.size + page;
		fStackBytes = stack.size - page;
		fSystemID.store(sLONG(getpid()));
		fFiber = std::make_unique<FiberContext>();
		// Making the fiber enters its stack to lay out its first frames and comes straight back.
		// Told as a switch there and back, so that the sanitizer keeps those frames on the new
		// stack: in the maker's fake stack, they would go with the maker, which may end first.
		VTask* maker = GetCurrent();
		void* makerFakeStack = nullptr;
		StartSwitch(&makerFakeStack, maker->fStackBottom, maker->fStackBytes);
		fFiber->fContinuation = ctx::fiber(std::allocator_arg, ctx::preallocated(stack.sp, stack.size, stack), allocator,
			[this](ctx::fiber&& caller) { return FiberContext::Main(this, std::move(caller)); });
		FinishSwitch(makerFakeStack);
	} catch (const std::exception&) {
		fFiber.reset();
		return false;
	}
	return true;
}

void VTask::AccountRun(VTask* inTask)
{
	if (!IsMainThread())
		return;
	AccountSlice(inTask);
	CPUWindow* window = Window();
	if (window && CoarseMicros() - window->fStartWall >= kCPUWindowMicros)
		FlushCPUAccounting();
}

inline void VTask::CountSlice()
{
	// The window is made on the main thread's first account; a task gets its entry at its
	// first account in each window.
	CPUWindow* window = tCPUWindow;
	sLONG index = fShareIndex;
	if (!window || index < 0) [[unlikely]] {
		AccountFirstSlice(this);
		return;
	}
	uint64_t now = ReadCycleCounter();
	// A counter read on another processor may lag a little: nothing is then counted.
	uint64_t spent = now > window->fLastCount ? now - window->fLastCount : 0;
	window->fLastCount = now;
	window->fShares[size_t(index)].second += spent;
}

void VTask::AccountSlice(VTask* inTask) { inTask->CountSlice(); }

void VTask::AccountFirstSlice(VTask* inTask)
{
	// Only the main thread's accounting makes a window.
	CPUWindow* window = tCPUWindow;
	if (!window && (!IsMainThread() || !(window = Window())))
		return;
	if (inTask->fShareIndex < 0) {
		inTask->Retain();
		inTask->fShareIndex = sLONG(window->fShares.size());
		window->fShares.emplace_back(inTask, 0);
	}
	AccountSlice(inTask);
}

void VTask::FlushCPUAccounting()
{
	if (!IsMainThread())
		return;
	if (!Window())
		return;
	CPUWindow& window = *Window();
	// The running task's time up to now belongs to this window.
	AccountSlice(GetCurrent());
	sLONG8 cpu = ThreadCPUMicros();
	sLONG8 spentCPU = cpu - window.fStartCPU;
	uint64_t spentCount = 0;
	for (const auto& share : window.fShares)
		spentCount += share.second;
	std::vector<std::pair<VTask*, uint64_t>> shares;
	shares.swap(window.fShares);
	window.fStartWall = CoarseMicros();
	// With nothing counted (the counter lagged), the time waits for the next window.
	if (spentCount > 0)
		window.fStartCPU = cpu;
	for (const auto& [task, count] : shares) {
		task->fShareIndex = -1;
		if (spentCount > 0)
			task->fCPUMicros += sLONG8(double(spentCPU) * double(count) / double(spentCount));
		task->Release();
	}
	// The next window reuses the room.
	shares.clear();
	if (window.fShares.empty())
		window.fShares.swap(shares);
}

// Inlined in YieldToFiber, its one caller: a switch is two calls less.
inline void VTask::SwitchFiber(VTask* inFrom, VTask* inTo)
{
	tSwitchFrom = inFrom;
	tCurrentTask = inTo;
	VErrorTaskContext::NoteTaskSwitch();
	void* fakeStack = nullptr;
	StartSwitch(&fakeStack, inTo->fStackBottom, inTo->fStackBytes);
	ctx::fiber continuation = std::move(inTo->fFiber->fContinuation).resume();
	FinishSwitch(fakeStack);
	FiberContext::KeepContinuation(std::move(continuation));
}

void VTask::YieldToFiber()
{
	if (!IsCooperative() || !IsMainThread())
		return;
	VTask* current = tCurrentTask ? tCurrentTask : GetCurrent();
	if (current == this || GetState() == TS_DEAD || !fFiber || !fFiber->fContinuation)
		return;
	SwitchFiber(current, this);
}

void VTask::SwitchToWaitingTask()
{
	// On the main thread the current task is known: the main task or a fiber it switched to.
	SwitchFiber(tCurrentTask, this);
}

void VTask::RunWaitingTaskSlice()
{
	SwitchFiber(tCurrentTask, this);
	CountSlice();
}

namespace {

// A cooperative task's call into the scheduler in charge, which takes no reference: the
// cooperative tasks all run on the main thread, which alone replaces the scheduler.
class StSchedulerCall {
public:
	StSchedulerCall()
		: fManager(VTaskMgr::Get())
		, fScheduler(fManager->EnterSchedulerCall())
	{}
	~StSchedulerCall() { fManager->LeaveSchedulerCall(); }
	StSchedulerCall(const StSchedulerCall&) = delete;
	StSchedulerCall& operator=(const StSchedulerCall&) = delete;
	IFiberScheduler* operator->() const { return fScheduler; }

private:
	VTaskMgr* fManager;
	IFiberScheduler* fScheduler;
};

} // namespace

void VTask::Yield()
{
	VTask* current = GetCurrent();
	if (!current->IsCooperative())
		return; // a thread is preempted anyway
	StSchedulerCall scheduler;
	scheduler->YieldIfSliceOver();
}

std::atomic<bool> VYieldPacer::sPacedByClock{ false };

bool VYieldPacer::DueAtCheck()
{
	if (PacedByClock())
		return DueAtCheckByClock();
	CountRuns();
	if (fSteps >= kStepsPerYield && fLastTicks >= 0) {
		// The budget is spent: the yield comes whatever the clock says, and the next read tells
		// whether it moved meanwhile.
		fSteps = 0;
		++fYields;
		Arm(fReadEvery);
		return true;
	}
	const sLONG8 now = GetCoarseClockTicks();
	++fClockReads;
	if (now == fLastTicks) {
		// (Within the budget: a clock read before is the last one.)
		fReadEvery = std::min(fReadEvery * 2, kMostStepsPerClockRead);
		ArmWithinBudget();
		return false;
	}
	fReadEvery = kStepsPerClockRead;
	fSteps = 0;
	fLastTicks = now;
	++fYields;
	Arm(fReadEvery);
	return true;
}

bool VYieldPacer::DueAtCheckByClock()
{
	const sLONG8 now = GetCoarseClockTicks();
	++fClockReads;
	if (now == fLastTicks) {
		fReadEvery = std::min(fReadEvery * 2, kMostStepsPerClockReadByClock);
		Arm(fReadEvery);
		return false;
	}
	fReadEvery = kStepsPerClockRead;
	fSteps = 0;
	fLastTicks = now;
	++fYields;
	Arm(fReadEvery);
	return true;
}

sLONG8 VYieldPacer::GetCoarseClockTicks()
{
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
	return sLONG8(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A fiber yields through the scheduler until one installs its shortcut.
class VSchedulerFiberYield final : public IFiberYieldShortcut {
public:
	void YieldFiberNow() override { VTask::YieldNowWithoutShortcut(VTask::GetCurrent()); }
};

QZ_DEFINE_SERVICE_SLOT(IFiberYieldShortcut, VSchedulerFiberYield, FiberYieldShortcutSlot);

void VTask::YieldNow()
{
	// A fiber's yield through the shortcut is a tail call: no frame of its own.
	VTask* current = GetCurrent();
	if (current->IsFiber()) {
		FiberYieldShortcutSlot().Get().YieldFiberNow();
		return;
	}
	YieldNowWithoutShortcut(current);
}

void VTask::YieldNowWithoutShortcut(VTask* inCurrent)
{
	if (!inCurrent->IsCooperative()) {
		sched_yield();
		return;
	}
	StSchedulerCall scheduler;
	scheduler->YieldToOthers();
}

void VTask::Sleep(sLONG inMilliseconds)
{
	if (inMilliseconds <= 0) {
		YieldNow();
		return;
	}
	VTask* current = GetCurrent();
	current->fWakePoint.WaitWhileEqual(current->fDying, 0, inMilliseconds);
}

sLONG VTask::GetCurrentFreeStackSize()
{
	VTask* current = GetCurrent();
	const char* frame = static_cast<const char*>(__builtin_frame_address(0));
	if (!current->fStackBottom || frame < current->fStackBottom)
		return 0;
	VSize free = VSize(frame - current->fStackBottom);
	return sLONG(std::min<VSize>(free, 0x7FFFFFFF));
}

void VTask::SetSystemEventPolling(bool inOn)
{
	VTask* current = GetCurrent();
	std::lock_guard<std::mutex> lock(current->fLock);
	if (inOn) {
		if (current->fPollingOffCount > 0)
			--current->fPollingOffCount;
	} else {
		++current->fPollingOffCount;
	}
}

bool VTask::IsSystemEventPollingOn()
{
	VTask* current = GetCurrent();
	std::lock_guard<std::mutex> lock(current->fLock);
	return current->fPollingOffCount == 0;
}

// --- Data keys and user states

VTaskDataKey VTask::CreateDataKey(TaskDataDestructor inDestructor)
{
	const VTaskDataKey key = KeyTable().Add(inDestructor);
	if (inDestructor && key >= 1 && size_t(key) <= kLockFreeDataKeys)
		sLockFreeKeysWithDestructor.fetch_or(uint32_t(1) << (key - 1), std::memory_order_release);
	return key;
}

void* VTask::GetDataLocked(VTaskDataKey inKey) const
{
	std::lock_guard<std::mutex> lock(fLock);
	auto it = fData.find(inKey);
	return it == fData.end() ? nullptr : it->second;
}

void VTask::SetDataOwned(VTaskDataKey inKey, void* inData)
{
	void* old = nullptr;
	if (inKey >= 1 && size_t(inKey) <= kLockFreeDataKeys) {
		std::atomic<void*>& slot = fLockFreeData[size_t(inKey - 1)];
		// Setting the value already there writes nothing and destroys nothing.
		old = slot.load(std::memory_order_acquire);
		if (old == inData)
			return;
		old = slot.exchange(inData, std::memory_order_acq_rel);
	} else {
		std::lock_guard<std::mutex> lock(fLock);
		void*& slot = fData[inKey];
		old = std::exchange(slot, inData);
	}
	if (old && old != inData)
		if (TaskDataDestructor destructor = KeyTable().Find(inKey))
			destructor(old);
}

sLONG VTask::PushUserState(sLONG inState)
{
	std::lock_guard<std::mutex> lock(fLock);
	fUserStates.push_back(inState);
	return sLONG(fUserStates.size()) - 1;
}

void VTask::PopUserState(sLONG inToken)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (inToken >= 0 && size_t(inToken) < fUserStates.size())
		fUserStates.resize(size_t(inToken));
}

sLONG VTask::GetUserState() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fUserStates.empty() ? 0 : fUserStates.back();
}

// --- Accounting

void VTask::GetCPUTimes(Real& outUser, Real& outSystem) const
{
	outUser = outSystem = 0;
	if (!IsCooperative()) {
		sLONG tid = GetSystemID();
		sLONG8 user = 0, system = 0;
		if (GetState() != TS_DEAD && tid != 0 && ReadThreadTimes(tid, user, system)) {
			outUser = Real(user) / 1e6;
			outSystem = Real(system) / 1e6;
		}
		return;
	}
	// Cooperative tasks share the main thread: their time is split like the thread's.
	FlushCPUAccounting();
	sLONG8 own = fCPUMicros.load();
	sLONG8 user = 0, system = 0;
	Real userShare = 1.0;
	if (ReadThreadTimes(sLONG(getpid()), user, system) && user + system > 0)
		userShare = Real(user) / Real(user + system);
	outUser = Real(own) / 1e6 * userShare;
	outSystem = Real(own) / 1e6 - outUser;
}

Real VTask::GetCPUTime() const
{
	if (!IsCooperative()) {
		sLONG tid = GetSystemID();
		sLONG8 user = 0, system = 0;
		if (GetState() != TS_DEAD && tid != 0 && ReadThreadTimes(tid, user, system))
			return Real(user + system) / 1e6;
		return 0;
	}
	FlushCPUAccounting();
	return Real(fCPUMicros.load()) / 1e6;
}

Real VTask::GetCPUUsage()
{
	Real user = 0, system = 0;
	GetCPUTimes(user, system);
	sLONG8 cpu = sLONG8((user + system) * 1e6);
	sLONG8 now = VSystem::GetCurrentMicroseconds();
	std::lock_guard<std::mutex> lock(fLock);
	sLONG8 wall = now - fLastUsageWall;
	sLONG8 spent = cpu - fLastUsageCPU;
	fLastUsageWall = now;
	fLastUsageCPU = cpu;
	return wall > 0 ? std::clamp(Real(spent) * 100.0 / Real(wall), 0.0, 100.0) : 0.0;
}

void VTask::Yield(void (*inBefore)(void*), void* inArgument)
{
	VTask* current = GetCurrent();
	if (!current->IsCooperative())
		return;
	StSchedulerCall scheduler;
	scheduler->YieldIfSliceOverAfter(inBefore, inArgument);
}

} // namespace ulmo
