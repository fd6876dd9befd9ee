/* A test plug-in that reaches each callback family through the Unicode entry (and the classic
 * one for Probe_Classic, Probe_Select and Probe_Get's mode 1): structure, record navigation, field values,
 * sets and named selections, sorts and aggregates, semaphores, variables and code. */
#include "plugins/entry/QzPluginAPI.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static QzCallbackProc sUnicode;
static QzCallbackProc sClassic;

static void Clear(UnicodeParamBlock* outBlock)
{
	memset(outBlock, 0, sizeof *outBlock);
}

static void ToUniText(uint16_t* outText, const QzInlineString* inString)
{
	int32_t length = inString->characters ? inString->length : 0;
	if (length > 255)
		length = 255;
	if (length > 0)
		memcpy(outText, inString->characters, (size_t)length * sizeof(uint16_t));
	outText[length] = 0;
}

static void AsciiToUniText(uint16_t* outText, const char* inText)
{
	while (*inText)
		*outText++ = (uint16_t)*inText++;
	*outText = 0;
}

static void Return(QzInlineString* ioResult, const uint16_t* inText)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.uniString = *ioResult;
	sUnicode(614, &block);
	block.classic.handle = (void*)inText;
	sUnicode(612, &block);
	*ioResult = block.uniString;
}

static void ReturnAscii(QzInlineString* ioResult, const char* inText)
{
	uint16_t text[256];
	AsciiToUniText(text, inText);
	Return(ioResult, text);
}

/* Next records of the table until the end of the selection: "position:record" each. */
static void Walk(int16_t inTable, QzInlineString* ioResult)
{
	char out[256] = "";
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.tableNumber = inTable;
	sUnicode(8, &block);
	for (int guard = 0; guard < 10; ++guard) {
		Clear(&block);
		block.classic.tableNumber = inTable;
		sUnicode(16, &block);
		if (block.classic.error != 0) {
			snprintf(out + strlen(out), sizeof out - strlen(out), "error %d", block.classic.error);
			break;
		}
		if (block.classic.long1)
			break;
		sUnicode(51, &block);
		const int position = block.classic.long1;
		sUnicode(73, &block);
		snprintf(out + strlen(out), sizeof out - strlen(out), "%d:%d ", position, block.classic.recordNumber);
		sUnicode(3, &block);
	}
	ReturnAscii(ioResult, out);
}

/* Resources of type 'TEXT': 1 adds number n with the text (434 makes the handle, 310 adds
 * it), 2 lists the numbers (324) as "n n ...", 3 removes number n (311); the error code
 * otherwise. */
static void Resource(int32_t inOperation, int32_t inNumber, const QzInlineString* inText, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.long1 = 0x54455854;
	block.classic.long2 = inNumber;
	char out[256] = "";
	if (inOperation == 1) {
		UnicodeParamBlock memory;
		Clear(&memory);
		const int32_t length = inText->characters ? inText->length : 0;
		memory.classic.long1 = 1;
		memory.classic.long2 = length;
		sUnicode(434, &memory);
		char** handle = (char**)memory.classic.handle;
		for (int32_t i = 0; handle && i < length; ++i)
			(*handle)[i] = (char)inText->characters[i];
		block.classic.handle = handle;
		sUnicode(310, &block);
		snprintf(out, sizeof out, "%d", (int)block.classic.error);
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	} else if (inOperation == 2) {
		sUnicode(324, &block);
		char** handle = (char**)block.classic.handle;
		UnicodeParamBlock memory;
		Clear(&memory);
		memory.classic.handle = handle;
		memory.classic.long1 = 4;
		sUnicode(434, &memory);
		for (int32_t i = 0; handle && i + 3 < memory.classic.long2; i += 4) {
			int32_t number;
			memcpy(&number, *handle + i, sizeof number);
			snprintf(out + strlen(out), sizeof out - strlen(out), "%s%d", i ? " " : "", (int)number);
		}
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	} else {
		sUnicode(311, &block);
		snprintf(out, sizeof out, "%d", (int)block.classic.error);
	}
	ReturnAscii(ioResult, out);
}

/* A watch of field f of table t for an area no form has (501): its error code. */
static int32_t WatchField(int32_t inTable, int32_t inField)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.fieldNumber = (int16_t)inField;
	block.classic.handle = (void*)(intptr_t)-7;
	sUnicode(501, &block);
	return block.classic.error;
}

static void ReturnError(QzInlineString* ioResult, int inError)
{
	char text[32];
	snprintf(text, sizeof text, "error %d", inError);
	ReturnAscii(ioResult, text);
}

static void PascalToAscii(const uint8_t* inPascal, char* outText, size_t inSize)
{
	size_t length = inPascal[0] < inSize ? inPascal[0] : inSize - 1;
	memcpy(outText, inPascal + 1, length);
	outText[length] = 0;
}

/* Field f of table t's current record as text (17), through the Unicode entry (mode 0) or the
 * classic one (mode 1): "type:value", or the error. */
static void GetField(int32_t inTable, int32_t inField, int32_t inMode, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	ClassicParamBlock* classic = &block.classic;
	classic->tableNumber = (int16_t)inTable;
	classic->fieldNumber = (int16_t)inField;
	if (inMode == 1)
		sClassic(17, classic);
	else
		sUnicode(17, &block);
	if (classic->error != 0) {
		ReturnError(ioResult, classic->error);
		return;
	}
	char out[300];
	char value[260] = "";
	double real;
	switch (classic->long1) {
		case 0:
		case 2:
			if (inMode == 1 && classic->long1 == 0) {
				PascalToAscii(classic->name, value, sizeof value);
			} else if (inMode == 1) {
				char** handle = (char**)classic->textHandle;
				UnicodeParamBlock memory;
				Clear(&memory);
				memory.classic.handle = handle;
				memory.classic.long1 = 4;
				sUnicode(434, &memory);
				size_t length = handle && memory.classic.long2 < (int32_t)sizeof value ? (size_t)memory.classic.long2 : 0;
				if (length)
					memcpy(value, *handle, length);
				value[length] = 0;
			} else {
				uint16_t units[256];
				ToUniText(units, &block.uniString);
				size_t i = 0;
				for (; units[i] && i + 1 < sizeof value; ++i)
					value[i] = (char)units[i];
				value[i] = 0;
				sUnicode(614, &block);
			}
			break;
		case 1:
			memcpy(&real, classic->real, sizeof real);
			snprintf(value, sizeof value, "%g", real);
			break;
		case 4: snprintf(value, sizeof value, "%d-%d-%d", classic->date[2], classic->date[1], classic->date[0]); break;
		case 6:
		case 8: snprintf(value, sizeof value, "%d", classic->short1); break;
		default: snprintf(value, sizeof value, "%d", classic->long5); break;
	}
	snprintf(out, sizeof out, "%d:%s", (int)classic->long1, value);
	ReturnAscii(ioResult, out);
}

