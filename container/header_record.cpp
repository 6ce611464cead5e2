// The running program's header record. The builder patches it in the file;
// the loader maps it with the rest of the program; we only read it.
//
// It sits in an ELF note of its own, which the linker places among the first
// bytes of the file, well inside the part that the console front end scans,
// and before any other bytes that could look like the record's magic. Being
// defined in assembly, its contents are unknown to the compiler, which
// therefore cannot fold the fields it reads.
#include "container/sfx_header.h"

asm(R"(
  .section .note.packly.header,"a",@note
  .balign 4
  .long 7
  .long 48
  .long 0x58464653
  .asciz "Packly"
  .balign 4
  .globl packlyHeaderRecord
  .type packlyHeaderRecord, @object
  .size packlyHeaderRecord, 46
packlyHeaderRecord:
  .ascii "qjx\001sfx\002"
  .zero 34
  .short 0xFFFF
  .short 0x0001
  .zero 2
  .previous
)");

extern "C" const SfxHeader packlyHeaderRecord;

const SfxHeader& RunningHeader(void) { return packlyHeaderRecord; }
