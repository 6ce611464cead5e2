#include "container/sfx_header.h"
#include "tools/builder/builder.h"

namespace {

bool Fail(std::string* error, const std::string& message) {
  *error = message;
  return false;
}

bool LoadMessage(const BuildOptions& options, std::string* message, std::string* error) {
  if (!options.has_message_file) {
    *message = options.message;
    return true;
  }
  Bytes bytes;
  if (!ReadFileBytes(options.message_file, &bytes, error)) return false;
  message->assign(bytes.begin(), bytes.end());
  return true;
}

// The settings block, or nothing when no setting was given.
bool MakeSettings(const BuildOptions& options, Bytes* block, std::string* error) {
  block->clear();
  if (!options.has_folder && !options.has_run && !options.has_message && !options.has_message_file) return true;
  SettingsTexts texts;
  texts.folder = options.folder;
  texts.command = options.run;
  return LoadMessage(options, &texts.message, error) && EncodeSettingsBlock(texts, block, error);
}

}  // namespace

bool BuildSelfExtractor(const BuildOptions& options, std::string* error) {
  Bytes stub, settings, zip;
  ZipLayout layout;
  size_t record = 0;
  std::string stub_path = options.stub_path.empty() ? DefaultStubPath() : options.stub_path;
  if (!ReadFileBytes(stub_path, &stub, error) || !FindHeaderRecord(stub, &record, error)) return false;
  if (!MakeSettings(options, &settings, error)) return false;
  if (!ReadFileBytes(options.input, &zip, error) || !ReadZipLayout(zip, &layout, error)) return false;

  Bytes prefix(stub);
  prefix.insert(prefix.end(), settings.begin(), settings.end());
  // The stub reads its prefix with 32-bit counts, so only 32 bits bound it.
  if (prefix.size() >= 0xFFFFFFFFu) return Fail(error, "stub and settings block exceed 4 GB");
  RecordFields fields;
  fields.zip_start = (uint32_t)prefix.size();
  fields.settings_offset = settings.empty() ? 0 : (uint32_t)stub.size();
  fields.end_record_offset = options.no_end_check ? 0 : fields.zip_start + layout.end_record;
  fields.total_size = layout.total_size;
  fields.option_flags = OptionFlags(options);
  FillLocalSizesFromCentral(layout, &zip);
  if (!RebaseZip(layout, fields.zip_start, &zip, error)) return false;
  FillHeaderRecord(fields, record, &prefix);

  prefix.insert(prefix.end(), zip.begin(), zip.end());
  return WriteExecutableAtomically(options.output, prefix, error);
}
