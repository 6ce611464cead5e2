// packly-sfx-build: makes a self-extractor from the stub, a few settings and
// a ZIP archive. Output = [stub, its header record filled in]
// [settings block] [the archive, every internal offset rebased].
//
// Every step reports its refusal as one line of text in `error` and returns
// false; nothing is printed below main.
#ifndef PACKLY_TOOLS_BUILDER_BUILDER_H
#define PACKLY_TOOLS_BUILDER_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// --- Arguments (options.cpp) ---
struct BuildOptions {
  std::string stub_path;  // empty: packly-sfx-stub beside the builder
  bool has_folder = false, has_run = false, has_message = false;
  std::string folder, run, message;  // UTF-8
  bool has_message_file = false;
  std::string message_file;          // its contents become the message
  bool overwrite = false, ctl3d = false, setup_caption = false, no_end_check = false;
  std::string input, output;
};

enum class ParseOutcome { kBuild, kHelp, kUsageError };

ParseOutcome ParseArguments(const std::vector<std::string>& args, BuildOptions* options, std::string* error);
const char* UsageText(void);
uint16_t OptionFlags(const BuildOptions& options);

// --- The ZIP archive (zip_archive.cpp, zip_rebase.cpp) ---
struct ZipLayout {
  uint32_t end_record = 0;      // offset of "PK\5\6" within the archive
  uint32_t central_offset = 0;  // as stored in the end record
  std::vector<uint32_t> central_records;  // offset of each central directory record
  uint32_t total_size = 0;      // sum of uncompressed sizes, clamped at 0xFFFFFFFF
};

// Checks a whole archive: single-disk, no ZIP64, starting with a local
// header (or just an end record), all records inside the file.
bool ReadZipLayout(const Bytes& zip, ZipLayout* layout, std::string* error);
// Adds `base` to every local header offset and to the central directory offset.
bool RebaseZip(const ZipLayout& layout, uint32_t base, Bytes* zip, std::string* error);
// Copies CRC and sizes from the central directory into local headers that
// left them to a data descriptor.
void FillLocalSizesFromCentral(const ZipLayout& layout, Bytes* zip);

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

// --- The header record and the output (header_record.cpp, output_file.cpp) ---
// Where the stub's pristine record starts.
bool FindHeaderRecord(const Bytes& stub, size_t* offset, std::string* error);

struct RecordFields {
  uint32_t zip_start = 0, settings_offset = 0, end_record_offset = 0, total_size = 0;
  uint16_t option_flags = 0;
};
// Fills the record at `offset` of `prefix` (the prefix is [0, zip_start)),
// prefix_crc last.
void FillHeaderRecord(const RecordFields& fields, size_t offset, Bytes* prefix);
uint32_t PrefixCrc(const Bytes& prefix, size_t record_offset);

bool ReadFileBytes(const std::string& path, Bytes* bytes, std::string* error);
// Writes through a temporary file beside `path` and a rename; mode 0755.
bool WriteExecutableAtomically(const std::string& path, const Bytes& bytes, std::string* error);
std::string DefaultStubPath(void);

// --- The whole job (build.cpp) ---
bool BuildSelfExtractor(const BuildOptions& options, std::string* error);

#endif
