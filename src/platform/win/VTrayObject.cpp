#include "platform/win/VTrayObject.h"

#include "platform/base/RuntimeModules.h"
#include "platform/paint/VImage.h"
#include "platform/win/VNotification.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ulmo {

namespace {

constexpr const char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr const char kWatcherPath[] = "/StatusNotifierWatcher";
// The bus wait is bounded so that timers and new objects are served without a message.
constexpr uint64_t kTurnMicroseconds = 20000;

std::atomic<bool> sTimersRunning{ true };
std::atomic<uint64_t> sNextPath{ 1 };

// sd-bus, opened at the first icon: programs that show none do not map libsystemd.
struct TrayBus {
	decltype(&sd_bus_open_user) fOpenUser = nullptr;
	decltype(&sd_bus_add_object_vtable) fAddObjectVTable = nullptr;
	decltype(&sd_bus_slot_unref) fSlotUnref = nullptr;
	decltype(&sd_bus_call_method) fCallMethod = nullptr;
	decltype(&sd_bus_emit_signal) fEmitSignal = nullptr;
	decltype(&sd_bus_message_append) fAppend = nullptr;
	decltype(&sd_bus_message_append_array) fAppendArray = nullptr;
	decltype(&sd_bus_message_open_container) fOpenContainer = nullptr;
	decltype(&sd_bus_message_close_container) fCloseContainer = nullptr;
	decltype(&sd_bus_reply_method_return) fReplyReturn = nullptr;
	decltype(&sd_bus_message_unref) fMessageUnref = nullptr;
	decltype(&sd_bus_error_free) fErrorFree = nullptr;
	decltype(&sd_bus_process) fProcess = nullptr;
	decltype(&sd_bus_wait) fWait = nullptr;
	decltype(&sd_bus_flush_close_unref) fFlushCloseUnref = nullptr;
	const unsigned* fVTableFormat = nullptr;
};

const TrayBus* OpenTrayBus()
{
	static TrayBus library;
	void* handle = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "sd_bus_open_user", library.fOpenUser)
		&& ResolveLibraryFunction(handle, "sd_bus_add_object_vtable", library.fAddObjectVTable) && ResolveLibraryFunction(handle, "sd_bus_slot_unref", library.fSlotUnref)
		&& ResolveLibraryFunction(handle, "sd_bus_call_method", library.fCallMethod) && ResolveLibraryFunction(handle, "sd_bus_emit_signal", library.fEmitSignal)
		&& ResolveLibraryFunction(handle, "sd_bus_message_append", library.fAppend) && ResolveLibraryFunction(handle, "sd_bus_message_append_array", library.fAppendArray)
		&& ResolveLibraryFunction(handle, "sd_bus_message_open_container", library.fOpenContainer)
		&& ResolveLibraryFunction(handle, "sd_bus_message_close_container", library.fCloseContainer)
		&& ResolveLibraryFunction(handle, "sd_bus_reply_method_return", library.fReplyReturn) && ResolveLibraryFunction(handle, "sd_bus_message_unref", library.fMessageUnref)
		&& ResolveLibraryFunction(handle, "sd_bus_error_free", library.fErrorFree) && ResolveLibraryFunction(handle, "sd_bus_process", library.fProcess)
		&& ResolveLibraryFunction(handle, "sd_bus_wait", library.fWait) && ResolveLibraryFunction(handle, "sd_bus_flush_close_unref", library.fFlushCloseUnref);
	library.fVTableFormat = static_cast<const unsigned*>(::dlsym(handle, "sd_bus_object_vtable_format"));
	return bound && library.fVTableFormat ? &library : nullptr;
}

const TrayBus* GetTrayBus()
{
	static const TrayBus* sLibrary = OpenTrayBus();
	return sLibrary;
}

uint64_t NowMilliseconds()
{
	return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uBYTE Unpremultiply(uint32_t inChannel, uint32_t inAlpha)
{
	return inAlpha == 0 ? 0 : uBYTE(std::min<uint32_t>(255, (inChannel * 255 + inAlpha / 2) / inAlpha));
}

} // namespace

const char* GetTrayStatusName(ETrayStatus inStatus)
{
	switch (inStatus) {
	case ETrayStatus::kActive: return "Active";
	case ETrayStatus::kNeedsAttention: return "NeedsAttention";
	case ETrayStatus::kPassive: break;
	}
	return "Passive";
}

