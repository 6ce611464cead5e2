// The fuzz build's hold on the seven DOS services through which the console
// program meets the world: its console (what it writes to standard output,
// the key it reads, its end) and what it creates (files opened for writing
// or created, folders and links made); and on the KERNEL read through which the engine
// walks its own file.
//
// The engine and the console front end are compiled for fuzzing with
// dos_seam_names.h in front of every source (CMakeLists.txt), so that their
// calls name the Seam forms below. Each Seam form and each hook has the type
// of the service as platform/dos.h declares it: a changed signature stops the
// build here instead of quietly bypassing the hook.
#ifndef PACKLY_FUZZ_DOS_SEAM_H
#define PACKLY_FUZZ_DOS_SEAM_H

#include "platform/dos.h"
#include "platform/kernel.h"

// What a target puts in front of each service; null: the service itself.
struct DosSeam {
  decltype(&DosWrite) write;
  decltype(&DosOpen) open;
  decltype(&DosCreate) create;
  decltype(&DosMakeDir) makeDir;
  decltype(&DosMakeLink) makeLink;
  decltype(&DosReadKeyEcho) readKeyEcho;
  decltype(&DosTerminate) terminate;  // must not return
  decltype(&_lread) read;
};

extern DosSeam dosSeam;

decltype(DosWrite) SeamDosWrite;
decltype(DosOpen) SeamDosOpen;
decltype(DosCreate) SeamDosCreate;
decltype(DosMakeDir) SeamDosMakeDir;
decltype(DosMakeLink) SeamDosMakeLink;
decltype(DosReadKeyEcho) SeamDosReadKeyEcho;
[[noreturn]] decltype(DosTerminate) SeamDosTerminate;
decltype(_lread) Seam_lread;

#endif
