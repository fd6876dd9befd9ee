#pragma once

// The callback entries of plug-ins and of the older toolkit, the block conversions and the
// first dispatch stage.

#include "plugins/entry/PluginCall.h"

extern "C" {
int32_t PluginCallbackUnicode(int32_t inSelector, void* ioBlock);
int32_t PluginCallbackClassic(int32_t inSelector, void* ioBlock);
int32_t ToolkitCallbackUnicode(int32_t inSelector, void* ioBlock);
int32_t ToolkitCallbackClassic(int32_t inSelector, void* ioBlock);
}

// Conversion flags between the blocks.
enum : uint32_t {
	kConvertText = 0x1, // uniText1 <-> text (Pascal)
	kConvertName = 0x2, // uniText2 <-> name (Pascal)
	kConvertTextHandle = 0x4, // uniString <-> textHandle
	kConvertHandle = 0x10, // uniString <-> handle
	kConvertReleaseString = 0x40, // release uniString after 4 or 0x10
	kConvertInPlace = 0x80, // the classic call's block is the Unicode block's classic part
	kConvertTextCString = 0x100, // uniText1 -> text, NUL-terminated
	kConvertNameCString = 0x200, // uniText2 -> name, NUL-terminated
	kConvertDisposeHandle = 0x400 // dispose of the handle in handle
};

// The low 16 bits as a signed value, made positive.
int16_t NormaliseSelector(int32_t inSelector);
// Whether a preemptive process may call the selector through the Unicode entry.
bool IsPreemptiveSelector(int32_t inSelector);

void DispatchUnicodeSelector(PluginCall& ioCall);
void DispatchClassicSelector(PluginCall& ioClassic, PluginCall& ioUnicode);
void ConvertUnicodeToClassic(PluginCall& outClassic, PluginCall& inUnicode, uint32_t inFlags);
void ConvertClassicToUnicode(PluginCall& inClassic, PluginCall& outUnicode, uint32_t inFlags);

// The classic block's real as a double, and its setter (the form doubleReals 1 selects).
double GetBlockReal(const ClassicParamBlock& inBlock);
void SetBlockReal(ClassicParamBlock& ioBlock, double inValue);

// The handle plug-ins share (selectors 183 and 184); loading and unloading the plug-ins clear it.
void ResetSharedPluginHandle();
