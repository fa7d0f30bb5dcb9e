/* libvela_fault.so: a preloaded library that makes C library calls fail on a schedule.
 *
 * Preloaded into a test program (LD_PRELOAD), it defines the interposed functions below, so
 * every call that libvela.so (or the program) makes to them through the dynamic linker arrives
 * here first. Without a plan a call passes straight to the C library. A plan is a list of steps
 * for one function, applied to its successive calls:
 *
 *   pass           call through unchanged
 *   short[:N]      call through with the byte count cut to N (default 1)
 *   eintr eagain enospc eperm enosys eio ebadf epipe einval exdev eoverflow edquot enomem
 *   enoent eacces  fail with that errno without calling through
 *   errno:N        fail with errno N
 *   gai:N          (getaddrinfo) fail with the resolver code -N, errno set to EIO
 *   unixentry      (getaddrinfo) call through, then splice an AF_UNIX entry into the list
 *                  after its first entry; the shim's freeaddrinfo takes it out again
 *
 * A step may be repeated: `eintr*3` (three calls), `short*` (every call from then on). When the
 * steps are used up the function passes through, unless the plan starts with `cycle:`, which
 * starts it over. `name@FD=...` applies the plan only to calls whose descriptor (either one,
 * for the two-descriptor calls) is FD. Several plans are separated by `;`:
 *
 *   VELA_FAULT='write@5=cycle:eintr,short,pass;copy_file_range=enosys*'
 *
 * The program sets plans through the environment variable VELA_FAULT (read once at load) or at
 * run time through the control functions, which it looks up with dlsym(RTLD_DEFAULT, ...) so
 * that it still links and runs without the shim:
 *
 *   int vela_fault_plan(const char* plan_text)   add plans (replacing those for the same function
 *                                                and descriptor); 0, or -1 for a malformed plan
 *   void vela_fault_clear(void)              remove every plan
 *   unsigned long vela_fault_calls(const char* name)     calls of `name` since its plan was set
 *   unsigned long vela_fault_injected(const char* name)  of those, the ones changed by a step
 *   size_t vela_fault_trace(char* out, size_t cap)       the trace so far (below), NUL-ended;
 *                                                        returns its whole length
 *
 * The trace: the random source's calls (getrandom, syscall(SYS_getrandom), open, poll) and
 * read add one line each, in the order they happened, while a plan for them is set:
 *
 *   getrandom(16,4)=-EINVAL          count and flags; the result or the error
 *   syscall(getrandom,16,1)=16       the same call made through syscall()
 *   open(/dev/urandom,cloexec)=fd    the path and whether O_CLOEXEC was given
 *   poll(events=1,timeout=-1)=1 revents=1
 *   read(16)=16
 *
 * A plan for `getrandom` covers both ways of making the call. For poll, `short:N` answers at
 * once that the first descriptor is ready with revents N. vela_fault_clear empties the trace.
 *
 * dlopen is interposed too: VELA_FAULT_DLOPEN lists shared objects that fail to load.
 *
 * Adding a function: one interposer below that asks `decide` and applies the step, in the
 * shape of the existing ones.
 *
 * gnu_get_libc_version reports the text of the environment variable VELA_FAULT_LIBC_VERSION
 * when it is set (read on every call), so a test can play an older C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#define VISIBLE __attribute__((visibility("default")))

enum action { PASS, FAIL, SHORT, GAI, UNIX_ENTRY };

struct step {
  enum action action;
  int err;
  size_t limit;
  long repeat; /* calls this step covers; -1 for every call from then on */
  int planned; /* set by decide: a plan covers this call (so it is traced) */
};

#define MAX_STEPS 32
#define MAX_PLANS 32
#define NAME_LEN 32

struct plan {
  char name[NAME_LEN];
  int fd; /* -1: any descriptor */
  int cycle;
  int nsteps;
  struct step steps[MAX_STEPS];
  int at;
  long used; /* calls taken by steps[at] so far */
  unsigned long calls, injected;
};

static struct plan plans[MAX_PLANS];
static int nplans;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static const struct {
  const char* word;
  int err;
} errnos[] = {
    {"eintr", EINTR},   {"eagain", EAGAIN}, {"enospc", ENOSPC},       {"eperm", EPERM},
    {"enosys", ENOSYS}, {"eio", EIO},       {"ebadf", EBADF},         {"epipe", EPIPE},
    {"einval", EINVAL}, {"exdev", EXDEV},   {"eoverflow", EOVERFLOW}, {"edquot", EDQUOT},
    {"enomem", ENOMEM}, {"enoent", ENOENT}, {"eacces", EACCES},
};

