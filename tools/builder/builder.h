// packly-sfx-build: makes a self-extractor from the stub, a few settings and
// a ZIP archive, and checks or lists one it made. Output = [stub, its header
// record filled in] [settings block] [the archive, rewritten so that the
// stub's front-to-back walk meets exactly the central directory's entries].
//
// Every step reports its refusal as one line of text in `error`, naming the
// file and the reason, and returns false; what is left out or may be skipped
// is gathered as warnings, one line each. Nothing is printed below main and
// the two reports (verify.cpp, listing.cpp).
//
// What the stub may rely on in every local header the builder writes, so
// that it needs neither the central directory nor any other record:
//   - the name in UTF-8 with flag bit 11 when the archive has it so (the
//     flag, a Unicode Path record whose CRC matches the stored name, or a
//     member made on Unix or macOS whose name is valid UTF-8), else in code
//     page 437 without the bit; a folder's name ends in '/';
//   - the true CRC, compressed and uncompressed sizes; flag bit 3 is never
//     set and no data descriptor follows the data;
//   - a folder (a name ending in '/' or '\') has method 0, sizes 0, CRC 0
//     and no data;
//   - at most one extended-timestamp record (0x5455), flag 0x01 and the
//     modification time in UTC, when the archive holds a UTC time for the
//     member, and no other record of a time;
//   - one ASi Unix record (0x756E, 14 bytes, its CRC right) with the whole
//     Unix mode, file type included, when the member was made on Unix or
//     macOS: S_IFLNK for a symbolic link, whose data are the target's text;
//     S_IFDIR for a folder; S_IFREG for a file;
//   - a deflated member's data are exactly its Deflate stream, which decodes
//     to the uncompressed size with the CRC; a stored member's data are its
//     bytes, with the CRC.
#ifndef PACKLY_TOOLS_BUILDER_BUILDER_H
#define PACKLY_TOOLS_BUILDER_BUILDER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;
typedef std::vector<std::string> Warnings;

// --- Arguments (options.cpp) ---
struct BuildOptions {
  std::string stub_path;  // empty: DefaultStubPath()
  bool has_folder = false, has_run = false, has_message = false;
  std::string folder, run, message;  // UTF-8
  bool has_message_file = false;
  std::string message_file;          // its contents become the message; "-" is standard input
  bool overwrite = false, ctl3d = false, setup_caption = false, no_end_check = false;
  std::string input, output;         // input "-" is standard input, output "-" standard output
};

enum class ParseOutcome { kBuild, kVerify, kList, kHelp, kUsageError };

// For kVerify and kList the one file is in options->input.
ParseOutcome ParseArguments(const std::vector<std::string>& args, BuildOptions* options, std::string* error);
const char* UsageText(void);
uint16_t OptionFlags(const BuildOptions& options);

// --- Files read (input_file.cpp) ---
// A file read at offsets, or bytes in memory that stand for one.
struct InputFile {
  std::string name;  // as messages name it
  int fd = -1;
  bool spooled = false;  // a pipe or device copied to a temporary file
  const uint8_t* memory = nullptr;
  uint64_t size = 0;
  bool has_identity = false;  // a file read in place: its device and inode
  uint64_t device = 0, inode = 0;
};

// More than a self-extractor can hold; a pipe or device that gives more is
// refused rather than kept on end.
#define INPUT_STREAM_LIMIT ((uint64_t)4 << 30)

// "-" is standard input; a pipe is first copied to a temporary file, so the
// archive can be read from its end.
bool OpenInputFile(const std::string& path, InputFile* file, std::string* error);
void CloseInputFile(InputFile* file);
InputFile MemoryInput(const std::string& name, const uint8_t* data, size_t size);
// Exactly `count` bytes at `offset`, or a refusal that names the file.
bool ReadAt(const InputFile& file, uint64_t offset, void* buffer, size_t count, std::string* error);
// A whole file of at most `limit` bytes; "-" is standard input.
bool ReadFileBytes(const std::string& path, Bytes* bytes, std::string* error, size_t limit = SIZE_MAX);

