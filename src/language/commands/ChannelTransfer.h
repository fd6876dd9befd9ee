#pragma once

// The program's channel (a serial port or a document, opened by channel_set) for the commands
// that move whole values over it.

#include "language/registry/CommandCallBlock.h"

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ChannelEnd {
	kNone,
	kSerialPort,
	kDocument
};
ChannelEnd GetChannelEnd(CommandCallBlock& ioBlock);

// Writes the bytes whole (a port waiting for room within its time-out); false after raising
// the error (-28 with nothing open).
bool SendChannelBytes(CommandCallBlock& ioBlock, const uint8_t* inBytes, size_t inCount);
// Reads exactly inCount bytes (a port within its time-out); false after raising the error, or
// without one when a document ends first.
bool ReceiveChannelBytes(CommandCallBlock& ioBlock, size_t inCount, std::vector<uint8_t>& outBytes);
// The byte maps received and sent texts go through outside Unicode mode, 256 bytes each, the
// receiving map directly before the sending one: for code that reads or writes them in place
// (the plug-ins' character maps) on the main task, while the commands take them under the
// channel's lock.
uint8_t* GetChannelByteMap(bool inReceiving);
// The bytes after the position of the channel's document; -1 when the channel is no document.
ulmo::sLONG8 GetChannelDocumentRemaining(CommandCallBlock& ioBlock);