/* Parses one step ("short:4*2") into *s; 0 on success. */
static int parse_step(const char* text, size_t len, struct step* s) {
  char word[48];
  if (len == 0 || len >= sizeof word) return -1;
  memcpy(word, text, len);
  word[len] = '\0';
  s->repeat = 1;
  s->limit = 1;
  s->err = 0;
  char* star = strchr(word, '*');
  if (star) {
    *star = '\0';
    if (star[1] == '\0') {
      s->repeat = -1;
    } else {
      char* end;
      s->repeat = strtol(star + 1, &end, 10);
      if (*end != '\0' || s->repeat <= 0) return -1;
    }
  }
  char* colon = strchr(word, ':');
  long arg = -1;
  if (colon) {
    *colon = '\0';
    char* end;
    arg = strtol(colon + 1, &end, 10);
    if (*end != '\0' || arg < 0) return -1;
  }
  if (strcmp(word, "pass") == 0) {
    s->action = PASS;
    return colon ? -1 : 0;
  }
  if (strcmp(word, "short") == 0) {
    s->action = SHORT;
    if (colon) s->limit = (size_t)arg;
    return 0;
  }
  if (strcmp(word, "gai") == 0) {
    if (!colon) return -1;
    s->action = GAI;
    s->err = (int)arg;
    return 0;
  }
  if (strcmp(word, "unixentry") == 0) {
    s->action = UNIX_ENTRY;
    return colon ? -1 : 0;
  }
  if (strcmp(word, "errno") == 0) {
    if (!colon) return -1;
    s->action = FAIL;
    s->err = (int)arg;
    return 0;
  }
  for (size_t i = 0; i < sizeof errnos / sizeof errnos[0]; ++i) {
    if (strcmp(word, errnos[i].word) == 0) {
      s->action = FAIL;
      s->err = errnos[i].err;
      return colon ? -1 : 0;
    }
  }
  return -1;
}

/* Parses "name[@fd]=[cycle:]step,step" into *p; 0 on success. */
static int parse_plan(const char* text, size_t len, struct plan* p) {
  memset(p, 0, sizeof *p);
  p->fd = -1;
  const char* eq = memchr(text, '=', len);
  if (!eq) return -1;
  const char* at = memchr(text, '@', (size_t)(eq - text));
  const char* name_end = at ? at : eq;
  size_t name_len = (size_t)(name_end - text);
  if (name_len == 0 || name_len >= NAME_LEN) return -1;
  memcpy(p->name, text, name_len);
  if (at) {
    char* end;
    long fd = strtol(at + 1, &end, 10);
    if (end != eq || fd < 0) return -1;
    p->fd = (int)fd;
  }
  const char* s = eq + 1;
  const char* stop = text + len;
  if ((size_t)(stop - s) >= 6 && memcmp(s, "cycle:", 6) == 0) {
    p->cycle = 1;
    s += 6;
  }
  while (s < stop) {
    const char* comma = memchr(s, ',', (size_t)(stop - s));
    const char* end = comma ? comma : stop;
    if (p->nsteps == MAX_STEPS) return -1;
    if (parse_step(s, (size_t)(end - s), &p->steps[p->nsteps]) != 0) return -1;
    ++p->nsteps;
    s = comma ? comma + 1 : stop;
  }
  return p->nsteps > 0 ? 0 : -1;
}

VISIBLE int vela_fault_plan(const char* plan_text) {
  struct plan parsed[MAX_PLANS];
  int n = 0;
  const char* s = plan_text;
  const char* stop = plan_text + strlen(plan_text);
  while (s < stop) {
    const char* semi = memchr(s, ';', (size_t)(stop - s));
    const char* end = semi ? semi : stop;
    if (end > s) {
      if (n == MAX_PLANS || parse_plan(s, (size_t)(end - s), &parsed[n]) != 0) return -1;
      ++n;
    }
    s = semi ? semi + 1 : stop;
  }
  pthread_mutex_lock(&lock);
  for (int i = 0; i < n; ++i) {
    int slot = nplans;
    for (int j = 0; j < nplans; ++j)
      if (strcmp(plans[j].name, parsed[i].name) == 0 && plans[j].fd == parsed[i].fd) slot = j;
    if (slot == MAX_PLANS) {
      pthread_mutex_unlock(&lock);
      return -1;
    }
    plans[slot] = parsed[i];
    if (slot == nplans) ++nplans;
  }
  pthread_mutex_unlock(&lock);
  return 0;
}