// CRC-32 (crc_range.cpp) in zlib's running form: start from 0.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, size_t count);
// The CRC of [offset, offset + count) of `in`, folded into *crc.
bool CrcRange(const InputFile& in, uint64_t offset, uint64_t count, uint32_t* crc, std::string* error);

// --- Files written (output_file.cpp) ---
// The output goes to a temporary file beside it and is renamed into place
// only when whole, or to standard output as it is made, or into memory. It is
// written front to back.
struct OutputSink {
  std::string path, temp;
  int fd = -1;
  bool standard_output = false;
  Bytes* memory = nullptr;
  uint64_t written = 0;
};

// Refused when OUTPUT is one of `inputs` (by device and inode), exists and is
// not a regular file, or is "-" on a terminal.
bool OpenOutput(const std::string& path, const std::vector<const InputFile*>& inputs, OutputSink* out,
                std::string* error);
OutputSink MemoryOutput(Bytes* bytes);
bool WriteOut(OutputSink* out, const void* data, size_t count, std::string* error);
// Copies [offset, offset + count) of `in`, in the kernel where both ends are
// files, else through a large buffer; with `crc` given always through the
// buffer, every byte folded into *crc on its way.
bool CopyRange(const InputFile& in, uint64_t offset, uint64_t count, OutputSink* out, std::string* error,
               uint32_t* crc = nullptr);
// Mode 0755 and renamed over `path`, unless something other than a regular
// file has come there meanwhile.
bool CommitOutput(OutputSink* out, std::string* error);
void AbandonOutput(OutputSink* out);
// packly-sfx-stub beside this program, else where an installation puts it.
std::string DefaultStubPath(void);

// --- Member data (inflate_range.cpp, member_data.cpp) ---
// Raw Deflate data at [offset, offset + count) of `in`, decoded through fixed
// buffers until the stream ends, the data run out, or more than `limit`
// bytes came out: the CRC and length of what it decodes to, how much of the
// data the stream took, and whether it ended within the data. The first
// `keep_limit` bytes go to *keep when it is given. False only when reading
// fails.
struct InflateResult {
  bool complete = false;
  bool invalid = false;  // the decoder met data that are no Deflate
  uint64_t produced = 0, consumed = 0;
  uint32_t crc = 0;
};
bool InflateRange(const InputFile& in, uint64_t offset, uint64_t count, uint64_t limit, Bytes* keep,
                  size_t keep_limit, InflateResult* result, std::string* error);

// A member's data as they lie at `offset`, stored or deflated.
struct MemberData {
  uint64_t offset = 0, compressed = 0, uncompressed = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
};
// Decodes the data to their end (never more than one buffer past the
// uncompressed size): *fault is what is wrong with them, empty when they
// stand for exactly their size with their CRC, and *stream_length how much
// of a deflated member's data its stream took. False only when reading fails.
bool CheckMemberData(const InputFile& in, const MemberData& data, std::string* fault, uint64_t* stream_length,
                     std::string* error);
// The faults of data whose CRC is not the header's, and of stored data whose
// sizes differ (empty: none).
std::string CrcFault(uint32_t crc, uint32_t expected);
std::string StoredSizeFault(const MemberData& data);

// --- The ZIP archive (zip_end.cpp, zip_central.cpp, zip_local.cpp,
//     zip_gaps.cpp, zip_extra.cpp, zip_write.cpp) ---
struct ZipEntry {
  // From the central record; sizes and offset with ZIP64 values resolved,
  // local_offset counted from the start of the input file. Name, flags,
  // method, CRC, sizes and extra fields are made what the rewritten entry
  // says by NormaliseEntry.
  uint16_t made_by = 0, flags = 0, method = 0, mod_time = 0, mod_date = 0;
  uint32_t crc = 0, external_attributes = 0;
  uint64_t compressed = 0, uncompressed = 0, local_offset = 0;
  Bytes central_fixed;  // the 46 bytes as read
  Bytes local_fixed;    // the 30 bytes of the local header as read
  std::string name;
  Bytes central_extra, comment;  // extra without its ZIP64 record
  // From the local header.
  Bytes local_extra;          // without its ZIP64 record
  uint64_t data_offset = 0;   // in the input file
  uint8_t descriptor_size = 0;  // in the input: 0, 12, 16, 20 or 24
  // What the rewritten entry carries for the stub.
  uint32_t unix_mode = 0;     // 0: none
  bool has_utc_time = false;
  uint32_t utc_time = 0;
  // In the rewritten archive, counted from its start.
  uint64_t new_offset = 0;
};

