// The two compressed message tables, generated at build time from
// container/window_messages.txt, container/dos_messages.txt and
// container/main_dialog.txt by tools/gen_message_tables.
//
// Each table is an offset table (entry i: where text i starts in the decoded
// block) and a raw Deflate stream of the texts, each NUL-terminated, in the
// OEM code page. The window table's entry 33 is also the end of the texts and
// the start of the binary dialog template that follows them; the DOS table's
// entry 19 is the decoded length.
#ifndef PACKLY_CONTAINER_MESSAGE_DATA_H
#define PACKLY_CONTAINER_MESSAGE_DATA_H

#include <cstdint>

#define WINDOW_MESSAGE_COUNT 34
#define WINDOW_MESSAGE_BLOCK_SIZE 3010
#define DIALOG_TEMPLATE_ENTRY 33
#define DIALOG_TEMPLATE_SIZE 344
#define DOS_MESSAGE_COUNT 20
#define DOS_MESSAGE_BLOCK_SIZE 1560

extern const uint16_t windowMessageOffsets[WINDOW_MESSAGE_COUNT];
extern const uint8_t windowMessageStream[];
extern const uint16_t windowMessageStreamLength;
extern const uint16_t windowMessageDecodedLength;  // texts and template

extern const uint16_t dosMessageOffsets[DOS_MESSAGE_COUNT];
extern const uint8_t dosMessageStream[];
extern const uint16_t dosMessageStreamLength;

#endif
