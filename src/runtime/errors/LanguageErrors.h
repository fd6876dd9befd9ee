#pragma once

// The language's error numbers: each number has one name, here. They are signed 16-bit
// values, raised under the "QzRT" component (MakeLanguageError) and set as the process's
// language error code; methods and stored settings see the numbers, so they never change.

#include <cstdint>

// Classic numbers.
constexpr int16_t kErrorParenthesisExpected = 1;
constexpr int16_t kErrorNumberExpected = 7;
constexpr int16_t kErrorTextExpected = 8;
constexpr int16_t kErrorIncompatibleArguments = 10; // also: a pointer target that takes no index
constexpr int16_t kErrorBooleanOperator = 11; // not "=", "#", "&", "|" on two booleans
constexpr int16_t kErrorNumberOperator = 12; // not defined for two numbers or two times
constexpr int16_t kErrorTextOperator = 13; // not defined for two texts
constexpr int16_t kErrorDateOperator = 14; // not defined for two dates
constexpr int16_t kErrorOperandKinds = 15; // kinds that do not go together
constexpr int16_t kErrorTableExpected = 17; // a table reference was expected (a field is refused)
constexpr int16_t kErrorFieldRefused = 18;
constexpr int16_t kErrorArgumentLeftOver = 24;
constexpr int16_t kErrorFieldNotNumeric = 28; // a field of a kind that cannot be summed or averaged
constexpr int16_t kErrorUnknownChannelCode = 29; // no serial port or document channel of that code
constexpr int16_t kErrorVariableExpected = 30;
constexpr int16_t kErrorDateExpected = 32;
constexpr int16_t kErrorUnknownCommand = 33; // also: a number with no command, a command refused here
constexpr int16_t kErrorPathWithoutTarget = 37;
constexpr int16_t kErrorRecordStackFull = 42; // a record could not be pushed on its table's stack
constexpr int16_t kErrorNotAssignable = 45; // a parameter or loop variable that cannot be written
constexpr int16_t kErrorBadIndirectParameter = 46;
constexpr int16_t kErrorInvalidExpression = 48; // an unexpected token, or nothing to read a value from
constexpr int16_t kErrorAssignInExpression = 49;
constexpr int16_t kErrorTwoOperators = 50;
constexpr int16_t kErrorArrayKindMismatch = 52; // not an array, or an array of another kind
constexpr int16_t kErrorOutOfRange = 53;
constexpr int16_t kErrorWrongKind = 54; // a value of a kind that was not expected or converts to none
constexpr int16_t kErrorBooleanExpected = 55;
constexpr int16_t kErrorBadPointerTarget = 56;
constexpr int16_t kErrorTooManyArguments = 58;
constexpr int16_t kErrorInvalidArgument = 59;
constexpr int16_t kErrorParametersRefused = 60;
constexpr int16_t kErrorPictureExpected = 64;
constexpr int16_t kErrorOperationFailed = 68; // an operation failed; the error carries its own code (memory, sort)
constexpr int16_t kErrorNotFrontWindow = 69; // a window to close that is neither a form's nor the process's frontmost
constexpr int16_t kErrorPictureOperator = 70; // not "+", "/", "&", "|" on two pictures
constexpr int16_t kErrorOutsidePrintingEvent = 71; // a print marker read or moved outside the printing events
constexpr int16_t kErrorPointerArrayExpected = 72;
constexpr int16_t kErrorSecurityOperation = 113; // a key, an encryption or a request the security library refused
constexpr int16_t kErrorNumericArrayExpected = 73;
constexpr int16_t kErrorArraySizesDiffer = 74;
constexpr int16_t kErrorNoUsableArray = 76;
constexpr int16_t kErrorMalformedReference = 77; // a brace left open, a pointer text that names no variable
constexpr int16_t kErrorBadSortCriterion = 78;
constexpr int16_t kErrorDialogNotAllowed = 79; // input or a dialog asked for where none may show
constexpr int16_t kErrorFormNotFound = 81; // no form of that name (or description) for the table or the project
constexpr int16_t kErrorNoValue = 84;
constexpr int16_t kErrorNullPointer = 85;
constexpr int16_t kErrorUnknownCharSet = 129; // a character set no converter knows
constexpr int16_t kErrorNotIterable = 314;
constexpr int16_t kErrorNotMemberFunction = 317;
constexpr int16_t kErrorNoEndForEach = 321;
constexpr int16_t kErrorNoEndFor = 322;
constexpr int16_t kErrorNoUntil = 323; // a Repeat has no closing Until
constexpr int16_t kErrorLoopEndMismatch = 324; // a loop end closes a loop of another kind
constexpr int16_t kErrorNoJournal = 1403; // the database runs without a journal
constexpr int16_t kErrorCommandKeptForItsError = 1412; // a command that only reports this error
constexpr int16_t kErrorStopRequested = 2001;
// Tables, fields, sorts and relations as commands name them.
constexpr int16_t kErrorTooFewParameters = 2;
constexpr int16_t kErrorNoTable = 5; // no table parameter and no default table
constexpr int16_t kErrorTableOrFieldExpected = 6;
constexpr int16_t kErrorNoRelation = 16; // also: a field without a subtable context
constexpr int16_t kErrorIndexRequired = 19;
constexpr int16_t kErrorSortFieldOfAnotherTable = 22;
constexpr int16_t kErrorTooManySortLines = 25;
constexpr int16_t kErrorFieldKindNotOrderable = 26;
constexpr int16_t kErrorFieldOfAnotherTable = 36;
constexpr int16_t kErrorFieldHasNoRelation = -9951;
// Method paths (and plug-in command tokens) that name nothing.
constexpr int16_t kErrorNoSuchDatabaseMethod = 21;
// A plug-in command without a result used where a value is expected.
constexpr int16_t kErrorPluginCommandWithoutResult = 40;
constexpr int16_t kErrorBadMethodPathKind = -9761;
constexpr int16_t kErrorNotMethodPath = -9768; // "path" the text
// Method commands: -9762 to -9767 carry nothing, the others "path".
constexpr int16_t kErrorComponentDesign = -9763; // a component changes no code without the star
constexpr int16_t kErrorCommentNotEditable = -9764;
constexpr int16_t kErrorCommentsNotEditable = -9765;
constexpr int16_t kErrorMethodCodeLocked = -9766;
constexpr int16_t kErrorMethodLockRefused = -9767;
constexpr int16_t kErrorBadMethodAttribute = -9769;
constexpr int16_t kErrorMethodNoInfo = -9770;
constexpr int16_t kErrorMethodListRefused = -9771;
constexpr int16_t kErrorNoMethodComment = -9772;
constexpr int16_t kErrorMethodCodeUnreadable = -9774;
constexpr int16_t kErrorMethodTextRefused = -9775;
constexpr int16_t kErrorMethodNotCreated = -9776;
constexpr int16_t kErrorMethodTextLanguage = -9777;
constexpr int16_t kErrorMethodEditorUnavailable = -9801;
constexpr int16_t kErrorDuplicateObjectName = -9802; // "path" the second object's
constexpr int16_t kErrorUnnamedObjectMethod = -9803; // "form" the form's name, "[table]" first
constexpr int16_t kErrorUnknownFileKind = -9851; // a kind of application file that names none
// Sets and named selections.
constexpr int16_t kErrorSetOfAnotherTable = 35;
constexpr int16_t kErrorNoSuchSet = 39;
constexpr int16_t kErrorNoNamedSelection = -9977; // nothing of that name to use
constexpr int16_t kErrorNoNamedSelectionToClear = -9946;
// Set files as the load and save commands report them (operations 31 and 32).
constexpr int16_t kErrorSetFileFolder = 136; // the file's folder is no valid existing folder
constexpr int16_t kErrorSetFileMemory = 148;
constexpr int16_t kErrorSetFileNotCreated = 228;
constexpr int16_t kErrorSetFileOtherVersion = 254;
constexpr int16_t kErrorFileFormat = 255; // a file damaged, unreadable or of a format not handled

