// The extraction engine: walks the ZIP appended to the program from its first
// local header to its end record and writes the members under the unzip-to
// folder. Both front ends run it; they plug in through EngineHooks. It builds
// on the platform alone; the container above it decodes its blocks through
// DecodeInMemory and reports through EngineFail.
//
//   engine_state.cpp  the program-wide state, the hooks, the work buffers
//   walker.cpp        RunExtraction, WalkArchive and the three record readers
//   target.cpp        PrepareTarget: target path, in-use check, folders, overwrite
//   member.cpp        ExtractMember, SetOutputFileTime, BaseName, CompareBytes
//   extra_fields.cpp  ReadLocalExtraField, SetOutputFileMode: UTC time, Unix mode
//   folder_entries.cpp UnzipFolderEntry, SetFolderEntries: directory entries
//   links.cpp         UnzipLinkEntry, MakePendingLinks, CheckLinkTarget
//   pending.cpp       NotePending, NextPending: the work left for the run's end
//   feed.cpp          input feed, staging buffer, window flush, checked writes
//   deflate_input.cpp the Deflate path's input: large reads with the block feed's outcome
//   inflate.cpp       Inflate: raw Deflate through zlib under the window contract
//   inflate_verdict.h, .cpp  FailedStreamResult: why a stream failed, as a result code
//   memory_sink.cpp   DecodeInMemory: a block from memory into memory
//   report.cpp        EngineFail, the engine's error reports, SkipMember
//   crc32.h, .cpp     BuildCrcTable, UpdateCrc, crcRegister
//   crc32_fold.h      FoldCrc32: the CRC without state, also for the build tools
//   little_endian.h   reading and writing record fields at their offsets
//   zip_records.h     the ZIP record layouts, shared with the builder
#ifndef PACKLY_ENGINE_ENGINE_H
#define PACKLY_ENGINE_ENGINE_H

#include <cstdint>

#include "platform/kernel.h"
#include "platform/win16.h"

#define PATH_BUFFER_SIZE 262  // 260 characters of path, one spare, the NUL
#define MEMBER_NAME_MAX 261
#define RUN_COMMAND_SIZE 100
#define STARTUP_TEXT_SIZE 514

#define INPUT_BLOCK_SIZE 2048
#define STAGING_SIZE 2048
#define WORK_BUFFER_ALLOCATION 2068
#define WINDOW_SIZE 32768
// zlib decodes into several windows at a time; each still leaves whole.
#define DECODE_WINDOWS 8
#define DECODE_AREA_SIZE ((uint32_t)WINDOW_SIZE * DECODE_WINDOWS)
#define DECODE_AREA_ALLOCATION (DECODE_AREA_SIZE + 8)
// The Deflate path reads the archive in pieces of this many input blocks.
#define DEFLATE_INPUT_SIZE ((uint32_t)INPUT_BLOCK_SIZE * 32)

// The fields of the local header being walked (zip_records.h has the layout).
struct LocalHeader {
  uint16_t flags;
  uint16_t method;
  uint16_t mod_time;
  uint16_t mod_date;
  uint32_t crc32;
  uint32_t compressed_size;  // counted down by the input feed
  uint32_t uncompressed_size;  // counted down as the member's output is staged
  uint16_t name_length;
  uint16_t extra_length;
};

// What a local header's extra field adds to it: the extended-timestamp
// field's modification time and the Unix mode of the ASi Unix field.
struct MemberExtras {
  bool hasUtcTime;
  int64_t utcTime;  // seconds since 1970-01-01 00:00:00 UTC
  bool hasUnixMode;
  uint16_t unixMode;
};

// The program-wide state: one instance, alive for the whole run of the
// program, never reentered.
struct EngineState {
  // Container and settings.
  HFILE selfFile;
  char modulePath[PATH_BUFFER_SIZE];  // the program's own path, as shown
  char targetFolder[PATH_BUFFER_SIZE];
  char runCommand[RUN_COMMAND_SIZE];
  char* startupText;
  uint32_t zipStart;
  uint32_t archiveEnd;  // the length of selfFile; set by RunExtraction

  // The record being walked.
  LocalHeader localHeader;
  MemberExtras memberExtras;
  char memberName[PATH_BUFFER_SIZE];
  bool memberNameTooLong;
  bool memberIsFolder;  // a directory entry: the name ends in a separator

  // The member being written.
  HFILE outputFile;
  char ansiTargetPath[PATH_BUFFER_SIZE];