/* The text into field f of table t's current record (18): as the text for alpha and text
 * fields, its number for the others. The error code. */
static int32_t PutField(int32_t inTable, int32_t inField, const QzInlineString* inText)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.fieldNumber = (int16_t)inField;
	sUnicode(17, &block);
	if (block.classic.error != 0)
		return block.classic.error;
	sUnicode(614, &block);
	char ascii[256];
	size_t length = 0;
	for (; inText->characters && length < (size_t)inText->length && length + 1 < sizeof ascii; ++length)
		ascii[length] = (char)inText->characters[length];
	ascii[length] = 0;
	const double number = atof(ascii);
	memcpy(block.classic.real, &number, sizeof number);
	block.classic.long5 = (int32_t)number;
	block.classic.short1 = (int16_t)number;
	block.uniString = *inText;
	sUnicode(18, &block);
	return block.classic.error;
}

/* A new handle (434) holding the bytes; null when it cannot be had. */
static void* NewHandleOf(const void* inBytes, int32_t inCount)
{
	UnicodeParamBlock memory;
	Clear(&memory);
	memory.classic.long1 = 1;
	memory.classic.long2 = inCount;
	sUnicode(434, &memory);
	char** handle = (char**)memory.classic.handle;
	if (handle && inCount > 0)
		memcpy(*handle, inBytes, (size_t)inCount);
	return handle;
}

static int32_t HandleSize(void* inHandle)
{
	UnicodeParamBlock memory;
	Clear(&memory);
	memory.classic.handle = inHandle;
	memory.classic.long1 = 4;
	sUnicode(434, &memory);
	return inHandle ? memory.classic.long2 : -1;
}

static void DisposeHandle(void* inHandle)
{
	UnicodeParamBlock memory;
	Clear(&memory);
	memory.classic.handle = inHandle;
	memory.classic.long1 = 2;
	sUnicode(434, &memory);
}

/* The whole file in a malloc'd buffer; its size in outCount (-1 when unreadable). */
static char* ReadFileBytes(const QzInlineString* inPath, int32_t* outCount)
{
	char path[256];
	size_t length = 0;
	for (; inPath->characters && length < (size_t)inPath->length && length + 1 < sizeof path; ++length)
		path[length] = (char)inPath->characters[length];
	path[length] = 0;
	*outCount = -1;
	FILE* file = fopen(path, "rb");
	if (!file)
		return NULL;
	char* bytes = malloc(1 << 20);
	const size_t count = bytes ? fread(bytes, 1, 1 << 20, file) : 0;
	fclose(file);
	*outCount = (int32_t)count;
	return bytes;
}

/* Picture and binary fields of table t's current record (17, 18). Modes: 0 the picture read
 * through the Unicode entry ("type:WxH" by 641, or "type:none"); 1 through the classic entry
 * ("type:bytes N png" when the handle holds PNG data); 2 the file at the path made a picture
 * (617) and stored through the Unicode entry; 3 a null picture stored; 4 an address that is no
 * picture stored; 5 the file's bytes stored through the classic entry; 6 a binary field read
 * ("type:N:text"); 7 the text stored into a binary field. Writes give "error N". */
static void Picture(int32_t inTable, int32_t inField, int32_t inMode, const QzInlineString* inText, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	ClassicParamBlock* classic = &block.classic;
	classic->tableNumber = (int16_t)inTable;
	classic->fieldNumber = (int16_t)inField;
	char out[300];
	int32_t count = 0;
	char* bytes = NULL;
	if (inMode == 0 || inMode == 1 || inMode == 6) {
		if (inMode == 1)
			sClassic(17, classic);
		else
			sUnicode(17, &block);
		if (classic->error != 0) {
			ReturnError(ioResult, classic->error);
			return;
		}
		if (inMode == 6) {
			count = HandleSize(classic->textHandle);
			char text[200] = "";
			if (count > 0 && count < (int32_t)sizeof text)
				memcpy(text, *(char**)classic->textHandle, (size_t)count);
			snprintf(out, sizeof out, "%d:%d:%s", (int)classic->long1, (int)count, text);
		} else if (inMode == 1) {
			count = HandleSize(classic->textHandle);
			const int png = count > 8 && memcmp(*(char**)classic->textHandle, "\x89PNG", 4) == 0;
			if (count < 0)
				snprintf(out, sizeof out, "%d:none", (int)classic->long1);
			else
				snprintf(out, sizeof out, "%d:bytes %d%s", (int)classic->long1, (int)count, png ? " png" : "");
		} else if (!block.picture) {
			snprintf(out, sizeof out, "%d:none", (int)classic->long1);
		} else {
			UnicodeParamBlock size;
			Clear(&size);
			size.picture = block.picture;
			sUnicode(641, &size);
			snprintf(out, sizeof out, "%d:%dx%d", (int)classic->long1, (int)size.classic.long1, (int)size.classic.long2);
			sUnicode(620, &block);
		}
		ReturnAscii(ioResult, out);
		return;
	}
	UnicodeParamBlock made;
	Clear(&made);
	int marker = 0;
	switch (inMode) {
		case 2:
			bytes = ReadFileBytes(inText, &count);
			made.pointer1 = bytes;
			made.classic.long1 = count;
			sUnicode(617, &made);
			block.picture = made.picture;
			sUnicode(18, &block);
			sUnicode(620, &made);
			break;
		case 3: sUnicode(18, &block); break;
		case 4:
			block.picture = &marker;
			sUnicode(18, &block);
			break;
		case 5:
			bytes = ReadFileBytes(inText, &count);
			classic->textHandle = NewHandleOf(bytes, count);
			sClassic(18, classic);
			DisposeHandle(classic->textHandle);
			break;
		case 7: {
			char ascii[256];
			size_t length = 0;
			for (; inText->characters && length < (size_t)inText->length && length + 1 < sizeof ascii; ++length)
				ascii[length] = (char)inText->characters[length];
			classic->textHandle = NewHandleOf(ascii, (int32_t)length);
			sClassic(18, classic);
			DisposeHandle(classic->textHandle);
			break;
		}
		default: classic->error = -9999; break;
	}
	free(bytes);
	ReturnError(ioResult, classic->error);
}

