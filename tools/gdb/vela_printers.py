# gdb pretty-printers for the types of libvela.so.
#
# gdb loads this file by itself when it loads libvela.so: the shared object's
# .debug_gdb_scripts section names the installed copy (gdb's auto-load safe-path rules
# apply). To load it by hand:  (gdb) source /path/to/vela_printers.py
#
# Every printer reads the library's own layouts (the fields named in the headers under vela/)
# and never calls into the program, so it works on a core file as well as a live process.
# Texts are shown as the library's Debug forms show them where there is one: quoted strings,
# Some(..)/None, Ok(..)/Err(..), the four forms of an I/O error, the unit form of a Duration,
# the text form of an address.

import codecs
import errno
import os
import re

import gdb
import gdb.printing

# ---------------------------------------------------------------------------------------------
# Reading values


def _basic(val):
    """The value itself rather than a reference to it. Values are not cast to their basic
    type: gdb 13 crashes now and then when a printer casts a field of a value that gdb is
    still printing, so the printers read fields (which gdb finds through typedefs and
    qualifiers) and ask `_type` for template arguments."""
    t = val.type.strip_typedefs()
    if t.code == gdb.TYPE_CODE_REF or t.code == gdb.TYPE_CODE_RVALUE_REF:
        return val.referenced_value()
    return val


def _type(val):
    """The value's type with typedefs and qualifiers taken off."""
    return val.type.strip_typedefs().unqualified()


def _u(val):
    return int(val)


def _atomic(val):
    """The plain value inside a vela::Atomic<T>."""
    return val["v_"]


def _read(addr, n):
    if n == 0:
        return b""
    return bytes(gdb.selected_inferior().read_memory(addr, n))


def _elements_limit():
    """gdb's `print elements` limit, or None when unlimited."""
    try:
        limit = gdb.parameter("print elements")
    except RuntimeError:
        return 200
    return None if limit in (None, 0) or limit >= 0xFFFFFFFF else int(limit)


def _quote(text, quote='"'):
    """Text between quotes with the escapes of the library's Debug form of text."""
    out = [quote]
    for ch in text:
        code = ord(ch)
        if ch == quote:
            out.append("\\" + quote)
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\0":
            out.append("\\0")
        elif code < 0x20 or code == 0x7F:
            out.append("\\u{%x}" % code)
        else:
            out.append(ch)
    out.append(quote)
    return "".join(out)


# The most bytes of one text read when `print elements` is unlimited: a value that is not
# constructed yet may hold any length.
_MAX_TEXT_READ = 1 << 20


def _bytes_text(addr, length):
    """The bytes at addr, decoded lossily (U+FFFD for every broken sequence), quoted, and cut
    at gdb's element limit as gdb cuts its own strings."""
    limit = _elements_limit()
    # A character takes at most four bytes, so this many bytes hold the first `limit`.
    want = min(length, _MAX_TEXT_READ if limit is None else 4 * limit + 4)
    text = _read(addr, want).decode("utf-8", errors="replace")
    if want < length or (limit is not None and len(text) > limit):
        if limit is not None:
            text = text[:limit]
        return _quote(text) + "..."
    return _quote(text)


def _str_of(val):
    """The quoted text of a vela::Str (or any pointer-and-length pair named ptr_ and len_)."""
    return _bytes_text(_u(val["ptr_"]), _u(val["len_"]))


def _vec_parts(vec):
    """(pointer value, length, capacity) of a Vec<T>."""
    inner = vec["buf_"]["inner_"]
    elem = _type(vec).template_argument(0)
    ptr = inner["ptr_"].cast(elem.pointer())
    cap = _u(inner["cap_"]) if elem.sizeof != 0 else (1 << 64) - 1
    return ptr, _u(vec["len_"]), cap


def _short_name(type_name):
    """`vela::alloc::boxed::BoxFn<int()>` -> `BoxFn<int()>`."""
    head, sep, rest = type_name.partition("<")
    return head.rsplit("::", 1)[-1] + sep + rest


def _symbol_at(addr):
    """The name of the symbol that starts exactly at addr, or None."""
    try:
        text = gdb.execute("info symbol 0x%x" % addr, to_string=True)
    except gdb.error:
        return None
    m = re.match(r"(.*?)( \+ \d+)? in section ", text)
    if not m or m.group(2):
        return None
    return m.group(1)


def _template_args(text):
    """Splits the argument list of a template name at its top-level commas."""
    args, depth, cur = [], 0, []
    for ch in text:
        if ch in "<([{":
            depth += 1
        elif ch in ">)]}":
            depth -= 1
        if ch == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(ch)
    if cur:
        args.append("".join(cur).strip())
    return args


def _table_type_args(table_addr, owner):
    """The template arguments of the table a type-erased value points at. The tables are the
    static `value` members of per-type templates (AnyVTableFor<T>, ErrorVTableFor<T>,
    FnVTableFor<Sig, F>), so the table's symbol names the value's type."""
    name = _symbol_at(table_addr)
    if name is None:
        return None
    prefix, suffix = owner + "<", ">::value"
    if not (name.startswith(prefix) and name.endswith(suffix)):
        return None
    return _template_args(name[len(prefix) : -len(suffix)])


def _lookup_type(name):
    try:
        return gdb.lookup_type(name)
    except gdb.error:
        return None


# ---------------------------------------------------------------------------------------------
# Text


