/* The binary interface between the runtime and its plug-ins, 64-bit Linux form.
 *
 * C99, self-contained: a plug-in includes this header and nothing else of the runtime.
 * Parameter blocks are packed on 2-byte boundaries; every offset is fixed and checked below.
 * docs/plugins.md describes the fields and the calls. */
#ifndef QZ_PLUGIN_API_H
#define QZ_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QZ_API_ASSERT(inCondition, inText) static_assert(inCondition, inText)
extern "C" {
#else
#define QZ_API_ASSERT(inCondition, inText) _Static_assert(inCondition, inText)
#endif

/* Host selectors: the negative selectors the host calls a plug-in's entry with. */
#define QZ_HOST_INIT (-1)
#define QZ_HOST_DEINIT (-2)
#define QZ_HOST_PROCESS_START (-3)
#define QZ_HOST_PROCESS_END (-4)
#define QZ_HOST_CLIENT_START (-201)
#define QZ_HOST_CLIENT_END (-202)

#define QZ_HOST_VERSION 0xF0011703u
#define QZ_ENTRY_BLOCK_VERSION 0x103

/* The entry a plug-in's library exports: "QzPackex" (Unicode) or "QzPack" (classic). */
typedef void (*QzPluginEntryProc)(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult);
/* A callback into the runtime: the selector (s or -s) and the address of a parameter block. */
typedef int32_t (*QzCallbackProc)(int32_t inSelector, void* ioBlock);
/* A function selector 663 runs on the main task with its argument (pointer1, pointer2). */
typedef void (*QzMainTaskProc)(void* inArgument);

/* Declared kinds of command parameters and results. */
enum {
	kQzKindInteger = 1, /* int16_t */
	kQzKindLong = 2, /* int32_t */
	kQzKindExtended = 3, /* long double */
	kQzKindString = 4, /* Pascal string, or QzInlineString for a Unicode plug-in */
	kQzKindText = 5, /* QzMacText, or QzInlineString for a Unicode plug-in */
	kQzKindDate = 6, /* QzDate */
	kQzKindPicture = 9,
	kQzKindVariable = 10,
	kQzKindPointer = 11,
	kQzKindLong8 = 12, /* int64_t */
	kQzKindReal = 13, /* long double */
	kQzKindDouble = 14, /* double */
	kQzKindArray = 15,
	kQzKindBlob = 16,
	kQzKindObject = 17,
	kQzKindCollection = 18,
	kQzKindTime = 19, /* int32_t seconds */
	kQzKindTableReal = 20, /* declared "R": passed as 14 */
	kQzKindTableVariable = 21, /* declared "X": passed as 15 */
	kQzKindTableBoolean = 22, /* declared "B": passed as 1 */
	kQzKindConvertedText = 23 /* as 5 */
};

#pragma pack(push, 2)

/* The retained string record of the Unicode block: the characters live in a buffer the
 * runtime allocated, followed (after capacity + 1 units rounded up to even) by a 32-bit
 * reference count. A plug-in gives its reference back with selector 614. */
typedef struct QzInlineString {
	int32_t length; /* UTF-16 units */
	uint16_t* characters;
	int32_t capacity;
	int32_t tag;
} QzInlineString;

typedef struct QzDate {
	int16_t day;
	int16_t month;
	int16_t year;
} QzDate;

/* A kind-5 text of a classic plug-in: a runtime memory handle of Mac characters and its
 * length (-1 from 32768 on). */
typedef struct QzMacText {
	char** handle;
	int16_t length;
} QzMacText;

typedef struct ClassicParamBlock {
	int16_t tableNumber;
	int16_t fieldNumber;
	int32_t recordNumber;
	uint8_t byte1;
	uint8_t byte2;
	uint8_t text[256]; /* Pascal string, Mac characters */
	void* handle;
	int16_t error;
	int32_t long1;
	int32_t long2;
	int32_t long3;
	int32_t long4;
	uint8_t real[10]; /* an IEEE double in its first 8 bytes */
	int16_t date[3]; /* day, month, year */
	int32_t long5;
	int16_t short1;
	uint8_t name[82]; /* Pascal string */
	int16_t short2;
	void* textHandle;
	uint8_t byte3;
	uint8_t doubleReals;
	int16_t tailCount;
} ClassicParamBlock;

typedef struct UnicodeParamBlock {
	uint16_t uniText1[256]; /* NUL-terminated, at most 255 units */
	uint16_t uniText2[256];
	QzInlineString uniString;
	uint8_t reserved[16];
	void* picture;
	void* pointer1;
	void* pointer2;
	void* pointer3;
	ClassicParamBlock classic;
} UnicodeParamBlock;

/* A plug-in area's event: the area command receives it first among its six parameters. The
 * message is pointer-sized: an update carries the drawing context to draw into with selector
 * 642, a close whether the form was cancelled (1) or not (0), a key its character. */
typedef struct QzAreaEvent {
	int16_t what;
	intptr_t message;
	int32_t when; /* ticks */
	int16_t v; /* the point, form coordinates */
	int16_t h;
	int16_t modifiers;
} QzAreaEvent;

/* The entries a block's tailCount counts, right after the classic block: a sort line
 * (selector 13) or a query line (selector 14). */
typedef struct QzTailEntry {
	int16_t field;
	int16_t table; /* 0: the block's table */
	int16_t order; /* 13: 5 descending, any other value ascending */
	uint8_t reserved[44];
} QzTailEntry;

/* A query line of selector 14, after the block like QzTailEntry. A text is at `value.text`:
 * a NUL-terminated UTF-16 text from the Unicode entry, a Pascal string of Mac characters (at
 * most 80 taken) from the classic one; other values are in `value.bytes` by the field's type:
 * real a double, date a QzDate, boolean a byte, integer 16 bits, long integer and time 32,
 * 64-bit integer 64. */
typedef struct QzQueryLine {
	uint8_t conjunction; /* with the previous line */
	uint8_t reserved1;
	int16_t field;
	int16_t table; /* 0: the block's table */
	uint8_t comparison;
	uint8_t reserved2;
	union {
		const void* text;
		uint8_t bytes[8];
	} value;
	uint8_t reserved3[34];
} QzQueryLine;

/* An array of selector 518, after the block like QzTailEntry: a variable by its Pascal name
 * (Mac characters, at most 31) and scope (1 process, 2 interprocess), then what it does: '>'
 * or '<' a key sorted ascending or descending, 0 an array carried along, '#' a numeric array
 * that receives the sorted order (the element numbers the elements had). */
typedef struct QzArraySortEntry {
	uint8_t name[32];
	uint8_t scope;
	uint8_t order;
	uint8_t reserved[2];
} QzArraySortEntry;

/* An area's rectangle, form coordinates. */
typedef struct QzAreaRect {
	int16_t top;
	int16_t left;
	int16_t bottom;
	int16_t right;
} QzAreaRect;

#pragma pack(pop)

/* The formatting routines selector 401 writes at the address in textHandle, in this order.
 * Texts are Pascal strings in the Mac character set; a date is day, month, year; formats are
 * the language's display format numbers, or Pascal format texts. The date and time texts and
 * routine 5's result are cut to 80 characters (81 bytes), routine 4's to 255 (256 bytes). */
typedef void (*QzParseDateFromPascal)(const uint8_t* text, int16_t* date);
typedef void (*QzFormatDateToPascal)(const int16_t* date, uint8_t* outText, int16_t format);
typedef void (*QzFormatTimeToPascal)(int32_t seconds, uint8_t* outText, int16_t format);
typedef void (*QzParseTimeFromPascal)(const uint8_t* text, int32_t* seconds);
typedef void (*QzApplyFormatToPascal)(uint8_t* ioText, const uint8_t* format);
typedef void (*QzApplyNumberFormatToPascal)(uint8_t* ioText, const uint8_t* format);
typedef struct QzFormattingRoutines {
	QzParseDateFromPascal parseDate;
	QzFormatDateToPascal formatDate;
	QzFormatTimeToPascal formatTime;
	QzParseTimeFromPascal parseTime;
	QzApplyFormatToPascal applyFormat;
	QzApplyNumberFormatToPascal applyNumberFormat;
} QzFormattingRoutines;

/* A language value cell, as selectors 19, 20, 31, 410, 615 and 703 read and write it: a kind
 * byte, a mode byte, then the value. A plug-in makes an empty cell with kind QZ_CELL_EMPTY and
 * gives back what a filled cell holds with selector 410. */
#define QZ_CELL_EMPTY 5
typedef struct QzValueCell {
	uint8_t kind;
	uint8_t mode;
	uint8_t payload[258];
} QzValueCell;

/* Kinds of area events (QzAreaEvent.what). */
enum {
	kQzAreaMouseDown = 1,
	kQzAreaKeyDown = 3,
	kQzAreaUpdate = 6,
	kQzAreaInit = 16, /* the area is made: the time to register its watches */
	kQzAreaDeinit = 17, /* the area goes away */
	kQzAreaClose = 25, /* its form closes; message 1 when cancelled */
	kQzAreaDrop = 27, /* a drop of a kind the area accepts; message the drag */
	/* Printed with its form: printing starts (message 1; an area that takes the height of its
	 * content answers kQzAreaPrintsVariable in the message) or ends (0) */
	kQzAreaPrintNotice = 30,
	kQzAreaPrintHeight = 31, /* the height still to print into the message (0: nothing) */
	kQzAreaPrint = 32 /* the next part into the rectangle; message the printer's drawing context */
};
enum { kQzAreaPrintsVariable = 2 };

/* Events of an area in a form drawn from its definition (a form being edited, a picture of a
 * form). Every event that carries the parameter block carries its address in the message; the
 * answers are tested in the message (draw, open test) or the modifiers (fetch). */
enum {
	kQzLayoutAreaDrawOld = 26, /* the older protocol's drawing */
	kQzLayoutAreaFetchDataOld = 600,
	kQzLayoutAreaGiveDataBackOld = 601,
	kQzLayoutAreaOpenTestOld = 603,
	kQzLayoutAreaOpen = 605, /* once a kind change; when = ticks */
	kQzLayoutAreaClose = 606, /* an opened area closes */
	kQzLayoutAreaDraw = 607,
	kQzLayoutAreaOpenTest = 608, /* answered 608 in the message */
	kQzLayoutAreaFetchData = 609, /* answered 609 in the modifiers; data and dataSize set */
	kQzLayoutAreaGiveDataBack = 610 /* message = the data address the fetch left */
};
enum {
	kQzLayoutAreaDrew = 102, /* a draw's answer: the plug-in drew */
	kQzLayoutAreaFetchedOld = 0x600, /* the older fetch's answer in the modifiers */
	kQzLayoutAreaUnknown = 4444 /* the host's message when no command has the area's name */
};

#pragma pack(push, 2)
/* The parameter block of a layout area event (zero-filled, signature 0x660). The addresses of
 * the 32-bit layout are 8 bytes here, the fields after them moving up. */
typedef struct QzAreaParameters {
	int16_t signature; /* 0x660 */
	int16_t fontNumber; /* Mac font number of the object's font */
	int16_t alignment; /* 8 left, 9 right, 11 centre, 100 justified, 0 default */
	uint8_t fontSize;
	uint8_t fontStyle;
	int32_t foreColor; /* 0x00RRGGBB */
	int32_t backColor;
	void* data; /* the area's private data or NULL; a fetch leaves the plug-in's here */
	int32_t dataSize;
	int16_t reserved1;
	int16_t page; /* the form's current page */
	int16_t table; /* the form's table, 0 for none */
	void* painter; /* the object's widget painter, opaque */
	uint8_t draggable;
	uint8_t droppable;
	int16_t painterCode;
	int32_t viewValue; /* 0: no view here */
	void* port; /* 0: no emulated port */
	void* window; /* the view window's system handle, 0 without a view */
	void* deviceContext; /* 0 */
	uint8_t singleToken; /* 1 when the variable is a lone "#" token */
	uint8_t reserved2;
	void* drawing; /* a draw's drawing context (origin at the area's corner), for 642 */
} QzAreaParameters;
#pragma pack(pop)

QZ_API_ASSERT(offsetof(QzAreaParameters, foreColor) == 8, "QzAreaParameters.foreColor");
QZ_API_ASSERT(offsetof(QzAreaParameters, data) == 16, "QzAreaParameters.data");
QZ_API_ASSERT(offsetof(QzAreaParameters, dataSize) == 24, "QzAreaParameters.dataSize");
QZ_API_ASSERT(offsetof(QzAreaParameters, page) == 30, "QzAreaParameters.page");
QZ_API_ASSERT(offsetof(QzAreaParameters, painter) == 34, "QzAreaParameters.painter");
QZ_API_ASSERT(offsetof(QzAreaParameters, draggable) == 42, "QzAreaParameters.draggable");
QZ_API_ASSERT(offsetof(QzAreaParameters, painterCode) == 44, "QzAreaParameters.painterCode");
QZ_API_ASSERT(offsetof(QzAreaParameters, port) == 50, "QzAreaParameters.port");
QZ_API_ASSERT(offsetof(QzAreaParameters, singleToken) == 74, "QzAreaParameters.singleToken");
QZ_API_ASSERT(offsetof(QzAreaParameters, drawing) == 76, "QzAreaParameters.drawing");
QZ_API_ASSERT(sizeof(QzAreaParameters) == 84, "QzAreaParameters size");

/* The area command's parameters: event, rectangle, the area's text, the area reference
 * (int32_t*), none, the command's name (texts as QzInlineString records). */
enum { kQzAreaParameterCount = 6 };

/* A plug-in's routine that is told which watches of an area saw a change (selectors 500 to
 * 502 register it): the area reference, the codes of the watches, their count. */
typedef void (*QzAreaNotifyProc)(int32_t inAreaReference, const int32_t* inCodes, int32_t inCount);

/* Handed to a plug-in with QZ_HOST_INIT. The plug-in writes its version at pluginVersion
 * (low 16 bits the version, bits 16 to 19 its revision). */
typedef struct PluginEntryRecord {
	uint32_t hostVersion; /* QZ_HOST_VERSION */
	int32_t size; /* 40 */
	int32_t blockVersion; /* QZ_ENTRY_BLOCK_VERSION */
	int32_t pluginVersion;
	QzCallbackProc classicEntry;
	QzCallbackProc unicodeEntry;
	int32_t pluginNumber;
	int32_t reserved;
} PluginEntryRecord;

QZ_API_ASSERT(sizeof(QzInlineString) == 20, "uniString size");
QZ_API_ASSERT(offsetof(QzInlineString, length) == 0, "uniString length");
QZ_API_ASSERT(offsetof(QzInlineString, characters) == 4, "uniString address");
QZ_API_ASSERT(offsetof(QzInlineString, capacity) == 12, "uniString capacity");
QZ_API_ASSERT(offsetof(QzInlineString, tag) == 16, "uniString tag");
QZ_API_ASSERT(sizeof(QzDate) == 6, "date size");
QZ_API_ASSERT(sizeof(QzTailEntry) == 50, "tail entry size");
QZ_API_ASSERT(sizeof(QzQueryLine) == 50, "query line size");
QZ_API_ASSERT(offsetof(QzQueryLine, comparison) == 6, "query line comparison");
QZ_API_ASSERT(offsetof(QzQueryLine, value) == 8, "query line value");
QZ_API_ASSERT(offsetof(QzTailEntry, order) == 4, "tail entry order");
QZ_API_ASSERT(sizeof(QzValueCell) == 260, "value cell size");
QZ_API_ASSERT(offsetof(QzMacText, length) == 8, "Mac text length");

QZ_API_ASSERT(offsetof(ClassicParamBlock, tableNumber) == 0, "tableNumber");
QZ_API_ASSERT(offsetof(ClassicParamBlock, fieldNumber) == 2, "fieldNumber");
QZ_API_ASSERT(offsetof(ClassicParamBlock, recordNumber) == 4, "recordNumber");
QZ_API_ASSERT(offsetof(ClassicParamBlock, byte1) == 8, "byte1");
QZ_API_ASSERT(offsetof(ClassicParamBlock, byte2) == 9, "byte2");
QZ_API_ASSERT(offsetof(ClassicParamBlock, text) == 10, "text");
QZ_API_ASSERT(offsetof(ClassicParamBlock, handle) == 266, "handle");
QZ_API_ASSERT(offsetof(ClassicParamBlock, error) == 274, "error");
QZ_API_ASSERT(offsetof(ClassicParamBlock, long1) == 276, "long1");
QZ_API_ASSERT(offsetof(ClassicParamBlock, long2) == 280, "long2");
QZ_API_ASSERT(offsetof(ClassicParamBlock, long3) == 284, "long3");
QZ_API_ASSERT(offsetof(ClassicParamBlock, long4) == 288, "long4");
QZ_API_ASSERT(offsetof(ClassicParamBlock, real) == 292, "real");
QZ_API_ASSERT(offsetof(ClassicParamBlock, date) == 302, "date");
QZ_API_ASSERT(offsetof(ClassicParamBlock, long5) == 308, "long5");
QZ_API_ASSERT(offsetof(ClassicParamBlock, short1) == 312, "short1");
QZ_API_ASSERT(offsetof(ClassicParamBlock, name) == 314, "name");
QZ_API_ASSERT(offsetof(ClassicParamBlock, short2) == 396, "short2");
QZ_API_ASSERT(offsetof(ClassicParamBlock, textHandle) == 398, "textHandle");
QZ_API_ASSERT(offsetof(ClassicParamBlock, byte3) == 406, "byte3");
QZ_API_ASSERT(offsetof(ClassicParamBlock, doubleReals) == 407, "doubleReals");
QZ_API_ASSERT(offsetof(ClassicParamBlock, tailCount) == 408, "tailCount");
QZ_API_ASSERT(sizeof(ClassicParamBlock) == 410, "classic block size");

QZ_API_ASSERT(offsetof(UnicodeParamBlock, uniText1) == 0, "uniText1");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, uniText2) == 512, "uniText2");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, uniString) == 1024, "uniString");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, reserved) == 1044, "reserved");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, picture) == 1060, "picture");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, pointer1) == 1068, "pointer1");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, pointer2) == 1076, "pointer2");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, pointer3) == 1084, "pointer3");
QZ_API_ASSERT(offsetof(UnicodeParamBlock, classic) == 1092, "classic");
QZ_API_ASSERT(sizeof(UnicodeParamBlock) == 1502, "Unicode block size");

