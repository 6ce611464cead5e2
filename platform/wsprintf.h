// USER's wsprintf with Win16 format rules: %d, %i, %u, %x, %X, %c, %s with the
// flags '-', '#', '0', width and precision; without 'l' numbers are 16-bit,
// with 'l' 32-bit. The output is cut to the destination array, so a formatted
// text can never run past the buffer it is given.
#ifndef PACKLY_PLATFORM_WSPRINTF_H
#define PACKLY_PLATFORM_WSPRINTF_H

#include <cstdarg>
#include <cstddef>

#include "platform/win16.h"

// Writes at most size - 1 characters and a NUL; returns the count written.
int wvsprintfBounded(LPSTR buffer, size_t size, LPCSTR format, va_list args);
int wsprintfBounded(LPSTR buffer, size_t size, LPCSTR format, ...);

template <size_t N>
int wsprintf(char (&buffer)[N], LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = wvsprintfBounded(buffer, N, format, args);
  va_end(args);
  return written;
}

#endif