// Operating-system numbers the language passes through.
constexpr int16_t kErrorUnavailable = -1; // no field access here, no server connection, a damaged set file
constexpr int16_t kErrorSetFileVersion = -2; // a set file of another version
constexpr int16_t kErrorFileNotMade = -28; // also: bytes sent with no channel open
constexpr int16_t kErrorWrongFileKind = -37; // a file or folder that is not of a kind the command opens
constexpr int16_t kErrorFileNotFound = -43;
constexpr int16_t kErrorOtherFailure = -50;
constexpr int16_t kErrorBadDocumentReference = -51; // no open document of that reference
constexpr int16_t kErrorMemoryFull = -108;
constexpr int16_t kErrorFolderNotFound = -120;
constexpr int16_t kErrorFileAlreadyExists = 208;
constexpr int16_t kErrorNotADataFile = 219; // a data file path without the data file extension

// Execution.
constexpr int16_t kErrorAborted = -1000; // the process was aborted: not reported as an error
constexpr int16_t kErrorTriggerChangedRecord = -9938;
constexpr int16_t kErrorRecordGone = -9987; // the record was deleted while this process had it loaded
constexpr int16_t kErrorDuplicateKey = -9998; // a unique index refused the value
constexpr int16_t kErrorDiskFull = -9999;
constexpr int16_t kErrorStructureLocked = -9762; // the structure accepts no change now
constexpr int16_t kErrorRecordNotFound = -10503; // a trigger left another current record in its table
constexpr int16_t kErrorMethodAccessDenied = -9991;
constexpr int16_t kErrorChannelTimeout = -9990; // no byte came within the channel's time-out
constexpr int16_t kErrorChannelInterrupted = -9994; // Control, Alt and Shift held during a channel's wait
constexpr int16_t kErrorStackOverflow = -9996;
constexpr int16_t kErrorNoMethod = -10508;
constexpr int16_t kErrorEventCallNotStarted = -9958; // no process could run the event-call method
constexpr int16_t kErrorNoPictureCompressor = -9955; // a picture compression of a type no compressor has
constexpr int16_t kErrorNoWindowForInput = -9909; // a record input or form dialog found no window in the process's stack
constexpr int16_t kErrorFormNotLoaded = -9988; // the form of a record input or dialog does not load
constexpr int16_t kErrorDuringPrinting = 1003; // records printed while the process prints already
constexpr int16_t kErrorOutsideEntryForm = 1004; // a command of record-entry forms called outside one
constexpr int16_t kErrorOutsideFormPrinting = 1007; // a command of the printing events called outside them
constexpr int16_t kErrorDuringFormPrinting = 1008; // a print job opened or closed while a form prints
constexpr int16_t kErrorDuringPrintJob = 1009; // print settings changed while a print job is open
constexpr int16_t kErrorAssertionFailed = -10518; // the attribute "assertion" holds its text
constexpr int16_t kErrorBadWebAreaURL = -10519; // a web area asked to open a text that is no URL
constexpr int16_t kErrorNotInComponent = -10511;
constexpr int16_t kErrorCharSetRefused = -10512; // the detail of 129
constexpr int16_t kErrorNotOnRemote = -10513;
constexpr int16_t kErrorBlobCannotExpand = -10600; // a damaged container or data no expander reads
// The updater: the update folder and the restart into it ("path" where one is named).
constexpr int16_t kErrorBuiltWithHardLink = 82; // a syntax error: the data file is linked into the application
constexpr int16_t kErrorUpdaterNotPreparable = -10603; // the application's updater cannot be installed
constexpr int16_t kErrorUpdaterMissing = -10604; // the application's resources hold no updater
constexpr int16_t kErrorUpdateFolderMissing = -10608;
constexpr int16_t kErrorUpdaterNotLaunched = -10609; // no restart shortcut or no launcher
constexpr int16_t kErrorUpdaterNotInstalled = -10611;
constexpr int16_t kErrorUpdateFolderInBundle = -10612; // the new version inside the running one
constexpr int16_t kErrorSecondToolbarWindow = -10613; // a form toolbar window exists already
constexpr int16_t kErrorNotPreemptiveCapable = -10529;
constexpr int16_t kErrorCommandNotPreemptive = -10530; // 55006 as an unsigned 16-bit number
constexpr int16_t kErrorErrorMethodFailed = -10532;
constexpr int16_t kErrorValueDoesNotFitArray = -10533; // a record value an array cannot take (parameter: the column's name)
constexpr int16_t kErrorObjectNameTaken = -10534; // a new list box part's name that the form already bears