/* Named sets and selections of table t: 1 copies the selection under the name (354), 2 moves
 * it (354), 3 uses it (355), 4 clears it (356), 5 makes an empty set (75), 6 deletes a set
 * (76). The error code. */
static int32_t Named(int32_t inOperation, int32_t inTable, const QzInlineString* inName)
{
	static const int32_t kSelectors[] = { 354, 354, 355, 356, 75, 76 };
	if (inOperation < 1 || inOperation > 6)
		return -99999;
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.byte1 = inOperation == 1;
	ToUniText(block.uniText1, inName);
	sUnicode(kSelectors[inOperation - 1], &block);
	return block.classic.error;
}

/* Sorts table t's selection (13) by field f in order o; count lines (a field of 0 or less
 * gives that count and no line). The error code. */
static int32_t Sort(int32_t inTable, int32_t inField, int32_t inOrder, int32_t inCount)
{
	struct {
		UnicodeParamBlock block;
		QzTailEntry entries[2];
	} call;
	memset(&call, 0, sizeof call);
	call.block.classic.tableNumber = (int16_t)inTable;
	call.block.classic.tailCount = (int16_t)inCount;
	for (int i = 0; i < 2; ++i) {
		call.entries[i].field = (int16_t)inField;
		call.entries[i].order = (int16_t)inOrder;
	}
	sUnicode(13, &call.block);
	return call.block.classic.error;
}

/* 510 of field f of table t with kind k: "value error". */
static void Aggregate(int32_t inTable, int32_t inField, int32_t inKind, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	memset(block.classic.real, 0x7F, sizeof block.classic.real);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.fieldNumber = (int16_t)inField;
	block.classic.long1 = inKind;
	sUnicode(510, &block);
	double value;
	memcpy(&value, block.classic.real, sizeof value);
	char out[64];
	snprintf(out, sizeof out, "%g %d", value, block.classic.error);
	ReturnAscii(ioResult, out);
}

/* 303 or 383 of table t and field f: "t f error". */
static void Numbers(int32_t inSelector, int32_t inTable, int32_t inField, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.fieldNumber = (int16_t)inField;
	sUnicode(inSelector, &block);
	char out[64];
	snprintf(out, sizeof out, "%d %d %d", block.classic.tableNumber, block.classic.fieldNumber, block.classic.error);
	ReturnAscii(ioResult, out);
}

/* 50 of the text with C+284 = mode: "t f error [table name] [field name]". */
static void Parse(const QzInlineString* inText, int32_t inMode, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	memset(block.uniText2, 'x', 10 * sizeof(uint16_t));
	ToUniText(block.uniText1, inText);
	block.classic.long4 = inMode;
	sUnicode(50, &block);
	char out[600];
	int at = snprintf(out, sizeof out, "%d %d %d [", block.classic.tableNumber, block.classic.fieldNumber, block.classic.error);
	for (int i = 0; block.uniText1[i] && at < 280; ++i)
		out[at++] = (char)block.uniText1[i];
	out[at++] = ']';
	out[at++] = ' ';
	out[at++] = '[';
	for (int i = 0; block.uniText2[i] && at < 580; ++i)
		out[at++] = (char)block.uniText2[i];
	out[at++] = ']';
	out[at] = 0;
	ReturnAscii(ioResult, out);
}

/* The variable read twice through the classic entry (19): "kind same|different text", the
 * cell disposed of (410, which spares what the runtime keeps) and assigned back (20). */
static void Twice(const QzInlineString* inName, QzInlineString* ioResult)
{
	QzValueCell first;
	QzValueCell second;
	memset(&first, 0, sizeof first);
	memset(&second, 0, sizeof second);
	first.kind = second.kind = QZ_CELL_EMPTY;
	ClassicParamBlock block;
	memset(&block, 0, sizeof block);
	const int32_t length = inName->characters && inName->length < 255 ? inName->length : 0;
	block.text[0] = (uint8_t)length;
	for (int32_t i = 0; i < length; ++i)
		block.text[1 + i] = (uint8_t)inName->characters[i];
	block.handle = &first;
	sClassic(19, &block);
	block.handle = &second;
	sClassic(19, &block);
	char** firstText;
	char** secondText;
	memcpy(&firstText, (char*)&first + 4, sizeof firstText);
	memcpy(&secondText, (char*)&second + 4, sizeof secondText);
	char out[300];
	int16_t textLength;
	memcpy(&textLength, (char*)&first + 2, sizeof textLength);
	int at = snprintf(out, sizeof out, "%d %s ", first.kind, first.kind == second.kind && firstText == secondText ? "same" : "different");
	for (int16_t i = 0; firstText && i < textLength && at < 290; ++i)
		out[at++] = (*firstText)[i];
	out[at] = 0;
	block.handle = &second;
	sClassic(410, &block);
	block.handle = &first;
	sClassic(20, &block);
	ReturnAscii(ioResult, out);
}

/* 1: the process variable (677) as text; 2: the interprocess one; 3: the variable, named by
 * the Pascal text (514, "<>" for an interprocess one), reset to an empty long integer. The
 * text, or the error. */
static void Value(int32_t inOperation, const QzInlineString* inName, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	if (inOperation == 3) {
		const int32_t length = inName->characters && inName->length < 255 ? inName->length : 0;
		block.classic.text[0] = (uint8_t)length;
		for (int32_t i = 0; i < length; ++i)
			block.classic.text[1 + i] = (uint8_t)inName->characters[i];
		block.classic.long1 = 9;
		sClassic(514, &block.classic);
		ReturnAscii(ioResult, "");
		return;
	}
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	ToUniText(block.uniText1, inName);
	block.classic.byte1 = inOperation == 2;
	block.classic.handle = &cell;
	sUnicode(677, &block);
	if (block.classic.error != 0) {
		ReturnError(ioResult, block.classic.error);
		return;
	}
	UnicodeParamBlock text;
	Clear(&text);
	text.classic.handle = &cell;
	sUnicode(615, &text);
	uint16_t units[256];
	ToUniText(units, &text.uniString);
	sUnicode(614, &text);
	Clear(&text);
	text.pointer1 = &cell;
	sUnicode(410, &text);
	Return(ioResult, units);
}