#define TRACE_CAP 16384
static char trace_buf[TRACE_CAP];
static size_t trace_len;

VISIBLE void vela_fault_clear(void) {
  pthread_mutex_lock(&lock);
  nplans = 0;
  trace_len = 0;
  pthread_mutex_unlock(&lock);
}

VISIBLE size_t vela_fault_trace(char* out, size_t cap) {
  pthread_mutex_lock(&lock);
  size_t n = trace_len;
  if (cap != 0) {
    size_t copy = n < cap - 1 ? n : cap - 1;
    memcpy(out, trace_buf, copy);
    out[copy] = '\0';
  }
  pthread_mutex_unlock(&lock);
  return n;
}

static unsigned long sum(const char* name, int injected) {
  unsigned long total = 0;
  pthread_mutex_lock(&lock);
  for (int i = 0; i < nplans; ++i)
    if (strcmp(plans[i].name, name) == 0) total += injected ? plans[i].injected : plans[i].calls;
  pthread_mutex_unlock(&lock);
  return total;
}

VISIBLE unsigned long vela_fault_calls(const char* name) {
  return sum(name, 0);
}
VISIBLE unsigned long vela_fault_injected(const char* name) {
  return sum(name, 1);
}

__attribute__((constructor)) static void read_environment(void) {
  const char* plan_text = getenv("VELA_FAULT");
  if (plan_text && *plan_text && vela_fault_plan(plan_text) != 0) {
    static const char msg[] = "libvela_fault: malformed VELA_FAULT\n";
    (void)!write(2, msg, sizeof msg - 1);
    abort();
  }
}

/* The step for this call of `name` on descriptors fd1 and fd2 (-1 when the call has one). */
static struct step decide(const char* name, int fd1, int fd2) {
  struct step pass = {PASS, 0, 0, 1, 0};
  if (__atomic_load_n(&nplans, __ATOMIC_RELAXED) == 0) return pass;
  pthread_mutex_lock(&lock);
  struct plan* p = NULL;
  for (int i = 0; i < nplans; ++i) {
    struct plan* c = &plans[i];
    if (strcmp(c->name, name) != 0) continue;
    if (c->fd != -1 && c->fd != fd1 && c->fd != fd2) continue;
    if (!p || (p->fd == -1 && c->fd != -1)) p = c; /* a descriptor's own plan wins */
  }
  struct step s = pass;
  if (p) {
    ++p->calls;
    if (p->at >= p->nsteps && p->cycle) {
      p->at = 0;
      p->used = 0;
    }
    if (p->at < p->nsteps) {
      s = p->steps[p->at];
      if (s.repeat != -1 && ++p->used >= s.repeat) {
        ++p->at;
        p->used = 0;
      }
    }
    if (s.action != PASS) ++p->injected;
    s.planned = 1;
  }
  pthread_mutex_unlock(&lock);
  return s;
}