VTrayPixmap VTrayPixmap::FromImage(const VImage* inImage)
{
	VTrayPixmap pixmap;
	if (!inImage)
		return pixmap;
	pixmap.fWidth = inImage->GetWidth();
	pixmap.fHeight = inImage->GetHeight();
	pixmap.fBytes.reserve(size_t(pixmap.fWidth) * size_t(pixmap.fHeight) * 4);
	const uBYTE* rows = inImage->GetData();
	for (sLONG y = 0; y < pixmap.fHeight; ++y) {
		const auto* row = reinterpret_cast<const uint32_t*>(rows + size_t(y) * size_t(inImage->GetStride()));
		for (sLONG x = 0; x < pixmap.fWidth; ++x) {
			const uint32_t pixel = row[x];
			const uint32_t alpha = pixel >> 24;
			pixmap.fBytes.push_back(uBYTE(alpha));
			pixmap.fBytes.push_back(Unpremultiply((pixel >> 16) & 0xFF, alpha));
			pixmap.fBytes.push_back(Unpremultiply((pixel >> 8) & 0xFF, alpha));
			pixmap.fBytes.push_back(Unpremultiply(pixel & 0xFF, alpha));
		}
	}
	return pixmap;
}

// The tray: the objects, the bus and the task that serves both. The objects' state is read
// and written under its lock, which the task holds while it answers the bus and runs timers.
class VTrayHost {
public:
	static VTrayHost& Get()
	{
		// Never destroyed: its task may still be ending when the program's statics go.
		static VTrayHost* sHost = new VTrayHost;
		return *sHost;
	}

	std::recursive_mutex& GetLock() { return fLock; }

	size_t CountObjects()
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		return fObjects.size();
	}

	void Add(VTrayObject* inObject)
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		fObjects.push_back(inObject);
		if (!fRunning) {
			fRunning = true;
			std::thread([this] { Run(); }).detach();
		}
	}

	void Remove(VTrayObject* inObject)
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		fObjects.erase(std::remove(fObjects.begin(), fObjects.end(), inObject), fObjects.end());
		Unpublish(*inObject);
	}

	// Unpublished objects are published at the next turn; published ones owe their signals.
	void Unpublish(VTrayObject& ioObject)
	{
		if (ioObject.fSlot && fLibrary)
			fLibrary->fSlotUnref(static_cast<sd_bus_slot*>(ioObject.fSlot));
		ioObject.fSlot = nullptr;
	}