/* The routine of a process the probe starts: it runs <>gPluginProcess:=its number. */
static void ProcessRoutine(void)
{
	UnicodeParamBlock block;
	Clear(&block);
	sUnicode(91, &block);
	char code[64];
	snprintf(code, sizeof code, "<>gPluginProcess:=%d", (int)block.classic.long1);
	uint16_t text[64];
	AsciiToUniText(text, code);
	Clear(&block);
	block.classic.handle = text;
	sUnicode(612, &block);
	sUnicode(30, &block);
	sUnicode(614, &block);
}

/* 1 starts a process running ProcessRoutine (85), named "Probe process": its number; 2 the
 * name and state of process n (94); 3 whether it is dying (414); 4 the highest process number
 * and the processes alive (95); 5 the caller's kind (535). */
static void Process(int32_t inOperation, int32_t inNumber, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.long1 = inNumber;
	char out[300] = "";
	switch (inOperation) {
		case 1:
			block.classic.handle = (void*)&ProcessRoutine;
			block.classic.long3 = -65536;
			AsciiToUniText(block.uniText2, "Probe process");
			sUnicode(85, &block);
			snprintf(out, sizeof out, "%d %d", (int)block.classic.long1, block.classic.error);
			break;
		case 2: {
			block.classic.long2 = 777;
			sUnicode(94, &block);
			int at = 0;
			for (int i = 0; block.uniText2[i] && at < 200; ++i)
				out[at++] = (char)block.uniText2[i];
			snprintf(out + at, sizeof out - (size_t)at, "|%d", (int)block.classic.long2);
			break;
		}
		case 3:
			sUnicode(414, &block);
			snprintf(out, sizeof out, "%d", block.classic.byte1);
			break;
		case 4:
			sUnicode(95, &block);
			snprintf(out, sizeof out, "%d %d", (int)block.classic.long1, (int)block.classic.long2);
			break;
		default:
			sUnicode(535, &block);
			snprintf(out, sizeof out, "%d", (int)block.classic.long1);
			break;
	}
	ReturnAscii(ioResult, out);
}

/* Record images of table t: 1 keeps the current record's (26), 2 loads the kept one into the
 * current record (27), 3 disposes of it, 4 loads ten bytes that are no image. The error. */
static void* sImage;
static int32_t Image(int32_t inOperation, int32_t inTable)
{
	ClassicParamBlock block;
	memset(&block, 0, sizeof block);
	block.tableNumber = (int16_t)inTable;
	UnicodeParamBlock memory;
	Clear(&memory);
	switch (inOperation) {
		case 1:
			sClassic(26, &block);
			sImage = block.handle;
			return block.error;
		case 2:
			block.handle = sImage;
			sClassic(27, &block);
			return block.error;
		case 3:
			memory.classic.long1 = 2;
			memory.classic.handle = sImage;
			sUnicode(434, &memory);
			sImage = NULL;
			return memory.classic.error;
		default:
			memory.classic.long1 = 1;
			memory.classic.long2 = 10;
			sUnicode(434, &memory);
			memset(*(char**)memory.classic.handle, 'x', 10);
			block.handle = memory.classic.handle;
			sClassic(27, &block);
			memory.classic.long1 = 2;
			sUnicode(434, &memory);
			return block.error;
	}
}

/* Queries table t (14) with count lines, each field f compared by c with the text (a number
 * for a long integer field): the error code. */
static int32_t Query(int32_t inTable, int32_t inCount, int32_t inField, int32_t inComparison, const QzInlineString* inText)
{
	struct {
		UnicodeParamBlock block;
		QzQueryLine lines[2];
	} call;
	memset(&call, 0, sizeof call);
	uint16_t text[256];
	ToUniText(text, inText);
	UnicodeParamBlock info;
	Clear(&info);
	info.classic.tableNumber = (int16_t)inTable;
	info.classic.fieldNumber = (int16_t)inField;
	sUnicode(12, &info);
	char ascii[256];
	size_t length = 0;
	for (; text[length] && length + 1 < sizeof ascii; ++length)
		ascii[length] = (char)text[length];
	ascii[length] = 0;
	for (int i = 0; i < 2; ++i) {
		call.lines[i].conjunction = 1;
		call.lines[i].field = (int16_t)inField;
		call.lines[i].comparison = (uint8_t)inComparison;
		if (info.classic.long1 == 9) {
			const int32_t number = atoi(ascii);
			memcpy(call.lines[i].value.bytes, &number, sizeof number);
		} else {
			call.lines[i].value.text = text;
		}
	}
	call.block.classic.tableNumber = (int16_t)inTable;
	call.block.classic.tailCount = (int16_t)inCount;
	sUnicode(14, &call.block);
	return call.block.classic.error;
}

/* 504 for records first to first + count - 1 (0: all) of table 1: mode 1 the columns ID and
 * the record numbers, "columns|kind:count values|..."; mode 2 a column of table 9, mode 3
 * field 5 of table 1: the error. The arrays and the handles are disposed of. */