struct ZipArchive {
  std::vector<ZipEntry> entries;      // in central directory order
  std::vector<size_t> in_file_order;  // indexes of entries by local offset
  uint64_t start = 0;                 // input offset of the first local header
  uint64_t prefix_left = 0;           // bytes in front of it that are dropped
  Bytes comment;
  uint64_t total_size = 0;            // sum of the uncompressed sizes
  uint64_t central_size = 0;          // of the rewritten central directory
  uint64_t end_record = 0;            // offset of the rewritten end record
  uint64_t size = 0;                  // of the rewritten archive
  Warnings warnings;                  // what is left out, and names the stub will skip
  bool stored_checked = false;        // stored data checked, else checked as they are copied
};

// Where the end record lies and what it says, the ZIP64 end record's
// values taken where there is one.
struct ZipEnd {
  uint64_t at = 0;  // offset of "PK\5\6"
  bool zip64 = false;
  uint32_t disk = 0, central_disk = 0, disks = 1;
  uint64_t disk_entries = 0, entries = 0, central_size = 0, central_offset = 0;  // as stored
  uint64_t central_start = 0;  // where the central directory really is
  uint64_t shift = 0;          // central_start - central_offset: the writer's offsets count from there
  Bytes comment;
};

// A member's name as messages and reports show it: UTF-8 through the
// terminal's glyph rule, whatever bytes it holds.
std::string ShownName(const std::string& name, uint16_t flags);
// Reads and checks the archive's records and lays out the rewritten one:
// every refusal names the member and what the stub could not do with it.
bool ReadZipArchive(const InputFile& in, ZipArchive* archive, std::string* error);
// Reads every member's data whole and refuses the first that do not stand
// for their size and CRC; a Deflate stream that ends before its data do is
// cut to its length. Lays the archive out again. Stored data, whose length
// their header fixes, may be left to be checked as they are copied, when a
// failed copy can still be withdrawn: `stored` says whether they are read now.
bool CheckArchiveData(const InputFile& in, ZipArchive* archive, bool stored, std::string* error);
bool FindZipEnd(const InputFile& in, ZipEnd* end, std::string* error);
bool ReadCentralDirectory(const InputFile& in, const ZipEnd& end, ZipArchive* archive, std::string* error);
bool CheckEntry(const ZipEntry& entry, std::string* error);
// Reads each local header against its central record, sizes the data
// descriptors, drops what lies between entries (gaps, zip_gaps.cpp) and
// normalises every entry.
bool ReadLocalEntries(const InputFile& in, uint64_t central_start, ZipArchive* archive, std::string* error);
// What lies in [at, next), behind `entry`: nothing, or a warning naming it.
void NoteGap(const InputFile& in, const ZipEntry& entry, uint64_t at, uint64_t next, Warnings* warnings);
void LayOutArchive(ZipArchive* archive);
// Writes the rewritten archive, every offset counted from `base`.
bool WriteZipArchive(const InputFile& in, const ZipArchive& archive, uint64_t base, OutputSink* out,
                     std::string* error);
const char* MethodName(uint16_t method);