QZ_API_ASSERT(offsetof(PluginEntryRecord, hostVersion) == 0, "hostVersion");
QZ_API_ASSERT(offsetof(PluginEntryRecord, size) == 4, "size");
QZ_API_ASSERT(offsetof(PluginEntryRecord, blockVersion) == 8, "blockVersion");
QZ_API_ASSERT(offsetof(PluginEntryRecord, pluginVersion) == 12, "pluginVersion");
QZ_API_ASSERT(offsetof(PluginEntryRecord, classicEntry) == 16, "classicEntry");
QZ_API_ASSERT(offsetof(PluginEntryRecord, unicodeEntry) == 24, "unicodeEntry");
QZ_API_ASSERT(offsetof(PluginEntryRecord, pluginNumber) == 32, "pluginNumber");
QZ_API_ASSERT(sizeof(PluginEntryRecord) == 40, "entry record size");

QZ_API_ASSERT(offsetof(QzAreaEvent, message) == 2, "event message");
QZ_API_ASSERT(offsetof(QzAreaEvent, when) == 10, "event time");
QZ_API_ASSERT(offsetof(QzAreaEvent, v) == 14, "event point");
QZ_API_ASSERT(offsetof(QzAreaEvent, modifiers) == 18, "event modifiers");
QZ_API_ASSERT(sizeof(QzAreaEvent) == 20, "event size");
QZ_API_ASSERT(sizeof(QzAreaRect) == 8, "area rectangle size");
QZ_API_ASSERT(sizeof(QzFormattingRoutines) == 48, "formatting routines size");
QZ_API_ASSERT(sizeof(QzArraySortEntry) == 36, "array sort entry size");
QZ_API_ASSERT(offsetof(QzArraySortEntry, scope) == 32, "array sort entry scope");

/* The number of classic bytes the entries copy between blocks: all but tailCount. */
#define QZ_CLASSIC_COPIED_BYTES 408

#ifdef __cplusplus
}
#endif

#endif