static void Arrays(int32_t inFirst, int32_t inCount, int32_t inMode, QzInlineString* ioResult)
{
	UnicodeParamBlock memory;
	Clear(&memory);
	memory.classic.long1 = 1;
	memory.classic.long2 = 20;
	sUnicode(434, &memory);
	char* request = *(char**)memory.classic.handle;
	const int16_t head[2] = { 1, 2 };
	const int16_t pairs[4] = { (int16_t)(inMode == 2 ? 9 : 1), (int16_t)(inMode == 3 ? 5 : 1), 1, 0 };
	memcpy(request, &inFirst, 4);
	memcpy(request + 4, &inCount, 4);
	memcpy(request + 8, head, sizeof head);
	memcpy(request + 12, pairs, sizeof pairs);
	UnicodeParamBlock block;
	Clear(&block);
	block.classic.handle = memory.classic.handle;
	sUnicode(504, &block);
	DisposeHandle(memory.classic.handle);
	char out[300];
	if (block.classic.error != 0 || !block.classic.handle) {
		snprintf(out, sizeof out, "error %d", block.classic.error);
		ReturnAscii(ioResult, out);
		return;
	}
	char* answer = *(char**)block.classic.handle;
	int16_t columns;
	memcpy(&columns, answer, 2);
	int at = snprintf(out, sizeof out, "%d", columns);
	for (int16_t c = 0; c < columns; ++c) {
		int16_t kind;
		int32_t count;
		char** elements;
		memcpy(&kind, answer + 2 + c * 14, 2);
		memcpy(&count, answer + 4 + c * 14, 4);
		memcpy(&elements, answer + 8 + c * 14, sizeof elements);
		at += snprintf(out + at, sizeof out - (size_t)at, "|%d:%d", kind, count);
		for (int32_t i = 1; kind == 16 && elements && i <= count && at < 280; ++i) {
			int32_t value;
			memcpy(&value, *elements + i * 4, 4);
			at += snprintf(out + at, sizeof out - (size_t)at, " %d", value);
		}
		DisposeHandle(elements);
	}
	DisposeHandle(block.classic.handle);
	ReturnAscii(ioResult, out);
}

/* 166 for records first to last of table 1 into the process arrays aIDs (ID), aNames (Name)
 * and aRecs (record numbers), with an entry of table 9 passed over; count entries (0: none).
 * The error. */
static int32_t ToArrays(int32_t inFirst, int32_t inLast, int32_t inCount)
{
	static const char* const kNames[] = { "aNone", "aIDs", "aNames", "aRecs" };
	static const int16_t kColumns[][2] = { { 9, 1 }, { 1, 1 }, { 1, 2 }, { 1, 0 } };
	UnicodeParamBlock memory;
	Clear(&memory);
	memory.classic.long1 = 1;
	memory.classic.long2 = 4 * 42;
	sUnicode(434, &memory);
	char* entries = *(char**)memory.classic.handle;
	memset(entries, 0, 4 * 42);
	for (int i = 0; i < 4; ++i) {
		char* entry = entries + i * 42;
		entry[0] = (char)strlen(kNames[i]);
		memcpy(entry + 1, kNames[i], strlen(kNames[i]));
		entry[36] = 1;
		memcpy(entry + 38, kColumns[i], 4);
	}
	ClassicParamBlock block;
	memset(&block, 0, sizeof block);
	block.handle = memory.classic.handle;
	block.long1 = inFirst;
	block.long2 = inLast;
	block.long3 = inCount;
	sClassic(166, &block);
	DisposeHandle(memory.classic.handle);
	return block.error;
}

/* 90 without a record, choosing by mode: "process record" (record 0 or 1); the window found
 * then asked for again by its record, after 92 gave it to process p when p is not 0 (a process
 * that does not exist reads as -1). */
/* The window selectors (modes 400 and up) act on the front window, or the last one found:
 * C+0 and C+2 the value, C+8 1; "error found". */
static void* sLastWindow;
static void WindowSelector(int32_t inSelector, int32_t inValue, QzInlineString* ioResult)
{
	ClassicParamBlock block;
	char out[32];
	memset(&block, 0, sizeof block);
	sClassic(90, &block);
	if (block.handle)
		sLastWindow = block.handle;
	memset(&block, 0, sizeof block);
	block.handle = inSelector == 420 ? NULL : sLastWindow;
	block.tableNumber = (int16_t)inValue;
	block.fieldNumber = (int16_t)inValue;
	block.byte1 = 1;
	sClassic(inSelector, &block);
	snprintf(out, sizeof out, "%d %d", block.error, block.handle != NULL);
	ReturnAscii(ioResult, out);
}

static void Window(int32_t inMode, int32_t inProcess, QzInlineString* ioResult)
{
	ClassicParamBlock block;
	if (inMode >= 400) {
		WindowSelector(inMode, inProcess, ioResult);
		return;
	}
	memset(&block, 0, sizeof block);
	block.long2 = inMode;
	sClassic(90, &block);
	char out[64];
	int at = snprintf(out, sizeof out, "%d %d", (int)block.long1, block.handle != NULL);
	if (block.handle) {
		if (inProcess != 0) {
			block.long1 = inProcess;
			sClassic(92, &block);
		}
		block.long1 = 0;
		block.long2 = 2;
		sClassic(90, &block);
		snprintf(out + at, sizeof out - (size_t)at, " %d", (int)block.long1);
	}
	ReturnAscii(ioResult, out);
}

/* Probe_Call(selector; entry; settings): any selector through the Unicode entry (entry 0) or
 * the classic one (1), the block set from "key=value" words separated by '|': t f r (C+0, C+2,
 * C+4), b1 b2 b3, l1 to l5, s1 s2 (numbers; 0x for hex, 'ABCD' for a four-character code), h
 * (a number as the handle), u1 u2 (uniText1, uniText2; the classic entry: the Pascal text and
 * name), us (uniString), hh (a new handle of the text's bytes), hr (the handle of the
 * resource 'TEXT' of that number, 313), th (textHandle: the text, zero-terminated), cell (an
 * empty value cell as the handle, which becomes the process variable of that name after), args
 * (process variables named with commas between, read into cells whose addresses go in an array
 * at pointer1, written back after), res (a cell at pointer2 that becomes that process variable
 * after), in (the process variable of that name read into a cell at the handle), ref (the
 * process variable of that name read into a cell at textHandle), obj and val (the same into
 * cells at pointer1 and pointer2). Back: the error, then each slot that is not 0 as "key=value" (u1, u2, us,
 * text, name when not empty), "h=1" for a handle that is an address, and with "hx=1" the
 * handle's bytes in hex (then the handle is disposed of). */
