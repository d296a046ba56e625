/* Preloaded into a writer by the durability test: records, in order, every
 * fsync/fdatasync (with the path of the file or folder flushed) and every
 * rename (with both paths) to the file named by ORIN_SYNC_TRACE, one line
 * each: "fsync PATH" or "rename FROM TO". Paths are absolute, with the
 * folder part resolved, so that they compare with /proc/self/fd links. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void record(const char* line) {
  const char* trace = getenv("ORIN_SYNC_TRACE");
  if (!trace) return;
  int fd = open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, strlen(line));
  (void)ignored;
  close(fd);
}

static void pathOfFd(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  out[n > 0 ? n : 0] = '\0';
}

/* The folder of `path` (taken from `dirfd` when relative) resolved, then
 * its last part. */
static void resolve(int dirfd, const char* path, char* out, size_t size) {
  char copy[PATH_MAX], base[PATH_MAX], start[PATH_MAX], folder[PATH_MAX], real[PATH_MAX];
  snprintf(copy, sizeof copy, "%s", path);
  snprintf(base, sizeof base, "%s", path);
  const char* dir = dirname(copy);
  if (dir[0] != '/') {
    if (dirfd == AT_FDCWD) {
      if (!getcwd(start, sizeof start)) start[0] = '\0';
    } else {
      pathOfFd(dirfd, start, sizeof start);
    }
    snprintf(folder, sizeof folder, "%s/%s", start, dir);
  } else {
    snprintf(folder, sizeof folder, "%s", dir);
  }
  if (!realpath(folder, real)) snprintf(real, sizeof real, "%s", folder);
  snprintf(out, size, "%s/%s", real, basename(base));
}

static void recordSync(int fd) {
  char path[PATH_MAX], line[PATH_MAX + 16];
  pathOfFd(fd, path, sizeof path);
  snprintf(line, sizeof line, "fsync %s\n", path);
  record(line);
}

static void recordRename(int fromDir, const char* from, int toDir, const char* to) {
  char source[PATH_MAX], target[PATH_MAX], line[2 * PATH_MAX + 16];
  resolve(fromDir, from, source, sizeof source);
  resolve(toDir, to, target, sizeof target);
  snprintf(line, sizeof line, "rename %s %s\n", source, target);
  record(line);
}

/* The real `name` (fsync or fdatasync) on fd, recorded when it succeeds. */
static int syncAndRecord(const char* name, int fd) {
  int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, name);
  int result = next(fd);
  if (result == 0) recordSync(fd);
  return result;
}

int fsync(int fd) { return syncAndRecord("fsync", fd); }

int fdatasync(int fd) { return syncAndRecord("fdatasync", fd); }

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*);
  if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  int result = next(from, to);
  if (result == 0) recordRename(AT_FDCWD, from, AT_FDCWD, to);
  return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static int (*next)(int, const char*, int, const char*);
  if (!next) next = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  int result = next(fromDir, from, toDir, to);
  if (result == 0) recordRename(fromDir, from, toDir, to);
  return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static int (*next)(int, const char*, int, const char*, unsigned);
  if (!next)
    next = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
  int result = next(fromDir, from, toDir, to, flags);
  if (result == 0) recordRename(fromDir, from, toDir, to);
  return result;
}
