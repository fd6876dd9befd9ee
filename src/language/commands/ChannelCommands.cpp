// The byte channel of the language over a serial port: opened by its port code and settings
// (77), with a time-out (268) and character conversions (205); packets sent (103) and
// received up to a stop string or a count (104), the bytes waiting taken at once (172), the
// machine's ports listed (909), and records sent and received whole (78, 79). The channel is
// one for the program, shared by every process (preemptive ones too) under one lock; a read
// waits for its bytes in sleeps that let the other processes run, and data from the peer never
// sizes more than 64 MiB.

#include "language/commands/ChannelPackets.h"
#include "language/commands/ChannelTransfer.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/DocumentClosing.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "database/access/RecordImage.h"
#include "database/access/VDBTableContext.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "platform/base/VFileDesc.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "platform/panes/VFrame.h"
#include "platform/win/VSerialPort.h"
#include "platform/win/WinProfile.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <utility>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kOpenDocumentChannel = 10;
constexpr int32_t kCloseChannelCode = 11;
constexpr int32_t kCreateDocumentChannel = 12;
constexpr int32_t kOpenTextDocumentChannel = 13;
constexpr int32_t kTicksPerSecond = 60;
constexpr sLONG kPollMilliseconds = 166;
constexpr sLONG kWriteWaitMilliseconds = 5;
// The most a packet from the peer may take.
constexpr size_t kMaxPacketBytes = size_t(64) << 20;
// A text of the Mac character set holds fewer bytes than this, and a counted text read at most
// kMaxMacTextBytes.
constexpr size_t kMaxMacPacketBytes = 31999;

// A record image holds its version and its end at least.
constexpr size_t kMinimumRecordImage = 3;
// The value kind a record's image failure is reported for.
constexpr uint8_t kRecordImageValueKind = 12;
// A new record made after a failed receive follows the automatic relations.
constexpr sLONG kLoadRelatedRecords = 0x03;

// Errors and their messages (list 52).
constexpr int32_t kChannelMessage = 52;
constexpr int32_t kErrorChannelNotOpen = kErrorFileNotMade;
constexpr int32_t kUnknownCharSetMessage = 129;

struct ChannelState {
	std::mutex fLock;
	VSerialPort fPort;
	std::atomic<sLONG8> fTimeoutTicks{ 0 };
	// Guarded by the lock.
	uint8_t fReceiveMap[256];
	uint8_t fSendMap[256];
	// The document of a document channel (a reference of the opening process's files); 0 for
	// the serial port.
	int32_t fDocument = 0;
	std::atomic<CharSet> fSendCharSet{ VTC_UTF_8 };
	std::atomic<CharSet> fReceiveCharSet{ VTC_UTF_8 };

	ChannelState()
	{
		std::iota(std::begin(fReceiveMap), std::end(fReceiveMap), uint8_t(0));
		std::iota(std::begin(fSendMap), std::end(fSendMap), uint8_t(0));
	}
};

ChannelState& Channel()
{
	static ChannelState sState;
	return sState;
}

void RaiseChannelError(CommandCallBlock& ioBlock, int32_t inNumber)
{
	(void)ThrowLanguageError(GetCommandContext(ioBlock), kChannelMessage, inNumber);
}

void RaiseSerialError(CommandCallBlock& ioBlock, VError inError)
{
	(void)RaiseCommandError(MapErrorToLanguageCode(inError), ioBlock);
}

bool IsInterruptChordDown() { return VEventMgr::IsControlKeyDown() && VEventMgr::IsAlternateKeyDown() && VEventMgr::IsShiftKeyDown(); }

using Clock = std::chrono::steady_clock;

VQzFileManager* CommandFiles(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetFileManager() : nullptr;
}

// The document a call reads or writes: its own reference (a first parameter of the time kind)
// or the channel's; null for the serial port. outUnknown when a reference names no open
// document of the process (-51 raised).
VFileDesc* CallDocument(CommandCallBlock& ioBlock, bool inOwnReference, bool& outUnknown)
{
	outUnknown = false;
	int32_t reference = 0;
	if (inOwnReference) {
		reference = GetParamDocumentRef(ioBlock, 1);
	} else {
		std::lock_guard<std::mutex> lock(Channel().fLock);
		reference = Channel().fDocument;
	}
	if (reference == 0)
		return nullptr;
	VQzFileManager* files = CommandFiles(ioBlock);
	VFileDesc* document = files ? files->FindFileDesc(reference) : nullptr;
	if (!document) {
		outUnknown = true;
		RaiseCommandError(kErrorBadDocumentReference, ioBlock);
	}
	return document;
}

