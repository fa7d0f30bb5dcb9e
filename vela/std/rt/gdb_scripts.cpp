// The debugger's pointer to this library's pretty-printers.
//
// gdb reads the .debug_gdb_scripts section of every object it loads and runs the scripts the
// section names, subject to its auto-load safe-path. This entry names the printers' Python
// file (tools/gdb/vela_printers.py), so `gdb ./program` shows Str, Vec, Option, io::Error and
// the rest as values rather than raw fields, with no setup. The build names the copy in the
// source tree; installing rewrites the entry to name the installed copy (cmake/install.cmake).
//
// The section is not loaded at run time (no "a" flag): it costs the program nothing.

#ifndef VELA_GDB_SCRIPT
#error "the build defines VELA_GDB_SCRIPT, the path of the printers' script"
#endif

// One entry: the byte 1 (a Python script named by its file) and the NUL-terminated path. The
// "MS" flags let the linker merge the entry with an identical one from another object.
asm(".pushsection .debug_gdb_scripts, \"MS\", @progbits, 1\n"
    ".byte 1\n"
    ".asciz \"" VELA_GDB_SCRIPT
    "\"\n"
    ".popsection\n");
