// std::io: errors, the Read/Write/BufRead/Seek interfaces and their algorithms, pipes, copying,
// in-memory streams and formatted writing.
#pragma once

#include "vela/std/io/buf_read.h"
#include "vela/std/io/buffered/buffered.h"
#include "vela/std/io/copy.h"
#include "vela/std/io/error.h"
#include "vela/std/io/impls.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/seek.h"
#include "vela/std/io/util.h"
#include "vela/std/io/write.h"
#include "vela/std/io/write_fmt.h"
