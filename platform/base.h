// The base of the platform layer, below every Windows and DOS service and
// the display: the Win16 types, the two code pages, the host boundary for
// text, paths and files, the host libraries loaded at run time, and wsprintf. One implementation of each; everything
// above converts and names host files through these.
//
// Exact names. Host text reaches the program as OEM or ANSI bytes, with
// look-alikes where a page lacks a character. Each component of the host
// text handed out is kept in the folder it names something in, and a path
// the program hands back is read component by component from where it
// starts, each the name handed out in that folder that the text stands for
// (through whatever OemToAnsi and AnsiToOem may have done to it), else the
// text's own characters. Siblings whose texts could meet are told apart as
// they are handed out. Below the unzip folder only the member's target is
// made: the front end binds the folder, the engine names each member and its
// target, and a path below the folder that is not the target makes nothing.
// Memory grows with the texts handed out and the folders a run touches,
// never with the members.
//
// Contents:
//   win16.h                   Win16 types, handles, records and macros
//   host_text.h               code pages 437 and 1252 against the host's UTF-8
//   host_path.h               DOS-style paths and drive letters as host paths
//   exact_names.h             the run, the member and its target, the folder field
//   shown_names.h             which parts of a text to draw are known names, in host characters
//   wsprintf.h                wsprintf with Win16 format rules, cut to its buffer
//   base/code_pages.h/.cpp    the pages against Unicode, nearest equivalents
//   base/code_page_tables.h   the tables (made by base/make_code_page_tables.py)
//   base/host_text.cpp        UTF-8 against the pages
//   base/host_path.cpp        drives, separators, DOS form of host paths
//   base/name_book.h/.cpp     the names handed out, folder by folder, told apart
//   base/host_names.h/.cpp    path texts against host names; host text handed out
//   base/unzip_target.h/.cpp  the unzip folder bound, the member and its target, the names known
//   base/folder_field.cpp     the dialog's folder field against the text proposed
//   base/shown_names.cpp      the parts of a text that are known names, in host characters
//   base/program_paths.h/.cpp what a program's path names: the value file calls act on
//   base/host_console.h/.cpp  standard output gathered for at most 1/20 s
//   base/host_process.h/.cpp  the process made fit at start: standard descriptors, file-size limit
//   base/signal_ending.h/.cpp a fatal signal's end, with the gathered file bytes and console text written first
//   base/host_files.h/.cpp    the one table of open files, DOS error codes
//   base/host_folders.h/.cpp  what the run has learnt of the host's folders
//   base/unzip_folder.h/.cpp  below the unzip folder: held folders, checked, no link followed
//   base/host_links.h/.cpp    symbolic links made along the target below the unzip folder
//   base/host_self.h/.cpp     the running program's own file, by identity
//   base/host_library.h/.cpp  host libraries opened when first needed, their function tables
//   base/terminal_text.h/.cpp what the terminal is sent: controls as glyphs
//   base/dos_errors.h         the DOS error codes
//   base/wsprintf.cpp         the formatter
#ifndef PACKLY_PLATFORM_BASE_H
#define PACKLY_PLATFORM_BASE_H

#include "platform/exact_names.h"
#include "platform/host_path.h"
#include "platform/host_text.h"
#include "platform/shown_names.h"
#include "platform/win16.h"
#include "platform/wsprintf.h"

#endif