private:
	void Run()
	{
		for (;;) {
			{
				std::lock_guard<std::recursive_mutex> lock(fLock);
				if (fObjects.empty()) {
					CloseBus();
					fRunning = false;
					return;
				}
				OpenBus();
				if (fBus)
					while (fLibrary->fProcess(fBus, nullptr) > 0) {
					}
				RunTimers();
				if (fBus)
					Publish();
			}
			if (fBus)
				(void)fLibrary->fWait(fBus, kTurnMicroseconds);
			else
				std::this_thread::sleep_for(std::chrono::microseconds(kTurnMicroseconds));
		}
	}

	void OpenBus()
	{
		if (fBus || fBusTried)
			return;
		fBusTried = true;
		const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
		fLibrary = GetTrayBus();
		if (fLibrary)
			kItemVTable[0].x.start.vtable_format_reference = fLibrary->fVTableFormat;
		if (!address || !*address || !fLibrary || fLibrary->fOpenUser(&fBus) < 0) {
			fBus = nullptr;
			static std::once_flag sSaid;
			std::call_once(sSaid, [] { std::fputs("qz: no session bus: the notification-area icons are not shown\n", stderr); });
		}
	}

	void CloseBus()
	{
		for (VTrayObject* object : fObjects)
			Unpublish(*object);
		if (fBus)
			fLibrary->fFlushCloseUnref(fBus);
		fBus = nullptr;
		fBusTried = false;
	}

	void RunTimers()
	{
		if (!sTimersRunning.load())
			return;
		const uint64_t now = NowMilliseconds();
		// A copy: an idle step may delete its object or make others.
		const std::vector<VTrayObject*> objects = fObjects;
		for (VTrayObject* object : objects) {
			if (std::find(fObjects.begin(), fObjects.end(), object) == fObjects.end() || object->fPeriod == 0 || object->fNextTick > now)
				continue;
			object->fNextTick = now + object->fPeriod;
			object->Idle();
		}
	}

	void Publish()
	{
		for (VTrayObject* object : fObjects) {
			if (!object->fShown) {
				Unpublish(*object);
				continue;
			}
			if (!object->fSlot) {
				Register(*object);
				continue;
			}
			const char* path = object->fPath.c_str();
			if (object->fStatusChanged)
				fLibrary->fEmitSignal(fBus, path, kItemInterface, "NewStatus", "s", GetTrayStatusName(object->fStatus));
			if (object->fIconChanged)
				fLibrary->fEmitSignal(fBus, path, kItemInterface, "NewIcon", "");
			if (object->fTitleChanged)
				fLibrary->fEmitSignal(fBus, path, kItemInterface, "NewTitle", "");
			object->fStatusChanged = object->fIconChanged = object->fTitleChanged = false;
		}
	}

	void Register(VTrayObject& ioObject)
	{
		sd_bus_slot* slot = nullptr;
		if (fLibrary->fAddObjectVTable(fBus, &slot, ioObject.fPath.c_str(), kItemInterface, kItemVTable, &ioObject) < 0) {
			ioObject.fShown = false;
			return;
		}
		ioObject.fSlot = slot;
		ioObject.fStatusChanged = ioObject.fIconChanged = ioObject.fTitleChanged = false;
		// The watcher takes an object path as the item of the sender's connection.
		sd_bus_error error = SD_BUS_ERROR_NULL;
		sd_bus_message* reply = nullptr;
		(void)fLibrary->fCallMethod(fBus, kWatcherService, kWatcherPath, kWatcherService, "RegisterStatusNotifierItem", &error, &reply, "s", ioObject.fPath.c_str());
		fLibrary->fErrorFree(&error);
		fLibrary->fMessageUnref(reply);
	}

	static VTrayObject& ObjectOf(void* inUserData) { return *static_cast<VTrayObject*>(inUserData); }

	static int GetText(sd_bus*, const char*, const char*, const char* inProperty, sd_bus_message* ioReply, void* inObject, sd_bus_error*)
	{
		const TrayBus& bus = *GetTrayBus();
		VTrayObject& object = ObjectOf(inObject);
		const std::string property(inProperty);
		std::string text;
		if (property == "Category")
			text = "ApplicationStatus";
		else if (property == "Id")
			text = "qz-" + std::to_string(::getpid()) + object.fPath.substr(object.fPath.rfind('/'));
		else if (property == "Title")
			text = object.fTitle.ToUTF8();
		else if (property == "Status")
			text = GetTrayStatusName(object.fStatus);
		return bus.fAppend(ioReply, "s", text.c_str());
	}

	static int GetIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* ioReply, void*, sd_bus_error*)
	{
		return GetTrayBus()->fAppend(ioReply, "b", 0);
	}

	static int GetPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* ioReply, void* inObject, sd_bus_error*)
	{
		const TrayBus& bus = *GetTrayBus();
		const VTrayPixmap& icon = ObjectOf(inObject).fIcon;
		int result = bus.fOpenContainer(ioReply, 'a', "(iiay)");
		if (result >= 0 && !icon.IsEmpty()) {
			result = bus.fOpenContainer(ioReply, 'r', "iiay");
			if (result >= 0)
				result = bus.fAppend(ioReply, "ii", int32_t(icon.fWidth), int32_t(icon.fHeight));
			if (result >= 0)
				result = bus.fAppendArray(ioReply, 'y', icon.fBytes.data(), icon.fBytes.size());
			if (result >= 0)
				result = bus.fCloseContainer(ioReply);
		}
		return result >= 0 ? bus.fCloseContainer(ioReply) : result;
	}

	static int Ignore(sd_bus_message* inCall, void*, sd_bus_error*) { return GetTrayBus()->fReplyReturn(inCall, ""); }

	// Its start names the library's vtable format, which is known once the library is open.
	static sd_bus_vtable kItemVTable[];

	std::recursive_mutex fLock;
	std::vector<VTrayObject*> fObjects;
	bool fRunning = false;
	const TrayBus* fLibrary = nullptr;
	sd_bus* fBus = nullptr;
	bool fBusTried = false;
};