// Reads from the port until inAccept says the bytes are enough (answering how many of them
// make the packet), the time-out passes since the last byte (-9990), the interrupt chord is
// held (-9994), or the packet would pass inLimit (-108). The reads take what waits and sleep
// between empty rounds.
// A document gives what it holds up to its end, which ends the packet unaccepted (no error).
template <class Accept>
bool ReadFromPort(CommandCallBlock& ioBlock, VFileDesc* inDocument, size_t inLimit, std::vector<uint8_t>& outBytes, Accept&& inAccept)
{
	ChannelState& channel = Channel();
	auto last = Clock::now();
	uint8_t chunk[4096];
	if (size_t packet = 0; inAccept.Done(outBytes, packet))
		return true;
	for (;;) {
		size_t read = 0;
		if (inDocument) {
			VSize got = 0;
			const VSize wanted = std::min(sizeof(chunk), inAccept.Wanted(outBytes));
			const VError error = inDocument->GetData(chunk, wanted, 0, FPOS_CURRENT, &got);
			if (error != VE_OK && error != VE_STREAM_EOF) {
				RaiseToolkitFileError(ioBlock, kMessageReadDocument, error, VFilePath());
				return false;
			}
			if (got == 0)
				return false;
			read = got;
		} else {
			if (IsInterruptChordDown()) {
				RaiseChannelError(ioBlock, kErrorChannelInterrupted);
				return false;
			}
			std::lock_guard<std::mutex> lock(channel.fLock);
			if (!channel.fPort.IsOpen()) {
				RaiseChannelError(ioBlock, kErrorChannelNotOpen);
				return false;
			}
			const size_t wanted = inAccept.Wanted(outBytes);
			if (VError error = channel.fPort.Read(chunk, std::min(sizeof(chunk), wanted), read); error != VE_OK) {
				RaiseSerialError(ioBlock, error);
				return false;
			}
		}
		size_t used = 0;
		switch (ScanPacketBytes(inAccept, chunk, read, inLimit, outBytes, used)) {
			case PacketScan::kTooLong:
				RaiseCommandError(kErrorMemoryFull, ioBlock);
				return false;
			case PacketScan::kDone:
				// What follows the packet in a document stays for the next read.
				if (inDocument && used < read)
					(void)inDocument->SetPos(sLONG8(used) - sLONG8(read), FPOS_CURRENT);
				return true;
			case PacketScan::kMore: break;
		}
		if (inDocument)
			continue;
		if (read > 0) {
			last = Clock::now();
			continue;
		}
		const sLONG8 timeout = channel.fTimeoutTicks;
		if (timeout > 0 && Clock::now() - last > std::chrono::milliseconds(timeout * 1000 / kTicksPerSecond)) {
			RaiseChannelError(ioBlock, kErrorChannelTimeout);
			return false;
		}
		VTask::Sleep(kPollMilliseconds);
	}
}

std::vector<uint8_t> BytesOfText(const VString& inText, CharSet inCharSet)
{
	std::vector<uint8_t> bytes(size_t(inText.GetLength()) * 4 + 8);
	bytes.resize(inText.ToBlock(bytes.data(), bytes.size(), inCharSet));
	return bytes;
}

// The receiving side's text of the bytes: a byte-order mark of a Unicode set says which it is.
bool TextOfBytes(const std::vector<uint8_t>& inBytes, CharSet inCharSet, VString& outText)
{
	struct Mark {
		std::vector<uint8_t> fBytes;
		CharSet fCharSet;
	};
	static const Mark kMarks[] = {
		{ { 0xEF, 0xBB, 0xBF }, VTC_UTF_8 },
		{ { 0xFF, 0xFE, 0x00, 0x00 }, VTC_UTF_32_SMALLENDIAN },
		{ { 0x00, 0x00, 0xFE, 0xFF }, VTC_UTF_32_BIGENDIAN },
		{ { 0xFE, 0xFF }, VTC_UTF_16_BIGENDIAN },
		{ { 0xFF, 0xFE }, VTC_UTF_16_SMALLENDIAN },
	};
	size_t skip = 0;
	CharSet charSet = inCharSet;
	if ((inCharSet >= VTC_UTF_16 && inCharSet <= VTC_UTF_32) || inCharSet == VTC_UTF_8)
		for (const Mark& mark : kMarks)
			if (inBytes.size() >= mark.fBytes.size() && std::equal(mark.fBytes.begin(), mark.fBytes.end(), inBytes.begin())) {
				skip = mark.fBytes.size();
				charSet = mark.fCharSet;
				break;
			}
	outText.Clear();
	return inBytes.size() == skip || outText.FromBlock(inBytes.data() + skip, inBytes.size() - skip, charSet);
}