class TextPrinter:
    """vela::Str and the borrowed byte views: a pointer and a length."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _str_of(self.val)


class VecTextPrinter:
    """String, OsString and the boxed text forms: the text in their byte vector."""

    def __init__(self, val, field):
        self.vec = val[field]

    def to_string(self):
        ptr, length, _ = _vec_parts(self.vec)
        return _bytes_text(_u(ptr), length)


class PathPrinter:
    """Path and PathBuf: the text of the platform string inside."""

    def __init__(self, val):
        self.inner = val["inner_"]

    def to_string(self):
        return str(self.inner)


# ---------------------------------------------------------------------------------------------
# Sequences


class _ElementsPrinter:
    def __init__(self, name, ptr, length):
        self.name, self.ptr, self.length = name, ptr, length

    def display_hint(self):
        return "array"

    def children(self):
        for i in range(self.length):
            elem = (self.ptr + i).dereference()
            try:
                elem.fetch_lazy()
            except gdb.MemoryError as e:
                # A view that is not set up yet: the first unreadable element ends the list.
                yield "[%d]" % i, "<error: %s>" % e
                return
            yield "[%d]" % i, elem


class SlicePrinter(_ElementsPrinter):
    def __init__(self, val, name):
        elem = _type(val).template_argument(0)
        super().__init__(name, val["ptr_"].cast(elem.pointer()), _u(val["len_"]))

    def to_string(self):
        return "%s(len=%d)" % (self.name, self.length)


class VecPrinter(_ElementsPrinter):
    def __init__(self, val):
        ptr, length, self.cap = _vec_parts(val)
        # A vector that is not constructed yet (or is damaged) shows no elements.
        self.valid, self.stored_len = length <= self.cap, length
        super().__init__("Vec", ptr, length if self.valid else 0)

    def to_string(self):
        if not self.valid:
            return "Vec(len=%d, capacity=%d) <invalid>" % (self.stored_len, self.cap)
        return "Vec(len=%d, capacity=%d)" % (self.length, self.cap)


class _BTreeWalk:
    """The layout of a BTreeMap's nodes: keys and values in raw slots, an internal node's
    children after its leaf part (its type is that of a leaf's parent pointer), and the height
    of the root, which the map keeps."""

    def __init__(self, map_val):
        t = _type(map_val)
        self.key_t = t.template_argument(0)
        self.val_t = t.template_argument(1)
        self.root, self.height = map_val["root_"], _u(map_val["height_"])
        self.length = _u(map_val["len_"])
        leaf_t = self.root.type.target().strip_typedefs()
        self.internal_ptr = leaf_t["parent"].type.strip_typedefs()
        self.has_values = _has_field(leaf_t, "value_slots") and _has_field(
            leaf_t["value_slots"].type, "raw")

    def entry(self, n, i):
        keys = n["key_slots"].address.cast(self.key_t.pointer())
        value = None
        if self.has_values:
            vals = n["value_slots"]["raw"].address.cast(self.val_t.pointer())
            value = (vals + i).dereference()
        return (keys + i).dereference(), value


def _btree_entries(walk):
    """(key, value or None) in key order. A tree is a few levels high, so the walk recurses;
    it stops after the map's length, so a damaged tree cannot make it run on."""
    def visit(node, height):
        if _u(node) == 0:
            return
        n = node.dereference()
        length = _u(n["len"])
        internal = node.cast(walk.internal_ptr).dereference() if height > 0 else None
        for i in range(length):
            if internal is not None:
                yield from visit(internal["edges"][i], height - 1)
            yield walk.entry(n, i)
        if internal is not None:
            yield from visit(internal["edges"][length], height - 1)

    if walk.height > 64:
        raise gdb.error("BTreeMap height %d: not a live map" % walk.height)
    yielded = 0
    for entry in visit(walk.root, walk.height):
        if yielded >= walk.length:
            return
        yielded += 1
        yield entry


class BTreeMapPrinter:
    def __init__(self, val):
        self.walk = _BTreeWalk(val)

    def to_string(self):
        return "BTreeMap(len=%d)" % self.walk.length

    def display_hint(self):
        return "map"

    def children(self):
        for i, (k, v) in enumerate(_btree_entries(self.walk)):
            yield "[k%d]" % i, k
            yield "[v%d]" % i, v


class BTreeSetPrinter:
    def __init__(self, val):
        self.walk = _BTreeWalk(val["map_"])

    def to_string(self):
        return "BTreeSet(len=%d)" % self.walk.length

    def display_hint(self):
        return "array"

    def children(self):
        for i, (k, _) in enumerate(_btree_entries(self.walk)):
            yield "[%d]" % i, k


class _HashWalk:
    """The layout of a HashMap's or HashSet's table: one control byte per bucket (its high bit
    clear when the bucket is full), the elements stored backwards from the control bytes, so
    element i is the i-th element before them."""

    # The most control bytes read at once: a table may be large.
    CHUNK = 4096

    def __init__(self, table):
        self.elem = _type(table).template_argument(0)
        inner = table["t_"]
        self.ctrl, self.mask = _u(inner["ctrl_"]), _u(inner["bucket_mask_"])
        self.length = _u(inner["items_"])
        self.capacity = self.length + _u(inner["growth_left_"])
        # A table that is not constructed yet: a bucket count that is not a power of two, or
        # more elements than buckets.
        buckets = self.mask + 1
        self.valid = buckets & self.mask == 0 and self.length <= buckets and buckets < (1 << 48)

    def elements(self):
        """The full buckets' elements in bucket order, at most the table's length of them."""
        if not self.valid or self.mask == 0:
            return
        base = gdb.Value(self.ctrl).cast(self.elem.pointer())
        found, buckets = 0, self.mask + 1
        for start in range(0, buckets, self.CHUNK):
            ctrl = _read(self.ctrl + start, min(self.CHUNK, buckets - start))
            for j, c in enumerate(ctrl):
                if c & 0x80:
                    continue
                if found >= self.length:
                    return
                found += 1
                yield (base - (start + j) - 1).dereference()

    def summary(self, name):
        if not self.valid:
            return "%s(len=%d, buckets=%d) <invalid>" % (name, self.length, self.mask + 1)
        return "%s(len=%d, capacity=%d)" % (name, self.length, self.capacity)


class HashMapPrinter:
    def __init__(self, val):
        self.walk = _HashWalk(val["table_"])

    def to_string(self):
        return self.walk.summary("HashMap")

    def display_hint(self):
        return "map"

    def children(self):
        for i, kv in enumerate(self.walk.elements()):
            yield "[k%d]" % i, kv["key"]
            yield "[v%d]" % i, kv["value"]


class HashSetPrinter:
    def __init__(self, val):
        self.walk = _HashWalk(val["table_"])

    def to_string(self):
        return self.walk.summary("HashSet")

    def display_hint(self):
        return "array"

    def children(self):
        for i, k in enumerate(self.walk.elements()):
            yield "[%d]" % i, k


# ---------------------------------------------------------------------------------------------
# Option, Result, Unit


class OptionPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        if not bool(self.val["has_"]):
            return "None"
        return "Some(%s)" % self.val["value_"]


class ResultPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        fields = {f.name for f in _type(self.val).fields()}
        if "err_" in fields:
            # The unit I/O result: one error word, zero for success.
            err = self.val["err_"]
            if _u(err["repr_"]["bits_"]) == 0:
                return "Ok(())"
            return "Err(%s)" % err
        if bool(self.val["ok_"]):
            return "Ok(%s)" % self.val["value_"]
        return "Err(%s)" % self.val["error_"]


class UnitPrinter:
    def __init__(self, val):
        pass

    def to_string(self):
        return "()"


# ---------------------------------------------------------------------------------------------
# Owners


class BoxPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        ptr = self.val["ptr_"]
        if _u(ptr) == 0:
            return "Box(null)"
        return "Box(%s)" % ptr.dereference()


def _erased(data, table, owner):
    """(type name, value or None) of a type-erased value described by its table."""
    args = _table_type_args(_u(table), owner)
    if not args:
        return None, None
    name = args[0] if owner != "vela::core::ops::function::FnVTableFor" else args[1]
    t = _lookup_type(name)
    if t is None:
        return name, None
    return name, data.cast(t.pointer()).dereference()


class AnyBoxPrinter:
    """An AnyBox: its type identity, and the value when gdb knows that type."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        data, table = self.val["data_"], self.val["vtable_"]
        if _u(data) == 0:
            return "AnyBox(empty)"
        name, value = _erased(data, table, "vela::core::any::AnyVTableFor")
        if name is None:
            return "AnyBox(type unknown, size=%d)" % _u(table["size"])
        if value is None:
            return "AnyBox<%s>" % name
        return "AnyBox<%s>(%s)" % (name, value)


def _error_object(box):
    """The text of the object in an ErrorBox: its dynamic type's value."""
    any_box = box["box_"]
    data, table = any_box["data_"], any_box["vtable_"]
    if _u(data) == 0:
        return "ErrorBox(empty)"
    name, value = _erased(data, table, "vela::alloc::boxed::ErrorVTableFor")
    if value is None:
        # The error interface's table names the object's class through its RTTI.
        base = _lookup_type("vela::core::error::Error")
        if base is not None:
            try:
                obj = data.cast(base.pointer()).dereference()
                value = obj.cast(obj.dynamic_type)
            except gdb.error:
                value = None
    if value is None:
        return "ErrorBox<%s>" % (name or "?")
    return str(value)


class ErrorBoxPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _error_object(self.val)


class ArcPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        inner = self.val["inner_"]
        if _u(inner) == 0:
            return "Arc(null)"
        rec = inner.dereference()
        return "Arc(strong=%d, value=%s)" % (_u(_atomic(rec["strong"])), rec["value"])


class CallablePrinter:
    """FnRef, BoxFn and BoxFnOnce: the signature and the callable the table was made for."""

    def __init__(self, val, data_field, table_field):
        # Compilers spell a signature `int(int)` or `int (int)`; it is shown the first way.
        name = _short_name(_type(val).name or _type(val).tag or "callable")
        self.name = re.sub(r" +\(", "(", name)
        self.data, self.table = val[data_field], val[table_field]

    def to_string(self):
        if _u(self.data) == 0:
            return "%s(empty)" % self.name
        args = _table_type_args(_u(self.table), "vela::core::ops::function::FnVTableFor")
        if not args or len(args) < 2:
            return "%s(target=%s)" % (self.name, self.table["call"])
        target = args[1]
        if re.search(r"\(\*\)\(.*\)$", target):
            # A function pointer: the callable is the function it points at.
            fn = int.from_bytes(_read(_u(self.data), 8), "little")
            target = _symbol_at(fn) or "0x%x" % fn
        return "%s(target=%s)" % (self.name, target)


# ---------------------------------------------------------------------------------------------
# Formatting, panics, time


class LocationPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        f = self.val["file"]
        file = _read(_u(f["ptr_"]), _u(f["len_"])).decode("utf-8", errors="replace")
        return "%s:%d:%d" % (file, _u(self.val["line"]), _u(self.val["col"]))


_FILL_MASK = 0x001FFFFF
_FLAGS = [(1 << 21, "+"), (1 << 22, "-"), (1 << 23, "#"), (1 << 24, "0"), (1 << 25, "x?"),
          (1 << 26, "X?")]
_WIDTH, _PRECISION, _ALIGN_SHIFT = 1 << 27, 1 << 28, 29
_ALIGNMENTS = ["Left", "Right", "Center", "None"]


def _options_text(name, opts):
    word = _u(opts["flags"])
    code = word & _FILL_MASK
    fill = _quote(chr(code), "'") if code <= 0x10FFFF and not 0xD800 <= code < 0xE000 else "?"
    width = str(_u(opts["width"])) if word & _WIDTH else "None"
    precision = str(_u(opts["precision"])) if word & _PRECISION else "None"
    flags = ", ".join(s for bit, s in _FLAGS if word & bit)
    return "%s { fill: %s, align: %s, width: %s, precision: %s, flags: [%s] }" % (
        name, fill, _ALIGNMENTS[(word >> _ALIGN_SHIFT) & 3], width, precision, flags)


class FormattingOptionsPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _options_text("FormattingOptions", self.val)


class FormatterPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _options_text("Formatter", self.val["options_"])


def _decimal(integer, fraction, divisor, unit):
    """The unit form of a Duration: integer part, the fraction without trailing zeros."""
    digits = ""
    while fraction > 0 and divisor > 0:
        digits += str(fraction // divisor)
        fraction %= divisor
        divisor //= 10
    return "%d%s%s%s" % (integer, "." if digits else "", digits, unit)


class DurationPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        secs, nanos = _u(self.val["secs_"]), _u(self.val["nanos_"])
        if secs > 0:
            return _decimal(secs, nanos, 100_000_000, "s")
        if nanos >= 1_000_000:
            return _decimal(nanos // 1_000_000, nanos % 1_000_000, 100_000, "ms")
        if nanos >= 1_000:
            return _decimal(nanos // 1_000, nanos % 1_000, 100, "\u00b5s")
        return "%dns" % nanos


# ---------------------------------------------------------------------------------------------
# I/O errors

# ErrorKind in declaration order (vela/std/io/error/error_kind.h).
_KINDS = [
    "NotFound", "PermissionDenied", "ConnectionRefused", "ConnectionReset", "HostUnreachable",
    "NetworkUnreachable", "ConnectionAborted", "NotConnected", "AddrInUse", "AddrNotAvailable",
    "NetworkDown", "BrokenPipe", "AlreadyExists", "WouldBlock", "NotADirectory", "IsADirectory",
    "DirectoryNotEmpty", "ReadOnlyFilesystem", "FilesystemLoop", "StaleNetworkFileHandle",
    "InvalidInput", "InvalidData", "TimedOut", "WriteZero", "StorageFull", "NotSeekable",
    "QuotaExceeded", "FileTooLarge", "ResourceBusy", "ExecutableFileBusy", "Deadlock",
    "CrossesDevices", "TooManyLinks", "InvalidFilename", "ArgumentListTooLong", "Interrupted",
    "Unsupported", "UnexpectedEof", "OutOfMemory", "InProgress", "Other", "Uncategorized",
]

# The errno table of decode_error_kind (vela/std/sys/pal/unix/decode_error_kind.cpp).
_ERRNO_KINDS = {
    "E2BIG": "ArgumentListTooLong", "EADDRINUSE": "AddrInUse",
    "EADDRNOTAVAIL": "AddrNotAvailable", "EBUSY": "ResourceBusy",
    "ECONNABORTED": "ConnectionAborted", "ECONNREFUSED": "ConnectionRefused",
    "ECONNRESET": "ConnectionReset", "EDEADLK": "Deadlock", "EDQUOT": "QuotaExceeded",
    "EEXIST": "AlreadyExists", "EFBIG": "FileTooLarge", "EHOSTUNREACH": "HostUnreachable",
    "EINTR": "Interrupted", "EINVAL": "InvalidInput", "EISDIR": "IsADirectory",
    "ELOOP": "FilesystemLoop", "ENOENT": "NotFound", "ENOMEM": "OutOfMemory",
    "ENOSPC": "StorageFull", "ENOSYS": "Unsupported", "EMLINK": "TooManyLinks",
    "ENAMETOOLONG": "InvalidFilename", "ENETDOWN": "NetworkDown",
    "ENETUNREACH": "NetworkUnreachable", "ENOTCONN": "NotConnected", "ENOTDIR": "NotADirectory",
    "ENOTEMPTY": "DirectoryNotEmpty", "EPIPE": "BrokenPipe", "EROFS": "ReadOnlyFilesystem",
    "ESPIPE": "NotSeekable", "ESTALE": "StaleNetworkFileHandle", "ETIMEDOUT": "TimedOut",
    "ETXTBSY": "ExecutableFileBusy", "EXDEV": "CrossesDevices", "EINPROGRESS": "InProgress",
    "EOPNOTSUPP": "Unsupported", "EACCES": "PermissionDenied", "EPERM": "PermissionDenied",
    "EAGAIN": "WouldBlock",
}
_KIND_OF_ERRNO = {getattr(errno, n): k for n, k in _ERRNO_KINDS.items() if hasattr(errno, n)}


def _kind_name(value):
    k = _u(value)
    return _KINDS[k] if 0 <= k < len(_KINDS) else "ErrorKind(%d)" % k


def _io_error_text(val):
    bits = _u(val["repr_"]["bits_"])
    tag, high = bits & 3, bits >> 32
    if tag == 0b10:
        code = high - (1 << 32) if high >= (1 << 31) else high
        # The C library's text, which is what the library's own Display shows.
        return "Os { code: %d, kind: %s, message: %s }" % (
            code, _KIND_OF_ERRNO.get(code, "Uncategorized"), _quote(os.strerror(code)))
    if tag == 0b11:
        return "Kind(%s)" % _kind_name(high)
    if tag == 0b00:
        if bits == 0:
            return "(no error)"
        msg_type = _lookup_type("vela::std::io::error::SimpleMessage")
        rec = gdb.Value(bits).cast(msg_type.pointer()).dereference()
        return "Error { kind: %s, message: %s }" % (_kind_name(rec["kind"]), _str_of(rec["message"]))
    custom_type = _lookup_type("vela::std::io::error::Custom")
    rec = gdb.Value(bits - 1).cast(custom_type.pointer()).dereference()
    return "Custom { kind: %s, error: %s }" % (_kind_name(rec["kind"]), _error_object(rec["error"]))


class IoErrorPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _io_error_text(self.val)


class StringErrorPrinter:
    """The library's own error object for a text (io::Error::new_ with a message)."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        return str(self.val["text_"])


# ---------------------------------------------------------------------------------------------
# Locks


def _mutex_state(word):
    return {0: "unlocked", 1: "locked", 2: "locked, with waiters"}.get(word, "state %d" % word)


_RW_MASK = (1 << 30) - 1


def _rwlock_state(word):
    held = word & _RW_MASK
    if held == 0:
        text = "unlocked"
    elif held == _RW_MASK:
        text = "write-locked"
    else:
        text = "read-locked by %d" % held
    if word & (1 << 30):
        text += ", readers waiting"
    if word & (1 << 31):
        text += ", writers waiting"
    return text


class MutexPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        state = _u(_atomic(self.val["inner_"]["futex_"]))
        poisoned = bool(_atomic(self.val["poison_"]["failed_"]))
        return "Mutex { state: %s, poisoned: %s, data: %s }" % (
            _mutex_state(state), "true" if poisoned else "false", self.val["data_"])


class RwLockPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        state = _u(_atomic(self.val["inner_"]["state_"]))
        poisoned = bool(_atomic(self.val["poison_"]["failed_"]))
        return "RwLock { state: %s, poisoned: %s, data: %s }" % (
            _rwlock_state(state), "true" if poisoned else "false", self.val["data_"])


class GuardPrinter:
    """A lock guard: the value it gives access to."""

    def __init__(self, val, name):
        self.val, self.name = val, name

    def to_string(self):
        lock = self.val["lock_"]
        if _u(lock) == 0:
            return "%s(released)" % self.name
        return "%s(%s)" % (self.name, lock.dereference()["data_"])


# ---------------------------------------------------------------------------------------------
# Network addresses


def _octets(val):
    arr = val["octets_"]
    n = arr.type.sizeof
    return [_u(arr[i]) for i in range(n)]


def _ipv4_text(val):
    return ".".join(str(o) for o in _octets(val))


def _ipv6_text(val):
    o = _octets(val)
    if o[:10] == [0] * 10 and o[10:12] == [0xFF, 0xFF]:
        return "::ffff:%d.%d.%d.%d" % tuple(o[12:])
    seg = [(o[2 * i] << 8) | o[2 * i + 1] for i in range(8)]
    best_start, best_len, i = 0, 0, 0
    while i < 8:
        if seg[i] != 0:
            i += 1
            continue
        start = i
        while i < 8 and seg[i] == 0:
            i += 1
        if i - start > best_len:
            best_start, best_len = start, i - start
    hexes = ["%x" % s for s in seg]
    if best_len < 2:
        return ":".join(hexes)
    return ":".join(hexes[:best_start]) + "::" + ":".join(hexes[best_start + best_len :])


def _ip_text(val):
    return _ipv6_text(val["v6_"]) if bool(val["is_v6_"]) else _ipv4_text(val["v4_"])


def _socket_v4_text(val):
    return "%s:%d" % (_ipv4_text(val["ip_"]), _u(val["port_"]))


def _socket_v6_text(val):
    scope = _u(val["scope_id_"])
    return "[%s%s]:%d" % (_ipv6_text(val["ip_"]), "%%%d" % scope if scope else "", _u(val["port_"]))


def _socket_text(val):
    return _socket_v6_text(val["v6_"]) if bool(val["is_v6_"]) else _socket_v4_text(val["v4_"])


class AddrPrinter:
    def __init__(self, val, text):
        self.val, self.text = val, text

    def to_string(self):
        return self.text(self.val)


# ---------------------------------------------------------------------------------------------
# Descriptors and sockets


def _raw_fd(val):
    """The descriptor number inside an owner of one: the owners nest (a socket type holds a
    Socket and a File the system layer's File, each of which holds a FileDesc, which holds an
    OwnedFd) down to the integer `fd_`."""
    for _ in range(8):
        field = next(f for f in ("socket_", "inner_", "fd_") if _has_field(val.type, f))
        inner = val[field]
        if inner.type.strip_typedefs().code == gdb.TYPE_CODE_INT:
            return int(inner)
        val = inner
    raise gdb.error("no descriptor found")


def _has_field(t, name):
    t = t.strip_typedefs()
    for f in t.fields():
        if f.name == name:
            return True
        if f.is_base_class and _has_field(f.type, name):
            return True
    return False


class FdPrinter:
    def __init__(self, val, name):
        self.val, self.name = val, name

    def to_string(self):
        return "%s(fd=%d)" % (self.name, _raw_fd(self.val))


# ---------------------------------------------------------------------------------------------
# Threads


class ThreadIdPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return "ThreadId(%d)" % _u(self.val["id_"])


def _main_thread_id():
    try:
        return _u(_atomic(gdb.parse_and_eval("'vela::std::rt::MAIN'")))
    except gdb.error:
        return 0


class ThreadPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        ptr = self.val["ptr_"]
        if _u(ptr) == 0:
            return "Thread(null)"
        inner = ptr.dereference()["inner"]
        tid = _u(inner["id"]["id_"])
        name_ptr = _u(inner["name"])
        if name_ptr != 0:
            name = "Some(%s)" % _bytes_text(name_ptr, _u(inner["name_len"]) - 1)
        elif tid != 0 and tid == _main_thread_id():
            name = 'Some("main")'
        else:
            name = "None"
        return "Thread { id: ThreadId(%d), name: %s }" % (tid, name)


# ---------------------------------------------------------------------------------------------
# Processes

# The names of the standard Linux signals by number (vela/std/sys/process/unix/exit_status.cpp).
_SIGNAL_NAMES = [
    None, "SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
    "SIGKILL", "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
    "SIGCHLD", "SIGCONT", "SIGSTOP", "SIGTSTP", "SIGTTIN", "SIGTTOU", "SIGURG", "SIGXCPU",
    "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO", "SIGPWR", "SIGSYS",
]


def _signal_text(sig):
    name = _SIGNAL_NAMES[sig] if 0 <= sig < len(_SIGNAL_NAMES) else None
    return "%d (%s)" % (sig, name) if name else "%d" % sig


def _exit_status_text(raw):
    """The Display text of a raw wait status, with the rules of ExitStatus's queries."""
    raw = raw - (1 << 32) if raw >= (1 << 31) else raw
    low7 = raw & 0x7F
    if low7 == 0:
        return "exit status: %d" % ((raw >> 8) & 0xFF)
    if 1 <= low7 <= 0x7E:
        text = "signal: " + _signal_text(low7)
        return text + " (core dumped)" if raw & 0x80 else text
    if raw & 0xFF == 0x7F:
        return "stopped (not terminated) by signal: " + _signal_text((raw >> 8) & 0xFF)
    if raw == 0xFFFF:
        return "continued (WIFCONTINUED)"
    return "unrecognised wait status: %d %#x" % (raw, raw & 0xFFFFFFFF)


class ExitStatusPrinter:
    def __init__(self, val, name=None):
        self.val, self.name = val, name

    def to_string(self):
        text = _exit_status_text(_u(self.val["raw_"]) & 0xFFFFFFFF)
        return "%s(%s)" % (self.name, text) if self.name else text


class ExitCodePrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return "ExitCode(unix_exit_status(%d))" % _u(self.val["code_"])


def _bounded_bytes(addr, length):
    """(the first bytes at addr, whether more follow): at most gdb's element limit (four bytes
    a character for text), and never more than _MAX_TEXT_READ."""
    limit = _elements_limit()
    want = min(length, _MAX_TEXT_READ if limit is None else 4 * limit + 4)
    return _read(addr, want), want < length


def _vec_bytes(vec):
    ptr, length, cap = _vec_parts(vec)
    if length > cap:
        raise gdb.error("Vec(len=%d, capacity=%d): not a live vector" % (length, cap))
    return _bounded_bytes(_u(ptr), length)


def _c_string_at(addr):
    """The bytes of the NUL-terminated string at addr, read a few at a time so that a short
    string at the end of a mapping is still read."""
    out, limit = bytearray(), _MAX_TEXT_READ
    while len(out) < limit:
        chunk = _read(addr + len(out), 64 - ((addr + len(out)) % 64))
        nul = chunk.find(b"\0")
        if nul >= 0:
            out += chunk[:nul]
            return bytes(out)
        out += chunk
    return bytes(out)


def _ascii_debug(data, cut=False):
    r"""The Debug form of a C string: quoted, \t \n \r and backslash escapes, printable ASCII as
    itself, every other byte as \xHH. Cut at gdb's element limit, counted in bytes."""
    limit = _elements_limit()
    if limit is not None and len(data) > limit:
        data, cut = data[:limit], True
    out = ['"']
    for b in data:
        ch = chr(b)
        if ch in "\t\n\r":
            out.append({"\t": "\\t", "\n": "\\n", "\r": "\\r"}[ch])
        elif ch in "\\'\"":
            out.append("\\" + ch)
        elif 0x20 <= b < 0x7F:
            out.append(ch)
        else:
            out.append("\\x%02x" % b)
    out.append('"')
    return "".join(out) + ("..." if cut else "")


def _utf8_chunks(data):
    """(valid text, invalid bytes) pairs: each broken sequence is the longest prefix of a
    well-formed one, as the library's lossy decoding splits bytes."""
    while data:
        try:
            yield data.decode("utf-8"), b""
            return
        except UnicodeDecodeError as e:
            yield data[: e.start].decode("utf-8"), data[e.start : e.end]
            data = data[e.end :]


def _os_debug(data, cut=False):
    r"""The Debug form of platform text: quoted, the single quote escaped too, broken
    sequences as \xHH."""
    out = []
    for valid, invalid in _utf8_chunks(data):
        out.append(_quote(valid)[1:-1].replace("'", "\\'"))
        out.extend("\\x%02X" % b for b in invalid)
    return '"' + "".join(out) + '"' + ("..." if cut else "")


def _cstring_bytes(cstring):
    """The bytes of a CString without its NUL."""
    data, cut = _vec_bytes(cstring["inner_"])
    return (data if cut else data[:-1]), cut


def _cstring_array(arr):
    """The byte strings of a CStringArray (the null pointer at the end left out), at most gdb's
    element limit of them, and whether more follow."""
    ptr, length, cap = _vec_parts(arr["ptrs_"])
    if length > cap:
        raise gdb.error("CStringArray of %d pointers: not a live array" % length)
    count = max(length - 1, 0)
    limit = _elements_limit()
    shown = count if limit is None else min(count, limit)
    return [_c_string_at(_u((ptr + i).dereference())) for i in range(shown)], shown < count


class CStrPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        length = _u(self.val["len_"])
        data, cut = _bounded_bytes(_u(self.val["ptr_"]), max(length - 1, 0))
        return _ascii_debug(data, cut)


class CStringPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        return _ascii_debug(*_cstring_bytes(self.val))


class CStringArrayPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        items, more = _cstring_array(self.val)
        return "[" + ", ".join(_ascii_debug(b) for b in items) + ("..." if more else "") + "]"


def _option_value(opt):
    return opt["value_"] if bool(opt["has_"]) else None


def _command_line(cmd):
    """The shell-like line of a Command's Debug form: cd DIR && env -u NAME NAME="value"
    [PROGRAM] "arg0" "arg1" ..., the program shown only when it differs from argument 0."""
    out = []
    cwd = _option_value(cmd["cwd_"])
    if cwd is not None:
        out.append("cd %s && " % _ascii_debug(*_cstring_bytes(cwd)))
    env = cmd["env_"]
    walk = _BTreeWalk(env["vars_"])
    changes = []
    for key, value in _btree_entries(walk):
        name, _ = _vec_bytes(key["inner_"])
        new = _option_value(value)
        changes.append((name.decode("utf-8", errors="replace"),
                        None if new is None else _os_debug(*_vec_bytes(new["inner_"]))))
    if bool(env["clear_"]):
        out.append("env -i ")
    else:
        removed = [name for name, value in changes if value is None]
        if removed:
            out.append("env " + "".join("-u %s " % name for name in removed))
    out.extend("%s=%s " % (name, value) for name, value in changes if value is not None)
    args, more = _cstring_array(cmd["args_"])
    program, cut = _cstring_bytes(cmd["program_"])
    if not args or args[0] != program or cut:
        out.append("[%s] " % _ascii_debug(program, cut))
    out.append(" ".join(_ascii_debug(a) for a in args))
    if more:
        out.append(" ...")
    return "".join(out)


class CommandPrinter:
    """Command (the public one holds the system layer's in `inner_`): its shell-like line."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        cmd = self.val
        if not _has_field(cmd.type, "program_"):
            cmd = cmd["inner_"]
        return _command_line(cmd)


class ChildPrinter:
    """Child: the pid, the pidfd when there is one, the status once reaped, and the parent's
    ends of the piped streams."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        handle = self.val["handle_"]
        parts = ["pid: %d" % _u(handle["pid_"])]
        pidfd = _u(handle["pidfd_"])
        if pidfd >= 0:
            parts.append("pidfd: %d" % pidfd)
        status = _option_value(handle["status_"])
        if status is not None:
            parts.append("status: " + _exit_status_text(_u(status["raw_"]) & 0xFFFFFFFF))
        for stream in ("stdin", "stdout", "stderr"):
            parts.append("%s: %s" % (stream, self.val[stream]))
        return "Child { %s }" % ", ".join(parts)


def _output_stream(vec):
    """A captured stream as the Debug form of Output shows it: quoted text when it is UTF-8,
    the list of bytes otherwise."""
    data, cut = _vec_bytes(vec)
    try:
        # A cut may fall inside a character; only a broken sequence before it counts.
        codecs.getincrementaldecoder("utf-8")().decode(data, final=not cut)
    except UnicodeDecodeError:
        limit = _elements_limit()
        shown = data if limit is None else data[:limit]
        more = cut or len(shown) < len(data)
        return "[" + ", ".join(str(b) for b in shown) + ("..." if more else "") + "]"
    ptr, length, _ = _vec_parts(vec)
    return _bytes_text(_u(ptr), length)


class OutputPrinter:
    def __init__(self, val):
        self.val = val

    def to_string(self):
        status = _exit_status_text(_u(self.val["status"]["raw_"]) & 0xFFFFFFFF)
        return "Output { status: %s, stdout: %s, stderr: %s }" % (
            status, _output_stream(self.val["stdout"]), _output_stream(self.val["stderr"]))


# ---------------------------------------------------------------------------------------------
# Registration


class _Printer:
    def __init__(self, name, pattern, make):
        self.name, self.enabled = name, True
        self.regex, self.make = re.compile(pattern), make


class VelaPrinters(gdb.printing.PrettyPrinter):
    """Matches a value's type (typedefs and qualifiers stripped) against each printer."""

    def __init__(self):
        super().__init__("vela", [])
        self.subprinters = []

    def add(self, name, pattern, make):
        self.subprinters.append(_Printer(name, pattern, make))

    def __call__(self, val):
        t = val.type.strip_typedefs().unqualified()
        name = t.tag or t.name
        if not name:
            return None
        for p in self.subprinters:
            if p.enabled and p.regex.match(name):
                return p.make(_basic(val))
        return None


def build_printers():
    pp = VelaPrinters()
    ns_vec, ns_box = "vela::alloc::vec::", "vela::alloc::boxed::"
    pp.add("Str", r"^vela::Str$", TextPrinter)
    pp.add("Slice", r"^vela::Slice<.*>$", lambda v: SlicePrinter(v, "Slice"))
    pp.add("MutSlice", r"^vela::MutSlice<.*>$", lambda v: SlicePrinter(v, "MutSlice"))
    pp.add("String", r"^vela::alloc::string::String$", lambda v: VecTextPrinter(v, "vec_"))
    pp.add("Vec", "^" + ns_vec + r"Vec<.*>$", VecPrinter)
    pp.add("BTreeMap", r"^vela::alloc::collections::btree_map::BTreeMap<.*>$", BTreeMapPrinter)
    pp.add("BTreeSet", r"^vela::alloc::collections::btree_set::BTreeSet<.*>$", BTreeSetPrinter)
    pp.add("HashMap", r"^vela::alloc::collections::hash_map::HashMap<.*>$", HashMapPrinter)
    pp.add("HashSet", r"^vela::alloc::collections::hash_set::HashSet<.*>$", HashSetPrinter)
    pp.add("Option", r"^vela::core::option::Option<.*>$", OptionPrinter)
    pp.add("Result", r"^vela::core::result::Result<.*>$", ResultPrinter)
    pp.add("Unit", r"^vela::Unit$", UnitPrinter)
    pp.add("Box<OsStr>", "^" + ns_box + r"Box<vela::std::ffi::os_str::OsStr>$",
           lambda v: VecTextPrinter(v, "bytes_"))
    pp.add("Box", "^" + ns_box + r"Box<.*>$", BoxPrinter)
    pp.add("AnyBox", "^" + ns_box + r"AnyBox$", AnyBoxPrinter)
    pp.add("ErrorBox", "^" + ns_box + r"ErrorBox$", ErrorBoxPrinter)
    pp.add("Arc", r"^vela::alloc::sync::Arc<.*>$", ArcPrinter)
    pp.add("FnRef", r"^vela::core::ops::function::FnRef<.*>$",
           lambda v: CallablePrinter(v, "data", "vtable"))
    pp.add("BoxFn", "^" + ns_box + r"BoxFn(Once)?<.*>$",
           lambda v: CallablePrinter(v, "data_", "vtable_"))
    pp.add("Location", r"^vela::core::panic::location::Location$", LocationPrinter)
    pp.add("Formatter", r"^vela::core::fmt::Formatter$", FormatterPrinter)
    pp.add("FormattingOptions", r"^vela::core::fmt::FormattingOptions$", FormattingOptionsPrinter)
    pp.add("Duration", r"^vela::core::time::Duration$", DurationPrinter)
    pp.add("io::Error", r"^vela::std::io::error::Error$", IoErrorPrinter)
    pp.add("StringError", r"^vela::std::io::error::\(anonymous namespace\)::StringError$",
           StringErrorPrinter)
    pp.add("OsStr", r"^vela::std::ffi::os_str::OsStr$", TextPrinter)
    pp.add("OsString", r"^vela::std::ffi::os_str::OsString$", lambda v: VecTextPrinter(v, "inner_"))
    pp.add("Path", r"^vela::std::path::Path(Buf)?$", PathPrinter)
    pp.add("Mutex", r"^vela::std::sync::poison::Mutex<.*>$", MutexPrinter)
    pp.add("RwLock", r"^vela::std::sync::poison::RwLock<.*>$", RwLockPrinter)
    pp.add("MutexGuard", r"^vela::std::sync::poison::MutexGuard<.*>$",
           lambda v: GuardPrinter(v, "MutexGuard"))
    pp.add("RwLockReadGuard", r"^vela::std::sync::poison::RwLockReadGuard<.*>$",
           lambda v: GuardPrinter(v, "RwLockReadGuard"))
    pp.add("RwLockWriteGuard", r"^vela::std::sync::poison::RwLockWriteGuard<.*>$",
           lambda v: GuardPrinter(v, "RwLockWriteGuard"))
    net = "vela::core::net::"
    pp.add("Ipv4Addr", "^" + net + r"ip_addr::Ipv4Addr$", lambda v: AddrPrinter(v, _ipv4_text))
    pp.add("Ipv6Addr", "^" + net + r"ip_addr::Ipv6Addr$", lambda v: AddrPrinter(v, _ipv6_text))
    pp.add("IpAddr", "^" + net + r"ip_addr::IpAddr$", lambda v: AddrPrinter(v, _ip_text))
    pp.add("SocketAddrV4", "^" + net + r"socket_addr::SocketAddrV4$",
           lambda v: AddrPrinter(v, _socket_v4_text))
    pp.add("SocketAddrV6", "^" + net + r"socket_addr::SocketAddrV6$",
           lambda v: AddrPrinter(v, _socket_v6_text))
    pp.add("SocketAddr", "^" + net + r"socket_addr::SocketAddr$",
           lambda v: AddrPrinter(v, _socket_text))
    for name, path in [("OwnedFd", "vela::std::os::fd::owned::OwnedFd"),
                       ("BorrowedFd", "vela::std::os::fd::owned::BorrowedFd"),
                       ("FileDesc", "vela::std::sys::fd::unix::FileDesc"),
                       ("Socket", "vela::std::sys::net::connection::socket::Socket"),
                       ("File", "vela::std::fs::File"),
                       ("TcpStream", "vela::std::net::tcp::TcpStream"),
                       ("TcpListener", "vela::std::net::tcp::TcpListener"),
                       ("UdpSocket", "vela::std::net::udp::UdpSocket"),
                       ("UnixStream", "vela::std::os::unix::net::stream::UnixStream"),
                       ("UnixListener", "vela::std::os::unix::net::listener::UnixListener"),
                       ("UnixDatagram", "vela::std::os::unix::net::datagram::UnixDatagram"),
                       ("ChildStdin", "vela::std::process::ChildStdin"),
                       ("ChildStdout", "vela::std::process::ChildStdout"),
                       ("ChildStderr", "vela::std::process::ChildStderr")]:
        pp.add(name, "^" + re.escape(path) + "$", lambda v, n=name: FdPrinter(v, n))
    proc_ = "vela::std::sys::process::unix::"
    pp.add("ExitStatus", "^" + proc_ + r"ExitStatus$", ExitStatusPrinter)
    pp.add("ExitStatusError", "^" + proc_ + r"ExitStatusError$",
           lambda v: ExitStatusPrinter(v, "ExitStatusError"))
    pp.add("ExitCode", r"^vela::std::process::ExitCode$", ExitCodePrinter)
    pp.add("Command", r"^vela::std::(sys::process::unix::|process::)Command$", CommandPrinter)
    pp.add("CStringArray", "^" + proc_ + r"CStringArray$", CStringArrayPrinter)
    pp.add("Child", r"^vela::std::process::Child$", ChildPrinter)
    pp.add("Output", r"^vela::std::process::Output$", OutputPrinter)
    pp.add("CStr", r"^vela::core::ffi::c_str::CStr$", CStrPrinter)
    pp.add("CString", r"^vela::alloc::ffi::c_str::CString$", CStringPrinter)
    pp.add("ThreadId", r"^vela::std::thread::ThreadId$", ThreadIdPrinter)
    pp.add("Thread", r"^vela::std::thread::Thread$", ThreadPrinter)
    return pp


def register(objfile=None):
    """Registers the printers for `objfile` (the one being loaded when gdb runs this file from
    a .debug_gdb_scripts section), or for every program when there is none."""
    gdb.printing.register_pretty_printer(objfile, build_printers(), replace=True)


register(gdb.current_objfile())