// Opening a database ("database_name" the structure file's name).
constexpr int16_t kErrorDatabaseNotOpened = -10509;
// A component's structure failed to open ("component_name": its file name).
constexpr int16_t kErrorComponentNotOpened = -10510;
constexpr int16_t kErrorNoDataFileSet = -10523;
constexpr int16_t kErrorDataFileMissing = -10524; // "datafile_path" its full path
// Import and export (their messages are of list 441): a file that cannot be written, a source
// no format reads, any other failure of the engine (255, also every refused format).
constexpr int16_t kErrorImportExportAccess = 213;
// Users and groups. Read unsigned, -9937 is also 55599 (deleting a built-in user), -9979
// 55557 (deleting what does not exist) and -9949 55587 (an export refused).
constexpr int16_t kErrorUserUnknown = -9979;
constexpr int16_t kErrorUserNotAllowed = -9937;
constexpr int16_t kErrorLoginFailed = -9978;
constexpr int16_t kErrorUsersTransferNotAllowed = -9949;
constexpr int16_t kErrorUserDeleteNotAllowed = -10520; // 55016

// Objects, collections and pointers.
constexpr int16_t kErrorNullObjectPath = -10701;
constexpr int16_t kErrorNoPropertyAtIndex = -10706;
constexpr int16_t kErrorBadObjectMember = -10707;
constexpr int16_t kErrorNullCollection = -10708;
constexpr int16_t kErrorCollectionByName = -10709;
constexpr int16_t kErrorLengthAssigned = -10711;
constexpr int16_t kErrorBadIndex = -10712;
constexpr int16_t kErrorIndexBeyondCount = -10713;
constexpr int16_t kErrorBadCollectionMember = -10714;
constexpr int16_t kErrorNoCollectionFunction = -10715;
constexpr int16_t kErrorNotObject = -10716;
constexpr int16_t kErrorPointerMember = -10717;
constexpr int16_t kErrorUndefinedValue = -10718; // null assigned, a pointer to no variable
constexpr int16_t kErrorPointerFieldNotReachable = -10719;
constexpr int16_t kErrorSharedNotInUse = -10721; // a shared object or collection changed outside Use
constexpr int16_t kErrorNotShared = -10722;
constexpr int16_t kErrorEndUseWithoutUse = -10723;
constexpr int16_t kErrorBraceAfterPath = -10726;
constexpr int16_t kErrorCallbackNotFound = -10728; // 54808: no method of the name a member was given
constexpr int16_t kErrorNotFunction = -10729;
constexpr int16_t kErrorXslt = 9980; // a problem an XSLT transformation reported