// 10, 12 and 13: the document of the path opened (10, 13) or made anew (12); a path without
// an extension takes ".txt" (12, 13). An empty path cancels (OK 0) while the file dialogs are
// not there.
void OpenDocumentChannel(CommandCallBlock& ioBlock, int32_t inCode)
{
	VString text;
	if (ioBlock.count >= 2 && !GetParamString(ioBlock, 2, text))
		return;
	VFilePath path;
	if (text.IsEmpty() || !ResolvePathText(ioBlock, text, path, false)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if (inCode != kOpenDocumentChannel && path.GetPath().ToUTF8().find('.', path.GetPath().ToUTF8().rfind('/') + 1) == std::string::npos)
		path = VFilePath(VString((path.GetPath().ToUTF8() + ".txt").c_str()));
	VRefPtr<VFile> file = VRefPtr<VFile>::Make(path);
	VFileDesc* desc = nullptr;
	const VError error = file->Open(FA_READ_WRITE, &desc, inCode == kCreateDocumentChannel ? (FO_CreateIfNotFound | FO_Overwrite) : FO_CreateIfNotFound);
	VQzFileManager* files = CommandFiles(ioBlock);
	if (error != VE_OK || !files) {
		delete desc;
		RaiseToolkitFileError(ioBlock, kMessageOpenDocument, error != VE_OK ? error : VE_FILE_CANNOT_OPEN, path);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const int32_t reference = files->RegisterFileDesc(desc);
	{
		std::lock_guard<std::mutex> lock(Channel().fLock);
		Channel().fDocument = reference;
	}
	SetLastDocumentFromFile(ioBlock, file.Get());
	SetSuccessFlag(ioBlock, 1);
}

// 77: port code; settings (16-bit) or a document path. What is open is closed first; 11 only
// closes.
void SetChannel(CommandCallBlock& ioBlock)
{
	const int32_t code = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	ChannelState& channel = Channel();
	int32_t document = 0;
	{
		std::lock_guard<std::mutex> lock(channel.fLock);
		channel.fPort.Close();
		document = std::exchange(channel.fDocument, 0);
	}
	if (VQzFileManager* files = CommandFiles(ioBlock); files && document != 0) {
		DocumentClosingSlot().Get().DocumentClosing(GetCommandContext(ioBlock), document);
		files->CloseFileDesc(document);
	}
	VSerialPortCode port;
	if (code == kCloseChannelCode) {
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	if (code == kOpenDocumentChannel || code == kCreateDocumentChannel || code == kOpenTextDocumentChannel) {
		OpenDocumentChannel(ioBlock, code);
		return;
	}
	if (!DecodeSerialPortCode(code, port)) {
		SetSuccessFlag(ioBlock, 0);
		RaiseCommandError(kErrorUnknownChannelCode, ioBlock);
		return;
	}
	if (ioBlock.count != 2) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const int16_t word = GetParamInteger(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	VSerialSettings settings;
	if (!DecodeSerialSettings(word, settings)) {
		SetSuccessFlag(ioBlock, 0);
		RaiseSerialError(ioBlock, VE_INVALID_PARAMETER);
		return;
	}
	const std::vector<VSerialPortEntry> ports = ListSerialPorts(GetUserSettingsFilePath("Qz.INI"));
	const auto entry = std::find_if(ports.begin(), ports.end(), [&port](const VSerialPortEntry& inEntry) { return inEntry.fPort == port.fPort; });
	VError error = VE_FILE_NOT_FOUND;
	if (entry != ports.end()) {
		std::lock_guard<std::mutex> lock(channel.fLock);
		error = channel.fPort.Open(entry->fDevice, settings, port.fFlow);
	}
	if (error != VE_OK) {
		SetSuccessFlag(ioBlock, 0);
		RaiseSerialError(ioBlock, error);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
}

// 268: seconds, none below 0.
void SetChannelTimeout(CommandCallBlock& ioBlock)
{
	const int32_t seconds = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	Channel().fTimeoutTicks = std::max<sLONG8>(seconds, 0) * kTicksPerSecond;
}

// 205: "*" or a character set's name; 1 and above for the receiving side, else the sending one.
// Outside Unicode mode the maps stay as they are but for "*", which resets them.
void UseCharacterSet(CommandCallBlock& ioBlock)
{
	int32_t direction = 0;
	(void)GetOptionalParamLong(ioBlock, 2, direction);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool receiving = direction > 0;
	ChannelState& channel = Channel();
	std::lock_guard<std::mutex> lock(channel.fLock);
	if (IsParamStar(ioBlock, 1)) {
		(receiving ? channel.fReceiveCharSet : channel.fSendCharSet) = VTC_UTF_8;
		uint8_t* map = receiving ? channel.fReceiveMap : channel.fSendMap;
		std::iota(map, map + 256, uint8_t(0));
		SetSuccessFlag(ioBlock, 1);
		return;
	}
	VString name;
	if (!GetParamString(ioBlock, 1, name))
		return;
	const CharSet charSet = VTextConverters::GetCharSetFromName(name);
	if (charSet == VTC_UNKNOWN) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kUnknownCharSetMessage, kErrorCharSetRefused);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	(receiving ? channel.fReceiveCharSet : channel.fSendCharSet) = charSet;
	SetSuccessFlag(ioBlock, 1);
}

// The packet as the variable's kind takes it: a BLOB its bytes, a text their characters (the
// Mac character set through the receiving map outside Unicode mode).
bool AssignPacket(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<uint8_t>& ioBytes)
{
	if (GetParamKind(ioBlock, inNumber) == lkBlob)
		return SetParamBlobBytes(ioBlock, inNumber, ioBytes.data(), int32_t(ioBytes.size()));
	VString text;
	if (IsCommandUnicodeMode(ioBlock)) {
		if (!TextOfBytes(ioBytes, Channel().fReceiveCharSet, text))
			return false;
	} else {
		std::lock_guard<std::mutex> lock(Channel().fLock);
		for (uint8_t& byte : ioBytes)
			byte = Channel().fReceiveMap[byte];
		(void)text.FromBlock(ioBytes.data(), ioBytes.size(), VTC_MacOSAnsi);
	}
	SetParamString(ioBlock, inNumber, text);
	return !HasPendingLanguageError(ioBlock);
}

// 104: variable (text or BLOB); stop string or count.
void ReceivePacket(CommandCallBlock& ioBlock)
{
	const int32_t variable = GetParamKind(ioBlock, 1) == lkTime ? 2 : 1;
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, variable == 2, unknown);
	const bool blob = GetParamKind(ioBlock, variable) == lkBlob;
	const bool unicode = IsCommandUnicodeMode(ioBlock);
	const size_t limit = blob || unicode ? kMaxPacketBytes : kMaxMacPacketBytes;
	std::vector<uint8_t> packet;
	bool done = false;
	if (IsTextKind(GetParamKind(ioBlock, variable + 1))) {
		VString stopText;
		if (!GetParamString(ioBlock, variable + 1, stopText))
			return;
		if (stopText.IsEmpty()) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		const std::vector<uint8_t> stop = BytesOfText(stopText, unicode ? Channel().fReceiveCharSet.load() : VTC_MacOSAnsi);
		done = !unknown && ReadFromPort(ioBlock, document, limit, packet, StopStringAccept{ stop });
	} else {
		const int32_t count = GetParamLong(ioBlock, variable + 1);
		if (HasPendingLanguageError(ioBlock))
			return;
		const size_t wanted = std::min(size_t(std::max(count, 0)), blob || unicode ? kMaxPacketBytes : kMaxMacTextBytes);
		done = !unknown && ReadFromPort(ioBlock, document, limit + 1, packet, CountAccept{ wanted });
	}
	SetSuccessFlag(ioBlock, done && AssignPacket(ioBlock, variable, packet) ? 1 : 0);
}

// 172: the bytes waiting, all of them, as text.
void ReceiveBuffer(CommandCallBlock& ioBlock)
{
	ChannelState& channel = Channel();
	std::vector<uint8_t> bytes;
	{
		std::lock_guard<std::mutex> lock(channel.fLock);
		const sLONG8 waiting = channel.fPort.CountWaitingBytes();
		if (waiting < 0) {
			RaiseSerialError(ioBlock, VE_FILE_CANNOT_READ);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		bytes.resize(size_t(std::min<sLONG8>(waiting, sLONG8(kMaxPacketBytes))));
		size_t read = 0;
		if (VError error = channel.fPort.Read(bytes.data(), bytes.size(), read); error != VE_OK) {
			RaiseSerialError(ioBlock, error);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		bytes.resize(read);
	}
	SetSuccessFlag(ioBlock, AssignPacket(ioBlock, 1, bytes) ? 1 : 0);
}

// Writes the bytes to a document, or to the port waiting while its buffer is full; false
// after raising the error.
bool WriteToChannel(CommandCallBlock& ioBlock, VFileDesc* inDocument, const uint8_t* inBytes, size_t inCount)
{
	if (inDocument) {
		const VError error = inDocument->PutData(inBytes, inCount);
		if (error != VE_OK)
			RaiseToolkitFileError(ioBlock, kMessageWriteDocument, error, VFilePath());
		return error == VE_OK;
	}
	ChannelState& channel = Channel();
	size_t sent = 0;
	auto last = Clock::now();
	while (sent < inCount) {
		size_t written = 0;
		{
			std::lock_guard<std::mutex> lock(channel.fLock);
			if (!channel.fPort.IsOpen()) {
				RaiseChannelError(ioBlock, kErrorChannelNotOpen);
				return false;
			}
			if (VError error = channel.fPort.Write(inBytes + sent, inCount - sent, written); error != VE_OK) {
				RaiseSerialError(ioBlock, error);
				return false;
			}
		}
		sent += written;
		if (written > 0) {
			last = Clock::now();
			continue;
		}
		if (IsInterruptChordDown() || (channel.fTimeoutTicks > 0 && Clock::now() - last > std::chrono::milliseconds(channel.fTimeoutTicks * 1000 / kTicksPerSecond))) {
			RaiseChannelError(ioBlock, IsInterruptChordDown() ? kErrorChannelInterrupted : kErrorChannelTimeout);
			return false;
		}
		// A short wait for room (the peer reads), then the other processes' turn.
		{
			std::lock_guard<std::mutex> lock(channel.fLock);
			(void)channel.fPort.WaitWritable(kWriteWaitMilliseconds);
		}
		VTask::Yield();
	}
	return true;
}

// 103: text or BLOB, whole, waiting while the port's buffer is full.
void SendPacket(CommandCallBlock& ioBlock)
{
	const int32_t data = GetParamKind(ioBlock, 1) == lkTime ? 2 : 1;
	ChannelState& channel = Channel();
	std::vector<uint8_t> bytes;
	if (GetParamKind(ioBlock, data) == lkBlob) {
		VMemoryBuffer<> blob;
		if (!GetParamBlobToBuffer(ioBlock, data, blob))
			return;
		const auto* first = static_cast<const uint8_t*>(blob.GetDataPtr());
		bytes.assign(first, first + blob.GetDataSize());
	} else {
		VString text;
		if (!GetParamString(ioBlock, data, text))
			return;
		if (IsCommandUnicodeMode(ioBlock)) {
			bytes = BytesOfText(text, channel.fSendCharSet);
		} else {
			bytes = BytesOfText(text, VTC_MacOSAnsi);
			std::lock_guard<std::mutex> lock(channel.fLock);
			for (uint8_t& byte : bytes)
				byte = channel.fSendMap[byte];
		}
	}
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, data == 2, unknown);
	SetSuccessFlag(ioBlock, !unknown && WriteToChannel(ioBlock, document, bytes.data(), bytes.size()) ? 1 : 0);
}

// --- Records over the channel: the record's image (RecordImage.h) announced by its size, four
// bytes big-endian.

// 78: optional table; the current record sent.
void SendRecord(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	if (!table)
		return;
	VMemoryBuffer<> image;
	if (WriteRecordImage(table, image) != VE_OK) {
		(void)ReportDataSourceError(ioBlock.frame, kDsConversionFailed, kRecordImageValueKind);
		return;
	}
	const auto* bytes = static_cast<const uint8_t*>(image.GetDataPtr());
	const size_t size = image.GetDataSize();
	const uint8_t announced[4] = { uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size) };
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, false, unknown);
	if (!unknown && WriteToChannel(ioBlock, document, announced, sizeof(announced)) && WriteToChannel(ioBlock, document, bytes, size))
		SetSuccessFlag(ioBlock, 1);
}

// 79: optional table; a record received into a new record of the table, which becomes the
// current one. Whatever fails leaves a new empty record current.
void ReceiveRecord(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VDBTableContext* table = GetCommandTableContext(ioBlock);
	if (!table)
		return;
	bool received = false;
	std::vector<uint8_t> size;
	if (ReceiveChannelBytes(ioBlock, 4, size)) {
		const size_t announced = size_t(size[0]) << 24 | size_t(size[1]) << 16 | size_t(size[2]) << 8 | size[3];
		const sLONG8 remaining = GetChannelDocumentRemaining(ioBlock);
		std::vector<uint8_t> image;
		if (announced > kMaxPacketBytes || (remaining >= 0 && sLONG8(announced) > remaining)) {
			RaiseCommandError(kErrorMemoryFull, ioBlock);
		} else if (ReceiveChannelBytes(ioBlock, announced, image) && image.size() >= kMinimumRecordImage) {
			(void)table->UnloadCurrentRecord(true);
			uBYTE fieldType = 0;
			const sLONG result = ReadRecordImage(table, image.data(), image.size(), true, &fieldType);
			received = result == VE_OK;
			if (result != VE_OK && result != kRecordImageReadFailed)
				RaiseCommandError(int32_t(result), ioBlock);
		}
	}
	if (!received) {
		(void)table->CreateRecord(kLoadRelatedRecords);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
}

// 909: the port numbers and their devices.
void ListSerialPortsCommand(CommandCallBlock& ioBlock)
{
	std::vector<double> numbers;
	std::vector<VString> devices;
	for (const VSerialPortEntry& entry : ListSerialPorts(GetUserSettingsFilePath("Qz.INI"))) {
		numbers.push_back(entry.fPort);
		devices.push_back(VString(entry.fDevice.c_str()));
	}
	SetSuccessFlag(ioBlock, SetParamRealArray(ioBlock, 1, numbers) && SetParamTextArray(ioBlock, 2, devices) ? 1 : 0);
}

const CommandRow kChannelRows[] = {
	{ 77, &SetChannel, kCommandPreemptive },
	{ 268, &SetChannelTimeout, kCommandPreemptive },
	{ 205, &UseCharacterSet, kCommandPreemptive },
	{ 172, &ReceiveBuffer, 0 },
	{ 104, &ReceivePacket, kCommandPreemptive },
	{ 103, &SendPacket, kCommandPreemptive },
	{ 909, &ListSerialPortsCommand, kCommandPreemptive },
	{ 78, &SendRecord, kCommandPreemptive },
	{ 79, &ReceiveRecord, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ChannelCommands, kChannelRows);

uint8_t* GetChannelByteMap(bool inReceiving)
{
	ChannelState& channel = Channel();
	return inReceiving ? channel.fReceiveMap : channel.fSendMap;
}

ChannelEnd GetChannelEnd(CommandCallBlock&)
{
	std::lock_guard<std::mutex> lock(Channel().fLock);
	if (Channel().fDocument != 0)
		return ChannelEnd::kDocument;
	return Channel().fPort.IsOpen() ? ChannelEnd::kSerialPort : ChannelEnd::kNone;
}

bool SendChannelBytes(CommandCallBlock& ioBlock, const uint8_t* inBytes, size_t inCount)
{
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, false, unknown);
	return !unknown && WriteToChannel(ioBlock, document, inBytes, inCount);
}

bool ReceiveChannelBytes(CommandCallBlock& ioBlock, size_t inCount, std::vector<uint8_t>& outBytes)
{
	outBytes.clear();
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, false, unknown);
	return !unknown && ReadFromPort(ioBlock, document, inCount + 1, outBytes, CountAccept{ inCount });
}

sLONG8 GetChannelDocumentRemaining(CommandCallBlock& ioBlock)
{
	bool unknown = false;
	VFileDesc* document = CallDocument(ioBlock, false, unknown);
	return document ? std::max<sLONG8>(document->GetSize() - document->GetPos(), 0) : -1;
}