/* The C library's definition of `name`, found once. */
#define REAL(name)                                                               \
  static __typeof__(&name) real_##name;                                          \
  do {                                                                           \
    if (!__atomic_load_n(&real_##name, __ATOMIC_ACQUIRE))                        \
      __atomic_store_n(&real_##name, (__typeof__(&name))dlsym(RTLD_NEXT, #name), \
                       __ATOMIC_RELEASE);                                        \
  } while (0)

#define FAIL_IF(s)            \
  do {                        \
    if ((s).action == FAIL) { \
      errno = (s).err;        \
      return -1;              \
    }                         \
  } while (0)

static size_t cut(struct step s, size_t n) {
  return s.action == SHORT && n > s.limit ? s.limit : n;
}

/* A vectored call cut short: the first non-empty buffer, cut to the step's limit. */
static int cut_iov(struct step s, const struct iovec* iov, int cnt, struct iovec* one) {
  if (s.action != SHORT) return 0;
  for (int i = 0; i < cnt; ++i) {
    if (iov[i].iov_len == 0) continue;
    one->iov_base = iov[i].iov_base;
    one->iov_len = iov[i].iov_len > s.limit ? s.limit : iov[i].iov_len;
    return 1;
  }
  return 0;
}

static ssize_t traced_result(struct step s, ssize_t r, const char* what, size_t n);

VISIBLE ssize_t read(int fd, void* buf, size_t n) {
  REAL(read);
  struct step s = decide("read", fd, -1);
  ssize_t r;
  if (s.action == FAIL) {
    errno = s.err;
    r = -1;
  } else {
    r = real_read(fd, buf, cut(s, n));
  }
  return traced_result(s, r, "read", n);
}

VISIBLE ssize_t write(int fd, const void* buf, size_t n) {
  REAL(write);
  struct step s = decide("write", fd, -1);
  FAIL_IF(s);
  return real_write(fd, buf, cut(s, n));
}

VISIBLE ssize_t pread64(int fd, void* buf, size_t n, off64_t off) {
  REAL(pread64);
  struct step s = decide("pread64", fd, -1);
  FAIL_IF(s);
  return real_pread64(fd, buf, cut(s, n), off);
}

VISIBLE ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  REAL(pwrite64);
  struct step s = decide("pwrite64", fd, -1);
  FAIL_IF(s);
  return real_pwrite64(fd, buf, cut(s, n), off);
}

VISIBLE ssize_t readv(int fd, const struct iovec* iov, int cnt) {
  REAL(readv);
  struct step s = decide("readv", fd, -1);
  FAIL_IF(s);
  struct iovec one;
  if (cut_iov(s, iov, cnt, &one)) return real_readv(fd, &one, 1);
  return real_readv(fd, iov, cnt);
}

VISIBLE ssize_t writev(int fd, const struct iovec* iov, int cnt) {
  REAL(writev);
  struct step s = decide("writev", fd, -1);
  FAIL_IF(s);
  struct iovec one;
  if (cut_iov(s, iov, cnt, &one)) return real_writev(fd, &one, 1);
  return real_writev(fd, iov, cnt);
}

VISIBLE ssize_t copy_file_range(int in, off64_t* in_off, int out, off64_t* out_off, size_t n,
                                unsigned int flags) {
  REAL(copy_file_range);
  struct step s = decide("copy_file_range", in, out);
  FAIL_IF(s);
  return real_copy_file_range(in, in_off, out, out_off, cut(s, n), flags);
}

VISIBLE ssize_t splice(int in, off64_t* in_off, int out, off64_t* out_off, size_t n,
                       unsigned int flags) {
  REAL(splice);
  struct step s = decide("splice", in, out);
  FAIL_IF(s);
  return real_splice(in, in_off, out, out_off, cut(s, n), flags);
}

VISIBLE ssize_t sendfile64(int out, int in, off64_t* off, size_t n) {
  REAL(sendfile64);
  struct step s = decide("sendfile", in, out);
  FAIL_IF(s);
  return real_sendfile64(out, in, off, cut(s, n));
}

VISIBLE ssize_t sendfile(int out, int in, off_t* off, size_t n) {
  REAL(sendfile);
  struct step s = decide("sendfile", in, out);
  FAIL_IF(s);
  return real_sendfile(out, in, off, cut(s, n));
}

/* ---- The trace and the random source's calls. ---- */

static const char* errno_name(int e) {
  for (size_t i = 0; i < sizeof errnos / sizeof errnos[0]; ++i)
    if (errnos[i].err == e) return errnos[i].word;
  return "e?";
}

/* Appends one line: the call as `fmt` describes it, then "=" and the result (or `shown` in
 * its place when given), or "=-ENAME" with the error's name in capitals when `result` is -1,
 * then `after`. errno is kept. */
static void trace_line(long result, int err, const char* shown, const char* after, const char* fmt,
                       ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  size_t len = (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
  char tail[64];
  if (result == -1) {
    const char* name = errno_name(err);
    char upper[32];
    size_t i = 0;
    for (; name[i] && i < sizeof upper - 1; ++i)
      upper[i] = (char)(name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]);
    upper[i] = '\0';
    snprintf(tail, sizeof tail, "=-%s%s\n", upper, after);
  } else if (shown) {
    snprintf(tail, sizeof tail, "=%s%s\n", shown, after);
  } else {
    snprintf(tail, sizeof tail, "=%ld%s\n", result, after);
  }
  pthread_mutex_lock(&lock);
  size_t tl = strlen(tail);
  if (trace_len + len + tl < TRACE_CAP) {
    memcpy(trace_buf + trace_len, line, len);
    memcpy(trace_buf + trace_len + len, tail, tl);
    trace_len += len + tl;
  }
  pthread_mutex_unlock(&lock);
  errno = err;
}

#define trace(result, err, ...) trace_line(result, err, NULL, "", __VA_ARGS__)

static ssize_t traced_result(struct step s, ssize_t r, const char* what, size_t n) {
  if (s.planned) trace(r, errno, "%s(%zu)", what, n);
  return r;
}

VISIBLE ssize_t getrandom(void* buf, size_t n, unsigned int flags) {
  REAL(getrandom);
  struct step s = decide("getrandom", -1, -1);
  ssize_t r;
  if (s.action == FAIL) {
    errno = s.err;
    r = -1;
  } else {
    r = real_getrandom(buf, cut(s, n), flags);
  }
  if (s.planned) trace(r, errno, "getrandom(%zu,%u)", n, flags);
  return r;
}

VISIBLE long syscall(long nr, ...) {
  REAL(syscall);
  va_list ap;
  va_start(ap, nr);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
  va_end(ap);
  if (nr != SYS_getrandom) return real_syscall(nr, a[0], a[1], a[2], a[3], a[4], a[5]);
  struct step s = decide("getrandom", -1, -1);
  size_t n = (size_t)a[1];
  long r;
  if (s.action == FAIL) {
    errno = s.err;
    r = -1;
  } else {
    r = real_syscall(nr, a[0], (long)cut(s, n), a[2]);
  }
  if (s.planned) trace(r, errno, "syscall(getrandom,%zu,%u)", n, (unsigned)a[2]);
  return r;
}

VISIBLE int connect(int fd, const struct sockaddr* addr, socklen_t len) {
  REAL(connect);
  struct step s = decide("connect", fd, -1);
  FAIL_IF(s);
  return real_connect(fd, addr, len);
}

VISIBLE int accept4(int fd, struct sockaddr* addr, socklen_t* len, int flags) {
  REAL(accept4);
  struct step s = decide("accept4", fd, -1);
  FAIL_IF(s);
  return real_accept4(fd, addr, len, flags);
}

VISIBLE int poll(struct pollfd* fds, nfds_t n, int timeout) {
  REAL(poll);
  struct step s = decide("poll", n > 0 ? fds[0].fd : -1, -1);
  int r;
  if (s.action == FAIL) {
    errno = s.err;
    r = -1;
  } else if (s.action == SHORT && n > 0) {
    /* An answer at once: the first descriptor ready with the events the step names. */
    fds[0].revents = (short)s.limit;
    r = 1;
  } else {
    r = real_poll(fds, n, timeout);
  }
  if (s.planned) {
    char after[32] = "";
    if (r > 0) snprintf(after, sizeof after, " revents=%d", fds[0].revents);
    trace_line(r, errno, NULL, after, "poll(events=%d,timeout=%d)", n > 0 ? fds[0].events : 0,
               timeout);
  }
  return r;
}

static int traced_open(const char* which, const char* path, int flags, mode_t mode) {
  struct step s = decide("open", -1, -1);
  int r;
  if (s.action == FAIL) {
    errno = s.err;
    r = -1;
  } else if (strcmp(which, "open64") == 0) {
    REAL(open64);
    r = real_open64(path, flags, mode);
  } else {
    REAL(open);
    r = real_open(path, flags, mode);
  }
  if (s.planned) {
    int err = errno;
    /* The descriptor's number is not part of the line: it depends on what else is open. */
    trace_line(r, err, "fd", "", "open(%s%s)", path, (flags & O_CLOEXEC) ? ",cloexec" : "");
  }
  return r;
}

static mode_t mode_arg(int flags, va_list ap) {
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) return (mode_t)va_arg(ap, int);
  return 0;
}