static char sCallText[4][600];
static int64_t CallNumber(const char* inText)
{
	if (inText[0] == '\'' && strlen(inText) >= 5)
		return (int64_t)(((uint32_t)(uint8_t)inText[1] << 24) | ((uint32_t)(uint8_t)inText[2] << 16) | ((uint32_t)(uint8_t)inText[3] << 8) | (uint32_t)(uint8_t)inText[4]);
	return strtoll(inText, NULL, 0);
}
static void AppendSlot(char* ioOut, size_t inSize, const char* inKey, int64_t inValue)
{
	if (inValue != 0)
		snprintf(ioOut + strlen(ioOut), inSize - strlen(ioOut), " %s=%lld", inKey, (long long)inValue);
}
static void AppendUni(char* ioOut, size_t inSize, const char* inKey, const uint16_t* inText, int32_t inLength)
{
	if (inLength <= 0)
		return;
	snprintf(ioOut + strlen(ioOut), inSize - strlen(ioOut), " %s=", inKey);
	size_t at = strlen(ioOut);
	for (int32_t i = 0; i < inLength && at + 2 < inSize; ++i)
		ioOut[at++] = inText[i] < 128 ? (char)inText[i] : '?';
	ioOut[at] = 0;
}
static int32_t UniLength(const uint16_t* inText)
{
	int32_t length = 0;
	while (length < 255 && inText[length])
		++length;
	return length;
}
static void Call(int32_t inSelector, int32_t inEntry, const QzInlineString* inSettings, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	ClassicParamBlock* c = inEntry ? (ClassicParamBlock*)malloc(sizeof(ClassicParamBlock) + 64) : &block.classic;
	char settings[1200];
	char out[2400];
	int dump = 0;
	int texts = 0;
	void* madeHandle = NULL; /* the handle "hh" made, disposed of after the call */
	char cellName[64] = "";
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	char argNames[4][64];
	QzValueCell args[4];
	QzValueCell* argCells[4];
	int argCount = 0;
	QzValueCell given[4]; /* "in", "ref", "obj" and "val": read from variables, given back after */
	int givenCount = 0;
	char resultName[64] = "";
	QzValueCell result;
	memset(&result, 0, sizeof result);
	result.kind = QZ_CELL_EMPTY;
	Clear(&block);
	memset(c, 0, sizeof *c);
	int32_t length = inSettings->characters ? inSettings->length : 0;
	if (length > (int32_t)sizeof settings - 1)
		length = (int32_t)sizeof settings - 1;
	for (int32_t i = 0; i < length; ++i)
		settings[i] = (char)inSettings->characters[i];
	settings[length] = 0;
	for (char* word = strtok(settings, "|"); word; word = strtok(NULL, "|")) {
		char* equal = strchr(word, '=');
		if (!equal)
			continue;
		*equal = 0;
		const char* value = equal + 1;
		const int64_t number = CallNumber(value);
		if (!strcmp(word, "t")) c->tableNumber = (int16_t)number;
		else if (!strcmp(word, "f")) c->fieldNumber = (int16_t)number;
		else if (!strcmp(word, "r")) c->recordNumber = (int32_t)number;
		else if (!strcmp(word, "b1")) c->byte1 = (uint8_t)number;
		else if (!strcmp(word, "b2")) c->byte2 = (uint8_t)number;
		else if (!strcmp(word, "b3")) c->byte3 = (uint8_t)number;
		else if (!strcmp(word, "l1")) c->long1 = (int32_t)number;
		else if (!strcmp(word, "l2")) c->long2 = (int32_t)number;
		else if (!strcmp(word, "l3")) c->long3 = (int32_t)number;
		else if (!strcmp(word, "l4")) c->long4 = (int32_t)number;
		else if (!strcmp(word, "l5")) c->long5 = (int32_t)number;
		else if (!strcmp(word, "s1")) c->short1 = (int16_t)number;
		else if (!strcmp(word, "s2")) c->short2 = (int16_t)number;
		else if (!strcmp(word, "h")) c->handle = (void*)(intptr_t)number;
		else if (!strcmp(word, "hx")) dump = (int)number;
		else if (!strcmp(word, "args")) {
			char names[200];
			snprintf(names, sizeof names, "%s", value);
			for (char* name = names; name && *name && argCount < 4;) {
				char* comma = strchr(name, ',');
				if (comma)
					*comma = 0;
				snprintf(argNames[argCount], sizeof argNames[argCount], "%.63s", name);
				memset(&args[argCount], 0, sizeof args[argCount]);
				args[argCount].kind = QZ_CELL_EMPTY;
				UnicodeParamBlock get;
				Clear(&get);
				AsciiToUniText(get.uniText1, name);
				get.classic.handle = &args[argCount];
				sUnicode(19, &get);
				argCells[argCount] = &args[argCount];
				++argCount;
				name = comma ? comma + 1 : NULL;
			}
			block.pointer1 = argCells;
		}
		else if (!strcmp(word, "res")) {
			snprintf(resultName, sizeof resultName, "%.63s", value);
			block.pointer2 = &result;
		}
		else if ((!strcmp(word, "in") || !strcmp(word, "ref") || !strcmp(word, "obj") || !strcmp(word, "val")) && givenCount < 4) {
			QzValueCell* read = &given[givenCount++];
			memset(read, 0, sizeof *read);
			read->kind = QZ_CELL_EMPTY;
			UnicodeParamBlock get;
			Clear(&get);
			AsciiToUniText(get.uniText1, value);
			get.classic.handle = read;
			sUnicode(19, &get);
			if (word[0] == 'i')
				c->handle = read;
			else if (word[0] == 'r')
				c->textHandle = read;
			else if (word[0] == 'o')
				block.pointer1 = read;
			else
				block.pointer2 = read;
		}
		else if (!strcmp(word, "cell")) {
			snprintf(cellName, sizeof cellName, "%s", value);
			c->handle = &cell;
		}
		else if (!strcmp(word, "hr")) {
			UnicodeParamBlock get;
			Clear(&get);
			get.classic.long1 = 0x54455854;
			get.classic.long2 = (int32_t)number;
			sUnicode(313, &get);
			c->handle = get.classic.handle;
		}
		else if (!strcmp(word, "u1") || !strcmp(word, "u2")) {
			uint8_t* pascal = word[1] == '1' ? c->text : c->name;
			size_t most = word[1] == '1' ? 255 : 80;
			if (inEntry) {
				size_t n = strlen(value) < most ? strlen(value) : most;
				pascal[0] = (uint8_t)n;
				memcpy(pascal + 1, value, n);
			} else {
				AsciiToUniText(word[1] == '1' ? block.uniText1 : block.uniText2, value);
			}
		} else if (!strcmp(word, "us")) {
			uint16_t text[300];
			AsciiToUniText(text, value);
			UnicodeParamBlock make;
			Clear(&make);
			make.classic.handle = text;
			sUnicode(612, &make);
			block.uniString = make.uniString;
		} else if (!strcmp(word, "hh") || !strcmp(word, "th")) {
			if (texts < 4) {
				snprintf(sCallText[texts], sizeof sCallText[texts], "%s", value);
				if (!strcmp(word, "th")) {
					c->textHandle = sCallText[texts];
				} else {
					UnicodeParamBlock memory;
					Clear(&memory);
					memory.classic.long1 = 1;
					memory.classic.long2 = (int32_t)strlen(value);
					sUnicode(434, &memory);
					if (memory.classic.handle)
						memcpy(*(char**)memory.classic.handle, value, strlen(value));
					c->handle = memory.classic.handle;
					madeHandle = memory.classic.handle;
				}
				++texts;
			}
		}
	}
	if (inEntry)
		sClassic(inSelector, c);
	else
		sUnicode(inSelector, &block);
	snprintf(out, sizeof out, "%d", c->error);
	for (int i = 0; i < argCount; ++i) {
		/* Each argument goes back to its variable, then is emptied. */
		UnicodeParamBlock assign;
		Clear(&assign);
		AsciiToUniText(assign.uniText1, argNames[i]);
		assign.classic.handle = &args[i];
		sUnicode(20, &assign);
		Clear(&assign);
		assign.pointer1 = &args[i];
		sUnicode(410, &assign);
	}
	for (int i = 0; i < givenCount; ++i) {
		UnicodeParamBlock release;
		Clear(&release);
		release.pointer1 = &given[i];
		sUnicode(410, &release);
		if (c->handle == &given[i])
			c->handle = NULL;
		if (c->textHandle == &given[i])
			c->textHandle = NULL;
	}
	if (resultName[0]) {
		UnicodeParamBlock assign;
		Clear(&assign);
		AsciiToUniText(assign.uniText1, resultName);
		assign.classic.handle = &result;
		sUnicode(20, &assign);
		Clear(&assign);
		assign.pointer1 = &result;
		sUnicode(410, &assign);
	}
	if (cellName[0]) {
		/* The cell the selector filled becomes the process variable named, then is emptied. */
		UnicodeParamBlock assign;
		Clear(&assign);
		AsciiToUniText(assign.uniText1, cellName);
		assign.classic.handle = &cell;
		sUnicode(20, &assign);
		Clear(&assign);
		assign.pointer1 = &cell;
		sUnicode(410, &assign);
		c->handle = NULL;
	}
	AppendSlot(out, sizeof out, "t", c->tableNumber);
	AppendSlot(out, sizeof out, "f", c->fieldNumber);
	AppendSlot(out, sizeof out, "r", c->recordNumber);
	AppendSlot(out, sizeof out, "b1", c->byte1);
	AppendSlot(out, sizeof out, "b2", c->byte2);
	AppendSlot(out, sizeof out, "l1", c->long1);
	AppendSlot(out, sizeof out, "l2", c->long2);
	AppendSlot(out, sizeof out, "l3", c->long3);
	AppendSlot(out, sizeof out, "l4", c->long4);
	AppendSlot(out, sizeof out, "l5", c->long5);
	AppendSlot(out, sizeof out, "s1", c->short1);
	const intptr_t handle = (intptr_t)c->handle;
	if (handle != 0 && (handle < 0 || handle > 0xFFFFFFFFll || dump))
		strcat(out, " h=1");
	else
		AppendSlot(out, sizeof out, "h", handle);
	if (inEntry) {
		uint16_t text[256];
		for (int i = 0; i < c->text[0]; ++i)
			text[i] = c->text[1 + i];
		AppendUni(out, sizeof out, "text", text, c->text[0]);
		for (int i = 0; i < c->name[0] && i < 81; ++i)
			text[i] = c->name[1 + i];
		AppendUni(out, sizeof out, "name", text, c->name[0] < 81 ? c->name[0] : 81);
	} else {
		AppendUni(out, sizeof out, "u1", block.uniText1, UniLength(block.uniText1));
		AppendUni(out, sizeof out, "u2", block.uniText2, UniLength(block.uniText2));
		AppendUni(out, sizeof out, "us", block.uniString.characters, block.uniString.characters ? block.uniString.length : 0);
		if (block.uniString.characters)
			sUnicode(614, &block);
	}
	if (dump && c->handle) {
		UnicodeParamBlock memory;
		Clear(&memory);
		memory.classic.handle = c->handle;
		memory.classic.long1 = 4;
		sUnicode(434, &memory);
		strcat(out, " hx=");
		const uint8_t* bytes = *(const uint8_t**)c->handle;
		for (int32_t i = 0; i < memory.classic.long2 && strlen(out) + 3 < sizeof out; ++i)
			snprintf(out + strlen(out), sizeof out - strlen(out), "%02x", bytes[i]);
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	}
	if (madeHandle && !(dump && c->handle == madeHandle)) {
		UnicodeParamBlock memory;
		Clear(&memory);
		memory.classic.handle = madeHandle;
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	}
	if (inEntry)
		free(c);
	ReturnAscii(ioResult, out);
}

