// The two compressed blocks that start-up decodes, from arbitrary bytes: the
// settings block through LoadArchiveSettings, and each message table through
// LoadMessageTable / LoadDosMessageTable with its stored stream replaced by
// the fuzzer's (the link maps the stream's symbols onto the buffers below).
//
// Input: byte 0 modulo 3 chooses the settings block, the window table or the
// console table; the rest is the block or stream.
//
// Checked: a block longer than 1,000 bytes is refused as header corrupt; the
// strings taken are those of zlib's decoding of the block (a stream that does
// not end well yields nothing, being shorter than a window), cut to their
// buffers; a table's block holds exactly zlib's bytes, cut to the block and
// NUL-terminated; nothing is read or written past any buffer.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "container/container.h"
#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/engine_harness.h"

uint8_t __wrap_windowMessageStream[0x10000];
uint16_t __wrap_windowMessageStreamLength;
uint8_t __wrap_dosMessageStream[0x10000];
uint16_t __wrap_dosMessageStreamLength;

namespace {

// zlib's whole decoding, or "" when the stream does not end well.
std::string ZlibDecoded(const uint8_t* data, size_t size, size_t limit) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = (Bytef*)data;
  z.avail_in = (uInt)size;
  std::string out;
  std::vector<uint8_t> piece(65536);
  int status;
  do {
    z.next_out = piece.data();
    z.avail_out = (uInt)piece.size();
    status = inflate(&z, Z_NO_FLUSH);
    out.append((const char*)piece.data(), piece.size() - z.avail_out);
  } while (status == Z_OK && out.size() <= limit + WINDOW_SIZE && z.avail_out == 0);
  inflateEnd(&z);
  if (status != Z_STREAM_END) out = out.substr(0, out.size() / WINDOW_SIZE * WINDOW_SIZE);
  return out;
}

std::string NthString(const std::string& block, int n, size_t limit) {
  size_t start = 0;
  for (int i = 0; i < n; i++) {
    size_t nul = block.find('\0', start);
    if (nul == std::string::npos) return "";
    start = nul + 1;
  }
  size_t nul = block.find('\0', start);
  std::string s = block.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
  return s.substr(0, limit);
}

void CheckSettings(const uint8_t* block, size_t length) {
  const uint32_t kOffset = 100;
  std::string file(kOffset, 'S');
  file.append((const char*)block, length);
  std::string path = ScratchFolder() + "/settings";
  WriteBytes(path, file.data(), file.size());
  StartEngine(path);
  std::string error = RunCatching([&] { LoadArchiveSettings(kOffset, kOffset + (uint32_t)length); });
  std::string folder = engine.targetFolder, command = engine.runCommand;
  std::string startup = engine.startupText ? engine.startupText : "";
  StopEngine();
  if (length == 0 || length > SETTINGS_BLOCK_LIMIT) {
    if (error != HEADER_CORRUPT_TEXT) Finding("a block of " + std::to_string(length) + " bytes was taken");
    return;
  }
  if (!error.empty()) Finding("settings block reported: " + error);
  std::string decoded = ZlibDecoded(block, length, SETTINGS_BLOCK_LIMIT).substr(0, SETTINGS_BLOCK_LIMIT);
  if (folder != NthString(decoded, 0, PATH_BUFFER_SIZE - 1)) Finding("folder differs: " + folder);
  if (command != NthString(decoded, 1, RUN_COMMAND_SIZE - 1)) Finding("command differs: " + command);
  if (startup != NthString(decoded, 3, STARTUP_TEXT_SIZE - 1)) Finding("startup text differs");
}

// The block holds zlib's bytes from `from` on, zeros after them, and a NUL last.
void CheckTableBlock(const char* block, size_t blockSize, const std::string& decoded, size_t from) {
  for (size_t i = from; i < blockSize; i++) {
    char expected = i + 1 < blockSize && i < decoded.size() ? decoded[i] : '\0';
    if (block[i] != expected) Finding("table byte " + std::to_string(i) + " differs");
  }
}

void CheckWindowTable(const uint8_t* stream, size_t length) {
  memcpy(__wrap_windowMessageStream, stream, length);
  __wrap_windowMessageStreamLength = (uint16_t)length;
  StartEngine("/dev/null");
  std::string error = RunCatching([] { LoadMessageTable(); });
  if (!error.empty()) Finding("window table reported: " + error);
  const char* block = MessageText(0) - windowMessageOffsets[0];
  size_t total = 0;
  for (int i = 0; i < DIALOG_TEMPLATE_ENTRY; i++) total += strlen(MessageText(i));
  (void)total;
  // The texts are converted to ANSI; the dialog template after them is not.
  CheckTableBlock(block, WINDOW_MESSAGE_BLOCK_SIZE, ZlibDecoded(stream, length, WINDOW_MESSAGE_BLOCK_SIZE),
                  windowMessageOffsets[DIALOG_TEMPLATE_ENTRY]);
  LocalFree((HLOCAL)block);
  StopEngine();
}

void CheckDosTable(const uint8_t* stream, size_t length) {
  memcpy(__wrap_dosMessageStream, stream, length);
  __wrap_dosMessageStreamLength = (uint16_t)length;
  StartEngine("/dev/null");
  std::string error = RunCatching([] { LoadDosMessageTable(); });
  if (!error.empty()) Finding("console table reported: " + error);
  const char* block = DosMessageText(0) - dosMessageOffsets[0];
  for (int i = 0; i < DOS_MESSAGE_COUNT - 1; i++) (void)strlen(DosMessageText(i));
  CheckTableBlock(block, DOS_MESSAGE_BLOCK_SIZE, ZlibDecoded(stream, length, DOS_MESSAGE_BLOCK_SIZE), 0);
  LocalFree((HLOCAL)block);
  StopEngine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > 0xFFFF) return -1;
  switch (data[0] % 3) {
    case 0:
      if (size - 1 > 2 * SETTINGS_BLOCK_LIMIT) return -1;
      CheckSettings(data + 1, size - 1);
      break;
    case 1:
      CheckWindowTable(data + 1, size - 1);
      break;
    case 2:
      CheckDosTable(data + 1, size - 1);
      break;
  }
  return 0;
}