VISIBLE int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return traced_open("open", path, flags, mode);
}

VISIBLE int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return traced_open("open64", path, flags, mode);
}

VISIBLE int gethostname(char* name, size_t len) {
  REAL(gethostname);
  struct step s = decide("gethostname", -1, -1);
  FAIL_IF(s);
  return real_gethostname(name, len);
}

VISIBLE int __res_init(void) {
  REAL(__res_init);
  struct step s = decide("__res_init", -1, -1);
  FAIL_IF(s);
  return real___res_init();
}

VISIBLE const char* gnu_get_libc_version(void) {
  REAL(gnu_get_libc_version);
  const char* fake = getenv("VELA_FAULT_LIBC_VERSION");
  return fake ? fake : real_gnu_get_libc_version();
}

/* The AF_UNIX entries spliced into resolver lists, so that freeaddrinfo can take them out. */
#define MAX_EXTRA 16
static struct addrinfo* extra[MAX_EXTRA];

static int is_extra(const struct addrinfo* ai) {
  for (int i = 0; i < MAX_EXTRA; ++i)
    if (extra[i] == ai) return i;
  return -1;
}

static struct addrinfo* make_unix_entry(void) {
  struct addrinfo* ai = calloc(1, sizeof *ai + sizeof(struct sockaddr_un));
  struct sockaddr_un* un = (struct sockaddr_un*)(ai + 1);
  un->sun_family = AF_UNIX;
  strcpy(un->sun_path, "/not/an/ip/address");
  ai->ai_family = AF_UNIX;
  ai->ai_socktype = SOCK_STREAM;
  ai->ai_addrlen = sizeof *un;
  ai->ai_addr = (struct sockaddr*)un;
  return ai;
}