// Extra fields: records of a 16-bit id, a 16-bit size and their data.
struct ExtraRecord {
  uint16_t id;
  size_t at, size;  // of the data, within the field
};
// The records that fit; a tail too short for one is left out.
std::vector<ExtraRecord> ExtraRecords(const Bytes& field);
// The field without the records of `id`.
Bytes WithoutExtraRecords(const Bytes& field, uint16_t id);
// The ZIP64 values that replace the fields marked 0xFFFFFFFF (the disk
// number: 0xFFFF), in the order the format gives them; false when the field
// lacks one.
struct Zip64Values {
  uint64_t uncompressed, compressed, local_offset;
  uint32_t disk;
};
bool ResolveZip64(const Bytes& extra, bool want_uncompressed, bool want_compressed, bool want_offset,
                  bool want_disk, Zip64Values* values);
// The ASi Unix record with the whole mode, and the extended-timestamp
// record with the modification time.
Bytes UnixModeRecord(uint32_t mode);
Bytes TimestampRecord(uint32_t seconds);
// The mode of a valid ASi record in the field, or 0.
uint32_t AsiUnixMode(const Bytes& field);

// --- What each member becomes (member_name.cpp, name_conflicts.cpp,
//     member_time.cpp, member_mode.cpp) ---
bool IsFolderName(const std::string& name);
// Made on Unix or macOS: the high 16 bits of its external attributes are its
// Unix mode.
bool MadeOnUnix(const ZipEntry& entry);
// The name and flag bit 11 as the stub reads them, taken from a Unicode Path
// record when that is what makes the name UTF-8 (the record then goes); an
// MS-DOS folder entry without its '/' gets one.
void NormaliseName(ZipEntry* entry);
// A name the stub cannot use is refused; one it will leave out is warned of.
bool CheckMemberName(const ZipEntry& entry, Warnings* warnings, std::string* error);
// The name as the host will hold it: its UTF-8 bytes, or code page 437 as
// the stub converts it.
std::string HostName(const ZipEntry& entry);
// Left out wherever the stub runs: a ".." part, a name longer than the
// stub's buffer, a part longer than the host allows.
bool LeftOutByTheStub(const ZipEntry& entry);
// The path the name gives below the unzip folder: the host name's parts
// between either separator, without the empty and "." ones (a leading
// separator among them), joined by '/'.
std::string LandingPath(const ZipEntry& entry);
// Every member the stub unzips must land as listed: no file where another
// member has a folder along its path or is a folder itself, and no two files
// of one path (name_conflicts.cpp). The refusal names both members.
bool CheckNameConflicts(const ZipArchive& archive, std::string* error);
// The UTC modification time the archive holds for the member (the local
// extended timestamp, old Info-ZIP or PKWARE Unix record as unzip takes
// them, else the central one's, else an NTFS record's), in a form the stub
// reads back as the same moment.
bool UtcModificationTime(const ZipEntry& entry, uint32_t* seconds);
// Whether a DOS date and time name a moment; one that does not is taken as
// 1980-01-01 00:00.
bool DosTimeIsValid(uint16_t date, uint16_t time);
// The Unix mode of a member made on Unix or macOS, its file type made to
// agree with its name; 0 when the archive gives none.
uint32_t UnixModeOf(const ZipEntry& entry);
// All of the above into the entry: what its rewritten local header and
// central record say. A folder loses its data.
bool NormaliseEntry(ZipEntry* entry, Warnings* warnings, std::string* error);

// --- The settings block (settings_block.cpp) ---
struct SettingsTexts {
  std::string folder, command, message;  // UTF-8
};
#define SETTINGS_FOLDER_LIMIT 260
#define SETTINGS_COMMAND_LIMIT 99
#define SETTINGS_MESSAGE_LIMIT 513
#define SETTINGS_BLOCK_LIMIT 1000

// The decoded block: the three texts in code page 437 and an empty third
// string, each NUL-terminated.
bool SettingsPlainBlock(const SettingsTexts& texts, Bytes* plain, std::string* error);
// The stored block: SettingsPlainBlock, raw-deflated.
bool EncodeSettingsBlock(const SettingsTexts& texts, Bytes* block, std::string* error);
// A stored block back to its texts (UTF-8), with the stub's limits checked.
bool DecodeSettingsBlock(const Bytes& block, SettingsTexts* texts, std::string* error);

