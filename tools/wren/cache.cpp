#include "wren/cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wcode/wcode.h"
#include "wren/sha256.h"
#include "wrun_version.h"

namespace wren {

namespace {

// Entries unused for this long are removed when a new one is stored; one
// in use is touched when it is older than a day.
constexpr time_t EXPIRY_SECONDS = 30 * 24 * 3600;
constexpr time_t TOUCH_SECONDS = 24 * 3600;
// A temporary file this old was left by a run killed while storing.
constexpr time_t LEFTOVER_SECONDS = 3600;
constexpr const char* ENTRY_SUFFIX = ".wcx";

bool private_directory(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates the directory and its missing parents, each readable by the user only.
bool make_directories(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// The translator is part of this program: a rebuilt one has another file
// identity, so its translations are not mistaken for this one's.
std::string translator_identity() {
  std::string id = std::string("wren ") + WRUN_VERSION + " " + wcode::VERSION;
  struct stat st;
  if (stat("/proc/self/exe", &st) == 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, " %ju:%ju:%jd:%jd.%09ld", uintmax_t(st.st_dev), uintmax_t(st.st_ino),
                  intmax_t(st.st_size), intmax_t(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec));
    id += buffer;
  }
  return id;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void remove_expired(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (!d) return;
  const time_t now = std::time(nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    bool entry = name.size() > 4 && name.compare(name.size() - 4, 4, ENTRY_SUFFIX) == 0;
    bool leftover = name.rfind("tmp.", 0) == 0;
    if (!entry && !leftover) continue;
    struct stat st;
    time_t limit = entry ? EXPIRY_SECONDS : LEFTOVER_SECONDS;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && now - st.st_mtime > limit)
      unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

std::string cache_directory() {
  const char* off = std::getenv(NO_CACHE_VARIABLE);
  if (off && *off) return "";
  std::string dir;
  const char* chosen = std::getenv(CACHE_DIR_VARIABLE);
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (chosen && *chosen)
    dir = chosen;
  else if (xdg && xdg[0] == '/')  // a relative one is to be ignored
    dir = std::string(xdg) + "/wren";
  else if (home && *home)
    dir = std::string(home) + "/.cache/wren";
  else
    return "";
  if (!private_directory(dir) && (!make_directories(dir) || !private_directory(dir))) return "";
  return dir;
}

std::string entry_path(const std::string& directory, const std::string& source_name, const std::string& text) {
  std::string material = translator_identity();
  material += '\0';
  material += source_name;
  material += '\0';
  material += text;
  return directory + "/" + sha256_hex(material) + ENTRY_SUFFIX;
}

bool entry_present(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (std::time(nullptr) - st.st_mtime > TOUCH_SECONDS) utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return true;
}

bool store_entry(const std::string& directory, const std::string& path, const std::vector<uint8_t>& bytes) {
  remove_expired(directory);
  std::string temporary = directory + "/tmp.XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size());
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace wren