sd_bus_vtable VTrayHost::kItemVTable[] = {
	{ .type = _SD_BUS_VTABLE_START,
		.flags = 0,
		.x = { .start = { .element_size = sizeof(sd_bus_vtable), .features = _SD_BUS_VTABLE_PARAM_NAMES, .vtable_format_reference = nullptr } } },
	SD_BUS_PROPERTY("Category", "s", VTrayHost::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	SD_BUS_PROPERTY("Id", "s", VTrayHost::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	SD_BUS_PROPERTY("Title", "s", VTrayHost::GetText, 0, 0),
	SD_BUS_PROPERTY("Status", "s", VTrayHost::GetText, 0, 0),
	SD_BUS_PROPERTY("IconPixmap", "a(iiay)", VTrayHost::GetPixmap, 0, 0),
	SD_BUS_PROPERTY("ItemIsMenu", "b", VTrayHost::GetIsMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	SD_BUS_METHOD("Activate", "ii", "", VTrayHost::Ignore, 0),
	SD_BUS_METHOD("SecondaryActivate", "ii", "", VTrayHost::Ignore, 0),
	SD_BUS_METHOD("ContextMenu", "ii", "", VTrayHost::Ignore, 0),
	SD_BUS_METHOD("Scroll", "is", "", VTrayHost::Ignore, 0),
	SD_BUS_SIGNAL("NewTitle", "", 0),
	SD_BUS_SIGNAL("NewIcon", "", 0),
	SD_BUS_SIGNAL("NewStatus", "s", 0),
	SD_BUS_VTABLE_END,
};

VTrayObject::VTrayObject()
	: fPath("/org/qz/StatusNotifierItem/" + std::to_string(sNextPath.fetch_add(1)))
{
	VTrayHost::Get().Add(this);
}

VTrayObject::~VTrayObject()
{
	VTrayHost::Get().Remove(this);
}

void VTrayObject::Show()
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	fShown = true;
}

void VTrayObject::Hide()
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	fShown = false;
}

bool VTrayObject::IsShown() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fShown;
}

void VTrayObject::SetIcon(const VTrayPixmap& inIcon)
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	++fIconSets;
	if (fIcon == inIcon)
		return;
	fIcon = inIcon;
	fIconChanged = true;
}

sLONG VTrayObject::CountIconSets() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fIconSets;
}

VTrayPixmap VTrayObject::GetIcon() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fIcon;
}

void VTrayObject::SetStatus(ETrayStatus inStatus)
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	if (fStatus == inStatus)
		return;
	fStatus = inStatus;
	fStatusChanged = true;
}

ETrayStatus VTrayObject::GetStatus() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fStatus;
}

void VTrayObject::SetTitle(const VString& inTitle)
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	fTitle = inTitle;
	fTitleChanged = true;
}

void VTrayObject::EnableTimer(uLONG inMilliseconds)
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	fPeriod = inMilliseconds;
	fNextTick = NowMilliseconds() + inMilliseconds;
}

uLONG VTrayObject::GetTimerPeriod() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fPeriod;
}

void VTrayObject::Idle()
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	DoIdle();
	if (fDeleteWhenIdle)
		delete this;
}

void VTrayObject::SetBalloonMessage(const VString& inTitle, const VString& inText, sLONG, uLONG inDurationMs, sLONG)
{
	{
		std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
		++fBalloons;
	}
	(void)ShowDesktopNotification(inTitle, inText, int32_t(std::min<uLONG>(inDurationMs, uLONG(INT32_MAX))));
}

sLONG VTrayObject::CountBalloons() const
{
	std::lock_guard<std::recursive_mutex> lock(VTrayHost::Get().GetLock());
	return fBalloons;
}

void VTrayObject::DeleteWhenIdle()
{
	fDeleteWhenIdle = true;
}

std::unique_lock<std::recursive_mutex> VTrayObject::LockTray()
{
	return std::unique_lock<std::recursive_mutex>(VTrayHost::Get().GetLock());
}

void VTrayObject::SetTimersRunning(bool inRunning)
{
	sTimersRunning.store(inRunning);
}

size_t VTrayObject::CountObjects() { return VTrayHost::Get().CountObjects(); }


} // namespace ulmo