  // Input feed, staging buffer and window.
  uint8_t* inputBuffer;
  const uint8_t* inputPtr;
  uint16_t inputLeft;
  uint8_t* stagingBuffer;
  uint8_t* outputPtr;
  uint16_t stagingCount;
  uint8_t* inflateWindow;  // DECODE_WINDOWS windows that zlib decodes into
  bool memoryMode;
  uint8_t* memoryEnd;      // memory mode stops writing here
  bool memoryOverflow;     // set when a memory decode produced more than fitted

  // The Deflate path's input (deflate_input.cpp).
  uint8_t* deflateInput;      // DEFLATE_INPUT_SIZE bytes
  uint32_t deflateDataStart;  // where the member's data starts in selfFile
  uint32_t deflateDataRead;   // bytes of it handed to the decoder
  bool deflateInputCut;       // the archive ended inside the last piece read

  // The run.
  uint32_t filesExtracted;  // members written in full; the front end clears it
  uint32_t filesSkipped;    // members named as not written; the front end clears it
};

extern EngineState engine;

// Texts the engine reports; each front end maps them to its message table.
enum EngineText {
  TEXT_CANT_CREATE_FILE,   // "Can't create output file: %s"
  TEXT_UNSUPPORTED_METHOD,
  TEXT_BAD_CRC,            // name, computed CRC, expected CRC
  TEXT_INVALID_HEADER,
  TEXT_CANT_CREATE_FOLDER, // folder
  TEXT_WRITE_ERROR,        // name
  TEXT_READ_ERROR,         // the program's own path; also a skip past the end
  TEXT_SEEK_ERROR,
  TEXT_ARCHIVE_DAMAGED,    // "ZIP is damaged or has been changed since it was created"
};

// Why a member is not written while the rest of the archive still is.
enum SkipReason {
  SKIP_NAME_TOO_LONG,   // the name or the target path does not fit, or the host cannot hold it
  SKIP_OUTSIDE_FOLDER,  // a ".." component, or a name that leaves the current folder
  SKIP_IN_USE,          // the system has the file loaded
  SKIP_NOT_A_FILE_NAME, // the name is empty or ".", naming its folder rather than a file
  SKIP_LINK_OUTSIDE,    // a link whose target is absolute or leads out of the unzip folder
  SKIP_NOT_A_LINK,      // a link whose target is empty, holds a NUL or is too long
};

// How a front end plugs into the engine. reportError and text are required;
// a null hook means the front end has no such step.
struct EngineHooks {
  void (*reportError)(const char* text);  // shows the text, never returns
  const char* (*text)(EngineText which);
  void (*toShownText)(char* text);        // OEM path to the shown character set, in place
  void (*runStarting)(void);              // after the unwinding point is set
  void (*runEnding)(void);                // before RunExtraction returns, either way
  bool (*checkInUse)(const char* targetPath);  // true: skip the member
  bool (*confirmOverwrite)(void);         // false: skip the member
  bool (*createOutputFile)(void);         // sets engine.outputFile; false on failure
  const char* (*outputName)(void);        // the output file as messages name it
  void (*outputNamed)(void);              // a link's target path names the output from now on
  void (*showStatus)(void);               // the member's output file is created
  void (*progressBeforeWrite)(uint16_t count);  // a full staging buffer
  void (*progressAfterWrite)(uint16_t count);   // a full buffer or a remainder
  bool (*pollForAbort)(void);             // true: the user asked to abort
  void (*memberDone)(void);               // after ExtractMember returns
  // A member is not written; engine.memberName names it, as the archive has
  // it or, once the target path is made (the file in use, a name the host
  // cannot hold), as that path.
  void (*memberSkipped)(SkipReason why);
};

extern EngineHooks engineHooks;

// ---- Unwinding -------------------------------------------------------------
// The one unwinding point: armed by RunExtraction for a run (and by the
// dialog program's start-up before it), disarmed when that routine returns.
#define UNWIND_CANCEL 1
#define UNWIND_ABORT 2
extern CATCHBUF abortPoint;

// ---- Operations ------------------------------------------------------------
int RunExtraction(void);
void WalkArchive(void);
void ReadLocalEntry(void);
void SkipCentralEntry(void);
void ReadEndRecord(void);
void ReadEntryName(uint16_t length, char* buffer);
// Passes over `count` bytes of the archive; a count that would pass the end
// of the file is reported as the read behind it would be (TEXT_READ_ERROR).
void SkipForward(uint32_t count);
// Where the next byte of the archive is read; a failure is a read error.
DWORD ArchivePosition(void);

bool PrepareTarget(void);
// Counts and names a member that is not written; returns false, which is
// what PrepareTarget answers for it.
bool SkipMember(SkipReason why);
bool TargetExists(void);  // the target path names an existing file
bool PrefixTargetFolder(void);
void CreateFolders(void);
void ExtractMember(void);
void SetOutputFileTime(void);
// Reads the local extra field of `length` bytes into engine.memberExtras,
// always passing over exactly that many bytes.
void ReadLocalExtraField(uint16_t length);
void SetOutputFileMode(void);
[[noreturn]] void ReportBadCrc(uint32_t computed);

