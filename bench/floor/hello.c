/* The bench's floor for start-up: a program that starts, writes one line
 * and ends, linked statically so that no loader runs before it. */
#include <unistd.h>

int main(void) {
  static const char line[] = "hello\n";
  return write(1, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
