#include "plugins/host/PluginCrashGuard.h"

#include <dlfcn.h>
#include <link.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kGuardedSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL };

struct GuardFrame {
	sigjmp_buf fJump;
	PluginCodeRange fRange;
	GuardFrame* fPrevious = nullptr;
};

thread_local GuardFrame* tGuard = nullptr;
struct sigaction sPreviousActions[NSIG];

uintptr_t FaultingInstruction(void* inContext)
{
	const auto* context = static_cast<const ucontext_t*>(inContext);
#if defined(__x86_64__)
	return uintptr_t(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
	return uintptr_t(context->uc_mcontext.pc);
#else
	(void)context;
	return 0;
#endif
}

void OnFault(int inSignal, siginfo_t* inInfo, void* inContext)
{
	GuardFrame* guard = tGuard;
	if (guard && guard->fRange.Contains(FaultingInstruction(inContext))) {
		tGuard = guard->fPrevious;
		siglongjmp(guard->fJump, inSignal);
	}
	// Not the plug-in's: the handler that was there before, or the default action.
	const struct sigaction& previous = sPreviousActions[inSignal];
	if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
		previous.sa_sigaction(inSignal, inInfo, inContext);
		return;
	}
	if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
		previous.sa_handler(inSignal);
		return;
	}
	signal(inSignal, SIG_DFL); // the faulting instruction runs again and ends the process
}

void InstallHandlers()
{
	static std::once_flag sOnce;
	std::call_once(sOnce, [] {
		for (int sig : kGuardedSignals) {
			struct sigaction action = {};
			action.sa_sigaction = &OnFault;
			action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
			sigemptyset(&action.sa_mask);
			sigaction(sig, &action, &sPreviousActions[sig]);
		}
	});
}

// Each thread that calls plug-ins gets an alternate stack, so that a plug-in that ran out of
// stack can still be stopped.
void EnsureAlternateStack()
{
	thread_local bool tHasStack = false;
	if (tHasStack)
		return;
	stack_t current = {};
	if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
		tHasStack = true;
		return;
	}
	const size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
	stack_t stack = {};
	stack.ss_sp = std::malloc(size); // kept for the thread's life
	stack.ss_size = size;
	tHasStack = stack.ss_sp && sigaltstack(&stack, nullptr) == 0;
}

struct RangeSearch {
	uintptr_t fBase;
	PluginCodeRange fRange;
};

int CollectSegments(dl_phdr_info* inInfo, size_t, void* ioSearch)
{
	auto* search = static_cast<RangeSearch*>(ioSearch);
	if (inInfo->dlpi_addr != search->fBase)
		return 0;
	for (int i = 0; i < inInfo->dlpi_phnum; ++i) {
		const ElfW(Phdr)& header = inInfo->dlpi_phdr[i];
		if (header.p_type != PT_LOAD)
			continue;
		const uintptr_t start = inInfo->dlpi_addr + header.p_vaddr;
		const uintptr_t end = start + header.p_memsz;
		search->fRange.fStart = search->fRange.fStart == 0 ? start : std::min(search->fRange.fStart, start);
		search->fRange.fEnd = std::max(search->fRange.fEnd, end);
	}
	return 1;
}

// The call itself: nothing with a destructor lives between the jump point and the entry.
int RunGuarded(GuardFrame& ioGuard, QzPluginEntryProc inEntry, int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	ioGuard.fPrevious = tGuard;
	// The mask is not saved: the handlers do not block their signal (SA_NODEFER), so nothing
	// is left to restore, and the call saves two system calls.
	const int stopped = sigsetjmp(ioGuard.fJump, 0);
	if (stopped != 0)
		return stopped;
	tGuard = &ioGuard;
	inEntry(inSelector, ioParameters, ioData, ioResult);
	tGuard = ioGuard.fPrevious;
	return 0;
}

} // namespace

PluginCodeRange FindLibraryCodeRange(const void* inAddressInLibrary)
{
	Dl_info info = {};
	if (!inAddressInLibrary || dladdr(inAddressInLibrary, &info) == 0 || !info.dli_fbase)
		return {};
	// dlpi_addr is the load bias: the base of the first segment less its address.
	RangeSearch search{ 0, {} };
	struct Finder {
		uintptr_t fBase;
		uintptr_t fBias = 0;
	} finder{ uintptr_t(info.dli_fbase) };
	dl_iterate_phdr(
		[](dl_phdr_info* inInfo, size_t, void* ioFinder) {
			auto* finder = static_cast<Finder*>(ioFinder);
			for (int i = 0; i < inInfo->dlpi_phnum; ++i)
				if (inInfo->dlpi_phdr[i].p_type == PT_LOAD && inInfo->dlpi_addr + inInfo->dlpi_phdr[i].p_vaddr - inInfo->dlpi_phdr[i].p_offset == finder->fBase) {
					finder->fBias = inInfo->dlpi_addr;
					return 1;
				}
			return 0;
		},
		&finder);
	search.fBase = finder.fBias;
	dl_iterate_phdr(&CollectSegments, &search);
	return search.fRange;
}

int GuardedPluginCall(QzPluginEntryProc inEntry, const PluginCodeRange& inRange, int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	InstallHandlers();
	EnsureAlternateStack();
	GuardFrame guard;
	guard.fRange = inRange;
	return RunGuarded(guard, inEntry, inSelector, ioParameters, ioData, ioResult);
}