// ---- Directory entries, links and the work left for the run's end ----------
// The walker copies the name of a directory entry or a link as stored, for
// the end of the run, before the layer turns it into OEM.
void UnzipFolderEntry(const char* storedName, bool utf8);
void UnzipLinkEntry(const char* storedName, bool utf8);
// True for a member whose Unix mode says it is a symbolic link.
bool IsLinkMember(void);
// Once the walk is done: the links first, then the folders' times and modes,
// so that nothing is written below a folder after its time is set.
void MakePendingLinks(void);
void SetFolderEntries(void);
void CreateTargetFolder(void);

enum LinkTargetCheck { LINK_TARGET_INSIDE, LINK_TARGET_OUTSIDE, LINK_TARGET_NONE };
// Whether a link named `linkName` (a member name, either separator) with
// `target` stays below the unzip folder: relative, its ".." components only
// at its start and no more of them than the folders above the link.
LinkTargetCheck CheckLinkTarget(const char* linkName, const uint8_t* target, uint16_t length);
#define LINK_TARGET_MAX 4095  // the longest target the host takes

// The pending work, in the order of the archive: a pool of fixed size and,
// past it, a scratch file of the platform's.
#define PENDING_POOL_SIZE 32768
#define PENDING_FOLDER 1
#define PENDING_LINK 2
#define PENDING_DATA_MAX LINK_TARGET_MAX
struct PendingEntry {
  uint8_t kind;
  bool utf8;
  char storedName[PATH_BUFFER_SIZE];  // NUL-terminated
  uint16_t dataLength;
  uint8_t data[PENDING_DATA_MAX];     // a link's target; a folder's time and mode
};
void NotePending(uint8_t kind, const char* storedName, bool utf8, const uint8_t* data, uint16_t dataLength);
// From the first entry noted again; NextPending gives each in turn, then null.
void RewindPending(void);
const PendingEntry* NextPending(void);
// Forgets every entry, closing the scratch file.
void DiscardPending(void);
// The member that `entry` noted, named again: its name, the layer's member.
void RenameMember(const PendingEntry* entry);
// Both separators count, in names from the archive and in folders alike.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }
// 0 when the first count bytes are equal, 1 at the first difference.
int CompareBytes(const void* a, const void* b, uint16_t count);
const char* BaseName(const char* path);
char* BaseName(char* path);

bool PullByte(uint8_t* target);
uint16_t RefillInput(void);
void StageByte(uint8_t byte);
void CopyStoredData(void);
// Counts `count` more bytes of the member's output against the size its
// local header declares; output that would pass it is reported as damage.
void TakeMemberOutput(uint32_t count);
// Passes `count` bytes (0 to WINDOW_SIZE) of a window of the decode area on.
void FlushWindow(const uint8_t* window, uint32_t count);
void FlushStaging(void);
void FlushRemainder(void);
void CheckedWrite(UINT written, UINT expected);

// The Deflate path's input: a fresh start for each stream; the next piece of
// the member's data in deflateInput (0 at its end); once the stream is over,
// with `unused` bytes of what was handed over left, the archive put where
// the block feed would have stopped.
void StartDeflateInput(void);
uint32_t NextDeflateInput(void);
void EndDeflateInput(uint32_t unused);
[[noreturn]] void ReportReadError(void);
[[noreturn]] void EngineFail(const char* text);
[[noreturn]] void ReportEngineError(EngineText which);
[[noreturn]] void ReportEngineErrorWith(EngineText which, const char* detail);

// The shared buffer that error texts are formatted into.
#define MESSAGE_BUFFER_SIZE 500
extern char messageBuffer[MESSAGE_BUFFER_SIZE];

// Inflate result codes.
#define INFLATE_OK 0
#define INFLATE_BAD_DATA 1
#define INFLATE_BAD_BLOCK 2
#define INFLATE_NO_MEMORY 3
#define NOT_ENOUGH_MEMORY_TEXT "not enough memory"
int Inflate(void);

// Decodes `length` Deflate bytes at `source` into [destination, destination +
// capacity). Returns the Inflate result; engine.memoryOverflow tells whether
// the output was cut at the capacity.
int DecodeInMemory(const uint8_t* source, uint16_t length, uint8_t* destination, uint32_t capacity);

// Allocates the three work buffers; false when one is missing.
bool AllocateWorkBuffers(void);
void ReleaseWorkBuffers(void);

#endif