EXPORT void QzPackex(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	(void)ioData;
	void** parameters = (void**)ioParameters;
	UnicodeParamBlock block;
	Clear(&block);
	if (inSelector == QZ_HOST_INIT) {
		PluginEntryRecord* record = (PluginEntryRecord*)ioParameters;
		sUnicode = record->unicodeEntry;
		sClassic = record->classicEntry;
		record->pluginVersion = 0x1400;
		*ioResult = 0;
		return;
	}
	if (inSelector < 0)
		return;
	switch (inSelector) {
		case 1:
			sUnicode(9, &block);
			*(int32_t*)parameters[0] = block.classic.long1;
			break;
		case 2: {
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sUnicode(11, &block);
			if (block.classic.error != 0) {
				char text[32];
				snprintf(text, sizeof text, "error %d", block.classic.error);
				ReturnAscii((QzInlineString*)parameters[1], text);
			} else {
				Return((QzInlineString*)parameters[1], block.uniText1);
			}
			break;
		}
		case 3:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sUnicode(10, &block);
			*(int32_t*)parameters[1] = block.classic.error ? -block.classic.error : block.classic.long1;
			break;
		case 4:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			block.classic.fieldNumber = (int16_t) * (int32_t*)parameters[1];
			sUnicode(12, &block);
			Return((QzInlineString*)parameters[2], block.uniText1);
			break;
		case 5: Walk((int16_t) * (int32_t*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 6:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(604, &block);
			*(int32_t*)parameters[1] = block.classic.long2;
			break;
		case 7:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(603, &block);
			break;
		case 8: {
			/* The text becomes the value of the variable: evaluated into a cell, then assigned. */
			QzValueCell cell;
			memset(&cell, 0, sizeof cell);
			cell.kind = QZ_CELL_EMPTY;
			UnicodeParamBlock code;
			Clear(&code);
			uint16_t text[300];
			text[0] = '"';
			ToUniText(text + 1, (QzInlineString*)parameters[1]);
			size_t at = 1;
			while (text[at])
				++at;
			text[at++] = '"';
			text[at] = 0;
			code.classic.handle = text;
			sUnicode(612, &code);
			code.pointer1 = &cell;
			sUnicode(31, &code);
			sUnicode(614, &code);
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			block.classic.handle = &cell;
			sUnicode(20, &block);
			Clear(&block);
			block.pointer1 = &cell;
			sUnicode(410, &block);
			break;
		}
		case 9: {
			uint16_t text[256];
			ToUniText(text, (QzInlineString*)parameters[0]);
			block.classic.handle = text;
			sUnicode(612, &block);
			sUnicode(30, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			sUnicode(614, &block);
			break;
		}
		case 10: {
			/* The classic entry: records in the selection of the table, and an unknown selector. */
			ClassicParamBlock classic;
			memset(&classic, 0, sizeof classic);
			classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sClassic(-6, &classic);
			const int32_t count = classic.error ? -classic.error : classic.long1;
			memset(&classic, 0, sizeof classic);
			sClassic(720, &classic);
			*(int32_t*)parameters[1] = classic.error == -1 ? count : -99999;
			break;
		}
		case 11:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			ToUniText(block.uniText1, (QzInlineString*)parameters[1]);
			sUnicode(28, &block);
			*(int32_t*)parameters[2] = block.classic.error;
			break;
		case 12:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(29, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			break;
		case 13: Resource(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 14: *(int32_t*)parameters[2] = WatchField(*(int32_t*)parameters[0], *(int32_t*)parameters[1]); break;
		case 15:
			block.uniString = *(QzInlineString*)parameters[0];
			sUnicode(655, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			break;
		case 16: GetField(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 17: *(int32_t*)parameters[3] = PutField(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 18: *(int32_t*)parameters[3] = Named(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 19: *(int32_t*)parameters[4] = Sort(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], *(int32_t*)parameters[3]); break;
		case 20: Aggregate(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 21: Numbers(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 22: Parse((QzInlineString*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 23: Twice((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 25: Process(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 26: *(int32_t*)parameters[2] = Image(*(int32_t*)parameters[0], *(int32_t*)parameters[1]); break;
		case 27: *(int32_t*)parameters[5] = Query(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], *(int32_t*)parameters[3], (QzInlineString*)parameters[4]); break;
		case 28: {
			/* 1: 412 with C+0 a and C+2 b, its byte; 2: 413, its error. */
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[1];
			block.classic.fieldNumber = (int16_t) * (int32_t*)parameters[2];
			sUnicode(*(int32_t*)parameters[0] == 1 ? 412 : 413, &block);
			*(int32_t*)parameters[3] = *(int32_t*)parameters[0] == 1 ? block.classic.byte1 : block.classic.error;
			break;
		}
		case 29: Arrays(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 30: *(int32_t*)parameters[3] = ToArrays(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2]); break;
		case 31: Window(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 33: {
			/* Any selector through the classic entry: C+0 table, C+2 field, C+4, C+272 and C+308
			 * the value, C+10 the text (and textHandle its address when there is one); "error C+272 C+4
			 * C+0" back, then C+310 when not empty, C+280 when not 0 and, when none was passed, C+10. */
			ClassicParamBlock classic;
			char out[512];
			const QzInlineString* text = (const QzInlineString*)parameters[4];
			int32_t length = text->characters ? text->length : 0;
			memset(&classic, 0, sizeof classic);
			classic.tableNumber = (int16_t) * (int32_t*)parameters[1];
			classic.fieldNumber = (int16_t) * (int32_t*)parameters[2];
			classic.recordNumber = *(int32_t*)parameters[3];
			classic.long1 = *(int32_t*)parameters[3];
			classic.long5 = *(int32_t*)parameters[3];
			if (length > 80)
				length = 80;
			classic.text[0] = (uint8_t)length;
			for (int32_t i = 0; i < length; ++i)
				classic.text[1 + i] = (uint8_t)text->characters[i];
			if (length > 0)
				classic.textHandle = classic.text;
			sClassic(*(int32_t*)parameters[0], &classic);
			snprintf(out, sizeof out, "%d %d %d %d", classic.error, classic.long1, classic.recordNumber, classic.tableNumber);
			if (classic.name[0] > 0) {
				char name[82];
				PascalToAscii(classic.name, name, sizeof name);
				strcat(out, " ");
				strcat(out, name);
			}
			if (classic.long3 != 0)
				snprintf(out + strlen(out), sizeof out - strlen(out), " long3 %d", classic.long3);
			if (length == 0 && classic.text[0] > 0) {
				char name[256];
				PascalToAscii(classic.text, name, sizeof name);
				snprintf(out + strlen(out), sizeof out - strlen(out), " text %s", name);
			}
			ReturnAscii((QzInlineString*)parameters[5], out);
			break;
		}
		case 24: Value(*(int32_t*)parameters[0], (QzInlineString*)parameters[1], (QzInlineString*)parameters[2]); break;
		case 34: Call(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 32: Picture(*(int32_t*)parameters[0], *(int32_t*)parameters[1], *(int32_t*)parameters[2], (QzInlineString*)parameters[3], (QzInlineString*)parameters[4]); break;
		default: break;
	}
}
