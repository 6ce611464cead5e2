/*
 * Formats printf-like text into a bounded buffer with 16-bit integers unless 'l' is given, as
 * wsprintf did on Win16. wvsprintfBounded walks the format and has ParseConversion fill a
 * Conversion; FormatNumber or FormatText then takes the argument, and PutPadded writes it through
 * Output, which drops whatever does not fit.
 */
#include "platform/wsprintf.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kWin16Limit = 1024;  // USER never formats more than this

struct Conversion {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  bool isLong = false;
  char type = 0;
};

class Output {
 public:
  // One byte is set aside for the terminator, so a size of 1 stores no characters. The limit below
  // counts characters only; the terminator comes on top.
  Output(LPSTR buffer, size_t size) : buffer_(buffer), room_(size == 0 ? 0 : size - 1) {
    if (room_ > kWin16Limit) room_ = kWin16Limit;
  }
  void Put(char c) {
    if (count_ < room_) buffer_[count_++] = c;
  }
  void Put(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(text[i]);
  }
  void Repeat(char c, int times) {
    for (int i = 0; i < times; ++i) Put(c);
  }
  // Needs the size given to the constructor. `count_` is at most size - 1, so the terminator stays
  // in the buffer. Returns the characters stored, not the length the full text would have had.
  int Finish(size_t size) {
    if (size > 0) buffer_[count_] = '\0';
    return static_cast<int>(count_);
  }

 private:
  LPSTR buffer_;
  size_t room_;
  size_t count_ = 0;
};

int ReadNumber(const char** p) {
  int value = 0;
  while (**p >= '0' && **p <= '9') {
    // Further digits are read but ignored once the value reaches 10000, so it stays below 100000
    // and cannot overflow: "123456" gives 12345. No digits give 0.
    if (value < 10000) value = value * 10 + (**p - '0');
    ++*p;
  }
  return value;
}

// Parses flags, width, precision and size after '%'; false when the
// conversion is not one wsprintf knows.
bool ParseConversion(const char** p, Conversion* conv) {
  // Zeros here are flags, not part of the width: "08" sets `zero` and then reads a width of 8.
  for (;; ++*p) {
    if (**p == '-') conv->left = true;
    else if (**p == '#') conv->alternate = true;
    else if (**p == '0') conv->zero = true;
    else break;
  }
  conv->width = ReadNumber(p);
  if (**p == '.') {
    ++*p;
    conv->precision = ReadNumber(p);
  }
  if (**p == 'l') {
    conv->isLong = true;
    ++*p;
  }
  conv->type = **p;
  // strchr also finds the terminator, so a format that ends inside a conversion has to be ruled
  // out separately. `p` is left on the type character.
  return std::strchr("diuxXcs", conv->type) != nullptr && conv->type != '\0';
}

// '-' wins over '0', and a precision turns zero padding off. Zeros go between sign and digits: -5
// with "%05d" gives "-0005", while "%5d" gives "   -5".
void PutPadded(Output* out, const Conversion& conv, const std::string& prefix, const std::string& digits) {
  int length = static_cast<int>(prefix.size() + digits.size());
  int pad = conv.width > length ? conv.width - length : 0;
  if (conv.left) {
    out->Put(prefix.data(), prefix.size());
    out->Put(digits.data(), digits.size());
    out->Repeat(' ', pad);
  } else if (conv.zero && conv.precision < 0) {
    out->Put(prefix.data(), prefix.size());
    out->Repeat('0', pad);
    out->Put(digits.data(), digits.size());
  } else {
    out->Repeat(' ', pad);
    out->Put(prefix.data(), prefix.size());
    out->Put(digits.data(), digits.size());
  }
}

// Digits come lowest first, so each goes in at the front. 42 with precision 4 gives "0042"; 0
// gives "0" without a precision and an empty text with precision 0.
std::string Digits(uint32_t value, unsigned base, bool upper, int precision) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  while (value != 0) {
    text.insert(text.begin(), set[value % base]);
    value /= base;
  }
  if (precision < 0 && text.empty()) text = "0";
  while (static_cast<int>(text.size()) < precision) text.insert(text.begin(), '0');
  return text;
}

void FormatNumber(Output* out, const Conversion& conv, va_list* args) {
  // A short argument arrives promoted to int and is cut to 16 bits: 65535 prints as 65535 with 'u'
  // and as -1 with 'd'.
  uint32_t raw = conv.isLong ? va_arg(*args, unsigned int) : static_cast<uint16_t>(va_arg(*args, int));
  std::string prefix;
  uint32_t magnitude = raw;
  if (conv.type == 'd' || conv.type == 'i') {
    int32_t value = conv.isLong ? static_cast<int32_t>(raw) : static_cast<int16_t>(raw);
    if (value < 0) {
      prefix = "-";
      // Subtracted as unsigned because the lowest 32-bit value has no positive counterpart in
      // int32_t.
      magnitude = 0u - static_cast<uint32_t>(value);
    } else {
      magnitude = static_cast<uint32_t>(value);
    }
  }
  bool hex = conv.type == 'x' || conv.type == 'X';
  if (hex && conv.alternate) prefix = conv.type == 'x' ? "0x" : "0X";
  PutPadded(out, conv, prefix, Digits(magnitude, hex ? 16 : 10, conv.type == 'X', conv.precision));
}

void FormatText(Output* out, const Conversion& conv, va_list* args) {
  std::string text;
  if (conv.type == 'c') {
    text.assign(1, static_cast<char>(va_arg(*args, int)));
  } else {
    const char* s = va_arg(*args, const char*);
    if (s == nullptr) s = "(null)";
    size_t length = 0;
    while (s[length] != '\0' && (conv.precision < 0 || length < static_cast<size_t>(conv.precision))) ++length;
    text.assign(s, length);
  }
  Conversion plain = conv;
  // The precision has already cut the text; left in place it would turn off zero padding in
  // PutPadded.
  plain.precision = -1;
  PutPadded(out, plain, std::string(), text);
}

}  // namespace

int wvsprintfBounded(LPSTR buffer, size_t size, LPCSTR format, va_list args) {
  Output out(buffer, size);
  va_list own;
  // Works on a copy, so the caller's list is not advanced, and its address can be passed on even
  // where va_list is an array type.
  va_copy(own, args);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    if (p[1] == '%') {
      out.Put('%');
      ++p;
      continue;
    }
    const char* start = p;
    ++p;
    Conversion conv;
    if (!ParseConversion(&p, &conv)) {
      // Unknown conversions are copied as written.
      const char* end = *p == '\0' ? p : p + 1;
      out.Put(start, static_cast<size_t>(end - start));
      // Leaves `p` on the last character copied, as the loop steps on by one. When the format ends
      // in mid-conversion, that step lands on the terminator and not past it.
      p = end - 1;
      continue;
    }
    if (conv.type == 'c' || conv.type == 's') {
      FormatText(&out, conv, &own);
    } else {
      FormatNumber(&out, conv, &own);
    }
  }
  va_end(own);
  return out.Finish(size);
}

int wsprintfBounded(LPSTR buffer, size_t size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = wvsprintfBounded(buffer, size, format, args);
  va_end(args);
  return written;
}