VISIBLE int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                        struct addrinfo** res) {
  REAL(getaddrinfo);
  struct step s = decide("getaddrinfo", -1, -1);
  FAIL_IF(s);
  if (s.action == GAI) {
    errno = EIO;
    return -s.err;
  }
  int r = real_getaddrinfo(node, service, hints, res);
  if (r != 0 || s.action != UNIX_ENTRY || *res == NULL) return r;
  pthread_mutex_lock(&lock);
  int slot = is_extra(NULL);
  if (slot >= 0) {
    struct addrinfo* ai = make_unix_entry();
    extra[slot] = ai;
    ai->ai_next = (*res)->ai_next;
    (*res)->ai_next = ai;
  }
  pthread_mutex_unlock(&lock);
  return r;
}

VISIBLE void freeaddrinfo(struct addrinfo* ai) {
  REAL(freeaddrinfo);
  pthread_mutex_lock(&lock);
  for (struct addrinfo* p = ai; p != NULL; p = p->ai_next) {
    int slot;
    while (p->ai_next != NULL && (slot = is_extra(p->ai_next)) >= 0) {
      struct addrinfo* gone = p->ai_next;
      p->ai_next = gone->ai_next;
      extra[slot] = NULL;
      free(gone);
    }
  }
  pthread_mutex_unlock(&lock);
  real_freeaddrinfo(ai);
}

/* dlopen: the shared objects named in VELA_FAULT_DLOPEN (a comma-separated list of exact names,
 * such as "libdw.so.1,libelf.so.1") fail to load, as if they were not installed. */
static int refused_library(const char* file) {
  const char* list = getenv("VELA_FAULT_DLOPEN");
  if (!list || !file) return 0;
  size_t len = strlen(file);
  for (const char* at = list; *at;) {
    const char* end = strchr(at, ',');
    size_t n = end ? (size_t)(end - at) : strlen(at);
    if (n == len && strncmp(at, file, n) == 0) return 1;
    if (!end) break;
    at = end + 1;
  }
  return 0;
}

VISIBLE void* dlopen(const char* file, int mode) {
  REAL(dlopen);
  if (refused_library(file)) return NULL;
  return real_dlopen(file, mode);
}

/* Process calls. posix_spawnp reports failure as its result, not through errno. */
VISIBLE pid_t fork(void) {
  REAL(fork);
  struct step s = decide("fork", -1, -1);
  FAIL_IF(s);
  return real_fork();
}

VISIBLE int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                         const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  REAL(posix_spawnp);
  struct step s = decide("posix_spawnp", -1, -1);
  if (s.action == FAIL) return s.err;
  return real_posix_spawnp(pid, file, actions, attr, argv, envp);
}

VISIBLE int execvp(const char* file, char* const argv[]) {
  REAL(execvp);
  struct step s = decide("execvp", -1, -1);
  FAIL_IF(s);
  return real_execvp(file, argv);
}

VISIBLE ssize_t recv(int fd, void* buf, size_t n, int flags) {
  REAL(recv);
  struct step s = decide("recv", fd, -1);
  FAIL_IF(s);
  return real_recv(fd, buf, cut(s, n), flags);
}

VISIBLE pid_t waitpid(pid_t pid, int* status, int options) {
  REAL(waitpid);
  struct step s = decide("waitpid", -1, -1);
  FAIL_IF(s);
  return real_waitpid(pid, status, options);
}