// --- The header record (header_record.cpp) ---
// Where the record's magic first starts in `bytes`, or `size`.
size_t FindMagic(const uint8_t* bytes, size_t size);
// Where the stub's pristine record starts, looked for in its first bytes.
bool FindHeaderRecord(const Bytes& stub, size_t* offset, std::string* error);

struct RecordFields {
  uint32_t zip_start = 0, settings_offset = 0, end_record_offset = 0, total_size = 0;
  uint16_t option_flags = 0;
};
// Writes the fields into the 46-byte record, prefix_crc left as it is.
void WriteRecordFields(const RecordFields& fields, uint8_t* record);
// Fills the record at `offset` of `prefix` (the prefix is [0, zip_start)),
// prefix_crc last.
void FillHeaderRecord(const RecordFields& fields, size_t offset, Bytes* prefix);
uint32_t PrefixCrc(const Bytes& prefix, size_t record_offset);

// --- A self-extractor read back (sfx_reader.cpp) ---
struct SfxInfo {
  size_t record = 0;
  RecordFields fields;
  uint32_t prefix_crc = 0;
  bool has_settings = false;
  SettingsTexts settings;
};
// The record as the console half finds it: the first magic in the first
// 32,767 bytes.
bool ReadSfxRecord(const InputFile& in, SfxInfo* info, std::string* error);
// The prefix CRC computed over the file, the record's own field as zero.
bool ComputePrefixCrc(const InputFile& in, const SfxInfo& info, uint32_t* crc, std::string* error);
bool ReadSfxSettings(const InputFile& in, SfxInfo* info, std::string* error);

// One member as the stub's walk meets it.
struct WalkedMember {
  uint64_t offset = 0;  // of its local header
  std::string name;     // as stored
  uint16_t flags = 0, method = 0, mod_time = 0, mod_date = 0;
  uint32_t crc = 0, compressed = 0, uncompressed = 0;
  bool has_utc_time = false;
  int64_t utc_time = 0;
  uint32_t unix_mode = 0;  // from its ASi record; 0: none
  uint64_t data_offset = 0;
};
struct WalkedCentral {
  uint64_t offset = 0;
  std::string name;
  uint16_t flags = 0;
  uint32_t local_offset = 0;
};
struct SfxWalk {
  std::vector<WalkedMember> members;
  std::vector<WalkedCentral> central;
  uint64_t end_record = 0;  // 0 until the walk reaches it
};
// Walks the records from zip_start to the end record as the stub does;
// false with the reason where the walk cannot go on, what it met kept.
bool WalkSelfExtractor(const InputFile& in, uint32_t zip_start, SfxWalk* walk, std::string* error);

// --- Verify and list (verify.cpp, listing.cpp) ---
// Every problem found, one line each; none for a sound self-extractor.
std::vector<std::string> VerifySelfExtractor(const InputFile& in, size_t* members = nullptr);
// The problems, or one line saying there are none; true when none.
bool VerifyFile(const std::string& path, FILE* report);
// The settings, then the members as unzip -l shows them, with the times the
// files get and the targets of links.
bool ListSelfExtractor(const InputFile& in, std::string* listing, std::string* error);
bool ListFile(const std::string& path, FILE* report);

// --- The whole job (build.cpp) ---
// What was left out of the archive, or will be skipped, goes to *warnings.
bool BuildSelfExtractor(const BuildOptions& options, std::string* error, Warnings* warnings = nullptr);
// The record's fields for a stub of `stub_size` bytes, the settings block and
// the rewritten archive; refused when the whole would not fit 32-bit offsets.
bool PlanRecord(uint64_t stub_size, const Bytes& settings, const ZipArchive& archive, const BuildOptions& options,
                RecordFields* fields, std::string* error);
// The same into memory, with the stub's bytes given.
bool BuildInMemory(const Bytes& stub, const Bytes& settings, const InputFile& zip, const BuildOptions& options,
                   Bytes* output, std::string* error, Warnings* warnings = nullptr);

#endif
