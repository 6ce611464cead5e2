// Put in front of every source of the engine and the console front end in
// the fuzz build: their calls of these eight services name the Seam forms.
#ifndef PACKLY_FUZZ_DOS_SEAM_NAMES_H
#define PACKLY_FUZZ_DOS_SEAM_NAMES_H

#include "fuzz/dos_seam.h"

#define DosWrite SeamDosWrite
#define DosOpen SeamDosOpen
#define DosCreate SeamDosCreate
#define DosMakeDir SeamDosMakeDir
#define DosMakeLink SeamDosMakeLink
#define DosReadKeyEcho SeamDosReadKeyEcho
#define DosTerminate SeamDosTerminate
#define _lread Seam_lread

#endif
