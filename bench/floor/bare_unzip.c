/* The bench's floor: the least an extractor of these archives must do, with
 * nothing of a product around it. It walks the local headers from the start
 * of the ZIP, makes the folders of each name, and writes each member: stored
 * data copied, deflated data through zlib's raw inflate, both read in 64 KB
 * pieces and written with one write per MB. No CRC, no checks beyond what
 * keeps it from writing garbage, no messages but one on failure.
 *
 *     bare-unzip ARCHIVE FOLDER
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#define INPUT_SIZE (64 * 1024)
#define OUTPUT_SIZE (1024 * 1024)

static unsigned char input[INPUT_SIZE];
static unsigned char output[OUTPUT_SIZE];
static int archive;

static void Fail(const char *what) {
  fprintf(stderr, "bare-unzip: %s\n", what);
  exit(1);
}

static void ReadExactly(void *buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(archive, (char *)buffer + done, count - done);
    if (n <= 0) Fail("the archive ends early");
    done += (size_t)n;
  }
}

static void WriteAll(int fd, const unsigned char *data, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    if (n <= 0) Fail("a write failed");
    data += n;
    count -= (size_t)n;
  }
}

static unsigned Le16(const unsigned char *p) { return p[0] | p[1] << 8; }
static uint32_t Le32(const unsigned char *p) { return Le16(p) | (uint32_t)Le16(p + 2) << 16; }

/* Every folder on the way to `path`, which is relative to the current one. */
static void MakeFolders(char *path) {
  for (char *slash = strchr(path, '/'); slash; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    if (mkdir(path, 0777) != 0 && errno != EEXIST) Fail("a folder cannot be made");
    *slash = '/';
  }
}

static size_t NextInput(uint32_t *left) {
  size_t count = *left < INPUT_SIZE ? *left : INPUT_SIZE;
  ReadExactly(input, count);
  *left -= (uint32_t)count;
  return count;
}

static void Copy(int fd, uint32_t left) {
  size_t held = 0;
  while (left > 0) {
    size_t count = left < INPUT_SIZE ? left : INPUT_SIZE;
    if (held + count > OUTPUT_SIZE) {
      WriteAll(fd, output, held);
      held = 0;
    }
    ReadExactly(output + held, count);
    held += count;
    left -= (uint32_t)count;
  }
  WriteAll(fd, output, held);
}

static void Decode(int fd, uint32_t left) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, -15) != Z_OK) Fail("zlib cannot start");
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = output;
    stream.avail_out = OUTPUT_SIZE;
    while (stream.avail_out > 0 && status != Z_STREAM_END) {
      if (stream.avail_in == 0) {
        if (left == 0) Fail("a member's data ends early");
        stream.avail_in = (uInt)NextInput(&left);
        stream.next_in = input;
      }
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) Fail("damaged Deflate data");
    }
    WriteAll(fd, output, OUTPUT_SIZE - stream.avail_out);
  }
  /* The next record starts behind the stream's last byte. */
  if (lseek(archive, (off_t)left - (off_t)stream.avail_in, SEEK_CUR) < 0) Fail("seek");
  inflateEnd(&stream);
}

int main(int argc, char **argv) {
  if (argc != 3) Fail("usage: bare-unzip ARCHIVE FOLDER");
  archive = open(argv[1], O_RDONLY);
  if (archive < 0) Fail("the archive cannot be opened");
  if (mkdir(argv[2], 0777) != 0 && errno != EEXIST) Fail("the folder cannot be made");
  if (chdir(argv[2]) != 0) Fail("the folder cannot be entered");
  for (;;) {
    unsigned char header[30];
    ReadExactly(header, 4);
    if (Le32(header) != 0x04034B50) break; /* the central directory: every member is out */
    ReadExactly(header + 4, 26);
    unsigned method = Le16(header + 8), nameLength = Le16(header + 26), extraLength = Le16(header + 28);
    uint32_t size = Le32(header + 18);
    char name[65536 + 1];
    ReadExactly(name, nameLength);
    name[nameLength] = '\0';
    if (lseek(archive, extraLength, SEEK_CUR) < 0) Fail("seek");
    if (Le16(header + 6) & 8) Fail("data descriptors are not handled");
    MakeFolders(name);
    if (nameLength > 0 && name[nameLength - 1] == '/') {
      if (lseek(archive, size, SEEK_CUR) < 0) Fail("seek");
      continue;
    }
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) Fail("a file cannot be made");
    if (method == 0) {
      Copy(fd, size);
    } else if (method == 8) {
      Decode(fd, size);
    } else {
      Fail("a method other than stored and deflated");
    }
    close(fd);
  }
  return 0;
}
